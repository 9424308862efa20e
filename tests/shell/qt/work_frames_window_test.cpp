// The work offsets' frames in the window: with the shipped settings (the
// axes on) and offsets, the G54 frame stands at the stock's corner once the
// example's stock is fitted; a program that selects G55 moves it there.
#include <QMessageBox>

#include "app/run_display.h"
#include "display/view_mapping.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::WindowProgram;

// The colour the view shows at a machine point of the table side, from a
// picture of the view's frame buffer.
QColor ColourAt(WindowProgram& p, const QImage& frame, const Vec3& machinePoint) {
  Application& app = *p.App;
  const Session& s = *app.S;
  const SceneView& view = MainView(app);
  const std::shared_ptr<const ViewFrame> shown = ShownFrame(app);
  const MachineDisplayFrame display = DisplayFrameOf(s.Defs, shown->Position, view.Camera);
  const WindowPoint w = ModelToWindow(s.View, view.Camera, s.Defs.Machine.MachineOrientation,
                                      MachineToDisplayCoordinates(display, machinePoint));
  // The frame buffer's pixels are the camera's.
  const QImage image = frame.scaled(view.Camera.Width, view.Camera.Height);
  const int x = static_cast<int>(w.X), y = static_cast<int>(w.Y);
  if (x < 1 || y < 1 || x >= image.width() - 1 || y >= image.height() - 1) return {};
  // The line is a pixel wide: the bluest of the pixel and its neighbours.
  QColor best = image.pixelColor(x, y);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QColor c = image.pixelColor(x + dx, y + dy);
      if (c.blue() - c.red() > best.blue() - best.red()) best = c;
    }
  return best;
}

bool Blue(const QColor& c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; }

TEST(WorkFramesWindow, TheSelectedWorkOffsetsFrameStandsAtItsOrigin) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  ASSERT_NE(s.Defs.Settings.BasicAxis, 0) << "the shipped settings show the axes";
  // On the Z axes of G54 and G55, below the tool's tip when it stands at
  // Z50 over either origin.
  const Vec3 g54Axis{-50, -50, 130}, g55Axis{100, -50, 130};
  QColor g54Before, g55Before, g54After, g55After;
  // The view painted anew, then looked at.
  const auto look = [&](QColor& g54, QColor& g55, const char* name) {
    return std::vector<std::function<bool()>>{
        [&window] {
          window.View().update();
          return true;
        },
        [&, name, at54 = &g54, at55 = &g55] {
          const QImage frame = window.View().grabFramebuffer();
          *at54 = ColourAt(p, frame, g54Axis);
          *at55 = ColourAt(p, frame, g55Axis);
          p.SavePicture(name);
          return true;
        }};
  };
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  for (auto& step : look(g54Before, g55Before, "work-frame-g54")) steps.push_back(step);
  uint64_t framesAtStart = 0;
  steps.push_back([&] {
    s.Defs.Paths.NcProgram = p.Folder.Write("g55.nc", "%\nG90 G55 G00 X0. Y0. Z50.\nM30\n%\n");
    framesAtStart = s.Frames.Published.Count();
    window.ActionOf(CommandId::kRealCutting)->trigger();
    return true;
  });
  steps.push_back([&] {
    // The run has started (it published a frame) and ended.
    testing::AnswerModals();
    return s.Frames.Published.Count() > framesAtStart && !RunActive(*p.App);
  });
  for (auto& step : look(g54After, g55After, "work-frame-g55")) steps.push_back(step);
  EXPECT_EQ(p.Run(steps), 0);
  EXPECT_TRUE(Blue(g54Before)) << g54Before.name().toStdString();
  EXPECT_FALSE(Blue(g55Before)) << g55Before.name().toStdString();
  EXPECT_EQ(s.Memory.Offsets.SelectedWorkOffset, 2);
  EXPECT_FALSE(Blue(g54After)) << g54After.name().toStdString();
  EXPECT_TRUE(Blue(g55After)) << g55After.name().toStdString();
}

}  // namespace
}  // namespace vestan
