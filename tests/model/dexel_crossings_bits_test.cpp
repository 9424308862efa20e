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
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/dexel_intersections.h"

namespace vestan {
namespace {

namespace plain {

// The line's offset from the base in the first two coordinates (base minus the line's u and v),
// and q, that offset projected on the axis's first two components; the mantle, the clipping and
// the torus all read these three values.
struct Offset {
  double du, dv, q;
};

// With base (3, 4, ·), axis (0.6, 0, 0.8) and the line at u = 1, v = 1, the result is du = 2, dv =
// 3 and q = 0.6 * 2 = 1.2.
Offset OffsetOf(const Vec3& base, const Vec3& axis, double u, double v) {
  const double du = base[0] - u, dv = base[1] - v;
  return {du, dv, axis[0] * du + axis[1] * dv};
}

// Overwrites whatever out held: Count becomes 2, and each w stays paired with its axis parameter t
// at the same index.
void SetPair(DexelCrossings& out, double w0, double t0, double w1, double t1) {
  out.Count = 2;
  out.W[0] = w0;
  out.T[0] = t0;
  out.W[1] = w1;
  out.T[1] = t1;
}

// Swaps W and T together so each crossing keeps its parameter; any count other than 2 is left as
// it is.
void OrderPair(DexelCrossings& out) {
  if (out.Count == 2 && out.W[0] > out.W[1]) {
    std::swap(out.W[0], out.W[1]);
    std::swap(out.T[0], out.T[1]);
  }
}

// The line's w at axis parameter t: the base's third coordinate plus (t + q) divided by the axis's
// third component.
double WAt(const Vec3& base, const Vec3& axis, const Offset& o, double t) {
  return base[2] + (t + o.q) / axis[2];
}

// Fills out with the line's two crossings with the cylinder's endless mantle. When the line misses
// or only touches the mantle, it returns false and leaves out untouched. Axes whose third
// component is below 0.1 in size take the first branch; all other axes solve a quadratic in t.
bool CylinderMantle(DexelCrossings& out, const Vec3& base, const Vec3& axis, const Offset& o,
                    double radius) {
  if (std::fabs(axis[2]) < 0.1) {
    const double s = axis[0] * axis[0] + axis[1] * axis[1];
    // d is the line's distance from the axis in the first two coordinates, tm the axis parameter
    // nearest the line and h the half-chord. With axis (1, 0, 0), base at the origin, u = 0, v = 3
    // and radius 5: du = 0, dv = -3, s = 1, d = 3, tm = 0 and h = 4. The crossings are then w = -4
    // and w = 4, both at t = 0.
    const double d = std::fabs(axis[1] * o.du - axis[0] * o.dv) / std::sqrt(s);
    if (radius <= d) return false;
    const double tm = -(axis[0] * o.du + axis[1] * o.dv) / s;
    const double h = std::sqrt((radius * radius - d * d) / s);
    const double wm = base[2] + tm * axis[2];
    SetPair(out, wm - h, tm - h * axis[2], wm + h, tm + h * axis[2]);
    return true;
  }
  // With k zero, the k terms drop out, leaving alpha t² + 2 beta t + gamma = 0 for a cylinder of
  // radius r0. disc is that equation's quarter-discriminant, so a zero disc (a tangent line)
  // counts as no crossing.
  const double r0 = radius, k = 0.0;
  const double s = axis[0] * axis[0] + axis[1] * axis[1];
  const double aw2 = axis[2] * axis[2];
  const double alpha = s * s / aw2 + s - k * k;
  const double beta = o.q * s / aw2 + o.q - r0 * k;
  const double gamma = o.du * o.du + o.dv * o.dv + o.q * o.q / aw2 - r0 * r0;
  const double disc = beta * beta - alpha * gamma;
  if (disc <= 0) return false;
  const double root = std::sqrt(disc);
  // alpha is a sum of non-negative terms, so t1 is the smaller parameter; each w follows from WAt.
  const double t1 = (-beta - root) / alpha, t2 = (root - beta) / alpha;
  SetPair(out, WAt(base, axis, o, t1), t1, WAt(base, axis, o, t2), t2);
  return true;
}

// Moves any crossing before the base plane (t below 0) onto that plane. When clipTop is set, it
// also moves any crossing past length onto the top plane. Each moved crossing has its w recomputed
// there. Clamping can leave the pair out of w order, so the pair is ordered afterwards.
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
  // A pair whose parameter interval lies wholly before 0 or wholly past length is dropped. With
  // length 10, T = (-3, -1) or (11, 12) gives none, while T = (-1, 4) keeps two crossings, the
  // first moved to t = 0.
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
  // Without a top plane, only a pair wholly before the base plane is dropped; a crossing at any t
  // from 0 up stays where the mantle put it.
  if (out.T[0] < 0 && out.T[1] < 0) {
    out.Count = 0;
    return out;
  }
  ClipToPlanes(out, base, axis, o, false, 0.0);
  return out;
}

// Appends one crossing at index Count; the torus adds at most the four roots of its quartic this
// way.
void Add(DexelCrossings& out, double w, double t) {
  out.W[out.Count] = w;
  out.T[out.Count] = t;
  ++out.Count;
}

// Adds the crossings baseW - h and baseW + h, both at parameter t, where h² is radiusSquared minus
// distanceSquared. Nothing is added when h² is 0 or below, that is, when the line lies on or
// outside that circle.
void SymmetricPair(DexelCrossings& out, double baseW, double radiusSquared, double distanceSquared,
                   double t) {
  const double h2 = radiusSquared - distanceSquared;
  if (h2 > 0) {
    const double h = std::sqrt(h2);
    out.W[out.Count] = baseW - h;
    out.W[out.Count + 1] = baseW + h;
    out.T[out.Count] = out.T[out.Count + 1] = t;
    out.Count += 2;
  }
}

// Crossings of the vertical line at (u, v) with the torus of ring radius ringRadius and tube
// radius a, kept only for axis parameters from 0 to 2a. The axis's components pick one of three
// branches, and every branch that does not return early ends in the same sort and duplicate
// removal.
DexelCrossings Torus(const Vec3& base, const Vec3& axis, double ringRadius, double a, double u,
                     double v) {
  DexelCrossings out;
  const Offset o = OffsetOf(base, axis, u, v);
  const double R = ringRadius;
  if (axis[2] == 0.0) {
    // With the axis flat, every point of the line has the same axis parameter, t = -q. There the
    // tube's section has half-width g, and the line crosses the circles of radius R + g and R - g
    // about the axis point. For example, a = 1 and t = 1 give g = 1.
    const double t = -o.q;
    const double x = t * axis[0] + o.du, y = t * axis[1] + o.dv;
    const double distanceSquared = x * x + y * y;
    if (!(t > 0 && t < 2 * a)) return out;
    const double g = std::sqrt((2 * a - t) * t);
    SymmetricPair(out, base[2], (R + g) * (R + g), distanceSquared, t);
    SymmetricPair(out, base[2], (R - g) * (R - g), distanceSquared, t);
  } else if (axis[0] == 0.0 && axis[1] == 0.0) {
    // With the axis vertical, rho is the line's distance from the axis, and the tube's section at
    // that distance gives t = a ± root. The pair is dropped only when both roots lie past 2a or
    // both lie before 0.
    const double rho = std::sqrt(o.du * o.du + o.dv * o.dv);
    const double disc = a * a - (R - rho) * (R - rho);
    if (disc > 0) {
      const double root = std::sqrt(disc);
      const double t1 = a - root, t2 = a + root;
      if ((t1 > 2 * a && t2 > 2 * a) || (t1 < 0 && t2 < 0)) return out;
      SetPair(out, base[2] + t1 / axis[2], t1, base[2] + t2 / axis[2], t2);
    }
  } else {
    // Rejects lines farther from the point a along the axis than the two radii together. A small
    // relative and absolute slack lets lines just at that reach still go to the solver.
    const double cu = o.du + a * axis[0], cv = o.dv + a * axis[1];
    const double reach = std::fabs(R) + std::fabs(a);
    if (cu * cu + cv * cv > reach * reach * (1 + 1e-9) + 1e-12) {
      out.Count = 0;
      return out;
    }
    const double aw = axis[2];
    const double c = o.du * o.du + o.dv * o.dv;
    const double f1 = -2 * a * aw, f0 = c + 2 * a * o.q + R * R;
    const double r4 = 4 * R * R;
    // The monic quartic's unknown is the line's w minus the base's third coordinate. Only roots
    // whose imaginary part is exactly 0 are used. Each is turned back into the axis parameter t =
    // aw * root - q and kept when t lies from 0 to 2a.
    std::array<Complex, 4> roots{};
    SolveQuartic(1.0, 2 * f1, f1 * f1 + 2 * f0 - r4 * (1 - aw * aw),
                 2 * f1 * f0 - 2 * r4 * aw * o.q, f0 * f0 - r4 * (c - o.q * o.q), roots);
    for (const Complex& root : roots) {
      if (root.im != 0) continue;
      const double t = aw * root.re - o.q;
      if (t >= 0 && t <= 2 * a) Add(out, base[2] + root.re, t);
    }
  }
  // Selection sort by w, moving T with W so each crossing keeps its parameter.
  for (int32_t i = 0; i + 1 < out.Count; ++i) {
    int32_t lowest = i;
    for (int32_t j = i + 1; j < out.Count; ++j)
      if (out.W[j] < out.W[lowest]) lowest = j;
    std::swap(out.W[i], out.W[lowest]);
    std::swap(out.T[i], out.T[lowest]);
  }
  // Equal w values are dropped in pairs: W = (1, 2, 3, 3) leaves Count 2, and W = (5, 5) leaves
  // none.
  if (out.Count == 4 && out.W[2] == out.W[3]) out.Count = 2;
  if (out.Count == 2 && out.W[0] == out.W[1]) out.Count = 0;
  return out;
}

}  // namespace plain

// Count, and the crossings it counts, the same bits (or both NaN): nothing
// reads the values beyond Count.
::testing::AssertionResult SameCrossings(const DexelCrossings& got, const DexelCrossings& want) {
  // Compared by bit pattern, 0.0 and -0.0 differ, while any two NaNs match whatever their bits.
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
  // Components are drawn in -1..1 and the vector is normalised after the kind's change; kind 0
  // keeps the draw as it is.
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  Vec3 a{unit(random), unit(random), unit(random)};
  if (kind == 1) a[2] = 0.09 * unit(random);
  if (kind == 2) a[0] *= 1e-6, a[1] *= 1e-6;
  if (kind == 3) a[random() % 2] = 0.0;
  if (kind == 4) a[2] = 0.0;
  const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  // A draw with every component zero cannot be normalised, so the unit axis (0, 0.6, 0.8) is
  // returned instead.
  if (n == 0) return {0.0, 0.6, 0.8};
  return {a[0] / n, a[1] / n, a[2] / n};
}

TEST(DexelCrossingsBits, CylindersAreThePlainComputation) {
  // A fixed seed makes every run draw the same lines, so the k printed by a failing assertion
  // names the case to replay. The axis kind cycles with k. Every 7th case takes a far base, every
  // 11th a zero radius and every 13th a zero length.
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
    // Every 17th line is moved to whole-number u and v.
    if (k % 17 == 0) u = std::round(u), v = std::round(v);
    if (k % 3 == 1) {
      // Through a point near the rim of an end plane, or near the mantle
      // anywhere along it: the edge cases of the cheap rejection.
      Vec3 n = VectorCross(axis, RandomAxis(random, 0));
      const double nl = VectorLength(n);
      // When the second axis is nearly parallel to the first, their cross product is too short to
      // use, and the line drawn above is kept.
      if (nl > 1e-3) {
        // tiny is a draw from -1..1 scaled by a random power of two down to 2^-44. For odd k, the
        // point lies within tiny of the base or top plane and up to 1.1 radii from the axis. For
        // even k, it lies anywhere along the length, at the radius off by tiny.
        const double tiny = std::ldexp(unit(random), -static_cast<int>(random() % 45));
        const double t =
            k % 2 ? (random() % 2 ? 0.0 : length) + tiny * (1 + length) : length * size(random);
        const double rho = radius * (k % 2 ? size(random) * 1.1 : 1 + tiny);
        u = base[0] + t * axis[0] + rho * n[0] / nl;
        v = base[1] + t * axis[1] + rho * n[1] / nl;
      }
    }
    const LineAxis line(axis);
    // Lines that LineAxis flags as along the axis or exactly across it are skipped; the plain
    // functions hold only the general computation.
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

// The memo answers a line met again with the solver's own crossings, and a
// slot taken over by another line's quartic with that line's.
TEST(DexelCrossingsBits, TorusIsThePlainComputationWithAndWithoutTheMemo) {
  std::mt19937_64 random(22);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), size(0.0, 1.0);
  TorusQuarticMemo memo;
  struct Query {
    Vec3 base, axis;
    double ring, tube, u, v;
    size_t slot;
  };
  std::vector<Query> recent;
  for (int k = 0; k < 300000; ++k) {
    Query q;
    if (k % 3 == 2 && !recent.empty()) {
      q = recent[random() % recent.size()];  // met again, now and then in another slot
      if (random() % 4 == 0) q.slot = random() % 64;
    } else {
      q.axis = RandomAxis(random, k % 5);
      q.base = {20 * unit(random), 20 * unit(random), 20 * unit(random)};
      q.tube = k % 19 == 0 ? 0.0 : 3 * size(random);
      q.ring = k % 23 == 0 ? 0.0 : 8 * size(random);
      // The reach extends past the sum of the radii, so some lines miss the torus.
      const double reach = 1.2 * (q.ring + q.tube) + 0.1;
      q.u = q.base[0] + q.tube * q.axis[0] + reach * unit(random);
      q.v = q.base[1] + q.tube * q.axis[1] + reach * unit(random);
      // Every 29th new query has a NaN u, which both computations must answer alike.
      if (k % 29 == 0) q.u = std::numeric_limits<double>::quiet_NaN();
      // Few slots, so that lines keep taking each other's.
      q.slot = random() % 64;
      // recent holds at most 512 queries; once it is full, a random entry is replaced.
      if (recent.size() < 512)
        recent.push_back(q);
      else
        recent[random() % recent.size()] = q;
    }
    // want is computed once and compared with both the memoless call and the answer in q.slot, so
    // a slot answering with another line's roots would differ.
    const DexelCrossings want = plain::Torus(q.base, q.axis, q.ring, q.tube, q.u, q.v);
    const std::string where = std::to_string(k);
    ASSERT_TRUE(
        SameCrossings(IntersectDexelWithTorus(q.base, q.axis, q.ring, q.tube, q.u, q.v), want))
        << where;
    ASSERT_TRUE(SameCrossings(
        IntersectDexelWithTorus(q.base, q.axis, q.ring, q.tube, q.u, q.v, &memo, q.slot), want))
        << where;
  }
}

// A slot answers only for the very coefficients it was solved for: one that
// differs in one coefficient by one step is solved afresh.
TEST(DexelCrossingsBits, MemoSlotAnswersOnlyItsOwnCoefficients) {
  // Each coefficient set is solved five times in one slot. Steps 1 and 3 repeat the set just
  // solved, and steps 2 and 4 follow a one-double change in one coefficient. A root the solver
  // finds complex must come back from the memo as NaN.
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> unit(-10.0, 10.0);
  TorusQuarticMemo memo;
  for (int k = 0; k < 20000; ++k) {
    std::array<double, 4> c{unit(random), unit(random), unit(random), unit(random)};
    const size_t slot = random() % 8;
    for (int step = 0; step < 5; ++step) {
      std::array<Complex, 4> roots{};
      SolveQuartic(1.0, c[0], c[1], c[2], c[3], roots);
      const TorusQuarticMemo::Roots& got = memo.Solve(slot, c[0], c[1], c[2], c[3]);
      for (size_t r = 0; r < 4; ++r) {
        const double want = roots[r].im == 0 ? roots[r].re : std::nan("");
        ASSERT_TRUE(std::isnan(want) ? std::isnan(got[r]) : got[r] == want)
            << k << " step " << step << " root " << r << ": " << got[r] << " instead of " << want;
      }
      // The same again, or the next double in one coefficient.
      if (step % 2 == 1) {
        double& changed = c[random() % 4];
        changed = std::nextafter(changed, 100.0);
      }
    }
  }
}

}  // namespace
}  // namespace vestan
