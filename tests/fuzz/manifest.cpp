// The release manifest the update server sends, as the updater reads it.
// A manifest is taken exactly when it is an object with a valid version
// ("version", else "name"), a valid or null "pub_date" if any, and a string
// "url" and "signature" in the entry for this program (the first of its
// platform keys in "platforms", or the manifest itself); what is taken is
// what that entry holds. Its version reads back the same, compares with the
// running one both ways alike, and the date check agrees with RFC 3339.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "base/json.h"
#include "updates/manifest.h"
#include "updates/semver.h"
#include "support/rules.h"

namespace {

using dp::Json;
using dp::fuzz::require;
using namespace dp::updates;

// RFC 3339's date-time read with a pattern and the calendar. The fraction
// of a second, of any length, is taken off first: std::regex recurses once
// per character it repeats.
bool rfc3339(std::string_view given) {
  static const std::regex kForm(
      R"(^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})([Zz]|[+-](\d{2}):(\d{2}))$)");
  std::string text(given);
  if (text.size() > 19 && text[19] == '.') {
    const auto end = std::min(text.find_first_not_of("0123456789", 20), text.size());
    if (end == 20) return false;
    text.erase(19, end - 19);
  }
  if (text.size() > 64) return false;
  std::smatch m;
  if (!std::regex_match(text, m, kForm)) return false;
  auto number = [&](int i) { return std::stoi(m[i].str()); };
  const std::chrono::year_month_day day{std::chrono::year(number(1)), std::chrono::month(number(2)),
                                        std::chrono::day(number(3))};
  if (!day.ok() || number(4) > 23 || number(5) > 59 || number(6) > 60) return false;
  return !m[8].matched || (number(8) <= 23 && number(9) <= 59);
}

std::string version_text(const Version& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  for (std::size_t i = 0; i < v.prerelease.size(); ++i) out += (i == 0 ? "-" : ".") + v.prerelease[i];
  if (!v.build.empty()) out += "+" + v.build;
  return out;
}

const Json* string_at(const Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? &*found : nullptr;
}

// The release a manifest means for the target, or nothing when it is to be refused.
std::optional<Release> meant(const Json& manifest, const Target& target) {
  if (!manifest.is_object()) return std::nullopt;
  const Json* version = string_at(manifest, "version");
  if (!version) version = string_at(manifest, "name");
  if (!version || !parse_version(version->get<std::string>())) return std::nullopt;
  Release release;
  release.version_text = version->get<std::string>();
  if (auto date = manifest.find("pub_date"); date != manifest.end() && !date->is_null()) {
    if (!date->is_string() || !rfc3339(date->get<std::string>())) return std::nullopt;
    release.pub_date = date->get<std::string>();
  }
  if (const Json* notes = string_at(manifest, "notes")) release.notes = notes->get<std::string>();
  const Json* entry = &manifest;
  if (auto platforms = manifest.find("platforms"); platforms != manifest.end() && platforms->is_object()) {
    entry = nullptr;
    std::vector<std::string> keys{target.os + "-" + target.arch};
    if (target.bundle_kind) keys.insert(keys.begin(), keys[0] + "-" + *target.bundle_kind);
    for (const auto& key : keys)
      if (auto found = platforms->find(key); !entry && found != platforms->end()) entry = &*found;
    if (!entry) return std::nullopt;
  }
  const Json* url = string_at(*entry, "url");
  const Json* signature = string_at(*entry, "signature");
  if (!url || !signature) return std::nullopt;
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  return release;
}

void check_version(const Version& version) {
  auto again = parse_version(version_text(version));
  require(again && *again == version && again->build == version.build, "a version written out reads back the same");
  static const Version kRunning = *parse_version("0.1.0");
  require((version <=> kRunning) == (0 <=> (kRunning <=> version)), "versions compare alike both ways");
  require(version == version, "a version equals itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  require(is_date_time(text) == rfc3339(text), "the date check agrees with RFC 3339");
  if (auto version = parse_version(text)) check_version(*version);

  auto json = dp::parse_json(text);
  if (!json) return 0;
  for (const Target& target : {Target{"0.1.0", "linux", "x86_64", "tarball"}, Target{"0.1.0", "linux", "x86_64", {}}}) {
    auto release = parse_manifest(*json, target);
    auto expected = meant(*json, target);
    require(static_cast<bool>(release) == expected.has_value(),
            "a manifest is taken exactly when it is valid for this program");
    if (!release) {
      require(!release.error().empty(), "a refused manifest says why");
      continue;
    }
    require(release->version_text == expected->version_text && release->url == expected->url &&
                release->signature == expected->signature && release->notes == expected->notes &&
                release->pub_date == expected->pub_date,
            "the release taken is what the manifest's entry for this program says");
    require(release->version == *parse_version(release->version_text), "the release's version is its text's");
    check_version(release->version);
  }
  return 0;
}
