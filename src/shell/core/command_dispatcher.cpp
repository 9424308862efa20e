#include "shell/core/command_dispatcher.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

#include "foundation/path_text.h"
#include "model/stock.h"
#include "modelfiles/dme_file.h"
#include "shell/core/desktop_rules.h"
#include "shell/core/run_control.h"
#include "simulation/session_files.h"
#include "simulation/session_tools.h"

namespace vestan {

namespace {

using enum CommandId;

// The dialogs whose work is theirs alone: the dispatcher opens them and
// redraws after OK.
constexpr CommandId kDialogCommands[] = {
    kColourSettings, kExpandRate, kOpenInEditor, kDiscoloration,
    kRadiusOffsets, kLengthOffsets, kOptionalBlockSkip, kWorkCoordinates,
    kCuttingInterferenceCheck, kDisplayControl, kLoadVice, kWorkState, kMovieSettings,
    kMachineInterferenceCheck, kVersion, kResizeWork, kToolParameter, kPitch, kControlPoint,
    kInitialCondition};

// The commands that take a file name, which clear the path preset when done.
constexpr CommandId kFileCommands[] = {kSelectNcProgram, kSelectNcAndFitStock, kLoadToolTable,
                                       kLoadController,  kLoadMachine,         kLoadWork,
                                       kSaveWork,        kBasicModel,          kSaveImage,
                                       kLoadVice};

bool IsOneOf(CommandId id, std::span<const CommandId> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::filesystem::file_time_type FileTimeOf(const std::string& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(ToNativePath(path), ec);
  return ec ? std::filesystem::file_time_type{} : time;
}

// The commands that change what a run reads: refused while one is going.
constexpr CommandId kRunDataCommands[] = {
    kSelectNcProgram, kSelectNcAndFitStock, kVerifyReport, kLoadToolTable, kLoadController,
    kLoadMachine, kLoadWork, kSaveWork, kTwoPointStock, kOffsetWork, kPaintAll, kPeelPaint,
    kPeelPen, kRotateWork, kMoveWork, kBasicModel, kDifferencePaint, kCylinderStock,
    kToolCentreNormal, kToolCentreType1, kToolCentreType2, kLoadVice, kWorkState, kXyzCut,
    kOriginBoxStock, kMachineInterferenceCheck,
    // These write what the run thread holds (the workpiece's tags, the tool,
    // the positions, the offsets, the checks and skip levels it reads): the
    // menus grey them during a run, and a macro meets the same refusal.
    kColouringMode, kPitch, kWorkCoordinates, kRadiusOffsets, kLengthOffsets, kControlPoint,
    kCuttingInterferenceCheck, kOptionalBlockSkip, kInitialCondition, kToolParameter,
    kExpandRate, kResizeWork};

}  // namespace

CommandDispatcher::CommandDispatcher(Session& session, ShellState& shell, DialogPort& dialogs)
    : s_(session), shell_(shell), dialogs_(dialogs) {}

bool CommandDispatcher::Automated() const {
  return Automation.load() != 0 || s_.CommandLine.batchMode.load() != 0;
}

DocumentContext CommandDispatcher::Context() {
  return DocumentContext{s_, shell_, dialogs_, Compression, Automated()};
}

bool CommandDispatcher::RunBusy() const {
  return run_ != nullptr ? run_->RunBusy() : s_.Control.CuttingMode.load() != kCuttingIdle;
}

MenuCheckFacts CommandDispatcher::CheckFacts() const {
  MenuCheckFacts f;
  f.PathDisplay = s_.Display.PathDisplay.load();
  f.PathWithoutRotary = s_.Display.PathDisplay2.load();
  f.PathPoints = s_.Defs.Settings.ConstructionPoint;
  f.CoordinateAxes = s_.Defs.Settings.BasicAxis;
  f.Perspective = s_.View.Perspective;
  f.CommandMenuShown = Toggles.CommandMenuShown;
  f.ToolDialogShown = Toggles.ToolDialogShown;
  f.ToolTipControlMode = s_.Defs.Controller.ToolCenterControl[0];
  f.StopOption = s_.Defs.Controller.StopOption;
  f.RotaryRealCutting = s_.Defs.Settings.RealRotation;
  f.RapidRealCutting = s_.Defs.Settings.RealRapid;
  return f;
}

void CommandDispatcher::UpdateChecks() {
  UpdateMenuChecks(shell_.Menu, CheckFacts());
  s_.Shell.RequestShellUpdate(ShellUpdate::kMenuChecks);
}

int64_t CommandDispatcher::Execute(CommandId id, int64_t lParam) {
  if (Ending.load() != 0) {
    s_.Shell.Log("Command " + std::to_string(CommandNumber(id)) +
                 " refused: the program is ending.");
    return kCommandNotDone;
  }
  if (IsOneOf(id, kRunDataCommands) && RunBusy()) {
    s_.Shell.Log("Command " + std::to_string(CommandNumber(id)) + " refused: a run is going.");
    return kCommandNotDone;
  }
  int64_t result = kCommandUnknown;
  DocumentContext context = Context();
  bool ncErrors = false;
  switch (id) {
    case kSelectNcProgram:
    case kSelectNcAndFitStock:
      NcErrorReported.store(0);
      result = SelectNcProgram(context, id == kSelectNcAndFitStock, ncErrors);
      if (context.ProgramSelected) ncFileTime_ = FileTimeOf(s_.Defs.Paths.NcProgram);
      if (result == kCommandNotDone) break;
      // A program only selected opens in the editor when the user asks so;
      // one with a workpiece fitted to it does not.
      if (id == kSelectNcProgram && s_.CommandLine.batchMode.load() == 0 &&
          s_.Defs.Settings.Editor.SelectOpen != 0)
        dialogs_.Open(kOpenInEditor);
      break;
    case kVerifyReport:
      NcErrorReported.store(0);
      if (shell_.NcSelected == 0) {
        s_.Shell.Log("The data check needs a selected NC program.");
        result = kCommandNotDone;
        break;
      }
      result = WriteProgramVerifyReport(context, lParam != 0 ? 1 : 0, ncErrors);
      break;
    case kRealCutting:
    case kSkipCutting:
    case kCutShowResult:
      result = RunCommand(id);
      break;
    case kPathDisplay:
    case kPathWithoutRotary:
      result = TogglePath(id);
      break;
    case kLoadToolTable:
    case kLoadController:
    case kLoadMachine:
      result = ReadDefinitionFileCommand(context, id);
      break;
    case kLoadWork:
      result = LoadWorkpiece(context);
      break;
    case kSaveWork:
      result = SaveWorkpiece(context);
      break;
    case kTwoPointStock:
      result = DefineStockWorkpiece(context, StockShape::kTwoPointBox);
      break;
    case kPaintAll:
    case kPeelPaint:
      result = PaintWholeWorkpiece(context, id == kPaintAll);
      break;
    case kPeelPen:
      result = PeelPen(context, lParam);
      break;
    case kRotateWork:
      result = RotateWorkpiece(context);
      break;
    case kMoveWork:
      result = MoveWorkpiece(context);
      break;
    case kOffsetWork:
      result = OffsetWorkpiece(context);
      break;
    case kXyzCut:
      result = XyzCutWorkpiece(context);
      break;
    case kBasicModel:
      result = LoadBasicModel(context);
      break;
    case kNonStop:
    case kStopAtM00:
    case kStopAtM01:
    case kSingleBlock:
    case kStopAtPosition:
      s_.Defs.Controller.StopOption = StopOptionOfCommand(id);
      s_.Shell.RequestShellUpdate(ShellUpdate::kStatusLabels);
      UpdateChecks();
      result = kCommandDone;
      break;
    case kSaveImage:
      result = SaveViewImageCommand();
      break;
    case kDifferencePaint:
      result = PaintDifference(context);
      break;
    case kCylinderStock:
      result = DefineStockWorkpiece(context, StockShape::kCylinder);
      break;
    case kToolCentreNormal:
    case kToolCentreType1:
    case kToolCentreType2: {
      // The mode in force and the one each run starts again from.
      std::array<int32_t, 2>& mode = s_.Defs.Controller.ToolCenterControl;
      mode[0] = mode[1] = ToolCentreModeOfCommand(id);
      UpdateSessionPosition(s_);
      s_.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
      UpdateChecks();
      s_.Shell.RequestRedraw();
      result = kCommandDone;
      break;
    }
    case kOriginBoxStock:
      result = DefineStockWorkpiece(context, StockShape::kOriginBox);
      break;
    case kExit:
      if (Exit) Exit();
      result = Exit ? kCommandDone : kCommandNotDone;
      break;
    case kHelp:
      result = s_.Shell.OpenWithDesktop(s_.Defs.Paths.HelpFile) ? kCommandDone : kCommandNotDone;
      break;
    case kHomePage:
      result = s_.Shell.OpenWithDesktop(kProductHomePage) ? kCommandDone : kCommandNotDone;
      break;
    default:
      if (IsOneOf(id, kDialogCommands)) {
        result = dialogs_.Open(id) ? kCommandDone : kCommandNotDone;
        if (result == kCommandDone) AfterDialog(id, context);
      } else if (IsModifierPluginCommand(id)) {
        // The modifier plug-ins' items act in the plug-ins alone.
        result = kCommandNotDone;
      } else if (const int32_t slot = SimPluginSlotOfCommand(id); slot >= 0) {
        s_.Shell.Log("No simulation plug-in takes menu item " + std::to_string(slot) + ".");
        result = kCommandNotDone;
      } else {
        result = ToggleCommand(id);
        if (result == kCommandUnknown) result = WindowCommand(id);
      }
      break;
  }
  if (ncErrors) NcErrorReported.store(1);
  if (IsOneOf(id, kFileCommands)) shell_.PathPreset = 0;
  return result;
}

void CommandDispatcher::AfterDialog(CommandId id, DocumentContext& context) {
  switch (id) {
    case kPitch:
      // A new pitch reaches a workpiece only when it is defined again; with
      // none the tool is set up at it now.
      if (s_.Work.WorkPresent != 0) {
        TellUser(context,
                 s_.App.EnglishMode != 0 ? "Work pitch is reflected, When redefining work."
                                         : "被切削材の精度は、再定義時に反映されます。",
                 std::string(kProductCaption));
      } else {
        ApplyToolChange(s_, s_.Nc.Modal.Tools.CurrentToolNumber, s_.Defs.Settings.Pitch.WorkPitch);
      }
      s_.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
      break;
    case kWorkCoordinates:
      // The work coordinates moved the program's origin.
      UpdateSessionPosition(s_);
      s_.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
      break;
    case kCuttingInterferenceCheck:
      s_.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
      break;
    default:
      break;
  }
  s_.Shell.RequestRedraw();
}

int64_t CommandDispatcher::RunCommand(CommandId id) {
  const char* refusal = nullptr;
  if (run_ == nullptr) {
    refusal = "no run control";
  } else if (shell_.NcSelected == 0) {
    refusal = "no NC program selected";
  }
  if (refusal != nullptr) {
    s_.Shell.Log("Run command " + std::to_string(CommandNumber(id)) + " refused: " + refusal +
                 ".");
    return kCommandNotDone;
  }
  run_->RunCommand(CuttingModeOfCommand(id));
  return kCommandDone;
}

int64_t CommandDispatcher::TogglePath(CommandId id) {
  std::atomic<int32_t>& flag =
      id == kPathDisplay ? s_.Display.PathDisplay : s_.Display.PathDisplay2;
  flag.store(flag.load() != 0 ? 0 : 1);
  const bool running = RunBusy();
  // During a run the path is drawn again only from the program that was
  // selected, not from one changed on disk since.
  if (!running || FileTimeOf(s_.Defs.Paths.NcProgram) == ncFileTime_) {
    s_.Display.RequestRebuild(id == kPathDisplay ? kListPath : kListPath2);
  }
  Toggles.PathShift = ShiftHeld && ShiftHeld() ? 1 : 0;
  s_.Shell.RequestRedraw();
  UpdateChecks();
  return kCommandDone;
}

int64_t CommandDispatcher::SaveViewImageCommand() {
  std::string path = ImageFile;
  if (shell_.PathPreset == 0 && !Automated() &&
      !dialogs_.SelectFile(FileDialogKind::kImage, true, path))
    return kCommandNotDone;
  if (path.empty()) return kCommandNotDone;
  if (!HasFileEnding(path, ".PNG")) path += ".PNG";
  if (!SaveImage) {
    s_.Shell.Log("The view cannot be saved as an image here: " + path);
    return kCommandNotDone;
  }
  ImageFile = path;
  return SaveImage(path) == 1 ? kCommandDone : kCommandNotDone;
}

int64_t CommandDispatcher::ToggleCommand(CommandId id) {
  Settings& settings = s_.Defs.Settings;
  const bool running = RunBusy();
  switch (id) {
    case kSounds:
      settings.SoundOn = settings.SoundOn != 0 ? 0 : 1;
      if (settings.SoundOn == 0) s_.Shell.StopSound();
      else if (SoundsOn) SoundsOn();
      return kCommandDone;
    case kPathPoints:
      if (running) return kCommandNotDone;
      settings.ConstructionPoint = settings.ConstructionPoint != 0 ? 0 : 1;
      s_.Display.RequestRebuild(std::array<DisplayList, 2>{kListPath, kListPath2});
      break;
    case kCoordinateAxes:
      // The axes list is only called or not: nothing to build again.
      settings.BasicAxis = settings.BasicAxis != 0 ? 0 : 1;
      break;
    case kColouringMode:
      settings.MeshMode = (settings.MeshMode + 1) % 6;
      // The point views (2-5) are drawn again for their own mode; the block
      // lists only for the solid and outline modes, whose look differs.
      if (settings.MeshMode <= 1) s_.Display.RequestRebuild(kWorkpieceStyle);
      break;
    case kWorkDisplayFlag:
      Toggles.WorkDisplayFlag = Toggles.WorkDisplayFlag != 0 ? 0 : 1;
      break;
    case kPerspective:
      s_.View.Perspective = s_.View.Perspective != 0 ? 0 : 1;
      break;
    case kRotaryRealCutting:
      settings.RealRotation = settings.RealRotation != 0 ? 0 : 1;
      break;
    case kRapidRealCutting:
      settings.RealRapid = settings.RealRapid != 0 ? 0 : 1;
      break;
    case kPluginToolData:
      if (Toggles.PluginToolData == 0) {
        s_.Shell.Log("No tool plug-in gives tool data.");
        return kCommandNotDone;
      }
      Toggles.PluginToolData = 0;
      ReadToolTableInto(s_);
      shell_.PathPreset = 0;
      s_.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
      break;
    default:
      return kCommandUnknown;
  }
  s_.Shell.RequestRedraw();
  UpdateChecks();
  return kCommandDone;
}

int64_t CommandDispatcher::WindowCommand(CommandId id) {
  Settings& settings = s_.Defs.Settings;
  switch (id) {
    case kCommandMenuWindow:
      Toggles.CommandMenuShown = Toggles.CommandMenuShown != 0 ? 0 : 1;
      settings.ViewP = Toggles.CommandMenuShown;
      break;
    case kToolListWindow:
      Toggles.ToolDialogShown = Toggles.ToolDialogShown != 0 ? 0 : 1;
      settings.ViewT = Toggles.ToolDialogShown;
      break;
    case kCloseToolList:
      Toggles.ToolDialogShown = 0;
      settings.ViewT = 0;
      break;
    default: {
      const int32_t mode = MouseModeOfCommand(id);
      if (mode == 0) return kCommandUnknown;
      Toggles.MouseMode = mode;
      if (id == kMouseSideSet) Toggles.MouseSide = 1;
      if (id == kMouseSideCleared) Toggles.MouseSide = 0;
      if (id != kMouseRotate && id != kMouseMode14) {
        if (PickModeChosen) PickModeChosen();
        s_.Shell.RequestShellUpdate(ShellUpdate::kBlockPane);
      }
      return kCommandDone;
    }
  }
  UpdateChecks();
  return kCommandDone;
}

}  // namespace vestan
