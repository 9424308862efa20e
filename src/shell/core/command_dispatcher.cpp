/*
 * Routes each menu, toolbar or macro command to the code that does its work and reports whether it
 * was done. Execute first refuses commands while the program is ending, and refuses those that
 * change run data while a run is busy. It then builds a DocumentContext from the shared records
 * and dispatches through a switch. Ids the switch does not name fall through to the dialog,
 * plug-in, toggle and window handlers in turn. Afterwards it records NC errors, clears the path
 * preset after file commands and drops the kept check. EditorKey maps key shortcuts to opening the
 * program and definition files in their editors.
 */
#include "shell/core/command_dispatcher.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

#include "foundation/path_text.h"
#include "model/stock.h"
#include "modelfiles/dme_file.h"
#include "platform/file_open.h"
#include "platform/virtual_keys.h"
#include "shell/core/cutting_run_control.h"
#include "shell/core/desktop_rules.h"
#include "shell/core/editor_link.h"

namespace vestan {

namespace {

using enum CommandId;

// The dialogs whose work is theirs alone: the dispatcher opens them and
// redraws after OK.
constexpr CommandId kDialogCommands[] = {
    kColourSettings, kExpandRate, kDiscoloration,
    kRadiusOffsets, kLengthOffsets, kOptionalBlockSkip, kWorkCoordinates,
    kCuttingInterferenceCheck, kDisplayControl, kWorkState, kMovieSettings,
    kMachineInterferenceCheck, kVersion, kResizeWork, kToolParameter, kPitch, kControlPoint,
    kInitialCondition};

// The commands that take a file name, which clear the path preset when done.
constexpr CommandId kFileCommands[] = {kSelectNcProgram, kSelectNcAndFitStock, kLoadToolTable,
                                       kLoadController,  kLoadMachine,         kLoadWork,
                                       kSaveWork,        kBasicModel,          kSaveImage,
                                       kLoadVice};

// The commands that start a run.
constexpr CommandId kRunCommands[] = {kRealCutting, kSkipCutting, kCutShowResult};

// Linear search over the small constant tables above.
bool IsOneOf(CommandId id, std::span<const CommandId> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A missing or unreadable file gives the default time point, so two failed reads compare equal;
// TogglePath compares this with the time taken at selection.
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
    kExpandRate, kResizeWork,
    // The NC comment module's tool data change the tool table.
    kPluginToolData};

}  // namespace

// A nonzero handle counts as present; only the first two simulation slots are read.
FunctionKeyFacts FunctionKeyFactsOf(const ModuleLinks& modules, const ShellState& shell) {
  FunctionKeyFacts facts;
  facts.NcSelected = shell.NcSelected != 0;
  facts.SimPlugin1 = modules.Simulation[0] != 0;
  facts.SimPlugin2 = modules.Simulation[1] != 0;
  return facts;
}

CommandDispatcher::CommandDispatcher(const CommandRecords& records, const DocumentPorts& document,
                                     ShellState& shell, DialogPort& dialogs)
    : r_(records), document_(document), shell_(shell), dialogs_(dialogs) {}

// True while a macro drives the shell or the command line set batch mode; handlers that check it
// skip their file dialogs, as SaveViewImageCommand does.
bool CommandDispatcher::Automated() const {
  return Automation.load() != 0 || r_.CommandLine.batchMode.load() != 0;
}

// Built fresh on each call, so it carries the current automation state; LastRun is null without a
// run control.
DocumentContext CommandDispatcher::Context() {
  DocumentContext context{shell_,           dialogs_,          Compression,         document_.Files,
                          document_.Checks, document_.Program, document_.Workpiece, document_.Vice,
                          Automated()};
  context.LastRun = run_ != nullptr ? run_->LastRunStart() : nullptr;
  return context;
}

// Without a run control the cutting mode record decides: anything but idle counts as busy.
bool CommandDispatcher::RunBusy() const {
  return run_ != nullptr ? run_->RunBusy() : r_.Control.CuttingMode.load() != kCuttingIdle;
}

// Gathers every value the menu check marks depend on; the comment module counts as loaded when its
// pointer is non-null and as off when CommentOn is 0.
MenuCheckFacts CommandDispatcher::CheckFacts() const {
  MenuCheckFacts f;
  f.PathDisplay = r_.Display.PathDisplay.load();
  f.PathWithoutRotary = r_.Display.PathDisplay2.load();
  f.PathPoints = r_.Defs.Settings.ConstructionPoint;
  f.CoordinateAxes = r_.Defs.Settings.BasicAxis;
  f.Perspective = r_.View.Perspective;
  f.CommandMenuShown = Toggles.CommandMenuShown;
  f.ToolDialogShown = Toggles.ToolDialogShown;
  f.ToolTipControlMode = r_.Defs.Controller.ToolCenterControl[0];
  f.StopOption = r_.Defs.Controller.StopOption;
  f.RotaryRealCutting = r_.Defs.Settings.RealRotation;
  f.RapidRealCutting = r_.Defs.Settings.RealRapid;
  f.CommentModuleLoaded = r_.Modules.Comment != nullptr ? 1 : 0;
  f.CommentModuleOff = r_.Modules.CommentOn == 0 ? 1 : 0;
  f.SoundOn = r_.Defs.Settings.SoundOn;
  f.WorkDisplayFlag = Toggles.WorkDisplayFlag;
  return f;
}

// Recomputes the marks and asks the shell to show them; each toggle that changes a mark calls
// this.
void CommandDispatcher::UpdateChecks() {
  UpdateMenuChecks(shell_.Menu, CheckFacts());
  r_.Shell.RequestShellUpdate(ShellUpdate::kMenuChecks);
}

// Returns kCommandDone, kCommandNotDone or, when no handler knows the id, kCommandUnknown.
int64_t CommandDispatcher::Execute(CommandId id, int64_t lParam) {
  // A kept check serves only the verify report sent right after the
  // selection that made it, or after the run that follows the selection:
  // any other command may change what it read.
  if (id != kVerifyReport && !IsOneOf(id, kRunCommands)) keptCheck_.Held = false;
  // Checked before the run-data refusal, so every command is refused once Ending is set; both
  // refusals return before the switch and leave the path preset and NC error flag as they were.
  if (Ending.load() != 0) {
    r_.Shell.Log("Command " + std::to_string(CommandNumber(id)) +
                 " refused: the program is ending.");
    return kCommandNotDone;
  }
  if (IsOneOf(id, kRunDataCommands) && RunBusy()) {
    r_.Shell.Log("Command " + std::to_string(CommandNumber(id)) + " refused: a run is going.");
    return kCommandNotDone;
  }
  int64_t result = kCommandUnknown;
  DocumentContext context = Context();
  // The kept check is offered only to automated commands, and only while KeepsChecks is set.
  if (KeepsChecks && context.Automated) context.KeptCheck = &keptCheck_;
  bool ncErrors = false;
  switch (id) {
    case kSelectNcProgram:
    case kSelectNcAndFitStock:
      // Cleared first, so the flag reflects only this selection; the step after the switch raises
      // it again when the handler reports errors.
      NcErrorReported.store(0);
      result = SelectNcProgram(context, id == kSelectNcAndFitStock, ncErrors);
      // The file's time at selection lets TogglePath tell later whether the program on disk
      // changed during a run.
      if (context.ProgramSelected) ncFileTime_ = FileTimeOf(r_.Defs.Paths.NcProgram);
      if (result == kCommandNotDone) break;
      // A program only selected opens in the editor when the user asks so;
      // one with a workpiece fitted to it does not.
      if (id == kSelectNcProgram && r_.CommandLine.batchMode.load() == 0 &&
          r_.Defs.Settings.Editor.SelectOpen != 0)
        OpenNcInEditor();
      break;
    case kOpenInEditor:
      result = OpenNcInEditor();
      break;
    case kVerifyReport:
      NcErrorReported.store(0);
      if (shell_.NcSelected == 0) {
        r_.Shell.Log("The data check needs a selected NC program.");
        result = kCommandNotDone;
        break;
      }
      // A nonzero lParam is passed on as 1, any other as 0.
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
    case kLoadVice:
      result = LoadViceModel(context);
      break;
    case kNonStop:
    case kStopAtM00:
    case kStopAtM01:
    case kSingleBlock:
    case kStopAtPosition:
      // Each stop command maps to one stop option; the status labels and the menu marks show it at
      // once.
      r_.Defs.Controller.StopOption = StopOptionOfCommand(id);
      r_.Shell.RequestShellUpdate(ShellUpdate::kStatusLabels);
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
      std::array<int32_t, 2>& mode = r_.Defs.Controller.ToolCenterControl;
      mode[0] = mode[1] = ToolCentreModeOfCommand(id);
      r_.PositionChanged();
      r_.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
      UpdateChecks();
      r_.Shell.RequestRedraw();
      result = kCommandDone;
      break;
    }
    case kOriginBoxStock:
      result = DefineStockWorkpiece(context, StockShape::kOriginBox);
      break;
    case kExit:
      // Without an Exit handler the command is not done; with one it counts as done whatever Exit
      // does.
      if (Exit) Exit();
      result = Exit ? kCommandDone : kCommandNotDone;
      break;
    case kHelp:
      // The desktop says it when it cannot open them.
      result = r_.Shell.OpenWithDesktop(r_.Defs.Paths.HelpFile) ? kCommandDone : kCommandNotDone;
      break;
    case kHomePage:
      result = r_.Shell.OpenWithDesktop(kProductHomePage) ? kCommandDone : kCommandNotDone;
      break;
    default:
      // Dialogs are tried first, then modifier plug-in items, then simulation slots, then toggles
      // and last window and mouse-mode commands; the first match decides.
      if (IsOneOf(id, kDialogCommands)) {
        result = dialogs_.Open(id) ? kCommandDone : kCommandNotDone;
        // AfterDialog runs only when the dialog reported OK.
        if (result == kCommandDone) AfterDialog(id, context);
      } else if (IsModifierPluginCommand(id)) {
        // The modifier plug-ins' items act in the plug-ins alone.
        result = kCommandNotDone;
      } else if (const int32_t slot = SimPluginSlotOfCommand(id); slot >= 0) {
        // The simulation modules' entries that would do the work are not
        // called from here.
        const bool loaded = slot < static_cast<int32_t>(kModuleSlots) &&
                            r_.Modules.Simulation[static_cast<size_t>(slot)] != 0;
        // A slot at or past kModuleSlots counts as not loaded, as does an empty one; either way
        // the command is not done.
        r_.Shell.Log(loaded
                         ? "The simulation module's item " + std::to_string(slot) +
                               " runs nothing in this program."
                         : "No simulation plug-in takes menu item " + std::to_string(slot) + ".");
        result = kCommandNotDone;
      } else {
        result = ToggleCommand(id);
        // WindowCommand sees only ids no toggle knows; if it does not know them either,
        // kCommandUnknown is returned.
        if (result == kCommandUnknown) result = WindowCommand(id);
      }
      break;
  }
  // Raised after the handler, so a selection or check that found errors leaves the flag set for
  // later readers.
  if (ncErrors) NcErrorReported.store(1);
  // Cleared even when the command failed, so a later file command shows its dialog again.
  if (IsOneOf(id, kFileCommands)) shell_.PathPreset = 0;
  // A verify report uses the kept check once at most.
  if (id == kVerifyReport) keptCheck_.Held = false;
  return result;
}

