/*
 * Holds the model dialogs for settings: pitch, expand rate, start-up state, optional block skip,
 * window resize behaviour and tool trace parameters. Each constructor adds its controls with both
 * Japanese and English texts and fills them from settings passed by reference. Each Command takes
 * a click and returns 0 for Cancel, 1 after OK writes the values back, and kDialogStays otherwise.
 * The start-up, block skip and resize dialogs change only working copies until OK. The expand rate
 * and tool parameter dialogs read their edits only on OK. The pitch dialog's two auto ticks write
 * to the settings at once.
 */
#include "dialogs/setting_dialogs.h"

#include <cmath>
#include <limits>

#include "foundation/single_precision.h"
#include "foundation/text_fields.h"

namespace vestan {

namespace {

using enum ControlKind;

// Pitch dialog.
constexpr int32_t kWorkPitchEdit = 140;
constexpr int32_t kWorkPitchNote = 1175;
constexpr int32_t kAutoWorkBox = 1171;
constexpr int32_t kLimitEdit = 1172;
constexpr int32_t kMinimumEdit = 142;
constexpr int32_t kMovePitchEdit = 141;
constexpr int32_t kMovePitchNote = 1176;
constexpr int32_t kAutoMoveBox = 1173;
constexpr int32_t kRatioEdit = 1174;
// A pitch chosen automatically is provisional until the workpiece is made.
constexpr char kProvisional[] = "(仮)";

// Expand rate dialog.
constexpr int32_t kRateEdit = 164;

// Initial condition dialog: the boxes in the order of the flags.
constexpr std::array<int32_t, 8> kConditionBoxes{209, 210, 213, 211, 214, 216, 215, 212};

// Block skip dialog: the box of switch i is kFirstSkipBox - 1 + i.
constexpr int32_t kFirstSkipBox = 1169;

// Resize dialog.
constexpr int32_t kAutoResizeYes = 126;
constexpr int32_t kAutoResizeNo = 124;
constexpr int32_t kResizeYes = 127;
constexpr int32_t kResizeNo = 128;
constexpr int32_t kMoveYes = 130;
constexpr int32_t kMoveNo = 131;

// Tool parameter dialog: label 1216 + i and edit 129 + i per parameter.
constexpr int32_t kFirstParameterLabel = 1216;
constexpr int32_t kFirstParameterEdit = 129;
// One parameter's label in both languages; the entries follow TraceValues, so entry i labels the
// value *values[i].
struct ParameterText {
  const char* Japanese;
  const char* English;
};
constexpr std::array<ParameterText, 8> kParameterTexts{{
    {"溶接盛り高さ    [WELDING(HEIGHT)] (&Y)：", "Welding Height(&Y):"},
    {"溶接幅          [WELDING(DEPTH)] (&U)：", "Welding Depth(&U):"},
    {"グラインダ深さ  [GRINDER(DEPTH)] (&G)：", "Grinder Depth(&G):"},
    {"グラインダ幅    [GRINDER(WIDTH)] (&I)：", "Grinder Width(&I):"},
    {"ペーパー深さ    [PAPER(DEPTH)] (&F)：", "Sander Depth(&F):"},
    {"ペーパー幅      [PAPER(WIDTH)] (&E)：", "Sander Width(&E):"},
    {"ブラシ幅        [BRUSH(WIDTH)] (&K)：", "Brush Width(&K):"},
    {"ヘラ幅          [HERA(WIDTH)] (&R)：", "Hera Width(&R):"},
}};

// The pointers point into t, so they hold only while t is alive; their order is the order of the
// dialog's rows.
std::array<double*, 8> TraceValues(ToolTraceSettings& t) {
  return {&t.WeldingHeight, &t.WeldingWidth, &t.GrinderDepth, &t.GrinderWidth,
          &t.PaperDepth,    &t.PaperWidth,   &t.BrushWidth,   &t.HeraWidth};
}

std::string PitchText(double value) { return FormatDialogNumber(value, 5, 3); }

const char* CancelText(bool english) { return english ? "Cancel" : "キャンセル"; }

// A value as the dialogs store a float: read as a double, kept at single
// precision.
double AsFloat(double value) { return RoundToSingle(value); }

}  // namespace

PitchDialog::PitchDialog(PitchSettings& pitch, bool english) : pitch_(pitch), english_(english) {
  SetTitle(english ? "Setting of Pitch" : "ピッチの設定");
  // Add takes the id and kind, then the group box the control sits in (0 for the dialog itself),
  // then row and column, then both texts.
  Add(1236, kStatic, 0, 0, 0, "被切削材の精度[PITCH(WORK)](&D)：", "Work Pitch(&D) :", english);
  Add(kWorkPitchEdit, kEdit, 0, 0, 1, "", "", english);
  Add(kWorkPitchNote, kStatic, 0, 0, 2, "", "", english);
  Add(kAutoWorkBox, kCheckBox, 0, 1, 0, "精度の自動設定(&W)", "Auto Setting(&W)", english);
  Add(1238, kStatic, 0, 1, 1, "（最大値(&N)：", "( Maximum(&N) :", english);
  Add(kLimitEdit, kEdit, 0, 1, 2, "", "", english);
  Add(1240, kStatic, 0, 1, 3, "点以下，", "Under ,", english);
  Add(1241, kStatic, 0, 2, 1, "最小ピッチ[MINIMUM PITCH(WORK)](&E)：", "Minimum Pitch(&E) :",
      english);
  Add(kMinimumEdit, kEdit, 0, 2, 2, "", "", english);
  Add(1237, kStatic, 0, 3, 0, "移動ピッチ[PITCH(MOVE)](&T)：", "Moving Pitch(&T) :", english);
  Add(kMovePitchEdit, kEdit, 0, 3, 1, "", "", english);
  Add(kMovePitchNote, kStatic, 0, 3, 2, "", "", english);
  Add(kAutoMoveBox, kCheckBox, 0, 4, 0, "移動ピッチの自動設定(&M)", "Auto Setting(&M)", english);
  Add(1239, kStatic, 0, 4, 1, "（精度に対する比率(&R)：", "( Rate per Work Pitch(&R) :", english);
  Add(kRatioEdit, kEdit, 0, 4, 2, "", "", english);
  AddOkCancel(5, "OK", "OK", CancelText(english), english);
  SetText(kWorkPitchEdit, PitchText(pitch.WorkPitchSetting));
  SetText(kMinimumEdit, PitchText(pitch.MinimumPitch));
  SetText(kMovePitchEdit, PitchText(pitch.MovePitch));
  SetText(kRatioEdit, PitchText(pitch.MovePitchFactor));
  // The budget is right-aligned to ten characters; for example 20000 becomes five spaces followed
  // by "20000".
  std::string limit = std::to_string(pitch.ValueBudget);
  if (limit.size() < 10) limit.insert(0, 10 - limit.size(), ' ');
  SetText(kLimitEdit, limit);
  ShowAutomatic();
}

// Auto work pitch disables the typed pitch and enables its limit and minimum. A linked move pitch
// disables the typed move pitch and enables the ratio.
void PitchDialog::ShowAutomatic() {
  const bool autoWork = pitch_.AutoPitch == 1, autoMove = pitch_.MovePitchLinked == 1;
  SetChecked(kAutoWorkBox, autoWork);
  SetChecked(kAutoMoveBox, autoMove);
  SetEnabled(kWorkPitchEdit, !autoWork);
  SetEnabled(kLimitEdit, autoWork);
  SetEnabled(kMinimumEdit, autoWork);
  SetEnabled(kMovePitchEdit, !autoMove);
  SetEnabled(kRatioEdit, autoMove);
  // The note is only in the Japanese texts.
  SetText(kWorkPitchNote, autoWork && !english_ ? kProvisional : "");
  // The move pitch is provisional only when it follows a work pitch that is itself chosen
  // automatically.
  SetText(kMovePitchNote, autoWork && autoMove && !english_ ? kProvisional : "");
}

// Reads the texts as they stand, not the stored settings; for example a work pitch of 0.5 and a
// ratio of 2 show a move pitch of 1.0.
void PitchDialog::LinkMovePitch() {
  SetText(kMovePitchEdit, PitchText(ReadDialogNumber(TextOf(kWorkPitchEdit)) *
                                    ReadDialogNumber(TextOf(kRatioEdit))));
}

// Typing in the move pitch edit itself changes nothing else; only the work pitch and the ratio
// drive it, and only while it is linked.
void PitchDialog::Edited(int32_t id) {
  if ((id == kWorkPitchEdit || id == kRatioEdit) && pitch_.MovePitchLinked == 1) LinkMovePitch();
}

int32_t PitchDialog::Command(int32_t id) {
  switch (id) {
    case kIdCancel:
      return 0;
    case kAutoWorkBox:
      // The ticks are the live choice: a Cancel keeps them.
      pitch_.AutoPitch = pitch_.AutoPitch == 1 ? 0 : 1;
      ShowAutomatic();
      return kDialogStays;
    case kAutoMoveBox:
      pitch_.MovePitchLinked = pitch_.MovePitchLinked == 1 ? 0 : 1;
      ShowAutomatic();
      // Ticking the link at once replaces the typed move pitch with the product.
      if (pitch_.MovePitchLinked == 1) LinkMovePitch();
      return kDialogStays;
    case kIdOk:
      break;
    default:
      return kDialogStays;
  }
  // The limit is read from the edit's first 24 characters.
  const int32_t limit = ConvertInteger(TextOf(kLimitEdit).substr(0, 24));
  const double work = ReadDialogNumber(TextOf(kWorkPitchEdit));
  const double minimum = ReadDialogNumber(TextOf(kMinimumEdit));
  const double move = ReadDialogNumber(TextOf(kMovePitchEdit));
  // A pitch too large to hold is no pitch either: no grid could be built at it.
  if (!(work > 0.0 && std::isfinite(work)) || !(move > 0.0 && std::isfinite(move))) {
    Tell(english_ ? "The pitch is 0.0 or less." : "ピッチが0.0以下になっています。",
         english_ ? "Warning" : "警告");
    return kDialogStays;
  }
  // No limit (or a negative one) is the settings' default, as when read.
  pitch_.ValueBudget = limit > 0 ? static_cast<uint32_t>(limit) : 20000;
  pitch_.WorkPitchSetting = work;
  pitch_.MinimumPitch = minimum;
  pitch_.MovePitch = move;
  // A ratio of 0 or less, or one too large to hold, is 1 as when read.
  const double typed = ReadDialogNumber(TextOf(kRatioEdit));
  // A ratio that is zero, negative, NaN or beyond float range becomes 0 here and then 1.0; any
  // other ratio is kept at single precision.
  const double ratio =
      typed > 0.0 && typed <= std::numeric_limits<float>::max() ? AsFloat(typed) : 0.0;
  pitch_.MovePitchFactor = ratio > 0.0 ? ratio : 1.0;
  return 1;
}

ExpandRateDialog::ExpandRateDialog(double& rate, bool english) : rate_(rate) {
  SetTitle(english ? "Expand Rate" : "拡大／縮小率の設定");
  Add(1198, kStatic, 0, 0, 0, "拡大／縮小率：", "Expand Rate :", english);
  Add(kRateEdit, kEdit, 0, 0, 1, "", "", english);
  AddOkCancel(1, "OK", "OK", CancelText(english), english);
  SetText(kRateEdit, FormatDialogNumber(rate, 4, 2));
}

// The rate is read, unchecked, only on OK; Cancel leaves it as it was.
int32_t ExpandRateDialog::Command(int32_t id) {
  if (id == kIdCancel) return 0;
  if (id != kIdOk) return kDialogStays;
  rate_ = ReadDialogNumber(TextOf(kRateEdit));
  return 1;
}

// live_ points at eight settings flags in the order of kConditionBoxes; working_ holds their
// copies until OK.
InitialConditionDialog::InitialConditionDialog(Settings& settings, bool english)
    : live_{&settings.SavePlacement, &settings.ViewP,         &settings.ViewT,
            &settings.SaveWorkColor, &settings.SaveToolColor, &settings.SaveMachineColor,
            &settings.SaveLineColor, &settings.SaveBackground} {
  SetTitle(english ? "Initial Condition" : "起動時の状態設定");
  Add(1200, kGroup, 0, 0, 0, "起動時のウィンドウの状態", "Window", english);
  Add(209, kCheckBox, 1200, 0, 0, "前回のウィンドウ位置とサイズを反映", "Position and Size",
      english);
  Add(210, kCheckBox, 1200, 1, 0, "コマンドメニューを表示", "Command Menu", english);
  Add(213, kCheckBox, 1200, 2, 0, "工具表示ダイアログを表示", "Tool Dialog", english);
  Add(1201, kGroup, 0, 1, 0, "色設定の保存", "Save Color", english);
  Add(211, kCheckBox, 1201, 0, 0, "被切削材関連色", "Work Color", english);
  Add(214, kCheckBox, 1201, 1, 0, "工具関連色", "Tool Color", english);
  Add(216, kCheckBox, 1201, 2, 0, "機械関連色", "Machine Color", english);
  Add(215, kCheckBox, 1201, 3, 0, "線表示関連色", "Line Color", english);
  Add(212, kCheckBox, 1201, 4, 0, "背景色", "Background", english);
  AddOkCancel(2, "OK", "OK", CancelText(english), english);
  for (size_t i = 0; i < live_.size(); ++i) {
    working_[i] = *live_[i];
    SetChecked(kConditionBoxes[i], working_[i] != 0);
  }
}

int32_t InitialConditionDialog::Command(int32_t id) {
  if (id == kIdCancel) return 0;
  // Only the flag whose box was clicked flips; a box click then reaches the OK test below, which
  // no box id passes, so the dialog stays.
  for (size_t i = 0; i < kConditionBoxes.size(); ++i) {
    if (id != kConditionBoxes[i]) continue;
    working_[i] ^= 1;
    SetChecked(id, working_[i] != 0);
  }
  if (id != kIdOk) return kDialogStays;
  // All eight flags are written back together, and only on OK.
  for (size_t i = 0; i < live_.size(); ++i) *live_[i] = working_[i];
  return 1;
}

// Switches 1 to 9 each get a box, three to a row; for example switch 5 is box 1173 at row 1,
// column 1. Element 0 has no box; it is copied in and out unchanged.
BlockSkipDialog::BlockSkipDialog(std::array<uint8_t, 10>& switches, uint8_t& any, bool english)
    : switches_(switches), any_(any), working_(switches) {
  SetTitle(english ? "Optional Block Skip" : "オプショナルブロックスキップ");
  for (int32_t i = 1; i <= 9; ++i) {
    const std::string label = i == 1 ? "/ or /1" : "/" + std::to_string(i);
    Add(kFirstSkipBox - 1 + i, kCheckBox, 0, (i - 1) / 3, (i - 1) % 3, label, label, english);
    SetChecked(kFirstSkipBox - 1 + i, working_[static_cast<size_t>(i)] != 0);
  }
  AddOkCancel(3, "OK", "OK", CancelText(english), english);
}

int32_t BlockSkipDialog::Command(int32_t id) {
  if (id == kIdCancel) return 0;
  if (id >= kFirstSkipBox && id < kFirstSkipBox + 9) {
    uint8_t& on = working_[static_cast<size_t>(id - kFirstSkipBox + 1)];
    on = on != 0 ? 0 : 1;
    SetChecked(id, on != 0);
  }
  if (id != kIdOk) return kDialogStays;
  switches_ = working_;
  // any_ becomes 1 when at least one of switches 1 to 9 is on; element 0 is not counted.
  any_ = 0;
  for (size_t i = 1; i <= 9; ++i)
    if (switches_[i] != 0) any_ = 1;
  return 1;
}

ResizeWorkDialog::ResizeWorkDialog(int32_t& followResize, int32_t& followMove, bool english)
    : followResize_(followResize),
      followMove_(followMove),
      resize_(followResize),
      move_(followMove) {
  SetTitle(english ? "Resize Work by Resizing Window" : "画面サイズ変更/移動時の設定");
  Add(123, kGroup, 0, 0, 0, "画面サイズ変更時の被切削材描画サイズ調整", "Auto Resize Work",
      english, 2);
  Add(kAutoResizeYes, kRadio, 123, 0, 0, "する", "Yes", english);
  Add(kAutoResizeNo, kRadio, 123, 0, 1, "しない", "No", english);
  // These two group titles have no English text.
  Add(125, kGroup, 0, 1, 0, "画面サイズ変更時の他パネルの移動", "", english, 2);
  Add(kResizeYes, kRadio, 125, 0, 0, "する", "Yes", english);
  Add(kResizeNo, kRadio, 125, 0, 1, "しない", "No", english);
  Add(129, kGroup, 0, 2, 0, "画面移動時の他パネルの移動", "", english, 2);
  Add(kMoveYes, kRadio, 129, 0, 0, "する", "Yes", english);
  Add(kMoveNo, kRadio, 129, 0, 1, "しない", "No", english);
  AddOkCancel(3, "OK", "OK", CancelText(english), english);
  Tick();
}

// autoResizeButton_ only records which of the first pair was clicked and is never written back.
// Clicking any radio in the other two groups clears it, and both of the first pair then show
// unticked.
void ResizeWorkDialog::Tick() {
  SetChecked(kAutoResizeYes, autoResizeButton_ == kAutoResizeYes);
  SetChecked(kAutoResizeNo, autoResizeButton_ == kAutoResizeNo);
  SetChecked(kResizeYes, resize_ == 1);
  SetChecked(kResizeNo, resize_ != 1);
  SetChecked(kMoveYes, move_ == 1);
  SetChecked(kMoveNo, move_ != 1);
}

int32_t ResizeWorkDialog::Command(int32_t id) {
  switch (id) {
    case kIdCancel:
      return 0;
    case kIdOk:
      // Only the two panel settings are stored; the auto-resize choice is not.
      followResize_ = resize_;
      followMove_ = move_;
      return 1;
    case kAutoResizeYes:
    case kAutoResizeNo:
      autoResizeButton_ = id;
      break;
    case kResizeYes:
    case kResizeNo:
      resize_ = id == kResizeYes ? 1 : 0;
      autoResizeButton_ = 0;
      break;
    case kMoveYes:
    case kMoveNo:
      move_ = id == kMoveYes ? 1 : 0;
      autoResizeButton_ = 0;
      break;
    default:
      break;
  }
  Tick();
  return kDialogStays;
}

ToolParameterDialog::ToolParameterDialog(ToolTraceSettings& trace, bool english)
    : trace_(trace) {
  SetTitle(english ? "Tool Parameter" : "各パラメータの設定");
  // Parameter i gets label 1216 + i and edit 129 + i on row i; for example GrinderDepth, i = 2,
  // uses label 1218 and edit 131.
  const std::array<double*, 8> values = TraceValues(trace);
  for (int32_t i = 0; i < 8; ++i) {
    const ParameterText& t = kParameterTexts[static_cast<size_t>(i)];
    Add(kFirstParameterLabel + i, kStatic, 0, i, 0, t.Japanese, t.English, english);
    Add(kFirstParameterEdit + i, kEdit, 0, i, 1, "", "", english);
    SetText(kFirstParameterEdit + i, FormatDialogNumber(*values[static_cast<size_t>(i)], 4, 2));
  }
  AddOkCancel(8, "OK", "OK", CancelText(english), english);
}

int32_t ToolParameterDialog::Command(int32_t id) {
  if (id == kIdCancel) return 0;
  if (id != kIdOk) return kDialogStays;
  const std::array<double*, 8> values = TraceValues(trace_);
  for (int32_t i = 0; i < 8; ++i)
    *values[static_cast<size_t>(i)] = AsFloat(ReadDialogNumber(TextOf(kFirstParameterEdit + i)));
  return 1;
}

}  // namespace vestan
