// The dialogs' models as a person drives them: what they show on opening,
// what each click changes, and what OK writes back (Cancel nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/control_point_dialog.h"
#include "dialogs/dialog_model.h"
#include "dialogs/placement_dialogs.h"
#include "dialogs/stock_dialogs.h"
#include "dialogs/work_dialogs.h"
#include "dialogs/xyz_cut_dialog.h"

namespace vestan {
namespace {

// FormatDialogNumber pads on the left to Width and rounds to Digits decimals. For 12.3456 with
// width 8 and 3 digits the result is "12.346", six characters, so two spaces are added. A result
// longer than Width, such as "123456.789" at ten characters, is kept whole and not cut.
TEST(DialogNumbers, FormatReadAndSeparate) {
  struct Case {
    double Value;
    int32_t Width, Digits;
    const char* Shown;
  };
  // -0.5 at width 9 becomes "-0.500", six characters after three spaces, so the minus sign counts
  // toward the width.
  for (const Case& c : std::vector<Case>{{12.3456, 8, 3, "  12.346"},
                                         {1.2346, 8, 3, "   1.235"},
                                         {-0.5, 9, 3, "   -0.500"},
                                         {1.0, 8, 5, " 1.00000"},
                                         {123456.789, 8, 3, "123456.789"}})
    EXPECT_EQ(FormatDialogNumber(c.Value, c.Width, c.Digits), c.Shown) << c.Value;

  struct Read {
    const char* Text;
    double Value;
  };
  // ReadDialogNumber reads the leading number and ignores any text after it, so "3.5mm" gives 3.5.
  // Empty or non-numeric text gives 0. A leading "-." and an exponent are both accepted.
  for (const Read& r : std::vector<Read>{{"  12.346", 12.346},
                                         {"", 0.0},
                                         {"abc", 0.0},
                                         {"3.5mm", 3.5},
                                         {"-.25", -0.25},
                                         {"1e2", 100.0},
                                         // Only the first 24 characters count.
                                         {"                      12", 12.0},
                                         {"                       12", 1.0}})
    EXPECT_EQ(ReadDialogNumber(r.Text), r.Value) << '"' << r.Text << '"';

  struct Digits {
    const char* In;
    const char* Out;
  };
  // Commas are placed every three digits counting from the right. Three digits or fewer, and an
  // empty string, are returned unchanged.
  for (const Digits& d : std::vector<Digits>{{"1234567", "1,234,567"},
                                             {"123", "123"},
                                             {"", ""},
                                             {"1000", "1,000"},
                                             {"999999", "999,999"},
                                             {"4294967295", "4,294,967,295"}})
    EXPECT_EQ(InsertThousandsSeparators(d.In), d.Out) << d.In;
}

// --- XYZ cut ---------------------------------------------------------------

constexpr int32_t kMaxEdits[3] = {1016, 1018, 1019};
// Each array holds the edit ids in X, Y, Z order, as the tests below use them: index 0 is X, 1 is
// Y and 2 is Z.
constexpr int32_t kMinEdits[3] = {1015, 1017, 1020};

TEST(XyzCutDialog, ShowsTheBoundsSoThatTheRangeEnclosesTheMaterial) {
  struct Case {
    double Bound;
    bool Max;
    const char* Shown;
    double Range;
  };
  // A max that reads below its bound is raised by 0.001, a min that reads
  // above it lowered.
  for (const Case& c : std::vector<Case>{{12.3456, true, "  12.346", 12.346},
                                         {12.3454, true, "  12.346", 12.346},
                                         {10.0, true, "  10.000", 10.0},
                                         {1.2346, false, "   1.234", 1.234},
                                         {1.2344, false, "   1.234", 1.234},
                                         {-3.0, false, "  -3.000", -3.0}}) {
    // Only one bound of the first box is set to the case value. Every other bound stays at plus or
    // minus 100, so only the edit under test is affected.
    std::array<MaterialBox, 2> bounds{};
    bounds[0].Min = {-100, -100, -100};
    bounds[0].Max = {100, 100, 100};
    (c.Max ? bounds[0].Max : bounds[0].Min) = {c.Bound, c.Bound, c.Bound};
    XyzCutRange range;
    int32_t system = 0;
    // The constructor is given the bounds in both frames and two flags. Both flags are true here,
    // and the title and label tests further down show English text in that case.
    XyzCutDialog dialog(range, system, bounds, true, true);
    const int32_t id = c.Max ? kMaxEdits[0] : kMinEdits[0];
    EXPECT_EQ(dialog.TextOf(id), c.Shown) << c.Bound;
    EXPECT_NEAR((c.Max ? range.Max : range.Min)[0], c.Range, 1e-12) << c.Bound;
    // OK at once cuts into no side.
    ASSERT_EQ(dialog.Click(kIdOk), 1);
    // A side flag is set only when an edited bound lies strictly inside the material. Values
    // rounded outward, as above, never count as cutting.
    EXPECT_EQ(range.SideFlags, (std::array<int32_t, 6>{})) << c.Bound;
  }
}

// With the machine box running 0..10, 0..20 and 0..30, raising min X to 1 cuts on one side and
// lowering max Z to 29.5 cuts on another. A max Y of 25 lies beyond 20, so no flag is set for it.
// Index 0 of SideFlags is min X and index 5 is max Z.
TEST(XyzCutDialog, OkSetsTheSidesThatCutIntoTheMaterial) {
  const std::array<MaterialBox, 2> bounds{MaterialBox{{0, 0, 0}, {10, 20, 30}},
                                          MaterialBox{{-5, -5, -5}, {5, 15, 25}}};
  XyzCutRange range;
  range.RemoveInside = 1;
  int32_t system = 0;
  XyzCutDialog dialog(range, system, bounds, true, true);
  // Because RemoveInside starts at 1, its check box 1524 opens checked, and the machine-frame
  // radio 1423 opens chosen because system is 0.
  EXPECT_TRUE(dialog.IsChecked(1524));
  EXPECT_TRUE(dialog.IsChecked(1423));
  dialog.Edit(kMinEdits[0], "1");    // min X raised
  dialog.Edit(kMaxEdits[2], "29.5"); // max Z lowered
  dialog.Edit(kMaxEdits[1], "25");   // max Y beyond the material: no side
  // Toggling a check box returns kDialogStays, meaning the dialog stays open. Here the toggle
  // clears the RemoveInside flag, which OK writes back as 0.
  EXPECT_EQ(dialog.Click(1524), kDialogStays);
  ASSERT_EQ(dialog.Click(kIdOk), 1);
  EXPECT_EQ(range.SideFlags, (std::array<int32_t, 6>{1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(range.Min, (Vec3{1, 0, 0}));
  // Bounds that were not edited are written back as the box's own values, so min Y stays 0 and max
  // X stays 10.
  EXPECT_EQ(range.Max, (Vec3{10, 25, 29.5}));
  EXPECT_EQ(range.RemoveInside, 0);
  EXPECT_EQ(system, 0);
}

// The radio button 1424 switches the edits to the second box's bounds. OK stores the chosen system
// along with the range.
TEST(XyzCutDialog, TheCoordinateChoiceRefillsTheBoundsAndIsWrittenOnOk) {
  const std::array<MaterialBox, 2> bounds{MaterialBox{{0, 0, 0}, {10, 20, 30}},
                                          MaterialBox{{-5, -5, -5}, {5, 15, 25}}};
  XyzCutRange range;
  int32_t system = 0;
  {
    // The same frames: nothing to choose.
    XyzCutDialog same(range, system, bounds, false, false);
    // When both flags are false, the coordinate radio buttons are disabled and the labels appear
    // in Japanese.
    EXPECT_FALSE(same.IsEnabled(1423));
    EXPECT_FALSE(same.IsEnabled(1424));
    EXPECT_EQ(same.Title(), "XYZ値カット");
    EXPECT_EQ(same.TextOf(1524), "指定範囲外を残す");
  }
  XyzCutDialog dialog(range, system, bounds, true, true);
  EXPECT_EQ(dialog.Title(), "XYZ cut");
  EXPECT_EQ(dialog.TextOf(1424), "Workpiece Coordinate");
  dialog.Click(1424);
  EXPECT_TRUE(dialog.IsChecked(1424));
  EXPECT_FALSE(dialog.IsChecked(1423));
  // After the switch the edits show the second box, for example min X -5 and max Z 25. Since those
  // values match that box exactly, OK sets no side.
  EXPECT_EQ(dialog.TextOf(kMinEdits[0]), "  -5.000");
  EXPECT_EQ(dialog.TextOf(kMaxEdits[2]), "  25.000");
  ASSERT_EQ(dialog.Click(kIdOk), 1);
  EXPECT_EQ(system, 1);
  EXPECT_EQ(range.SideFlags, (std::array<int32_t, 6>{}));
}

// Only a bound of the first box is given here, so the second box is all zeros.
TEST(XyzCutDialog, CancelAndRefusedEntriesWriteNothing) {
  const std::array<MaterialBox, 2> bounds{MaterialBox{{0, 0, 0}, {10, 20, 30}}, MaterialBox{}};
  XyzCutRange range;
  int32_t system = 0;
  XyzCutDialog dialog(range, system, bounds, true, true);
  dialog.Click(1424);
  dialog.Click(1524);
  // The clicks on 1424 and 1524 changed only the dialog's own state. Cancel returns 0 and leaves
  // system and RemoveInside untouched.
  EXPECT_EQ(dialog.Click(kIdCancel), 0);
  EXPECT_EQ(system, 0);
  EXPECT_EQ(range.RemoveInside, 0);
  // 1e999 is no finite number; 50 puts the minimum above the maximum.
  for (const char* bad : {"1e999", "-1e999", "50"}) {
    XyzCutDialog again(range, system, bounds, true, true);
    // kMinEdits[1] is the min Y edit. The value 50 is above the box's max Y of 20, so OK is
    // refused with a message and the dialog stays open.
    again.Edit(kMinEdits[1], bad);
    EXPECT_EQ(again.Click(kIdOk), kDialogStays) << bad;
    EXPECT_FALSE(again.TakeMessage().empty()) << bad;
    EXPECT_EQ(system, 0);
  }
}

// --- Discoloration ------------------------------------------------------------

TEST(DiscolorationDialog, BandsNestAndOkWritesTheHighestInUse) {
  // Bands 1 to 3 are read through check boxes 1017, 1020 and 1023. Their upper limits are shown
  // with width 9, so 10 appears as "   10.000".
  DiscolorationSettings settings;
  settings.Upper = {10.0, 5.0, 1.0};
  DiscolorationDialog dialog(settings, nullptr, true);
  EXPECT_EQ(dialog.Title(), "Discoloration Region in Work");
  EXPECT_EQ(dialog.TextOf(1017), "Discoloration Mode");
  EXPECT_EQ(dialog.TextOf(1020), "変色域2を指定する");  // only band 1 is relabelled
  EXPECT_EQ(dialog.TextOf(1019), "   10.000");
  struct Step {
    int32_t Click;
    std::array<bool, 3> Checked;
    std::array<bool, 3> CheckEnabled;
  };
  // Band k switches on only over band k-1 and off only under band k+1.
  for (const Step& s : std::vector<Step>{{1020, {false, false, false}, {true, false, false}},
                                         {1017, {true, false, false}, {true, true, false}},
                                         {1020, {true, true, false}, {false, true, true}},
                                         {1017, {true, true, false}, {false, true, true}},
                                         {1023, {true, true, true}, {false, false, true}},
                                         {1020, {true, true, true}, {false, false, true}}}) {
    // A click on a disabled check box changes nothing. In the first step, band 2 cannot turn on
    // while band 1 is off. In the fourth step, band 1 cannot turn off while band 2 is on. Checking
    // band 2 disables band 1's box, and checking band 3 disables band 2's box.
    dialog.Click(s.Click);
    for (size_t r = 0; r < 3; ++r) {
      const int32_t check = std::array<int32_t, 3>{1017, 1020, 1023}[r];
      EXPECT_EQ(dialog.IsChecked(check), s.Checked[r]) << "after " << s.Click << ", band " << r;
      EXPECT_EQ(dialog.IsEnabled(check), s.CheckEnabled[r]) << "after " << s.Click << ", band " << r;
    }
  }
  EXPECT_TRUE(dialog.IsEnabled(1024));
  // Edit 1024 holds the upper limit of band 3 and is enabled here because that band is on.
  dialog.Edit(1024, "7.123456789");
  ASSERT_EQ(dialog.Click(kIdOk), 1);
  EXPECT_EQ(settings.Mode, 3);
  EXPECT_EQ(settings.Regions, (std::array<int32_t, 3>{1, 1, 1}));
  // The limit is stored at single precision, so the expected value is the float nearest to
  // 7.123456789, not the double.
  EXPECT_EQ(settings.Upper[2], static_cast<double>(7.123456789f));
}

// The second argument points to a measured Z value. A null pointer, as in the test above, is also
// accepted.
TEST(DiscolorationDialog, CancelKeepsTheSettingsAndMeasuredZFillsTheEdit) {
  DiscolorationSettings settings;
  const double picked = 3.14159265;
  DiscolorationDialog dialog(settings, &picked, false);
  // Edit 1019 is disabled while band 1 is off.
  EXPECT_FALSE(dialog.IsEnabled(1019));
  dialog.Click(1017);
  EXPECT_TRUE(dialog.IsEnabled(1169));
  dialog.Click(1170);
  // Clicking 1170 copies the measured Z into edit 1018 using the same width-9, three-decimal
  // format: 3.14159265 becomes "    3.142".
  EXPECT_EQ(dialog.TextOf(1018), "    3.142");
  EXPECT_EQ(dialog.Click(kIdCancel), 0);
  EXPECT_EQ(settings.Regions, (std::array<int32_t, 3>{}));
  EXPECT_EQ(settings.Mode, 0);
}

// --- Offset ------------------------------------------------------------------

TEST(OffsetDialog, OkWritesDirectionAndValueCancelNothing) {
  // The radio buttons 204, 205 and 207 give directions 1, 2 and 3. The value is read from edit 206
  // with ReadDialogNumber, so empty or non-numeric text stores 0.
  struct Case {
    int32_t Click;
    const char* Text;
    int32_t Direction;
    double Value;
  };
  for (const Case& c : std::vector<Case>{{204, "2.5", 1, 2.5},
                                         {205, "-1", 2, -1.0},
                                         {207, "", 3, 0.0},
                                         {207, "x", 3, 0.0},
                                         {205, "0.123456789", 2, 0.123456789}}) {
    int32_t direction = 1;
    double value = 5.0;
    // Each case opens from direction 1 and value 5, so radio 204 starts checked and the edit shows
    // the value at width 8.
    OffsetDialog dialog(direction, value, true);
    EXPECT_EQ(dialog.TextOf(206), "   5.000");
    EXPECT_TRUE(dialog.IsChecked(204));
    dialog.Click(c.Click);
    dialog.Edit(206, c.Text);
    ASSERT_EQ(dialog.Click(kIdOk), 1);
    EXPECT_EQ(direction, c.Direction) << c.Text;
    EXPECT_EQ(value, c.Value) << c.Text;
  }
  int32_t direction = 1;
  double value = 5.0;
  // With the last argument false, the title and the OK label are in Japanese. Cancel then discards
  // the radio change and the edit.
  OffsetDialog dialog(direction, value, false);
  EXPECT_EQ(dialog.Title(), "ワークのオフセット");
  EXPECT_EQ(dialog.TextOf(kIdOk), "実行(&G)");
  dialog.Click(207);
  dialog.Edit(206, "9");
  EXPECT_EQ(dialog.Click(kIdCancel), 0);
  EXPECT_EQ(direction, 1);
  EXPECT_EQ(value, 5.0);
}

// --- STL read settings -----------------------------------------------------------

TEST(StlReadDialog, OkReadsOnlyTheAxesSwitchedOn) {
  // Only the X scale and the Z mirror start switched on. This lets the test check which rates and
  // centres OK re-reads and which it leaves alone.
  StlReadChoice choice;
  choice.Options.ScaleRate = {1.234567, 2.0, 3.0};
  choice.Options.ScaleCentre = {0.123456, 0, 0};
  choice.Options.Scale = {1, 0, 0};
  choice.Options.Mirror = {0, 0, 1};
  choice.Options.MirrorCentre = {0, 0, 7.77777};
  // The first argument, 282, selects the STL form of the dialog. The DMF test below passes 288 and
  // gets a different set of controls.
  StlReadDialog dialog(282, choice, true, true);
  EXPECT_EQ(dialog.Title(), "Setting to read STL");
  EXPECT_EQ(dialog.TextOf(1425), "X-Scale      ( Rate: ");
  EXPECT_EQ(dialog.TextOf(1436), "Z-Mirror  ( Center: ");
  // Scale rates are shown with five decimals and scale centres with four, so 1.234567 appears as
  // "1.23457" and 0.123456 as "0.1235".
  EXPECT_EQ(dialog.TextOf(1428), " 1.23457");
  EXPECT_EQ(dialog.TextOf(1431), "  0.1235");
  // A rate or centre edit is enabled only while its axis's scale or mirror check box is on.
  EXPECT_TRUE(dialog.IsEnabled(1428));
  EXPECT_FALSE(dialog.IsEnabled(1429));
  EXPECT_TRUE(dialog.IsEnabled(1439));  // a mirror on has its centre enabled
  EXPECT_FALSE(dialog.IsEnabled(1437));
  EXPECT_TRUE(dialog.IsChecked(1397));
  // The radio buttons starting at 1397 form one group, so choosing 1402 clears 1397. OK then
  // stores GridBasis -1.
  dialog.Click(1402);  // -X
  EXPECT_TRUE(dialog.IsChecked(1402));
  EXPECT_FALSE(dialog.IsChecked(1397));
  dialog.Click(1424);
  ASSERT_EQ(dialog.Click(kIdOk), 1);
  // Rounded to the shown decimals where switched on; the rest as they were.
  EXPECT_EQ(choice.Options.ScaleRate[0], 1.23457);
  EXPECT_EQ(choice.Options.ScaleCentre[0], 0.1235);
  // The Y scale is off, so its rate is not re-read and keeps 2.0 rather than being replaced by the
  // shown text.
  EXPECT_EQ(choice.Options.ScaleRate[1], 2.0);
  // The Z mirror centre is rounded to four decimals, so 7.77777 becomes 7.7778.
  EXPECT_EQ(choice.Options.MirrorCentre[2], 7.7778);
  EXPECT_EQ(choice.GridBasis, -1);
  EXPECT_EQ(choice.CoordinateSystem, 1);
}

TEST(StlReadDialog, ScaleOnXOnlyZeroesTheNormalsAndCancelStoresNothing) {
  StlReadChoice choice;
  // With both flags false, the coordinate radio 1423 is disabled. Rate edit 1428 is enabled only
  // once the X scale box 1425 is checked.
  StlReadDialog dialog(282, choice, false, false);
  EXPECT_FALSE(dialog.IsEnabled(1423));
  EXPECT_FALSE(dialog.IsEnabled(1428));
  dialog.Click(1425);
  EXPECT_TRUE(dialog.IsEnabled(1428));
  dialog.Edit(1428, "2");
  dialog.Click(1426);
  dialog.Click(1426);  // Y on and off again
  ASSERT_EQ(dialog.Click(kIdOk), 1);
  Vec3 normal{0, 0, 1};
  // After OK the options scale only X, by a rate of 2. ScaleMirrorStlNormal then turns the normal
  // (0, 0, 1) into the zero vector.
  ScaleMirrorStlNormal(choice.Options, normal);
  EXPECT_EQ(normal, (Vec3{0, 0, 0}));
  StlReadChoice all;
  all.Options.Scale = {1, 1, 1};
  all.Options.ScaleRate = {2, 2, 2};
  normal = {0, 0.6, 0.8};
  // When all three axes use the same rate, the normal (0, 0.6, 0.8) is returned unchanged.
  ScaleMirrorStlNormal(all.Options, normal);
  EXPECT_EQ(normal, (Vec3{0, 0.6, 0.8}));

  StlReadChoice kept;
  StlReadDialog cancelled(282, kept, true, true);
  cancelled.Click(1425);
  cancelled.Click(1424);
  EXPECT_EQ(cancelled.Click(kIdCancel), 0);
  // Cancel leaves both the scale switches and the coordinate system at their defaults.
  EXPECT_EQ(kept.Options.Scale, (std::array<int32_t, 3>{}));
  EXPECT_EQ(kept.CoordinateSystem, 0);
}

TEST(StlReadDialog, TheDmeFileDialogAsksOnlyTheCoordinates) {
  StlReadChoice choice;
  StlReadDialog dialog(288, choice, true, true);
  EXPECT_EQ(dialog.Title(), "Setting to read DMF");
  // Find returns nullptr for a control that is not part of this dialog form. The DMF form has no
  // scale check boxes.
  EXPECT_EQ(dialog.Find(1425), nullptr);
  EXPECT_EQ(dialog.TextOf(1456), "Select Coordinate");
  dialog.Click(1424);
  ASSERT_EQ(dialog.Click(kIdOk), 1);
  EXPECT_EQ(choice.CoordinateSystem, 1);
}

// --- Movie settings ----------------------------------------------------------------

TEST(MovieSettingsDialog, TimingsEnableEachOtherAndOkSumsThem) {
  struct Step {
    int32_t Click;
    std::array<bool, 3> Enabled;  // tool change, axis change, every block
  };
  // The movie file name box 1410 starts at a fixed default. Check boxes 1404, 1405 and 1406 are
  // the three timings named in Enabled.
  MovieChoice choice;
  MovieSettingsDialog dialog(choice, "/nc/part.nc", true);
  EXPECT_EQ(dialog.TextOf(1410), "VESTAN.AVI");
  // Turning 1406 on disables 1404. Turning 1408 on disables all three timings, and turning it off
  // re-enables them while 1406 is still checked. Once 1406 is cleared, all three are free and 1404
  // and 1405 can be turned on.
  for (const Step& s : std::vector<Step>{{1406, {false, true, true}},
                                         {1408, {false, false, false}},
                                         // Update off, 1 Block still on.
                                         {1408, {false, true, true}},
                                         {1406, {true, true, true}},
                                         {1404, {true, true, true}},
                                         {1405, {true, true, true}}}) {
    dialog.Click(s.Click);
    EXPECT_EQ(dialog.IsEnabled(1404), s.Enabled[0]) << s.Click;
    EXPECT_EQ(dialog.IsEnabled(1405), s.Enabled[1]) << s.Click;
    EXPECT_EQ(dialog.IsEnabled(1406), s.Enabled[2]) << s.Click;
  }
  dialog.Click(1411);
  // Clicking 1411 builds the name from the stem of the NC path, "part", with ".AVI" appended.
  EXPECT_EQ(dialog.TextOf(1410), "part.AVI");
  dialog.Click(1412);
  ASSERT_EQ(dialog.Click(kIdOk), 1);
  // After the clicks above, OK writes Recording 2 and stores the auto-name and keep-dialog choices
  // as 1.
  EXPECT_EQ(choice.Movie.Recording, 2);
  EXPECT_EQ(choice.AutoName, 1);
  EXPECT_EQ(choice.KeepDialog, 1);

  // This reopens the same choice. Clicking 1404 and 1405 clears the two timings left on, so
  // Recording is written as 0. The empty path and false flag give the Japanese title.
  MovieSettingsDialog off(choice, "", false);
  EXPECT_EQ(off.Title(), "動画保存設定(暫定仕様)");
  off.Click(1404);
  off.Click(1405);
  ASSERT_EQ(off.Click(kIdOk), 1);
  EXPECT_EQ(choice.Movie.Recording, 0);

  MovieSettingsDialog cancelled(choice, "", true);
  cancelled.Click(1408);
  EXPECT_EQ(cancelled.Click(kIdCancel), 0);
  // 1408 was toggled in this dialog, but Cancel means FrameOnUpdate is never written.
  EXPECT_EQ(choice.Movie.FrameOnUpdate, 0);
}

}  // namespace
}  // namespace vestan

// --- Stock dialogs ------------------------------------------------------------------

namespace vestan {
namespace {

// Holds the records a stock dialog edits. Editing bundles these members with the work offset and
// the differ flag, and after OK the tests read the results straight from these members.
struct StockRecords {
  StockDefinition Stock;
  int32_t ControlPoint = 0;
  int32_t System = 0;
  PitchSettings Pitch;
  std::array<double, 3> Specified{1, 2, 3};
  StockEditing Editing(bool differ, Vec3 offset = {}) {
    return {Stock, ControlPoint, System, Pitch, Specified, offset, differ};
  }
};

// r.System is 1, so the dialog opens with radio 1424 chosen and its edits in work coordinates.
// Typing 10 with an X offset of 100 stores 10 + 100 = 110 in machine coordinates, in the
// cylinder's first value or in box value 0 or 3.
TEST(StockDialog, PointsAreTypedInTheChosenSystemAndStoredInMachineCoordinates) {
  struct Case {
    int32_t Dialog;
    int32_t Edit;
    double Stored;  // the stored machine value that edit reads back into
  };
  // A base X shown as 10.000 with a work offset of 100 in X is stored as 110.
  for (const Case& c : std::vector<Case>{{278, 1370, 110.0}, {148, 142, 110.0}, {148, 145, 110.0}}) {
    StockRecords r;
    r.System = 1;
    StockDialog dialog(c.Dialog, r.Editing(true, {100, 0, 0}), true);
    EXPECT_TRUE(dialog.IsChecked(1424)) << c.Dialog;
    dialog.Edit(c.Edit, "10");
    ASSERT_EQ(dialog.Click(kIdOk), 1) << c.Dialog;
    // Dialog 278 is the cylinder form and 148 the box form. Edit 142 feeds Box[0] and edit 145
    // feeds Box[3].
    const double stored = c.Dialog == 278 ? r.Stock.Cylinder[0]
                          : c.Edit == 142 ? r.Stock.Box[0]
                                          : r.Stock.Box[3];
    EXPECT_EQ(stored, c.Stored) << c.Dialog << " " << c.Edit;
    EXPECT_EQ(r.System, 1);
  }
  StockRecords r;
  r.Stock.Cylinder = {5, 0, 0, 80, 100, 40};
  // With the last argument false the title is Japanese. With r.System at 0, the stored machine
  // value 5 is shown unchanged.
  StockDialog shown(278, r.Editing(true, {100, 0, 0}), false);
  EXPECT_EQ(shown.Title(), "円柱形状をした被切削材の定義");
  EXPECT_EQ(shown.TextOf(1370), "   5.000");
  shown.Click(1424);
  EXPECT_EQ(shown.TextOf(1370), "   5.000");  // switching does not convert
  // The same frames: nothing to choose.
  StockDialog same(148, r.Editing(false), true);
  EXPECT_FALSE(same.IsEnabled(1423));
  EXPECT_EQ(same.TextOf(1246), "( 1.000, 2.000, 3.000 )");
}

// The records r are shared by every block below, so each block starts from the state the previous
// block left.
TEST(StockDialog, OkStoresTheShapeCancelOnlyTheOriginBoxsControlPoint) {
  StockRecords r;
  {
    // Radio 1378 sets CylinderAxis to 2, 1243 sets ControlPoint to 1, edit 1381 feeds Cylinder[3]
    // and edit 140 the work pitch.
    StockDialog cylinder(278, r.Editing(true), true);
    cylinder.Click(1378);  // Z
    cylinder.Click(1243);  // current position
    cylinder.Edit(1381, "-50");
    cylinder.Edit(140, "0.5");
    ASSERT_EQ(cylinder.Click(kIdOk), 1);
    EXPECT_EQ(r.Stock.CylinderAxis, 2);
    EXPECT_EQ(r.Stock.Cylinder[3], -50.0);
    EXPECT_EQ(r.ControlPoint, 1);
    EXPECT_EQ(r.Pitch.WorkPitchSetting, 0.5);
  }
  {
    StockDialog cylinder(278, r.Editing(true), true);
    cylinder.Click(1244);
    // The click on 1244 is discarded by Cancel, so ControlPoint keeps the 1 stored by the OK
    // above.
    EXPECT_EQ(cylinder.Click(kIdCancel), 0);
    EXPECT_EQ(r.ControlPoint, 1);
  }
  {
    // Dialog 286 edits the origin box. Its sizes are read from edits 1464, 1466 and 1468, and
    // choosing radio 1461 stores Reference[0] as 0.
    StockDialog origin(286, r.Editing(true), true);
    EXPECT_EQ(origin.TextOf(1459), "X Position and Width");
    EXPECT_TRUE(origin.IsChecked(1460));
    origin.Click(1461);  // X centred
    origin.Edit(1464, "100");
    origin.Edit(1466, "5");
    origin.Edit(1468, "5");
    ASSERT_EQ(origin.Click(kIdOk), 1);
    EXPECT_EQ(r.Stock.Reference[0], 0);
    EXPECT_EQ((std::array<double, 3>{r.Stock.ReferenceSizes[0], r.Stock.ReferenceSizes[1],
                                     r.Stock.ReferenceSizes[2]}),
              (std::array<double, 3>{100, 5, 5}));
  }
  {
    StockDialog origin(286, r.Editing(true), true);
    origin.Click(1242);
    // The ControlPoint choice on 1242 is written the moment it is clicked, so Cancel cannot undo
    // it. The change from 1482 waits for OK, so Reference[2] keeps its earlier value.
    origin.Click(1482);
    EXPECT_EQ(origin.Click(kIdCancel), 0);
    EXPECT_EQ(r.ControlPoint, 0);       // taken at once
    EXPECT_EQ(r.Stock.Reference[2], -1);  // not
  }
  // A pitch must be a number above zero. Zero, a negative value or non-numeric text keeps the
  // dialog open and queues a message, which TakeMessage returns.
  for (const char* bad : {"0", "-1", "x"}) {
    StockDialog pitch(148, r.Editing(true), true);
    pitch.Edit(140, bad);
    EXPECT_EQ(pitch.Click(kIdOk), kDialogStays) << bad;
    EXPECT_FALSE(pitch.TakeMessage().empty());
  }
  // An automatic pitch is not typed.
  r.Pitch.AutoPitch = 1;
  // With AutoPitch set, the pitch edit 140 is disabled.
  StockDialog automatic(148, r.Editing(true), true);
  EXPECT_FALSE(automatic.IsEnabled(140));
}

}  // namespace
}  // namespace vestan

// --- Control point ---------------------------------------------------------------

namespace vestan {
namespace {

// The conversion of a machine with a tool reaching 230 beyond the
// reference tool along Z, and a work offset.
AxisPosition ConvertWithReach(const AxisPosition& v, bool toMachine) {
  // Going to machine coordinates adds this offset and then 230 more on Z. Program (1, 2, 3)
  // becomes (1 - 50, 2 - 50, 3 + 110 + 230) = (-49, -48, 343), which is the machine value the
  // first test passes in.
  const AxisPosition offset{-50, -50, 110, 0, 0};
  AxisPosition out = v;
  for (size_t i = 0; i < 5; ++i) out[i] += (toMachine ? 1 : -1) * offset[i];
  out[2] += toMachine ? 230.0 : -230.0;
  return out;
}

TEST(ControlPointDialog, SwitchingRoundTripsAndOkAppliesInTheChosenSystem) {
  // The apply callback records each position with its system flag, and its return value, inStroke,
  // decides whether OK is accepted.
  const AxisPosition program{1, 2, 3, 0, 0}, machine{-49, -48, 343, 0, 0};
  std::vector<std::pair<AxisPosition, bool>> applied;
  bool inStroke = false;
  ControlPointDialog dialog(
      program, machine, false, {'X', 'Y', 'Z', 'A', 'C'}, ConvertWithReach,
      [&](const AxisPosition& v, bool m) {
        applied.push_back({v, m});
        return inStroke;
      },
      true);
  EXPECT_EQ(dialog.Title(), "Control Point");
  // The axis letters given to the constructor label the rows, so the fifth row reads "C :".
  EXPECT_EQ(dialog.TextOf(1193), "C :");
  EXPECT_EQ(dialog.TextOf(156), "    1.000");
  EXPECT_TRUE(dialog.IsChecked(1399));
  dialog.Edit(156, "1.2344");
  dialog.Click(1400);
  // Switching to machine converts the typed 1.2344 to 1.2344 - 50 = -48.7656, shown as -48.766. Z
  // shows 343.
  EXPECT_EQ(dialog.TextOf(156), "  -48.766");
  EXPECT_EQ(dialog.TextOf(158), "  343.000");
  dialog.Click(1400);  // the system already chosen: nothing
  EXPECT_EQ(dialog.TextOf(156), "  -48.766");
  dialog.Click(1399);
  // Converting back gives -48.7656 + 50 = 1.2344, shown as 1.234. The value under the text keeps
  // its full precision.
  EXPECT_EQ(dialog.TextOf(156), "    1.234");
  EXPECT_EQ(dialog.TextOf(158), "    3.000");
  dialog.Click(1400);
  // Past the stroke the dialog stays open.
  EXPECT_EQ(dialog.Click(kIdOk), kDialogStays);
  inStroke = true;
  EXPECT_EQ(dialog.Click(kIdOk), 1);
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_TRUE(applied[1].second);
  // Fields left as shown keep their values whole.
  EXPECT_EQ(applied[1].first, (AxisPosition{1.2344 - 50, -48, 343, 0, 0}));
}

// The panes' machine display opens the dialog in machine coordinates; OK on
// the values shown hands back exactly the position it opened with.
TEST(ControlPointDialog, OpensInTheShownSystemAndOkOnUnchangedValuesMovesNothing) {
  // These values have more decimals than the three the dialog shows. The test checks that OK on
  // the untouched edits hands back the stored position, not the rounded text.
  const AxisPosition program{1.23456, 2, 80.0004, 10, 0};
  const AxisPosition machine = ConvertWithReach(program, true);
  for (const bool inMachine : {false, true}) {
    AxisPosition got{};
    ControlPointDialog dialog(
        program, machine, inMachine, {'X', 'Y', 'Z', 'A', 'B'}, ConvertWithReach,
        [&](const AxisPosition& v, bool m) {
          // The callback converts a machine result back into program coordinates, so both opening
          // systems can be compared with program.
          got = m ? ConvertWithReach(v, false) : v;
          return true;
        },
        true);
    EXPECT_EQ(dialog.IsChecked(1400), inMachine);
    ASSERT_EQ(dialog.Click(kIdOk), 1);
    // Within 1e-9, OK on unedited fields returns exactly the opening position in either system.
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(got[i], program[i], 1e-9) << inMachine << i;
  }
}

// Cancel puts the machine back only where an OK past the stroke left it at
// the position refused.
TEST(ControlPointDialog, CancelPutsBackOnlyARefusedPosition) {
  // Each OK takes the next answer from Oks. The last constructor argument is the put-back
  // callback, which is counted here.
  struct Case {
    const char* Name;
    std::vector<bool> Oks;  // what each OK's position gave, in turn
    bool Cancel;
    int32_t PutBacks;
  };
  const Case cases[] = {
      {"cancel at once", {}, true, 0},
      {"refused, then cancel", {false}, true, 1},
      {"refused twice, then cancel", {false, false}, true, 1},
      {"refused, then corrected", {false, true}, false, 0},
      {"taken at once", {true}, false, 0},
  };
  for (const Case& c : cases) {
    size_t next = 0;
    int32_t putBacks = 0;
    ControlPointDialog dialog(
        {}, {5, 5, 5, 0, 0}, true, {'X', 'Y', 'Z', 'A', 'B'}, ConvertWithReach,
        [&](const AxisPosition&, bool) { return c.Oks[next++]; }, true, [&] { ++putBacks; });
    for (size_t k = 0; k < c.Oks.size(); ++k)
      EXPECT_EQ(dialog.Click(kIdOk), c.Oks[k] ? 1 : kDialogStays) << c.Name;
    if (c.Cancel) EXPECT_EQ(dialog.Click(kIdCancel), 0) << c.Name;
    EXPECT_EQ(putBacks, c.PutBacks) << c.Name;
  }
}

// Cancel never reaches the apply callback, not even after the radio button is switched.
TEST(ControlPointDialog, CancelAppliesNothing) {
  bool applied = false;
  ControlPointDialog dialog(
      {}, {5, 5, 5, 0, 0}, true, {'X', 'Y', 'Z', 'A', 'B'}, ConvertWithReach,
      [&](const AxisPosition&, bool) { return applied = true; }, false);
  EXPECT_EQ(dialog.Title(), "制御点座標値の設定");
  // The dialog opens in machine coordinates, so edit 158 shows the machine Z of 5.
  EXPECT_EQ(dialog.TextOf(158), "    5.000");
  dialog.Click(1399);
  EXPECT_EQ(dialog.Click(kIdCancel), 0);
  EXPECT_FALSE(applied);
}

}  // namespace
}  // namespace vestan

// --- Move, rotate, rotary centre, reverse ----------------------------------------------

namespace vestan {
namespace {

TEST(PlacementDialogs, OkWritesWhatTheyEditCancelNothing) {
  Vec3 amount{1, 2, 3};
  int32_t system = 0;
  {
    // The third argument false disables the frame radio 1424. Edit 1046 shows Y as 2.000, and
    // clearing edit 1045 stores X as 0.
    MoveDialog move(amount, system, false, true);
    EXPECT_EQ(move.Title(), "Move");
    EXPECT_FALSE(move.IsEnabled(1424));  // only while the frame follows the table
    EXPECT_EQ(move.TextOf(1046), "   2.000");
    move.Edit(1045, "");
    move.Edit(1047, "-7.5");
    ASSERT_EQ(move.Click(kIdOk), 1);
    EXPECT_EQ(amount, (Vec3{0, 2, -7.5}));
  }
  {
    // This Move dialog has the radio enabled and Japanese text. Cancel discards the radio click
    // and the typed 9.
    MoveDialog move(amount, system, true, false);
    move.Click(1424);
    move.Edit(1045, "9");
    EXPECT_EQ(move.Click(kIdCancel), 0);
    EXPECT_EQ(amount, (Vec3{0, 2, -7.5}));
    EXPECT_EQ(system, 0);
  }
  RotationChoice rotation{0, 90.0};
  {
    // RotationChoice starts with axis 0 and angle 90. Radio 1143 gives axis 2, and 1399 makes OK
    // write system 1.
    RotateDialog rotate(rotation, system, true);
    EXPECT_EQ(rotate.TextOf(kIdOk), "GO(&O)");
    rotate.Click(1143);
    rotate.Click(1399);
    EXPECT_TRUE(rotate.IsChecked(1143));
    EXPECT_FALSE(rotate.IsChecked(1141));
    rotate.Edit(1148, "12.123456789");
    ASSERT_EQ(rotate.Click(kIdOk), 1);
    EXPECT_EQ(rotation.Axis, 2);
    EXPECT_EQ(rotation.Angle, static_cast<double>(12.123456789f));  // single precision
    EXPECT_EQ(system, 1);
  }
  // The rotary centre dialog reopens the same rotation, so it shows the Z axis and the
  // float-rounded angle at three decimals.
  std::array<double, 3> centre{1, 2, 3};
  {
    // The rotate dialog's axis and angle are the rotary centre's next.
    RotaryCentreDialog rotary(rotation, centre, kDmfFileType, false);
    EXPECT_EQ(rotary.Title(), "振り指定");
    EXPECT_TRUE(rotary.IsChecked(1143));
    EXPECT_EQ(rotary.TextOf(1148), "  12.123");
    EXPECT_FALSE(rotary.IsEnabled(1149));  // the centre along the axis
    // Choosing X disables edit 1146 and enables edit 1149, and the value typed in 1149 is stored
    // as centre[2]: 4.5 here.
    rotary.Click(1141);
    EXPECT_FALSE(rotary.IsEnabled(1146));
    EXPECT_TRUE(rotary.IsEnabled(1149));
    rotary.Edit(1149, "4.5");
    ASSERT_EQ(rotary.Click(kIdOk), 1);
    EXPECT_EQ(rotation.Axis, 0);
    EXPECT_EQ(centre, (std::array<double, 3>{1, 2, 4.5}));
  }
  int32_t direction = 1;
  std::array<int32_t, 3> keep{};
  {
    // Radio 162 gives direction 2. Keep box 1331 toggles on once, and 1332 toggles on and off
    // again, so keep ends as 0, 1, 0.
    ReverseDialog reverse(direction, keep, kDmeFileType, true);
    EXPECT_EQ(reverse.TextOf(1330), "Keep penki");
    reverse.Click(162);
    reverse.Click(1331);
    reverse.Click(1332);
    reverse.Click(1332);
    ASSERT_EQ(reverse.Click(kIdOk), 1);
    EXPECT_EQ(direction, 2);
    EXPECT_EQ(keep, (std::array<int32_t, 3>{0, 1, 0}));
  }
  // Cancel discards the radio click and the box toggle, so the values from the previous OK remain.
  ReverseDialog cancelled(direction, keep, kDmeFileType, true);
  cancelled.Click(161);
  cancelled.Click(1330);
  EXPECT_EQ(cancelled.Click(kIdCancel), 0);
  EXPECT_EQ(direction, 2);
  EXPECT_EQ(keep, (std::array<int32_t, 3>{0, 1, 0}));
}

// The file type the workpiece dialog was left on: DME files (and the load
// modules' formats) are not turned about Z, DMF files keep no colours.
TEST(PlacementDialogs, TheFileTypeShapesTheRotaryCentreAndTheReverse) {
  struct Case {
    int32_t FileType;
    bool ZOffered;
    bool KeepOffered;
  };
  // File types 3 and 4 offer both the Z turn and the keep boxes, and type 6 offers the keep boxes
  // but no Z turn.
  for (const Case& c : std::vector<Case>{{kDmeFileType, false, true},
                                         {kDmfFileType, true, false},
                                         {3, true, true},
                                         {4, true, true},
                                         {6, false, true}}) {
    RotationChoice rotation{2, 90.0};
    std::array<double, 3> centre{};
    RotaryCentreDialog rotary(rotation, centre, c.FileType, true);
    // A removed control is not found.
    EXPECT_EQ(rotary.Find(1143) != nullptr, c.ZOffered) << c.FileType;
    // A stored Z turn is shown as X where Z is not offered.
    EXPECT_EQ(rotary.IsChecked(1141), !c.ZOffered) << c.FileType;
    EXPECT_EQ(rotary.TextOf(1148), "  90.000");
    // Where Z is not offered, OK writes axis 0, so the stored Z turn becomes an X turn.
    ASSERT_EQ(rotary.Click(kIdOk), 1);
    EXPECT_EQ(rotation.Axis, c.ZOffered ? 2 : 0) << c.FileType;
    int32_t direction = 1;
    std::array<int32_t, 3> keep{1, 0, 1};
    ReverseDialog reverse(direction, keep, c.FileType, true);
    for (const int32_t box : {1330, 1331, 1332})
      EXPECT_EQ(reverse.IsEnabled(box), c.KeepOffered) << c.FileType << " " << box;
    EXPECT_TRUE(reverse.IsChecked(1330));
  }
}

}  // namespace
}  // namespace vestan
