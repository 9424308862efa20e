// The window's platform with the commands' dialogs: the window's own port
// (file dialogs, the automation's answers) under the dialogs' port, whose
// view shows this folder's dialogs over the main window.
#pragma once

#include <memory>

#include "shell/qt/qt_platform.h"

namespace vestan {

class QtDialogPlatform : public QtShellPlatform {
 public:
  using QtShellPlatform::QtShellPlatform;
  std::unique_ptr<DialogPort> MakeDialogs(const DialogRecords& records,
                                          const ControlPointPort& controlPoint,
                                          const DialogSteps& steps) override;
  void OpenWindow(ShellContext& context) override;
  void CloseWindow() override;

 private:
  // The window's program, for the points measured on its view.
  ShellContext* context_ = nullptr;
};

}  // namespace vestan
