/*
 * Maps points between the machine, the display and the window. SetTableShift and
 * MakeMachineDisplayFrame build one MachineDisplayFrame, which MachineToDisplayCoordinates then
 * applies to each point. ModelToWindow takes display points to pixels from the camera's centre and
 * zoom and the view angles, and ModelToWorkCoordinates maps through a work offset frame.
 */
#include "display/view_mapping.h"

#include <cmath>

#include "display/machine_orientation.h"
#include "machine/forward_kinematics.h"

namespace vestan {

void SetTableShift(const MachineDefinition& machine, const AxisPosition& machinePosition,
                   Vec3& tableShift) {
  for (size_t k = 0; k < 3; ++k)
    tableShift[k] = machine.TableMoves[k] != 0 ? -machinePosition[k] : 0.0;
}

MachineDisplayFrame MakeMachineDisplayFrame(const MachineKinematics& kinematics,
                                            const MachinePositionState& position,
                                            const Vec3& tableShift, const ViewCamera& camera) {
  MachineDisplayFrame frame;
  // With FixedTable set, Shift stays zero.
  if (camera.FixedTable == 0) frame.Shift = tableShift;
  const AxisPosition& m = position.MachinePosition;
  // The tables turn the view only when the view does not follow them and the angle that carries a
  // table is nonzero.
  const bool turns =
      camera.FollowTable == 0 &&
      ((kinematics.RotaryType == kRotaryTable && (m[3] != 0.0 || m[4] != 0.0)) ||
       (kinematics.RotaryType == kRotaryMix && m[4] != 0.0));
  if (!turns) return frame;
  // The scene turns the tables back by the angles the kinematics turn the
  // work with; the same turn is CorrectRotaryCentre at the negated angles.
  const std::array<double, 4>& sc = position.RotarySinCos;
  // Negating the sines while keeping the cosines turns by the opposite angles.
  const RotarySinCos back{-sc[0], sc[1], -sc[2], sc[3]};
  // Turning unit axes with the table centre and offset at the origin gives only the rotation;
  // column c of Rotation (elements 3 * c + r) is where axis c lands.
  MachineKinematics aboutOrigin = kinematics;
  aboutOrigin.TablePosition = {0.0, 0.0, 0.0};
  aboutOrigin.TableOffset = {0.0, 0.0, 0.0};
  for (size_t c = 0; c < 3; ++c) {
    Vec3 axis{0.0, 0.0, 0.0};
    axis[c] = 1.0;
    CorrectRotaryCentre(aboutOrigin, back, axis);
    for (size_t r = 0; r < 3; ++r) frame.Rotation[3 * c + r] = axis[r];
  }
  // Turning the origin with the real kinematics gives the translation, so Rotation * p +
  // Translation turns p about the real table centre.
  Vec3 origin{0.0, 0.0, 0.0};
  CorrectRotaryCentre(kinematics, back, origin);
  frame.Translation = origin;
  frame.Turned = 1;
  return frame;
}

MachineDisplayFrame DisplayFrameOf(const Definitions& defs, const MachinePositionState& position,
                                   const ViewCamera& camera) {
  Vec3 tableShift{};
  SetTableShift(defs.Machine, position.MachinePosition, tableShift);
  return MakeMachineDisplayFrame(defs.Kinematics, position, tableShift, camera);
}

Vec3 MachineToDisplayCoordinates(const MachineDisplayFrame& frame, const Vec3& p) {
  // An unturned frame only adds the table shift.
  if (frame.Turned == 0) return VectorAdd(p, frame.Shift);
  return VectorAdd(VectorAdd(MultiplyMatrixVector(frame.Rotation, p), frame.Translation),
                   frame.Shift);
}

WindowPoint ModelToWindow(const ViewState& view, const ViewCamera& camera, int32_t orientation,
                          const Vec3& p) {
  Vec3 q;
  // Into view units, relative to the view centre, and zoomed.
  for (size_t k = 0; k < 3; ++k)
    q[k] = (p[k] / view.DisplayScale - camera.Centre[k]) * camera.Zoom;
  if (orientation > 0) MapToViewOrientation(orientation, q);
  const double ca = view.AzimuthCos, sa = view.AzimuthSin;
  const double ce = view.ElevationCos, se = view.ElevationSin;
  // Azimuth about z, then elevation about the new x; the depth is the component left along the
  // line of sight.
  const double x = ca * q[0] - sa * q[1];
  const double y0 = sa * q[0] + ca * q[1];
  const double y = ce * y0 + se * q[2];
  WindowPoint w;
  w.Depth = ce * q[2] - se * y0;
  if (view.Perspective == 0) {
    // The parallel view uses HalfHeight pixels per unit on both axes, so the window's shape does
    // not stretch the scene; y is flipped to point downward.
    w.X = camera.HalfHeight * x + camera.HalfWidth;
    w.Y = camera.HalfHeight * (1.0 - y);
  } else {
    // Perspective divides by the distance from the eye; the absolute value keeps the scale
    // positive.
    const double f = camera.FocalLength / std::abs(w.Depth + camera.EyeDistance);
    w.X = f * x + camera.HalfWidth;
    w.Y = camera.HalfHeight - f * y;
  }
  return w;
}

Vec3 ModelToWorkCoordinates(const WorkOffsetFrame& frame, const Vec3& p) {
  const Vec3 d = VectorSub(p, frame.Origin);
  // Without rotary values the offset is a plain translation.
  if (frame.Rotary1 == 0.0 && frame.Rotary2 == 0.0) return d;
  return MultiplyMatrixVector(frame.InverseMatrix, d);
}

}  // namespace vestan
