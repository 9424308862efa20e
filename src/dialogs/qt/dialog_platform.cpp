/*
 * Builds the dialogs' port: the shell platform's own port is wrapped, with a Qt view drawn over
 * the main window, inside a ModelDialogs object. That object also gets three callbacks: measured
 * points, held keys and the coordinate display. The context is set in OpenWindow and cleared in
 * CloseWindow, so measured points come back null while no window is open.
 */
#include "dialogs/qt/dialog_platform.h"

#include "dialogs/model_dialogs.h"
#include "dialogs/qt/dialog_view.h"
#include "shell/qt/info_panes.h"
#include "shell/qt/main_window.h"

namespace vestan {

std::unique_ptr<DialogPort> QtDialogPlatform::MakeDialogs(const DialogRecords& records,
                                                          const ControlPointPort& controlPoint,
                                                          const DialogSteps& steps) {
  std::unique_ptr<DialogPort> window = QtShellPlatform::MakeDialogs(records, controlPoint, steps);
  // The base platform's port is used as a QtDialogs; the view asks it whether the automation is
  // answering.
  auto view = std::make_unique<QtDialogView>(Window(), static_cast<QtDialogs&>(*window));
  // A plain pointer is taken before the view moves into dialogs, which then owns it; the KeyHeld
  // callback relies on that ownership.
  const QtDialogView* shown = view.get();
  auto dialogs = std::make_unique<ModelDialogs>(records, controlPoint, steps, std::move(window),
                                                std::move(view));
  dialogs->MeasuredPoints = [this]() -> const MeasuredPointList* {
    return context_ != nullptr ? context_->Services.MeasuredPoints() : nullptr;
  };
  // A key pressed while the dialog is up, or held since before it opened.
  Host& host = GetHost();
  dialogs->KeyHeld = [shown, &host](int32_t key) {
    return shown->KeyHeld(key) || host.KeyDownNow(key);
  };
  // With no window or no panes, the display reads as 0.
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
