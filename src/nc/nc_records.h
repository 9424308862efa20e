// The parts of an NC pass's state that the session also sets between passes:
// the working plane with its axes and the tool-length axis (chosen anew after
// a controller definition read), the queued ends of moves (dropped by a new
// machine), the subprogram levels (closed by a controller definition read)
// and the tool numbers (a tool table read sets them).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "definitions/controller_definition.h"
#include "platform/file_open.h"

namespace vestan {

struct NcPlaneState {
  // 17 XY, 18 ZX, 19 YZ; negative when the machine plane has a reversed axis.
  int32_t PlaneCode = 17;
  // First, second and normal axis of the plane (0 X, 1 Y, 2 Z).
  std::array<int32_t, 3> PlaneAxes{0, 1, 2};
  int32_t ToolLengthAxis = 2;

  friend bool operator==(const NcPlaneState&, const NcPlaneState&) = default;
};

// Maps the plane code (17, 18, anything else counts as 19) through the
// controller's plane codes to the machine plane and sets the plane's axes:
// the first mapping whose code is the plane or its negative gives the plane
// (17 with axes 0, 1, 2; 18 with 2, 0, 1; 19 with 1, 2, 0), signed as found.
inline void SelectPlaneAxes(const PlaneMapping& mapping, NcPlaneState& state) {
  const int32_t plane = state.PlaneCode == 17 || state.PlaneCode == 18 ? state.PlaneCode : 19;
  const auto sign = [plane](int32_t code) { return code == plane ? 1 : -1; };
  if (mapping.Codes[0] == plane || mapping.Codes[0] == -plane) {
    state.PlaneCode = 17 * sign(mapping.Codes[0]);
    state.PlaneAxes = {0, 1, 2};
  } else if (mapping.Codes[1] == plane || mapping.Codes[1] == -plane) {
    state.PlaneCode = 18 * sign(mapping.Codes[1]);
    state.PlaneAxes = {2, 0, 1};
  } else {
    state.PlaneCode = mapping.Codes[2] == plane ? 19 : -19;
    state.PlaneAxes = {1, 2, 0};
  }
}

// The tool-length axis by the length offset type: FANUC-B the plane's normal
// axis, the others the machine axis of program Z.
inline void SelectToolLengthAxis(const ControllerDefinition& controller, NcPlaneState& plane) {
  constexpr int32_t kFanucB = 1;
  plane.ToolLengthAxis = controller.LengthOffsetType == kFanucB ? plane.PlaneAxes[2]
                                                                : controller.Planes.ProgramAxes[2];
}

// The plane a controller definition starts with: its initial plane mapped
// onto the machine, with its tool-length axis.
inline NcPlaneState InitialPlaneState(const ControllerDefinition& controller) {
  NcPlaneState plane;
  plane.PlaneCode = controller.initialPlane;
  SelectPlaneAxes(controller.Planes, plane);
  SelectToolLengthAxis(controller, plane);
  return plane;
}

// One queued end of move: the axes it sets and their machine positions
// (X, Y, Z, rotary 1, rotary 2).
struct PendingMoveEnd {
  std::array<int32_t, 5> AxisGiven{};
  std::array<double, 5> Machine{};
};

// End-of-move entries the interpreter queues; while Count is above 0 the run
// takes them one by one (from ReadIndex) instead of reading a line.
struct PendingMoveEnds {
  int32_t Count = 0;
  int32_t ReadIndex = 0;
  std::vector<PendingMoveEnd> Entries;
};

inline constexpr int32_t kMaxSubprogramLevels = 4;

struct SubprogramLevel {
  // Non-zero: the level reads the program held in memory, not a file.
  int32_t InMemory = 0;
  FileStream Stream;  // the level's file; none for an in-memory level
  std::string Name;   // as called, whole
  // Lines read at this level; an in-memory level starts at its "O" line's
  // number.
  uint32_t LineCounter = 0;
  // In-memory levels: the program's entry in the loaded program's index and
  // the bytes consumed from its "O" line on.
  int32_t ProgramIndex = 0;
  uint32_t ByteOffset = 0;
  // Runs still to come, this one included: at its end a level above 1 is
  // read again from its start.
  int32_t Repeats = 1;
};

struct SubprogramStack {
  int32_t Depth = 0;  // 0: the main program
  std::array<SubprogramLevel, kMaxSubprogramLevels> Levels{};
  std::string Folder;     // of the NC program, with its separator
  std::string BuiltPath;  // folder + called name
};

// Every level closed and forgotten, the folder too.
inline void ClearSubprogramStack(SubprogramStack& stack) { stack = SubprogramStack{}; }

struct NcToolNumbers {
  int32_t CurrentToolNumber = 1;  // the tool in the spindle
  int32_t NextToolNumber = 1;     // the commanded tool
};

}  // namespace vestan
