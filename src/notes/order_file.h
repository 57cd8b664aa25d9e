// order.json: the arrangement of the cards in each list, top first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace dp::notes {

struct Order {
  std::vector<std::string> today;
  std::vector<std::string> someday;

  bool operator==(const Order&) const = default;
};

// Reads order.json text; any unreadable form gives the empty order.
Order parse_order(std::string_view text);
// The compact written form.
std::string serialize_order(const Order& order);

Order load_order();
Result<void> save_order(const Order& order);

// Command.
Result<void> set_order(const std::string& list, const std::vector<std::string>& ids);

}  // namespace dp::notes
