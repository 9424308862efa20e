// The NC data check: the trapezoidal time model against hand-worked values,
// the feed segments merged and split, and whole programs checked through
// the session (extents, lengths, times, codes, processes).
#include "simulation/nc_data_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "nc/nc_modal_operations.h"
#include "simulation/interference_messages.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_runs.h"
#include "simulation/session_tools.h"
#include "support/session_records.h"

namespace vestan {
namespace {

TEST(NcDataCheck, AccelMoveTimeByHand) {
  struct Case {
    const char* Name;
    double L, vs, vmax, ve, acc, Time;
  };
  const double a = 9800.0;
  // Too short for the full speed: the peak of sqrt(50 + a * 0.01 + 50).
  const double vp = std::sqrt(50.0 + a * 0.01 + 50.0);
  const Case cases[] = {
      {"cruise, zero speeds count as 10", 100, 0, 100, 0, 1,
       (100 - 2 * (10 + 100) * 0.5 * (90 / a)) / 100 + 2 * 90 / a},
      {"no length, no time", 0, 10, 100, 10, 1, 0.0},
      {"peak speed", 0.01, 10, 100, 10, 1, 2 * (vp - 10) / a},
      {"no acceleration: full speed", 50, 0, 100, 0, 0, 0.5},
      {"negative acceleration: full speed", 50, 0, 100, 0, -1, 0.5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ComputeAccelMoveTime(c.L, c.vs, c.vmax, c.ve, c.acc), c.Time, 1e-12) << c.Name;
  EXPECT_NEAR(ComputeAccelMoveTime(100, 0, 100, 0, 1), 1.00827, 1e-5);
}

// Corners are judged without an arc cosine where their cosine is safely
// within or beyond the smooth angle: every judgement must be the arc
// cosine's, also a few units in the last place around the bounds and the
// angle itself.
TEST(NcDataCheck, SmoothAngleJudgedAsByTheArcCosine) {
  std::mt19937_64 random(61);
  std::vector<double> angles{2.0, 0.5, 0.0, 0.01, 0.0100011, 45.0, 90.0, 179.98, 179.99, 180.0,
                             static_cast<double>(1.7f)};
  for (int i = 0; i < 40; ++i) angles.push_back(std::uniform_real_distribution<double>(0, 180)(random));
  for (const double angle : angles) {
    TimeModel model;
    SetSmoothAngle(model, angle);
    EXPECT_EQ(model.SmoothAngle, angle);
    std::vector<double> cosines{1.0, -1.0, 0.0, std::numeric_limits<double>::quiet_NaN()};
    for (const double centre : {model.CosWithin, model.CosBeyond,
                                std::cos(angle * std::numbers::pi / 180.0)}) {
      double c = centre;
      for (int k = 0; k < 40; ++k) c = std::nextafter(c, -2.0);
      for (int k = 0; k < 80; ++k, c = std::nextafter(c, 2.0)) cosines.push_back(c);
    }
    for (int i = 0; i < 200; ++i)
      cosines.push_back(std::uniform_real_distribution<double>(-1.0, 1.0)(random));
    for (const double c : cosines)
      ASSERT_EQ(WithinSmoothAngle(model, c), std::acos(c) * 180.0 / std::numbers::pi <= angle)
          << "angle " << angle << " cosine " << c;
  }
  // A smooth angle set directly, past the bounds, is judged by the arc cosine.
  TimeModel model;
  SetSmoothAngle(model, 10.0);
  model.SmoothAngle = 1.0;
  EXPECT_FALSE(WithinSmoothAngle(model, std::cos(5.0 * std::numbers::pi / 180.0)));
}

// Feed moves booked by segments: straight runs at one feed are one segment,
// corners and feed changes split them.
TEST(NcDataCheck, FeedSegmentsMergeAndSplit) {
  TimeModel model;
  model.RapidFeedLimit = 5000.0;
  model.CuttingAcceleration = {0.3, 0.3, 0.3};
  const auto time = [&](double L, double f0, double f, double f1) {
    return ComputeAccelMoveTime(L, f0 / 60, f / 60, f1 / 60, 0.3);
  };
  struct Move {
    Vec3 From, To;
    double Feed;
  };
  struct Case {
    const char* Name;
    std::vector<Move> Moves;
    double FeedTime;
  };
  const Case cases[] = {
      {"collinear at one feed: one segment", {{{0, 0, 0}, {10, 0, 0}, 1000}, {{10, 0, 0}, {30, 0, 0}, 1000}},
       time(30, 0, 1000, 0)},
      {"a right angle: two segments from and to rest",
       {{{0, 0, 0}, {10, 0, 0}, 1000}, {{10, 0, 0}, {10, 20, 0}, 1000}},
       time(10, 0, 1000, 0) + time(20, 0, 1000, 0)},
      {"feed drop joins at the lower feed",
       {{{0, 0, 0}, {10, 0, 0}, 1000}, {{10, 0, 0}, {30, 0, 0}, 500}},
       time(10, 0, 1000, 500) + time(20, 500, 500, 0)},
  };
  for (const Case& c : cases) {
    NcCheckResults r;
    for (const Move& m : c.Moves) {
      const Vec3 d{m.To[0] - m.From[0], m.To[1] - m.From[1], m.To[2] - m.From[2]};
      ComputeMoveTime(r, model, kMotionLinear, VectorLength(d), m.Feed, m.From, m.To, d);
    }
    FlushMoveTime(r, model);
    EXPECT_NEAR(r.FeedTime, c.FeedTime, 1e-12) << c.Name;
    EXPECT_NEAR(r.FeedLength, 30.0, 1e-12) << c.Name;
    EXPECT_EQ(r.CuttingFeedTime, r.FeedTime) << c.Name;
    EXPECT_EQ(r.Pending.Length, 0.0) << c.Name;
  }
}

struct CheckRun {
  testing::FolderSession Run;
  Session& S = Run.S;
  SessionPorts Ports{S};
  NcCheckResults R;
  CheckRun() {
    testing::ReadShippedDefinitions(S, Run.Folder.Path());
    S.Defs.Checks.RapidFeedrate = 5000.0;
  }
  int32_t Check(const std::string& text, int32_t mode = kCheckData) {
    S.Defs.Paths.NcProgram = Run.Folder.Write("c.nc", text);
    return CheckNcData(Ports.DetachedPass, mode, R);
  }
};

TEST(NcDataCheck, EmptyProgramLeavesTheSentinels) {
  CheckRun c;
  EXPECT_EQ(c.Check("%\nM30\n%\n"), kCheckDone);
  for (const CheckExtents* e : {&c.R.Work, &c.R.Machine, &c.R.CuttingWork, &c.R.CuttingMachine})
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(e->Min[i], 9999999.0);
      EXPECT_EQ(e->Max[i], -9999999.0);
    }
  EXPECT_EQ(c.R.MinFeed, 9999999.0);
  EXPECT_EQ(c.R.MaxFeed, -9999999.0);
  EXPECT_EQ(c.R.FeedTime, 0.0);
}

TEST(NcDataCheck, ProgramThatCannotBeOpenedIsNoCleanCheck) {
  CheckRun c;
  c.S.Defs.Paths.NcProgram = c.Run.Folder.Path() + "/none.nc";
  EXPECT_EQ(CheckNcData(c.Ports.DetachedPass, kCheckData, c.R), kCheckNotOpened);
  EXPECT_EQ(c.R.ProgramRead, 0);
  ASSERT_FALSE(c.Run.Host.Messages.empty());
  EXPECT_NE(c.Run.Host.Messages.back().Text.find("none.nc"), std::string::npos);
}

// The slot program: a rapid approach, a plunge and a cut along X at F500,
// a change to tool 2 (by the machine's change route, up at Z40 in work
// coordinates) and a cut along Y. G54 is at (-50, -50, 110); tool lengths
// put the tip at the programmed point.
// Bad blocks end the check at their own line (in a subprogram, its line
// there), and the message names it; read ahead under compensation the bad
// block is still the one blamed. The shipped controller checks F0.
TEST(NcDataCheck, BadBlocksAreAlarmsAtTheirLine) {
  struct Case {
    std::string Block;
    int32_t Alarm;
    std::string Logged;
  };
  const std::string prologue = "%\nG90 G54 G17 G21\nT1 M6\nG43 H1 G00 X0 Y0 Z10.\nG01 Z-1. F300\n";
  const Case cases[] = {
      {"G01 X50. F", kAlarmNoNumber, "(6) - No number after the address \"F\" (line 6)"},
      {"QQQ", kAlarmNoWord, "(6) - \"QQQ\" is no NC word (line 6)"},
      {"XYZ", kAlarmNoWord, "(6) - \"XYZ\" is no NC word (line 6)"},
      {"G01 X1e999", kAlarmNumberRange, "(6) - Number out of range: \"X1e999\" (line 6)"},
      {"G01 X50. F0", kAlarmZeroFeed, "(6) - Zero Feedrate!"},
      {"G77 X1.", kAlarmUnknownGCode, "(6) - Unknown G code \"G77\" (line 6)"},
      {"T99 M6", kAlarmUndefinedTool, "(6) - The tool table does not define \"T99\" (line 6)"},
      {"G41 D99", kAlarmOffsetNumber, "(6) - The offset memory holds no \"D99\" (line 6)"},
      // Never skipped: a lower-case address, a decimal suffix no G code has,
      // a character no word of the dialect holds.
      {"g01 x5. y5.", kAlarmLowerCase, "(6) - Lower-case address \"g01\" (line 6)"},
      {"G01 X5. y5.", kAlarmLowerCase, "(6) - Lower-case address \"y5.\" (line 6)"},
      {"G07.7", kAlarmUnknownGCode, "(6) - Unknown G code \"G07.7\" (line 6)"},
      {"G99.9 G81 Z-1. R1.", kAlarmUnknownGCode, "(6) - Unknown G code \"G99.9\" (line 6)"},
      {"G43.45 H1", kAlarmUnknownGCode, "(6) - Unknown G code \"G43.45\" (line 6)"},
      {"&5", kAlarmNoNcCharacter, "(6) - \"&\" is no NC character (line 6)"},
      {"G01 X5. @", kAlarmNoNcCharacter, "(6) - \"@\" is no NC character (line 6)"},
  };
  for (const Case& c : cases) {
    CheckRun check;
    check.S.App.EnglishMode = 1;
    ASSERT_EQ(check.Check(prologue + c.Block + "\nG00 Z10.\nM30\n%\n"), kCheckDone) << c.Block;
    const NcModalState& modal = check.S.Records.Nc().Modal;
    EXPECT_EQ(modal.AlarmCode, c.Alarm) << c.Block;
    EXPECT_EQ(modal.AlarmPlace.Line, 6) << c.Block;
    RunMessageFacts facts;
    ShowInterferenceMessage(MessageLinksOf(check.S.Shell, check.S.Records, check.S.Defs,
                                           check.S.App, check.S.Control, facts),
                            1, check.S.Defs.Paths.NcProgram, 100 + modal.AlarmCode);
    EXPECT_EQ(check.Run.Host.Texts(RecordingHost::Call::kLog).back(), c.Logged) << c.Block;
  }

  // Read ahead by compensation, in a subprogram held in memory.
  CheckRun ahead;
  ahead.S.App.EnglishMode = 1;
  std::string ctl = testing::ScratchFolder::Read(ahead.S.Defs.Paths.Controller);
  ahead.S.Defs.Paths.Controller = ahead.Run.Folder.Write("memory.ctl", ctl + "RUN TYPE=MEMORY\n");
  ASSERT_EQ(ReadControllerInto(testing::DefinitionReadsOf(ahead.S)).State, kFileRead);
  ASSERT_EQ(ahead.Check(prologue + "M98 P100\nM30\nO0100\nG41 D1 G01 X10.\nY10.\nG78 X0\n"
                        "M99\n%\n"),
            kCheckDone);
  EXPECT_EQ(ahead.S.Records.Nc().Modal.AlarmCode, kAlarmUnknownGCode);
  EXPECT_EQ(ahead.S.Records.Nc().Modal.AlarmPlace.Line, 11);
  EXPECT_EQ(ahead.S.Records.Nc().Modal.AlarmPlace.Program, "O0100");
  RunMessageFacts facts;
  ShowInterferenceMessage(MessageLinksOf(ahead.S.Shell, ahead.S.Records, ahead.S.Defs, ahead.S.App,
                                         ahead.S.Control, facts),
                          1, ahead.S.Defs.Paths.NcProgram, 100 + kAlarmUnknownGCode);
  EXPECT_EQ(ahead.Run.Host.Texts(RecordingHost::Call::kLog).back(),
            "(11) - Unknown G code \"G78\" (line 11 of O0100)");
  ahead.S.App.EnglishMode = 0;
  ShowInterferenceMessage(MessageLinksOf(ahead.S.Shell, ahead.S.Records, ahead.S.Defs, ahead.S.App,
                                         ahead.S.Control, facts),
                          1, ahead.S.Defs.Paths.NcProgram, 100 + kAlarmUnknownGCode);
  EXPECT_EQ(ahead.Run.Host.Texts(RecordingHost::Call::kLog).back(),
            "(11) - 未定義のGコード\"G78\"(O0100の11行目)");
}

// A subprogram found neither after the main program in its file nor as a
// file of its own refuses the program at the call, naming both; a program
// after M30 in the same file is found, held in memory or not.
TEST(NcDataCheck, MissingSubprogramsRefuseTheProgramAtTheCall) {
  struct Case {
    std::string Call;
    std::string Name;
  };
  const Case cases[] = {
      {"M98 P9999", "O9999"}, {"M198 P12", "O0012"}, {"M98 <SUBX.NC>", "SUBX.NC"}};
  for (const Case& k : cases) {
    CheckRun c;
    c.S.App.EnglishMode = 1;
    ASSERT_EQ(c.Check("%\nG90 G54 G00 X0 Y0 Z10.\n" + k.Call +
                      "\nG01 Z-1. F300\nM30\nO2100\nG01 X5. F300\nM99\n%\n"),
              kCheckDone);
    const NcModalState& modal = c.S.Records.Nc().Modal;
    EXPECT_EQ(modal.AlarmCode, kAlarmSubprogramMissing) << k.Call;
    EXPECT_EQ(modal.AlarmPlace.Line, 3) << k.Call;
    RunMessageFacts facts;
    ShowInterferenceMessage(
        MessageLinksOf(c.S.Shell, c.S.Records, c.S.Defs, c.S.App, c.S.Control, facts), 1,
        c.S.Defs.Paths.NcProgram, 100 + modal.AlarmCode);
    EXPECT_EQ(c.Run.Host.Texts(RecordingHost::Call::kLog).back(),
              "(3) - " + c.S.Defs.Paths.NcProgram + ":3: subprogram " + k.Name + " not found")
        << k.Call;
  }
  // Found after M30: its feed move is checked, and the program ends at M30.
  CheckRun found;
  ASSERT_EQ(found.Check("%\nG90 G54 G00 X0 Y0 Z10.\nM98 P2100\nM30\nO2100\nG01 X5. F300\n"
                        "M99\n%\n"),
            kCheckDone);
  EXPECT_EQ(found.S.Records.Nc().Modal.AlarmCode, kAlarmNone);
  EXPECT_NEAR(found.R.FeedLength, 5.0, 1e-9);
}

// A new process starts at a tool change when the current one has time,
// rapid time included; only the rapids before the program's first change
// (the way to the change position, the machine's change route) are no
// process of the tool in the spindle: the tools of the processes, in order
// (the check starts with tool 1 in the spindle).
TEST(NcDataCheck, ProcessesStartAtEveryChangeAfterTime) {
  struct Case {
    const char* Name;
    std::string Body;
    std::vector<int32_t> Tools;
  };
  const Case cases[] = {
      {"changes before the first feed",
       "T2 M06\nG00 X10.\nT3 M06\nG00 X0\nT2 M06\nG01 X10. F500\n",
       {2, 3, 2}},
      {"a rapid of the tool in the spindle first", "G00 Z50.\nT2 M06\nG01 X10. F500\n", {2}},
      {"a feed of the tool in the spindle first", "G01 Z50. F500\nT2 M06\nG01 X10.\n", {1, 2}},
      {"a change before anything moves", "T2 M06\nG01 X10. F500\n", {2}},
      {"a change with nothing after it", "G01 X10. F500\nT2 M06\n", {1, 2}},
  };
  for (const Case& k : cases) {
    CheckRun c;
    ASSERT_EQ(c.Check("%\nG90 G54\n" + k.Body + "M30\n%\n"), kCheckDone) << k.Name;
    std::vector<int32_t> tools;
    for (int32_t i = 1; i <= c.R.ProcessCount; ++i) tools.push_back(c.R.Processes[i].Tool);
    EXPECT_EQ(tools, k.Tools) << k.Name;
  }
}

// A check after a run starts where the run started while the session
// stands where the run left it: the same results as a check before the run,
// not those of the run's last tool; once the session has moved on, from
// where it stands.
TEST(NcDataCheck, AfterARunTheCheckStartsWhereTheRunStarted) {
  CheckRun c;
  const std::string program =
      "%\nG90 G54 G00 X10. Y10. Z50.\nG01 Z-1. F500\nX40.\nT7 M6\nG00 X20.\nM30\n%\n";
  ASSERT_EQ(c.Check(program), kCheckDone);
  const NcCheckResults before = c.R;
  NcRunStart run;
  KeepRunStart(c.Ports.DetachedPass, run);
  // The run leaves tool 7 in the spindle.
  PutToolInSpindle(c.S.Records.Nc(), 7);
  ApplyToolChange(testing::CurrentToolOf(c.S), 7, c.S.Defs.Settings.Pitch.WorkPitch,
                  LengthBooking::kIntoMemory);
  KeepRunEnd(c.Ports.DetachedPass, run);
  NcCheckResults after;
  ASSERT_EQ(CheckNcDataAfterRun(c.Ports.DetachedPass, kCheckData, after, &run), kCheckDone);
  EXPECT_EQ(after.Processes[1].Tool, 1);
  EXPECT_EQ(after.RapidLength, before.RapidLength);
  EXPECT_EQ(after.Machine.Max, before.Machine.Max);
  EXPECT_EQ(after.ProcessCount, before.ProcessCount);
  // Without the run's start, or once the session moved: from tool 7.
  NcCheckResults plain;
  ASSERT_EQ(CheckNcDataAfterRun(c.Ports.DetachedPass, kCheckData, plain, nullptr), kCheckDone);
  EXPECT_EQ(plain.Processes[1].Tool, 7);
  c.S.Defs.Settings.ControlPoint[2] += 5.0;
  ASSERT_EQ(CheckNcDataAfterRun(c.Ports.DetachedPass, kCheckData, plain, &run), kCheckDone);
  EXPECT_EQ(plain.Processes[1].Tool, 7);
}

TEST(NcDataCheck, LengthsExtentsCodesAndProcesses) {
  CheckRun c;
  const std::string program =
      "%\n"
      "G90 G54 G00 X-10. Y50. Z10.\n"
      "G01 Z-5. F500\n"
      "X60.\n"
      "G00 Z10.\n"
      "T2 M6\n"
      "G00 X20. Y20. Z10.\n"
      "G01 Z-2. F300 D12 H2\n"
      "Y40.\n"
      "G00 Z10.\n"
      "M30\n"
      "%\n";
  ASSERT_EQ(c.Check(program), kCheckDone);
  const NcCheckResults& r = c.R;
  EXPECT_NEAR(r.FeedLength, 15 + 70 + 12 + 20, 1e-9);
  EXPECT_NEAR(r.CuttingFeedLength, r.FeedLength, 1e-9);
  EXPECT_EQ(r.MaxFeed, 500.0);
  EXPECT_EQ(r.MinFeed, 300.0);
  EXPECT_EQ(r.MaxCuttingFeed, 500.0);
  // Cutting extents in work coordinates: the feed moves' ends.
  EXPECT_NEAR(r.CuttingWork.Min[0], -10.0, 1e-9);
  EXPECT_NEAR(r.CuttingWork.Max[0], 60.0, 1e-9);
  EXPECT_NEAR(r.CuttingWork.Min[2], -5.0, 1e-9);
  EXPECT_NEAR(r.CuttingWork.Max[2], -2.0, 1e-9);
  // Their span takes the starts too: the plunges cut from Z10.
  EXPECT_NEAR(r.CuttingSpan.Max[2] - r.CuttingMachine.Max[2], 12.0, 1e-9);
  EXPECT_NEAR(r.CuttingSpan.Min[2], r.CuttingMachine.Min[2], 1e-9);
  EXPECT_NEAR(r.CuttingMachine.Min[0], -60.0, 1e-9);
  EXPECT_NEAR(r.Work.Min[2], -5.0, 1e-9);
  EXPECT_NEAR(r.Work.Max[2], 40.0, 1e-9);
  EXPECT_EQ(r.DCodes[12], 1);
  EXPECT_EQ(r.HCodes[2], 1);
  EXPECT_EQ(r.ToolCodes[1], 1);
  EXPECT_EQ(r.ToolCodes[2], 1);
  ASSERT_EQ(r.ProcessCount, 2);
  EXPECT_EQ(r.Processes[1].Tool, 1);
  EXPECT_EQ(r.Processes[2].Tool, 2);
  EXPECT_NEAR(r.Processes[1].Time + r.Processes[2].Time + c.S.Defs.Machine.ToolChangeTime,
              r.RapidTime + r.FeedTime, 1e-9);
  // The session's tool and position are as before.
  EXPECT_EQ(c.S.Records.Nc().Modal.Tools.CurrentToolNumber, 1);

  // Min-max: only the cutting extents.
  CheckRun m;
  ASSERT_EQ(m.Check(program, kCheckMinMax), kCheckDone);
  EXPECT_EQ(m.R.FeedLength, 0.0);
  EXPECT_EQ(m.R.Work.Max[2], -9999999.0);
  EXPECT_NEAR(m.R.CuttingWork.Max[0], 60.0, 1e-9);
}

// Under a coordinate rotation or a mirror image the check follows the tool
// where the block end turns it: a line's end and a NURBS curve's control
// points (a straight curve from X10 to X12, 2 long) turned by G68 R90 about
// the origin, or mirrored by G51.1 X0; the curve booked once, the block
// after it no curve again.
TEST(NcDataCheck, MovesAndCurvesWhereRotationAndMirrorTakeThem) {
  struct Case {
    const char* Name;
    const char* Start;
    const char* End;
    Vec3 CutMin, CutMax;
  };
  const Case cases[] = {
      {"rotation", "G68 X0 Y0 R90.", "G69", {0, 10, -1}, {0, 12, -1}},
      {"mirror", "G51.1 X0", "G50.1 X0", {-12, 0, -1}, {-10, 0, -1}},
  };
  for (const Case& k : cases) {
    CheckRun c;
    const std::string program = std::string("%\nG90 G54 G00 X0 Y0 Z10.\n") + k.Start +
                                "\nG01 X10. Y0 Z-1. F300\n"
                                "G6.2 P3 K0 X10. Y0 Z-1. R1. F500\n"
                                "K0 X10.5\nK0 X11.\nK1. X11.5\nK1. X12.\nK2.\nK2.\nK2.\n" +
                                k.End + "\nG00 Z10.\nM30\n%\n";
    ASSERT_EQ(c.Check(program), kCheckDone) << k.Name;
    const NcCheckResults& r = c.R;
    for (size_t a = 0; a < 3; ++a) {
      EXPECT_NEAR(r.CuttingWork.Min[a], k.CutMin[a], 1e-9) << k.Name << " axis " << a;
      EXPECT_NEAR(r.CuttingWork.Max[a], k.CutMax[a], 1e-9) << k.Name << " axis " << a;
      // G54 (-50, -50, 110) in machine coordinates.
      EXPECT_NEAR(r.CuttingMachine.Max[a] - r.CuttingWork.Max[a], a == 2 ? 110.0 : -50.0, 1e-9)
          << k.Name << " axis " << a;
    }
    // The line, then the curve once at F500.
    EXPECT_NEAR(r.FeedLength, std::hypot(10.0, 11.0) + 2.0, 1e-6) << k.Name;
    EXPECT_EQ(r.MaxFeed, 500.0) << k.Name;
  }
}

// An arc's extents are its own quadrants in its own direction: a clockwise
// half circle from X0 Y0 about (10, 0) bulges to +Y, a counter-clockwise one
// to -Y; a clockwise quarter to (10, 10) stays within Y 0..10.
TEST(NcDataCheck, ArcExtentsFollowTheArcsDirection) {
  struct Case {
    const char* Arc;
    double MinY, MaxY;
  };
  const Case cases[] = {
      {"G02 X20. Y0 I10. J0", 0.0, 10.0},
      {"G03 X20. Y0 I10. J0", -10.0, 0.0},
      {"G02 X10. Y10. I10. J0", 0.0, 10.0},
      {"G03 X10. Y-10. I10. J0", -10.0, 0.0},
  };
  for (const Case& k : cases) {
    CheckRun c;
    ASSERT_EQ(c.Check(std::string("%\nG90 G54 G00 X0 Y0 Z10.\nG01 Z-1. F300\n") + k.Arc +
                      "\nG00 Z10.\nM30\n%\n"),
              kCheckDone)
        << k.Arc;
    EXPECT_NEAR(c.R.CuttingWork.Min[1], k.MinY, 1e-9) << k.Arc;
    EXPECT_NEAR(c.R.CuttingWork.Max[1], k.MaxY, 1e-9) << k.Arc;
    EXPECT_NEAR(c.R.Work.Min[1], k.MinY, 1e-9) << k.Arc;
    EXPECT_NEAR(c.R.Work.Max[1], k.MaxY, 1e-9) << k.Arc;
  }
}

// Without a SMOOTH ANGLE key (the shipped controller has none) a polyline
// whose corners turn by 1 degree is booked as one segment, as a straight
// line of its length would be.
TEST(NcDataCheck, GentleCornersMergeWithTheDefaultSmoothAngle) {
  const double turn = 1.0 * std::numbers::pi / 180.0;
  std::string moves;
  double x = 0.0, y = 0.0;
  for (int i = 1; i <= 3; ++i) {
    x += 10.0 * std::cos(i * turn);
    y += 10.0 * std::sin(i * turn);
    char line[64];
    std::snprintf(line, sizeof(line), "X%.6f Y%.6f\n", x, y);
    moves += line;
  }
  CheckRun bent, straight;
  ASSERT_EQ(bent.Check("%\nG90 G54 G00 X0 Y0 Z-1.\nG01 F1000\n" + moves + "M30\n%\n"),
            kCheckDone);
  ASSERT_EQ(straight.Check("%\nG90 G54 G00 X0 Y0 Z-1.\nG01 X30. F1000\nM30\n%\n"), kCheckDone);
  EXPECT_EQ(bent.S.Defs.Controller.SmoothAngle, 2.0f);
  EXPECT_NEAR(bent.R.FeedLength, 30.0, 1e-4);
  EXPECT_NEAR(bent.R.FeedTime, straight.R.FeedTime, 1e-5);
}

// Two stacked rotations in the XY plane, the last given first: 90 degrees
// about the origin, then 90 degrees about (1, 0); then X mirrored about 0.5.
// (2, 0) goes to (0, 2), to (-1, -1), to (2, -1); (1, 1) to (-1, 1), to
// (0, -2), to (1, -2). Z stays. The other order would give (1, 1) first.
TEST(NcDataCheck, UnwindTransformStackTurnsThenMirrorsTheControlPoints) {
  NcContext nc;
  NurbsCurve& curve = nc.Nurbs;
  curve.X = {2, 1};
  curve.Y = {0, 1};
  curve.Z = {5, -3};
  curve.PointCount = 2;
  curve.Allocated = 1;
  CoordinateRotation& rotation = nc.Modal.Rotation;
  rotation.State = kRotationActive;
  rotation.Count = 2;
  rotation.Slots[0] = {90.0, 0.0, 1.0, {0, 1, 2}, {1, 0, 0}, kRotationAxisNone};
  rotation.Slots[1] = {90.0, 0.0, 1.0, {0, 1, 2}, {0, 0, 0}, kRotationAxisNone};
  nc.BlockEnd.Mirror.On = 1;
  nc.BlockEnd.Mirror.Mirrored = {1, 0, 0};
  nc.BlockEnd.Mirror.Centre = {0.5, 7, 7};
  UnwindTransformStack(nc);
  const std::vector<double> x{2, 1}, y{-1, -2}, z{5, -3};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(curve.X[i], x[i], 1e-12) << i;
    EXPECT_NEAR(curve.Y[i], y[i], 1e-12) << i;
    EXPECT_EQ(curve.Z[i], z[i]) << i;
  }

