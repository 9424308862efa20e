/*
 * Applies a saved placement plan to a window and reads back what should be saved. ShowPlacedWindow
 * sets the rectangle before showing the window. WindowPlacementOf prefers the normal rectangle, so
 * a maximised window saves the size it restores to.
 */
#include "shell/qt/window_placement.h"

#include <QWidget>

namespace vestan {

void ShowPlacedWindow(QWidget& window, const WindowPlacementPlan& plan) {
  // The geometry is set before the show call, so the window first appears at its planned place.
  if (plan.UseRect) window.setGeometry(plan.X, plan.Y, plan.Width, plan.Height);
  ShowWindowAs(window, plan.Show);
}

void ShowWindowAs(QWidget& window, WindowShow show) {
  switch (show) {
    case WindowShow::kMinimised:
      window.showMinimized();
      break;
    case WindowShow::kMaximised:
      window.showMaximized();
      break;
    case WindowShow::kNormal:
      window.showNormal();
      break;
  }
}

MainWindowPlacement WindowPlacementOf(const QWidget& window) {
  // A window never maximised or minimised has no normal rectangle of its own.
  const QRect normal = window.normalGeometry().isValid() && !window.normalGeometry().isEmpty()
                           ? window.normalGeometry()
                           : window.geometry();
  return PlacementToSave(normal.x(), normal.y(), normal.width(), normal.height(),
                         window.isMinimized(), window.isMaximized());
}

}  // namespace vestan
