/*
 * Tests the macro runner and its argument readers against fake automation targets. The pure
 * helpers for arguments, check letters, lines, line heads, commands and the macro chain are
 * checked on their own with tables of cases. The runner itself is checked by writing a macro file
 * into a scratch folder and running it. The test then compares the commands the fake target
 * received, the request flags it saw at send time, and the shell's completed, broken and running
 * counters. The EXEC tests start real programs from the scratch folder, so they need sh, touch and
 * sleep.
 */
#include "automation/macro_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "automation/automation_fakes.h"
#include "automation/macro_arguments.h"
#include "support/current_folder.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using enum CommandId;
using testing::Call;
using Calls = std::vector<std::string>;

// Each case builds its own world, so the recorded calls, counters and settings of one macro never
// reach the next.
struct MacroWorld : testing::AutomationWorld {
  testing::ScratchFolder Folder;
  // Writes the macro and runs it; returns the runner's result.
  int32_t Run(const std::string& text) {
    // The file is always named job.mac, which is why break messages are checked as
    // "job.mac:<line>:".
    S.Defs.Paths.MacroFile = Folder.Write("job.mac", text);
    return RunMacroFile(Context);
  }
};

TEST(MacroArguments, ReadsAndExpandsTheArgument) {
  // The first folder is what the nc variables expand to and the second what the work variables
  // expand to: $(NCDIR) gives "/nc/" and $(workdirectory) gives "/work/", with names matched in
  // any case.
  const PathVariables folders{"/nc/", "/work/"};
  struct Case {
    std::string Line;
    MacroArgumentStatus Status;
    std::string Target;
  };
  // 256 characters is one past the 255-character limit; the last case takes 255 and is read whole.
  const std::string longName(256, 'a');
  // Each line's keyword is three characters, so reading starts at index 3. A quoted argument ends
  // at its closing quote, leaving ",b2" behind, and an unclosed one runs to the line's end. An
  // unknown variable vanishes, while an unclosed or overlong variable name is kept as written.
  const Case cases[] = {
      {"KEY", MacroArgumentStatus::kNone, "before"},       // nothing follows
      {"KEYx.nc", MacroArgumentStatus::kNone, "before"},   // no blank first
      {"KEY \tplain name.nc", MacroArgumentStatus::kRead, "plain name.nc"},
      {"KEY \"q b.nc\",b2", MacroArgumentStatus::kRead, "q b.nc"},
      {"KEY \"open", MacroArgumentStatus::kRead, "open"},
      {"KEY $(NCDIR)a.nc", MacroArgumentStatus::kRead, "/nc/a.nc"},
      {"KEY $(workdirectory)b.dme", MacroArgumentStatus::kRead, "/work/b.dme"},
      {"KEY $(home)c", MacroArgumentStatus::kRead, "c"},            // unknown: dropped
      {"KEY $(ncdir", MacroArgumentStatus::kRead, "$(ncdir"},        // unclosed: as written
      {"KEY $(ncdir_and_much_more)x", MacroArgumentStatus::kRead, "$(ncdir_and_much_more)x"},
      {"KEY " + longName, MacroArgumentStatus::kTooLong, ""},
      {"KEY " + longName.substr(0, 255), MacroArgumentStatus::kRead, longName.substr(0, 255)},
  };
  for (const Case& c : cases) {
    // The target is preset so that a kNone case shows it untouched and a kTooLong case shows it
    // emptied.
    std::string target = "before";
    const MacroArgumentResult result = ReadMacroArgument(c.Line, 3, folders, target);
    EXPECT_EQ(result.Status, c.Status) << c.Line;
    EXPECT_EQ(target, c.Target) << c.Line;
  }
  std::string target;
  // End is the index just past the closing quote: in SAVE "x.stl",b the quote opens at 5 and
  // closes at 11, so End is 12, where the comma stands.
  EXPECT_EQ(ReadMacroArgument("SAVE \"x.stl\",b", 4, folders, target).End, 12u);
  // Short as written, too long once the folder is in.
  const std::string deepFolder(40, 'd');
  // As written, the argument is 248 characters and under the limit. Expanding $(ncdir) to 40
  // characters makes 240 + 40 = 280, so the length is checked after expansion and the target is
  // cleared.
  EXPECT_EQ(ReadMacroArgument("KEY " + longName.substr(0, 240) + "$(ncdir)", 3, {deepFolder, ""}, target).Status,
            MacroArgumentStatus::kTooLong);
  EXPECT_EQ(target, "");
}

