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

// Takes the ids out of the parsed value rather than copying them.
std::optional<std::vector<std::string>> read_ids(Json& json) {
  if (!json.is_array()) return std::nullopt;
  std::vector<std::string> ids;
  ids.reserve(json.size());
  for (auto& id : json) {
    if (!id.is_string()) return std::nullopt;
    ids.push_back(std::move(id.get_ref<std::string&>()));
  }
  return ids;
}

std::optional<Order> read_order(Json& json) {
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
  std::unordered_map<std::string_view, std::size_t> first_place;
  first_place.reserve(sequence.size());
  for (std::size_t i = 0; i < sequence.size(); ++i) first_place.try_emplace(sequence[i], i + 1);

  struct Key {
    std::size_t rank;
    std::uint64_t updated;
    std::size_t index;
  };
  std::vector<Key> keys;
  keys.reserve(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    auto found = first_place.find(cards[i].id);
    keys.push_back({found == first_place.end() ? 0 : found->second, cards[i].updated, i});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.updated > b.updated;
  });
  std::vector<StoredCard> sorted;
  sorted.reserve(cards.size());
  for (const auto& key : keys) sorted.push_back(std::move(cards[key.index]));
  cards = std::move(sorted);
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
