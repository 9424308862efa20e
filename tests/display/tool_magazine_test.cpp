/*
 * Tests the tool magazine panel: the window of pockets that centres on the ready tool and wraps
 * round a ring of Size pockets, and what DrawToolMagazine records on a RecordingCanvas.
 * MagazineWorld reads a fixture tool table, and Draw builds label and figure sources from it and
 * draws on a 560 by 180 panel layout. Inside and TextsOf then pick out what fell within one
 * pocket's rectangle. The tests pass modes 1, 2 and 3, and a state giving the spindle tool, the
 * ready tool and the ring size.
 */
#include "display/tool_magazine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "display/panel_layout.h"
#include "display/recording_canvas.h"
#include "simulation/session_tool_records.h"

namespace vestan {
namespace {

using testing::Drawn;
using testing::Primitive;
using testing::RecordingCanvas;

using Pockets = std::array<int32_t, kMagazinePockets>;

// Pocket 5 of the window holds the ready tool, with five neighbours on each side, each reduced
// into 1..Size. For Ready 8 of 20 the window runs 3..13, and Ready 1000 reduces to 20. Ready -3 of
// 11 reduces to 8, so its window runs 3..11 and then 1, 2. A zero Size gives all zeros.
TEST(MagazinePockets, CentreOnTheReadyToolAndWrapRoundTheRing) {
  struct Case {
    int32_t Ready, Size;
    Pockets Expected;
  };
  const std::vector<Case> cases = {
      {1, 20, {16, 17, 18, 19, 20, 1, 2, 3, 4, 5, 6}},
      {20, 20, {15, 16, 17, 18, 19, 20, 1, 2, 3, 4, 5}},
      {8, 20, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      // A T word beyond the magazine: one wrap would leave 995..1005.
      {1000, 20, {15, 16, 17, 18, 19, 20, 1, 2, 3, 4, 5}},
      {-3, 11, {3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}},
      // A ring smaller than the window shows tools twice.
      {1, 3, {2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
      {1, 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MagazinePocketTools(c.Ready, c.Size), c.Expected) << c.Ready << " of " << c.Size;
}

// Adds to the shared session tool records the panel facts a test may change before drawing, and
// the two label strings the parameter texts use.
struct MagazineWorld : testing::SessionToolRecords {
  using testing::SessionToolRecords::SessionToolRecords;
  ToolPanelFacts Panel;
  // Loads the fixture tool table; any note from the reader fails the test before the drawing is
  // checked.
  void Read() {
    const DefinitionReadResult result = ReadTable(VESTAN_FIXTURES_DIR "/display/tool_figures.ttl");
    EXPECT_TRUE(result.Notes.empty());
  }
  // Only the first two label slots are given, so the diameter and corner labels stay Japanese even
  // though English is forced on. The title in figure mode comes out in English. Returns whatever
  // DrawToolMagazine returns, which the tests compare with a title or an empty string.
  std::string Draw(RecordingCanvas& canvas, int32_t mode, ToolMagazineState state) {
    labels_ = {"直径", "角Ｒ"};
    ToolParameterFacts texts = ToolParameterFactsOf(S.Defs, Panel, labels_);
    texts.English = true;
    return DrawToolMagazine(canvas, testing::PanelLayout(560, 180), mode, state,
                            ToolFigureSourcesOf(S.Defs, Panel), texts);
  }

 private:
  // Kept as a member so the label strings outlive the facts built from them in Draw.
  std::array<std::string, 2> labels_;
};

// The primitives drawn inside a pocket's rectangle (fills, texts and clips
// that lie within it).
std::vector<const Primitive*> Inside(const RecordingCanvas& canvas, const CanvasRect& r) {
  std::vector<const Primitive*> out;
  for (const Primitive& p : canvas.Drawing) {
    const CanvasRect& q = p.Rect;
    const bool boxed =
        p.Kind == Drawn::kFillRect || p.Kind == Drawn::kText || p.Kind == Drawn::kClip;
    // The horizontal test allows no slack, while the vertical test allows one pixel above the
    // pocket and eleven below it.
    if (boxed && q.Left >= r.Left && q.Right <= r.Right && q.Top >= r.Top - 1 &&
        q.Bottom <= r.Bottom + 11)
      out.push_back(&p);
  }
  return out;
}

std::vector<std::string> TextsOf(const std::vector<const Primitive*>& primitives) {
  std::vector<std::string> out;
  for (const Primitive* p : primitives)
    if (p->Kind == Drawn::kText) out.push_back(p->Text);
  return out;
}

TEST(ToolMagazine, PocketsShowUsedReadyAndUndefinedTools) {
  MagazineWorld w;
  w.Read();
  // The states below use 16 as the ring size, matching this table.
  ASSERT_EQ(w.Table.MaxMagazineNumber, 16);
  // Ready tool 3 lands in pocket 5, so pocket 4 holds tool 2, pocket 1 tool 15 and pocket 6 tool
  // 4. The empty return shows that mode 2 gives no title.
  RecordingCanvas canvas;
  // Tools 14, 15, 16, 1, 2 above; 3 ready; 4..8 below. Tool 2 is in the spindle.
  EXPECT_EQ(w.Draw(canvas, 2, {2, 3, 16}), "");
  const ToolMagazineLayout layout = testing::PanelLayout(560, 180);
  const Primitive* firstFill = canvas.Of(Drawn::kFillRect).front();
  EXPECT_EQ(firstFill->Rect, layout.Pockets[0]);

  // The spindle's tool: a grey pocket with its number and "Used", no figure.
  const auto used = Inside(canvas, layout.Pockets[4]);
  EXPECT_EQ(TextsOf(used), (std::vector<std::string>{"02", "Used"}));
  EXPECT_EQ(used[1]->Colour_, MakeColour(128, 128, 128));
  EXPECT_EQ(std::count_if(used.begin(), used.end(), [](auto p) { return p->Kind == Drawn::kClip; }),
            0);

  // The ready tool: its figure and "Ready", 10 pixels lower.
  const auto ready = Inside(canvas, layout.Pockets[5]);
  const std::vector<std::string> readyTexts = TextsOf(ready);
  ASSERT_FALSE(readyTexts.empty());
  EXPECT_EQ(readyTexts.back(), "Ready");
  EXPECT_EQ(ready.back()->Rect.Top, layout.Pockets[5].Top + RecordingCanvas::kLine + 10);
  EXPECT_EQ(ready.back()->Colour_, MakeColour(255, 0, 0));

  // An undefined tool: black with its number only.
  EXPECT_EQ(TextsOf(Inside(canvas, layout.Pockets[1])), (std::vector<std::string>{"15"}));
  // A tool figure elsewhere, without "Ready".
  const std::vector<std::string> below = TextsOf(Inside(canvas, layout.Pockets[6]));
  EXPECT_EQ(below.back(), "04");
  EXPECT_EQ(std::count(below.begin(), below.end(), "Ready"), 0);

  // The turn: four quarter arcs in black.
  const auto arcs = canvas.Of(Drawn::kArc);
  ASSERT_EQ(arcs.size(), 4u);
  for (const Primitive* arc : arcs) EXPECT_EQ(arc->PenColour, MakeColour(0, 0, 0));
}

TEST(ToolMagazine, ReadyIsShownOnlyForADefinedToolOutOfTheSpindle) {
  MagazineWorld w;
  w.Read();
  // The first state puts the ready tool in the spindle. In the second, ready tool 15 is one the
  // table leaves undefined, as pocket 1 showed above.
  for (const ToolMagazineState state :
       {ToolMagazineState{3, 3, 16}, ToolMagazineState{2, 15, 16}}) {
    RecordingCanvas canvas;
    w.Draw(canvas, 2, state);
    const auto texts = canvas.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Ready"), 0) << state.ReadyTool;
  }
}

TEST(ToolMagazine, TemporaryToolGreysTheMagazine) {
  MagazineWorld w;
  w.Read();
  w.Panel.TemporaryTool = 1;
  RecordingCanvas canvas;
  w.Draw(canvas, 2, {2, 3, 16});
  const auto fills = canvas.Of(Drawn::kFillRect);
  // All eleven pocket fills turn grey and the only text is TMP, so no tool number or caption is
  // drawn.
  ASSERT_EQ(fills.size(), 11u);
  for (const Primitive* fill : fills) EXPECT_EQ(fill->Colour_, MakeColour(128, 128, 128));
  EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"TMP"}));
}

TEST(ToolMagazine, FigureModeDrawsTheSpindleToolAndGivesTheTitle) {
  MagazineWorld w;
  w.Read();
  RecordingCanvas canvas;
  // Mode 1 returns a title led by the type name and holder state. Its first primitive fills the
  // layout's figure rectangle, and its texts include the Japanese diameter label from labels_ and
  // the first holder step.
  const std::string title = w.Draw(canvas, 1, {3, 3, 16});
  EXPECT_EQ(title.rfind("Bull End mill(Arbor Exists) in ", 0), 0u) << title;
  EXPECT_EQ(canvas.Drawing.front().Kind, Drawn::kFillRect);
  EXPECT_EQ(canvas.Drawing.front().Rect, testing::PanelLayout(560, 180).Figure);
  const auto texts = canvas.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "直径= 12.00"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "D1= 30.00"), texts.end());
}

TEST(ToolMagazine, ToolNumbersBeyondTheTableAreUndefined) {
  // A table of tools 0..20 in a ring of 40 pockets, turned far past its end.
  MagazineWorld w(20);
  w.Read();
  // Ready tools 39, 1000 and -7 are reduced into the ring of 40, so the turn's four arcs are drawn
  // for each.
  for (const int32_t ready : {39, 1000, -7}) {
    RecordingCanvas canvas;
    w.Draw(canvas, 3, {ready, ready, 40});
    EXPECT_EQ(canvas.Of(Drawn::kArc).size(), 4u);
  }
  RecordingCanvas canvas;
  // Ready 39 centres the window on 39, giving 34..40 and then 1..4; numbers past the table's last
  // tool are still printed, as undefined pockets.
  w.Draw(canvas, 2, {1, 39, 40});
  const auto texts = canvas.Texts();
  for (const char* number : {"34", "35", "36", "37", "38", "39", "40", "01", "02", "03", "04"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), number), texts.end()) << number;
}

TEST(ToolMagazine, NothingInBatch) {
  MagazineWorld w;
  w.Read();
  ToolPanelFacts batch;
  batch.Batch = true;
  RecordingCanvas canvas;
  // A batch panel draws nothing and returns no title, and the parameter texts for the same facts
  // hold no lines.
  EXPECT_EQ(DrawToolMagazine(canvas, testing::PanelLayout(560, 180), 3, {2, 3, 16},
                             ToolFigureSourcesOf(w.S.Defs, batch),
                             ToolParameterFactsOf(w.S.Defs, batch, {})),
            "");
  EXPECT_TRUE(canvas.Drawing.empty());
  EXPECT_TRUE(FormatToolParameters({}, 12, 2, w.Table.Records[2], {}, {},
                                   ToolParameterFactsOf(w.S.Defs, batch, {}))
                  .Lines.empty());
}

}  // namespace
}  // namespace vestan
