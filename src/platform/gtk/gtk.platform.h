// The Linux desktop: GTK 3 with one WebKitGTK web view for the whole run, on
// X11 (XWayland included) or on a Wayland compositor with the layer shell
// (gtk.display_backend.cpp chooses at start-up).
//
// The implementation is split by concern:
//   gtk.application.cpp  the application, one instance per user, the UI thread,
//                        with gtk.pending_launches.cpp for later launches
//   gtk.window.cpp       the panel window, whose place among the desktop's
//                        windows is its surface's: x11.panel_surface.cpp or
//                        wayland.panel_surface.cpp (with wayland.hover.cpp)
//   gtk.webview.cpp      the web view: embedded page, command bridge, events, automation
//   gtk.text_scale.cpp   the desktop's text scaling
//   gtk.screen_reader.cpp whether a screen reader runs
//   gtk.monitors.cpp     monitors, the pointer and the cursor, with
//                        x11.work_areas.cpp, x11.root_work_area.cpp and x11.pointer.cpp
//   gio.folder_watch.cpp the notes folders, watched for other programs' changes
//   gtk.services.cpp     the tray, menus, global shortcut and dialogs, made of
//                        gtk.status_item.cpp, gtk.menus.cpp, x11.hotkeys.cpp,
//                        portal.shortcuts.cpp, gtk.dialogs.cpp and gtk.icon.cpp
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/guarded.h"
#include "platform/gtk/gtk.display_backend.h"
#include "platform/gtk/gtk.key_order.h"
#include "platform/gtk/gtk.object.h"
#include "platform/gtk/gtk.panel_surface.h"
#include "platform/gtk/gtk.pending_launches.h"
#include "platform/gtk/gtk.screen_reader.h"
#include "platform/gtk/gtk.status_item.h"
#include "platform/gtk/gtk.text_scale.h"
#include "platform/gtk/portal.shortcuts.h"
#include "platform/gtk/wayland.hover.h"
#include "platform/gtk/x11.hotkeys.h"
#include "platform/gtk/x11.pointer.h"
#include "platform/gtk/x11.root_work_area.h"
#include "platform/gtk/x11.work_areas.h"
#include "platform/platform.h"

namespace dp::gtk {

struct Options {
  // Lets WebKitWebDriver drive the panel's web view (end-to-end tests).
  bool automation = false;
};

// A rectangle of GDK's application pixels in physical pixels.
PixelRect physical(const GdkRectangle& rect, int scale);

class GtkPlatform final : public Platform {
 public:
  // Must be made before anything else touches GTK: it fixes GDK's backend.
  GtkPlatform(std::vector<std::string> argv, Options options);
  ~GtkPlatform() override;
  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;

  struct Launch {
    // What a later launch hands to the running instance (after the
    // program's name), which answers its exit code.
    std::vector<std::string> arguments;
    // In the first instance: runs once on the UI thread after the panel
    // window and its web view exist (hidden); a failure ends the run with a message.
    std::function<Result<void>()> setup;
    // When set and no instance runs: runs instead of the program, whose
    // window is never made, and answers the exit code.
    std::function<int()> alone;
  };

  // Runs the application until exit() and answers the exit code; a launch
  // while another instance runs hands its arguments over and answers theirs.
  int run(Launch launch);

  void set_handlers(PlatformHandlers handlers) override;

  // Answers the page's calls (the command bridge), each given as the JSON
  // text the page sent, with JSON text; runs on the UI thread.
  using CommandHandler = std::function<Result<std::string>(std::string_view call)>;
  void set_command_handler(CommandHandler handler);

  // ---- application ----
  void post_to_main(std::function<void()> task) override;
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) override;
  void run_periodically(std::chrono::milliseconds period, std::function<void()> tick) override;
  void watch_folders(const std::vector<std::filesystem::path>& folders,
                     std::function<void(const std::filesystem::path& entry)> changed) override;
  void emit(std::string_view event, const Json& payload) override;
  void set_accessory_policy() override;
  void allow_cursor_in_background() override;
  void exit(int code) override;
  void relaunch() override;
  void show_about() override;

  // ---- the panel window ----
  bool has_panel() override;
  std::optional<bool> panel_visible() override;
  std::optional<bool> panel_is_key() override;
  void show_panel_window() override;
  void focus_panel_window() override;
  void hide_panel_window() override;
  void set_panel_size(double width, double height) override;
  void set_panel_position(double x, double y) override;
  std::optional<PixelRect> panel_outer_frame() override;
  std::optional<double> panel_scale() override;
  std::optional<Monitor> panel_monitor() override;
  void set_panel_ignores_mouse(bool ignore) override;
  void set_panel_input_area(double left, double top, double right, double bottom) override;
  void set_panel_appearance(Appearance appearance) override;
  void set_page_zoom(double zoom) override;
  bool announce(std::string_view text) override;

  // ---- desktop settings ----
  std::optional<double> text_scale() override;
  bool screen_reader_running() override;

  // ---- monitors, pointer, cursor ----
  std::optional<std::vector<Monitor>> monitors() override;
  std::optional<Monitor> main_monitor() override;
  std::optional<Point> pointer_position() override;
  bool pointer_known_everywhere() override;
  std::optional<bool> mouse_buttons_down() override;
  void set_cursor(CursorShape shape) override;

  // ---- status item and menus ----
  Result<void> create_status_item(const Menu& menu) override;
  void set_status_title(std::string_view title) override;
  void set_toggle_accelerator(std::string_view accelerator) override;
  Result<void> popup_menu(const Menu& menu) override;

