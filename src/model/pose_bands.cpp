#include "model/pose_bands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "model/general_cutter.h"
#include "model/main_pass_threads.h"
#include "model/main_pass_workers.h"

namespace vestan {

// --- Consecutive poses in row bands -----------------------------------------
//
// A column is cut by the poses in their order as long as one thread at a
// time cuts its row, pose after pose: each band of rows is one task, which
// takes every pass that reaches the band in order. What the passes add up
// is kept per pass and row (the removed volumes) or per pass and band (the
// counts and the stamped face flags) and merged afterwards in the one-thread
// order. All bands of a context mark the update blocks with one serial.

// A batch's bands, kept with the workers: their arrays keep their room from
// batch to batch.
struct MainPassWorkers::BandBatch {
  // What one band of one context gave for one pass.
  struct PassOutput {
    int32_t Count = 0;
    bool Stamped = false;
    std::array<uint8_t, 2> FaceFlags{};
    int64_t Visited = 0;
  };
  std::span<const PreparedMainPass> Passes;
  // Per context and pass (c * passes + p), its range of lines (none: V1 <
  // V0), kept apart from the large passes: every step of the plan reads it.
  struct Range {
    int32_t U0 = 0, U1 = -1, V0 = 0, V1 = -1;
  };
  std::vector<Range> Ranges;
  int32_t Bands = 0;  // at most, per context
  // Per context, the first row of each band, then one past the last.
  std::array<std::vector<int32_t>, 3> BandRows;
  // Per pass and context, where its rows' sums start; each band writes the
  // sums of its rows.
  std::vector<size_t> RowSumStart;
  std::vector<double> RowSums;
  // Per context and pass (c * passes + p), the first and the last band its
  // rows reach, and where the outputs of those bands start (one per band,
  // in order).
  std::vector<std::array<int32_t, 2>> BandSpans;
  std::vector<size_t> OutputStart;
  std::vector<PassOutput> Outputs;
  // Per context and band (c * Bands + b), how many passes reach it (its
  // task finds them by their spans, in order).
  std::vector<int32_t> BandPassCounts;
  // The tasks, each a context's band (c * Bands + b), dealt out to the
  // threads: thread p's share is [ShareStarts[p], ShareStarts[p + 1]),
  // heaviest first.
  std::vector<int32_t> Tasks;
  std::vector<int32_t> ShareStarts;
  // Per context and band, about what cutting it costs; and per thread,
  // what it was given (PlanBandTasks).
  std::vector<int64_t> TaskCosts;
  std::vector<int64_t> Loads;
  std::vector<int32_t> ShareOf, Dealt;
  std::vector<size_t> Fill;
  // Row weights of SplitBands; each row's band (PlaceBandPasses).
  std::vector<int64_t> Weights;
  std::vector<int32_t> BandOfRow, Differences;
  // Per merge task, the lines its passes visited in each context.
  std::vector<std::array<int64_t, 3>> Visited;
  // Per task, what cutting it took: nanoseconds and lines visited.
  std::vector<int64_t> TaskNs, TaskLines;
  // Per context, about how long a line takes to cut, from the batches
  // before (0: not known yet): a line of a set whose columns hold many
  // pairs costs several of another's, and a band of such lines is split
  // finer. Only the bands' sizes and their dealing follow it, never what is
  // cut.
  std::array<double, 3> LineNs{};

