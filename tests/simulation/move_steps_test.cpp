// The per-step work of the run through the session: programs read,
// interpreted, driven and cut step by step, each pose traced as
// "tip X Y Z axis X Y Z StepStatus"; step counts, the bounds on them, the
// redraw handshake and the coordinate-state blocks.
#include "simulation/move_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "model/cut_statistics.h"
#include "model/cut_world.h"
#include "nc/block_end.h"
#include "nc/motion_driver.h"
#include "platform/clock.h"
#include "simulation/run_loop.h"
#include "simulation/session_runs.h"
#include "support/recording_cutting.h"
#include "support/session_records.h"
#include "support/text_lines.h"

namespace vestan {
namespace {

// A session with the shipped definitions (tool 1, D10 flat, G54 at -50,
// -50, 110, the machine's strokes), rapids not interpolated so that the
// trace holds the feed moves, and a box stock 100 x 100 x 30 on the vice
// whose top is at program Z 0.
struct StepRun {
  testing::FolderSession Run;
  Session& S = Run.S;
  std::string Trace;
  std::vector<MoveEnd> Ends;
  // Put in the pass's place of the kernel when set.
  CuttingSeam* Cutter = nullptr;
  // Called once the pass is made, before the first move.
  std::function<void(RunPass&)> Started;

  explicit StepRun(double movePitch) {
    testing::ReadShippedDefinitions(S, Run.Folder.Path());
    S.Defs.Settings.Pitch.MovePitch = movePitch;
    S.Defs.Settings.IgnoreG00 = 1;
    testing::MakeBoxStock(S, {-50, -50, 80, 50, 50, 110}, 0.5);
  }

  // Runs the program; the trace of every pose is kept.
  void Program(const std::string& text) {
    testing::StartProgram(S, Run.Folder.Write("p.nc", "%\n" + text + "M30\n%\n"));
    S.Records.Pass()->Steps.PoseTrace = &Trace;
    if (Cutter != nullptr) S.Records.Pass()->Cutter = Cutter;
    if (Started) Started(*S.Records.Pass());
    NcModalState& modal = S.Records.Nc().Modal;
    while (modal.EndState != kEndHandled && modal.AlarmCode == kAlarmNone) {
      NextNcMove(S.Records.Nc(), S.Records.Pass()->Nc.Records, S.Records.Pass()->Nc.Reader,
                 S.Records.Pass()->Nc.Driver);
      if (modal.AlarmCode != kAlarmNone || modal.EndState == kEndHandled) break;
      const MoveEnd end = SimulateMove(S.Records.Pass()->Nc.Context.Move, S.Records.Pass()->Step);
      Ends.push_back(end);
      if (end != MoveEnd::kNone) break;
    }
  }

  double Removed() { return -ComputeCutAmountStats(S.Records.Work().Workpiece()); }
};

// Tip of program point (x, y, z) with the shipped tool and offsets.
std::string Pose(double x, double y, double z, int status) {
  char line[128];
  std::snprintf(line, sizeof line, "%.4f %.4f %.4f 0.0000 0.0000 1.0000 %d\n", x - 50, y - 50,
                z + 110, status);
  return line;
}

// The table machine: A tilts about X through the table centre (0, 0, -180),
// C turns about Z; the tool tip is seen from the table, so a turn of the
// table turns the tip the same way about the axis. Under the shipped
// controller, or the one at controller (read before the machine, as at
// start-up).
struct TableRun : StepRun {
  explicit TableRun(double movePitch, const std::string& controller = "") : StepRun(movePitch) {
    if (!controller.empty()) {
      S.Defs.Paths.Controller = controller;
      EXPECT_EQ(ReadControllerInto(testing::DefinitionReadsOf(S)).State, kFileRead);
    }
    S.Defs.Paths.Machine = std::string(VESTAN_DATA_DIR) + "/oguma5x.mtl";
    EXPECT_EQ(ReadMachineInto(testing::DefinitionReadsOf(S), 1).State, kFileRead);
    EXPECT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(S)).State, kFileRead);
    // Tool 1 alone, not one of a layout of tools.
    S.Defs.Tools.Layout = ToolLayout{};
  }
};

// A traced pose: "-0.0000" is written as 0.
std::string TipPose(const Vec3& tip, const Vec3& axis, int status) {
  auto clean = [](double v) { return std::fabs(v) < 0.00005 ? 0.0 : v; };
  char line[128];
  std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f %.4f %.4f %d\n", clean(tip[0]),
                clean(tip[1]), clean(tip[2]), clean(axis[0]), clean(axis[1]), clean(axis[2]),
                status);
  return line;
}

TEST(MoveSteps, StepCountsAndTheirBounds) {
  struct Case {
    double Length, Pitch;
    int64_t Steps;
  };
  const std::vector<Case> cases = {
      {10.0, 0.3, 34}, {0.6, 0.3, 2},  {0.0, 0.3, 1},   {1e-9, 0.3, 1},
      {1e7, 0.1, 100'000'000},         {1e7, 0.05, -1},  // beyond the bound
      {10.0, 0.0, -1}, {10.0, -1.0, -1}, {NAN, 0.3, -1}, {10.0, INFINITY, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InterpolationStepCount(c.Length, c.Pitch), c.Steps) << c.Length << " at " << c.Pitch;
  // A turn of 90 degrees at mean radius 100 is a quarter circle of 157.08.
  EXPECT_NEAR(90.0 * RotaryLengthFactor(100.0, 100.0), 50.0 * std::numbers::pi, 1e-12);
}

TEST(MoveSteps, LineOfTenMillimetresTakes34StepsEndingOnItsEnd) {
  StepRun run(0.3);
  run.Program("G90 G54 G00 X-20. Y-20. Z10.\nG01 X-10. F500\n");
  std::string expected;
  for (int i = 1; i <= 33; ++i) expected += Pose(-20.0 + i * (10.0 / 34), -20, 10, kStepFeed);
  expected += Pose(-10, -20, 10, kStepFeed);
  EXPECT_EQ(run.Trace, expected);
  EXPECT_EQ(run.S.Records.Pass()->Steps.Steps, 34);
}

TEST(MoveSteps, ArcsAndSpiralsStepByAngleAndRadius) {
  const double c = std::cos(std::numbers::pi / 8), s = std::sin(std::numbers::pi / 8),
               h = std::sqrt(0.5);
  {
    StepRun run(5.0);
    run.Program("G90 G54 G17 G00 X10. Y0 Z10.\nG03 X0 Y10. I-10. J0 F500\n");
    EXPECT_EQ(run.Trace, Pose(10 * c, 10 * s, 10, 2) + Pose(10 * h, 10 * h, 10, 2) +
                             Pose(10 * s, 10 * c, 10, 2) + Pose(0, 10, 10, 2));
  }
  {
    // Radius 10 to 12 over 90 degrees: 17.28 long, 4 steps of radius
    // 10.5, 11, 11.5, 12.
    StepRun run(5.0);
    run.S.Defs.Controller.RTolerance = 0.0f;
    run.Program("G90 G54 G17 G00 X10. Y0 Z10.\nG03 X0 Y12. I-10. J0 F500\n");
    EXPECT_EQ(run.Trace, Pose(10.5 * c, 10.5 * s, 10, 2) + Pose(11 * h, 11 * h, 10, 2) +
                             Pose(11.5 * s, 11.5 * c, 10, 2) + Pose(0, 12, 10, 2));
  }
}

TEST(MoveSteps, CuttingStepsShowContactAndTheSlotIsRemoved) {
  StepRun run(1.0);
  run.Program("G90 G54 G00 X-10. Y50. Z-2.\nG01 X10. F500\n");
  // From X-10 the tool (radius 5) touches the stock's face at X-5 without
  // removing anything: steps 1 to 5 show a feed move, 6 to 20 cut.
  std::string expected;
  for (int i = 1; i <= 20; ++i) expected += Pose(-10 + i, 50, -2, i <= 5 ? kStepFeed : kStepCutting);
  EXPECT_EQ(run.Trace, expected);
  EXPECT_GT(run.Removed(), 0.0);
}

// The ordinary tool cuts every step's pose through the pass's seam and
// nowhere else: a stand-in in the kernel's place sees each pose once and the
// stock stays whole.
TEST(MoveSteps, EveryStepCutsItsPoseThroughThePassSeam) {
  StepRun run(1.0);
  RecordingCutting cutter;
  run.Cutter = &cutter;
  run.Program("G90 G54 G00 X-10. Y50. Z-2.\nG01 X10. F500\n");
  std::string expected, seen;
  for (int i = 1; i <= 20; ++i) expected += Pose(-10 + i, 50, -2, kStepFeed);
  for (const RecordingCutting::Call& call : cutter.Calls) {
    EXPECT_FALSE(call.Mount);
    seen += TipPose(call.Tip, call.Axis, kStepFeed);
  }
  EXPECT_EQ(run.Trace, expected);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(run.Removed(), 0.0);
}

// On a gang head every step mounts the other tool, cuts it, and cuts the
// current tool, all through the pass's seam.
TEST(MoveSteps, AGangHeadCutsEveryToolThroughThePassSeam) {
  StepRun run(1.0);
  run.S.Defs.Paths.ToolTable = run.Run.Folder.Write(
      "gang.ttl",
      "I 1\n"
      "MAGAZINE 1 FLAT 10,30 \"FLAT END MILL D10\"\nLENGTH 60\nLAYOUT1 0,0,0\n"
      "MAGAZINE 2 FLAT 10,30 \"FLAT END MILL D10\"\nLENGTH 60\nLAYOUT1 0,40,0\n");
  ASSERT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(run.S)).State, kFileRead);
  ASSERT_EQ(run.S.Defs.Tools.Layout.Count, 2);
  RecordingCutting cutter;
  run.Cutter = &cutter;
  run.Program("G90 G54 G00 X-10. Y50. Z-2.\nG01 X10. F500\n");
  ASSERT_EQ(cutter.Calls.size(), 20u * 4);
  std::string expected, seen;
  for (int i = 1; i <= 20; ++i) expected += Pose(-10 + i, 50, -2, kStepFeed);
  for (size_t k = 0; k < cutter.Calls.size(); k += 4) {
    EXPECT_TRUE(cutter.Calls[k].Mount && cutter.Calls[k].Tool == 2) << k;
    EXPECT_FALSE(cutter.Calls[k + 1].Mount) << k;
    EXPECT_TRUE(cutter.Calls[k + 2].Mount && cutter.Calls[k + 2].Tool == -1) << k;
    EXPECT_FALSE(cutter.Calls[k + 3].Mount) << k;
    seen += TipPose(cutter.Calls[k + 3].Tip, cutter.Calls[k + 3].Axis, kStepFeed);
  }
  EXPECT_EQ(run.Trace, expected);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(run.Removed(), 0.0);
}

