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
bool CurrentToolMayCut(const Session& s) {
  const ToolLayout& layout = s.Defs.Tools.Layout;
  const int32_t tool = s.Records.Nc().Modal.Tools.CurrentToolNumber;
  if (tool == 0) return layout.Count < 2;
  return tool > 0 && tool < kLayoutEntries && layout.Placed[static_cast<size_t>(tool)] == 0;
}

bool AnyCheckedPair(const InterferenceCheckSettings& checks, size_t first, size_t end) {
  for (size_t i = first; i < end; ++i)
    if (checks.Pairs[i] > 0) return true;
  return false;
}

void RunStructureChecksAt(Session& s, const Vec3& tip) {
  const InterferenceCheckSettings& c = s.Defs.Checks;
  if (!AnyCheckedPair(c, kPairToolVice, kNamedPairCount)) return;
  StructureCheckContext context = StructureChecksOf(s);
  if (AnyCheckedPair(c, kPairToolVice, kPairArborVice))
    CheckToolArborInterference(context, CutterRingsOf(s.Records.Profile()), tip);
  if (AnyCheckedPair(c, kPairArborVice, kPairHead2Work))
    CheckToolArborInterference(context, ArborRingsOf(s.Records.Profile()), tip);
  if (AnyCheckedPair(c, kPairHead2Work, kPairHead1Work)) CheckHead2Interference(context);
  if (AnyCheckedPair(c, kPairHead1Work, kPairHeadWork)) CheckHead1Interference(context);
  if (AnyCheckedPair(c, kPairHeadWork, kNamedPairCount)) CheckHeadInterference(context);
}

void PlayHitSounds(Session& s) {
  if (s.Defs.Settings.SoundOn == 0) return;
  s.Shell.PlaySound("SystemHand", SoundWait::kUntilPlayed);
  s.Shell.PlaySound("pokin.wav");
}

}  // namespace

AxisPosition ConvertControlPoint(const Session& s, const AxisPosition& values, bool toMachine) {
  const WorkOffsetValues& offset = s.Memory.Offsets.ActiveWorkOffset;
  return toMachine
             ? PlainMachinePosition(s.Defs.Kinematics, offset, s.Records.Nc().Position, values)
             : PlainProgramPosition(s.Defs.Kinematics, offset, s.Records.Nc().Position, values);
}

ControlPointOutcome MoveControlPointTo(Session& s, const AxisPosition& values, bool machine) {
  AxisPosition& program = s.Records.Nc().Position.ProgramPosition;
  program = machine ? ConvertControlPoint(s, values, false) : values;
  s.Records.Nc().Modal.ProgramPosition = program;
  UpdateSessionPosition(s);
  s.Shell.RequestRedraw();

  RunMessageFacts facts;
  if (StrokeChecked(s.Defs.Limits) &&
      CheckOverStroke(s.Defs.Limits, s.Defs.Controller, s.Records.Nc().Position.MachinePosition,
                      facts.OverStrokeLetter) >= 0) {
    PlayHitSounds(s);
    constexpr int32_t kOverStrokeMessage = 91;
    ShowInterferenceMessage(MessageLinksOf(s, facts), 0, s.Defs.Paths.NcProgram,
                            kOverStrokeMessage);
    return ControlPointOutcome::kOverStroke;
  }
  ResetInterferenceFlags(s.Records.Run().Hits);
  s.Records.Run().PoseRemovedVolume = 0.0;
  DexelModel& model = s.Records.Work().Workpiece();
  const bool cut = CurrentToolMayCut(s);
  if (cut) {
    if (s.Records.Work().MayCut() && model.Allocated()) {
      CutContext context(CutRecordsOf(s));
      CutToolPoseIntoModel(context, model, s.Records.Nc().Position.ToolTip,
                           s.Records.Nc().Position.ToolAxis);
    }
    RunStructureChecksAt(s, s.Records.Nc().Position.ToolTip);
  }
  const bool touched = s.Records.Run().PoseRemovedVolume > 0.0;
  if (touched || AnyInterferenceFlag(s.Records.Run().Hits) != 0) {
    if (touched) MarkWholeGridChanged(model);
    s.Shell.RequestRedraw();
    PlayHitSounds(s);
    ShowFirstInterferenceMessage(MessageLinksOf(s, facts));
  }
  return ControlPointOutcome::kPlaced;
}

}  // namespace vestan
