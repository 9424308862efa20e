// The block end position, the rotary warning report and the tool-length
// report line.
#include "nc/block_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/nc_modal_operations.h"
#include "nc/nc_world.h"
#include "platform/file_open.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::MakeNcWorld;
using testing::ScratchFolder;

// Compares all five axes to within 1e-12 and names the failing axis.
void ExpectPosition(const AxisPosition& got, const AxisPosition& want, const std::string& name) {
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << name << " axis " << i;
}

// The cases place the snapping limit between 9.9e-7 and 1e-6: 4e-7 and -9.9e-7 become 0, while
// 2e-6, -1e-6 and 10 stay as they are.
TEST(FinishMove, SnapsNearZeroValuesAndKeepsThePreviousPosition) {
  auto w = MakeNcWorld();
  NcContext& c = w->Context;
  c.BlockEnd.Current = {1, 2, 3, 4, 5};
  c.Move.End = {4e-7, 2e-6, -9.9e-7, -1e-6, 10};
  FinishMove(c, w->Records);
  ExpectPosition(c.BlockEnd.Previous, {1, 2, 3, 4, 5}, "previous");
  EXPECT_EQ(c.Move.End[0], 0.0);
  EXPECT_EQ(c.Move.End[1], 2e-6);
  EXPECT_EQ(c.Move.End[2], 0.0);
  EXPECT_EQ(c.Move.End[3], -1e-6);
  ExpectPosition(c.BlockEnd.Current, c.Move.End, "current");
}

TEST(FinishMove, ToolLengthVectorOrExtraOffset) {
  auto w = MakeNcWorld();
  NcContext& c = w->Context;
  // With BAxisLength set, the vector adds its X and Z parts but not its Y: (10 + 3, 10, 10 + 100).
  // With it cleared and ExtraLengthOffset set, Z gains the previous tool length instead: 10 + 50 =
  // 60.
  c.Modal.Length.ToolLengthVector = {3, 4, 100};
  c.Modal.Length.PreviousToolLength = 50;
  c.Move.End = {10, 10, 10, 0, 0};
  c.Modal.Length.BAxisLength = 1;
  FinishMove(c, w->Records);
  ExpectPosition(c.BlockEnd.Current, {13, 10, 110, 0, 0}, "vector: X and Z");
  c.Modal.Length.BAxisLength = 0;
  c.BlockEnd.ExtraLengthOffset = 1;
  FinishMove(c, w->Records);
  ExpectPosition(c.BlockEnd.Current, {10, 10, 60, 0, 0}, "extra offset on Z");
  c.Modal.ToolTipLength = 1;
  FinishMove(c, w->Records);
  ExpectPosition(c.BlockEnd.Current, {10, 10, 10, 0, 0}, "none under tool-tip control");
}

TEST(FinishMove, CoordinateRotationTurnsCounterClockwise) {
  auto w = MakeNcWorld();
  NcContext& c = w->Context;
  CoordinateRotation& r = c.Modal.Rotation;
  // Cos 0 and sin 1 make a quarter turn. The end (10, 0) lies (5, 0) from the centre (5, 0), turns
  // to (0, 5) and lands at (5, 5); Z keeps -1.
  r.State = kRotationActive;
  r.Count = 1;
  r.Slots[0].Cos = 0.0;
  r.Slots[0].Sin = 1.0;
  r.Slots[0].Centre = {5, 0, 0};
  c.Move.End = {10, 0, -1, 0, 0};
  FinishMove(c, w->Records);
  ExpectPosition(c.BlockEnd.Current, {5, 5, -1, 0, 0}, "about (5, 0)");
  // An arc: centre and radial vectors turn with it.
  c.Move.MotionMode = kMotionCounterClockwise;
  // The end (15, 0) lies (10, 0) from the centre and turns to (5, 10). The arc centre (10, 0) goes
  // to (5, 5). The radials are turned as directions, without the centre: (-1, 0) becomes (0, -1)
  // and (1, 0) becomes (0, 1).
  c.Move.End = {15, 0, 0, 0, 0};
  c.Move.Centre = {10, 0, 0};
  c.Move.StartRadial = {-1, 0, 0};
  c.Move.EndRadial = {1, 0, 0};
  FinishMove(c, w->Records);
  ExpectPosition(c.BlockEnd.Current, {5, 10, 0, 0, 0}, "arc end");
  EXPECT_NEAR(c.Move.Centre[1], 5.0, 1e-12);
  EXPECT_NEAR(c.Move.StartRadial[1], -1.0, 1e-12);
  EXPECT_NEAR(c.Move.EndRadial[1], 1.0, 1e-12);
  // The G68 block itself is not turned.
  c.Move.MotionMode = kMotionLinear;
  c.Modal.LastGCode = 68;
  c.Move.End = {10, 0, 0, 0, 0};
  FinishMove(c, w->Records);
  ExpectPosition(c.BlockEnd.Current, {10, 0, 0, 0, 0}, "G68 block");
  // Under scaling the centre is scaled like the end already was: (5, 0) by
  // 2 is (10, 0), so an end of (12, 0) goes to (10, 2).
  c.Modal.LastGCode = 1;
  // The expected end (10, 2) follows from the scaled centre (10, 0) and the offset (2, 0) turned
  // to (0, 2).
  c.Modal.Scaling.On = 1;
  c.Modal.Scaling.Factors = {2, 2, 2};
  c.Move.End = {12, 0, 0, 0, 0};
  FinishMove(c, w->Records);
  ExpectPosition(c.BlockEnd.Current, {10, 2, 0, 0, 0}, "scaled centre");
}

