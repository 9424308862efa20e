#include "display/tool_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "display/recording_canvas.h"
#include "display/tool_magazine.h"
#include "simulation/session_tool_records.h"

namespace vestan {
namespace {

using testing::Drawn;
using testing::Primitive;
using testing::RecordingCanvas;

// Tool numbers of tests/fixtures/display/tool_figures.ttl.
enum FigureTool : int32_t {
  kFlatNoLength = 1,
  kBall = 2,
  kBullWithHolder = 3,
  kTaperBall = 4,
  kVertical = 5,
  kOval = 6,
  kOvalR = 7,
  kTThrow = 8,
  kRadius = 9,
  kDrillNeck = 10,
  kFlatTwoTapers = 11,
  kShiftPen = 13,
  kNoWidth = 14,
  kUndefined = 15,
  kForImport = 16,
};

// A 200 x 400 figure: the axis at x 100, height 0 at y 395.
const CanvasRect kRect{0, 0, 200, 400};
constexpr int32_t kX0 = 100, kY0 = 395;

struct FigureWorld : testing::SessionToolRecords {
  FigureWorld() {
    const DefinitionReadResult result = ReadTable(VESTAN_FIXTURES_DIR "/display/tool_figures.ttl");
    EXPECT_TRUE(result.Notes.empty()) << FormatNote(result.Notes.front());
    // A defined tool without any radius, as only a plug-in could deliver it.
    ToolRecord& none = Table.Records[kNoWidth];
    none.Defined = 1;
    none.Kind = kToolFlat;
  }
  ToolPanelFacts Panel;
  RecordingCanvas Draw(int32_t tool, int32_t mode = 0) {
    RecordingCanvas canvas;
    ToolFigureSources sources = ToolFigureSourcesOf(S.Defs, Panel);
    sources.FigureMode = mode;
    DrawToolFigure(canvas, kRect, tool, sources);
    return canvas;
  }
};

// The polylines of a drawing, each as drawn.
std::vector<std::vector<CanvasPoint>> Polylines(const RecordingCanvas& canvas) {
  std::vector<std::vector<CanvasPoint>> out;
  for (const Primitive* p : canvas.Of(Drawn::kPolyline)) out.push_back(p->Points);
  return out;
}

// Every outline drawn on the right is drawn mirrored on the left.
void ExpectSymmetric(const RecordingCanvas& canvas, int32_t tool) {
  const auto lines = Polylines(canvas);
  for (const auto& line : lines) {
    std::vector<CanvasPoint> mirrored;
    for (auto it = line.rbegin(); it != line.rend(); ++it)
      mirrored.push_back({2 * kX0 - it->X, it->Y});
    const bool self = std::equal(line.begin(), line.end(), mirrored.begin());
    EXPECT_TRUE(self || std::find(lines.begin(), lines.end(), mirrored) != lines.end())
        << "tool " << tool << ": a run without its mirror, from (" << line[0].X << "," << line[0].Y
        << ")";
  }
}

size_t LongRuns(const RecordingCanvas& canvas, size_t points) {
  const auto lines = Polylines(canvas);
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                           [points](const auto& l) { return l.size() >= points; }));
}

