/*
 * Tests how the updater handles its manifest. endpoint_url fills the placeholders of an update URL
 * template from a Target. platform_keys lists the keys that are tried in the manifest's platforms
 * object. parse_manifest picks one release entry, checks its fields and explains each fault.
 * is_date_time checks RFC 3339 timestamps. The packaged target carries the bundle kind "tarball"
 * and from_build_folder carries none, which changes both the key list and the bundle placeholder.
 */
#include <gtest/gtest.h>

#include "updates/manifest.h"

namespace dp::updates {
namespace {

// As the first endpoint expectation shows, the fields fill {{current_version}}, {{target}},
// {{arch}} and {{bundle_type}} in that order.
const Target packaged{"1.0.0", "linux", "x86_64", "tarball"};
// With no bundle kind, {{bundle_type}} becomes "unknown" and only the os-arch key is tried.
const Target from_build_folder{"1.0.0", "linux", "x86_64", std::nullopt};

TEST(EndpointTest, FillsPlainAndPercentEncodedPlaceholders) {
  EXPECT_EQ(endpoint_url("https://h/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}.json", packaged),
            "https://h/linux/x86_64/tarball/1.0.0.json");
  // Placeholders written percent-encoded, as %7B%7Bname%7D%7D, are replaced as well.
  EXPECT_EQ(endpoint_url("https://h/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D?v=%7B%7Bcurrent_version%7D%7D", packaged),
            "https://h/linux-x86_64?v=1.0.0");
  // Substituted into an encoded query, the version's '+' and '/' are percent-encoded, so
  // "1.0.0-rc.1+b/1" becomes "1.0.0-rc.1%2Bb%2F1".
  Target odd{"1.0.0-rc.1+b/1", "linux", "x86_64", std::nullopt};
  EXPECT_EQ(endpoint_url("https://h/u?v=%7B%7Bcurrent_version%7D%7D&k=%7B%7Bbundle_type%7D%7D", odd),
            "https://h/u?v=1.0.0-rc.1%2Bb%2F1&k=unknown");
  // Every occurrence of a placeholder is replaced, not only the first one.
  EXPECT_EQ(endpoint_url("https://h/{{target}}/{{target}}", packaged), "https://h/linux/linux");
}

TEST(ManifestTest, PlatformKeysTryTheBundleKindFirst) {
  EXPECT_EQ(platform_keys(packaged), (std::vector<std::string>{"linux-x86_64-tarball", "linux-x86_64"}));
  EXPECT_EQ(platform_keys(from_build_folder), (std::vector<std::string>{"linux-x86_64"}));
}

// Each entry's signature is "sig-" plus its url, so the loop below can check that the url and the
// signature come from the same entry.
Json entry(const char* url) { return {{"url", url}, {"signature", std::string("sig-") + url}}; }

struct ReleaseCase {
  const char* name;
  Json manifest;
  Target target;
  std::string url;  // the entry chosen
};

TEST(ManifestTest, PicksTheEntryForThisPlatform) {
  // The cases cover key priority, fallback to os-arch, a kindless target ignoring a kind key even
  // when that key is listed first, platforms winning over a top-level url, and "name" standing in
  // for "version".
  const ReleaseCase cases[] = {
      {"bundle kind key first",
       {{"version", "2.0.0"},
        {"platforms", {{"linux-x86_64", entry("plain")}, {"linux-x86_64-tarball", entry("kind")}}}},
       packaged,
       "kind"},
      {"falls back to os-arch",
       {{"version", "2.0.0"}, {"platforms", {{"linux-x86_64", entry("plain")}}}},
       packaged,
       "plain"},
      {"no kind: os-arch only",
       {{"version", "2.0.0"},
        {"platforms", {{"linux-x86_64-tarball", entry("kind")}, {"linux-x86_64", entry("plain")}}}},
       from_build_folder,
       "plain"},
      {"platforms win over top-level url",
       {{"version", "2.0.0"}, {"url", "top"}, {"signature", "s"}, {"platforms", {{"linux-x86_64", entry("plain")}}}},
       packaged,
       "plain"},
      {"top-level url without platforms",
       {{"version", "2.0.0"}, {"url", "top"}, {"signature", "sig-top"}},
       packaged,
       "top"},
      {"name instead of version",
       {{"name", "2.0.0"}, {"url", "top"}, {"signature", "sig-top"}},
       packaged,
       "top"},
  };
  for (const auto& c : cases) {
    auto release = parse_manifest(c.manifest, c.target);
    ASSERT_TRUE(release) << c.name << ": " << release.error();
    EXPECT_EQ(release->url, c.url) << c.name;
    // In the "platforms win" case the top-level signature "s" would fail this check, which proves
    // the entry's signature was taken.
    EXPECT_EQ(release->signature, "sig-" + c.url) << c.name;
    EXPECT_EQ(release->version_text, "2.0.0") << c.name;
  }
}

TEST(ManifestTest, KeepsNotesAndDate) {
  // Notes are kept untrimmed, and pub_date is kept as its text even with a leap second, a fraction
  // and an offset; the unknown "extra" key is ignored.
  auto release = parse_manifest({{"version", "2.0.0"},
                                 {"notes", "  Faster.\n"},
                                 {"pub_date", "2026-02-28T23:59:60.5+05:30"},
                                 {"url", "u"},
                                 {"signature", "s"},
                                 {"extra", {1, 2}}},
                                packaged);
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->notes, "  Faster.\n");
  EXPECT_EQ(release->pub_date, "2026-02-28T23:59:60.5+05:30");
}

struct ErrorCase {
  Json manifest;
  Target target;
  std::string error;
};

TEST(ManifestTest, ExplainsWhatIsWrong) {
  // The not-found text names the single key when the target has no bundle kind, and lists every
  // fallback key otherwise. A url or signature can be missing at the top level or inside an entry.
  // pub_date must be an RFC 3339 string, and a number is refused and echoed back. version is
  // required and must parse. A non-object is refused.
  const ErrorCase cases[] = {
      {{{"version", "2.0.0"}, {"platforms", {{"darwin-x86_64", entry("m")}}}},
       from_build_folder,
       "the platform `linux-x86_64` was not found in the response `platforms` object"},
      {{{"version", "2.0.0"}, {"platforms", {{"darwin-x86_64", entry("m")}}}},
       packaged,
       "None of the fallback platforms `linux-x86_64-tarball`, `linux-x86_64` were found in the response "
       "`platforms` object"},
      {{{"version", "2.0.0"}, {"signature", "s"}}, packaged, "the `url` field was not set on the updater response"},
      {{{"version", "2.0.0"}, {"url", "u"}}, packaged, "the `signature` field was not set on the updater response"},
      {{{"version", "2.0.0"}, {"platforms", {{"linux-x86_64", {{"url", "u"}}}}}},
       packaged,
       "the `signature` field was not set on the updater response"},
      {{{"version", "2.0.0"}, {"pub_date", "yesterday"}, {"url", "u"}, {"signature", "s"}},
       packaged,
       "invalid value for `pub_date`: yesterday"},
      {{{"version", "2.0.0"}, {"pub_date", 20260101}, {"url", "u"}, {"signature", "s"}},
       packaged,
       "invalid value for `pub_date`: 20260101"},
      {{{"url", "u"}, {"signature", "s"}}, packaged, "the `version` field was not set on the updater response"},
      {{{"version", "two"}, {"url", "u"}, {"signature", "s"}}, packaged, "invalid value for `version`: two"},
      {Json::array(), packaged, "the updater response is not a JSON object"},
  };
  for (const auto& c : cases) {
    auto release = parse_manifest(c.manifest, c.target);
    // These cases have no names, so the failing manifest is printed instead.
    ASSERT_FALSE(release) << c.manifest.dump();
    EXPECT_EQ(release.error(), c.error);
  }
}

TEST(ManifestTest, DateTimesFollowRfc3339) {
  // Accepted forms: a lowercase z and t, a space as the separator, fractional seconds, and a leap
  // day in 2024.
  for (const char* good : {"2026-01-31T00:00:00Z", "2024-02-29T12:30:45.123456z", "2026-07-01 08:00:00-07:00",
                           "2026-12-31t23:59:59+00:00"})
    EXPECT_TRUE(is_date_time(good)) << good;
  // Refused forms: a date alone, a missing offset, Feb 29 in 2025, month 13, April 31, hour 24,
  // minute 60, a dot with no digits, an offset without a colon, offset hour 24, a trailing space,
  // and the RFC 2822 form.
  for (const char* bad : {"", "2026-01-31", "2026-01-31T00:00:00", "2025-02-29T00:00:00Z", "2026-13-01T00:00:00Z",
                          "2026-04-31T00:00:00Z", "2026-01-01T24:00:00Z", "2026-01-01T00:60:00Z",
                          "2026-01-01T00:00:00.Z", "2026-01-01T00:00:00+0100", "2026-01-01T00:00:00+24:00",
                          "2026-01-01T00:00:00Z ", "Tue, 15 Dec 2026 02:00:00 GMT"})
    EXPECT_FALSE(is_date_time(bad)) << bad;
}

}  // namespace
}  // namespace dp::updates
