// The side view of one tool of the tool table: the cutter's outline by its
// kind, the shank or neck, the holder steps, the shift cross and the value
// texts, drawn into a rectangle of a canvas.
#pragma once

#include <cstdint>

#include "definitions/color_settings.h"
#include "definitions/definitions.h"
#include "display/canvas.h"
#include "model/current_tool.h"

namespace vestan {

// What the figures are drawn from. The tool's shape is derived into the
// figure's own records (DeriveToolSetUp), never by making it current: the
// run may be cutting with the current tool meanwhile.
struct ToolFigureSources {
  ToolSetUpSources SetUp;       // the tool table, machine and settings the shape derives from
  const ColorSettings& Colors;  // value colours and pen colours
  // 0 the whole tool with its holder, 1 without the holder, 2 the cutting part only.
  int32_t FigureMode = 0;
  // Set while the tool in use is not the tool table's: no number text.
  int32_t TemporaryTool = 0;
  // TOOL BASE POINT is ARBOR-TOP and the machine has a holder offset: no shift cross.
  bool HideShiftCross = false;
  // Unattended: nothing is drawn.
  bool Batch = false;
};

// Figure of tool `tool` in rect: nothing for a tool the table does not hold
// or does not define, or for a figure without width or height.
void DrawToolFigure(Canvas& canvas, const CanvasRect& rect, int32_t tool,
                    const ToolFigureSources& sources);

// What the tool list's panel is besides the definitions: its figure mode,
// whether a plug-in gave the tool in use, the language, whether a comment
// module is loaded, and whether the program runs unattended.
struct ToolPanelFacts {
  int32_t FigureMode = 0;
  int32_t TemporaryTool = 0;
  int32_t EnglishMode = 0;
  bool NcCommentModule = false;
  bool Batch = false;
};

// The sources of the panel's figures: the definitions' tool table, machine
// and colours, with the panel's facts.
ToolFigureSources ToolFigureSourcesOf(const Definitions& defs, const ToolPanelFacts& panel);

// Width and height of a number label box at the corner of a figure: the
// width of "000" and a text line.
CanvasRect NumberLabelBox(const Canvas& canvas, const CanvasRect& rect);

}  // namespace vestan
