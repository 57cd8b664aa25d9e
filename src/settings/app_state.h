// The host's one shared state, reachable from every command and handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

#include "base/gate.h"
#include "base/guarded.h"
#include "notes/reported_changes.h"
#include "notes/seen_versions.h"
#include "settings/settings.h"

namespace dp {

struct Margins {
  double left = 32;
  double right = 8;
};

// The part of the panel that holds visible content, in points from the
// window's top-left corner. A right or bottom of 0 or less means that side
// has no limit.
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
  // The desktop's text scaling as the platform last reported it (1: none).
  std::atomic<double> text_scale{1.0};
  // The zoom the page is shown at: the text scaling times the zoom setting,
  // kept within the screen. A page pixel is this many points.
  std::atomic<double> page_zoom{1.0};
  // Open while the panel is on screen; the pointer watcher sleeps at it
  // while the panel is hidden, so the hidden program never wakes.
  Gate panel_on_screen;

  // Card files the user has been told are too large to show, so that each
  // is named once a run, not at every listing.
  Guarded<std::set<std::string>> announced_too_large;

  // The card files as the page last received them or the host last wrote
  // them, and the folder changes reported since the host last looked.
  Guarded<notes::SeenVersions> seen_cards;
  Guarded<notes::ReportedChanges> reported_changes;
};

}  // namespace dp
