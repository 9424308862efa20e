/*
 * Turns key presses on the 3D view into view changes, workpiece edits and requests for the window.
 * ViewKeyDown swallows every key during a zoom box or drag. It answers a first table of keys that
 * open windows or post commands without touching the view, and passes the rest to ViewChangeKey.
 * ViewChangeKey changes angles, centre, zoom, display modes, the workpiece history, kept positions
 * or the workpiece itself, after which a redraw is requested. The workpiece seen is the run's copy
 * while a run holds it, else the document's. Alongside come the display mode cycle, backup and
 * undo, separating a connected piece, the picked NC block's text and the view's PNG file name.
 */
#include "shell/core/view_keys.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "definitions/color_settings.h"
#include "display/png_image.h"
#include "display/view_interaction.h"
#include "machine/position_conversion.h"
#include "model/body_separation.h"
#include "model/model_flag_passes.h"
#include "model/model_history.h"
#include "platform/file_open.h"
#include "platform/virtual_keys.h"
#include "shell/core/document_commands.h"
#include "shell/core/editor_link.h"
#include "shell/core/language_text.h"
#include "shell/core/pane_texts.h"

namespace vestan {

// While a run holds the workpiece, its copy is the one seen. It counts as present only when the
// copy exists and is flagged present, and a missing copy is shown as an empty model rather than
// null.
SeenWork WorkSeen(bool runHoldsWork, const DexelModel* runCopy, bool runCopyPresent,
                  const RunRecord<WorkDocument>& work) {
  static const DexelModel kNone;
  if (runHoldsWork)
    return {runCopy != nullptr ? *runCopy : kNone, runCopy != nullptr && runCopyPresent ? 1 : 0};
  return {work->Workpiece(), work->WorkPresent};
}

namespace {

void SetStatus0(Host& host, std::string_view text) { host.SetStatusText(0, text); }

bool WorkExists(const WorkDocument& work) {
  return work.WorkPresent != 0 && work.Workpiece().Allocated();
}

// The digit of a digit key or its numpad twin; -1 for any other key.
int32_t DigitOf(int32_t key) {
  if (key >= '0' && key <= '9') return key - '0';
  if (key >= vk::Numpad(0) && key <= vk::Numpad(9)) return key - vk::kNumpad0;
  return -1;
}

SeenWork WorkSeen(const ViewKeyWorld& w) {
  return WorkSeen(w.RunHoldsWork, w.RunWorkpiece, w.RunWorkPresent, w.Records.Work);
}

PickScene SceneOf(const ViewKeyWorld& w) {
  const ViewKeyRecords& r = w.Records;
  const SeenWork work = WorkSeen(w);
  return PickScene{work.Model, work.Present,  w.Vices,
                   r.View,     w.View.Camera, r.Defs.Machine.MachineOrientation,
                   w.Display};
}

// The view centre placed as the definitions and the workpiece seen choose.
void CentreView(const ViewKeyWorld& w, ViewCamera& camera) {
  const ViewKeyRecords& s = w.Records;
  const SeenWork work = WorkSeen(w);
  UpdateViewCentre(s.Defs, s.Offsets, s.View, work.Present, work.Model, w.Display, camera);
}

// The view centre to the workpiece point under the cursor; a key from the
// command window or a macro has no cursor to go by, except for M.
void CentreToCursor(const ViewKeyWorld& w, const ViewKeyPress& press, int32_t fallback,
                    bool always) {
  if (!press.Cursor) return;
  if (!always && press.Source != ViewKeySource::kWindow) return;
  CursorToModel(SceneOf(w), *press.Cursor, fallback, w.View.Camera.Centre);
}

// After an angle key: the cached sines, the overlay's triad, and with Ctrl
// held the zoom back home.
void AnglesChanged(ViewKeyWorld& w, ViewKeyFlags& flags) {
  UpdateViewAngleTrig(w.Records.View);
  w.Records.Display.RequestRebuild(kListOverlay);
  // Ctrl is taken once: the flag is cleared, so the next angle key keeps the zoom unless Ctrl goes
  // down again.
  if (flags.CtrlHeld != 0) {
    flags.CtrlHeld = 0;
    w.View.Camera.Zoom = w.View.Camera.HomeZoom;
  }
}

// Keys 8, 9 and 0: a fixed pair of angles, left alone when the view has
// them already (and Ctrl is not held).
void SetAngles(ViewKeyWorld& w, ViewKeyFlags& flags, double azimuth, double elevation) {
  ViewState& v = w.Records.View;
  // The comparison is exact. With Ctrl held, the same angles are set again so the zoom still goes
  // home.
  if (v.Azimuth == azimuth && v.Elevation == elevation && flags.CtrlHeld == 0) return;
  v.Azimuth = azimuth;
  v.Elevation = elevation;
  AnglesChanged(w, flags);
}

void DigitKey(ViewKeyWorld& w, ViewKeyFlags& flags, int32_t digit, bool shift) {
  ViewState& v = w.Records.View;
  switch (digit) {
    case 1: v.Azimuth = 225.0; break;
    case 2: v.Azimuth = 135.0; break;
    case 3: v.Azimuth = 45.0; break;
    case 4: v.Azimuth = 315.0; break;
    case 5:
    case 6: {
      // Seen from below (elevation above 180) the turn goes the other way.
      const double step = (digit == 5 ? -15.0 : 15.0) * (v.Elevation > 180.0 ? -1.0 : 1.0);
      TurnViewAngle(v.Azimuth, step);
      break;
    }
    case 7:
      TurnViewAngle(v.Azimuth, 180.0);
      if (shift) TurnViewAngle(v.Elevation, 180.0);
      break;
    case 8: return SetAngles(w, flags, 0.0, 90.0);
    case 9: return SetAngles(w, flags, 270.0, 90.0);
    case 0: return SetAngles(w, flags, 0.0, 0.0);
    default: return;
  }
  AnglesChanged(w, flags);
}

double AlphaOf(const ColorSettings& colours, int32_t key) {
  switch (key) {
    case 'T': return colours.ToolAlpha;
    case 'Q': return colours.MachineAlpha;
    case 'A': return colours.WorkAlpha;
    default: return colours.BaseAlpha;
  }
}

void CycleDisplayMode(ViewKeyWorld& w, int32_t key) {
  Settings& settings = w.Records.Defs.Settings;
  // Any other key (here only ^) cycles the base's mode with the base alpha.
  int32_t* mode = key == 'T'   ? &settings.ToolDisplay
                  : key == 'Q' ? &settings.MachineDisplay
                  : key == 'A' ? &settings.WorkDisplay
                               : &settings.BaseDisplay;
  const int32_t before = *mode;
  *mode = NextDisplayMode(*mode, AlphaOf(w.Records.Defs.Colors, key), key == 'T');
  // The tool's list is rebuilt whenever the tool ends up shown, whatever its mode was before.
  if (key == 'T' && *mode > 0) w.Records.Display.RequestRebuild(kListTool);
  // A machine colour changed while the machine was hidden flagged nothing.
  if (key == 'Q' && before == 0 && *mode > 0) w.Records.Display.RequestRebuild(kMachineColourLists);
  w.Records.Shell.RequestShellUpdate(ShellUpdate::kMenuChecks);
}

// ^ before the basic work is there: its STL file, when one is named, onto
// the workpiece's grid.
void LoadBasicWork(const ViewKeyRecords& s) {
  const std::string name = s.Defs.Paths.BasicModel;
  // No name, or no allocated workpiece, loads nothing. A failed load is logged with the reader's
  // text, or with a stock one when it gave none.
  if (name.empty() || !WorkExists(*s.Work)) return;
  const ModelFileOutcome outcome =
      LoadBasicWorkFile(*s.Work, s.Defs.Settings, s.CommandLine, s.Frame, s.Progress, name);
  if (s.Work->BasicModelLoaded == 0) {
    s.Shell.Log("The basic work \"" + name + "\" was not loaded: " +
                (outcome.Text.empty() ? std::string("it could not be read") : outcome.Text));
    return;
  }
  s.Display.RequestRebuild(kListExtraModel);
  s.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
}

// I and J: the machine's position trades places with a kept one (where the
// last run ended, or the one kept by hand), never under a run that moves
// it, whose records they are; nothing kept, nothing moves.
void SwapKeptPosition(ViewKeyWorld& w, bool runEnd) {
  const ViewKeyRecords& s = w.Records;
  // The swap is refused while a run goes or while the tool is hidden (tool display 0).
  if (w.RunActive || s.Defs.Settings.ToolDisplay == 0) return;
  SavedPositionState& kept = runEnd ? *s.RunEndPosition : s.Position->Saved;
  // A block number below 0 means nothing was kept.
  if (kept.BlockNumber < 0) return;
  SwapPositionState(*s.Position, s.Offsets.ActiveWorkOffset, kept, s.Defs.Controller);
  s.Shell.RequestShellUpdate(ShellUpdate::kPositionPanes);
}

// The second table's keys: true when the key is one of them.
bool ViewChangeKey(ViewKeyWorld& w, ViewKeyFlags& flags, const ViewKeyPress& press) {
  const ViewKeyRecords& s = w.Records;
  ViewCamera& camera = w.View.Camera;
  const int32_t key = press.Key;
  if (const int32_t digit = DigitOf(key); digit >= 0) {
    CentreToCursor(w, press, 0, false);
    DigitKey(w, flags, digit, press.Shift);
    return true;
  }
  // Every key listed here returns true even when it changes nothing, so ViewKeyDown still requests
  // a redraw.
  switch (key) {
    case 'B':
      // The history must not move under a run.
      if (!w.RunActive) PushWorkBackup(s);
      return true;
    case 'C':
      if (press.Ctrl) return true;  // the window's copy
      UndoWorkBackup(s, w.View.Pick, w.RunActive);
      return true;
    case 'F':
      CentreView(w, camera);
      // F centres and restores the home zoom. R first restores the home angles and refreshes their
      // sines before centring.
      camera.Zoom = camera.HomeZoom;
      return true;
    case 'R':
      s.View.Azimuth = s.View.HomeAzimuth;
      s.View.Elevation = s.View.HomeElevation;
      UpdateViewAngleTrig(s.View);
      CentreView(w, camera);
      s.Display.RequestRebuild(kListOverlay);
      camera.Zoom = camera.HomeZoom;
      return true;
    case 'D':
    case 'U':
      CentreToCursor(w, press, 0, false);
      TurnViewAngle(s.View.Elevation, key == 'D' ? 10.0 : -10.0);
      AnglesChanged(w, flags);
      return true;
    case 'W':
    case 'S': {
      CentreToCursor(w, press, 1, false);
      const double rate = s.Defs.Settings.ExpandRate;
      // A rate of 0 (or none) would lose the zoom for good.
      if (rate > 0.0 && std::isfinite(rate))
        camera.Zoom = key == 'W' ? camera.Zoom * rate : camera.Zoom / rate;
      return true;
    }
    case 'M':
      CentreToCursor(w, press, 1, true);
      return true;
    case vk::kOemOpenBracket: {
      const auto& moves = s.Defs.Machine.TableMoves;
      // With no table axis that moves, the key does nothing.
      if (moves[0] == 0 && moves[1] == 0 && moves[2] == 0) return true;
      camera.FixedTable = camera.FixedTable != 0 ? 0 : 1;
      CentreView(w, camera);
      s.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
      return true;
    }
    case vk::kOemCloseBracket:
      if (s.Defs.Kinematics.RotaryType == kRotaryHead) return true;
      camera.FollowTable = camera.FollowTable != 0 ? 0 : 1;
      CentreView(w, camera);
      s.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
      return true;
    case 'I':
      SwapKeptPosition(w, true);
      return true;
    case 'J':
      SwapKeptPosition(w, false);
      return true;
    case 'T':
    case 'Q':
      CycleDisplayMode(w, key);
      return true;
    case 'A':
      if (WorkSeen(w).Exists()) CycleDisplayMode(w, key);
      return true;
    case vk::kOemCaret:
      // Never under a run that reads the model.
      if (w.RunActive) return true;
      // Once the basic work is loaded, ^ cycles the base's display mode; before that, it loads the
      // file.
      if (s.Work->BasicModelLoaded != 0)
        CycleDisplayMode(w, key);
      else
        LoadBasicWork(s);
      return true;
    case 'P':
      if (press.Ctrl) return true;  // the window's PNG file
      if (WorkSeen(w).Exists()) s.Display.RequestRebuild(kWorkpieceStyle);
      return true;
    case vk::kDelete:
      // Separation needs the cursor of a key pressed in the window itself, no run, and the
      // document's own workpiece. Shift keeps the picked piece instead of removing it.
      if (press.Cursor && press.Source == ViewKeySource::kWindow && !w.RunActive &&
          WorkExists(*s.Work))
        SeparatePieceAt(w, flags, *press.Cursor, press.Shift);
      return true;
    default:
      return false;
  }
}

}  // namespace

void ViewCtrlDown(ViewKeyFlags& flags) { flags.CtrlHeld = 1; }
void ViewCtrlUp(ViewKeyFlags& flags) { flags.CtrlHeld = 0; }

int32_t NextDisplayMode(int32_t mode, double alpha, bool tool) {
  // Modes count down 2, 1, 0 and round back to 2. Landing on 2 depends on the alpha: 0 sends a
  // tool to 0 and others to 1, and 1 sends any to 1. For example, mode 0 with alpha 0.5 gives 2,
  // and with alpha 1.0 gives 1.
  int32_t next = mode - 1;
  if (next < 0) next = 2;
  if (next == 2) {
    if (alpha == 0.0) return tool ? 0 : 1;
    if (alpha == 1.0) return 1;
  }
  return next;
}

bool PushWorkBackup(const ViewKeyRecords& s) {
  // A depth of 1 or less keeps no history. The status shows the backup message only while the
  // model is pushed.
  if (s.Defs.Settings.UndoDepth <= 1 || !WorkExists(*s.Work)) return false;
  DexelModel& model = s.Work->Workpiece();
  SetStatus0(s.Shell,
             InLanguage(s.App.EnglishMode, "Backup(C-Key=UNDO)", "バックアップ中(C-Key=UNDO)"));
  PushModelHistory(model);
  SetStatus0(s.Shell, "");
  return true;
}

bool UndoWorkBackup(const ViewKeyRecords& s, PickState& pick, bool runActive) {
  if (runActive || !WorkExists(*s.Work)) return false;
  DexelModel& model = s.Work->Workpiece();
  // The ring walks back past its oldest state round to its newest.
  if (model.HighestSlot <= 0) return false;
  PopModelHistory(model);
  pick.IndicatorState = 0;
  s.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
  return true;
}

int32_t SeparatePieceAt(ViewKeyWorld& w, ViewKeyFlags&, ClientPoint cursor, bool keep) {
  const ViewKeyRecords& s = w.Records;
  DexelModel& model = s.Work->Workpiece();
  const int32_t english = s.App.EnglishMode;
  Vec3 hit{};
  PickSource source;
  // With no workpiece point under the cursor, 0 is returned, nothing is changed and no status is
  // shown.
  if (PickNearestWorkPoint(SceneOf(w), cursor, hit, source) == 0) return 0;
  int32_t largest[3] = {0, 0, 0};
  // The segment total and the largest count per axis size the visit tables. When AllocDexelArrays
  // does not return 1, the status is cleared and 0 is returned.
  const int64_t total = CountDexelSegments(model, largest[0], largest[1], largest[2]);
  SetStatus0(s.Shell, keep ? InLanguage(english, "Searching Remain", "残す部分検索中")
                           : InLanguage(english, "Searching Unused", "削除部検索中"));
  DexelVisitTables tables;
  if (AllocDexelArrays(model, largest[0], largest[1], largest[2], total, tables) != 1) {
    SetStatus0(s.Shell, "");
    return 0;
  }
  const SegmentStackEntry seed{source.Set, source.First, source.Second, source.Column,
                               source.Value / 2};
  ClearSegmentVisitFlags(model, tables);
  BeginProgress(s.Progress, kProgressGivenTotal, static_cast<uint64_t>(total), "", 1,
                keep ? "残す部分検索中" : "削除部検索中", keep ? "Searching Remain" : "Searching Unused");
  // The trace gets the abort key's state and the progress; the progress is ended whatever the
  // trace returns.
  const int result = TraceConnectedPiece(model, seed, tables, s.Progress, w.AbortKeyDown);
  EndProgress(s.Progress);
  // Below 1 nothing is removed and the pending view note is dropped. Only kWholeModel, where the
  // whole model would be selected, shows a message.
  if (result < 1) {
    SetStatus0(s.Shell, "");
    if (w.Notes != nullptr) {
      w.Notes->ViewNote.clear();
      w.Notes->ReadyAfterPaint = 0;
    }
    if (result == kWholeModel) {
      HostMessage message;
      message.Caption = std::string(InLanguage(english, "Invalid", "無効"));
      message.Text =
          std::string(keep ? InLanguage(english, "The Whole is selected for used part",
                                        "全てが残る対象になっています。")
                           : InLanguage(english, "The Whole is selected for disused part.",
                                        "全てが削除対象になっています。"));
      message.Topmost = true;
      s.Shell.ShowMessage(message);
    }
  } else {
    SetStatus0(s.Shell, InLanguage(english, "Deleting", "削除処理中"));
    // The model is pushed before the rebuild, when undo is on, so that C can undo the separation.
    if (s.Defs.Settings.UndoDepth > 1) PushModelHistory(model);
    RebuildSeparatedPiece(model, keep ? kKeepBody : kRemoveBody, tables);
    SetStatus0(s.Shell, InLanguage(english, "Generating Facets", "描画データ作成中"));
    if (w.Notes != nullptr) NoteFacetsComing(*w.Notes, english);
    s.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
  }
  // The buffers are freed on both outcomes and the pick indicator is reset; the trace's result is
  // returned.
  FreeSeparationBuffers(tables);
  w.View.Pick.IndicatorState = 0;
  return result;
}

namespace {

// Line n (from 1) of a program file, at most kNcLineBytes - 1 bytes of it;
// empty when the file is shorter. A line longer than that (or a file with
// no line ends) is passed over without being held whole.
std::string ReadNcLine(const std::string& program, int64_t n) {
  // Line n is reached by reading n lines in turn. Each line is cut to 1023 bytes while the rest of
  // it is still consumed up to its newline. An n of 0 reads nothing and gives empty.
  constexpr size_t kNcLineBytes = 1024;
  const FileStream in = OpenFileStream(program, "rb");
  if (!in) return {};
  std::string line;
  for (int64_t read = 0; read < n; ++read) {
    line.clear();
    bool any = false;
    int c = 0;
    while ((c = ::getc_unlocked(in.get())) != EOF) {
      any = true;
      if (c == '\n') break;
      if (line.size() + 1 < kNcLineBytes) line.push_back(static_cast<char>(c));
    }
    if (!any) return {};  // the program is shorter now
  }
  // A NUL byte ends the text, and what follows it is dropped.
  return line.substr(0, line.find('\0'));
}

}  // namespace

ViewKeyAnswer ViewKeyDown(ViewKeyWorld& w, ViewKeyFlags& flags, const ViewKeyPress& press) {
  ViewKeyAnswer answer;
  // While a zoom box or a drag goes, every key is taken and ignored.
  if (flags.ZoomBox != 0 || flags.DragActive != 0) {
    answer.Handled = true;
    return answer;
  }
  const int32_t key = press.Key;
  if (key == vk::kControl) {
    ViewCtrlDown(flags);
    answer.Handled = true;
    return answer;
  }
  // The first table: keys that do not redraw.
  if (key == vk::F(1)) {
    answer.Handled = true;
    // Ctrl+F1 opens the editor, except in batch mode, where it is help like F1.
    answer.Window = press.Ctrl && !w.Batch ? WindowKey::kEditor : WindowKey::kHelp;
    return answer;
  }
  if (key >= vk::F(2) && key <= vk::F(4)) {
    answer.Handled = true;
    answer.Window = WindowKey::kEditor;
    return answer;
  }
  switch (key) {
    case 'Z':
      answer.Handled = true;
      answer.Window = WindowKey::kZoomBox;
      return answer;
    case 'E':
      answer.Handled = true;
      answer.Command = CommandId::kOpenInEditor;
      return answer;
    case 'H':
      answer.Handled = true;
      answer.Command = CommandId::kColouringMode;
      return answer;
    case 'X':
      answer.Handled = true;
      answer.Window = WindowKey::kNewInstance;
      return answer;
    case vk::kOemAt:
      answer.Handled = true;
      answer.Redraw = true;
      answer.Command = CommandId::kPerspective;
      return answer;
    default:
      break;
  }
  // Ctrl+C and Ctrl+P are the window's copy and PNG save; in batch mode they are taken but open
  // nothing.
  if (press.Ctrl && (key == 'C' || key == 'P')) {
    answer.Handled = true;
    if (!w.Batch) answer.Window = key == 'C' ? WindowKey::kCopyView : WindowKey::kSaveView;
    return answer;
  }
  // A key neither table knows is left unhandled. Any key of the second table asks for a redraw
  // through both the answer and the camera.
  if (!ViewChangeKey(w, flags, press)) return answer;
  answer.Handled = true;
  answer.Redraw = true;
  w.View.Camera.RedrawRequested = 1;
  return answer;
}

void FindPickedBlock(const std::string& program, int32_t attribute, ShellState& shell, Host& host,
                     const std::function<std::string(int64_t line)>& moduleBlock) {
  auto& pick = shell.NcPick;
  pick.Line = attribute;
  pick.Text.clear();
  pick.Program = program;
  // Attribute 0 marks a point not cut, and kNoBlockAttribute one with no block; neither reads a
  // line.
  if (attribute == 0) {
    pick.State = static_cast<int32_t>(NcInfoState::kNotCut);
    return;
  }
  if (attribute == kNoBlockAttribute) {
    pick.State = static_cast<int32_t>(NcInfoState::kDash);
    return;
  }
  const int64_t wanted = attribute < 0 ? -static_cast<int64_t>(attribute) : attribute;
  // A module's block text is taken instead of the program file whenever a lookup is given.
  std::string line = moduleBlock ? moduleBlock(wanted) : ReadNcLine(program, wanted);
  // The CR of a CRLF line end is dropped, then the text is cut to 255 bytes.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  constexpr size_t kShownBlock = 255;
  if (line.size() > kShownBlock) line.resize(kShownBlock);
  pick.Text = line;
  pick.State = static_cast<int32_t>(NcInfoState::kPicked);
  if (shell.Editor.Follow != 0) JumpEditorToLine(shell.Editor, host, static_cast<int32_t>(wanted), 0);
}

std::string SaveViewPngFile(const std::string& folder, std::span<const uint8_t> pixels,
                            size_t bytesPerRow, int32_t width, int32_t height) {
  // Names are tried in order: tmp.png, then tmp1.png to tmp9.png. An empty string is returned when
  // none of the ten could be written.
  for (int32_t n = 0; n <= 9; ++n) {
    const std::string name = n == 0 ? "tmp.png" : "tmp" + std::to_string(n) + ".png";
    const std::string path = (std::filesystem::path(folder) / name).string();
    // The file is written beside and renamed over: a protected one (no
    // write permission, or none for this user) would be replaced, so it is
    // passed by here.
    std::error_code ec;
    // When the status cannot be read, exists is false and a write is tried.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status)) {
      using std::filesystem::perms;
      const perms writable = perms::owner_write | perms::group_write | perms::others_write;
      if ((status.permissions() & writable) == perms::none || ::access(path.c_str(), W_OK) != 0)
        continue;
    }
    // Only kFileReplaced counts as written; any other outcome moves on to the next name.
    if (WritePngImage(path, pixels, bytesPerRow, width, height) == kFileReplaced) return path;
  }
  return {};
}

}  // namespace vestan
