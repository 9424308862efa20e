#include "dialogs/qt/dialog_platform.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

#include "dialogs/model_dialogs.h"
#include "dialogs/qt/dialog_view.h"
#include "shell/qt/main_window.h"
#include "shell/qt/status_panes.h"

namespace vestan {

std::unique_ptr<DialogPort> QtDialogPlatform::MakeDialogs(Session& session) {
  std::unique_ptr<DialogPort> window = QtShellPlatform::MakeDialogs(session);
  auto view = std::make_unique<QtDialogView>(Window(), static_cast<QtDialogs&>(*window));
  const QtDialogView* shown = view.get();
  auto dialogs = std::make_unique<ModelDialogs>(session, std::move(window), std::move(view));
  dialogs->MeasuredPoints = [this]() -> const MeasuredPointList* {
    return context_ != nullptr ? context_->Services.MeasuredPoints() : nullptr;
  };
  // A key pressed while the dialog is up, or held since before it opened.
  Host& host = GetHost();
  dialogs->KeyHeld = [shown, &host](int32_t key) {
    return shown->KeyHeld(key) || host.KeyDownNow(key);
  };
  dialogs->CoordinateDisplay = [this]() -> int32_t {
    InfoPanes* panes = Window() != nullptr ? Window()->Panes() : nullptr;
    return panes != nullptr ? panes->Core().CoordinateDisplay() : 0;
  };
  return dialogs;
}

void QtDialogPlatform::OpenWindow(ShellContext& context) {
  context_ = &context;
  QtShellPlatform::OpenWindow(context);
}

void QtDialogPlatform::CloseWindow() {
  context_ = nullptr;
  QtShellPlatform::CloseWindow();
}

}  // namespace vestan

// The module's one entry.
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
