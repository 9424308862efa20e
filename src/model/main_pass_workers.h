// The worker threads of a pose's main pass and what each keeps: its own
// run and length-check records and cut context, and the
// row ranges (tasks) a pass is split into with what each task removed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "model/cut_grid_context.h"
#include "platform/thread_pool.h"

namespace vestan {

struct MainPassWorkers {
  // threads counts the calling thread; records are the main cut's, whose
  // tool, settings and document the threads read.
  MainPassWorkers(int32_t threads, const CutRecords& records);

  // Each on cache lines of its own: a thread writes its records and its
  // tasks' as it cuts, and lines shared with another thread's would bounce
  // between the cores.
  struct alignas(64) Thread {
    RunState Run;
    ToolLengthChecks Lengths;
    std::unique_ptr<CutContext> Cut;
  };
  // A range of rows of one context, cut on one thread.
  struct alignas(64) Task {
    int Context = 0;
    int32_t FirstRow = 0, LastRow = -1;
    int64_t Lines = 0;  // the dexel lines it may visit
    double Ns = 0.0;    // how long it took
    std::vector<double> RowSums;  // each row's removed volume, in row order
    int32_t RemovedCount = 0;
    int64_t Visited = 0;
    bool Stamped = false;  // set the move's face flags, last to FaceFlags
    std::array<uint8_t, 2> FaceFlags{};
  };

  // A thread's share of a pass is cut into tasks (row ranges), each taking
  // this part of what is left of the share but at least the least part of
  // the share: about nine a share.
  static constexpr double kTaskPart = 0.3;
  static constexpr double kLeastTaskPart = 1.0 / 16;

  std::vector<Thread> Threads;
  std::vector<Task> Tasks;
  // What a dexel line of each context (X, Y, Z) took in the last passes,
  // nanoseconds; 0 before the first.
  std::array<double, 3> NsPerLine{};
  std::vector<int32_t> ShareStarts;  // scratch: each thread's first task, then the task count
  std::mutex ColumnEditLock;
  // Last, so that it goes first: its threads are joined before the records
  // they use.
  std::shared_ptr<ThreadPool> Pool;
};

}  // namespace vestan
