// The tool list window's panel: the large figure of the tool in the spindle
// with its parameter lines, and 11 pockets of the tool changer's magazine
// centred on the prepared tool.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/canvas.h"
#include "display/tool_figure.h"
#include "display/tool_texts.h"

namespace vestan {

inline constexpr int32_t kMagazinePockets = 11;
inline constexpr int32_t kMiddlePocket = 5;

// Rectangles in the window's client coordinates.
struct ToolMagazineLayout {
  CanvasRect Figure;
  std::array<CanvasRect, kMagazinePockets> Pockets{};
  // The window's face, behind the parameter lines.
  Colour Face = MakeColour(240, 240, 240);
};

struct ToolMagazineState {
  int32_t SpindleTool = 0;   // the tool in the spindle
  int32_t ReadyTool = 0;     // the prepared tool, shown in the middle pocket
  int32_t MagazineSize = 0;  // N: the magazine is circular over tools 1..N
};

// The tool number of every pocket, 0 where no tool of 1..N fits (N < 1).
std::array<int32_t, kMagazinePockets> MagazinePocketTools(int32_t readyTool, int32_t magazineSize);

// Paints the pockets; mode 1 or 3 also the large figure and its parameter
// lines. Returns the window title for modes 1 and 3, else empty.
std::string DrawToolMagazine(Canvas& canvas, const ToolMagazineLayout& layout, int32_t mode,
                             const ToolMagazineState& state, const ToolFigureSources& figures,
                             const ToolParameterFacts& texts);

}  // namespace vestan
