/*
 * Checks how ParseCommandLine turns one command line into a request, definition file paths,
 * settings and difference settings, logging its notes through a recording host. The fixture makes
 * a scratch folder current and writes the NC programs the cases name. This matters because whether
 * a word opens as a file decides if it is joined with the next word. Further tests cover the usage
 * check made before anything starts and the parsers for model and save arguments with their
 * cursor. They also cover the later resolution of controller scale factors, and JoinCommandLine
 * turning separate argv words into the line the parser reads.
 */
#include "automation/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "definitions/controller_definition.h"
#include "support/current_folder.h"
#include "support/recording_host.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::ScratchFolder;

// The command line read from a scratch folder that is current and holds
// the NC programs the cases name.
class CommandLine : public ::testing::Test {
 protected:
  // scratch_ is declared before here_, so it already exists when here_ makes its path current. The
  // NC files are then written there, and bare names such as "prog.nc" open from the current
  // folder.
  CommandLine() : here_(scratch_.Path()) {
    for (const char* name : {"prog.nc", "a b.nc", "second.nc", "O1000"})
      scratch_.Write(name, "G0X0\n");
  }

  // Parses into the fixture's own request, paths, settings and difference settings. Loops that
  // parse more than once make their own request, paths and settings so flags do not carry over
  // between rows, while difference_ and host_ stay shared.
  void Parse(std::string_view line) {
    ParseCommandLine(line, {request_, paths_, settings_, difference_}, host_);
  }
  std::vector<std::string> Log() const { return host_.Texts(RecordingHost::Call::kLog); }
  // True when any logged line contains the text, so a test can check part of a note.
  bool Logged(std::string_view part) const {
    for (const std::string& line : Log())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  ScratchFolder scratch_;
  testing::CurrentFolder here_;
  CommandLineRequest request_;
  DefinitionFilePaths paths_;
  Settings settings_;
  DifferenceSettings difference_;
  RecordingHost host_;
};

TEST_F(CommandLine, AnEmptyLineAsksForNothing) {
  paths_.SettingsFile = "other.ini";
  // Even a line of blanks and a tab resets the settings file to "vestan.ini", replacing the value
  // set just before.
  Parse("  \t ");
  EXPECT_EQ(paths_.SettingsFile, "vestan.ini");
  EXPECT_EQ(request_.startWorker, 0);
  EXPECT_EQ(request_.runMode, 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(CommandLine, FileArgumentsByTheirEnding) {
  // Each word is sorted by its ending regardless of case, so ".INI", ".TTL" and ".MTL" match as
  // lower case would. The first tool table is kept; the second is logged and dropped.
  Parse("shop.INI colours.ctc b.TTL ignored.ttl h.ctl m.MTL job.mac w.dmez prog.nc");
  EXPECT_EQ(paths_.SettingsFile, "shop.INI");
  EXPECT_EQ(paths_.ColourFile, "colours.ctc");
  EXPECT_EQ(paths_.ToolTable, "b.TTL");  // the second is ignored
  EXPECT_EQ(paths_.Controller, "h.ctl");
  EXPECT_EQ(paths_.Machine, "m.MTL");
  EXPECT_EQ(paths_.MacroFile, "job.mac");
  EXPECT_EQ(paths_.WorkLoad, "w.dmez");
  EXPECT_EQ(paths_.NcProgram, "prog.nc");
  for (const CommandLineRequest::Flag* flag :
       {&request_.settingsGiven, &request_.colourFileGiven, &request_.toolTableGiven,
        &request_.controllerGiven, &request_.machineGiven, &request_.macroGiven,
        &request_.workLoadRequested, &request_.ncProgramGiven, &request_.startWorker})
    EXPECT_EQ(*flag, 1);
  EXPECT_TRUE(Logged("a second tool table is ignored: ignored.ttl"));
}

TEST_F(CommandLine, AnNcNameThatDoesNotOpenIsJoinedWithTheNextWord) {
  // No file "a" exists, so "a" is joined with "b.nc" into "a b.nc", which the fixture wrote.
  // "-X5n" then sets run mode 5 with keepInterferenceReportClosed and exitCodeFlag.
  Parse("a b.nc -X5n");
  EXPECT_EQ(paths_.NcProgram, "a b.nc");
  EXPECT_EQ(request_.ncProgramGiven, 1);
  EXPECT_EQ(request_.runMode, 5);
  EXPECT_EQ(request_.keepInterferenceReportClosed, 1);
  EXPECT_EQ(request_.exitCodeFlag, 1);
}

TEST_F(CommandLine, AJoinedNameMayBeOfAnotherKind) {
  // The joined "my tools.ttl" is classed by its own ending, so it becomes the tool table and no NC
  // program is given.
  Parse("my tools.ttl");
  EXPECT_EQ(paths_.ToolTable, "my tools.ttl");
  EXPECT_EQ(request_.ncProgramGiven, 0);
  EXPECT_TRUE(paths_.NcProgram.empty());
}

// The program goes on to the option: a name is never joined with it.
TEST_F(CommandLine, AnNcProgramThatNeverOpensKeepsItsNameAndTheOptions) {
  // Neither "missing" nor "missing part.nc" opens; the joined name is kept and logged, and -T
  // still adds ".TTL" to "atc".
  Parse("missing part.nc -X4 -T atc");
  // The selection fails naming it.
  EXPECT_EQ(paths_.NcProgram, "missing part.nc");
  EXPECT_EQ(request_.ncProgramGiven, 1);
  EXPECT_EQ(request_.runMode, 4);
  EXPECT_EQ(paths_.ToolTable, "atc.TTL");
  EXPECT_TRUE(Logged("the NC program \"missing part.nc\" cannot be opened"));
}

TEST_F(CommandLine, TheNcProgramIsFoundWhateverTheCaseOfItsName) {
  // The file on disk is "prog.nc", yet "PROG.NC" is accepted and kept as typed.
  Parse("PROG.NC second.nc");
  EXPECT_EQ(paths_.NcProgram, "PROG.NC");
  EXPECT_TRUE(Logged("a second NC program is ignored: second.nc"));
}

// Every absolute path begins with "/": only "-" starts an option.
TEST_F(CommandLine, AnAbsolutePathIsAFileNotAnOption) {
  // Path() has to end with a separator for this concatenation to name the file the constructor
  // wrote.
  const std::string program = scratch_.Path() + "prog.nc";
  // The tool table is taken by its ending even though no such file exists in the scratch folder.
  Parse(program + " /opt/shop/tools/atc.ttl -X2");
  EXPECT_EQ(paths_.NcProgram, program);
  EXPECT_EQ(paths_.ToolTable, "/opt/shop/tools/atc.ttl");
  EXPECT_EQ(request_.runMode, 2);
}

TEST_F(CommandLine, StlAxisBehindAQuotedOrUnquotedName) {
  struct Case {
    std::string_view Line;
    std::string WorkLoad;
    int32_t Axis;
  };
  // An axis letter after a sign gives its signed number: X 1, Y 2, Z 3, lower case alike, and any
  // other letter Z. A name with no sign leaves 0. Quotes around a name are removed, and ",W" after
  // the axis leaves the axis unchanged.
  const Case cases[] = {
      {"\"w.stl\"+Z", "w.stl", 3},
      {"w.stl-X", "w.stl", -1},
      {"\"my w.STL\"-y", "my w.STL", -2},
      {"w.stl+Q", "w.stl", 3},  // any other letter: Z
      {"w.stl", "w.stl", 0},
      {"-D w.stl+Y,W", "w.stl", 2},
      {"-D \"w w.stl\"-Z", "w w.stl", -3},
  };
  for (const Case& c : cases) {
    CommandLineRequest request;
    DefinitionFilePaths paths;
    Settings settings;
    ParseCommandLine(c.Line, {request, paths, settings, difference_}, host_);
    EXPECT_EQ(paths.WorkLoad, c.WorkLoad) << c.Line;
    EXPECT_EQ(settings.StlAxis, c.Axis) << c.Line;
    EXPECT_EQ(request.workLoadRequested, 1) << c.Line;
  }
}

TEST_F(CommandLine, OptionsWithTheirValues) {
  // Names given without an ending get their kind's ending in upper case, so "shop" becomes
  // "shop.INI", while "hanuc.ctl" keeps its own. "-S M(1,2,3,4)" fills four of the five
  // control-point values and sets both machine flags. "-P" sets the work pitch and its setting to
  // the same value.
  Parse(
      "-I shop -IC \"my colours\" -T atc,5 -c hanuc.ctl -M oguma -S M(1,2,3,4) "
      "-P(0.5,0.25) -(10,20,800,600) -G 3 -F15 -N -VA -D(0,1,2,10,11,12)");
  EXPECT_EQ(paths_.SettingsFile, "shop.INI");
  EXPECT_EQ(paths_.ColourFile, "my colours.CTC");
  EXPECT_EQ(paths_.ToolTable, "atc.TTL");
  EXPECT_EQ(request_.initialTool, 5);
  EXPECT_EQ(paths_.Controller, "hanuc.ctl");
  EXPECT_EQ(paths_.Machine, "oguma.MTL");
  EXPECT_EQ(settings_.ControlPoint, (std::array<double, 5>{1, 2, 3, 4, 0}));
  EXPECT_EQ(settings_.ControlPointMachine, 1);
  EXPECT_EQ(request_.controlPointGiven, 1);
  EXPECT_EQ(request_.controlPointMachine, 1);
  EXPECT_EQ(settings_.Pitch.WorkPitch, 0.5);
  EXPECT_EQ(settings_.Pitch.WorkPitchSetting, 0.5);
  EXPECT_EQ(settings_.Pitch.MovePitch, 0.25);
  EXPECT_EQ(request_.workPitchGiven, 1);
  EXPECT_EQ(request_.movePitchGiven, 1);
  EXPECT_EQ(settings_.WindowX, 10);
  EXPECT_EQ(settings_.WindowY, 20);
  EXPECT_EQ(settings_.WindowWidth, 800);
  EXPECT_EQ(settings_.WindowHeight, 600);
  EXPECT_EQ(request_.windowRectGiven, 1);
  EXPECT_EQ(request_.idealProcessor, 3);
  EXPECT_EQ(request_.infoFontHeight, 15);
  EXPECT_EQ(request_.noMenu, 1);
  EXPECT_EQ(request_.verifyMode, 1);
  EXPECT_EQ(request_.verifyAfterRun, 1);
  EXPECT_EQ(settings_.Stock.Box, (std::array<double, 6>{0, 1, 2, 10, 11, 12}));
  EXPECT_EQ(request_.stockShapeKind, 1);
  EXPECT_EQ(request_.workLoadRequested, 1);
  // gtest streams the message only when the expectation fails, so front() is reached only on a
  // non-empty log.
  EXPECT_TRUE(Log().empty()) << Log().front();
}

TEST_F(CommandLine, ACylinderStockAndAControlPointOfThreeValues) {
  paths_.WorkLoad = "from before.dme";
  // A -D cylinder clears the work file named before it. The axis letter y gives CylinderAxis 1 and
  // stock shape kind 3, against 1 for a box. Three control-point values leave the last two at 0
  // and, without M, the machine flag at 0.
  Parse("-D y(1,2,3,40,50,10) -S(5,6,7)");
  EXPECT_EQ(settings_.Stock.CylinderAxis, 1);
  EXPECT_EQ(settings_.Stock.Cylinder, (std::array<double, 6>{1, 2, 3, 40, 50, 10}));
  EXPECT_EQ(request_.stockShapeKind, 3);
  EXPECT_TRUE(paths_.WorkLoad.empty());
  EXPECT_EQ(settings_.ControlPoint, (std::array<double, 5>{5, 6, 7, 0, 0}));
  EXPECT_EQ(request_.controlPointMachine, 0);
}

// Before anything starts: "--help" asks for the usage; an option the
// program does not know, or a run mode it has not, refuses the command line
// with the parser's note on it; a command line of known options is neither.
TEST(CommandLineUsage, HelpAndRefusedOptions) {
  struct Case {
    const char* Line;
    bool Help, Refused;
    const char* Note;
  };
  const Case cases[] = {
      {"--help", true, false, ""},
      {"-h", false, true, "Command line: the option -h is unknown"},
      {"-X7 prog.nc", false, true, "Command line: -X needs a run mode 1-6 or a job M, R, P or D"},
      {"--version", false, true, "Command line: the option --version is unknown"},
      {"-X6 -VA -O cut.stl,b \"-D(-50,-50,80,50,50,110)\" prog.nc", false, false, ""},
  };
  for (const Case& c : cases) {
    const CommandLineUsageCheck check = CheckCommandLineUsage(c.Line);
    EXPECT_EQ(check.HelpAsked, c.Help) << c.Line;
    EXPECT_EQ(check.Refused, c.Refused) << c.Line;
    // Rows with an empty note skip the note check; the others need that exact note among the
    // notes.
    if (*c.Note != '\0')
      EXPECT_NE(std::find(check.Notes.begin(), check.Notes.end(), c.Note), check.Notes.end())
          << c.Line;
  }
  // The usage text must mention each of these options, "--help" included.
  for (const char* option : {"-I ", "-T ", "-C ", "-M ", "-D", "-O ", "-X6", "-VA", "--help"})
    EXPECT_NE(CommandLineUsage().find(option), std::string_view::npos) << option;
}

TEST_F(CommandLine, UnknownOptionsAndPitchesThatAreNoPitchAreSkipped) {
  // -P(0,-1) holds no usable pitch, so neither pitch flag is set. -T is followed by an option, so
  // it has no file name. -X9 is out of range and leaves run mode 0. prog.nc is still taken.
  Parse("-Q -Zfoo -P(0,-1) -T -X9 prog.nc");
  EXPECT_EQ(request_.workPitchGiven, 0);
  EXPECT_EQ(request_.movePitchGiven, 0);
  EXPECT_EQ(request_.toolTableGiven, 0);
  EXPECT_EQ(paths_.NcProgram, "prog.nc");
  EXPECT_EQ(request_.runMode, 0);
  EXPECT_TRUE(Logged("the option -Q is unknown"));
  EXPECT_TRUE(Logged("the option -Zfoo is unknown"));
  // Such a command line is refused as a whole before anything starts.
  EXPECT_EQ(request_.optionRefused, 1);
  EXPECT_TRUE(Logged("-T needs a file name"));
  EXPECT_TRUE(Logged("-X needs a run mode"));
}

// Run modes, saves and jobs after the reconciliation at the end.
TEST_F(CommandLine, RunModesSavesAndJobs) {
  struct Case {
    std::string_view Line;
    int32_t RunMode, SelectOnly, KeepLength, SaveKind, Batch, Silent, Worker, Verify;
  };
  // A 0 after the mode sets select only ("-X20"), an n sets keepLengthReportClosed, and a blank
  // may follow -X. Without an NC program the mode falls to 0 and no worker starts. A save with an
  // NC program and no mode is a conversion run, batch and silent, but with both a program and a
  // work file there is no save. -V keeps its number without a run mode but is 1 beside -X4.
  const Case cases[] = {
      {"prog.nc -X1", 1, 0, 0, 0, 0, 0, 1, 0},
      {"prog.nc -X20", 2, 1, 0, 0, 0, 0, 1, 0},
      {"prog.nc -X 30n", 3, 1, 1, 0, 0, 0, 1, 0},
      {"prog.nc -X4n", 4, 0, 1, 0, 0, 0, 1, 0},
      {"-X4", 0, 0, 0, 0, 0, 0, 0, 0},  // no NC program: mode 0
      {"prog.nc -X6", 6, 0, 0, 0, 1, 1, 1, 0},
      {"prog.nc -X1 -O out", 1, 0, 0, 0, 0, 0, 1, 0},  // X1 drops the save
      {"prog.nc -X5 -O out.stl,b2", 5, 0, 0, 4, 0, 0, 1, 0},
      {"prog.nc -O out.stl,b", 0, 0, 0, 3, 1, 1, 1, 0},  // a conversion run
      {"w.dme -O out.stl", 0, 0, 0, 2, 1, 1, 1, 0},
      {"prog.nc w.dme -O out", 0, 0, 0, 0, 0, 0, 1, 0},  // both: no conversion
      {"-XM(1,2,3) w.dme", 0, 0, 0, 0, 1, 0, 1, 0},      // no save: job dropped
      {"prog.nc -X4 -V6", 4, 0, 0, 0, 0, 0, 1, 1},
      {"-V6", 0, 0, 0, 0, 1, 1, 0, 6},
      {"prog.nc -V5", 0, 0, 0, 0, 0, 0, 1, 5},
  };
  for (const Case& c : cases) {
    CommandLineRequest r;
    DefinitionFilePaths paths;
    Settings settings;
    ParseCommandLine(c.Line, {r, paths, settings, difference_}, host_);
    EXPECT_EQ(r.runMode, c.RunMode) << c.Line;
    EXPECT_EQ(r.selectOnly, c.SelectOnly) << c.Line;
    EXPECT_EQ(r.keepLengthReportClosed, c.KeepLength) << c.Line;
    EXPECT_EQ(r.saveKind, c.SaveKind) << c.Line;
    EXPECT_EQ(r.batchMode, c.Batch) << c.Line;
    EXPECT_EQ(r.silentMode, c.Silent) << c.Line;
    EXPECT_EQ(r.startWorker, c.Worker) << c.Line;
    EXPECT_EQ(r.verifyMode, c.Verify) << c.Line;
  }
}

TEST_F(CommandLine, AModelJobNeedsAWorkpieceAndASaveAndNeverCuts) {
  // The move job takes precedence: the run mode and NC program are dropped though both come first,
  // and ",W" on the save sets saveCoordinates.
  Parse("prog.nc -X5 w.dme -XM (1.5,-2,3) -O moved.dme,W");
  EXPECT_EQ(request_.moveJob, 1);
  EXPECT_EQ(request_.moveAmount, (std::array<double, 3>{1.5, -2, 3}));
  EXPECT_EQ(request_.runMode, 0);
  EXPECT_EQ(request_.ncProgramGiven, 0);
  EXPECT_EQ(request_.saveKind, kSaveDme);
  EXPECT_EQ(request_.saveCoordinates, 1);
  EXPECT_EQ(paths_.WorkSave, "moved.dme");
  EXPECT_EQ(request_.batchMode, 1);
  EXPECT_EQ(request_.startWorker, 1);
}

TEST_F(CommandLine, TheJobsOfX) {
  struct Case {
    std::string_view Job;
    int32_t Rotate, Axis, Paint, Pen, Difference, Silent;
    double Angle;
  };
  // Each job follows a work file and a save, which the previous test shows a model job needs.
  // "-XR-45" has no axis letter and leaves axis 0. PP and PC choose paint kinds 1 and 2, a number
  // or letter before C picks a pen, and 19 is refused and logged.
  const Case cases[] = {
      {"-XRY30", 1, 1, 0, 0, 0, 0, 30},   {"-XR-45", 1, 0, 0, 0, 0, 0, -45},
      {"-XPP", 0, 0, 1, 0, 0, 1, 0},      {"-XPC", 0, 0, 2, 0, 0, 1, 0},
      {"-XP7C", 0, 0, 0, 7, 0, 1, 0},     {"-XP12C", 0, 0, 0, 12, 0, 1, 0},
      {"-XPAC", 0, 0, 0, 16, 0, 1, 0},    {"-XP19C", 0, 0, 0, 0, 0, 1, 0},  // no pen 19
      {"-XD+0.1H5", 0, 0, 0, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    CommandLineRequest r;
    DefinitionFilePaths paths;
    Settings settings;
    const std::string line = "w.dme -O out.dme " + std::string(c.Job);
    ParseCommandLine(line, {r, paths, settings, difference_}, host_);
    EXPECT_EQ(r.rotateJob, c.Rotate) << c.Job;
    EXPECT_EQ(r.rotateAxis, c.Axis) << c.Job;
    EXPECT_EQ(r.rotateAngle, c.Angle) << c.Job;
    EXPECT_EQ(r.paintJob, c.Paint) << c.Job;
    EXPECT_EQ(r.penJob, c.Pen) << c.Job;
    EXPECT_EQ(r.differenceJob, c.Difference) << c.Job;
    EXPECT_EQ(r.silentMode, c.Silent) << c.Job;
    EXPECT_EQ(r.batchMode, 1) << c.Job;
  }
  // difference_ and host_ are shared by all rows, so the log and the difference pen are checked
  // once after the loop; "H5" gave pen 5 with pen colouring.
  EXPECT_TRUE(Logged("-XP: there is no pen 19"));
  EXPECT_EQ(difference_.Pen, 5);
  EXPECT_EQ(difference_.PenColouring, 1);
}

TEST_F(CommandLine, ABasicModelWithItsTitleAndOptions) {
  // The title is the quoted path after its last backslash. W sets coordinate system 1, MX10 turns
  // X on with 10, and MZ turns Z on with 0. After S come the centre and then the rates, and Y,
  // whose rate is 1, stays off.
  Parse("-K \"C:\\parts\\design.stl\",W,MX10,MZ,S(1,2,3)(2,1,0.5)");
  EXPECT_EQ(paths_.BasicModel, "C:\\parts\\design.stl");
  EXPECT_EQ(paths_.BasicModelTitle, "design.stl");
  EXPECT_EQ(request_.basicModelGiven, 1);
  EXPECT_EQ(settings_.BasicModelGiven, 1);
  const ModelFileOptions& o = request_.basicModelOptions;
  EXPECT_EQ(o.CoordinateSystem, 1);
  EXPECT_EQ(o.MoveOn, (std::array<int32_t, 3>{1, 0, 1}));
  EXPECT_EQ(o.Move, (std::array<double, 3>{10, 0, 0}));
  EXPECT_EQ(o.ScaleCentre, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(o.ScaleRate, (std::array<double, 3>{2, 1, 0.5}));
  EXPECT_EQ(o.ScaleOn, (std::array<int32_t, 3>{1, 0, 1}));
  // A basic model is not the work, so no work load is requested.
  EXPECT_EQ(request_.workLoadRequested, 0);
}

TEST_F(CommandLine, ModelFileArguments) {
  struct Case {
    std::string_view Text;
    std::string Name;
    int32_t Axis, Coordinates, ScaleFromController;
    std::array<double, 3> Rate;
    size_t End;  // where the cursor stops
  };
  // A name without an ending gets ".DME". The cursor stops after the argument: at 7 in "w.dmf,M
  // next", the blank before "next". CoordinateSystem is -1 unless M gives 0 or W gives 1, and "S2"
  // sets all three rates to 2. In the last row the quoted comma stays in the name and the cursor
  // reaches 15, the full length.
  const Case cases[] = {
      {"w", "w.DME", 0, -1, 0, {1, 1, 1}, 1},
      {"w.dmf,M next", "w.dmf", 0, 0, 0, {1, 1, 1}, 7},
      {"w.stl-Z,S2", "w.stl", -3, -1, 0, {2, 2, 2}, 10},
      {"w.stl,S", "w.stl", 0, -1, 1, {1, 1, 1}, 7},
      {"w.stl,S(5,5,5)", "w.stl", 0, -1, 1, {1, 1, 1}, 14},
      {"\"a,b.dme\"+X,Q,W", "a,b.dme", 1, 1, 0, {1, 1, 1}, 15},  // Q skipped
  };
  for (const Case& c : cases) {
    size_t cursor = 0;
    const ModelFileArgument model = ParseModelFileArgument(c.Text, cursor);
    EXPECT_EQ(model.Name, c.Name) << c.Text;
    EXPECT_EQ(model.StlAxis, c.Axis) << c.Text;
    EXPECT_EQ(model.Options.CoordinateSystem, c.Coordinates) << c.Text;
    EXPECT_EQ(model.Options.ScaleFromController, c.ScaleFromController) << c.Text;
    EXPECT_EQ(model.Options.ScaleRate, c.Rate) << c.Text;
    EXPECT_EQ(cursor, c.End) << c.Text;
    EXPECT_FALSE(model.Refused) << c.Text;
  }
  // A load module's ending is the file's own; any other gets ".DME".
  for (const auto& [text, name] : {std::pair{"block.TLW", "block.TLW"},
                                   std::pair{"block.tlx", "block.tlx.DME"}}) {
    size_t cursor = 0;
    // The third argument lists endings kept as they are, matched regardless of case; ".tlx" is not
    // listed, so ".DME" is appended.
    EXPECT_EQ(ParseModelFileArgument(text, cursor, {".tlw"}).Name, name);
  }
}

// "S" alone takes the factors the controller enables, once it is read.
TEST_F(CommandLine, ScaleFromTheControllerIsResolvedWhenTheWorkIsLoaded) {
  Parse("-D w.stl,S");
  ModelFileOptions& options = request_.workFileOptions;
  ASSERT_EQ(options.ScaleFromController, 1);
  ControllerDefinition controller;
  controller.ScaleFactor = {2.0, 3.0, 1.0};
  controller.ScaleEffect = {1, 0, 1};
  // Y is disabled, so its rate is 1. Z is enabled but its factor is 1, so it stays off. Only X
  // keeps factor 2 and is switched on, and the centre is zero.
  ResolveControllerScale(options, controller);
  EXPECT_EQ(options.ScaleRate, (std::array<double, 3>{2, 1, 1}));
  EXPECT_EQ(options.ScaleOn, (std::array<int32_t, 3>{1, 0, 0}));
  EXPECT_EQ(options.ScaleCentre, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(options.ScaleFromController, 0);
  controller.ScaleFactor = {9, 9, 9};
  // The flag was cleared by the first call, so the new factors leave the rates alone.
  ResolveControllerScale(options, controller);  // once only
  EXPECT_EQ(options.ScaleRate[0], 2);
}

TEST_F(CommandLine, SaveArguments) {
  struct Case {
    std::string_view Text;
    std::string Name;
    int32_t Kind, Coordinates;
  };
  // Only STL names take b or B2; on a DME name the b is ignored. M and W give Coordinates 0 and 1,
  // otherwise -1, and in each row the cursor ends at the text's end.
  const Case cases[] = {
      {"out", "out.DME", kSaveDme, -1},
      {"out.Stl", "out.Stl", kSaveStlText, -1},
      {"out.stl,b", "out.stl", kSaveStlBinary, -1},
      {"out.stl,B2,M", "out.stl", kSaveStlBinaryBigEndian, 0},
      {"\"my out.dmez\",W", "my out.dmez", kSaveDme, 1},
      {"out.dme,b", "out.dme", kSaveDme, -1},  // binary is for STL only
  };
  for (const Case& c : cases) {
    size_t cursor = 0;
    const SaveFileArgument save = ParseSaveFileArgument(c.Text, cursor);
    EXPECT_EQ(save.Name, c.Name) << c.Text;
    EXPECT_EQ(save.SaveKind, c.Kind) << c.Text;
    EXPECT_EQ(save.Coordinates, c.Coordinates) << c.Text;
    EXPECT_EQ(cursor, c.Text.size()) << c.Text;
  }
}

// A name longer than 255 characters is refused whole (a name cut short
// could name another file); so is a word of 1,024 characters or more.
TEST_F(CommandLine, OverLongNamesAndWordsAreRefusedNeverCut) {
  // 251 letters plus ".ttl" make 255 characters, the longest name accepted; 252 letters make 256.
  const std::string name255 = std::string(251, 'n') + ".ttl";
  const std::string name256 = std::string(252, 'n') + ".ttl";
  // 255 characters of Japanese are 765 bytes: characters are counted.
  std::string japanese;
  for (int i = 0; i < 251; ++i) japanese += "工";
  japanese += ".CTL";
  const std::string word(1024, 'w');
  // The bare 256-character name and "-T" with it are both refused, so no tool table. 300 letters
  // after -O give no save. 1,024 letters plus ".nc" are the 1,027-character word in the log. The
  // Japanese name of 255 characters is kept. "-M" with 252 letters reaches 256 once ".MTL" is
  // added, so no machine.
  Parse(name256 + " -T " + name256 + " -O " + std::string(300, 'o') + " " + word + ".nc " +
        japanese + " -M " + std::string(252, 'm'));
  EXPECT_EQ(request_.toolTableGiven, 0);
  EXPECT_TRUE(paths_.ToolTable.empty());
  EXPECT_EQ(request_.saveKind, kSaveNone);
  EXPECT_TRUE(paths_.WorkSave.empty());
  EXPECT_EQ(request_.ncProgramGiven, 0);
  EXPECT_EQ(paths_.Controller, japanese);
  EXPECT_EQ(request_.machineGiven, 0);  // 252 + ".MTL"
  EXPECT_TRUE(Logged("a word of 1027 characters is refused"));
  EXPECT_TRUE(Logged("the name of 256 characters is refused"));

  CommandLineRequest r;
  DefinitionFilePaths paths;
  // A fresh request and paths show that a 255-character name passes.
  ParseCommandLine("-T " + name255, {r, paths, settings_, difference_}, host_);
  EXPECT_EQ(paths.ToolTable, name255);
}

TEST_F(CommandLine, AShortcutIsReplacedByItsTarget) {
  // A minimal shortcut: header, no id list, link info with a local path.
  std::string lnk("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46\x02\0\0\0", 24);
  // The fixed header is padded with zeros to 76 bytes before the fields are appended.
  lnk.append(76 - lnk.size(), '\0');
  const std::string target = scratch_.Path() + "prog.nc";
  // Seven four-byte fields take 28 bytes, so size counts them, the path and its two zero bytes: a
  // 20-character path gives 50.
  const uint32_t size = 28 + static_cast<uint32_t>(target.size()) + 2;
  const uint32_t fields[] = {size, 28, 1, 0, 28, 0, 28 + static_cast<uint32_t>(target.size()) + 1};
  // Each field is appended low byte first.
  for (uint32_t field : fields)
    for (int b = 0; b < 4; ++b) lnk.push_back(static_cast<char>(field >> (8 * b) & 0xFF));
  lnk += target + '\0' + '\0';
  scratch_.Write("Program.lnk", lnk);
  // broken.lnk was never written, so it cannot be read and is logged, while the readable shortcut
  // gives its target path as the NC program.
  Parse("Program.lnk broken.lnk");
  EXPECT_EQ(paths_.NcProgram, target);
  EXPECT_EQ(request_.ncProgramGiven, 1);
  EXPECT_TRUE(Logged("the shortcut broken.lnk cannot be read"));
}

// Arguments the program is given as separate words stay whole, whatever
// they hold: a quote, a blank, shell characters. Before, a quote inside a
// word was taken for one that ends a name ("q" was tried).
TEST_F(CommandLine, EachArgumentStaysWholeWhateverItHolds) {
  struct Case {
    std::vector<std::string> Words;
    std::string NcProgram, ToolTable, WorkLoad, WorkSave;
  };
  // Each awkward name is written to the scratch folder so that it opens as an NC program and can
  // be accepted whole.
  for (const char* name : {"q\"uo te.nc", "quo\".nc", "$(x) ;|&`y`.nc", "\"a\".nc"})
    scratch_.Write(name, "G0X0\n");
  const Case cases[] = {
      {{"q\"uo te.nc"}, "q\"uo te.nc", "", "", ""},
      {{"quo\".nc", "-X6"}, "quo\".nc", "", "", ""},
      {{"$(x) ;|&`y`.nc"}, "$(x) ;|&`y`.nc", "", "", ""},
      {{"\"a\".nc"}, "\"a\".nc", "", "", ""},
      {{"-T", "my \"best\" tools,5", "prog.nc"}, "prog.nc", "my \"best\" tools.TTL", "", ""},
      {{"-D", "w\"1\".dme", "prog.nc", "-O", "o\" t.stl,b"},
       "prog.nc",
       "",
       "w\"1\".dme",
       "o\" t.stl"},
  };
  for (const Case& c : cases) {
    // argv[0] is the program's own name, which JoinCommandLine leaves out of the line.
    std::vector<const char*> argv{"vestan9"};
    for (const std::string& w : c.Words) argv.push_back(w.c_str());
    const std::string line = JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    CommandLineRequest request;
    DefinitionFilePaths paths;
    Settings settings;
    DifferenceSettings difference;
    RecordingHost host;
    ParseCommandLine(line, {request, paths, settings, difference}, host);
    // ShownCommandLine gives the joined line in readable form for the failure message.
    EXPECT_EQ(paths.NcProgram, c.NcProgram) << ShownCommandLine(line);
    if (!c.ToolTable.empty()) EXPECT_EQ(paths.ToolTable, c.ToolTable) << ShownCommandLine(line);
    EXPECT_EQ(paths.WorkLoad, c.WorkLoad) << ShownCommandLine(line);
    EXPECT_EQ(paths.WorkSave, c.WorkSave) << ShownCommandLine(line);
  }
  const char* argv[] = {"vestan9", "q\"uo te.nc", "-X6"};
  // The shown form wraps the word that holds a blank in quotes and leaves its inner quote as it
  // is.
  EXPECT_EQ(ShownCommandLine(JoinCommandLine(3, argv)), "\"q\"uo te.nc\" -X6");
}

TEST(JoinCommandLine, ArgumentsWithBlanksAreQuotedUpToTheirOptionsComma) {
  const char* argv[] = {"vestan9", "-T", "my tools,5", "a b.nc", "-X5", "-D", "w w.stl,W"};
  // Only the part before the comma is quoted, so the values after it stay separate, and a word
  // without a blank, such as "-X5", is not quoted.
  EXPECT_EQ(JoinCommandLine(7, argv), "-T \"my tools\",5 \"a b.nc\" -X5 -D \"w w.stl\",W");
  const char* none[] = {"vestan9"};
  EXPECT_EQ(JoinCommandLine(1, none), "");
}

}  // namespace
}  // namespace vestan
