// The display control and difference painting dialogs as a person drives
// them: the bars' positions, the modes OK settles on, the lists it flags,
// and the pen number the difference painting refuses.
#include "dialogs/display_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/list_watch.h"

namespace vestan {
namespace {

using testing::ListWatch;

// Per object: ON, OFF and translucent radios, and the scroll bar.
struct ObjectIds {
  // Control ids of one object's three display-mode radios and its 0-10 transparency bar; the four
  // objects below differ only in these ids, so a case can name an object by one of these records.
  int32_t On, Off, Translucent, Bar;
};
constexpr ObjectIds kWork{1390, 1393, 1394, 1395};
constexpr ObjectIds kBase{1403, 1404, 1405, 1406};
constexpr ObjectIds kTool{1391, 1396, 1398, 1399};
constexpr ObjectIds kMachine{1392, 1397, 1400, 1401};

// Holds the modes, alphas and list table that a dialog opened here edits, so the result of an OK
// is read back from these fields after Click returns.
struct DisplayWorld {
  Settings Modes;
  ColorSettings Alphas;
  DisplayListTable Lists;
  // These say whether a work model and a base model are present; when false, a change to that
  // object's alpha flags no list on OK.
  bool WorkModel = true;
  bool BaseModel = true;
  // Each call builds a fresh dialog over the same fields; english false gives the Japanese texts
  // with the same control ids.
  DisplayControlDialog Open(bool english = true) {
    return DisplayControlDialog({Modes, Alphas, Lists, WorkModel, BaseModel}, english);
  }
};

// Returns the position of the control with this id, or -1 when the dialog has none, so a wrong id
// fails the comparison rather than dereferencing null.
int32_t BarOf(const DialogModel& d, int32_t id) {
  const DialogControl* c = d.Find(id);
  return c != nullptr ? c->Value : -1;
}

// Reports the lists the watch saw change, ascending from 1 to kFixedListCount - 1; list 0 is never
// reported, so expected vectors must be written sorted to compare equal.
std::vector<int> FlaggedLists(const ListWatch& watch) {
  std::vector<int> lists;
  for (int list = 1; list < kFixedListCount; ++list)
    if (watch.Changed(list)) lists.push_back(list);
  return lists;
}

// The bar shows the alpha times ten, rounded to the nearest whole number with halves going up:
// 0.94 gives 9.4 and so 9, 0.96 gives 10, and 0.25 gives 2.5 and so 3.
TEST(DisplayControlDialog, BarsShowTheAlphasRoundedToTenths) {
  struct Case {
    float Alpha;
    int32_t Position;
  };
  for (const Case& c : std::vector<Case>{{0.7f, 7},
                                         {0.3f, 3},
                                         {0.0f, 0},
                                         {1.0f, 10},
                                         {0.94f, 9},
                                         {0.96f, 10},
                                         {0.25f, 3},
                                         {0.5f, 5}}) {
    DisplayWorld w;
    w.Alphas.WorkAlpha = c.Alpha;
    w.Alphas.MachineAlpha = c.Alpha;
    DisplayControlDialog d = w.Open();
    EXPECT_EQ(BarOf(d, kWork.Bar), c.Position) << c.Alpha;
    EXPECT_EQ(BarOf(d, kMachine.Bar), c.Position) << c.Alpha;
    // OK without a change keeps the alpha, however fine, and flags nothing.
    const ListWatch watch(w.Lists);
    EXPECT_EQ(d.Click(kIdOk), 1);
    // An unmoved bar leaves the alpha exact: 0.94 stays 0.94 and does not come back as 0.9.
    EXPECT_EQ(w.Alphas.WorkAlpha, c.Alpha);
    EXPECT_EQ(FlaggedLists(watch), std::vector<int>{}) << c.Alpha;
  }
}

TEST(DisplayControlDialog, OpensWithItsTextsAndModes) {
  DisplayWorld w;
  // Mode values: 0 checks OFF, 1 checks ON and 2 checks translucent, as the radio checks below
  // show.
  w.Modes.WorkDisplay = 2;
  w.Modes.BaseDisplay = 0;
  w.Modes.ToolDisplay = 1;
  DisplayControlDialog d = w.Open();
  EXPECT_EQ(d.Title(), "Display ON/OFF/Semitransparent");
  EXPECT_EQ(d.TextOf(1389), "Work  (Always A key)");
  EXPECT_EQ(d.TextOf(kWork.Translucent), "Transparency");
  EXPECT_EQ(d.TextOf(1449), "High   Level   Low");
  EXPECT_TRUE(d.IsChecked(kWork.Translucent));
  EXPECT_FALSE(d.IsChecked(kWork.On));
  EXPECT_TRUE(d.IsChecked(kBase.Off));
  EXPECT_TRUE(d.IsChecked(kTool.On));
  const DialogControl* bar = d.Find(kTool.Bar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Kind, ControlKind::kScrollBar);
  EXPECT_EQ(bar->Minimum, 0);
  EXPECT_EQ(bar->Maximum, 10);
  DisplayControlDialog japanese = w.Open(false);
  EXPECT_EQ(japanese.Title(), "表示ON/OFF/半透明制御");
  EXPECT_EQ(japanese.TextOf(kWork.Translucent), "半透明表示");
  EXPECT_EQ(japanese.TextOf(1387), "機械(ヘッド/テーブル)の表示制御  (常時「Q」キー)");
}

TEST(DisplayControlDialog, ScrollBarsStepAndTakeTheThumbWhenLetGo) {
  DisplayWorld w;
  w.Alphas.ToolAlpha = 0.5f;
  DisplayControlDialog d = w.Open();
  struct Step {
    ScrollAction Action;
    int32_t Thumb;
    int32_t Position;
  };
  // Trace from 5 (alpha 0.5): a line or page step moves one place, giving 6 then 7; dragging
  // (ThumbTrack) moves nothing; letting go (ThumbPosition) jumps to the thumb; steps past 10 or
  // below 0 are clamped.
  const std::vector<Step> steps = {
      {ScrollAction::kLineRight, 0, 6},     {ScrollAction::kPageRight, 0, 7},
      {ScrollAction::kThumbTrack, 2, 7},    {ScrollAction::kThumbPosition, 10, 10},
      {ScrollAction::kLineRight, 0, 10},    {ScrollAction::kPageRight, 0, 10},
      {ScrollAction::kThumbPosition, 1, 1}, {ScrollAction::kLineLeft, 0, 0},
      {ScrollAction::kPageLeft, 0, 0},      {ScrollAction::kThumbTrack, 9, 0},
  };
  for (const Step& s : steps) {
    d.Scroll(kTool.Bar, s.Action, s.Thumb);
    EXPECT_EQ(BarOf(d, kTool.Bar), s.Position);
  }
  EXPECT_EQ(BarOf(d, kWork.Bar), 5);  // the other bars stay
  EXPECT_EQ(d.Click(kIdOk), 1);
  // OK stores position / 10, so the final 0 gives 0.0; no radio was touched, so ToolDisplay keeps
  // 1 although the bar ended at 0.
  EXPECT_EQ(w.Alphas.ToolAlpha, 0.0f);
  EXPECT_EQ(w.Modes.ToolDisplay, 1);
}

// Only the work and base bars turn translucent into a plain mode at the ends: 10 gives ON (1) and
// 0 gives OFF (0). In between, and for the tool and machine at either end, the mode stays 2.
TEST(DisplayControlDialog, TranslucentAtTheEndsOfTheBar) {
  struct Case {
    const char* Name;
    ObjectIds Object;
    int32_t Thumb;
    int32_t Mode;
  };
  const std::vector<Case> cases = {
      {"work at 10 is opaque", kWork, 10, 1},
      {"work at 0 is hidden", kWork, 0, 0},
      {"work at 4 is translucent", kWork, 4, 2},
      {"base at 10 is opaque", kBase, 10, 1},
      {"base at 0 is hidden", kBase, 0, 0},
      {"tool at 10 stays translucent", kTool, 10, 2},
      {"tool at 0 stays translucent", kTool, 0, 2},
      {"machine at 0 stays translucent", kMachine, 0, 2},
  };
  for (const Case& c : cases) {
    DisplayWorld w;
    DisplayControlDialog d = w.Open();
    // Translucent is chosen first so that the end positions have a mode to replace.
    d.Click(c.Object.Translucent);
    d.Scroll(c.Object.Bar, ScrollAction::kThumbPosition, c.Thumb);
    EXPECT_EQ(d.Click(kIdOk), 1);
    // Picks the mode field of the object whose bar this case moved.
    const int32_t mode = c.Object.Bar == kWork.Bar   ? w.Modes.WorkDisplay
                         : c.Object.Bar == kBase.Bar ? w.Modes.BaseDisplay
                         : c.Object.Bar == kTool.Bar ? w.Modes.ToolDisplay
                                                     : w.Modes.MachineDisplay;
    EXPECT_EQ(mode, c.Mode) << c.Name;
  }
}

TEST(DisplayControlDialog, OkFlagsTheListsOfWhatChanged) {
  // The lists flagged by a machine mode change, written in ascending order to match FlaggedLists.
  const std::vector<int> machine = {2,  3,  11, 12, 13, 14, 15, 16, 17,
                                    18, 19, 21, 22, 23, 24, 25, 26, 27};
  struct Case {
    const char* Name;
    std::vector<std::pair<int32_t, int32_t>> Clicks;  // radio, or bar and thumb position
    bool Models;
    std::vector<int> Flagged;
    float ToolAlpha;
  };
  // A work mode change flags no list. A bar moved to 8 and back to 5 counts as unchanged, and its
  // alpha stays 0.5.
  const std::vector<Case> cases = {
      {"nothing", {}, true, {}, 0.5f},
      // Only the tool's mode: its list, no colour.
      {"tool mode", {{kTool.Translucent, -1}}, true, {kListTool}, 0.5f},
      {"tool alpha", {{kTool.Bar, 8}}, true, {kListTool}, 0.8f},
      {"work alpha", {{kWork.Bar, 3}}, true, {kWorkpieceStyle}, 0.5f},
      {"work alpha, no work", {{kWork.Bar, 3}}, false, {}, 0.5f},
      {"work mode", {{kWork.Off, -1}}, true, {}, 0.5f},
      {"base alpha", {{kBase.Bar, 2}}, true, {kListExtraModel}, 0.5f},
      {"base alpha, no base", {{kBase.Bar, 2}}, false, {}, 0.5f},
      {"machine mode", {{kMachine.Off, -1}}, true, machine, 0.5f},
      {"back where it was", {{kTool.Bar, 8}, {kTool.Bar, 5}}, true, {}, 0.5f},
  };
  for (const Case& c : cases) {
    DisplayWorld w;
    // False removes both models at once, so their alpha changes have nothing to flag.
    w.WorkModel = w.BaseModel = c.Models;
    DisplayControlDialog d = w.Open();
    for (const auto& [id, thumb] : c.Clicks) {
      // A negative thumb marks a radio click; otherwise the pair is a bar id and the position
      // where the thumb is let go.
      if (thumb < 0) {
        d.Click(id);
      } else {
        d.Scroll(id, ScrollAction::kThumbPosition, thumb);
      }
    }
    // The watch starts after the clicks and scrolls, so only what OK flags is counted.
    const ListWatch watch(w.Lists);
    EXPECT_EQ(d.Click(kIdOk), 1) << c.Name;
    std::vector<int> flagged = FlaggedLists(watch);
    EXPECT_EQ(flagged, c.Flagged) << c.Name;
    EXPECT_EQ(w.Alphas.ToolAlpha, c.ToolAlpha) << c.Name;
  }
}

// Cancel returns 0 and drops both a radio click and a moved bar: the work keeps mode 1 and the
// machine alpha stays 0.5, with no list flagged.
TEST(DisplayControlDialog, CancelChangesNothing) {
  DisplayWorld w;
  DisplayControlDialog d = w.Open();
  d.Click(kWork.Off);
  d.Scroll(kMachine.Bar, ScrollAction::kThumbPosition, 1);
  const ListWatch watch(w.Lists);
  EXPECT_EQ(d.Click(kIdCancel), 0);
  EXPECT_EQ(w.Modes.WorkDisplay, 1);
  EXPECT_EQ(w.Alphas.MachineAlpha, 0.5f);
  EXPECT_EQ(FlaggedLists(watch), std::vector<int>{});
}

// --- Difference painting ------------------------------------------------------

constexpr int32_t kPlus = 1322, kMinus = 1323, kMarginEdit = 1324;
// The PENKI and pen radios store PenColouring 0 or 1; the pen number edit is enabled only while
// the pen radio is chosen.
constexpr int32_t kPenki = 1359, kPen = 1360, kPenEdit = 1361;
// Keep Original Color is ticked when ClearPrevious is 0.
constexpr int32_t kKeep = 1419, kWidthEdit = 1420;

// Area -1 checks Minus. The edits show the margin with four decimals and the width with three,
// each right-aligned in eight characters.
TEST(DifferencePaintDialog, OpensWithTheSettings) {
  DifferenceSettings s;
  s.Area = -1;
  s.Margin = 0.25;
  s.PenColouring = 1;
  s.Pen = 4;
  s.ClearPrevious = 0;
  s.EmphasisWidth = 1.5;
  DifferencePaintDialog d(s, true);
  EXPECT_EQ(d.Title(), "Penki of Difference");
  EXPECT_EQ(d.TextOf(1328), "Difference Margin");
  EXPECT_EQ(d.TextOf(kKeep), "Keep Original Color");
  EXPECT_EQ(d.TextOf(kIdOk), "OK(&O)");
  EXPECT_TRUE(d.IsChecked(kMinus));
  EXPECT_FALSE(d.IsChecked(kPlus));
  EXPECT_TRUE(d.IsChecked(kPen));
  EXPECT_TRUE(d.IsEnabled(kPenEdit));
  EXPECT_TRUE(d.IsChecked(kKeep));
  EXPECT_EQ(d.TextOf(kPenEdit), "4");
  EXPECT_EQ(d.TextOf(kMarginEdit), "  0.2500");
  EXPECT_EQ(d.TextOf(kWidthEdit), "   1.500");
  DifferencePaintDialog japanese(s, false);
  EXPECT_EQ(japanese.Title(), "差分塗り");
  EXPECT_EQ(japanese.TextOf(kPlus), "プラス側");
  EXPECT_EQ(japanese.TextOf(1421), "強調範囲:");
}

// The 1-15 check applies only while the pen radio is chosen: 16 or 0 keeps the dialog open with a
// warning, and s.Pen stays at its default of 1.
TEST(DifferencePaintDialog, APenOutsideOneToFifteenKeepsTheDialogOpen) {
  DifferenceSettings s;
  DifferencePaintDialog d(s, true);
  EXPECT_FALSE(d.IsEnabled(kPenEdit));  // PENKI first
  d.Click(kPen);
  EXPECT_TRUE(d.IsEnabled(kPenEdit));
  d.Edit(kPenEdit, "16");
  EXPECT_EQ(d.Click(kIdOk), kDialogStays);
  EXPECT_EQ(d.TakeMessage(), "Pen No = 1-15");
  EXPECT_EQ(d.MessageCaption(), "Warning");
  EXPECT_EQ(s.Pen, 1);
  d.Edit(kPenEdit, "0");
  EXPECT_EQ(d.Click(kIdOk), kDialogStays);
  // With PENKI the number is stored as it is.
  d.Edit(kPenEdit, "16");
  // Back on PENKI the edit is greyed, and its 16 is stored without the range check.
  d.Click(kPenki);
  EXPECT_FALSE(d.IsEnabled(kPenEdit));
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(s.Pen, 16);
  EXPECT_EQ(s.PenColouring, 0);
}

TEST(DifferencePaintDialog, OkStoresEveryField) {
  DifferenceSettings s;
  DifferencePaintDialog d(s, false);
  d.Click(kMinus);
  d.Click(kPen);
  // Each edit is read by its leading number: " 7" gives 7 and "0.05mm" gives 0.05, while "abc" has
  // no leading number and gives 0.
  d.Edit(kPenEdit, " 7");
  d.Edit(kMarginEdit, "0.05mm");
  d.Edit(kWidthEdit, "abc");
  // Keep starts unticked because the default ClearPrevious is 1, so one click ticks it and OK
  // stores 0.
  d.Click(kKeep);
  EXPECT_TRUE(d.IsChecked(kKeep));
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(s.Area, -1);
  EXPECT_EQ(s.PenColouring, 1);
  EXPECT_EQ(s.Pen, 7);
  EXPECT_EQ(s.Margin, 0.05);
  EXPECT_EQ(s.EmphasisWidth, 0.0);
  EXPECT_EQ(s.ClearPrevious, 0);

  // The defaults (Area 1, ClearPrevious 1) survive the clicks because the dialog is cancelled.
  DifferenceSettings kept;
  DifferencePaintDialog cancelled(kept, true);
  cancelled.Click(kMinus);
  cancelled.Click(kKeep);
  EXPECT_EQ(cancelled.Click(kIdCancel), 0);
  EXPECT_EQ(kept.Area, 1);
  EXPECT_EQ(kept.ClearPrevious, 1);
}

}  // namespace
}  // namespace vestan
