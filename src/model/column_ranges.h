// Work over a model's columns split in consecutive ranges run on several
// threads: laying out, filling and copying a large model's arrays, so that
// their pages are first touched on every core.
#pragma once

#include <cstdint>
#include <functional>

namespace vestan {

// Fewer columns than this stay on the calling thread when the thread count
// is left to the machine: waking the workers would cost more than they save.
inline constexpr int64_t kRangesMinColumns = int64_t{1} << 16;

// Ranges work over columns columns is split in: threads when positive (at
// most one range a column), else the machine's processors capped by
// VESTAN_CUT_THREADS (so that a run told to cut on one thread uses one) for
// at least kRangesMinColumns columns, and 1 below.
int32_t ColumnRangeCount(int64_t columns, int32_t threads);

// Runs work(range, first, end) once for each of the ColumnRangeCount(columns,
// threads) consecutive ranges that cover [0, columns) in ascending order,
// each on a thread of its own where one is free (the calling thread among
// them), and returns when all have returned. A range's work touches only
// what its columns own.
void ForColumnRanges(int64_t columns, int32_t threads,
                     const std::function<void(int32_t range, int64_t first, int64_t end)>& work);

}  // namespace vestan