  // No rotation in force and no mirror: the points stay.
  rotation.State = kRotationNone;
  nc.BlockEnd.Mirror.On = 0;
  UnwindTransformStack(nc);
  EXPECT_EQ(curve.X, x);
}

// The check shows its progress under its label, by mode and language, and
// ends it.
// The check changes tools on its own copy of the tool table: tool 2's
// LENGTH2A raises its cutting length when it is made current, and the
// start of a pass clears the no-tool entry a plug-in left; after a check of
// a program changing to tool 2 the application's table is as before.
TEST(NcDataCheck, LeavesTheApplicationsToolTableAsItWas) {
  CheckRun c;
  Session& s = c.S;
  s.Defs.Paths.ToolTable = c.Run.Folder.Write(
      "t.ttl",
      "I 1\nMAGAZINE 1 FLAT 10,30 \"FLAT\"\nLENGTH 60\n"
      "MAGAZINE 2 BALL 6,12 \"BALL\"\nLENGTH2A 50,20,5,6\n");
  ASSERT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(s)).State, kFileRead);
  ToolTable& tools = s.Defs.Tools;
  tools.Records[0].Kind = kToolFlat;
  tools.Arbors[0].Present = 1;
  const ToolTable before = tools;
  ASSERT_EQ(c.Check("%\nG90 G54 G00 X0 Y0 Z10.\nT2 M6\nG01 Z-1. F300\nM30\n%\n"), kCheckDone);
  EXPECT_EQ(c.R.ToolCodes[2], 1);
  EXPECT_EQ(tools.Records, before.Records);
  EXPECT_EQ(tools.Arbors, before.Arbors);
  EXPECT_EQ(s.Records.Tool().Tool.Kind, kToolFlat) << "tool 1 is current again";

  // What the check left alone: making tool 2 current raises its length.
  ToolTable copy = before;
  ToolChangeRecords change = ToolChangeOf(s.Records, copy, s.Defs, s.Display);
  SetCurrentTool(2, 0.0, change);
  EXPECT_GT(copy.Records[2].CuttingLength, 12.0f);
}