  size_t Index(size_t c, size_t p) const { return c * Passes.size() + p; }
  // The weight of a line of context c, in lines of the cheapest context
  // (1 until every context that has lines has been timed).
  double LineWeight(size_t c) const {
    double least = 0.0;
    for (const double ns : LineNs)
      if (ns > 0.0 && (least == 0.0 || ns < least)) least = ns;
    return least > 0.0 && LineNs[c] > 0.0 ? std::clamp(LineNs[c] / least, 1.0, 64.0) : 1.0;
  }
};

void MainPassWorkers::BandBatchFree::operator()(BandBatch* batch) const { delete batch; }

PreparedMainPass PreparedMainPass::Of(const CutContext& cut) {
  PreparedMainPass pass;
  pass.Pose = cut.Pose;
  pass.Reach = cut.Reach;
  for (size_t c = 0; c < 3; ++c) {
    const CutGridContext& grid = cut.Grids[c];
    Grid& g = pass.Grids[c];
    g.U0 = std::max(grid.RangeU0, 0);
    g.U1 = std::min(grid.RangeU1, grid.LastU);
    g.V0 = std::max(grid.RangeV0, 0);
    g.V1 = std::min(grid.RangeV1, grid.LastV);
    // No column to visit: no row either.
    if (grid.Set() == nullptr || g.U1 < g.U0) g.V1 = g.V0 - 1;
    g.Points = grid.PosePoints;
    g.Axis = grid.PoseAxis;
  }
  return pass;
}

namespace {

using BandBatch = MainPassWorkers::BandBatch;
using BandPassOutput = BandBatch::PassOutput;

constexpr int32_t kMinBandRows = 2;
// A few bands per thread at most: a thread done early takes another's.
constexpr int32_t kBandsPerThread = 4;
// A cutter set up for a pass's rows in a band costs about what this many
// lines do.
constexpr int64_t kCutterSetUpLines = 16;
// The lines a pass should have in a band for its set-up to be worth it.
constexpr int64_t kBandPassLines = 4 * kCutterSetUpLines;
// About how many bands of the batch's lines each thread should have at
// least: fewer, and the last band holds up the others.
constexpr int64_t kBandsPerShare = 2;

// Band rows of each context with about the same number of lines in each, the
// lines counted over all passes.
void SplitBands(BandBatch& batch, int32_t threads) {
  const size_t passes = batch.Passes.size();
  const size_t bands = static_cast<size_t>(batch.Bands);
  // Each band's lines, to which PlaceBandPasses adds its cutters' set-ups.
  std::vector<int64_t>& cost = batch.TaskCosts;
  cost.assign(3 * bands, 0);
  // Each context's lines and rows, over all passes.
  std::array<int64_t, 3> contextLines{}, rowPasses{};
  for (size_t c = 0; c < 3; ++c)
    for (size_t p = 0; p < passes; ++p) {
      const BandBatch::Range& g = batch.Ranges[c * passes + p];
      if (g.V1 < g.V0) continue;
      rowPasses[c] += int64_t{g.V1} - g.V0 + 1;
      contextLines[c] += (int64_t{g.V1} - g.V0 + 1) * (int64_t{g.U1} - g.U0 + 1);
    }
  // Lines weighed by what a line of their context costs.
  std::array<double, 3> weight{};
  double weighed = 0.0;
  for (size_t c = 0; c < 3; ++c) {
    weight[c] = batch.LineWeight(c);
    weighed += weight[c] * static_cast<double>(contextLines[c]);
  }
  const double largest =
      std::max(1.0, weighed / static_cast<double>(kBandsPerShare * std::max<int64_t>(threads, 1)));
  for (size_t c = 0; c < 3; ++c) {
    const std::span<const BandBatch::Range> ranges(batch.Ranges.data() + c * passes, passes);
    int32_t low = std::numeric_limits<int32_t>::max(), high = -1;
    for (const BandBatch::Range& g : ranges) {
      if (g.V1 < g.V0) continue;
      low = std::min(low, g.V0);
      high = std::max(high, g.V1);
    }
    std::vector<int32_t>& rows = batch.BandRows[c];
    // No rows: one empty band.
    rows.assign(2, 0);
    if (high < low) continue;
    // Lines per row: differences, then running sums.
    const double weighs = weight[c];
    std::vector<int64_t>& rowLines = batch.Weights;
    rowLines.assign(static_cast<size_t>(high - low) + 2, 0);
    for (const BandBatch::Range& g : ranges) {
      if (g.V1 < g.V0) continue;
      const int64_t lines = int64_t{g.U1} - g.U0 + 1;
      rowLines[static_cast<size_t>(g.V0 - low)] += lines;
      rowLines[static_cast<size_t>(g.V1 - low) + 1] -= lines;
    }
    int64_t total = 0, running = 0;
    for (int64_t& w : rowLines) {
      running += w;
      w = running;
      total += running;
    }
    // Every pass that reaches a band is a cutter set up for it: a band holds
    // at least kMinBandRows rows, and enough rows that a pass has about
    // kBandPassLines lines in it (a small tool's pass has a few lines a row,
    // and would be cut mostly in set-ups), unless the band would then hold
    // more than its share of the batch's lines.
    const int64_t rowCount = high - low + 1;
    const double lines = std::max(1.0, weighs * static_cast<double>(total));
    const int64_t bandRows = std::max<int64_t>(
        kMinBandRows,
        static_cast<int64_t>(std::ceil(static_cast<double>(kBandPassLines * rowPasses[c]) / lines)));
    const int64_t split = std::max(
        rowCount / bandRows,
        static_cast<int64_t>(std::min(std::ceil(weighs * static_cast<double>(total) / largest),
                                      static_cast<double>(rowCount))));
    const int32_t count = static_cast<int32_t>(
        std::clamp<int64_t>(std::min(split, rowCount / kMinBandRows), 1, batch.Bands));
    // Each band its own task: a context's bands need not fill the threads,
    // the others' tasks go with them (a band that holds a row heavier than
    // its share may stay empty).
    rows.assign(static_cast<size_t>(count) + 1, high + 1);
    rows[0] = low;
    int32_t part = 1;
    int64_t sum = 0;
    for (int32_t j = low; j <= high && part < count; ++j) {
      sum += rowLines[static_cast<size_t>(j - low)];
      while (part < count && sum * count >= total * part) rows[static_cast<size_t>(part++)] = j + 1;
    }
    for (size_t band = 0; band < static_cast<size_t>(count); ++band) {
      int64_t lines = 0;
      for (int32_t j = rows[band]; j < rows[band + 1]; ++j)
        lines += rowLines[static_cast<size_t>(j - low)];
      cost[c * bands + band] = static_cast<int64_t>(weighs * static_cast<double>(lines));
    }
  }
}

// Where each pass's rows lie among the bands and where its outputs go; how
// many passes reach each band, and about what cutting them costs.
void PlaceBandPasses(BandBatch& batch) {
  const size_t passes = batch.Passes.size();
  const size_t bands = static_cast<size_t>(batch.Bands);
  batch.BandSpans.resize(passes * 3);
  batch.OutputStart.resize(passes * 3);
  batch.RowSumStart.resize(passes * 3);
  // Each band's passes counted as the differences of the counts first (one
  // step a pass), the contexts' bands one after another.
  std::vector<int32_t>& difference = batch.Differences;
  difference.assign(3 * bands + 1, 0);
  size_t outputs = 0, rows = 0;
  for (size_t c = 0; c < 3; ++c) {
    const std::vector<int32_t>& bandRows = batch.BandRows[c];
    // Each row's band (the passes' rows lie within the bands'); an empty
    // band holds no row.
    const int32_t low = bandRows.front();
    std::vector<int32_t>& bandOf = batch.BandOfRow;
    bandOf.resize(static_cast<size_t>(bandRows.back() - low));
    for (size_t band = 0; band + 1 < bandRows.size(); ++band)
      std::fill(bandOf.begin() + (bandRows[band] - low),
                bandOf.begin() + (bandRows[band + 1] - low), static_cast<int32_t>(band));
    for (size_t p = 0; p < passes; ++p) {
      const BandBatch::Range& g = batch.Ranges[batch.Index(c, p)];
      const size_t index = batch.Index(c, p);
      batch.OutputStart[index] = outputs;
      batch.RowSumStart[index] = rows;
      if (g.V1 < g.V0) {
        batch.BandSpans[index] = {0, -1};
        continue;
      }
      const std::array<int32_t, 2> span{bandOf[static_cast<size_t>(g.V0 - low)],
                                        bandOf[static_cast<size_t>(g.V1 - low)]};
      batch.BandSpans[index] = span;
      outputs += static_cast<size_t>(span[1] - span[0]) + 1;
      rows += static_cast<size_t>(g.V1 - g.V0) + 1;
      ++difference[c * bands + static_cast<size_t>(span[0])];
      --difference[c * bands + static_cast<size_t>(span[1]) + 1];
    }
  }
  // The differences summed give each band's count; an empty band has no
  // pass.
  std::vector<int32_t>& count = batch.BandPassCounts;
  count.assign(3 * bands, 0);
  std::vector<int64_t>& cost = batch.TaskCosts;
  int32_t running = 0;
  for (size_t c = 0; c < 3; ++c)
    for (size_t band = 0; band < bands; ++band) {
      const size_t k = c * bands + band;
      running += difference[k];
      const std::vector<int32_t>& bandRows = batch.BandRows[c];
      const bool empty = band + 1 >= bandRows.size() || bandRows[band + 1] <= bandRows[band];
      count[k] = empty ? 0 : running;
      cost[k] += kCutterSetUpLines * int64_t{count[k]};
    }
  // Written whole by the bands that hold rows, the only ones merged, each
  // pass's where its starts say: the arrays only grow (their elements need
  // no clearing from batch to batch).
  if (batch.Outputs.size() < outputs) batch.Outputs.resize(outputs);
  if (batch.RowSums.size() < rows) batch.RowSums.resize(rows);
}

// The bands with passes as tasks, dealt out to the threads by their costs:
// the heaviest first, each to the thread given the least so far. A thread
// takes its share's tasks in order, the heaviest first, and the light ones
// last fill the gaps while the others finish.
void PlanBandTasks(BandBatch& batch, int32_t threads) {
  const std::vector<int64_t>& cost = batch.TaskCosts;
  std::vector<int32_t>& tasks = batch.Tasks;
  tasks.clear();
  for (size_t task = 0; task < cost.size(); ++task)
    if (batch.BandPassCounts[task] > 0) tasks.push_back(static_cast<int32_t>(task));
  std::stable_sort(tasks.begin(), tasks.end(), [&](int32_t a, int32_t b) {
    return cost[static_cast<size_t>(a)] > cost[static_cast<size_t>(b)];
  });
  const size_t parts = static_cast<size_t>(std::max(threads, 1));
  std::vector<int64_t>& load = batch.Loads;
  load.assign(parts, 0);
  std::vector<int32_t>& shareOf = batch.ShareOf;
  shareOf.resize(tasks.size());
  std::vector<int32_t>& starts = batch.ShareStarts;
  starts.assign(parts + 1, 0);
  for (size_t k = 0; k < tasks.size(); ++k) {
    const size_t p = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    load[p] += cost[static_cast<size_t>(tasks[k])];
    shareOf[k] = static_cast<int32_t>(p);
    ++starts[p + 1];
  }
  for (size_t p = 1; p <= parts; ++p) starts[p] += starts[p - 1];
  // Grouped by share, each share's tasks in the order they were dealt.
  std::vector<int32_t>& dealt = batch.Dealt;
  dealt.resize(tasks.size());
  std::vector<size_t>& next = batch.Fill;
  next.assign(starts.begin(), starts.end() - 1);
  for (size_t k = 0; k < tasks.size(); ++k)
    dealt[next[static_cast<size_t>(shareOf[k])]++] = tasks[k];
  tasks.swap(dealt);
}

// Cuts task k (a context's band) on thread t: the passes that reach it, in
// order.
void CutBand(MainPassWorkers& workers, CutContext& cut, BandBatch& batch, int32_t k, int32_t t) {
  const size_t task = static_cast<size_t>(batch.Tasks[static_cast<size_t>(k)]);
  const size_t c = task / static_cast<size_t>(batch.Bands);
  const int32_t b = static_cast<int32_t>(task % static_cast<size_t>(batch.Bands));
  CutContext& local = ReadyThread(workers, cut, t);
  RunState& r = workers.Threads[static_cast<size_t>(t)].Run;
  const int32_t b0 = batch.BandRows[c][static_cast<size_t>(b)];
  const int32_t b1 = batch.BandRows[c][static_cast<size_t>(b) + 1] - 1;
  // The calling thread's view, with the batch's serial.
  CutGridContext grid = cut.Grids[c];
  grid.MarkCache = {};
  const std::array<int32_t, 2>* const spans = batch.BandSpans.data() + batch.Index(c, 0);
  const auto started = std::chrono::steady_clock::now();
  int64_t visited = 0;
  // The passes that reach the band, in order: found by their spans on the
  // threads, which costs a task far less than it cuts.
  for (size_t p = 0; p < batch.Passes.size(); ++p) {
    if (b < spans[p][0] || b > spans[p][1]) continue;
    const PreparedMainPass& pass = batch.Passes[p];
    const PreparedMainPass::Grid& g = pass.Grids[c];
    const size_t index = batch.Index(c, p);
    BandPassOutput& out =
        batch.Outputs[batch.OutputStart[index] + static_cast<size_t>(b - spans[p][0])];
    const int32_t v0 = std::max(g.V0, b0), v1 = std::min(g.V1, b1);
    if (v1 < v0) {
      out = BandPassOutput{};
      continue;
    }
    // A row the visit skips stays -0, which added to any sum leaves it as
    // it is.
    double* const rowSums = batch.RowSums.data() + batch.RowSumStart[index];
    std::fill(rowSums + (v0 - g.V0), rowSums + (v1 - g.V0) + 1, -0.0);
    local.Pose = pass.Pose;
    local.Reach = pass.Reach;
    grid.RangeU0 = g.U0;
    grid.RangeU1 = g.U1;
    grid.RangeV0 = v0;
    grid.RangeV1 = v1;
    grid.PosePoints = g.Points;
    grid.PoseAxis = g.Axis;
    grid.RemovedVolume = 0.0;
    grid.RemovedCount = 0;
    grid.VisitedColumns = 0;
    grid.SumRowsInto(rowSums, g.V0);
    r.CutFaceFlags = pass.FaceFlags;
    r.CutFaceAttributes = pass.FaceAttributes;
    out.Stamped = CutGeneralRange(local, grid);
    out.Count = grid.RemovedCount;
    out.FaceFlags = r.CutFaceFlags;
    out.Visited = grid.VisitedColumns;
    visited += grid.VisitedColumns;
  }
  batch.TaskNs[static_cast<size_t>(k)] =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                           started)
          .count();
  batch.TaskLines[static_cast<size_t>(k)] = visited;
}

// Each context's time per line from the tasks just cut, folded into what the
// batches before found.
void LearnLineCosts(BandBatch& batch) {
  std::array<int64_t, 3> ns{}, lines{};
  for (size_t k = 0; k < batch.Tasks.size(); ++k) {
    const size_t c = static_cast<size_t>(batch.Tasks[k]) / static_cast<size_t>(batch.Bands);
    ns[c] += batch.TaskNs[k];
    lines[c] += batch.TaskLines[k];
  }
  for (size_t c = 0; c < 3; ++c) {
    // A few lines tell little.
    if (lines[c] < 1000) continue;
    const double now = static_cast<double>(ns[c]) / static_cast<double>(lines[c]);
    batch.LineNs[c] = batch.LineNs[c] > 0.0 ? 0.75 * batch.LineNs[c] + 0.25 * now : now;
  }
}

// Passes merged per task.
constexpr size_t kPassesPerMerge = 64;

// The sums of passes [first, last): each pass's rows in order, its contexts
// X, Y, Z, each context's bands in order, as one thread sums and stamps
// them; the lines they visited into visited.
void MergeBandPasses(const BandBatch& batch, std::span<MainPassSums> sums, size_t first,
                     size_t last, std::array<int64_t, 3>& visited) {
  visited = {};
  for (size_t p = first; p < last; ++p) {
    MainPassSums& s = sums[p];
    s = MainPassSums{};
    for (size_t c = 0; c < 3; ++c) {
      const size_t index = batch.Index(c, p);
      const BandBatch::Range& g = batch.Ranges[index];
      double volume = 0.0;
      const double* row = batch.RowSums.data() + batch.RowSumStart[index];
      for (int32_t j = g.V0; j <= g.V1; ++j) volume += row[j - g.V0];
      s.Volume[c] = volume;
      // The bands beyond the pass's rows gave it nothing.
      const std::array<int32_t, 2>& span = batch.BandSpans[index];
      const std::vector<int32_t>& bandRows = batch.BandRows[c];
      const BandPassOutput* out = batch.Outputs.data() + batch.OutputStart[index];
      for (int32_t b = span[0]; b <= span[1]; ++b, ++out) {
        // An empty band among the pass's wrote nothing.
        if (bandRows[static_cast<size_t>(b) + 1] <= bandRows[static_cast<size_t>(b)]) continue;
        s.Count[c] += out->Count;
        visited[c] += out->Visited;
        if (out->Stamped) {
          s.Stamped = true;
          s.FaceFlags = out->FaceFlags;
        }
      }
    }
  }
}

// The rows a pass reaches in the three contexts: the batch keeps a sum for
// each.
int64_t PassRows(const PreparedMainPass& pass) {
  int64_t rows = 0;
  for (const PreparedMainPass::Grid& g : pass.Grids)
    if (g.V1 >= g.V0) rows += int64_t{g.V1} - g.V0 + 1;
  return rows;
}

// The rows of a batch's passes at most (8 MB of row sums): a large tool at a
// fine pitch reaches thousands of rows a pass.
constexpr int64_t kBatchRowsAtMost = int64_t{1} << 20;

// Cuts the passes as one batch of bands.
void CutBandBatch(CutContext& cut, MainPassWorkers& workers,
                  std::span<const PreparedMainPass> passes, std::span<MainPassSums> sums) {
  BandBatch& batch = *workers.Batch;
  // The passes' ranges, taken out once.
  batch.Ranges.resize(passes.size() * 3);
  std::array<int64_t, 3> lines{};
  std::array<int32_t, 3> lowU{}, highU{};
  lowU.fill(std::numeric_limits<int32_t>::max());
  highU.fill(-1);
  for (size_t p = 0; p < passes.size(); ++p)
    for (size_t c = 0; c < 3; ++c) {
      const PreparedMainPass::Grid& g = passes[p].Grids[c];
      batch.Ranges[c * passes.size() + p] = {g.U0, g.U1, g.V0, g.V1};
      if (g.V1 < g.V0) continue;
      lines[c] += (int64_t{g.U1} - g.U0 + 1) * (int64_t{g.V1} - g.V0 + 1);
      lowU[c] = std::min(lowU[c], g.U0);
      highU[c] = std::max(highU[c], g.U1);
    }
  const int32_t threads = workers.Pool->Threads();
  // Each context marks with one serial of the batch; the threads copy it.
  for (CutGridContext& grid : cut.Grids) RefreshCutGrid(grid);

  batch.Passes = passes;
  batch.Bands = kBandsPerThread * threads;
  SplitBands(batch, threads);
  PlaceBandPasses(batch);
  PlanBandTasks(batch, threads);
  for (size_t c = 0; c < 3; ++c) {
    CutGridContext& grid = cut.Grids[c];
    const std::vector<int32_t>& bands = batch.BandRows[c];
    if (grid.Set() == nullptr || lines[c] == 0) continue;
    // A column becomes long once at most: the batch's columns bound it.
    const int64_t area = (int64_t{highU[c]} - lowU[c] + 1) * (bands.back() - bands.front());
    ReserveLongColumns(*grid.Set(), std::min(lines[c], area));
  }

  const std::function<void(int32_t, int32_t)> task = [&](int32_t k, int32_t t) {
    CutBand(workers, cut, batch, k, t);
  };
  const int32_t tasks = static_cast<int32_t>(batch.Tasks.size());
  batch.TaskNs.assign(batch.Tasks.size(), 0);
  batch.TaskLines.assign(batch.Tasks.size(), 0);
  // Another cutter has the shared pool: the bands are cut here, in order.
  if (!workers.Pool->TryRun(tasks, task, threads, batch.ShareStarts.data()))
    for (int32_t k = 0; k < tasks; ++k) CutBand(workers, cut, batch, k, 0);
  LearnLineCosts(batch);

  // Each pass's sums on their own: the passes are merged on the threads.
  const size_t merges = (passes.size() + kPassesPerMerge - 1) / kPassesPerMerge;
  batch.Visited.resize(merges);
  const std::function<void(int32_t, int32_t)> merge = [&](int32_t k, int32_t) {
    const size_t first = static_cast<size_t>(k) * kPassesPerMerge;
    MergeBandPasses(batch, sums, first, std::min(passes.size(), first + kPassesPerMerge),
                    batch.Visited[static_cast<size_t>(k)]);
  };
  if (!workers.Pool->TryRun(static_cast<int32_t>(merges), merge, threads))
    for (size_t k = 0; k < merges; ++k) merge(static_cast<int32_t>(k), 0);
  for (const std::array<int64_t, 3>& visited : batch.Visited)
    for (size_t c = 0; c < 3; ++c) cut.Grids[c].VisitedColumns += visited[c];
  batch.Passes = {};
}

}  // namespace