TEST(MacroArguments, CheckLettersSetTheFourChecks) {
  struct Case {
    std::string_view Text;
    int32_t Interference, Arbor, Height, ChipWidth;
  };
  // The letters are read by position after leading blanks, in any case. Interference takes Y as 1,
  // S as 2, and N or O as 0. Arbor takes O as 1, C as 2, Y as 3 and S as 4. Height and chip width
  // take N as 0, O as 1, Y as 2 and S as 3.
  const Case cases[] = {
      {"YSNN", 1, 4, 0, 0},
      {" \tSCYS", 2, 2, 2, 3},
      {"NOOO", 0, 1, 1, 1},
      {"OYSY", 0, 3, 3, 2},  // O is no interference value
      {"ycsy", 1, 2, 3, 2},
      {"Y", 1, 0, 0, 0},  // missing letters turn their checks off
  };
  for (const Case& c : cases) {
    InterferenceCheckSettings checks;
    // Nine is no value any letter gives, so a zero afterwards proves that a missing letter
    // switched its check off rather than leaving it as it was.
    checks.ArborCheck = checks.HeightCheck = checks.ChipWidthCheck = 9;
    SetInterferenceCheckModes(c.Text, checks);
    EXPECT_EQ(checks.Interference, c.Interference) << c.Text;
    EXPECT_EQ(checks.ArborCheck, c.Arbor) << c.Text;
    EXPECT_EQ(checks.HeightCheck, c.Height) << c.Text;
    EXPECT_EQ(checks.ChipWidthCheck, c.ChipWidth) << c.Text;
  }
}

TEST(MacroRunner, EachKeywordSendsItsCommand) {
  struct Case {
    std::string Line;
    Calls Expected;
  };
  // Keywords match in any case. KEY with a letter or digit sends its key code, function keys go to
  // the view, and unmapped letters send nothing. Comments, unknown words, SLEEP and
  // SET_MACHINE_CHECK send no command, yet the attended macro still completes.
  const Case cases[] = {
      {"LOAD_TTL tools.ttl", {Call(kLoadToolTable)}},
      {"load_ctl", {Call(kLoadController)}},
      {"LOAD_MTL m.mtl", {Call(kLoadMachine)}},
      {"SELECT_NCDATA a.nc", {Call(kSelectNcProgram)}},
      {"VERIFY", {Call(kVerifyReport)}},
      {"VERIFY SILENT", {Call(kVerifyReport, 1)}},
      {"CUT(REAL)", {Call(kRealCutting)}},
      {"CUT(SKIP)", {Call(kSkipCutting)}},
      {"CUT(RESULT)", {Call(kCutShowResult)}},
      {"KEY F5", {"view key 116"}},
      {"KEY F9", {"view key 120"}},
      {"KEY a", {"key 65"}},  // the A key, not numpad 1 (code 97)
      {"KEY F", {"key 70"}},
      {"KEY 1", {"key 49"}},
      {"KEY m", {}},
      {"KEY Z", {}},
      {"UNDO", {"key 67"}},
      {"MINIMIZE_WINDOW", {"system 61472"}},
      {"MAXIMIZE_WINDOW", {"system 61488"}},
      {"RESTORE_WINDOW", {"system 61728"}},
      {"SAVE_IMAGE view", {Call(kSaveImage)}},
      {"EXIT", {"end"}},
      {"# CUT(REAL)", {}},
      {"SET_MACHINE_CHECK YES", {}},
      {"NO_SUCH_KEYWORD", {}},
      {"SLEEP 1", {}},
  };
  for (const Case& c : cases) {
    MacroWorld w;
    // Attended, an unknown keyword such as NO_SUCH_KEYWORD is passed over; only the unattended
    // test further down breaks on it.
    EXPECT_EQ(w.Run(c.Line + "\n"), kAutomationDone) << c.Line;
    EXPECT_EQ(w.Target.Calls, c.Expected) << c.Line;
    EXPECT_EQ(w.Shell.Macro.Completed, 1) << c.Line;
    EXPECT_EQ(w.Shell.Macro.Running, 0) << c.Line;
  }
}