TEST(MoveSteps, TheShippedMachineCutsTheStockOnItsViceWithinItsStrokes) {
  StepRun run(1.0);
  run.S.Defs.Settings.IgnoreG00 = 0;
  ASSERT_NE(run.S.Defs.Limits.Enabled[2], 0);
  run.Program("G90 G54 G00 X-10. Y50. Z10.\nG01 Z-1. F500\nX110.\nY-10.\nG00 Z100.\n");
  // From the control point over the stock, down, across and out: no move
  // passes a stroke (nor the tool's cutting-load limit).
  ASSERT_GE(run.Ends.size(), 5u);
  for (const MoveEnd end : run.Ends) EXPECT_EQ(end, MoveEnd::kNone);
  EXPECT_EQ(run.S.Records.Nc().Modal.AlarmCode, kAlarmNone);
  EXPECT_GT(run.Removed(), 0.0);
}

TEST(MoveSteps, MovesBelowTheToleranceAndG92BlocksCutNothing) {
  StepRun run(0.3);
  run.Program("G90 G54 G00 X50. Y50. Z-2.\nG01 X50.0001 F500\nG92 X0 Y0\nG01 X1. F500\n");
  // The tiny move is jumped; after G92 the tool at X50 is X0: the last move
  // ends at program X51 of G54.
  EXPECT_EQ(run.Trace.substr(run.Trace.rfind('\n', run.Trace.size() - 2) + 1),
            Pose(51.0001, 50, -2, kStepCutting));
  EXPECT_EQ(run.Trace.find(Pose(50.0001, 50, -2, kStepCutting)), std::string::npos);
}

TEST(MoveSteps, UnderRotationTheStepsRunBetweenTheTurnedPlaces) {
  StepRun run(2.0);
  run.Program(
      "G90 G54 G00 X10. Y10. Z10.\nG68 X0 Y0 R90.\nG01 F500\nG01 X12.\nG01 Y0\n"
      "G03 X0 Y12. I-12. J0\n");
  // Turned 90 degrees about the origin, X12 Y10 is X-10 Y12: from X10 Y10
  // that is 20.0998 long, 11 steps at pitch 2; the G01 without words takes
  // none. Y0 then is X12 Y0, turned X0 Y12: 10 long, 5 steps from X-10 Y12.
  std::string expected;
  for (int i = 1; i <= 11; ++i) expected += Pose(10 - 20.0 * i / 11, 10 + 2.0 * i / 11, 10, kStepFeed);
  for (int i = 1; i <= 5; ++i) expected += Pose(-10 + 2.0 * i, 12, 10, kStepFeed);
  // The quarter circle from X12 Y0 to X0 Y12 about the origin runs, turned,
  // from 90 to 180 degrees: 18.85 long, 10 steps of 9 degrees.
  for (int i = 1; i <= 10; ++i) {
    const double a = (90.0 + 9.0 * i) * std::numbers::pi / 180.0;
    expected += Pose(12 * std::cos(a), 12 * std::sin(a), 10, kStepFeed);
  }
  EXPECT_EQ(run.Trace, expected);
}

TEST(MoveSteps, UnderAMirrorImageTheStepsRunBetweenTheMirroredPlaces) {
  StepRun run(2.0);
  run.Program("G90 G54 G00 X10. Y10. Z10.\nG51.1 X0\nG01 X20. F500\nG01 Y14.\n");
  // Mirrored about X0, X20 is X-20: 30 from where the tool stands, 15 steps
  // at pitch 2; then Y14 keeps X-20.
  std::string expected;
  for (int i = 1; i <= 15; ++i) expected += Pose(10 - 2.0 * i, 10, 10, kStepFeed);
  expected += Pose(-20, 12, 10, kStepFeed) + Pose(-20, 14, 10, kStepFeed);
  EXPECT_EQ(run.Trace, expected);
}

TEST(MoveSteps, G92UnderRotationOrMirrorImageLeavesTheToolWhereItStands) {
  struct Case {
    const char* Program;
    double Pitch;
    std::vector<double> Xs;  // G54 X of each step of the last move
    double Y;
  };
  const std::vector<Case> cases = {
      // X12 Y10 turned 90 degrees stands at X-10 Y12; G92 X0 Y0 puts the
      // origin at X12 Y10, where X2 Y0 turned is X0 Y2: X12 Y12 of G54.
      {"G90 G54 G00 X10. Y10. Z10.\nG68 X0 Y0 R90.\nG01 X12. F500\nG92 X0 Y0\nG01 X2.\n", 2.0,
       {-8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12}, 12.0},
      // X20 Y14 mirrored stands at X-20 Y14; G92 X0 Y0 puts the origin at
      // X20 Y14, where X5 mirrored is X-5: X15 Y14 of G54.
      {"G90 G54 G00 X-20. Y14. Z10.\nG51.1 X0\nG01 X20. F500\nG92 X0 Y0\nG01 X5.\n", 5.0,
       {-15, -10, -5, 0, 5, 10, 15}, 14.0},
  };
  for (const Case& c : cases) {
    StepRun run(c.Pitch);
    run.Program(c.Program);
    // The last move runs from where the tool stood, not from the place it
    // had before G92.
    std::string expected;
    for (const double x : c.Xs) expected += Pose(x, c.Y, 10, kStepFeed);
    const std::string& trace = run.Trace;
    ASSERT_GE(trace.size(), expected.size()) << c.Program;
    EXPECT_EQ(trace.substr(trace.size() - expected.size()), expected) << c.Program;
    EXPECT_EQ(run.S.Records.Pass()->Steps.Steps, static_cast<int64_t>(c.Xs.size())) << c.Program;
  }
}

TEST(MoveSteps, ATiltedPlaneStartsFromWhereTheToolStands) {
  struct Case {
    const char* Blocks;
    std::vector<std::array<double, 2>> Steps;  // G54 X, Y
  };
  const std::vector<Case> cases = {
      // The plane of G54 itself: from X10 Y10 on to X20.
      {"G68.2 X0 Y0 Z0 I0 J0 K0\nG01 X20. Y10. Z10. F500\n",
       {{12, 10}, {14, 10}, {16, 10}, {18, 10}, {20, 10}}},
      // Turned 90 degrees about Z: the tool at X10 Y10 stands at plane X10
      // Y-10; plane X20 Y-10 is X10 Y20 of G54.
      {"G68.2 X0 Y0 Z0 I90. J0 K0\nG01 X20. Y-10. Z10. F500\n",
       {{10, 12}, {10, 14}, {10, 16}, {10, 18}, {10, 20}}},
  };
  for (const Case& c : cases) {
    StepRun run(2.0);
    run.Program(std::string("G90 G54 G00 X10. Y10. Z10.\n") + c.Blocks);
    std::string expected;
    for (const std::array<double, 2>& at : c.Steps) expected += Pose(at[0], at[1], 10, kStepFeed);
    EXPECT_EQ(run.Trace, expected) << c.Blocks;
  }
}

// The whole run: the slot of tool 1, 5 deep and 70 long from outside the
// stock, along X at Y50.2 of G54, and the same slot programmed in a plane
// turned 90 degrees about Z, where it runs along Y at X50.2: the square
// stock on its square grid loses the same volume either way.
TEST(MoveSteps, ARunCutsTheSameSlotInATurnedPlane) {
  const std::vector<std::string> programs = {
      "G90 G54 G00 X-10. Y50.2 Z10.\nG01 Z-5. F500\nX60.\nG00 Z10.\n",
      "G90 G54 G00 X50.2 Y-10. Z10.\nG68.2 X0 Y0 Z0 I90. J0 K0\n"
      "G01 X-10. Y-50.2 Z-5. F500\nX60.\nG00 Z10.\n",
  };
  std::vector<double> removed;
  for (const std::string& program : programs) {
    StepRun run(0.5);
    run.S.Defs.Limits = StrokeLimits{};
    run.S.Defs.Tools.Layout = ToolLayout{};
    for (ToolLimitRecord& limit : run.S.Defs.Tools.Limits) limit = ToolLimitRecord{};
    run.S.Control.CuttingMode.store(kCuttingShowResult);
    run.S.Defs.Paths.NcProgram = run.Run.Folder.Write("slot.nc", "%\n" + program + "M30\n%\n");
    EXPECT_EQ(SimulationThreadProc(run.S), 0) << program;
    EXPECT_EQ(run.S.Records.Nc().Modal.AlarmCode, kAlarmNone) << program;
    removed.push_back(run.Removed());
  }
  ASSERT_GT(removed[0], 0.0);
  EXPECT_NEAR(removed[1], removed[0], 1e-9 * removed[0]);
}