// Every case ends with the redraw below.
void CommandDispatcher::AfterDialog(CommandId id, DocumentContext& context) {
  switch (id) {
    case kPitch:
      // A new pitch reaches a workpiece only when it is defined again; with
      // none the tool is set up at it now.
      if (r_.Work->WorkPresent != 0) {
        TellUser(context,
                 r_.App.EnglishMode != 0 ? "Work pitch is reflected, When redefining work."
                                         : "被切削材の精度は、再定義時に反映されます。",
                 std::string(kProductCaption));
      } else {
        r_.Steps.TakePitch();
      }
      r_.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
      break;
    case kWorkCoordinates:
      // The work coordinates moved the program's origin.
      r_.PositionChanged();
      r_.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
      break;
    case kCuttingInterferenceCheck:
      r_.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
      break;
    case kWorkState:
      // A delete request that the work state dialog left in the workpiece record is carried out
      // only here.
      if (r_.Work->WorkState == kWorkDeleteRequested) DeleteWorkpiece(context);
      break;
    default:
      break;
  }
  r_.Shell.RequestRedraw();
}

// Refuses without a run control or a selected program and logs the reason; otherwise it hands the
// command's cutting mode to the run control.
int64_t CommandDispatcher::RunCommand(CommandId id) {
  const char* refusal = nullptr;
  if (run_ == nullptr) {
    refusal = "no run control";
  } else if (shell_.NcSelected == 0) {
    refusal = "no NC program selected";
  }
  if (refusal != nullptr) {
    r_.Shell.Log("Run command " + std::to_string(CommandNumber(id)) + " refused: " + refusal + ".");
    return kCommandNotDone;
  }
  run_->RunCommand(CuttingModeOfCommand(id));
  return kCommandDone;
}

