#include "display/tool_figure.h"

#include "simulation/session.h"

namespace vestan {

void DrawToolFigure(Canvas&, const CanvasRect&, int32_t, const ToolFigureSources&) {}

ToolFigureSources ToolFigureSourcesOf(const Session& session) {
  const Definitions& defs = session.Defs;
  const bool arborTop = defs.Settings.ToolBasePoint == 5 && defs.Kinematics.ToolHolderOffset > 0.0;
  return {ToolSetUpSourcesOf(session), defs.Colors,           session.ToolList.ViewMode,
          session.Plugins.ToolFromPlugin, arborTop, false};
}

CanvasRect NumberLabelBox(const Canvas& canvas, const CanvasRect& rect) {
  const int32_t width = canvas.TextWidth("000");
  return {rect.Right - width, rect.Bottom - canvas.LineHeight(), rect.Right, rect.Bottom};
}

}  // namespace vestan
