/*
 * Paints the tool list panel in two stages. First the window's layout is copied into a
 * ToolMagazineLayout, and on a full redraw the whole face is filled. Then the magazine and the
 * figure are drawn through QtCanvas from the port's facts, and the painter's font is put back. The
 * arrows are drawn last, on top, from the pressed state the window reports.
 */
#include "shell/qt/tool_panel_painter.h"

#include "display/tool_magazine.h"
#include "shell/qt/qt_canvas.h"

namespace vestan {

namespace {

// The rectangle's fields are copied in order: left, top, right, bottom.
CanvasRect ToCanvas(const ToolListRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// The arrows as status panes: raised, or flat while pressed.
void DrawArrows(QPainter& painter, const QPalette& palette, const ToolListWindow& window) {
  const ToolListLayout& l = window.Layout();
  // Forward is +1 and back is -1; PressedArrow is compared with these values.
  for (int32_t direction : {1, -1}) {
    const ToolListRect& r = direction > 0 ? l.Forward : l.Back;
    const QRect area(r.Left, r.Top, r.Width(), r.Height());
    painter.fillRect(area, palette.color(QPalette::Button));
    const bool pressed = window.PressedArrow() == direction;
    // A raised arrow has light top and left edges and dark bottom and right edges. A pressed arrow
    // uses Mid on all four edges, so it looks flat.
    painter.setPen(palette.color(pressed ? QPalette::Mid : QPalette::Light));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(palette.color(pressed ? QPalette::Mid : QPalette::Dark));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
    painter.setPen(palette.color(QPalette::ButtonText));
    // The pane texts are "\t>>\t" and "\t<<\t": centred.
    const std::string_view text = direction > 0 ? kForwardArrowText : kBackArrowText;
    // The first and last characters are dropped. For example, "\t>>\t" has size 4, and substr(1,
    // 2) gives ">>".
    const std::string_view body = text.substr(1, text.size() - 2);
    painter.drawText(area, Qt::AlignCenter,
                     QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())));
  }
}

}  // namespace

std::string PaintToolPanel(QPainter& painter, const QPalette& palette, const ToolListWindow& window,
                           int32_t mode, const LocalizedLabels& labels) {
  const ToolListLayout& l = window.Layout();
  ToolMagazineLayout layout;
  layout.Figure = ToCanvas(l.Figure);
  for (size_t i = 0; i < l.Pockets.size(); ++i) layout.Pockets[i] = ToCanvas(l.Pockets[i]);
  if (mode == kRedrawBoth)
    painter.fillRect(painter.window(), ToQColor(layout.Face));
  std::string title;
  {
    // The font is saved here and set again after the canvas drawing, so the arrows use the
    // widget's font whatever the canvas leaves set.
    const QFont font = painter.font();
    QtCanvas canvas(painter);
    const ToolListPort& port = window.Port();
    const ToolPanelFacts panel = window.PanelFacts();
    const ToolMagazineState state{port.Steps.SpindleTool(), window.ReadyTool(), window.MagazineSize()};
    ToolParameterFacts facts =
        ToolParameterFactsOf(port.Window.Defs, panel, labels.ToolParameterLabels);
    // The parameter column is as wide as the enlargement's figure size.
    facts.ColumnWidth = window.Enlargement().FigureSize;
    title = DrawToolMagazine(canvas, layout, mode, state,
                             ToolFigureSourcesOf(port.Window.Defs, panel), facts);
    painter.setFont(font);
  }
  DrawArrows(painter, palette, window);
  return title;
}

}  // namespace vestan
