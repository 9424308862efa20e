/*
 * Checks the colour layer: two parsers for colour text, a reader that fills the live colour set
 * from a profile's [Define] section, a reader that loads a colour file into the saved set, and the
 * copies between the two sets. ApplyColorSettings makes saved values live. The tests watch a
 * DisplayListTable through ListWatch to see which lists it flags, and they check the ColorChanges
 * it returns. Every test builds its own ColorSettings, so nothing carries over between tests.
 */
#include "definitions/color_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "definitions/display_list_table.h"
#include "definitions/settings.h"
#include "platform/profile_file.h"
#include "support/list_watch.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::ListWatch;
using testing::ScratchFolder;

// The parsers differ on a negative channel. For "(300,-5,12.9)" the settings parser clamps 300 to
// 255 and -5 to 0 and drops the fraction of 12.9, while the file parser keeps the old green 0x22.
// -0.5, by contrast, becomes 0 in both. Names ignore letter case, and a missing third number gives
// 0.
TEST(ColourValue, SettingsAndColourFileVariants) {
  struct Case {
    std::string_view text;
    Colour settings;  // starting from 0x00332211
    Colour file;
  };
  // Both parsers start from the same non-zero colour, so a channel a parser leaves alone still
  // shows its starting byte.
  const Colour start = MakeColour(0x11, 0x22, 0x33);
  const Case cases[] = {
      {"(300,-5,12.9)", MakeColour(255, 0, 12), MakeColour(255, 0x22, 12)},
      {"white", MakeColour(255, 255, 255), MakeColour(255, 255, 255)},
      {"Black", 0, 0},
      {"WHITEX", 0, 0},  // a longer word: three numbers, all missing
      {"(1,2)", MakeColour(1, 2, 0), MakeColour(1, 2, 0)},
      {"(-0.5,1e9,+7)", MakeColour(0, 255, 7), MakeColour(0, 255, 7)},
  };
  for (const Case& c : cases) {
    Colour settings = start;
    ParseSettingsColour(c.text, settings);
    EXPECT_EQ(settings, c.settings) << c.text;
    Colour file = start;
    ParseColorValue(c.text, file);
    EXPECT_EQ(file, c.file) << c.text;
  }
}

// After ")" the first digit sets flag1 and the second sets flag2. So "10" gives 1 and 0, while a
// lone "0" gives flag1 0 and leaves flag2 at 1. A flag with no digit becomes 1, and a non-digit
// such as "x" ends the reading.
TEST(ColourValue, FlagsAfterClosingParenthesis) {
  struct Case {
    std::string_view text;
    int32_t flag1, flag2;
  };
  const Case cases[] = {
      {"(255,0,0)10", 1, 0}, {"(255,0,0)0", 0, 1},  {"(255,0,0)00", 0, 0},
      {"(255,0,0)", 1, 1},   {"(255,0,0)x0", 1, 1}, {"WHITE", 1, 1},
  };
  for (const Case& c : cases) {
    Colour colour = 0;
    // Starting both flags at 7 shows that the parser writes both of them, even when no digit
    // follows.
    int32_t flag1 = 7, flag2 = 7;
    ParseSettingsFlaggedColour(c.text, colour, flag1, flag2);
    EXPECT_EQ(flag1, c.flag1) << c.text;
    EXPECT_EQ(flag2, c.flag2) << c.text;
  }
}

// ReadDefineColors writes only the live set. WORK COLOR fills pen 0, and its "01" suffix gives
// PenShown 0 and PenPathFlag 1. TOP-PATH2 is clamped like the settings parser, BACKGROUND needs no
// COLOR word, and pens not named keep their defaults.
TEST(ColourSettings, DefineKeysFillLiveSet) {
  const ProfileFile profile(
      "[Define]\nWORK COLOR=(1,2,3)01\nPEN10 COLOR=white\nTOP-PATH2 COLOR=(300,-5,12.9)\n"
      "BACKGROUND=(9,9,9)\nMAGAZINE NUMBER COLOR=BLACK\n");
  ColorSettings colors;
  ReadDefineColors(profile, colors);
  EXPECT_EQ(colors.Live.Pens[0], MakeColour(1, 2, 3));
  EXPECT_EQ(colors.Live.PenShown[0], 0);
  EXPECT_EQ(colors.Live.PenPathFlag[0], 1);
  EXPECT_EQ(colors.Live.Pens[10], MakeColour(255, 255, 255));
  EXPECT_EQ(colors.Live.Pens[1], MakeColour(0, 255, 0));  // default
  EXPECT_EQ(colors.Live.TopPath2, MakeColour(255, 0, 12));
  EXPECT_EQ(colors.Live.Background, MakeColour(9, 9, 9));
  EXPECT_EQ(colors.MagazineNumber, 0u);
  EXPECT_EQ(colors.Saved, ColorSet{});  // the saved set is not touched
}

