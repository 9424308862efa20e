// The root solvers' shortcuts (a leading 1 not divided by, the quartic's
// resolvent solved for its first root only, square roots of reals taken
// with one root) must leave every bit of every result as the plain
// computation gives it: the cutting kernel's results are compared bit for bit
// across versions. The plain computation is kept here as it stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "foundation/vector_math.h"

namespace vestan {
namespace {

namespace plain {

// Principal square root by half-angle formulas: the real part is sqrt((|z| + re)/2), and the
// imaginary part is sqrt((|z| - re)/2) with a plus sign only when z.im > 0. So an imaginary part
// of +0 or -0 gets the minus: 4 gives (2, -0) and -4 gives (0, -2), and the bit comparison sees
// that -0.
Complex ComplexSqrt(const Complex& z) {
  // |z| comes from the squares and not from hypot, so a part above the square root of the largest
  // double makes it infinite and a tiny one rounds away; the results keep whatever those values
  // give.
  const double modulus = std::sqrt(z.re * z.re + z.im * z.im);
  const double im = std::sqrt((modulus - z.re) / 2);
  return {std::sqrt((modulus + z.re) / 2), z.im > 0 ? im : -im};
}

// Divides by a even when it is 1. With a == 0 it solves bx + c = 0 into roots[0] alone (0 when b
// is also 0) and leaves roots[1] as the caller had it. Otherwise p = b/a and disc = p² - 4c/a: a =
// 1, b = -3, c = 2 gives p = -3, disc = 1 and the roots 2 then 1.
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

// a == 0 hands b, c, d to the quadratic through a copy of the first two roots, so roots[2] is
// never written and roots[1] only where the quadratic writes it.
void SolveCubic(double a, double b, double c, double d, std::array<Complex, 3>& roots) {
  if (a == 0) {
    std::array<Complex, 2> two{roots[0], roots[1]};
    plain::SolveQuadratic(b, c, d, two);
    roots[0] = two[0];
    roots[1] = two[1];
    return;
  }
  // The branches below write only real parts where all roots are real, so the imaginary parts are
  // cleared first.
  for (Complex& root : roots) root.im = 0;
  const double p = b / a;
  const double q = c / a;
  const double r = d / a;
  // With r == 0, x = 0 is a root and the rest is x² + px + q; the 0 goes first.
  if (r == 0) {
    std::array<Complex, 2> two;
    plain::SolveQuadratic(1.0, p, q, two);
    roots[0] = {0.0, 0.0};
    roots[1] = two[0];
    roots[2] = two[1];
    return;
  }
  // Cardano with x = t - p/3: D = R² + Q³ picks the case. For x³ - 3x + 2, Q = -1, R = 1 and D =
  // 0, so t = cbrt(-1) = -1 gives the roots -2 and 1 twice.
  const double Q = (3 * q - p * p) / 9;
  const double R = (2 * p * p * p - 9 * p * q + 27 * r) / 54;
  const double D = R * R + Q * Q * Q;
  const double shift = p / 3;
  if (D == 0) {
    const double t = std::cbrt(-R);
    roots[0].re = 2 * t - shift;
    roots[1].re = -t - shift;
    roots[2].re = -t - shift;
  } else if (D < 0) {
    const double theta = std::acos(-R / std::sqrt(-Q * Q * Q)) / 3;
    const double m = std::sqrt(-Q);
    roots[0].re = 2 * m * std::cos(theta) - shift;
    roots[1].re = -2 * m * std::cos(theta + kThirdPi) - shift;
    roots[2].re = -2 * m * std::cos(theta - kThirdPi) - shift;
  } else {
    const double s = std::sqrt(D);
    const double S = std::cbrt(s - R);
    const double T = std::cbrt(-R - s);
    const double half = std::sqrt(3.0) / 2 * (S - T);
    roots[0] = {S + T - shift, 0.0};
    roots[1] = {-(S + T) / 2 - shift, half};
    roots[2] = {-(S + T) / 2 - shift, -half};
  }
}

Complex Add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex Sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
Complex Neg(Complex a) { return {-a.re, -a.im}; }
Complex Scale(Complex a, double s) { return {a.re * s, a.im * s}; }

// Horner value of the monic quartic at the first root whose imaginary part compares equal to 0 (-0
// included). No such root gives infinity, so a pass of complex roots only never counts as within
// the threshold.
double FirstRealResidual(const std::array<Complex, 4>& roots, double B, double C, double D,
                         double E) {
  for (const Complex& root : roots) {
    if (root.im != 0) continue;
    const double x = root.re;
    return std::fabs((((x + B) * x + C) * x + D) * x + E);
  }
  return std::numeric_limits<double>::infinity();
}

// Roots (s ± t1)/2 and (-s ± t2)/2 of the depressed quartic in that fixed order, each shifted back
// by x = y - B/4.
std::array<Complex, 4> FerrariPass(Complex s, Complex t1, Complex t2, double quarterB) {
  const Complex y[4] = {Scale(Add(s, t1), 0.5), Scale(Sub(s, t1), 0.5), Scale(Add(Neg(s), t2), 0.5),
                        Scale(Sub(Neg(s), t2), 0.5)};
  std::array<Complex, 4> roots;
  for (int k = 0; k < 4; ++k) roots[k] = {y[k].re - quarterB, y[k].im};
  return roots;
}

// a == 0 falls to the cubic on a copy of the first three roots; roots[3] stays as given.
void SolveQuartic(double a, double b, double c, double d, double e, std::array<Complex, 4>& roots) {
  if (a == 0) {
    std::array<Complex, 3> three{roots[0], roots[1], roots[2]};
    plain::SolveCubic(b, c, d, e, three);
    std::copy(three.begin(), three.end(), roots.begin());
    return;
  }
  const double B = b / a, C = c / a, D = d / a, E = e / a;
  // x = y - B/4 turns the monic quartic into y⁴ + py² + qy + r; q and r are written in Horner form
  // in B.
  const double p = C - 3 * B * B / 8;
  const double q = (B * B / 8 - C / 2) * B + D;
  const double r = ((C / 16 - 3 * B * B / 256) * B - D / 4) * B + E;

  // Only the first root of the resolvent z³ - (p/2)z² - rz + (4pr - q²)/8 is used. When that
  // constant is 0 the cubic is skipped, and z = 0 is what SolveCubic's r == 0 branch would put
  // first anyway.
  double z = 0;
  const double constant = (4 * p * r - q * q) / 8;
  if (constant != 0) {
    std::array<Complex, 3> cubic{};
    plain::SolveCubic(1.0, -p / 2, -r, constant, cubic);
    z = cubic[0].re;
  }
  // Every square root takes a complex value with imaginary part 0, so a negative u or z² - r makes
  // s or w imaginary, and t1, t2 are then roots of truly complex values.
  const double u = 2 * z - p;
  const Complex s = plain::ComplexSqrt({u, 0.0});
  const Complex w = plain::ComplexSqrt({z * z - r, 0.0});
  const Complex t1 = plain::ComplexSqrt(Sub({u, 0.0}, Scale(Add({z, 0.0}, w), 4)));
  const Complex t2 = plain::ComplexSqrt(Sub({u, 0.0}, Scale(Sub({z, 0.0}, w), 4)));

  constexpr double kEpsilon = 2.220446049250313e-16;
  const std::array<Complex, 4> pass1 = plain::FerrariPass(s, t1, t2, B / 4);
  const double err1 = plain::FirstRealResidual(pass1, B, C, D, E);
  // A NaN residual fails this comparison and goes on to the second pass.
  if (err1 <= kEpsilon) {
    roots = pass1;
    return;
  }
  // The second pass flips the sign of s. err2 <= kEpsilon already implies err2 < err1 unless err1
  // is NaN, so that clause matters only then; a tie or a NaN err2 keeps pass 1.
  const std::array<Complex, 4> pass2 = plain::FerrariPass(Neg(s), t1, t2, B / 4);
  const double err2 = plain::FirstRealResidual(pass2, B, C, D, E);
  roots = (err2 <= kEpsilon || err2 < err1) ? pass2 : pass1;
}

}  // namespace plain

// Same bits, or both NaN (a NaN's payload is of no concern to any caller).
bool SameBits(double x, double y) {
  // Comparing the bits through memcpy makes +0 and -0 differ, while any two NaNs match whatever
  // their sign and payload.
  if (std::isnan(x) && std::isnan(y)) return true;
  uint64_t bx, by;
  std::memcpy(&bx, &x, sizeof x);
  std::memcpy(&by, &y, sizeof y);
  return bx == by;
}

// Reports only the first root that differs, with its index, as a result that ASSERT_TRUE takes.
template <size_t N>
::testing::AssertionResult SameRoots(const std::array<Complex, N>& got,
                                     const std::array<Complex, N>& want) {
  for (size_t k = 0; k < N; ++k)
    if (!SameBits(got[k].re, want[k].re) || !SameBits(got[k].im, want[k].im))
      return ::testing::AssertionFailure() << "root " << k << ": " << got[k].re << " " << got[k].im
                                           << " instead of " << want[k].re << " " << want[k].im;
  return ::testing::AssertionSuccess();
}

// A double of any sign and any exponent (subnormals, 0, infinities and NaNs
// among them), as random bits give them.
double AnyBits(std::mt19937_64& random) {
  const uint64_t bits = random();
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// A value of random sign, mantissa and exponent within 2^-span..2^span.
double Spread(std::mt19937_64& random, int span) {
  // The mantissa lies in [1, 2), so with span 1023 the values run from the subnormal 2^-1023 to
  // just under the largest finite double, never infinity.
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-span, span);
  const double x = std::ldexp(mantissa(random), exponent(random));
  return random() % 2 ? x : -x;
}

TEST(RootSolverBits, ComplexSqrtIsThePlainComputation) {
  // A fixed seed makes every run check the same values.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double edges[] = {0.0,
                          -0.0,
                          0x1p-500,
                          -0x1p-500,
                          0x1p500,
                          -0x1p500,
                          0x1.fffffffffffffp-501,
                          0x1.0000000000001p-500,
                          0x1.fffffffffffffp499,
                          -0x1.fffffffffffffp499,
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          1.0,
                          -1.0,
                          2.0,
                          -4.0};
  // An ASSERT inside this void lambda returns only from the lambda, so a mismatch is reported and
  // the loops go on.
  const auto check = [](Complex z) {
    const Complex got = ComplexSqrt(z), want = plain::ComplexSqrt(z);
    ASSERT_TRUE(SameBits(got.re, want.re) && SameBits(got.im, want.im))
        << z.re << " " << z.im << ": " << got.re << " " << got.im << " instead of " << want.re
        << " " << want.im;
  };
  // Every edge value is paired with both zeros, 1 and a tiny negative imaginary part, so the
  // sign-of-zero rule and a nonzero imaginary part both meet each edge.
  for (double re : edges)
    for (double im : {0.0, -0.0, 1.0, -1e-300}) check({re, im});
  for (int k = 0; k < 400000; ++k) {
    // k cycles through raw bits, the full exponent range, and, for k % 4 of 2 or 3, moderate
    // values times a factor in [-1, 1).
    const double re = k % 4 == 0   ? AnyBits(random)
                      : k % 4 == 1 ? Spread(random, 1023)
                                   : Spread(random, 40) * unit(random);
    // Every eighth z has a nonzero imaginary part; the rest alternate +0 for odd k and -0 for even
    // k.
    check({re, k % 8 == 7 ? Spread(random, 40) : (k % 2 ? 0.0 : -0.0)});
  }
}

TEST(RootSolverBits, CubicIsThePlainComputation) {
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> unit(-10.0, 10.0);
  std::uniform_int_distribution<int> small(-4, 4);
  for (int k = 0; k < 300000; ++k) {
    double c[4];
    switch (k % 5) {
      case 0:  // any coefficients, a 1 or not
        for (double& x : c) x = unit(random);
        // Odd k force a leading 1, the case in which no division by it is needed.
        if (k % 2) c[0] = 1.0;
        break;
      case 1: {  // integer roots: double and triple roots, discriminant exactly 0
        // r3 repeats r2 unless k is a multiple of 3.
        const double r1 = small(random), r2 = small(random), r3 = k % 3 ? r2 : small(random);
        c[0] = 1.0;
        c[1] = -(r1 + r2 + r3);
        c[2] = r1 * r2 + r1 * r3 + r2 * r3;
        c[3] = -r1 * r2 * r3;
        break;
      }
      case 2:  // coefficients of 0 here and there
        for (double& x : c) x = random() % 3 == 0 ? 0.0 : unit(random);
        break;
      case 3:  // wide exponents
        for (double& x : c) x = Spread(random, 300);
        break;
      default:
        for (double& x : c) x = AnyBits(random);
        break;
    }
    // Both arrays start with the same values that are no roots, so entries a solver leaves
    // unwritten on its a == 0 paths must also agree.
    std::array<Complex, 3> got{Complex{7, 7}, Complex{8, 8}, Complex{9, 9}}, want = got;
    SolveCubic(c[0], c[1], c[2], c[3], got);
    plain::SolveCubic(c[0], c[1], c[2], c[3], want);
    ASSERT_TRUE(SameRoots(got, want)) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
  }
}

// The quartic's coefficients as the cutting kernel builds them for a torus
// (tube a, ring radius R, base B, unit axis A) and a dexel line at (u, v).
std::array<double, 5> TorusQuartic(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0), size(0.0, 20.0);
  double ax, ay, aw;
  // The axis is drawn again until it is not near zero length, then normalized; about a quarter of
  // draws have ay = 0.
  do {
    ax = unit(random);
    ay = random() % 4 == 0 ? 0.0 : unit(random);
    aw = unit(random);
  } while (ax * ax + ay * ay + aw * aw < 1e-4);
  const double n = std::sqrt(ax * ax + ay * ay + aw * aw);
  ax /= n, ay /= n, aw /= n;
  // About one draw in eight makes the tube or the ring radius 0.
  const double a = random() % 8 == 0 ? 0.0 : size(random) / 4;
  const double R = random() % 8 == 0 ? 0.0 : size(random);
  const double reach = 2 * (R + a) + 1;
  // du and dv fall within ±(2(R + a) + 1).
  const double du = reach * unit(random), dv = reach * unit(random);
  const double q = ax * du + ay * dv;
  const double c = du * du + dv * dv;
  const double f1 = -2 * a * aw, f0 = c + 2 * a * q + R * R;
  const double r4 = 4 * R * R;
  return {1.0, 2 * f1, f1 * f1 + 2 * f0 - r4 * (1 - aw * aw), 2 * f1 * f0 - 2 * r4 * aw * q,
          f0 * f0 - r4 * (c - q * q)};
}