TEST(MoveSteps, PolarInterpolationStartsWithoutCutting) {
  StepRun run(1.0);
  run.Program("G90 G54 G00 X50. Y50. Z-2.\nG12.1\nG01 X51. F500\nG13.1\n");
  EXPECT_EQ(std::count(run.Trace.begin(), run.Trace.end(), '\n'), 1) << run.Trace;
}

TEST(MoveSteps, PolarInterpolationTurnsRadiusAndAngleIntoXAndYAndBack) {
  TableRun run(6.0);
  // G54 on the table's axis, 110 up.
  run.S.Memory.Offsets.WorkOffsets[1] = {0, 0, 110, 0, 0};
  run.Program("G90 G54 G00 X20. Y0 Z10. A0 C30.\nG12.1\nG01 X0 Y20. F500\nG13.1\n");
  // Radius 20 at 30 degrees is X17.3205 Y10; the line to X0 Y20 is 20 long:
  // 4 steps at pitch 6, the tip (seen from the table) on the straight line.
  const double x0 = 20 * std::cos(std::numbers::pi / 6), y0 = 10;
  std::string expected;
  for (int i = 1; i <= 4; ++i)
    expected += TipPose({x0 - x0 * i / 4, y0 + (20 - y0) * i / 4, 120}, {0, 0, 1}, kStepFeed);
  EXPECT_EQ(run.Trace, expected);
  // The end takes X0 Y20 back into radius 20 at 90 degrees.
  const AxisPosition& at = run.S.Records.Nc().Position.ProgramPosition;
  EXPECT_NEAR(at[0], 20.0, 1e-9);
  EXPECT_NEAR(at[1], 0.0, 1e-9);
  EXPECT_NEAR(at[4], 90.0, 1e-9);
  EXPECT_EQ(run.S.Records.Nc().Move.Start, run.S.Records.Nc().Move.End);
}

TEST(MoveSteps, CylindricalInterpolationTakesTheRotaryIntoTheLinearAxisAndBack) {
  struct Case {
    const char* Program;
    double X, C;
  };
  const std::vector<Case> cases = {
      {"G07.1 C10.\n", 300.0, 0.0},       // C30 times 10 on X, C at 0
      {"G07.1 C10.\nG07.1 C0\n", 300.0, 30.0},  // and X divided by 10 again
  };
  for (const Case& c : cases) {
    TableRun run(5.0);
    run.Program(std::string("G90 G54 G00 X0 Y0 Z10. A0 C30.\n") + c.Program);
    const AxisPosition& at = run.S.Records.Nc().Position.ProgramPosition;
    EXPECT_DOUBLE_EQ(at[0], c.X) << c.Program;
    EXPECT_DOUBLE_EQ(at[4], c.C) << c.Program;
    EXPECT_TRUE(run.Trace.empty()) << c.Program;
  }
}

TEST(MoveSteps, CancellingWithoutRotationLeavesTheToolWhereItStands) {
  // Along Z, and along a machine's tool direction.
  for (const bool direction : {false, true}) {
    StepRun run(1.0);
    if (direction) {
      run.S.Defs.Kinematics.ToolDirectionInUse = 1;
      run.S.Defs.Kinematics.ToolDirection = {0.6, 0.0, 0.8};
    }
    run.Program("G90 G54 G00 X10. Y10. Z10.\nG69\n");
    ASSERT_NE(ToolLengthEffect(run.S.Records.Nc().Position), 0.0);
    const AxisPosition& at = run.S.Records.Nc().Position.ProgramPosition;
    for (size_t a = 0; a < 5; ++a)
      EXPECT_NEAR(at[a], a < 3 ? 10.0 : 0.0, 1e-5) << direction << " axis " << a;
    EXPECT_EQ(run.S.Records.Nc().Move.Start, at);
  }
}

TEST(MoveSteps, ALayoutToolStartsOnceAsARapidShiftedByTheLayoutOffsets) {
  struct Case {
    int32_t Previous;  // the layout tool before, or tool 0
    Vec3 Shift;
  };
  for (const Case& c : {Case{2, {30, 5, -2}}, Case{0, {130, 5, -2}}}) {
    StepRun run(1.0);
    ToolLayout& layout = run.S.Defs.Tools.Layout;
    layout.Placed[2] = layout.Placed[3] = 1;
    layout.Count = 2;
    layout.Position[2] = {100, 0, 0};
    layout.Position[3] = {130, 5, -2};
    testing::StartProgram(run.S, run.Run.Folder.Write(
                                     "p.nc", "%\nG90 G54 G01 X10. Y10. Z10. F500\nX20.\nM30\n%\n"));
    run.S.Records.Nc().Modal.Tools.CurrentToolNumber = 3;
    run.S.Records.Changer().LayoutShift = 1;
    run.S.Records.Changer().PreviousLayoutTool = c.Previous;
    NcContext& nc = run.S.Records.Nc();
    for (int block = 0; block < 2; ++block) {
      NextNcMove(nc, run.S.Records.Pass()->Nc.Records, run.S.Records.Pass()->Nc.Reader,
                 run.S.Records.Pass()->Nc.Driver);
      const AxisPosition before = nc.Move.Start;
      ASSERT_TRUE(
          HandleSpecialBlock(run.S.Records.Pass()->Nc.Context.Move, run.S.Records.Pass()->Step));
      const Vec3 shift = block == 0 ? c.Shift : Vec3{};
      for (size_t a = 0; a < 3; ++a)
        EXPECT_DOUBLE_EQ(nc.Move.Start[a], before[a] + shift[a]) << c.Previous << " " << block;
      EXPECT_EQ(run.S.Records.Pass()->Nc.Context.Move.MotionMode,
                block == 0 ? kMotionRapid : kMotionLinear)
          << c.Previous;
      nc.Move.Start = nc.Move.End;
    }
    EXPECT_EQ(run.S.Records.Changer().LayoutShift, 0);
  }
}

TEST(MoveSteps, OverStrokeEndsTheMoveAtTheStepThatPassesTheStroke) {
  StepRun run(1.0);
  run.S.Defs.Limits.Enabled[0] = 1;
  run.S.Defs.Limits.Maximum[0] = -45.5;  // machine X of program X 4.5
  run.S.Defs.Limits.Minimum[0] = -1000.0;
  run.Program("G90 G54 G00 X0 Y0 Z10.\nG01 X10. F500\nG01 Y10.\n");
  EXPECT_EQ(run.Ends.back(), MoveEnd::kOverStroke);
  EXPECT_EQ(run.S.Records.Pass()->Steps.OverStrokeAxis, 0);
  EXPECT_EQ(run.Trace, Pose(1, 0, 10, 2) + Pose(2, 0, 10, 2) + Pose(3, 0, 10, 2) + Pose(4, 0, 10, 2));
}

TEST(MoveSteps, LockedRotaryAxisRaisesItsAlarmBeforeCutting) {
  for (size_t axis = 0; axis < 2; ++axis) {
    StepRun run(0.3);
    testing::StartProgram(run.S, run.Run.Folder.Write("p.nc", "%\nM30\n%\n"));
    NcContext& nc = run.S.Records.Nc();
    nc.Move.MotionMode = kMotionLinear;
    nc.Move.Start = {50, 50, -2, 0, 0};
    nc.Move.End = {51, 50, -2, 0, 0};
    nc.Move.End[3 + axis] = 90.0;
    nc.Modal.Interp.RotaryLocked[axis] = 1;
    RecordMove(nc, run.S.Records.Pass()->Nc.Driver);
    // The move is stepped from its record's path, as the special blocks
    // leave it for a move that goes on.
    TakeMovePath(nc);
    const double before = run.Removed();
    EXPECT_EQ(InterpolateMove(run.S.Records.Pass()->Nc.Context.Move, run.S.Records.Pass()->Step),
              MoveEnd::kAlarm);
    EXPECT_EQ(nc.Modal.AlarmCode, axis == 0 ? kAlarmRotaryLock : kAlarmRotaryUnlock);
    EXPECT_EQ(run.Removed(), before);
  }
}

TEST(MoveSteps, RotaryMovesOnTheTableMachineStepByArcLengthAtTheMeanRadius) {
  TableRun run(30.0);
  ASSERT_EQ(run.S.Defs.Controller.Rotary[1].Letter, 'C');
  run.Program("G90 G54 G00 X0 Y0 Z50. A0 C0\nG01 C90. F500\nA-30.\n");
  const double deg = std::numbers::pi / 180.0;
  // Machine X-50 Y-50 Z160 is 70.711 from C's axis: 90 degrees are 111.07
  // long, 4 steps of 22.5 degrees at pitch 30.
  std::string expected;
  for (int i = 1; i <= 4; ++i) {
    const double c = 22.5 * i * deg;
    expected += TipPose({-50 * std::cos(c) + 50 * std::sin(c), -50 * std::sin(c) - 50 * std::cos(c),
                         160},
                        {0, 0, 1}, kStepFeed);
  }
  // From the table centre the point is (-50, -50, 340), 343.66 from A's
  // axis: 30 degrees are 179.94 long, 6 steps of -5 degrees; the tilted
  // point then turns the 90 degrees of C.
  for (int i = 1; i <= 6; ++i) {
    const double a = -5.0 * i * deg;
    const double y = -50 * std::cos(a) - 340 * std::sin(a);
    const double z = -50 * std::sin(a) + 340 * std::cos(a);
    expected += TipPose({-y, -50, z - 180}, {std::sin(a), 0, std::cos(a)}, kStepFeed);
  }
  EXPECT_EQ(run.Trace, expected);
  EXPECT_EQ(run.S.Records.Pass()->Steps.Steps, 6);
  for (const MoveEnd end : run.Ends) EXPECT_EQ(end, MoveEnd::kNone);
}

