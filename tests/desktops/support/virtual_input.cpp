// Input for a headless Wayland desktop, through the compositor's own
// protocol for virtual devices, so that it reaches Wayland and XWayland
// windows alike, as a real device's would:
//   KWin:     org_kde_kwin_fake_input (KDE Connect's), pointer and keys.
//             KWin offers it to this program only when started with
//             KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 (or named in a desktop file).
//   wlroots:  zwlr_virtual_pointer_manager_v1, the pointer only (wtype
//             types there). While this program runs the seat has a pointer,
//             which headless compositors otherwise lack.
// Reads one command a line from standard input and answers "ok" once the
// compositor has it (or "error: …"):
//   move X Y        the pointer to (X, Y), logical pixels of the whole desktop
//   press | release the left button
//   key NAME        (KWin) press and release a key: a letter, a digit,
//                   space, Escape, Return, BackSpace
//   type TEXT       (KWin) the keys of lower-case letters, digits and spaces
// Usage: virtual_input WIDTH HEIGHT (the size of the desktop, for wlroots'
// absolute motion).
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};

// The protocols' interfaces, described by hand: their requests in order.
const wl_message fake_input_requests[] = {
    {"authenticate", "ss", no_types},  {"pointer_motion", "ff", no_types},
    {"button", "uu", no_types},        {"axis", "uf", no_types},
    {"touch_down", "2uff", no_types},  {"touch_motion", "2uff", no_types},
    {"touch_up", "2u", no_types},      {"touch_cancel", "2", no_types},
    {"touch_frame", "2", no_types},    {"pointer_motion_absolute", "3ff", no_types},
    {"keyboard_key", "4uu", no_types},
};
const wl_interface fake_input_interface = {"org_kde_kwin_fake_input", 4, 11, fake_input_requests, 0, nullptr};
enum FakeInput : std::uint32_t { authenticate = 0, fake_button = 2, motion_absolute_fixed = 9, keyboard_key = 10 };

const wl_message virtual_pointer_requests[] = {
    {"motion", "uff", no_types},         {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},         {"axis", "uuf", no_types},
    {"frame", "", no_types},             {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types},       {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, virtual_pointer_requests, 0, nullptr};
enum VirtualPointer : std::uint32_t { motion_absolute = 1, pointer_button = 2, frame = 4 };

const wl_interface* create_pointer_types[] = {&wl_seat_interface, &virtual_pointer_interface};
const wl_message pointer_manager_requests[] = {
    {"create_virtual_pointer", "?on", create_pointer_types},
    {"destroy", "", no_types},
};
const wl_interface pointer_manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2, pointer_manager_requests, 0,
                                                nullptr};

struct Globals {
  wl_proxy* fake_input = nullptr;
  wl_proxy* pointer_manager = nullptr;
  wl_seat* seat = nullptr;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  const std::string which = interface;
  if (which == fake_input_interface.name && version >= 4)
    globals->fake_input = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &fake_input_interface, 4));
  if (which == pointer_manager_interface.name)
    globals->pointer_manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &pointer_manager_interface, 1));
  if (which == "wl_seat" && !globals->seat)
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener listener{on_global, on_global_remove};

std::uint32_t key_code(char c) {
  static const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const std::uint32_t firsts[] = {KEY_1, KEY_Q, KEY_A, KEY_Z};
  if (c == ' ') return KEY_SPACE;
  for (int row = 0; row < 4; ++row)
    if (const char* at = std::strchr(rows[row], c); at && c) return firsts[row] + static_cast<std::uint32_t>(at - rows[row]);
  return 0;
}

std::uint32_t key_code(const std::string& name) {
  static const std::map<std::string, std::uint32_t> named{
      {"space", KEY_SPACE}, {"Escape", KEY_ESC}, {"Return", KEY_ENTER}, {"BackSpace", KEY_BACKSPACE}};
  if (auto found = named.find(name); found != named.end()) return found->second;
  return name.size() == 1 ? key_code(name[0]) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: virtual_input WIDTH HEIGHT\n");
    return 2;
  }
  const auto width = static_cast<std::uint32_t>(std::atoi(argv[1]));
  const auto height = static_cast<std::uint32_t>(std::atoi(argv[2]));
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "virtual_input: cannot connect to the Wayland display\n");
    return 2;
  }
  Globals globals;
  wl_registry_add_listener(wl_display_get_registry(display), &listener, &globals);
  wl_display_roundtrip(display);
  wl_proxy* pointer = nullptr;
  if (globals.fake_input) {
    wl_proxy_marshal(globals.fake_input, authenticate, "Driftpocket tests", "drives the desktop in tests");
  } else if (globals.pointer_manager) {
    pointer = wl_proxy_marshal_constructor(globals.pointer_manager, 0, &virtual_pointer_interface, globals.seat, nullptr);
  } else {
    std::fprintf(stderr, "virtual_input: the compositor offers no virtual input\n");
    return 2;
  }
  std::uint32_t time = 0;
  auto key = [&](std::uint32_t code) {
    wl_proxy_marshal(globals.fake_input, keyboard_key, code, 1u);
    wl_display_roundtrip(display);
    wl_proxy_marshal(globals.fake_input, keyboard_key, code, 0u);
    wl_display_roundtrip(display);
  };
  wl_display_roundtrip(display);
  std::cout << "ready" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string error;
    time += 10;
    if (command == "move") {
      double x = 0, y = 0;
      words >> x >> y;
      if (pointer) {
        wl_proxy_marshal(pointer, motion_absolute, time, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), width,
                         height);
        wl_proxy_marshal(pointer, frame);
      } else {
        wl_proxy_marshal(globals.fake_input, motion_absolute_fixed, wl_fixed_from_double(x), wl_fixed_from_double(y));
      }
    } else if (command == "press" || command == "release") {
      const std::uint32_t state = command == "press" ? 1u : 0u;
      if (pointer) {
        wl_proxy_marshal(pointer, pointer_button, time, static_cast<std::uint32_t>(BTN_LEFT), state);
        wl_proxy_marshal(pointer, frame);
      } else {
        wl_proxy_marshal(globals.fake_input, fake_button, static_cast<std::uint32_t>(BTN_LEFT), state);
      }
    } else if (!globals.fake_input && (command == "key" || command == "type")) {
      error = "this compositor takes keys from wtype";
    } else if (command == "key") {
      std::string name;
      words >> name;
      if (std::uint32_t code = key_code(name))
        key(code);
      else
        error = "unknown key " + name;
    } else if (command == "type") {
      std::string text;
      std::getline(words >> std::ws, text);
      for (char c : text) {
        std::uint32_t code = key_code(c);
        if (!code) {
          error = std::string("no key for ") + c;
          break;
        }
        key(code);
      }
    } else {
      error = "unknown command " + command;
    }
    if (wl_display_roundtrip(display) < 0) error = "the compositor went away";
    std::cout << (error.empty() ? "ok" : "error: " + error) << std::endl;
  }
  wl_display_disconnect(display);
  return 0;
}
