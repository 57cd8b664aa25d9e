// order.json: the arrangement of the cards in each list, top first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "notes/files.h"

namespace dp::notes {

struct Order {
  std::vector<std::string> today;
  std::vector<std::string> someday;

  bool operator==(const Order&) const = default;

  // The sequence of a list name ("today" or "someday").
  std::vector<std::string>& of(std::string_view list);
  // Deletes every occurrence of the id from both sequences; true if any was there.
  bool remove_everywhere(std::string_view id);
  // Inserts the id at the top of the list's sequence.
  void put_first(std::string_view list, std::string_view id);
};

// Reads order.json text; any unreadable form gives the empty order.
Order parse_order(std::string_view text);
// The compact written form.
std::string serialize_order(const Order& order);

// Never fails: a missing or damaged file gives the empty order.
Order load_order();
Result<void> save_order(const Order& order, Flush flush = Flush::to_disk);

struct StoredCard;
// Sorts one list's cards into display order: cards missing from the sequence
// first, newest first, then the others in the sequence's order; stable.
void sort_for_display(std::vector<StoredCard>& cards, const std::vector<std::string>& sequence);

// Command.
Result<void> set_order(const std::string& list, const std::vector<std::string>& ids);

}  // namespace dp::notes
