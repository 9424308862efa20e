// The side view of one tool of the tool table: the cutter's outline by its
// kind, the shank or neck, the holder steps, the shift cross and the value
// texts, drawn into a rectangle of a canvas.
#pragma once

#include <cstdint>

#include "definitions/color_settings.h"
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

struct Session;
// The sources of the session's figures: its tool table and machine, its
// colours, the window's figure mode and whether a plug-in gave the tool.
ToolFigureSources ToolFigureSourcesOf(const Session& session);

// Width and height of a number label box at the corner of a figure: the
// width of "000" and a text line.
CanvasRect NumberLabelBox(const Canvas& canvas, const CanvasRect& rect);

}  // namespace vestan
