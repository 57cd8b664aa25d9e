// The program's host without a desktop, for the sync fuzzer: its notes
// commands, folder watch and quick notes over the fake platform, driven as
// JSON lines on standard input, one answer line each on standard output.
//
//   {"command": NAME, "args": {...}}      a page call, as the page's bridge sends it
//   {"changed": [PATH, ...]}              entries the system's folder watcher reports
//   {"advance": MS}                       time moves on (the watch's coalescing)
//   {"new": TEXT}                         `driftpocket --new TEXT` reaching this copy
//
// Each answer: {"answer": JSON text} or {"error": text}, "events": the host
// events emitted meanwhile, [{"event", "payload"}], and "waiting": whether a
// timer of the host (the watch's look at what was reported) waits for time.
//
// `host_server --new TEXT` is the command line with no copy running: it
// writes the card straight into the notes folder and ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "lib/bridge.h"
#include "lib/folder_lock.h"
#include "lib/lifecycle.h"
#include "lib/notes_watch.h"
#include "lib/quick_note.h"
#include "settings/app.h"
#include "support/fake_platform.h"

namespace {

using dp::Json;

Json handle(dp::App& app, dp::testing::FakePlatform& platform, const std::string& line) {
  auto request = dp::parse_json(line);
  if (!request || !request->is_object()) return {{"error", "not a JSON object: " + line}};
  Json reply = Json::object();
  if (request->contains("command")) {
    auto answered = dp::answer_call(app, line);
    if (answered)
      reply["answer"] = *answered;
    else
      reply["error"] = answered.error();
  } else if (request->contains("changed")) {
    for (const auto& entry : (*request)["changed"]) platform.change_in(entry.get<std::string>());
  } else if (request->contains("advance")) {
    platform.advance(std::chrono::milliseconds((*request)["advance"].get<long long>()));
  } else if (request->contains("new")) {
    auto added = dp::on_launched_again(app, {"--new", (*request)["new"].get<std::string>()});
    if (!added) reply["error"] = added.error();
  } else {
    reply["error"] = "unknown request: " + line;
  }
  Json events = Json::array();
  for (auto& event : platform.events) events.push_back({{"event", event.name}, {"payload", event.payload}});
  platform.events.clear();
  reply["events"] = std::move(events);
  reply["waiting"] = platform.has_posted_tasks();
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--new") {
    auto added = dp::add_quick_note_alone(argv[2]);
    if (!added) std::fprintf(stderr, "%s\n", added.error().c_str());
    return added ? 0 : 1;
  }
  dp::testing::FakePlatform platform;
  dp::App app{platform};
  auto lock = dp::lock_notes_folder();
  if (!lock || !*lock) {
    std::fprintf(stderr, "%s\n", lock ? dp::already_running_text().c_str() : lock.error().c_str());
    return 1;
  }
  app.folder_lock = std::move(*lock);
  app.state = std::make_unique<dp::AppState>(dp::settings::Settings{});
  dp::start_notes_watch(app);
  for (std::string line; std::getline(std::cin, line);) {
    if (line.empty()) continue;
    std::cout << dp::dump_json(handle(app, platform, line)) << '\n' << std::flush;
  }
  return 0;
}
