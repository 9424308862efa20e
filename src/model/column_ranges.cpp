/*
 * Splits a column count into consecutive ranges and calls work once per range, on the shared
 * thread pool when there is more than one range and the pool takes the run, else one after another
 * on the calling thread.
 */
#include "model/column_ranges.h"

#include <algorithm>
#include <memory>

#include "platform/thread_pool.h"

namespace vestan {

int32_t ColumnRangeCount(int64_t columns, int32_t threads) {
  if (columns <= 1) return 1;
  int64_t ranges = threads;
  if (threads <= 0)
    ranges = columns < kRangesMinColumns ? 1 : DefaultThreadCount("VESTAN_CUT_THREADS");
  return static_cast<int32_t>(std::clamp<int64_t>(ranges, 1, columns));
}

void ForColumnRanges(int64_t columns, int32_t threads,
                     const std::function<void(int32_t range, int64_t first, int64_t end)>& work) {
  if (columns <= 0) return;
  const int32_t ranges = ColumnRangeCount(columns, threads);
  const auto run = [&](int32_t range, int32_t) {
    // Integer bounds tile [0, columns) with no gaps: 10 columns in 3 ranges give [0,3), [3,6) and
    // [6,10).
    work(range, columns * range / ranges, columns * (range + 1) / ranges);
  };
  if (ranges > 1) {
    const std::shared_ptr<ThreadPool> pool = ThreadPool::Shared(ranges);
    // A pool busy with another owner's run leaves the ranges to this thread.
    if (pool->TryRun(ranges, run, ranges)) return;
  }
  for (int32_t range = 0; range < ranges; ++range) run(range, 0);
}

}  // namespace vestan