TEST(FinishMove, RotationBeingEndedTakesTheEndBack) {
  auto w = MakeNcWorld();
  NcContext& c = w->Context;
  c.Modal.Rotation.State = kRotationActive;
  c.Modal.Rotation.Count = 1;
  // X and Y come from the current position (0, 10) while Z keeps the block's 7. The rotation is
  // then cleared.
  c.Move.EndsRotation = 1;  // a G69 block without axis words
  c.BlockEnd.Current = {0, 10, 5, 0, 0};
  c.Move.End = {10, 0, 7, 0, 0};
  FinishMove(c, w->Records);
  ExpectPosition(c.Move.End, {0, 10, 7, 0, 0}, "plane axes from the current position");
  EXPECT_EQ(c.Modal.Rotation.State, kRotationNone);
  EXPECT_EQ(c.Modal.Rotation.Count, 0);
}

// A new pass (a run after a data check, say) starts with no mirror image,
// OSP rotation or angle correction, at the pass's start position.
TEST(FinishMove, APassResetStartsTheBlockEndAfresh) {
  // ResetNcModalState is the call under test. It clears mirror, OSP rotation and angle correction
  // and moves Current to Move.End, but keeps WarningOption.
  auto w = MakeNcWorld();
  NcContext& c = w->Context;
  c.BlockEnd.Mirror.On = 1;
  c.BlockEnd.Mirror.Mirrored = {1, 0, 0};
  c.BlockEnd.OspRotation.State = kOspActive;
  c.BlockEnd.AngleCorrection = kOspActive;
  c.BlockEnd.Current = {9, 9, 9, 0, 0};
  c.BlockEnd.WarningOption = 1;
  ResetNcModalState(c, w->Records);
  EXPECT_EQ(c.BlockEnd.Mirror.On, 0);
  EXPECT_EQ(c.BlockEnd.Mirror.Mirrored, (std::array<int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(c.BlockEnd.OspRotation.State, kOspOff);
  EXPECT_EQ(c.BlockEnd.AngleCorrection, kOspOff);
  ExpectPosition(c.BlockEnd.Current, c.Move.End, "current");
  EXPECT_EQ(c.BlockEnd.WarningOption, 1);  // the run's report option stays
}

// Mirroring about the centre (1, 2, 3) sends x to 2 - x, y to 4 - y and z to 6 - z. So 0 becomes
// 2, -10 becomes 14 and 0 becomes 6. The clockwise arc turns counter-clockwise only when exactly
// one of the plane's two axes is mirrored. Z counts only under G18, whose plane axes are Z and X.
// ReverseArc is expected to be 1 exactly where the mode stays clockwise.
TEST(FinishMove, MirrorImageReversesArcsOnlyForOnePlaneAxis) {
  struct Case {
    const char* Name;
    std::array<int32_t, 3> Mirrored;
    int32_t Plane;
    int32_t Mode;
    AxisPosition Current;
  };
  // G02 from (10, 0) to (0, -10) about the origin; mirror centre (1, 2, 3).
  const std::vector<Case> cases{
      {"X under G17", {1, 0, 0}, 17, kMotionCounterClockwise, {2, -10, 0, 0, 0}},
      {"Y under G17", {0, 1, 0}, 17, kMotionCounterClockwise, {0, 14, 0, 0, 0}},
      {"X and Y under G17", {1, 1, 0}, 17, kMotionClockwise, {2, 14, 0, 0, 0}},
      {"Z under G17", {0, 0, 1}, 17, kMotionClockwise, {0, -10, 6, 0, 0}},
      {"Z under G18", {0, 0, 1}, 18, kMotionCounterClockwise, {0, -10, 6, 0, 0}},
  };
  for (const Case& k : cases) {
    auto w = MakeNcWorld();
    NcContext& c = w->Context;
    c.Modal.Plane.PlaneCode = k.Plane;
    c.Modal.Plane.PlaneAxes =
        k.Plane == 17 ? std::array<int32_t, 3>{0, 1, 2} : std::array<int32_t, 3>{2, 0, 1};
    c.BlockEnd.Mirror = {1, k.Mirrored, {1, 2, 3}, 1};
    c.Move.MotionMode = kMotionClockwise;
    c.Move.End = {0, -10, 0, 0, 0};
    c.Move.Centre = {0, 0, 0};
    c.Move.StartRadial = {1, 0, 0};
    c.Move.EndRadial = {0, -1, 0};
    FinishMove(c, w->Records);
    EXPECT_EQ(c.Move.MotionMode, k.Mode) << k.Name;
    EXPECT_EQ(c.BlockEnd.Mirror.ReverseArc, k.Mode == kMotionClockwise ? 1 : 0) << k.Name;
    ExpectPosition(c.BlockEnd.Current, k.Current, k.Name);
    // The start radial's X part changes sign exactly when X is mirrored.
    EXPECT_EQ(c.Move.StartRadial[0], k.Mirrored[0] != 0 ? -1.0 : 1.0) << k.Name;
  }
}

// Turning and then offsetting, undone by offsetting back and then unturning with the same angle
// and offset, must restore the point.
TEST(FinishMove, OspWorkOffsetRotationRoundTrips) {
  const std::array<int32_t, 3> axes{0, 1, 2};
  const double angle = 30.0, cs = std::cos(angle * kRadiansPerDegree),
               sn = std::sin(angle * kRadiansPerDegree);
  AxisPosition p{7, -3, 2, 0, 0};
  RotateThenOffsetPoint(p, axes, angle, cs, sn, {1, 2, 3});
  OffsetThenUnrotatePoint(p, axes, angle, cs, sn, {1, 2, 3});
  ExpectPosition(p, {7, -3, 2, 0, 0}, "round trip");
  AxisPosition q{1, 0, 0, 0, 0};
  RotateThenOffsetPoint(q, axes, 90.0, 0.0, 1.0, {0, 0, 0});
  ExpectPosition(q, {0, 1, 0, 0, 0}, "toward +second axis");
}

TEST(WarningReport, NamedAfterTheProgram) {
  // Only the file name's last extension is dropped, so dots in folder names ("v1.2") and earlier
  // dots in the name (".v2") stay. "_warning.txt" is then added, with backslash paths handled the
  // same way.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/cam/jobs/part.nc", "/cam/jobs/part_warning.txt"},
      {"/cam/jobs/part", "/cam/jobs/part_warning.txt"},
      {"/cam/v1.2/part", "/cam/v1.2/part_warning.txt"},
      {"C:\\cam\\part.v2.nc", "C:\\cam\\part.v2_warning.txt"},
      {"part.nc", "part_warning.txt"},
      {"part", "part_warning.txt"},
  };
  for (const auto& [program, report] : cases)
    EXPECT_EQ(WarningReportPath(program), report) << program;
}

TEST(WarningReport, LongRotaryMovesAreWrittenBesideTheProgram) {
  ScratchFolder folder;
  auto w = MakeNcWorld();
  NcContext& c = w->Context;
  w->Defs.Paths.NcProgram = folder / "part.nc";
  // A report from an earlier run, used to show that it is kept until this run's report is closed.
  folder.Write("part_warning.txt", "the last run's\n");
  c.Modal.MainLineCounter = 12;
  c.Line.Assign("G01 B270.\n");
  // The controller's WARNING LEVEL (1 unless given) is the report option.
  EXPECT_EQ(c.BlockEnd.WarningOption, 1);
  EXPECT_EQ(MakeNcWorld(testing::Dialect::kDefault, "WARNING LEVEL=0\n")->Context.BlockEnd.WarningOption, 0);
  c.BlockEnd.WarningOption = 0;
  // With the option off, no report stream is opened.
  CheckLongRotaryMove(c, w->Records, 0, 0, 0, 270);  // option off: nothing
  EXPECT_FALSE(c.BlockEnd.WarningStream);
  c.BlockEnd.WarningOption = 1;
  CheckLongRotaryMove(c, w->Records, 0, 0, 0, 270);
  // A name and a line quoting control characters: escaped.
  c.Subprograms.Depth = 1;
  c.Subprograms.Levels[0].Name = "SUB\x07";
  c.Subprograms.Levels[0].LineCounter = 3;
  c.Line.Assign("G01 A-90. (\x1b[2J)\n");
  // As the rotary solutions report it.
  RotaryWarningReport(c, w->Records)(0, 270, -90, 270);
  EXPECT_EQ(c.BlockEnd.WarningCount, 2);
  // The last run's report stays until the run closes this one.
  EXPECT_EQ(ReadFileBytes(folder / "part_warning.txt").value_or(""), "the last run's\n");
  // The first close writes the report over the old one and returns true. A second close has
  // nothing open and returns false.
  EXPECT_TRUE(CloseWarningReport(c.BlockEnd, w->Defs.Paths.NcProgram, w->Records.Shell()));
  EXPECT_FALSE(CloseWarningReport(c.BlockEnd, w->Defs.Paths.NcProgram, w->Records.Shell()));
  EXPECT_EQ(ReadFileBytes(folder / "part_warning.txt").value_or(""),
            "<<< WARNING INFORMATION >>>\n-----------\n"
            "12:G01 B270.\n* Long movement of rotary axis *\n"
            "( 0.000000 , 0.000000 ) -> ( 0.000000 , 270.000000 )\n\n"
            "SUB\\x07:3:G01 A-90. (\\x1b[2J)\n* Long movement of rotary axis *\n"
            "( 0.000000 , 270.000000 ) -> ( -90.000000 , 270.000000 )\n\n");
}

TEST(FormatToolLengthCheck, FieldsByCheckKindAndTool) {
  struct Case {
    const char* Name;
    int32_t Arbor, Height, Chip;
    int32_t English, Temporary, ArborDefined, CutterKind, ShapeKind;
    double Lu, Lt;
    std::string Line;
  };
  const std::vector<Case> cases{
      {"end mill, all checks", 1, 1, 1, 1, 0, 1, 3, 5, 20, 35,
       "T07:EM10:Length=  41.000:Lu= 21.000 or Lt= 36.000:Height=  13.500:TipW=   2.500\n"},
      {"drill: no Lu/Lt", 1, 0, 0, 1, 0, 1, 1, 0, 20, 35, "T07:EM10:Length=  41.000\n"},
      {"Lt not found", 1, 0, 0, 1, 0, 1, 3, 0, 20, -1,
       "T07:EM10:Length=  41.000:Lu= 21.000 or Lt= NG\n"},
      {"Lu not settled", 1, 0, 0, 1, 0, 1, 9, 0, 0, 35,
       "T07:EM10:Length=  41.000:Lu= Unsettled or Lt= Unsettled\n"},
      {"no arbor, temporary tool", 1, 0, 0, 1, 1, 0, 10, 0, 0, 0, "TMP:EM10:ARBOR not defined \n"},
      {"chip width of a shape kind 9", 0, 0, 1, 1, 0, 1, 3, 9, 0, 0, "T07:EM10:CenterH=   1.250\n"},
      {"chip width of another shape", 0, 0, 1, 1, 0, 1, 3, 1, 0, 0, "T07:EM10:NOT VERTICAL \n"},
      {"Japanese", 1, 1, 0, 0, 0, 1, 3, 0, 20, 35,
       "T07:EM10:突出=  41.000以上:首下= 21.000 or Lt= 36.000以上:刃長=  13.500以上\n"},
      {"no check in report mode", 2, 3, 0, 1, 0, 1, 3, 5, 20, 35, ""},
  };
  // In these cases each printed length is one more than its result: 40 prints as 41, 20 as 21, 35
  // as 36 and 12.5 as 13.5. Tip width and centre height print as given. Lt -1 prints NG, and a
  // temporary tool prints TMP for the tool number.
  for (const Case& k : cases) {
    InterferenceCheckSettings checks;
    checks.ArborCheck = k.Arbor;
    checks.HeightCheck = k.Height;
    checks.ChipWidthCheck = k.Chip;
    const ToolLengthReportInputs in{
        checks, 1, k.English, 7, k.Temporary, "EM10", k.ArborDefined, k.CutterKind, k.ShapeKind};
    ToolLengthChecks results{k.Lu, k.Lt, 40.0, 12.5, 2.5, 1.25};
    int32_t present = 1;
    EXPECT_EQ(FormatToolLengthCheck(in, results, present), k.Line) << k.Name;
    // Check values 2 and 3 give no line, and then nothing is reset.
    if (k.Line.empty()) continue;
    // Writing a line clears the present flag and zeroes ArborClearLength.
    EXPECT_EQ(present, 0) << k.Name;
    EXPECT_EQ(results.ArborClearLength, 0.0) << k.Name;
  }
  // No step cut since the last tool change: no line.
  InterferenceCheckSettings checks;
  checks.ArborCheck = 1;
  ToolLengthChecks results{};
  // A cleared present flag gives no line, and so does a second field of 4 even with the flag set.
  int32_t present = 0;
  EXPECT_EQ(FormatToolLengthCheck({checks, 1, 1, 7, 0, "EM10", 1, 3, 0}, results, present), "");
  present = 1;
  EXPECT_EQ(FormatToolLengthCheck({checks, 4, 1, 7, 0, "EM10", 1, 3, 0}, results, present), "");
}

}  // namespace
}  // namespace vestan
