/*
 * Tests the board's order record. parse_order reads order.json text into an Order of "today" and
 * "someday" id lists. It accepts an object with those keys or an array of up to two lists, and
 * gives an empty Order for anything else. serialize_order writes the compact object form.
 * remove_everywhere and put_first edit an Order, and sort_for_display arranges cards by a sequence
 * of ids. load_order, save_order and set_order work on order.json inside the DataFolderTest data
 * folder.
 */
#include <gtest/gtest.h>

#include "notes/card_store.h"
#include "notes/order_file.h"
#include "support/data_folder.h"
#include "support/file_size_limit.h"

namespace dp::notes {
namespace {

// The name also becomes the test's suffix through the name generator below.
struct ReadCase {
  std::string name;
  std::string text;
  Order expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class OrderReading : public ::testing::TestWithParam<ReadCase> {};

// Unreadable text expects a default Order, the same value that "{}" yields.
TEST_P(OrderReading, GivesTheRecordOrNothing) { EXPECT_EQ(parse_order(GetParam().text), GetParam().expected); }

// today holds a and b, someday holds c; the brace order is today then someday, matching the array
// form.
const Order kAB{{"a", "b"}, {"c"}};

// Keys may come in any order and with any whitespace, and a missing list reads as empty. Unknown
// keys are skipped whatever valid JSON they hold, even list-named keys, repeated keys or huge
// integers. The array form maps its first list to today and its second to someday. Escapes are
// decoded to UTF-8, and duplicate or malformed ids are kept as given.
INSTANTIATE_TEST_SUITE_P(
    Accepted, OrderReading,
    ::testing::Values(
        ReadCase{"written_form", R"({"today":["a","b"],"someday":["c"]})", kAB},
        ReadCase{"keys_reversed", R"({"someday":["c"],"today":["a","b"]})", kAB},
        ReadCase{"whitespace_everywhere", " \n{ \"today\" :\t[ \"a\" ,\"b\" ] ,\r\n \"someday\":[\"c\"] } \n ", kAB},
        ReadCase{"missing_someday", R"({"today":["a"]})", Order{{"a"}, {}}},
        ReadCase{"missing_both", "{}", Order{}},
        ReadCase{"extra_key_with_object", R"({"x":{"y":[1,{"z":null}]},"today":["a","b"],"someday":["c"]})", kAB},
        ReadCase{"extra_key_with_null", R"({"today":["a","b"],"someday":["c"],"pinned":null})", kAB},
        ReadCase{"repeated_key_inside_a_skipped_value", R"({"x":{"y":1,"y":2},"today":["a","b"],"someday":["c"]})",
                 kAB},
        ReadCase{"array_of_two", R"([["a","b"],["c"]])", kAB},
        ReadCase{"array_of_one", R"([["a"]])", Order{{"a"}, {}}},
        ReadCase{"empty_array", "[]", Order{}},
        ReadCase{"list_keys_inside_a_skipped_value",
                 R"({"x":{"today":["z"]},"y":[[{"someday":[1]}],[]],"today":["a","b"],"someday":["c"]})", kAB},
        ReadCase{"huge_number_in_a_skipped_value", R"({"x":123456789012345678901234567890,"today":["a"]})",
                 Order{{"a"}, {}}},
        ReadCase{"escapes_in_ids_are_decoded", R"({"today":["a\u002db","\u00e9"]})", Order{{"a-b", "\xc3\xa9"}, {}}},
        ReadCase{"empty_first_list", R"({"today":[],"someday":["c"]})", Order{{}, {"c"}}},
        ReadCase{"array_with_empty_first_list", R"([[],["c"]])", Order{{}, {"c"}}},
        ReadCase{"same_id_twice_is_kept", R"({"today":["a","a"]})", Order{{"a", "a"}, {}}},
        ReadCase{"ids_are_not_checked", R"({"today":["not an id/.."]})", Order{{"not an id/.."}, {}}}),
    [](const auto& info) { return info.param.name; });

// Refused: a known or unknown key repeated at the top level, including one spelled with an escape;
// ids that are not strings; lists of the wrong type; text after the value; arrays other than one
// or two lists; numbers too large for a double even in a skipped value; lone surrogates; raw
// control characters; trailing commas; comments; and invalid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Unreadable, OrderReading,
    ::testing::Values(ReadCase{"empty_text", "", {}}, ReadCase{"invalid_json", R"({"today":["a",})", {}},
                      ReadCase{"number_id", R"({"today":["a",1],"someday":["c"]})", {}},
                      ReadCase{"null_id", R"({"someday":[null]})", {}},
                      ReadCase{"list_is_null", R"({"today":null,"someday":["c"]})", {}},
                      ReadCase{"list_is_a_string", R"({"today":"a"})", {}},
                      ReadCase{"list_is_an_object", R"({"today":{"a":1},"someday":["c"]})", {}},
                      ReadCase{"list_holds_a_list", R"({"today":[["a"]],"someday":["c"]})", {}},
                      ReadCase{"list_holds_an_object", R"({"today":[{}]})", {}},
                      ReadCase{"key_given_twice", R"({"today":["a"],"someday":["c"],"today":["b"]})", {}},
                      ReadCase{"key_given_twice_once_escaped", R"({"today":["a"],"tod\u0061y":["b"]})", {}},
                      ReadCase{"unknown_key_given_twice", R"({"x":1,"today":["a"],"x":2})", {}},
                      ReadCase{"trailing_text", R"({"today":["a"]} x)", {}},
                      ReadCase{"second_value", R"({"today":["a"]}{})", {}},
                      ReadCase{"array_of_three", R"([["a"],["b"],[]])", {}},
                      ReadCase{"array_holding_a_string", R"(["a"])", {}},
                      ReadCase{"array_holding_an_object", R"([["a"],{}])", {}},
                      ReadCase{"array_holding_null", R"([["a"],null])", {}},
                      ReadCase{"number_too_large_in_a_skipped_value", R"({"x":1e999,"today":["a"]})", {}},
                      ReadCase{"lone_surrogate_in_an_id", R"({"today":["\ud800"]})", {}},
                      ReadCase{"raw_tab_in_an_id", "{\"today\":[\"a\tb\"]}", {}},
                      ReadCase{"comma_before_the_end", R"({"today":["a"],})", {}},
                      ReadCase{"top_level_string", R"("today")", {}},
                      ReadCase{"top_level_null", "null", {}},
                      ReadCase{"comment", R"({"today":["a"]} // note)", {}},
                      ReadCase{"invalid_utf8", "{\"today\":[\"\xff\"]}", {}}),
    [](const auto& info) { return info.param.name; });

// Both keys are written even when empty, today first and with no spaces, quotes and backslashes
// are escaped, and the written form parses back to the same Order.
TEST(OrderWriting, IsCompactWithTodayFirst) {
  EXPECT_EQ(serialize_order({}), R"({"today":[],"someday":[]})");
  EXPECT_EQ(serialize_order(kAB), R"({"today":["a","b"],"someday":["c"]})");
  EXPECT_EQ(serialize_order(Order{{"q\"\\"}, {}}), R"({"today":["q\"\\"],"someday":[]})");
  EXPECT_EQ(parse_order(serialize_order(kAB)), kAB);
}

