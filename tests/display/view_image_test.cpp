// Saving the view as a PNG image with no window, from files to file: the
// shipped settings, controller, machine definitions and tool table, a cut
// workpiece saved as DME and opened again, the whole scene drawn offscreen
// and written, and the image read back with libpng.
#include "display/view_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "definitions/definition_test_support.h"
#include "definitions/settings_world.h"
#include "display/png_image.h"
#include "display/view_interaction.h"
#include "gl_test_support.h"
#include "machine/composed_work_frame.h"
#include "modelfiles/dme_file.h"
#include "modelfiles/model_file_commands.h"
#include "modelfiles/surface_mesh_support.h"
#include "scene_world.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

// A stock on the vice of the shipped machine (x -40..40, y -30..30, z
// 80..110) with a pocket 20 deep at x -20..20, y -10..10 whose floor a
// tool of pen 2 has cut; saved as DME.
std::string WritePocketedStock(const testing::ScratchFolder& folder) {
  DexelModel model;
  testing::MakeSolidModel(model, {-40, -30, 80}, {40, 30, 110}, 1.0,
                          testing::Minus(testing::BoxSolid({-40, -30, 80}, {40, 30, 110}),
                                         {testing::BoxCut({-20, -10, 90}, {20, 10, 120})}));
  for (int axis = 0; axis < 3; ++axis) {
    DexelSet& set = model.SetByDirection(axis);
    for (int32_t c = 0; c < set.Columns; ++c)
      for (uint8_t& flag : DexelColumnFlagsMutable(set, c)) flag = 0;
  }
  for (int32_t j = 0; j < model.CountY; ++j)
    for (int32_t i = 0; i < model.CountX; ++i) {
      const int32_t c = ColumnIndexZ(model, i, j);
      const std::span<const double> values = DexelColumnValues(model.ZSet(), c);
      if (!values.empty() && values.back() == 90) DexelColumnFlagsMutable(model.ZSet(), c).back() = 0x20;
    }
  const std::string path = folder / "pocket.dme";
  std::string error;
  EXPECT_EQ(SaveWorkModel(model, path, 1, 0, WorkOffsetFrame{}, &error), kFileReplaced) << error;
  return path;
}

std::string ShippedFile(const std::string& name) {
  return testing::ScratchFolder::Read(std::string(VESTAN_DATA_DIR) + "/" + name);
}