TEST(RootSolverBits, QuarticIsThePlainComputation) {
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> unit(-10.0, 10.0);
  std::uniform_int_distribution<int> small(-5, 5);
  for (int k = 0; k < 600000; ++k) {
    std::array<double, 5> c;
    // Half of all cases are torus quartics, whose leading coefficient is always 1.
    switch (k % 6) {
      case 0:
      case 1:
      case 2:
        c = TorusQuartic(random);
        break;
      case 3: {  // integer roots, double ones among them
        // r2 repeats r1 for odd k and r4 repeats r3 unless k is a multiple of 3, so double roots
        // and two pairs of them occur.
        const double r1 = small(random), r2 = k % 2 ? r1 : small(random), r3 = small(random),
                     r4 = k % 3 ? r3 : small(random);
        const double s2 = r1 * r2 + r1 * r3 + r1 * r4 + r2 * r3 + r2 * r4 + r3 * r4;
        const double s3 = r1 * r2 * r3 + r1 * r2 * r4 + r1 * r3 * r4 + r2 * r3 * r4;
        c = {1.0, -(r1 + r2 + r3 + r4), s2, -s3, r1 * r2 * r3 * r4};
        break;
      }
      case 4:  // any, with 0 here and there and a leading 1 or not
        for (double& x : c) x = random() % 4 == 0 ? 0.0 : unit(random);
        if (k % 3 == 0) c[0] = 1.0;
        break;
      default:
        // default is k % 6 == 5, so k % 12 == 5 takes wide spread values and k % 12 == 11 raw
        // bits.
        for (double& x : c) x = k % 12 == 5 ? Spread(random, 200) : AnyBits(random);
        break;
    }
    // Matching sentinels in both arrays: roots left unwritten on the a == 0 path must agree too.
    std::array<Complex, 4> got{Complex{6, 6}, Complex{7, 7}, Complex{8, 8}, Complex{9, 9}};
    std::array<Complex, 4> want = got;
    SolveQuartic(c[0], c[1], c[2], c[3], c[4], got);
    plain::SolveQuartic(c[0], c[1], c[2], c[3], c[4], want);
    ASSERT_TRUE(SameRoots(got, want))
        << k << ": " << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " " << c[4];
  }
}

}  // namespace
}  // namespace vestan