// remove_everywhere drops every copy from both lists and reports whether it removed anything;
// put_first inserts at the front of the named list.
TEST(OrderMaintenance, RemovesEveryOccurrenceAndPutsFirst) {
  Order order{{"a", "x", "b", "x"}, {"x", "c"}};
  EXPECT_TRUE(order.remove_everywhere("x"));
  EXPECT_EQ(order, (Order{{"a", "b"}, {"c"}}));
  EXPECT_FALSE(order.remove_everywhere("x"));
  order.put_first("someday", "x");
  EXPECT_EQ(order, (Order{{"a", "b"}, {"x", "c"}}));
}

TEST(DisplayOrder, UnrankedNewestFirstThenTheSequenceStably) {
  auto card = [](std::string id, std::uint64_t updated) { return StoredCard{id, "today", id, updated}; };
  // Listing order: u1, a, u2, b, u3, c, u4. u2 and u3 share a time and must
  // keep the listing's order; "a" occurs twice in the sequence and takes its first place.
  std::vector<StoredCard> cards = {card("u1", 10), card("a", 99), card("u2", 30), card("b", 1),
                                   card("u3", 30), card("c", 50), card("u4", 40)};
  // "ghost" matches no card and is skipped. The unranked cards come first by descending time: u4
  // (40), then u2 and u3 (both 30), then u1 (10). The ranked cards follow in sequence order b, a,
  // c, whatever their own times, so a (99) still comes after b (1).
  sort_for_display(cards, {"b", "ghost", "a", "c", "a"});
  std::vector<std::string> ids;
  for (const auto& c : cards) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"u4", "u2", "u3", "u1", "b", "a", "c"}));
}

