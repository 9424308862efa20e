/*
 * Tests how the settings reader finds its settings file and the files it names, and how it turns
 * the keys of its sections into settings, paths and shared state. Each case builds a fresh
 * SettingsWorld and fills its scratch folder, command-line flags or preset fields. It then calls
 * Read, with or without settings text, and checks the resolved paths and values. The order inside
 * each test matters: whatever is set before Read is what the reader must either keep or replace.
 * Command-line flags make it skip their keys, and batch mode turns displays off.
 */
#include "definitions/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "settings_world.h"

namespace vestan {
namespace {

using testing::Join;
using testing::ScratchFolder;
using testing::SettingsWorld;

TEST(SettingsFile, BareNameIsLookedUpInCurrentThenProgramFolder) {
  {
    SettingsWorld w;
    w.WriteSettings("[Define]\nUNDO=3\n");
    w.scratch.Write("bin/vestan.ini", "[Define]\nUNDO=7\n");
    w.Read();
    // Both folders hold a vestan.ini; the current folder's copy wins, and its UNDO=3 gives a depth
    // of 4.
    EXPECT_EQ(w.paths.SettingsFile, w.Current() + "vestan.ini");
    EXPECT_EQ(w.settings.UndoDepth, 4);
    EXPECT_EQ(w.paths.ProgramFolder, w.Program());
    EXPECT_EQ(w.paths.CurrentFolder, w.Current());
  }
  {
    SettingsWorld w;
    w.scratch.Write("bin/vestan.ini", "[Define]\nUNDO=7\n");
    w.Read();
    // With nothing in the current folder the program folder's copy is used; UNDO=7 gives 8, one
    // more than the key, as 3 gave 4.
    EXPECT_EQ(w.paths.SettingsFile, w.Program() + "vestan.ini");
    EXPECT_EQ(w.settings.UndoDepth, 8);
  }
  {
    // A name with a folder part is used as it is, even when it is missing.
    SettingsWorld w;
    w.scratch.Write("bin/vestan.ini", "[Define]\nUNDO=7\n");
    w.paths.SettingsFile = "conf\\mine.ini";
    w.Read();
    EXPECT_EQ(w.paths.SettingsFile, "conf\\mine.ini");
    // The named file does not exist yet, so no UNDO key is read and the depth is 2; the program
    // folder's copy is not consulted.
    EXPECT_EQ(w.settings.UndoDepth, 2);
    // Once cwd/conf/mine.ini exists, the backslash name finds it, and UNDO=5 gives 6.
    w.scratch.Write("cwd/conf/mine.ini", "[Define]\nUNDO=5\n");
    w.Read();
    EXPECT_EQ(w.settings.UndoDepth, 6);
  }
}

TEST(SettingsFile, ProgramFolderAndHelpFile) {
  SettingsWorld w;
  w.environment.ProgramFile = "/x";  // folder "/" is too short: the current folder
  w.Read();
  EXPECT_EQ(w.paths.ProgramFolder, w.Current());
  EXPECT_EQ(w.paths.HelpFile, w.Current() + "HELP/index.htm");
  w.scratch.Write("cwd/HELP/index.htm", "<html>");
  w.Read();
  EXPECT_EQ(w.paths.HelpFile, "HELP/index.htm");
}

TEST(SettingsFile, DefinitionFileResolution) {
  struct Case {
    std::string_view lines;
    std::string_view onDisk;    // file made under the scratch folder, or empty
    std::string_view expected;  // "@cwd/", "@bin/" and "@" stand for those folders
  };
  // The cases cover a relative name with a folder, which is kept; an empty Target_TTLdir; the
  // default atc.ttl, found in the program folder or else the current one; and a directory with or
  // without a trailing slash. A missing file in the directory falls back to the bare name found in
  // the current folder. A name differing only in case keeps its case on disk. A missing mill.ttl
  // falls back to the program folder.
  const Case cases[] = {
      {"TOOL_TABLE=sub/x.ttl\n", "", "sub/x.ttl"},
      {"TOOL_TABLE=C:\\tools\\atc.ttl\n", "", "C:\\tools\\atc.ttl"},
      {"Target_TTLdir=\nTOOL_TABLE=atc.ttl\n", "", "@bin/atc.ttl"},
      {"", "", "@bin/atc.ttl"},
      {"", "cwd/atc.ttl", "@cwd/atc.ttl"},
      {"Target_TTLdir=@tools\n", "tools/atc.ttl", "@tools/atc.ttl"},
      {"Target_TTLdir=@tools/\n", "tools/atc.ttl", "@tools/atc.ttl"},
      {"Target_TTLdir=@tools\n", "cwd/atc.ttl", "atc.ttl"},
      {"Target_TTLdir=@tools\n", "tools/ATC.TTL", "@tools/ATC.TTL"},
      {"Target_TTLdir=@tools\nTOOL_TABLE=mill.ttl\n", "", "@bin/mill.ttl"},
  };
  for (const Case& c : cases) {
    SettingsWorld w;
    const auto expand = [&w](std::string_view text) {
      std::string out;
      for (char ch : text) {
        // Each '@' becomes the scratch folder's path, so the case strings do not depend on where
        // the scratch folder lies.
        if (ch == '@')
          out.append(w.scratch.Path());
        else
          out.push_back(ch);
      }
      return out;
    };
    // Only the file's existence counts for the lookup; its content is a placeholder table line.
    if (!c.onDisk.empty()) w.scratch.Write(c.onDisk, "MAGAZINE 1\n");
    w.Read(Join({"[Table]\n", expand(c.lines)}));
    EXPECT_EQ(w.paths.ToolTable, expand(c.expected)) << c.lines << " / " << c.onDisk;
  }
}

TEST(SettingsFile, ControllerMachineAndBasicModelFiles) {
  SettingsWorld w;
  w.scratch.Write("cwd/hanuc.ctl", "");
  w.scratch.Write("models/base.dme", "");
  w.Read(Join({"[Table]\nTarget_MTLdir=", w.scratch / "machines",
               "\n[DMEdata]\nTarget_DMEdir=", w.scratch / "models", "\nBASIC DME=base.dme\n"}));
  // The controller is found in the current folder. The machine directory holds no file, so the
  // default oguma.mtl lands in the program folder.
  EXPECT_EQ(w.paths.Controller, w.Current() + "hanuc.ctl");
  EXPECT_EQ(w.paths.Machine, w.Program() + "oguma.mtl");
  // BASIC DME is joined to Target_DMEdir; the work save folder follows that directory too.
  EXPECT_EQ(w.paths.BasicModel, w.scratch / "models/base.dme");
  EXPECT_EQ(w.settings.BasicModelGiven, 1);
  EXPECT_EQ(w.paths.WorkSaveFolder, w.scratch / "models");
  EXPECT_EQ(w.paths.NcFolder, w.Current());
  EXPECT_EQ(w.paths.LogFolder, "");
}

TEST(SettingsFile, LongNamesAreKeptWhole) {
  SettingsWorld w;
  const std::string name = std::string(300, 'd') + "/" + std::string(300, 'n') + ".ttl";
  // Names of 600-odd characters and a 40-character progress name must come back uncut.
  w.Read(Join(
      {"[Table]\nTOOL_TABLE=", name, "\n[Define]\nPROGRESS NAME=", std::string(40, 'p'), "\n"}));
  EXPECT_EQ(w.paths.ToolTable, name);
  EXPECT_EQ(w.settings.ProgressName, std::string(40, 'p'));
}

TEST(SettingsFile, OutputAndStockWords) {
  SettingsWorld w;
  w.Read(
      "[DMEdata]\n"
      "DME SELECT=on\nDMF SELECT=OFF\nSTL SELECT=off\nSTL AXIS=-Y\nSTL FILTER=ON\n"
      "IMPORT COORDINATE=WORK\nEXPORT COORDINATE=work\nINPUT COORDINATE=MACHINE\n"
      "INITIAL SIZE=(-10,-20,-30,10,20,0.5)\n"
      "INITIAL SIZE2=(RIGHT,120,1,2,CENTER,80,3,4,TOP,40.5,5,6)\n"
      "CYLINDER=(-80,0,0,80,100,40)\n"
      "[OUTPUTdata]\n"
      "CREATE MODE(LENGTH)=append\nCREATE MODE(VERIFY)=APPENX\nVERIFY SUFFIX=csv\n"
      "NAMING MODE(LENGTH)=AUTO\nNAMING MODE(VERIFY)=FIXED\n");
  const Settings& s = w.settings;
  EXPECT_EQ(s.DmeSelect, 1);
  EXPECT_EQ(s.DmfSelect, 0);
  EXPECT_EQ(s.StlSelect, 0);
  // "-Y" reads as -2, the axis letter's number with its sign.
  EXPECT_EQ(s.StlAxis, -2);
  EXPECT_EQ(s.StlFilter, 1);
  EXPECT_EQ(s.ImportInWork, 1);
  EXPECT_EQ(s.ExportInWork, 1);
  EXPECT_EQ(s.InputInWork, 0);
  EXPECT_EQ(s.Stock.Box, (std::array<double, 6>{-10, -20, -30, 10, 20, 0.5}));
  // RIGHT, CENTER and TOP give 1, 0 and 1; the three numbers after each word fill ReferenceSizes
  // in turn.
  EXPECT_EQ(s.Stock.Reference, (std::array<int32_t, 3>{1, 0, 1}));
  EXPECT_EQ(s.Stock.ReferenceSizes, (std::array<double, 9>{120, 1, 2, 80, 3, 4, 40.5, 5, 6}));
  // Without an axis letter the cylinder stays as it was.
  EXPECT_EQ(s.Stock.CylinderAxis, 0);
  EXPECT_EQ(s.Stock.Cylinder, StockDefinition{}.Cylinder);
  // "append" in any case gives 1; AUTO naming gives 2 and FIXED gives 1.
  EXPECT_EQ(s.CreateModeLength, 1);
  EXPECT_EQ(s.CreateModeVerify, 1);  // five characters of APPEND
  EXPECT_EQ(s.VerifySuffix, "csv");
  EXPECT_EQ(s.NamingModeLength, 2);
  EXPECT_EQ(s.NamingModeVerify, 1);
}

TEST(SettingsFile, CylinderAxisAndReferenceDefaults) {
  struct Case {
    std::string_view value;
    int32_t axis;
    std::array<double, 6> numbers;
  };
  // The axis letter is case-insensitive. Numbers the value lacks become 0, and a letter with no
  // list zeroes all six; the preset axis 2 is always overwritten.
  const Case cases[] = {
      {"Y(-80,0,0,80,100,40.5)", 1, {-80, 0, 0, 80, 100, 40.5}},
      {"z(1,2,3,4,5)", 2, {1, 2, 3, 4, 5, 0}},
      {"X", 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SettingsWorld w;
    w.settings.Stock.CylinderAxis = 2;
    w.Read(Join({"[DMEdata]\nCYLINDER=", c.value, "\n"}));
    EXPECT_EQ(w.settings.Stock.CylinderAxis, c.axis) << c.value;
    EXPECT_EQ(w.settings.Stock.Cylinder, c.numbers) << c.value;
  }
  SettingsWorld w;
  w.Read();
  // With no INITIAL SIZE2 key each reference is -1 and the sizes keep their defaults.
  EXPECT_EQ(w.settings.Stock.Reference, (std::array<int32_t, 3>{-1, -1, -1}));
  EXPECT_EQ(w.settings.Stock.ReferenceSizes, StockDefinition{}.ReferenceSizes);
}

TEST(SettingsFile, CommandLineGivenValuesSkipTheirKeys) {
  const std::string file =
      "[Table]\nTOOL_TABLE=key.ttl\n"
      "[DMEdata]\nSTL AXIS=+Z\nINITIAL SIZE=(1,1,1,2,2,2)\nCYLINDER=Z(1,1,1,1,1,1)\n"
      "BASIC MODEL=key.dme\n"
      "[Define]\nCONTROL POINT=(1,2,3,4,5)\nOFFSET VALUE=9\nDIFFERENCE AREA=MINUS\n"
      "DIFFERENCE MARGIN=3\nDIFFERENCE TARGET=PEN4\nPITCH(WORK)=3\nPITCH(MOVE)=4\n"
      "[Save]\nX=10\nY=20\nHEIGHT=30\nWIDE=40\nSHOW=3\n";
  SettingsWorld w;
  // Each flag names a value the command line already gave; the fields set below stand for those
  // values and must survive the read.
  for (CommandLineRequest::Flag* flag :
       {&w.commandLine.toolTableGiven, &w.commandLine.basicModelGiven,
        &w.commandLine.stockShapeKind, &w.commandLine.controlPointGiven,
        &w.commandLine.offsetValueGiven, &w.commandLine.differenceJob,
        &w.commandLine.workPitchGiven, &w.commandLine.movePitchGiven,
        &w.commandLine.windowRectGiven})
    *flag = 1;
  w.paths.ToolTable = "given.ttl";
  w.paths.BasicModel = "given.dme";
  w.settings.Stock.Box = {5, 5, 5, 6, 6, 6};
  w.settings.ControlPoint = {7, 7, 7, 7, 7};
  w.settings.OffsetValue = 0.5;
  w.settings.Pitch.WorkPitch = 0.2;
  w.settings.Pitch.MovePitch = 0.1;
  w.settings.WindowX = 1;
  w.difference.Margin = 0.7;
  w.Read(file);
  // A given tool table is not replaced by the key but is still resolved, here against the program
  // folder.
  EXPECT_EQ(w.paths.ToolTable, w.Program() + "given.ttl");  // still resolved
  EXPECT_EQ(w.paths.BasicModel, "given.dme");
  EXPECT_EQ(w.settings.StlAxis, 0);
  EXPECT_EQ(w.settings.Stock.Box, (std::array<double, 6>{5, 5, 5, 6, 6, 6}));
  EXPECT_EQ(w.settings.Stock.CylinderAxis, 2);  // another kind: read
  EXPECT_EQ(w.settings.ControlPoint, (std::array<double, 5>{7, 7, 7, 7, 7}));
  EXPECT_EQ(w.settings.OffsetValue, 0.5);
  // The difference job keeps its margin, but MINUS still sets Area to 1 and PEN4 sets the pen to
  // 4.
  EXPECT_EQ(w.difference.Area, 1);
  EXPECT_EQ(w.difference.Margin, 0.7);
  EXPECT_EQ(w.difference.TargetPen, 4);  // the target is read all the same
  EXPECT_EQ(w.settings.Pitch.WorkPitch, 0.2);
  EXPECT_EQ(w.settings.Pitch.MovePitch, 0.1);
  EXPECT_EQ(w.settings.WindowX, 1);
  // The window flag guards the position and size keys only; SHOW=3 is still read.
  EXPECT_EQ(w.settings.WindowShow, 3);
}

TEST(SettingsFile, ACommandLineWorkFileKeepsItsStlAxis) {
  SettingsWorld w;
  w.commandLine.workLoadRequested = 1;
  w.settings.StlAxis = 3;  // "w.stl"+Z
  w.Read("[DMEdata]\nSTL AXIS=-Y\n");
  EXPECT_EQ(w.settings.StlAxis, 3);
}

TEST(SettingsFile, BatchModeForcesDisplaysOff) {
  const std::string file = "[Define]\nTOOL DISPLAY=PERS\n[Save]\nVIEW_T=1\nVIEW_P=1\n";
  SettingsWorld w;
  w.lists.PathDisplay = 1;
  w.lists.PathDisplay2 = 1;
  w.commandLine.batchMode = 1;
  w.Read(file);
  // Batch mode overrides PERS and VIEW_T=1 and clears both path displays, while VIEW_P=1 passes
  // through.
  EXPECT_EQ(w.settings.ToolDisplay, 0);
  EXPECT_EQ(w.settings.ViewT, 0);
  EXPECT_EQ(w.settings.ViewP, 1);
  EXPECT_EQ(w.lists.PathDisplay.load(), 0);
  EXPECT_EQ(w.lists.PathDisplay2.load(), 0);

  SettingsWorld interactive;
  interactive.lists.PathDisplay = 1;
  interactive.Read(file);
  // Without batch mode, PERS gives 2 and the preset path display is left on.
  EXPECT_EQ(interactive.settings.ToolDisplay, 2);
  EXPECT_EQ(interactive.settings.ViewT, 1);
  EXPECT_EQ(interactive.lists.PathDisplay.load(), 1);
}

TEST(SettingsFile, CommandLineColourFileIsMadeLive) {
  SettingsWorld w;
  // The trailing 0 after the work colour's list marks pen 0 as not shown.
  w.scratch.Write("cwd/mine.ctc", "VICE COLOR=(1,2,3)\nWORK COLOR=(4,5,6)0\n");
  w.commandLine.colourFileGiven = 1;
  w.paths.ColourFile = "mine.ctc";
  w.Read("[Define]\nVICE COLOR=(9,9,9)\nARBOR COLOR=(8,8,8)\n");
  // The command-line name is resolved against the current folder, and its colours override the
  // settings file's.
  EXPECT_EQ(w.paths.ColourFile, w.Current() + "mine.ctc");
  EXPECT_EQ(w.colors.Live.Vice, MakeColour(1, 2, 3));
  EXPECT_EQ(w.colors.Live.Pens[0], MakeColour(4, 5, 6));
  EXPECT_EQ(w.colors.Live.PenShown[0], 0);
  // A colour the command-line file lacks still comes from the settings file.
  EXPECT_EQ(w.colors.Live.Arbor, MakeColour(8, 8, 8));  // from the settings file

  SettingsWorld missing;
  missing.commandLine.colourFileGiven = 1;
  missing.paths.ColourFile = "none.ctc";
  missing.Read("[Define]\nVICE COLOR=(9,9,9)\n");
  EXPECT_EQ(missing.colors.Live.Vice, MakeColour(9, 9, 9));
  // A missing colour file leaves the settings file's colours live and logs exactly one message.
  EXPECT_EQ(missing.host.Texts(RecordingHost::Call::kLog).size(), 1u);
}

// "TIMING" turns on the frame moments it names, in any order and case, and
// recording with them; without the key the flags stay as they were.
TEST(SettingsFile, VideoTimingNamesTheFrameMoments) {
  struct Case {
    const char* Timing;
    std::array<int32_t, 4> Flags;  // tool, axis, block, update
    int32_t Recording;
  };
  // Recording counts the moments turned on: TOOL,BLOCK gives 2, all four give 4. An empty TIMING
  // clears everything to 0. With no key, the preset tool flag stays and Recording is 1.
  const Case cases[] = {
      {"TIMING=TOOL,BLOCK\n", {1, 0, 1, 0}, 2},
      {"TIMING=update axis\n", {0, 1, 0, 1}, 2},
      {"TIMING=TOOL,AXIS,BLOCK,UPDATE\n", {1, 1, 1, 1}, 4},
      {"TIMING=\n", {0, 0, 0, 0}, 0},
      {"", {1, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SettingsWorld w;
    w.movie.FrameOnToolChange = 1;
    w.Read(std::string("[Video]\n") + c.Timing);
    const MovieSettings& m = w.movie;
    EXPECT_EQ((std::array<int32_t, 4>{m.FrameOnToolChange, m.FrameOnAxisChange, m.FrameEveryBlock,
                                      m.FrameOnUpdate}),
              c.Flags)
        << c.Timing;
    EXPECT_EQ(m.Recording, c.Recording) << c.Timing;
  }
}

TEST(SettingsFile, EditorVideoMouseAndSaveSections) {
  SettingsWorld w;
  w.movie.FrameOnToolChange = 1;
  w.movie.FrameEveryBlock = 1;
  w.environment.OsVersionCode = 1;
  w.Read(
      "[ExecEditor]\nEXEC_PROGRAM=gedit\nEXEC_MACRO_NO=3\nSELECT OPEN=yes\n"
      "EXEC_CTL_EDITOR=kate\n"
      "[ExecSelf]\nEXEC_OPTION=-X4 job.nc\n"
      "[Video]\nNAME MODE=AUTO\nLAP DIALOG=YES\n"
      "[Mouse]\nWHEEL ZOOM=REVERSE\n"
      "[Save]\nDISPLAY=0\nLINE COLOR=2\nX=-8\nWIDE=1024\n");
  const Settings& s = w.settings;
  EXPECT_EQ(s.Editor.ExecProgram, "gedit");
  // Without EXEC_OPTION or a macro name the defaults apply, and the table editor falls back to
  // EXEC_PROGRAM.
  EXPECT_EQ(s.Editor.ExecOption, "%1");
  EXPECT_EQ(s.Editor.MacroNumber, 3);
  EXPECT_EQ(s.Editor.MacroName, "VESTANJUMP.MAC");
  EXPECT_EQ(s.Editor.SelectOpen, 1);
  EXPECT_EQ(s.Editor.CloseEnd, 0);
  EXPECT_EQ(s.Editor.TtlEditor, "gedit");
  EXPECT_EQ(s.Editor.CtlEditor, "kate");
  EXPECT_EQ(s.Editor.SelfExecOption, "-X4 job.nc");
  EXPECT_EQ(s.VideoNameAuto, 1);
  EXPECT_EQ(s.LapDialog, 1);
  // With no TIMING key, the two preset frame flags give Recording 2.
  EXPECT_EQ(w.movie.Recording, 2);
  EXPECT_EQ(w.paths.VideoFolder, w.Current());
  EXPECT_EQ(s.MoveSwitch, 1);  // version code 1: right button down by default
  EXPECT_EQ(s.WheelZoomReverse, 1);
  EXPECT_EQ(s.SavePlacement, 0);
  EXPECT_EQ(s.SaveLineColor, 2);
  EXPECT_EQ(s.SaveWorkColor, 1);
  EXPECT_EQ(s.WindowX, -8);
  // Keys absent from [Save] keep their defaults: Y is -1, the work colour is saved and the window
  // is shown.
  EXPECT_EQ(s.WindowY, -1);
  EXPECT_EQ(s.WindowWidth, 1024);
  EXPECT_EQ(s.WindowShow, 1);
  EXPECT_EQ(w.panes.Count, kCoordinatePaneCount);

  SettingsWorld other;
  other.Read("[Mouse]\nMOVE SWITCH=RBUTTONDOWN\n");
  // An explicit RBUTTONDOWN sets the switch without the version code; a plain read leaves it 0.
  EXPECT_EQ(other.settings.MoveSwitch, 1);
  SettingsWorld plain;
  plain.Read();
  EXPECT_EQ(plain.settings.MoveSwitch, 0);
  EXPECT_EQ(plain.settings.Editor.EditorKind, 0);
}

TEST(SettingsFile, ShippedSettingsNameTheShippedFiles) {
  SettingsWorld w;
  w.Read(ScratchFolder::Read(VESTAN_DATA_DIR "/vestan.ini"));
  // The shipped settings must read without a single host event.
  EXPECT_TRUE(w.host.Events.empty());
  const std::string bin = w.Program();
  EXPECT_EQ(w.paths.ToolTable, bin + "atc.ttl");
  EXPECT_EQ(w.paths.Controller, bin + "hanuc.ctl");
  EXPECT_EQ(w.paths.Machine, bin + "oguma.mtl");
  // The shipped file states the defaults.
  SettingsWorld defaults;
  defaults.Read();
  EXPECT_EQ(w.colors.Live, defaults.colors.Live);
  // But for the checks a verifier turns on: the tool, holder and head
  // against the vice and the table (the head also the workpiece) break.
  EXPECT_EQ(std::count(w.checks.Pairs.begin(), w.checks.Pairs.end(), 1), 7);
  // Every other check pair stays off.
  EXPECT_EQ(std::count(w.checks.Pairs.begin(), w.checks.Pairs.end(), 0),
            static_cast<std::ptrdiff_t>(w.checks.Pairs.size()) - 7);
  EXPECT_EQ(w.checks.ArborCheck, 3);
  EXPECT_EQ(w.settings.NewControlPoint, 1);
  EXPECT_EQ(w.tools.MaxToolNumber, defaults.tools.MaxToolNumber);
  EXPECT_EQ(w.settings.SoundOn, defaults.settings.SoundOn);
  EXPECT_EQ(w.settings.Stock.Cylinder, defaults.settings.Stock.Cylinder);
}

}  // namespace
}  // namespace vestan
