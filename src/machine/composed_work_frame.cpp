/*
 * Builds the work coordinate frame of a composed work offset. The origin starts at the offset's X,
 * Y, Z. When the rotary type and rotary values call for it, the origin and the three unit axes are
 * turned through the rotary axes. The turned axes become the frame matrix, and its inverse is
 * stored beside it. UpdateWorkOffsetFrame overwrites the caller's frame with that result and then
 * asks for the coordinate-axes list to be rebuilt.
 */
#include "machine/composed_work_frame.h"

#include <array>

#include "machine/rotary_axes.h"

namespace vestan {

namespace {

// p turned by turn about a line through centre.
template <typename Turn>
Vec3 TurnAbout(const Turn& turn, const Vec3& centre, const Vec3& p) {
  return VectorAdd(centre, turn(VectorSub(p, centre)));
}

}  // namespace

WorkOffsetFrame ComputeWorkOffsetFrame(const WorkOffsetValues& composed,
                                       const MachineKinematics& kinematics,
                                       const ControllerDefinition& controller) {
  WorkOffsetFrame frame;
  frame.Rotary1 = composed[3];
  frame.Rotary2 = composed[4];
  Vec3 origin{composed[0], composed[1], composed[2]};
  std::array<Vec3, 3> axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  const RotarySinCos sinCos = ComputeRotarySinCos(controller, {composed[3], composed[4]});
  const RotaryAxisFrame first = DescribeRotaryAxis(kinematics, 0);
  const RotaryAxisFrame second = DescribeRotaryAxis(kinematics, 1);
  const auto turnFirst = [&](const Vec3& v) {
    return RotateThroughRotaryAxis(first, sinCos[0], sinCos[1], v);
  };
  // Rotary 2 is turned in its axis plane only, with the cosine (element 3) before the sine
  // (element 2), the order RotateInAxisPlane takes them; rotary 1 goes through its full axis
  // description with the sine first.
  const auto turnSecond = [&](const Vec3& v) {
    return RotateInAxisPlane(v, sinCos[3], sinCos[2], second.Axis, second.P, second.Q);
  };

  // The axes take the same two turns in the same order as the origin but about no centre, since
  // they are directions.
  if (kinematics.RotaryType == kRotaryTable && (composed[3] != 0.0 || composed[4] != 0.0)) {
    origin = TurnAbout(turnFirst, kinematics.TablePosition, origin);
    origin = TurnAbout(turnSecond, kinematics.SecondTableCentre, origin);
    for (Vec3& axis : axes) axis = turnSecond(turnFirst(axis));
    frame.FrameRotated = 1;
  } else if (kinematics.RotaryType == kRotaryMix && composed[4] != 0.0) {
    // MIX ignores rotary 1 here and turns only by rotary 2; with it 0 the frame stays unturned
    // even if rotary 1 is set.
    origin = TurnAbout(turnSecond, kinematics.TablePosition, origin);
    for (Vec3& axis : axes) axis = turnSecond(axis);
    frame.FrameRotated = 1;
  }

  frame.Origin = origin;
  // Exact comparison: any nonzero component, however small, sets the offset flag.
  frame.FrameOffset = origin[0] != 0.0 || origin[1] != 0.0 || origin[2] != 0.0 ? 1 : 0;
  // Column order: column c is the image of axis c.
  for (size_t c = 0; c < 3; ++c)
    for (size_t r = 0; r < 3; ++r) frame.Matrix[3 * c + r] = axes[c][r];
  // With no turn the matrix is the identity, and so is its inverse.
  frame.InverseMatrix = InvertMatrix3(frame.Matrix);
  return frame;
}

void UpdateWorkOffsetFrame(const WorkOffsetValues& composed, const MachineKinematics& kinematics,
                           const ControllerDefinition& controller, WorkOffsetFrame& frame,
                           DisplayListTable& display) {
  // The whole frame is replaced, so flags from an earlier call never carry over; the rebuild is
  // requested only after the new frame is written.
  frame = ComputeWorkOffsetFrame(composed, kinematics, controller);
  display.RequestRebuild(kListCoordinateAxes);
}

}  // namespace vestan
