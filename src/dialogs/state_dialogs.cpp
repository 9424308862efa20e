/*
 * Builds three dialogs on the shared dialog model: a work-state chooser, a note on where the
 * control origin lies, and a version and environment box. Each constructor adds its controls by
 * id, group, row and column, then fills in their texts. Command decides on each click whether the
 * dialog ends and with what value. The version box reads its figures through VersionSources, once
 * for the totals and again on each Tick for the free memory and the window count.
 */
#include "dialogs/state_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace vestan {

namespace {

using enum ControlKind;

}  // namespace

// --- Work state ---------------------------------------------------------------

namespace {

// The radios of states 2, 1 and 0.
constexpr std::array<int32_t, 3> kStateRadios{1396, 1397, 1398};
// Paired by index with kStateRadios: the first radio (1396) stands for state 2 and the last (1398)
// for state 0.
constexpr std::array<int32_t, 3> kRadioStates{2, 1, 0};

}  // namespace

WorkStateDialog::WorkStateDialog(int32_t& workState, bool english)
    : workState_(workState), working_(workState) {
  SetTitle(english ? "Work Delete/Ignore/Available" : "被切削材の削除/無効化/有効化");
  Add(kStateRadios[0], kRadio, 0, 0, 0, "削除する", "Delete", english);
  Add(kStateRadios[1], kRadio, 0, 1, 0, "無効化", "Ignore", english);
  Add(kStateRadios[2], kRadio, 0, 2, 0, "有効化", "Available", english);
  Add(1444, kStatic, 0, 3, 0, "※無効化すると、工具が通過しても加工されません。",
      "Note: Ignore = None Cut", english, 2);
  AddOkCancel(4, "&OK", "&OK", "&CANCEL", english);
  ShowChoice();
}

// Checks the one radio whose state equals working_ and clears the others, so a working_ outside 0
// to 2 leaves all three clear.
void WorkStateDialog::ShowChoice() {
  for (size_t i = 0; i < kStateRadios.size(); ++i)
    SetChecked(kStateRadios[i], working_ == kRadioStates[i]);
}

int32_t WorkStateDialog::Command(int32_t id) {
  if (id == kIdOk) {
    workState_ = working_;
    return 1;
  }
  if (id == kIdCancel) return 0;
  // A radio id moves only the working choice. An id that matches no radio still repaints and keeps
  // the dialog open, and workState_ is not touched until OK.
  for (size_t i = 0; i < kStateRadios.size(); ++i)
    if (id == kStateRadios[i]) working_ = kRadioStates[i];
  ShowChoice();
  return kDialogStays;
}

// --- Basis point ----------------------------------------------------------------

namespace {

constexpr int32_t kSameText = 1049;
constexpr std::array<int32_t, 3> kOffsetLabels{1189, 1190, 1191};
constexpr std::array<int32_t, 3> kOffsetValues{1050, 1051, 1052};

}  // namespace

BasisPointDialog::BasisPointDialog(const std::array<double, 3>& offset, bool english) {
  Add(1192, kStatic, 0, 0, 0, "現在の制御座標系の原点位置は、", "Control Basis Point is", english,
      2);
  Add(kSameText, kStatic, 0, 1, 0, "機械座標系と同一です。", "same as Machine Basis Point.",
      english, 2);
  constexpr std::array<const char*, 3> kJapanese{"Ｘ値＝", "Ｙ値＝", "Ｚ値＝"};
  constexpr std::array<const char*, 3> kEnglish{"X :", "Y :", "Z :"};
  for (size_t a = 0; a < 3; ++a) {
    const int32_t row = 2 + static_cast<int32_t>(a);
    Add(kOffsetLabels[a], kStatic, 0, row, 0, kJapanese[a], kEnglish[a], english);
    Add(kOffsetValues[a], kStatic, 0, row, 1, "", "", english);
    SetText(kOffsetValues[a], FormatDialogNumber(offset[a], 9, 3));
  }
  Add(1193, kStatic, 0, 5, 0, "※機械座標系での位置", "in Machine Coordinate.", english, 2);
  // Any non-zero axis, such as {0, 12.5, 0}, replaces the "same as" line. -0.0 compares equal to
  // 0.0 and keeps that line, while a NaN compares unequal and changes it.
  if (std::any_of(offset.begin(), offset.end(), [](double v) { return v != 0.0; }))
    SetText(kSameText, english ? "different from Machine One." : "下記のようにズレがあります");
}

int32_t BasisPointDialog::Command(int32_t id) { return id == kIdOk ? 1 : 0; }

// --- Version and environment --------------------------------------------------------

