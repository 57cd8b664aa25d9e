// The native interface that the portable core drives. One implementation per
// desktop (src/platform/gtk for Linux: X11 or Wayland) is picked at build
// time; tests use a fake (tests/support/fake_platform.h).
//
// Conventions:
// - Queries that can fail answer std::optional; an empty answer means the
//   query failed and the caller decides what that means.
// - Operations whose failure the core ignores return void.
// - Operations whose failure reaches the user return Result with the
//   platform's own text.
// - Every member may be called from any thread unless noted; the backend
//   marshals to its UI thread (queries wait for the answer, operations don't).
//   Queries the pointer watcher makes 25 times a second (panel visibility,
//   key state, frame, scale, monitors, pointer, buttons) should answer
//   without that wait, from state the backend keeps current.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace dp {

struct Point {
  double x = 0;
  double y = 0;
};

// A rectangle in physical pixels.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct Monitor {
  PixelRect frame;      // the whole screen
  PixelRect work_area;  // the screen less panels, docks and menu bars
  double scale = 1.0;   // physical pixels per point
  bool operator==(const Monitor&) const = default;
};

enum class Appearance { system, light, dark };
enum class CursorShape { arrow, pointer, open_hand, closed_hand, text };
enum class DialogStyle { info, error };
enum class KeyState { pressed, released };

// A menu entry; an entry with an empty id and label is a separator.
struct MenuItem {
  std::string id;
  std::string label;
  std::optional<std::string> accelerator;  // accelerator text, e.g. "CmdOrCtrl+,"

  bool is_separator() const { return id.empty() && label.empty(); }
};
using Menu = std::vector<MenuItem>;

// Callbacks from the platform into the core. All are called on the UI thread.
struct PlatformHandlers {
  std::function<void(std::string_view id)> menu_chosen;  // any menu, any item
  std::function<void(KeyState)> hotkey;                   // the global shortcut
  std::function<void()> status_item_clicked;              // primary click on the status item
  std::function<void()> panel_close_requested;            // the window's close key or button
  // The program was launched again with these arguments (after its name);
  // a failure's text goes to that launch's standard error, with exit code 1.
  std::function<Result<void>(const std::vector<std::string>& arguments)> launched_again;
  std::function<void()> quit_requested;                   // the session or a signal asks the program to end
  // The desktop's text scaling changed (see text_scale()).
  std::function<void(double scale)> text_scale_changed;
  // A screen reader started or ended (see screen_reader_running()).
  std::function<void(bool running)> screen_reader_changed;
  // A screen came or went, or a work area changed (a bar grew with the text,
  // a dock was added): monitors() answers the new layout.
  std::function<void()> monitors_changed;
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual void set_handlers(PlatformHandlers handlers) = 0;