// ReadColorSettings first replaces the saved set with the live one, which is why Arbor ends at the
// live 4 and not the saved 8. It then applies the file's lines with the file parser. The PEN10
// line has no "=" but still counts. Its negative green keeps the live 100 copied in, and CUT-PATH
// fills TopPath2.
TEST(ColourFile, ReadsIntoSavedSetOverLiveValues) {
  ScratchFolder scratch;
  const std::string path = scratch.Write("colours.ctc",
                                         "WORK COLOR=(10,20,30)10\r\n"
                                         "PEN1 COLOR=(1,1,1)\r\n"
                                         "PEN10 COLOR (300,-5,12.9)\r\n"
                                         "BACKGROUND COLOR=white\r\n"
                                         "CUT-PATH COLOR=(5,6,7)\r\n"
                                         "BASE COLOR=(1,2,3)\r\n"  // no such key in colour files
                                         "# comment\r\n");
  ColorSettings colors;
  colors.Live.Pens[10] = MakeColour(100, 100, 100);
  colors.Live.Arbor = MakeColour(4, 4, 4);
  colors.Saved.Arbor = MakeColour(8, 8, 8);  // replaced by the live value first
  ASSERT_EQ(ReadColorSettings(path, colors), 1);
  const ColorSet& saved = colors.Saved;
  EXPECT_EQ(saved.Pens[0], MakeColour(10, 20, 30));
  EXPECT_EQ(saved.PenShown[0], 1);
  EXPECT_EQ(saved.PenPathFlag[0], 0);
  EXPECT_EQ(saved.Pens[1], MakeColour(1, 1, 1));
  EXPECT_EQ(saved.Pens[10], MakeColour(255, 100, 12));  // green kept
  EXPECT_EQ(saved.Pens[11], ColorSet{}.Pens[11]);
  EXPECT_EQ(saved.Background, MakeColour(255, 255, 255));
  EXPECT_EQ(saved.TopPath2, MakeColour(5, 6, 7));
  EXPECT_EQ(saved.Base, ColorSet{}.Base);
  EXPECT_EQ(saved.Arbor, MakeColour(4, 4, 4));
  EXPECT_EQ(colors.Live.Pens[0], ColorSet{}.Pens[0]);  // live set unchanged
}

// Pen keys match whole words and ignore letter case, so PEN1 never also sets PEN10 or PEN15.
// "PEN1COLOR" without the space matches no pen, which -1 marks. Every pen is scanned, so exactly
// one may hold (1,1,1).
TEST(ColourFile, PenKeysDoNotShareLines) {
  struct Case {
    std::string_view line;
    int32_t pen;  // the one pen the line sets
  };
  const Case cases[] = {{"PEN1 COLOR=(1,1,1)", 1},
                        {"PEN10 COLOR=(1,1,1)", 10},
                        {"pen15 color=(1,1,1)", 15},
                        {"PEN1COLOR=(1,1,1)", -1}};
  for (const Case& c : cases) {
    ScratchFolder scratch;
    ColorSettings colors;
    ASSERT_EQ(ReadColorSettings(scratch.Write("pens.ctc", c.line), colors), 1);
    for (int32_t pen = 0; pen < kPenColourCount; ++pen)
      EXPECT_EQ(colors.Saved.Pens[pen] == MakeColour(1, 1, 1), pen == c.pen)
          << c.line << " pen " << pen;
  }
}