// The check is a pass of its own: the program's tool changes, planes, work
// offsets and length offsets leave the session's NC state, its position,
// its current tool and its controller memory as they were.
TEST(NcDataCheck, LeavesTheSessionsNcStateAsItWas) {
  CheckRun c;
  Session& s = c.S;
  s.Records.Nc().Modal.LastGCode = 68;
  s.Records.Nc().Position.ProgramPosition = {1, 2, 3, 0, 0};
  const NcModalState modal = s.Records.Nc().Modal;
  const MachinePositionState position = s.Records.Nc().Position;
  const OffsetMemory offsets = s.Memory.Offsets;
  const int32_t kind = s.Records.Tool().Tool.Kind;
  ASSERT_EQ(c.Check("%\nG90 G55 G18 G00 X0 Y0 Z10.\nT2 M6\nG43 H2 G01 Z-1. F300\nX5.\nM30\n%\n"),
            kCheckDone);
  ASSERT_EQ(c.R.ToolCodes[2], 1);
  EXPECT_EQ(s.Records.Nc().Modal.LastGCode, 68);
  EXPECT_EQ(s.Records.Nc().Modal.Tools.CurrentToolNumber, modal.Tools.CurrentToolNumber);
  EXPECT_EQ(s.Records.Nc().Modal.Plane, modal.Plane);
  EXPECT_EQ(s.Records.Nc().Modal.LengthOffsetNumber, modal.LengthOffsetNumber);
  EXPECT_EQ(s.Records.Nc().Modal.MainLineCounter, modal.MainLineCounter);
  EXPECT_EQ(s.Records.Nc().Position.ProgramPosition, position.ProgramPosition);
  EXPECT_EQ(s.Records.Nc().Position.MachinePosition, position.MachinePosition);
  EXPECT_EQ(s.Memory.Offsets.SelectedWorkOffset, offsets.SelectedWorkOffset);
  EXPECT_EQ(s.Memory.Offsets.ActiveWorkOffset, offsets.ActiveWorkOffset);
  EXPECT_EQ(s.Records.Tool().Tool.Kind, kind);
  EXPECT_EQ(s.Records.Nc().Modal.AlarmCode, kAlarmNone);
}

