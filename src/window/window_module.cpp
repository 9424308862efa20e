// The window module's one entry, which the program looks up by name when it
// loads the module beside itself: it makes the window's platform (the
// window with the commands' dialogs over it).
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <type_traits>

#include "dialogs/qt/dialog_platform.h"
#include "shell/core/shell_platform.h"

// The window goes through X (a Wayland desktop's X server too): a display
// that does not answer leaves the program without a window instead of
// ending it.
extern "C" __attribute__((visibility("default"))) vestan::ShellPlatform*
vestan9_make_window_platform(int* argc, char** argv, std::string* error) {
  const auto fail = [error](const char* why) -> vestan::ShellPlatform* {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  if (argc == nullptr) return fail("no arguments for the window system");
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return fail("no X display is named (DISPLAY)");
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
    if (connection != nullptr) xcb_disconnect(connection);
    return fail("the X display does not answer");
  }
  // Held until the window system has its own: an X server may refuse a
  // connection made the moment another one closed.
  vestan::ShellPlatform* platform = new vestan::QtDialogPlatform(argc, argv);
  xcb_disconnect(connection);
  return platform;
}

// The program calls the entry through this type.
static_assert(std::is_same_v<decltype(&vestan9_make_window_platform), vestan::MakeWindowPlatform>);
