/*
 * Checks how ScenePainter::WithScene builds the inputs it hands to the draw callback, using a
 * FixedSource that stands in for the program. The frame kind decides whether the run's workpiece
 * copy and a given frame are passed on. A requested view centre is applied only at an idle frame,
 * and only once. A view with no size takes the settings' size, or 640 x 480 when the settings give
 * none.
 */
#include "display/scene_painter.h"

#include <gtest/gtest.h>

#include <memory>

#include "scene_world.h"

namespace vestan::testing {
namespace {

// What the program would give the painter: a frame of its own, the run's
// copy of the workpiece and the kind of frame drawn now.
class FixedSource final : public SceneSource {
 public:
  std::shared_ptr<const ViewFrame> ShownFrame() override { return Frame; }
  SceneFrameKind FrameKind() override { return Kind; }
  const DexelModel* RunWorkpiece() override { return &Copy; }
  const ToolPaths* PathsForPaint() override { return nullptr; }
  std::vector<std::vector<Colour>> PathColours() override { return {}; }
  // Returns 1 while the test's local starts at 0, so the check at the end fails if the value is
  // not passed through or the callback never runs.
  int32_t HideRapidPath() override { return 1; }
  void Painted() override {}

  std::shared_ptr<ViewFrame> Frame = std::make_shared<ViewFrame>();
  SceneFrameKind Kind = SceneFrameKind::kIdle;
  DexelModel Copy;
};

struct PainterWorld : SceneWorld {
  OffsetMemory Offsets;
  ProgressState Progress;
  RecordOwnership Records;
  FixedSource Source;
  // Declared last, because members are built in declaration order and the records and Source must
  // exist before the painter takes them.
  ScenePainter Painter{SceneRecords{Defs, View, Work, Offsets, Flags, Progress, Records}, Source};
};

TEST(ScenePainter, TheRunsCopyAndAGivenFrameAreDrawnWhereTheFrameKindAsks) {
  PainterWorld w;
  auto given = std::make_shared<ViewFrame>();
  // kIdle passes neither the given frame nor the copy, kRunRedraw passes only the copy, and
  // kRunBusy passes both.
  const struct {
    SceneFrameKind Kind;
    bool Given;
    bool Copy;
  } cases[] = {
      {SceneFrameKind::kIdle, false, false},
      {SceneFrameKind::kRunRedraw, false, true},
      {SceneFrameKind::kRunBusy, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    w.Source.Kind = c.Kind;
    const ViewFrame* frame = nullptr;
    const DexelModel* workpiece = nullptr;
    int32_t hideRapid = 0;
    w.Painter.WithScene(
        w.Scene, c.Kind,
        [&](const SceneInputs& in) {
          EXPECT_EQ(in.Kind, c.Kind);
          frame = &in.Frame;
          workpiece = in.RunWorkpiece;
          hideRapid = in.HideRapidPath;
        },
        c.Given ? given : nullptr);
    // With no frame given, the painter draws the source's own ShownFrame.
    EXPECT_EQ(frame, c.Given ? given.get() : w.Source.Frame.get());
    EXPECT_EQ(workpiece, c.Copy ? &w.Source.Copy : nullptr);
    EXPECT_EQ(hideRapid, 1);
  }
}

TEST(ScenePainter, ANewWorkpiecePlacesTheViewAtTheNextIdleFrameOnly) {
  PainterWorld w;
  w.MakeBox({-10, -10, 0, 10, 10, 20}, 1.0);
  w.Camera.Centre = {5, 5, 5};
  // The request stays pending until an idle frame takes it.
  w.Flags.RequestViewCentre();
  const auto draw = [](const SceneInputs&) {};
  // While the run cuts, the workpiece's bounds are the run's: the view stays.
  w.Painter.WithScene(w.Scene, SceneFrameKind::kRunBusy, draw);
  EXPECT_EQ(w.Camera.Centre, (Vec3{5, 5, 5}));
  w.Painter.WithScene(w.Scene, SceneFrameKind::kIdle, draw);
  const Vec3 placed = w.Camera.Centre;
  EXPECT_NE(placed, (Vec3{5, 5, 5}));
  // Placed once: a view turned away afterwards stays where it was turned.
  w.Camera.Centre = {5, 5, 5};
  w.Painter.WithScene(w.Scene, SceneFrameKind::kIdle, draw);
  EXPECT_EQ(w.Camera.Centre, (Vec3{5, 5, 5}));
}

TEST(ScenePainter, AViewNoWindowSizesTakesTheSettingsSizeElseTheDefault) {
  PainterWorld w;
  const auto draw = [](const SceneInputs&) {};
  // A zero size is what makes the painter fill the size in.
  w.Camera.Width = w.Camera.Height = 0;
  w.Painter.WithScene(w.Scene, SceneFrameKind::kIdle, draw);
  EXPECT_EQ(w.Camera.Width, 640);
  EXPECT_EQ(w.Camera.Height, 480);
  w.Camera.Width = w.Camera.Height = 0;
  w.Defs.Settings.WindowWidth = 9000;
  w.Defs.Settings.WindowHeight = 300;
  w.Painter.WithScene(w.Scene, SceneFrameKind::kIdle, draw);
  // A settings width of 9000 is expected back as 8192, while the height of 300 is kept as given.
  EXPECT_EQ(w.Camera.Width, 8192);
  EXPECT_EQ(w.Camera.Height, 300);
}

}  // namespace
}  // namespace vestan::testing
