// The editor link: the editor known by its name, its arguments, the jump
// macro file, the macro command id, the start through the shell port with
// the arguments as a list, the editor module's entries, and the editors
// driven by window messages doing nothing, said once.
#include "shell/core/editor_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/recording_host.h"
#include "support/scratch_folder.h"
#include "vestan9_module.h"

namespace vestan {
namespace {

TEST(EditorLink, TheMacroCommandIdFollowsTheMacroNumber) {
  struct Case {
    int32_t Number, Id;
  };
  for (const Case& c : {Case{-1, 283}, Case{0, 145}, Case{15, 160}, Case{16, 205}, Case{20, 209},
                        Case{30, 219}, Case{31, 234}, Case{80, 283}, Case{81, 7}})
    EXPECT_EQ(GetEditorMacroCommandId(c.Number, 7), c.Id) << c.Number;
}

// The editor's program, its pattern, the path and the line, and the
// arguments it is started with.
TEST(EditorLink, ArgumentsAreBuiltFromThePatternAndPassedAsAList) {
  struct Case {
    std::string Program, Pattern, Path;
    int32_t Line;
    std::string Started;
    int32_t Kind;
  };
  const Case cases[] = {
      {"notepad", "%1", "/w/p.nc", 3, "notepad /w/p.nc", kEditorOther},
      {"/opt/HIDEMARU.EXE", "%1", "/w/my prog.nc", 12, "/opt/HIDEMARU.EXE /j12 /w/my prog.nc",
       kEditorHidemaru},
      {"terapad", "%1", "/w/p.nc", 0, "terapad /j=1 /w/p.nc", kEditorTeraPad},
      {"k2editor.exe", "-l %2 %1", "/w/p.nc", -9, "k2editor.exe -l 9 /w/p.nc", kEditorK2},
      {"/usr/bin/gedit", "+%2 %1", "/w/a b.nc", 4, "/usr/bin/gedit +4 /w/a b.nc", kEditorOther},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    testing::ScratchFolder folder;
    EditorLink link;
    EditorSettings settings;
    settings.ExecProgram = c.Program;
    settings.ExecOption = c.Pattern;
    settings.MacroName = folder / "JUMP.MAC";
    ASSERT_TRUE(OpenInEditor(link, settings, host, c.Path, c.Line)) << c.Program;
    EXPECT_EQ(host.Texts(RecordingHost::Call::kStartProgram),
              std::vector<std::string>{c.Started})
        << c.Program;
    EXPECT_EQ(link.Kind, c.Kind) << c.Program;
    EXPECT_EQ(link.Follow, 1);
  }
  // One argument with its blank, as the list keeps it.
  EXPECT_EQ(SplitEditorArguments("/j5 \"/w/my prog.nc\""),
            (std::vector<std::string>{"/j5", "/w/my prog.nc"}));
  // The WZ Editor's quote closes at the very end.
  EXPECT_EQ(EditorArgumentList("%1 -j%2", "/w/a b.nc", 2, true),
            std::vector<std::string>{"/w/a b.nc -j2"});
  EXPECT_EQ(EditorArgumentList("%1", "/w/a b.nc", 2, false), std::vector<std::string>{"/w/a b.nc"});
  EXPECT_TRUE(RecogniseEditor("/opt/MIW.exe").WzEditor);
}

// The path reaches the editor as one argument whatever it holds - a quote,
// blanks, a leading "-", characters a shell would act on - and the line as
// the pattern places it; the pattern's own quotes group its words. Before,
// a quote in the path cut it in two ("/w/q" and "uo te.nc -line 1").
TEST(EditorLink, ThePathIsOneArgumentWhateverItHolds) {
  using List = std::vector<std::string>;
  struct Case {
    std::string Program, Pattern, Path;
    List Arguments;
  };
  const std::string shell = "/w/;rm -rf x $(touch y) `z` | & .nc";
  const Case cases[] = {
      {"notepad", "%1 -line %2", "/w/q\"uo te.nc", {"/w/q\"uo te.nc", "-line", "7"}},
      {"notepad", "%1", "-n.nc", {"-n.nc"}},
      {"notepad", "%1", shell, {shell}},
      {"notepad", "\"--goto\" \"%1:%2\"", "/w/a \"b\".nc", {"--goto", "/w/a \"b\".nc:7"}},
      {"hidemaru", "%1", "/w/\"q\" p.nc", {"/j7", "/w/\"q\" p.nc"}},
      {"terapad", "%1", "-x.nc", {"/j=7", "-x.nc"}},
      {"/opt/MIW", "%1 -j%2", "/w/a \"b.nc", {"/w/a \"b.nc -j7"}},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    EditorLink link;
    EditorSettings settings;
    settings.ExecProgram = c.Program;
    settings.ExecOption = c.Pattern;
    testing::ScratchFolder folder;
    settings.MacroName = folder / "JUMP.MAC";
    ASSERT_TRUE(OpenInEditor(link, settings, host, c.Path, 7)) << c.Path;
    ASSERT_EQ(host.Starts.size(), 1u);
    EXPECT_EQ(host.Starts[0].Program, c.Program);
    EXPECT_EQ(host.Starts[0].Arguments, c.Arguments) << c.Pattern << " " << c.Path;
  }
}

// The jump macro: "moveto 0,<line - 1>;" beside the Hidemaru program or at
// the name's own folder; opening Hidemaru writes it for line 1.
TEST(EditorLink, TheJumpMacroFile) {
  testing::ScratchFolder folder;
  struct Case {
    int32_t Line;
    std::string Text;
  };
  for (const Case& c : {Case{1, "moveto 0,0;\n"}, Case{0, "moveto 0,0;\n"}, Case{25, "moveto 0,24;\n"}}) {
    ASSERT_TRUE(WriteEditorJumpMacro(folder / "J.MAC", c.Line));
    EXPECT_EQ(testing::ScratchFolder::Read(folder / "J.MAC"), c.Text) << c.Line;
  }
  EXPECT_EQ(EditorMacroPath("VESTANJUMP.MAC", "/opt/hm/Hidemaru.exe"), "/opt/hm/VESTANJUMP.MAC");
  EXPECT_EQ(EditorMacroPath("VESTANJUMP.MAC", "/opt/hm/maruo"), "/opt/hm/VESTANJUMP.MAC");
  EXPECT_EQ(EditorMacroPath("/m/J.MAC", "/opt/hm/maruo"), "/m/J.MAC");

  RecordingHost host;
  EditorLink link;
  EditorSettings settings;
  settings.ExecProgram = folder / "hidemaru";
  settings.MacroNumber = 20;
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/p.nc", 5));
  EXPECT_EQ(testing::ScratchFolder::Read(folder / "VESTANJUMP.MAC"), "moveto 0,0;\n");
  EXPECT_EQ(link.MacroCommandId, 209);
}

// Hidemaru, TeraPad and K2Editor are moved by window messages, which have
// no counterpart here: jumps, steps and the close do nothing, said once.
TEST(EditorLink, WindowMessageEditorsAreNotDrivenAndThatIsSaidOnce) {
  RecordingHost host;
  EditorLink link;
  EditorSettings settings;
  settings.ExecProgram = "terapad";
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/p.nc", 1));
  JumpEditorToLine(link, host, 10, 0);
  StepEditorCursor(link, host, 11, 11);
  CloseEditor(link, host);
  int logged = 0;
  for (const std::string& line : host.Texts(RecordingHost::Call::kLog))
    if (line.find("window messages have no counterpart") != std::string::npos) ++logged;
  EXPECT_EQ(logged, 1);

  RecordingHost failing;
  failing.StartSucceeds = false;
  EXPECT_FALSE(OpenInEditor(link, settings, failing, "/w/p.nc", 1));
  const EditorStandIns none{[](std::string_view) { return std::string(); },
                            [](std::string_view) { return false; }};
  EXPECT_FALSE(OpenFileInProgram(failing, "vi", "/d/a b.ttl", 1, none));
  // Said in a box too, not only in the log.
  ASSERT_EQ(failing.Messages.size(), 1u);
  EXPECT_EQ(failing.Messages[0].Caption, "The editor could not be started.");
  EXPECT_EQ(failing.Messages[0].Text, "vi /d/a b.ttl");
  EXPECT_TRUE(OpenFileInProgram(host, "K2Editor", "/d/a b.ttl", 1, none));
  EXPECT_EQ(host.Texts(RecordingHost::Call::kStartProgram).back(), "K2Editor /d/a b.ttl");
}

// A Windows editor the settings name that is not here (the shipped
// "notepad") gives way to the user's $VISUAL, else $EDITOR, else the
// desktop's opener; a program that is here, or one of this system, stays.
TEST(EditorLink, AWindowsEditorThatIsNotHereHasAStandIn) {
  struct Case {
    std::string Program, Visual, Editor;
    std::vector<std::string> Here;
    std::string Started;  // with the file "/w/a b.nc"
  };
  const Case cases[] = {
      {"notepad", "", "", {"xdg-open"}, "xdg-open /w/a b.nc"},
      {"notepad", "", "nano", {"nano", "xdg-open"}, "nano /w/a b.nc"},
      {"C:\\Tools\\TeraPad.exe", "code -w", "nano", {"code", "nano"}, "code -w /w/a b.nc"},
      // A variable whose program is not here is passed over.
      {"hidemaru", "gvim", "kate", {"kate"}, "kate /w/a b.nc"},
      // Nothing stands in: the settings' program, whose start then fails.
      {"notepad.exe", "", "", {}, "notepad.exe /w/a b.nc"},
      // Found here, or not a Windows program at all: as it is.
      {"notepad", "nano", "", {"notepad", "nano"}, "notepad /w/a b.nc"},
      {"myeditor", "nano", "", {"nano"}, "myeditor /w/a b.nc"},
  };
  for (const Case& c : cases) {
    const EditorStandIns standIns{
        [&c](std::string_view name) { return name == "VISUAL" ? c.Visual : c.Editor; },
        [&c](std::string_view program) {
          return std::find(c.Here.begin(), c.Here.end(), program) != c.Here.end();
        }};
    RecordingHost host;
    OpenFileInProgram(host, c.Program, "/w/a b.nc", 1, standIns);
    EXPECT_EQ(host.Texts(RecordingHost::Call::kStartProgram), std::vector<std::string>{c.Started})
        << c.Program;
    // The NC program's editor: the stand-in's arguments, then the path
    // alone as one argument (the line pattern is the Windows editor's).
    EditorSettings settings;
    settings.ExecProgram = c.Program;
    settings.ExecOption = "/j%2 %1";
    RecordingHost editorHost;
    EditorLink link;
    const EditorSettings chosen = WithEditorStandIn(settings, standIns);
    if (chosen.ExecProgram == c.Program) continue;
    ASSERT_TRUE(OpenInEditor(link, chosen, editorHost, "/w/a b.nc", 7));
    EXPECT_EQ(editorHost.Texts(RecordingHost::Call::kStartProgram),
              std::vector<std::string>{c.Started})
        << c.Program;
    EXPECT_EQ(link.Kind, kEditorOther) << c.Program;
  }
  EXPECT_TRUE(IsWindowsProgram("K2Editor.EXE"));
  EXPECT_TRUE(IsWindowsProgram("d:notepad"));
  EXPECT_FALSE(IsWindowsProgram("/usr/bin/gedit"));
  // This system's look-up finds a program on PATH and not a folder.
  const EditorStandIns here = EditorStandIns::OfThisSystem();
  EXPECT_TRUE(here.Here("sh"));
  EXPECT_FALSE(here.Here("/"));
  EXPECT_FALSE(here.Here("no-such-program-here"));
}

// The titles TeraPad's and K2Editor's windows are looked for by, in order.
TEST(EditorLink, TheWindowTitlesOfEachEditor) {
  const std::string path = "/w/my prog.nc";
  EXPECT_EQ(EditorWindowTitles(kEditorTeraPad, path),
            (std::vector<std::string>{"/w/my prog.nc - TeraPad", "/w/my prog.nc * - TeraPad",
                                      "my prog.nc - TeraPad", "my prog.nc * - TeraPad"}));
  EXPECT_EQ(EditorWindowTitles(kEditorK2, path),
            (std::vector<std::string>{"[my prog.nc] - K2Editor", "/w/my prog.nc - K2Editor",
                                      "my prog.nc - K2Editor", "[変更][my prog.nc] - K2Editor"}));
  EXPECT_TRUE(EditorWindowTitles(kEditorOther, path).empty());
  // The first title found wins, whichever window comes first.
  const std::vector<DesktopWindow> windows{{5, "my prog.nc - TeraPad", "", 0, 0, 0},
                                           {6, "/w/my prog.nc * - TeraPad", "", 0, 0, 0}};
  EXPECT_EQ(FindEditorWindow(kEditorTeraPad, windows, "terapad", path), 6u);
  EXPECT_EQ(FindEditorWindow(kEditorK2, windows, "k2editor", path), 0u);
}

// Hidemaru's window: begun by the path or the file name and a blank, ended
// by the suffix of its kind, the latest process's; for a long path the file
// name before the suffix is enough; the frame's owner is no choice.
TEST(EditorLink, HidemarusWindowIsTheLatestThatShowsTheProgram) {
  const std::string path = "/w/p.nc";
  const std::string longPath = "/" + std::string(60, 'd') + "/p.nc";
  struct Case {
    const char* What;
    std::string Program, Path;
    std::vector<DesktopWindow> Windows;
    uint64_t Found;
  };
  const std::vector<Case> cases{
      {"path", "hidemaru", path, {{1, "/w/p.nc - 秀丸", "", 9, 100, 0}}, 1},
      {"file name, changed", "hidemaru", path, {{1, "p.nc (更新) - 秀丸", "", 9, 100, 0}}, 1},
      {"no blank after the name", "hidemaru", path, {{1, "p.ncx - 秀丸", "", 9, 100, 0}}, 0},
      {"another suffix", "hidemaru", path, {{1, "/w/p.nc - Maruo", "", 9, 100, 0}}, 0},
      {"maruo", "/opt/MARUO.EXE", path, {{1, "/w/p.nc - Maruo", "", 9, 100, 0}}, 1},
      {"the latest process",
       "hidemaru",
       path,
       {{1, "/w/p.nc - 秀丸", "", 9, 300, 0},
        {2, "", "", 0, 900, 0},
        {3, "p.nc - 秀丸", "", 8, 500, 0},
        {4, "q.nc - 秀丸", "", 7, 700, 0}},
       3},
      {"long path, shortened title",
       "hidemaru",
       longPath,
       {{1, "...ddd/p.nc - 秀丸", "", 9, 100, 0}},
       1},
      {"short path, shortened title",
       "hidemaru",
       path,
       {{1, "...w/p.nc - 秀丸", "", 9, 100, 0}},
       0},
      {"the frame's owner",
       "hidemaru",
       path,
       {{1, "/w/p.nc - 秀丸", "", 9, 100, 0}, {2, "秀丸エディタ", "", 9, 100, 1}},
       0},
      {"a frame of another",
       "hidemaru",
       path,
       {{1, "/w/p.nc - 秀丸", "", 9, 100, 0}, {2, "秀丸エディタ", "", 9, 100, 7}},
       1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindEditorWindow(kEditorHidemaru, c.Windows, c.Program, c.Path), c.Found) << c.What;
}

// After the start the editor's window is looked for at once, then every
// 100 ms on the main thread's timers, with the busy cursor up meanwhile:
// found, it is kept; one that never shows is given up after the last of
// 100 looks; the escape key gives it up at once; the window's end ends it
// quietly; with no desktop at all, or the window there at once, nothing is
// waited for. Every end puts the cursor back, once.
TEST(EditorLink, TheEditorsWindowIsLookedForOnTheTimersUntilItShows) {
  enum class End { kFound, kNotFound, kGivenUp, kEnded, kNoWait };
  struct Case {
    const char* What;
    bool Desktop;
    int ShowsAfter;  // ticks before the window shows; -1 never
    int StopAfter;   // ticks before the escape key (or the window's end); -1 never
    End Ends;
    int Ticks;  // the timer's ticks the search took
    const char* Logged;
  };
  const Case cases[] = {
      {"shows after three ticks", true, 3, -1, End::kFound, 4, nullptr},
      {"there at once", true, 0, -1, End::kNoWait, 0, nullptr},
      {"never shows", true, -1, -1, End::kNotFound, kEditorWindowPolls - 1,
       "terapad: the editor's window was not found."},
      {"given up", true, -1, 5, End::kGivenUp, 5,
       "terapad: the search for the editor's window was given up."},
      {"the window goes", true, -1, 2, End::kEnded, 2, nullptr},
      {"no desktop", false, -1, -1, End::kNoWait, 0, nullptr},
  };
  EditorSettings settings;
  settings.ExecProgram = "terapad";
  const DesktopWindow editor{40, "p.nc - TeraPad", "TeraPad", 0, 0, 0};
  for (const Case& c : cases) {
    ManualClock clock;
    TimerTable timers(clock);
    RecordingHost host;
    if (c.Desktop) host.Windows = {{1, "VESTAN9", "vestan9", 0, 0, 0}};
    if (c.ShowsAfter == 0) host.Windows.push_back(editor);
    // Declared first: the search's end restores it.
    struct : WorkingCursor {
      int32_t Shown = 0, Restored = 0;
      void Show() override { ++Shown; }
      void Restore() override { ++Restored; }
    } cursor;
    EditorWindowSearch search(timers, host);
    const int32_t& shown = cursor.Shown;
    const int32_t& restored = cursor.Restored;
    search.Cursor = &cursor;
    EditorLink link;
    ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/p.nc", 1, &search)) << c.What;
    int ticks = 0;
    while (search.Searching() && ticks < 2 * kEditorWindowPolls) {
      EXPECT_EQ(shown, 1) << c.What;
      EXPECT_EQ(restored, 0) << c.What;
      if (ticks == c.ShowsAfter) host.Windows.push_back(editor);
      if (ticks == c.StopAfter) {
        if (c.Ends == End::kGivenUp)
          EXPECT_TRUE(search.GiveUp()) << c.What;
        else
          search.End();
        break;
      }
      clock.Advance(kEditorWindowPollMs);
      ticks += timers.RunDue();
    }
    EXPECT_FALSE(search.Searching()) << c.What;
    EXPECT_FALSE(timers.IsSet(kEditorSearchTimer)) << c.What;
    EXPECT_EQ(ticks, c.Ticks) << c.What;
    const bool waited = c.Ends != End::kNoWait;
    EXPECT_EQ(shown, waited ? 1 : 0) << c.What;
    EXPECT_EQ(restored, waited ? 1 : 0) << c.What;
    const bool found = c.Ends == End::kFound || c.ShowsAfter == 0;
    EXPECT_EQ(link.WindowFound, found ? 1 : 0) << c.What;
    EXPECT_EQ(link.Window, found ? 40u : 0u) << c.What;
    const std::vector<std::string> log = host.Texts(RecordingHost::Call::kLog);
    if (c.Logged != nullptr) {
      ASSERT_FALSE(log.empty()) << c.What;
      EXPECT_EQ(log.back(), c.Logged) << c.What;
    } else {
      EXPECT_TRUE(log.empty()) << c.What;
    }
    EXPECT_FALSE(search.GiveUp()) << c.What << ": nothing left to give up";
    EXPECT_EQ(host.Count(RecordingHost::Call::kSleep), 0) << c.What;
  }
}

// Asked again for the program whose editor's window is still looked for,
// nothing starts a second editor: the window is looked for at once and,
// there, brought forward. Asked for another program, its editor starts and
// the search follows that one.
TEST(EditorLink, NoSecondEditorWhileTheFirstsWindowIsLookedFor) {
  ManualClock clock;
  TimerTable timers(clock);
  RecordingHost host;
  host.Windows = {{1, "VESTAN9", "vestan9", 0, 0, 0}};
  EditorWindowSearch search(timers, host);
  EditorSettings settings;
  settings.ExecProgram = "k2editor";
  EditorLink link;
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/p.nc", 1, &search));
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/W/P.NC", 3, &search));
  EXPECT_EQ(host.Count(RecordingHost::Call::kStartProgram), 1);
  EXPECT_EQ(search.NcPath(), "/w/p.nc");
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/q.nc", 1, &search));
  EXPECT_EQ(host.Count(RecordingHost::Call::kStartProgram), 2);
  EXPECT_EQ(search.NcPath(), "/w/q.nc");
  host.Windows.push_back({41, "[q.nc] - K2Editor", "K2Editor", 0, 0, 0});
  clock.Advance(kEditorWindowPollMs);
  timers.RunDue();
  EXPECT_FALSE(search.Searching());
  EXPECT_EQ(link.Window, 41u);
  EXPECT_EQ(link.ShownPath, "/w/q.nc");
  EXPECT_EQ(host.Count(RecordingHost::Call::kBringForward), 0);

  // Shown before the timer's next look, the window comes forward at once.
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/r.nc", 1, &search));
  ASSERT_TRUE(search.Searching());
  host.Windows.push_back({42, "[r.nc] - K2Editor", "K2Editor", 0, 0, 0});
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/r.nc", 1, &search));
  EXPECT_FALSE(search.Searching());
  EXPECT_EQ(host.Count(RecordingHost::Call::kStartProgram), 3);
  EXPECT_EQ(host.Texts(RecordingHost::Call::kBringForward), std::vector<std::string>{"42"});
}

// The editor's window still there on the same program (whatever the case of
// its name) comes forward and nothing starts again; on another program, or
// once the window has gone, the editor starts again.
TEST(EditorLink, AnOpenEditorIsBroughtForwardInsteadOfStartedAgain) {
  RecordingHost host;
  host.Windows = {{1, "VESTAN9", "vestan9", 0, 0, 0},
                  {40, "/w/P.NC - K2Editor", "K2Editor", 0, 0, 0}};
  host.Own = 1;
  EditorSettings settings;
  settings.ExecProgram = "k2editor";
  ManualClock clock;
  TimerTable timers(clock);
  EditorWindowSearch search(timers, host);
  EditorLink link;
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/P.NC", 1, &search));
  ASSERT_EQ(link.Window, 40u);
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/p.nc", 5, &search));
  EXPECT_EQ(host.Count(RecordingHost::Call::kStartProgram), 1);
  EXPECT_EQ(host.Texts(RecordingHost::Call::kBringForward), std::vector<std::string>{"40"});

  host.Windows.push_back({41, "[q.nc] - K2Editor", "K2Editor", 0, 0, 0});
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/q.nc", 1, &search));
  EXPECT_EQ(host.Count(RecordingHost::Call::kStartProgram), 2);
  EXPECT_EQ(link.Window, 41u);

  host.Windows.pop_back();
  host.Windows.push_back({42, "[q.nc] - K2Editor", "K2Editor", 0, 0, 0});
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/q.nc", 1, &search));
  EXPECT_EQ(host.Count(RecordingHost::Call::kStartProgram), 3);
  EXPECT_EQ(link.Window, 42u);
  EXPECT_EQ(host.Count(RecordingHost::Call::kBringForward), 1);
  // Closed: forgotten.
  CloseEditor(link, host);
  EXPECT_EQ(link.Window, 0u);
}

// TeraPad's exit command by the year its program file was written: the
// name with ".exe" put after it, else as given, on PATH when it names no
// folder; an editor not found keeps the command it had.
TEST(EditorLink, TeraPadsExitCommandFollowsItsProgramFilesYear) {
  EXPECT_EQ(TeraPadExitCommandOfYear(2022), 42);
  EXPECT_EQ(TeraPadExitCommandOfYear(2023), 31);
  EXPECT_EQ(TeraPadExitCommandOfYear(2030), 31);
  testing::ScratchFolder folder;
  // Mid-year, whatever the time zone.
  const auto writtenIn = [](const std::string& file, int year) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = 6;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
    std::filesystem::last_write_time(
        file, std::chrono::file_clock::from_sys(
                  std::chrono::time_point_cast<std::chrono::file_clock::duration>(when)));
  };
  folder.Write("old/TeraPad.exe", "");
  writtenIn(folder / "old/TeraPad.exe", 2022);
  folder.Write("new/terapad", "");
  writtenIn(folder / "new/terapad", 2024);
  EXPECT_EQ(ProgramFileYear(folder / "old/TeraPad"), 2022);
  EXPECT_EQ(ProgramFileYear(folder / "old/TeraPad.exe"), 2022);
  EXPECT_EQ(ProgramFileYear(folder / "new/terapad"), 2024);
  EXPECT_EQ(ProgramFileYear(folder / "none/terapad"), std::nullopt);

  struct Case {
    std::string Program;
    int32_t Command;
  };
  for (const Case& c : {Case{folder / "new/terapad", 31}, Case{folder / "old/TeraPad", 42},
                        Case{folder / "none/terapad", 17}}) {
    RecordingHost host;
    EditorLink link;
    link.TeraPadExitCommand = 17;
    EditorSettings settings;
    settings.ExecProgram = c.Program;
    ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/p.nc", 1));
    EXPECT_EQ(link.TeraPadExitCommand, c.Command) << c.Program;
  }

  // On PATH by its bare name.
  const char* path = std::getenv("PATH");
  const std::string saved = path != nullptr ? path : "";
  setenv("PATH", (folder / "none:" + folder / "old").c_str(), 1);
  EXPECT_EQ(ProgramFileYear("TeraPad"), 2022);
  setenv("PATH", saved.c_str(), 1);
}

// The editor module's entries: FINDWINDOW after the start, JUMP2 before
// JUMP, TOP for line 1, DOWN2 before DOWN, EXIT; a known editor's name lets
// the module go.
std::vector<std::string>* calls = nullptr;
extern "C" {
void FindWindowEntry(const char* path, int32_t* found) {
  calls->push_back(std::string("find ") + path);
  *found = 1;
}
void JumpEntry(int32_t* line, int32_t, int32_t extra) {
  calls->push_back("jump " + std::to_string(*line) + " " + std::to_string(extra));
}
void TopEntry(int32_t kind, int32_t line) {
  calls->push_back("top " + std::to_string(kind) + " " + std::to_string(line));
}
void Down2Entry(int64_t* read, int32_t line) {
  calls->push_back("down2 " + std::to_string(*read) + " " + std::to_string(line));
}
void ExitEntry(int32_t kind) { calls->push_back("exit " + std::to_string(kind)); }
}

TEST(EditorLink, TheEditorModuleTakesOverEveryStep) {
  std::vector<std::string> seen;
  calls = &seen;
  RecordingHost host;
  EditorLink link;
  link.Kind = kEditorPlugin;
  link.Plugin.FindWindow = reinterpret_cast<void*>(&FindWindowEntry);
  link.Plugin.Jump = reinterpret_cast<void*>(&JumpEntry);
  link.Plugin.Top = reinterpret_cast<void*>(&TopEntry);
  link.Plugin.Down2 = reinterpret_cast<void*>(&Down2Entry);
  link.Plugin.Exit = reinterpret_cast<void*>(&ExitEntry);
  bool released = false;
  link.ReleasePlugin = [&] { released = true; };
  EditorSettings settings;
  settings.ExecProgram = "/usr/bin/myeditor";
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/p.nc", 1));
  EXPECT_EQ(link.WindowFound, 1);
  JumpEditorToLine(link, host, 7, 3);
  StepEditorCursor(link, host, 1, 1);
  StepEditorCursor(link, host, 8, 40);
  CloseEditor(link, host);
  EXPECT_EQ(seen, (std::vector<std::string>{"find /w/p.nc", "jump 7 3", "top 99 1",
                                            "down2 40 8", "exit 99"}));
  EXPECT_FALSE(released);
  settings.ExecProgram = "notepad";
  ASSERT_TRUE(OpenInEditor(link, settings, host, "/w/p.nc", 1));
  EXPECT_TRUE(released);
  EXPECT_FALSE(link.Plugin.Loaded());
  EXPECT_EQ(seen.size(), 5u);
  calls = nullptr;
}

}  // namespace
}  // namespace vestan

