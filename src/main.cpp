// The program's entry: the command line, then the GTK desktop shell around
// the portable core.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app_config.h"
#include "settings/app.h"
#include "lib/bridge.h"
#include "lib/command_line.h"
#include "lib/lifecycle.h"
#include "lib/quick_note.h"
#include "platform/gtk/gtk.platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const std::string program = args.empty() ? std::string("driftpocket") : args.front();
  const std::string product(dp::config::product_name);
  auto parsed = dp::parse_command_line({args.begin() + (args.empty() ? 0 : 1), args.end()});
  if (!parsed) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for the options.\n", program.c_str(), parsed.error().c_str(),
                 program.c_str());
    return 2;
  }
  dp::Invocation invocation = *parsed;
  if (invocation.action == dp::LaunchAction::help) {
    std::fputs(dp::usage(program).c_str(), stdout);
    return 0;
  }
  if (invocation.action == dp::LaunchAction::version) {
    std::printf("%s %s\n", product.c_str(), std::string(dp::config::version).c_str());
    return 0;
  }
  if (invocation.action == dp::LaunchAction::add_note && invocation.text == "-")
    invocation.text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

  dp::gtk::GtkPlatform platform(args, {.automation = invocation.automation});
  dp::App app(platform);
  platform.set_command_handler([&app](std::string_view call) { return dp::answer_call(app, call); });
  dp::gtk::GtkPlatform::Launch launch{
      .arguments = dp::to_arguments(invocation),
      .setup = [&app, &invocation] { return dp::start_up(app, invocation); },
      .alone = nullptr,
  };
  // A card needs no panel: with no copy running it goes straight to the folder.
  if (invocation.action == dp::LaunchAction::add_note)
    launch.alone = [&invocation, &product] {
      auto added = dp::add_quick_note_alone(invocation.text);
      if (added) return 0;
      std::fprintf(stderr, "%s: %s\n", product.c_str(), added.error().c_str());
      return 1;
    };
  int code = platform.run(std::move(launch));

  // The pointer watcher and the update checker run for the life of the
  // process; end it here without unwinding the state they still use.
  std::fflush(nullptr);
  std::_Exit(code);
}
