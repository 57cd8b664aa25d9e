// The notice about card files too large to show (see notes::list_notes).
#pragma once

#include <filesystem>
#include <vector>

namespace dp {

struct App;

// Names in one dialog the files the user has not yet been told about this
// run. The dialog is posted, so the command that found them answers first.
void announce_too_large_cards(App& app, const std::vector<std::filesystem::path>& files);

}  // namespace dp
