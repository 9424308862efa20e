#include "simulation/nc_data_check.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "machine/position_conversion.h"
#include "nc/block_end.h"
#include "nc/line_reader.h"
#include "nc/motion_driver.h"
#include "nc/nc_pass.h"
#include "nc/nc_modal_operations.h"
#include "nc/position_update.h"
#include "nc/nurbs.h"
#include "nc/tool_length_offset.h"
#include "nc/coordinate_transforms.h"
#include "foundation/path_text.h"
#include "simulation/detached_pass.h"
#include "simulation/session_modules.h"

namespace vestan {

double ComputeAccelMoveTime(double length, double vs, double vmax, double ve, double acc) {
  if (vs == 0.0) vs = 10.0;
  if (vmax == 0.0) vmax = 10.0;
  if (ve == 0.0) ve = 10.0;
  // No acceleration from the machine definition: the move at full speed.
  if (!(acc > 0.0) || !std::isfinite(acc)) return length / vmax;
  const double a = acc * 9800.0;
  const double ta = (vmax - vs) / a;
  const double td = (vmax - ve) / a;
  const double da = (vs + vmax) * 0.5 * ta;
  const double dd = (vmax + ve) * 0.5 * td;
  if (length > da + dd) return (length - da - dd) / vmax + ta + td;
  const double vp = std::sqrt(vs * vs * 0.5 + a * length + ve * ve * 0.5);
  return (vp - ve) / a + (vp - vs) / a;
}

namespace {

CheckProcess& CurrentProcess(NcCheckResults& r) {
  return r.Processes[static_cast<size_t>(std::clamp(r.ProcessCount, 1, kMaxCheckProcesses))];
}

void BookLength(NcCheckResults& r, const TimeModel& model, double length, double feed) {
  r.FeedLength += length;
  (feed < model.RapidFeedLimit ? r.CuttingFeedLength : r.RapidSpeedLength) += length;
}

}  // namespace

void AccumulateMachiningTime(NcCheckResults& r, const TimeModel& model, int32_t mode, double length,
                             double f0, double f, double f1) {
  const PendingFeedSegment& p = r.Pending;
  double time = 0.0;
  if (mode == kMotionLinear && p.Count == 1 && length > 0.0) {
    const Vec3 d{p.End[0] - p.Start[0], p.End[1] - p.Start[1], p.End[2] - p.Start[2]};
    const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    const size_t axis = ax >= ay && ax >= az ? 0 : (ay >= ax && ay >= az ? 1 : 2);
    const double k = std::fabs(d[axis]) / length;
    time = ComputeAccelMoveTime(std::fabs(d[axis]), k * f0 / 60, k * f / 60, k * f1 / 60,
                                model.CuttingAcceleration[axis]);
  } else {
    time = ComputeAccelMoveTime(length, f0 / 60, f / 60, f1 / 60, model.CuttingAcceleration[0]);
  }
  r.FeedTime += time;
  (f < model.RapidFeedLimit ? r.CuttingFeedTime : r.RapidSpeedTime) += time;
  CurrentProcess(r).Time += time;
}

void SetSmoothAngle(TimeModel& model, double angle) {
  model.SmoothAngle = angle;
  // The margin (degrees) is far beyond the rounding of the arc cosine and of
  // these cosines, where the angle's sine is not tiny.
  constexpr double kMargin = 1e-6;
  if (angle - kMargin >= 0.01 && angle + kMargin <= 179.99) {
    model.SmoothBoundsAngle = angle;
    model.CosWithin = std::cos((angle - kMargin) * std::numbers::pi / 180.0);
    model.CosBeyond = std::cos((angle + kMargin) * std::numbers::pi / 180.0);
  } else {
    model.SmoothBoundsAngle = std::numeric_limits<double>::quiet_NaN();
  }
}

bool WithinSmoothAngle(const TimeModel& model, double cosine) {
  if (model.SmoothAngle == model.SmoothBoundsAngle) {
    if (cosine >= model.CosWithin) return true;
    if (cosine <= model.CosBeyond) return false;
  }
  return std::acos(cosine) * 180.0 / std::numbers::pi <= model.SmoothAngle;
}

void ComputeMoveTime(NcCheckResults& r, const TimeModel& model, int32_t mode, double length,
                     double f, const Vec3& start, const Vec3& end, const Vec3& direction) {
  PendingFeedSegment& p = r.Pending;
  bool merge = p.Length == 0.0;
  if (p.Length == 0.0) {
    p.Feed = f;
    p.Start = start;
  } else {
    const double n1 = VectorLength(direction), n2 = VectorLength(p.Direction);
    double nextStart = 0.0;
    bool booked = false;
    if (n1 > 0.0 && n2 > 0.0) {
      const double c = std::clamp(VectorDot(direction, p.Direction) / (n1 * n2), -1.0, 1.0);
      if (WithinSmoothAngle(model, c)) {
        if (f == p.Feed) {
          merge = true;
        } else {
          // A feed change on a straight run: joined at the lower feed.
          nextStart = std::min(p.Feed, f);
          AccumulateMachiningTime(r, model, p.Mode, p.Length, p.StartSpeed, p.Feed, nextStart);
          booked = true;
        }
      }
    }
    if (!merge) {
      if (!booked) AccumulateMachiningTime(r, model, p.Mode, p.Length, p.StartSpeed, p.Feed, 0.0);
      BookLength(r, model, p.Length, p.Feed);
      p.Start = start;
      p.End = end;
      p.Count = 1;
      p.Length = length;
      p.Feed = f;
      p.StartSpeed = nextStart;
      p.Direction = direction;
      p.Mode = mode;
      return;
    }
  }
  ++p.Count;
  p.End = end;
  p.Length += length;
  p.Direction = direction;
  p.Mode = mode;
}

void FlushMoveTime(NcCheckResults& r, const TimeModel& model) {
  PendingFeedSegment& p = r.Pending;
  if (p.Length > 0.0) {
    AccumulateMachiningTime(r, model, p.Mode, p.Length, p.StartSpeed, p.Feed, 0.0);
    BookLength(r, model, p.Length, p.Feed);
  }
  p = PendingFeedSegment{};
}

namespace {

// The curve's buffers are sized to their capacity: only the points read count.
size_t ControlPointCount(const NurbsCurve& curve) {
  return std::min({curve.X.size(), curve.Y.size(), curve.Z.size(),
                   static_cast<size_t>(std::max(curve.PointCount, 0))});
}

}  // namespace

void UnwindTransformStack(NcContext& nc) {
  NurbsCurve& curve = nc.Nurbs;
  if (curve.Allocated == 0) return;
  const size_t count = ControlPointCount(curve);
  const CoordinateRotation& rotation = nc.Modal.Rotation;
  if (rotation.State == kRotationActive) {
    const int32_t levels = std::min<int32_t>(rotation.Count, static_cast<int32_t>(kRotationSlots));
    for (int32_t level = levels - 1; level >= 0; --level) {
      const RotationSlot& slot = rotation.Slots[static_cast<size_t>(level)];
      // The points were scaled as they were read, so the centre is scaled alike.
      Vec3 centre = slot.Centre;
      ApplyScalingToAxis(nc.Modal.Scaling, slot.Axes[0], centre[0]);
      ApplyScalingToAxis(nc.Modal.Scaling, slot.Axes[1], centre[1]);
      const bool aboutOrigin = slot.AxisWord != kRotationAxisNone;
      for (size_t i = 0; i < count; ++i) {
        std::array<double, 3> p{curve.X[i], curve.Y[i], curve.Z[i]};
        RotateTranslatePoint(p, slot.Axes, slot.Cos, slot.Sin, centre, aboutOrigin);
        curve.X[i] = p[0];
        curve.Y[i] = p[1];
        curve.Z[i] = p[2];
      }
    }
  }
  const MirrorImageState& mirror = nc.BlockEnd.Mirror;
  if (mirror.On == 0) return;
  std::array<std::vector<double>*, 3> axes{&curve.X, &curve.Y, &curve.Z};
  for (size_t a = 0; a < 3; ++a) {
    if (mirror.Mirrored[a] == 0) continue;
    for (size_t i = 0; i < count; ++i) (*axes[a])[i] = 2.0 * mirror.Centre[a] - (*axes[a])[i];
  }
}

namespace {

Vec3 Xyz(const AxisPosition& p) { return {p[0], p[1], p[2]}; }

// The check as a visitor of its pass: the spindle speeds of every block, the
// time of each tool change, then each move's lengths, times, codes and
// extents.
class CheckVisitor : public NcPassVisitor {
 public:
  CheckVisitor(const DetachedPassRecords& records, DetachedNcPass& pass, bool full,
               NcCheckResults& results)
      : defs_(records.Defs),
        shell_(records.Shell),
        progress_(records.Progress),
        p_(pass),
        nc_(pass.Nc),
        modal_(pass.Nc.Modal),
        full_(full),
        r_(results),
        placement_(WorkPlacementOf(records.Run)) {
    model_.RapidFeedLimit = records.Defs.Checks.RapidFeedrate;
    SetSmoothAngle(model_, records.Defs.Controller.SmoothAngle);
    const MachineDefinition& machine = records.Defs.Machine;
    for (size_t i = 0; i < 3; ++i) model_.CuttingAcceleration[i] = machine.CuttingAcceleration[i];
  }

