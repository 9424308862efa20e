// The worker threads of a pose's main pass and what each keeps: its own
// run and length-check records, cut context and cutters; the plan of a pass
// on the threads and what each of its tasks removed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "model/cut_grid_context.h"
#include "model/pose_bands.h"
#include "platform/thread_pool.h"

namespace vestan {

struct MainPassWorkers {
  // threads counts the calling thread; records are the main cut's, whose
  // tool, settings and document the threads read.
  MainPassWorkers(int32_t threads, const CutRecords& records);
  ~MainPassWorkers();

  // A task is a group of this many rows of one context at a fixed place
  // of the grid (a row's index divided by it gives its group), fewer where
  // the range ends.
  static constexpr int32_t kRowsPerTask = 2;

  // Which rows a pass cuts on how many threads, and which task is which.
  struct Plan;
  // What a thread cuts one pass with: its views of the three contexts and
  // a cutter for each, made when the thread first cuts a row of it.
  struct Cutters;

  // What a thread's tasks of a pass gave besides their results, on one cache
  // line: the calling thread reads it after the pass.
  struct alignas(64) PassOutput {
    uint64_t Pass = 0;                      // the pass the thread took part in
    std::array<int32_t, 3> RemovedCount{};  // per context
    std::array<int64_t, 3> Visited{};
    double MaxCutHeight = 0.0;
    double TipWidth = 0.0;
    bool HeightHit = false;
    bool ChipWidthHit = false;
  };
  // Each on cache lines of its own: a thread writes its records as it cuts,
  // and lines shared with another thread's would bounce between the cores.
  struct alignas(64) Thread {
    RunState Run;
    ToolLengthChecks Lengths;
    std::unique_ptr<CutContext> Cut;
    std::unique_ptr<Cutters> PassCutters;
    PassOutput Output;
  };
  // What a task removed, by task number: a thread's share of the tasks lies
  // together.
  struct Result {
    std::array<double, kRowsPerTask> RowSums{};  // each row's removed volume
    bool Stamped = false;                        // set the move's face flags, last to FaceFlags
    std::array<uint8_t, 2> FaceFlags{};
  };

  // What the threads read of the current pass, written by the calling
  // thread before the pass: kept to one cache line, since each line the
  // calling thread writes for the others to read costs a move between cores.
  struct alignas(64) PassInput {
    uint64_t Pass = 0;                             // the pass's number
    CutContext* Cut = nullptr;                     // the calling thread's
    int32_t Used = 0;                              // threads
    std::array<int32_t, 3> FirstRow{}, LastRow{};  // of each context's range
    std::array<uint8_t, 2> FaceFlags{};            // the move's, as the pass starts
  };

  std::vector<Thread> Threads;
  PassInput Input;
  std::unique_ptr<Plan> PassPlan;  // the calling thread's
  // The bands of consecutive poses cut together (CutMainPassesInBands), and
  // their passes as prepared: kept from batch to batch with their room.
  struct BandBatch;
  // Frees a batch where its arrays are known (pose_bands.cpp).
  struct BandBatchFree {
    void operator()(BandBatch* batch) const;
  };
  std::unique_ptr<BandBatch, BandBatchFree> Batch;
  std::vector<PreparedMainPass> Prepared;
  std::vector<Result> Results;
  // Cuts task k of a pass on thread t. Made with the workers, once: the
  // threads read it through the pool at every task, and a function object
  // made for every pass would be one more line each pass moves between the
  // cores.
  const std::function<void(int32_t k, int32_t t)> CutTask;
  // On a cache line of its own, apart from the records above that every
  // task reads.
  alignas(64) std::mutex ColumnEditLock;
  // Last, so that it goes first: its threads are joined before the records
  // they use.
  std::shared_ptr<ThreadPool> Pool;
};

// The context's workers, made (or made again for another count) as needed;
// none when the context cuts on one thread.
MainPassWorkers* WorkersOf(CutContext& cut);

// The workers' thread t ready for work of the calling thread's context: its
// records as the context's, its own grids.
CutContext& ReadyThread(MainPassWorkers& workers, const CutContext& cut, int32_t t);

// Room for a long column per line the pass may visit, taken before the
// threads start: a column's growth then never moves the set's long columns
// under another thread's reading.
void ReserveLongColumns(DexelSet& set, int64_t lines);

}  // namespace vestan