// The check starts where a run would, at the control point: where the
// machine stood before (another program position) reaches none of its
// results, the span of a first move that cuts from the start neither. A
// check kept for the next command relies on it.
TEST(NcDataCheck, StartsAtTheControlPointWhereverTheMachineStood) {
  const std::string program = "%\nG01 X10. Y10. Z-1. F300\nX40.\nG00 Z10.\nM30\n%\n";
  std::vector<NcCheckResults> results;
  for (const AxisPosition& stood : {AxisPosition{0, 0, 0, 0, 0}, AxisPosition{-30, 20, 300, 0, 0}}) {
    CheckRun c;
    c.S.Defs.Settings.ControlPoint = {0, 0, 80, 0, 0};
    c.S.Records.Nc().Position.ProgramPosition = stood;
    testing::UpdatePositionOf(c.S);
    ASSERT_EQ(c.Check(program), kCheckDone);
    results.push_back(c.R);
  }
  const NcCheckResults& a = results[0];
  const NcCheckResults& b = results[1];
  EXPECT_EQ(a.CuttingSpan.Min, b.CuttingSpan.Min);
  EXPECT_EQ(a.CuttingSpan.Max, b.CuttingSpan.Max);
  EXPECT_EQ(a.Machine.Max, b.Machine.Max);
  EXPECT_EQ(a.FeedLength, b.FeedLength);
  EXPECT_EQ(a.FeedTime, b.FeedTime);
  // The plunge from the control point, 81 above the cut in G54.
  EXPECT_NEAR(a.CuttingSpan.Max[2] - a.CuttingMachine.Min[2], 81.0, 1e-9);
}

