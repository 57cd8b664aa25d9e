// The program's entry: the GTK desktop shell around the portable core.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_config.h"
#include "settings/app.h"
#include "lib/bridge.h"
#include "lib/lifecycle.h"
#include "platform/gtk/gtk.platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  dp::gtk::Options options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--automation") {
      options.automation = true;
    } else {
      std::fprintf(stderr, "%s: unknown option %s (the only option is --automation)\n",
                   std::string(dp::config::product_name).c_str(), args[i].c_str());
      return 2;
    }
  }

  dp::gtk::GtkPlatform platform(args, options);
  dp::App app(platform);
  platform.set_command_handler(
      [&app](std::string_view command, const dp::Json& arguments) { return dp::dispatch_text(app, command, arguments); });
  int code = platform.run([&app] { return dp::start_up(app); });

  // The pointer watcher and the update checker run for the life of the
  // process; end it here without unwinding the state they still use.
  std::fflush(nullptr);
  std::_Exit(code);
}