TEST(ToolFigure, EveryKindIsDrawnSymmetricInsideItsClip) {
  FigureWorld w;
  struct Case {
    int32_t Tool;
    size_t ArcRuns;   // runs of 10 or more points: arcs and circles, both sides
    size_t Polygons;  // holder steps
  };
  const std::vector<Case> cases = {
      {kFlatNoLength, 0, 0},
      {kBall, 2, 0},
      {kBullWithHolder, 2, 2},
      // The taper ball's 1 mm top radius is a few pixels: its points merge.
      {kTaperBall, 0, 0},
      {kVertical, 0, 0},
      {kOval, 2, 0},
      {kOvalR, 4, 0},
      {kTThrow, 4, 0},
      {kRadius, 2, 0},
      {kDrillNeck, 0, 1},
      {kFlatTwoTapers, 0, 0},
      {kShiftPen, 2, 0},
  };
  for (const Case& c : cases) {
    const RecordingCanvas canvas = w.Draw(c.Tool);
    ASSERT_FALSE(canvas.Drawing.empty()) << c.Tool;
    EXPECT_EQ(canvas.Drawing.front().Kind, Drawn::kClip) << c.Tool;
    EXPECT_EQ(canvas.Drawing.front().Rect, kRect) << c.Tool;
    EXPECT_EQ(canvas.Drawing.back().Kind, Drawn::kClipOff) << c.Tool;
    ExpectSymmetric(canvas, c.Tool);
    EXPECT_EQ(LongRuns(canvas, 10), c.ArcRuns) << c.Tool;
    EXPECT_EQ(canvas.Of(Drawn::kPolygon).size(), c.Polygons) << c.Tool;
    for (const Primitive* p : canvas.Of(Drawn::kPolyline)) {
      EXPECT_EQ(p->PenColour, MakeColour(255, 255, 255)) << c.Tool;
      EXPECT_EQ(p->Pen, PenStyle::kSolid) << c.Tool;
    }
  }
}

TEST(ToolFigure, ToolWithoutLengthRecordHasTwoOpenLinesOfSixRadii) {
  FigureWorld w;
  // FLAT 10: W = 10, H = 3W = 30, scale min(390/30, 190/10) = 13.
  const auto lines = Polylines(w.Draw(kFlatNoLength));
  const std::vector<CanvasPoint> right = {{165, 395}, {165, 395 - 390}};
  const std::vector<CanvasPoint> left = {{35, 395 - 390}, {35, 395}};
  EXPECT_NE(std::find(lines.begin(), lines.end(), right), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), left), lines.end());
  // The top stays open: nothing runs across at the top.
  for (const auto& line : lines)
    for (size_t i = 1; i < line.size(); ++i) EXPECT_FALSE(line[i].Y == 5 && line[i - 1].Y == 5);
}

TEST(ToolFigure, CornerArcsLieOnTheirCircles) {
  FigureWorld w;
  // RADIUS 20,5: a full circle of radius 5 about (5, 5) in 40 steps.
  // W = 20, H = max(30, 20); scale min(390/30, 190/20) = 9.5.
  const RecordingCanvas radius = w.Draw(kRadius);
  const auto lines = Polylines(radius);
  const auto circle = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
    return l.size() == 41 && l.front().X > kX0;
  });
  ASSERT_NE(circle, lines.end());
  EXPECT_EQ(circle->front(), circle->back());
  for (const CanvasPoint& p : *circle)
    EXPECT_NEAR(std::hypot(p.X - (kX0 + 47.5), p.Y - (kY0 - 47.5)), 47.5, 1.0);

  // BULL 12,2 under its holder (top at 60 + 20 + 30 = 110, widest 40):
  // scale min(390/110, 190/40). Its arc runs from (4, 0) to (6, 2) about (4, 2).
  const double s = 390.0 / 110.0;
  const auto bull = Polylines(w.Draw(kBullWithHolder));
  const auto arc = std::find_if(bull.begin(), bull.end(),
                                [](const auto& l) { return l.size() == 11 && l.front().X > kX0; });
  ASSERT_NE(arc, bull.end());
  for (const CanvasPoint& p : *arc)
    EXPECT_NEAR(std::hypot(p.X - (kX0 + 4 * s), p.Y - (kY0 - 2 * s)), 2 * s, 1.0);
  EXPECT_NEAR(arc->front().X, kX0 + 4 * s, 1.0);
  EXPECT_NEAR(arc->back().X, kX0 + 6 * s, 1.0);
}

