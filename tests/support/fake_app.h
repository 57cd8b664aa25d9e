// The program's core over the fake platform, with default settings in its
// state: the base of fixtures that drive commands and panel logic.
#pragma once

#include <memory>

#include "settings/app.h"
#include "settings/app_state.h"
#include "support/fake_platform.h"

namespace dp::testing {

class FakeApp {
 protected:
  FakeApp() { app.state = std::make_unique<AppState>(settings::Settings{}); }

  FakePlatform platform;
  App app{platform};
};

}  // namespace dp::testing
