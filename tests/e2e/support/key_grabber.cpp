// Another X client that wants a key combination for itself:
//   key_grabber <keysym> [ctrl] [alt] [shift] [super]
// grabs it on the root window and prints "grabbed" (then holds it until
// killed), or prints "refused" and exits 1 when some client holds it already.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

bool refused = false;

int on_error(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) refused = true;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: key_grabber <keysym> [ctrl] [alt] [shift] [super]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "key_grabber: cannot open the display\n");
    return 2;
  }
  unsigned modifiers = 0;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "ctrl")) modifiers |= ControlMask;
    if (!std::strcmp(argv[i], "alt")) modifiers |= Mod1Mask;
    if (!std::strcmp(argv[i], "shift")) modifiers |= ShiftMask;
    if (!std::strcmp(argv[i], "super")) modifiers |= Mod4Mask;
  }
  KeyCode keycode = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
  XSetErrorHandler(on_error);
  XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  std::puts(refused ? "refused" : "grabbed");
  std::fflush(stdout);
  if (refused) return 1;
  for (;;) pause();
}
