// A pose's main pass on several threads: the general cutter on the X, the Y
// and the Z context with their rows spread over the context's threads, and
// other work run on those threads.
#pragma once

#include <cstdint>
#include <functional>

#include "model/cut_grid_context.h"

namespace vestan {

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

// Runs work(k, local) for every task k in [0, count) on the context's
// threads (the calling thread among them), local being the running
// thread's own context: its run and length records copies of the context's
// as the run starts, its grids its own. False, with nothing run, when the
// context cuts on one thread.
bool RunOnCutThreads(CutContext& cut, int32_t count,
                     const std::function<void(int32_t task, CutContext& local)>& work);

}  // namespace vestan
