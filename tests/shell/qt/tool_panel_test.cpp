// The tool figure and the magazine panel painted by the Qt canvas, from the
// tool table the program reads at start (the shipped one), into pictures
// under the build folder's screenshots.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "display/panel_layout.h"
#include "display/tool_magazine.h"
#include "shell/qt/qt_canvas.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::PanelLayout;
using testing::ScreenshotPath;
using testing::WindowProgram;

// Pixels inside a rectangle that pass a test.
template <class Test>
int CountWhere(const QImage& image, const CanvasRect& r, Test test) {
  int count = 0;
  for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, image.height()); ++y)
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, image.width()); ++x)
      if (test(QColor(image.pixel(x, y)))) ++count;
  return count;
}

int CountPixels(const QImage& image, const CanvasRect& r, QRgb colour) {
  return CountWhere(image, r,
                    [colour](QColor c) { return (c.rgb() & 0xFFFFFF) == (colour & 0xFFFFFF); });
}

// Red text, whatever its smoothing.
int CountRed(const QImage& image, const CanvasRect& r) {
  return CountWhere(image, r,
                    [](QColor c) { return c.red() > 160 && c.green() < 90 && c.blue() < 90; });
}

struct PaintedPanel {
  QImage Image;
  std::string Title;
};

PaintedPanel PaintPanel(Session& session, std::span<const std::string> labels, bool english) {
  const ToolMagazineLayout layout = PanelLayout(700, 220);
  PaintedPanel out{QImage(700, 220, QImage::Format_RGB32), {}};
  out.Image.fill(QColor(240, 240, 240));
  QPainter painter(&out.Image);
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  QtCanvas canvas(painter);
  ToolParameterFacts texts = ToolParameterFactsOf(session.Defs, {}, labels);
  texts.English = english;
  // The face mill in its holder in the spindle, the lollipop ready.
  out.Title = DrawToolMagazine(canvas, layout, 3, {12, 9, session.Defs.Tools.MaxMagazineNumber},
                               ToolFigureSourcesOf(session.Defs, {}), texts);
  return out;
}

TEST(ToolPanel, PaintsTheShippedToolTableInBothLanguages) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  Session& session = *p.App->S;
  ASSERT_EQ(session.Defs.Tools.MaxMagazineNumber, 12);
  const ToolMagazineLayout layout = PanelLayout(700, 220);

  const PaintedPanel english = PaintPanel(session, p.App->Shell.Labels.ToolParameterLabels, true);
  english.Image.save(QString::fromStdString(ScreenshotPath("tool-magazine-english")));
  EXPECT_EQ(english.Title.rfind("FACE MILL D50(Arbor Exists) in ", 0), 0u) << english.Title;

  const LocalizedLabels japaneseLabels;
  const PaintedPanel japanese = PaintPanel(session, japaneseLabels.ToolParameterLabels, false);
  japanese.Image.save(QString::fromStdString(ScreenshotPath("tool-magazine-japanese")));
  EXPECT_NE(japanese.Title.find("(保持具定義有り)"), std::string::npos) << japanese.Title;

  for (const QImage* image : {&english.Image, &japanese.Image}) {
    // The large figure: a white outline and the grey holder steps.
    EXPECT_GT(CountPixels(*image, layout.Figure, qRgb(255, 255, 255)), 100);
    EXPECT_GT(CountPixels(*image, layout.Figure, qRgb(128, 128, 128)), 100);
    // The spindle's tool (pocket 8: 9 - 5 + 8 = 12) is grey, with red text.
    EXPECT_GT(CountPixels(*image, layout.Pockets[8], qRgb(128, 128, 128)), 500);
    EXPECT_GT(CountRed(*image, layout.Pockets[8]), 5);
    // Every other pocket holds a defined tool: each has its outline.
    for (const size_t pocket : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u})
      EXPECT_GT(CountPixels(*image, layout.Pockets[pocket], qRgb(255, 255, 255)) +
                    CountPixels(*image, layout.Pockets[pocket], qRgb(127, 127, 127)),
                10)
          << pocket;
    // The ready pocket says so in red.
    EXPECT_GT(CountRed(*image, layout.Pockets[5]), 5);
  }
}

TEST(ToolPanel, FiguresOfEveryCutterKindInEachMode) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  Session& session = *p.App->S;
  const int32_t tools = 12, width = 110, height = 260;
  QImage image(tools * width, 3 * height, QImage::Format_RGB32);
  image.fill(QColor(240, 240, 240));
  QPainter painter(&image);
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  QtCanvas canvas(painter);
  ToolFigureSources sources = ToolFigureSourcesOf(session.Defs, {});
  for (int32_t mode = 0; mode < 3; ++mode) {
    sources.FigureMode = mode;
    for (int32_t tool = 1; tool <= tools; ++tool) {
      const CanvasRect rect{(tool - 1) * width + 2, mode * height + 2, tool * width - 2,
                            (mode + 1) * height - 2};
      canvas.FillRect(rect, MakeColour(0, 0, 0));
      DrawToolFigure(canvas, rect, tool, sources);
      EXPECT_GT(CountPixels(image, rect, qRgb(255, 255, 255)), 30) << tool << " mode " << mode;
      // Nothing is drawn outside the figure's rectangle.
      const CanvasRect gap{rect.Right, rect.Top, rect.Right + 2, rect.Bottom};
      EXPECT_EQ(CountPixels(image, gap, qRgb(240, 240, 240)), 2 * (rect.Bottom - rect.Top)) << tool;
    }
  }
  painter.end();
  image.save(QString::fromStdString(ScreenshotPath("tool-figures")));
}

}  // namespace
}  // namespace vestan