TEST(MacroRunner, FileKeywordsSetTheirPathsBeforeTheCommand) {
  MacroWorld w;
  w.S.Defs.Paths.NcFolder = "/jobs/nc/";
  std::vector<std::string> seen;
  // The callback sees the settings at the moment each command is sent, which proves that the path
  // and its request flag are in place before the command rather than after it.
  w.Target.OnCommand = [&](CommandId id, int64_t) {
    const DefinitionFilePaths& p = w.S.Defs.Paths;
    const CommandLineRequest& r = w.S.CommandLine;
    if (id == kLoadWork)
      seen.push_back("load " + p.WorkLoad + " " + std::to_string(r.workLoadRequested.load()));
    if (id == kSelectNcProgram)
      seen.push_back("nc " + p.NcProgram + " " + std::to_string(r.ncProgramGiven.load()));
    if (id == kLoadToolTable)
      seen.push_back("ttl " + p.ToolTable + " " + std::to_string(w.Shell.PathPreset));
    if (id == kSaveImage) seen.push_back("image " + w.ImageFile);
  };
  // The carriage return and the trailing blank and tab are cut off, so the NC path ends in
  // part.nc, while the quoted work name keeps its blank.
  ASSERT_EQ(w.Run("LOAD_WORK \"stock 1.dme\"\r\nSELECT_NCDATA $(ncdir)part.nc  \t\nLOAD_TTL t.ttl\n"
                  "SAVE_IMAGE out.png\n"),
            kAutomationDone);
  EXPECT_EQ(seen, (Calls{"load stock 1.dme 1", "nc /jobs/nc/part.nc 1", "ttl t.ttl 1", "image out.png"}));
  // The one-shot request flags are cleared again once the macro has run.
  EXPECT_EQ(w.S.CommandLine.workLoadRequested.load(), 0);
  EXPECT_EQ(w.S.CommandLine.ncProgramGiven.load(), 0);
}

TEST(MacroRunner, SaveWorkNamesAndKinds) {
  struct Case {
    std::string Argument;
    std::string Name;
    int32_t Kind;
  };
  // The kind comes from the ending and a ",b" or ",b2" mark, in any case: .stl with b2 is 4, with
  // b is 3, and alone is 2. Any other ending is 1, and a name without an ending gets ".DME"
  // appended.
  const Case cases[] = {
      {"x.STL,b2", "x.STL", 4},
      {"x.stl,B", "x.stl", 3},
      {"\"my part.stl\",b", "my part.stl", 3},
      {"\"my part.stl\",b2", "my part.stl", 4},
      {"y.stl", "y.stl", 2},
      {"part", "part.DME", 1},
      {"out.dmez", "out.dmez", 1},
  };
  for (const Case& c : cases) {
    MacroWorld w;
    std::string savedAs;
    w.Target.OnCommand = [&](CommandId, int64_t) { savedAs = w.S.Defs.Paths.WorkSave; };
    ASSERT_EQ(w.Run("SAVE_WORK " + c.Argument + "\n"), kAutomationDone) << c.Argument;
    EXPECT_EQ(w.Target.Calls, Calls{Call(kSaveWork, c.Kind)}) << c.Argument;
    EXPECT_EQ(savedAs, c.Name) << c.Argument;
    // saveKind is only a request for the command and is back at kSaveNone afterwards.
    EXPECT_EQ(w.S.CommandLine.saveKind.load(), kSaveNone) << c.Argument;
  }
}