TEST(ToolFigure, OvalTakesACornerArcOnlyBeyondHalfTheDiameter) {
  FigureWorld w;
  // OVAL 10,4,5: the quadrant x = 5 sin t, y = 4 - 4 cos t ends at (5, 4).
  // W = 10, H = max(40, 10); scale min(390/40, 190/10) = 9.75.
  const auto oval = Polylines(w.Draw(kOval));
  const auto quadrant = std::find_if(
      oval.begin(), oval.end(), [](const auto& l) { return l.size() == 11 && l.front().X == kX0; });
  ASSERT_NE(quadrant, oval.end());
  EXPECT_EQ(quadrant->front(), (CanvasPoint{kX0, kY0}));
  EXPECT_EQ(quadrant->back(), (CanvasPoint{kX0 + 49, kY0 - 39}));

  // OVALR 10,4,8,1.5: the corner arc takes over where the quadrant ends and
  // reaches the side at x = D/2.
  const auto ovalR = Polylines(w.Draw(kOvalR));
  std::vector<std::vector<CanvasPoint>> right;
  for (const auto& l : ovalR)
    if (l.size() >= 10 && l.back().X > kX0) right.push_back(l);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[0].front(), (CanvasPoint{kX0, kY0}));
  EXPECT_LE(std::abs(right[1].front().X - right[0].back().X), 1);
  EXPECT_LE(std::abs(right[1].front().Y - right[0].back().Y), 1);
  EXPECT_EQ(right[1].back().X, kX0 + 49);
}

TEST(ToolFigure, HolderStepsAndShankClosingAcrossTheTop) {
  FigureWorld w;
  const double s = 390.0 / 110.0;
  const RecordingCanvas canvas = w.Draw(kBullWithHolder);
  const auto steps = canvas.Of(Drawn::kPolygon);
  ASSERT_EQ(steps.size(), 2u);
  for (const Primitive* step : steps) {
    EXPECT_EQ(step->PenColour, MakeColour(191, 191, 191));
    EXPECT_EQ(step->BrushColour, MakeColour(128, 128, 128));
  }
  // The first step rises from the shank (radius 6) at 60 to radius 15 at 80.
  const auto px = [s](double v) { return static_cast<int32_t>(v * s + 0.5); };
  EXPECT_EQ(steps[0]->Points, (std::vector<CanvasPoint>{{kX0 - px(15), kY0 - px(80)},
                                                        {kX0 - px(6), kY0 - px(60)},
                                                        {kX0 + px(6), kY0 - px(60)},
                                                        {kX0 + px(15), kY0 - px(80)}}));
  // The shank goes up, across the protrusion and down in one run.
  const auto lines = Polylines(canvas);
  const auto shank = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
    return l.size() == 4 && l[1].Y == kY0 - px(60) && l[2].Y == kY0 - px(60);
  });
  ASSERT_NE(shank, lines.end());
  EXPECT_EQ((*shank)[1].X, kX0 + px(6));
  EXPECT_EQ((*shank)[2].X, kX0 - px(6));
}