// Flips PathDisplay for kPathDisplay and PathDisplay2 for any other id.
int64_t CommandDispatcher::TogglePath(CommandId id) {
  std::atomic<int32_t>& flag =
      id == kPathDisplay ? r_.Display.PathDisplay : r_.Display.PathDisplay2;
  flag.store(flag.load() != 0 ? 0 : 1);
  const bool running = RunBusy();
  // During a run the path is drawn again only from the program that was
  // selected, not from one changed on disk since.
  if (!running || FileTimeOf(r_.Defs.Paths.NcProgram) == ncFileTime_) {
    // For example, a program saved again in the editor during a run has a different time, so its
    // list is left as drawn.
    r_.Display.RequestRebuild(id == kPathDisplay ? kListPath : kListPath2);
  }
  // Records whether Shift was held as the toggle came; with no ShiftHeld callback it counts as not
  // held.
  Toggles.PathShift = ShiftHeld && ShiftHeld() ? 1 : 0;
  r_.Shell.RequestRedraw();
  UpdateChecks();
  return kCommandDone;
}

// The last saved image name is the default; with the path preset set, or when automated, no dialog
// is shown and that name is used as it stands.
int64_t CommandDispatcher::SaveViewImageCommand() {
  std::string path = ImageFile;
  if (shell_.PathPreset == 0 && !Automated() &&
      !dialogs_.SelectFile(FileDialogKind::kImage, true, path))
    return kCommandNotDone;
  if (path.empty()) return kCommandNotDone;
  // A name without the ending gets it: view becomes view.PNG.
  if (!HasFileEnding(path, ".PNG")) path += ".PNG";
  if (!SaveImage) {
    r_.Shell.Log("The view cannot be saved as an image here: " + path);
    return kCommandNotDone;
  }
  // The name is kept before saving, so it stays the default even when the save fails.
  ImageFile = path;
  // Only a return of exactly 1 counts as done.
  return SaveImage(path) == 1 ? kCommandDone : kCommandNotDone;
}

