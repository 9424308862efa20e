// The dialogs on the screen: one modal QDialog that lays out a dialog
// model's controls (group boxes, labels, edits, check boxes, radio buttons,
// buttons) on grids, hands every click and every typed text to the model
// and shows again what the model then says. Main thread only.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "dialogs/dialog_model.h"
#include "dialogs/model_dialogs.h"
#include "platform/virtual_keys.h"

namespace vestan {

class QtDialogs;

// Each control's widget carries the object name "control<id>" (a test finds
// it so); the dialog's own is kModelDialogObjectName.
inline constexpr char kModelDialogObjectName[] = "vestanModelDialog";
inline constexpr char kModelNoteObjectName[] = "vestanModelNote";

class ModelDialogWidget : public QDialog {
 public:
  ModelDialogWidget(QWidget* parent, DialogModel& model);
  // The widget of control id; null when the dialog has none.
  QWidget* Control(int32_t id) const;
  // The dialog's Escape and its close box are its Cancel.
  void reject() override;

 protected:
  void Clicked(int32_t id);

 private:
  struct ControlLayout;
  // The model's controls on the dialog's grid and its group boxes' grids.
  void AddControls();
  // A control's widget, its signals connected to the model.
  QWidget* MakeControl(const DialogControl& c, ControlLayout& layout);
  QWidget* MakeScrollBar(const DialogControl& c);
  QWidget* MakeTabs(const DialogControl& c);
  void Scrolled(int32_t id, int action);
  void Refresh();

  DialogModel& model_;
  std::map<int32_t, QWidget*> widgets_;
};

// A dialog model shown as a note at a point of the screen, without waiting:
// Enter is its OK, Escape its Cancel, and a press or release of a mouse
// button on it (or a press anywhere else) ends it.
class ModelNoteWidget : public ModelDialogWidget {
 public:
  ModelNoteWidget(QWidget* parent, DialogModel& model);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// Shows model modally over parent until it ends: 1 OK, 0 Cancel.
int32_t ShowDialogModel(QWidget* parent, DialogModel& model);

// The colour chooser (QColorDialog) over owner from colour, its custom
// colours taken from custom and kept there; false when cancelled.
bool ChooseColourOver(QWidget* owner, uint32_t& colour, std::array<uint32_t, 16>& custom);

// The window's view of the dialogs: a person answers unless the automation
// sends the commands (the window's port says which).
class QtDialogView : public DialogView {
 public:
  QtDialogView(QWidget* parent, const QtDialogs& port) : parent_(parent), port_(port) {}
  bool PersonPresent() const override;
  int32_t Show(DialogModel& dialog) override;
  // A key (virtual-key code) held down while a dialog is shown.
  bool KeyHeld(int32_t key) const { return held_.IsDown(key); }
  // QColorDialog, its custom colours taken from and kept in custom.
  bool ChooseColour(uint32_t& colour, std::array<uint32_t, 16>& custom) override;
  void ShowNote(DialogModel& note, int32_t screenX, int32_t screenY) override;

  // The note on the screen; null when none is.
  ModelNoteWidget* Note() const { return note_.get(); }

 private:
  QWidget* parent_;
  const QtDialogs& port_;
  std::unique_ptr<ModelNoteWidget> note_;
  KeyState held_;
};

}  // namespace vestan
