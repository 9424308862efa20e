// The dialogs on the screen: one modal QDialog that lays out a dialog
// model's controls (group boxes, labels, edits, check boxes, radio buttons,
// buttons) on grids, hands every click and every typed text to the model
// and shows again what the model then says. Main thread only.
#pragma once

#include <QDialog>

#include <map>

#include "dialogs/dialog_model.h"
#include "dialogs/model_dialogs.h"
#include "platform/virtual_keys.h"

namespace vestan {

class QtDialogs;

// Each control's widget carries the object name "control<id>" (a test finds
// it so); the dialog's own is kModelDialogObjectName.
inline constexpr char kModelDialogObjectName[] = "vestanModelDialog";

class ModelDialogWidget : public QDialog {
 public:
  ModelDialogWidget(QWidget* parent, DialogModel& model);
  // The widget of control id; null when the dialog has none.
  QWidget* Control(int32_t id) const;
  // The dialog's Escape and its close box are its Cancel.
  void reject() override;

 private:
  void Clicked(int32_t id);
  void Refresh();

  DialogModel& model_;
  std::map<int32_t, QWidget*> widgets_;
};

// Shows model modally over parent until it ends: 1 OK, 0 Cancel.
int32_t ShowDialogModel(QWidget* parent, DialogModel& model);

// The window's view of the dialogs: a person answers unless the automation
// sends the commands (the window's port says which).
class QtDialogView : public DialogView {
 public:
  QtDialogView(QWidget* parent, const QtDialogs& port) : parent_(parent), port_(port) {}
  bool PersonPresent() const override;
  int32_t Show(DialogModel& dialog) override;
  // A key (virtual-key code) held down while a dialog is shown.
  bool KeyHeld(int32_t key) const { return held_.IsDown(key); }

 private:
  QWidget* parent_;
  const QtDialogs& port_;
  KeyState held_;
};

}  // namespace vestan