// Returns kCommandUnknown for ids it does not handle, so Execute can try WindowCommand; the
// toggles that break out share the redraw and mark update at the end.
int64_t CommandDispatcher::ToggleCommand(CommandId id) {
  Settings& settings = r_.Defs.Settings;
  const bool running = RunBusy();
  switch (id) {
    case kSounds:
      settings.SoundOn = settings.SoundOn != 0 ? 0 : 1;
      if (settings.SoundOn == 0) r_.Shell.StopSound();
      else if (SoundsOn) SoundsOn();
      UpdateChecks();
      return kCommandDone;
    case kPathPoints:
      // Refused during a run; otherwise both path lists are rebuilt, as the points show in either.
      if (running) return kCommandNotDone;
      settings.ConstructionPoint = settings.ConstructionPoint != 0 ? 0 : 1;
      r_.Display.RequestRebuild(std::array<DisplayList, 2>{kListPath, kListPath2});
      break;
    case kCoordinateAxes:
      // The axes list is only called or not: nothing to build again.
      settings.BasicAxis = settings.BasicAxis != 0 ? 0 : 1;
      break;
    case kColouringMode:
      // Cycles 0 to 5 and back: 5 + 1 wraps to 0.
      settings.MeshMode = (settings.MeshMode + 1) % 6;
      // The point views (2-5) are drawn again for their own mode; the block
      // lists only for the solid and outline modes, whose look differs.
      if (settings.MeshMode <= 1) r_.Display.RequestRebuild(kWorkpieceStyle);
      break;
    case kWorkDisplayFlag:
      Toggles.WorkDisplayFlag = Toggles.WorkDisplayFlag != 0 ? 0 : 1;
      break;
    case kPerspective:
      r_.View.Perspective = r_.View.Perspective != 0 ? 0 : 1;
      break;
    case kRotaryRealCutting:
      settings.RealRotation = settings.RealRotation != 0 ? 0 : 1;
      break;
    case kRapidRealCutting:
      settings.RealRapid = settings.RealRapid != 0 ? 0 : 1;
      break;
    case kPluginToolData:
      return SwitchCommentModule();
    default:
      return kCommandUnknown;
  }
  r_.Shell.RequestRedraw();
  UpdateChecks();
  return kCommandDone;
}

