// Putting the machine at a typed position at once: the position set, the
// stroke tested, the current tool cut into the workpiece at that pose and
// the structure checks run, with sound and message on a hit.
#pragma once

#include "definitions/app_state.h"
#include "definitions/definitions.h"
#include "definitions/offset_memory.h"
#include "machine/part_models.h"
#include "model/position_state.h"
#include "nc/run_control.h"
#include "platform/host.h"
#include "simulation/run_records.h"

namespace vestan {

struct NcPassSources;

// The machine position brought up to date from the NC state (its program
// position): the step every port that moves the control point ends with.
class PositionUpdate {
 public:
  PositionUpdate(RunRecords& records, const NcPassSources& sources)
      : records_(records), sources_(sources) {}
  void operator()() const;

 private:
  RunRecords& records_;
  const NcPassSources& sources_;
};

enum class ControlPointOutcome {
  kPlaced,      // placed, cut and checked (a hit was shown)
  kOverStroke,  // the position passes an axis's stroke: shown; nothing cut
};

// What putting the machine at a position reads and writes: the host (the
// redraw, the sounds, the messages), the language and the cutting mode the
// messages name, the definitions (kinematics, strokes, tool layout, checks,
// sound), the active work offset, the machine part meshes the structure
// checks test, the run's records (the NC state's position, the workpiece
// cut, the hits, the tool's profile), and the step that brings the machine
// position up to date from the program position.
struct ControlPointRecords {
  Host& Shell;
  const AppState& App;
  const Definitions& Defs;
  const OffsetMemory& Offsets;
  const MachinePartMeshes& Meshes;
  const RunControl& Control;
  RunRecords& Run;
  const PositionUpdate& UpdatePosition;
};

// values: X, Y, Z and the two rotary axes, in machine coordinates when
// machine is set, else in program (work) coordinates.
ControlPointOutcome MoveControlPointTo(const ControlPointRecords& records,
                                       const AxisPosition& values, bool machine);

// A position of the control point in the other system: the program
// position into the machine position (toMachine) or back, with the active
// work offset and the current tool's reach as the machine position is
// built, so that the two undo each other.
AxisPosition ConvertControlPoint(const MachineKinematics& kinematics,
                                 const WorkOffsetValues& offset,
                                 const MachinePositionState& position, const AxisPosition& values,
                                 bool toMachine);

}  // namespace vestan
