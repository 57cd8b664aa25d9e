/*
 * Tells the user, once per run, about card files too large to show. announce_too_large_cards
 * records each path in the shared announced set and keeps only the new ones. It then posts one
 * info dialog that lists them.
 */
#include "lib/too_large_cards.h"

#include <string>

#include "notes/files.h"
#include "platform/platform.h"
#include "settings/app.h"

namespace dp {

namespace {

constexpr std::string_view kTitle = "Some cards are too large to show";

std::string notice_text(const std::vector<std::string>& files) {
  // Whole MiB, rounded down: a limit of 16777216 bytes shows as "16".
  std::string text = "Cards larger than " + std::to_string(notes::kMaxFileBytes >> 20) +
                     " MiB are not shown. These files stay on disk as they are; open them with another "
                     "program to shorten or split them:\n";
  for (const auto& file : files) text += "\n" + file;
  return text;
}

}  // namespace

void announce_too_large_cards(App& app, const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> news = app.state->announced_too_large.with([&](std::set<std::string>& announced) {
    std::vector<std::string> out;
    for (const auto& file : files)
      if (announced.insert(file.string()).second) out.push_back(file.string());
    return out;
  });
  if (news.empty()) return;
  // The text is built before posting and moved into the task, so it does not depend on `news`.
  app.platform.post_to_main([&platform = app.platform, text = notice_text(news)] {
    platform.show_message(DialogStyle::info, kTitle, text);
  });
}

}  // namespace dp
