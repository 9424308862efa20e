#include "model/tool_pose_cutting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/box_models.h"
#include "model/cut_statistics.h"
#include "model/cut_world.h"
#include "model/model_history.h"
#include "model/reference_kernel/reference_kernel.h"
#include "model/tool_world.h"
#include "platform/thread_pool.h"

namespace vestan {
namespace {

using testing::CutWorld;
using testing::ExpectSameCut;
using testing::ExpectSameModel;
using testing::ExpectValues;
using testing::MakeGrid;
using testing::ToolWorld;
using enum testing::FixtureTool;

const Vec3 kUp{0, 0, 1};

// A cut world whose current tool comes from the fixture table.
struct PoseWorld : CutWorld {
  ToolWorld Tools;
  PoseWorld() {
    Tools.ReadFixtureTable();
    Run.MotionMode = 1;
  }
  void Use(int32_t tool) {
    Tools.Set(tool);
    Tool = Tools.Current;
  }
  void Pose(const Vec3& tip, const Vec3& axis = kUp) {
    if (Reference)
      reference::CutToolPoseIntoModel(Cut, Model(), tip, axis);
    else
      CutToolPoseIntoModel(Cut, Model(), tip, axis);
  }
  // Cut with the kernel kept in the tests as it stood before its speed work.
  bool Reference = false;
};

TEST(ToolPoseCutting, GuardsLeaveEverythingAlone) {
  struct Case {
    const char* name;
    void (*spoil)(PoseWorld&);
    Vec3 tip, axis;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"cutting off", [](PoseWorld& w) { w.Run.CuttingEnabled = 0; }, {10, 10, 8}, kUp},
      {"no workpiece", [](PoseWorld& w) { w.Document.WorkPresent = 0; }, {10, 10, 8}, kUp},
      {"work ignored", [](PoseWorld& w) { w.Document.WorkState = kWorkIgnored; }, {10, 10, 8}, kUp},
      {"tool undefined", [](PoseWorld& w) { w.Tool.Tool.Defined = 0; }, {10, 10, 8}, kUp},
      {"tip not finite", [](PoseWorld&) {}, {10, nan, 8}, kUp},
      {"axis not finite", [](PoseWorld&) {}, {10, 10, 8}, {0, 0, INFINITY}},
      {"axis zero", [](PoseWorld&) {}, {10, 10, 8}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    PoseWorld w;
    w.MakeBox({0, 0, 0, 20, 20, 10}, 1.0);
    w.Use(kFlatTool);
    w.Run.PoseRemovedVolume = 7;
    c.spoil(w);
    w.Pose(c.tip, c.axis);
    EXPECT_EQ(w.Column(kDirectionZ, 10, 10), (std::vector<double>{0, 10})) << c.name;
    EXPECT_EQ(w.Run.PoseRemovedVolume, 7) << c.name;
    EXPECT_EQ(w.Run.MoveCutFlag, 0) << c.name;
  }
}

// A touch is no cut: a tool whose tip lies in a face of the stock on the
// grid's outer lines, pointing away from it, removes nothing and leaves the
// lines lying in that face; a hundredth deeper it cuts.
TEST(ToolPoseCutting, ATouchOfTheOuterFaceIsNoCut) {
  struct Case {
    const char* Name;
    int32_t Tool;
    Vec3 Tip, Axis;
    bool Cuts;
  };
  const Case cases[] = {
      {"flat bottom on the top", kFlatTool, {10, 10, 10}, kUp, false},
      {"flat bottom 0.01 into the top", kFlatTool, {10, 10, 9.99}, kUp, true},
      {"ball tip on the top", kBallTool, {10, 10, 10}, kUp, false},
      {"flat bottom on the bottom, from below", kFlatTool, {10, 10, 0}, {0, 0, -1}, false},
      {"flat bottom on the side, from the side", kFlatTool, {20, 10, 5}, {1, 0, 0}, false},
      {"flat bottom 0.01 into the side", kFlatTool, {19.99, 10, 5}, {1, 0, 0}, true},
  };
  for (const Case& c : cases) {
    PoseWorld w, fresh;
    for (PoseWorld* world : {&w, &fresh}) {
      world->MakeBox({0, 0, 0, 20, 20, 10}, 1.0);
      world->Use(c.Tool);
    }
    w.Pose(c.Tip, c.Axis);
    EXPECT_EQ(w.Run.PoseRemovedVolume > 0.0, c.Cuts) << c.Name;
    if (!c.Cuts) ExpectSameModel(w.Model(), fresh.Model(), c.Name);
  }
}

TEST(ToolPoseCutting, AxisIsCleanedAndTheMainBoxOpensUpTheAxis) {
  PoseWorld w;
  w.MakeBox({0, 0, 0, 20, 20, 10}, 0.5);
  w.Use(kBallTool);  // radius 5: Point1 5 above the tip
  w.Pose({10, 10, 6}, {0, 0.0001, 1});
  EXPECT_EQ(w.Cut.Pose.Axis, kUp);
  // X and Y: Point1 -+ 5 in cells of 0.5; Z from 11 - 5 up to the extension.
  const std::array<int32_t, 6> box{10, 30, 10, 30, 12, static_cast<int32_t>((11 + 10000.0) / 0.5)};
  EXPECT_EQ(w.Cut.Pose.IndexBox, box);
  const CutGridContext& z = w.Cut.Grids[kContextZ];
  EXPECT_EQ(z.RangeU0, 10);
  EXPECT_EQ(z.RangeU1, 30);
  const CutGridContext& x = w.Cut.Grids[kContextX];
  EXPECT_EQ(x.RangeV0, 12);  // along Z
  EXPECT_EQ(x.RangeV1, 20);  // the grid's top
  // A ball on the column line through Point1: [11 - 5, 11 + 5] joined with
  // the body above it.
  EXPECT_EQ(w.Column(kDirectionZ, 20, 20), (std::vector<double>{0, 6}));
  EXPECT_GT(w.Run.PoseRemovedVolume, 0);
  EXPECT_EQ(w.Run.MoveCutFlag, 1);
  EXPECT_EQ(w.Run.ProcessCutFlags, (std::vector<int32_t>{1}));
}

// Radius of a default-chain tool (cone point, corner arc, taper) at height z
// above its tip, from the derived values of the set-up.
double ToolRadiusAt(const CurrentTool& t, double z) {
  if (t.BottomEdgeHeight > 0 && z < t.BottomEdgeHeight)
    return t.PointFlatRadius + z / t.BottomSlope;
  const double rc = t.CornerRadiusAbs;
  if (rc > 0 && z < t.UpperHeightA) {
    const double dz = t.FullRadiusHeight - z;
    return t.ArcCentreRadius + std::sqrt(std::max(0.0, rc * rc - dz * dz));
  }
  if (t.SideSlope > 0)
    return std::min(t.EnvelopeRadius, t.ArcTopRadius + (z - t.UpperHeightA) / t.SideSlope);
  return t.EnvelopeRadius;
}

// A straight slot of a vertical tool, length L along X, depth d: the swept
// profile L * int 2r dz plus the tool's own volume at the ends, pi int r^2 dz.
double SlotVolume(const CurrentTool& t, double length, double depth) {
  constexpr int kSteps = 20000;
  double sum = 0;
  for (int k = 0; k < kSteps; ++k) {
    const double r = ToolRadiusAt(t, (k + 0.5) * depth / kSteps);
    sum += (length * 2 * r + kPi * r * r) * depth / kSteps;
  }
  return sum;
}

TEST(ToolPoseCutting, StraightSlotMatchesTheAnalyticVolume) {
  constexpr double kPitch = 0.25, kLength = 20, kDepth = 4;
  for (int32_t tool : {kFlatTool, kBallTool, kBullTool, kDrillTool, kTaperBallTool}) {
    PoseWorld w;
    w.MakeBox({0, 0, 0, 40, 30, 20}, kPitch, 2);
    w.Use(tool);
    PushModelHistory(w.Model());
    double poses = 0;
    for (double x = 10; x <= 10 + kLength + 1e-9; x += kPitch) {
      w.Pose({x, 15, 20 - kDepth});
      poses += w.Run.PoseRemovedVolume;
    }
    const double expected = SlotVolume(w.Tool, kLength, kDepth);
    // One cell layer over the slot's surface.
    const double r = w.Tool.EnvelopeRadius;
    const double layer =
        kPitch * (2 * kLength * kDepth + 2 * r * kLength + 2 * kPi * r * kDepth + kPi * r * r);
    const std::string name = "tool " + std::to_string(tool);
    EXPECT_NEAR(poses, expected, layer) << name;
    EXPECT_NEAR(-ComputeCutAmountStats(w.Model()), expected, layer) << name;
    // The slot's walls: a Y line through the middle of the slot at half depth.
    const double half = ToolRadiusAt(w.Tool, kDepth / 2);
    ExpectValues(w.Column(kDirectionY, static_cast<int32_t>(18 / kPitch), 80),
                 {0, 15 - half, 15 + half, 30}, name);
  }
}

// Cutting the same pose again finds nothing left, for the kinds of the
// general cutter and a tilted axis.
TEST(ToolPoseCutting, ThePoseCutTwiceRemovesNothingTheSecondTime) {
  const double s = std::sin(kPi / 6), c = std::cos(kPi / 6);
  for (int32_t tool :
       {kFlatTool, kBallTool, kBullTool, kTaperBallTool, kDrillTool, kTThrowTool, kOvalTool}) {
    for (const Vec3& axis : {kUp, Vec3{s, 0, c}}) {
      PoseWorld w;
      w.MakeBox({0, 0, 0, 30, 30, 20}, 0.5);
      w.Use(tool);
      w.Pose({14.3, 15.1, 12.2}, axis);
      const std::string name =
          "tool " + std::to_string(tool) + " axis x " + std::to_string(axis[0]);
      EXPECT_GT(w.Run.PoseRemovedVolume, 0) << name;
      DexelModel before;
      before = w.Model();
      w.Run.MoveCutFlag = 0;
      w.Pose({14.3, 15.1, 12.2}, axis);
      EXPECT_EQ(w.Run.PoseRemovedVolume, 0) << name;
      EXPECT_EQ(w.Run.MoveCutFlag, 0) << name;
      ExpectSameModel(before, w.Model(), name);
    }
  }
}

TEST(ToolPoseCutting, FacesBeyondTheCuttingLengthAreMarked) {
  PoseWorld w;
  w.MakeBox({0, 0, 0, 20, 20, 50}, 1.0);
  w.Use(kFlatTool);  // cutting length 25, pen 0
  w.Run.CutFaceAttributes = {31, 31};
  w.Pose({10, 10, 10});
  // X lines 10 and 30 above the tip.
  EXPECT_EQ(w.Flags(kDirectionX, 10, 20), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(w.Flags(kDirectionX, 10, 40), (std::vector<uint8_t>{0, 1, 1, 0}));
  EXPECT_EQ(DexelColumnAttributes(w.Model().XSet(), w.ColumnIndex(kDirectionX, 10, 40))[1], 31);
  // In a canned-cycle feed nothing is marked.
  PoseWorld cycle;
  cycle.MakeBox({0, 0, 0, 20, 20, 50}, 1.0);
  cycle.Use(kFlatTool);
  cycle.Run.CycleFeedFlag = 1;
  cycle.Pose({10, 10, 10});
  EXPECT_EQ(cycle.Flags(kDirectionX, 10, 40), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// FLAT 4 on a straight shank of 6 with a holder of 20, set by hand.
void UseShankedTool(PoseWorld& w, int32_t shankKind) {
  ToolTable& table = w.Tools.Table;
  table.Records[kFlatTool].Diameter = 4;
  table.Shanks[kFlatTool] = {shankKind, 40, 10, 5, 0, 0, 6, -1};
  table.Arbors[kFlatTool] = {1, kArborPairs, 1, {20}, {30}, {}};
  w.Use(kFlatTool);
}

TEST(ToolPoseCutting, ClearanceSearchesGrowTheLengthsAndCutNothing) {
  // The shank touches the stock up to z 30 while its search start lies
  // below: from the tip at 1.05 that is 28.95, so the search stops at 29.
  PoseWorld search, plain;
  for (PoseWorld* w : {&search, &plain}) {
    w->MakeBox({0, 0, 0, 20, 20, 30}, 1.0);
    UseShankedTool(*w, kShankStraight);
  }
  search.Checks.ArborCheck = 1;  // OUTPUT
  search.Pose({10, 10, 1.05});
  plain.Pose({10, 10, 1.05});
  EXPECT_NEAR(search.Lengths.ShankClearLength, 29.0, 1e-9);
  EXPECT_NEAR(search.Lengths.ArborClearLength, 29.0, 1e-9);  // raised to the shank's
  ExpectSameCut(plain, search, "search cuts nothing");
  EXPECT_EQ(search.Run.PoseRemovedVolume, plain.Run.PoseRemovedVolume);

  // Beside the grid the main pass is skipped, yet the holder, wider than the
  // tool, reaches the stock and its search grows alone.
  PoseWorld beside;
  beside.MakeBox({0, 0, 0, 20, 20, 30}, 1.0);
  UseShankedTool(beside, kShankStraight);
  beside.Checks.ArborCheck = 1;
  beside.Pose({-8, 10, 1.05});
  EXPECT_EQ(beside.Lengths.ShankClearLength, 0.0);
  EXPECT_NEAR(beside.Lengths.ArborClearLength, 29.0, 1e-9);
  EXPECT_EQ(beside.Column(kDirectionZ, 0, 10), (std::vector<double>{0, 30}));

  // A search that never clears stops at 499.
  PoseWorld tall;
  tall.MakeBox({0, 0, 0, 20, 20, 520}, 4.0);
  UseShankedTool(tall, kShankStraight);
  tall.Checks.ArborCheck = 1;
  tall.Pose({10, 10, 1.05});
  EXPECT_GE(tall.Lengths.ShankClearLength, 499.0);
  EXPECT_LT(tall.Lengths.ShankClearLength, 499.0 + 0.1);
}

TEST(ToolPoseCutting, NeckClearanceFollowsTheNeckCone) {
  // FLAT 10,25 LENGTH3 60,20,1,10,30,12: from 20 above the tip a neck cone
  // of 10 degrees (radius 5 + t / cot 10) over 1, then a 30-degree taper
  // to the shank of 12. One Z line 5.05 from the axis holds material at z
  // 20..20.25: the cone passes it beside once it runs 0.3 long (at 0.2 the
  // taper still reaches 5.064 there).
  PoseWorld w;
  MakeGrid(w.Model(), {0, 0, 0}, {41, 41, 61}, 0.5);
  ASSERT_TRUE(SetDexelColumnInSet(w.Model(), kDirectionZ, 30, 20, std::vector<double>{20, 20.25},
                                  std::vector<uint8_t>(2, 0), std::vector<int32_t>(2, 0)));
  w.Document.WorkPresent = 1;
  BindCutGrids(w.Cut.Grids, w.Model());
  ToolTable& table = w.Tools.Table;
  table.Records[kFlatTool].Diameter = 10;
  table.Shanks[kFlatTool] = {kShankAngled, 60, 20, 1, 10, 30, 12, -1};
  table.Arbors[kFlatTool].Present = 0;
  w.Use(kFlatTool);
  w.Checks.ArborCheck = 1;  // OUTPUT
  w.Pose({9.95, 10, 0});
  EXPECT_NEAR(w.Lengths.NeckClearLength, 0.3, 1e-9);
  EXPECT_NEAR(w.Lengths.ShankClearLength, 20.0, 1e-9);
  EXPECT_EQ(w.Column(kDirectionZ, 30, 20), (std::vector<double>{20, 20.25}));
}

TEST(ToolPoseCutting, BodyAndArborCutAndReportHits) {
  // The tool's axis at x -2.5 lies beside the stock: the cutter (radius 2)
  // misses it, the shank (radius 3) and the holder (radius 10) reach it.
  PoseWorld w;
  w.MakeBox({0, 0, 0, 20, 20, 30}, 1.0);
  UseShankedTool(w, kShankStraight);
  w.Checks.ArborCheck = 3;  // YES
  w.Pose({-2.5, 10, 1});
  // Z line x 0 lies 2.5 from the axis: the transition cone (radius 2 to 3
  // over 5 from 10 above the tip) reaches it 2.5 up, the shank follows.
  EXPECT_EQ(w.Column(kDirectionZ, 0, 10), (std::vector<double>{0, 13.5}));
  EXPECT_EQ(w.Flags(kDirectionZ, 0, 10), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(w.Run.Hits.BodyHitFlag, 1);
  EXPECT_EQ(w.Run.Hits.ArborHitFlag, 0);  // the holder starts 40 above the tip
  EXPECT_GT(w.Run.PoseRemovedVolume, 0);
  EXPECT_EQ(w.Run.MoveCutFlag, 1);
  w.Pose({-2.5, 10, -20});  // the holder now starts at z 20
  EXPECT_EQ(w.Run.Hits.ArborHitFlag, 1);
  EXPECT_EQ(w.Column(kDirectionZ, 5, 10), (std::vector<double>{0, 20}));

  // Cutting shanks (12, 13) cut even with ARBOR CHECK NO; a plain one does
  // not. The angled form without angles has a straight neck of the cutter's
  // radius, so only its shank reaches the line.
  struct Case {
    int32_t kind;
    double top;
  };
  for (const Case c : {Case{kShankStraightCutting, 13.5}, Case{kShankAngledCutting, 16},
                       Case{kShankStraight, 30}}) {
    PoseWorld k;
    k.MakeBox({0, 0, 0, 20, 20, 30}, 1.0);
    UseShankedTool(k, c.kind);
    k.Pose({-2.5, 10, 1});
    EXPECT_EQ(k.Column(kDirectionZ, 0, 10), (std::vector<double>{0, c.top})) << c.kind;
  }
}

TEST(ToolPoseCutting, HolderNarrowingFromTheShankIsBoxedToItsBase) {
  // An ARBOR2 step from the shank's radius 3 down to 1 over 30: its box must
  // reach 3 about the axis, not the step's own radius 1.
  PoseWorld w;
  w.MakeBox({0, 0, 0, 20, 20, 30}, 1.0);
  UseShankedTool(w, kShankStraight);
  w.Tool.Arbor = {1, kArborPairs2, 1, {2}, {30}, {}};
  w.Checks.ArborCheck = 2;
  w.Pose({10, 10, -20});
  // Z line 2 from the axis: the shank (to z 20) leaves [20, 30], the holder
  // is 2 wide there up to 15 above its base at z 20.
  EXPECT_EQ(w.Column(kDirectionZ, 12, 10), (std::vector<double>{}));
}

TEST(ToolPoseCutting, PoseVolumeIsThePosesOwn) {
  PoseWorld w;
  w.MakeBox({0, 0, 0, 20, 20, 10}, 1.0);
  w.Use(kFlatTool);
  w.Pose({10, 10, 8});
  EXPECT_GT(w.Run.PoseRemovedVolume, 0);
  w.Pose({40, 10, 8});  // beside the grid: nothing cut
  EXPECT_EQ(w.Run.PoseRemovedVolume, 0);
}

TEST(ToolPoseCutting, TThrowBladeWithEqualCornersIsCutWhole) {
  // D 20, corners of 1 at the tip and at the top of the blade, tip at z 6.
  struct Case {
    float blade;
    int direction;
    int32_t a, b;  // the line's grid indexes at pitch 0.5
    std::vector<double> column;
  };
  const double s = std::sqrt(0.75);  // a corner of 1 at 0.5 from its centre
  const Case cases[] = {
      // Blade 3: the X line 2.5 above the tip crosses the top corner at 9 +
      // sqrt(1 - 0.5^2) from the axis; the Z line 9.5 out meets both
      // corners, 1 -+ sqrt(0.75) above the tip and below the top.
      {3, kDirectionX, 20, 17, {0, 10 - 9 - s, 10 + 9 + s, 20}},
      {3, kDirectionZ, 39, 20, {0, 7 - s, 8 + s, 12}},
      // Blade 2, no flat: the Z line 5 out is cut over the whole blade.
      {2, kDirectionZ, 30, 20, {0, 6, 8, 12}},
  };
  for (const Case& c : cases) {
    PoseWorld w;
    w.MakeBox({0, 0, 0, 20, 20, 12}, 0.5);
    w.Tools.Table.Records[kTThrowTool].BladeWidth = c.blade;  // T-THROW 20,3,1,1,8
    w.Use(kTThrowTool);
    w.Pose({10, 10, 6});
    ExpectValues(w.Column(c.direction, c.a, c.b), c.column,
                 "blade " + std::to_string(c.blade) + " direction " + std::to_string(c.direction));
  }
}

TEST(ToolPoseCutting, BallBladeOfATThrowIsCut) {
  // D 2, blade 2, both corners 1: the blade is a ball of radius 1 about
  // Point1, 1 above the tip; the neck (radius 0.5) runs up from Point1.
  PoseWorld w;
  w.MakeBox({0, 0, 0, 20, 20, 10}, 0.5);
  ToolRecord& record = w.Tools.Table.Records[kTThrowTool];
  record.Diameter = 2;
  record.BladeWidth = 2;
  record.CornerRadius = 1;
  record.LowerCornerRadius = 1;
  record.NeckDiameter = 1;
  w.Use(kTThrowTool);
  ASSERT_EQ(w.Tool.BladeFlatHeight, 0);
  ASSERT_EQ(w.Tool.ArcCentreRadius, 0);
  w.Pose({10, 10, 6});
  // The line on the axis loses everything from the tip up.
  EXPECT_EQ(w.Column(kDirectionZ, 20, 20), (std::vector<double>{0, 6}));
  // A line 0.5 from the axis touches the neck and crosses the ball 1 -+
  // sqrt(1 - 0.25) above the tip.
  const double half = std::sqrt(0.75);
  ExpectValues(w.Column(kDirectionZ, 21, 20), {0, 7 - half, 7 + half, 10}, "beside the axis");
}

TEST(ToolPoseCutting, RadiusChipProbeRaisesTheCentreHeightOnly) {
  PoseWorld probe, plain;
  for (PoseWorld* w : {&probe, &plain}) {
    w->MakeBox({0, 0, 0, 40, 40, 20}, 0.5);
    w->Use(kRadiusTool);  // D 20, corner 5
  }
  probe.Checks.ChipWidthCheck = 1;
  probe.Pose({20, 20, 12});
  const double height = probe.Lengths.CentreHeight;
  // The probe climbs in steps of 0.1 while it would still remove material,
  // until the corner's offset D/2 - R - w is 0 at the corner's height 5.
  EXPECT_NEAR(height, 5.0, 0.1 + 1e-9);
  EXPECT_NEAR(std::remainder(height, 0.1), 0.0, 1e-9);
  // The probe changes no column: the axis line keeps what the tip cylinder
  // of a plain cut takes.
  plain.Pose({20, 20, 12});
  EXPECT_NE(probe.Column(kDirectionZ, 40, 40), plain.Column(kDirectionZ, 40, 40));
  EXPECT_EQ(plain.Lengths.CentreHeight, 0.0);
}

// Everything a pose cut writes besides the model: the run's outputs and
// hits, the length checks, each direction's sums and refused writes.
void ExpectSameOutputs(const PoseWorld& a, const PoseWorld& b, const std::string& where) {
  const RunState &ra = a.Run, &rb = b.Run;
  EXPECT_EQ(ra.PoseRemovedVolume, rb.PoseRemovedVolume) << where;
  EXPECT_EQ(ra.MoveCutFlag, rb.MoveCutFlag) << where;
  EXPECT_EQ(ra.ProcessCutFlags, rb.ProcessCutFlags) << where;
  EXPECT_EQ(ra.Hits.BodyHitFlag, rb.Hits.BodyHitFlag) << where;
  EXPECT_EQ(ra.Hits.ArborHitFlag, rb.Hits.ArborHitFlag) << where;
  EXPECT_EQ(ra.Hits.HeightHitFlag, rb.Hits.HeightHitFlag) << where;
  EXPECT_EQ(ra.Hits.ChipWidthHitFlag, rb.Hits.ChipWidthHitFlag) << where;
  EXPECT_EQ(ra.Hits.AttachmentHitFlag, rb.Hits.AttachmentHitFlag) << where;
  EXPECT_EQ(ra.Hits.ContactFlag, rb.Hits.ContactFlag) << where;
  EXPECT_EQ(ra.Hits.RemovalPendingFlag, rb.Hits.RemovalPendingFlag) << where;
  EXPECT_EQ(ra.Hits.StepAlarmFlag, rb.Hits.StepAlarmFlag) << where;
  EXPECT_EQ(ra.Hits.Pairs, rb.Hits.Pairs) << where;
  EXPECT_EQ(ra.Hits.FurtherPairs, rb.Hits.FurtherPairs) << where;
  EXPECT_EQ(ra.CutFaceFlags, rb.CutFaceFlags) << where;
  const ToolLengthChecks &la = a.Lengths, &lb = b.Lengths;
  EXPECT_EQ(la.ShankClearLength, lb.ShankClearLength) << where;
  EXPECT_EQ(la.NeckClearLength, lb.NeckClearLength) << where;
  EXPECT_EQ(la.ArborClearLength, lb.ArborClearLength) << where;
  EXPECT_EQ(la.MaxCutHeight, lb.MaxCutHeight) << where;
  EXPECT_EQ(la.TipWidth, lb.TipWidth) << where;
  EXPECT_EQ(la.CentreHeight, lb.CentreHeight) << where;
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(a.Cut.Grids[c].RemovedVolume, b.Cut.Grids[c].RemovedVolume) << where;
    EXPECT_EQ(a.Cut.Grids[c].RemovedCount, b.Cut.Grids[c].RemovedCount) << where;
  }
  for (int direction : {kDirectionX, kDirectionY, kDirectionZ})
    EXPECT_EQ(a.Document.Workpiece().SetByDirection(direction).RefusedWrites,
              b.Document.Workpiece().SetByDirection(direction).RefusedWrites)
        << where;
}

// Cuts the same poses in two worlds made alike but for what setUp does to
// world k (0 or 1), and expects the same model and outputs after every pose:
// random poses of every kind, with tool body and holder, under each way of
// checking (cutting or searching with body and holder, the height and
// chip-width checks reporting or stopping), in feed and rapid moves; then
// straight paths of a tilted tool, whose body far above the material leaves
// whole rows of lines beyond it (their row states wait for a cut line); poses
// along each axis either way; and tilted paths of the tools without their
// neck steps into the stock from beyond its ends (where a corner's far side
// meets air), the last with a cutting length that ends within the corner.
void ExpectPoseCutsAlike(const std::function<void(PoseWorld&, int)>& setUp,
                         const std::string& what) {
  // The second adds a margin to the tools' necks where the table gives no
  // neck diameter: necks wider than the cutter.
  struct Checks {
    int32_t arbor, height, chipWidth;
    double neckMargin;
  };
  const Checks checks[] = {{3, 1, 2, 0}, {1, 3, 1, 1.5}, {2, 2, 0, 0}};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> normal(0, 1);
  for (const Checks& check : checks) {
    for (int32_t tool : {kFlatTool, kBallTool, kBullTool, kDrillTool, kTaperBallTool, kVerticalTool,
                         kOvalTool, kTThrowTool, kSphereTool, kRadiusTool, kKegakiTool}) {
      std::unique_ptr<PoseWorld> worlds[2] = {std::make_unique<PoseWorld>(),
                                              std::make_unique<PoseWorld>()};
      for (int k = 0; k < 2; ++k) {
        worlds[k]->MakeBox({0, 0, 0, 24, 24, 12}, 0.4);
        if (check.neckMargin > 0) {
          worlds[k]->Tools.Checks.HeightCheckType = 1;
          worlds[k]->Tools.Checks.HeightCheckMargin = check.neckMargin;
        }
        worlds[k]->Use(tool);
        worlds[k]->Checks.ArborCheck = check.arbor;
        worlds[k]->Checks.HeightCheck = check.height;
        worlds[k]->Checks.ChipWidthCheck = check.chipWidth;
        setUp(*worlds[k], k);
      }
      for (int pose = 0; pose < 72; ++pose) {
        Vec3 tip{unit(random) * 30 - 3, unit(random) * 30 - 3, unit(random) * 14 - 1};
        // Deep, so that necks, bodies and holders reach the stock.
        if (pose % 4 == 1) tip[2] -= 28;
        Vec3 axis = pose % 3 == 0 ? kUp : Vec3{normal(random), normal(random), normal(random) + 2};
        if (pose >= 24) {
          // 30 degrees about Y one way, then tilted about X too the other way.
          const bool first = pose < 36;
          const double step = (pose - (first ? 24 : 36)) * 1.1;
          tip = first ? Vec3{step, 12, 9} : Vec3{24 - step, 10, 10};
          axis = first ? Vec3{0.5, 0, std::sqrt(0.75)} : Vec3{-0.5, 0.3, 0.8};
        }
        if (pose >= 48) {
          // Along each axis either way: the tool's solids seen along the
          // lines of one direction and exactly across those of the others.
          const Vec3 axes[] = {{0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, kUp};
          axis = axes[pose % 6];
          tip = {unit(random) * 24, unit(random) * 24, unit(random) * 12};
        }
        if (pose >= 60) {
          // Tilted tools without a neck step (the body the cutter's own
          // width) at the stock's ends, entering from beyond them: up the Y
          // edge leaning along Y, then in from x 0 leaning back, with a
          // cutting length that ends within the cutting part.
          const bool first = pose < 66;
          const double step = (pose - (first ? 60 : 66)) * 0.9;
          tip = first ? Vec3{12, 26 - step, 9} : Vec3{step - 2, 11, 10};
          axis = first ? Vec3{0, 0.5, std::sqrt(0.75)} : Vec3{-0.5, 0.1, 0.85};
          for (auto& w : worlds) {
            w->Tool.NeckRadius = w->Tool.CuttingRadius;
            w->Tool.HasUpperPoint = 0;
            if (!first) w->Tool.Tool.CuttingLength = 2.5;
          }
        }
        const double length = VectorLength(axis);
        for (double& a : axis) a /= length;
        for (auto& w : worlds) {
          // A move per pose, as the run starts one: its kind, its block's
          // attribute and the tool's pen on the faces.
          w->Run.MotionMode = pose % 5 == 4 ? kMotionRapid : kMotionLinear;
          w->Run.CycleFeedFlag = pose % 7 == 6 ? 1 : 0;
          w->Run.CutFaceFlags = {w->Tool.PenTag, w->Tool.PenTag};
          w->Run.CutFaceAttributes = {pose + 1, pose + 1};
          // Only this pose's changes count.
          w->Blocks.Mark();
          w->Pose(tip, axis);
        }
        const std::string where = what + ": checks " + std::to_string(check.arbor) +
                                  std::to_string(check.height) + std::to_string(check.chipWidth) +
                                  " tool " + std::to_string(tool) + " pose " + std::to_string(pose);
        ExpectSameCut(*worlds[0], *worlds[1], where);
        ExpectSameOutputs(*worlds[0], *worlds[1], where);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// Two worlds alike with the tool in the box stock: the first cuts with the
// kernel kept in the tests, the second with the kernel on the threads
// given, every pass spread however small.
std::array<std::unique_ptr<PoseWorld>, 2> ReferenceAndKernel(int32_t tool, int32_t threads) {
  std::array<std::unique_ptr<PoseWorld>, 2> worlds = {std::make_unique<PoseWorld>(),
                                                      std::make_unique<PoseWorld>()};
  for (int k = 0; k < 2; ++k) {
    PoseWorld& w = *worlds[k];
    w.MakeBox({0, 0, 0, 24, 24, 12}, 0.4);
    w.Use(tool);
    w.Reference = k == 0;
    w.Cut.Threads = threads;
    w.Cut.ParallelMinColumns = 0;
  }
  return worlds;
}

// Cuts the pose in both worlds as a move of its own (the tool's pen on the
// faces, the attribute given) and expects the same model and outputs; false
// once they differ.
bool CutBothAlike(const std::array<std::unique_ptr<PoseWorld>, 2>& worlds, const Vec3& tip,
                  const Vec3& axis, int32_t attribute, const std::string& where) {
  for (const auto& w : worlds) {
    w->Run.CutFaceFlags = {w->Tool.PenTag, w->Tool.PenTag};
    w->Run.CutFaceAttributes = {attribute, attribute};
    w->Pose(tip, axis);
  }
  ExpectSameCut(*worlds[0], *worlds[1], where);
  ExpectSameOutputs(*worlds[0], *worlds[1], where);
  return !::testing::Test::HasFailure();
}

// Flat slots along and across the grid, each cut again a little deeper,
// the cutting length short of the depth so that faces beyond it are marked:
// the second time most lines the interval meets lie whole in the slot cut
// before, those beyond the cutting length among them, and the move's last
// face flags are those of the last line met, cut or not; so too with the
// rows on threads. A VERTICAL tool's slots also mark its centre zone's faces
// and feed the chip-width check, reporting the widest chip or stopping.
TEST(ToolPoseCutting, FlatSlotsLeaveTheReferenceFaceFlags) {
  struct Case {
    Vec3 axis, start, step, deeper;
  };
  const Case cases[] = {
      {kUp, {20, 12, 9}, {-0.7, 0, 0}, {0, 0, -1}},
      {kUp, {4, 12, 9}, {0.7, 0.2, 0}, {0, 0, -1}},
      {{1, 0, 0}, {7.6, 20, 6}, {0, -0.7, 0}, {-1.6, 0, 0}},
      {{1, 0, 0}, {7.6, 12, 11}, {0, 0, -0.7}, {-1.6, 0, 0}},
      {{0, -1, 0}, {12, 16.4, 6}, {0.7, 0, 0}, {0, 1.6, 0}},
      {{-1, 0, 0}, {16.4, 4, 6}, {0, 0.7, 0.1}, {1.6, 0, 0}},
      // A hair off the grid's axes, yet exactly along one of them as the
      // lines see it: the tip plane is not level along the other.
      {{1, 1e-9, 0}, {7.6, 12, 11}, {0, 0, -0.7}, {-1.6, 0, 0}},
      {{1e-9, -1, 0}, {12, 16.4, 6}, {0.7, 0, 0}, {0, 1.6, 0}},
  };
  // The tool and its chip-width check.
  const std::pair<int32_t, int32_t> tools[] = {{kFlatTool, 0}, {kVerticalTool, 1}, {kVerticalTool, 2}};
  for (size_t n = 0; n < 2 * std::size(cases) * std::size(tools); ++n) {
    const Case& c = cases[n % std::size(cases)];
    const auto [tool, chipWidth] = tools[n / std::size(cases) % std::size(tools)];
    const auto worlds =
        ReferenceAndKernel(tool, n < std::size(cases) * std::size(tools) ? 1 : 3);
    for (auto& w : worlds) {
      w->Checks.ChipWidthCheck = chipWidth;
      w->Tool.NeckRadius = w->Tool.CuttingRadius;
      w->Tool.HasUpperPoint = 0;
      w->Tool.Tool.CuttingLength = 1.5;
    }
    for (int pose = 0; pose < 24; ++pose) {
      Vec3 tip;
      for (int k = 0; k < 3; ++k)
        tip[k] = c.start[k] + (pose % 12) * c.step[k] + (pose < 12 ? 0.0 : c.deeper[k]);
      const std::string where = "case " + std::to_string(n) + " pose " + std::to_string(pose);
      if (!CutBothAlike(worlds, tip, c.axis, pose + 1, where)) return;
    }
    // The check saw the chips.
    if (chipWidth == 1) {
      EXPECT_GT(worlds[1]->Lengths.TipWidth, 0.0) << "case " << n;
    } else if (chipWidth == 2) {
      EXPECT_EQ(worlds[1]->Run.Hits.ChipWidthHitFlag, 1) << "case " << n;
    }
  }
}

// A ball stepping farther than its chord near its tip leaves slivers on the
// lines along its path, which grow into long columns; passes beside and
// below the first meet those columns again. Upright and with the axis along
// X and along -Y, on one thread and with the rows on three, as the kernel
// kept in the tests cuts them.
TEST(ToolPoseCutting, BallPassesOverLinesOfManyPairsCutAsTheReference) {
  struct Case {
    Vec3 axis, start, step, across;
  };
  const Case cases[] = {
      {kUp, {-2, 12, 11.5}, {3, 0, 0}, {0.2, 0.3, -0.05}},
      {{1, 0, 0}, {12.5, -2, 6}, {0, 3, 0}, {-0.05, 0.2, 0.3}},
      {{0, -1, 0}, {12, 11.5, -2}, {0, 0, 3}, {0.3, 0.05, 0.2}},
  };
  for (size_t n = 0; n < 2 * std::size(cases); ++n) {
    const Case& c = cases[n % std::size(cases)];
    const auto worlds = ReferenceAndKernel(kBallTool, n < std::size(cases) ? 1 : 3);
    for (int pose = 0; pose < 40; ++pose) {
      const int pass = pose / 10, along = pose % 10;
      Vec3 tip;
      for (int k = 0; k < 3; ++k) tip[k] = c.start[k] + along * c.step[k] + pass * c.across[k];
      const std::string where = "case " + std::to_string(n) + " pose " + std::to_string(pose);
      if (!CutBothAlike(worlds, tip, c.axis, pose + 1, where)) return;
    }
    // The slivers made long columns.
    int32_t longest = 0;
    const DexelModel& model = worlds[1]->Document.Workpiece();
    for (int direction : {kDirectionX, kDirectionY, kDirectionZ})
      for (int32_t count : model.SetByDirection(direction).Counts)
        longest = std::max(longest, count);
    EXPECT_GT(longest, kDexelStride) << "case " << n;
  }
}

// The skipping of dexel lines out of the tool's reach changes nothing.
TEST(ToolPoseCutting, SkippingOutOfReachIsBitIdenticalToThePlainScan) {
  ExpectPoseCutsAlike([](PoseWorld& w, int k) { w.Cut.PlainColumnScan = k == 0; }, "skipping");
}

// Up a tilted tool the main pass reaches only as far as the material: a
// stock four times as long costs no more lines at the same pose, and cuts
// the same columns around the tool.
TEST(ToolPoseCutting, TiltedMainPassStopsWhereTheMaterialEnds) {
  const Vec3 axis{0.5, 0, std::sqrt(0.75)};
  int64_t visited[2] = {};
  std::unique_ptr<PoseWorld> worlds[2] = {std::make_unique<PoseWorld>(),
                                          std::make_unique<PoseWorld>()};
  for (int k = 0; k < 2; ++k) {
    PoseWorld& w = *worlds[k];
    w.MakeBox({0, 0, 0, k == 0 ? 30.0 : 120.0, 24, 12}, 0.4);
    w.Use(kBullTool);
    w.Pose({4, 12, 9}, axis);
    for (const CutGridContext& grid : w.Cut.Grids) visited[k] += grid.VisitedColumns;
  }
  EXPECT_EQ(visited[0], visited[1]);
  for (int32_t i : {0, 10, 25, 40})
    EXPECT_EQ(worlds[0]->Column(kDirectionZ, i, 30), worlds[1]->Column(kDirectionZ, i, 30)) << i;
  // Along X the lines differ by their far ends only.
  std::vector<double> shorter = worlds[0]->Column(kDirectionX, 30, 25);
  std::vector<double> longer = worlds[1]->Column(kDirectionX, 30, 25);
  ASSERT_EQ(shorter.size(), 4u);
  ASSERT_EQ(longer.size(), 4u);
  EXPECT_EQ(shorter.back(), 30.0);
  EXPECT_EQ(longer.back(), 120.0);
  shorter.pop_back();
  longer.pop_back();
  EXPECT_EQ(shorter, longer);
}

// What bounds the pass is what the columns were written with, not the grid
// or the model's stored corners: material written far above the grid is
// still cut where the tool's body passes through it, as a plain scan cuts it.
TEST(ToolPoseCutting, MaterialWrittenBeyondTheGridIsStillReached) {
  std::unique_ptr<PoseWorld> worlds[2] = {std::make_unique<PoseWorld>(),
                                          std::make_unique<PoseWorld>()};
  for (int k = 0; k < 2; ++k) {
    PoseWorld& w = *worlds[k];
    w.MakeBox({0, 0, 0, 40, 24, 12}, 0.4);
    w.Use(kBullTool);
    w.Cut.PlainColumnScan = k == 0;
    // At x 24 the axis from (4, 12, 9) is near z 43.6.
    const std::vector<double> values{0, 12, 38, 50};
    const std::vector<uint8_t> flags(4, 0);
    const std::vector<int32_t> attributes(4, 0);
    ASSERT_TRUE(SetDexelColumnInSet(w.Model(), kDirectionZ, 60, 30, values, flags, attributes));
    w.Pose({4, 12, 9}, {0.5, 0, std::sqrt(0.75)});
  }
  EXPECT_NE(worlds[1]->Column(kDirectionZ, 60, 30), (std::vector<double>{0, 12, 38, 50}));
  ExpectSameCut(*worlds[0], *worlds[1], "material above the grid");
  ExpectSameOutputs(*worlds[0], *worlds[1], "material above the grid");
}

// The kernel cuts as the kernel kept in the tests as it stood before its
// speed work, bit for bit, on one thread and with the main pass's rows on
// several (every pass spread, however small); and so while another thread
// holds the process's pool, when the rows' tasks are cut on the kernel's
// own thread.
TEST(ToolPoseCutting, KernelIsBitIdenticalToTheReferenceOnAnyThreads) {
  const auto onThreads = [](int32_t threads) {
    return [threads](PoseWorld& w, int k) {
      w.Reference = k == 0;
      w.Cut.Threads = threads;
      w.Cut.ParallelMinColumns = 0;
    };
  };
  for (int32_t threads : {1, 2, 5, 8})
    ExpectPoseCutsAlike(onThreads(threads), std::to_string(threads) + " threads");

  const std::shared_ptr<ThreadPool> pool = ThreadPool::Shared(3);
  std::atomic<bool> holding{false}, release{false};
  std::thread holder([&] {
    pool->TryRun(1, [&](int32_t, int32_t) {
      holding.store(true);
      while (!release.load()) std::this_thread::yield();
    });
  });
  while (!holding.load()) std::this_thread::yield();
  ExpectPoseCutsAlike(onThreads(3), "3 threads, the pool held elsewhere");
  release.store(true);
  holder.join();
}

// The poses of a move cut together on 2 and 8 threads leave the model, each
// pose's removed volume, the run's flags and the contexts' sums as the
// kernel kept in the tests leaves them cutting the poses one after another:
// moves of overlapping poses (each column cut by many poses of the move, in
// order), upright and tilted, feed and rapid, for tools of every kind, with
// nothing armed that keeps the poses apart; and with a holder that cuts
// (ARBOR CHECK YES) 8 above the tip, which misses the stock in most moves
// (its pass booked without its lines) and meets it in some (the move's
// poses then go one after another, its hits raised).
// A straight shank, 8 long, and a holder of the diameter, 30 long, whose
// steps cut.
void UseHolderCut(PoseWorld& w, float diameter) {
  w.Tool.Shank.Kind = std::min(w.Tool.Shank.Kind, 1);
  w.Tool.Shank.ProtrusionLength = 8;
  w.Tool.Arbor = {1, kArborPairs, 1, {diameter}, {30}, {}};
  w.Checks.ArborCheck = 3;
}

// The holder's test keeps the contexts' binding only while it is the
// model's as it stands: a model made again (taller, on another pitch) or
// another model is read as a context bound afresh reads it.
TEST(ToolPoseCutting, HolderTestReadsTheModelAsItStands) {
  PoseWorld w;
  PoseWorld other;
  for (PoseWorld* world : {&w, &other}) {
    world->MakeBox({0, 0, 0, 24, 24, 12}, 0.4);
    world->Use(kFlatTool);
    UseHolderCut(*world, 20);
  }
  other.MakeBox({0, 0, 0, 24, 24, 40}, 0.5);
  // Made again without binding the world's context.
  const auto remake = [&w](const std::array<double, 6>& box, double pitch) {
    ASSERT_EQ(CreateBoxModel(w.Model(), box, pitch), kModelOk);
  };
  const auto fresh = [](PoseWorld& world, const Vec3& tip) {
    CutContext cut{world.Cut.Records};
    return PoseHolderMissesMaterial(cut, world.Model(), tip, kUp);
  };
  // The holder runs from 8 to 38 above the tip: at 20 above the bottom it
  // misses a box 12 high, not one 40 high.
  struct Case {
    const char* what;
    std::function<void()> change;
    Vec3 high;
    bool highMisses;
  };
  const Case cases[] = {
      {"as made", [] {}, {12, 12, 20}, true},
      {"after a cut", [&] { w.Pose({12, 12, 11}); }, {12, 12, 20}, true},
      {"made again taller", [&] { remake({0, 0, 0, 24, 24, 40}, 0.4); }, {12, 12, 20}, false},
      {"made again elsewhere", [&] { remake({100, 0, 0, 124, 24, 40}, 0.4); },
       {112, 12, 20}, false},
      {"on another pitch", [&] { remake({0, 0, 0, 24, 24, 12}, 0.3); }, {12, 12, 20}, true},
  };
  for (const Case& c : cases) {
    c.change();
    const Vec3 low{c.high[0], c.high[1], 0};
    EXPECT_EQ(PoseHolderMissesMaterial(w.Cut, w.Model(), c.high, kUp), c.highMisses) << c.what;
    EXPECT_EQ(PoseHolderMissesMaterial(w.Cut, w.Model(), c.high, kUp), fresh(w, c.high))
        << c.what;
    EXPECT_FALSE(PoseHolderMissesMaterial(w.Cut, w.Model(), low, kUp)) << c.what;
    // The same context on another model, and back.
    EXPECT_FALSE(PoseHolderMissesMaterial(w.Cut, other.Model(), {12, 12, 20}, kUp)) << c.what;
    EXPECT_EQ(PoseHolderMissesMaterial(w.Cut, w.Model(), c.high, kUp), c.highMisses) << c.what;
  }
}

// The holder's test remembers where it last found the holder beyond the
// grid's top: a context that has tested many tips answers each as a fresh
// one does, as the tip goes down and up, the axis turns, the holder changes
// and the grid's top moves.
TEST(ToolPoseCutting, HolderTestRemembersOnlyWhatStillHolds) {
  PoseWorld w;
  w.MakeBox({0, 0, 0, 24, 24, 12}, 0.4);
  w.Use(kFlatTool);
  // Narrow: its box meets the material about where the holder does.
  UseHolderCut(w, 4);
  const auto fresh = [&w](const Vec3& tip, const Vec3& axis) {
    CutContext cut{w.Cut.Records};
    return PoseHolderMissesMaterial(cut, w.Model(), tip, axis);
  };
  const std::function<void()> changes[] = {
      [] {},
      [&w] { w.Tool.Shank.ProtrusionLength = 2; },
      [&w] { w.Tool.Arbor = {1, kArborPairs, 2, {20, 40}, {3, 30}, {}}; },
      [&w] { ASSERT_EQ(CreateBoxModel(w.Model(), {0, 0, 0, 24, 24, 30}, 0.4), kModelOk); },
      [&w] { w.Tool.Shank.ProtrusionLength = 8; },
  };
  const Vec3 axes[] = {kUp, {0, -0.7, 0.71}, kUp};
  int misses = 0, meets = 0;
  for (const auto& change : changes) {
    change();
    for (const Vec3& axis : axes)
      for (double z : {40.0, 30.0, 20.0, 12.0, 8.0, 7.0, 4.0, 5.0, 9.0, 13.0, 25.0, 2.0, 45.0}) {
        const Vec3 tip{12, 12, z};
        const bool kept = PoseHolderMissesMaterial(w.Cut, w.Model(), tip, axis);
        EXPECT_EQ(kept, fresh(tip, axis)) << "z " << z << " axis " << axis[1];
        ++(kept ? misses : meets);
      }
  }
  EXPECT_GT(misses, 0);
  EXPECT_GT(meets, 0);
}

// A holder of three steps (nose, body, flange) at poses upright, tilted
// and lying along the grid's axes, from well clear of the stock to into it:
// wherever the holder's test finds it missing the material, cutting the
// pose raises no holder hit; and the test finds it both missing and not.
TEST(ToolPoseCutting, AHolderFoundMissingTheMaterialTakesNothing) {
  PoseWorld w;
  w.MakeBox({0, 0, 0, 24, 24, 12}, 0.4);
  w.Use(kFlatTool);
  UseHolderCut(w, 20);
  w.Tool.Arbor = {1, kArborPairs, 3, {8, 20, 30}, {4, 10, 6}, {}};
  const Vec3 axes[] = {kUp, {0.6, 0, 0.8}, {0, -0.6, 0.8}, {0.8, 0, 0.6}, {1, 0, 0}, {0, -1, 0}};
  int misses = 0, meets = 0;
  for (const Vec3& axis : axes)
    for (double x = -28; x <= 52; x += 8)
      for (double z = -4; z <= 44; z += 8) {
        const Vec3 tip{x, 12, z};
        if (!PoseHolderMissesMaterial(w.Cut, w.Model(), tip, axis)) {
          ++meets;
          continue;
        }
        ++misses;
        w.Run.Hits = {};
        w.Pose(tip, axis);
        EXPECT_EQ(w.Run.Hits.ArborHitFlag, 0) << "tip " << x << "," << z << " axis " << axis[0]
                                              << "," << axis[1] << "," << axis[2];
      }
  EXPECT_GT(misses, 0);
  EXPECT_GT(meets, 0);
}

// The poses cut one after another by the reference kernel in worlds[0] and
// together in worlds[1], each world made ready for the move by startMove
// first: the same removed volume for each pose, the same model and run.
void ExpectPosesCutTogetherAlike(std::unique_ptr<PoseWorld> (&worlds)[2],
                                 const std::vector<PoseToCut>& poses,
                                 const std::function<void(PoseWorld&)>& startMove,
                                 const std::string& where) {
  std::vector<double> removed[2];
  for (int k = 0; k < 2; ++k) {
    PoseWorld& w = *worlds[k];
    startMove(w);
    if (k == 0) {
      for (const PoseToCut& pose : poses) {
        w.Run.CutFaceFlags = pose.FaceFlags;
        w.Run.CutFaceAttributes = pose.FaceAttributes;
        w.Run.PoseRemovedVolume = 0.0;
        w.Pose(pose.Tip, pose.Axis);
        removed[k].push_back(w.Run.PoseRemovedVolume);
      }
    } else {
      removed[k].assign(poses.size(), -1.0);
      CutToolPosesIntoModel(w.Cut, w.Model(), poses, removed[k]);
    }
  }
  for (size_t i = 0; i < poses.size(); ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(removed[0][i]), std::bit_cast<uint64_t>(removed[1][i]))
        << where << " pose " << i << ": " << removed[0][i] << " " << removed[1][i];
  ExpectSameCut(*worlds[0], *worlds[1], where);
  ExpectSameOutputs(*worlds[0], *worlds[1], where);
}

TEST(ToolPoseCutting, PosesOfAMoveCutTogetherAreBitIdenticalToOneAfterAnother) {
  int holderHits = 0, holdersBooked = 0;
  for (const bool holder : {false, true}) {
  for (int32_t threads : {2, 8}) {
    for (int32_t tool : {kFlatTool, kBallTool, kBullTool, kDrillTool, kTaperBallTool, kVerticalTool,
                         kOvalTool, kTThrowTool, kSphereTool, kRadiusTool, kKegakiTool}) {
      std::unique_ptr<PoseWorld> worlds[2] = {std::make_unique<PoseWorld>(),
                                              std::make_unique<PoseWorld>()};
      for (auto& w : worlds) {
        w->MakeBox({0, 0, 0, 24, 24, 12}, 0.4);
        w->Use(tool);
        // A shank that cuts has passes of its own, cut pose by pose: here a
        // plain one, whose main pass is the same.
        if (w->Tool.Shank.Kind > 10) w->Tool.Shank.Kind -= 10;
        w->Checks.ArborCheck = 0;
        if (holder) UseHolderCut(*w, 20);
        w->Checks.HeightCheck = 0;
        w->Checks.ChipWidthCheck = 0;
        w->Cut.Threads = threads;
        // However few lines the poses visit.
        w->Cut.ParallelMinColumns = 0;
      }
      worlds[0]->Reference = true;
      const std::string what = std::to_string(threads) + " threads, tool " +
                               std::to_string(tool) + (holder ? ", holder" : "");
      ASSERT_TRUE(PosesCutTogether(worlds[1]->Cut, worlds[1]->Model())) << what;
      std::mt19937 random(static_cast<unsigned>(11 + tool));
      std::uniform_real_distribution<double> unit(0, 1);
      std::normal_distribution<double> normal(0, 1);
      // The last move goes there and back along one line: its poses back
      // cut nothing, and only those before them mark the move and the
      // process as cut. The one before crosses the stock along Y and then
      // stays at one place for many poses: the rows there carry most of
      // the lines, and the rows' bands are as uneven as they get.
      constexpr int kMoves = 10;
      for (int move = 0; move < kMoves; ++move) {
        const bool back = move == kMoves - 1;
        const bool dwell = move == kMoves - 2;
        const Vec3 from = back ? Vec3{3, 12, 9}
                               : Vec3{unit(random) * 28 - 2, unit(random) * 28 - 2,
                                      unit(random) * 10 + 2};
        const Vec3 to = back ? Vec3{21, 12, 9}
                             : Vec3{unit(random) * 28 - 2, unit(random) * 28 - 2,
                                    unit(random) * 10 + 2};
        Vec3 axis = move % 2 == 0 ? kUp : Vec3{normal(random) * 0.4, normal(random) * 0.4, 1};
        const double length = VectorLength(axis);
        for (double& a : axis) a /= length;
        const int steps = 3 + static_cast<int>(unit(random) * 40);
        // The poses of several moves in one call: each its own source line,
        // and the rapid's bit on every third.
        std::vector<PoseToCut> poses;
        const uint8_t pen = worlds[0]->Tool.PenTag;
        for (int i = 1; i <= steps; ++i) {
          const double t = static_cast<double>(i) / steps;
          const uint8_t flag = static_cast<uint8_t>(pen | (i % 3 == 0 ? 1 : 0));
          const int32_t line = 100 * move + i / 4 + 1;
          poses.push_back({{from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1]),
                            from[2] + t * (to[2] - from[2])},
                           axis,
                           {flag, flag},
                           {line, line}});
        }
        if (back)
          for (int i = static_cast<int>(poses.size()) - 1; i >= 0; --i) poses.push_back(poses[i]);
        if (dwell) {
          poses.clear();
          for (int i = 0; i <= 60; ++i)
            poses.push_back({{12, i * 0.4, 9}, kUp, {pen, pen}, {1, 1}});
          for (int i = 0; i < 240; ++i)
            poses.push_back({{5 + (i % 2) * 0.01, 12, 9}, kUp, {pen, pen}, {2, 2}});
        }
        // A pose that cuts nothing among them.
        if (move % 3 == 1)
          poses.insert(poses.begin() + steps / 2,
                       {{std::numeric_limits<double>::quiet_NaN(), 1, 1}, axis, {pen, pen}, {1, 1}});
        // Holders the run found to miss the material, as the run loop finds
        // them before it gathers a step: not tested again.
        if (holder && move % 2 == 1)
          for (PoseToCut& pose : poses)
            pose.HolderMisses =
                PoseHolderMissesMaterial(worlds[1]->Cut, worlds[1]->Model(), pose.Tip, pose.Axis);
        ExpectPosesCutTogetherAlike(
            worlds, poses,
            [move](PoseWorld& w) {
              w.Run.MotionMode = move % 4 == 3 ? kMotionRapid : kMotionLinear;
              // A new move, in a new process on every other: the poses'
              // flags start unset.
              w.Run.MoveCutFlag = 0;
              if (move % 2 == 0) w.Run.ProcessCutFlags.clear();
              w.Blocks.Mark();
            },
            what + " move " + std::to_string(move));
        if (::testing::Test::HasFailure()) return;
        if (holder) {
          holderHits += worlds[0]->Run.Hits.ArborHitFlag;
          worlds[0]->Run.Hits.ArborHitFlag = worlds[1]->Run.Hits.ArborHitFlag = 0;
          const auto visited = [](const PoseWorld& w) {
            int64_t sum = 0;
            for (const CutGridContext& grid : w.Cut.Grids) sum += grid.VisitedColumns;
            return sum;
          };
          // The holder's lines are visited one after another only.
          if (visited(*worlds[1]) < visited(*worlds[0])) ++holdersBooked;
        }
      }
    }
  }
  }
  // Both ways of the holder were taken.
  EXPECT_GT(holderHits, 0);
  EXPECT_GT(holdersBooked, 0);
}

// The poses cut as a feed move's, each batch of them marking the blocks
// anew, alike by the reference and together by the kernel.
void ExpectFeedPosesCutTogetherAlike(std::unique_ptr<PoseWorld> (&worlds)[2],
                                     const std::vector<PoseToCut>& poses, const std::string& what) {
  ExpectPosesCutTogetherAlike(
      worlds, poses,
      [](PoseWorld& w) {
        w.Run.MotionMode = kMotionLinear;
        w.Run.MoveCutFlag = 0;
        w.Blocks.Mark();
      },
      what);
}

// The reference and the kernel on a box of the given pitch with a ball of
// the given diameter and cutting length and no holder, height or
// chip-width check, the kernel cutting on threads threads, however few
// lines its passes visit.
void MakeBallWorlds(std::unique_ptr<PoseWorld> (&worlds)[2], int32_t threads,
                    const std::array<double, 6>& box, double pitch, double diameter,
                    double cuttingLength) {
  for (auto& w : worlds) {
    w = std::make_unique<PoseWorld>();
    w->MakeBox(box, pitch);
    ToolRecord& ball = w->Tools.Table.Records[kBallTool];
    ball.Diameter = diameter;
    ball.CuttingLength = cuttingLength;
    w->Use(kBallTool);
    w->Checks.ArborCheck = 0;
    w->Checks.HeightCheck = 0;
    w->Checks.ChipWidthCheck = 0;
    w->Cut.Threads = threads;
    w->Cut.ParallelMinColumns = 0;
  }
  worlds[0]->Reference = true;
}

// MakeBallWorlds on a box 12 x 4 x 6 of pitch 0.2 with a ball of diameter 2.
void MakeSmallBallWorlds(std::unique_ptr<PoseWorld> (&worlds)[2], int32_t threads) {
  MakeBallWorlds(worlds, threads, {0, 0, 0, 12, 4, 6}, 0.2, 2, 8);
}

// A D2 ball clearing a box at its full depth, as a CAM program clears it
// (lines along X 0.25 to 0.5 mm apart, each entered by a plunge, poses
// 0.1 mm apart), on a grid of pitch 0.2: each line's poses cut together
// reach a few rows of every context, which the threads share in bands of
// rows. On 1, 2 and 8 threads the model, each pose's removed volume and the
// run's flags are the reference's cutting the poses one after another.
TEST(ToolPoseCutting, SmallBallClearingCutTogetherIsBitIdenticalOnAnyThreads) {
  for (int32_t threads : {1, 2, 8}) {
    std::unique_ptr<PoseWorld> worlds[2];
    MakeSmallBallWorlds(worlds, threads);
    const std::string what = std::to_string(threads) + " threads";
    if (threads > 1) ASSERT_TRUE(PosesCutTogether(worlds[1]->Cut, worlds[1]->Model())) << what;
    const uint8_t pen = worlds[0]->Tool.PenTag;
    const double steps[] = {0.25, 0.375, 0.5};
    int line = 0;
    for (double y = 0.5; y <= 3.5; y += steps[line % 3], ++line) {
      // The plunge to the depth, then the line, back and forth.
      std::vector<PoseToCut> poses;
      const double from = line % 2 == 0 ? 0.0 : 12.0, to = 12.0 - from;
      for (int i = 0; i <= 10; ++i)
        poses.push_back({{from, y, 6.5 - 0.5 * i}, kUp, {pen, pen}, {line, line}});
      for (int i = 1; i <= 120; ++i)
        poses.push_back(
            {{from + (to - from) * i / 120.0, y, 1.5}, kUp, {pen, pen}, {line, line + 1}});
      ExpectFeedPosesCutTogetherAlike(worlds, poses, what + " line " + std::to_string(line));
      if (::testing::Test::HasFailure()) return;
    }
    // The lines cut: a clearing, not poses in the air.
    EXPECT_GT(line, 6) << what;
    EXPECT_EQ(worlds[1]->Run.MoveCutFlag, 1) << what;
  }
}

// A small ball following a contour of waves along X, lines along X going
// deeper round by round: the lines across the waves (the X and the Y
// columns) hold many pairs, so that their cuts go on in their own arrays,
// split them, grow them and bring them back into their slots while the
// threads cut their bands at once. On 1, 2 and 8 threads the model, each
// pose's removed volume and the run's flags are the reference's cutting the
// poses one after another.
TEST(ToolPoseCutting, ContourOverLongColumnsCutTogetherIsBitIdenticalOnAnyThreads) {
  for (int32_t threads : {1, 2, 8}) {
    std::unique_ptr<PoseWorld> worlds[2];
    MakeSmallBallWorlds(worlds, threads);
    const std::string what = std::to_string(threads) + " threads";
    const uint8_t pen = worlds[0]->Tool.PenTag;
    int32_t longest = 0;
    for (int round = 0; round < 3; ++round) {
      const double depth = 4.0 - 0.6 * round;
      std::vector<PoseToCut> poses;
      int line = 0;
      for (double y = 0.4 + 0.15 * round; y <= 3.6; y += 0.35, ++line) {
        const double from = line % 2 == 0 ? 0.0 : 12.0, to = 12.0 - from;
        for (int i = 0; i <= 120; ++i) {
          const double x = from + (to - from) * i / 120.0;
          const double z = depth + 1.1 * std::sin(3.0 * x + round) * std::cos(1.3 * y);
          poses.push_back({{x, y, z}, kUp, {pen, pen}, {round, line}});
        }
      }
      ExpectFeedPosesCutTogetherAlike(worlds, poses, what + " round " + std::to_string(round));
      if (::testing::Test::HasFailure()) return;
      for (int direction : {kDirectionX, kDirectionY})
        for (int32_t count : worlds[1]->Model().SetByDirection(direction).Counts)
          longest = std::max(longest, count);
    }
    // The waves made long columns, which the later rounds cut.
    EXPECT_GT(longest, kDexelStride) << what;
    EXPECT_EQ(worlds[1]->Run.MoveCutFlag, 1) << what;
  }
}

// A small ball deep in a tall stock (3 x 3 x 100 at pitch 0.1): its body
// reaches the thousand rows above it in the X context, so that 1,920 poses
// handed over at once are cut in several batches of bands, each whole before
// the next. On 2 and 8 threads the model, each pose's removed volume and the
// run's flags are the reference's cutting the poses one after another.
TEST(ToolPoseCutting, PosesReachingManyRowsCutTogetherInSeveralBatchesAreBitIdentical) {
  for (int32_t threads : {2, 8}) {
    std::unique_ptr<PoseWorld> worlds[2];
    MakeBallWorlds(worlds, threads, {0, 0, 0, 3, 3, 100}, 0.1, 0.4, 2);
    const std::string what = std::to_string(threads) + " threads";
    ASSERT_TRUE(PosesCutTogether(worlds[1]->Cut, worlds[1]->Model())) << what;
    const uint8_t pen = worlds[0]->Tool.PenTag;
    // Lines along X 0.15 apart at Z2, back and forth, poses 0.025 apart.
    std::vector<PoseToCut> poses;
    for (int line = 0; line < 16; ++line) {
      const double y = 0.3 + 0.15 * line;
      for (int i = 0; i < 120; ++i) {
        const double x = line % 2 == 0 ? 0.025 * i : 3.0 - 0.025 * i;
        poses.push_back({{x, y, 2.0}, kUp, {pen, pen}, {line, i}});
      }
    }
    ExpectFeedPosesCutTogetherAlike(worlds, poses, what);
    EXPECT_EQ(worlds[1]->Run.MoveCutFlag, 1) << what;
  }
}

// Poses of a move that cut already, going again where it cut, whose
// holders' steps are booked but the last one's: each step marks the process
// as cut because the move is, as one after another they do, though the
// process was not marked yet.
TEST(ToolPoseCutting, PosesCutTogetherMarkTheProcessOfAMoveThatCutBefore) {
  std::unique_ptr<PoseWorld> worlds[2] = {std::make_unique<PoseWorld>(),
                                          std::make_unique<PoseWorld>()};
  std::vector<PoseToCut> poses;
  const uint8_t pen = worlds[0]->Tool.PenTag;
  for (int i = 0; i <= 40; ++i) poses.push_back({{4 + 0.4 * i, 12, 5}, kUp, {pen, pen}, {1, 1}});
  // The last at a corner, tilted out over it: its holder lies beside the
  // grid in X and Y, no step of it booked.
  const double slant = std::sqrt(1.0 / 3.0);
  poses.push_back({{0, 0, 11}, {-slant, -slant, slant}, {pen, pen}, {1, 1}});
  for (auto& w : worlds) {
    w->MakeBox({0, 0, 0, 24, 24, 12}, 0.4);
    w->Use(kBallTool);
    // A slim holder 8 above the tip: above the stock.
    UseHolderCut(*w, 4);
    w->Checks.HeightCheck = 0;
    w->Checks.ChipWidthCheck = 0;
    w->Cut.Threads = 4;
    w->Cut.ParallelMinColumns = 0;
    for (const PoseToCut& pose : poses) w->Pose(pose.Tip, pose.Axis);
    ASSERT_EQ(w->Run.MoveCutFlag, 1);
    w->Run.ProcessCutFlags.clear();
  }
  ASSERT_TRUE(PosesCutTogether(worlds[1]->Cut, worlds[1]->Model()));
  std::vector<double> removed(poses.size(), -1.0);
  for (const PoseToCut& pose : poses) {
    worlds[0]->Run.PoseRemovedVolume = 0.0;
    worlds[0]->Pose(pose.Tip, pose.Axis);
  }
  CutToolPosesIntoModel(worlds[1]->Cut, worlds[1]->Model(), poses, removed);
  for (double volume : removed) EXPECT_EQ(volume, 0.0);
  EXPECT_EQ(worlds[0]->Run.ProcessCutFlags, (std::vector<int32_t>{1}));
  ExpectSameCut(*worlds[0], *worlds[1], "again");
  ExpectSameOutputs(*worlds[0], *worlds[1], "again");
}

}  // namespace
}  // namespace vestan