// A missing file returns 0 and leaves the saved set alone, so the live-to-saved copy happens only
// once the file opens. An empty file returns 1 and leaves saved equal to live.
TEST(ColourFile, EmptyFileChangesNothingMissingFileReturnsZero) {
  ScratchFolder scratch;
  ColorSettings colors;
  colors.Live.Vice = MakeColour(1, 2, 3);
  colors.Saved.Vice = MakeColour(7, 7, 7);
  EXPECT_EQ(ReadColorSettings(scratch / "none.ctc", colors), 0);
  EXPECT_EQ(colors.Saved.Vice, MakeColour(7, 7, 7));
  EXPECT_EQ(ReadColorSettings(scratch.Write("empty.ctc", ""), colors), 1);
  EXPECT_EQ(colors.Saved, colors.Live);
  EXPECT_EQ(colors.Live.Vice, MakeColour(1, 2, 3));
}

// ApplyColorSettings copies saved to live and reports groups. A changed PenPathFlag counts as a
// path change, not a work change. Path list 1 is flagged because PathDisplay is on, but path list
// 2 is not, because PathDisplay2 stays off.
TEST(ColourSet, CopiesAndApplyFlagsChangedLists) {
  ColorSettings colors;
  colors.Live.Pens[3] = 5;
  SaveColorSet(colors);
  EXPECT_EQ(colors.Saved.Pens[3], 5u);
  colors.Saved.Pens[3] = 6;
  LoadColorSet(colors);
  EXPECT_EQ(colors.Live.Pens[3], 6u);

  Settings settings;
  DisplayListTable lists;
  const ListWatch changed(lists);
  lists.PathDisplay = 1;
  colors.Saved.TopPath = 1;
  colors.Saved.PenPathFlag[2] = 0;
  colors.Saved.ToolSide = 2;
  colors.Saved.Vice = 3;
  const ColorChanges changes = ApplyColorSettings(colors, settings, lists);
  EXPECT_FALSE(changes.WorkColours);
  EXPECT_TRUE(changes.PathColours);
  EXPECT_TRUE(changes.ToolColours);
  EXPECT_TRUE(changes.MachineColours);
  EXPECT_EQ(colors.Live, colors.Saved);
  EXPECT_TRUE(changed.Changed(kListPath));
  EXPECT_FALSE(changed.Changed(kListPath2));  // its display is off
  EXPECT_TRUE(changed.Changed(kListTool));
  EXPECT_TRUE(changed.Changed(kListVice));
  EXPECT_FALSE(changed.Changed(kWorkpieceStyle));

  // The first call already made those values live, so this call sees only PenShown[4]. That is a
  // work change: it flags the workpiece style and no path or tool list.
  DisplayListTable quiet;
  const ListWatch unchanged(quiet);
  colors.Saved.PenShown[4] = 0;
  EXPECT_TRUE(ApplyColorSettings(colors, settings, quiet).WorkColours);
  EXPECT_TRUE(unchanged.Changed(kWorkpieceStyle));
  EXPECT_FALSE(unchanged.Changed(kListPath));
  EXPECT_FALSE(unchanged.Changed(kListTool));
}

