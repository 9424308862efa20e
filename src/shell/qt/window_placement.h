// The main window's place on the desktop: opened where the shell's
// placement plan says and shown as it says, and where it stands now as the
// settings keep it. Main thread only.
#pragma once

#include "definitions/settings_writer.h"
#include "shell/core/desktop_rules.h"

class QWidget;

namespace vestan {

// Moves and sizes the window as planned (a plan without a rectangle leaves
// it where the window system puts it), then shows it.
void ShowPlacedWindow(QWidget& window, const WindowPlacementPlan& plan);

// Shows the window as a window system command asks (minimised, maximised,
// back to normal).
void ShowWindowAs(QWidget& window, WindowShow show);

// The window's normal rectangle (the one it returns to from maximised) and
// its state.
MainWindowPlacement WindowPlacementOf(const QWidget& window);

}  // namespace vestan
