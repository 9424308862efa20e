/*
 * Moves points and boxes of machine parts through the rotary axes for interference checking.
 * MakePartTransformFrame gathers the two axis descriptions, the prepared sines and cosines and the
 * head and table vectors once per angle pair. Each TransformInterferencePart variant then applies
 * its own chain of rotary 1 and rotary 2 turns and offsets to a point p and adds a linear
 * position. ComputeRotaryRadii builds the same frame from a machine position and measures, in each
 * rotary axis's plane, how far the relevant point lies from that axis.
 */
#include "machine/interference_transforms.h"

#include <algorithm>
#include <cmath>

#include "foundation/geometry.h"

namespace vestan {

namespace {

// R1 and R2 turn by the full description of rotary 1 or 2 with the sine first; R1p turns rotary 1
// in its plane only, with the cosine first.
Vec3 R1(const PartTransformFrame& f, const Vec3& v) {
  return RotateThroughRotaryAxis(f.First, f.SinCos[0], f.SinCos[1], v);
}
Vec3 R2(const PartTransformFrame& f, const Vec3& v) {
  return RotateThroughRotaryAxis(f.Second, f.SinCos[2], f.SinCos[3], v);
}
Vec3 R1p(const PartTransformFrame& f, const Vec3& v) {
  return RotateInAxisPlane(v, f.SinCos[1], f.SinCos[0], f.First.Axis, f.First.P, f.First.Q);
}

// An index outside 0-2 marks an absent axis; the helpers below then leave the vector unchanged or
// give length 0.
bool IsAxis(int a) { return a >= 0 && a <= 2; }

// R2p about centre on the plane axes of rotary 2 only: the axis coordinate
// is left exactly as it was rather than moved out and back.
void TurnPlaneOfSecondAbout(const PartTransformFrame& f, const Vec3& centre, Vec3& q) {
  const int b = f.Second.P, c = f.Second.Q;
  if (!IsAxis(f.Second.Axis) || !IsAxis(b) || !IsAxis(c)) return;
  // Both offsets are read before either coordinate is written. Example: centre (0, 0, 0), plane
  // axes X and Y, a quarter turn (sin 1, cos 0) takes (1, 0, z) to (0, 1, z).
  const double u = q[b] - centre[b], w = q[c] - centre[c];
  q[b] = f.SinCos[3] * u - f.SinCos[2] * w + centre[b];
  q[c] = f.SinCos[2] * u + f.SinCos[3] * w + centre[c];
}

// Used in pairs around a turn with sign +1 then -1, so that the turn acts about the given point in
// rotary 2's plane.
void ShiftPlaneOfSecond(const PartTransformFrame& f, const Vec3& by, double sign, Vec3& q) {
  const int b = f.Second.P, c = f.Second.Q;
  if (!IsAxis(b) || !IsAxis(c)) return;
  q[b] += sign * by[b];
  q[c] += sign * by[c];
}

double PlaneLength(const Vec3& v, int b, int c) {
  if (!IsAxis(b) || !IsAxis(c)) return 0.0;
  return std::sqrt(v[b] * v[b] + v[c] * v[c]);
}

}  // namespace

PartTransformFrame MakePartTransformFrame(const MachineKinematics& kinematics,
                                          const RotarySinCos& sinCos) {
  PartTransformFrame frame;
  frame.RotaryType = kinematics.RotaryType;
  frame.First = DescribeRotaryAxis(kinematics, 0);
  frame.Second = DescribeRotaryAxis(kinematics, 1);
  frame.SinCos = sinCos;
  frame.HeadPosition = kinematics.HeadPosition;
  frame.TablePosition = kinematics.TablePosition;
  frame.TableOffset = kinematics.TableOffset;
  frame.HeadOffset = kinematics.HeadOffset;
  return frame;
}

void TransformPartGeometry(const Vec3& boxMin, const Vec3& boxMax, const Vec3& position,
                           Vec3& outMin, Vec3& outMax) {
  // Each axis of the 8 moved corners takes two values, the lower first: a
  // value not below the one kept (or not a number) is passed over, as a
  // scan of the corners in order passes it.
  for (int k = 0; k < 3; ++k) {
    const double a = boxMin[k] + position[k], b = boxMax[k] + position[k];
    // Example: boxMin 1, boxMax 3 and position 2 give 3 and 5; swapped bounds come out ordered,
    // and if both are NaN the sentinels 1e12 and -1e12 stay.
    double low = 1e12, high = -1e12;
    if (a < low) low = a;
    if (b < low) low = b;
    if (a > high) high = a;
    if (b > high) high = b;
    outMin[k] = low;
    outMax[k] = high;
  }
}

Vec3 TransformInterferencePart(const PartTransformFrame& f, const Vec3& position, const Vec3& p) {
  // Rotary 1 about the head position, then the linear position, then rotary 2's plane turn about
  // the table position.
  Vec3 q = R1(f, VectorSub(p, f.HeadPosition));
  q = VectorAdd(VectorAdd(q, f.HeadPosition), position);
  TurnPlaneOfSecondAbout(f, f.TablePosition, q);
  return q;
}

Vec3 TransformInterferencePart2(const PartTransformFrame& f, const Vec3& position,
                                const Vec3& p) {
  Vec3 q = p;
  ShiftPlaneOfSecond(f, f.HeadOffset, 1.0, q);
  q = R2(f, q);
  ShiftPlaneOfSecond(f, f.HeadOffset, -1.0, q);
  // Rotary 2 first, about the head offset in its plane, then rotary 1's plane turn about the
  // origin, then the position.
  return VectorAdd(R1p(f, q), position);
}

Vec3 TransformInterferencePart3(const PartTransformFrame& f, const Vec3& position,
                                const Vec3& p) {
  // Here the table offset acts as a centre relative to the table position, because q is still
  // relative to it.
  Vec3 q = R1(f, VectorSub(VectorAdd(p, position), f.TablePosition));
  TurnPlaneOfSecondAbout(f, f.TableOffset, q);
  return VectorAdd(q, f.TablePosition);
}

Vec3 TransformInterferencePart4(const PartTransformFrame& f, const Vec3& position,
                                const Vec3& p) {
  // HEAD turns by rotary 1's plane about the origin; every other type turns by rotary 1 about the
  // head position.
  if (f.RotaryType == kRotaryHead) return VectorAdd(R1p(f, p), position);
  return VectorAdd(VectorAdd(R1(f, VectorSub(p, f.HeadPosition)), f.HeadPosition), position);
}

Vec3 TransformInterferencePart5(const PartTransformFrame& f, const Vec3& position,
                                const Vec3& p) {
  Vec3 q = VectorAdd(p, position);
  if (f.RotaryType == kRotaryTable)
    return VectorAdd(R1(f, VectorSub(q, f.TablePosition)), f.TablePosition);
  // Any type other than TABLE and MIX returns p plus position unturned.
  if (f.RotaryType == kRotaryMix) TurnPlaneOfSecondAbout(f, f.TablePosition, q);
  return q;
}

std::array<double, 2> ComputeRotaryRadii(const MachineKinematics& kinematics,
                                         const ControllerDefinition& controller,
                                         double referenceLength, const AxisPosition& position) {
  const RotarySinCos sinCos = ComputeRotarySinCos(controller, {position[3], position[4]});
  const PartTransformFrame f = MakePartTransformFrame(kinematics, sinCos);
  const Vec3 p{position[0], position[1], position[2]};
  const Vec3& hp = f.HeadPosition;
  // The tip point (0, 0, -referenceLength) relative to the head position.
  const Vec3 fromHead{-hp[0], -hp[1], -(hp[2] + referenceLength)};
  const int b1 = f.First.P, c1 = f.First.Q, b2 = f.Second.P, c2 = f.Second.Q;
  std::array<double, 2> radii{};
  switch (f.RotaryType) {
    case kRotaryHead: {
      radii[1] = PlaneLength(fromHead, b2, c2);
      // Rotary 1's radius follows the HEAD chain: rotary 2's turn first, then the head offset
      // removed.
      radii[0] = PlaneLength(VectorSub(R2(f, fromHead), f.HeadOffset), b1, c1);
      break;
    }
    case kRotaryTable: {
      const Vec3 s = VectorSub(p, f.TablePosition);
      // TABLE measures the work position from the table position; rotary 2's radius is taken after
      // rotary 1's turn, with the table offset removed in rotary 2's plane.
      radii[0] = PlaneLength(s, b1, c1);
      Vec3 q = R1(f, s);
      ShiftPlaneOfSecond(f, f.TableOffset, -1.0, q);
      radii[1] = PlaneLength(q, b2, c2);
      break;
    }
    case kRotaryMix: {
      radii[0] = PlaneLength(fromHead, b1, c1);
      // Rotary 2's radius is measured on the turned tip's machine point, taken from the table
      // position.
      const Vec3 q = VectorAdd(VectorAdd(R1(f, fromHead), hp), p);
      radii[1] = PlaneLength(VectorSub(q, f.TablePosition), b2, c2);
      break;
    }
    default:
      // Any other rotary type leaves both radii 0, as an absent axis does through PlaneLength.
      break;
  }
  return radii;
}

}  // namespace vestan
