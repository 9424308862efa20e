/*
 * Keeps a dialog as a flat list of DialogControl records addressed by id; subclasses fill the list
 * with Add and change it with the Set methods. The Edit, Click, Scroll, Select and Leave entry
 * points reach the subclass hooks only for controls that exist, are not removed and, except for
 * the OK and Cancel keys, are enabled. Also formats and reads numbers for edit fields and groups
 * digits with commas.
 */
#include "dialogs/dialog_model.h"

#include <algorithm>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/text_fields.h"

namespace vestan {

// A linear search that returns the first control with the id that is not removed, so every
// accessor treats a removed id as absent.
const DialogControl* DialogModel::Find(int32_t id) const {
  for (const DialogControl& c : controls_)
    if (c.Id == id && !c.Removed) return &c;
  return nullptr;
}

// Reuses Find's lookup through the const overload instead of repeating the search.
DialogControl* DialogModel::FindMutable(int32_t id) {
  return const_cast<DialogControl*>(std::as_const(*this).Find(id));
}

std::string DialogModel::TextOf(int32_t id) const {
  const DialogControl* c = Find(id);
  return c != nullptr ? c->Text : std::string();
}

bool DialogModel::IsChecked(int32_t id) const {
  const DialogControl* c = Find(id);
  return c != nullptr && c->Checked;
}

bool DialogModel::IsEnabled(int32_t id) const {
  const DialogControl* c = Find(id);
  return c != nullptr && c->Enabled;
}

void DialogModel::Edit(int32_t id, std::string_view text) {
  DialogControl* c = FindMutable(id);
  // Only an existing, enabled edit control takes text, and Edited runs after the text is stored.
  if (c == nullptr || c->Kind != ControlKind::kEdit || !c->Enabled) return;
  c->Text = std::string(text);
  Edited(id);
}

int32_t DialogModel::Click(int32_t id) {
  // Enter is OK and Escape Cancel also where no button shows them.
  const bool key = id == kIdCancel || (id == kIdOk && Find(kIdOk) == nullptr);
  if (!key && !IsEnabled(id)) return kDialogStays;
  return Command(id);
}

void DialogModel::Scroll(int32_t id, ScrollAction action, int32_t position) {
  const DialogControl* c = Find(id);
  if (c != nullptr && c->Kind == ControlKind::kScrollBar && c->Enabled)
    OnScroll(id, action, position);
}

int32_t DialogModel::Select(int32_t id, int32_t index) {
  DialogControl* c = FindMutable(id);
  if (c == nullptr || c->Kind != ControlKind::kTabs || !c->Enabled || index < 0) return kDialogStays;
  // Tab captions are separated by newlines, so "A\nB\nC" gives 3 tabs with indices 0-2.
  const auto tabs = std::count(c->Text.begin(), c->Text.end(), '\n') + 1;
  if (index >= tabs) return kDialogStays;
  // Value is set before Command runs, so the subclass sees the newly selected tab.
  c->Value = index;
  return Command(id);
}

void DialogModel::Leave(int32_t id) {
  const DialogControl* c = Find(id);
  if (c != nullptr && c->Kind == ControlKind::kEdit && c->Enabled) Left(id);
}

// Returns the pending message and leaves it empty, so each message is taken only once.
std::string DialogModel::TakeMessage() { return std::exchange(message_, std::string()); }

// Returns the control just appended, so a caller can set further fields, such as Swatch, in the
// same statement.
DialogControl& DialogModel::Add(int32_t id, ControlKind kind, int32_t group, int32_t row,
                                int32_t column, std::string_view japanese,
                                std::string_view english, bool englishMode, int32_t span) {
  DialogControl c;
  c.Id = id;
  c.Kind = kind;
  c.Group = group;
  c.Row = row;
  c.Column = column;
  c.Span = span;
  // The English caption is used only in English mode and when it is not empty; the control point
  // labels pass "" and so keep their Japanese text.
  c.Text = std::string(englishMode && !english.empty() ? english : japanese);
  controls_.push_back(std::move(c));
  return controls_.back();
}

void DialogModel::AddOkCancel(int32_t row, std::string_view ok, std::string_view okEnglish,
                              std::string_view cancel, bool englishMode) {
  Add(kIdOk, ControlKind::kButton, 0, row, 0, ok, okEnglish, englishMode);
  Add(kIdCancel, ControlKind::kButton, 0, row, 1, cancel, cancel, englishMode);
}

void DialogModel::SetText(int32_t id, std::string text) {
  if (DialogControl* c = FindMutable(id)) c->Text = std::move(text);
}

void DialogModel::SetChecked(int32_t id, bool checked) {
  if (DialogControl* c = FindMutable(id)) c->Checked = checked;
}

void DialogModel::SetEnabled(int32_t id, bool enabled) {
  if (DialogControl* c = FindMutable(id)) c->Enabled = enabled;
}

void DialogModel::Remove(int32_t id) {
  if (DialogControl* c = FindMutable(id)) c->Removed = true;
}

// Pads on the left with spaces up to width; longer text is not cut. For example, 1234.5 with width
// 9 and 3 digits becomes "1234.500" plus one leading space.
std::string FormatDialogNumber(double value, int32_t width, int32_t digits) {
  std::string text;
  AppendFixed(text, value, digits);
  if (static_cast<int32_t>(text.size()) < width)
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

double ReadDialogNumber(std::string_view text) {
  // Only the first 24 characters are converted.
  return ConvertDouble(text.substr(0, std::min<size_t>(text.size(), 24)));
}

// Walks from the last character, adding a comma after every third one except at the front, then
// reverses the result. For example, "1234567" becomes "1,234,567", while "123" stays "123".
std::string InsertThousandsSeparators(std::string_view digits) {
  std::string reversed;
  int32_t taken = 0;
  for (size_t i = digits.size(); i-- > 0;) {
    reversed.push_back(digits[i]);
    if (++taken % 3 == 0 && i > 0) reversed.push_back(',');
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

}  // namespace vestan