class OrderFile : public testing::DataFolderTest {};

TEST_F(OrderFile, MissingOrDamagedFileLoadsAsEmpty) {
  // A missing file loads as empty, and so does unparseable text.
  EXPECT_EQ(load_order(), Order{});
  put("order.json", R"({"today":["a"])");
  EXPECT_EQ(load_order(), Order{});
  // The array form is accepted when read from disk too.
  put("order.json", R"([["a"],["b"]])");
  EXPECT_EQ(load_order(), (Order{{"a"}, {"b"}}));
}

TEST_F(OrderFile, SaveWritesTheCompactFormAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(save_order(kAB));
  EXPECT_EQ(read("order.json"), R"({"today":["a","b"],"someday":["c"]})");
  // The save goes through order.tmp, which must be gone once it succeeds.
  EXPECT_FALSE(has("order.tmp"));
}

TEST_F(OrderFile, SaveFailureCarriesTheSystemsTextAndKeepsTheOldFile) {
  put("order.json", R"({"today":["a"],"someday":[]})");
  auto saved = [&] {
    // With the limit in force only inside the lambda, writing the new text fails with the
    // file-too-large error, whose system message is expected.
    testing::FileSizeLimit limit(4);
    return save_order(kAB);
  }();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), std::make_error_code(std::errc::file_too_large).message());
  EXPECT_EQ(read("order.json"), R"({"today":["a"],"someday":[]})");
  // Only order.json remains in the data folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data()), {}), 1);  // no temporary file left
}

TEST_F(OrderFile, SetOrderReplacesOneListAndKeepsTheOther) {
  put("order.json", R"({"someday":["c"],"today":["x","y"]})");
  // Unknown ids such as "ghost" are stored as given. The other list is kept, and the file is
  // rewritten compactly with today first, whatever the old key order was.
  ASSERT_TRUE(set_order("today", {"a", "ghost", "b"}));
  EXPECT_EQ(read("order.json"), R"({"today":["a","ghost","b"],"someday":["c"]})");
  ASSERT_TRUE(set_order("someday", {}));
  EXPECT_EQ(read("order.json"), R"({"today":["a","ghost","b"],"someday":[]})");
}

TEST_F(OrderFile, SetOrderOverADamagedFileStartsFromEmpty) {
  put("order.json", "{not json");
  // The damaged file is treated as empty, so someday is written as [].
  ASSERT_TRUE(set_order("today", {"a"}));
  EXPECT_EQ(read("order.json"), R"({"today":["a"],"someday":[]})");
}

struct RefusedOrderCase {
  std::string name;
  std::string list;
  std::vector<std::string> ids;
  std::string error;
};

void PrintTo(const RefusedOrderCase& c, std::ostream* out) { *out << c.name; }

class RefusedSetOrder : public testing::DataFolderTest, public ::testing::WithParamInterface<RefusedOrderCase> {};

// snapshot covers the whole data folder, so a refused call must not write anything, not even a
// temporary file.
TEST_P(RefusedSetOrder, AnswersTheFirstFaultAndWritesNothing) {
  put("order.json", R"({"today":["x"]})");
  auto before = snapshot();
  auto result = set_order(GetParam().list, GetParam().ids);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_EQ(snapshot(), before);
}

// The list name is checked before any id and must match exactly, so "trash" and "Today" are
// refused. Ids are checked in order and the first bad one is reported; '.', '/' and an empty id
// each make an id invalid.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSetOrder,
    ::testing::Values(RefusedOrderCase{"trash_before_bad_ids", "trash", {"a/b"}, "unknown list: trash"},
                      RefusedOrderCase{"capital_list", "Today", {"a"}, "unknown list: Today"},
                      RefusedOrderCase{"empty_list", "", {}, "unknown list: "},
                      RefusedOrderCase{"first_bad_id_wins", "today", {"ok", "a.b", "c/d"}, "invalid note id: a.b"},
                      RefusedOrderCase{"empty_id", "someday", {"ok", ""}, "invalid note id: "}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dp::notes
