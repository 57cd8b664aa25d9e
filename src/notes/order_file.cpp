#include "notes/order_file.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "lib/json.h"
#include "notes/card_store.h"
#include "notes/utf8.h"

namespace fs = std::filesystem;

namespace dp::notes {

namespace {

constexpr std::string_view kFileName = "order.json";

std::optional<std::vector<std::string>> read_ids(const Json& json) {
  if (!json.is_array()) return std::nullopt;
  std::vector<std::string> ids;
  ids.reserve(json.size());
  for (const auto& id : json) {
    if (!id.is_string()) return std::nullopt;
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

std::optional<Order> read_order(const Json& json) {
  Order order;
  if (json.is_object()) {
    for (auto [key, list] : {std::pair{"today", &order.today}, std::pair{"someday", &order.someday}}) {
      auto found = json.find(key);
      if (found == json.end()) continue;
      auto ids = read_ids(*found);
      if (!ids) return std::nullopt;
      *list = std::move(*ids);
    }
    return order;
  }
  if (json.is_array() && json.size() <= 2) {
    std::vector<std::string>* lists[] = {&order.today, &order.someday};
    for (std::size_t i = 0; i < json.size(); ++i) {
      auto ids = read_ids(json[i]);
      if (!ids) return std::nullopt;
      *lists[i] = std::move(*ids);
    }
    return order;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string>& Order::of(std::string_view list) { return list == "someday" ? someday : today; }

bool Order::remove_everywhere(std::string_view id) {
  std::size_t removed = std::erase(today, id) + std::erase(someday, id);
  return removed > 0;
}

void Order::put_first(std::string_view list, std::string_view id) {
  auto& sequence = of(list);
  sequence.insert(sequence.begin(), std::string(id));
}

Order parse_order(std::string_view text) {
  if (!is_utf8(text)) return {};
  auto json = parse_file_json(text);
  if (!json) return {};
  return read_order(*json).value_or(Order{});
}

std::string serialize_order(const Order& order) {
  Json json = {{"today", order.today}, {"someday", order.someday}};
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Order load_order() {
  auto folder = app_data_folder();
  if (!folder) return {};
  auto file = read_file(*folder / kFileName);
  if (!file) return {};
  return parse_order(file->bytes);
}

Result<void> save_order(const Order& order, Flush flush) {
  auto folder = app_data_folder();
  if (!folder) return folder.failure();
  return write_atomically(*folder / kFileName, serialize_order(order), flush);
}

void sort_for_display(std::vector<StoredCard>& cards, const std::vector<std::string>& sequence) {
  std::unordered_map<std::string_view, std::size_t> rank;
  rank.reserve(sequence.size());
  for (std::size_t i = 0; i < sequence.size(); ++i) rank.try_emplace(sequence[i], i + 1);
  auto rank_of = [&](const StoredCard& card) -> std::size_t {
    auto found = rank.find(card.id);
    return found == rank.end() ? 0 : found->second;
  };
  std::stable_sort(cards.begin(), cards.end(), [&](const StoredCard& a, const StoredCard& b) {
    std::size_t ra = rank_of(a), rb = rank_of(b);
    if (ra != rb) return ra < rb;
    return a.updated > b.updated;
  });
}

Result<void> set_order(const std::string& list, const std::vector<std::string>& ids) {
  if (auto checked = check_list(list); !checked) return checked;
  for (const auto& id : ids)
    if (auto checked = check_card_id(id); !checked) return checked;
  Order order = load_order();
  order.of(list) = ids;
  return save_order(order);
}

}  // namespace dp::notes