// Ids not matched by the window cases are tried as mouse modes; mode 0 means the id is unknown.
int64_t CommandDispatcher::WindowCommand(CommandId id) {
  Settings& settings = r_.Defs.Settings;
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
      // Rotation and mode 14 leave the pick alone; every other mouse mode calls PickModeChosen and
      // refreshes the block pane.
      if (id != kMouseRotate && id != kMouseMode14) {
        if (PickModeChosen) PickModeChosen();
        r_.Shell.RequestShellUpdate(ShellUpdate::kBlockPane);
      }
      if (MouseModeChosen) MouseModeChosen(mode);
      // Mouse modes return before the mark update below; only the window toggles refresh the menu
      // marks.
      return kCommandDone;
    }
  }
  UpdateChecks();
  return kCommandDone;
}

int64_t CommandDispatcher::OpenNcInEditor() {
  if (shell_.NcSelected == 0 || r_.Defs.Paths.NcProgram.empty()) {
    r_.Shell.Log("The editor needs a selected NC program.");
    return kCommandNotDone;
  }
  EditorLink& editor = shell_.Editor;
  const EditorSettings settings = WithEditorStandIn(r_.Defs.Settings.Editor, StandIns);
  if (settings.ExecProgram != r_.Defs.Settings.Editor.ExecProgram)
    r_.Shell.Log(r_.Defs.Settings.Editor.ExecProgram +
                 " is not on this system: the NC program opens in " + settings.ExecProgram + ".");
  // On failure the user sees the command tried as the message, with the failure as the caption.
  if (!OpenInEditor(editor, settings, r_.Shell, r_.Defs.Paths.NcProgram, shell_.Run.ShownLine,
                    editorSearch_)) {
    DocumentContext context = Context();
    TellUser(context, settings.ExecProgram + " " + r_.Defs.Paths.NcProgram,
             r_.App.EnglishMode != 0 ? "The editor could not be started."
                                     : "エディターを起動できませんでした。");
    return kCommandNotDone;
  }
  // The run moves the editor along where the editor module can follow it.
  const EditorPluginEntries& entries = editor.Plugin;
  // Following is on only when the link asks for it and the module has at least one jump or down
  // entry; both follow flags get the same value.
  const bool follows = editor.Follow != 0 && (entries.Jump != nullptr || entries.Jump2 != nullptr ||
                                              entries.Down != nullptr || entries.Down2 != nullptr);
  r_.Modules.EditorFollowRun.store(follows ? 1 : 0);
  r_.Modules.EditorFollowSubprograms.store(follows ? 1 : 0);
  return kCommandDone;
}

bool CommandDispatcher::OpenDefinitionFile(const std::string& program, const std::string& file) {
  if (file.empty()) return false;
  return OpenFileInProgram(r_.Shell, program, file, r_.App.EnglishMode, StandIns);
}

