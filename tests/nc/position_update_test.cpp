// The machine position of a pass: what a conversion reads of the pass, and
// where a derived program position lands.
#include "nc/position_update.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "nc/block_end.h"
#include "nc/nc_world.h"

namespace vestan {
namespace {

using testing::Dialect;
using testing::MakeNcWorld;

// Each dialect's controller is read and the same modal state is set, so only KeepRotaryOffsetsOut
// and the Heidenhain flag may differ. KeepRotaryOffsetsOut is 1 for OSP, Siemens and Heidenhain,
// and 0 for the default and Mazak.
TEST(MakePositionInputs, TakesThePassState) {
  struct Case {
    Dialect dialect;
    int32_t keepOut;
  } cases[] = {{Dialect::kDefault, 0},
               {Dialect::kMazak, 0},
               {Dialect::kOsp, 1},
               {Dialect::kSiemens, 1},
               {Dialect::kHeidenhain, 1}};
  for (const Case& c : cases) {
    auto w = MakeNcWorld(c.dialect);
    NcModalState& m = w->Modal();
    m.ReferenceReturnStage = kReferencePointReached;
    m.ToolAxisMode = kToolAxisVector;
    m.Length.PreviousToolLength = 42;
    m.TiltedPlane.State = 1;
    // Three angles are set: the first two become TiltedPlaneAngles, and the third is expected as
    // the rotary SpcAngle.
    m.TiltedPlane.Angles = {10, 20, 30};
    m.TiltedPlane.SolutionSign = -1;
    m.Plane.PlaneAxes = {2, 0, 1};
    // Positioning mode 1 is expected to come through as an incremental rotary input.
    m.PositioningMode = 1;
    w->Context.MoveMotionMode = kMotionLinear;
    const PositionModalInputs in = MakePositionInputs(w->Context, w->Records);
    const int dialect = static_cast<int>(c.dialect);
    EXPECT_EQ(in.KeepRotaryOffsetsOut, c.keepOut) << dialect;
    EXPECT_EQ(in.ReferenceReturnStage, kReferencePointReached);
    EXPECT_EQ(in.ToolAxisMode, kToolAxisVector);
    EXPECT_EQ(in.ToolLengthInForce, 42);
    EXPECT_EQ(in.TiltedPlaneState, 1);
    EXPECT_EQ(in.TiltedPlaneAngles, (RotaryAngles{10, 20}));
    EXPECT_EQ(in.PlaneNormalAxis, 1);
    EXPECT_EQ(in.Rotary.SpcAngle, 30);
    EXPECT_EQ(in.Rotary.SolutionSign, -1);
    EXPECT_EQ(in.Rotary.Incremental, 1);
    EXPECT_EQ(in.Rotary.MotionMode, kMotionLinear);
    EXPECT_EQ(in.Rotary.Heidenhain, c.dialect == Dialect::kHeidenhain ? 1 : 0);
  }
}

TEST(UpdateMachinePosition, DerivedPositionsLandInTheMoveAndTheInterpreter) {
  auto w = MakeNcWorld();
  w->Memory.Offsets.ActiveWorkOffset = {1, 2, 3, 0, 0};
  MachinePositionState& p = w->Context.Position;
  // The reference and tool lengths are equal here. With these values the machine position comes
  // out as the program position plus the work offset: 10 + 1, 20 + 2, 30 + 3.
  p.ReferenceLength = 100;
  p.ToolLength = 100.0f;
  p.ProgramPosition = {10, 20, 30, 0, 0};
  w->Context.Move.End = {7, 7, 7, 7, 7};
  const WorkpiecePlacement none;
  // A plain block: the machine follows the program; the move stays.
  UpdateMachinePosition(w->Context, w->Records, none);
  EXPECT_EQ(p.MachinePosition, (AxisPosition{11, 22, 33, 0, 0}));
  EXPECT_EQ(w->Context.Move.End, (AxisPosition{7, 7, 7, 7, 7}));
  // At a reference point the program follows the machine, into the move's
  // end and the interpreter's program position.
  w->Modal().ReferenceReturnStage = kReferencePointReached;
  // Going the other way, the work offset is taken off the machine position: 51 − 1, 62 − 2, 73 − 3
  // gives 50, 60, 70.
  p.MachinePosition = {51, 62, 73, 0, 0};
  UpdateMachinePosition(w->Context, w->Records, none);
  EXPECT_EQ(p.ProgramPosition, (AxisPosition{50, 60, 70, 0, 0}));
  EXPECT_EQ(w->Context.Move.End, (AxisPosition{50, 60, 70, 0, 0}));
  EXPECT_EQ(w->Modal().ProgramPosition, (AxisPosition{50, 60, 70, 0, 0}));
}

// A plain block takes a way of its own past the gathered inputs. For blocks
// of every form, on machines of every kind, the update must leave the
// position, the move and the interpreter as the general conversion leaves
// them, to the bit (NaN where it gives NaN).
TEST(UpdateMachinePosition, EveryFormAsTheGeneralConversion) {
  auto w = MakeNcWorld();
  // A fixed seed makes every run draw the same 6000 cases, so a failing case number can be run
  // again.
  std::mt19937_64 random(61);
  const double special[] = {0.0, -0.0, 90.0, -1.0, 1e-300, 2.5, 1e300,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  const auto value = [&] {
    // Picks 0 to 8 of 20 give one of the nine special values, among them zeros of both signs,
    // infinity and NaN. The rest are uniform in ±500.
    const uint64_t pick = random() % 20;
    if (pick < std::size(special)) return special[pick];
    return std::uniform_real_distribution<double>(-500.0, 500.0)(random);
  };
  // Mostly the plain value, now and then one of the others.
  const auto form = [&](std::initializer_list<int32_t> values) {
    // Three times in four this returns the first, plain value; otherwise it returns any of the
    // listed values, the first included.
    return random() % 4 != 0 ? *values.begin()
                             : values.begin()[random() % values.size()];
  };
  const auto bits = [](std::initializer_list<double> values) {
    std::vector<uint64_t> out;
    // Every NaN maps to 1, so NaNs compare equal whatever their payload. Other values compare by
    // their bits, which keeps 0.0 and −0.0 apart.
    for (const double v : values) out.push_back(std::isnan(v) ? 1 : std::bit_cast<uint64_t>(v));
    return out;
  };
  const auto outcome = [&](const testing::NcWorld& world) {
    const MachinePositionState& p = world.Context.Position;
    std::vector<uint64_t> out;
    const auto add = [&](const auto& values) {
      for (const double v : values) out.push_back(bits({v})[0]);
    };
    add(p.ProgramPosition);
    add(p.MachinePosition);
    add(p.ToolTip);
    add(p.ToolAxis);
    add(p.RotarySinCos);
    add(p.PendingFrame.SinCos);
    add(p.PendingFrame.Machine);
    add(world.Context.Move.End);
    add(world.Context.Modal.ProgramPosition);
    // Only whether the pending frame has a rule and kinematics is compared, not what they point
    // at.
    out.push_back(p.PendingFrame.Rule != nullptr ? 1 : 0);
    out.push_back(p.PendingFrame.Kinematics != nullptr ? 1 : 0);
    return out;
  };
  const WorkpiecePlacement placement;
  for (int n = 0; n < 6000; ++n) {
    MachineKinematics& k = w->Defs.Kinematics;
    // The kinematics are reset each case, so no field from an earlier case is carried over.
    k = MachineKinematics{};
    k.RotaryType = static_cast<int32_t>(random() % 4);
    k.Rotary[0].Axis = static_cast<int32_t>(random() % 3);
    k.Rotary[1].Axis = static_cast<int32_t>(random() % 3);
    // One case in four tilts the first rotary axis by 30 degrees, with its cosine and sine set to
    // match.
    if (random() % 4 == 0) {
      k.Rotary[0].Tilted = 1;
      k.Rotary[0].GivenAngle = 30.0;
      k.Rotary[0].TiltCos = std::cos(std::numbers::pi / 6);
      k.Rotary[0].TiltSin = 0.5;
    }
    for (Vec3* v : {&k.HeadPosition, &k.TablePosition, &k.HeadOffset, &k.TableOffset})
      for (double& c : *v) c = random() % 2 == 0 ? 0.0 : value();
    NcModalState& m = w->Modal();
    m.ReferenceReturnStage = form({0, 1, kReferencePointReached});
    m.ToolAxisMode = form({0, 1, 2});
    m.MachineCoordinates = form({0, 1});
    m.LastGCode = form({1, 0, kToolAxisDirectionCode});
    m.TiltedPlane.State = form({0, -1, 1});
    m.Polar.On = form({0, 1});
    m.Cylindrical.On = form({0, 1});
    MachinePositionState& p = w->Position;
    // The linear axes always get a value; each rotary axis gets one half the time, otherwise 0.
    for (AxisPosition* a : {&p.ProgramPosition, &p.MachinePosition, &m.ProgramPosition})
      for (size_t i = 0; i < 5; ++i) (*a)[i] = i < 3 || random() % 2 == 0 ? value() : 0.0;
    for (size_t i = 0; i < 5; ++i)
      w->Memory.Offsets.ActiveWorkOffset[i] = i < 3 || random() % 4 == 0 ? value() : 0.0;
    p.ReferenceLength = value();
    p.ToolLength = static_cast<float>(value());
    // Cleared so that the move's end compares only what this update wrote.
    w->Context.Move.End = {};

    // The state before the update is kept, so the general conversion can start from the same
    // inputs.
    const MachinePositionState position = p;
    const AxisPosition program = m.ProgramPosition;
    const RotarySolveContext solve = w->Context.RotarySolve;
    UpdateMachinePosition(w->Context, w->Records, placement);
    const std::vector<uint64_t> got = outcome(*w);

    // Restoring the position, program position, move end and rotary solve context runs the general
    // conversion on the very inputs the update had.
    p = position;
    m.ProgramPosition = program;
    w->Context.Move.End = {};
    w->Context.RotarySolve = solve;
    PositionConverter converter{k,
                                w->Defs.Controller,
                                w->Defs.Limits,
                                w->Memory.Offsets.ActiveWorkOffset,
                                placement,
                                w->Context.RotarySolve,
                                RotaryWarningReport(w->Context, w->Records)};
    const DerivedProgramPosition derived =
        UpdateMachinePosition(converter, MakePositionInputs(w->Context, w->Records), p);
    // The derived positions are applied as the update applies them; when nothing is derived, the
    // move and interpreter stay as restored.
    if (derived.Derived) {
      w->Context.Move.End = derived.End;
      m.ProgramPosition = derived.Commanded;
    }
    ASSERT_EQ(got, outcome(*w)) << "case " << n;
  }
}

}  // namespace
}  // namespace vestan