TEST(MacroRunner, PitchKeywords) {
  struct Case {
    std::string Line;
    double Work, Move;
    int32_t Linked;
  };
  // Starting from work 1.0, move 3.0 unlinked, automatic work pitch on.
  const Case cases[] = {
      {"SET_PITCH 0.5", 0.5, 0.5, 1},
      {"SET_PITCH 0.5,0.2", 0.5, 0.2, 0},
      {"SET_PITCH 0.5 , 0.2", 0.5, 0.2, 0},
      {"SET_WORK_PITCH 0.25", 0.25, 3.0, 0},
      {"SET_MOVE_PITCH 0.1", 1.0, 0.1, 0},
      {"SET_PITCH", 1.0, 3.0, 0},         // no number: nothing changes
      {"SET_PITCH -1", 1.0, 3.0, 0},      // no pitch
      {"SET_PITCH 0.5,0", 1.0, 3.0, 0},   // the move pitch is no pitch: the line is skipped
  };
  for (const Case& c : cases) {
    MacroWorld w;
    PitchSettings& pitch = w.S.Defs.Settings.Pitch;
    pitch.WorkPitch = pitch.WorkPitchSetting = 1.0;
    pitch.MovePitch = 3.0;
    pitch.MovePitchLinked = 0;
    pitch.AutoPitch = 1;
    w.Run(c.Line + "\n");
    EXPECT_EQ(pitch.WorkPitch, c.Work) << c.Line;
    EXPECT_EQ(pitch.WorkPitchSetting, c.Work) << c.Line;
    EXPECT_EQ(pitch.MovePitch, c.Move) << c.Line;
    EXPECT_EQ(pitch.MovePitchLinked, c.Linked) << c.Line;
    // Automatic work pitch goes off exactly when the work pitch changed; SET_MOVE_PITCH leaves it
    // on.
    EXPECT_EQ(pitch.AutoPitch, c.Work == 1.0 ? 1 : 0) << c.Line;
  }
}

TEST(MacroRunner, SilentCutRunsCutAndShowResultAndWaitsForTheRun) {
  MacroWorld w;
  // With the command line's silent mode on, CUT(REAL) is sent as kCutShowResult and VERIFY with 1,
  // as the expected calls show.
  w.S.CommandLine.silentMode = 1;
  // The fake reports busy for two polls; BusyLeft ending at -1 shows that the runner kept polling
  // until the run was idle.
  w.Target.BusyPolls = 2;
  std::vector<int32_t> atSend;
  // atSend is overwritten on every command, so it ends up holding what the last one, CUT(RESULT)
  // SILENT, saw: run mode 6, both reports kept closed and batch mode on.
  w.Target.OnCommand = [&](CommandId, int64_t) {
    const CommandLineRequest& r = w.S.CommandLine;
    atSend = {r.runMode.load(), r.keepLengthReportClosed.load(),
              r.keepInterferenceReportClosed.load(), r.batchMode.load()};
  };
  ASSERT_EQ(w.Run("CUT(REAL)\nVERIFY\nCUT(RESULT) SILENT\n"), kAutomationDone);
  EXPECT_EQ(w.Target.Calls,
            (Calls{Call(kCutShowResult), Call(kVerifyReport, 1), Call(kCutShowResult)}));
  EXPECT_EQ(atSend, (std::vector<int32_t>{6, 1, 1, 1}));
  // Batch mode is set only for the command and reset after it.
  EXPECT_EQ(w.S.CommandLine.batchMode.load(), 0);
  EXPECT_EQ(w.Target.BusyLeft, -1);  // polled until the run was idle
  EXPECT_EQ(w.Port.LogSectionsEnded, 2);
  EXPECT_EQ(w.Port.StatusRefreshes, 0);  // silent: no status updates
}

TEST(MacroRunner, CutResultSilentChoosesRunMode5) {
  MacroWorld w;
  int32_t runMode = 0;
  // Outside silent mode, the SILENT word alone picks run mode 5, and CUT(RESULT) without it uses
  // 4; the same world runs both macros in turn.
  w.Target.OnCommand = [&](CommandId, int64_t) { runMode = w.S.CommandLine.runMode.load(); };
  w.Run("CUT(RESULT) SILENT\n");
  EXPECT_EQ(runMode, 5);
  w.Run("CUT(RESULT)\n");
  EXPECT_EQ(runMode, 4);
}

