// Tells the page when another program changes the notes folders: the event
// `notes-changed` (no payload), once for a burst of changes.
#pragma once

namespace dp {

struct App;

// Watches the notes folder and both list folders. The host's own writes
// (saves, moves, deletes, adoptions) are never announced: they leave the
// files as the host remembers them.
void start_notes_watch(App& app);

// Announces a change the page has not seen yet.
void announce_notes_changed(App& app);

}  // namespace dp
