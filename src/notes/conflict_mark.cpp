#include "notes/conflict_mark.h"

#include <ctime>
#include <optional>
#include <vector>

namespace dp::notes {

namespace {

constexpr std::string_view kFence = "---";

// A line of the text with the line break that ends it ("\r\n", "\n", "\r" or none).
struct Line {
  std::string_view text;
  std::string_view end;
};

std::optional<Line> next_line(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return std::nullopt;
  std::size_t end = text.find_first_of("\r\n", at);
  if (end == std::string_view::npos) {
    Line line{text.substr(at), {}};
    at = text.size();
    return line;
  }
  std::size_t length = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
  Line line{text.substr(at, end - at), text.substr(end, length)};
  at = end + length;
  return line;
}

bool is_key_line(std::string_view line, std::string_view key) {
  return line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':';
}

// The front matter block of a text as the page reads it: a fence line, at
// least one line, and the first fence line after that.
struct FrontMatter {
  Line opening;
  std::vector<Line> inside;
  std::size_t rest = 0;  // where the text after the closing fence's line starts
  std::size_t closing = 0;  // where the closing fence's line starts
};

std::optional<FrontMatter> front_matter(std::string_view text) {
  std::size_t at = 0;
  auto opening = next_line(text, at);
  if (!opening || opening->text != kFence || opening->end.empty()) return std::nullopt;
  FrontMatter block{*opening, {}};
  for (std::size_t start = at; auto line = next_line(text, at); start = at) {
    if (line->text == kFence && !block.inside.empty()) {
      block.closing = start;
      block.rest = at;
      return block;
    }
    block.inside.push_back(*line);
  }
  return std::nullopt;
}

// A key's value as the page reads it: without the blanks JavaScript's trim()
// takes off either end (tabs, form feeds, no-break and other Unicode spaces).
std::string_view without_blanks(std::string_view value) {
  static constexpr std::string_view kBlanks[] = {
      " ",  "\t", "\v", "\f", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
      "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
      "\xE3\x80\x80", "\xEF\xBB\xBF"};
  auto blank_at_start = [&] {
    for (auto blank : kBlanks)
      if (value.starts_with(blank)) return blank.size();
    return std::size_t{0};
  };
  auto blank_at_end = [&] {
    for (auto blank : kBlanks)
      if (value.ends_with(blank)) return blank.size();
    return std::size_t{0};
  };
  while (auto length = blank_at_start()) value.remove_prefix(length);
  while (auto length = blank_at_end()) value.remove_suffix(length);
  return value;
}

bool is_mark_line(std::string_view line) { return is_key_line(line, "conflict-of") || is_key_line(line, "conflict-at"); }

std::string utc_text(std::uint64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

std::string with_conflict_mark(std::string_view text, const ConflictMark& mark) {
  // The mark's lines end as the block's fence does. After a lone "\r", a
  // "\n" starting the next line would read as one "\r\n" with it, and that
  // line (a blank one) would be lost: the last one then ends "\r\n".
  auto mark_lines = [&](std::string_view end, std::string_view next) {
    const std::string last = end == "\r" && next.starts_with('\n') ? "\r\n" : std::string(end);
    return "conflict-of: " + mark.of + std::string(end) + "conflict-at: " + utc_text(mark.at_ms) + last;
  };
  if (auto block = front_matter(text)) {
    std::string out(kFence);
    out += block->opening.end;
    // A fence can only be the block's first line: after the mark's lines
    // it would end the block, and the lines below it would leave it.
    const bool fence_first = block->inside.front().text == kFence;
    if (fence_first) {
      out += block->inside.front().text;
      out += block->inside.front().end;
    }
    std::string below;
    for (std::size_t i = fence_first ? 1 : 0; i < block->inside.size(); ++i) {
      const auto& kept = block->inside[i];
      if (is_mark_line(kept.text)) continue;
      below += kept.text;
      below += kept.end;
    }
    below += text.substr(block->closing);
    return out + mark_lines(block->opening.end, below) + below;
  }
  std::string out(kFence);
  out += '\n';
  out += mark_lines("\n", kFence);
  out += kFence;
  out += '\n';
  out += text;
  return out;
}

std::optional<MarkedVersion> read_conflict_mark(std::string_view text) {
  auto block = front_matter(text);
  if (!block) return std::nullopt;
  std::optional<MarkedVersion> marked;
  std::string kept;
  for (const auto& line : block->inside) {
    if (is_key_line(line.text, "conflict-of")) {
      marked.emplace();
      marked->of = without_blanks(line.text.substr(sizeof "conflict-of:" - 1));
    }
    if (is_mark_line(line.text)) continue;
    kept += line.text;
    kept += line.end;
  }
  if (!marked) return std::nullopt;
  if (!kept.empty()) {
    marked->unmarked = kFence;
    marked->unmarked += block->opening.end;
    marked->unmarked += kept;
    marked->unmarked += text.substr(block->closing, block->rest - block->closing);
  }
  marked->unmarked += text.substr(block->rest);
  return marked;
}

}  // namespace dp::notes
