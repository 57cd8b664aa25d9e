// The updater service: asks the update server for a newer release, then
// downloads, verifies and installs its package.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "updates/install.h"
#include "updates/manifest.h"

namespace dp::updates {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // manifest URL templates, tried in order
  std::string public_key;              // base64 text of a minisign public-key file
  std::string user_agent;
  std::string ca_file;  // certificates to trust instead of the system's (tests); empty: the system's
};

class UpdaterService {
 public:
  virtual ~UpdaterService() = default;
  // A release newer than the running version, nothing (std::nullopt), or an error text.
  virtual Result<std::optional<Release>> check() = 0;
  virtual Result<void> download_and_install(const Release& release) = 0;
};

class Updater : public UpdaterService {
 public:
  Updater(UpdaterSettings settings, Target target, Installation installation);

  Result<std::optional<Release>> check() override;
  Result<void> download_and_install(const Release& release) override;

 private:
  UpdaterSettings settings_;
  Target target_;
  Installation installation_;
};

// The settings, target and installation of this build of the program.
UpdaterSettings build_updater_settings();
Target running_target();
Result<Installation> running_installation();

}  // namespace dp::updates
