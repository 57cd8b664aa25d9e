/*
 * Tells the page when the notes folders change from outside. Each entry the platform reports goes
 * into the shared reported_changes. Only when add answers true is a check scheduled, kCoalesce
 * later, so later entries join that pending check. The check compares what was gathered with
 * seen_cards and emits once when any change was not the host's own.
 */
#include "lib/notes_watch.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "notes/card_store.h"
#include "platform/platform.h"
#include "settings/app.h"

namespace dp {

namespace {

// Long enough to take an editor's save or a sync tool's batch as one change.
constexpr std::chrono::milliseconds kCoalesce{150};

void look_at_reported_changes(App& app) {
  // Holds reported_changes while it takes seen_cards, so both are read as one snapshot.
  bool outside = app.state->reported_changes.with([&](notes::ReportedChanges& reported) {
    return app.state->seen_cards.with(
        [&](const notes::SeenVersions& seen) { return reported.take_outside_changes(seen); });
  });
  if (outside) announce_notes_changed(app);
}

}  // namespace

void start_notes_watch(App& app) {
  std::vector<std::filesystem::path> folders;
  // A folder that cannot be found is skipped, so fewer than three may be watched.
  for (auto folder : {notes::notes_folder(), notes::list_folder("today"), notes::list_folder("someday")})
    if (folder) folders.push_back(std::move(*folder));
  app.platform.watch_folders(folders, [&app](const std::filesystem::path& entry) {
    bool first = app.state->reported_changes.with([&](notes::ReportedChanges& reported) { return reported.add(entry); });
    if (first) app.platform.post_delayed(kCoalesce, [&app] { look_at_reported_changes(app); });
  });
}

void announce_notes_changed(App& app) { app.platform.emit("notes-changed", nullptr); }

}  // namespace dp
