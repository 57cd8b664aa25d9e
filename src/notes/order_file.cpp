#include "notes/order_file.h"

#include <algorithm>
#include <memory_resource>
#include <set>
#include <unordered_map>

#include "base/json.h"
#include "notes/card_store.h"
#include "notes/utf8.h"

namespace fs = std::filesystem;

namespace dp::notes {

namespace {

constexpr std::string_view kFileName = "order.json";

// Fills the two id lists straight from the parser's events, so the file is
// never held as a whole document. Answering false stops the parser; it does
// so for every form the file may not take: a top-level value that is neither
// object nor array, a list that is not an array of strings, a third list,
// and a top-level key given twice (nlohmann's own reader would silently keep
// the last one). Values of other keys are skipped whatever they hold.
class OrderReader final : public Json::json_sax_t {
 public:
  explicit OrderReader(Order& order) : order_(order) {}

  // A string is an id inside a list; every other plain value is allowed only
  // where a value is skipped.
  bool string(string_t& text) override {
    if (!filling_) return in_skipped_value();
    filling_->push_back(text);
    return true;
  }
  bool null() override { return in_skipped_value(); }
  bool boolean(bool) override { return in_skipped_value(); }
  bool number_integer(number_integer_t) override { return in_skipped_value(); }
  bool number_unsigned(number_unsigned_t) override { return in_skipped_value(); }
  bool number_float(number_float_t, const string_t&) override { return in_skipped_value(); }
  bool binary(binary_t&) override { return in_skipped_value(); }

  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (skipping_ > 0) return true;
    if (!top_level_keys_.insert(name).second) return false;
    next_ = name == "today" ? &order_.today : name == "someday" ? &order_.someday : nullptr;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Form { none, object, array };

  // Inside a skipped value, or at the value of a key that names no list.
  bool in_skipped_value() const { return skipping_ > 0 || (depth_ == 1 && form_ == Form::object && !next_); }

  bool open(bool array) {
    if (in_skipped_value()) {
      ++skipping_;
      return true;
    }
    if (depth_ == 0) {
      form_ = array ? Form::array : Form::object;
      depth_ = 1;
      return true;
    }
    if (depth_ != 1 || !array) return false;
    if (form_ == Form::object) {
      filling_ = next_;
    } else {
      if (lists_read_ == 2) return false;
      filling_ = lists_read_++ == 0 ? &order_.today : &order_.someday;
    }
    depth_ = 2;
    return true;
  }

  bool close() {
    if (skipping_ > 0) {
      --skipping_;
    } else if (depth_ == 2) {
      filling_ = next_ = nullptr;
      depth_ = 1;
    } else {
      depth_ = 0;
    }
    return true;
  }

  Order& order_;
  Form form_ = Form::none;
  std::size_t depth_ = 0;     // open containers of the file's own structure, 0 to 2
  std::size_t skipping_ = 0;  // open containers inside a skipped value
  std::vector<std::string>* next_ = nullptr;     // the list the value of the current key fills
  std::vector<std::string>* filling_ = nullptr;  // the list being read
  int lists_read_ = 0;                           // arrays of the top-level array form
  std::set<std::string, std::less<>> top_level_keys_;
};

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
  if (!is_utf8(text) || holds_zero_byte(text)) return {};
  Order order;
  OrderReader reader(order);
  if (!Json::sax_parse(text, &reader)) return {};
  return order;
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
  // The map's nodes come from one arena: thousands of separate allocations
  // and frees would cost more than the lookups.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_map<std::string_view, std::size_t> first_place(&arena);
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
