/*
 * Helpers on fixed-size arrays: exact sines and cosines at quarter turns, 3x3 matrix products and
 * inverse, affine placement transforms, a classifier of axis-aligned matrices, rounding to integer
 * grid units, arc bounding boxes and closed-form polynomial roots up to degree four.
 * MultiplyMatrixVector and TransformPointAffine read entry (row i, column j) at index 3j + i, and
 * a Placement adds its translation in entries 9 to 11. Each solver steps down a degree when its
 * leading coefficient is 0. SolveQuartic takes one root of a resolvent cubic and then tries both
 * Ferrari sign variants.
 */
#include "foundation/vector_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vestan {

double TanDegrees(double degrees) {
  // 45 is given as exactly 1 rather than left to the rounding of the radian product and tan.
  return degrees == 45.0 ? 1.0 : std::tan(degrees * kRadiansPerDegree);
}

// Multiples of 90 degrees from -360 to 360 get exact values. sign multiplies the angle, so it
// flips sin only: 90 with sign -1 gives sin -1, cos 0.
void GetAxisSinCos(double angle, int32_t sign, double& sin, double& cos) {
  if (angle == 0.0 || angle == 360.0 || angle == -360.0) {
    sin = 0.0;
    cos = 1.0;
  } else if (angle == 90.0 || angle == -270.0) {
    sin = sign;
    cos = 0.0;
  } else if (angle == -90.0 || angle == 270.0) {
    sin = -sign;
    cos = 0.0;
  } else if (angle == 180.0 || angle == -180.0) {
    sin = 0.0;
    cos = -1.0;
  } else {
    const double x = sign * angle / 180.0 * kPi;
    sin = std::sin(x);
    cos = std::cos(x);
  }
}

