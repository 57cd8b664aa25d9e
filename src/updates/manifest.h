// The release manifest served by the update server, and the facts about the
// running installation that pick an entry out of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "updates/semver.h"

namespace dp::updates {

// What the running program is: it names the manifest entry to use.
struct Target {
  std::string version;                     // the running version
  std::string os;                          // "linux"
  std::string arch;                        // "x86_64"
  std::optional<std::string> bundle_kind;  // empty when not made by the packaging step
};

struct Release {
  Version version;
  std::string version_text;  // as the manifest wrote it
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;  // base64 text of the minisign signature file
};

// The endpoint template with the placeholders filled in, both the
// percent-encoded ("%7B%7Btarget%7D%7D") and the plain ("{{target}}") forms.
std::string endpoint_url(std::string_view url_template, const Target& target);

// Platform keys in lookup order: os-arch-kind (when the kind is known), os-arch.
std::vector<std::string> platform_keys(const Target& target);

// Reads one manifest; fails with the text the user is shown.
Result<Release> parse_manifest(const Json& manifest, const Target& target);

// RFC 3339 date-time, e.g. "2026-03-01T12:00:00Z" or "...+01:00".
bool is_date_time(std::string_view text);

}  // namespace dp::updates