// A dwell is booked once, the last block of the program too: the end of the
// program is no block of its own.
TEST(NcDataCheck, ADwellIsBookedOnceAtTheEndOfTheProgramToo) {
  const std::string moves = "%\nG90 G54 G00 X0 Y0 Z10.\nG01 Z5. F600\n";
  CheckRun without;
  ASSERT_EQ(without.Check(moves + "M30\n%\n"), kCheckDone);
  for (const char* end : {"G04 P1500\n%\n", "G04 P1500\nM30\n%\n"}) {
    CheckRun with;
    ASSERT_EQ(with.Check(moves + end), kCheckDone);
    EXPECT_NEAR(with.R.FeedTime - without.R.FeedTime, 1.5, 1e-9) << end;
    EXPECT_NEAR(with.R.Processes[1].Time - without.R.Processes[1].Time, 1.5, 1e-9) << end;
  }
}

TEST(NcDataCheck, ProgressLabelsByModeAndLanguage) {
  struct Case {
    int32_t Mode;
    int32_t English;
    const char* Label;
  };
  const Case cases[] = {{kCheckData, 1, "Check Data"},
                        {kCheckData, 0, "データチェック"},
                        {kCheckMinMax, 1, "Check Min-Max"},
                        {kCheckMinMax, 0, "最大最小チェック"}};
  for (const Case& k : cases) {
    CheckRun c;
    c.S.Progress.Options.EnglishMode = k.English;
    std::vector<std::string> titles;
    c.S.Progress.RebuildWindowTitle = [&] { titles.push_back(c.S.Progress.TitleLabel); };
    ASSERT_EQ(c.Check("%\nG90 G54 G00 X0 Y0 Z10.\nG01 Z-1. F300\nX10.\nM30\n%\n", k.Mode),
              kCheckDone);
    // Shown at the start, cleared at the end.
    EXPECT_EQ(titles, (std::vector<std::string>{k.Label, ""})) << k.Label;
    using Call = RecordingHost::Call;
    int32_t last = -1;
    for (const RecordingHost::Event& e : c.Run.Host.Events)
      if (e.Kind == Call::kProgressPosition && e.Bar == 0) last = e.Value;
    EXPECT_GT(last, 900) << k.Label << ": the bar near its end after the last block";
    EXPECT_EQ(c.Run.Host.Events.back().Kind, Call::kShowProgress) << k.Label;
    EXPECT_EQ(c.Run.Host.Events.back().Value, 0) << k.Label;
  }
}

}  // namespace
}  // namespace vestan
