#include "machine/rotary_axes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "machine/forward_kinematics.h"
#include "machine_world.h"

namespace vestan {
namespace {

using testing::MachineWorld;

const double kHalfRoot = std::sqrt(0.5);

// A machine built in code: rotary type and the coordinate axis of each
// rotary axis, no inclination, signs +1.
MachineKinematics RotaryMachine(int32_t type, int axis1, int axis2) {
  MachineKinematics k;
  k.RotaryType = type;
  k.Rotary[0].Axis = axis1;
  k.Rotary[1].Axis = axis2;
  return k;
}

void ExpectNearTurned(const Vec3& got, const Vec3& want, const std::string& what = "") {
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " [" << i << "]";
}

TEST(Rotations, InclinedAxesTurnAboutTheirOwnLine) {
  double s, c;
  // Y tilted 45 degrees toward Z: u = (0, r, r), r = sqrt(1/2). Half a turn
  // takes Z to 2 (u.Z) u - Z = (0, 1, 0).
  GetAxisSinCos(180, 1, s, c);
  ExpectNearTurned(RotateAboutAxisCentre({0, 0, 1}, kHalfRoot, kHalfRoot, s, c, 1, 2, 0),
                   {0, 1, 0});
  ExpectNearTurned(RotateAboutAxisCentre({0, kHalfRoot, kHalfRoot}, kHalfRoot, kHalfRoot, 0.3,
                                         std::sqrt(0.91), 1, 2, 0),
                   {0, kHalfRoot, kHalfRoot}, "the axis itself");
  // X turned 45 degrees toward Y and tilted atan(1/sqrt 2) toward Z: the
  // diagonal (1, 1, 1); a third of a turn takes X to Y.
  const double tilt = std::atan(std::sqrt(0.5));
  GetAxisSinCos(120, 1, s, c);
  ExpectNearTurned(RotateAboutAxis({1, 0, 0}, std::sin(tilt), std::cos(tilt), kHalfRoot, kHalfRoot,
                                   s, c, 0, 1, 2),
                   {0, 1, 0});
  // An axis about Z has no partner axis for a vector: it turns as the basic
  // rotation does.
  GetAxisSinCos(90, 1, s, c);
  EXPECT_EQ(RotateAboutAxis({1, 2, 3}, 0.6, 0.8, 0.6, 0.8, s, c, 2, 0, 1), (Vec3{-2, 1, 3}));
  EXPECT_EQ(RotateInAxisPlane({1, 2, 3}, c, s, 2, 0, 1), (Vec3{-2, 1, 3}));
}

TEST(Rotations, InclinationAsTheMachineDefinitionGaveIt) {
  {
    // Angle and vector on the same axis: the angle, with its own tilt.
    MachineWorld world("ROTARY AXIS1=X\nAXIS1 ANGLE=30\nAXIS1 VECTOR=0,1,1\n");
    const RotaryAxisFrame frame = DescribeRotaryAxis(world.Kinematics(), 0);
    EXPECT_EQ(frame.Inclination, RotaryInclination::kAngle);
    EXPECT_DOUBLE_EQ(frame.TiltCos, std::sqrt(3.0) / 2);
    EXPECT_DOUBLE_EQ(frame.TiltSin, 0.5);
  }
  {
    // Two angles: rotary 1's only.
    MachineWorld world("ROTARY AXIS1=X\nAXIS1 ANGLE=30\nROTARY AXIS2=Y\nAXIS2 ANGLE=45\n");
    EXPECT_EQ(DescribeRotaryAxis(world.Kinematics(), 0).Inclination, RotaryInclination::kAngle);
    EXPECT_EQ(DescribeRotaryAxis(world.Kinematics(), 1).Inclination, RotaryInclination::kNone);
  }
  // A vector on an axis about Z, as a record built by hand might carry it:
  // no inclination, never the partner axis -1.
  MachineKinematics k = RotaryMachine(kRotaryHead, 2, 2);
  k.Rotary[1].VectorGiven = 1;
  k.Rotary[1].Tilted = 1;
  k.Rotary[1].TiltCos = 0.8;
  k.Rotary[1].TiltSin = 0.6;
  EXPECT_EQ(DescribeRotaryAxis(k, 1).Inclination, RotaryInclination::kNone);
  const ControllerDefinition controller;
  EXPECT_FALSE(AnyRotaryAxisInclined(k));
  ExpectNearTurned(RotatePointThroughRotaryAxes(k, controller, {0, 90}, {1, 0, 5}), {0, 1, 5});
  // A record naming no coordinate axis turns nothing.
  k.Rotary[0].Axis = 7;
  EXPECT_EQ(DescribeRotaryAxis(k, 0).Axis, -1);
  EXPECT_EQ(RotatePointThroughRotaryAxes(k, controller, {90, 0}, {1, 2, 3}), (Vec3{1, 2, 3}));
}

TEST(ForwardKinematics, HeadAtQuarterTurnsIsExact) {
  const MachineKinematics k = RotaryMachine(kRotaryHead, 2, 0);
  const ControllerDefinition c;
  Vec3 tip, axis;
  // R1 about Z by 90 after R2 about X by 90: (0, 0, 1) -> (0, -1, 0) -> (1, 0, 0).
  ComputeToolTipAndAxis(k, c, 0.0, {0, 0, 0, 90, 90}, tip, axis);
  EXPECT_EQ(axis, (Vec3{1, 0, 0}));
  EXPECT_EQ(RotatePointThroughRotaryAxes2(k, c, {90, 90}), (Vec3{1, 0, 0}));
}

TEST(ForwardKinematics, TipsWorkedOutByHand) {
  const ControllerDefinition plain;
  ControllerDefinition reversedA;
  reversedA.Rotary[1].DirectionSign = -1;
  struct Case {
    const char* name;
    MachineKinematics k;
    const ControllerDefinition* controller;
    AxisPosition machine;
    double length;
    Vec3 tip, axis;
  };
  MachineKinematics head = RotaryMachine(kRotaryHead, 2, 0);
  head.HeadPosition = {0, 0, 50};
  head.HeadOffset = {10, 0, 0};
  MachineKinematics table = RotaryMachine(kRotaryTable, 0, 2);
  table.TablePosition = {0, 0, -100};
  table.TableOffset = {10, 0, 0};
  MachineKinematics none = RotaryMachine(kRotaryNone, 0, 2);
  none.ToolDirection = {0, -1, 0};
  none.ToolDirectionInUse = 1;
  const Case cases[] = {
      // A 90: the tool below the spindle swings to +Y, pointing back at it.
      {"HEAD A 90",
       RotaryMachine(kRotaryHead, 2, 0),
       &plain,
       {0, 0, 0, 0, 90},
       100,
       {0, 100, 0},
       {0, -1, 0}},
      {"HEAD A -90 by a reversed 90",
       RotaryMachine(kRotaryHead, 2, 0),
       &reversedA,
       {0, 0, 0, 0, 90},
       100,
       {0, -100, 0},
       {0, 1, 0}},
      // (0, 0, -150) less the head offset (10, 0, 0), turned 90 about Z:
      // (0, -10, -150), from (1, 2, 3).
      {"HEAD C 90 with head position and offset",
       head,
       &plain,
       {1, 2, 3, 90, 0},
       100,
       {1, -8, -147},
       {0, 0, 1}},
      {"TABLE A 90",
       RotaryMachine(kRotaryTable, 0, 2),
       &plain,
       {0, 0, 0, 90, 0},
       100,
       {0, 100, 0},
       {0, -1, 0}},
      // P = M - TP = (20, 0, 100); less the offset (10, 0, 0), turned 90
      // about Z to (0, 10, 100), the offset back: (10, 10, 100); plus TP.
      {"TABLE C 90 about the second table's centre",
       table,
       &plain,
       {20, 0, 0, 0, 90},
       0,
       {10, 10, 0},
       {0, 0, 1}},
      // The head turns the tip to (-100, 0, 0), the table to (0, -100, 0).
      {"MIX B 90, C 90",
       RotaryMachine(kRotaryMix, 1, 2),
       &plain,
       {0, 0, 0, 90, 90},
       100,
       {0, -100, 0},
       {0, 1, 0}},
      {"type 0 at 0, 0", none, &plain, {4, 5, 6, 0, 0}, 30, {4, 5, -24}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    Vec3 tip, axis;
    ComputeToolTipAndAxis(c.k, *c.controller, c.length, c.machine, tip, axis);
    ExpectNearTurned(tip, c.tip, c.name);
    EXPECT_EQ(axis, c.axis) << c.name;
  }
}

TEST(ForwardKinematics, SmallAxisComponentsAreSnapped) {
  // sin(1e-8 degrees) is below 1e-9: the axis is Z exactly.
  const MachineKinematics k = RotaryMachine(kRotaryHead, 2, 0);
  EXPECT_EQ(RotatePointThroughRotaryAxes2(k, ControllerDefinition{}, {0, 1e-8}), (Vec3{0, 0, 1}));
  Vec3 tip, axis;
  ComputeToolTipAndAxis(k, ControllerDefinition{}, 0, {0, 0, 0, 0, 1e-8}, tip, axis);
  EXPECT_EQ(axis, (Vec3{0, 0, 1}));
}

// The MIX form (and a machine without rotary axes) with plain axes takes a
// way of its own: its tip and axis must be the general chain's to the bit,
// -0 and infinities included, NaN where it gives NaN. The chain composed here from the axis
// frames and their dispatched turns.
TEST(ForwardKinematics, PlainMixFormGivesTheGeneralChainsBits) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double special[] = {0.0, -0.0, 1.0, -1.0, 1e-300, -2.5, 1e300, inf, -inf, nan};
  std::mt19937_64 random(61);
  const auto value = [&] {
    const uint64_t pick = random() % 16;
    if (pick < std::size(special)) return special[pick];
    return std::uniform_real_distribution<double>(-500.0, 500.0)(random);
  };
  // Sines and cosines as the angles give them: exact 0 and 1 most often.
  const auto sinCos = [&](double& sin, double& cos) {
    if (random() % 2 == 0) {
      sin = random() % 4 == 0 ? -0.0 : 0.0;
      cos = 1.0;
    } else {
      const double a = value();
      sin = std::sin(a);
      cos = std::cos(a);
    }
  };
  // Bits, but any NaN as one: which NaN an operation on two of them gives
  // depends on the order the compiler puts the operands in.
  const auto bits = [](const Vec3& v) {
    std::array<uint64_t, 3> out;
    for (size_t i = 0; i < 3; ++i) out[i] = std::isnan(v[i]) ? 1 : std::bit_cast<uint64_t>(v[i]);
    return out;
  };
  for (int n = 0; n < 20000; ++n) {
    MachineKinematics k =
        RotaryMachine(n % 2 == 0 ? kRotaryNone : kRotaryMix, static_cast<int>(random() % 3),
                      static_cast<int>(random() % 3));
    for (Vec3* v : {&k.HeadPosition, &k.TablePosition, &k.ToolDirection})
      for (double& c : *v) c = random() % 2 == 0 ? 0.0 : value();
    RotarySinCos sc;
    sinCos(sc[0], sc[1]);
    sinCos(sc[2], sc[3]);
    const double length = value();
    const AxisPosition machine{value(), value(), value(), 0.0, 0.0};

    const RotaryAxisFrame first = DescribeRotaryAxis(k, 0), second = DescribeRotaryAxis(k, 1);
    const auto turn0 = [&](const Vec3& v) { return RotateThroughRotaryAxis(first, sc[0], sc[1], v); };
    const auto turn1 = [&](const Vec3& v) { return RotateThroughRotaryAxis(second, sc[2], sc[3], v); };
    const Vec3 head =
        VectorAdd(VectorAdd({machine[0], machine[1], machine[2]}, k.HeadPosition),
                  turn0(VectorSub({0.0, 0.0, -length}, k.HeadPosition)));
    Vec3 wantTip = VectorAdd(k.TablePosition, turn1(VectorSub(head, k.TablePosition)));
    wantTip[static_cast<size_t>(second.Axis)] = head[static_cast<size_t>(second.Axis)];
    Vec3 wantAxis = turn1(turn0(k.ToolDirection));
    SnapToolAxis(wantAxis);

    Vec3 tip, axis;
    ComputeToolTipAndAxis(k, sc, length, machine, tip, axis);
    ASSERT_EQ(bits(tip), bits(wantTip)) << "case " << n;
    ASSERT_EQ(bits(axis), bits(wantAxis)) << "case " << n;
  }
}

// Both angles 0, either sign, give GetAxisSinCos's +0 and 1 in either
// direction.
TEST(Rotations, ZeroAnglesGiveTheSinesOfZero) {
  ControllerDefinition reversed;
  reversed.Rotary[0].DirectionSign = -1;
  reversed.Rotary[1].DirectionSign = -1;
  for (const ControllerDefinition& c : {ControllerDefinition{}, reversed})
    for (const RotaryAngles angles : {RotaryAngles{0.0, 0.0}, RotaryAngles{-0.0, 0.0},
                                      RotaryAngles{0.0, -0.0}, RotaryAngles{-0.0, -0.0}}) {
      const RotarySinCos got = ComputeRotarySinCos(c, angles);
      const RotarySinCos want = TurnedRotarySinCos(c, angles);
      for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::bit_cast<uint64_t>(got[i]), std::bit_cast<uint64_t>(want[i])) << i;
    }
}

TEST(ForwardKinematics, CorrectRotaryCentreTurnsWithTheTable) {
  const ControllerDefinition c;
  MachineKinematics table = RotaryMachine(kRotaryTable, 0, 2);
  table.TablePosition = {0, 0, -100};
  table.TableOffset = {10, 0, 0};
  // (20, 0, -100) - TP - TO' = (10, 0, 0); C 90: (0, 10, 0); + TO': (10, 10,
  // 0); A 0; + TP.
  Vec3 point{20, 0, -100};
  CorrectRotaryCentre(table, ComputeRotarySinCos(c, {0, 90}), point);
  ExpectNearTurned(point, {10, 10, -100});

  MachineKinematics mix = RotaryMachine(kRotaryMix, 1, 2);
  mix.TablePosition = {5, 0, 40};
  point = {6, 0, 7};
  CorrectRotaryCentre(mix, ComputeRotarySinCos(c, {30, 90}), point);
  ExpectNearTurned(point, {5, 1, 7}, "MIX: C only, about the table position");

  const MachineKinematics head = RotaryMachine(kRotaryHead, 2, 0);
  point = {6, 0, 7};
  CorrectRotaryCentre(head, ComputeRotarySinCos(c, {30, 90}), point);
  EXPECT_EQ(point, (Vec3{6, 0, 7}));
}

TEST(Rotations, CachedSinesTurnAsTheAnglesDo) {
  MachineWorld world("ROTARY TYPE=TABLE\nROTARY AXIS1=Y\nAXIS1 ANGLE=30\nROTARY AXIS2=Z\n",
                     "ROTARY2 DIRECTION=REVERSE\n");
  const RotaryAngles angles{25, -140};
  const RotarySinCos sc = ComputeRotarySinCos(world.Controller(), angles);
  const Vec3 p{3, -4, 5};
  EXPECT_EQ(RotateThroughRotaryAxesCached(world.Kinematics(), sc, p),
            RotatePointThroughRotaryAxes(world.Kinematics(), world.Controller(), angles, p));
  EXPECT_EQ(RotateThroughFirstRotaryAxisCached(world.Kinematics(), sc, p),
            RotatePointThroughRotaryAxes(world.Kinematics(), world.Controller(), {25, 0}, p));
}

}  // namespace
}  // namespace vestan
