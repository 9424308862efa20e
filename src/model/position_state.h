// Five-axis positions and the machine position state: the program and
// machine positions, the tool tip and axis derived from them, the rotary
// sines and cosines, the current tool's lengths, and the copy saved for a
// later restore.
#pragma once

#include <array>
#include <cstdint>

#include "definitions/machine_definition.h"
#include "foundation/vector_math.h"

namespace vestan {

// X, Y, Z, rotary 1, rotary 2; the rotary values in degrees.
using AxisPosition = std::array<double, 5>;

// Works out the tool's frame from the kinematics, the rotary sines and the
// machine position (the machine folder's ComputeToolFrame).
using ToolFrameRule = Placement (*)(const MachineKinematics&, const std::array<double, 4>&,
                                    const AxisPosition&);

// What a position update leaves for the tool's frame: the frame is worked
// out only when a mesh tool's cut reads it, since nothing else does and it
// costs as much as the rest of an update. No rule: nothing is pending.
struct PendingToolFrame {
  ToolFrameRule Rule = nullptr;
  const MachineKinematics* Kinematics = nullptr;
  std::array<double, 4> SinCos{};
  AxisPosition Machine{};
};

// The position saved for a later restore, in the order it is copied.
struct SavedPositionState {
  // Tool of the saved position; -1 after a tool table read, so that a restore
  // never refers to a tool of the previous table.
  int32_t ToolNumber = -1;
  // The block it was kept at; -1 while nothing is kept.
  int32_t BlockNumber = -1;
  std::array<double, 5> ProgramPosition{};
  std::array<double, 5> MachinePosition{};
  std::array<double, 5> ActiveWorkOffset{};
  std::array<double, 3> ToolTip{};
  std::array<double, 3> ToolAxis{};
};

struct MachinePositionState {
  // Length of the current tool, used for length compensation
  // (ToolLengthValue).
  float ToolLength = 0.0f;
  // TOOL HOLDER OFFSET plus the tool's profile height; 0 while no tool is
  // defined (ReferenceToolLength).
  double ReferenceLength = 0.0;

  // Work coordinates: the machine position less the active work offset and
  // the tool-length effect.
  AxisPosition ProgramPosition{};
  // Machine coordinates of the spindle's reference point; the rotary values
  // as the machine turns them.
  AxisPosition MachinePosition{};
  // The tool tip in the machine frame, and the unit tool axis from the tip
  // toward the spindle.
  Vec3 ToolTip{};
  Vec3 ToolAxis{0.0, 0.0, 1.0};
  // Sine and cosine of machine rotary 1, then of rotary 2, each with its
  // axis's direction sign; refreshed by every position update.
  std::array<double, 4> RotarySinCos{0.0, 1.0, 0.0, 1.0};
  // Where the machine holds the tool at the machine position: tool
  // coordinates (the tool axis along +Z, z less the reference length) to
  // machine coordinates, through the rotary axes as they stand; refreshed
  // with the rotary sines. A mesh tool is cut where it places it. Read it
  // through CurrentToolFrame, which works out a pending one.
  mutable Placement ToolFrame{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  mutable PendingToolFrame PendingFrame;
  // The rotary angles of the last solution: the nearest-solution reference.
  std::array<double, 2> PreviousRotaryAngles{};
  // Rotary angles taken into the work coordinates when tool-tip control
  // starts on a table machine; 0 otherwise.
  std::array<double, 2> RotaryBaseAngles{};
  // Sine and cosine (with the axis signs) of the angles the work coordinates
  // turn with the table: the rotary work offsets, or at the start of
  // tool-tip control the program angles plus them.
  std::array<double, 4> TableRotationSinCos{0.0, 1.0, 0.0, 1.0};

  SavedPositionState Saved;
};

// The tool's frame as the last position update left it.
inline const Placement& CurrentToolFrame(const MachinePositionState& state) {
  PendingToolFrame& pending = state.PendingFrame;
  if (pending.Rule != nullptr) {
    state.ToolFrame = pending.Rule(*pending.Kinematics, pending.SinCos, pending.Machine);
    pending.Rule = nullptr;
  }
  return state.ToolFrame;
}

}  // namespace vestan