namespace {

constexpr int32_t kOsLine = 1089;
constexpr int32_t kMemoryGroup = 1280;
constexpr int32_t kPhysicalTotal = 1274;
constexpr int32_t kPhysicalFree = 1275;
constexpr int32_t kPageTotal = 1276;
constexpr int32_t kPageFree = 1277;
constexpr int32_t kWindowCount = 1278;
constexpr int32_t kWorkSize = 1279;
constexpr int32_t kProcessorLine = 1281;

// Whole KB with commas between the thousands.
std::string Kilobytes(double kilobytes) {
  // Infinite, NaN and negative amounts show as 0. The cast truncates, so 1234567.8 becomes 1234567
  // before the separators go in.
  const double whole = std::isfinite(kilobytes) ? std::max(0.0, kilobytes) : 0.0;
  return InsertThousandsSeparators(std::to_string(static_cast<int64_t>(whole)));
}

}  // namespace

VersionDialog::VersionDialog(const VersionSources& sources, bool english) : sources_(sources) {
  SetTitle(english ? "Version/Environment" : "バージョン/環境情報");
  // The box's own texts are English in both languages.
  const auto add = [&](int32_t id, ControlKind kind, int32_t group, int32_t row, int32_t column,
                       const char* text, int32_t span = 1) {
    // Passes the one text as both the Japanese and the English label, so the language flag chooses
    // nothing here.
    Add(id, kind, group, row, column, text, text, english, span);
  };
  add(1088, kStatic, 0, 0, 0, "VESTAN9", 3);
  add(1177, kStatic, 0, 1, 0, "Version 2.51", 3);
  add(kOsLine, kStatic, 0, 2, 0, "", 3);
  add(kMemoryGroup, kGroup, 0, 3, 0, "Memory", 3);
  add(0, kStatic, kMemoryGroup, 0, 1, "Total(KB)");
  add(0, kStatic, kMemoryGroup, 0, 2, "Free(KB)");
  add(0, kStatic, kMemoryGroup, 1, 0, "Physical");
  add(kPhysicalTotal, kStatic, kMemoryGroup, 1, 1, "");
  add(kPhysicalFree, kStatic, kMemoryGroup, 1, 2, "");
  add(0, kStatic, kMemoryGroup, 2, 0, "Virtual");
  add(kPageTotal, kStatic, kMemoryGroup, 2, 1, "");
  add(kPageFree, kStatic, kMemoryGroup, 2, 2, "");
  add(0, kStatic, 0, 4, 0, "Top Level Windows");
  add(kWindowCount, kStatic, 0, 4, 1, "");
  add(0, kStatic, 0, 5, 0, "Work Size");
  add(kWorkSize, kStatic, 0, 5, 1, "");
  add(0, kStatic, 0, 5, 2, "(KB)");
  add(kProcessorLine, kStatic, 0, 6, 0, "", 3);
  add(kIdOk, kButton, 0, 7, 1, "&OK");

  // The system's own name: this is not Windows.
  SetText(kOsLine, "OS: " + sources_.OsName);
  // Shifting by 10 turns bytes into whole KB and drops the remainder, so 5000 bytes shows as 4. A
  // zero count shows the word instead of 0.
  SetText(kWorkSize, sources_.WorkBytes != 0
                         ? InsertThousandsSeparators(std::to_string(sources_.WorkBytes >> 10))
                         : "undefined ");
  const ProcessorInfo cpu = sources_.Processors();
  char line[96];
  // The revision prints as at least four upper-case hex digits, and snprintf cuts the line to 95
  // characters if the numbers run long.
  std::snprintf(line, sizeof line, "Processors: %d  (Type %d, Level %d, Revision %04X)", cpu.Count,
                cpu.Type, cpu.Level, static_cast<unsigned>(cpu.Revision));
  SetText(kProcessorLine, line);
  // Memory is sampled once for both totals, which never change afterwards, and ShowFree takes this
  // same sample so the first free figures match them.
  const MemoryStatusKb memory = sources_.Memory();
  SetText(kPhysicalTotal, Kilobytes(memory.TotalPhysical));
  SetText(kPageTotal, Kilobytes(memory.TotalPageFile));
  ShowFree(memory);
}

// Each tick takes a fresh sample, but only the free figures and the window count are rewritten.
void VersionDialog::Tick() { ShowFree(sources_.Memory()); }

void VersionDialog::ShowFree(const MemoryStatusKb& memory) {
  SetText(kPhysicalFree, Kilobytes(memory.AvailablePhysical));
  SetText(kPageFree, Kilobytes(memory.AvailablePageFile));
  // Counted without writing the list file.
  SetText(kWindowCount, std::to_string(sources_.OtherWindows(false)));
}

int32_t VersionDialog::Command(int32_t id) {
  // Returning the id itself lets the caller tell OK from Cancel.
  return id == kIdOk || id == kIdCancel ? id : kDialogStays;
}

}  // namespace vestan