bool CutMainPassesInBands(CutContext& cut, std::span<const PreparedMainPass> passes,
                          std::span<MainPassSums> sums) {
  if (cut.Threads == 1) return false;
  MainPassWorkers* const pool = WorkersOf(cut);
  if (pool == nullptr) return false;
  MainPassWorkers& workers = *pool;
  // The ranges' columns bound the lines: passes that may visit few stay on
  // the calling thread, where waking the workers would cost more than they
  // save.
  int64_t bound = 0;
  for (const PreparedMainPass& pass : passes)
    for (const PreparedMainPass::Grid& g : pass.Grids)
      if (g.V1 >= g.V0) bound += (int64_t{g.U1} - g.U0 + 1) * (int64_t{g.V1} - g.V0 + 1);
  if (bound < cut.ParallelMinColumns) return false;
  if (!workers.Batch) workers.Batch.reset(new BandBatch());
  // In batches of passes whose rows stay within the bound, each cut whole
  // before the next: every column still sees the passes in order.
  for (size_t from = 0; from < passes.size();) {
    size_t to = from + 1;
    int64_t rows = PassRows(passes[from]);
    while (to < passes.size() && rows + PassRows(passes[to]) <= kBatchRowsAtMost)
      rows += PassRows(passes[to++]);
    CutBandBatch(cut, workers, passes.subspan(from, to - from), sums.subspan(from, to - from));
    from = to;
  }
  return true;
}

std::vector<PreparedMainPass>* PreparedPassRoom(CutContext& cut) {
  MainPassWorkers* const workers = cut.Threads == 1 ? nullptr : WorkersOf(cut);
  return workers == nullptr ? nullptr : &workers->Prepared;
}

void ReleasePassRoom(CutContext& cut) {
  if (!cut.Workers) return;
  std::vector<PreparedMainPass>().swap(cut.Workers->Prepared);
  cut.Workers->Batch.reset();
}

}  // namespace vestan
