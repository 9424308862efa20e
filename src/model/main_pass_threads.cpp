#include "model/main_pass_threads.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "model/column_cut.h"
#include "model/general_cutter.h"
#include "model/main_pass_workers.h"

namespace vestan {

// --- The main pass on several threads ----------------------------------------
//
// Rows are independent: a line's cut edits only its own column, the row
// states start afresh on every row, and what rows share is either taken
// apart and merged in a fixed order (the removed volume's row sums, the move's
// face flags) or merged where the order cannot matter (counts, hit flags,
// highest values); the update-block flags are marked in the model by every
// thread at once (block_marking.h). So the result is the one-thread result
// bit for bit.
//
// The rows are taken in groups at fixed places of the grid (group g holds
// rows g * kRowsPerTask on), dealt out to the threads in turn by their place:
// from pose to pose a row that stays under the tool stays with its thread,
// whose core holds its columns, and each thread gets rows from all over the
// tool's shadow, so that the shares cost about the same. A thread done early
// helps with the others' shares. Which group is which task follows from the
// ranges and the thread count alone, so each thread finds its tasks itself:
// a cache line written on one core and read on another costs a fraction of
// a microsecond, a large part of a pose cut on eight threads. How the rows
// are grouped changes nothing in the result.

namespace {

// About how many dexel lines the pass visits in the context, from a few of
// its rows: enough to choose the thread count.
int64_t EstimateLines(const CutGridContext& grid, const PassReach& reach, int32_t v0, int32_t v1) {
  const int32_t u0 = std::max(grid.RangeU0, 0), u1 = std::min(grid.RangeU1, grid.LastU);
  if (u1 < u0 || v1 < v0) return 0;
  const std::optional<ReachTest> test = ReachTestOf(grid, reach);
  if (!test) return int64_t{u1 - u0 + 1} * (v1 - v0 + 1);
  constexpr int32_t kSamples = 16;
  const int32_t step = std::max(1, (v1 - v0 + kSamples) / kSamples);
  int64_t sum = 0;
  for (int32_t j = v0 + step / 2; j <= v1; j += step) {
    int32_t first = u0, last = u1;
    if (ReachableColumns(grid, *test, j, first, last)) sum += last - first + 1;
  }
  return sum * step;
}

}  // namespace

// Room for a long column per line the pass may visit, taken before the
// threads start: a column's growth then never moves the set's long columns
// under another thread's reading.
void ReserveLongColumns(DexelSet& set, int64_t lines) {
  lines = std::min<int64_t>(lines, static_cast<int64_t>(set.Counts.size()));
  const size_t needed = set.LongColumns.size() + static_cast<size_t>(lines);
  if (set.LongColumns.capacity() < needed)
    set.LongColumns.reserve(std::max(needed, 2 * set.LongColumns.capacity()));
}

// Which rows of each context a pass cuts, in which groups, on how many
// threads; each thread's share of the groups.
struct MainPassWorkers::Plan {
  int32_t Used = 0;
  std::array<int32_t, 3> FirstRow{}, LastRow{};
  std::array<int32_t, 3> FirstGroup{}, LastGroup{};  // none when last < first
  // Per share p: its first task, then per context its first group and
  // how many of that context's groups it has (groups step by Used).
  struct Share {
    int32_t FirstTask = 0;
    std::array<int32_t, 3> FirstGroup{}, Groups{};
  };
  std::vector<Share> Shares;
  std::vector<int32_t> Starts;  // each share's first task, then the task count