TEST(MoveSteps, ToolVectorModeTurnsTheToolAxisBetweenItsVectors) {
  TableRun run(30.0);
  run.Program("G90 G54 G00 X0 Y0 Z50. A0 C0\nG43.5 H01\nG01 I0 J0.5 K0.8660254 F500\n");
  // A-30 tilts the tool to (0, 0.5, 0.866) as seen from the table: 179.94
  // long at radius 343.66, 6 steps; the axis of each is the straight
  // blend of the two vectors made unit. G43.5 took the tool where it stood
  // (tip X-50 Y-50 Z160) as the point programmed with H01 (100): the point
  // lies 100 less the tool's own length below the tip, and the real tip
  // turns about it at that distance along the axis.
  const double beyond = 100.0 - run.S.Records.Nc().Position.ToolLength;
  std::string expected;
  for (int i = 1; i <= 6; ++i) {
    const double t = i / 6.0;
    const Vec3 v{0, 0.5 * t, (1 - t) + 0.8660254 * t};
    const double l = std::sqrt(v[1] * v[1] + v[2] * v[2]);
    const Vec3 axis{0, v[1] / l, v[2] / l};
    expected += TipPose({-50, -50 + beyond * axis[1], 160 - beyond + beyond * axis[2]}, axis,
                        kStepFeed);
  }
  EXPECT_EQ(run.Trace, expected);
  EXPECT_NEAR(run.S.Records.Nc().Position.MachinePosition[3], -30.0, 1e-5);
  EXPECT_NEAR(run.S.Records.Nc().Position.MachinePosition[4], 0.0, 1e-9);
}

// Leaning the tool from 25 to 35 degrees toward -Y on the table machine
// leaves one solution within A's stroke (-120 to 30): A-35 with C turned
// half a turn, a long rotary movement for the warning report. Under the
// shipped 5-axis controller, whose A range is the stroke, the interpreter's
// solution of the block tells it (A25 C0 to A-35 C-180: atan(0.423 /
// 0.906) and atan(0.574 / 0.819)); the run's steps turn C where A reaches
// 30 and do not tell that turn again. Under the 3-axis controller, which
// gives no ranges, the interpreter keeps A35 C0, beyond the stroke: the
// steps' turn, told once, is the only one, and the move's end over-strokes.
TEST(MoveSteps, ALongRotaryMovementOfAToolVectorMoveIsToldOnce) {
  struct Case {
    const char* Controller;
    const char* Entry;  // empty: the steps' turn, from just below A30 to just below A-30
    MoveEnd End;
  };
  const Case cases[] = {
      {"hanuc5x.ctl", "( 25.027279 , 0.000000 ) -> ( -35.024873 , -180.000000 )", MoveEnd::kNone},
      {"hanuc.ctl", "", MoveEnd::kOverStroke},
  };
  for (const Case& c : cases) {
    TableRun run(1.0, std::string(VESTAN_DATA_DIR) + "/" + c.Controller);
    run.S.Control.CuttingMode.store(kCuttingShowResult);
    run.Program(
        "G90 G54 G17\nG00 X0 Y0 Z20.\nG43.5 H1\nG01 Z10. I0 J-0.423 K0.906 F1000\n"
        "X5. I0 J-0.574 K0.819\n");
    EXPECT_EQ(run.Ends.back(), c.End) << c.Controller;
    BlockEndState& report = run.S.Records.Nc().BlockEnd;
    EXPECT_EQ(report.WarningCount, 1) << c.Controller;
    report.WarningStream.Commit();
    const std::vector<std::string> lines =
        testing::LinesOf(testing::ScratchFolder::Read(run.Run.Folder / "p_warning.txt"));
    ASSERT_EQ(lines.size(), 6u) << c.Controller;
    EXPECT_EQ(lines[2], "6:X5. I0 J-0.574 K0.819") << c.Controller;
    EXPECT_EQ(lines[3], "* Long movement of rotary axis *") << c.Controller;
    if (*c.Entry != '\0') {
      EXPECT_EQ(lines[4], c.Entry);
      continue;
    }
    double a0 = 0, c0 = 0, a1 = 0, c1 = 0;
    ASSERT_EQ(std::sscanf(lines[4].c_str(), "( %lf , %lf ) -> ( %lf , %lf )", &a0, &c0, &a1, &c1),
              4)
        << lines[4];
    EXPECT_TRUE(a0 > 29.0 && a0 <= 30.0 && c0 == 0.0) << lines[4];
    EXPECT_TRUE(a1 < -30.0 && a1 > -31.0 && c1 == -180.0) << lines[4];
  }
}

TEST(MoveSteps, ToolTipControlStartsWhereTheToolStands) {
  {
    // H01 is 100, more than the tool's own length: the program position
    // becomes the point that far below the tip, so the tool does not jump;
    // X10 then moves the tip 10 along X at its height, in steps of 3.
    TableRun run(3.0);
    run.Program("G90 G54 G00 X0 Y0 Z50. A0 C0\nG43.5 H01\nG01 X10. F500\n");
    ASSERT_LT(run.S.Records.Nc().Position.ToolLength, 100.0f);
    EXPECT_EQ(run.Trace, TipPose({-50 + 10.0 / 4, -50, 160}, {0, 0, 1}, kStepFeed) +
                             TipPose({-45, -50, 160}, {0, 0, 1}, kStepFeed) +
                             TipPose({-50 + 30.0 / 4, -50, 160}, {0, 0, 1}, kStepFeed) +
                             TipPose({-40, -50, 160}, {0, 0, 1}, kStepFeed));
  }
  {
    // The table turned: its angles become the base of the program's frame,
    // the program's rotary values 0, and the machine stays as it stood.
    const std::string to = "G90 G54 G00 X0 Y0 Z50. A-30. C30.\n";
    TableRun before(30.0);
    before.Program(to);
    const AxisPosition machine = before.S.Records.Nc().Position.MachinePosition;
    const Vec3 tip = before.S.Records.Nc().Position.ToolTip;
    TableRun run(30.0);
    run.Program(to + "G43.5 H01\n");
    const MachinePositionState& position = run.S.Records.Nc().Position;
    for (size_t a = 0; a < 5; ++a) EXPECT_NEAR(position.MachinePosition[a], machine[a], 1e-9) << a;
    for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(position.ToolTip[a], tip[a], 1e-9) << a;
    EXPECT_EQ(position.ProgramPosition[3], 0.0);
    EXPECT_EQ(position.ProgramPosition[4], 0.0);
    EXPECT_EQ(position.RotaryBaseAngles, (std::array<double, 2>{-30.0, 30.0}));
    EXPECT_EQ(run.S.Records.Nc().Move.Start, position.ProgramPosition);
  }
}

// A gang head: tools 1 and 2 mounted together (LAYOUT1 places), so every
// step cuts through the multi-tool pass. Tool 2 is set up beside tool 1,
// never made current: under G43.5 H01 each step of X10 moves the tip 2.5
// along X at its height, as with tool 1 alone (no jump of H01's 100 after
// the first step), and the tool table, H01 and the length in force are as
// they were. Tool 2 runs through the stock: the steps cut.
TEST(MoveSteps, AGangHeadKeepsTheToolTheRunCutsWith) {
  TableRun run(3.0);
  Session& s = run.S;
  s.Defs.Paths.ToolTable = run.Run.Folder.Write(
      "gang.ttl",
      "I 1\n"
      "MAGAZINE 1 FLAT 10,30 \"FLAT END MILL D10\"\nLENGTH 60\nLAYOUT1 0,0,0\n"
      "MAGAZINE 2 BALL 6,12 \"BALL END MILL R3\"\nLENGTH 50\nLAYOUT1 0,40,0\n");
  ASSERT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(s)).State, kFileRead);
  ASSERT_EQ(s.Defs.Tools.Layout.Count, 2);
  const ToolTable table = s.Defs.Tools;
  run.Program("G90 G54 G00 X0 Y0 Z50. A0 C0\nG43.5 H01\nG01 X10. F500\n");
  EXPECT_EQ(run.Trace, TipPose({-50 + 10.0 / 4, -50, 160}, {0, 0, 1}, kStepCutting) +
                           TipPose({-45, -50, 160}, {0, 0, 1}, kStepCutting) +
                           TipPose({-50 + 30.0 / 4, -50, 160}, {0, 0, 1}, kStepCutting) +
                           TipPose({-40, -50, 160}, {0, 0, 1}, kStepCutting));
  EXPECT_EQ(s.Records.Nc().Modal.Tools.CurrentToolNumber, 1);
  EXPECT_EQ(s.Records.Tool().Tool.Kind, kToolFlat);
  EXPECT_EQ(s.Records.Nc().Modal.Length.PreviousToolLength, 100.0);
  EXPECT_EQ(s.Memory.Offsets.HGeometry[1], 100.0f);
  EXPECT_EQ(s.Memory.Offsets.HGeometry[2], 95.5f);
  // The run's start clears the no-tool entry 0; the tools stay.
  for (size_t t = 1; t < table.Entries(); ++t) {
    EXPECT_EQ(s.Defs.Tools.Records[t], table.Records[t]) << t;
    EXPECT_EQ(s.Defs.Tools.Lengths[t], table.Lengths[t]) << t;
  }
  // Tool 2 stood 40 along Y from tool 1 at the last step.
  EXPECT_EQ(s.Records.Pass()->MultiTool.Records[2].Machine[1] -
                s.Records.Pass()->MultiTool.Records[1].Machine[1],
            40.0);
}

