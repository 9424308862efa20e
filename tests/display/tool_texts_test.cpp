/*
 * Tests the texts shown beside a tool figure: GetToolTypeName's name for each tool kind in both
 * languages, and the lines, boxes, title and cleared area from FormatToolParameters. These cover
 * cutter, shank and holder records. Facts supplies fixed label tables, a table path and a move
 * pitch of 1, and every call uses a 12-pixel line and a figure at 5,5..115,175. Each value line is
 * a label, "=" and the value in six characters with two decimals, so 1 prints as "  1.00" and -1
 * as " -1.00".
 */
#include "display/tool_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vestan {
namespace {

// The labels by slot, Japanese and English, as the message file leaves them.
const std::array<std::string, kToolLabelCount> kJapanese = {
    "直径", "角Ｒ", "Ｅ幅", "Ｆ高", "底角", "側角", "有効", "突出", "TopR",
    "Cp-w", "首下", "Tp-L", "Ｓ径", "ARad", "BRad", "Aang", "Bang", "内高",
    "上径", "    ", "厚み", "下Ｒ", "上Ｒ", "軸径", "    "};
// Slot for slot with kJapanese: slot 0 is the diameter and slot 6 the effective length, and slots
// 19 and 24 are blank in both.
const std::array<std::string, kToolLabelCount> kEnglish = {
    "Dia ", "C-r ", "E-w ", "F-h ", "BotA", "SidA", " H  ", "Len ", "TopR",
    "Cp-w", " Lu ", " Lt ", " Ds ", "ARad", "BRad", "Aang", "Bang", " Hi ",
    " Du ", "    ", " Th ", "Crl ", "Cru ", " Ra ", "    "};

// Height of one parameter line; each line box sits this far below the one before.
constexpr int32_t kLine = 12;
// Left 5, top 5, right 115, bottom 175; the first text column starts five pixels to its right, at
// 120.
const CanvasRect kFigure{5, 5, 115, 175};

// A defined record whose cutting length fills the effective-length line: Tool(kToolBall, 10, 25)
// gives 直径= 10.00 and 有効= 25.00.
ToolRecord Tool(int32_t kind, float diameter, float length) {
  ToolRecord t;
  t.Defined = 1;
  t.Kind = kind;
  t.Diameter = diameter;
  t.CuttingLength = length;
  return t;
}

// Both tables convert to the span of labels. The path and move pitch end up in the title, and the
// English flag picks the language of type names and title words.
ToolParameterFacts Facts(bool english) {
  ToolParameterFacts facts;
  facts.Labels = english ? std::span<const std::string>(kEnglish) : kJapanese;
  facts.English = english;
  facts.ToolTablePath = "/tools/atc.ttl";
  facts.MovePitch = 1.0;
  return facts;
}

std::vector<std::string> Lines(const ToolParameterTexts& texts) {
  std::vector<std::string> out;
  for (const ToolParameterLine& line : texts.Lines) out.push_back(line.Text);
  return out;
}

// The oval's name depends on B against half the diameter: with diameter 10, B 5 stays Oval Mill
// and B 8 becomes Oval-R Mill. Drill and sphere share the Other Tool name, a record's own Name
// replaces the Japanese name, and a default record is No Tool.
TEST(ToolTypeName, NamesEveryKindInBothLanguages) {
  struct Case {
    int32_t Kind;
    float B;  // the oval's B radius, for a diameter of 10
    const char* English;
    const char* Japanese;
  };
  const std::vector<Case> cases = {
      {kToolBall, 0, "Ball End mill", "ボールエンドミル"},
      {kToolFlat, 0, "Flat End mill", "フラットエンドミル"},
      {kToolBull, 0, "Bull End mill", "ブルエンドミル"},
      {kToolTaperBall, 0, "Taper Ball End mill", "テーパーボールエンドミル"},
      {kToolVertical, 0, "Vertical Mill", "バーティカルミル"},
      {kToolOval, 5, "Oval Mill", "オーバルミル"},  // B = D/2 is still a plain oval
      {kToolOval, 8, "Oval-R Mill", "複合楕円ミル"},
      {kToolTThrow, 0, "T-Throw", "Tスロー"},
      {kToolRadius, 0, "Radius Mill", "ラジアスミル"},
      {kToolKegaki, 0, "Kegaki Tool", "ケガキ工具"},
      {kToolImportedProfile, 0, "Import Dxf", "Import Dxf"},
      {kToolImportedMesh, 0, "Import Tool", "Import Tool"},
      {kToolDrill, 0, "Other Tool", "その他の工具"},
      {kToolSphere, 0, "Other Tool", "その他の工具"},
  };
  for (const Case& c : cases) {
    ToolRecord t = Tool(c.Kind, 10, 20);
    t.CornerCentreRadius = c.B;
    EXPECT_EQ(GetToolTypeName(t, true), c.English) << c.Kind;
    EXPECT_EQ(GetToolTypeName(t, false), c.Japanese) << c.Kind;
  }
  ToolRecord named = Tool(kToolDrill, 8, 30);
  named.Name = "Drill";
  EXPECT_EQ(GetToolTypeName(named, false), "Drill");
  EXPECT_EQ(GetToolTypeName(ToolRecord{}, true), "No Tool");
  EXPECT_EQ(GetToolTypeName(ToolRecord{}, false), "工具無し");
}

TEST(ToolParameters, ShowTheValuesOfEachKind) {
  ToolRecord taper = Tool(kToolTaperBall, 4, 40);
  taper.CornerRadius = 1;
  taper.TaperAngle = 3;
  taper.TaperWidth = 8;
  ToolRecord tThrow = Tool(kToolTThrow, 20, 15);
  tThrow.BladeWidth = 3;
  tThrow.CornerRadius = 1;
  tThrow.LowerCornerRadius = 0.5f;
  tThrow.NeckDiameter = 8;
  ToolRecord oval = Tool(kToolOval, 10, 20);
  oval.TipHeight = 4;
  oval.CornerCentreRadius = 5;
  ToolRecord ovalR = oval;
  ovalR.CornerCentreRadius = 8;
  ovalR.CornerRadius = 1.5f;
  ToolRecord radius = Tool(kToolRadius, 20, 5);
  radius.CornerRadius = 5;
  radius.TipHeight = 3;
  ToolRecord vertical = Tool(kToolVertical, 10, 20);
  vertical.SideParam = 2;
  ToolRecord hollow = Tool(kToolDrill, 10, 30);  // a negative corner with its F height
  hollow.CornerRadius = -1;
  hollow.TipHeight = 2;

  struct Case {
    const char* Name;
    ToolRecord Record;
    std::vector<std::string> Expected;
  };
  // Which values appear depends on the kind. The taper ball leads with its top radius and has no
  // diameter, and the T-throw has no effective length. The oval shows a corner radius only when B
  // exceeds D/2, and an undefined record gives no lines.
  const std::vector<Case> cases = {
      {"taper ball: top radius first, no diameter",
       taper,
       {"TopR=  1.00", "側角=  3.00", "上径=  8.00", "有効= 40.00"}},
      {"T-throw: no effective length",
       tThrow,
       {"直径= 20.00", "厚み=  3.00", "下Ｒ=  1.00", "上Ｒ=  0.50", "軸径=  8.00"}},
      {"oval, B = D/2: no corner radius",
       oval,
       {"直径= 10.00", "ARad=  4.00", "BRad=  5.00", "有効= 20.00"}},
      {"oval-R",
       ovalR,
       {"直径= 10.00", "ARad=  4.00", "BRad=  8.00", "角Ｒ=  1.50", "有効= 20.00"}},
      {"radius", radius, {"直径= 20.00", "角Ｒ=  5.00", "内高=  3.00"}},
      {"vertical", vertical, {"直径= 10.00", "Cp-w=  2.00", "有効= 20.00"}},
      {"hollow corner", hollow, {"直径= 10.00", "角Ｒ= -1.00", "Ｆ高=  2.00", "有効= 30.00"}},
      {"undefined", ToolRecord{}, {}},
  };
  for (const Case& c : cases) {
    const ToolParameterTexts texts =
        FormatToolParameters(kFigure, kLine, 1, c.Record, {}, {}, Facts(false));
    EXPECT_EQ(Lines(texts), c.Expected) << c.Name;
  }
}

TEST(ToolParameters, LengthRecordLinesFitBelowTheCutterLines) {
  ToolShankRecord twoTapers;
  twoTapers.Kind = kShankAngled;
  twoTapers.ProtrusionLength = 70;
  twoTapers.NeckLength = 35;
  twoTapers.TransitionLength = 5;
  twoTapers.NeckAngle = 10;
  twoTapers.ShankAngle = 45;
  twoTapers.ShankDiameter = 16;

  // Two lines above: every length line has room.
  const ToolParameterTexts ball =
      FormatToolParameters(kFigure, kLine, 2, Tool(kToolBall, 10, 25), twoTapers, {}, Facts(false));
  // The ball has two cutter lines, so all six shank lines follow: neck, transition, both angles,
  // shank diameter and protrusion.
  EXPECT_EQ(Lines(ball),
            (std::vector<std::string>{"直径= 10.00", "有効= 25.00", "首下= 35.00", "Tp-L=  5.00",
                                      "Aang= 10.00", "Bang= 45.00", "Ｓ径= 16.00", "突出= 70.00"}));
  // Each line one line height below the one before, beside the figure.
  ASSERT_EQ(ball.Lines.size(), 8u);
  EXPECT_EQ(ball.Lines[0].Box, (CanvasRect{120, 5, 200, 5 + kLine}));
  EXPECT_EQ(ball.Lines[7].Box, (CanvasRect{120, 5 + 7 * kLine, 200, 5 + 8 * kLine}));

  // Five lines above: the angles and the shank diameter are left out, the
  // protrusion still shows.
  ToolRecord cutter = Tool(kToolDrill, 10, 40);
  cutter.CornerRadius = 1;
  cutter.BottomAngle = 30;
  cutter.TaperAngle = 10;
  // With five cutter lines only three shank lines follow, the neck, the transition and the
  // protrusion, so the total is still eight.
  const ToolParameterTexts five =
      FormatToolParameters(kFigure, kLine, 3, cutter, twoTapers, {}, Facts(false));
  EXPECT_EQ(Lines(five),
            (std::vector<std::string>{"直径= 10.00", "角Ｒ=  1.00", "底角= 30.00", "側角= 10.00",
                                      "有効= 40.00", "首下= 35.00", "Tp-L=  5.00", "突出= 70.00"}));
}

TEST(ToolParameters, HolderColumnAndTitle) {
  ArborRecord arbor;
  arbor.Present = 1;
  arbor.StepCount = 2;
  arbor.StepDiameter = {30, 40};
  arbor.StepLength = {20, 30};
  ToolShankRecord length;
  length.Kind = kShankLength;
  length.ProtrusionLength = 60;
  ToolRecord bull = Tool(kToolBull, 12, 30);
  bull.CornerRadius = 2;

  // The holder steps fill a second column, D1/H1 and D2/H2, whose first box is 200..270 level with
  // the first cutter line. The title joins the Japanese type name, the holder-present words, the
  // table path and the move pitch. The cleared area starts one pixel left of and above the first
  // column and reaches 271 across and 177 down.
  const ToolParameterTexts japanese =
      FormatToolParameters(kFigure, kLine, 3, bull, length, arbor, Facts(false));
  EXPECT_EQ(Lines(japanese),
            (std::vector<std::string>{"直径= 12.00", "角Ｒ=  2.00", "有効= 30.00", "突出= 60.00",
                                      "D1= 30.00", "H1= 20.00", "D2= 40.00", "H2= 30.00"}));
  EXPECT_EQ(japanese.Lines[4].Box, (CanvasRect{200, 5, 270, 5 + kLine}));
  EXPECT_EQ(japanese.Title, "ブルエンドミル(保持具定義有り) in /tools/atc.ttl 移動ピッチ=1.00");
  EXPECT_EQ(japanese.Cleared, (CanvasRect{119, 4, 271, 177}));

  ToolParameterFacts english = Facts(true);
  english.NcCommentModule = true;
  // English facts use the English labels, so slot 6 prints as " H  = 25.00". With NcCommentModule
  // set the title ends in " *", and an absent holder reads None Arbor.
  const ToolParameterTexts plain =
      FormatToolParameters(kFigure, kLine, 3, Tool(kToolBall, 10, 25), {}, {}, english);
  EXPECT_EQ(Lines(plain), (std::vector<std::string>{"Dia = 10.00", " H  = 25.00"}));
  EXPECT_EQ(plain.Title, "Ball End mill(None Arbor) in /tools/atc.ttl Move Pitch=1.00 *");

  // A tool not from the table names no table file.
  english.TemporaryTool = 1;
  // With a temporary tool the " in" path part drops out, and the default record names No Tool.
  EXPECT_EQ(FormatToolParameters(kFigure, kLine, 0, ToolRecord{}, {}, {}, english).Title,
            "No Tool(None Arbor) Move Pitch=1.00 *");
}

TEST(ToolParameters, ImportedOutlineShowsItsShankAndFirstHolderStep) {
  ToolRecord imported = Tool(kToolImportedProfile, 10, 20);
  ToolShankRecord shank;  // taken from the outline, no LENGTH key
  shank.ShankDiameter = 12;
  shank.ProtrusionLength = 50;
  ArborRecord arbor;
  arbor.StepDiameter[0] = 40;
  arbor.StepLength[0] = 30;
  // The imported outline's first line is its type name. Its shank shows diameter and length even
  // without the length kind, and a holder not marked present still shows its first step as D= and
  // H= with no step number.
  const ToolParameterTexts texts =
      FormatToolParameters(kFigure, kLine, 5, imported, shank, arbor, Facts(true));
  EXPECT_EQ(Lines(texts),
            (std::vector<std::string>{"Import Dxf", "Dia = 10.00", " H  = 20.00", " Ds = 12.00",
                                      "Len = 50.00", "D= 40.00", "H= 30.00"}));
}

TEST(ToolParameters, AShortLabelTableGivesBlanksAndNothingInBatch) {
  ToolParameterFacts facts = Facts(false);
  const std::array<std::string, 2> shortTable = {"直径", "角Ｒ"};
  facts.Labels = shortTable;
  // Only slots 0 and 1 exist, so the effective-length slot 6 falls back to four spaces in place of
  // a label.
  EXPECT_EQ(Lines(FormatToolParameters(kFigure, kLine, 1, Tool(kToolBall, 10, 25), {}, {}, facts)),
            (std::vector<std::string>{"直径= 10.00", "    = 25.00"}));
  // In batch, neither lines nor a title are produced.
  facts.Batch = true;
  const ToolParameterTexts batch =
      FormatToolParameters(kFigure, kLine, 1, Tool(kToolBall, 10, 25), {}, {}, facts);
  EXPECT_TRUE(batch.Lines.empty());
  EXPECT_TRUE(batch.Title.empty());
}

}  // namespace
}  // namespace vestan
