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
#include "simulation/session_files.h"

namespace vestan {

namespace {

bool StrokeChecked(const StrokeLimits& limits) {
  return limits.AnyLimit != 0 || std::any_of(limits.Enabled.begin(), limits.Enabled.end(),
                                             [](int32_t e) { return e != 0; });
}

// The layout's tools cut in the multi-tool pass of a run, not here.
bool CurrentToolMayCut(const ToolLayout& layout, const NcContext& nc) {
  const int32_t tool = nc.Modal.Tools.CurrentToolNumber;
  if (tool == 0) return layout.Count < 2;
  return tool > 0 && tool < kLayoutEntries && layout.Placed[static_cast<size_t>(tool)] == 0;
}

// The structure checks in force, the tool at tip.
void RunStructureChecksAt(StructureCheckContext context, const ToolProfile& profile,
                          const Vec3& tip) {
  const InterferenceCheckSettings& c = context.Checks;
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
  host.PlaySound("SystemHand", SoundWait::kUntilPlayed);
  host.PlaySound("pokin.wav");
}

}  // namespace

AxisPosition ConvertControlPoint(const MachineKinematics& kinematics,
                                 const WorkOffsetValues& offset,
                                 const MachinePositionState& position, const AxisPosition& values,
                                 bool toMachine) {
  return toMachine ? PlainMachinePosition(kinematics, offset, position, values)
                   : PlainProgramPosition(kinematics, offset, position, values);
}

ControlPointOutcome MoveControlPointTo(Session& s, const AxisPosition& values, bool machine) {
  AxisPosition& program = s.Records.Nc().Position.ProgramPosition;
  program = machine ? ConvertControlPoint(s.Defs.Kinematics, s.Memory.Offsets.ActiveWorkOffset,
                                          s.Records.Nc().Position, values, false)
                    : values;
  s.Records.Nc().Modal.ProgramPosition = program;
  UpdateSessionPosition(s.Records, s.PassSources);
  s.Shell.RequestRedraw();

  RunMessageFacts facts;
  if (StrokeChecked(s.Defs.Limits) &&
      CheckOverStroke(s.Defs.Limits, s.Defs.Controller, s.Records.Nc().Position.MachinePosition,
                      facts.OverStrokeLetter) >= 0) {
    PlayHitSounds(s.Defs.Settings, s.Shell);
    constexpr int32_t kOverStrokeMessage = 91;
    ShowInterferenceMessage(MessageLinksOf(s.Shell, s.Records, s.Defs, s.App, s.Control, facts), 0,
                            s.Defs.Paths.NcProgram, kOverStrokeMessage);
    return ControlPointOutcome::kOverStroke;
  }
  ResetInterferenceFlags(s.Records.Run().Hits);
  s.Records.Run().PoseRemovedVolume = 0.0;
  DexelModel& model = s.Records.Work().Workpiece();
  const bool cut = CurrentToolMayCut(s.Defs.Tools.Layout, s.Records.Nc());
  if (cut) {
    if (s.Records.Work().MayCut() && model.Allocated()) {
      CutContext context(CutRecordsOf(s.Records, s.Defs.Checks));
      CutToolPoseIntoModel(context, model, s.Records.Nc().Position.ToolTip,
                           s.Records.Nc().Position.ToolAxis);
    }
    RunStructureChecksAt(StructureChecksOf(s.Records, s.Meshes, s.Defs), s.Records.Profile(),
                         s.Records.Nc().Position.ToolTip);
  }
  const bool touched = s.Records.Run().PoseRemovedVolume > 0.0;
  if (touched || AnyInterferenceFlag(s.Records.Run().Hits) != 0) {
    if (touched) MarkWholeGridChanged(model);
    s.Shell.RequestRedraw();
    PlayHitSounds(s.Defs.Settings, s.Shell);
    ShowFirstInterferenceMessage(
        MessageLinksOf(s.Shell, s.Records, s.Defs, s.App, s.Control, facts));
  }
  return ControlPointOutcome::kPlaced;
}

}  // namespace vestan