TEST(MacroRunner, AfterARunThatStoppedEarlyOnlyContinueGoesOn) {
  {
    MacroWorld w;
    // The fake marks the run as stopped early at the moment the real cut is sent.
    w.Target.OnCommand = [&](CommandId id, int64_t) { w.Port.StoppedEarly = id == kRealCutting; };
    // CONTINUE sends no command of its own; it only lets the macro go past the early stop.
    EXPECT_EQ(w.Run("CUT(REAL)\nCONTINUE\nVERIFY\n"), kAutomationDone);
    EXPECT_EQ(w.Target.Calls, (Calls{Call(kRealCutting), Call(kVerifyReport)}));
    EXPECT_EQ(w.Shell.Macro.Completed, 1);
    EXPECT_EQ(w.Shell.Macro.Broken, 0);
  }
  {
    MacroWorld w;
    w.Target.OnCommand = [&](CommandId id, int64_t) { w.Port.StoppedEarly = id == kRealCutting; };
    // Without CONTINUE, the next line breaks the macro even when attended, so neither VERIFY nor
    // EXIT is carried out.
    EXPECT_EQ(w.Run("CUT(REAL)\nVERIFY\nEXIT\n"), kAutomationMacroFailed);
    EXPECT_EQ(w.Target.Calls, Calls{Call(kRealCutting)});
    EXPECT_EQ(w.Shell.Macro.Completed, 0);
    EXPECT_EQ(w.Shell.Macro.Broken, 1);
    EXPECT_EQ(w.Shell.Macro.Running, 0);
  }
}

TEST(MacroRunner, AMacroFileThatDoesNotOpenIsABreakNotACompletion) {
  MacroWorld w;
  w.S.Defs.Paths.MacroFile = w.Folder / "missing.mac";
  EXPECT_EQ(RunMacroFile(w.Context), kAutomationMacroFailed);
  EXPECT_TRUE(w.Target.Calls.empty());
  EXPECT_EQ(w.Shell.Macro.Broken, 1);
  EXPECT_EQ(w.Shell.Macro.Completed, 0);
  // The macro's name is the file name without its folder; the failure is logged and the status is
  // refreshed once.
  EXPECT_EQ(w.Shell.Macro.Name, "missing.mac");
  EXPECT_NE(w.LogText().find("missing.mac could not be opened"), std::string::npos) << w.LogText();
  EXPECT_EQ(w.Port.StatusRefreshes, 1);
}

TEST(MacroRunner, UnattendedAFailureEndsTheMacroWithItsCode) {
  struct Case {
    CommandId FailingId;
    int64_t Result;
    std::string Line;
    int32_t Code;
  };
  // Each failing command maps to its own exit code. A load result of 0 gives
  // kAutomationWorkNotLoaded, and a rejected NC selection or a verify result of -1 gives
  // kAutomationNcError. The other commands returning 0 give kAutomationCommandFailed.
  const Case cases[] = {
      {kLoadWork, 0, "LOAD_WORK w.dme", kAutomationWorkNotLoaded},
      {kSelectNcProgram, 0, "SELECT_NCDATA a.nc", kAutomationNcError},
      {kVerifyReport, -1, "VERIFY", kAutomationNcError},
      {kSaveWork, 0, "SAVE_WORK out.dme", kAutomationCommandFailed},
      {kRealCutting, 0, "CUT(REAL)", kAutomationCommandFailed},
  };
  for (const Case& c : cases) {
    MacroWorld w;
    w.Context.Unattended = true;
    w.Target.Results[c.FailingId] = c.Result;
    EXPECT_EQ(w.Run(c.Line + "\nVERIFY\nEXIT\n"), c.Code) << c.Line;
    EXPECT_EQ(w.Target.Calls.size(), 1u) << c.Line;  // nothing after the failure
    EXPECT_EQ(w.Shell.Macro.Broken, 1) << c.Line;
  }
  // Attended, the macro goes on past a failed load.
  MacroWorld w;
  // Attended, the failed load is passed over and the cut after it is still sent.
  w.Target.Results[kLoadWork] = 0;
  EXPECT_EQ(w.Run("LOAD_WORK w.dme\nCUT(REAL)\n"), kAutomationDone);
  EXPECT_EQ(w.Target.Calls, (Calls{Call(kLoadWork), Call(kRealCutting)}));
}

