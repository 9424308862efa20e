// The program's own dispatcher, from files to files: the shipped definitions
// copied into a folder of the program's own, an NC program selected with a
// box fitted to it, its verify report, the workpiece saved and the view
// saved as an image, each command sent as the batch worker sends it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/headless_platform.h"
#include "app/run_display.h"
#include "app/start_up.h"
#include "display/gl_test_support.h"
#include "simulation/session.h"
#include "simulation/verify_report.h"
#include "support/current_folder.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

// The shipped definitions copied into a scratch folder, the current one,
// and the program started there.
struct ShippedApplication {
  testing::ScratchFolder folder;
  bool copied = [this] {
    for (const auto& entry : std::filesystem::directory_iterator(VESTAN_DATA_DIR))
      std::filesystem::copy(entry.path(), folder / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
    return true;
  }();
  testing::CurrentFolder here{folder.Path()};
  HeadlessPlatform platform{false};
  Application app{LaunchArguments{"-I " + (folder / "vestan.ini"), false}, platform};
  ShippedApplication() { StartUp(app, StartUpSteps()); }
};

TEST(ApplicationDispatcher, SelectFitCheckSaveAndImageFromTheProgram) {
  ShippedApplication shipped;
  testing::ScratchFolder& folder = shipped.folder;
  Application& app = shipped.app;
  Session& s = *app.S;
  ASSERT_FALSE(s.Defs.Tools.Records.empty());
  CommandDispatcher& d = *app.Dispatcher;
  d.Automation.store(1);
  // The menu's check marks come from the dispatcher's state.
  EXPECT_EQ(FindCommand(app.Shell.Menu, StopOptionCommand(s.Defs.Controller.StopOption))->Checked,
            true);

  auto preset = [&app](std::string& slot, const std::string& path) {
    slot = path;
    app.Shell.PathPreset = 1;
  };
  preset(s.Defs.Paths.NcProgram, folder / "example.nc");
  ASSERT_EQ(d.Execute(CommandId::kSelectNcAndFitStock, 0), 1);
  ASSERT_EQ(s.Records.Work().WorkPresent, 1);
  EXPECT_EQ(d.Execute(CommandId::kVerifyReport, 1), 1);
  EXPECT_TRUE(std::filesystem::exists(VerifyReportPath(s.Defs)));

  preset(s.Defs.Paths.WorkSave, folder / "fitted.dme");
  EXPECT_EQ(d.Execute(CommandId::kSaveWork, 0), 1);
  EXPECT_GT(std::filesystem::file_size(folder / "fitted.dme"), 0u);

  d.ImageFile = folder / "view";
  app.Shell.PathPreset = 1;
  const int64_t image = d.Execute(CommandId::kSaveImage, 0);
  if (image == 0 && std::getenv("VESTAN_ALLOW_NO_GL") != nullptr) GTEST_SKIP();
  EXPECT_EQ(image, 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "view.PNG"));

  EXPECT_EQ(d.Execute(CommandId::kExit, 0), 1);
  EXPECT_EQ(app.DestroyRequested.load(), 1);
  EXPECT_EQ(RunHost(app), 0);
}

