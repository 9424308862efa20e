/*
 * Tests the path geometry helpers: polar radius and angle by quadrant, offset points along a
 * scaled unit direction, quarter turns of a vector in a path frame, and tool-vector interpolation
 * with a path angle. Each test builds its inputs by hand and checks the outputs either to within
 * 1e-12 or exactly.
 */
#include "machine/path_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vestan {
namespace {

// Each component of a unit vector at 45 degrees; the rising-tangent case uses it for its tangent
// and vector.
const double kHalf = std::sqrt(0.5);

// Compares component by component to within 1e-12, tagging any failure with the label and the
// index.
void ExpectNearPoint(const Vec3& got, const Vec3& want, const std::string& what) {
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " [" << i << "]";
}

TEST(ToPolarCoordinates, RadiusAndAngleByQuadrant) {
  // The angle of (3, 4) in degrees, about 53.13; the other quadrants reflect it as 360 - a, 180 -
  // a and 180 + a.
  const double a = std::atan(4.0 / 3.0) * kDegreesPerRadian;
  struct Case {
    double x, y, radius, angle;
  } cases[] = {{-5, 0, 5, 180},     {5, 0, 5, 0},        {0, 0, 0, 0},
               {0, 2, 2, 90},       {0, -2, 2, 270},     {3, 4, 5, a},
               {3, -4, 5, 360 - a}, {-3, 4, 5, 180 - a}, {-3, -4, 5, 180 + a}};
  PolarInputs polar;
  polar.AngleOffset = 10;
  for (const Case& c : cases) {
    // The fifth input, 99, plays no part: the output angle is always the polar angle plus the
    // offset of 10.
    const AxisPosition out = ToPolarCoordinates({c.x, c.y, 7, 8, 99}, 1, polar);
    EXPECT_NEAR(out[0], c.radius, 1e-12) << c.x << " " << c.y;
    EXPECT_NEAR(out[4], c.angle + 10, 1e-12) << c.x << " " << c.y;
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 7.0);
    EXPECT_EQ(out[3], 8.0);
  }
  // The length vector adds nothing until LengthVectorInUse is set; then the radius 5 gains X's 1
  // to give 6, and Z 7 gains 3 to give 10.
  polar.LengthVector = {1, 2, 3};
  EXPECT_EQ(ToPolarCoordinates({-5, 0, 7, 8, 0}, 1, polar)[0], 5.0) << "vector not in use";
  polar.LengthVectorInUse = 1;
  const AxisPosition withLength = ToPolarCoordinates({-5, 0, 7, 8, 0}, 1, polar);
  EXPECT_EQ(withLength[0], 6.0);
  EXPECT_EQ(withLength[2], 10.0);
  EXPECT_EQ(ToPolarCoordinates({-5, 0, 7, 8, 0}, 0, polar)[2], 7.0) << "length not asked for";
}

TEST(ComputeOffsetPoint, AlongTheUnitCombination) {
  // (3, 4, 0) / 5 * 2 + 5 * Z from (1, 1, 1).
  Vec3 out{0, 0, 0};
  // (3, 4, 0) has length 5, so two units along it are (1.2, 1.6, 0); adding 5 along Z and the
  // start (1, 1, 1) gives (2.2, 2.6, 6).
  ComputeOffsetPoint({1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 3, 4, 5, out);
  ExpectNearPoint(out, {2.2, 2.6, 6}, "offset");
  out = {9, 9, 9};
  ComputeOffsetPoint({1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 0, 0, 5, out);
  EXPECT_EQ(out, (Vec3{9, 9, 9})) << "a zero combination leaves the output";
}

TEST(TurnVectorByPathAngle, QuarterTurnsInThePathFrame) {
  // The frame: tangent, side, and their cross product as normal.
  struct Case {
    const char* name;
    Vec3 tangent, side, vector;
    int32_t mode;
    Vec3 expected;
  } cases[] = {
      {"mode 0: the normal onto the tangent", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, {1, 0, 0}},
      {"mode 2: onto minus the tangent", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, {-1, 0, 0}},
      {"mode 1: onto minus the side", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, {0, -1, 0}},
      {"mode -1: onto the side", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -1, {0, 1, 0}},
      {"another mode leaves it", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 5, {0, 0, 1}},
      {"a tangent along Y", {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 0, {0, 1, 0}},
      {"a rising tangent", {kHalf, 0, kHalf}, {0, 1, 0}, {-kHalf, 0, kHalf}, 0, {kHalf, 0, kHalf}},
  };
  for (const Case& c : cases) {
    Vec3 v = c.vector;
    TurnVectorByPathAngle(c.tangent, c.side, kHalfPi, c.mode, v);
    ExpectNearPoint(v, c.expected, c.name);
  }
}

TEST(ComputeInterpolationPoint, VectorStepsAndThePathAngle) {
  RotaryModalInputs modal;
  ToolVectorSteps move;
  move.StartVector = {0, 0, 1};
  move.VectorStep = {0.1, 0, 0};
  Vec3 tangent{1, 0, 0}, vector;
  // With three steps the vector is (0, 0, 1) + 3 * (0.1, 0, 0) = (0.3, 0, 1), and a return of 0
  // means no path angle was applied.
  EXPECT_EQ(ComputeInterpolationPoint(modal, move, {0, 0, 0}, 3, tangent, vector), 0.0);
  ExpectNearPoint(vector, {0.3, 0, 1}, "no path angle: the stepped vector");
  EXPECT_EQ(tangent, (Vec3{1, 0, 0}));

  // Clockwise at (10, 0) about the origin the tangent is -Y; the side is
  // tangent x (vector x tangent) = Z and the normal -X: mode 1 by 90 degrees
  // turns the vector from the side onto the normal.
  modal.MotionMode = 2;
  modal.PathAngles = {kHalfPi / 2, kHalfPi, kHalfPi / 4, 1};
  // A zero step keeps the vector at the start (0, 0, 1) for the turned case.
  move.VectorStep = {0, 0, 0};
  EXPECT_DOUBLE_EQ(ComputeInterpolationPoint(modal, move, {10, 0, 5}, 2, tangent, vector), kHalfPi);
  ExpectNearPoint(tangent, {0, -1, 0}, "clockwise tangent");
  ExpectNearPoint(vector, {-1, 0, 0}, "turned vector");
  modal.MotionMode = 3;
  ComputeInterpolationPoint(modal, move, {10, 0, 5}, 2, tangent, vector);
  ExpectNearPoint(tangent, {0, 1, 0}, "counter-clockwise tangent");
}

}  // namespace
}  // namespace vestan
