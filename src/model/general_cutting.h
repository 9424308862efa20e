// Cutting the cutting part of the current tool, with the body that continues
// it and its neck step, out of one dexel direction at one pose: the tool's
// outline built from its cutter kind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "model/cut_grid_context.h"

namespace vestan {

// Cuts the current tool's outline at the pose (PosePoints 0-5, PoseAxis)
// from the columns of the context's range, for every cutter kind but the
// imported mesh. Per dexel line it unites up to five solids (tip shape,
// corner torus, taper cone, body, neck step) into at most two intervals and
// removes them, stamping the faces and feeding the height and chip-width
// checks. A RADIUS tool under CHIP-W CHECK OUTPUT raises CentreHeight with
// its chip probe, which changes no column. Always returns 0.
int32_t CutDexelGrid3(CutContext& cut, CutGridContext& grid);
// CutDexelGrid3 on the X, the Y and the Z context, their rows spread over
// the context's threads when the pass is large enough; the result is the
// one-thread result bit for bit.
void CutMainPass(CutContext& cut);

// Threads the context's main passes are cut on: its own count, or the
// machine's processors (capped by VESTAN_CUT_THREADS).
int32_t CutThreads(const CutContext& cut);

// Narrows the contexts' ranges to the material the pass could reach, as
// CutMainPass does before it cuts.
void ClipMainPassRanges(CutContext& cut);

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

// Runs work(k, local) for every task k in [0, count) on the context's
// threads (the calling thread among them), local being the running
// thread's own context: its run and length records copies of the context's
// as the run starts, its grids its own. False, with nothing run, when the
// context cuts on one thread.
bool RunOnCutThreads(CutContext& cut, int32_t count,
                     const std::function<void(int32_t task, CutContext& local)>& work);

// Room for the prepared passes of poses cut together, kept with the
// context's threads from batch to batch; none when it has no threads.
std::vector<PreparedMainPass>* PreparedPassRoom(CutContext& cut);

// Where the solids of the current tool's outline lie at the pose (for the
// cutters to skip dexel lines beyond): a distance from the axis none
// reaches, and an axis parameter from the tip none lies below. Unknown when
// the outline has no such bound (the chip probe of a RADIUS tool grows) or
// has lengths below 0.
PassReach GeneralCutReach(const CutContext& cut);

}  // namespace vestan
