// The tool-tip path of an NC program as a pass traced it, for the path
// lists to draw: per move its tool tips, whether it is a rapid and the pen
// of the tool that makes it. Traced where the program runs, drawn where the
// lists are built; the drawing chooses colours, dashes and what shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "definitions/definition_file.h"
#include "foundation/vector_math.h"

namespace vestan {

// One move drawn as a line strip: Tips[First] is where it starts, the rest
// one tip a step.
struct ToolPathMove {
  bool Rapid = false;
  int32_t Pen = 0;  // of the tool in the spindle while it runs
  size_t First = 0;
  size_t Count = 0;
};

struct ToolPath {
  // false: no pass was made (no program, or its module reads it for a run):
  // the list holds nothing.
  bool Traced = false;
  // Linear moves traced as one chord each (the second path).
  bool Chords = false;
  // The pen of the tool in the spindle when the path was traced: the list's
  // material under pen colouring.
  int32_t Pen = 0;
  std::vector<ToolPathMove> Moves;
  std::vector<Vec3> Tips;  // machine tool-tip positions, in program units
  // The NC program's last-write time when the pass began.
  std::optional<FileTime> ProgramTime;
  bool Aborted = false;  // the shell's stop ended it early
};

// The two paths the path lists show: the full one and the one of chords.
struct ToolPaths {
  ToolPath Full;
  ToolPath Chords;
};

}  // namespace vestan