  const TimeModel& Model() const { return model_; }
  const WorkpiecePlacement& Placement() const { return placement_; }
  int32_t StartMet() const { return startMet_; }

  void Read(NcMoveRecord& move) {
    if (full_) r_.MaxSpindleSpeed = std::max(r_.MaxSpindleSpeed, move.Modes.SpindleSpeed);
    if (modal_.ProgramStarted != 0) startMet_ = 1;
  }
  void ToolChanged(ToolChangeKind kind) {
    if (kind == ToolChangeKind::kLoaded && full_) {
      const double change = defs_.Machine.ToolChangeTime;
      r_.RapidTime += change;
      r_.RapidSpeedTime += change;
      // A process with time, rapid time included, ends at the change; only
      // the rapids of the tool in the spindle before the program's first
      // change (the way to the change position) are no process of their own.
      const bool first = !changed_;
      changed_ = true;
      if (CurrentProcess(r_).Time > 0.0 && (!first || startProcessFed_)) {
        if (r_.ProcessCount < kMaxCheckProcesses) {
          ++r_.ProcessCount;
        } else if (r_.ProcessOverflowNoted == 0) {
          r_.ProcessOverflowNoted = 1;
          shell_.Log(
              "the data check counts at most 200 processes; the rest are booked to the last");
        }
      }
    }
  }
  bool Move(NcMoveRecord& record);

