// The message file, the menus it localises, and the menu states of a run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "shell/core/menu_model.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using enum CommandId;

std::vector<std::pair<int32_t, std::string>> Entries(std::string text) {
  MessageFile file;
  file.Open = true;
  file.Text = std::move(text);
  std::vector<std::pair<int32_t, std::string>> entries;
  std::string entry;
  while (int32_t kind = ReadMessageEntry(file, entry)) entries.emplace_back(kind, entry);
  return entries;
}

bool IsAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

TEST(MessageFile, EntriesSkipCommentsAndEmptyLines) {
  using E = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(Entries("# head\r\n[File(&F)]\r\n\r\n Open\r\n#  not a submenu\n\n  Sub menu\n"
                    "xItem with its first letter dropped\n[No close"),
            (E{{kMessageMenuTitle, "File(&F)"},
               {kMessageMenuItem, "Open"},
               {kMessageSubmenuTitle, "Sub menu"},
               {kMessageMenuItem, "Item with its first letter dropped"},
               {kMessageMenuTitle, "No clos"}}));
  // A line past 79 characters keeps its head; its tail is no entry of its own.
  const std::string longLine = " " + std::string(100, 'a');
  EXPECT_EQ(Entries(longLine + "\n Next\n"),
            (E{{kMessageMenuItem, std::string(78, 'a')}, {kMessageMenuItem, "Next"}}));
  EXPECT_EQ(Entries(""), E{});
}

TEST(MessageFile, FoundInTheCurrentOrTheProgramFolderSetsEnglish) {
  testing::ScratchFolder current, program;
  AppState app;
  MessageFile none = OpenMessageFile(app, current.Path(), program.Path());
  EXPECT_FALSE(none.Open);
  EXPECT_EQ(app.EnglishMode, 0);

  program.Write("vestan9.mes", "[P]\n");
  MessageFile fromProgram = OpenMessageFile(app, current.Path(), program.Path());
  EXPECT_EQ(app.EnglishMode, 1);
  EXPECT_EQ(fromProgram.Path, program / "vestan9.mes");

  current.Write("vestan9.mes", "[C]\n");
  EXPECT_EQ(OpenMessageFile(app, current.Path(), program.Path()).Path, current / "vestan9.mes");
}

// A folder or a pipe of that name is no message file: the one beside the
// program is taken, and a pipe is never opened (it would wait for a writer).
TEST(MessageFile, AFolderOrAPipeOfItsNameIsPassedOver) {
  for (const bool pipe : {false, true}) {
    testing::ScratchFolder current, program;
    const std::string name = current / "vestan9.mes";
    ASSERT_EQ(pipe ? ::mkfifo(name.c_str(), 0600) : ::mkdir(name.c_str(), 0700), 0);
    AppState app;
    EXPECT_FALSE(OpenMessageFile(app, current.Path(), "").Open) << pipe;
    EXPECT_EQ(app.EnglishMode, 0) << pipe;
    program.Write("vestan9.mes", "[P]\n");
    EXPECT_EQ(OpenMessageFile(app, current.Path(), program.Path()).Path, program / "vestan9.mes")
        << pipe;
  }
}

