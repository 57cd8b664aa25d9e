// order.json as the host reads it. A file is either the two lists exactly as
// JSON gives them (an object with "today" and "someday" arrays of strings,
// or an array of up to two such arrays; any other key's value skipped) or,
// in any other form, the empty order. What is read is written back and read
// again unchanged, through the file as well, and sorts a list as it says.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/json.h"
#include "notes/card_store.h"
#include "notes/order_file.h"
#include "notes/utf8.h"
#include "support/rules.h"
#include "support/sandbox.h"

namespace {

using dp::Json;
using dp::fuzz::require;
using dp::notes::Order;

// A list as the JSON value gives it, or nothing when the value is no array of strings.
std::optional<std::vector<std::string>> strings_of(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

// The order a document means, read from the whole parsed value.
Order meant(const Json& json) {
  Order order;
  if (json.is_object()) {
    for (auto [key, list] : {std::pair{"today", &order.today}, std::pair{"someday", &order.someday}}) {
      auto found = json.find(key);
      if (found == json.end()) continue;
      auto ids = strings_of(*found);
      if (!ids) return {};
      *list = std::move(*ids);
    }
    return order;
  }
  if (json.is_array() && json.size() <= 2) {
    for (std::size_t i = 0; i < json.size(); ++i) {
      auto ids = strings_of(json[i]);
      if (!ids) return {};
      (i == 0 ? order.today : order.someday) = std::move(*ids);
    }
    return order;
  }
  return {};
}

// Display order follows the sequence: cards it does not name first, newest
// first, then the others by the place they first hold in it.
void check_display_order(const std::vector<std::string>& sequence) {
  std::unordered_map<std::string, std::size_t> place;
  for (std::size_t i = 0; i < sequence.size(); ++i) place.try_emplace(sequence[i], i + 1);
  std::vector<dp::notes::StoredCard> cards;
  for (const auto& [id, at] : place) cards.push_back({id, "today", "", at * 7 % 5});
  for (std::uint64_t updated : {3, 9, 1})
    if (std::string id = "new-" + std::to_string(updated); !place.count(id)) cards.push_back({id, "today", "", updated});
  const auto listed = cards.size();
  dp::notes::sort_for_display(cards, sequence);
  require(cards.size() == listed, "sorting for display keeps every card");
  auto rank = [&](const dp::notes::StoredCard& card) {
    auto found = place.find(card.id);
    return found == place.end() ? 0 : found->second;
  };
  for (std::size_t i = 1; i < cards.size(); ++i) {
    const auto a = rank(cards[i - 1]), b = rank(cards[i]);
    require(a < b || (a == 0 && b == 0 && cards[i - 1].updated >= cards[i].updated),
            "cards missing from the order come first, newest first, then the others in its order");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Order order = dp::notes::parse_order(text);

  if (!dp::notes::is_utf8(text) || dp::holds_zero_byte(text) || !Json::accept(text)) {
    require(order == Order{}, "a file that is not JSON text gives the empty order");
  } else if (auto json = dp::parse_file_json(text)) {
    require(order == meant(*json), "the order read is the two lists the document holds, or none in any other form");
  }

  const std::string written = dp::notes::serialize_order(order);
  require(dp::notes::parse_order(written) == order, "an order written and read back is the same order");

  dp::fuzz::sandbox().clear();
  require(static_cast<bool>(dp::notes::save_order(order, dp::notes::Flush::skip)), "an order read can be saved");
  require(dp::notes::load_order() == order, "an order saved to order.json loads as the same order");

  check_display_order(order.today);
  return 0;
}
