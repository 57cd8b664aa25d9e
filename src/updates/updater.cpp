/*
 * Decides whether a newer release exists and installs it. check tries each endpoint in turn: it
 * fetches the manifest over https, picks the entry for this target, and reports it only when it is
 * newer than the running version. download_and_install checks again that the release is newer,
 * downloads the package, and verifies its signature against the configured public key. Only then
 * does it pass the bytes to install_package. The free functions build the settings, target and
 * installation from the build configuration and the operating system.
 */
#include "updates/updater.h"

#include "app_config.h"
#include "platform/os.h"
#include "updates/bundle_kind.h"
#include "updates/http.h"
#include "updates/minisign.h"

namespace dp::updates {

namespace {

// 1 << 20 is 1,048,576 bytes for a manifest; the package limit is 1 << 30, or 1,073,741,824 bytes.
constexpr std::size_t max_manifest_bytes = 1 << 20;
constexpr std::size_t max_package_bytes = std::size_t{1} << 30;
constexpr long manifest_timeout_seconds = 60;

const char* insecure_endpoint = "The configured updater endpoint must use a secure protocol like `https`.";

// Empty parts are dropped, so "a;;b;" gives "a" and "b".
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    auto end = text.find(separator);
    if (auto part = text.substr(0, end); !part.empty()) parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

// The architecture is chosen at compile time from the compiler's predefined macros.
constexpr std::string_view architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#else
  return "unknown";
#endif
}

}  // namespace

Updater::Updater(UpdaterSettings settings, Target target, Installation installation)
    : settings_(std::move(settings)), target_(std::move(target)), installation_(std::move(installation)) {}

// A transport error, a non-2xx status or unparseable JSON moves on to the next endpoint. A
// non-https endpoint or a manifest with no usable entry stops at once, and the first usable
// manifest decides without consulting later endpoints.
Result<std::optional<Release>> Updater::check() {
  if (settings_.endpoints.empty()) return fail("Updater does not have any endpoints set.");
  auto running = parse_version(target_.version);
  if (!running) return running.failure();

  HttpOptions options{settings_.user_agent, settings_.ca_file, max_manifest_bytes, manifest_timeout_seconds};
  std::optional<Failure> last_error;
  for (const auto& endpoint : settings_.endpoints) {
    auto url = endpoint_url(endpoint, target_);
    if (!is_https(url)) return fail(insecure_endpoint);
    auto response = http_get(url, "application/json", options);
    if (!response) {
      last_error = response.failure();
      continue;
    }
    if (response->status < 200 || response->status > 299) {
      last_error = fail("Could not fetch a valid release JSON from the remote");
      continue;
    }
    // The manifest is not signed: a spoofed endpoint may serve anything.
    auto manifest = parse_json(response->body);
    if (!manifest) {
      last_error = fail("Could not fetch a valid release JSON from the remote");
      continue;
    }
    auto release = parse_manifest(*manifest, target_);
    if (!release) return release.failure();
    if (release->version > *running) return std::optional<Release>(std::move(*release));
    // An equal or older release means the program is up to date.
    return std::optional<Release>();
  }
  // Reached only when every endpoint failed by a continue path, each of which set last_error.
  return *last_error;
}

Result<void> Updater::download_and_install(const Release& release) {
  auto running = parse_version(target_.version);
  if (!running) return running.failure();
  // The check is repeated here because the caller supplies the release.
  if (!(release.version > *running))
    return fail("version " + release.version_text + " is not newer than the running " + target_.version);
  if (!is_https(release.url)) return fail("The update package address must use a secure protocol like `https`.");

  HttpOptions options{settings_.user_agent, settings_.ca_file, max_package_bytes, 0};
  auto response = http_get(release.url, "application/octet-stream", options);
  if (!response) return response.failure();
  if (response->status < 200 || response->status > 299)
    return fail("Download request failed with status: " + std::to_string(response->status));
  // The signature covers the whole downloaded body, and a mismatch returns before anything is
  // installed.
  if (auto verified = verify_signature(response->body, release.signature, settings_.public_key); !verified)
    return verified;
  return install_package(response->body, installation_);
}

// Endpoints come from one ';'-separated setting; the last field is left value-initialised.
UpdaterSettings build_updater_settings() {
  return {split(config::update_endpoints, ';'), std::string(config::update_pubkey),
          std::string(config::update_user_agent), {}};
}

Target running_target() {
  return {std::string(config::version), std::string(os::name()), std::string(architecture()), bundle_kind()};
}

// A missing executable path is passed on as the failure; otherwise the installation is located
// from that path and the bundle kind.
Result<Installation> running_installation() {
  auto executable = os::executable_path();
  if (!executable) return executable.failure();
  return installation_of(*executable, bundle_kind());
}

}  // namespace dp::updates