// Measuring on the view the user sees, with no window: two picks in the
// measure mode count two points a distance apart; choosing the mode again
// starts a new measurement, unless Ctrl is held.
TEST(ApplicationDispatcher, PicksMeasureAndTheModeStartsAgain) {
  ShippedApplication shipped;
  Application& app = shipped.app;
  Session& s = *app.S;
  CommandDispatcher& d = *app.Dispatcher;
  d.Automation.store(1);
  s.Defs.Paths.NcProgram = shipped.folder / "example.nc";
  app.Shell.PathPreset = 1;
  ASSERT_EQ(d.Execute(CommandId::kSelectNcAndFitStock, 0), 1);
  ASSERT_EQ(d.Execute(CommandId::kMouseMeasure, 0), 1);
  SceneView& view = MainView(app);
  // The view sized and placed on the workpiece, as its next frame would be.
  app.Painter.WithScene(view, [](const SceneInputs&) {});
  const auto pixelOf = [&](const Vec3& point) {
    const MachineDisplayFrame display =
        DisplayFrameOf(s.Defs, s.Records.Nc().Position, view.Camera);
    const WindowPoint w = ModelToWindow(s.View, view.Camera, s.Defs.Machine.MachineOrientation,
                                        MachineToDisplayCoordinates(display, point));
    return ClientPoint{static_cast<int32_t>(std::lround(w.X)),
                       static_cast<int32_t>(std::lround(w.Y))};
  };
  const DexelModel& model = s.Records.Work().Workpiece();
  const double top = model.Slots[model.CurrentSlot].MaxCorner[2];
  const size_t i = model.GridX.size() / 2, j = model.GridY.size() / 2;
  ASSERT_EQ(PickOnMainView(app, pixelOf({model.GridX[i], model.GridY[j], top}), false), 1);
  const Vec3 first = view.Pick.Point;
  ASSERT_EQ(PickOnMainView(app, pixelOf({model.GridX[i / 2], model.GridY[j], top}), false), 1);
  const Vec3 second = view.Pick.Point;
  EXPECT_EQ(app.Measured.Count, 2);
  EXPECT_EQ(first[2], top);
  EXPECT_EQ(app.Measured.Step[0], second[0] - first[0]);
  EXPECT_GT(app.Measured.Distance, 10.0);
  // Far off the workpiece nothing is picked or counted.
  EXPECT_EQ(PickOnMainView(app, ClientPoint{1, 1}, false), 0);
  EXPECT_EQ(app.Measured.Count, 2);

  app.Keys.Press(vk::kControl);
  ASSERT_EQ(d.Execute(CommandId::kMouseMeasure, 0), 1);
  EXPECT_EQ(app.Measured.Count, 2);
  app.Keys.Release(vk::kControl);
  ASSERT_EQ(d.Execute(CommandId::kMouseMeasure, 0), 1);
  EXPECT_EQ(app.Measured.Count, 0);
}

// The view image with the path display on shows the program's path over
// the view it shows with the display off: the same size, pixels changed.
TEST(ApplicationDispatcher, TheViewImageShowsThePathWhileItsDisplayIsOn) {
  ShippedApplication shipped;
  testing::ScratchFolder& folder = shipped.folder;
  Application& app = shipped.app;
  Session& s = *app.S;
  CommandDispatcher& d = *app.Dispatcher;
  d.Automation.store(1);
  s.Defs.Paths.NcProgram = folder / "example.nc";
  app.Shell.PathPreset = 1;
  ASSERT_EQ(d.Execute(CommandId::kSelectNcAndFitStock, 0), 1);

  auto image = [&](const std::string& name) {
    d.ImageFile = folder / name;
    app.Shell.PathPreset = 1;
    return d.Execute(CommandId::kSaveImage, 0);
  };
  const int64_t saved = image("off");
  if (saved == 0 && std::getenv("VESTAN_ALLOW_NO_GL") != nullptr) GTEST_SKIP();
  ASSERT_EQ(saved, 1);
  ASSERT_EQ(d.Execute(CommandId::kPathDisplay, 0), 1);
  ASSERT_EQ(s.Display.PathDisplay.load(), 1);
  ASSERT_EQ(image("on"), 1);

  const testing::PngRead off = testing::ReadPng(folder / "off.PNG");
  const testing::PngRead on = testing::ReadPng(folder / "on.PNG");
  ASSERT_TRUE(off.Ok) << off.Error;
  ASSERT_TRUE(on.Ok) << on.Error;
  ASSERT_EQ(on.Width, off.Width);
  ASSERT_EQ(on.Height, off.Height);
  size_t changed = 0;
  for (size_t i = 0; i + 2 < on.Pixels.size(); i += 3)
    if (on.Pixels[i] != off.Pixels[i] || on.Pixels[i + 1] != off.Pixels[i + 1] ||
        on.Pixels[i + 2] != off.Pixels[i + 2])
      ++changed;
  // The example's moves run over much of the stock: far more than a few
  // stray pixels.
  EXPECT_GT(changed, 200u);
}

}  // namespace
}  // namespace vestan