// A line that is no keyword, or a keyword read out of a longer word, breaks
// an unattended macro at its line ("file:line: ..."), before anything after it.
TEST(MacroRunner, AWordThatIsNoKeywordBreaksTheMacro) {
  // Each word either is no keyword or starts with a keyword and runs on past it, as SAVE_WORKPIECE
  // and CUT(REAL)X do; a keyword has to end at a blank, a tab or the line's end.
  for (const char* line : {"CUT(RAEL)", "FROBNICATE", "SAVE_WORKPIECE out.dme", "VERIFYING",
                           "CUT(REAL)X"}) {
    MacroWorld w;
    w.Context.Unattended = true;
    EXPECT_EQ(w.Run(std::string("VERIFY\n") + line + "\nCUT(REAL)\n"), kAutomationMacroFailed)
        << line;
    EXPECT_EQ(w.Target.Calls, Calls{Call(kVerifyReport)}) << line;
    EXPECT_EQ(w.Shell.Macro.Broken, 1) << line;
    // The logged word runs up to the first blank, so SAVE_WORKPIECE out.dme is reported as
    // "SAVE_WORKPIECE".
    const std::string word = std::string(line).substr(0, std::string(line).find(' '));
    EXPECT_NE(w.LogText().find("job.mac:2: \"" + word + "\" is no macro keyword"), std::string::npos)
        << w.LogText();
  }
  // Keywords with their arguments, comments and blank lines pass.
  MacroWorld w;
  w.Context.Unattended = true;
  // A comment, an empty line, a tab after the keyword and blanks after CUT(REAL) all pass, even
  // unattended.
  EXPECT_EQ(w.Run("#note\n\nVERIFY SILENT\nSET_PITCH\t0.5\nCUT(REAL)  \n"), kAutomationDone);
  EXPECT_EQ(w.Target.Calls, (Calls{Call(kVerifyReport, 1), Call(kRealCutting)}));
}

TEST(MacroRunner, AnArgumentTooLongSkipsTheLine) {
  MacroWorld w;
  const std::string name(300, 'n');
  w.S.Defs.Paths.NcProgram = "old.nc";
  // The over-long SELECT_NCDATA line is skipped with a log message and the old NC program stays;
  // the attended macro goes on to VERIFY.
  EXPECT_EQ(w.Run("SELECT_NCDATA " + name + "\nVERIFY\n"), kAutomationDone);
  EXPECT_EQ(w.Target.Calls, Calls{Call(kVerifyReport)});
  EXPECT_EQ(w.S.Defs.Paths.NcProgram, "old.nc");
  EXPECT_NE(w.LogText().find("longer than 255"), std::string::npos);
}

TEST(MacroRunner, BasicModelOnlyWithAWorkpiece) {
  MacroWorld w;
  // The difference command starts disabled, so a DIFF without a basic model sends nothing.
  FindCommand(w.Shell.Menu, kDifferencePaint)->Enabled = false;
  // No workpiece is present yet, so the model selection is ignored and BasicModel stays empty.
  w.Run("SELECT_BASIC_MODEL design.stl\nDIFF +0.2H3\n");
  EXPECT_TRUE(w.S.Defs.Paths.BasicModel.empty());
  EXPECT_TRUE(w.Target.Calls.empty());  // no basic model: no difference painting

  w.S.Records.Work().WorkPresent = 1;
  // $(workdir) expands to the work model folder and the quotes are stripped. Selecting the model
  // enables the difference command, and "+0.2H3" gives margin 0.2 and pen 3.
  w.Run("SELECT_BASIC_MODEL \"$(workdir)design.stl\"\nDIFF +0.2H3\n");
  EXPECT_EQ(w.S.Defs.Paths.BasicModel, w.S.Defs.Paths.WorkModelFolder + "design.stl");
  EXPECT_EQ(w.S.Defs.Paths.BasicModelTitle, "design.stl");
  EXPECT_TRUE(FindCommand(w.Shell.Menu, kDifferencePaint)->Enabled);
  EXPECT_EQ(w.Target.Calls, Calls{Call(kDifferencePaint)});
  EXPECT_EQ(w.S.Defs.Difference.Margin, 0.2);
  EXPECT_EQ(w.S.Defs.Difference.Pen, 3);
}