// The shipped file holds exactly one entry for every title and item of the
// menu, then the command menu's texts: nothing Japanese remains.
TEST(LocalizeMenus, TheShippedMessageFileCoversTheWholeMenu) {
  AppState app;
  MessageFile file = OpenMessageFile(app, std::string(VESTAN_DATA_DIR) + "/", "");
  ASSERT_TRUE(file.Open);
  MenuModel menu = MainMenu();
  LocalizedLabels labels;
  MessageFile probe = file;
  LocalizeMenus(menu, file, app.EnglishMode, labels);
  EXPECT_FALSE(file.Open);

  std::vector<std::string> texts;
  auto collect = [&](auto&& self, const std::vector<MenuItem>& items) -> void {
    for (const MenuItem& item : items) {
      if (item.Kind == MenuItemKind::kSeparator) continue;
      texts.push_back(item.Text);
      self(self, item.Items);
    }
  };
  collect(collect, menu.Bar);
  for (const std::string& text : texts) EXPECT_TRUE(IsAscii(text)) << text;
  for (size_t i = 0; i < kCommandMenuTextCount; ++i) {
    EXPECT_TRUE(IsAscii(labels.CommandMenuText(i))) << labels.CommandMenuText(i);
  }
  for (const std::string& label : labels.ToolParameterLabels) {
    EXPECT_EQ(label.size(), 4u) << label;
    EXPECT_TRUE(IsAscii(label)) << label;
  }
  // No entry left over: the file and the menu agree in length.
  std::string entry;
  size_t count = 0;
  while (ReadMessageEntry(probe, entry) != kMessageEnd) ++count;
  EXPECT_EQ(count, texts.size() + kCommandMenuTextCount);

  EXPECT_EQ(menu.Bar[0].Text, "NC Data(&N)");
  EXPECT_EQ(FindCommand(menu, kCutShowResult)->Text, "Cut and Show Result(&T or F5)");
  EXPECT_EQ(labels.CommandMenuText(0), "Menu");
  EXPECT_EQ(labels.CommandMenuText(1), "Home(&R)");
  EXPECT_EQ(labels.CommandMenuText(6), "1st (&1)");
  EXPECT_EQ(labels.CommandMenuText(13), " XZ (&8)");
}

TEST(LocalizeMenus, AShortFileLeavesTheRestInJapanese) {
  MenuModel menu = MainMenu();
  FindCommand(menu, kSelectNcAndFitStock)->Enabled = false;
  LocalizedLabels labels;
  MessageFile file;
  file.Open = true;
  file.Text = "[NC]\n# comment\n\n Select\n Define\n";
  LocalizeMenus(menu, file, 1, labels);
  EXPECT_EQ(menu.Bar[0].Text, "NC");
  EXPECT_EQ(FindCommand(menu, kSelectNcProgram)->Text, "Select");
  EXPECT_EQ(FindCommand(menu, kSelectNcAndFitStock)->Text, "Define");
  EXPECT_FALSE(FindCommand(menu, kSelectNcAndFitStock)->Enabled);  // its grey state kept
  // Past the file's end every text keeps its own, not the last entry read.
  EXPECT_EQ(FindCommand(menu, kVerifyReport)->Text, "帳票出力（&V）");
  EXPECT_EQ(menu.Bar[1].Text, "被切削材(&W)");
  EXPECT_EQ(labels.CommandMenuText(1), "初期(&R)");
  EXPECT_EQ(labels.ToolParameterLabels[0], "Dia ");

  // Japanese mode takes nothing from a file.
  MenuModel japanese = MainMenu();
  LocalizedLabels japaneseLabels;
  file.Open = true;
  file.Cursor = 0;
  file.Text = "[NC]\n";
  LocalizeMenus(japanese, file, 0, japaneseLabels);
  EXPECT_EQ(japanese.Bar[0].Text, "NCデータ(&N)");
  EXPECT_EQ(japaneseLabels.ToolParameterLabels[0], "直径");
}