TEST(MoveSteps, ALockedRotaryAxisStopsTheRunBeforeItsMoveIsCut) {
  struct Case {
    const char* Program;
    int32_t Alarm;
    size_t Poses;
  };
  const std::vector<Case> cases = {
      {"M10\nG01 A-10. F500\n", kAlarmRotaryLock, 0},
      {"M12\nG01 X10. C10. F500\n", kAlarmRotaryUnlock, 0},
      // Locked and unlocked again: the turn is cut; a locked C does not
      // hold A.
      {"M10\nM11\nG01 A-10. F500\n", kAlarmNone, 2},
      {"M12\nG01 A-10. F500\n", kAlarmNone, 2},
  };
  for (const Case& c : cases) {
    TableRun run(30.0);
    ControllerTables& tables = run.S.Defs.Controller.Tables;
    tables.RotaryLockCodes = {"M10", "M11", "M12", "M13"};
    run.Program(std::string("G90 G54 G00 X0 Y0 Z50. A0 C0\n") + c.Program);
    EXPECT_EQ(run.S.Records.Nc().Modal.AlarmCode, c.Alarm) << c.Program;
    EXPECT_EQ(static_cast<size_t>(std::count(run.Trace.begin(), run.Trace.end(), '\n')), c.Poses)
        << c.Program;
    if (c.Alarm != kAlarmNone) EXPECT_EQ(run.Ends.back(), MoveEnd::kAlarm) << c.Program;
  }
}

TEST(MoveSteps, PitchOfZeroAndEndlessMovesEndTheRunWithAnAlarm) {
  for (const double pitch : {0.0, -0.5, 1e-9}) {
    StepRun run(pitch);
    run.Program("G90 G54 G00 X0 Y0 Z10.\nG01 X200. F500\n");
    EXPECT_EQ(run.S.Records.Nc().Modal.AlarmCode, kAlarmMoveSteps) << pitch;
    EXPECT_EQ(run.Ends.back(), MoveEnd::kAlarm);
    EXPECT_TRUE(run.Trace.empty());
  }
}

