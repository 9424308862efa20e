// The cylinders' crossings, worked with the mantle's leading coefficient
// taken once per axis and each w computed only for the ends kept, must be
// the plain computation's bit for bit: the reference kernel shares these
// functions, so its comparisons cannot see a change here. The plain
// computation is kept here as it stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "model/dexel_intersections.h"

namespace vestan {
namespace {

namespace plain {

struct Offset {
  double du, dv, q;
};

Offset OffsetOf(const Vec3& base, const Vec3& axis, double u, double v) {
  const double du = base[0] - u, dv = base[1] - v;
  return {du, dv, axis[0] * du + axis[1] * dv};
}

void SetPair(DexelCrossings& out, double w0, double t0, double w1, double t1) {
  out.Count = 2;
  out.W[0] = w0;
  out.T[0] = t0;
  out.W[1] = w1;
  out.T[1] = t1;
}

void OrderPair(DexelCrossings& out) {
  if (out.Count == 2 && out.W[0] > out.W[1]) {
    std::swap(out.W[0], out.W[1]);
    std::swap(out.T[0], out.T[1]);
  }
}

double WAt(const Vec3& base, const Vec3& axis, const Offset& o, double t) {
  return base[2] + (t + o.q) / axis[2];
}

bool CylinderMantle(DexelCrossings& out, const Vec3& base, const Vec3& axis, const Offset& o,
                    double radius) {
  if (std::fabs(axis[2]) < 0.1) {
    const double s = axis[0] * axis[0] + axis[1] * axis[1];
    const double d = std::fabs(axis[1] * o.du - axis[0] * o.dv) / std::sqrt(s);
    if (radius <= d) return false;
    const double tm = -(axis[0] * o.du + axis[1] * o.dv) / s;
    const double h = std::sqrt((radius * radius - d * d) / s);
    const double wm = base[2] + tm * axis[2];
    SetPair(out, wm - h, tm - h * axis[2], wm + h, tm + h * axis[2]);
    return true;
  }
  const double r0 = radius, k = 0.0;
  const double s = axis[0] * axis[0] + axis[1] * axis[1];
  const double aw2 = axis[2] * axis[2];
  const double alpha = s * s / aw2 + s - k * k;
  const double beta = o.q * s / aw2 + o.q - r0 * k;
  const double gamma = o.du * o.du + o.dv * o.dv + o.q * o.q / aw2 - r0 * r0;
  const double disc = beta * beta - alpha * gamma;
  if (disc <= 0) return false;
  const double root = std::sqrt(disc);
  const double t1 = (-beta - root) / alpha, t2 = (root - beta) / alpha;
  SetPair(out, WAt(base, axis, o, t1), t1, WAt(base, axis, o, t2), t2);
  return true;
}

void ClipToPlanes(DexelCrossings& out, const Vec3& base, const Vec3& axis, const Offset& o,
                  bool clipTop, double length) {
  for (int32_t i = 0; i < 2; ++i) {
    if (out.T[i] < 0) {
      out.T[i] = 0.0;
      out.W[i] = WAt(base, axis, o, 0.0);
    } else if (clipTop && out.T[i] > length) {
      out.T[i] = length;
      out.W[i] = WAt(base, axis, o, length);
    }
  }
  OrderPair(out);
}

DexelCrossings CylinderInGeneral(const Vec3& base, const Vec3& axis, double radius, double length,
                                 const Offset& o) {
  DexelCrossings out;
  if (!CylinderMantle(out, base, axis, o, radius)) return out;
  if (std::max(out.T[0], out.T[1]) < 0 || std::min(out.T[0], out.T[1]) > length) {
    out.Count = 0;
    return out;
  }
  ClipToPlanes(out, base, axis, o, true, length);
  return out;
}

DexelCrossings EndlessCylinderInGeneral(const Vec3& base, const Vec3& axis, double radius,
                                        const Offset& o) {
  DexelCrossings out;
  if (!CylinderMantle(out, base, axis, o, radius)) return out;
  if (out.T[0] < 0 && out.T[1] < 0) {
    out.Count = 0;
    return out;
  }
  ClipToPlanes(out, base, axis, o, false, 0.0);
  return out;
}

}  // namespace plain

// Count, and the crossings it counts, the same bits (or both NaN): nothing
// reads the values beyond Count.
::testing::AssertionResult SameCrossings(const DexelCrossings& got, const DexelCrossings& want) {
  const auto same = [](double x, double y) {
    if (std::isnan(x) && std::isnan(y)) return true;
    uint64_t bx, by;
    std::memcpy(&bx, &x, sizeof x);
    std::memcpy(&by, &y, sizeof y);
    return bx == by;
  };
  if (got.Count != want.Count)
    return ::testing::AssertionFailure() << "count " << got.Count << " instead of " << want.Count;
  for (int32_t k = 0; k < got.Count; ++k)
    if (!same(got.W[k], want.W[k]) || !same(got.T[k], want.T[k]))
      return ::testing::AssertionFailure()
             << "crossing " << k << ": " << got.W[k] << " " << got.T[k] << " instead of "
             << want.W[k] << " " << want.T[k];
  return ::testing::AssertionSuccess();
}

// Axes of every kind the general paths see: steep, shallow (A.w below 0.1),
// nearly along the line, with zero components, exactly across the line,
// pointing down.
Vec3 RandomAxis(std::mt19937_64& random, int kind) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  Vec3 a{unit(random), unit(random), unit(random)};
  if (kind == 1) a[2] = 0.09 * unit(random);
  if (kind == 2) a[0] *= 1e-6, a[1] *= 1e-6;
  if (kind == 3) a[random() % 2] = 0.0;
  if (kind == 4) a[2] = 0.0;
  const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  if (n == 0) return {0.0, 0.6, 0.8};
  return {a[0] / n, a[1] / n, a[2] / n};
}

TEST(DexelCrossingsBits, CylindersAreThePlainComputation) {
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), size(0.0, 1.0);
  for (int k = 0; k < 400000; ++k) {
    const Vec3 axis = RandomAxis(random, k % 5);
    const double scale = k % 7 == 0 ? 1000.0 : 20.0;
    const Vec3 base{scale * unit(random), scale * unit(random), scale * unit(random)};
    const double radius = k % 11 == 0 ? 0.0 : 10 * size(random);
    const double length = k % 13 == 0 ? 0.0 : 30 * size(random);
    // Lines about the axis within twice the radius now and then exactly on
    // the mantle's reach, elsewhere anywhere near the base.
    double u = base[0] + 2 * (radius + 1) * unit(random),
           v = base[1] + 2 * (radius + 1) * unit(random);
    if (k % 5 == 0) u = base[0] + 40 * unit(random), v = base[1] + 40 * unit(random);
    if (k % 17 == 0) u = std::round(u), v = std::round(v);
    if (k % 3 == 1) {
      // Through a point near the rim of an end plane, or near the mantle
      // anywhere along it: the edge cases of the cheap rejection.
      Vec3 n = VectorCross(axis, RandomAxis(random, 0));
      const double nl = VectorLength(n);
      if (nl > 1e-3) {
        const double tiny = std::ldexp(unit(random), -static_cast<int>(random() % 45));
        const double t =
            k % 2 ? (random() % 2 ? 0.0 : length) + tiny * (1 + length) : length * size(random);
        const double rho = radius * (k % 2 ? size(random) * 1.1 : 1 + tiny);
        u = base[0] + t * axis[0] + rho * n[0] / nl;
        v = base[1] + t * axis[1] + rho * n[1] / nl;
      }
    }
    const LineAxis line(axis);
    if (line.Along || line.AcrossExact) continue;
    const plain::Offset o = plain::OffsetOf(base, axis, u, v);
    const std::string where = std::to_string(k);
    ASSERT_TRUE(SameCrossings(IntersectDexelWithCylinder(base, line, radius, length, u, v),
                              plain::CylinderInGeneral(base, axis, radius, length, o)))
        << where;
    ASSERT_TRUE(SameCrossings(IntersectDexelWithEndlessCylinder(base, line, radius, u, v),
                              plain::EndlessCylinderInGeneral(base, axis, radius, o)))
        << where;
    // The overloads that take the bare axis build the same line axis.
    ASSERT_TRUE(SameCrossings(IntersectDexelWithCylinder(base, axis, radius, length, u, v),
                              plain::CylinderInGeneral(base, axis, radius, length, o)))
        << where;
  }
}

}  // namespace
}  // namespace vestan
