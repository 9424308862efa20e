// The colour settings and pen clearing dialogs as a person drives them:
// the colours they start from, what the chooser changes, which lists OK
// flags, which of the machine's parts the colour dialog offers.
#include "dialogs/colour_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/list_watch.h"

namespace vestan {
namespace {

using testing::ListWatch;

// Control ids the tests click and read. Each colour entry has a button and a swatch, and both open
// the chooser. The two mode boxes switch the path and tool-top entries to the pens' colours.
constexpr int32_t kWorkButton = 1023, kWorkSwatch = 1027;
constexpr int32_t kPen3Button = 1022, kPen3Swatch = 1032;
constexpr int32_t kTopPathButton = 1061;
constexpr int32_t kToolTopButton = 1049;
constexpr int32_t kHead2Button = 1093;
constexpr int32_t kPathModeBox = 1413, kToolModeBox = 1414;

// The records of one colour dialog, and a chooser that answers with Next
// (or cancels when Cancel is set) and counts its calls.
struct ColourWorld {
  ColorSettings Colors;
  Settings Modes;
  DisplayListTable Lists;
  ColourDialogMachine Machine;
  // The colour the chooser hands back on every call unless Cancel is set.
  Colour Next = MakeColour(200, 10, 20);
  bool Cancel = false;
  // Counts chooser calls, so a test can tell whether a click reached the chooser at all; a greyed
  // entry leaves it at 0.
  int32_t Asked = 0;

