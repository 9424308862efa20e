// What every modal dialog of this folder is to its view: a title and a list
// of controls (by the ids the commands and the tests know), each with its
// text, its tick and whether it is enabled; a click goes to the dialog,
// which says whether it ends (and with what) or stays open. The view maps
// the controls to widgets and holds no rule of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vestan {

inline constexpr int32_t kIdOk = 1;
inline constexpr int32_t kIdCancel = 2;
// Click's answer while the dialog stays open.
inline constexpr int32_t kDialogStays = -1;

enum class ControlKind {
  kGroup,
  kStatic,
  kEdit,
  kCheckBox,
  kRadio,
  kButton,
  // A sunken patch of one colour (Swatch) that takes clicks.
  kSwatch,
  // A horizontal scroll bar from Minimum to Maximum at Value.
  kScrollBar,
  // A row of tabs, their labels in Text one a line, the tab shown in
  // Value.
  kTabs,
};

// What a scroll bar was asked to do: one step or one page left or right,
// the thumb let go at a position, or the thumb being dragged.
enum class ScrollAction {
  kLineLeft,
  kLineRight,
  kPageLeft,
  kPageRight,
  kThumbPosition,
  kThumbTrack
};

struct DialogControl {
  int32_t Id = 0;
  ControlKind Kind = ControlKind::kStatic;
  // The group box it sits in (0: the dialog itself) and its cell in the
  // group's grid; Span columns wide.
  int32_t Group = 0;
  int32_t Row = 0;
  int32_t Column = 0;
  int32_t Span = 1;
  // The shown text: a label's, a button's, or an edit's contents.
  std::string Text;
  bool Enabled = true;
  bool Checked = false;
  // Gone from the dialog (a control a variant of the dialog lacks).
  bool Removed = false;
  // A swatch's colour, 0x00BBGGRR.
  uint32_t Swatch = 0;
  // A scroll bar's range and position; the tab shown (kTabs).
  int32_t Minimum = 0;
  int32_t Maximum = 0;
  int32_t Value = 0;
};

class DialogModel {
 public:
  virtual ~DialogModel() = default;

  const std::string& Title() const { return title_; }
  const std::vector<DialogControl>& Controls() const { return controls_; }
  // Null for an id the dialog lacks.
  const DialogControl* Find(int32_t id) const;
  std::string TextOf(int32_t id) const;
  bool IsChecked(int32_t id) const;
  bool IsEnabled(int32_t id) const;

  // The person typed text into edit id.
  void Edit(int32_t id, std::string_view text);
  // A click on a button, check box or radio button: the dialog's result
  // (1 OK, 0 Cancel) when it ends, else kDialogStays. A control that is
  // greyed or that the dialog lacks takes no click (Cancel always can, and
  // OK in a dialog without an OK button: the Enter key).
  int32_t Click(int32_t id);
  // The person chose tab index of tab row id: Value set, then handled as
  // a click. An index the row lacks changes nothing.
  int32_t Select(int32_t id, int32_t index);
  // The person left edit id (its text is final).
  void Leave(int32_t id);

  // A scroll bar moved; the dialog stays open.
  void Scroll(int32_t id, ScrollAction action, int32_t position = 0);
  // A dialog that shows changing figures: every TimerMs() milliseconds
  // while it is open (0: never), Tick refreshes them.
  virtual int32_t TimerMs() const { return 0; }
  virtual void Tick() {}

  // A message the view shows once (a refused entry); taken by the view.
  std::string TakeMessage();
  // The message box's caption; empty: the dialog's title.
  const std::string& MessageCaption() const { return caption_; }

 protected:
  // What a click on an enabled control does.
  virtual int32_t Command(int32_t id) = 0;
  // What typing into edit id changes elsewhere in the dialog.
  virtual void Edited(int32_t /*id*/) {}
  // What a scroll bar's move does (by default nothing).
  virtual void OnScroll(int32_t, ScrollAction, int32_t) {}
  // What leaving an enabled edit does; nothing unless a dialog says so.
  virtual void Left(int32_t) {}
  void SetTitle(std::string title) { title_ = std::move(title); }
  // Adds a control with its template (Japanese) text, or in English mode
  // its English text where it has one.
  DialogControl& Add(int32_t id, ControlKind kind, int32_t group, int32_t row, int32_t column,
                     std::string_view japanese, std::string_view english, bool englishMode,
                     int32_t span = 1);
  // The OK and Cancel buttons on the last row.
  void AddOkCancel(int32_t row, std::string_view ok, std::string_view okEnglish,
                   std::string_view cancel, bool englishMode);
  // Writes to an id the dialog lacks have no effect.
  void SetText(int32_t id, std::string text);
  void SetChecked(int32_t id, bool checked);
  void SetEnabled(int32_t id, bool enabled);
  void Remove(int32_t id);
  DialogControl* FindMutable(int32_t id);
  void Tell(std::string message, std::string caption = {}) {
    message_ = std::move(message);
    caption_ = std::move(caption);
  }

 private:
  std::string title_;
  std::vector<DialogControl> controls_;
  std::string message_;
  std::string caption_;
};

// A number as the dialogs show it: printf's "%<width>.<digits>f".
std::string FormatDialogNumber(double value, int32_t width, int32_t digits);
// An edit's number as the dialogs read it: the first 24 characters, the
// leading number in them as C's atof takes it (0 when there is none).
double ReadDialogNumber(std::string_view text);
// Commas between every three digits from the right: "1234567" gives
// "1,234,567"; "123" and "" stay as they are.
std::string InsertThousandsSeparators(std::string_view digits);

}  // namespace vestan
