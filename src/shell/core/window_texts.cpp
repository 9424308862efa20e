/*
 * Builds the main window's title and the texts of the status bar's parts from plain fact records.
 * The records are filled from the session with TitleFactsOf and StatusFactsOf, and the caller adds
 * what the session does not hold. UpdateWindowTitle and UpdateStatusBar then assemble the strings,
 * each text in English or Japanese by EnglishMode. UpdateStatusBar also clears the macro's
 * one-shot flags once it has shown them. ResetDifferencePaint frees the difference-painting models
 * and hands back the warning text for the caller to show.
 */
#include "shell/core/window_texts.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "model/dexel_model.h"
#include "shell/core/language_text.h"

namespace vestan {

namespace {

// A path's file name with its extension; both separators count.
std::string FileNameOf(std::string_view path) {
  // Both separators are searched together, so "C:\a/b\tools.tbl" and "a/tools.tbl" both give
  // "tools.tbl"; a path with no separator is returned whole.
  const size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A path's file name without folder and extension.
std::string BareNameOf(std::string_view path) {
  std::string name = FileNameOf(path);
  const size_t dot = name.find_last_of('.');
  // The dot > 0 test keeps a name that only starts with a dot, such as ".cfg", whole instead of
  // emptying it; "tools.tbl" becomes "tools".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

char CheckLetter(int32_t position, int32_t value) {
  // Rows by position, columns by value 0..3; other values give "S".
  static constexpr char kLetters[4][4] = {
      {'N', 'Y', 'S', 'S'},  // INTERFERENCE
      {'N', 'O', 'C', 'Y'},  // ARBOR CHECK
      {'N', 'O', 'Y', 'S'},  // HEIGHT CHECK
      {'N', 'O', 'Y', 'S'},  // CHIP-W CHECK
  };
  // Position must lie in 0..3, which CheckLetters always passes; only the value is range-tested,
  // so 5 or -1 gives 'S'.
  return value >= 0 && value <= 3 ? kLetters[position][value] : 'S';
}

}  // namespace

std::array<int32_t, 7> StatusPartEdges(int32_t clientWidth, int32_t part1Edge) {
  // Example: width 903 and part 1's edge 100 leave 803, so edge k is 100 + round(k*100.375): 200,
  // 301, 401 … 803 for k = 7.
  const double left = static_cast<double>(clientWidth) - part1Edge;
  std::array<int32_t, 7> edges{};
  for (int32_t k = 1; k <= 7; ++k)
    edges[static_cast<size_t>(k - 1)] = part1Edge + static_cast<int32_t>(std::lround(k * left / 8.0));
  return edges;
}

std::string CheckLetters(const std::array<int32_t, 4>& checks) {
  std::string letters;
  // The letters follow the Checks order: interference, arbor, height and chip width, as in "NYNN".
  for (int32_t i = 0; i < 4; ++i) letters += CheckLetter(i, checks[static_cast<size_t>(i)]);
  return letters;
}

std::optional<std::string> UpdateWindowTitle(const TitleFacts& f) {
  const bool busy = f.CuttingMode >= 1 || f.ProgressActive != 0;
  // Returning nothing leaves the old title up; while not suspended the title is rebuilt even
  // during a run.
  if (f.DisplaySuspended != 0 && busy) return std::nullopt;
  const int32_t en = f.EnglishMode;
  // The result reads like "Mill - a.nc/w.stl(tools,ctrl,mach) - Cutting : Real:5Check-NNNN", where
  // the check text follows with no separator.
  std::string title = f.MachineName + " - ";
  title += f.NcProgram.empty() ? std::string(InLanguage(en, "Not Selected", "NCデータ未選択"))
                               : FileNameOf(f.NcProgram);
  if (!f.WorkFile.empty()) title += "/" + FileNameOf(f.WorkFile);
  title += "(" + BareNameOf(f.ToolTable) + "," + BareNameOf(f.Controller) + "," +
           BareNameOf(f.Machine) + ")";
  // Cutting modes 1 to 3 outrank the progress label: while cutting, the label is not shown.
  if (f.CuttingMode >= 1) {
    title += " - ";
    if (f.CuttingMode == 1) {
      title += std::string(InLanguage(en, "Cutting : Real:", "加工 : 実切削:")) +
               std::to_string(f.SkipView);
    } else if (f.CuttingMode == 2) {
      title += std::string(InLanguage(en, "Cutting : Skip:", "加工 : スキップ:")) +
               std::to_string(f.SkipBlock);
    } else if (f.CuttingMode == 3) {
      title += InLanguage(en, "Cutting : Result", "加工 : 結果表示");
    }
  } else if (!f.ProgressLabel.empty()) {
    title += " - " + f.ProgressLabel;
  }
  title += std::string(InLanguage(en, "Check-", " 干渉チェック-")) + CheckLetters(f.Checks);
  return title;
}

std::string WorkCoordinateText(int32_t number, int32_t productCode, int32_t en) {
  char text[64];
  if (productCode != 0) {
    // With a non-zero product code the number is printed as it stands, including 0 or a negative
    // number.
    std::snprintf(text, sizeof text, en != 0 ? "Workpiece%d" : "座標系%d", number);
  } else if (number >= 1 && number <= 6) {
    // Numbers 1 to 6 map onto G54 to G59 (1 + 3 gives G54); 7 and above count from P1 (7 - 6).
    std::snprintf(text, sizeof text, en != 0 ? "Workpiece(G5%d)" : "座標系(G5%d)", number + 3);
  } else if (number >= 7) {
    std::snprintf(text, sizeof text, en != 0 ? "Workpiece(P%d)" : "座標系(P%d)", number - 6);
  } else {
    // 0, and a negative number no offset memory holds.
    return std::string(InLanguage(en, "No Workpiece", "座標系なし"));
  }
  return text;
}

std::string MachiningModeText(const StatusFacts& f) {
  const int32_t en = f.EnglishMode;
  // The checks run in a fixed order: tool centre control, then work plane, OSP angle correction,
  // coordinate rotation, polar, cylindrical, and else normal. Only the first that is set is named.
  if (f.ToolCentreType == 1) {
    return std::string(f.Siemens != 0 ? InLanguage(en, "TCL(AXIS-ROT)", "先端点制御(AXIS-ROT)")
                                      : InLanguage(en, "TCL TYPE1", "先端点制御タイプ1"));
  }
  if (f.ToolCentreType == 2) {
    if (f.Siemens == 0) return std::string(InLanguage(en, "TCL TYPE2", "先端点制御タイプ2"));
    switch (f.OrientationForm) {
      // Euler has the same text in both languages.
      case 1: return "TCL(EULER)";
      case 2:
        return std::string(InLanguage(en, "TCL(RPY)", "先端点制御(RPY)"));
      case 3:
        return std::string(InLanguage(en, "TCL(RPY2)", "先端点制御(RPY2)"));
      default:
        return std::string(InLanguage(en, "TCL(VECTOR)", "先端点制御(VECTOR)"));
    }
  }
  if (f.WorkPlane != 0) return std::string(InLanguage(en, "Work Plane", "傾斜面加工"));
  if (f.Osp != 0 && f.AngleCorrection != 0) {
    std::string text(InLanguage(en, "Angle Hosei", "旋回補正"));
    if (f.CoordinateRotation != 0) text += InLanguage(en, "(Rot)", "(回転)");
    return text;
  }
  if (f.CoordinateRotation != 0) {
    // Japanese has a separate OSP wording, while English uses one text for all controllers; the
    // same split applies to polar below.
    return std::string(en != 0 ? "Coordinate Rotation" : (f.Osp != 0 ? "傾斜加工" : "3次元座標変換"));
  }
  if (f.Polar != 0) {
    return std::string(en != 0 ? "Polar Coordinate" : (f.Osp != 0 ? "座標変換(G137)" : "極座標補間"));
  }
  if (f.Cylindrical != 0) {
    // The sign of the plane code is dropped, so both 18 and -18 select Z-C; any other plane gives
    // C-Z.
    const bool zc = (f.PlaneCode < 0 ? -f.PlaneCode : f.PlaneCode) == 18;
    if (en != 0) return zc ? "Cylindrical(Z-C)" : "Cylindrical(C-Z)";
    if (f.Osp != 0) return zc ? "側面創成加工(内面選択)" : "側面創成加工(外面選択)";
    return zc ? "円筒補間(ZC)" : "円筒補間(CZ)";
  }
  return std::string(InLanguage(en, "Normal", "通常加工モード"));
}

StatusBarTexts UpdateStatusBar(const StatusFacts& f, MacroStatus& macro) {
  const int32_t en = f.EnglishMode;
  StatusBarTexts parts;
  // Parts 3 and 4 are filled only while held at a stop. An offset alarm outranks an interference
  // reason, which outranks the plain STOP text.
  if (f.HeldAtStop != 0) {
    if (f.RadiusOffsetAlarm != 0) {
      parts[3] = "OFFSET ALARM";
    } else if (!f.InterferenceStopText.empty()) {
      parts[3] = f.InterferenceStopText;
    } else {
      parts[3] = InLanguage(en, "STOP", "停止");
    }
    if (f.StopBlinkOn != 0) parts[4] = "G or ESC";
  }
  // A running macro is shown on every call. A broken or completed one is shown once and its flag
  // is cleared only when shown, so while the display is suspended the flag waits for the next
  // visible update.
  if (macro.Running != 0) {
    parts[9] = std::string(InLanguage(en, "Runnning MAC:", "マクロ実行中:")) + macro.Name;
  } else if (macro.Broken != 0 && f.DisplaySuspended == 0) {
    parts[9] = std::string(InLanguage(en, "Break Macro:", "マクロ中断:")) + macro.Name;
    macro.Broken = 0;
  } else if (macro.Completed != 0 && f.DisplaySuspended == 0) {
    parts[9] = InLanguage(en, "Complete Macro", "マクロ正常終了");
    macro.Completed = 0;
  }
  parts[7] = std::string(InLanguage(en, "Basic:", "基準:")) +
             (f.BasicModelTitle.empty() ? std::string("NONE") : f.BasicModelTitle);
  // Mode 1 appends " + -", mode 2 " +", and 3 or above " -"; 0 and negative modes add nothing.
  if (f.DifferencePaintMode == 1) {
    parts[7] += " + -";
  } else if (f.DifferencePaintMode == 2) {
    parts[7] += " +";
  } else if (f.DifferencePaintMode >= 3) {
    parts[7] += " -";
  }
  // Example: flags {1,1,0}, layout 0 and perspective on give "Disp[◎ ". With flag 0 off, the
  // opening is "|" whatever flag 1 holds.
  const char* open = f.DisplayFlags[0] == 0 ? "|" : (f.DisplayFlags[1] != 0 ? "[" : " ");
  const char* close = f.ViewLayout == 1 ? "|" : (f.DisplayFlags[2] != 0 ? "]" : " ");
  parts[8] =
      std::string(InLanguage(en, "Disp", "描画")) + open + (f.Perspective != 0 ? "◎" : "○") + close;
  parts[5] = WorkCoordinateText(f.WorkCoordinate, f.ProductCode, en);
  parts[6] = MachiningModeText(f);
  return parts;
}

TitleFacts TitleFactsOf(const WindowRecords& s) {
  TitleFacts f;
  f.EnglishMode = s.App.EnglishMode;
  f.MachineName = s.Defs.Machine.Name;
  f.NcProgram = s.Defs.Paths.NcProgram;
  // The workpiece is the run's while it goes.
  f.WorkFileRead = s.Control.Records.MayUse();
  // The check on MayUse comes first, so s.Work is dereferenced only when the run is not holding
  // the records; otherwise WorkFile stays empty.
  if (f.WorkFileRead && s.Work->WorkPresent != 0 && s.Work->FromFile != 0)
    f.WorkFile = s.Defs.Paths.WorkLoad;
  f.ToolTable = s.Defs.Paths.ToolTable;
  f.Controller = s.Defs.Paths.Controller;
  f.Machine = s.Defs.Paths.Machine;
  // CuttingMode is read atomically because the run thread can change it; DisplaySuspended and
  // ProgressActive stay 0 for the caller to fill.
  f.CuttingMode = s.Control.CuttingMode.load();
  f.SkipView = s.Defs.Settings.SkipView;
  f.SkipBlock = s.Defs.Settings.SkipBlock;
  f.ProgressLabel = s.Progress.TitleLabel;
  f.Checks = {s.Defs.Checks.Interference, s.Defs.Checks.ArborCheck, s.Defs.Checks.HeightCheck,
              s.Defs.Checks.ChipWidthCheck};
  return f;
}

StatusFacts StatusFactsOf(const WindowRecords& s, const FrameModalStates& m) {
  StatusFacts f;
  const ControllerDefinition& c = s.Defs.Controller;
  f.EnglishMode = s.App.EnglishMode;
  f.HeldAtStop = m.HeldAtStop;
  f.BasicModelTitle = s.Defs.Paths.BasicModelTitle;
  f.Perspective = s.View.Perspective;
  f.ProductCode = c.productCode;
  f.WorkCoordinate = m.SelectedWorkOffset;
  // Angle-based tool axis maps to type 1 and vector to type 2; any other mode gives 0, so
  // MachiningModeText moves on to the later checks.
  f.ToolCentreType = m.ToolAxisMode == kToolAxisAngles ? 1 : (m.ToolAxisMode == kToolAxisVector ? 2 : 0);
  f.Siemens = c.isSiemens;
  f.Osp = IsOspDialect(c) ? 1 : 0;
  f.OrientationForm = m.OrientationConvention;
  f.WorkPlane = m.TiltedPlaneActive;
  f.AngleCorrection = m.OspPlaneRotation;
  f.CoordinateRotation = m.CoordinateRotation;
  f.Polar = m.Polar;
  f.Cylindrical = m.Cylindrical;
  f.PlaneCode = m.PlaneCode;
  return f;
}

std::string ResetDifferencePaint(WorkDocument& work, Definitions& defs, int32_t englishMode,
                                 int32_t& differencePaintMode, bool warn) {
  // Each model is freed only if allocated, so a repeated reset or one with no basic model does no
  // harm.
  if (work.DifferenceModel.Allocated()) FreeDexelModel(work.DifferenceModel);
  if (work.BasicModel.Allocated()) FreeDexelModel(work.BasicModel);
  work.BasicModelLoaded = 0;
  defs.Difference.BuiltArea = 0;
  differencePaintMode = 0;
  std::string warning;
  // The warning is built before the paths are cleared but does not depend on them; with warn false
  // the empty string tells the caller to show nothing.
  if (warn) {
    warning =
        std::string(InLanguage(englishMode,
                               "When you use function of [Paint Difference]. Please respecify "
                               "Basic Model.",
                               "差分塗り機能使用時は、基準形状を再指定して下さい。"));
  }
  defs.Paths.BasicModel.clear();
  defs.Paths.BasicModelTitle.clear();
  return warning;
}

}  // namespace vestan
