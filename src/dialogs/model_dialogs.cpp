/*
 * Opens the dialogs for model edits and settings commands. Most entry points first check Asking():
 * when it is false they hand the call to base_. Otherwise they build a dialog model on the
 * records, show it through view_, and report whether it ended with 1 (OK). Dialog numbers and
 * commands handled nowhere here also go to base_. Some choices outlive one dialog as members (STL
 * options, move amount, rotation axis and angle, custom colours), so the next dialog opens with
 * the last accepted values. While the run thread holds the records, work facts and offsets come
 * from its latest published frame instead.
 */
#include "dialogs/model_dialogs.h"

#include <optional>

#include "dialogs/check_dialogs.h"
#include "dialogs/colour_dialogs.h"
#include "dialogs/control_point_dialog.h"
#include "dialogs/display_dialogs.h"
#include "dialogs/offset_dialogs.h"
#include "dialogs/placement_dialogs.h"
#include "dialogs/setting_dialogs.h"
#include "dialogs/state_dialogs.h"
#include "dialogs/stock_dialogs.h"
#include "dialogs/work_dialogs.h"
#include "model/model_history.h"
#include "shell/core/document_commands.h"

namespace vestan {

// The move amount and rotation start from the command line's values; later OKs overwrite these
// members.
ModelDialogs::ModelDialogs(const DialogRecords& records, const ControlPointPort& controlPoint,
                           const DialogSteps& steps, std::unique_ptr<DialogPort> base,
                           std::unique_ptr<DialogView> view)
    : r_(records),
      controlPoint_(controlPoint),
      steps_(steps),
      base_(std::move(base)),
      view_(std::move(view)),
      moveAmount_(records.CommandLine.moveAmount),
      rotationAxis_(records.CommandLine.rotateAxis),
      // A quarter turn unless the command line's rotation gives its own.
      rotationAngle_(records.CommandLine.rotateJob.load() != 0 ? records.CommandLine.rotateAngle
                                                               : RotationChoice{}.Angle) {}

// Three program axis letters, then the two rotary axes' letters, matching the five positions of an
// AxisPosition.
std::array<char, 5> ModelDialogs::AxisLetters() const {
  const ControllerDefinition& ctl = r_.Defs.Controller;
  return {ctl.ProgramLetters[0], ctl.ProgramLetters[1], ctl.ProgramLetters[2], ctl.Rotary[0].Letter,
          ctl.Rotary[1].Letter};
}

bool ModelDialogs::SystemsDiffer() const {
  // True when the frame has an offset or a rotation; the STL read and stock dialogs are given
  // this.
  return r_.Frame.FrameOffset != 0 || r_.Frame.FrameRotated != 0;
}

bool ModelDialogs::EditModelRead(int32_t dialog, ModelLoadSettings& load) {
  // Only dialogs 282 and 288 are shown here; any other number goes to base_.
  if (!Asking() || (dialog != 282 && dialog != 288)) return base_->EditModelRead(dialog, load);
  Settings& settings = r_.Defs.Settings;
  StlReadChoice choice;
  // Dialog 282 opens with the options kept from its last OK; 288 opens with the options the load
  // brings.
  choice.Options = dialog == 282 ? stlOptions_ : load.StlOptions;
  choice.CoordinateSystem = load.ImportChoice;
  choice.GridBasis = load.StlAxis;
  StlReadDialog read(dialog, choice, SystemsDiffer(), English());
  // Any end other than 1 writes nothing back.
  if (view_->Show(read) != 1) return false;
  // Both dialogs store the coordinate system in the load and in Settings.ImportInWork. Only 282
  // also keeps its options in stlOptions_ and its grid basis in Settings.StlAxis.
  load.ImportChoice = settings.ImportInWork = choice.CoordinateSystem;
  if (dialog == 282) {
    stlOptions_ = load.StlOptions = choice.Options;
    load.StlAxis = settings.StlAxis = choice.GridBasis;
  }
  return true;
}

bool ModelDialogs::EditMove(Vec3& amount) {
  if (!Asking()) return base_->EditMove(amount);
  // The dialog is built on moveAmount_, and the caller receives that amount only on OK; the member
  // carries it into the next move.
  MoveDialog move(moveAmount_, r_.Defs.Settings.InputInWork, r_.Frame.FrameRotated != 0, English());
  if (view_->Show(move) != 1) return false;
  amount = moveAmount_;
  return true;
}

bool ModelDialogs::EditRotation(int32_t& axis, double& angle) {
  if (!Asking()) return base_->EditRotation(axis, angle);
  // Starts from the last accepted axis and angle; Cancel leaves them as they were.
  RotationChoice rotation{rotationAxis_, rotationAngle_};
  RotateDialog rotate(rotation, r_.Defs.Settings.RotationInWork, English());
  if (view_->Show(rotate) != 1) return false;
  axis = rotationAxis_ = rotation.Axis;
  angle = rotationAngle_ = rotation.Angle;
  return true;
}

bool ModelDialogs::EditRotaryCentre(WorkLoadOptions& options) {
  if (!Asking()) return base_->EditRotaryCentre(options);
  RotationChoice rotation{rotationAxis_, rotationAngle_};
  RotaryCentreDialog centre(rotation, options.RotaryCentre, options.FileType, English());
  if (view_->Show(centre) != 1) return false;
  // EditRotation reads the same rotationAxis_ and rotationAngle_, so an OK here changes what the
  // rotate dialog opens with next.
  options.RotaryAxis = rotationAxis_ = rotation.Axis;
  options.RotaryAngle = rotationAngle_ = rotation.Angle;
  return true;
}

bool ModelDialogs::EditReverse(WorkLoadOptions& options) {
  if (!Asking()) return base_->EditReverse(options);
  ReverseDialog reverse(options.ReverseDirection, options.ReverseKeep, options.FileType, English());
  return view_->Show(reverse) == 1;
}

bool ModelDialogs::EditOffset(int32_t& direction, double& value) {
  if (!Asking()) return base_->EditOffset(direction, value);
  OffsetDialog offset(direction, value, English());
  return view_->Show(offset) == 1;
}

bool ModelDialogs::EditXyzCut(XyzCutRange& range, int32_t& coordinateSystem,
                              const std::array<MaterialBox, 2>& bounds, bool systemsDiffer) {
  if (!Asking()) return base_->EditXyzCut(range, coordinateSystem, bounds, systemsDiffer);
  XyzCutDialog cut(range, coordinateSystem, bounds, systemsDiffer, English());
  return view_->Show(cut) == 1;
}

bool ModelDialogs::EditStock(CommandId command, StockDefinition& stock,
                             int32_t& controlPointMode) {
  // Only these three commands have a stock dialog here; any other maps to 0 and goes to base_.
  const int32_t dialog = command == CommandId::kCylinderStock    ? 278
                         : command == CommandId::kOriginBoxStock ? 286
                         : command == CommandId::kTwoPointStock  ? 148
                                                                 : 0;
  if (!Asking() || dialog == 0) return base_->EditStock(command, stock, controlPointMode);
  Settings& settings = r_.Defs.Settings;
  const WorkOffsetValues& offset = r_.Memory.Offsets.ActiveWorkOffset;
  // The first three axes of the active work offset go along with the editing data.
  StockEditing editing{stock, controlPointMode, settings.InputInWork, settings.Pitch,
                       settings.SpecifiedPoint, {offset[0], offset[1], offset[2]},
                       SystemsDiffer()};
  // Edits the specified point through the control point dialog, opened in program coordinates with
  // both rotary positions 0.
  editing.EditSpecifiedPoint = [this, &settings] {
    std::array<double, 3>& point = settings.SpecifiedPoint;
    const AxisPosition program{point[0], point[1], point[2], 0.0, 0.0};
    ControlPointDialog dialog(
        program, controlPoint_.Convert(program, true), false, AxisLetters(),
        [this](const AxisPosition& values, bool toMachine) {
          return controlPoint_.Convert(values, toMachine);
        },
        [this, &point](const AxisPosition& values, bool machine) {
          // Machine values are first converted back to program values; only the first three are
          // stored, so the rotary two are dropped.
          const AxisPosition taken = machine ? controlPoint_.Convert(values, false) : values;
          for (size_t i = 0; i < 3; ++i) point[i] = taken[i];
          return true;
        },
        English());
    if (view_->Show(dialog) != 1) return false;
    // Only an accepted point is written, under the settings file's Define section.
    WriteSettingsValue(r_.Shell, r_.Defs.Paths.SettingsFile, "Define", "SPECIFIED POINT",
                       SpecifiedPointText(point));
    return true;
  };
  editing.EditPitch = [this, &settings] {
    PitchDialog pitch(settings.Pitch, English());
    const bool ok = view_->Show(pitch) == 1;
    // The pitch is taken over only on OK, but the status bar is refreshed either way.
    if (ok) steps_.TakePitch();
    r_.Shell.RequestShellUpdate(ShellUpdate::kStatusBar);
    return ok;
  };
  StockDialog stockDialog(dialog, editing, English());
  return view_->Show(stockDialog) == 1;
}

ModelDialogs::WorkFacts ModelDialogs::WorkFactsNow() const {
  // The workpiece is the run's while it goes: its latest frame says.
  // Before its first frame, none is known to stand.
  if (!r_.Run.Records.MayUse()) {
    const std::shared_ptr<const ViewFrame> frame = r_.Run.Published.Latest();
    // With no frame published yet, the default WorkFacts is returned.
    if (!frame) return {};
    return {frame->WorkPresent != 0, frame->BasicModelLoaded != 0};
  }
  // While the records may be used, the workpiece itself is read.
  return {r_.Work->WorkPresent != 0, r_.Work->BasicModelLoaded != 0};
}

bool ModelDialogs::OpenDiscoloration() {
  // "from Measured Data" takes the Z of the point last picked on the view.
  std::optional<double> pickedZ;
  const MeasuredPointList* measured = MeasuredPoints ? MeasuredPoints() : nullptr;
  // Count must lie within 1..Points.size(). With Count 3, the Z of Points[2] is taken; a Count of
  // 0, or one past the array, passes no value.
  if (measured != nullptr && measured->Count > 0 &&
      measured->Count <= static_cast<int32_t>(measured->Points.size()))
    pickedZ = measured->Points[static_cast<size_t>(measured->Count - 1)][2];
  // The dialog gets a pointer into pickedZ, or null; pickedZ lives until the dialog has closed.
  DiscolorationDialog dialog(discoloration_, pickedZ ? &*pickedZ : nullptr, English());
  return view_->Show(dialog) == 1;
}

bool ModelDialogs::OpenControlPoint() {
  // Machine coordinates while the position panes show the machine's.
  const int32_t display = CoordinateDisplay ? CoordinateDisplay() : 0;
  // Display 1 or 2 opens the dialog in machine coordinates; an unset CoordinateDisplay counts as
  // 0.
  ControlPointDialog dialog(
      controlPoint_.Position().ProgramPosition, controlPoint_.Position().MachinePosition,
      display == 1 || display == 2, AxisLetters(),
      [this](const AxisPosition& values, bool toMachine) {
        return controlPoint_.Convert(values, toMachine);
      },
      [this](const AxisPosition& values, bool machine) {
        // Here a move goes straight to the control point, whereas the specified-point editing
        // above only stores values.
        return controlPoint_.MoveTo(values, machine);
      },
      English(), [this, place = controlPoint_.Keep()] { controlPoint_.PutBack(place); });
  return view_->Show(dialog) == 1;
}

bool ModelDialogs::OpenMovieSettings() {
  Settings& settings = r_.Defs.Settings;
  MovieChoice choice{r_.Movie, settings.VideoNameAuto, settings.LapDialog};
  MovieSettingsDialog dialog(choice, r_.Defs.Paths.NcProgram, English());
  // The movie choice and both settings change only on OK.
  if (view_->Show(dialog) != 1) return false;
  r_.Movie = choice.Movie;
  settings.VideoNameAuto = choice.AutoName;
  settings.LapDialog = choice.KeepDialog;
  return true;
}

bool ModelDialogs::OpenVersion() {
  VersionSources sources;
  sources.OsName = r_.App.OsName;
  // Counts other windows through the shell; the dialog passes whether to list them.
  sources.OtherWindows = [this](bool list) { return CountOtherWindows(r_.Shell, list); };
  // The model's size only while no run thread cuts it; "undefined" then.
  if (r_.Run.Records.MayUse() && r_.Work->WorkPresent != 0 && r_.Work->Workpiece().Allocated())
    sources.WorkBytes = EstimateModelMemory(r_.Work->Workpiece());
  VersionDialog dialog(sources, English());
  return view_->Show(dialog) == 1;
}

bool ModelDialogs::Open(CommandId command) {
  // When not asking, every command goes to base_.
  if (!Asking()) return base_->Open(command);
  switch (command) {
    case CommandId::kDiscoloration:
      return OpenDiscoloration();
    case CommandId::kControlPoint:
      return OpenControlPoint();
    case CommandId::kMovieSettings:
      return OpenMovieSettings();
    case CommandId::kPitch: {
      // These dialogs are given the settings fields directly; the result says only whether OK
      // ended them.
      PitchDialog dialog(r_.Defs.Settings.Pitch, English());
      return view_->Show(dialog) == 1;
    }
    case CommandId::kExpandRate: {
      ExpandRateDialog dialog(r_.Defs.Settings.ExpandRate, English());
      return view_->Show(dialog) == 1;
    }
    case CommandId::kInitialCondition: {
      InitialConditionDialog dialog(r_.Defs.Settings, English());
      return view_->Show(dialog) == 1;
    }
    case CommandId::kOptionalBlockSkip: {
      ControllerTables& tables = r_.Defs.Controller.Tables;
      BlockSkipDialog dialog(tables.SkipLevels, tables.AnySkipLevel, English());
      return view_->Show(dialog) == 1;
    }
    case CommandId::kResizeWork: {
      Settings& settings = r_.Defs.Settings;
      ResizeWorkDialog dialog(settings.PanesFollowResize, settings.PanesFollowMove, English());
      return view_->Show(dialog) == 1;
    }
    case CommandId::kToolParameter: {
      ToolParameterDialog dialog(r_.Defs.Settings.ToolTrace, English());
      return view_->Show(dialog) == 1;
    }
    case CommandId::kColourSettings: {
      ColourSettingsDialog dialog(
          {r_.Defs.Colors, r_.Defs.Settings, r_.Display}, ColourDialogMachineOf(r_.Defs),
          [this](Colour& colour) { return view_->ChooseColour(colour, customColours_); },
          English());
      return view_->Show(dialog) == 1;
    }
    case CommandId::kDisplayControl: {
      // While a run holds the records, the facts come from the published frame, so the lists OK
      // flags follow what is shown.
      const WorkFacts work = WorkFactsNow();
      DisplayControlDialog dialog(
          {r_.Defs.Settings, r_.Defs.Colors, r_.Display, work.Present, work.BasicModelLoaded},
          English());
      return view_->Show(dialog) == 1;
    }
    case CommandId::kWorkState: {
      WorkStateDialog dialog(r_.Work->WorkState, English());
      return view_->Show(dialog) == 1;
    }
    case CommandId::kVersion:
      return OpenVersion();
    case CommandId::kRadiusOffsets:
    case CommandId::kLengthOffsets:
      return ShowToolOffsets(
          r_, *view_,
          command == CommandId::kRadiusOffsets ? ToolOffsetKind::kRadius : ToolOffsetKind::kLength,
          modifyCtlFile_, English());
    case CommandId::kWorkCoordinates:
      // MeasuredPoints may be unset; the dialog then gets null.
      return ShowWorkCoordinates(r_, controlPoint_, *view_, modifyCtlFile_,
                                 MeasuredPoints ? MeasuredPoints() : nullptr, KeyHeld, English());
    case CommandId::kCuttingInterferenceCheck:
      return ShowCuttingChecks(r_.Defs, *view_, English());
    case CommandId::kMachineInterferenceCheck:
      return ShowMachineChecks(r_.Defs, steps_, *view_, English());
    default:
      // Commands with no dialog here go to base_ even while asking.
      return base_->Open(command);
  }
}

bool ModelDialogs::ChoosePens(PeelPenSelection& selection) {
  if (!Asking()) return base_->ChoosePens(selection);
  PenClearDialog dialog(selection, r_.Defs.Colors.Live, English());
  return view_->Show(dialog) == 1;
}

bool ModelDialogs::EditDifference(DifferenceSettings& settings) {
  if (!Asking()) return base_->EditDifference(settings);
  DifferencePaintDialog dialog(settings, English());
  return view_->Show(dialog) == 1;
}

void ModelDialogs::ShowBasisPoint(int32_t screenX, int32_t screenY) {
  // Without a view there is nothing to show; this entry point does not check Asking().
  if (view_ == nullptr) return;
  // While the run thread moves the offset, the one of the frame it
  // published last.
  WorkOffsetValues offset{};
  // While the records are usable, the live offset is read; if no frame has been published, the
  // offset stays zero.
  if (r_.Run.Records.MayUse()) {
    offset = r_.Memory.Offsets.ActiveWorkOffset;
  } else if (const std::shared_ptr<const ViewFrame> frame = r_.Run.Published.Latest()) {
    offset = frame->ActiveWorkOffset;
  }
  // The view lets the old note go before its model does.
  auto note = std::make_unique<BasisPointDialog>(
      std::array<double, 3>{offset[0], offset[1], offset[2]}, English());
  // The view is given *note, so the model must outlive this call: basisPoint_ keeps it until the
  // next note replaces it.
  view_->ShowNote(*note, screenX, screenY);
  basisPoint_ = std::move(note);
}

}  // namespace vestan