// The tool texts pick their labels by slot: the upper diameter is 18, the
// T-slot cutter's four are 20-23, the fixed ASCII ones keep their slots.
TEST(LocalizeMenus, ToolParameterLabelsKeepTheirSlotsInBothLanguages) {
  LocalizedLabels japanese;
  const std::array<std::string, kToolParameterLabelCount> expectedJapanese = {
      "直径", "角Ｒ", "Ｅ幅", "Ｆ高", "底角", "側角", "有効", "突出", "TopR",
      "Cp-w", "首下", "Tp-L", "Ｓ径", "ARad", "BRad", "Aang", "Bang", "内高",
      "上径", "    ", "厚み", "下Ｒ", "上Ｒ", "軸径", "    "};
  EXPECT_EQ(japanese.ToolParameterLabels, expectedJapanese);

  LocalizedLabels english;
  MenuModel menu = MainMenu();
  MessageFile file;
  file.Open = true;
  file.Text = "[NC]\n";
  LocalizeMenus(menu, file, 1, english);
  const std::array<std::string, kToolParameterLabelCount> expectedEnglish = {
      "Dia ", "C-r ", "E-w ", "F-h ", "BotA", "SidA", " H  ", "Len ", "TopR",
      "Cp-w", " Lu ", " Lt ", " Ds ", "ARad", "BRad", "Aang", "Bang", " Hi ",
      " Du ", "    ", " Th ", "Crl ", "Cru ", " Ra ", "    "};
  EXPECT_EQ(english.ToolParameterLabels, expectedEnglish);
}

TEST(MenuStates, ARunGreysItsMenusAndGivesThemBack) {
  MenuModel menu = MainMenu();
  DisableMenusWhileRunning(menu);
  for (CommandId id : {kSelectNcProgram, kSelectNcAndFitStock, kVerifyReport, kRealCutting,
                       kSkipCutting, kCutShowResult, kPathDisplay, kPathWithoutRotary,
                       kOriginBoxStock, kLoadWork, kPaintAll, kLoadToolTable, kLoadMachine, kPitch,
                       kColourSettings, kMovieSettings, kWorkState, kLoadVice}) {
    EXPECT_FALSE(FindCommand(menu, id)->Enabled) << CommandNumber(id);
  }
  // The stop options, the view and the exit stay.
  for (CommandId id :
       {kNonStop, kStopAtPosition, kPathPoints, kCoordinateAxes, kPerspective, kExit, kVersion}) {
    EXPECT_TRUE(FindCommand(menu, id)->Enabled) << CommandNumber(id);
  }
  EnableMenusAfterRun(menu);
  for (CommandId id : {kSelectNcProgram, kCutShowResult, kPaintAll, kLoadToolTable, kColourSettings,
                       kMovieSettings}) {
    EXPECT_TRUE(FindCommand(menu, id)->Enabled) << CommandNumber(id);
  }

  // Difference painting needs a workpiece and a basic model.
  struct Case {
    bool Work, Basic, Painting;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, false},
                        Case{false, true, false}, Case{true, true, true}}) {
    EnableRunMenuItems(menu, c.Work, c.Basic);
    EXPECT_EQ(FindCommand(menu, kSaveWork)->Enabled, c.Work);
    EXPECT_EQ(FindCommand(menu, kDifferencePaint)->Enabled, c.Painting) << c.Work << c.Basic;
  }
}

TEST(MenuStates, ChecksFollowTheState) {
  MenuModel menu = MainMenu();
  MenuCheckFacts f;
  f.StopOption = 3;
  f.ToolTipControlMode = 2;
  f.Perspective = 1;
  UpdateMenuChecks(menu, f);
  EXPECT_TRUE(FindCommand(menu, kSingleBlock)->Checked);
  EXPECT_TRUE(FindCommand(menu, kToolCentreType2)->Checked);
  EXPECT_FALSE(FindCommand(menu, kToolCentreNormal)->Checked);
  EXPECT_TRUE(FindCommand(menu, kPerspective)->Checked);
  f.StopOption = 0;
  UpdateMenuChecks(menu, f);
  EXPECT_TRUE(FindCommand(menu, kNonStop)->Checked);
  EXPECT_FALSE(FindCommand(menu, kSingleBlock)->Checked);
  // A stop option no item stands for ticks none.
  f.StopOption = 9;
  UpdateMenuChecks(menu, f);
  for (int32_t option = 0; option <= 4; ++option)
    EXPECT_FALSE(FindCommand(menu, StopOptionCommand(option))->Checked) << option;
}

}  // namespace
}  // namespace vestan
