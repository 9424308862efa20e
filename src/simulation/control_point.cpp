/*
 * Places the control point at given axis values outside a run and applies what a run step would.
 * It updates the position and asks for a redraw, then checks over-stroke. It cuts the tool pose
 * into the workpiece once and runs the structure checks, with a sound and a message when anything
 * is hit. MoveControlPointTo is the entry point; ConvertControlPoint turns machine values into
 * program values.
 */
#include "simulation/control_point.h"

#include <algorithm>

#include "machine/position_conversion.h"
#include "machine/rotary_angles.h"
#include "machine/structure_interference.h"
#include "model/dexel_model.h"
#include "model/interference_hits.h"
#include "model/stock.h"
#include "model/tool_pose_cutting.h"
#include "simulation/interference_messages.h"
#include "simulation/session.h"
#include "simulation/session_files.h"

namespace vestan {

namespace {

// Limits count when the AnyLimit switch is set or when any axis has its limit enabled.
bool StrokeChecked(const StrokeLimits& limits) {
  return limits.AnyLimit != 0 || std::any_of(limits.Enabled.begin(), limits.Enabled.end(),
                                             [](int32_t e) { return e != 0; });
}

// The layout's tools cut in the multi-tool pass of a run, not here.
bool CurrentToolMayCut(const ToolLayout& layout, const NcContext& nc) {
  const int32_t tool = nc.Modal.Tools.CurrentToolNumber;
  if (tool == 0) return layout.Count < 2;
  // A numbered tool cuts only if it lies inside the layout table and is not placed in it; a
  // negative or out-of-range number never cuts.
  return tool > 0 && tool < kLayoutEntries && layout.Placed[static_cast<size_t>(tool)] == 0;
}

// The structure checks in force, the tool at tip.
void RunStructureChecksAt(StructureCheckContext context, const ToolProfile& profile,
                          const Vec3& tip) {
  const InterferenceCheckSettings& c = context.Checks;
  // The checks take consecutive ranges of pairs, each ending where the next begins; this first
  // test skips all of them when no pair in the whole range is on.
  if (!AnyPairOn(c, kPairToolVice, kNamedPairCount)) return;
  if (AnyPairOn(c, kPairToolVice, kPairArborVice))
    CheckToolArborInterference(context, CutterRingsOf(profile), tip);
  if (AnyPairOn(c, kPairArborVice, kPairHead2Work))
    CheckToolArborInterference(context, ArborRingsOf(profile), tip);
  if (AnyPairOn(c, kPairHead2Work, kPairHead1Work)) CheckHead2Interference(context);
  if (AnyPairOn(c, kPairHead1Work, kPairHeadWork)) CheckHead1Interference(context);
  if (AnyPairOn(c, kPairHeadWork, kNamedPairCount)) CheckHeadInterference(context);
}

void PlayHitSounds(const Settings& settings, Host& host) {
  if (settings.SoundOn == 0) return;
  // The system sound is waited for before the file sound starts.
  host.PlaySound("SystemHand", SoundWait::kUntilPlayed);
  host.PlaySound("pokin.wav");
}

}  // namespace

// toMachine true turns program values into machine values and false does the reverse, both under
// the same kinematics, work offset and position state.
AxisPosition ConvertControlPoint(const MachineKinematics& kinematics,
                                 const WorkOffsetValues& offset,
                                 const MachinePositionState& position, const AxisPosition& values,
                                 bool toMachine) {
  return toMachine ? PlainMachinePosition(kinematics, offset, position, values)
                   : PlainProgramPosition(kinematics, offset, position, values);
}

void PositionUpdate::operator()() const { UpdateSessionPosition(records_, sources_); }

ControlPointOutcome MoveControlPointTo(const ControlPointRecords& r, const AxisPosition& values,
                                       bool machine) {
  NcContext& nc = r.Run.Nc();
  AxisPosition& program = nc.Position.ProgramPosition;
  // Machine values are first turned into program values, and the result is written both to the
  // position and to the modal copy.
  program = machine ? ConvertControlPoint(r.Defs.Kinematics, r.Offsets.ActiveWorkOffset,
                                          nc.Position, values, false)
                    : values;
  nc.Modal.ProgramPosition = program;
  // The position is updated before the checks below, which read the machine position, tool tip and
  // tool axis from nc.Position.
  r.UpdatePosition();
  r.Shell.RequestRedraw();

  RunMessageFacts facts;
  // A non-negative result means an axis is beyond its stroke; its letter goes into facts for the
  // message, and the pose is neither cut nor checked.
  if (StrokeChecked(r.Defs.Limits) &&
      CheckOverStroke(r.Defs.Limits, r.Defs.Controller, nc.Position.MachinePosition,
                      facts.OverStrokeLetter) >= 0) {
    PlayHitSounds(r.Defs.Settings, r.Shell);
    constexpr int32_t kOverStrokeMessage = 91;
    ShowInterferenceMessage(MessageLinksOf(r.Shell, r.Run, r.Defs, r.App, r.Control, facts), 0,
                            r.Defs.Paths.NcProgram, kOverStrokeMessage);
    return ControlPointOutcome::kOverStroke;
  }
  RunState& run = r.Run.Run();
  // The hit flags and the removed volume are cleared, so what follows reports this pose alone.
  ResetInterferenceFlags(run.Hits);
  run.PoseRemovedVolume = 0.0;
  WorkDocument& document = r.Run.Work();
  DexelModel& model = document.Workpiece();
  const bool cut = CurrentToolMayCut(r.Defs.Tools.Layout, nc);
  if (cut) {
    // The model is cut only when the document allows cutting and its grid is allocated; the
    // structure checks run either way.
    if (document.MayCut() && model.Allocated()) {
      CutContext context(CutRecordsOf(r.Run, r.Defs.Checks));
      CutToolPoseIntoModel(context, model, nc.Position.ToolTip, nc.Position.ToolAxis);
    }
    RunStructureChecksAt(StructureChecksOf(r.Run, r.Meshes, r.Defs), r.Run.Profile(),
                         nc.Position.ToolTip);
  }
  const bool touched = run.PoseRemovedVolume > 0.0;
  if (touched || AnyInterferenceFlag(run.Hits) != 0) {
    // A positive removed volume means material was cut, so the whole grid is marked changed for
    // the next paint.
    if (touched) MarkWholeGridChanged(model);
    r.Shell.RequestRedraw();
    PlayHitSounds(r.Defs.Settings, r.Shell);
    ShowFirstInterferenceMessage(MessageLinksOf(r.Shell, r.Run, r.Defs, r.App, r.Control, facts));
  }
  // Placed is returned whether or not anything was hit; only an over-stroke returns early.
  return ControlPointOutcome::kPlaced;
}

}  // namespace vestan