// Returns true for any of its shortcuts, even when the file did not open. In batch mode Ctrl is
// ignored, so Ctrl+F1 acts as plain F1 and opens help.
bool CommandDispatcher::EditorKey(int32_t virtualKey, bool ctrl) {
  const EditorSettings& editor = r_.Defs.Settings.Editor;
  const DefinitionFilePaths& paths = r_.Defs.Paths;
  const bool batch = r_.CommandLine.batchMode.load() != 0;
  const bool plain = !ctrl || batch;
  const bool en = r_.App.EnglishMode != 0;
  if (virtualKey == 'E') {
    Execute(kOpenInEditor, 0);
  } else if (virtualKey == vk::F(1) && plain) {
    Execute(kHelp, 0);
  } else if (virtualKey == vk::F(1)) {
    // Ctrl+F1 first warns that a changed settings file takes effect only after a restart, then
    // opens it.
    HostMessage message;
    message.Caption = en ? "Editing INI-FILE" : "初期設定ファイルの編集";
    message.Text = en ? "Please reboot VESTAN for reflection of setting after edit"
                      : "編集後、設定を反映するにはVESTANを再起動して下さい。";
    message.Topmost = true;
    r_.Shell.ShowMessage(message);
    OpenDefinitionFile(editor.IniEditor, paths.SettingsFile);
  } else if (virtualKey == vk::F(2) && plain) {
    // Plain F2 also opens the arbor table when it is named and readable, and then opens the tool
    // table in every case.
    if (!paths.ArborTable.empty() && CanOpenForReading(paths.ArborTable))
      OpenDefinitionFile(editor.TtlEditor, paths.ArborTable);
    OpenDefinitionFile(editor.TtlEditor, paths.ToolTable);
  } else if (virtualKey == vk::F(2)) {
    // Ctrl+F2 prefers the form in the current folder and falls back to the program folder's copy.
    const std::string here = paths.CurrentFolder + "verify_form.def";
    OpenDefinitionFile(editor.DefEditor,
                       CanOpenForReading(here) ? here : paths.ProgramFolder + "verify_form.def");
  } else if (virtualKey == vk::F(3) && plain) {
    OpenDefinitionFile(editor.CtlEditor, paths.Controller);
  } else if (virtualKey == vk::F(3)) {
    // The macro named last, in the editor; not while it runs.
    if (shell_.Macro.Running == 0) OpenDefinitionFile(editor.ExecProgram, paths.MacroFile);
  } else if (virtualKey == vk::F(4)) {
    OpenDefinitionFile(editor.MtlEditor, paths.Machine);
  } else if (virtualKey == 'X') {
    // X starts another copy of this program in its own folder with the configured arguments; a
    // failure is only logged.
    ProgramStart start;
    start.Program = paths.ProgramFile;
    start.Arguments = SplitEditorArguments(editor.SelfExecOption);
    start.WorkingFolder = paths.ProgramFolder;
    if (!r_.Shell.StartProgram(start))
      r_.Shell.Log(start.Program + ": another copy could not be started.");
  } else {
    return false;
  }
  return true;
}

// Switches the comment module on or off, and changes nothing when no module is loaded. Switching
// off reloads the tool table and clears the path preset; switching on takes the module's tool data
// and logs when it gives none.
int64_t CommandDispatcher::SwitchCommentModule() {
  ModuleLinks& modules = r_.Modules;
  if (modules.Comment == nullptr) {
    r_.Shell.Log("No NC comment module is loaded.");
    return kCommandNotDone;
  }
  if (modules.CommentOn != 0) {
    // Off: the tools are the tool table's again.
    modules.CommentOn = 0;
    document_.Files.Steps.ReadToolTable();
    shell_.PathPreset = 0;
  } else {
    modules.CommentOn = 1;
    if (!r_.Steps.TakeModuleToolData())
      r_.Shell.Log("The NC comment module gave no tool for the program.");
  }
  r_.Shell.RequestShellUpdate(ShellUpdate::kWindowTitle);
  r_.Shell.RequestShellUpdate(ShellUpdate::kSecondView);
  r_.Shell.RequestRedraw();
  UpdateChecks();
  return kCommandDone;
}

}  // namespace vestan