  void Make(int32_t used, const std::array<int32_t, 3>& firstRow,
            const std::array<int32_t, 3>& lastRow) {
    Used = used;
    FirstRow = firstRow;
    LastRow = lastRow;
    for (size_t c = 0; c < 3; ++c) {
      FirstGroup[c] = firstRow[c] / kRowsPerTask;
      LastGroup[c] = lastRow[c] < firstRow[c] ? FirstGroup[c] - 1 : lastRow[c] / kRowsPerTask;
    }
    Shares.resize(static_cast<size_t>(used));
    Starts.resize(static_cast<size_t>(used) + 1);
    int32_t task = 0;
    for (int32_t p = 0; p < used; ++p) {
      Share& share = Shares[static_cast<size_t>(p)];
      share.FirstTask = task;
      Starts[static_cast<size_t>(p)] = task;
      for (size_t c = 0; c < 3; ++c) {
        const int32_t g0 = FirstGroup[c], g1 = LastGroup[c];
        // The first group of the context that is the share's: g % used == p.
        const int32_t first = g0 + ((p - g0 % used) % used + used) % used;
        share.FirstGroup[c] = first;
        share.Groups[c] = first <= g1 ? (g1 - first) / used + 1 : 0;
        task += share.Groups[c];
      }
    }
    Starts[static_cast<size_t>(used)] = task;
  }
  int32_t Tasks() const { return Starts[static_cast<size_t>(Used)]; }
  // Task k's context and group.
  void Find(int32_t k, int32_t& context, int32_t& group) const {
    int32_t p = 0;
    while (Starts[static_cast<size_t>(p) + 1] <= k) ++p;
    const Share& share = Shares[static_cast<size_t>(p)];
    int32_t index = k - share.FirstTask;
    for (size_t c = 0; c < 3; ++c) {
      if (index < share.Groups[c]) {
        context = static_cast<int32_t>(c);
        group = share.FirstGroup[c] + index * Used;
        return;
      }
      index -= share.Groups[c];
    }
  }
  // The rows of group g of context c within the pass's range: first, last.
  std::pair<int32_t, int32_t> RowsOf(int32_t c, int32_t group) const {
    const int32_t first = group * kRowsPerTask;
    return {std::max(first, FirstRow[static_cast<size_t>(c)]),
            std::min(first + kRowsPerTask - 1, LastRow[static_cast<size_t>(c)])};
  }
  // The task of group g of context c.
  int32_t TaskOf(int32_t c, int32_t group) const {
    const Share& share = Shares[static_cast<size_t>(group % Used)];
    int32_t k = share.FirstTask;
    for (int32_t before = 0; before < c; ++before) k += share.Groups[static_cast<size_t>(before)];
    return k + (group - share.FirstGroup[static_cast<size_t>(c)]) / Used;
  }
};

struct MainPassWorkers::Cutters {
  CutGrids Grids;
  std::array<GeneralPassCutter, 3> Cut;
  Plan PassPlan;  // the thread's own copy
};

namespace {

// The thread takes the pass's records from the calling thread's when it
// cuts its first task of the pass, and works out the pass's plan itself:
// reading them shares their cache lines, while writing each thread's
// records on the calling thread would take every one of them from its
// core.
void PrepareThread(MainPassWorkers& workers, MainPassWorkers::Thread& thread) {
  const MainPassWorkers::PassInput& input = workers.Input;
  // Non-const: the thread's views of the grids edit the model's columns
  // of its rows.
  CutContext& cut = *input.Cut;
  const CutRecords& records = cut.Records;
  const RunState& run = records.Run();
  RunState& r = thread.Run;
  r.MotionMode = run.MotionMode;
  r.CuttingEnabled = run.CuttingEnabled;
  r.CycleFeedFlag = run.CycleFeedFlag;
  r.CutFaceAttributes = run.CutFaceAttributes;
  r.CutFaceFlags = input.FaceFlags;
  r.Hits.HeightHitFlag = 0;
  r.Hits.ChipWidthHitFlag = 0;
  thread.Lengths = records.Lengths();
  CutContext& local = *thread.Cut;
  local.Pose = cut.Pose;
  local.Reach = cut.Reach;
  local.PlainColumnScan = cut.PlainColumnScan;
  local.ColumnEditLock = &workers.ColumnEditLock;
  MainPassWorkers::Cutters& cutters = *thread.PassCutters;
  for (size_t c = 0; c < 3; ++c) {
    cutters.Cut[c].Stop();
    CutGridContext& grid = cutters.Grids[c];
    grid = cut.Grids[c];
    grid.MarkCache = {};
  }
  cutters.PassPlan.Make(input.Used, input.FirstRow, input.LastRow);
  thread.Output = {};
  thread.Output.Pass = input.Pass;
}

// Cuts task k of the current pass on thread t.
void CutPassTask(MainPassWorkers& workers, int32_t k, int32_t t) {
  MainPassWorkers::Thread& thread = workers.Threads[static_cast<size_t>(t)];
  if (thread.Output.Pass != workers.Input.Pass) PrepareThread(workers, thread);
  MainPassWorkers::Cutters& cutters = *thread.PassCutters;
  const MainPassWorkers::Plan& plan = cutters.PassPlan;
  int32_t context = 0, group = 0;
  plan.Find(k, context, group);
  const size_t c = static_cast<size_t>(context);
  CutGridContext& grid = cutters.Grids[c];
  if (!cutters.Cut[c].Started()) cutters.Cut[c].Start(*thread.Cut, grid);
  MainPassWorkers::Result& result = workers.Results[static_cast<size_t>(k)];
  // A row the visit skips stays -0, which added to any sum leaves it as it
  // is (+0 would turn a -0 sum into +0), as the one-thread visit adds
  // nothing for it.
  result.RowSums.fill(-0.0);
  std::tie(grid.RangeV0, grid.RangeV1) = plan.RowsOf(context, group);
  grid.RemovedVolume = 0.0;
  grid.RemovedCount = 0;
  grid.VisitedColumns = 0;
  grid.SumRowsInto(result.RowSums.data(), group * MainPassWorkers::kRowsPerTask);
  result.Stamped = cutters.Cut[c].Run();
  result.FaceFlags = thread.Run.CutFaceFlags;
  MainPassWorkers::PassOutput& output = thread.Output;
  output.RemovedCount[c] += grid.RemovedCount;
  output.Visited[c] += grid.VisitedColumns;
  output.MaxCutHeight = thread.Lengths.MaxCutHeight;
  output.TipWidth = thread.Lengths.TipWidth;
  output.HeightHit = thread.Run.Hits.HeightHitFlag != 0;
  output.ChipWidthHit = thread.Run.Hits.ChipWidthHitFlag != 0;
}

}  // namespace

// The context's workers, made (or made again for another count) as needed;
// none when the context cuts on one thread.
MainPassWorkers* WorkersOf(CutContext& cut) {
  const int32_t threads = CutThreads(cut);
  if (threads <= 1) return nullptr;
  if (!cut.Workers || cut.Workers->Pool->Threads() != threads)
    cut.Workers = std::make_unique<MainPassWorkers>(threads, cut.Records);
  return cut.Workers.get();
}

namespace {

bool CutMainPassOnThreads(CutContext& cut) {
  if (cut.Threads == 1) return false;
  const CurrentTool& tool = cut.Records.Tool;
  // The chip probe climbs from line to line.
  if (tool.Tool.Kind == kToolRadius && cut.Records.Checks.ChipWidthCheck == 1) return false;
  for (CutGridContext& grid : cut.Grids) RefreshCutGrid(grid);
  // The ranges' columns bound the lines: a small pass is known small before
  // its rows are looked at.
  std::array<int32_t, 3> firstRow{}, lastRow{};
  std::array<int64_t, 3> bound{};
  int64_t bounds = 0;
  for (size_t c = 0; c < 3; ++c) {
    const CutGridContext& grid = cut.Grids[c];
    firstRow[c] = std::max(grid.RangeV0, 0);
    lastRow[c] = std::min(grid.RangeV1, grid.LastV);
    if (grid.Set() == nullptr) lastRow[c] = firstRow[c] - 1;
    const int64_t u = std::min(grid.RangeU1, grid.LastU) - std::max(grid.RangeU0, 0) + 1;
    const int64_t v = lastRow[c] - firstRow[c] + 1;
    if (u > 0 && v > 0) bound[c] = u * v;
    // Rows without a column to visit are no task.
    if (bound[c] == 0) lastRow[c] = firstRow[c] - 1;
    bounds += bound[c];
  }
  if (bounds < cut.ParallelMinColumns) return false;
  int64_t estimate = 0;
  for (size_t c = 0; c < 3; ++c)
    if (bound[c] > 0) estimate += EstimateLines(cut.Grids[c], cut.Reach, firstRow[c], lastRow[c]);
  if (estimate == 0 || estimate < cut.ParallelMinColumns) return false;
  MainPassWorkers* const pool = WorkersOf(cut);
  if (pool == nullptr) return false;
  MainPassWorkers& workers = *pool;
  const int32_t threads = workers.Pool->Threads();
  // Each thread used gets at least kLinesPerThread lines: fewer gain less
  // than waking the thread costs. The cutters of a process share one pool,
  // so a gang head's tools do not keep two sets of workers spinning against
  // each other.
  const int32_t used =
      static_cast<int32_t>(std::clamp<int64_t>(estimate / CutContext::kLinesPerThread, 2, threads));
  for (size_t c = 0; c < 3; ++c)
    if (bound[c] > 0) ReserveLongColumns(*cut.Grids[c].Set(), bound[c]);

  MainPassWorkers::Plan& plan = *workers.PassPlan;
  plan.Make(used, firstRow, lastRow);
  const int32_t taskCount = plan.Tasks();
  if (workers.Results.size() < static_cast<size_t>(taskCount))
    workers.Results.resize(static_cast<size_t>(taskCount));

  MainPassWorkers::PassInput& input = workers.Input;
  ++input.Pass;
  input.Cut = &cut;
  input.Used = used;
  input.FirstRow = firstRow;
  input.LastRow = lastRow;
  input.FaceFlags = cut.Records.Run().CutFaceFlags;
  // While the last tasks finish, the calling thread asks for their results
  // and the threads' outputs, which it reads next, each from another core.
  const std::function<void()> askForResults = [&workers, taskCount] {
    const char* first = reinterpret_cast<const char*>(workers.Results.data());
    const char* end = reinterpret_cast<const char*>(workers.Results.data() + taskCount);
    for (const char* line = first; line < end; line += 64) __builtin_prefetch(line);
    for (const MainPassWorkers::Thread& thread : workers.Threads)
      __builtin_prefetch(&thread.Output);
  };
  // Another cutter has the shared pool (one on another run thread): this
  // pass's tasks are cut here, in order, as one thread would.
  if (!workers.Pool->TryRun(taskCount, workers.CutTask, used, plan.Starts.data(), &askForResults))
    for (int32_t k = 0; k < taskCount; ++k) CutPassTask(workers, k, 0);

  // The groups in the one-thread order, each group's rows in order: the
  // one-thread sums, and the last face flags one thread would have stamped.
  RunState& run = cut.Records.Run();
  constexpr int32_t kRows = MainPassWorkers::kRowsPerTask;
  for (int32_t c = 0; c < 3; ++c) {
    CutGridContext& grid = cut.Grids[static_cast<size_t>(c)];
    for (int32_t g = plan.FirstGroup[static_cast<size_t>(c)];
         g <= plan.LastGroup[static_cast<size_t>(c)]; ++g) {
      const MainPassWorkers::Result& result =
          workers.Results[static_cast<size_t>(plan.TaskOf(c, g))];
      const auto [from, to] = plan.RowsOf(c, g);
      for (int32_t j = from; j <= to; ++j)
        grid.RemovedVolume += result.RowSums[static_cast<size_t>(j - g * kRows)];
      if (result.Stamped) run.CutFaceFlags = result.FaceFlags;
    }
  }
  ToolLengthChecks& lengths = cut.Records.Lengths();
  for (const MainPassWorkers::Thread& thread : workers.Threads) {
    const MainPassWorkers::PassOutput& output = thread.Output;
    if (output.Pass != input.Pass) continue;  // took no task
    for (size_t c = 0; c < 3; ++c) {
      cut.Grids[c].RemovedCount += output.RemovedCount[c];
      cut.Grids[c].VisitedColumns += output.Visited[c];
    }
    if (output.HeightHit) run.Hits.HeightHitFlag = 1;
    if (output.ChipWidthHit) run.Hits.ChipWidthHitFlag = 1;
    lengths.MaxCutHeight = std::max(lengths.MaxCutHeight, output.MaxCutHeight);
    lengths.TipWidth = std::max(lengths.TipWidth, output.TipWidth);
  }
  return true;
}

}  // namespace

MainPassWorkers::MainPassWorkers(int32_t threads, const CutRecords& records)
    : Threads(static_cast<size_t>(std::max(threads, 1))),
      PassPlan(std::make_unique<Plan>()),
      CutTask([this](int32_t k, int32_t t) { CutPassTask(*this, k, t); }),
      Pool(ThreadPool::Shared(threads)) {
  for (Thread& thread : Threads) {
    thread.Cut = std::make_unique<CutContext>(
        CutRecords{records.Tool, thread.Lengths, records.Checks, thread.Run, records.Document,
                   records.Mesh, records.Position});
    thread.PassCutters = std::make_unique<Cutters>();
  }
}

MainPassWorkers::~MainPassWorkers() = default;

int32_t CutThreads(const CutContext& cut) {
  return cut.Threads > 0 ? cut.Threads
         : cut.Workers   ? cut.Workers->Pool->Threads()
                         : DefaultThreadCount("VESTAN_CUT_THREADS");
}

void ClipMainPassRanges(CutContext& cut) {
  // Up a tilted tool the range reaches far beyond the material.
  for (CutGridContext& grid : cut.Grids) ClipRangeToMaterial(grid, cut.Reach);
}

void CutMainPass(CutContext& cut) {
  ClipMainPassRanges(cut);
  if (!CutMainPassOnThreads(cut))
    for (CutGridContext& grid : cut.Grids) CutDexelGrid3(cut, grid);
}

// The workers' thread t ready for work of the calling thread's context: its
// records as the context's, its own grids.
CutContext& ReadyThread(MainPassWorkers& workers, const CutContext& cut, int32_t t) {
  MainPassWorkers::Thread& thread = workers.Threads[static_cast<size_t>(t)];
  const RunState& run = cut.Records.Run();
  RunState& r = thread.Run;
  r.MotionMode = run.MotionMode;
  r.CuttingEnabled = run.CuttingEnabled;
  r.CycleFeedFlag = run.CycleFeedFlag;
  r.CutFaceFlags = run.CutFaceFlags;
  r.CutFaceAttributes = run.CutFaceAttributes;
  r.Hits = {};
  thread.Lengths = cut.Records.Lengths();
  CutContext& local = *thread.Cut;
  local.PlainColumnScan = cut.PlainColumnScan;
  local.ColumnEditLock = &workers.ColumnEditLock;
  return local;
}

bool RunOnCutThreads(CutContext& cut, int32_t count,
                     const std::function<void(int32_t task, CutContext& local)>& work) {
  if (cut.Threads == 1) return false;
  MainPassWorkers* const pool = WorkersOf(cut);
  if (pool == nullptr) return false;
  MainPassWorkers& workers = *pool;
  // Which threads have their records from the context for this run.
  std::vector<uint8_t> ready(workers.Threads.size(), 0);
  const std::function<void(int32_t, int32_t)> task = [&](int32_t k, int32_t t) {
    uint8_t& mine = ready[static_cast<size_t>(t)];
    if (mine == 0) ReadyThread(workers, cut, t);
    mine = 1;
    work(k, *workers.Threads[static_cast<size_t>(t)].Cut);
  };
  // Another cutter has the shared pool: the tasks are run here, in order.
  if (!workers.Pool->TryRun(count, task))
    for (int32_t k = 0; k < count; ++k) task(k, 0);
  return true;
}

}  // namespace vestan