// The program is started as a process of its own, without a shell, and the
// runner waits for it.
TEST(MacroRunner, ExecWaitsForTheProgramAndPassesQuotedArguments) {
  MacroWorld w;
  // This makes $(workdir) expand into the scratch folder, so the created file can be checked
  // there.
  w.S.Defs.Paths.WorkModelFolder = w.Folder.Path();
  const std::string marker = w.Folder / "waited";
  ASSERT_EQ(w.Run("EXEC touch \"$(workdir)a b.txt\"\n"
                  "EXEC sh -c \"sleep 0.3; echo done > '" + marker + "'\"\n"),
            kAutomationDone);
  // The quoted "a b.txt" reached touch as one argument; split, it would have made a file named a.
  EXPECT_TRUE(std::filesystem::exists(w.Folder / "a b.txt"));
  EXPECT_FALSE(std::filesystem::exists(w.Folder / "a"));
  // The marker is written only after a 0.3 second sleep, so finding it right after Run shows that
  // the runner waited for the program.
  EXPECT_EQ(testing::ScratchFolder::Read(marker), "done\n");

  MacroWorld u;
  u.Context.Unattended = true;
  // Unattended, a program that cannot be started ends the macro with kAutomationCommandFailed
  // before VERIFY is sent.
  EXPECT_EQ(u.Run("EXEC /no/such/program\nVERIFY\n"), kAutomationCommandFailed);
  EXPECT_TRUE(u.Target.Calls.empty());
}