  // The chooser lambda captures this, so a dialog from Open must not outlive its ColourWorld. OK
  // writes back into Colors, Modes and Lists, which the tests then read on the world. english
  // picks the English or the Japanese texts.
  ColourSettingsDialog Open(bool english = true) {
    return ColourSettingsDialog(
        {Colors, Modes, Lists}, Machine,
        [this](Colour& colour) {
          ++Asked;
          // Returning false leaves colour as it was, which is the cancelled chooser the entry must
          // survive.
          if (Cancel) return false;
          colour = Next;
          return true;
        },
        english);
  }
};

// A missing control gives a fixed value here instead of dereferencing null, so the comparison
// fails rather than crashes.
uint32_t SwatchOf(const DialogModel& d, int32_t id) {
  const DialogControl* c = d.Find(id);
  return c != nullptr ? c->Swatch : 0xFFFFFFFFu;
}

TEST(ColourSettingsDialog, OpensOnTheColoursInUseAndCancelChangesNothing) {
  ColourWorld w;
  w.Colors.Live.Pens[3] = MakeColour(1, 2, 3);
  // Saved differs from Live, so the dialog must start from Live; the reopened dialog below checks
  // that.
  w.Colors.Saved.Pens[3] = MakeColour(9, 9, 9);  // a stale edit
  {
    ColourSettingsDialog d = w.Open();
    EXPECT_EQ(d.Title(), "Setting of Color");
    EXPECT_EQ(d.TextOf(kWorkButton), "<- Work(&W)");
    EXPECT_EQ(d.TextOf(1084), "<- Pen15");
    EXPECT_EQ(SwatchOf(d, kPen3Swatch), MakeColour(1, 2, 3));
    // A colour button keeps the dialog open. The swatch shows the chooser's answer at once, but
    // the records stay untouched until OK.
    EXPECT_EQ(d.Click(kPen3Button), kDialogStays);
    EXPECT_EQ(w.Asked, 1);
    EXPECT_EQ(SwatchOf(d, kPen3Swatch), w.Next);
    // The watch is taken after the edit and before Cancel, so it sees only what Cancel itself
    // flags; fixed lists 1 up to kFixedListCount are checked.
    const ListWatch watch(w.Lists);
    EXPECT_EQ(d.Click(kIdCancel), 0);
    for (int list = 1; list < kFixedListCount; ++list) EXPECT_FALSE(watch.Changed(list)) << list;
  }
  EXPECT_EQ(w.Colors.Live.Pens[3], MakeColour(1, 2, 3));
  // Opened again: the colours in use, not the abandoned edit.
  ColourSettingsDialog again = w.Open(false);
  EXPECT_EQ(again.Title(), "色の設定");
  EXPECT_EQ(again.TextOf(kPen3Button), "← ペン3(&3)");
  EXPECT_EQ(SwatchOf(again, kPen3Swatch), MakeColour(1, 2, 3));
}

TEST(ColourSettingsDialog, ACancelledChooserLeavesTheEntry) {
  ColourWorld w;
  w.Cancel = true;
  ColourSettingsDialog d = w.Open();
  const uint32_t before = SwatchOf(d, kWorkSwatch);
  // With Cancel set, the swatch keeps its colour, and OK then leaves Live equal to a default
  // ColorSet.
  d.Click(kWorkSwatch);  // the swatch opens the chooser too
  EXPECT_EQ(w.Asked, 1);
  EXPECT_EQ(SwatchOf(d, kWorkSwatch), before);
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(w.Colors.Live, ColorSet{});
}

TEST(ColourSettingsDialog, OkFlagsExactlyTheListsOfTheChangedColour) {
  struct Case {
    const char* Name;
    int32_t Button;
    bool PathOn;
    std::vector<int> Flagged;
  };
  const std::vector<Case> cases = {
      // A pen re-displays the whole workpiece and no machine list.
      {"pen 3", kPen3Button, true, {kWorkpieceStyle}},
      {"work", kWorkButton, true, {kWorkpieceStyle}},
      // The path colour with the path display off flags nothing.
      {"top path, path off", kTopPathButton, false, {}},
      {"top path, path on", kTopPathButton, true, {kListPath}},
      {"second rotary head", kHead2Button, true, {kListHead1, kListHead2}},
      {"tool top", kToolTopButton, true, {kListTool}},
  };
  for (const Case& c : cases) {
    ColourWorld w;
    // Both entries of the pen colour modes at their own colours.
    w.Modes.TopPathColorMode = 1;
    w.Modes.ToolTopColorMode = 1;
    w.Lists.PathDisplay = c.PathOn ? 1 : 0;
    ColourSettingsDialog d = w.Open();
    ASSERT_TRUE(d.IsEnabled(c.Button)) << c.Name;
    d.Click(c.Button);
    // Taken after the click and before OK, so any flag seen must come from OK.
    const ListWatch watch(w.Lists);
    EXPECT_EQ(d.Click(kIdOk), 1) << c.Name;
    // After OK, Live and Saved hold the same colours.
    EXPECT_EQ(w.Colors.Live, w.Colors.Saved) << c.Name;
    for (int list = 1; list < kFixedListCount; ++list) {
      // A list must be flagged exactly when the case names it, so an extra flag fails as surely as
      // a missing one.
      const bool flagged = std::count(c.Flagged.begin(), c.Flagged.end(), list) != 0;
      EXPECT_EQ(watch.Changed(list), flagged) << c.Name << ": list " << list;
    }
  }
}

// Mode 0 ticks its box and greys its entry, and mode 1 does the opposite. Clicking a box flips
// both at once, and OK stores the flipped modes (0 becomes 1, 1 becomes 0).
TEST(ColourSettingsDialog, PenColourModesTickTheBoxesAndGreyTheirEntries) {
  ColourWorld w;
  w.Modes.TopPathColorMode = 0;  // paths in the pens' colours
  w.Modes.ToolTopColorMode = 1;
  w.Lists.PathDisplay = 1;
  w.Modes.ToolDisplay = 0;
  ColourSettingsDialog d = w.Open();
  EXPECT_TRUE(d.IsChecked(kPathModeBox));
  EXPECT_FALSE(d.IsEnabled(kTopPathButton));
  EXPECT_FALSE(d.IsChecked(kToolModeBox));
  EXPECT_TRUE(d.IsEnabled(kToolTopButton));
  d.Click(kPathModeBox);
  EXPECT_FALSE(d.IsChecked(kPathModeBox));
  EXPECT_TRUE(d.IsEnabled(kTopPathButton));
  d.Click(kToolModeBox);
  EXPECT_TRUE(d.IsChecked(kToolModeBox));
  EXPECT_FALSE(d.IsEnabled(kToolTopButton));
  // A greyed entry takes no click.
  d.Click(kToolTopButton);
  EXPECT_EQ(w.Asked, 0);
  const ListWatch watch(w.Lists);
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(w.Modes.TopPathColorMode, 1);
  EXPECT_EQ(w.Modes.ToolTopColorMode, 0);
  EXPECT_TRUE(watch.Changed(kListPath));
  // ToolDisplay 0 hides the tool, so changing its mode flags no tool list. With PathDisplay 1, the
  // path mode change does flag the path list.
  EXPECT_FALSE(watch.Changed(kListTool));  // the tool is hidden
}

// Which controls each machine keeps: removed (gone) or greyed.
TEST(ColourSettingsDialog, OffersOnlyThePartsTheMachineHas) {
  constexpr int32_t kTable1 = 1095, kTable2 = 1097, kHead1 = 1091, kHead2 = 1093;
  constexpr int32_t kHead = 1104, kHeadStar = 1106, kHeadStarStar = 1109;
  constexpr int32_t kTable = 1102, kTableStar = 1110, kVice = 1098, kBasic = 1099;
  enum State { kShown, kGreyed, kGone };
  struct Case {
    const char* Name;
    ColourDialogMachine Machine;
    std::vector<std::pair<int32_t, State>> Expect;
  };
  // Every part flag is set, so the cases built with this vary only RotaryType and TableAxes.
  ColourDialogMachine shaped;
  shaped.Table = shaped.RotaryTable1 = shaped.RotaryTable2 = shaped.RotaryHead1 = true;
  shaped.HeadSlides = shaped.SecondHeadSlides = shaped.TableSlides = true;
  shaped.BaseStructures = shaped.Vices = true;
  const auto with = [&](int32_t rotary, int32_t axes) {
    ColourDialogMachine m = shaped;
    m.RotaryType = rotary;
    m.TableAxes = axes;
    return m;
  };
  // Every part flag is left at its default, so some entries come out greyed rather than shown.
  ColourDialogMachine bare;
  bare.RotaryType = kRotaryMix;
  bare.TableAxes = 2;
  ColourDialogMachine tableBare;
  tableBare.RotaryType = kRotaryTable;
  tableBare.TableAxes = 0;
  // "no rotary axis" and "no table axis" share one machine and differ only in the controls they
  // check. Going from 0 to 3 table axes, the head entries drop out one at a time (HeadStarStar,
  // then HeadStar, then Head) while Table and then TableStar appear.
  const std::vector<Case> cases = {
      {"rotary heads",
       with(kRotaryHead, 0),
       {{kTable1, kGone}, {kTable2, kGone}, {kHead1, kShown}, {kHead2, kShown}}},
      {"rotary tables",
       with(kRotaryTable, 0),
       {{kTable1, kShown}, {kTable2, kShown}, {kHead1, kGone}, {kHead2, kGone}}},
      {"rotary tables without shapes",
       tableBare,
       {{kTable1, kGreyed},
        {kTable2, kGreyed},
        {kHead1, kGone},
        {kHead2, kGone},
        {kHeadStar, kGreyed},
        {kHeadStarStar, kGreyed},
        {kTable, kGone},
        {kVice, kGreyed},
        {kBasic, kGreyed}}},
      {"mixed",
       with(kRotaryMix, 0),
       {{kTable1, kShown}, {kTable2, kGone}, {kHead1, kShown}, {kHead2, kGone}}},
      {"mixed without shapes",
       bare,
       {{kTable1, kGreyed}, {kHead1, kGreyed}, {kTableStar, kGreyed}, {kTable, kGreyed}}},
      {"no rotary axis",
       with(kRotaryNone, 0),
       {{kTable1, kShown}, {kTable2, kShown}, {kHead1, kShown}, {kHead2, kShown}}},
      {"no table axis",
       with(kRotaryNone, 0),
       {{kHead, kShown},
        {kHeadStar, kShown},
        {kHeadStarStar, kShown},
        {kTable, kGone},
        {kTableStar, kGone}}},
      {"one table axis",
       with(kRotaryNone, 1),
       {{kHead, kShown},
        {kHeadStar, kShown},
        {kHeadStarStar, kGone},
        {kTable, kShown},
        {kTableStar, kGone}}},
      {"two table axes",
       with(kRotaryNone, 2),
       {{kHead, kShown},
        {kHeadStar, kGone},
        {kHeadStarStar, kGone},
        {kTable, kShown},
        {kTableStar, kShown}}},
      {"three table axes",
       with(kRotaryNone, 3),
       {{kHead, kGone},
        {kHeadStar, kGone},
        {kHeadStarStar, kGone},
        {kTable, kShown},
        {kTableStar, kShown},
        {kVice, kShown},
        {kBasic, kShown}}},
  };
  for (const Case& c : cases) {
    ColourWorld w;
    w.Machine = c.Machine;
    ColourSettingsDialog d = w.Open();
    for (const auto& [id, state] : c.Expect) {
      const DialogControl* control = d.Find(id);
      // A control absent from the dialog counts as gone, and one present but disabled counts as
      // greyed.
      const State found = control == nullptr ? kGone : control->Enabled ? kShown : kGreyed;
      EXPECT_EQ(found, state) << c.Name << ": control " << id;
    }
  }
}

// TableMoves {1,1,0} with a count of 2 gives TableAxes 2 and no rotary type. A named table part
// and a vice name set Table and Vices, while the parts left unset keep their flags false.
TEST(ColourSettingsDialog, TheShippedMachinesParts) {
  Definitions d;
  d.Machine.TableMoves = {1, 1, 0};
  d.Machine.TableMoveCount = 2;
  d.Parts.Tables[kTableMain].Name = "table.stl";
  d.Parts.ViceNames = {"vice.stl"};
  ColourDialogMachine m = ColourDialogMachineOf(d);
  EXPECT_EQ(m.RotaryType, kRotaryNone);
  EXPECT_EQ(m.TableAxes, 2);
  EXPECT_TRUE(m.Table);
  EXPECT_TRUE(m.Vices);
  EXPECT_FALSE(m.BaseStructures);
  EXPECT_FALSE(m.HeadSlides);
  EXPECT_FALSE(m.TableSlides);
  // These types clear RotaryTable2 and RotaryHead1. Naming the head1 part then sets RotaryHead1
  // again, even though Head1Type is still kHeadNone.
  d.Kinematics.SecondTableType = kTableOther;
  d.Kinematics.Head1Type = kHeadNone;
  m = ColourDialogMachineOf(d);
  EXPECT_FALSE(m.RotaryTable2);
  EXPECT_FALSE(m.RotaryHead1);
  d.Parts.Heads[kHead1].Name = "head1.stl";
  EXPECT_TRUE(ColourDialogMachineOf(d).RotaryHead1);
}

// --- Pen clearing -------------------------------------------------------------

constexpr int32_t kPenBoxes[15] = {1020, 1021, 1022, 1047, 1044, 1045, 1046, 1068,
                                   1070, 1072, 1074, 1076, 1078, 1080, 1084};
// kPenBoxes[i] and kPenSwatches[i] belong to pen i+1. A swatch click toggles its pen's box, as the
// "pen 3 twice" case shows.
constexpr int32_t kPenSwatches[15] = {1030, 1031, 1032, 1040, 1041, 1042, 1043, 1069,
                                      1071, 1073, 1075, 1077, 1079, 1081, 1085};
constexpr int32_t kCheckAll = 1024;

TEST(PenClearDialog, OpensClearedWithThePensColours) {
  PeelPenSelection selection;
  // Preset values that the constructor resets: Result reads 0 right after construction and every
  // box starts unticked.
  selection.Pens[4] = 1;
  selection.Result = 16;
  ColorSet pens;
  pens.Pens[15] = MakeColour(5, 6, 7);
  PenClearDialog d(selection, pens, true);
  EXPECT_EQ(d.Title(), "Clear Penki");
  EXPECT_EQ(d.TextOf(kPenBoxes[9]), "Pen10(&A)");
  EXPECT_EQ(d.TextOf(kPenBoxes[14]), "Pen15(&F)");
  EXPECT_EQ(d.TextOf(kCheckAll), "Check All(&A)");
  EXPECT_EQ(SwatchOf(d, kPenSwatches[14]), MakeColour(5, 6, 7));
  EXPECT_EQ(selection.Result, 0);
  for (int32_t id : kPenBoxes) EXPECT_FALSE(d.IsChecked(id));
  // Opened on the same selection; only the texts change with the language.
  PenClearDialog japanese(selection, pens, false);
  EXPECT_EQ(japanese.Title(), "はがすペンの色を指定");
  EXPECT_EQ(japanese.TextOf(kPenBoxes[0]), "ペン1(&1)");
  EXPECT_EQ(japanese.TextOf(kPenBoxes[9]), "ペン10");
  EXPECT_EQ(japanese.TextOf(kCheckAll), "全て(&A)");
}

TEST(PenClearDialog, AllFifteenTickedGiveSixteen) {
  struct Case {
    const char* Name;
    std::vector<int32_t> Clicks;
    int32_t Result;
    int32_t Ticked;
    bool AllBox;
  };
  // Result is 16 only when all fifteen boxes are ticked at OK, and 0 otherwise. Pens holds a 1 for
  // each ticked pen either way, so Ticked is counted on both the boxes and selection.Pens.
  std::vector<int32_t> oneByOne(std::begin(kPenBoxes), std::end(kPenBoxes));
  std::vector<int32_t> bySwatch(std::begin(kPenSwatches), std::end(kPenSwatches));
  const std::vector<Case> cases = {
      {"one by one", oneByOne, 16, 15, false},
      {"by their swatches", bySwatch, 16, 15, false},
      {"check all", {kCheckAll}, 16, 15, true},
      // The "all" box stays ticked; the 14 pens are peeled one by one.
      {"check all, one unticked", {kCheckAll, kPenBoxes[6]}, 0, 14, true},
      {"check all twice", {kCheckAll, kCheckAll}, 0, 0, false},
      {"pen 3", {kPenBoxes[2]}, 0, 1, false},
      {"pen 3 twice", {kPenBoxes[2], kPenSwatches[2]}, 0, 0, false},
  };
  for (const Case& c : cases) {
    PeelPenSelection selection;
    PenClearDialog d(selection, ColorSet{}, true);
    // Every click, on a box, a swatch or Check All, keeps the dialog open.
    for (int32_t id : c.Clicks) EXPECT_EQ(d.Click(id), kDialogStays) << c.Name;
    EXPECT_EQ(d.IsChecked(kCheckAll), c.AllBox) << c.Name;
    int32_t boxes = 0;
    for (int32_t id : kPenBoxes) boxes += d.IsChecked(id) ? 1 : 0;
    EXPECT_EQ(boxes, c.Ticked) << c.Name;
    EXPECT_EQ(d.Click(kIdOk), 1) << c.Name;
    EXPECT_EQ(selection.Result, c.Result) << c.Name;
    EXPECT_EQ(std::count(selection.Pens.begin(), selection.Pens.end(), 1), c.Ticked) << c.Name;
  }
  // Cancel after Check All returns 0; only the return value is checked here.
  PeelPenSelection cancelled;
  PenClearDialog d(cancelled, ColorSet{}, true);
  d.Click(kCheckAll);
  EXPECT_EQ(d.Click(kIdCancel), 0);
}

}  // namespace
}  // namespace vestan
