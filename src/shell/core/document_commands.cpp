#include "shell/core/document_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "foundation/path_text.h"
#include "definitions/machine_definition_file.h"
#include "machine/model_placement.h"
#include "machine/part_models.h"
#include "display/work_extents.h"
#include "machine/composed_work_frame.h"
#include "model/difference_painting.h"
#include "model/model_flag_passes.h"
#include "model/model_clipping.h"
#include "model/model_history.h"
#include "model/model_offset.h"
#include "model/stock.h"
#include "model/work_pitch.h"
#include "modelfiles/dme_file.h"
#include "modelfiles/model_file_commands.h"
#include "modelfiles/placement_matrix_file.h"
#include "platform/profile_file.h"
#include "shell/core/file_dialog_rules.h"
#include "shell/core/window_texts.h"
#include "simulation/interference_messages.h"
#include "simulation/module_links.h"
#include "simulation/verify_report.h"

namespace vestan {

namespace {

std::string Say(const DocumentContext& c, std::string_view english, std::string_view japanese) {
  return std::string(c.Workpiece.App.EnglishMode != 0 ? english : japanese);
}

}  // namespace

void TellUser(DocumentContext& c, const std::string& text, const std::string& caption) {
  if (c.Automated) {
    c.Workpiece.Shell.Log(text.empty() ? caption : text + " - " + caption);
    return;
  }
  HostMessage message;
  message.Caption = caption.empty() ? std::string(kProductCaption) : caption;
  message.Text = text;
  message.Topmost = true;
  c.Workpiece.Shell.ShowMessage(message);
}

void NoteFacetsComing(ShellState& shell, int32_t englishMode) {
  shell.ViewNote = englishMode != 0 ? "Generating Facets" : "描画データ作成中";
  shell.ReadyAfterPaint = 1;
}

bool NoteViewPainted(ShellState& shell) {
  if (shell.ReadyAfterPaint == 0) return false;
  shell.ReadyAfterPaint = 0;
  shell.ViewNote = "Ready";
  return true;
}

namespace {

// A yes/no question; under automation nobody is asked: the answer is no and
// the log says what was not asked.
bool AskYes(DocumentContext& c, const std::string& text, const std::string& caption) {
  if (c.Automated) {
    c.Workpiece.Shell.Log(text + " - " + caption + " (not asked: no)");
    return false;
  }
  HostMessage message;
  message.Caption = caption;
  message.Text = text;
  message.Buttons = MessageButtons::kYesNo;
  message.Icon = MessageIcon::kQuestion;
  message.Topmost = true;
  message.UnattendedAnswer = MessageAnswer::kNo;
  return c.Workpiece.Shell.ShowMessage(message) == MessageAnswer::kYes;
}

// The file a file command works on: the path already in place when it is
// preset or the automation runs, else the dialog's choice (false: cancelled).
bool ChooseFile(DocumentContext& c, FileDialogKind kind, bool save, std::string& path) {
  if (c.Shell.PathPreset != 0 || c.Automated) return true;
  return c.Dialogs.SelectFile(kind, save, path);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(ToNativePath(path), ec);
}

// Finds the file as named (a relative name against folder); when it is only
// in the program's own folder, the user may take that one. Empty when it is
// taken from nowhere; a file found nowhere is reported with caption, or
// logged as "<path> - <log text>" under automation.
std::string FindNamedFile(DocumentContext& c, const std::string& name, const std::string& folder,
                          const std::string& caption, const std::string& logText) {
  const std::string path = PathFrom(folder, name);
  if (FileExists(path)) return path;
  const std::string beside = JoinPath(c.Workpiece.Defs.Paths.ProgramFolder, FileNamePart(name));
  if (!c.Workpiece.Defs.Paths.ProgramFolder.empty() && FileExists(beside)) {
    if (AskYes(c, beside,
               Say(c, "Is the one of the program side folder acceptable?",
                   "プログラム側ディレクトリのものでもよいですか？")))
      return beside;
    return {};
  }
  if (c.Automated) {
    c.Workpiece.Shell.Log(path + logText);
    // A person at the window sees it too; the automation does not wait.
    HostMessage note;
    note.Caption = caption;
    note.Text = path;
    note.Topmost = true;
    c.Workpiece.Shell.ShowNote(note);
  } else {
    TellUser(c, path, caption);
  }
  return {};
}

// Drops the difference painting's basic model and greys its command.
void ForgetDifferencePainting(DocumentContext& c) {
  ResetDifferencePaint(*c.Workpiece.Work, c.Workpiece.Defs, c.Workpiece.App.EnglishMode,
                       c.Shell.DifferencePaintMode, false);
  EnableRunMenuItems(c.Shell.Menu, c.Workpiece.Work->WorkPresent != 0, false);
}

// The workpiece changed as a whole: its bounds, its display and the menus
// that need it.
void WorkpieceChanged(DocumentContext& c) {
  WorkpieceSteps& w = c.Workpiece;
  DexelModel& model = w.Work->Workpiece();
  ComputeMaterialBounds(model, model.MinCorner(), model.MaxCorner());
  MarkWholeGridChanged(model);
  EnableRunMenuItems(c.Shell.Menu, w.Work->WorkPresent != 0, !w.Defs.Paths.BasicModel.empty());
  w.Display.RequestViewCentre();
  w.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
  w.Shell.RequestRedraw();
}

void FreeWorkpiece(WorkDocument& work) {
  FreeDexelModel(work.Workpiece());
  work.Workpiece().CountX = 0;
  work.WorkPresent = 0;
}

// A new model takes one history slot per undo step.
int32_t HistorySlots(const Settings& settings) { return std::max(1, settings.UndoDepth); }

bool NeedWorkpiece(DocumentContext& c) {
  if (c.Workpiece.Work->WorkPresent != 0 && c.Workpiece.Work->Workpiece().Allocated()) return true;
  c.Workpiece.Shell.Log("No workpiece: the command needs one.");
  return false;
}

void ShowBuildFailure(DocumentContext& c) { TellUser(c, "Memory over!", "Data size error"); }

// Takes a model just made or loaded as the workpiece: the current tool set
// up at its pitch, the work offset composed, the control point placed.
void TakeNewWorkpiece(DocumentContext& c) {
  WorkpieceSteps& w = c.Workpiece;
  w.Work->WorkPresent = 1;
  w.Steps.SetUpToolOnNewGrid(w.Defs.Settings.Pitch.WorkPitch);
  w.Steps.ComposeOffsetAndPosition();
  // The control point stands on the bounds just found.
  WorkpieceChanged(c);
  PlaceControlPoint(c);
}

// The new stock's placement: turned with the table when the work frame is
// rotated and the stock asks for it.
void PlaceNewStock(DexelModel& model, const Definitions& defs, const WorkOffsetFrame& frame,
                   const WorkOffsetValues& origin, bool turned) {
  if (!turned || frame.FrameRotated == 0) return;
  ComputeModelPlacementMatrix(model, defs.Kinematics, defs.Controller, origin);
  model.Placed = 1;
}

bool BuildCylinderWorkpiece(DocumentContext& c, const StockDefinition& stock) {
  WorkpieceSteps& w = c.Workpiece;
  const int32_t axis = std::clamp(stock.CylinderAxis, 0, 2);
  Vec3 base{stock.Cylinder[0], stock.Cylinder[1], stock.Cylinder[2]};
  double length = stock.Cylinder[3];
  // A negative length runs from the far end.
  if (length < 0.0) {
    base[static_cast<size_t>(axis)] += length;
    length = -length;
  }
  const double outer = stock.Cylinder[4] / 2.0, inner = stock.Cylinder[5] / 2.0;
  WorkExtent extent;
  for (size_t i = 0; i < 3; ++i) {
    const bool along = static_cast<int32_t>(i) == axis;
    extent.Min[i] = along ? base[i] : base[i] - outer;
    extent.Max[i] = along ? base[i] + length : base[i] + outer;
  }
  w.Steps.ComposeOffsetAndPosition();
  FreeWorkpiece(*w.Work);
  w.Work->FromFile = 0;
  ForgetDifferencePainting(c);
  ChooseWorkPitch(w.Defs.Settings.Pitch, extent);
  w.Work->Extent = extent;
  DexelModel& model = w.Work->Workpiece();
  model.SlotCount = HistorySlots(w.Defs.Settings);
  if (CreateCylinderModel(model, base, axis, length, outer, inner,
                          w.Defs.Settings.Pitch.WorkPitch) < 0) {
    ShowBuildFailure(c);
    return false;
  }
  // Turned only when its base point was typed in work coordinates.
  PlaceNewStock(w.Work->Workpiece(), w.Defs, w.Frame, w.Memory.Offsets.ActiveWorkOffset,
                w.Defs.Settings.InputInWork == 1);
  TakeNewWorkpiece(c);
  return true;
}

// The box of the origin definition: per axis from the work origin, placed by
// its reference side, widened by its two margins.
std::array<double, 6> OriginBox(const StockDefinition& stock, const WorkOffsetValues& origin) {
  std::array<double, 6> box{};
  for (size_t i = 0; i < 3; ++i) {
    const double size = stock.ReferenceSizes[3 * i];
    const double low = stock.ReferenceSizes[3 * i + 1], high = stock.ReferenceSizes[3 * i + 2];
    const int32_t side = stock.Reference[i];
    const double shift = side < 0 ? 0.0 : (side == 0 ? -size / 2.0 : -size);
    box[i] = origin[i] + shift - low;
    box[i + 3] = box[i] + low + size + high;
  }
  return box;
}

// A box's minimum lies below its maximum on every axis; else the user is
// told which axis is reversed.
bool BoxIsOrdered(DocumentContext& c, const std::array<double, 6>& box) {
  for (size_t i = 0; i < 3; ++i) {
    if (box[i] < box[i + 3]) continue;
    static constexpr const char* kJapanese[] = {"X値の最大最小が逆転しています",
                                                "Y値の最大最小が逆転しています",
                                                "Z値の最大最小が逆転しています"};
    const std::string english =
        std::string("The maximum and the minimum of ") + "XYZ"[i] + " value are reversed.";
    TellUser(c, Say(c, english, kJapanese[i]), "VESTAN9");
    return false;
  }
  return true;
}

bool BuildStock(DocumentContext& c, StockShape shape) {
  WorkpieceSteps& w = c.Workpiece;
  StockDefinition& stock = w.Defs.Settings.Stock;
  switch (shape) {
    case StockShape::kCylinder:
      return BuildCylinderWorkpiece(c, stock);
    case StockShape::kTwoPointBox:
      return BuildBoxWorkpiece(c, stock.Box, w.Defs.Settings.InputInWork == 1);
    case StockShape::kOriginBox: {
      ComposeWorkOffset(w.Memory.Offsets);
      const std::array<double, 6> box =
          OriginBox(w.Defs.Settings.Stock, w.Memory.Offsets.ActiveWorkOffset);
      if (!BuildBoxWorkpiece(c, box, true)) return false;
      // The two-point definition shows the box just made.
      stock.Box = box;
      return true;
    }
  }
  return false;
}

int32_t StlKindOfSave(int32_t saveKind) {
  switch (saveKind) {
    case kSaveStlBinary:
      return 1;
    case kSaveStlBinaryBigEndian:
      return 2;
    default:
      return 0;
  }
}

// The command line's options of its work file put into the load: its
// coordinates for any model file, its scale for an STL file (whose move
// follows the load). A move or scale given with another kind of file is
// logged as not applied.
ModelFileOptions CommandLineModelOptions(DocumentContext& c, const std::string& path, bool stl,
                                         ModelLoadSettings& load) {
  ModelFileOptions given = c.Workpiece.CommandLine.workFileOptions;
  ResolveControllerScale(given, c.Workpiece.Defs.Controller);
  if (given.CoordinateSystem >= 0) load.ImportChoice = given.CoordinateSystem;
  const bool placed =
      given.MoveOn != std::array<int32_t, 3>{} || given.ScaleOn != std::array<int32_t, 3>{};
  if (!stl) {
    if (placed)
      c.Workpiece.Shell.Log(path + ": the move and scale options are for STL files; not applied.");
    given.MoveOn = {};
    return given;
  }
  for (size_t i = 0; i < 3; ++i) {
    load.StlOptions.Scale[i] = given.ScaleOn[i];
    load.StlOptions.ScaleRate[i] = given.ScaleRate[i];
    load.StlOptions.ScaleCentre[i] = given.ScaleCentre[i];
  }
  return given;
}

// The coordinates a DME file is read in while the work frame is shifted
// or turned: the command line's choice once, in place of everything; else
// preset from the file's header letter (M machine, W and N work) and then
// asked (dialog 288 when "DME SELECT" is on). A header of another letter
// is neither preset nor asked. Returns the dialog to show, or 0.
int32_t DmeCoordinateQuestion(DocumentContext& c, const std::string& path,
                              const ModelFileOptions& given, ModelLoadSettings& load) {
  if (given.CoordinateSystem >= 0) {
    load.ImportChoice = given.CoordinateSystem;
    c.Workpiece.CommandLine.workFileOptions.CoordinateSystem = -1;
    return 0;
  }
  const int32_t variant = DmeHeaderVariant(path, c.Compression);
  if (variant == kDmeVariantNone) return 0;
  load.ImportChoice = variant == kDmeVariantMachine ? 0 : 1;
  return c.Workpiece.Defs.Settings.DmeSelect != 0 ? 288 : 0;
}

void ReportNcErrors(DocumentContext& c) {
  NcCheckSteps& checks = c.Checks;
  const bool toLog = c.Automated || checks.CommandLine.runMode.load() >= 4;
  if (toLog) checks.Shell.Log(checks.Paths.NcProgram);
  checks.Steps.ShowMessage(toLog ? 1 : 0, checks.Paths.NcProgram, 100 + checks.Modal->AlarmCode);
}

}  // namespace

int64_t SelectNcProgram(DocumentContext& c, bool defineWork, bool& ncErrors) {
  WorkpieceSteps& w = c.Workpiece;
  DefinitionFilePaths& paths = c.Program.Paths;
  std::string name = paths.NcProgram;
  // The program selected before stays whole when this one is not taken:
  // a drop or the automation put the new name in its place.
  const auto keepSelected = [&] {
    paths.NcProgram = c.Shell.NcSelected != 0 ? c.Shell.SelectedNcProgram : std::string();
    return kCommandNotDone;
  };
  if (!ChooseFile(c, FileDialogKind::kNcProgram, false, name)) return keepSelected();
  const std::string folder = paths.NcFolder.empty() ? paths.CurrentFolder : paths.NcFolder;
  const std::string path =
      FindNamedFile(c, name, folder, Say(c, "The NC data does not exist.", "NCデータが存在しません"),
                    Say(c, " - The NC data does not exist.", " - NCデータが存在しません"));
  if (path.empty()) return keepSelected();

  paths.NcProgram = path;
  c.Shell.SelectedNcProgram = path;
  c.Program.Steps.Take(path);
  w.Display.PathDisplay.store(0);
  w.Display.PathDisplay2.store(0);
  EnableNcMenuItems(c.Shell.Menu, true);
  c.Shell.PathPreset = 0;
  c.Shell.NcSelected = 1;
  c.ProgramSelected = true;
  w.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
  w.Shell.RequestShellUpdate(ShellUpdate::kNcInfo);
  c.Program.Steps.Load();
  if (!defineWork) return kCommandDone;

  if (w.Work->WorkPresent != 0 &&
      !AskYes(c, Say(c, "Do you update the work?", "被切削材を更新してよいですね？"), "VESTAN9"))
    return kCommandDone;
  NcCheckResults results;
  int32_t checked = kCheckDone;
  if (c.KeptCheck == nullptr) {
    checked = c.Checks.Steps.Check(kCheckData, results);
  } else if (ControlPointMayStay(w.Defs.Settings)) {
    // The report that may follow takes this check when the run starts where it did.
    checked = c.Checks.Steps.CheckToKeep(results, *c.KeptCheck);
  } else {
    // The stock moves the control point, so the report checks from there:
    // the fit asks only for the cutting extents, and the report's check is
    // the job's one data check. A program that cuts nothing is fitted to
    // all its moves, which only a full check gives.
    checked = c.Checks.Steps.Check(kCheckMinMax, results);
    if (checked == kCheckDone && c.Checks.Modal->AlarmCode == kAlarmNone &&
        !results.CuttingMachine.HoldsPoints())
      checked = c.Checks.Steps.Check(kCheckData, results);
  }
  if (checked != kCheckDone) return kCommandDone;
  if (c.Checks.Modal->AlarmCode != kAlarmNone) {
    ncErrors = true;
    ReportNcErrors(c);
    return kCommandNcErrors;
  }
  std::array<double, 6> box{};
  if (!BoxAroundProgram(results, w.Defs.Settings, box)) {
    TellUser(c, paths.NcProgram,
             Say(c, "The NC data has no moves: no workpiece is fitted to it.",
                 "NCデータに移動がないため被切削材を定義できません"));
    return kCommandDone;
  }
  if (box[5] <= box[2]) {
    TellUser(c, paths.NcProgram,
             Say(c, "The cutting moves lie at one height: no workpiece is fitted to them.",
                 "切削移動が同じ高さにあるため被切削材を定義できません"));
    return kCommandDone;
  }
  if (box[3] <= box[0] || box[4] <= box[1]) {
    TellUser(c, paths.NcProgram,
             Say(c, "The cutting moves have no width in X or Y (a single plunge): no workpiece "
                    "is fitted to them.",
                 "切削移動にXまたはYの幅がないため被切削材を定義できません"));
    return kCommandDone;
  }
  // The program stays selected when the box cannot be built (the message
  // says why): the old workpiece is gone, and none stands in its place, as
  // when the program gives no box at all.
  BuildBoxWorkpiece(c, box, true);
  return kCommandDone;
}

bool BoxAroundProgram(const NcCheckResults& r, const Settings& settings,
                      std::array<double, 6>& box) {
  // The box spans the cutting points (the tool tip after each cutting move).
  const bool cutting = r.CuttingMachine.HoldsPoints();
  const CheckExtents& extent = cutting ? r.CuttingMachine : r.Machine;
  if (!extent.HoldsPoints()) return false;
  for (size_t i = 0; i < 2; ++i) {
    box[i] = extent.Min[i] - settings.WorkMargin[i];
    box[i + 3] = extent.Max[i] + settings.WorkMargin[i];
  }
  if (cutting) {
    box[2] = extent.Min[2];
    box[5] = extent.Max[2];
    // Cuts that all end at one height (a pocket at one depth) leave no
    // height: the box then reaches up to where those cuts began.
    if (box[5] <= box[2]) box[5] = std::max(box[5], r.CuttingSpan.Max[2]);
  } else {
    box[5] = extent.Min[2] - 5.0;
    box[2] = box[5] - 10.0;
  }
  return true;
}

bool BuildBoxWorkpiece(DocumentContext& c, const std::array<double, 6>& box, bool turned) {
  WorkpieceSteps& w = c.Workpiece;
  w.Steps.ComposeOffsetAndPosition();
  FreeWorkpiece(*w.Work);
  w.Work->FromFile = 0;
  ForgetDifferencePainting(c);
  WorkExtent extent{{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
  ChooseWorkPitch(w.Defs.Settings.Pitch, extent);
  w.Work->Extent = extent;
  DexelModel& model = w.Work->Workpiece();
  model.SlotCount = HistorySlots(w.Defs.Settings);
  // A pitch beyond the box's size would hold it in one grid point: the
  // stock would be a sliver, not the box.
  const double pitch = w.Defs.Settings.Pitch.WorkPitch;
  for (size_t i = 0; i < 3; ++i) {
    if (box[i + 3] - box[i] >= pitch) continue;
    char text[160];
    std::snprintf(text, sizeof text,
                  "The work pitch %g is larger than the stock's %c size %g: no stock is built.",
                  pitch, "XYZ"[i], box[i + 3] - box[i]);
    char japanese[160];
    std::snprintf(japanese, sizeof japanese,
                  "ピッチ %g が被切削材の %c 寸法 %g より大きいため被切削材を定義できません", pitch,
                  "XYZ"[i], box[i + 3] - box[i]);
    TellUser(c, "", Say(c, text, japanese));
    EnableRunMenuItems(c.Shell.Menu, false, false);
    return false;
  }
  if (CreateBoxModel(model, box, pitch) < 0) {
    ShowBuildFailure(c);
    EnableRunMenuItems(c.Shell.Menu, false, false);
    return false;
  }
  PlaceNewStock(w.Work->Workpiece(), w.Defs, w.Frame, w.Memory.Offsets.ActiveWorkOffset, turned);
  TakeNewWorkpiece(c);
  return true;
}

void WriteSettingsValue(Host& host, const std::string& path, std::string_view section,
                        std::string_view key, std::string_view value) {
  ProfileFile profile;
  if (LoadProfileFile(path, profile) == kProfileUnreadable) return;
  // A value the file already holds is not written again: an unattended run
  // leaves its settings file (perhaps in a folder it may not write) as it was.
  const std::string before = profile.Content();
  if (!profile.SetString(section, key, value) || profile.Content() == before) return;
  std::string error;
  if (SaveProfileFile(path, profile, &error) < 0) host.Log(path + ": " + error);
}

bool ControlPointMayStay(const Settings& settings) {
  if (settings.NewControlPoint == 1) return true;
  if (settings.NewControlPoint != 2 || settings.ControlPointMachine != 0) return false;
  for (size_t i = 0; i < 3; ++i)
    if (settings.SpecifiedPoint[i] != settings.ControlPoint[i]) return false;
  return true;
}

void PlaceControlPoint(DocumentContext& c) {
  WorkpieceSteps& w = c.Workpiece;
  Settings& settings = w.Defs.Settings;
  const DexelModel& model = w.Work->Workpiece();
  const WorkOffsetValues& offset = w.Memory.Offsets.ActiveWorkOffset;
  // The workpiece's corners in program coordinates; the tool stands its
  // length above the top.
  const Vec3 low{model.MinCorner()[0] - offset[0], model.MinCorner()[1] - offset[1], 0.0};
  const double top = model.MaxCorner()[2] - offset[2] + w.Position->ToolLength;
  std::array<double, 5>& point = settings.ControlPoint;
  const char* word = "BOX-TOP";
  switch (settings.NewControlPoint) {
    case 1:
      word = "CURRENT";
      point[2] = std::max(point[2], top);
      break;
    case 2:
      word = "SPECIFY";
      for (size_t i = 0; i < 3; ++i) point[i] = settings.SpecifiedPoint[i];
      break;
    default:
      point[0] = low[0];
      point[1] = low[1];
      point[2] = top;
      break;
  }
  settings.ControlPointMachine = 0;
  for (size_t i = 0; i < 5; ++i) w.Position->ProgramPosition[i] = point[i];
  w.PositionChanged();
  WriteSettingsValue(w.Shell, w.Defs.Paths.SettingsFile, "Define", "NEW CONTROL POINT", word);
}

int64_t WriteProgramVerifyReport(DocumentContext& c, int32_t noOpen, bool& ncErrors) {
  NcCheckSteps& checks = c.Checks;
  NcCheckResults results;
  const bool kept = c.KeptCheck != nullptr && checks.Steps.TakeKept(*c.KeptCheck, results, c.LastRun);
  if (!kept && checks.Steps.CheckAfterRun(kCheckData, results, c.LastRun) != kCheckDone)
    return kCommandNotDone;
  if (checks.Modal->AlarmCode != kAlarmNone) {
    ncErrors = true;
    ReportNcErrors(c);
    return kCommandNcErrors;
  }
  return checks.Steps.WriteReport(results, noOpen) == kVerifyWritten ? kCommandDone : kCommandNotDone;
}

int64_t ReadDefinitionFileCommand(DocumentContext& c, CommandId command) {
  DefinitionFileReads& files = c.Files;
  DefinitionFilePaths& paths = files.Paths;
  std::string* name = command == CommandId::kLoadToolTable    ? &paths.ToolTable
                      : command == CommandId::kLoadController ? &paths.Controller
                                                              : &paths.Machine;
  const FileDialogKind kind = command == CommandId::kLoadToolTable    ? FileDialogKind::kToolTable
                              : command == CommandId::kLoadController ? FileDialogKind::kController
                                                                      : FileDialogKind::kMachine;
  std::string chosen = *name;
  if (!ChooseFile(c, kind, false, chosen)) return kCommandNotDone;
  *name = chosen;
  c.Shell.PathPreset = 0;
  int32_t state = kFileRead;
  if (command == CommandId::kLoadToolTable) {
    state = files.Steps.ReadToolTable();
  } else {
    files.Shell.RequestShellUpdate(ShellUpdate::kStopViewTimer);
    state = files.Steps.ReadController();
    if (command == CommandId::kLoadController) {
      files.Shell.RequestShellUpdate(ShellUpdate::kNameBrush);
      files.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
    }
    const int32_t machine = files.Steps.ReadMachine(command == CommandId::kLoadMachine ? 1 : 0);
    if (command == CommandId::kLoadMachine) state = machine;
    files.Steps.ReadToolTable();
  }
  files.PositionChanged();
  files.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
  files.Shell.RequestShellUpdate(ShellUpdate::kInfoPane);
  files.Shell.RequestRedraw();
  return state == kFileRead ? kCommandDone : kCommandNotDone;
}

int64_t LoadWorkpiece(DocumentContext& c) {
  WorkpieceSteps& w = c.Workpiece;
  DefinitionFilePaths& paths = w.Defs.Paths;
  std::string name = paths.WorkLoad;
  // A stock given on the command line without a file is built, not read.
  const int32_t stockKind = w.CommandLine.stockShapeKind.load();
  if (c.Automated && name.empty() && stockKind >= 1 && stockKind <= 3) {
    c.Shell.PathPreset = 0;
    const StockShape shape = stockKind == 1   ? StockShape::kTwoPointBox
                             : stockKind == 2 ? StockShape::kOriginBox
                                              : StockShape::kCylinder;
    if (shape == StockShape::kTwoPointBox && !BoxIsOrdered(c, w.Defs.Settings.Stock.Box))
      return kCommandNotDone;
    return BuildStock(c, shape) ? kCommandDone : kCommandNotDone;
  }
  WorkLoadOptions& options = c.Shell.WorkLoad;
  // The command line's options belong to the file it named, not to one
  // picked in the dialog.
  const bool fromDialog = c.Shell.PathPreset == 0 && !c.Automated;
  const bool chosen = !fromDialog || c.Dialogs.SelectWorkFile(name, options);
  c.Shell.PathPreset = 0;
  // The rotate request lasts one load.
  struct RotateRequestEnds {
    WorkLoadOptions& Options;
    ~RotateRequestEnds() { Options.Rotate = 0; }
  } rotateEnds{options};
  if (!chosen) return kCommandNotDone;
  // A DME or DMF file's grid is read as it was saved: a turn asked for it
  // is refused, never left out unsaid.
  if (options.Rotate != 0 && !WorkFileTurns(name)) {
    TellUser(c,
             Say(c,
                 "A DME or DMF file is read as it was saved and cannot be turned as it is "
                 "loaded: load it, then turn it with Work > Rotate.",
                 "DME・DMFファイルは保存された向きで読み込まれ、読み込み時に振ることはできません。"
                 "読み込んだ後、被切削材の回転で振ってください。"),
             Say(c, "Rotary Method", "振り指定"));
    return kCommandNotDone;
  }
  if (options.Reverse != 0 && !c.Dialogs.EditReverse(options)) {
    options.Reverse = 0;
    return kCommandNotDone;
  }
  if (options.Rotate != 0) {
    if (!c.Dialogs.EditRotaryCentre(options)) return kCommandNotDone;
    GetAxisSinCos(options.RotaryAngle, 1, options.RotarySin, options.RotaryCos);
  }
  const std::string folder = paths.WorkModelFolder.empty() ? paths.CurrentFolder : paths.WorkModelFolder;
  const std::string path = FindNamedFile(
      c, name, folder, Say(c, "The Work data does not exist.", "被切削材データが存在しません"),
      Say(c, " - The Work data does not exist.", " - 被切削材データが存在しません"));
  if (path.empty()) return kCommandNotDone;

  ModelLoadSettings load = ModelLoadSettingsFrom(w.Defs.Settings, w.Defs.Settings.Pitch.WorkPitch);
  // A file of a load module's format is the module's surface, laid on the
  // grid as an STL file's is.
  LoadModule* module = ChooseLoadModule(w.Modules, path);
  const bool stl = module != nullptr || HasFileEnding(path, ".STL");
  ModelFileOptions given;
  if (!fromDialog && w.CommandLine.workLoadRequested.load() != 0)
    given = CommandLineModelOptions(c, path, stl, load);
  // The read settings of the file's kind; a DMF or DME file is asked about
  // only while the work frame is shifted or turned.
  const Settings& settings = w.Defs.Settings;
  const bool shifted = w.Frame.FrameOffset != 0 || w.Frame.FrameRotated != 0;
  int32_t readDialog = 0;
  if (stl) {
    if (settings.StlSelect != 0 && module == nullptr) readDialog = 282;
  } else if (HasFileEnding(path, ".DMF") || HasFileEnding(path, ".DMFZ")) {
    if (settings.DmfSelect != 0 && shifted) readDialog = 288;
  } else if (shifted) {
    readDialog = DmeCoordinateQuestion(c, path, given, load);
  }
  if (readDialog != 0 && !c.Dialogs.EditModelRead(readDialog, load)) return kCommandNotDone;
  if (options.Rotate != 0) {
    // The STL reader turns every point it reads; the model files keep their
    // own placement.
    if (stl) {
      load.StlOptions.Turn = {
          1,
          {options.RotaryCentre[0], options.RotaryCentre[1], options.RotaryCentre[2]},
          std::clamp(options.RotaryAxis, 0, 2),
          options.RotaryCos,
          options.RotarySin};
    } else {
      w.Shell.Log(path + ": the turn of a load is for STL files; not applied.");
    }
  }

  // Read beside the old workpiece, which stays when the file cannot be had.
  w.Progress.Label = Say(c, "Reading WORK", "WORK読み込み中");
  DexelModel loaded;
  loaded.SlotCount = HistorySlots(w.Defs.Settings);
  ModelFileOutcome outcome;
  if (module != nullptr) {
    std::string why;
    const std::optional<std::vector<ModuleFacet>> surface = module->ReadWork(path, why);
    outcome = surface ? OpenSurfaceModel(loaded, *surface, path, load, w.Frame, c.Compression,
                                         &w.Progress)
                      : ModelFileOutcome{kModelBadGrid, path, "Data error", why};
  } else {
    outcome = OpenWorkModelFile(loaded, path, load, w.Frame, c.Compression, &w.Progress);
  }
  if (outcome.Result != kModelOk || !loaded.Allocated()) {
    FreeDexelModel(loaded);
    if (!outcome.Reason.empty()) w.Shell.Log(path + ": not loaded, " + outcome.Reason + ".");
    TellUser(c, outcome.Text.empty() ? path : outcome.Text,
             outcome.Caption.empty() ? std::string("Data error") : outcome.Caption);
    return kCommandNotDone;
  }
  ForgetDifferencePainting(c);
  FreeWorkpiece(*w.Work);
  std::swap(w.Work->Workpiece(), loaded);
  w.Work->FromFile = 1;
  paths.WorkLoad = path;
  if (stl) {
    Vec3 move{};
    for (size_t i = 0; i < 3; ++i)
      if (given.MoveOn[i] != 0 && std::isfinite(given.Move[i])) move[i] = given.Move[i];
    if (move != Vec3{}) {
      TranslateModel(w.Work->Workpiece(), move);
      w.Work->Workpiece().Placed = 1;
    }
  }
  // The file's grid sets the pitch the workpiece is cut at.
  PitchSettings& pitch = w.Defs.Settings.Pitch;
  pitch.WorkPitch = w.Work->Workpiece().Pitch;
  if (pitch.MovePitchLinked == 1) pitch.MovePitch = pitch.MovePitchFactor * pitch.WorkPitch;
  TakeNewWorkpiece(c);
  w.Work->Extent = {w.Work->Workpiece().MinCorner(), w.Work->Workpiece().MaxCorner()};
  w.Shell.Log(Say(c, "Read End", "WORK読み込み完了") + ": " + path);
  NoteFacetsComing(c.Shell, w.App.EnglishMode);
  return kCommandDone;
}

int64_t SaveWorkpiece(DocumentContext& c) {
  WorkpieceSteps& w = c.Workpiece;
  DefinitionFilePaths& paths = w.Defs.Paths;
  std::string name = paths.WorkSave.empty() ? paths.WorkLoad : paths.WorkSave;
  const bool chosen = ChooseFile(c, FileDialogKind::kWork, true, name);
  c.Shell.PathPreset = 0;
  if (!chosen || name.empty()) return kCommandNotDone;
  if (!NeedWorkpiece(c)) return kCommandNotDone;
  const std::string& folder = paths.WorkSaveFolder.empty() ? paths.WorkModelFolder : paths.WorkSaveFolder;
  const std::string path = HasFolderPart(name) || folder.empty() ? name : JoinPath(folder, name);
  const int32_t coordinates = w.CommandLine.saveCoordinates.load();
  const int32_t inWork = coordinates >= 0 ? coordinates : w.Defs.Settings.ExportInWork;
  const ModelFileOutcome outcome =
      SaveWorkModelFile(w.Work->Workpiece(), path, StlKindOfSave(w.CommandLine.saveKind.load()),
                        inWork, w.Frame, c.Compression, &w.Progress);
  if (outcome.Result != kSaveOk) {
    TellUser(c, outcome.Text.empty() ? path : outcome.Text,
             outcome.Caption.empty() ? std::string("Save error") : outcome.Caption);
    return kCommandNotDone;
  }
  paths.WorkSave = path;
  return kCommandDone;
}

int64_t DefineStockWorkpiece(DocumentContext& c, StockShape shape) {
  WorkpieceSteps& w = c.Workpiece;
  Settings& settings = w.Defs.Settings;
  const CommandId command = shape == StockShape::kOriginBox     ? CommandId::kOriginBoxStock
                            : shape == StockShape::kTwoPointBox ? CommandId::kTwoPointStock
                                                                : CommandId::kCylinderStock;
  if (!c.Dialogs.EditStock(command, settings.Stock, settings.NewControlPoint))
    return kCommandNotDone;
  if (shape == StockShape::kTwoPointBox && !BoxIsOrdered(c, settings.Stock.Box))
    return kCommandNotDone;
  return BuildStock(c, shape) ? kCommandDone : kCommandNotDone;
}

int64_t PaintWholeWorkpiece(DocumentContext& c, bool paint) {
  if (!NeedWorkpiece(c)) return kCommandNotDone;
  DexelModel& model = c.Workpiece.Work->Workpiece();
  if (paint) {
    SetDexelMarks(model);
  } else {
    ClearDexelMarks(model);
  }
  MarkWholeGridChanged(model);
  c.Workpiece.Shell.RequestRedraw();
  return kCommandDone;
}

int64_t PeelPen(DocumentContext& c, int64_t given) {
  if (!NeedWorkpiece(c)) return kCommandNotDone;
  PeelPenSelection pens;
  if (given == kPeelEveryPen) {
    pens.Result = kPeelEveryPen;
  } else if (given >= 1 && given <= 15) {
    pens.Pens[static_cast<size_t>(given - 1)] = 1;
  } else if (!c.Dialogs.ChoosePens(pens)) {
    return kCommandNotDone;
  }
  DexelModel& model = c.Workpiece.Work->Workpiece();
  if (pens.Result == kPeelEveryPen) {
    ClearAllDexelTags(model);
  } else {
    // Each ticked pen in turn.
    bool any = false;
    for (size_t i = 0; i < pens.Pens.size(); ++i) {
      if (pens.Pens[i] == 0) continue;
      ClearDexelTag(model, static_cast<int32_t>(i) + 1);
      any = true;
    }
    if (!any) return kCommandNotDone;
  }
  MarkWholeGridChanged(model);
  c.Workpiece.Shell.RequestRedraw();
  return kCommandDone;
}

int64_t DeleteWorkpiece(DocumentContext& c) {
  WorkpieceSteps& w = c.Workpiece;
  if (w.Work->WorkPresent == 0) return kCommandNotDone;
  FreeWorkpiece(*w.Work);
  ForgetDifferencePainting(c);
  // The deletion is done: a workpiece made later is cut again.
  w.Work->WorkState = kWorkAvailable;
  w.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
  w.Shell.RequestRedraw();
  return kCommandDone;
}

int64_t RotateWorkpiece(DocumentContext& c) {
  if (!NeedWorkpiece(c)) return kCommandNotDone;
  WorkpieceSteps& w = c.Workpiece;
  int32_t axis = w.CommandLine.rotateAxis;
  double angle = w.CommandLine.rotateAngle;
  if (!c.Dialogs.EditRotation(axis, angle) || axis < 0 || axis > 2 || !std::isfinite(angle))
    return kCommandNotDone;
  double sn = 0.0, cs = 1.0;
  GetAxisSinCos(angle, 1, sn, cs);
  // Images of X, Y and Z under the turn about the axis.
  Matrix3 turn{1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (axis == 0) turn = {1, 0, 0, 0, cs, sn, 0, -sn, cs};
  if (axis == 1) turn = {cs, 0, -sn, 0, 1, 0, sn, 0, cs};
  if (axis == 2) turn = {cs, sn, 0, -sn, cs, 0, 0, 0, 1};
  // In work coordinates the workpiece turns about the work origin, else
  // about the machine's.
  const Vec3 centre = w.Defs.Settings.RotationInWork != 0 ? w.Frame.Origin : Vec3{};
  DexelModel& model = w.Work->Workpiece();
  Placement& p = model.Placement;
  const Matrix3 turned = MultiplyMatrix3(PlacementMatrix(p), turn);
  const Vec3 moved = VectorAdd(MultiplyMatrixVector(turn, VectorSub({p[9], p[10], p[11]}, centre)),
                               centre);
  for (size_t i = 0; i < 9; ++i) p[i] = turned[i];
  for (size_t i = 0; i < 3; ++i) p[9 + i] = moved[i];
  NormalizePlacementMatrix(p, p);
  FinishModelPlacement(model);
  WriteMatrixDebug(p, w.Defs.Settings.CheckMatrix);
  ForgetDifferencePainting(c);
  WorkpieceChanged(c);
  return kCommandDone;
}

int64_t MoveWorkpiece(DocumentContext& c) {
  if (!NeedWorkpiece(c)) return kCommandNotDone;
  WorkpieceSteps& w = c.Workpiece;
  Vec3 amount = w.CommandLine.moveAmount;
  if (!c.Dialogs.EditMove(amount)) return kCommandNotDone;
  for (double v : amount)
    if (!std::isfinite(v)) return kCommandNotDone;
  DexelModel& model = w.Work->Workpiece();
  TranslateModel(model, amount);
  model.Placed = 1;
  w.Work->Extent.Min = VectorAdd(w.Work->Extent.Min, amount);
  w.Work->Extent.Max = VectorAdd(w.Work->Extent.Max, amount);
  WriteMatrixDebug(model.Placement, w.Defs.Settings.CheckMatrix);
  ForgetDifferencePainting(c);
  WorkpieceChanged(c);
  return kCommandDone;
}

ModelFileOutcome LoadBasicWorkFile(WorkDocument& work, const Settings& settings,
                                   const CommandLineRequest& commandLine,
                                   const WorkOffsetFrame& frame, ProgressState& progress,
                                   const std::string& name) {
  ModelLoadSettings load = ModelLoadSettingsFrom(settings, settings.Pitch.WorkPitch);
  // The coordinate system given with the basic model on the command line.
  if (commandLine.basicModelGiven.load() != 0)
    load.ImportOverride = commandLine.basicModelOptions.CoordinateSystem;
  return OpenBasicModelFile(work, name, load, frame, &progress);
}

int64_t LoadBasicModel(DocumentContext& c) {
  WorkpieceSteps& w = c.Workpiece;
  std::string name = w.Defs.Paths.BasicModel;
  const bool chosen = ChooseFile(c, FileDialogKind::kStl, false, name);
  c.Shell.PathPreset = 0;
  if (!chosen || name.empty() || !NeedWorkpiece(c)) return kCommandNotDone;
  const ModelFileOutcome outcome =
      LoadBasicWorkFile(*w.Work, w.Defs.Settings, w.CommandLine, w.Frame, w.Progress, name);
  if (w.Work->BasicModelLoaded == 0) {
    TellUser(c, outcome.Text.empty() ? name : outcome.Text,
             outcome.Caption.empty() ? std::string("Data error") : outcome.Caption);
    return kCommandNotDone;
  }
  w.Defs.Paths.BasicModel = name;
  w.Defs.Paths.BasicModelTitle = FileNamePart(name);
  EnableRunMenuItems(c.Shell.Menu, true, true);
  w.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
  return kCommandDone;
}

int64_t LoadViceModel(DocumentContext& c) {
  WorkpieceSteps& w = c.Workpiece;
  MachinePartModels& parts = c.Vice.Parts;
  std::string name = parts.ViceNames.empty() ? std::string() : parts.ViceNames.front();
  const bool chosen = ChooseFile(c, FileDialogKind::kVice, false, name);
  c.Shell.PathPreset = 0;
  if (!chosen || name.empty()) return kCommandNotDone;
  // An unreadable file is said as the machine definition's part files are.
  if (CheckFileReadable(name, w.Shell, w.App.EnglishMode) == 0) return kCommandNotDone;
  // Read aside first: a file that gives no facets (not an STL, empty, cut
  // short) leaves the vices the machine had.
  MachinePartModels chosenParts;
  chosenParts.ViceNames = {name};
  // The first vice offset places it.
  if (!parts.ViceOffsets.empty()) chosenParts.ViceOffsets = {parts.ViceOffsets.front()};
  auto read = std::make_unique<MachinePartMeshes>();
  LoadStructureMeshes(chosenParts, *read);
  if (read->Vices[0].FacetCount() == 0) {
    TellUser(c, name, "Data error");
    return kCommandNotDone;
  }
  parts.ViceNames = chosenParts.ViceNames;
  if (parts.ViceOffsets.size() > 1) parts.ViceOffsets.resize(1);
  parts.ViceKept = 1;
  FreeStructureMeshes(c.Vice.Meshes);
  c.Vice.Meshes.Vices[0] = std::move(read->Vices[0]);
  w.Display.RequestRebuild(kListVice);
  w.Shell.Log("Vice model: " + name + " (" + std::to_string(c.Vice.Meshes.Vices[0].FacetCount()) +
              " facets)");
  w.Shell.RequestShellUpdate(ShellUpdate::kInfoPane);
  w.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
  w.Shell.RequestRedraw();
  return kCommandDone;
}

int64_t PaintDifference(DocumentContext& c) {
  if (!NeedWorkpiece(c)) return kCommandNotDone;
  WorkpieceSteps& w = c.Workpiece;
  if (!c.Dialogs.EditDifference(w.Defs.Difference)) return kCommandNotDone;
  if (w.Work->BasicModelLoaded == 0) {
    if (w.Defs.Paths.BasicModel.empty()) {
      TellUser(c, "", Say(c, "No basic model is given.", "基準形状が指定されていません"));
      return kCommandNotDone;
    }
    c.Shell.PathPreset = 1;
    if (LoadBasicModel(c) != kCommandDone) return kCommandNotDone;
  }
  DexelModel& model = w.Work->Workpiece();
  w.Shell.SetStatusText(0, Say(c, "Backup(C-Key=UNDO)", "バックアップ中(C-Key=UNDO)"));
  PushModelHistory(model);
  const int result = PaintModelDifference(*w.Work, w.Defs.Difference, w.Progress);
  w.Shell.SetStatusText(0, "");
  if (result != kModelOk) return kCommandNotDone;
  c.Shell.DifferencePaintMode = 1;
  NoteFacetsComing(c.Shell, w.App.EnglishMode);
  MarkWholeGridChanged(model);
  w.Shell.RequestRedraw();
  return kCommandDone;
}

int64_t OffsetWorkpiece(DocumentContext& c) {
  if (!NeedWorkpiece(c)) return kCommandNotDone;
  WorkpieceSteps& w = c.Workpiece;
  int32_t direction = c.Shell.OffsetDirection;
  double value = w.Defs.Settings.OffsetValue;
  if (!c.Dialogs.EditOffset(direction, value)) return kCommandNotDone;
  c.Shell.OffsetDirection = direction;
  if (!std::isfinite(value)) return kCommandNotDone;
  w.Defs.Settings.OffsetValue = value;
  if (value == 0) return kCommandNotDone;
  // Built beside the workpiece, which stays when the grown grid cannot be had.
  DexelModel offset;
  const int result = MakeOffsetModel(w.Work->Workpiece(), direction, value, offset, w.Progress,
                                     OffsetPasses::kSwept, HistorySlots(w.Defs.Settings));
  if (result != kModelOk || !offset.Allocated()) {
    FreeDexelModel(offset);
    ShowBuildFailure(c);
    return kCommandNotDone;
  }
  ForgetDifferencePainting(c);
  FreeWorkpiece(*w.Work);
  std::swap(w.Work->Workpiece(), offset);
  w.Work->WorkPresent = 1;
  // The tool is set up again on the new grid.
  w.Steps.SetUpToolOnNewGrid(w.Defs.Settings.Pitch.WorkPitch);
  WorkpieceChanged(c);
  return kCommandDone;
}

int64_t XyzCutWorkpiece(DocumentContext& c) {
  if (!NeedWorkpiece(c)) return kCommandNotDone;
  WorkpieceSteps& w = c.Workpiece;
  DexelModel& model = w.Work->Workpiece();
  std::array<MaterialBox, 2> bounds;
  ComputeMaterialBounds(model, bounds[0].Min, bounds[0].Max);
  ComputeWorkExtents(model, w.Frame, bounds[1].Min, bounds[1].Max);
  const bool systemsDiffer = w.Frame.FrameOffset != 0 || w.Frame.FrameRotated != 0;
  XyzCutRange range;
  range.RemoveInside = c.Shell.XyzCutRemoveInside;
  int32_t system = w.Defs.Settings.InputInWork;
  if (!c.Dialogs.EditXyzCut(range, system, bounds, systemsDiffer)) return kCommandNotDone;
  c.Shell.XyzCutRemoveInside = range.RemoveInside;
  w.Defs.Settings.InputInWork = system;
  w.Shell.SetStatusText(0, Say(c, "Backup(C-Key=UNDO)", "バックアップ中(C-Key=UNDO)"));
  PushModelHistory(model);
  w.Shell.SetStatusText(0, "");
  ClipSettings clip;
  clip.RemoveInside = range.RemoveInside;
  clip.SlabFlags = range.SideFlags;
  clip.ModelRotated = ClassifyModelPlacement(model);
  clip.FrameRotated = GetRotaryOffsetFlags(w.Defs.Kinematics, w.Frame);
  ClipWorkModel(model, range.Min, range.Max, clip, system, w.Frame);
  ForgetDifferencePainting(c);
  ComputeMaterialBounds(model, model.MinCorner(), model.MaxCorner());
  MarkWholeGridChanged(model);
  w.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
  w.Shell.RequestRedraw();
  return kCommandDone;
}

}  // namespace vestan