// Each entry changed alone, with the displays on or off: exactly the lists
// that show it are flagged, and every other list keeps its serial.
TEST(ColourSet, ApplyFlagsExactlyTheListsOfTheChangedEntry) {
  // Shown switches every display at once: both path displays, the tool display and the machine
  // display. A list not named in Flagged must keep its serial.
  struct Case {
    const char* Name;
    std::function<void(ColorSet&)> Change;
    bool Shown;  // path displays, tool and machine shown
    std::vector<int> Flagged;
  };
  // Whole-head and whole-table entries flag these groups of list numbers together. Head1, Head2,
  // Table1 and Table2 flag only their own lists, except that Head2 also flags head 1.
  const std::vector<int> head{11, 12, 13, 14, 15, 16, 17}, table{21, 22, 23, 24};
  const std::vector<Case> cases = {
      {"work", [](ColorSet& c) { c.Pens[0] = 1; }, true, {kWorkpieceStyle}},
      {"pen 3", [](ColorSet& c) { c.Pens[3] = 1; }, true, {kWorkpieceStyle}},
      {"pen 3 first flag", [](ColorSet& c) { c.PenShown[3] = 0; }, true, {kWorkpieceStyle}},
      {"pen 3 second flag", [](ColorSet& c) { c.PenPathFlag[3] = 0; }, true, {kListPath}},
      {"pen 3 second flag, path off", [](ColorSet& c) { c.PenPathFlag[3] = 0; }, false, {}},
      {"penki", [](ColorSet& c) { c.Penki = 1; }, true, {kWorkpieceStyle}},
      {"base", [](ColorSet& c) { c.Base = 1; }, true, {kListExtraModel}},
      {"base, displays off", [](ColorSet& c) { c.Base = 1; }, false, {kListExtraModel}},
      {"top path", [](ColorSet& c) { c.TopPath = 1; }, true, {kListPath}},
      {"top path, path off", [](ColorSet& c) { c.TopPath = 1; }, false, {}},
      {"top path 2", [](ColorSet& c) { c.TopPath2 = 1; }, true, {kListPath2}},
      {"construction", [](ColorSet& c) { c.Construction = 1; }, true, {kListPath, kListPath2}},
      {"construction, paths off", [](ColorSet& c) { c.Construction = 1; }, false, {}},
      {"tool top", [](ColorSet& c) { c.ToolTop = 1; }, true, {kListTool}},
      {"tool side", [](ColorSet& c) { c.ToolSide = 1; }, true, {kListTool}},
      {"arbor", [](ColorSet& c) { c.Arbor = 1; }, true, {kListTool}},
      {"arbor, tool hidden", [](ColorSet& c) { c.Arbor = 1; }, false, {}},
      {"head", [](ColorSet& c) { c.Head = 1; }, true, head},
      {"head(*)", [](ColorSet& c) { c.HeadStar = 1; }, true, head},
      {"head(**)", [](ColorSet& c) { c.HeadStarStar = 1; }, true, head},
      {"head 1", [](ColorSet& c) { c.Head1 = 1; }, true, {kListHead1}},
      {"head 2", [](ColorSet& c) { c.Head2 = 1; }, true, {kListHead1, kListHead2}},
      {"head 2, machine hidden", [](ColorSet& c) { c.Head2 = 1; }, false, {}},
      {"table", [](ColorSet& c) { c.Table = 1; }, true, table},
      {"table(*)", [](ColorSet& c) { c.TableStar = 1; }, true, table},
      {"table 1", [](ColorSet& c) { c.Table1 = 1; }, true, {kListRotaryTable1}},
      {"table 2", [](ColorSet& c) { c.Table2 = 1; }, true, {kListRotaryTable2}},
      {"vice", [](ColorSet& c) { c.Vice = 1; }, true, {kListVice}},
      {"basic", [](ColorSet& c) { c.Basic = 1; }, true, {kListBaseModels}},
      {"background", [](ColorSet& c) { c.Background = MakeColour(1, 2, 3); }, true, {}},
      {"nothing", [](ColorSet&) {}, true, {}},
  };
  for (const Case& c : cases) {
    ColorSettings colors;
    // Saving first makes saved equal to live, so the one change made next is the only difference
    // ApplyColorSettings can see.
    SaveColorSet(colors);
    c.Change(colors.Saved);
    Settings settings;
    // The expectations show that Base flags its list even with everything hidden, and that
    // Background flags no list at all.
    settings.ToolDisplay = c.Shown ? 2 : 0;
    settings.MachineDisplay = c.Shown ? 1 : 0;
    DisplayListTable lists;
    lists.PathDisplay = c.Shown ? 1 : 0;
    lists.PathDisplay2 = c.Shown ? 1 : 0;
    const ListWatch watch(lists);
    ApplyColorSettings(colors, settings, lists);
    EXPECT_EQ(colors.Live, colors.Saved) << c.Name;
    // The scan covers every fixed list from 1 up, so an extra flag fails a case just as a missing
    // one does.
    for (int list = 1; list < kFixedListCount; ++list) {
      const bool flagged = std::find(c.Flagged.begin(), c.Flagged.end(), list) != c.Flagged.end();
      EXPECT_EQ(watch.Changed(list), flagged) << c.Name << ": list " << list;
    }
  }
}

}  // namespace
}  // namespace vestan
