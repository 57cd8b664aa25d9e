// Placeholder bodies: this module is being written; every command answers "not available yet".
#include "notes/order_file.h"

namespace dp::notes {
Order parse_order(std::string_view) { return {}; }
std::string serialize_order(const Order&) { return {}; }
Order load_order() { return {}; }
Result<void> save_order(const Order&) { return fail("not available yet"); }
Result<void> set_order(const std::string&, const std::vector<std::string>&) { return fail("not available yet"); }
}  // namespace dp::notes
