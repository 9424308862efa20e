// Tool texts: the name of a tool's type, and the short "label=value" lines of
// the tool in the spindle beside its figure with the window title that sums
// it up.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "definitions/definitions.h"
#include "definitions/tool_table.h"
#include "display/canvas.h"

namespace vestan {

struct ToolPanelFacts;

// One number printed with a printf format of one double ("%5.2f").
std::string FormatNumber(const char* format, double value);

// The type of a tool in the language asked: its name text when the table
// gave one, "No Tool" / "工具無し" for an undefined tool.
std::string GetToolTypeName(const ToolRecord& tool, bool english);

inline constexpr size_t kToolLabelCount = 25;

// The text column's width in pixels at scale 1.
inline constexpr int32_t kToolParameterColumnWidth = 80;

// What the parameter texts read besides the tool's records.
struct ToolParameterFacts {
  // The 25 labels of the language in use (LocalizedLabels::ToolParameterLabels).
  std::span<const std::string> Labels;
  bool English = false;
  int32_t TemporaryTool = 0;
  std::string ToolTablePath;
  double MovePitch = 0.0;  // PITCH(MOVE)
  bool NcCommentModule = false;
  bool Batch = false;
  // Width of the text column in pixels; the holder column and the cleared
  // area scale with it (enlarged window).
  int32_t ColumnWidth = kToolParameterColumnWidth;
};

struct ToolParameterLine {
  CanvasRect Box;
  std::string Text;
};

// The column beside the figure: the area it clears, its lines and the title.
struct ToolParameterTexts {
  CanvasRect Cleared;
  std::vector<ToolParameterLine> Lines;
  std::string Title;
};

// The facts for the texts from the definitions and the panel's facts, with
// the labels of the language in use.
ToolParameterFacts ToolParameterFactsOf(const Definitions& defs, const ToolPanelFacts& panel,
                                        std::span<const std::string> labels);

// The area beside figure that the parameter lines take (cleared before they
// are drawn), for a text column columnWidth pixels wide.
CanvasRect ToolParameterArea(const CanvasRect& figure, int32_t columnWidth);

// The lines of tool `tool` beside figure (lineHeight a text line's height).
ToolParameterTexts FormatToolParameters(const CanvasRect& figure, int32_t lineHeight, int32_t tool,
                                        const ToolRecord& record, const ToolShankRecord& shank,
                                        const ArborRecord& arbor, const ToolParameterFacts& facts);

// Clears the column's area and draws its lines in colour.
void DrawToolParameters(Canvas& canvas, const ToolParameterTexts& texts, Colour colour,
                        Colour background);

}  // namespace vestan