// A window that has caught up is waited for at every SkipView-th step and
// at the move's end. One still painting the last frame it was given, or
// resting after its paint, is not waited for (the frame is published all
// the same); while a movie records every frame is. Between moves (here the
// interference handshake of a run shown as a result) a handshake that held
// the run is not asked again until the run has gone on for three times as
// long, unless a movie records.
TEST(MoveSteps, AWindowBehindIsNotWaitedForAndFramesBetweenMovesArePaced) {
  struct Case {
    const char* Name;
    int32_t Behind, Resting, EveryFrame;
    std::vector<int> Expected;
  };
  for (const Case& c : {Case{"window behind", 1, 0, 0, {}}, Case{"window resting", 0, 1, 0, {}},
                        Case{"window caught up", 0, -1, 0, {5, 10, 12}}, Case{"movie", 1, 1, 1, {5, 10, 12}}}) {
    StepRun run(1.0);
    run.S.RunView.Window = 1;
    run.S.RunView.WindowBehind = c.Behind;
    run.S.RunView.WindowRestsUntil = SteadyNanoseconds() + c.Resting * int64_t{3'600'000'000'000};
    run.S.RunView.EveryFrame = c.EveryFrame;
    run.S.Defs.Settings.SkipView = 5;
    run.S.Defs.Checks.Interference = 0;
    run.S.Control.CuttingMode.store(kCuttingReal);
    std::vector<int> at;
    run.Run.Host.OnSleep = [&](int32_t) {
      at.push_back(static_cast<int>(std::count(run.Trace.begin(), run.Trace.end(), '\n')));
      run.S.Control.RedrawRequest.store(0);
    };
    const uint64_t published = run.S.Frames.Published.Count();
    run.Program("G90 G54 G00 X0 Y0 Z10.\nG01 X12. F500\n");
    EXPECT_EQ(at, c.Expected) << c.Name;
    EXPECT_GT(run.S.Frames.Published.Count(), published + 2) << c.Name;
  }
  for (const int32_t everyFrame : {0, 1}) {
    StepRun run(1.0);
    run.S.RunView.Window = 1;
    run.S.RunView.EveryFrame = everyFrame;
    run.S.Defs.Checks.Interference = 1;
    run.S.Defs.Checks.HeightCheck = 1;
    run.S.Control.CuttingMode.store(kCuttingShowResult);
    int handshakes = 0;
    run.Run.Host.OnSleep = [&](int32_t) {
      // The first frame holds the run for 100 ms: the next ones within the
      // following 0.3 s are not asked for.
      if (handshakes++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      run.S.Control.RedrawRequest.store(0);
    };
    run.Program("G90 G54 G00 X0 Y0 Z10.\nG01 X1. F500\nX2.\nX3.\nX4.\n");
    // With a movie, one after each of the four feed moves at least.
    if (everyFrame == 0)
      EXPECT_EQ(handshakes, 1);
    else
      EXPECT_GE(handshakes, 4);
  }
}

// A stand-in that cuts a move's steps together, one pose after another
// through CutPose, calling OnCut after each.
class GatheringCutting : public RecordingCutting {
 public:
  std::function<void()> OnCut;
  // False: the steps are cut one at a time.
  bool Together = true;
  bool CutsPosesTogether(const CutMode&) override { return Together; }
  void CutPose(const Vec3& tip, const Vec3& axis, const CutMode& mode) override {
    RecordingCutting::CutPose(tip, axis, mode);
    if (OnCut) OnCut();
  }
};

// The most steps cut together, and a move of more (at pitch 0.01).
constexpr int kBatch = static_cast<int>(kPosesTogetherAtMost);
constexpr int kLongMoveSteps = 5000;
constexpr const char* kLongMove = "G90 G54 G00 X0 Y0 Z10.\nG01 X50. F500\n";
static_assert(kLongMoveSteps > kBatch + 76);

// Moves over X 5 to 95 and back, each 1 further along Y than the one before
// (from Y50).
std::string LongRunOfMoves(int moves) {
  std::string program;
  for (int k = 0; k < moves; ++k) {
    if (k > 0) program += "Y" + std::to_string(50 + k) + ".\n";
    program += k % 2 == 0 ? "X95.\n" : "X5.\n";
  }
  return program;
}

// A real-cutting run whose every step a watcher would see, cut through
// cutter, with nothing that keeps its steps apart.
void ShowEveryStep(StepRun& run, GatheringCutting& cutter) {
  run.Cutter = &cutter;
  run.S.Defs.Tools.Layout = ToolLayout{};
  run.S.Defs.Checks.Interference = 0;
  run.S.Defs.Checks.SpindleCheck = 0;
  run.S.Defs.Settings.SkipView = 1;
  run.S.Control.CuttingMode.store(kCuttingReal);
}

// The steps of a move nobody watches are cut together; a window shown again
// (or a movie begun) in the middle of the move is served from the step it
// is seen at, one step at a time, as if no step had been gathered: here the
// window comes with the first batch's cut, and every step after it is
// drawn.
TEST(MoveSteps, AWindowShownInTheMiddleOfAGatheredMoveIsServedFromThatStep) {
  StepRun run(0.01);
  GatheringCutting cutter;
  ShowEveryStep(run, cutter);
  cutter.OnCut = [&] { run.S.RunView.Window = 1; };
  std::vector<int> at;
  run.Run.Host.OnSleep = [&](int32_t) {
    at.push_back(static_cast<int>(std::count(run.Trace.begin(), run.Trace.end(), '\n')));
    run.S.Control.RedrawRequest.store(0);
  };
  run.Program(kLongMove);
  ASSERT_EQ(run.Ends.back(), MoveEnd::kNone);
  ASSERT_EQ(cutter.Calls.size(), size_t{kLongMoveSteps});
  std::vector<int> expected;
  for (int step = kBatch; step <= kLongMoveSteps; ++step) expected.push_back(step);
  EXPECT_EQ(at, expected);
}

// A window still painting its last frame takes no handshake, so the steps
// it would see one by one are cut together meanwhile (a batch at a time):
// it is waited for at the first step seen after it has painted, and not
// again until it has painted the frame it was then given.
TEST(MoveSteps, AWindowAtRestLeavesTheStepsUntilItsNextFrameToBeCutTogether) {
  StepRun run(0.01);
  GatheringCutting cutter;
  ShowEveryStep(run, cutter);
  run.S.RunView.Window = 1;
  run.S.RunView.WindowBehind = 1;
  size_t cuts = 0;
  // The window paints while the first batch and again while the second is
  // cut.
  cutter.OnCut = [&] {
    if (++cuts == 300 || cuts == size_t{kBatch} + 76) run.S.RunView.WindowBehind = 0;
  };
  std::vector<int> at;
  run.Run.Host.OnSleep = [&](int32_t) {
    at.push_back(static_cast<int>(std::count(run.Trace.begin(), run.Trace.end(), '\n')));
    run.S.RunView.WindowBehind = 1;
    run.S.Control.RedrawRequest.store(0);
  };
  run.Program(kLongMove);
  ASSERT_EQ(run.Ends.back(), MoveEnd::kNone);
  ASSERT_EQ(cutter.Calls.size(), size_t{kLongMoveSteps});
  EXPECT_EQ(at, (std::vector<int>{kBatch, kLongMoveSteps}));
}

// A watcher that sees the run only between moves (a movie recording every
// frame, a window still painting, while the run is shown as a result)
// leaves a move's steps to be cut together: nothing reads the model between
// two of them. It is waited for where the steps cut one at a time wait for
// it; switched to real cutting in the middle of the move, it is served every
// step from the first one cut after the switch.
TEST(MoveSteps, AWatcherShownOnlyBetweenMovesLeavesTheStepsToBeCutTogether) {
  struct Case {
    const char* Name;
    int32_t Behind, EveryFrame;
    bool SwitchToReal;
  };
  for (const Case& c : {Case{"movie", 0, 1, false}, Case{"window painting", 1, 0, false},
                        Case{"movie switched to real cutting", 0, 1, true}}) {
    std::vector<int> at[2];
    std::string traces[2];
    // The trace lines written before the first batch's last pose was cut.
    int tracedAtLastCut = -1;
    for (int together = 0; together < 2; ++together) {
      StepRun run(0.01);
      GatheringCutting cutter;
      ShowEveryStep(run, cutter);
      cutter.Together = together == 1;
      run.S.Control.CuttingMode.store(kCuttingShowResult);
      run.S.RunView.Window = 1;
      run.S.RunView.WindowBehind = c.Behind;
      run.S.RunView.EveryFrame = c.EveryFrame;
      size_t cuts = 0;
      cutter.OnCut = [&] {
        if (++cuts == size_t{kBatch} && together == 1)
          tracedAtLastCut = static_cast<int>(std::count(run.Trace.begin(), run.Trace.end(), '\n'));
        if (c.SwitchToReal && cuts == 300) run.S.Control.CuttingMode.store(kCuttingReal);
      };
      run.Run.Host.OnSleep = [&](int32_t) {
        at[together].push_back(
            static_cast<int>(std::count(run.Trace.begin(), run.Trace.end(), '\n')));
        run.S.Control.RedrawRequest.store(0);
      };
      run.Program(kLongMove);
      ASSERT_EQ(run.Ends.back(), MoveEnd::kNone) << c.Name;
      ASSERT_EQ(cutter.Calls.size(), size_t{kLongMoveSteps}) << c.Name;
      traces[together] = run.Trace;
    }
    // Gathered: the first batch's poses were cut before any of them was
    // traced.
    EXPECT_EQ(tracedAtLastCut, 0) << c.Name;
    EXPECT_EQ(traces[0], traces[1]) << c.Name;
    if (!c.SwitchToReal) {
      EXPECT_EQ(at[0], at[1]) << c.Name;
      continue;
    }
    // One at a time the switch is seen from step 301 on; gathered, the
    // batch's poses cut together are shown as their last step, then every
    // step.
    std::vector<int> expected;
    for (int step = 300; step <= kLongMoveSteps; ++step) expected.push_back(step);
    EXPECT_EQ(at[0], expected) << c.Name;
    expected.erase(expected.begin(), expected.begin() + (kBatch - 300));
    EXPECT_EQ(at[1], expected) << c.Name;
  }
}

// The kernel, noting how many poses each call hands it together.
class BatchCounting : public CuttingSeam {
 public:
  explicit BatchCounting(CuttingSeam& kernel) : kernel_(kernel) {}
  std::vector<size_t> Batches;
  const ToolSetUp& MountTool(int32_t tool, double pitch) override {
    return kernel_.MountTool(tool, pitch);
  }
  void UnmountTool() override { kernel_.UnmountTool(); }
  void CutPose(const Vec3& tip, const Vec3& axis, const CutMode& mode) override {
    kernel_.CutPose(tip, axis, mode);
  }
  CutOutputs Outputs() const override { return kernel_.Outputs(); }
  bool CutsPosesTogether(const CutMode& mode) override { return kernel_.CutsPosesTogether(mode); }
  void CutPoses(std::span<const PoseToCut> poses, const CutMode& mode,
                std::span<double> removed) override {
    Batches.push_back(poses.size());
    kernel_.CutPoses(poses, mode, removed);
  }
  bool CutsPoseAlone(const Vec3& tip, const Vec3& axis) override {
    return kernel_.CutsPoseAlone(tip, axis);
  }
  void StartAfresh() override { kernel_.StartAfresh(); }
  void EndRun() override { kernel_.EndRun(); }
  size_t PosesTogetherAtMost() const override { return kernel_.PosesTogetherAtMost(); }

 private:
  CuttingSeam& kernel_;
};

// Where the run loop lets them wait, the steps of consecutive plain moves
// cut in one mode are cut together, on 8 threads; a move that jumps, a move
// in another mode, a G code the run acts on, a move whose cutting load is
// checked, the run's end (and, at the most, the seam's batch of steps) cut those gathered
// first. The trace, the model with the
// line of every move that cut it, and the run's flags, volume and status are
// those of the steps cut one by one on one thread.
TEST(MoveSteps, StepsOfConsecutiveMovesWaitForEachOtherAndLeaveWhatOneThreadLeaves) {
  struct Case {
    std::string Name;
    std::string Program;
    std::vector<size_t> Batches;
    // The shipped tool's cutting-load limit kept: its moves' steps are
    // checked at the move's end, so none waits.
    bool LoadLimit = false;
    // A holder that cuts (ARBOR CHECK YES), 5 above the tip.
    bool Holder = false;
  };
  // D10 at Z-1 from X5 Y50 over the stock (program X and Y 0 to 100): 10 steps per 5 mm move at pitch 0.5.
  const std::string start = "G90 G54 G00 X5. Y50. Z10.\nG01 Z-1. F500\n";
  const Case cases[] = {
      {"moves", start + "X10.\nX15.\nY55.\nX20. Y60.\n", {22 + 10 + 10 + 10 + 15}},
      // Rapids are not stepped here: the rapid jumps.
      {"a rapid between",
       start + "X10.\nX15.\nG00 X20.\nG01 X25.\nX30.\n",
       {22 + 10 + 10, 10 + 10}},
      {"a coordinate block between", start + "X10.\nG17 X15.\nX20.\n", {22 + 10, 10 + 10}},
      // An arc is cut in a mode of its own.
      {"an arc between", start + "X10.\nG02 X20. R5.\nG01 X25.\n", {22 + 10, 32, 10}},
      // 24 moves of 180 steps, 23 of 2; the D10's reach is 10 cells of the
      // grid: 4096 * 8^2 / 10^2 steps at a time.
      {"a long run of moves", start + LongRunOfMoves(24), {2621, 22 + 24 * 180 + 23 * 2 - 2621}},
      {"a load limit", start + "X10.\nX15.\n", {22, 10, 10}, true},
      // The holder misses the stock down to Z-4.75 (its pass booked without
      // its lines); at Z-5 it touches the top: that step is cut on its own,
      // its hit raised, and the run stops there.
      {"a holder", start + "X10.\nX15. Z-3.\nX20. Z-6.\nX25.\n", {22 + 10 + 11 + 7}, false, true},
  };
  for (const Case& c : cases) {
    std::string traces[2];
    std::unique_ptr<StepRun> runs[2];
    std::vector<size_t> batches;
    for (int k = 0; k < 2; ++k) {
      runs[k] = std::make_unique<StepRun>(0.5);
      StepRun& run = *runs[k];
      run.S.Defs.Checks.ArborCheck = c.Holder ? 3 : 0;
      run.S.Defs.Tools.Layout = ToolLayout{};
      if (!c.LoadLimit) run.S.Defs.Tools.Limits.clear();
      std::unique_ptr<BatchCounting> counting;
      run.Started = [&](RunPass& pass) {
        pass.Cut.Threads = k == 0 ? 1 : 8;
        pass.Cut.ParallelMinColumns = 0;
        pass.Gathered.MayWait = k == 1;
        if (c.Holder) {
          // A holder of radius 10 on a straight shank.
          run.S.Records.Tool().Shank.Kind = std::min(run.S.Records.Tool().Shank.Kind, 1);
          run.S.Records.Tool().Shank.ProtrusionLength = 5;
          run.S.Records.Tool().Arbor = {1, kArborPairs, 1, {20}, {30}, {}};
        }
        counting = std::make_unique<BatchCounting>(pass.Kernel);
        pass.Cutter = counting.get();
      };
      run.Program(c.Program);
      // As the run loop's end does.
      EXPECT_TRUE(CutWaitingSteps(run.S.Records.Pass()->Step)) << c.Name;
      traces[k] = run.Trace;
      if (k == 1) batches = counting->Batches;
      run.S.Records.Pass()->Cutter = &run.S.Records.Pass()->Kernel;
    }
    EXPECT_EQ(batches, c.Batches) << c.Name;
    EXPECT_EQ(traces[0], traces[1]) << c.Name;
    EXPECT_EQ(runs[0]->Ends, runs[1]->Ends) << c.Name;
    EXPECT_EQ(runs[0]->S.Records.Run().Hits.ArborHitFlag,
              runs[1]->S.Records.Run().Hits.ArborHitFlag)
        << c.Name;
    if (c.Holder) {
      EXPECT_EQ(runs[1]->Ends.back(), MoveEnd::kStopHit) << c.Name;
    }
    const Session& a = runs[0]->S;
    const Session& b = runs[1]->S;
    testing::ExpectSameModel(a.Records.Work().Workpiece(), b.Records.Work().Workpiece(), c.Name);
    EXPECT_EQ(a.Records.Run().ProcessCutFlags, b.Records.Run().ProcessCutFlags) << c.Name;
    EXPECT_EQ(a.Records.Run().MoveCutFlag, b.Records.Run().MoveCutFlag) << c.Name;
    EXPECT_EQ(a.Records.Run().CutFaceFlags, b.Records.Run().CutFaceFlags) << c.Name;
    EXPECT_EQ(a.Records.Run().CutFaceAttributes, b.Records.Run().CutFaceAttributes) << c.Name;
    EXPECT_EQ(a.Records.Run().PoseRemovedVolume, b.Records.Run().PoseRemovedVolume) << c.Name;
    EXPECT_EQ(a.Control.StepStatus.load(), b.Control.StepStatus.load()) << c.Name;
  }
}

// The kernel, its steps kept apart: each cut alone after its own checks.
class StepsApart : public BatchCounting {
 public:
  using BatchCounting::BatchCounting;
  bool CutsPosesTogether(const CutMode&) override { return false; }
};

// Feed moves beside the stock on the shipped machine, whose settings stop
// the run where the tool, the holder or the head meets the vice: cut
// together (their structure checks skipped over a move whose swept boxes
// meet nothing) and cut one step at a time, they stop at the same step with
// the same hits, trace and model. The vice reaches 25 past the stock on
// each side, up to 30 below its top.
TEST(MoveSteps, MovesCheckedOverTheirSweepStopWhereTheirStepsStop) {
  struct Case {
    std::string Name;
    std::string Program;
    MoveEnd End;
  };
  const std::string beside = "G90 G54 G00 X-12. Y50. Z10.\nG01 Z-20. F500\n";
  const Case cases[] = {
      {"clear beside the vice's top", beside + "Y20.\nY80.\nX-14. Y50.\n", MoveEnd::kNone},
      {"down into the vice", beside + "Z-40.\n", MoveEnd::kStopHit},
      {"diagonal into the vice", beside + "X-30. Y20. Z-34.\n", MoveEnd::kStopHit},
      {"grazing the vice's top", beside + "Z-29.5\nY20.\nZ-30.5\nY50.\n", MoveEnd::kStopHit},
      {"an arc down into the vice", beside + "G02 X-12. Y30. Z-36. R10.\n", MoveEnd::kStopHit},
  };
  for (const Case& c : cases) {
    std::string traces[2];
    std::unique_ptr<StepRun> runs[2];
    for (int k = 0; k < 2; ++k) {
      runs[k] = std::make_unique<StepRun>(0.5);
      StepRun& run = *runs[k];
      run.S.Defs.Tools.Layout = ToolLayout{};
      run.S.Defs.Tools.Limits.clear();
      std::unique_ptr<BatchCounting> cutter;
      run.Started = [&](RunPass& pass) {
        cutter = k == 0 ? std::make_unique<StepsApart>(pass.Kernel)
                        : std::make_unique<BatchCounting>(pass.Kernel);
        pass.Cutter = cutter.get();
      };
      run.Program(c.Program);
      EXPECT_TRUE(CutWaitingSteps(run.S.Records.Pass()->Step)) << c.Name;
      traces[k] = run.Trace;
      if (k == 1) {
        EXPECT_FALSE(cutter->Batches.empty()) << c.Name;
      }
      run.S.Records.Pass()->Cutter = &run.S.Records.Pass()->Kernel;
    }
    EXPECT_EQ(runs[1]->Ends.back(), c.End) << c.Name;
    EXPECT_EQ(traces[0], traces[1]) << c.Name;
    EXPECT_EQ(runs[0]->Ends, runs[1]->Ends) << c.Name;
    const Session& a = runs[0]->S;
    const Session& b = runs[1]->S;
    EXPECT_EQ(a.Records.Run().Hits.Pairs, b.Records.Run().Hits.Pairs) << c.Name;
    EXPECT_EQ(a.Records.Nc().Position.ToolTip, b.Records.Nc().Position.ToolTip) << c.Name;
    testing::ExpectSameModel(a.Records.Work().Workpiece(), b.Records.Work().Workpiece(), c.Name);
  }
}

TEST(MoveSteps, AbortEndsTheMoveAtTheNextStep) {
  StepRun run(1.0);
  run.S.RunView.Window = 1;
  run.S.Defs.Settings.SkipView = 1;
  run.S.Control.CuttingMode.store(kCuttingReal);
  run.Run.Host.OnSleep = [&](int32_t) { run.S.Control.Abort.store(1); };
  run.Program("G90 G54 G00 X0 Y0 Z10.\nG01 X12. F500\n");
  EXPECT_EQ(run.Ends.back(), MoveEnd::kAbort);
  EXPECT_EQ(std::count(run.Trace.begin(), run.Trace.end(), '\n'), 1);
}

}  // namespace
}  // namespace vestan

