// The work frames in the coordinate axes list: the tilted working plane's,
// the external offset's and the selected work offset's.
#include "display/coordinate_frames.h"

#include <gtest/gtest.h>

#include "display/scene.h"
#include "gl_recorder.h"
#include "scene_world.h"
#include "simulation/session_runs.h"

namespace vestan {
namespace {

// A plane turned a quarter about Z with its origin 10 along X, in G54 at
// (-50, -50, 110): its origin lies at (-40, -50, 110) in the machine and its
// X axis points along machine Y.
TEST(TiltedPlaneFrame, IsDrawnInTheAxesListWhereThePlaneLies) {
  TiltedPlaneFrame plane;
  plane.Matrix = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  plane.Origin = {10, 0, 0};
  const WorkOffsetValues g54{-50, -50, 110, 0, 0};
  const CoordinateFrame frame = BuildTiltedPlaneFrame(WorkpiecePlacement{}, plane, g54);
  EXPECT_EQ(frame.Origin, (Vec3{-40, -50, 110}));
  EXPECT_EQ(frame.ScaledAxes[0], (Vec3{0, 0.1, 0}));
  EXPECT_EQ(frame.ScaledAxes[1], (Vec3{-0.1, 0, 0}));
  EXPECT_EQ(frame.ScaledAxes[2], (Vec3{0, 0, 0.1}));
  EXPECT_EQ(MultiplyMatrixVector(frame.InverseAxes, {0, 1, 0}), (Vec3{1, 0, 0}));

  testing::SceneWorld world;
  SceneInputs in = world.Make();
  in.TiltedPlaneAxes = &frame;
  testing::GlRecorder gl;
  BuildCoordinateAxesList(gl, in, world.Scene);
  const auto& outlines = gl.Lists[kListCoordinateAxes].Outlines;
  ASSERT_EQ(outlines.size(), 6u) << "the machine origin's three axes, then the plane's";
  const Vec3 origin{-40.0 / 500, -50.0 / 500, 110.0 / 500};
  for (size_t k = 0; k < 3; ++k) {
    const auto& axis = outlines[3 + k];
    ASSERT_EQ(axis.P.size(), 2u);
    EXPECT_EQ(axis.P[0], origin);
    for (size_t c = 0; c < 3; ++c)
      EXPECT_DOUBLE_EQ(axis.P[1][c], origin[c] + frame.ScaledAxes[k][c]) << "axis " << k;
  }
  // In the light colours.
  EXPECT_EQ(outlines[3].Colour, (GlColour{1.0f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(outlines[4].Colour, (GlColour{0.5f, 1.0f, 0.5f, 1.0f}));
}

// Which work frames the axes list shows: the external offset's while it is
// set, the composed work offset's while one is selected and it is set.
TEST(WorkAxesFrames, ShowTheExternalOffsetAndTheSelectedWorkOffsetWhileSet) {
  struct Case {
    const char* name;
    WorkOffsetValues first;
    int32_t selected;
    WorkOffsetValues active;
    bool showsFirst, showsCurrent;
  };
  const Case cases[] = {
      {"G54 at the stock corner", {}, 1, {-50, -50, 110, 0, 0}, false, true},
      {"no work offset selected", {5, 0, 0, 0, 0}, 0, {5, 0, 0, 0, 0}, true, false},
      {"all zero", {}, 2, {}, false, false},
      {"only a rotary value", {}, 1, {0, 0, 0, 0, 30}, false, true},
      {"both", {1, 2, 3, 0, 0}, 6, {101, -48, 113, 0, 0}, true, true},
  };
  const MachineKinematics threeAxes;
  for (const Case& c : cases) {
    ViewFrame shown;
    shown.FirstWorkOffset = c.first;
    shown.Modal.SelectedWorkOffset = c.selected;
    shown.ActiveWorkOffset = c.active;
    const WorkAxesFrames frames = WorkAxesFramesOf(shown, threeAxes, ControllerDefinition{});
    EXPECT_EQ(frames.First.has_value(), c.showsFirst) << c.name;
    EXPECT_EQ(frames.Current.has_value(), c.showsCurrent) << c.name;
    if (frames.First) {
      EXPECT_EQ(frames.First->Origin, (Vec3{c.first[0], c.first[1], c.first[2]})) << c.name;
      EXPECT_EQ(frames.First->ScaledAxes[2], (Vec3{0, 0, kFirstWorkFrameScale})) << c.name;
    }
    if (frames.Current) {
      EXPECT_EQ(frames.Current->Origin, (Vec3{c.active[0], c.active[1], c.active[2]})) << c.name;
      EXPECT_EQ(frames.Current->ScaledAxes[0], (Vec3{kCurrentWorkFrameScale, 0, 0})) << c.name;
    }
  }
}

// The selected work offset's frame is drawn in full colours at its origin;
// a frame the run published before the offsets changed leaves the list to
// be built again from a later one.
TEST(WorkAxesFrames, TheCurrentFrameIsDrawnAndFollowsTheOffsets) {
  testing::SceneWorld world;
  SceneInputs in = world.Make();
  world.Frame.Modal.SelectedWorkOffset = 1;
  world.Frame.ActiveWorkOffset = {-50, -50, 110, 0, 0};
  const WorkAxesFrames frames =
      WorkAxesFramesOf(world.Frame, world.Defs.Kinematics, world.Defs.Controller);
  ASSERT_TRUE(frames.Current.has_value());
  in.CurrentWorkFrame = &*frames.Current;
  testing::GlRecorder gl;
  BuildCoordinateAxesList(gl, in, world.Scene);
  const auto& outlines = gl.Lists[kListCoordinateAxes].Outlines;
  ASSERT_EQ(outlines.size(), 6u) << "the machine origin's three axes, then the work frame's";
  const Vec3 origin{-50.0 / 500, -50.0 / 500, 110.0 / 500};
  const GlColour colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  for (size_t k = 0; k < 3; ++k) {
    const auto& axis = outlines[3 + k];
    ASSERT_EQ(axis.P.size(), 2u);
    EXPECT_EQ(axis.P[0], origin);
    Vec3 tip = origin;
    tip[k] += kCurrentWorkFrameScale;
    EXPECT_EQ(axis.P[1], tip) << "axis " << k;
    EXPECT_EQ(axis.Colour, colours[k]) << "axis " << k;
  }
  EXPECT_FALSE(world.Scene.Fixed.NeedsRebuild(kListCoordinateAxes)) << "a frame made now";

  // A published frame taken before a G55 raised the list's serial.
  world.Flags.RequestRebuild(kListCoordinateAxes);
  world.Frame.Serial = 7;
  world.Frame.AxesSerial = world.Flags.Serial(kListCoordinateAxes) - 1;
  BuildCoordinateAxesList(gl, in, world.Scene);
  EXPECT_TRUE(world.Scene.Fixed.NeedsRebuild(kListCoordinateAxes));
  world.Frame.AxesSerial = world.Flags.Serial(kListCoordinateAxes);
  BuildCoordinateAxesList(gl, in, world.Scene);
  EXPECT_FALSE(world.Scene.Fixed.NeedsRebuild(kListCoordinateAxes));
}

// The run's first frame is published on the main thread before the run
// starts. A window that paints it only after the run's G55 has raised the
// axes' serial draws the old frame, and must build the axes again later.
TEST(WorkAxesFrames, ARunsFirstFramePaintedAfterTheRunsG55LeavesTheAxesToBuildAgain) {
  testing::FolderSession run;
  Session& s = run.S;
  testing::ReadShippedDefinitions(s, run.Folder.Path());
  run.Ports.CuttingRun.Steps.PublishFirstFrame();
  const std::shared_ptr<const ViewFrame> first = s.Frames.Published.Latest();
  ASSERT_NE(first, nullptr);
  // The run's G55.
  s.Memory.Offsets.SelectedWorkOffset = 2;
  s.Display.RequestRebuild(kListCoordinateAxes);

  SceneView view{s.Display};
  const SceneInputs in{s.Defs, s.View, s.Records.Work(), *first, SceneFrameKind::kRunBusy};
  testing::GlRecorder gl;
  BuildCoordinateAxesList(gl, in, view);
  EXPECT_TRUE(view.Fixed.NeedsRebuild(kListCoordinateAxes));
}

}  // namespace
}  // namespace vestan
