/*
 * Builds the whole board of status panes from the shell state, the run control and a frame of
 * positions, and turns presses on those panes into actions. PaneBoard::Find and Keys address each
 * pane by kind and index. PaneClickAction maps a key to an action without changing any state;
 * StatusPanes::Press then applies it by cycling the display, toggling work coordinates, locking a
 * pick axis, stopping, aborting or starting a jog. Board caches the workpiece extents through
 * TakeExtents and draws the pressed pane flat. Jogging runs on a main-thread timer: one step at
 * once, a hold delay, then steps that repeat and grow until release, a run or an over-stroke ends
 * them.
 */
#include "shell/core/status_panes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "display/work_extents.h"
#include "foundation/vector_math.h"
#include "machine/rotary_angles.h"
#include "shell/core/editor_link.h"

namespace vestan {

namespace {

using enum PaneKind;

Pane RaisedPane(std::string text) { return Pane{std::move(text), PaneLook::kRaised}; }
Pane SunkenPane(std::string text) { return Pane{std::move(text), PaneLook::kSunken}; }

// Bounds-checked lookup into a pane family: an index outside 0 to N-1 yields null, which Find
// passes on for a bad key.
template <size_t N>
const Pane* At(const std::array<Pane, N>& panes, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < N ? &panes[static_cast<size_t>(index)]
                                                      : nullptr;
}

// The work offset in force, short: "G54", "P3", the number itself under a
// product code, "-" with none.
std::string WorkOffsetName(int32_t number, int32_t productCode) {
  // Under a product code the raw number stands. Otherwise 1 to 6 map to G54 to G59 (3 gives G56),
  // and 7 and above map to P1 onward (9 gives P3); zero or a negative number gives a dash.
  if (productCode != 0) return std::to_string(number);
  if (number >= 1 && number <= 6) return "G5" + std::to_string(number + 3);
  if (number >= 7) return "P" + std::to_string(number - 6);
  return "-";
}

// An offset's cell: its letter and number, then its value.
std::string OffsetCell(char letter, int32_t number, double value, int32_t unitScale) {
  if (number <= 0) return "\t-";
  const std::string cell = FormatUnitNumber(unitScale, value);
  // substr(2) drops the formatted number's two leading tabs, so the cell's own two tabs come
  // before the letter and number, as in D3 followed by the value.
  return "\t\t" + std::string(1, letter) + std::to_string(number) + " " + cell.substr(2);
}

bool RotaryPresent(const ControllerDefinition& ctl, size_t rotary) {
  // A rotary slot counts as present only when its letter is neither a blank nor NUL.
  const char letter = ctl.Rotary[rotary].Letter;
  return letter != ' ' && letter != '\0';
}

bool StrokeCheckOn(const StrokeLimits& limits) {
  // The check is on when the overall flag or any single axis's enable is set; JogBy skips the
  // stroke check otherwise.
  return limits.AnyLimit != 0 ||
         std::any_of(limits.Enabled.begin(), limits.Enabled.end(), [](int32_t e) { return e != 0; });
}

}  // namespace

const Pane* PaneBoard::Find(PaneKey key) const {
  const int32_t i = key.Index;
  // Single panes return their own field; families go through At, so an Index out of range gives
  // null.
  switch (key.Kind) {
    case kNcLabel: return &NcLabel;
    case kNcText: return &NcText;
    case kControllerName: return &ControllerName;
    case kCoordinateMode: return &CoordinateMode;
    case kAxisLabel: return At(AxisLabels, i);
    case kPosition: return At(Positions, i);
    case kJogMinus: return At(JogMinus, i);
    case kJogPlus: return At(JogPlus, i);
    case kWorkLabel: return &WorkLabel;
    case kPitchValue:
      return &Pitch;
    case kMinMaxLabel: return At(MinMaxLabels, i);
    case kMinMax: return At(MinMax, i);
    case kStopMode: return At(StopModes, i);
    case kStop: return &Stop;
    case kEscape: return &Escape;
    case kDCode: return &DCode;
    case kDValue: return &DValue;
    case kHCode: return &HCode;
    case kHValue: return &HValue;
    case kWorkpiece: return &Workpiece;
    case kWorkpieceValue: return &WorkpieceValue;
    case kGet: return &Get;
    case kPut: return &Put;
    case kMeasuredData: return &MeasuredData;
    case kCountLabel: return &CountLabel;
    case kCount: return &Count;
    case kPointLabel: return At(PointLabels, i);
    case kPoint: return At(Points, i);
    case kResultLabel: return At(ResultLabels, i);
    case kResult: return At(Results, i);
    case kMeasureMessage: return At(MeasureMessages, i);
  }
  // Reached only when Kind holds a value outside the listed enumerators.
  return nullptr;
}

// Lists each pane once in board order, with the family counts Board fills: kCoordinatePanes for
// each axis row, 6 min/max, 4 stop modes, 3 points, 8 results and 2 messages.
std::vector<PaneKey> PaneBoard::Keys() {
  std::vector<PaneKey> keys;
  const auto family = [&keys](PaneKind kind, int32_t count) {
    for (int32_t i = 0; i < count; ++i) keys.push_back({kind, i});
  };
  const int32_t axes = static_cast<int32_t>(kCoordinatePanes);
  for (PaneKind kind : {kNcLabel, kNcText, kControllerName, kCoordinateMode}) family(kind, 1);
  for (PaneKind kind : {kAxisLabel, kPosition, kJogMinus, kJogPlus}) family(kind, axes);
  for (PaneKind kind : {kWorkLabel, kPitchValue}) family(kind, 1);
  for (PaneKind kind : {kMinMaxLabel, kMinMax}) family(kind, 6);
  family(kStopMode, 4);
  for (PaneKind kind : {kStop, kEscape, kDCode, kDValue, kHCode, kHValue, kWorkpiece,
                        kWorkpieceValue, kGet, kPut, kMeasuredData, kCountLabel, kCount})
    family(kind, 1);
  for (PaneKind kind : {kPointLabel, kPoint}) family(kind, 3);
  for (PaneKind kind : {kResultLabel, kResult}) family(kind, 8);
  family(kMeasureMessage, 2);
  return keys;
}

// Maps a pane to an action without side effects. Press applies the non-command kinds itself;
// command kinds fall to its default branch and are only returned.
PaneAction PaneClickAction(PaneKey key, const PaneClickFacts& facts) {
  const auto command = [](CommandId id) { return PaneAction{PaneActionKind::kCommand, id}; };
  switch (key.Kind) {
    case kNcLabel:
    case kNcText:
      return command(CommandId::kOpenInEditor);
    case kControllerName:
      return {PaneActionKind::kEditController};
    case kCoordinateMode:
      // During a run the coordinate-mode pane does nothing; an empty PaneAction is the no-op.
      return facts.RunActive != 0 ? PaneAction{} : command(CommandId::kControlPoint);
    case kAxisLabel:
    case kPosition:
      return {PaneActionKind::kCoordinateCycle};
    case kJogMinus:
    case kJogPlus:
      if (facts.RunActive != 0 || key.Index < 0 || key.Index >= static_cast<int32_t>(kCoordinatePanes))
        return {};
      // The pane's index is the axis; the plus pane gives direction +1 and the minus pane gives
      // -1.
      return {PaneActionKind::kJog, CommandId::kNone, key.Index, key.Kind == kJogPlus ? 1 : -1};
    case kWorkLabel:
      return command(CommandId::kTwoPointStock);
    case kPitchValue:
      return command(CommandId::kPitch);
    case kStopMode: {
      if (key.Index < 0 || key.Index >= static_cast<int32_t>(kStopModePaneOptions.size())) return {};
      const int32_t option = kStopModePaneOptions[static_cast<size_t>(key.Index)];
      // Clicking the stop mode already in force clears it (option 0); clicking any other mode
      // selects that option.
      return command(StopOptionCommand(facts.StopOption == option ? 0 : option));
    }
    case kStop:
      return {PaneActionKind::kStop};
    case kEscape:
      return {PaneActionKind::kEscape};
    case kDCode:
    case kDValue:
      return command(CommandId::kRadiusOffsets);
    case kHCode:
    case kHValue:
      return command(CommandId::kLengthOffsets);
    case kWorkpiece:
    case kWorkpieceValue:
      return command(CommandId::kWorkCoordinates);
    case kGet:
      return {PaneActionKind::kSyncGet};
    case kPut:
      return {PaneActionKind::kSyncPut};
    case kPointLabel:
      // Only the three point labels lock an axis; Press clears the other locks so that at most one
      // is on.
      if (key.Index < 0 || key.Index >= 3) return {};
      return {PaneActionKind::kPickAxisLock, CommandId::kNone, key.Index};
    case kCountLabel:
    case kCount:
    case kPoint:
      return {PaneActionKind::kBlockDisplayToggle};
    case kMinMaxLabel:
    case kMinMax:
    case kMeasuredData:
    case kResultLabel:
    case kResult:
    case kMeasureMessage:
      // These display-only panes have no action.
      return {};
  }
  return {};
}

StatusPanes::StatusPanes(const StatusPanesPort& port, ShellState& shell, CuttingRunControl& runs,
                         MainThreadQueue& queue)
    : port_(port), shell_(shell), runs_(runs), queue_(queue) {}

// The jog timer's callback captures this object, so the timer is killed before the object goes.
StatusPanes::~StatusPanes() { queue_.Timers().Kill(JogKey()); }

void StatusPanes::TakeExtents() {
  // While the run thread cuts the workpiece, the last extents stay.
  if (runs_.ThreadWorking()) return;
  // The frame is refreshed on each call, even when the cached box stays, because Board also uses
  // it for the point cells.
  workFrame_ = port_.Frame;
  const DexelModel& model = port_.Window.Work->Workpiece();
  ExtentsKey key;
  // The key gathers everything that can change the box: the model's layout, slot, that slot's
  // block-change serials, its placement and the frame. With no workpiece, only Present and Work
  // differ between keys.
  key.Present = port_.Window.Work->WorkPresent != 0 && model.Allocated();
  key.Work = workCoordinates_;
  if (key.Present) {
    key.Layout = model.BlockLayout;
    key.Slot = model.CurrentSlot;
    const std::span<const uint64_t> serials = model.SlotBlockChanges(model.CurrentSlot);
    key.Serials.assign(serials.begin(), serials.end());
    key.Place = model.Placement;
    key.Origin = workFrame_.Origin;
    key.Matrix = workFrame_.Matrix;
  }
  // When the key is unchanged, min_ and max_ stay as last computed.
  if (extentsKey_ == key) return;
  // With no workpiece the old min_ and max_ are kept, but Board reads Present and shows
  // "undefined".
  if (key.Present) ShownWorkExtents(model, workCoordinates_, workFrame_, min_, max_);
  extentsKey_ = std::move(key);
}

PaneBoard StatusPanes::Board(const ViewFrame& frame, const MeasuredPointList* measured,
                             int32_t mouseMode) {
  PaneBoard b;
  const int32_t en = port_.Window.App.EnglishMode;
  const ControllerDefinition& ctl = port_.Window.Defs.Controller;
  const int32_t unit = ctl.LengthDivisor;
  const bool running = runs_.RunBusy();
  const FrameModalStates& modal = frame.Modal;

  NcInfoFacts nc;
  nc.EnglishMode = en;
  const RunControl& control = port_.Window.Control;
  // Held at a stop means both a line is waiting at a stop and the pause flag is set.
  const bool heldAtStop = control.LinePendingAtStop.load() != 0 && control.Paused.load() != 0;
  // A pick only counts for the program still selected; a pick made in another program is ignored.
  const bool picked = shell_.NcSelected != 0 && shell_.NcPick.State != 0 &&
                      shell_.NcPick.Program == port_.Window.Defs.Paths.NcProgram;
  // A block found at a stop shows at once, while the run waits.
  if (running && !(heldAtStop && picked && shell_.NcPick.AtStop != 0)) {
    nc.State = NcInfoState::kRunning;
    // In the cut-and-show-result mode the run timer takes the block read
    // last; otherwise the run shows its block with its frames.
    if (port_.Window.Control.CuttingMode.load() == kCuttingShowResult) {
      nc.Line = shell_.Run.ShownLine;
      nc.Subprogram = shell_.Run.ShownSubprogram;
      nc.BlockText = shell_.Run.CurrentBlockText;
    } else {
      nc.Line = frame.Block.Line;
      nc.Subprogram = frame.Block.Subprogram;
      nc.BlockText = frame.Block.Text;
    }
  } else if (picked) {
    nc.State = static_cast<NcInfoState>(shell_.NcPick.State);
    nc.PickedLine = shell_.NcPick.Line;
    nc.PickedText = shell_.NcPick.Text;
  } else if (shell_.NcSelected != 0) {
    nc.State = NcInfoState::kSelected;
    nc.ProgramPath = port_.Window.Defs.Paths.NcProgram;
  }
  const NcInfoPanes ncPanes = FormatNcInfo(nc);
  b.NcLabel = ncPanes.Label;
  b.NcText = ncPanes.Text;
  b.ControllerName = RaisedPane("\t" + ctl.Name);
  b.ControllerColours = ctl.NameColours;

  b.CoordinateMode = RaisedPane(FormatCoordinateLabels(coordinateDisplay_, en));
  StatusRowFacts row;
  row.CoordinateDisplay = coordinateDisplay_;
  row.ToolTipControl = modal.ToolAxisMode != kToolAxisOff ? 1 : 0;
  row.InclinedPlane = modal.TiltedPlaneActive;
  row.RotationCorrection = modal.OspPlaneRotation;
  row.CoordinateRotation = modal.CoordinateRotation;
  row.Polar = modal.Polar;
  row.Cylindrical = modal.Cylindrical;
  row.PlaneCode = modal.PlaneCode;
  const auto labels = DrawStatusTexts(InitStatusTextTable(port_.AxisLabels, ctl.productCode), row);
  PositionCellFacts position;
  position.CoordinateDisplay = coordinateDisplay_;
  position.UnitScale = unit;
  position.Program = frame.Position.ProgramPosition;
  position.Machine = frame.Position.MachinePosition;
  position.ToolTip = frame.Position.ToolTip;
  position.InclinedPlane = modal.TiltedPlaneActive;
  position.Cylindrical = modal.Cylindrical;
  position.CylinderSourceAxis = modal.CylinderSourceAxis;
  position.CylinderDivisor = modal.CylinderDivisor;
  const auto cells = PaintStatusPosition(position);
  for (size_t i = 0; i < kCoordinatePanes; ++i) {
    // A rotary axis the controller does not name has no panes.
    const bool shown = i < 3 || RotaryPresent(ctl, i - 3);
    b.AxisLabels[i] = RaisedPane(labels[i]);
    b.Positions[i] = SunkenPane(cells[i]);
    b.JogMinus[i] = RaisedPane("\t-");
    b.JogPlus[i] = RaisedPane("\t+");
    // Hidden rotary panes are still filled; only their Shown flag is cleared.
    for (Pane* pane : {&b.AxisLabels[i], &b.Positions[i], &b.JogMinus[i], &b.JogPlus[i]})
      pane->Shown = shown;
  }

  InfoPaneFacts info;
  info.EnglishMode = en;
  info.WorkPitch = port_.Window.Defs.Settings.Pitch.WorkPitch;
  // GET and PUT while the sync module serves the machine and has them.
  const ModuleLinks& modules = port_.Window.Modules;
  // Sync is tested for null before Has is called on it.
  const bool serves = modules.Sync != nullptr && modules.SyncServes != 0;
  info.SyncGet = serves && modules.Sync->Has(SyncEntry::kGet) ? 1 : 0;
  info.SyncPut = serves && modules.Sync->Has(SyncEntry::kPut) ? 1 : 0;
  const InfoPaneLabels infoLabels = DrawInfoPane(info);
  b.WorkLabel = RaisedPane(infoLabels.WorkLine);
  b.Pitch = RaisedPane(infoLabels.Pitch);

  // Must run before the min/max cells, which read min_, max_ and extentsKey_.
  TakeExtents();
  const auto minMaxLabels = FormatMinMaxLabels(workCoordinates_);
  // No key yet, or no workpiece, gives the "undefined" cells.
  const auto minMax = PaintStatusWorkInfo(extentsKey_ && extentsKey_->Present, min_, max_, unit);
  for (size_t i = 0; i < 6; ++i) {
    b.MinMaxLabels[i] = SunkenPane(minMaxLabels[i]);
    b.MinMax[i] = SunkenPane(minMax[i]);
  }

  StopModeFacts stop;
  stop.EnglishMode = en;
  stop.StopOption = ctl.StopOption;
  stop.RunActive = running ? 1 : 0;
  stop.HeldAtStop = heldAtStop;
  stop.BlinkOn = shell_.Run.StopBlinkOn;
  stop.Stop = shell_.Run.Stop;
  stop.Escape = shell_.Run.Escape;
  const StopModePanes stopPanes = FormatStopModeLabels(stop);
  b.StopModes = stopPanes.Modes;
  b.Stop = stopPanes.Stop;
  b.Escape = stopPanes.Escape;

  const FrameToolOffsets& offsets = frame.Offsets;
  b.DCode = RaisedPane(infoLabels.DCode);
  // A D or H number of zero or less shows a dash instead of a value.
  b.DValue = SunkenPane(OffsetCell('D', offsets.DNumber, offsets.DValue, unit));
  b.HCode = RaisedPane(infoLabels.HCode);
  b.HValue = SunkenPane(OffsetCell('H', offsets.HNumber, offsets.HValue, unit));
  b.Workpiece = RaisedPane(infoLabels.Workpiece);
  b.WorkpieceValue = SunkenPane("\t" + WorkOffsetName(modal.SelectedWorkOffset, ctl.productCode));
  b.Get = RaisedPane(infoLabels.Get);
  b.Put = RaisedPane(infoLabels.Put);
  // GET and PUT are hidden whenever DrawInfoPane leaves their label empty.
  b.Get.Shown = !infoLabels.Get.empty();
  b.Put.Shown = !infoLabels.Put.empty();

  b.MeasuredData = SunkenPane(infoLabels.MeasuredData);
  b.CountLabel = RaisedPane(infoLabels.Count);
  const auto pointLabels = DrawAxisLabels(workCoordinates_);
  BlockCells block;
  std::array<std::string, 8> results;
  // Without a measured list, the count shows zero in the same right-aligned form, and each point
  // and result cell shows a dash.
  if (measured != nullptr) {
    BlockCellFacts facts;
    facts.MouseMode = mouseMode;
    facts.UnitScale = unit;
    facts.WorkCoordinates = workCoordinates_;
    facts.Locks = shell_.PickAxisLocks;
    facts.Frame = workFrame_;
    block = PaintStatusBlock(*measured, facts);
    results = PaintStatusMeasure(*measured, unit);
  } else {
    block.Count = "\t\t    0";
    block.Point.fill("\t-");
    results.fill("\t-");
  }
  b.Count = SunkenPane(block.Count);
  for (size_t i = 0; i < 3; ++i) {
    b.PointLabels[i] = RaisedPane(pointLabels[i]);
    b.Points[i] = SunkenPane(block.Point[i]);
  }
  for (size_t i = 0; i < 8; ++i) {
    b.ResultLabels[i] = SunkenPane(infoLabels.Results[i]);
    b.Results[i] = SunkenPane(results[i]);
  }
  for (size_t i = 0; i < 2; ++i) b.MeasureMessages[i] = SunkenPane(shell_.MeasureMessages[i]);

  // The pressed pane is drawn flat last, over whatever look the builders gave it.
  if (pressed_) {
    if (Pane* pane = b.Find(*pressed_)) pane->Look = PaneLook::kFlat;
  }
  return b;
}

void StatusPanes::Painted() {
  // Plays its sound only after the first paint, and never in batch mode.
  if (painted_ || port_.Window.CommandLine.batchMode.load() != 0) return;
  painted_ = true;
  if (port_.Window.Defs.Settings.SoundOn != 0)
    port_.Window.Shell.PlaySound("toolchg.wav", SoundWait::kUntilPlayed);
}

PaneAction StatusPanes::Press(PaneKey key) {
  // Release first ends any jog still running and forgets the previous press.
  Release();
  pressed_ = key;
  // A new press assumes the pointer is over the pane until HoldOver says otherwise.
  over_ = true;
  const bool running = runs_.RunBusy();
  const PaneAction action =
      PaneClickAction(key, {running ? 1 : 0, port_.Window.Defs.Controller.StopOption});
  switch (action.Kind) {
    case PaneActionKind::kCoordinateCycle:
      // Cycles 0, 1, 2 and back to 0: program, machine, tool tip.
      coordinateDisplay_ = (coordinateDisplay_ + 1) % 3;
      break;
    case PaneActionKind::kBlockDisplayToggle:
      workCoordinates_ = !workCoordinates_;
      break;
    case PaneActionKind::kPickAxisLock: {
      auto& locks = shell_.PickAxisLocks;
      // Pressing the locked axis again frees it; pressing another axis moves the lock there.
      const bool on = locks[static_cast<size_t>(action.Axis)] == 0;
      locks.fill(0);
      if (on) locks[static_cast<size_t>(action.Axis)] = 1;
      break;
    }
    case PaneActionKind::kStop:
      runs_.StopPane();
      break;
    case PaneActionKind::kEscape:
      runs_.AbortKey();
      break;
    case PaneActionKind::kJog:
      StartJog(action.Axis, action.Direction);
      break;
    case PaneActionKind::kEditController:
      OpenFileInProgram(port_.Window.Shell, port_.Window.Defs.Settings.Editor.CtlEditor,
                        port_.Window.Defs.Paths.Controller);
      break;
    case PaneActionKind::kSyncGet:
    case PaneActionKind::kSyncPut:
      if (running) {
        port_.Window.Shell.Log("GET and PUT are refused during a run: it reads the offsets.");
      } else if (action.Kind == PaneActionKind::kSyncGet) {
        port_.Steps.GetOffsets();
      } else {
        port_.Steps.PutOffsets();
      }
      break;
    default:
      // A jog pane pressed during a run gets an empty action; only the log says why.
      if ((key.Kind == kJogMinus || key.Kind == kJogPlus) && running)
        port_.Window.Shell.Log("Jog refused: a run is going.");
      break;
  }
  return action;
}

void StatusPanes::HoldOver(bool over) { over_ = over; }

void StatusPanes::Release() {
  EndJog();
  pressed_.reset();
}

// A jog is going exactly while its timer is set.
bool StatusPanes::Jogging() const { return queue_.Timers().IsSet(JogKey()); }

void StatusPanes::StartJog(int32_t axis, int32_t direction) {
  jogAxis_ = axis;
  jogDirection_ = direction;
  jogStep_ = 1.0;
  jogHeld_ = false;
  // The first step is taken at once; the timer first waits kJogHoldMs, to tell a click from a
  // hold.
  queue_.Timers().Set(JogKey(), kJogHoldMs, [this] { JogTick(); });
  JogBy(1.0);
}

void StatusPanes::JogTick() {
  // The button moved off the half: no step until it comes back.
  if (!over_) return;
  // A run started meanwhile (a key, the batch worker) owns the position.
  if (runs_.RunBusy()) {
    EndJog();
    return;
  }
  if (!jogHeld_) {
    // Held past a click: it repeats from now on.
    jogHeld_ = true;
    queue_.Timers().Set(JogKey(), kJogTimerMs, [this] { JogTick(); });
  }
  // Each tick multiplies the step by kJogStepGrowth until it reaches kJogStepLimit; floor keeps
  // the steps whole, so growth shows only once the step passes 2.
  if (jogStep_ < kJogStepLimit) jogStep_ *= kJogStepGrowth;
  JogBy(std::floor(jogStep_));
}

void StatusPanes::JogBy(double steps) {
  const ControllerDefinition& ctl = port_.Window.Defs.Controller;
  const size_t axis = static_cast<size_t>(jogAxis_);
  const bool rotary = axis >= 3;
  // A step is one controller unit of length, or one degree.
  const int32_t scale = std::max(rotary ? ctl.AngleDivisor : ctl.LengthDivisor, 1);
  // A linear step is 1 over the scale: with a LengthDivisor of 1000, one step is 0.001.
  const double step = rotary ? 1.0 : 1.0 / static_cast<double>(scale);
  const double wanted =
      port_.Position->ProgramPosition[axis] + static_cast<double>(jogDirection_) * steps * step;
  // The target is snapped to the scale's grid before it is set.
  const double value = static_cast<double>(ToGridUnits(wanted, scale)) / static_cast<double>(scale);
  port_.Steps.SetProgramAxis(axis, value);
  port_.Window.Shell.RequestRedraw();
  // With no limits enabled, the jog never stops on its own.
  if (!StrokeCheckOn(port_.Window.Defs.Limits)) return;
  RunMessageFacts facts;
  // A negative result means the position is within the stroke, and the jog goes on.
  if (CheckOverStroke(port_.Window.Defs.Limits, ctl, port_.Position->MachinePosition,
                      facts.OverStrokeLetter) < 0)
    return;
  // Over the stroke: the jog ends there and says so once.
  EndJog();
  // Clearing the press stops the pane drawing flat, and the killed timer stops any further ticks.
  pressed_.reset();
  constexpr int32_t kOverStrokeMessage = 91;
  port_.Steps.ShowMessage(facts, kOverStrokeMessage);
}

void StatusPanes::EndJog() { queue_.Timers().Kill(JogKey()); }

}  // namespace vestan