namespace vestan {
namespace {

// The table machine under a controller of another dialect (the shipped
// controller's offsets: G54 at -50, -50, 110).
struct DialectRun : TableRun {
  DialectRun(double movePitch, const char* controller)
      : TableRun(movePitch, std::string(VESTAN_FIXTURES_DIR) + "/definitions/" + controller) {}
};

// The hand-worked plane of the table machine: turned -90 degrees about X,
// its tool axis is work +Y. A alone points the tool there: A-90 shows the
// tool, seen from the table, along (0, -sin A, cos A) = (0, 1, 0); C stays
// 0 (A+90 C180 lies beyond A's stroke of -120 to 30). G54 X0 Y0 Z50 puts
// the tip at X-50 Y-50 Z160 with the rotaries at 0, 340 above the table
// centre (0, 0, -180); A-90 carries that point to Y340 Z-130 (the tool's
// own length is 0), which is work X0 Y390 Z-240 and, in the plane, X0
// Y240 Z390.
constexpr const char* kToTiltedPlaneStart = "G90 G54 G00 X0 Y0 Z50. A0 C0\n";
constexpr const char* kToTiltedPlaneStartHeidenhain = "L X+0 Y+0 Z+50 A+0 C+0 FMAX\n";

// The tip of machine X, with the table machine's Y-50 Z160, turned by A.
Vec3 TableTip(double x, double a) {
  const double r = a * std::numbers::pi / 180.0;
  return {x, -50 * std::cos(r) - 340 * std::sin(r), -50 * std::sin(r) + 340 * std::cos(r) - 180};
}

// SIEMENS: G68.2 takes the rotary ends to the plane's solution with the
// rotary move flagged pending. Its X, Y, Z words make it a move, from where
// the tool stands in the plane to there: the table turns to A-90 in n
// steps, the tool cut where the turning table has it (the tip of machine
// X-50, A = -90 i/n). X10 then runs in the plane at A-90.
TEST(SpecialBlocks, SiemensPlaneSetsTheRotaryEndsAndThePendingFlag) {
  DialectRun run(2.5, "siemens.ctl");
  run.S.Defs.Settings.IgnoreG00 = 0;
  run.Program(std::string(kToTiltedPlaneStart) +
              "G01 F500\nG68.2 X0 Y0 Z0 I0 J-90. K0\nX10.\n");
  // The rapid to the start (its steps StepStatus 0), the turn, the four
  // steps of X10.
  const std::string& trace = run.Trace;
  std::string tail;
  for (const double x : {-47.5, -45.0, -42.5, -40.0})
    tail += TipPose({x, 340, -130}, {0, 1, 0}, kStepFeed);
  ASSERT_GE(trace.size(), tail.size());
  EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail);
  // The feed steps: those of the turn and the four.
  int64_t n = -4;
  for (size_t at = trace.find(" 2\n"); at != std::string::npos; at = trace.find(" 2\n", at + 1))
    ++n;
  ASSERT_GT(n, 1);
  std::string turn;
  for (int64_t i = 1; i <= n; ++i) {
    const double a = -90.0 * static_cast<double>(i) / static_cast<double>(n);
    const double r = a * std::numbers::pi / 180.0;
    turn += TipPose(TableTip(-50, a), {0, -std::sin(r), std::cos(r)}, kStepFeed);
  }
  EXPECT_EQ(trace.substr(trace.size() - tail.size() - turn.size(), turn.size()), turn);
  const NcContext& nc = run.S.Records.Nc();
  EXPECT_EQ(nc.Modal.TiltedPlane.RotarySolution, (RotaryAngles{-90, 0}));
  EXPECT_EQ(nc.Modal.TiltedPlane.RotaryProgrammedDirectly, 1);
  for (size_t a = 0; a < 5; ++a)
    EXPECT_NEAR(nc.Move.End[a], (AxisPosition{10, 240, 390, -90, 0})[a], 1e-9) << a;
  EXPECT_NEAR(nc.Position.MachinePosition[3], -90, 1e-9);
}

// HEIDENHAIN: PLANE SPATIAL leaves the rotary axes where they stand; the
// next move turns the ones it does not name to the plane's solution, the
// tool cut where the turning table has it at every step (A = -90 i/n, the
// tip of machine X -50 + 10 i/n). Standing there, a move that names no
// rotary axis clears the pending flag and runs in the plane; one that names
// C keeps it and turns C as programmed, A staying at the solution.
TEST(SpecialBlocks, HeidenhainPlaneTurnsTheRotariesWithTheNextMove) {
  const std::string plane = std::string(kToTiltedPlaneStartHeidenhain) +
                            "PLANE SPATIAL SPA-90 SPB+0 SPC+0\nL X+10 F500\n";
  {
    DialectRun run(2.5, "heidenhain.ctl");
    run.Program(plane);
    const int64_t n = run.S.Records.Pass()->Steps.Steps;
    ASSERT_GT(n, 4);
    std::string expected;
    for (int64_t i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(n);
      const double a = -90 * t, r = a * std::numbers::pi / 180.0;
      expected += TipPose(TableTip(-50 + 10 * t, a), {0, -std::sin(r), std::cos(r)}, kStepFeed);
    }
    EXPECT_EQ(run.Trace, expected);
    const NcContext& nc = run.S.Records.Nc();
    EXPECT_EQ(nc.Modal.TiltedPlane.RotarySolution, (RotaryAngles{-90, 0}));
    EXPECT_EQ(nc.Modal.TiltedPlane.RotaryProgrammedDirectly, 1);
    for (size_t a = 0; a < 5; ++a)
      EXPECT_NEAR(nc.Move.End[a], (AxisPosition{10, 240, 390, -90, 0})[a], 1e-9) << a;
  }
  struct Case {
    const char* Block;
    int32_t Pending;
    double C;
  };
  for (const Case& c : {Case{"L X+20 F500\n", 0, 0.0}, Case{"L X+20 C+10. F500\n", 1, 10.0}}) {
    DialectRun run(2.5, "heidenhain.ctl");
    run.Program(plane + c.Block);
    const NcContext& nc = run.S.Records.Nc();
    EXPECT_EQ(nc.Modal.TiltedPlane.RotaryProgrammedDirectly, c.Pending) << c.Block;
    EXPECT_NEAR(nc.Position.MachinePosition[3], -90, 1e-9) << c.Block;
    EXPECT_NEAR(nc.Position.MachinePosition[4], c.C, 1e-9) << c.Block;
    if (c.Pending == 0) {
      // Four steps of 2.5 along plane X, which is work X.
      const std::string& trace = run.Trace;
      std::string expected;
      for (const double x : {-37.5, -35.0, -32.5, -30.0})
        expected += TipPose({x, 340, -130}, {0, 1, 0}, kStepFeed);
      ASSERT_GE(trace.size(), expected.size());
      EXPECT_EQ(trace.substr(trace.size() - expected.size()), expected);
    }
  }
}

// The whole run in each dialect: the program read, driven and cut by the
// simulation thread ends with the tool where the hand-worked plane puts it.
TEST(SpecialBlocks, ARunInEachDialectEndsInTheTiltedPlane) {
  struct Case {
    const char* Controller;
    std::string Program;
  };
  const std::vector<Case> cases = {
      {"siemens.ctl",
       std::string(kToTiltedPlaneStart) + "G68.2 X0 Y0 Z0 I0 J-90. K0\nG01 X20. F500\n"},
      {"heidenhain.ctl", std::string(kToTiltedPlaneStartHeidenhain) +
                             "PLANE SPATIAL SPA-90 SPB+0 SPC+0\nL X+10 F500\nL X+20 F500\n"},
  };
  for (const Case& c : cases) {
    DialectRun run(2.5, c.Controller);
    run.S.Control.CuttingMode.store(kCuttingShowResult);
    run.S.Defs.Paths.NcProgram = run.Run.Folder.Write("plane.nc", "%\n" + c.Program + "M30\n%\n");
    EXPECT_EQ(SimulationThreadProc(run.S), 0) << c.Controller;
    const MachinePositionState& position = run.S.Records.Nc().Position;
    EXPECT_EQ(run.S.Records.Nc().Modal.AlarmCode, kAlarmNone) << c.Controller;
    EXPECT_EQ(TipPose(position.ToolTip, position.ToolAxis, 0),
              TipPose({-30, 340, -130}, {0, 1, 0}, 0))
        << c.Controller;
    EXPECT_NEAR(position.MachinePosition[3], -90, 1e-9) << c.Controller;
  }
}

// G254 makes the plane of the rotary axes as they stand: its tool axis is
// where they point the tool, so no dialect turns them. At A-30 the tool is
// seen from the table along (0, 0.5, 0.866); the plane's Y axis is (0,
// 0.866, -0.5), its X axis work X. The tip of G54 X0 Y0 Z50 (machine X-50
// Y-50 Z160 at A0) turns with the table to X-50 Y126.699 Z139.449, and X10
// in the plane then moves it 10 along work X in four steps of 2.5.
TEST(SpecialBlocks, G254KeepsTheRotaryAxesWhereTheyStandInEveryDialect) {
  struct Case {
    const char* Controller;  // none: the shipped one
    const char* Program;
  };
  const std::vector<Case> cases = {
      {nullptr, "G90 G54 G00 X0 Y0 Z50. A-30. C0\nG254\nG01 X10. F500\n"},
      {"siemens.ctl", "G90 G54 G00 X0 Y0 Z50. A-30. C0\nG254\nG01 X10. F500\n"},
      {"heidenhain.ctl", "L X+0 Y+0 Z+50 A-30. C+0 FMAX\nG254\nL X+10 F500\n"},
  };
  const double c = std::sqrt(3.0) / 2.0;
  const Vec3 tip = TableTip(-50, -30);
  ASSERT_NEAR(tip[1], 126.69873, 1e-5);
  ASSERT_NEAR(tip[2], 139.44864, 1e-5);
  std::string expected;
  for (const double x : {-47.5, -45.0, -42.5, -40.0})
    expected += TipPose({x, tip[1], tip[2]}, {0, 0.5, c}, kStepFeed);
  for (const Case& k : cases) {
    std::unique_ptr<StepRun> run;
    if (k.Controller == nullptr)
      run = std::make_unique<TableRun>(2.5);
    else
      run = std::make_unique<DialectRun>(2.5, k.Controller);
    run->Program(k.Program);
    const char* what = k.Controller == nullptr ? "hanuc.ctl" : k.Controller;
    EXPECT_EQ(run->Trace, expected) << what;
    const MachinePositionState& position = run->S.Records.Nc().Position;
    EXPECT_NEAR(position.MachinePosition[3], -30, 1e-9) << what;
    EXPECT_NEAR(position.MachinePosition[4], 0, 1e-9) << what;
  }
}

// The work-offset shift in force (state 1): the block after a move to
// X10 Y10 Z10 of G54, by its code and the shift amount. Taking the position
// afresh makes the program position the machine position less G54 in all
// five axes; a block that is skipped is not cut.
TEST(SpecialBlocks, TheWorkOffsetShiftSkipsBlocksAndTakesThePositionFromTheMachine) {
  struct Case {
    const char* What;
    int32_t Code;
    double Amount;
    int32_t PlaneState;
    int32_t ShiftState;
    bool Goes;            // the block goes on to be cut
    bool Retaken;         // the program position taken from the machine
    int32_t StateAfter;
    double AmountAfter;
  };
  const std::vector<Case> cases = {
      {"G354 takes the position", 354, 0.0, 0, 1, false, true, 0, 0.0},
      {"a shifted block takes it and is skipped", 1, 5.0, 0, 1, false, true, 1, 5.0},
      {"without an amount only skipped", 1, 0.0, 0, 1, false, false, 1, 0.0},
      {"a tilted plane skips and clears the amount", 1, 5.0, 1, 1, false, false, 1, 0.0},
      {"G255 ends the shift", 255, 5.0, 0, 1, false, false, 0, 5.0},
      {"state 2 is cleared and the block goes on", 1, 5.0, 0, 2, true, false, 0, 5.0},
  };
  for (const Case& c : cases) {
    StepRun run(2.0);
    run.Program("G90 G54 G00 X10. Y10. Z10.\n");
    NcContext& nc = run.S.Records.Nc();
    const AxisPosition before = nc.Position.ProgramPosition;
    nc.Modal.LastGCode = c.Code;
    nc.Move.MotionMode = kMotionLinear;
    nc.Modal.Interp.AnyAxisGiven = 1;
    nc.Modal.Interp.WorkOffsetShiftState = c.ShiftState;
    nc.Modal.Interp.WorkOffsetShiftAmount = c.Amount;
    nc.Modal.TiltedPlane.State = c.PlaneState;
    nc.Move.Start = before;
    nc.Move.End = before;
    nc.Move.End[0] = 20;
    RecordMove(nc, run.S.Records.Pass()->Nc.Driver);
    EXPECT_EQ(HandleSpecialBlock(run.S.Records.Pass()->Nc.Context.Move, run.S.Records.Pass()->Step),
              c.Goes)
        << c.What;
    EXPECT_EQ(nc.Modal.Interp.WorkOffsetShiftState, c.StateAfter) << c.What;
    EXPECT_EQ(nc.Modal.Interp.WorkOffsetShiftAmount, c.AmountAfter) << c.What;
    if (c.Retaken) {
      const WorkOffsetValues& g54 = run.S.Memory.Offsets.ActiveWorkOffset;
      AxisPosition at{};
      for (size_t a = 0; a < 5; ++a) at[a] = nc.Position.MachinePosition[a] - g54[a];
      EXPECT_EQ(nc.Position.ProgramPosition, at) << c.What;
      EXPECT_EQ(nc.Move.Start, at) << c.What;
      EXPECT_EQ(nc.Move.End, at) << c.What;
      EXPECT_EQ(nc.BlockEnd.Current, at) << c.What;
      EXPECT_EQ(nc.Move.Centre, (Vec3{at[0], at[1], at[2]})) << c.What;
    } else if (!c.Goes) {
      EXPECT_EQ(nc.Position.ProgramPosition, before) << c.What;
    }
  }
}

}  // namespace
}  // namespace vestan
