// Consecutive poses' main passes cut together on the context's threads, in
// bands of rows that each take the passes reaching them in order.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model/cut_grid_context.h"

namespace vestan {

// One pose's main pass as CutMainPass would cut it, set up on the calling
// thread: the pose, its reach and each context's range and points.
struct PreparedMainPass {
  struct Grid {
    int32_t U0 = 0, U1 = -1, V0 = 0, V1 = -1;
    std::array<Vec3, 6> Points{};
    Vec3 Axis{};
  };
  ToolPose Pose;
  PassReach Reach;
  std::array<Grid, 3> Grids;  // X, Y, Z
  // What the faces it cuts carry (the run's at its step).
  std::array<uint8_t, 2> FaceFlags{};
  std::array<int32_t, 2> FaceAttributes{};

  // Taken from the context after its pass was set up and clipped.
  static PreparedMainPass Of(const CutContext& cut);
};

// What one prepared pass left in the contexts, as CutMainPass leaves it:
// each context's sums, and the move's face flags when the pass stamped any.
struct MainPassSums {
  std::array<double, 3> Volume{};
  std::array<int32_t, 3> Count{};
  bool Stamped = false;
  std::array<uint8_t, 2> FaceFlags{};
};

// Cuts the prepared passes of consecutive poses on the context's threads:
// each context's rows in fixed bands, a band on one thread at a time taking
// the passes that reach it in their order, so that every column sees the
// poses in order. Each pass starts from its own face flags and attributes.
// The sums are those of the passes cut one after another, bit for bit.
// False, with nothing cut, when the context has no threads to spare or the
// passes may visit fewer lines than ParallelMinColumns.
bool CutMainPassesInBands(CutContext& cut, std::span<const PreparedMainPass> passes,
                          std::span<MainPassSums> sums);

// Room for the prepared passes of poses cut together, kept with the
// context's threads from batch to batch; none when it has no threads.
std::vector<PreparedMainPass>* PreparedPassRoom(CutContext& cut);

// Gives back that room and the bands' arrays: after a run, so that what
// follows it (a model written out) does not carry them.
void ReleasePassRoom(CutContext& cut);

}  // namespace vestan
