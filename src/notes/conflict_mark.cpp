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
  auto mark_lines = [&](std::string_view end) {
    return "conflict-of: " + mark.of + std::string(end) + "conflict-at: " + utc_text(mark.at_ms) + std::string(end);
  };
  // A front matter block as the page reads it: a fence line, at least one
  // line, and the first fence line after that.
  std::size_t at = 0;
  auto opening = next_line(text, at);
  if (opening && opening->text == kFence && !opening->end.empty()) {
    std::vector<Line> inside;
    while (auto line = next_line(text, at)) {
      if (line->text == kFence && !inside.empty()) {
        std::string out(kFence);
        out += opening->end;
        out += mark_lines(opening->end);
        for (const auto& kept : inside) {
          if (is_key_line(kept.text, "conflict-of") || is_key_line(kept.text, "conflict-at")) continue;
          out += kept.text;
          out += kept.end;
        }
        out += text.substr(at - line->text.size() - line->end.size());
        return out;
      }
      inside.push_back(*line);
    }
  }
  std::string out(kFence);
  out += '\n';
  out += mark_lines("\n");
  out += kFence;
  out += '\n';
  out += text;
  return out;
}

}  // namespace dp::notes
