/*
 * Turns points and the tool direction through a machine's two rotary axes. For an inclined axis,
 * RotateAboutAxisCentre and RotateAboutAxis take the inclination off the point, call
 * RotateInAxisPlane, then put the inclination back. TiltRotaryAxisFrame decides whether an axis's
 * inclination comes from a given angle or from a vector. The cached forms take sines and cosines
 * already computed and apply the two axes in an order set by the rotary type. Tool axes end with
 * their tiny components zeroed.
 */
#include "machine/rotary_axes.h"

#include <cmath>

namespace vestan {

namespace {

// Components with a magnitude below this are set to zero by SnapToolAxis, so rounding noise from
// the sines does not leave near-zero parts in a tool axis.
constexpr double kAxisSnap = 1e-9;

bool IsAxisIndex(int i) { return i >= 0 && i <= 2; }

// One turn by (cos, sin) in the plane (i, j): i gains -sin * j, j gains
// sin * i.
void TurnInPlane(Vec3& v, double cos, double sin, size_t i, size_t j) {
  // Both old values are read before either is written; otherwise v[j] would be computed from the
  // new v[i]. Example: cos 0, sin 1, x 1, y 0 gives v[i] 0, v[j] 1.
  const double x = v[i], y = v[j];
  v[i] = cos * x - sin * y;
  v[j] = sin * x + cos * y;
}

}  // namespace

Vec3 RotateAboutAxisCentre(const Vec3& in, double sinTilt, double cosTilt, double sinAngle,
                           double cosAngle, int a, int p, int q) {
  // An index outside 0..2 returns the point unturned instead of indexing out of range.
  if (!IsAxisIndex(a) || !IsAxisIndex(p) || !IsAxisIndex(q)) return in;
  const size_t ia = static_cast<size_t>(a), ip = static_cast<size_t>(p);
  Vec3 v = in;
  // The tilt is taken off with the negated sine and put back at 252 with the plain sine, in that
  // order around the axis turn.
  TurnInPlane(v, cosTilt, -sinTilt, ia, ip);
  v = RotateInAxisPlane(v, cosAngle, sinAngle, a, p, q);
  TurnInPlane(v, cosTilt, sinTilt, ia, ip);
  return v;
}

Vec3 RotateAboutAxis(const Vec3& in, double sinTilt, double cosTilt, double sinAzimuth,
                     double cosAzimuth, double sinAngle, double cosAngle, int a, int p, int q) {
  // The partner 1 - a exists only for X and Y.
  if (a != 0 && a != 1) return RotateInAxisPlane(in, cosAngle, sinAngle, a, p, q);
  if (!IsAxisIndex(p) || !IsAxisIndex(q)) return in;
  const size_t ia = static_cast<size_t>(a), ib = static_cast<size_t>(1 - a);
  Vec3 v = in;
  // The azimuth comes off first, in the plane of the axis and its X/Y partner, then the tilt in
  // the plane of the axis and Z. They are put back in reverse order after the turn.
  TurnInPlane(v, cosAzimuth, -sinAzimuth, ia, ib);
  TurnInPlane(v, cosTilt, -sinTilt, ia, 2);
  v = RotateInAxisPlane(v, cosAngle, sinAngle, a, p, q);
  TurnInPlane(v, cosTilt, sinTilt, ia, 2);
  TurnInPlane(v, cosAzimuth, sinAzimuth, ia, ib);
  return v;
}

RotaryAxisFrame TiltRotaryAxisFrame(const MachineKinematics& kinematics, size_t rotary,
                                    RotaryAxisFrame frame) {
  const RotaryAxisGeometry& g = kinematics.Rotary[rotary];
  const RotaryAxisGeometry& first = kinematics.Rotary[0];
  // The second axis uses its own given angle only when the first axis has none; the vector test
  // works the same way and never applies to a Z axis (Axis 2).
  const bool byAngle = g.GivenAngle != 0.0 && (rotary == 0 || first.GivenAngle == 0.0);
  const bool byVector =
      g.VectorGiven != 0 && (rotary == 0 || first.VectorGiven == 0) && g.Axis != 2;
  if (byAngle) {
    frame.Inclination = RotaryInclination::kAngle;
    if (byVector) {
      // The vector's tilt overwrote the stored one; the angle's own values
      // are taken again as the reader took them.
      frame.TiltCos = std::cos(g.GivenAngle * kRadiansPerDegree);
      frame.TiltSin = std::sin(g.GivenAngle * kRadiansPerDegree);
    } else {
      frame.TiltCos = g.TiltCos;
      frame.TiltSin = g.TiltSin;
    }
  } else if (byVector) {
    frame.Inclination = RotaryInclination::kVector;
    frame.TiltCos = g.TiltCos;
    frame.TiltSin = g.TiltSin;
    frame.AzimuthCos = g.TurnCos;
    frame.AzimuthSin = g.TurnSin;
  }
  return frame;
}

bool AnyRotaryAxisInclined(const MachineKinematics& kinematics) {
  return DescribeRotaryAxis(kinematics, 0).Inclination != RotaryInclination::kNone ||
         DescribeRotaryAxis(kinematics, 1).Inclination != RotaryInclination::kNone;
}

Vec3 RotaryAxisDirection(const RotaryAxisFrame& axis) {
  Vec3 u{0.0, 0.0, 0.0};
  // A negative axis index gives the zero vector.
  if (axis.Axis < 0) return u;
  const size_t a = static_cast<size_t>(axis.Axis);
  switch (axis.Inclination) {
    case RotaryInclination::kNone:
      u[a] = 1.0;
      break;
    case RotaryInclination::kAngle:
      u[a] = axis.TiltCos;
      u[static_cast<size_t>(axis.P)] = axis.TiltSin;
      break;
    case RotaryInclination::kVector:
      // Example: Axis 0 with tilt cos 1, sin 0 and azimuth cos 0, sin 1 gives (0, 1, 0).
      u[a] = axis.TiltCos * axis.AzimuthCos;
      u[1 - a] = axis.TiltCos * axis.AzimuthSin;
      u[2] = axis.TiltSin;
      break;
  }
  return u;
}

std::array<int32_t, 2> RotarySigns(const ControllerDefinition& controller) {
  // A negative DirectionSign gives -1; zero or positive gives +1.
  return {controller.Rotary[0].DirectionSign < 0 ? -1 : 1,
          controller.Rotary[1].DirectionSign < 0 ? -1 : 1};
}

RotarySinCos TurnedRotarySinCos(const ControllerDefinition& controller, const RotaryAngles& angles) {
  const std::array<int32_t, 2> signs = RotarySigns(controller);
  RotarySinCos sc{};
  // Slots 0–1 hold the first rotary axis and slots 2–3 the second, the layout the cached rotations
  // read.
  GetAxisSinCos(angles[0], signs[0], sc[0], sc[1]);
  GetAxisSinCos(angles[1], signs[1], sc[2], sc[3]);
  return sc;
}

Vec3 RotateThroughRotaryAxesCached(const MachineKinematics& kinematics, const RotarySinCos& sinCos,
                                   const Vec3& in) {
  const RotaryAxisFrame first = DescribeRotaryAxis(kinematics, 0);
  const RotaryAxisFrame second = DescribeRotaryAxis(kinematics, 1);
  // On a head, the second axis turns the point first and the first axis last; otherwise the first
  // axis turns it first.
  if (kinematics.RotaryType == kRotaryHead)
    return RotateThroughRotaryAxis(first, sinCos[0], sinCos[1],
                                   RotateThroughRotaryAxis(second, sinCos[2], sinCos[3], in));
  return RotateThroughRotaryAxis(second, sinCos[2], sinCos[3],
                                 RotateThroughRotaryAxis(first, sinCos[0], sinCos[1], in));
}

Vec3 RotateThroughFirstRotaryAxisCached(const MachineKinematics& kinematics,
                                        const RotarySinCos& sinCos, const Vec3& in) {
  return RotateThroughRotaryAxis(DescribeRotaryAxis(kinematics, 0), sinCos[0], sinCos[1], in);
}

Vec3 RotatePointThroughRotaryAxes(const MachineKinematics& kinematics,
                                  const ControllerDefinition& controller,
                                  const RotaryAngles& angles, const Vec3& in) {
  return RotateThroughRotaryAxesCached(kinematics, ComputeRotarySinCos(controller, angles), in);
}

Vec3 RotatePointThroughRotaryAxes2(const MachineKinematics& kinematics,
                                   const ControllerDefinition& controller,
                                   const RotaryAngles& angles) {
  // The kinematics' ToolDirection is turned through both axes and then snapped.
  Vec3 axis =
      RotatePointThroughRotaryAxes(kinematics, controller, angles, kinematics.ToolDirection);
  SnapToolAxis(axis);
  return axis;
}

void SnapToolAxis(Vec3& axis) {
  for (double& c : axis)
    if (std::fabs(c) < kAxisSnap) c = 0.0;
}

}  // namespace vestan