TEST(ToolFigure, ShiftCrossValueTextsAndNumber) {
  FigureWorld w;
  ASSERT_EQ(w.Table.Lengths[kShiftPen], 12.5f);
  // BALL 6 with LENGTH 40: scale min(390/40, 190/6) = 9.75; the shift 12.5
  // sits 122 pixels up.
  const RecordingCanvas canvas = w.Draw(kShiftPen);
  const auto pixels = canvas.Of(Drawn::kPixel);
  ASSERT_EQ(pixels.size(), 9u);
  for (const Primitive* p : pixels) {
    EXPECT_EQ(p->Colour_, w.S.Defs.Colors.Live.Pens[7]);
    EXPECT_LE(std::abs(p->Points[0].X - kX0), 2);
    EXPECT_EQ(std::abs(p->Points[0].Y - (kY0 - 122)), std::abs(p->Points[0].X - kX0));
  }
  EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{" 6.00", "12.50", "13"}));
  const auto texts = canvas.Of(Drawn::kText);
  EXPECT_EQ(texts[0]->Colour_, MakeColour(255, 255, 0));
  EXPECT_EQ(texts[1]->Colour_, MakeColour(255, 0, 255));
  EXPECT_EQ(texts[1]->Rect, (CanvasRect{-10, 12, 210, 412}));
  EXPECT_EQ(texts[2]->Rect, (CanvasRect{182, 388, 200, 400}));
  EXPECT_EQ(texts[2]->Align, TextAlign::kRight);

  // Lengths measured to the holder's top on a machine with a holder offset:
  // the shift is no point on the tool, no cross.
  w.S.Defs.Settings.ToolBasePoint = 5;  // ARBOR-TOP
  w.S.Defs.Kinematics.ToolHolderOffset = 100.0;
  EXPECT_TRUE(w.Draw(kShiftPen).Of(Drawn::kPixel).empty());
  w.S.Defs.Kinematics.ToolHolderOffset = 0.0;
  EXPECT_EQ(w.Draw(kShiftPen).Of(Drawn::kPixel).size(), 9u);

  // A tool not from the table shows no number; a taper ball shows its top radius.
  w.Panel.TemporaryTool = 1;
  EXPECT_EQ(w.Draw(kShiftPen).Texts(), (std::vector<std::string>{" 6.00", "12.50"}));
  EXPECT_EQ(w.Draw(kTaperBall).Texts().front(), " 1.00");
}

TEST(ToolFigure, ModesScaleToTheCuttingPartOrTheProtrusion) {
  FigureWorld w;
  // BALL 10, LENGTH 50. Mode 2: H = W = 10, scale 19; mode 1: H = 50, scale 7.8.
  const auto widest = [](const RecordingCanvas& canvas) {
    int32_t x = kX0;
    for (const Primitive* p : canvas.Of(Drawn::kPolyline))
      for (const CanvasPoint& q : p->Points) x = std::max(x, q.X);
    return x;
  };
  EXPECT_EQ(widest(w.Draw(kBall, 2)), kX0 + 95);
  EXPECT_EQ(widest(w.Draw(kBall, 1)), kX0 + 39);
  // Only the whole tool shows its holder.
  EXPECT_EQ(w.Draw(kBullWithHolder, 0).Of(Drawn::kPolygon).size(), 2u);
  EXPECT_TRUE(w.Draw(kBullWithHolder, 1).Of(Drawn::kPolygon).empty());
  EXPECT_TRUE(w.Draw(kBullWithHolder, 2).Of(Drawn::kPolygon).empty());
}

TEST(ToolFigure, NothingForAToolWithoutWidthOrDefinition) {
  FigureWorld w;
  ASSERT_EQ(w.Table.Records[kNoWidth].Defined, 1);
  EXPECT_TRUE(w.Draw(kNoWidth).Drawing.empty());
  EXPECT_TRUE(w.Draw(kUndefined).Drawing.empty());
  EXPECT_TRUE(w.Draw(100000).Drawing.empty());
  EXPECT_TRUE(w.Draw(-1).Drawing.empty());
  RecordingCanvas canvas;
  ToolFigureSources batch = ToolFigureSourcesOf(w.S.Defs, {});
  batch.Batch = true;
  DrawToolFigure(canvas, kRect, kBall, batch);
  EXPECT_TRUE(canvas.Drawing.empty());
}

TEST(ToolFigure, LeavesTheCurrentToolAsItIs) {
  FigureWorld w;
  w.Set(kBall);
  const CurrentTool before = w.Current;
  const int32_t profilePoints = w.Profile.PointCount;
  for (int32_t tool = 0; tool <= 16; ++tool) w.Draw(tool);
  EXPECT_EQ(w.Current.Tool, before.Tool);
  EXPECT_EQ(w.Current.EnvelopeRadius, before.EnvelopeRadius);
  EXPECT_EQ(w.Current.Shank, before.Shank);
  EXPECT_EQ(w.Profile.PointCount, profilePoints);
}

