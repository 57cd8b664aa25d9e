// Card text as the host reads it: the strict UTF-8 check that decides
// whether a file is a card at all, and the front matter that the conflict
// mark goes into and is read from. The mark must be what the page reads, on
// every text the host marks, and leave everything else of the card as the
// page read it; the host reads it back as it wrote it, with the text as it
// was, and reads any card's mark as naming the card the page sees it name.

#include <cstddef>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <string_view>

#include "notes/card_store.h"
#include "notes/conflict_mark.h"
#include "notes/utf8.h"
#include "support/rules.h"

namespace {

using dp::fuzz::require;

// Unicode's definition read plainly, one code point at a time.
bool well_formed_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length;
    std::uint32_t point;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, point = lead & 0x07;
    } else {
      return false;
    }
    if (bytes.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      point = point << 6 | (next & 0x3F);
    }
    constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kShortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

// The card as the page reads it (web/card-format.js): line breaks made "\n",
// then a front matter block, its key lines (the last of a key counts) and
// the rest of the text.
struct PageReading {
  bool has_front_matter = false;
  std::map<std::string, std::string> meta;
  std::string rest;
};

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
}

PageReading page_reading(std::string_view text) {
  static const std::regex kFrontMatter(R"(^---\n([\s\S]*?)\n---(?:\n|$))");
  static const std::regex kKeyLine(R"(^([\w-]+):\s*(.*)$)");
  std::string normal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      normal += text[i];
    } else {
      normal += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  PageReading reading;
  std::smatch block;
  if (!std::regex_search(normal, block, kFrontMatter)) {
    reading.rest = normal;
    return reading;
  }
  reading.has_front_matter = true;
  const std::string inside = block[1];
  std::size_t at = 0;
  for (;;) {
    const auto end = inside.find('\n', at);
    const std::string line = inside.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::smatch key;
    if (std::regex_match(line, key, kKeyLine)) reading.meta[key[1]] = trimmed(key[2]);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  reading.rest = normal.substr(static_cast<std::size_t>(block.length(0)));
  return reading;
}

std::map<std::string, std::string> without_mark(std::map<std::string, std::string> meta) {
  meta.erase("conflict-of");
  meta.erase("conflict-at");
  return meta;
}

const dp::notes::ConflictMark kMark{"d4b1c2e0-1f2a-4b3c-8d4e-5f6a7b8c9d0e", 1734440765000};
const dp::notes::ConflictMark kOtherMark{"today-card", 0};
constexpr std::string_view kMarkTime = "2024-12-17T13:06:05Z";

// The page's reading uses std::regex, whose matching recurses once per
// character: texts beyond this are checked without it.
constexpr std::size_t kPageReadingLimit = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool utf8 = dp::notes::is_utf8(text);
  require(utf8 == well_formed_utf8(text), "is_utf8 agrees with Unicode's definition of well-formed UTF-8");
  require(dp::notes::is_utf8("abc" + std::string(text)) == utf8,
          "is_utf8 gives the same answer wherever its word-at-a-time reads fall");
  // Only text is ever marked.
  if (!utf8) return 0;

  const std::string marked = dp::notes::with_conflict_mark(text, kMark);
  require(dp::notes::is_utf8(marked), "a marked card is still UTF-8");
  require(dp::notes::with_conflict_mark(marked, kMark) == marked, "marking a marked card again changes nothing");
  require(dp::notes::with_conflict_mark(marked, kOtherMark) == dp::notes::with_conflict_mark(text, kOtherMark),
          "a new mark replaces the old one and nothing else");

  auto read = dp::notes::read_conflict_mark(marked);
  require(read && read->of == kMark.of, "the host reads the mark it wrote as the id it names");
  if (text.find("conflict-") == std::string_view::npos)
    require(read->unmarked == text, "a marked card read without its mark is the text that was marked");
  // (A text whose mark was the only thing in its front matter reads without
  // that block, and a block below it may hold a mark of its own.)
  if (read->unmarked.find("conflict-") == std::string::npos) {
    auto again = dp::notes::read_conflict_mark(dp::notes::with_conflict_mark(read->unmarked, kMark));
    require(again && again->unmarked == read->unmarked,
            "a text read without its mark and marked again reads the same");
  }

  if (size > kPageReadingLimit) return 0;
  const PageReading before = page_reading(text);
  // Where the page sees another version of a card, the host sees the same card.
  if (auto of = before.meta.find("conflict-of"); of != before.meta.end() && dp::notes::check_card_id(of->second)) {
    auto host = dp::notes::read_conflict_mark(text);
    require(host && host->of == of->second, "the host reads a card's conflict-of as the page does");
  }
  const PageReading after = page_reading(marked);
  require(after.has_front_matter, "the page finds the front matter the mark is in");
  require(after.meta.count("conflict-of") && after.meta.at("conflict-of") == kMark.of,
          "the page reads the marked card's conflict-of as the id of the card it conflicts with");
  require(after.meta.count("conflict-at") && after.meta.at("conflict-at") == kMarkTime,
          "the page reads the marked card's conflict-at as the time of the version");
  require(without_mark(after.meta) == without_mark(before.meta),
          "every other front matter key reads as it did before the mark");
  require(after.rest == before.rest, "the page reads the text after the front matter as it did before the mark");
  return 0;
}