  // ---- global shortcut ----
  Result<void> register_hotkey(std::string_view accelerator) override;
  void unregister_hotkeys() override;

  // ---- dialogs ----
  void show_message(DialogStyle style, std::string_view title, std::string_view text) override;
  bool ask(std::string_view title, std::string_view text, std::string_view confirm,
           std::string_view cancel) override;

  // For the backend's own pieces (tray, menus, hotkeys, dialogs).
  GtkWindow* panel_window() const { return window_; }
  const PlatformHandlers& handlers() const { return handlers_; }
  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

  // Runs fn on the UI thread and waits for its answer; inline when already there.
  template <class Fn>
  auto on_ui(Fn&& fn) -> std::invoke_result_t<Fn&> {
    using R = std::invoke_result_t<Fn&>;
    if (on_ui_thread()) return fn();
    std::promise<R> promise;
    auto answer = promise.get_future();
    post_to_main([&] {
      if constexpr (std::is_void_v<R>) {
        fn();
        promise.set_value();
      } else {
        promise.set_value(fn());
      }
    });
    return answer.get();
  }

  // Runs fn on the UI thread: inline when already there, else posted (no wait).
  template <class Fn>
  void on_ui_later(Fn&& fn) {
    if (on_ui_thread())
      fn();
    else
      post_to_main(std::forward<Fn>(fn));
  }

 private:
  // gtk.application.cpp
  void on_startup();
  int on_command_line(GApplicationCommandLine* command_line);
  void start_first_instance();
  // gtk.window.cpp
  void create_panel_window();
  void read_panel_frame();
  void show_page_zoom();
  TextScale& watch_text_scale();
  // gtk.webview.cpp
  void create_web_view();
  void serve_asset(WebKitURISchemeRequest* request);
  void on_script_message(JSCValue* message, WebKitScriptMessageReply* reply);
  void on_web_process_terminated(WebKitWebProcessTerminationReason reason);
  void emit_now(const std::string& event, const std::string& payload_json);
  void on_automation_started(WebKitAutomationSession* session);
  // gtk.services.cpp
  void install_main_menu_keys();
  // gtk.monitors.cpp
  GdkMonitor* monitor_of_panel() const;
  Monitor describe(GdkMonitor* monitor) const;
  void watch_monitors();
  void read_monitors();

  std::vector<std::string> argv_;
  Options options_;
  DisplayBackend backend_;
  std::thread::id ui_thread_;
  PlatformHandlers handlers_;
  CommandHandler command_handler_;
  Ref<GtkApplication> application_;
  Launch launch_;
  int exit_code_ = 0;
  bool started_ = false;

  GtkWindow* window_ = nullptr;  // owned by GTK (a toplevel); lives for the run
  WebKitWebView* view_ = nullptr;  // owned by the window
  Ref<WebKitWebContext> web_context_;
  Ref<WebKitUserContentManager> content_manager_;
  std::vector<std::chrono::steady_clock::time_point> page_reloads_;  // within the last minute
  std::unique_ptr<PanelSurface> surface_;  // made with the window
  std::unique_ptr<PendingLaunches> pending_launches_;  // made with the window
  std::uint64_t focus_requests_ = 0;  // on the UI thread: how a launch tells that it showed the panel
  std::unique_ptr<SurfaceHover> surface_hover_;  // where the pointer cannot be polled
  std::unique_ptr<StatusItem> status_item_;
  std::unique_ptr<KeyOrder> key_order_;
  // The global shortcut's service, picked at the first registration: the
  // desktop portal on a Wayland session that offers it, else X11 key grabs.
  bool shortcut_service_picked_ = false;
  std::unique_ptr<PortalShortcuts> portal_shortcuts_;
  std::unique_ptr<X11Hotkeys> hotkeys_;
  bool prefers_dark_initially_ = false;

  // What the pointer watcher asks 25 times a second, kept up to date from the
  // window's and the screen's own signals on the UI thread, so that a tick
  // never waits for the UI thread.
  std::atomic<bool> panel_shown_{false};
  std::atomic<bool> panel_active_{false};
  std::atomic<int> panel_scale_{1};
  Guarded<std::optional<PixelRect>> panel_frame_;
  std::atomic<bool> shortcut_held_{false};  // then X's input focus, not GTK's, tells the key window
  struct MonitorLayout {
    std::vector<Monitor> all;
    std::optional<Monitor> main;
    bool operator==(const MonitorLayout&) const = default;
  };
  Guarded<std::optional<MonitorLayout>> monitor_layout_;
  std::unique_ptr<X11WorkAreaWatch> work_areas_;
  std::unique_ptr<X11RootWorkArea> xwayland_work_area_;  // on Wayland, where XWayland runs
  std::unique_ptr<X11Pointer> pointer_;
  // Made on the first question or zoom, on the UI thread; reports changes
  // from then on.
  std::unique_ptr<TextScale> text_scale_;
  double reported_text_scale_ = 1;
  double page_zoom_ = 1;  // the zoom the core asked for, WebKit's own scale included
  // Made on the first question, on the UI thread; reports changes from then on.
  std::unique_ptr<ScreenReaderWatch> screen_reader_;

  // gio.folder_watch.cpp: the notes folders' monitors, for the whole run.
  std::function<void(const std::filesystem::path&)> folder_changed_;
  std::vector<Ref<GFileMonitor>> folder_monitors_;
};

}  // namespace dp::gtk