Vec3 VectorCross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 MultiplyMatrixVector(const Matrix3& m, const Vec3& v) {
  Vec3 out;
  for (int i = 0; i < 3; ++i) out[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
  return out;
}

Vec3 TransformPointAffine(const Placement& p, const Vec3& v) {
  Vec3 out;
  for (int i = 0; i < 3; ++i) out[i] = p[i] * v[0] + p[3 + i] * v[1] + p[6 + i] * v[2] + p[9 + i];
  return out;
}

// out[3i + j] sums a[3i + k]·b[3k + j], the row-major product; read column-major, as
// MultiplyMatrixVector reads, it is b times a.
Matrix3 MultiplyMatrix3(const Matrix3& a, const Matrix3& b) {
  Matrix3 out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  return out;
}

// Adjugate over determinant with no check: a singular matrix gives infinite or NaN entries. The
// formula holds in either storage order, as inversion commutes with transposition.
Matrix3 InvertMatrix3(const Matrix3& m) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
          (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
          (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
          (m[0] * m[4] - m[1] * m[3]) / det};
}

Matrix3 PlacementMatrix(const Placement& p) {
  Matrix3 m;
  std::copy_n(p.begin(), 9, m.begin());
  return m;
}

// Entries are compared exactly with ±1, so a matrix with rounding noise matches no code. Each
// group keys on entry 8, 7 or 6 and each test on two more: the identity, with entries 8, 0 and 4
// all 1, gives 1. A key match without a test match ends in the 101, 103 or 0 fallbacks.
int32_t ClassifyPlacementMatrix(const Matrix3& m) {
  struct Test {
    int code;
    int e1;
    double v1;
    int e2;
    double v2;
  };
  struct Group {
    int element;
    double value;
    Test tests[4];
  };
  static constexpr Group kGroups[] = {
      {8, 1.0, {{1, 0, 1, 4, 1}, {2, 1, 1, 3, -1}, {3, 0, -1, 4, -1}, {4, 1, -1, 3, 1}}},
      {8, -1.0, {{5, 0, 1, 4, -1}, {6, 1, 1, 3, 1}, {7, 0, -1, 4, 1}, {8, 1, -1, 3, -1}}},
      {7, 1.0, {{11, 0, 1, 5, -1}, {12, 2, -1, 3, -1}, {13, 0, -1, 5, 1}, {14, 2, 1, 3, 1}}},
      {7, -1.0, {{15, 0, 1, 5, 1}, {16, 2, 1, 3, -1}, {17, 0, -1, 5, -1}, {18, 2, -1, 3, 1}}},
      {6, 1.0, {{21, 2, -1, 4, 1}, {22, 1, 1, 5, 1}, {23, 2, 1, 4, -1}, {24, 1, -1, 5, -1}}},
      {6, -1.0, {{25, 2, 1, 4, 1}, {26, 1, 1, 5, -1}, {27, 2, -1, 4, -1}, {28, 1, -1, 5, 1}}},
  };
  // Only the first group whose condition holds is tried.
  for (const Group& g : kGroups) {
    if (m[g.element] != g.value) continue;
    for (const Test& t : g.tests)
      if (m[t.e1] == t.v1 && m[t.e2] == t.v2) return t.code;
    break;
  }
  if (m[0] == 1.0) return 101;
  if (m[4] == 1.0) return 103;
  return 0;
}

// Rounds half away from zero by the sign of length: 2.5 at scale 1 gives 3, -2.5 gives -3. NaN
// gives 0, and values past the int32 range saturate before the cast.
int32_t ToGridUnits(double length, int32_t unitScale) {
  const double scaled = static_cast<double>(unitScale) * length;
  const double rounded = std::trunc(length > 0 ? scaled + 0.5 : scaled - 0.5);
  if (std::isnan(rounded)) return 0;
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

// i and j index the plane of the arc and k the remaining axis, whose range comes from the
// endpoints alone.
void ComputeArcBoundingBox(int i, int j, int k, int32_t direction, const Vec3& start,
                           const Vec3& end, const Vec3& centre, double radius, double sweep,
                           Vec3& outMin, Vec3& outMax) {
  outMin[k] = std::min(start[k], end[k]);
  outMax[k] = std::max(start[k], end[k]);
  if (std::fabs(kTwoPi - sweep) < 0.01) {
    outMin[i] = centre[i] - radius;
    outMin[j] = centre[j] - radius;
    outMax[i] = centre[i] + radius;
    outMax[j] = centre[j] + radius;
    return;
  }
  outMin[i] = std::min(start[i], end[i]);
  outMax[i] = std::max(start[i], end[i]);
  outMin[j] = std::min(start[j], end[j]);
  outMax[j] = std::max(start[j], end[j]);

  const double dx = start[i] - centre[i];
  const double dy = start[j] - centre[j];
  const double d = std::sqrt(dx * dx + dy * dy);
  // A start within 0.001 of the centre gives no usable angle, so the endpoints' box stands.
  if (d < 0.001) return;
  double a = std::acos(std::clamp(dx / d, -1.0, 1.0));
  if (dy < 0) a = kTwoPi - a;

  double lo, hi;
  // Direction 2 sweeps down to a - sweep, any other direction up from a, shifted by -2π when it
  // passes 2π; ranges crossing 0 thus hold negative angles, hence the tests at -π/2, -π and -3π/2.
  // Example: centre at the origin, radius 1, start (0, 1), direction 2, sweep π: a = π/2, range
  // -π/2 to π/2, so the crossings at 0 and -π/2 give i maximum 1 and j minimum -1.
  if (direction == 2) {
    lo = a - sweep;
    hi = a;
  } else {
    lo = a;
    hi = a + sweep;
    if (hi >= kTwoPi) {
      lo -= kTwoPi;
      hi -= kTwoPi;
    }
  }
  const auto crossed = [lo, hi](double theta) { return lo <= theta + 1e-5 && hi >= theta - 1e-5; };
  if (crossed(0.0)) outMax[i] = std::max(outMax[i], centre[i] + radius);
  if (crossed(kHalfPi) || crossed(-kThreeHalfPi))
    outMax[j] = std::max(outMax[j], centre[j] + radius);
  if (crossed(kPi) || crossed(-kPi)) outMin[i] = std::min(outMin[i], centre[i] - radius);
  if (crossed(kThreeHalfPi) || crossed(-kHalfPi))
    outMin[j] = std::min(outMin[j], centre[j] - radius);
}

namespace {

// ComplexSqrt's work, inlined into the quartic.
[[gnu::always_inline]] inline Complex SquareRoot(double re, double im) {
  // On the real axis, clear of under- and overflow, the modulus sqrt(x * x)
  // is |x| exactly (binary rounding to nearest), and one of the two roots
  // below is the root of 0: one square root gives the same result.
  const double magnitude = std::fabs(re);
  if (im == 0 && magnitude > 0x1p-500 && magnitude < 0x1p500) {
    if (re > 0) return {std::sqrt(re), -0.0};
    return {0.0, -std::sqrt(magnitude)};
  }
  // Here the imaginary part takes the sign of im and is negative when im is 0, as on the fast
  // path: (-4, 0) gives (0, -2) either way.
  const double modulus = std::sqrt(re * re + im * im);
  const double i = std::sqrt((modulus - re) / 2);
  return {std::sqrt((modulus + re) / 2), im > 0 ? i : -i};
}

}  // namespace

Complex ComplexSqrt(const Complex& z) { return SquareRoot(z.re, z.im); }

// With a of 0 only roots[0] is written: -c/b, or 0 when b is 0 as well; roots[1] keeps what the
// caller put there. Otherwise x^2 - 3x + 2 gives p = -3, disc 1 and roots 2 and 1, and a negative
// disc gives a conjugate pair.
void SolveQuadratic(double a, double b, double c, std::array<Complex, 2>& roots) {
  if (a == 0) {
    roots[0] = {b == 0 ? 0.0 : -c / b, 0.0};
    return;
  }
  const double p = b / a;
  const double disc = p * p - 4 * c / a;
  if (disc >= 0) {
    const double s = std::sqrt(disc);
    roots[0] = {(s - p) / 2, 0.0};
    roots[1] = {(-p - s) / 2, 0.0};
  } else {
    const double s = std::sqrt(-disc) / 2;
    roots[0] = {-p / 2, s};
    roots[1] = {-p / 2, -s};
  }
}

namespace {

// x^3 + p x^2 + q x + r (r != 0) through its depressed form: the real
// parts of the roots (roots[0] real), or with kFirstOnly only roots[0].re,
// all the quartic needs.
template <bool kFirstOnly>
void SolveMonicCubic(double p, double q, double r, std::array<Complex, 3>& roots) {
  // For x^3 - 6x^2 + 11x - 6, Q = -1/3, R = 0 and D = -1/27, the three-real-root case: theta =
  // π/6, m = sqrt(1/3), and roots[0] = 2m·cos(π/6) + 2 = 3.
  const double Q = (3 * q - p * p) / 9;
  const double R = (2 * p * p * p - 9 * p * q + 27 * r) / 54;
  const double D = R * R + Q * Q * Q;
  const double shift = p / 3;
  if (D == 0) {
    const double t = std::cbrt(-R);
    roots[0].re = 2 * t - shift;
    if (kFirstOnly) return;
    roots[1].re = -t - shift;
    roots[2].re = -t - shift;
  } else if (D < 0) {
    const double theta = std::acos(-R / std::sqrt(-Q * Q * Q)) / 3;
    const double m = std::sqrt(-Q);
    roots[0].re = 2 * m * std::cos(theta) - shift;
    if (kFirstOnly) return;
    roots[1].re = -2 * m * std::cos(theta + kThirdPi) - shift;
    roots[2].re = -2 * m * std::cos(theta - kThirdPi) - shift;
  } else {
    const double s = std::sqrt(D);
    const double S = std::cbrt(s - R);
    const double T = std::cbrt(-R - s);
    roots[0].re = S + T - shift;
    if (kFirstOnly) return;
    const double half = std::sqrt(3.0) / 2 * (S - T);
    roots[1] = {-(S + T) / 2 - shift, half};
    roots[2] = {-(S + T) / 2 - shift, -half};
  }
}

}  // namespace

void SolveCubic(double a, double b, double c, double d, std::array<Complex, 3>& roots) {
  if (a == 0) {
    std::array<Complex, 2> two{roots[0], roots[1]};
    SolveQuadratic(b, c, d, two);
    roots[0] = two[0];
    roots[1] = two[1];
    return;
  }
  // Only the one-real-root case of SolveMonicCubic writes imaginary parts, so earlier ones are
  // cleared here.
  for (Complex& root : roots) root.im = 0;
  // Dividing by a leading 1 changes nothing.
  const bool monic = a == 1.0;
  const double p = monic ? b : b / a;
  const double q = monic ? c : c / a;
  const double r = monic ? d : d / a;
  // x is then a factor: 0 is a root and x^2 + px + q gives the other two, as SolveMonicCubic needs
  // r not 0.
  if (r == 0) {
    std::array<Complex, 2> two;
    SolveQuadratic(1.0, p, q, two);
    roots[0] = {0.0, 0.0};
    roots[1] = two[0];
    roots[2] = two[1];
    return;
  }
  SolveMonicCubic<false>(p, q, r, roots);
}

namespace {

// Residual of the monic quartic at x.
[[gnu::always_inline]] inline double Residual(double x, double B, double C, double D, double E) {
  return std::fabs((((x + B) * x + C) * x + D) * x + E);
}

// One of Ferrari's two sign variants, s the root of 2z - p and t1, t2 the
// roots of its two quadratics: the roots and the residual at the first one
// whose imaginary part is exactly 0 (infinite without one, so that the other
// variant wins). Worked on separate doubles: pairs of them stored one by one
// and read back together stall the store buffer.
struct FerrariRoots {
  std::array<Complex, 4> Roots;
  double Residual;
};

[[gnu::always_inline]] inline FerrariRoots FerrariPass(double sRe, double sIm, const Complex& t1,
                                                       const Complex& t2, double B, double C,
                                                       double D, double E) {
  const double quarterB = B / 4;
  FerrariRoots out;
  std::array<Complex, 4>& roots = out.Roots;
  roots[0] = {(sRe + t1.re) * 0.5 - quarterB, (sIm + t1.im) * 0.5};
  roots[1] = {(sRe - t1.re) * 0.5 - quarterB, (sIm - t1.im) * 0.5};
  roots[2] = {(-sRe + t2.re) * 0.5 - quarterB, (-sIm + t2.im) * 0.5};
  roots[3] = {(-sRe - t2.re) * 0.5 - quarterB, (-sIm - t2.im) * 0.5};
  out.Residual = roots[0].im == 0   ? Residual(roots[0].re, B, C, D, E)
                 : roots[1].im == 0 ? Residual(roots[1].re, B, C, D, E)
                 : roots[2].im == 0 ? Residual(roots[2].re, B, C, D, E)
                 : roots[3].im == 0 ? Residual(roots[3].re, B, C, D, E)
                                    : std::numeric_limits<double>::infinity();
  return out;
}

}  // namespace

void SolveQuartic(double a, double b, double c, double d, double e, std::array<Complex, 4>& roots) {
  if (a == 0) {
    std::array<Complex, 3> three{roots[0], roots[1], roots[2]};
    SolveCubic(b, c, d, e, three);
    std::copy(three.begin(), three.end(), roots.begin());
    return;
  }
  // Dividing by a leading 1 changes nothing.
  const bool monic = a == 1.0;
  const double B = monic ? b : b / a, C = monic ? c : c / a;
  const double D = monic ? d : d / a, E = monic ? e : e / a;
  // These are the coefficients of the depressed quartic in y = x + B/4, which has no cubic term;
  // FerrariPass subtracts B/4 again.
  const double p = C - 3 * B * B / 8;
  const double q = (B * B / 8 - C / 2) * B + D;
  const double r = ((C / 16 - 3 * B * B / 256) * B - D / 4) * B + E;

  double z = 0;
  // This is the resolvent cubic's constant term; when it is 0, z = 0 is a root itself, and the
  // cubic solver, which needs a non-zero constant, is skipped.
  const double constant = (4 * p * r - q * q) / 8;
  if (constant != 0) {
    // The resolvent's first root (monic, constant term not 0).
    std::array<Complex, 3> cubic{};
    SolveMonicCubic<true>(-p / 2, -r, constant, cubic);
    z = cubic[0].re;
  }
  const double u = 2 * z - p;
  const Complex s = SquareRoot(u, 0.0);
  const Complex w = SquareRoot(z * z - r, 0.0);
  const Complex t1 = SquareRoot(u - (z + w.re) * 4, 0.0 - (0.0 + w.im) * 4);
  const Complex t2 = SquareRoot(u - (z - w.re) * 4, 0.0 - (0.0 - w.im) * 4);

  constexpr double kEpsilon = 2.220446049250313e-16;
  const FerrariRoots pass1 = FerrariPass(s.re, s.im, t1, t2, B, C, D, E);
  // The first variant is kept without computing the second when its residual is within
  // DBL_EPSILON.
  if (pass1.Residual <= kEpsilon) {
    roots = pass1.Roots;
    return;
  }
  const FerrariRoots pass2 = FerrariPass(-s.re, -s.im, t1, t2, B, C, D, E);
  const double err1 = pass1.Residual, err2 = pass2.Residual;
  // Otherwise the smaller residual wins and a tie keeps the first variant; with no real root in
  // either, both residuals are infinite and the first variant's roots are returned.
  roots = (err2 <= kEpsilon || err2 < err1) ? pass2.Roots : pass1.Roots;
}

}  // namespace vestan
