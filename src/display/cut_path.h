// The tool-tip path of the NC program drawn into the display list being
// compiled from a traced path (nc/tool_path.h): each move a line strip in
// its colour, rapids dashed or left out, construction points at the moves'
// starts; and the two path lists (31 the full path, 32 the path whose
// linear moves are single chords).
#pragma once

#include <cstdint>
#include <optional>

#include "definitions/color_settings.h"
#include "definitions/definition_file.h"
#include "definitions/display_list_table.h"
#include "definitions/settings.h"
#include "display/colour_materials.h"
#include "display/gl_calls.h"
#include "nc/tool_path.h"

namespace vestan {

// The rapid moves' dash pattern.
inline constexpr uint16_t kRapidStipple = 0xF0F0;
inline constexpr float kConstructionPointSize = 3.0f;

// How a path is drawn: the path colour mode and construction points of the
// settings, the pens' path flags, the materials, and the display scale
// (program units a model unit).
struct PathLook {
  const Settings& Options;
  const ColorSettings& Colours;
  const ColourMaterials& Materials;
  double Scale = 500.0;
};

// What one drawing drew.
struct CutPathResult {
  // The NC program's last-write time when the path was traced; the shell
  // reuses a drawn path only while the file still has it.
  std::optional<FileTime> ProgramTime;
  int64_t Vertices = 0;  // of the line strips
  int64_t Moves = 0;     // moves drawn
  bool Aborted = false;  // the shell's stop ended the tracing early
};

// Draws the path into the list being compiled. With hideRapid (Shift held)
// rapid moves are left out instead of dashed; under pen colouring a pen
// whose path flag is off hides its moves. Rapid moves switch line stipple
// on; the dash pattern (kRapidStipple) is the context's, which the list
// builders below set before compiling.
CutPathResult DrawCutPath(GlCalls& gl, const ToolPath& path, const PathLook& look,
                          int32_t hideRapid);

// List 31 from the full path, its material the single path colour (or,
// with pen colouring, the pen of the tool the path was traced with), or
// list 32 from the chords, in the second path colour; marked built in
// lists. The context's dash pattern is set first, outside the list.
CutPathResult BuildPathList(GlCalls& gl, const ToolPaths& paths, const PathLook& look,
                            bool second, int32_t hideRapid, FixedListState& lists);

}  // namespace vestan
