// The setting dialogs' models: what they show, what a click changes at
// once, what OK writes and what Cancel leaves.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/setting_dialogs.h"

namespace vestan {
namespace {

// Drives the setting dialog models directly, with no window: each test builds a model over a
// settings struct or plain variables, plays clicks and typed text through Click and Edit, then
// reads back IsEnabled, IsChecked, TextOf and the bound values. Click returns kDialogStays while
// the dialog stays open, 1 for OK and 0 for Cancel. Most tests pin down which clicks write through
// at once and which wait for OK. Pitches gives every pitch test the same starting numbers (2.0,
// 0.01, 0.25, 1.0, 20000), so a test can check whether a value was stored by comparing against
// them.
PitchSettings Pitches(int32_t autoWork, int32_t autoMove) {
  PitchSettings p;
  p.AutoPitch = autoWork;
  p.MovePitchLinked = autoMove;
  p.WorkPitchSetting = 2.0;
  p.MinimumPitch = 0.01;
  p.MovePitch = 0.25;
  p.MovePitchFactor = 1.0;
  p.ValueBudget = 20000;
  return p;
}

// Which fields each pair of automatic ticks greys, and the provisional
// note that only the Japanese texts carry.
TEST(PitchDialog, TheAutomaticTicksGreyTheFieldsTheyReplace) {
  // Each row gives the two automatic ticks, the language, the expected enabled state of the five
  // fields and the two expected note texts; for example, row 1,0 in Japanese greys the work pitch
  // and enables the limit and minimum.
  struct Case {
    int32_t AutoWork, AutoMove;
    bool English;
    bool Work, Limit, Minimum, Move, Ratio;
    const char* WorkNote;
    const char* MoveNote;
  };
  for (const Case& c : {
           Case{0, 0, true, true, false, false, true, false, "", ""},
           Case{1, 0, false, false, true, true, true, false, "(仮)", ""},
           Case{1, 1, false, false, true, true, false, true, "(仮)", "(仮)"},
           Case{0, 1, false, true, false, false, false, true, "", ""},
           Case{1, 1, true, false, true, true, false, true, "", ""},
       }) {
    PitchSettings p = Pitches(c.AutoWork, c.AutoMove);
    PitchDialog d(p, c.English);
    // The row label, such as "10 japanese", names the failing row in each expectation's message.
    const std::string name = std::to_string(c.AutoWork) + std::to_string(c.AutoMove) +
                             (c.English ? " english" : " japanese");
    EXPECT_EQ(d.IsEnabled(140), c.Work) << name;
    EXPECT_EQ(d.IsEnabled(1172), c.Limit) << name;
    EXPECT_EQ(d.IsEnabled(142), c.Minimum) << name;
    EXPECT_EQ(d.IsEnabled(141), c.Move) << name;
    EXPECT_EQ(d.IsEnabled(1174), c.Ratio) << name;
    EXPECT_EQ(d.IsChecked(1171), c.AutoWork == 1) << name;
    EXPECT_EQ(d.IsChecked(1173), c.AutoMove == 1) << name;
    EXPECT_EQ(d.TextOf(1175), c.WorkNote) << name;
    EXPECT_EQ(d.TextOf(1176), c.MoveNote) << name;
    EXPECT_EQ(d.Title(), c.English ? "Setting of Pitch" : "ピッチの設定");
  }
  // Numbers are shown with three decimals; the limit is an integer right-aligned in ten
  // characters, so 20000 gets five leading spaces.
  PitchSettings p = Pitches(0, 0);
  PitchDialog d(p, true);
  EXPECT_EQ(d.TextOf(140), "2.000");
  EXPECT_EQ(d.TextOf(142), "0.010");
  EXPECT_EQ(d.TextOf(141), "0.250");
  EXPECT_EQ(d.TextOf(1174), "1.000");
  EXPECT_EQ(d.TextOf(1172), "     20000");
  EXPECT_EQ(d.TextOf(1236), "Work Pitch(&D) :");
}

// Ticking "Auto Setting(&W)" takes effect at once and survives Cancel;
// typed numbers do not.
TEST(PitchDialog, TicksAreTakenAtOnceTypedNumbersOnlyOnOk) {
  PitchSettings p = Pitches(0, 0);
  PitchDialog d(p, true);
  // The typed 3 lives only in the edit, so the Cancel below must leave WorkPitchSetting at 2.0.
  d.Edit(140, "3");
  // The tick writes AutoPitch into p straight away and re-greys the fields: the work pitch goes
  // off, the limit and minimum come on.
  EXPECT_EQ(d.Click(1171), kDialogStays);
  EXPECT_EQ(p.AutoPitch, 1);
  EXPECT_FALSE(d.IsEnabled(140));
  EXPECT_TRUE(d.IsEnabled(1172));
  EXPECT_TRUE(d.IsEnabled(142));
  d.Edit(1172, "5000");
  EXPECT_EQ(d.Click(1173), kDialogStays);
  EXPECT_EQ(p.MovePitchLinked, 1);
  // Cancel returns 0 and keeps both ticks, while the typed 3 and 5000 are dropped.
  EXPECT_EQ(d.Click(kIdCancel), 0);
  EXPECT_EQ(p.AutoPitch, 1);
  EXPECT_EQ(p.MovePitchLinked, 1);
  EXPECT_EQ(p.WorkPitchSetting, 2.0);
  EXPECT_EQ(p.ValueBudget, 20000u);
  EXPECT_EQ(p.MovePitch, 0.25);

  // And off again, greying the automatic choice's fields.
  PitchDialog again(p, true);
  // The fresh dialog reads AutoPitch 1 from p, so the same click now turns it off.
  again.Click(1171);
  EXPECT_EQ(p.AutoPitch, 0);
  EXPECT_TRUE(again.IsEnabled(140));
  EXPECT_FALSE(again.IsEnabled(1172));
  EXPECT_FALSE(again.IsEnabled(142));
}

// With the move pitch following the work pitch, typing either number
// shows their product in the move pitch field at once.
TEST(PitchDialog, TheLinkedMovePitchFollowsWhatIsTyped) {
  PitchSettings p = Pitches(0, 0);
  PitchDialog d(p, false);
  d.Click(1173);  // on: the move pitch is computed from the fields
  // At factor 1.0 and work pitch 2.0, the move pitch field shows 2.0 x 1.0 = 2.000 in place of the
  // 0.250 it opened with.
  EXPECT_EQ(d.TextOf(141), "2.000");
  // Factor 0.5 times work 2.0 gives 1.000; the work pitch 3 typed next gives 3 x 0.5 = 1.500.
  d.Edit(1174, "0.5");
  EXPECT_EQ(d.TextOf(141), "1.000");
  d.Edit(140, "3");
  EXPECT_EQ(d.TextOf(141), "1.500");
  // OK stores the typed work pitch and factor together with the computed move pitch.
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(p.WorkPitchSetting, 3.0);
  EXPECT_EQ(p.MovePitch, 1.5);
  EXPECT_EQ(p.MovePitchFactor, 0.5);

  // Not linked: typing leaves the move pitch alone.
  PitchSettings q = Pitches(0, 0);
  PitchDialog unlinked(q, false);
  unlinked.Edit(140, "3");
  EXPECT_EQ(unlinked.TextOf(141), "0.250");
}

// A pitch of 0 or less (or none) is refused with the warning; the dialog
// stays with the fields as typed and nothing is stored.
TEST(PitchDialog, APitchOfZeroOrLessWarnsAndStoresNothing) {
  struct Case {
    const char* Work;
    const char* Move;
  };
  // Both languages are run because the warning and its caption are localized; zero, negative,
  // empty, non-numeric and out-of-range (1e999) texts all count as a pitch of 0 or less.
  for (bool english : {true, false})
    for (const Case& c : {Case{"0", "1"}, Case{"1", "0"}, Case{"-2", "1"}, Case{"", "1"},
                          Case{"1", "abc"}, Case{"1e999", "1"}}) {
      PitchSettings p = Pitches(0, 0);
      PitchDialog d(p, english);
      d.Edit(140, c.Work);
      d.Edit(141, c.Move);
      // A valid minimum is typed to show that it is not stored either when the pitch check fails.
      d.Edit(142, "0.5");
      EXPECT_EQ(d.Click(kIdOk), kDialogStays) << c.Work << " " << c.Move;
      EXPECT_EQ(d.TakeMessage(),
                english ? "The pitch is 0.0 or less." : "ピッチが0.0以下になっています。");
      EXPECT_EQ(d.MessageCaption(), english ? "Warning" : "警告");
      // The field keeps the refused text so the person can correct it.
      EXPECT_EQ(d.TextOf(140), c.Work);
      EXPECT_EQ(p.WorkPitchSetting, 2.0);
      EXPECT_EQ(p.MinimumPitch, 0.01);
    }
}

TEST(PitchDialog, OkStoresTheNumbersAndTheRatioAtSinglePrecision) {
  PitchSettings p = Pitches(1, 0);
  PitchDialog d(p, true);
  // The leading space and trailing junk are ignored, so " 5000x" is read as 5000.
  d.Edit(1172, " 5000x");
  d.Edit(142, "0.05");
  d.Edit(141, "0.3");
  EXPECT_EQ(d.Click(1173), kDialogStays);  // linked: the move pitch is 2 x 1
  d.Edit(1174, "0.1");
  // Being linked, the 0.3 typed earlier is overwritten by 2.0 x 0.1 = 0.200.
  EXPECT_EQ(d.TextOf(141), "0.200");
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(p.ValueBudget, 5000u);
  EXPECT_EQ(p.MinimumPitch, 0.05);
  EXPECT_EQ(p.MovePitch, 0.2);
  // The ratio passes through a float, so the stored value is the float nearest 0.1 widened to
  // double, which differs from the double 0.1.
  EXPECT_EQ(p.MovePitchFactor, static_cast<double>(0.1f));
  EXPECT_NE(p.MovePitchFactor, 0.1);

  // No limit, or a negative one, is the default one.
  for (const char* limit : {"0", "-5", ""}) {
    // Each dialog starts from p as the previous OK left it, so each pass shows the limit reset to
    // 20000 again.
    PitchDialog none(p, true);
    none.Edit(1172, limit);
    EXPECT_EQ(none.Click(kIdOk), 1);
    EXPECT_EQ(p.ValueBudget, 20000u) << limit;
  }
  // A ratio beyond a float (the linked move pitch it gives is cut to the
  // edit's 24 characters and passes) is 1, as when the settings are read.
  PitchDialog huge(p, true);
  huge.Edit(1174, "1e39");
  EXPECT_EQ(huge.Click(kIdOk), 1);
  EXPECT_EQ(p.MovePitchFactor, 1.0);
}

// The rate is shown with two decimals and read as a leading number: " 10x" gives 10, text with no
// number gives 0, and OK stores that 0 without a warning.
TEST(ExpandRateDialog, OkStoresTheRateAsReadCancelNothing) {
  struct Case {
    const char* Typed;
    double Stored;
  };
  for (const Case& c : {Case{"2.5", 2.5}, Case{" 10x", 10.0}, Case{"abc", 0.0}, Case{"", 0.0}}) {
    double rate = 5.0;
    ExpandRateDialog d(rate, true);
    EXPECT_EQ(d.TextOf(164), "5.00");
    d.Edit(164, c.Typed);
    // Cancel leaves the rate at 5.0 even after text was typed.
    EXPECT_EQ(d.Click(kIdCancel), 0);
    EXPECT_EQ(rate, 5.0);
    ExpandRateDialog again(rate, false);
    again.Edit(164, c.Typed);
    EXPECT_EQ(again.Click(kIdOk), 1);
    EXPECT_EQ(rate, c.Stored) << c.Typed;
  }
}

TEST(InitialConditionDialog, BoxesToggleAWorkingCopyThatOkWritesBack) {
  Settings s;
  s.SavePlacement = 1;
  s.ViewP = 0;
  s.ViewT = 1;
  s.SaveWorkColor = 1;
  s.SaveToolColor = 0;
  s.SaveMachineColor = 1;
  s.SaveLineColor = 0;
  s.SaveBackground = 1;
  InitialConditionDialog d(s, true);
  EXPECT_EQ(d.Title(), "Initial Condition");
  EXPECT_EQ(d.TextOf(213), "Tool Dialog");
  // The expected tick for each box, in the order the fields are set above: 209 SavePlacement, 210
  // ViewP, 213 ViewT, 211 SaveWorkColor, 214 SaveToolColor, 216 SaveMachineColor, 215
  // SaveLineColor, 212 SaveBackground.
  const std::array<std::pair<int32_t, bool>, 8> shown{
      {{209, true}, {210, false}, {213, true}, {211, true}, {214, false}, {216, true},
       {215, false}, {212, true}}};
  for (const auto& [id, ticked] : shown) EXPECT_EQ(d.IsChecked(id), ticked) << id;
  // Box 214 is clicked twice, so it ends as it began.
  for (int32_t id : {209, 210, 214, 212, 214}) d.Click(id);
  EXPECT_TRUE(d.IsChecked(210));
  EXPECT_EQ(s.ViewP, 0);  // nothing before OK
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(s.SavePlacement, 0);
  EXPECT_EQ(s.ViewP, 1);
  EXPECT_EQ(s.ViewT, 1);
  EXPECT_EQ(s.SaveToolColor, 0);  // clicked twice
  EXPECT_EQ(s.SaveBackground, 0);
  EXPECT_EQ(s.SaveMachineColor, 1);

  InitialConditionDialog cancelled(s, false);
  cancelled.Click(216);
  EXPECT_EQ(cancelled.Click(kIdCancel), 0);
  EXPECT_EQ(s.SaveMachineColor, 1);
}

TEST(BlockSkipDialog, OkSetsTheSwitchesAndWhetherAnyIsOn) {
  std::array<uint8_t, 10> switches{};
  uint8_t any = 0;
  {
    BlockSkipDialog d(switches, any, true);
    EXPECT_EQ(d.TextOf(1169), "/ or /1");
    EXPECT_EQ(d.TextOf(1171), "/3");
    EXPECT_EQ(d.TextOf(1177), "/9");
    // Box 1171, labelled /3, changes only the box; switches[3] is set on OK.
    d.Click(1171);
    EXPECT_TRUE(d.IsChecked(1171));
    EXPECT_EQ(switches[3], 0);
    EXPECT_EQ(d.Click(kIdOk), 1);
  }
  // OK writes every switch from the boxes and sets any to 1 because one is on.
  EXPECT_EQ(switches, (std::array<uint8_t, 10>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(any, 1);
  {
    BlockSkipDialog d(switches, any, false);
    EXPECT_TRUE(d.IsChecked(1171));
    d.Click(1177);
    EXPECT_EQ(d.Click(kIdCancel), 0);
  }
  // The /9 tick was dropped by Cancel.
  EXPECT_EQ(switches[9], 0);
  {
    BlockSkipDialog d(switches, any, false);
    // Unticking the only ticked box clears every switch, and any becomes 0.
    d.Click(1171);
    EXPECT_EQ(d.Click(kIdOk), 1);
  }
  EXPECT_EQ(switches, (std::array<uint8_t, 10>{}));
  EXPECT_EQ(any, 0);
}

TEST(ResizeWorkDialog, RadiosSetWorkingFlagsTheWorkResizeButtonsStoreNothing) {
  int32_t resize = 1, move = 1;
  ResizeWorkDialog d(resize, move, true);
  EXPECT_EQ(d.Title(), "Resize Work by Resizing Window");
  for (int32_t id : {127, 130}) EXPECT_TRUE(d.IsChecked(id)) << id;
  for (int32_t id : {126, 124, 128, 131}) EXPECT_FALSE(d.IsChecked(id)) << id;
  EXPECT_EQ(d.TextOf(125), "画面サイズ変更時の他パネルの移動");  // no English title
  // 126, 127 and 128 act as one radio group: choosing 128 clears both others, while 130, in the
  // other group, keeps its tick.
  d.Click(126);
  EXPECT_TRUE(d.IsChecked(126));
  d.Click(128);
  EXPECT_FALSE(d.IsChecked(126));
  EXPECT_TRUE(d.IsChecked(128));
  EXPECT_FALSE(d.IsChecked(127));
  EXPECT_TRUE(d.IsChecked(130));
  EXPECT_EQ(resize, 1);
  // OK stores resize 0 from the 128 choice; move keeps 1.
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(resize, 0);
  EXPECT_EQ(move, 1);

  // The new dialog shows 128 ticked from resize 0; the 131 click is then dropped by Cancel.
  ResizeWorkDialog cancelled(resize, move, false);
  EXPECT_TRUE(cancelled.IsChecked(128));
  cancelled.Click(131);
  EXPECT_EQ(cancelled.Click(kIdCancel), 0);
  EXPECT_EQ(move, 1);
}

TEST(ToolParameterDialog, OkReadsEachEditAsAFloat) {
  ToolTraceSettings t;
  ToolParameterDialog d(t, true);
  EXPECT_EQ(d.Title(), "Tool Parameter");
  EXPECT_EQ(d.TextOf(1216), "Welding Height(&Y):");
  EXPECT_EQ(d.TextOf(1217), "Welding Depth(&U):");
  EXPECT_EQ(d.TextOf(129), "0.50");
  EXPECT_EQ(d.TextOf(130), "5.00");
  EXPECT_EQ(d.TextOf(136), "1.00");
  // Each edit is read through a float on OK: 0.7 becomes the float nearest 0.7, the empty text
  // gives 0, "2.25mm" gives exactly 2.25, and the untouched width keeps 5.0.
  d.Edit(129, "0.7");
  d.Edit(134, "");
  d.Edit(136, "2.25mm");
  EXPECT_EQ(d.Click(kIdOk), 1);
  EXPECT_EQ(t.WeldingHeight, static_cast<double>(0.7f));
  EXPECT_EQ(t.PaperWidth, 0.0);
  EXPECT_EQ(t.HeraWidth, 2.25);
  EXPECT_EQ(t.WeldingWidth, 5.0);

  ToolParameterDialog japanese(t, false);
  EXPECT_EQ(japanese.TextOf(1216), "溶接盛り高さ    [WELDING(HEIGHT)] (&Y)：");
  japanese.Edit(130, "9");
  // Cancel in the Japanese dialog leaves WeldingWidth as the English OK stored it.
  EXPECT_EQ(japanese.Click(kIdCancel), 0);
  EXPECT_EQ(t.WeldingWidth, 5.0);
}

}  // namespace
}  // namespace vestan
