// Prints the bundle kind written into this executable, or "none".
#include <cstdio>

#include "updates/bundle_kind.h"

int main() {
  auto kind = dp::updates::bundle_kind();
  std::printf("%s\n", kind ? kind->c_str() : "none");
}