  // ---- application --------------------------------------------------------
  // Runs a task on the UI thread, later; never runs it inline.
  virtual void post_to_main(std::function<void()> task) = 0;
  // Runs a task on the UI thread once the delay has passed (a detached
  // sleeper that then posts), whatever the UI thread does meanwhile.
  virtual void post_delayed(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Calls tick every period on a worker thread of its own, for the life of
  // the process (the pointer watcher).
  virtual void run_periodically(std::chrono::milliseconds period, std::function<void()> tick) = 0;
  // Watches the entries of each folder (not its subfolders) for the life of
  // the process and calls `changed` on the UI thread with the path of every
  // entry created, changed, deleted or renamed (both names of a rename). Uses
  // the system's change notification, never polling; a folder that cannot be
  // watched is left out.
  virtual void watch_folders(const std::vector<std::filesystem::path>& folders,
                             std::function<void(const std::filesystem::path& entry)> changed) = 0;
  // Delivers a host event to the page. Events nobody listens to are dropped.
  virtual void emit(std::string_view event, const Json& payload) = 0;
  // No dock/taskbar presence; the program lives in the status area.
  virtual void set_accessory_policy() = 0;
  // Lets set_cursor take effect while another application is active.
  virtual void allow_cursor_in_background() = 0;
  // Ends the event loop; the process exits with the code.
  virtual void exit(int code) = 0;
  // Starts the program anew from its installation, then ends this process.
  virtual void relaunch() = 0;
  virtual void show_about() = 0;

  // ---- the panel window (`main`) -----------------------------------------
  virtual bool has_panel() = 0;
  virtual std::optional<bool> panel_visible() = 0;
  virtual std::optional<bool> panel_is_key() = 0;
  virtual void show_panel_window() = 0;   // order it in, front, and make it key
  virtual void focus_panel_window() = 0;  // make it key and activate the program
  virtual void hide_panel_window() = 0;   // order it out
  virtual void set_panel_size(double width, double height) = 0;  // points
  virtual void set_panel_position(double x, double y) = 0;       // points, top-left
  virtual std::optional<PixelRect> panel_outer_frame() = 0;      // physical pixels
  virtual std::optional<double> panel_scale() = 0;
  virtual std::optional<Monitor> panel_monitor() = 0;
  virtual void set_panel_ignores_mouse(bool ignore) = 0;
  // The part of the panel, in points from its top-left corner, that clicks
  // reach even while it ignores the mouse: a window system that can shape a
  // window's input takes them there at once, without waiting for the pointer
  // watcher to notice the pointer arrive; others may leave it to the watcher.
  virtual void set_panel_input_area(double left, double top, double right, double bottom) = 0;
  virtual void set_panel_appearance(Appearance appearance) = 0;
  // Shows the page at this zoom (1: as written): every length on the page
  // grows with it, text and boxes alike.
  virtual void set_page_zoom(double zoom) = 0;
  // Has assistive technology (a screen reader) say the text, without
  // interrupting what it says; false where the toolkit has no way to.
  virtual bool announce(std::string_view text) = 0;

  // ---- desktop settings -----------------------------------------------------
  // How much larger than usual the user wants text (1: as usual; GNOME's
  // "Large Text" is 1.25). Changes are reported through the handlers.
  virtual std::optional<double> text_scale() = 0;
  // Whether the user has a screen reader running. Changes are reported
  // through the handlers.
  virtual bool screen_reader_running() = 0;

  // ---- monitors, pointer, cursor ------------------------------------------
  virtual std::optional<std::vector<Monitor>> monitors() = 0;
  virtual std::optional<Monitor> main_monitor() = 0;
  virtual std::optional<Point> pointer_position() = 0;  // physical pixels
  // Whether pointer_position tells where the pointer is wherever it is.
  // Where it does not (Wayland tells a program about the pointer only over
  // its own windows), nothing polls it: the backend takes clicks only on the
  // panel's input area at all times and sends native-hover from the panel's
  // own pointer events.
  virtual bool pointer_known_everywhere() = 0;
  virtual std::optional<bool> mouse_buttons_down() = 0;
  virtual void set_cursor(CursorShape shape) = 0;

  // ---- status item and menus ----------------------------------------------
  // Creates the status item with its menu; it lives until the process ends.
  virtual Result<void> create_status_item(const Menu& menu) = 0;
  // The text beside the icon; empty removes it.
  virtual void set_status_title(std::string_view title) = 0;
  // Changes the accelerator of the status menu's item `toggle`; text the
  // menu service cannot read leaves the item without one.
  virtual void set_toggle_accelerator(std::string_view accelerator) = 0;
  // Pops a menu up over the panel at the pointer; returns once it is shown.
  virtual Result<void> popup_menu(const Menu& menu) = 0;

  // ---- global shortcut ------------------------------------------------------
  virtual Result<void> register_hotkey(std::string_view accelerator) = 0;
  virtual void unregister_hotkeys() = 0;

  // ---- dialogs (block the calling thread until answered) -------------------
  virtual void show_message(DialogStyle style, std::string_view title, std::string_view text) = 0;
  // True when the confirming button was chosen.
  virtual bool ask(std::string_view title, std::string_view text, std::string_view confirm,
                   std::string_view cancel) = 0;
};

}  // namespace dp
