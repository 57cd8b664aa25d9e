#include <cstdio>

int main() {
  std::fputs("Driftpocket: the desktop shell is not built yet\n", stderr);
  return 1;
}
