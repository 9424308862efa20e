// Putting the machine at a typed position at once: the position set, the
// stroke tested, the current tool cut into the workpiece at that pose and
// the structure checks run, with sound and message on a hit.
#pragma once

#include "model/position_state.h"
#include "simulation/session.h"

namespace vestan {

enum class ControlPointOutcome {
  kPlaced,      // placed, cut and checked (a hit was shown)
  kOverStroke,  // the position passes an axis's stroke: shown; nothing cut
};

// values: X, Y, Z and the two rotary axes, in machine coordinates when
// machine is set, else in program (work) coordinates.
ControlPointOutcome MoveControlPointTo(Session& session, const AxisPosition& values, bool machine);

// A position of the control point in the other system: the program
// position into the machine position (toMachine) or back, with the active
// work offset and the current tool's reach as the machine position is
// built, so that the two undo each other.
AxisPosition ConvertControlPoint(const MachineKinematics& kinematics,
                                 const WorkOffsetValues& offset,
                                 const MachinePositionState& position, const AxisPosition& values,
                                 bool toMachine);

}  // namespace vestan
