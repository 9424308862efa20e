// The completion of a block's move once its words are read: coordinate
// rotation, the tool axis, arcs, G92, G52 and the work offsets G10 wrote,
// canned-cycle levels, and the checks of the feed and the radius offset.
#include <cmath>

#include "machine/composed_work_frame.h"
#include "machine/rotary_solution.h"
#include "nc/arc_geometry.h"
#include "nc/block_end.h"
#include "nc/block_scan.h"
#include "nc/coordinate_transforms.h"
#include "nc/nc_modal_operations.h"
#include "nc/position_update.h"

namespace vestan::block_scan {

void BlockScan::PointToolAlong(const Vec3& axis) {
  const RotaryModalInputs inputs = MakeRotaryModalInputs(c_, r_);
  RotarySolver solver{r_.Defs.Kinematics, ctl_, inputs, c_.RotarySolve,
                      [this](double before1, double before2, double after1, double after2) {
                        CheckLongRotaryMove(c_, r_, before1, before2, after1, after2);
                        ++move_.LongRotaryMovesTold;
                      }};
  // The interpreter solves within the controller's own rotary ranges
  // (ROTARY1/2 RANGE); the run checks the result against the machine's.
  RotaryAngles angles = ChooseRotaryAnglesForToolAxis(
      solver, axis, {move_.Start[3], move_.Start[4]}, ControllerRotaryRanges(ctl_));
  for (size_t k = 0; k < 2; ++k) {
    if (ctl_.Rotary[k].Reverse != 0) angles[k] = -angles[k];
    move_.End[3 + k] = angles[k];
    modal_.ProgramPosition[3 + k] = angles[k];
  }
}

void BlockScan::CompleteArc() {
  const std::array<int32_t, 3>& axes = modal_.Plane.PlaneAxes;
  const size_t a = static_cast<size_t>(axes[0]);
  const size_t b = static_cast<size_t>(axes[1]);
  const size_t n = static_cast<size_t>(axes[2]);
  const bool dialectArc = words_.ArcCentre != nullptr && words_.ArcCentre(*this);
  if (dialectArc) {
  } else if (in_.ArcForm == kArcByCentre) {
    move_.Centre[a] = move_.Start[a] + in_.CentreWords[a];
    move_.Centre[b] = move_.Start[b] + in_.CentreWords[b];
    move_.Centre[n] = move_.Start[n];
  } else if (in_.ArcForm == kArcByRadius &&
             (move_.Start[a] != move_.End[a] || move_.Start[b] != move_.End[b])) {
    move_.Centre =
        ArcCentreFromRadius(move_.Start, move_.End, axes, in_.ArcRadius, modal_.MotionMode);
  }
  // A dialect's own arc is by its centre wherever one was given.
  const bool byCentre = in_.ArcForm == kArcByCentre || (dialectArc && in_.CentreGiven != 0);
  if ((!byCentre && in_.PolarGiven == 0) && move_.Start[a] == move_.End[a] &&
      move_.Start[b] == move_.End[b]) {
    move_.ArcAngle = 0.0;
    move_.Length = 0.0;
    return;
  }
  if (ComputeArcSweep(move_, axes, ctl_.RTolerance)) {
    in_.RadiusMismatch = 1;
    RaiseNcAlarm(c_, kAlarmArcRadii);
  }
  if (modal_.ToolAxisInterpolation != 0) {
    const TiltedArcInputs inputs{modal_.Length.PreviousToolLength, in_.TiltAngleAtStart,
                                 modal_.TiltAngle, modal_.MotionMode,
                                 r_.Defs.Settings.ToolBasePoint};
    ComputeTiltedArcLength(move_.Length, move_.ArcAngle, move_.StartRadius, move_.EndRadius,
                           inputs);
  }
}

void BlockScan::CompleteCoordinateSetting() {
  AxisPosition values = modal_.ProgramPosition;
  for (size_t i = 0; i < values.size(); ++i) {
    if (b_.SetGiven[i] != 0) values[i] = b_.SetValues[i];
  }
  if (ctl_.G92Mode == 0 || in_.G92Recorded != 0) {
    for (size_t i = 0; i < values.size(); ++i) {
      const double d = modal_.ProgramPosition[i] - values[i];
      if (words_.PlainFamily) in_.G92Shift[i] += d;
      offsets_.ActiveWorkOffset[i] += d;
    }
    modal_.ProgramPosition = values;
    modal_.DrawPosition = values;
    move_.Start = values;
    move_.End = values;
    const Definitions& defs = r_.Defs;
    UpdateWorkOffsetFrame(offsets_.ActiveWorkOffset, defs.Kinematics, defs.Controller, r_.Frame(),
                          r_.Display());
  } else {
    move_.End = values;
  }
  if (in_.G92Recorded == 0) {
    in_.G92Reference = values;
    in_.G92Recorded = 1;
  }
}

void BlockScan::CompleteCycleBlock() {
  if (!InCycle()) return;
  const size_t n = static_cast<size_t>(modal_.Plane.PlaneAxes[2]);
  if (in_.CycleStarted != 0) in_.CycleInitialLevel = move_.Start[n];
  move_.CycleInitialLevel = in_.CycleInitialLevel;
  if (in_.AxisGiven[n] != 0)
    in_.CycleDepth = Incremental() ? modal_.ProgramPosition[n] - programAtStart_[n] : move_.End[n];
  // A repeat count of 0 keeps the cycle's words but drills nothing and moves
  // nowhere, in incremental mode too.
  if (in_.RepeatCount > 0 || (in_.AnyAxisGiven == 0 && in_.CycleCalled == 0)) return;
  move_.End = move_.Start;
  modal_.ProgramPosition = programAtStart_;
}

// OSP CALL OO88 with a W word also writes the rotated work offset of that
// code from the block's end; the tool stays where it was.
void BlockScan::EndCoordinateRotation() {
  if (modal_.Rotation.State == kRotationActive) {
    move_.EndsRotation = 1;
    return;
  }
  modal_.Rotation = CoordinateRotation{};
}

void BlockScan::Complete() {
  if (words_.Complete != nullptr) words_.Complete(*this);
  if (b_.Rotation != 0) {
    CoordinateRotation& rotation = modal_.Rotation;
    NcPlaneState plane = modal_.Plane;
    // OSP's plane rotation turns in the plane G11 saved.
    if (in_.OspPlaneRotation != 0) plane.PlaneAxes = in_.OspRotationPlaneAxes;
    StartCoordinateRotation(rotation, plane, ctl_.RotationAngle);
    modal_.TransformState = rotation.State == kRotationActive ? 1 : 0;
    if (rotation.State == kRotationActive && rotation.Count > 0) {
      // The centre words by program axis, into the slot's axes.
      RotationSlot& slot = rotation.Slots[static_cast<size_t>(rotation.Count - 1)];
      for (size_t i = 0; i < 3; ++i)
        slot.Centre[i] = b_.RotationCentre[static_cast<size_t>(slot.Axes[i])];
    }
  }
  if (b_.TiltedPlane != 0 && ApplyTiltedPlaneForm(c_, r_)) EndBlock();

  const bool vectorWords =
      in_.CentreWords[0] != 0.0 || in_.CentreWords[1] != 0.0 || in_.CentreWords[2] != 0.0;
  const bool toolAxis = modal_.ToolAxisMode == kToolAxisVector &&
                        modal_.MotionMode == kMotionLinear && (vectorWords || b_.Orientation != 0);
  const bool arc = !toolAxis && ArcMotion() && b_.HeidenhainCircleCentre == 0;
  const bool shaped = toolAxis || arc;
  if (toolAxis) {
    Vec3 axis = in_.CentreWords;
    if (b_.Orientation != 0) {
      axis = in_.OrientationValues;
      if (in_.OrientationForm == 1) {
        const Vec3 angles = in_.OrientationValues;
        ToolVectorFromAngles(in_.OrientationConvention, angles[0], angles[1], angles[2], axis);
      }
    }
    PointToolAlong(axis);
  } else if (arc) {
    move_.MotionMode = modal_.MotionMode;
    CompleteArc();
  }
  if (words_.CompleteMove != nullptr) words_.CompleteMove(*this, shaped);
  if (b_.CoordinateSetting != 0) CompleteCoordinateSetting();
  if (b_.LocalShift != 0) RecomposeKeepingMachine();
  // An entry written by G10 that the composed offset holds: the external
  // offset or the one in force.
  if ((b_.G10L == 2 || b_.G10L == 20) && (b_.G10P == 0 || b_.G10P == offsets_.SelectedWorkOffset))
    RecomposeKeepingMachine();
  if (b_.OspG16 != 0) SelectWorkOffsetEntry(0);
  in_.OspG15Selection = 0;
  CompleteCycleBlock();
  move_.MotionMode = modal_.MotionMode;
  for (size_t i = 0; i < move_.End.size(); ++i) {
    if (move_.End[i] != move_.Start[i]) modal_.MoveExists = 1;
  }
  if (move_.EndsRotation != 0)
    for (size_t i = 0; i < 3; ++i)
      if (in_.AxisGiven[i] != 0) move_.EndsRotationWords |= 1 << i;
  // A full circle ends where it starts, yet goes round.
  if (IsArcMotion(move_.MotionMode) && move_.Length > 0.0) modal_.MoveExists = 1;
  CheckZeroFeed();
  CheckCompensationOffset();
}

// Compensation switched on, or given another D, with a D number the offset
// memory holds no value for (unless the tool gives it): the machine has no
// such offset.
void BlockScan::CheckCompensationOffset() {
  if (in_.RadiusCompensationSide == 0 || (b_.CompensationOn == 0 && b_.OffsetWord == 0)) return;
  const int32_t n = in_.RadiusOffsetNumber;
  if (n <= 0 || n >= kOffsetNumbers || ctl_.DCodeAuto != 0) return;
  const size_t i = static_cast<size_t>(n);
  if (offsets_.DGeometry[i] == 0.0f && offsets_.DWear[i] == 0.0f)
    RaiseNcAlarm(c_, kAlarmOffsetNumber, "D" + std::to_string(n));
}

// A feed move, or a drilling cycle's feed, at feed 0 would never end on the
// machine (a rigid tap's F is its pitch).
void BlockScan::CheckZeroFeed() {
  if (ctl_.CheckF0 == 0 || move_.Feed > 0.0) return;
  const int32_t mode = move_.MotionMode;
  const bool feeds = modal_.MoveExists != 0 && (mode == kMotionLinear || IsArcMotion(mode));
  const bool tapping =
      in_.RigidTapping != 0 && (modal_.CannedCycle == 84 || modal_.CannedCycle == 74);
  const bool drills = InCycle() && !tapping && in_.RepeatCount > 0 &&
                      (in_.AnyAxisGiven != 0 || in_.CycleCalled != 0);
  if (feeds || drills) RaiseNcAlarm(c_, kAlarmZeroFeed, "F0");
}

}  // namespace vestan::block_scan
