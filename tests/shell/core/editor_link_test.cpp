// The editor link: the editor known by its name, its arguments, the jump
// macro file, the macro command id, the start through the shell port with
// the arguments as a list, the editor module's entries, and the editors
// driven by window messages doing nothing, said once.
#include "shell/core/editor_link.h"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(OpenFileInProgram(failing, "vi", "/d/a b.ttl"));
  EXPECT_TRUE(OpenFileInProgram(host, "K2Editor", "/d/a b.ttl"));
  EXPECT_EQ(host.Texts(RecordingHost::Call::kStartProgram).back(), "K2Editor /d/a b.ttl");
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