 private:
  const Definitions& defs_;
  Host& shell_;
  ProgressState& progress_;
  DetachedNcPass& p_;
  NcContext& nc_;
  NcModalState& modal_;
  const bool full_;
  NcCheckResults& r_;
  TimeModel model_;
  // The check changes no workpiece: its placement holds for every move.
  const WorkpiecePlacement placement_;
  int32_t startMet_ = 0;
  bool changed_ = false;          // a tool change was made
  bool startProcessFed_ = false;  // the first process fed or dwelt
};

bool CheckVisitor::Move(NcMoveRecord& record) {
  NcCheckResults& r = r_;
  const TimeModel& model = model_;
  const MachineDefinition& machine = defs_.Machine;
  NcPassRecords& records = p_.Pass.Records;
  const bool full = full_;
  NcContext& nc = nc_;
  const NcMoveEvents& events = record.Events;
  const NcMoveModes& modes = record.Modes;
  if (full) CurrentProcess(r).Tool = record.Tool;
  if (events.GCode == 92) return true;
  FinishMove(nc, records);
  const Vec3 startTip = nc.Position.ToolTip;
  const int32_t motion = record.MotionMode;
  const bool nurbs = motion == kMotionNurbs && nc.Nurbs.Allocated != 0;
  if (nurbs) UnwindTransformStack(nc);
  UpdateFileProgress(progress_, 0);
  // Under a rotation or a mirror image the tool goes to the turned place,
  // as in the run.
  const bool transformed = BlockEndTransformed(nc);
  const AxisPosition& place = transformed ? nc.BlockEnd.Current : record.End;
  nc.Position.ProgramPosition = place;
  UpdateMachinePosition(nc, records, placement_);
  if (modal_.AlarmCode != kAlarmNone) return false;

  const Vec3 tip = nc.Position.ToolTip;
  const AxisPosition& offset = p_.Copy.Memory.Offsets.ActiveWorkOffset;
  // Program coordinates to machine ones at this block: work offset and
  // tool length together, as the tip shows them.
  const Vec3 shift{tip[0] - place[0], tip[1] - place[1], tip[2] - place[2]};
  const Vec3 toWork{offset[0], offset[1], offset[2]};
  const bool cutting = motion >= kMotionLinear && record.Feed < model.RapidFeedLimit;
  // A NURBS block moves along its curve whatever its end; like the run,
  // the check goes on in rapid mode after it, so the next block is no
  // curve again.
  const bool moves = record.Moves != 0 || nurbs;
  if (nurbs) EndNurbsMotion(nc);
  auto addExtents = [&](const Vec3& machinePoint, bool all) {
    const Vec3 work{machinePoint[0] - toWork[0], machinePoint[1] - toWork[1],
                    machinePoint[2] - toWork[2]};
    if (all && full) {
      r.Work.Add(work);
      r.Machine.Add(machinePoint);
    }
    if (cutting) {
      r.CuttingWork.Add(work);
      r.CuttingMachine.Add(machinePoint);
      r.CuttingSpan.Add(machinePoint);
    }
  };
  const double dwell = events.DwellTime;
  if (events.Dwell != 0 || (moves && motion != kMotionRapid)) startProcessFed_ = true;

  if (full) {
    if (events.Dwell != 0) {
      FlushMoveTime(r, model);
      if (motion == kMotionRapid) {
        r.RapidTime += dwell;
        r.RapidSpeedTime += dwell;
      } else {
        r.FeedTime += dwell;
        r.CuttingFeedTime += dwell;
      }
      CurrentProcess(r).Time += dwell;
    }
    const int32_t d = modes.RadiusOffsetNumber, h = modes.LengthOffsetNumber;
    if (d > 0 && d < kCheckCodes) r.DCodes[static_cast<size_t>(d)] = 1;
    if (h > 0 && h < kCheckCodes) r.HCodes[static_cast<size_t>(h)] = 1;
    const int32_t t = record.Tool;
    if (t >= 0 && static_cast<size_t>(t) < r.ToolCodes.size()) r.ToolCodes[static_cast<size_t>(t)] = 1;
    if (moves) {
      const Vec3 d3{record.End[0] - record.Start[0], record.End[1] - record.Start[1],
                    record.End[2] - record.Start[2]};
      if (motion == kMotionRapid) {
        FlushMoveTime(r, model);
        std::array<double, 2> rot{};
        for (size_t a = 0; a < 2; ++a) {
          double delta = record.End[3 + a] - record.Start[3 + a];
          if (records.Memory().ShortestRoute[a] != 0) delta = std::remainder(delta, 360.0);
          rot[a] = delta * std::numbers::pi / 180.0;  // at radius 1
        }
        const double length = std::sqrt(d3[0] * d3[0] + d3[1] * d3[1] + d3[2] * d3[2] +
                                        rot[0] * rot[0] + rot[1] * rot[1]);
        if (length > 0.0) {
          r.RapidLength += length;
          r.RapidSpeedLength += length;
          const double ax = std::fabs(d3[0]), ay = std::fabs(d3[1]), az = std::fabs(d3[2]);
          const size_t axis = ax > ay && ax > az ? 0 : (ay > ax && ay > az ? 1 : 2);
          const double time = ComputeAccelMoveTime(std::fabs(d3[axis]), 0.0,
                                                   machine.RapidRate[axis] / 60.0, 0.0,
                                                   machine.RapidAcceleration[axis]);
          r.RapidTime += time;
          r.RapidSpeedTime += time;
          CurrentProcess(r).Time += time;
        }
      } else if (motion == kMotionLinear) {
        const double length = VectorLength(d3);
        if (length > 0.0)
          ComputeMoveTime(r, model, motion, length, record.Feed, Xyz(record.Start), Xyz(record.End),
                          d3);
      } else if (IsArcMotion(motion) || motion == kMotionNurbs) {
        double length = 0.0;
        if (motion == kMotionNurbs) {
          length = GetNurbsCurveLength(nc.Nurbs, defs_.Controller);
        } else {
          const size_t normal = static_cast<size_t>(modes.PlaneAxes[2]);
          length = std::hypot(record.End[normal] - record.Start[normal], record.Length);
        }
        if (length > 0.0)
          ComputeMoveTime(r, model, motion, length, record.Feed, Xyz(record.Start), Xyz(record.End),
                          Vec3{});
      }
      if (record.Feed > 0.0) {
        r.MaxFeed = std::max(r.MaxFeed, record.Feed);
        if (record.Feed < model.RapidFeedLimit)
          r.MaxCuttingFeed = std::max(r.MaxCuttingFeed, record.Feed);
        r.MinFeed = std::min(r.MinFeed, record.Feed);
      }
      const int32_t cycle = modes.CannedCycle;
      if (motion == kMotionLinear && record.Start[2] > record.End[2] &&
          (cycle == 76 || cycle == 82 || cycle == 88 || cycle == 89)) {
        r.FeedTime += dwell;
        r.CuttingFeedTime += dwell;
        CurrentProcess(r).Time += dwell;
      }
    }
  }
  if (!moves) return true;
  if (IsArcMotion(motion) && record.Length > 0.0) {
    const std::array<int32_t, 3>& axes = modes.PlaneAxes;
    Vec3 lo, hi;
    // The turned arc: its start and end places and its centre with the
    // same treatment. The motion mode is the direction the box takes (2
    // clockwise).
    const BlockEndState& turned = nc.BlockEnd;
    ComputeArcBoundingBox(axes[0], axes[1], axes[2], motion,
                          Xyz(transformed ? turned.Previous : record.Start), Xyz(place),
                          transformed ? turned.CentreCopy : record.Centre, record.StartRadius,
                          record.ArcAngle, lo, hi);
    addExtents(Vec3{lo[0] + shift[0], lo[1] + shift[1], lo[2] + shift[2]}, true);
    addExtents(Vec3{hi[0] + shift[0], hi[1] + shift[1], hi[2] + shift[2]}, true);
  } else if (nurbs) {
    const NurbsCurve& curve = nc.Nurbs;
    const size_t count = ControlPointCount(curve);
    for (size_t i = 0; i < count; ++i)
      addExtents(Vec3{curve.X[i] + shift[0], curve.Y[i] + shift[1], curve.Z[i] + shift[2]}, true);
  } else {
    if (cutting) r.CuttingSpan.Add(startTip);
    addExtents(tip, true);
  }
  return true;
}

}  // namespace

namespace {

int32_t CheckNcDataFrom(const DetachedPassRecords& s, int32_t mode, NcCheckResults& r,
                        const NcCheckStart* from) {
  const bool full = mode == kCheckData;
  const int32_t startTool = from != nullptr ? from->Tools.CurrentToolNumber
                                            : s.Run.Nc().Modal.Tools.CurrentToolNumber;
  if (full) {
    r = NcCheckResults{};
    r.ToolCodes.assign(static_cast<size_t>(std::max(0, s.Defs.Tools.MaxToolNumber)) + 1, 0);
    r.Processes[1].Tool = startTool;
  } else {
    r.Work = r.Machine = r.CuttingWork = r.CuttingMachine = r.CuttingSpan = CheckExtents{};
  }
  r.ProgramRead = 0;

  // The check's alarm is the only trace it leaves in the records; it checks
  // in the run's cutting mode.
  auto owned = std::make_unique<DetachedNcPass>(s);
  DetachedNcPass& p = *owned;
  if (from != nullptr) {
    // Where the run started: its tool and set-up, its position and memory.
    p.Copy.Memory = from->Memory;
    p.Copy.Frame = from->Frame;
    p.Tool = from->Tool;
    p.Profile = from->Profile;
    p.Nc.Position = from->Position;
    p.Nc.Modal.Tools = from->Tools;
    p.Nc.Modal.Length = from->Length;
  }
  p.Control.CuttingMode.store(s.Control.CuttingMode.load());
  NcPass& pass = p.Pass;
  NcPassRecords& records = pass.Records;
  // The NC comment module gives the program's tools as in a run.
  pass.Reader.CommentTools = s.Modules.Comment;
  pass.Reader.CommentPluginOn = s.Modules.Comment != nullptr ? s.Modules.CommentOn : 0;
  p.Reset();
  // The tool stands at the start as a run's does: a first move that cuts
  // begins there, not where the machine stood before the control point was
  // placed.
  UpdateMachinePosition(p.Nc, records, WorkPlacementOf(s.Run));
  LoadNcProgramText(p.Nc, records, pass.Reader);
  // The reader counts the program's bytes as it reads them (a read plug-in
  // without a count of its blocks shows no progress).
  const NcProgramSource source = ProgramSourceOf(s.Modules, s.Defs.Paths.NcProgram);
  BeginFileProgress(s.Progress, s.Defs.Paths.NcProgram, full ? "データチェック" : "最大最小チェック",
                    full ? "Check Data" : "Check Min-Max", source);
  const bool opened = pass.OpenLoaded() != kNcProgramNotOpened;
  CheckVisitor visitor(s, p, full, r);
  if (opened) {
    // The check starts with nothing preselected: the tool in the spindle.
    ToolChangerState changer;
    const std::function<void(int32_t)> load = [&s, &p](int32_t tool) { p.LoadTool(s.Defs, tool); };
    const std::function<void()> preselected;
    RunNcPass(pass, visitor, changer, visitor.Placement(), {load, preselected});
  }
  const NcModalState& modal = p.Nc.Modal;
  // A program checked to its end shows the whole bar, whatever followed its
  // end in the file.
  if (opened && modal.EndState == kEndHandled && modal.AlarmCode == kAlarmNone)
    UpdateFileProgress(s.Progress, 1);
  r.ProgramRead = opened ? 1 : 0;
  const int32_t alarm = opened && visitor.StartMet() == 0 ? kAlarmNoStartCode : modal.AlarmCode;
  if (full) {
    FlushMoveTime(r, visitor.Model());
    r.GCodes = modal.Interp.GCodeUsed;
    r.MCodes = modal.Interp.MCodeUsed;
  }
  r.LineCount = static_cast<int32_t>(modal.MainLineCounter);
  pass.Close();
  EndFileProgress(s.Progress);
  EndSubProgress(s.Progress);
  // The alarm, and the place it names, are reported from the run's NC
  // state, as a run's are.
  NcModalState& run = s.Run.Nc().Modal;
  run.AlarmCode = alarm;
  run.AlarmPlace = alarm == modal.AlarmCode ? modal.AlarmPlace : NcAlarmPlace{};
  return opened ? kCheckDone : kCheckNotOpened;
}

}  // namespace

int32_t CheckNcData(const DetachedPassRecords& s, int32_t mode, NcCheckResults& r) {
  return CheckNcDataFrom(s, mode, r, nullptr);
}

namespace {

// Equal bytes are equal values (a zero's sign and a NaN's bits count too).
// Compared member by member: a record's padding holds no value.
template <typename T>
bool SameBytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// What the check reads of where the machine stands: the tool's lengths,
// the table's turn and the saved position. The positions, the tool tip and
// axis, the rotary sines and the tool frame it works out afresh at the
// control point.
bool SamePosition(const MachinePositionState& a, const MachinePositionState& b) {
  const SavedPositionState& sa = a.Saved;
  const SavedPositionState& sb = b.Saved;
  return SameBytes(a.ToolLength, b.ToolLength) && SameBytes(a.ReferenceLength, b.ReferenceLength) &&
         SameBytes(a.TableRotationSinCos, b.TableRotationSinCos) &&
         sa.ToolNumber == sb.ToolNumber && sa.BlockNumber == sb.BlockNumber &&
         SameBytes(sa.ProgramPosition, sb.ProgramPosition) &&
         SameBytes(sa.MachinePosition, sb.MachinePosition) &&
         SameBytes(sa.ActiveWorkOffset, sb.ActiveWorkOffset) && SameBytes(sa.ToolTip, sb.ToolTip) &&
         SameBytes(sa.ToolAxis, sb.ToolAxis);
}

bool SameProfile(const ToolProfile& a, const ToolProfile& b) {
  return SameBytes(a.Radius, b.Radius) && SameBytes(a.Height, b.Height) &&
         a.CutCount == b.CutCount && a.ShankEndCount == b.ShankEndCount &&
         a.PointCount == b.PointCount && a.AngleSteps == b.AngleSteps &&
         a.SurfacePointCount == b.SurfacePointCount &&
         SameBytes(a.SurfacePoints, b.SurfacePoints) && SameBytes(a.ToolBoxMin, b.ToolBoxMin) &&
         SameBytes(a.ToolBoxMax, b.ToolBoxMax) && SameBytes(a.ArborBoxMin, b.ArborBoxMin) &&
         SameBytes(a.ArborBoxMax, b.ArborBoxMax) && SameBytes(a.ToolCorners, b.ToolCorners) &&
         SameBytes(a.ArborCorners, b.ArborCorners) &&
         SameBytes(a.ProfileHeight, b.ProfileHeight) && a.DroppedPoints == b.DroppedPoints;
}

bool SameLength(const LengthCompensationState& a, const LengthCompensationState& b) {
  return a.LengthCompensationActive == b.LengthCompensationActive &&
         a.ToolLengthOffsetOn == b.ToolLengthOffsetOn && a.BAxisLength == b.BAxisLength &&
         SameBytes(a.ProgramRotary1, b.ProgramRotary1) &&
         SameBytes(a.WorkOffsetRotary1, b.WorkOffsetRotary1) && a.PluginTool == b.PluginTool &&
         SameBytes(a.PreviousToolLength, b.PreviousToolLength) &&
         SameBytes(a.ToolLengthVector, b.ToolLengthVector);
}

bool SameFrame(const WorkOffsetFrame& a, const WorkOffsetFrame& b) {
  return SameBytes(a.Origin, b.Origin) && SameBytes(a.Matrix, b.Matrix) &&
         SameBytes(a.InverseMatrix, b.InverseMatrix) && SameBytes(a.Rotary1, b.Rotary1) &&
         SameBytes(a.Rotary2, b.Rotary2) && a.FrameRotated == b.FrameRotated &&
         a.FrameOffset == b.FrameOffset;
}

bool SamePitch(const PitchSettings& a, const PitchSettings& b) {
  return a.AutoPitch == b.AutoPitch && a.ValueBudget == b.ValueBudget &&
         SameBytes(a.WorkPitchSetting, b.WorkPitchSetting) &&
         SameBytes(a.MinimumPitch, b.MinimumPitch) && SameBytes(a.WorkPitch, b.WorkPitch) &&
         a.MovePitchLinked == b.MovePitchLinked &&
         SameBytes(a.MovePitchFactor, b.MovePitchFactor) && SameBytes(a.MovePitch, b.MovePitch);
}

}  // namespace

NcCheckStart NcCheckStartOf(const DetachedPassRecords& s) {
  NcCheckStart start;
  const NcContext& nc = s.Run.Nc();
  start.Position = nc.Position;
  start.Tools = nc.Modal.Tools;
  start.Length = nc.Modal.Length;
  start.Memory = s.Memory;
  start.Frame = s.Frame;
  start.Tool = s.Run.Tool();
  start.Profile = s.Run.Profile();
  start.Pitch = s.Defs.Settings.Pitch;
  start.ControlPoint = s.Defs.Settings.ControlPoint;
  start.ControlPointMachine = s.Defs.Settings.ControlPointMachine;
  const WorkpiecePlacement placement = WorkPlacementOf(s.Run);
  start.Placed = placement.Placed;
  start.Placement = placement.Matrix;
  start.InversePlacement = placement.Inverse;
  start.Translation = placement.Translation;
  start.Program = s.Defs.Paths.NcProgram;
  std::error_code sizeError, timeError;
  const std::filesystem::path path = ToNativePath(start.Program);
  const auto size = std::filesystem::file_size(path, sizeError);
  start.ProgramTime = std::filesystem::last_write_time(path, timeError);
  if (!sizeError && !timeError) start.ProgramSize = static_cast<int64_t>(size);
  return start;
}

namespace {

bool SameStart(const NcCheckStart& a, const NcCheckStart& b) {
  return a.ProgramSize >= 0 && a.ProgramSize == b.ProgramSize && a.ProgramTime == b.ProgramTime &&
         a.Program == b.Program && SamePosition(a.Position, b.Position) &&
         a.Tools.CurrentToolNumber == b.Tools.CurrentToolNumber &&
         a.Tools.NextToolNumber == b.Tools.NextToolNumber && SameLength(a.Length, b.Length) &&
         a.Memory.Offsets == b.Memory.Offsets && a.Memory.ShortestRoute == b.Memory.ShortestRoute &&
         SameFrame(a.Frame, b.Frame) && a.Tool == b.Tool && SameProfile(a.Profile, b.Profile) &&
         SamePitch(a.Pitch, b.Pitch) && SameBytes(a.ControlPoint, b.ControlPoint) &&
         a.ControlPointMachine == b.ControlPointMachine && a.Placed == b.Placed &&
         SameBytes(a.Placement, b.Placement) && SameBytes(a.InversePlacement, b.InversePlacement) &&
         SameBytes(a.Translation, b.Translation);
}

}  // namespace

void KeepRunStart(const DetachedPassRecords& s, NcRunStart& run) {
  run.Held = false;
  run.Start = NcCheckStartOf(s);
}

void KeepRunEnd(const DetachedPassRecords& s, NcRunStart& run) {
  run.End = NcCheckStartOf(s);
  run.Held = true;
}

namespace {

// The start of the last run when a check now would start there: the records
// still stand where that run ended.
const NcCheckStart* RunStartNow(const NcRunStart* run, const NcCheckStart& now) {
  return run != nullptr && run->Held && SameStart(run->End, now) ? &run->Start : nullptr;
}

// What a check from start reads: where the machine stands, the tool with
// its set-up and length compensation, the controller memory and its frame
// from start; the rest (the pitch, the control point, the workpiece's
// placement, the program) from the records as they stand now.
NcCheckStart CheckStartFrom(const NcCheckStart& start, NcCheckStart now) {
  now.Position = start.Position;
  now.Tools = start.Tools;
  now.Length = start.Length;
  now.Memory = start.Memory;
  now.Frame = start.Frame;
  now.Tool = start.Tool;
  now.Profile = start.Profile;
  return now;
}

}  // namespace

int32_t CheckNcDataAfterRun(const DetachedPassRecords& s, int32_t mode, NcCheckResults& r,
                            const NcRunStart* run) {
  return CheckNcDataFrom(s, mode, r, RunStartNow(run, NcCheckStartOf(s)));
}

int32_t CheckNcDataToKeep(const DetachedPassRecords& s, NcCheckResults& r, KeptNcCheck& kept) {
  kept.Held = false;
  NcCheckStart start = NcCheckStartOf(s);
  const int32_t result = CheckNcData(s, kCheckData, r);
  const NcModalState& modal = s.Run.Nc().Modal;
  if (result != kCheckDone || modal.AlarmCode != kAlarmNone) return result;
  kept.Start = std::move(start);
  kept.Results = r;
  kept.AlarmCode = modal.AlarmCode;
  kept.AlarmPlace = modal.AlarmPlace;
  kept.Held = true;
  return result;
}

bool TakeKeptCheck(const DetachedPassRecords& s, KeptNcCheck& kept, NcCheckResults& results,
                   const NcRunStart* run) {
  if (!kept.Held) return false;
  kept.Held = false;
  const NcCheckStart now = NcCheckStartOf(s);
  const NcCheckStart* runStart = RunStartNow(run, now);
  if (!SameStart(kept.Start, runStart != nullptr ? CheckStartFrom(*runStart, now) : now))
    return false;
  results = std::move(kept.Results);
  NcModalState& modal = s.Run.Nc().Modal;
  modal.AlarmCode = kept.AlarmCode;
  modal.AlarmPlace = kept.AlarmPlace;
  return true;
}

}  // namespace vestan
