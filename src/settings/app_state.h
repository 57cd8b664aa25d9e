// The host's one shared state, reachable from every command and handler.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/guarded.h"
#include "notes/reported_changes.h"
#include "notes/seen_versions.h"
#include "settings/settings.h"

namespace dp {

struct Margins {
  double left = 32;
  double right = 8;
};

// The part of the panel that holds visible content, in page pixels.
// A right or bottom of 0 or less means that side has no limit.
struct ContentBounds {
  double top = 0;
  double left = 0;
  double right = 0;
  double bottom = 0;
};

struct AppState {
  explicit AppState(settings::Settings initial) : settings(std::move(initial)) {}

  Guarded<Margins> margins;
  Guarded<ContentBounds> content_bounds;
  Guarded<settings::Settings> settings;
  std::atomic<std::uint64_t> hide_generation{0};
  std::atomic<bool> hiding{false};
  // The card files as the page last received them or the host last wrote
  // them, and the folder changes reported since the host last looked.
  Guarded<notes::SeenVersions> seen_cards;
  Guarded<notes::ReportedChanges> reported_changes;
};

}  // namespace dp
