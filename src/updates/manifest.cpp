/*
 * Builds the update check address and reads the update manifest that the server returns.
 * endpoint_url fills the placeholders of a URL template with the target's version, OS, arch and
 * bundle kind. parse_manifest reads the version, the optional notes and the optional publication
 * time, then picks the URL and signature. Those come from the manifest itself, or from its
 * platforms object when it has one, using the most specific platform key that platform_keys
 * offers. is_date_time validates the publication time with the digits and days_in_month helpers.
 */
#include "updates/manifest.h"

#include <array>
#include <cctype>
#include <utility>

namespace dp::updates {

namespace {

// Letters, digits and -._~ are kept, and every other byte becomes %XX in upper-case hex, so a
// space gives "%20" and "/" gives "%2F".
std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// expanded again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A key that is missing or not a string both give nullopt, so a wrongly typed field counts as
// absent.
std::optional<std::string> string_field(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : std::string(separator)) + item;
  return out;
}

// The bounds are checked before any character is read. On failure, value may hold a partial
// number.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Uses the Gregorian rule: years divisible by 100 are leap only when divisible by 400. The caller
// checks that month is 1–12 before this runs.
int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::string endpoint_url(std::string_view url_template, const Target& target) {
  // When no bundle kind is set, the placeholder receives "unknown".
  const std::string kind = target.bundle_kind.value_or("unknown");
  const std::array<std::pair<std::string_view, std::string_view>, 4> values{{
      {"current_version", target.version},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", kind},
  }};
  std::string url(url_template);
  // The encoded placeholders are filled first, with encoded values, because a template that was
  // URL-encoded holds %7B%7B…%7D%7D. For example, "1.2.0+b 5" becomes "1.2.0%2Bb%205". Literal
  // {{…}} placeholders receive the raw values.
  for (const auto& [name, value] : values)
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", percent_encode(value));
  for (const auto& [name, value] : values) replace_all(url, "{{" + std::string(name) + "}}", value);
  return url;
}

// The keys run from most to least specific; with os "linux", arch "x86_64" and kind "deb" they are
// "linux-x86_64-deb" and then "linux-x86_64".
std::vector<std::string> platform_keys(const Target& target) {
  std::string base = target.os + "-" + target.arch;
  if (target.bundle_kind) return {base + "-" + *target.bundle_kind, base};
  return {base};
}

// Accepts YYYY-MM-DD, then T, t or space, then HH:MM:SS, an optional fraction of at least one
// digit, and a zone of Z, z or ±HH:MM. The first digits check comes before the length check, and
// the length of at least 20 makes index 19 readable. Seconds may be 60 to allow a leap second.
bool is_date_time(std::string_view t) {
  int year, month, day, hour, minute, second;
  if (!digits(t, 0, 4, year) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-' ||
      !digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') || !digits(t, 11, 2, hour) ||
      t[13] != ':' || !digits(t, 14, 2, minute) || t[16] != ':' || !digits(t, 17, 2, second))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 60)
    return false;
  std::size_t at = 19;
  if (t[at] == '.') {
    std::size_t start = ++at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == start) return false;
  }
  auto zone = t.substr(at);
  if (zone == "Z" || zone == "z") return true;
  int zone_hour, zone_minute;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2, zone_hour) &&
         zone[3] == ':' && digits(zone, 4, 2, zone_minute) && zone_hour <= 23 && zone_minute <= 59;
}

Result<Release> parse_manifest(const Json& manifest, const Target& target) {
  if (!manifest.is_object()) return fail("the updater response is not a JSON object");

  Release release;
  auto version = string_field(manifest, "version");
  // A manifest without "version" can give it under "name".
  if (!version) version = string_field(manifest, "name");
  if (!version) return fail("the `version` field was not set on the updater response");
  auto parsed = parse_version(*version);
  if (!parsed) return fail("invalid value for `version`: " + *version);
  release.version = *parsed;
  release.version_text = *version;
  release.notes = string_field(manifest, "notes");
  // A null pub_date counts as absent. A non-string value fails with its JSON text in the message.
  if (auto it = manifest.find("pub_date"); it != manifest.end() && !it->is_null()) {
    auto date = string_field(manifest, "pub_date");
    if (!date || !is_date_time(*date)) return fail("invalid value for `pub_date`: " + (date ? *date : it->dump()));
    release.pub_date = *date;
  }

  // Without a platforms object, or when platforms is not an object, url and signature are read
  // from the top level.
  const Json* entry = &manifest;
  if (auto platforms = manifest.find("platforms"); platforms != manifest.end() && platforms->is_object()) {
    auto keys = platform_keys(target);
    entry = nullptr;
    // The first key found wins, so an entry for the bundle kind beats the plain os-arch one.
    for (const auto& key : keys) {
      if (auto it = platforms->find(key); it != platforms->end()) {
        entry = &*it;
        break;
      }
    }
    if (!entry) {
      if (keys.size() == 1)
        return fail("the platform `" + keys[0] + "` was not found in the response `platforms` object");
      return fail("None of the fallback platforms `" + join(keys, "`, `") +
                  "` were found in the response `platforms` object");
    }
  }
  // The URL is taken as it is; nothing here checks its scheme.
  auto url = string_field(*entry, "url");
  if (!url) return fail("the `url` field was not set on the updater response");
  auto signature = string_field(*entry, "signature");
  if (!signature) return fail("the `signature` field was not set on the updater response");
  release.url = *url;
  release.signature = *signature;
  return release;
}

}  // namespace dp::updates