TEST(ToolFigure, ImportedOutlineWrapsItsArcsAndImportedMeshIsDotted) {
  FigureWorld w;
  ToolRecord& t = w.Table.Records[kForImport];
  t.Kind = kToolImportedProfile;
  ProfileSegment bottom;
  bottom.Kind = 1;
  bottom.X2 = 4;
  ProfileSegment corner;  // counter-clockwise from 270 through 360 to 0 degrees
  corner.Kind = 3;
  corner.X1 = 4;
  corner.X2 = 5;
  corner.Y2 = 1;
  corner.CentreX = 4;
  corner.CentreY = 1;
  corner.Radius = 1;
  corner.StartAngle = 270;
  corner.EndAngle = 0;
  ProfileSegment side;
  side.Kind = 1;
  side.X1 = 5;
  side.Y1 = 1;
  side.X2 = 5;
  side.Y2 = 10;
  t.ProfileSegments = {bottom, corner, side};
  t.ProfileCount = 3;
  t.ProfileClassStart = {0, 2, -1};
  t.ProfileMax = {5, 10};
  w.Table.Shanks[kForImport] = ToolShankRecord{};
  // W = 10, H = 10: scale min(390/10, 190/10) = 19.
  const RecordingCanvas canvas = w.Draw(kForImport);
  const auto lines = canvas.Of(Drawn::kPolyline);
  ASSERT_EQ(lines.size(), 4u);  // cutter and side, right then left
  const std::vector<CanvasPoint>& cutter = lines[0]->Points;
  ASSERT_EQ(cutter.size(), 12u);
  EXPECT_EQ(cutter.front(), (CanvasPoint{kX0, kY0}));
  EXPECT_EQ(cutter.back(), (CanvasPoint{kX0 + 95, kY0 - 19}));
  // The arc sweeps the quarter through 0 degrees, never round the far side.
  for (size_t i = 2; i < cutter.size(); ++i) EXPECT_GE(cutter[i].X, kX0 + 76) << i;
  EXPECT_EQ(lines[0]->PenColour, MakeColour(255, 255, 255));
  EXPECT_EQ(lines[1]->PenColour, MakeColour(127, 127, 127));  // the shank part
  EXPECT_EQ(lines[2]->PenColour, MakeColour(255, 255, 255));
  EXPECT_EQ(lines[2]->Points.front(), (CanvasPoint{kX0, kY0}));
  EXPECT_EQ(lines[2]->Points.back(), (CanvasPoint{kX0 - 95, kY0 - 19}));

  // The same corner walked clockwise (an outline drawn from the other end)
  // sweeps back through 0 degrees, not round the far side.
  ProfileSegment walkedBack = corner;
  walkedBack.Kind = 2;
  walkedBack.X1 = 5;
  walkedBack.Y1 = 1;
  walkedBack.X2 = 4;
  walkedBack.Y2 = 0;
  walkedBack.StartAngle = 0;
  walkedBack.EndAngle = 270;
  t.ProfileSegments = {walkedBack};
  t.ProfileCount = 1;
  const std::vector<CanvasPoint> back = w.Draw(kForImport).Of(Drawn::kPolyline)[0]->Points;
  ASSERT_EQ(back.size(), 11u);
  for (const CanvasPoint& p : back) EXPECT_GE(p.X, kX0 + 76);
  t.ProfileSegments = {bottom, corner, side};

  // A record claiming more segments than it holds draws the ones it holds.
  t.ProfileCount = 50;
  EXPECT_EQ(w.Draw(kForImport).Of(Drawn::kPolyline).size(), 4u);

  w.Table.Records[kBall].Kind = kToolImportedMesh;
  const RecordingCanvas mesh = w.Draw(kBall);
  for (const Primitive* p : mesh.Of(Drawn::kPolyline)) {
    EXPECT_EQ(p->Pen, PenStyle::kDot);
    EXPECT_EQ(p->PenColour, MakeColour(127, 127, 127));
  }
}

}  // namespace
}  // namespace vestan
