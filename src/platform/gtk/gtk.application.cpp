#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app_config.h"
#include "platform/gtk/gtk.dialogs.h"
#include "platform/gtk/gtk.platform.h"
#include "platform/os.h"

namespace dp::gtk {

namespace {

using Task = std::function<void()>;

gboolean run_task_once(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { std::unique_ptr<Task>(static_cast<Task*>(data)); }

gpointer hand_over(Task task) { return std::make_unique<Task>(std::move(task)).release(); }

}  // namespace

GtkPlatform::GtkPlatform(std::vector<std::string> argv, Options options)
    : argv_(std::move(argv)),
      options_(options),
      backend_(choose_display_backend()),
      ui_thread_(std::this_thread::get_id()) {
  gdk_set_allowed_backends(backend_ == DisplayBackend::wayland ? "wayland" : "x11");
  // Set before any thread starts (setenv is not thread-safe); a value the
  // user set wins.
  // WebKit's memory pressure monitor reads /proc/meminfo every one to five
  // seconds for the life of the process, which wakes the hidden program for
  // nothing: one small page has no caches worth shedding.
  setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
  // The panel is a few hundred pixels wide, so the CPU paints its layers.
  // Painting them through OpenGL costs far more wherever OpenGL itself runs
  // on the CPU (desktops without GPU acceleration): there the entry animation
  // took seconds of CPU, with frames of up to 120 ms instead of 40.
  setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
  // One instance per user: a later launch hands its command line to the
  // first one and ends with the exit code that one answers.
  application_ =
      adopt(gtk_application_new(std::string(config::bundle_id).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect_swapped(application_.get(), "startup",
                           G_CALLBACK(+[](GtkPlatform* self) { self->on_startup(); }), this);
  g_signal_connect_swapped(application_.get(), "command-line",
                           G_CALLBACK(+[](GtkPlatform* self, GApplicationCommandLine* command_line) {
                             return self->on_command_line(command_line);
                           }),
                           this);
}

GtkPlatform::~GtkPlatform() = default;

int GtkPlatform::run(Launch launch) {
  launch_ = std::move(launch);
  GApplication* application = G_APPLICATION(application_.get());
  if (launch_.alone) {
    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
      std::fprintf(stderr, "%s: %s\n", std::string(config::product_name).c_str(), error->message);
      g_error_free(error);
      return 1;
    }
    if (!g_application_get_is_remote(application)) return launch_.alone();
  }
  // Our own options were read by main(); GApplication hands the arguments
  // on as they are, ignoring what it does not know.
  std::vector<char*> args;
  if (!argv_.empty()) args.push_back(argv_.front().data());
  for (auto& argument : launch_.arguments) args.push_back(argument.data());
  args.push_back(nullptr);
  int status = g_application_run(application, static_cast<int>(args.size()) - 1, args.data());
  return status != 0 ? status : exit_code_;
}

void GtkPlatform::on_startup() {
  // The program lives in the tray; only exit() ends it, not the last window.
  g_application_hold(G_APPLICATION(application_.get()));
}

int GtkPlatform::on_command_line(GApplicationCommandLine* command_line) {
  if (!g_application_command_line_get_is_remote(command_line)) {
    start_first_instance();
    return exit_code_;
  }
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  g_strfreev(argv);
  if (!started_ || !handlers_.launched_again) return 0;
  const auto focus_requests = focus_requests_;
  auto result = handlers_.launched_again(arguments);
  if (result) {
    if (focus_requests_ != focus_requests && pending_launches_) pending_launches_->answer_when_focused(command_line, 0);
    return 0;
  }
  g_application_command_line_printerr(command_line, "%s: %s\n", std::string(config::product_name).c_str(),
                                      result.error().c_str());
  return 1;
}

void GtkPlatform::start_first_instance() {
  if (started_) return;
  started_ = true;
  if (const char* xwayland = std::getenv("DISPLAY"); xwayland && backend_ == DisplayBackend::wayland)
    xwayland_work_area_ = std::make_unique<X11RootWorkArea>(xwayland);
  watch_monitors();
  GdkDisplay* display = gdk_display_get_default();
  if (display && backend_ == DisplayBackend::x11)
    pointer_ = std::make_unique<X11Pointer>(gdk_display_get_name(display));
  create_panel_window();
  create_web_view();
  if (backend_ == DisplayBackend::wayland)
    surface_hover_ = std::make_unique<SurfaceHover>(window_, GTK_WIDGET(view_),
                                                    [this](const Json& hover) { emit("native-hover", hover); });
  install_main_menu_keys();
  // Ending the session or the terminal's Ctrl+C quits through the page, so
  // that unsaved cards are written first (the session bus closing comes as
  // SIGTERM too: GLib raises it). An open box is answered as closed first:
  // the code that waits for its answer goes on, and before start-up is done
  // that lets the program end.
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(signal_number, +[](gpointer self) -> gboolean {
      auto* platform = static_cast<GtkPlatform*>(self);
      const bool answered = close_dialogs();
      if (platform->handlers_.quit_requested)
        platform->handlers_.quit_requested();
      else if (!answered)
        platform->exit(0);  // not started yet: nothing to save
      return G_SOURCE_CONTINUE;
    }, this);
  if (auto result = launch_.setup(); !result) {
    std::fprintf(stderr, "%s: running the application failed: %s\n", std::string(config::product_name).c_str(),
                 result.error().c_str());
    exit_code_ = 1;
    g_application_quit(G_APPLICATION(application_.get()));
  }
}

void GtkPlatform::set_handlers(PlatformHandlers handlers) { handlers_ = std::move(handlers); }

void GtkPlatform::post_to_main(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task_once, hand_over(std::move(task)), delete_task);
}

void GtkPlatform::post_delayed(std::chrono::milliseconds delay, std::function<void()> task) {
  // A timer of the UI thread's loop: it needs no thread of its own and still
  // fires while a menu or dialog runs its nested loop.
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_task_once,
                     hand_over(std::move(task)), delete_task);
}

void GtkPlatform::run_periodically(std::chrono::milliseconds period, std::function<void()> tick) {
  // Its own thread, so that the ticks' waits for the UI thread never stall it.
  std::thread([period, tick = std::move(tick)] {
    for (;;) {
      std::this_thread::sleep_for(period);
      tick();
    }
  }).detach();
}

// Nothing to do on X11: the panel is kept off task bars and pagers by its
// window hints, and cursors show whichever program is active.
void GtkPlatform::set_accessory_policy() {}
void GtkPlatform::allow_cursor_in_background() {}

void GtkPlatform::exit(int code) {
  post_to_main([this, code] {
    exit_code_ = code;
    g_application_quit(G_APPLICATION(application_.get()));
    // A box's own loop would keep the program running.
    close_dialogs();
  });
}

void GtkPlatform::relaunch() {
  post_to_main([this] {
    auto program = os::executable_path();
    if (!program) {
      std::fprintf(stderr, "relaunch failed: %s\n", program.error().c_str());
      return;
    }
    // The new image inherits no open file: GLib, Xlib and WebKit open theirs
    // close-on-exec, so the bus name and the X connection are released for it.
    std::vector<char*> args;
    for (auto& arg : argv_) args.push_back(arg.data());
    args.push_back(nullptr);
    std::fflush(nullptr);
    execv(program->c_str(), args.data());
    std::fprintf(stderr, "relaunch failed: %s\n", std::strerror(errno));
  });
}

}  // namespace dp::gtk