// EXEC starts its program with its arguments as they are - nothing a shell
// would act on is acted on, a leading "-" stays an argument - and hands on
// which macros run above it.
TEST(MacroRunner, ExecPassesShellCharactersLiterallyAndHandsOnTheMacroChain) {
  MacroWorld w;
  // The script writes each argument it gets on a line of its own to args, and the VESTAN9_MACROS
  // value it inherits to chain.
  w.Folder.Write(
      "args.sh",
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
      "printf '%s' \"$VESTAN9_MACROS\" > \"$(dirname \"$0\")/chain\"\n");
  std::filesystem::permissions(w.Folder / "args.sh", std::filesystem::perms::owner_all);
  // This makes ./args.sh resolve in the scratch folder.
  const testing::CurrentFolder here(w.Folder.Path());
  // ("$(...)" is the runner's own folder variable, dropped when unknown.)
  ASSERT_EQ(w.Run("EXEC ./args.sh \";\" \"$HOME $$\" \"`touch pwned`\" \"|\" \"&\" -x \"a b\"\n"),
            kAutomationDone)
      << w.LogText();
  // Each quoted argument arrives unchanged, so no variable, backtick command, pipe or separator
  // was acted on, and -x arrives as a plain argument.
  EXPECT_EQ(testing::ScratchFolder::Read(w.Folder / "args"),
            ";\n$HOME $$\n`touch pwned`\n|\n&\n-x\na b\n");
  EXPECT_FALSE(std::filesystem::exists(w.Folder / "pwned"));
  struct stat st {};
  ASSERT_EQ(::stat((w.Folder / "job.mac").c_str(), &st), 0);
  // The chain handed on is the running macro's identity: the device and inode numbers of its file,
  // joined by a colon.
  EXPECT_EQ(testing::ScratchFolder::Read(w.Folder / "chain"),
            std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
}

// A macro already running in the chain of programs EXEC started is refused,
// and so is any once eight run one below the other.
TEST(MacroRunner, TheMacroChainRefusesAMacroRunningAboveIt) {
  struct Case {
    std::string Chain, Identity;
    bool Refused;
    std::string Extended;
  };
  // The chain is a comma-separated list of identities. It is refused when the identity is already
  // in it or when it already holds eight; otherwise the identity is appended. Empty entries are
  // dropped, and an empty identity is written as "?".
  const Case cases[] = {
      {"", "1:2", false, "1:2"},
      {"1:3,1:4", "1:2", false, "1:3,1:4,1:2"},
      {"1:3,1:2", "1:2", true, ""},
      {"1:1,1:2,1:3,1:4,1:5,1:6,1:7", "1:8", false, "1:1,1:2,1:3,1:4,1:5,1:6,1:7,1:8"},
      {"1:1,1:2,1:3,1:4,1:5,1:6,1:7,1:8", "1:9", true, ""},
      {",,1:3,", "", false, "1:3,?"},
  };
  for (const Case& c : cases) {
    // RefusedByMacroChain returns a reason text, which is empty when the macro may run.
    EXPECT_EQ(!RefusedByMacroChain(c.Chain, c.Identity).empty(), c.Refused) << c.Chain;
    if (!c.Refused) EXPECT_EQ(ExtendedMacroChain(c.Chain, c.Identity), c.Extended) << c.Chain;
  }
}

// Lines as the runner takes them, and the keyword it reads at their start:
// a name never keeps a carriage return or a blank at its end.
TEST(MacroRunner, LinesAndTheirKeywords) {
  using namespace std::string_view_literals;
  // The sv literal keeps the embedded NUL inside the view. Lines end at each newline and lose
  // trailing blanks, tabs and carriage returns. A line stops at a NUL, so "x\0y" gives "x". An
  // empty line is kept, and a last line without a newline is still read.
  EXPECT_EQ(MacroLines("load_work a.dme \t\r\r\nEXIT\n\n# c\r\nx\0y\nlast"sv),
            (std::vector<std::string>{"load_work a.dme", "EXIT", "", "# c", "x", "last"}));
  // The keyword is upper-cased. VERIFY SILENT is read as one keyword, while SILENT after
  // CUT(RESULT) is left as the argument. "#" stands alone as a keyword, and a line starting with a
  // blank has no keyword.
  const std::pair<const char*, const char*> heads[] = {
      {"verify silent", "VERIFY SILENT"}, {"VERIFY", "VERIFY"}, {"set_pitch 1", "SET_PITCH"},
      {"#LOAD_WORK", "#"},                {" EXIT", ""},        {"CUT(RESULT) SILENT", "CUT(RESULT)"},
  };
  for (const auto& [line, keyword] : heads) {
    const MacroLineHead head = ReadMacroLineHead(line);
    EXPECT_EQ(head.Keyword, keyword) << line;
    // ArgumentAt is the keyword's length, for example 9 for "set_pitch 1", which is where the
    // argument's blank begins.
    EXPECT_EQ(head.ArgumentAt, std::string_view(keyword).size()) << line;
  }
}

// The command is split before its variables are expanded: a folder with a
// blank in its name stays one argument, the program's own path included.
TEST(MacroArguments, ACommandIsSplitBeforeItsFoldersAreExpanded) {
  const PathVariables folders{"/nc programs/", "/work/"};
  std::vector<std::string> arguments;
  // Splitting first keeps "/nc programs/post.sh" whole even though the folder name holds a blank;
  // quotes group "a b", and the leading blank is skipped.
  EXPECT_EQ(ReadMacroCommand(" $(ncdir)post.sh \"a b\" $(WORKDIR)x.dme", folders, arguments),
            MacroArgumentStatus::kRead);
  EXPECT_EQ(arguments, (std::vector<std::string>{"/nc programs/post.sh", "a b", "/work/x.dme"}));
  EXPECT_EQ(ReadMacroCommand(" \t ", folders, arguments), MacroArgumentStatus::kNone);
  // An empty first word counts as no command, and a failed read leaves the arguments empty.
  EXPECT_EQ(ReadMacroCommand(" \"\" x", folders, arguments), MacroArgumentStatus::kNone);
  EXPECT_TRUE(arguments.empty());
  // 255 characters joined by single blanks pass; one more does not.
  const std::string a(127, 'a'), b(127, 'b');
  // The length counts the arguments joined by single blanks: 127 + 1 + 127 = 255, so the three
  // blanks written here count as one. Adding one character makes 256.
  EXPECT_EQ(ReadMacroCommand(a + "   " + b, folders, arguments), MacroArgumentStatus::kRead);
  EXPECT_EQ(ReadMacroCommand(a + " " + b + "c", folders, arguments), MacroArgumentStatus::kTooLong);
  EXPECT_TRUE(arguments.empty());

  MacroWorld w;
  // The NC folder itself has a blank in its name, so a real EXEC checks the case of the program's
  // own path.
  w.S.Defs.Paths.NcFolder = w.Folder / "nc programs/";
  w.Folder.Write("nc programs/mark.sh", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/marked\"\n");
  std::filesystem::permissions(w.Folder / "nc programs/mark.sh", std::filesystem::perms::owner_all);
  ASSERT_EQ(w.Run("EXEC $(ncdir)mark.sh \"one arg\"\n"), kAutomationDone) << w.LogText();
  // The script got "one arg" as its first argument and wrote it beside itself.
  EXPECT_EQ(testing::ScratchFolder::Read(w.Folder / "nc programs/marked"), "one arg\n");
}

}  // namespace
}  // namespace vestan