TEST(SaveSurfaceImage, ThePocketedWorkpieceOnTheShippedMachineAsAPng) {
  testing::SettingsWorld settings;
  settings.Read(ShippedFile("vestan.ini"));
  testing::MachineHarness h;
  ASSERT_EQ(h.Ctl.Read(std::string(VESTAN_DATA_DIR) + "/hanuc.ctl").State, kFileRead);
  ASSERT_EQ(h.Read(std::string(VESTAN_DATA_DIR) + "/oguma.mtl").State, kFileRead);
  testing::SceneWorld w(320, 240);
  Definitions& defs = w.Defs;
  defs.Settings = settings.settings;
  defs.Colors = settings.colors;
  defs.Controller = h.Ctl.Controller;
  defs.Machine = h.Machine;
  defs.Kinematics = h.Kinematics;
  defs.Parts = h.Parts;
  CreateColourMaterials(defs.Colors, {}, w.Materials);
  w.Flags.RequestRebuild(kMachineLists);
  WorkOffsetFrame workFrame;
  const OffsetMemory& offsets = h.Ctl.Offsets;
  UpdateWorkOffsetFrame(offsets.ActiveWorkOffset, h.Kinematics, defs.Controller, workFrame,
                        w.Flags);

  // The shipped tool table with its first tool in the spindle.
  testing::ScratchFolder folder;
  w.UseTool(folder.Path(), ShippedFile("atc.ttl"), 1);
  ASSERT_EQ(w.Tools.Current.Tool.Defined, 1);

  // The workpiece file opened as the program opens it.
  ModelLoadSettings load = ModelLoadSettingsFrom(settings.settings, 1.0);
  CompressionApiCache api;
  const ModelFileOutcome opened =
      OpenWorkModelFile(w.Work.Workpiece(), WritePocketedStock(folder), load, workFrame, api);
  ASSERT_EQ(opened.Result, kModelOk) << opened.Text;
  w.Work.WorkPresent = 1;

  // The table at X 50, Y -20, the spindle at Z 200; the view as the
  // settings give it, centred on the workpiece.
  w.Position.MachinePosition = {50, -20, 200, 0, 0};
  Vec3 tableShift;
  SetTableShift(defs.Machine, w.Position.MachinePosition, tableShift);
  const MachineDisplayFrame display =
      MakeMachineDisplayFrame(h.Kinematics, w.Position, tableShift, w.Camera);
  w.View = settings.view;
  ViewState& view = w.View;
  ViewCamera& camera = w.Camera;
  UpdateViewCentre(defs, offsets, view, w.Work, display, camera);
  camera.Zoom = 4;
  const int32_t orientation = defs.Machine.MachineOrientation;

  // The workpiece alone first.
  defs.Settings.MachineDisplay = defs.Settings.ToolDisplay = 0;
  defs.Settings.BasicAxis = 0;
  OffscreenSurface offscreen(w.Flags);
  std::string error, written;
  offscreen.View().Camera = w.Camera;
  offscreen.View().Materials = w.Materials;
  const int32_t saved = SaveSurfaceImage(offscreen, w.Make(), folder / "view", nullptr, &error, &written);
  if (saved == kImageNotDrawn && std::getenv("VESTAN_ALLOW_NO_GL") != nullptr)
    GTEST_SKIP() << error;
  ASSERT_EQ(saved, kFileReplaced) << error;
  EXPECT_EQ(written, folder / "view.PNG");
  testing::PngRead png = testing::ReadPng(written);
  ASSERT_TRUE(png.Ok) << png.Error;
  ASSERT_EQ(png.Width, 320u);
  ASSERT_EQ(png.Height, 240u);
  const auto rgb = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = png.At(x, y);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The image pixel (top row first) where the view shows a machine point.
  const auto window = [&](const Vec3& p) {
    return ModelToWindow(view, camera, orientation, MachineToDisplayCoordinates(display, p));
  };
  const auto at = [&](const Vec3& p) {
    const WindowPoint wp = window(p);
    return rgb(static_cast<uint32_t>(wp.X), static_cast<uint32_t>(wp.Y));
  };
  const std::array<int, 3> background{0, 0, 0};
  EXPECT_EQ(rgb(319, 0), background);
  EXPECT_NE(at({-30, 0, 110}), background);  // the top beside the pocket
  EXPECT_NE(at({0, 0, 90}), background);     // the pocket's floor

  // From straight above, the floor shows the yellow of pen 2 and the top the
  // work colour; the workpiece, moved up in the view, fills the image's top
  // rows and leaves its bottom rows empty.
  view.Azimuth = 0;
  view.Elevation = 0;
  view.Perspective = 0;
  UpdateViewAngleTrig(view);
  w.Flags.RequestRebuild(kListOverlay);
  camera.Zoom = 1.5 * view.DisplayScale / camera.HalfHeight;
  camera.Centre[1] -= 50 / view.DisplayScale;
  offscreen.View().Camera = w.Camera;
  offscreen.View().Materials = w.Materials;
  ASSERT_EQ(SaveSurfaceImage(offscreen, w.Make(), folder / "top.png", nullptr, &error, &written),
            kFileReplaced)
      << error;
  EXPECT_EQ(written, folder / "top.png");
  png = testing::ReadPng(written);
  ASSERT_TRUE(png.Ok) << png.Error;
  const std::array<int, 3> floor = at({0, 0, 90});
  const std::array<int, 3> top = at({-30, 0, 110});
  EXPECT_GT(floor[0], 200);
  EXPECT_GT(floor[1], 200);
  EXPECT_LT(floor[2], 30);
  EXPECT_GT(top[2], floor[2]);
  EXPECT_NE(at({0, 25, 110}), background);
  const WindowPoint below = window({0, -30, 110});
  ASSERT_LT(below.Y, 200);
  // Below the workpiece only the triad, in the lower-left corner.
  for (uint32_t y = static_cast<uint32_t>(below.Y) + 2; y < 240; ++y)
    for (uint32_t x = 80; x < 320; x += 7)
      ASSERT_EQ(rgb(x, y), background) << x << ", " << y;

  // The whole scene as the settings show it: the head and the tool over the
  // workpiece and the table around it cover most of what was background.
  const auto lit = [&] {
    int count = 0;
    for (uint32_t y = 0; y < 160; ++y)
      for (uint32_t x = 0; x < 320; ++x) count += rgb(x, y) != background ? 1 : 0;
    return count;
  };
  const int workAlone = lit();
  defs.Settings = settings.settings;
  ASSERT_GE(defs.Settings.MachineDisplay, 1);
  ASSERT_GE(defs.Settings.ToolDisplay, 1);
  offscreen.View().Camera = w.Camera;
  offscreen.View().Materials = w.Materials;
  ASSERT_EQ(SaveSurfaceImage(offscreen, w.Make(), folder / "whole.png", nullptr, &error, &written),
            kFileReplaced)
      << error;
  png = testing::ReadPng(written);
  ASSERT_TRUE(png.Ok) << png.Error;
  EXPECT_GT(lit(), workAlone + 20000);
  EXPECT_NE(at({0, -45, 0}), background);  // beside the workpiece: the head over the table

  // A folder that does not exist: an error, and no image.
  error.clear();
  offscreen.View().Camera = w.Camera;
  offscreen.View().Materials = w.Materials;
  EXPECT_LT(SaveSurfaceImage(offscreen, w.Make(), folder / "missing/view.png", nullptr, &error), 0);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(SaveSurfaceImage, AViewWithoutSizeDrawsNothing) {
  testing::SceneWorld w(0, 0);
  OffscreenSurface offscreen(w.Flags);
  std::string error;
  offscreen.View().Camera = w.Camera;
  offscreen.View().Materials = w.Materials;
  EXPECT_EQ(SaveSurfaceImage(offscreen, w.Make(), "x.png", nullptr, &error), kImageNotDrawn);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(offscreen.Offscreen().Context.IsOpen());
}

}  // namespace
}  // namespace vestan
