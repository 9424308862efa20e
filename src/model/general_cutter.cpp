#include "model/general_cutter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "definitions/tool_geometry.h"
#include "model/column_cut.h"
#include "model/column_operations.h"
#include "model/cut_face_flags.h"
#include "model/dexel_intersections.h"

namespace vestan {

namespace {

// How far a row has come past a solid: not met yet, meeting it, passed it.
// Across a row the solids are convex, so a passed solid is not met again.
constexpr int kNotMet = -1, kMeeting = 0, kPassed = 1;

void Update(int& state, bool hit) {
  if (hit)
    state = kMeeting;
  else if (state == kMeeting)
    state = kPassed;
}

bool Hit(const DexelCrossings& c) { return c.Count >= 2; }

// Intervals of the tool on one line with room to split two of them.
struct IntervalList {
  int32_t Count = 0;
  std::array<double, 6> Values{};

  // Widens the list to the hull of the solid's crossings (first to last).
  void Join(const DexelCrossings& c) {
    if (!Hit(c)) return;
    const double low = c.W[0], high = c.W[c.Count - 1];
    if (Count == 0) {
      Values[0] = low;
      Values[1] = high;
      Count = 2;
    } else {
      Values[0] = std::min(Values[0], low);
      Values[Count - 1] = std::max(Values[Count - 1], high);
    }
  }
  void Join(const IntervalList& other) {
    if (other.Count < 2) return;
    DexelCrossings hull;
    hull.Count = 2;
    hull.W[0] = other.Values[0];
    hull.W[1] = other.Values[other.Count - 1];
    Join(hull);
  }
  // Takes the solid's first crossing pair out of the list.
  void Remove(const DexelCrossings& c) {
    if (Hit(c) && Count >= 2) SubtractIntervalFromColumn(Values, Count, c.W[0], c.W[1]);
  }
  void Append(const DexelCrossings& c) {
    if (!Hit(c) || Count + 2 > static_cast<int32_t>(Values.size())) return;
    Values[Count] = c.W[0];
    Values[Count + 1] = c.W[1];
    Count += 2;
  }
  static IntervalList Of(const DexelCrossings& c) {
    IntervalList list;
    for (int32_t k = 0; k + 1 < c.Count; k += 2) list.Append(Pair(c.W[k], c.W[k + 1]));
    return list;
  }
  static IntervalList Of(const ToolIntervals& set) {
    IntervalList list;
    list.Count = set.Count;
    std::copy_n(set.Values.begin(), set.Count, list.Values.begin());
    return list;
  }
  static DexelCrossings Pair(double low, double high) {
    DexelCrossings c;
    c.Count = 2;
    c.W[0] = low;
    c.W[1] = high;
    return c;
  }
};

// One call of the general cutter on one context.
class GeneralCutter {
 public:
  GeneralCutter(CutContext& cut, CutGridContext& grid)
      : cut_(cut),
        grid_(grid),
        tool_(cut.Records.Tool),
        t_(cut.Records.Tool.Tool),
        pose_(cut.Pose),
        run_(cut.Records.Run()),
        checks_(cut.Records.Checks) {}

  // Whether the cut set the move's face flags since the last asking (the
  // last value stands in the run's record).
  bool TakeStamped() { return std::exchange(stamped_, false); }

  void Run() {
    // The tool's kind is taken once per pass, not once per line.
    switch (t_.Kind) {
      case kToolBall:
        if (BallAlongGrid()) return RunBallAlongGrid();
        return RunLines([this] { CutBall(); });
      case kToolFlat:
      case kToolVertical:
        if (FlatAlongGrid()) return RunFlatAlongGrid();
        return RunLines([this] { CutFlat(); });
      case kToolRadius:
        return RunLines([this] { CutRadius(); });
      case kToolTThrow:
        return RunLines([this] { CutTThrow(); });
      case kToolSphere:
        return RunLines([this] { CutSphere(); });
      default:
        if (t_.CornerRadius < 0) return RunLines([this] { CutHollowCorner(); });
        return RunLines([this] { CutDefault(); });
    }
  }

 private:
  // Visits the lines of the pass, cutting each with cutLine.
  template <typename CutLine>
  void RunLines(CutLine&& cutLine) {
    const BeyondTest& beyond = beyond_;
    int32_t row = -1;
    std::vector<int32_t>& deferred = cut_.DeferredLines;
    deferred.clear();
    VisitRangeColumns(grid_, reachTest_, [&](int32_t i, int32_t j) {
      if (j != row) {
        row = j;
        body_ = neck_ = chip_ = kNotMet;
        deferred.clear();
      }
      // A line beyond the material only moves the row states, and they
      // matter only to a line of the same row that is cut later: such lines
      // wait for one (most rows far up a tilted tool never see one).
      if (beyond.On && beyond.Holds(grid_, i, j)) {
        deferred.push_back(i);
        return false;
      }
      if (!deferred.empty()) {
        for (int32_t k : deferred) {
          StartLine(k, j);
          UpdateRowStates();
        }
        deferred.clear();
      }
      StartLine(i, j);
      cutLine();
      return false;
    });
  }

  // A flat tool's endless body without a neck step, its axis along the lines
  // or exactly along u or v: a line's crossing takes a few operations, done
  // here as IntersectDexelWithEndlessCylinder does them, without the solids'
  // dispatch per line; the row state and the cut are CutFlat's.
  bool FlatAlongGrid() const {
    return flatSolid_ == FlatSolid::kEndless && !hasNeck_ &&
           (lineAxis_.Along || lineAxis_.AcrossExact) && !beyond_.On;
  }

  // An endless cylinder about an axis exactly along u or v, seen from a
  // line at this offset from the axis (on its side of the base): where it
  // crosses the line, as IntersectDexelWithEndlessCylinder finds it; false:
  // it misses.
  struct CylinderAcross {
    double Radius, RadiusSquared, BaseW;

    bool Crosses(double offset, double& low, double& high) const {
      if (Radius <= std::fabs(offset)) return false;
      const double h2 = RadiusSquared - offset * offset;
      if (!(h2 > 0)) return false;
      const double h = std::sqrt(h2);
      low = BaseW - h;
      high = BaseW + h;
      return true;
    }
  };

  // What a flat pass walking the grid (RunFlatAlongGrid) keeps: the pass's
  // terms, copied, not referred to (the cut's stores to the columns could
  // alias the grid's pose, which every line would then read again); the
  // row's; and the sums and stamps it holds in registers between the cuts
  // that go the general way. The line's place stays in registers too: the
  // cutter's own record of the line is written only for a line that goes
  // the general way (the cut's byte stores would make every line read them
  // back).
  struct FlatWalk {
    double BaseU, BaseV, BaseW;
    double AxisU, AxisV;
    double Radius, RadiusSquared;
    bool Along, AlongV;
    // Along the lines every line the disc holds meets the same interval.
    double AlongLow, AlongHigh;
    const double* CoordU;
    const double* CoordV;
    // MeetColumn's reads of the set, its arrays held here (the cuts edit
    // columns in place or in long columns of their own: the arrays stay).
    const int32_t* Counts;
    double* Slots;
    uint8_t* SlotFlags;
    int32_t* SlotAttributes;
    int32_t Stride, CountU;
    // CellArea's factors: the pitch squared and the row's share, taken once
    // a row, times the column's share (the same products in the same order).
    double PitchSquared;
    int32_t LastU, LastV;
    // Across the lines, where the line at this offset from the axis crosses
    // the cylinder.
    CylinderAcross Cylinder;
    // The first column whose terms the column memo keeps.
    int32_t KnownFirst;
    // The face flags: outside a feed the move's own, else the pose's band
    // test of the line's height and faces. Along a row it changes only with
    // u (a tip plane not level along u) or with the faces where their height
    // counts (the axis along v, across the lines, makes them vary from line
    // to line): else it is taken once a row (FlagsByRow). Neither v nor the
    // faces count (the tip plane level along v, the faces' height not
    // counted): the flags are the column's, taken once a pass for the first
    // columns of the range (FlagsByColumn).
    std::array<int32_t, 2> Attributes;
    std::array<uint8_t, 2> MoveFlags;
    bool FlagsByRow, FlagsByColumn;
    double NormalU, NormalV, PlaneConstant;
    // The block marks of the row's cuts: the pass's cache as the cuts find
    // it (held: it holds this row's blocks along v), read again after each
    // marking and each cut the general way.
    const int32_t* BlockLowU;
    const int32_t* BlockHighU;

    // The row's: its cells' share, with the axis along u the crossing (the
    // offset is the row's), its flags and its blocks along v.
    double RowArea = 0.0;
    bool RowCrossing = false;
    double RowLow = 0.0, RowHigh = 0.0;
    std::array<uint8_t, 2> RowFlags{};
    int32_t RowLowV = 0, RowHighV = 0;

    // A cut that only trims pairs in a column's slots is done here, its sums
    // held in registers; what the general way reads or adds to is written
    // back before it is taken (settle) and read again after it (resume).
    // The sums are added in the same order as the general way adds them.
    double Volume = 0.0;
    int32_t RemovedCount = 0;
    // The last flags stamped wait to be written.
    std::array<uint8_t, 2> StampedFlags{};
    bool StampPending = false;
    bool Held = false;
    int32_t HeldLowU = 0, HeldHighU = 0;
    double HeldFront = 0.0, HeldBack = 0.0;
    // The last line met but left whole since the last cut; none: I < 0.
    struct {
      int32_t I = -1, J = -1;
      double Low = 0.0, High = 0.0;
    } LastApart;
  };

  // What depends on a line's column alone, kept for the range's first
  // columns, from where the rows start: with the axis along v the crossing
  // (0 not yet, 1 a miss, 2 a hit), and the column's face flags.
  static constexpr int32_t kKnownColumns = 256;
  struct FlatColumnMemo {
    std::array<uint8_t, kKnownColumns> Known;
    std::array<double, kKnownColumns> KnownLow, KnownHigh;
    std::array<uint8_t, kKnownColumns> FlagsKnown;
    std::array<std::array<uint8_t, 2>, kKnownColumns> ColumnFlags;
  };

  void RunFlatAlongGrid() {
    FlatWalk w = StartFlatWalk();
    FlatColumnMemo memo;
    if (w.AlongV) memo.Known.fill(0);
    if (stamping_ && w.FlagsByColumn) memo.FlagsKnown.fill(0);
    // A row's lines are walked here, not visited one by one: most lines the
    // body meets have lost that part already, and cost little more than the
    // look at their column's ends.
    VisitRangeRows(grid_, reachTest_,
                   [&](int32_t j, int32_t first, int32_t last, int64_t& visited)
                       [[gnu::always_inline]] {
                         CutFlatRow(w, memo, j, first, last, visited);
                         return false;
                       });
    grid_.RemovedCount = w.RemovedCount;
    SettleFlatStamp(w);
    if (w.LastApart.I >= 0) {
      StartLine(w.LastApart.I, w.LastApart.J);
      StampFaces({w.LastApart.Low, w.LastApart.High});
    }
  }

  [[gnu::always_inline]] FlatWalk StartFlatWalk() {
    DexelSet& set = *grid_.Set();
    const double baseW = P(0)[2], radius = flatRadius_;
    const bool along = lineAxis_.Along, alongV = lineAxis_.AlongV;
    FlatWalk w{.BaseU = P(0)[0],
               .BaseV = P(0)[1],
               .BaseW = baseW,
               .AxisU = lineAxis_.A[0],
               .AxisV = lineAxis_.A[1],
               .Radius = radius,
               .RadiusSquared = radius * radius,
               .Along = along,
               .AlongV = alongV,
               .AlongLow = lineAxis_.A[2] > 0 ? baseW : -1e7,
               .AlongHigh = lineAxis_.A[2] > 0 ? 1e7 : baseW,
               .CoordU = coordU_,
               .CoordV = coordV_,
               .Counts = set.Counts.data(),
               .Slots = set.Values.data(),
               .SlotFlags = set.Flags.data(),
               .SlotAttributes = set.Attributes.data(),
               .Stride = set.Stride,
               .CountU = grid_.CountU,
               .PitchSquared = grid_.Pitch * grid_.Pitch,
               .LastU = grid_.LastU,
               .LastV = grid_.LastV,
               .Cylinder = CylinderAcross{radius, radius * radius, baseW},
               .KnownFirst = std::max(grid_.RangeU0, 0),
               .Attributes = run_.CutFaceAttributes,
               .MoveFlags = run_.CutFaceFlags,
               .FlagsByRow = false,
               .FlagsByColumn = false,
               .NormalU = normalU_,
               .NormalV = normalV_,
               .PlaneConstant = planeConstant_,
               .BlockLowU = grid_.BlockLowU.data(),
               .BlockHighU = grid_.BlockHighU.data()};
    w.FlagsByRow = normalU_ == 0.0 && (band_.NormalW == 0.0 || along || !alongV);
    w.FlagsByColumn = !w.FlagsByRow && normalV_ == 0.0 && band_.NormalW == 0.0;
    w.RowFlags = w.MoveFlags;
    w.StampedFlags = w.MoveFlags;
    w.RemovedCount = grid_.RemovedCount;
    return w;
  }

  // The pass's block mark cache, when it holds the row's blocks along v.
  [[gnu::always_inline]] void HoldFlatMarks(FlatWalk& w) const {
    const BlockMarkCache& cache = grid_.MarkCache;
    w.Held = cache.Changes == grid_.Blocks.Changes && cache.Serial == grid_.Blocks.Serial &&
             cache.LowV == w.RowLowV && cache.HighV == w.RowHighV;
    w.HeldLowU = cache.LowU;
    w.HeldHighU = cache.HighU;
    w.HeldFront = cache.Front;
    w.HeldBack = cache.Back;
  }
  [[gnu::always_inline]] void SettleFlatStamp(FlatWalk& w) {
    if (w.StampPending) {
      run_.CutFaceFlags = w.StampedFlags;
      stamped_ = true;
      w.StampPending = false;
    }
  }
  [[gnu::always_inline]] void SettleFlat(FlatWalk& w) {
    grid_.RemovedVolume = w.Volume;
    grid_.RemovedCount = w.RemovedCount;
    SettleFlatStamp(w);
  }
  [[gnu::always_inline]] void ResumeFlat(FlatWalk& w) {
    w.Volume = grid_.RemovedVolume;
    w.RemovedCount = grid_.RemovedCount;
    HoldFlatMarks(w);
  }

  // Row j's lines first to last of a flat pass along the grid.
  [[gnu::always_inline]] void CutFlatRow(FlatWalk& w, FlatColumnMemo& memo, int32_t j,
                                         int32_t first, int32_t last, int64_t& visited) {
    w.RowArea = w.PitchSquared * (j == 0 || j == w.LastV ? 0.5 : 1.0);
    const double v = w.CoordV[j], dv = w.BaseV - v;
    if (!w.Along && !w.AlongV) w.RowCrossing = w.Cylinder.Crosses(dv, w.RowLow, w.RowHigh);
    if (stamping_ && w.FlagsByRow && first <= last)
      w.RowFlags = band_.Flags(w.NormalU * w.CoordU[first] + w.NormalV * v + w.PlaneConstant,
                               w.Along ? std::array<double, 2>{w.AlongLow, w.AlongHigh}
                                       : std::array<double, 2>{w.RowLow, w.RowHigh});
    w.Volume = grid_.RemovedVolume;
    w.RowLowV = grid_.BlockLowV[j];
    w.RowHighV = grid_.BlockHighV[j];
    HoldFlatMarks(w);
    const int32_t* const rowCounts = w.Counts + static_cast<size_t>(j) * w.CountU;
    int64_t seen = 0;
    // The body meets one run of a row's lines (it is convex): a line it
    // misses after meeting it ends the row.
    bool meeting = false;
    const double* const rowSlots = w.Slots + static_cast<size_t>(j) * w.CountU * w.Stride;
    const double dvSquared = dv * dv;
    int32_t i = first;
    for (; i <= last; ++i) {
      if (w.Along) {
        i = SkipSpentFlatLines(w, rowCounts, rowSlots, dvSquared, i, last, seen, meeting);
        if (i > last) break;
      }
      const int32_t count = rowCounts[i];
      if (count == 0) continue;
      ++seen;
      const double u = w.CoordU[i];
      double low = 0.0, high = 0.0;
      if (!FlatCrossing(w, memo, i, w.BaseU - u, dv, low, high)) {
        if (meeting) break;
        continue;
      }
      meeting = true;
      if (!(low < high) || count < 1) continue;
      CutFlatLineOf(w, memo, i, j, u, v, count, low, high);
    }
    // Past the run the lines are only counted.
    for (++i; i <= last; ++i) seen += rowCounts[i] != 0;
    visited += seen;
    grid_.RemovedVolume = w.Volume;
  }

  // Along the lines: passes over the lines from i on that the disc holds
  // but that have lost that part already, their column's material ending at
  // or below the interval (or beginning above it), with no more than that
  // look; returns the first line that may cut, or any other, which takes
  // the way of CutFlatRow (past last: none).
  [[gnu::always_inline]] int32_t SkipSpentFlatLines(const FlatWalk& w, const int32_t* rowCounts,
                                                    const double* rowSlots, double dvSquared,
                                                    int32_t i, int32_t last, int64_t& seen,
                                                    bool& meeting) const {
    for (; i <= last; ++i) {
      const int32_t count = rowCounts[i];
      if (count == 0) continue;
      const double du = w.BaseU - w.CoordU[i];
      // (1 <= count <= stride in one comparison.)
      if (!(w.RadiusSquared > du * du + dvSquared) ||
          static_cast<uint32_t>(count - 1) >= static_cast<uint32_t>(w.Stride))
        break;
      const double* values = rowSlots + static_cast<size_t>(i) * w.Stride;
      if (values[0] < w.AlongHigh && values[count - 1] > w.AlongLow) break;
      ++seen;
      meeting = true;
    }
    return i;
  }

  // Where line i, du and dv off the base, crosses the body: false, a miss.
  [[gnu::always_inline]] bool FlatCrossing(const FlatWalk& w, FlatColumnMemo& memo, int32_t i,
                                           double du, double dv, double& low, double& high) const {
    if (w.Along) {
      if (!(w.RadiusSquared > du * du + dv * dv)) return false;
      low = w.AlongLow;
      high = w.AlongHigh;
      return true;
    }
    if (w.AlongV) {
      // The axis parameter is fixed on the line, the offset across the
      // axis is the other coordinate.
      if (-dv * w.AxisV < 0) return false;
      const uint32_t k = static_cast<uint32_t>(i - w.KnownFirst);
      if (k < kKnownColumns && memo.Known[k] != 0) {
        low = memo.KnownLow[k];
        high = memo.KnownHigh[k];
        return memo.Known[k] == 2;
      }
      const bool hit = w.Cylinder.Crosses(du, low, high);
      if (k < kKnownColumns) {
        memo.Known[k] = hit ? 2 : 1;
        memo.KnownLow[k] = low;
        memo.KnownHigh[k] = high;
      }
      return hit;
    }
    if (!w.RowCrossing || -du * w.AxisU < 0) return false;
    low = w.RowLow;
    high = w.RowHigh;
    return true;
  }

  // The face flags of line i's cut [low, high] at (u, v).
  [[gnu::always_inline]] std::array<uint8_t, 2> FlatFaceFlags(const FlatWalk& w,
                                                              FlatColumnMemo& memo, int32_t i,
                                                              double u, double v, double low,
                                                              double high) {
    if (!stamping_) return w.MoveFlags;
    std::array<uint8_t, 2> flags = w.MoveFlags;
    const uint32_t k = static_cast<uint32_t>(i - w.KnownFirst);
    if (w.FlagsByRow) {
      flags = w.RowFlags;
    } else if (w.FlagsByColumn && k < kKnownColumns && memo.FlagsKnown[k] != 0) {
      flags = memo.ColumnFlags[k];
    } else {
      flags = band_.Flags(w.NormalU * u + w.NormalV * v + w.PlaneConstant, {low, high});
      if (w.FlagsByColumn && k < kKnownColumns) {
        memo.FlagsKnown[k] = 1;
        memo.ColumnFlags[k] = flags;
      }
    }
    if (vertical_)
      FlagCentreZoneFaces(cut_, grid_.AxisU, grid_.AxisV, grid_.AxisW, u, v, {low, high}, flags);
    return flags;
  }

  // Cuts [low, high] from line (i, j) at (u, v), a column of count values
  // the body meets: in the column's slots where its pairs only shorten,
  // else the general way.
  [[gnu::always_inline]] void CutFlatLineOf(FlatWalk& w, FlatColumnMemo& memo, int32_t i, int32_t j,
                                            double u, double v, int32_t count, double low,
                                            double high) {
    const int32_t column = j * w.CountU + i;
    if (count <= w.Stride && count % 2 == 0)
      return CutFlatInSlots(w, memo, i, j, u, v, column, count, low, high);
    // A long column or an odd count: the general way.
    SettleFlat(w);
    const FlatLineCut line = CutFlatLine(i, j, low, high);
    if (line == FlatLineCut::kApart && stamping_) w.LastApart = {i, j, low, high};
    if (line == FlatLineCut::kCut) w.LastApart.I = -1;
    ResumeFlat(w);
  }

  // CutFlatLineOf in the slots of a column of an even count within them:
  // the trim where the pairs only shorten, else the column's edit.
  [[gnu::always_inline]] void CutFlatInSlots(FlatWalk& w, FlatColumnMemo& memo, int32_t i,
                                             int32_t j, double u, double v, int32_t column,
                                             int32_t count, double low, double high) {
    double* const values = w.Slots + static_cast<size_t>(column) * w.Stride;
    if (!(values[0] < high && values[count - 1] > low)) return;
    const double cellArea = w.RowArea * (i == 0 || i == w.LastU ? 0.5 : 1.0);
    const std::array<uint8_t, 2> flags = FlatFaceFlags(w, memo, i, u, v, low, high);
    // Mostly the cut only shortens pairs: their ends move in the column's
    // slots. Behind the tool the interval mostly falls in a gap cut before:
    // every pair lies apart from it, the cut removes nothing and leaves only
    // its stamp, which stands only when no later line stamps.
    const size_t base = static_cast<size_t>(column) * w.Stride;
    const detail::PairTrim trim{low, high, low, high, flags, w.Attributes, cellArea};
    int32_t removed = 0;
    const bool trimmed =
        detail::TrimPairs(values, w.SlotFlags + base, w.SlotAttributes + base, count, trim,
                          w.Volume, cut_.RemovedPieces.data(), removed);
    if (trimmed && removed == 0) {
      if (stamping_) w.LastApart = {i, j, low, high};
      return;
    }
    w.LastApart.I = -1;
    if (stamping_) {
      w.StampedFlags = flags;
      w.StampPending = true;
    }
    std::span<const double> pieces;
    if (trimmed) {
      w.RemovedCount += removed;
      pieces = std::span<const double>(cut_.RemovedPieces).first(static_cast<size_t>(removed));
      const int32_t lowU = w.BlockLowU[i], highU = w.BlockHighU[i];
      if (!(w.Held && lowU == w.HeldLowU && highU == w.HeldHighU && pieces.front() >= w.HeldFront &&
            pieces.back() <= w.HeldBack)) {
        MarkFlatCut(lowU, highU, w.RowLowV, w.RowHighV, pieces);
        HoldFlatMarks(w);
      }
    } else {
      // A pair that goes or splits: the column's edit.
      SettleFlat(w);
      pieces = detail::CutColumnThroughEdit(
          cut_, grid_,
          MakeColumnCut(grid_, i, j, {low, high}, flags, w.Attributes, CutRule::kRecording));
      ResumeFlat(w);
    }
    if (!pieces.empty()) RecordFlatCut(u, v, pieces);
  }

  // The flat pass's way for the few lines its own cut leaves, kept out of
  // its loop (a long column, an odd count): the general cut, when the
  // interval meets the column and not only its gaps.
  enum class FlatLineCut { kMissed, kApart, kCut };
  [[gnu::noinline]] FlatLineCut CutFlatLine(int32_t i, int32_t j, double low, double high) {
    const DexelSet& set = *grid_.Set();
    const int32_t column = j * grid_.CountU + i, count = set.Counts[column];
    if (count > set.Stride) {
      if (!MeetColumn(grid_, i, j, {low, high})) return FlatLineCut::kMissed;
    } else {
      const double* values = set.Values.data() + static_cast<size_t>(column) * set.Stride;
      if (!(values[0] < high && values[count - 1] > low)) return FlatLineCut::kMissed;
      if (count % 2 == 0 && AllPairsApart(values, count, low, high)) return FlatLineCut::kApart;
    }
    StartLine(i, j);
    CutInterval(low, high, true);
    return FlatLineCut::kCut;
  }
  // The marks of a flat pass's cut whose blocks the pass's cache does not
  // hold.
  [[gnu::noinline]] void MarkFlatCut(int32_t lowU, int32_t highU, int32_t lowV, int32_t highV,
                                     std::span<const double> pieces) {
    MarkColumnBlocks(grid_.Blocks, grid_.MarkCache, lowU, highU, lowV, highV, pieces);
  }
  // The checks' records of the pieces a flat pass's cut removed from line
  // (u, v), as CutMetInterval keeps them.
  void RecordFlatCut(double u, double v, std::span<const double> pieces) {
    if (heightCheck_)
      RecordCutHeight(cut_, grid_.AxisW, normalU_ * u + normalV_ * v + planeConstant_, pieces);
    if (chipWidthCheck_)
      RecordChipWidth(cut_, grid_.AxisU, grid_.AxisV, grid_.AxisW, u, v, pieces);
  }

  // Whether each pair of values [p, q] lies apart from the interval (low,
  // high) as the in-place trim finds it: p >= high or q <= low.
  static bool AllPairsApart(const double* values, int32_t count, double low, double high) {
    for (int32_t r = 0; r < count; r += 2)
      if (!(values[r] >= high || values[r + 1] <= low)) return false;
    return true;
  }

  // Whether the part of a line that the pass's solids can reach lies beyond
  // the column's material: the line within the reach of the axis, not below
  // the lowest axis parameter. Nothing could be cut there. What does not
  // change along the pass is taken once.
  struct BeyondTest {
    // Along the lines the reach is endless; nearly across them the bounds
    // along w would lose their precision.
    bool On = false;
    Vec3 Base{}, Axis{};
    // 1 / s, -A.w / s and 1 / A.w: the margin dwarfs what multiplying by
    // them rounds differently from dividing.
    double InverseS = 0.0, NegAxisWOverS = 0.0, InverseAxisW = 0.0;
    double RadiusSquared = 0.0, AbsBaseW = 0.0;
    bool HasAxialLow = false;
    double AxialLow = 0.0;

    bool Holds(const CutGridContext& grid, int32_t i, int32_t j) const {
      const double du = Base[0] - grid.CoordU[i], dv = Base[1] - grid.CoordV[j];
      const double q = Axis[0] * du + Axis[1] * dv;
      const double rest = RadiusSquared - (du * du + dv * dv - q * q * InverseS);
      if (rest < 0) return false;
      // Squared distance from the axis along the line: d^2 + s (z - z0)^2.
      const double z0 = NegAxisWOverS * q, half = std::sqrt(rest * InverseS);
      double low = z0 - half, high = z0 + half;
      if (HasAxialLow) {
        const double z = (AxialLow + q) * InverseAxisW;  // where t = A.w z - q is AxialLow
        if (Axis[2] > 0)
          low = std::max(low, z);
        else
          high = std::min(high, z);
      }
      const double margin = 1e-6 + 1e-9 * (AbsBaseW + std::fabs(low) + std::fabs(high));
      const std::span<const double> values = DexelColumnValues(*grid.Set(), j * grid.CountU + i);
      return values.back() < Base[2] + low - margin || values.front() > Base[2] + high + margin;
    }
  };

  BeyondTest MakeBeyondTest() const {
    const PassReach& reach = cut_.Reach;
    BeyondTest test;
    test.Base = P(0);
    test.Axis = A();
    const double s = test.Axis[0] * test.Axis[0] + test.Axis[1] * test.Axis[1];
    test.On = !(reach.Radius < 0 || s == 0.0 || std::fabs(test.Axis[2]) < 0.01);
    // Off (every 3-axis pass), the rest is never read.
    if (!test.On) return test;
    test.InverseS = 1 / s;
    test.NegAxisWOverS = -test.Axis[2] / s;
    test.InverseAxisW = 1 / test.Axis[2];
    const double radius = reach.Radius * (1 + 1e-9) + 1e-6;
    test.RadiusSquared = radius * radius;
    test.AbsBaseW = std::fabs(test.Base[2]);
    test.HasAxialLow = reach.AxialLow > -std::numeric_limits<double>::infinity();
    test.AxialLow = reach.AxialLow;
    return test;
  }

  // On a line beyond the material only the row states move: the solids that
  // carry them are tried as CutLine tries them.
  void UpdateRowStates() {
    const double h = tool_.FullRadiusHeight;
    switch (t_.Kind) {
      case kToolBall:
        Body(P(1), h, pose_.Radius);
        Neck();
        return;
      case kToolFlat:
      case kToolVertical:
        if (body_ != kPassed) Update(body_, Hit(FlatBody()));
        Neck();
        return;
      case kToolRadius:
        if (chip_ != kPassed) Update(chip_, Hit(Endless(P(2), t_.CornerCentreRadius)));
        if (Hit(Body(P(1), h, pose_.Radius))) Neck();
        return;
      case kToolTThrow:
      case kToolSphere:
        Body(P(1), h, tool_.CuttingRadius);
        return;
      default:
        Body(P(4), t_.CornerRadius < 0 ? h - tool_.CornerRadiusAbs : tool_.UpperHeightB,
             pose_.Radius);
        Neck();
        return;
    }
  }

  void StartLine(int32_t i, int32_t j) {
    i_ = i;
    j_ = j;
    u_ = coordU_[i];
    v_ = coordV_[j];
  }
  // The height of the line's point at value 0 above the tip plane; only some
  // lines need it.
  // (LineHeightOf with the pose's terms read once per pass.)
  double LineHeight() const { return normalU_ * u_ + normalV_ * v_ + planeConstant_; }

  // --- Solids on the current line ----------------------------------------

  const Vec3& P(int k) const { return grid_.PosePoints[k]; }
  const Vec3& A() const { return grid_.PoseAxis; }

  DexelCrossings Cylinder(const Vec3& base, double radius, double length) const {
    return IntersectDexelWithCylinder(base, lineAxis_, radius, length, u_, v_);
  }
  DexelCrossings Endless(const Vec3& base, double radius) const {
    return IntersectDexelWithEndlessCylinder(base, lineAxis_, radius, u_, v_);
  }
  DexelCrossings Cone(const Vec3& base, double r0, double k, double length) const {
    return IntersectDexelWithCone(base, A(), r0, k, length, u_, v_);
  }
  DexelCrossings Torus(const Vec3& base, double ring, double tube) const {
    return IntersectDexelWithTorus(base, A(), ring, tube, u_, v_);
  }
  // A ball about Point1 of the squared radius.
  DexelCrossings Ball(double radiusSquared) const { return BallAbout(P(1), radiusSquared); }
  DexelCrossings BallAbout(const Vec3& centre, double radiusSquared) const {
    const double du = centre[0] - u_, dv = centre[1] - v_;
    const double d2 = du * du + dv * dv;
    if (!(radiusSquared > d2)) return {};
    const double h = std::sqrt(radiusSquared - d2);
    return IntervalList::Pair(centre[2] - h, centre[2] + h);
  }

  // The body above the cutting part, from base, reaching to the tool's
  // length measured from height from; the row state decides whether it is
  // tried at all. (Results are built in place: a copy of a freshly written
  // result stalls on store forwarding.)
  DexelCrossings Body(const Vec3& base, double from, double radius) {
    const bool tried = body_ != kPassed;
    const DexelCrossings c = tried ? BodySolid(base, from, radius) : DexelCrossings{};
    if (tried) Update(body_, Hit(c));
    return c;
  }
  DexelCrossings BodySolid(const Vec3& base, double from, double radius) const {
    if (bodyEndless_) return Endless(base, radius);
    return bodyLength_ > from ? Cylinder(base, radius, bodyLength_ - from) : DexelCrossings{};
  }

  // The neck step above the cutting part.
  DexelCrossings Neck() {
    const bool tried = hasNeck_ && neck_ != kPassed;
    const DexelCrossings c = tried ? Endless(P(5), tool_.NeckRadius) : DexelCrossings{};
    if (tried) Update(neck_, Hit(c));
    return c;
  }

  // --- Walking a row's lines -----------------------------------------------

  // What a cutter walking the rows itself reads of the grid and its set,
  // held for the pass (the cuts edit columns in place or in long columns of
  // their own: the arrays stay).
  struct RowWalk {
    const double* CoordU;
    const double* CoordV;
    const int32_t* Counts;
    const double* Slots;
    int32_t Stride, CountU, LastU, LastV;
    double PitchSquared;

    const int32_t* RowCounts(int32_t j) const { return Counts + static_cast<size_t>(j) * CountU; }
    // CellArea's factors: the pitch squared and the row's share, taken once
    // a row, times the column's share (the same products in the same order).
    double RowArea(int32_t j) const { return PitchSquared * (j == 0 || j == LastV ? 0.5 : 1.0); }
    double CellArea(double rowArea, int32_t i) const {
      return rowArea * (i == 0 || i == LastU ? 0.5 : 1.0);
    }
    // MeetColumn for line (i, j) of the given count, as it reads the set.
    MetColumn Meet(const CutGridContext& grid, int32_t i, int32_t j, int32_t count, double low,
                   double high) const {
      if (!(low < high) || count < 1) return {};
      const int32_t column = j * CountU + i;
      if (count > Stride) return MeetColumn(grid, i, j, {low, high});
      const double* values = Slots + static_cast<size_t>(column) * Stride;
      if (!(values[0] < high && values[count - 1] > low)) return {};
      return {column, count};
    }
  };
  RowWalk Walk() const {
    const DexelSet& set = *grid_.Set();
    return {coordU_,    coordV_,      set.Counts.data(), set.Values.data(),
            set.Stride, grid_.CountU, grid_.LastU,       grid_.LastV,
            grid_.Pitch * grid_.Pitch};
  }

  // --- Cutting --------------------------------------------------------------

  // The move's face flags for a piece [low, high] (only in a cutting feed);
  // returns them. (The cut takes the returned copy: reading back the bytes
  // just stored stalls on store forwarding.)
  [[gnu::always_inline]] std::array<uint8_t, 2> StampFaces(const std::array<double, 2>& faces) {
    if (!stamping_) return run_.CutFaceFlags;
    std::array<uint8_t, 2> flags = band_.Flags(LineHeight(), faces);
    stamped_ = true;
    if (vertical_)
      FlagCentreZoneFaces(cut_, grid_.AxisU, grid_.AxisV, grid_.AxisW, u_, v_, faces, flags);
    run_.CutFaceFlags = flags;
    return flags;
  }

  // Removes one interval; returns whether material went.
  bool CutInterval(double low, double high, bool heightCheck) {
    const MetColumn met = MeetColumn(grid_, i_, j_, {low, high});
    return met && CutMetInterval(met, low, high, heightCheck,
                                 [this] { return CellArea(grid_, i_, j_); });
  }
  // The same for a column the interval meets, cellArea() giving its CellArea.
  template <typename CellAreaOf>
  [[gnu::always_inline]] bool CutMetInterval(MetColumn met, double low, double high,
                                             bool heightCheck, CellAreaOf&& cellArea) {
    const std::array<uint8_t, 2> flags = StampFaces({low, high});
    const std::span<const double> pieces = CutMetColumn(
        cut_, grid_, i_, j_, met, {low, high}, flags, run_.CutFaceAttributes, cellArea());
    if (pieces.empty()) return false;
    if (heightCheck && heightCheck_)
      RecordCutHeight(cut_, grid_.AxisW, LineHeight(), pieces);
    if (chipWidthCheck_)
      RecordChipWidth(cut_, grid_.AxisU, grid_.AxisV, grid_.AxisW, u_, v_, pieces);
    return true;
  }

  void CutList(const IntervalList& list) {
    for (int32_t k = 0; k + 1 < list.Count; k += 2)
      CutInterval(list.Values[k], list.Values[k + 1], true);
  }

  void CutMerged(const DexelCrossings& first, const DexelCrossings& neck) {
    // Without a neck step the merge is the first interval itself.
    if (neck.Count != 2) {
      if (first.Count == 2) CutInterval(first.W[0], first.W[1], true);
      return;
    }
    ToolIntervals set;
    MergeSolidIntervals(set, first, neck);
    CutList(IntervalList::Of(set));
  }

  // --- Cutter kinds -------------------------------------------------------

  // Tip shape, corner torus and taper cone joined, then body and neck step.
  void CutDefault() {
    const double rc = tool_.CornerRadiusAbs;
    // Built in place (see Body).
    const DexelCrossings tip = [&] {
      if (t_.Kind == kToolOval)
        return IntersectDexelWithSpheroid(P(0), A(), tool_.OvalRadius, tool_.OvalHeight,
                                          tool_.OvalJoinHeight, u_, v_);
      if (tool_.BottomEdgeHeight > 0)
        return Cone(P(0), tool_.PointFlatRadius, 1 / tool_.BottomSlope, tool_.BottomEdgeHeight);
      if (tool_.BottomRadius > 0)
        return Cylinder(P(0), tool_.ArcCentreRadius, tool_.FullRadiusHeight);
      if (t_.Kind == kToolTaperBall) return Ball(rc * rc);
      return DexelCrossings{};
    }();
    const DexelCrossings taper = tool_.EnvelopeRadius > tool_.ArcTopRadius
                                     ? Cone(P(3), tool_.ArcTopRadius, 1 / tool_.SideSlope,
                                            tool_.UpperHeightB - tool_.UpperHeightA)
                                     : DexelCrossings{};
    const DexelCrossings body = Body(P(4), tool_.UpperHeightB, pose_.Radius);
    // The list is joined in the chain's order: tip, torus, taper.
    IntervalList list;
    list.Join(tip);
    if (t_.Kind != kToolTaperBall && tool_.ArcTopRadius > tool_.BottomRadius &&
        !TorusLeavesCutAlone(tip, taper, body))
      list.Join(IntersectDexelWithTorus(P(2), A(), tool_.ArcCentreRadius, rc, u_, v_,
                                        &CornerMemo(),
                                        static_cast<size_t>(j_) * grid_.CountU + i_));
    list.Join(taper);
    if (!hasNeck_) {
      // The merge without a neck step: a body that hits widens the list to
      // their hull, or stands for an empty list.
      if (body.Count == 2) {
        if (list.Count == 2) {
          list.Values[0] = std::min(list.Values[0], body.W[0]);
          list.Values[1] = std::max(list.Values[1], body.W[1]);
        } else {
          list = IntervalList::Of(body);
        }
      }
      if (list.Count == 2) CutInterval(list.Values[0], list.Values[1], true);
      return;
    }
    ToolIntervals set;
    set.Count = list.Count;
    std::copy_n(list.Values.begin(), 2, set.Values.begin());
    MergeSolidIntervals(set, body, Neck());
    CutList(IntervalList::Of(set));
  }

  // The corner torus's solutions kept for the lines of the context's axis
  // that this cut context (one per thread) meets, pass after pass (see
  // TorusQuarticMemo).
  TorusQuarticMemo& CornerMemo() const {
    return cut_.CornerMemos[static_cast<size_t>(grid_.AxisW)];
  }

  // Whether the corner torus cannot change the current line's cut, so that
  // its quartic need not be solved. Without a neck step the line is cut by
  // the hull of all solids; the torus's crossings lie between its end planes
  // (t = 0 and 2a), so it can only move an end of the other solids' hull
  // [low, high] out into the stretch of those planes beyond it. Where that
  // stretch lies in air (no column value within it, outside the column's
  // material), the end only marks where the cut starts: nothing is written
  // there and every comparison with the column's values comes out the same;
  // the face flags read the same when the whole stretch lies within the
  // cutting length. (This test and InAir are kept out of line: inlined, they
  // slowed the other kinds' passes, whose loops' code moved.)
  [[gnu::noinline]] bool TorusLeavesCutAlone(const DexelCrossings& tip,
                                             const DexelCrossings& taper,
                                             const DexelCrossings& body) const {
    if (!torusSlab_ || hasNeck_) return false;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const DexelCrossings* c : {&tip, &taper, &body}) {
      if (!Hit(*c)) continue;
      low = std::min(low, c->W[0]);
      high = std::max(high, c->W[c->Count - 1]);
    }
    if (!(low < high)) return false;
    const Vec3& b = P(2);
    const double q = A()[0] * (b[0] - u_) + A()[1] * (b[1] - v_);
    const double w0 = b[2] + q * inverseAxisW_, w1 = b[2] + (q + torusTop_) * inverseAxisW_;
    // Far above the rounding of the torus's crossings and of these bounds.
    const double slack = 1e-6 + 1e-9 * (std::fabs(b[2]) + std::fabs(w0) + std::fabs(w1));
    const double from = std::min(w0, w1) - slack, to = std::max(w0, w1) + slack;
    const bool below = from < low, above = to > high;
    if (!below && !above) return true;
    return InAir(below ? from : low, low, high, above ? to : high);
  }

  // Whether the stretches [from1, to1] and [from2, to2] (from1 <= to1 <=
  // from2 <= to2; one of no length is of no concern) lie outside the current
  // column's material, clear of its values, and, when the cut stamps faces,
  // within the cutting length.
  [[gnu::noinline]] bool InAir(double from1, double to1, double from2, double to2) const {
    const bool first = from1 < to1, second = from2 < to2;
    const std::span<const double> values = DexelColumnValues(*grid_.Set(), j_ * grid_.CountU + i_);
    const double margin = 1e-9 * (1 + std::fabs(from1) + std::fabs(to2));
    const double low1 = from1 - margin, high1 = to1 + margin;
    const double low2 = from2 - margin, high2 = to2 + margin;
    // The values ascend: an odd count below a stretch puts it in material.
    const auto firstFrom = [&](double bound) {
      return static_cast<size_t>(std::lower_bound(values.begin(), values.end(), bound) -
                                 values.begin());
    };
    const size_t below1 = first ? firstFrom(low1) : 0, below2 = second ? firstFrom(low2) : 0;
    if (first && below1 < values.size() && values[below1] <= high1) return false;
    if (second && below2 < values.size() && values[below2] <= high2) return false;
    if ((first && below1 % 2 != 0) || (second && below2 % 2 != 0)) return false;
    if (!stamping_ || run_.CycleFeedFlag != 0) return true;
    // A stretch's ends are the farthest faces in it that could be stamped;
    // the height above the tip plane is linear along the line.
    const double line = LineHeight(), limit = pose_.CutLimit;
    const double n = pose_.Normal[grid_.AxisW];
    const auto within = [&](double from, double to) {
      const double h0 = n * from + line, h1 = n * to + line;
      const double m = 1e-9 * (1 + std::fabs(h0) + std::fabs(h1) + std::fabs(limit));
      return std::fabs(h0) < limit - m && std::fabs(h1) < limit - m;
    };
    return (!first || within(from1, to1)) && (!second || within(from2, to2));
  }

  // A hollow corner: the body less the corner torus, then tip and neck.
  void CutHollowCorner() {
    const double rc = tool_.CornerRadiusAbs, h = tool_.FullRadiusHeight;
    const DexelCrossings body = Body(P(4), h - rc, pose_.Radius);
    if (Hit(body)) {
      IntervalList list = IntervalList::Of(body);
      const DexelCrossings corner = Torus(P(3), tool_.ArcTopRadius, rc);
      list.Remove(corner);
      if (corner.Count >= 4) list.Remove(IntervalList::Pair(corner.W[2], corner.W[3]));
      CutList(list);
    }
    DexelCrossings tip;
    if (h > rc) tip = Cylinder(P(0), tool_.ArcCentreRadius, t_.CuttingLength);
    CutMerged(tip, Neck());
  }

  void CutBall() {
    const DexelCrossings ball = Ball(pose_.RadiusSquared);
    const DexelCrossings body = Body(P(1), tool_.FullRadiusHeight, pose_.Radius);
    const DexelCrossings neck = Neck();
    if (neck.Count != 2) {
      // Without a neck step the body widens the ball to their hull.
      if (ball.Count == 2) return CutMerged(Hull(ball, body), neck);
      return CutMerged(body, neck);
    }
    ToolIntervals set;
    MergeSolidIntervals(set, ball, {});
    MergeSolidIntervals(set, body, neck);
    CutList(IntervalList::Of(set));
  }

  // A ball on an endless body without a neck step, its axis along the lines
  // or exactly along u or v (every 3-axis pass): CutBall's two solids share
  // the line's offset from the centre, and their crossings take a few
  // operations each, done here as BallAbout and
  // IntersectDexelWithEndlessCylinder do them, with no crossings built.
  bool BallAlongGrid() const {
    return bodyEndless_ && !hasNeck_ && (lineAxis_.Along || lineAxis_.AcrossExact) &&
           !beyond_.On;
  }
  void RunBallAlongGrid() {
    // Copied, not referred to: the cut's stores to the columns could alias
    // the grid's pose, which every line would then read again.
    const double centreU = P(1)[0], centreV = P(1)[1], centreW = P(1)[2];
    const double ballSquared = pose_.RadiusSquared;
    const CylinderAcross body{pose_.Radius, pose_.Radius * pose_.Radius, centreW};
    const double axisU = lineAxis_.A[0], axisV = lineAxis_.A[1];
    const bool along = lineAxis_.Along, alongV = lineAxis_.AlongV;
    // Along the lines every line the body holds meets the same interval.
    const double alongLow = lineAxis_.A[2] > 0 ? centreW : -1e7;
    const double alongHigh = lineAxis_.A[2] > 0 ? 1e7 : centreW;
    const RowWalk walk = Walk();
    VisitRangeRows(grid_, reachTest_, [&](int32_t j, int32_t first, int32_t last,
                                          int64_t& visited) {
      const double rowArea = walk.RowArea(j);
      const double v = walk.CoordV[j], dv = centreV - v, dvSquared = dv * dv;
      // The row's part of the body: with the axis along v its parameter is
      // the row's, along u its offset and so its crossing.
      bool rowBody = false;
      double rowLow = 0.0, rowHigh = 0.0;
      if (alongV)
        rowBody = !(-dv * axisV < 0);
      else if (!along)
        rowBody = body.Crosses(dv, rowLow, rowHigh);
      const int32_t* const rowCounts = walk.RowCounts(j);
      int bodyState = kNotMet;
      int64_t seen = 0;
      for (int32_t i = first; i <= last; ++i) {
        const int32_t count = rowCounts[i];
        if (count == 0) continue;
        ++seen;
        const double u = walk.CoordU[i], du = centreU - u;
        const double d2 = du * du + dvSquared;
        double bodyLow = 0.0, bodyHigh = 0.0;
        bool bodyHit = false;
        if (bodyState != kPassed) {
          if (along) {
            bodyHit = body.RadiusSquared > d2;
            bodyLow = alongLow;
            bodyHigh = alongHigh;
          } else if (alongV) {
            bodyHit = rowBody && body.Crosses(du, bodyLow, bodyHigh);
          } else if (rowBody && !(-du * axisU < 0)) {
            bodyHit = true;
            bodyLow = rowLow;
            bodyHigh = rowHigh;
          }
          Update(bodyState, bodyHit);
        }
        double low, high;
        if (ballSquared > d2) {
          const double h = std::sqrt(ballSquared - d2);
          low = centreW - h;
          high = centreW + h;
          // Without a neck step the body widens the ball to their hull.
          if (bodyHit) {
            low = std::min(low, bodyLow);
            high = std::max(high, bodyHigh);
          }
        } else if (bodyHit) {
          low = bodyLow;
          high = bodyHigh;
        } else {
          continue;
        }
        const MetColumn met = walk.Meet(grid_, i, j, count, low, high);
        if (!met) continue;
        i_ = i;
        j_ = j;
        u_ = u;
        v_ = v;
        CutMetInterval(met, low, high, true, [&] { return walk.CellArea(rowArea, i); });
      }
      visited += seen;
      return false;
    });
  }

  // The ball on its neck, which runs up from the ball's centre: where the
  // neck is narrower a line may meet the two apart.
  void CutSphere() {
    const DexelCrossings ball = Ball(pose_.RadiusSquared);
    const DexelCrossings neck = Body(P(1), tool_.FullRadiusHeight, tool_.CuttingRadius);
    ToolIntervals set;
    MergeSolidIntervals(set, ball, neck);
    CutList(IntervalList::Of(set));
  }

  // The hull of two crossing pairs, the second only when it is one.
  static DexelCrossings Hull(const DexelCrossings& a, const DexelCrossings& b) {
    DexelCrossings hull = a;
    if (b.Count == 2) {
      hull.W[0] = std::min(a.W[0], b.W[0]);
      hull.W[1] = std::max(a.W[1], b.W[1]);
    }
    return hull;
  }

  // The body is the cutting part itself.
  void CutFlat() {
    const bool tried = body_ != kPassed;
    const DexelCrossings body = tried ? FlatBody() : DexelCrossings{};
    if (tried) Update(body_, Hit(body));
    CutMerged(body, Neck());
  }
  DexelCrossings FlatBody() const {
    switch (flatSolid_) {
      case FlatSolid::kEndless:
        return Endless(P(0), flatRadius_);
      case FlatSolid::kCutting:
        return Cylinder(P(0), flatRadius_, t_.CuttingLength);
      case FlatSolid::kNeckLength:
        return Cylinder(P(0), flatRadius_, tool_.Shank.NeckLength);
      default:
        return {};
    }
  }

  void CutRadius() {
    if (checks_.ChipWidthCheck == 1) {
      ProbeChipWidth();
    } else if (chip_ != kPassed) {
      const DexelCrossings tip = Endless(P(2), t_.CornerCentreRadius);
      Update(chip_, Hit(tip));
      if (Hit(tip) && CutInterval(tip.W[0], tip.W[1], false) && checks_.ChipWidthCheck > 0)
        run_.Hits.ChipWidthHitFlag = 1;
    }
    const DexelCrossings body = Body(P(1), tool_.FullRadiusHeight, pose_.Radius);
    if (Hit(body)) {
      IntervalList list = IntervalList::Of(body);
      const double probeHeight =
          checks_.ChipWidthCheck == 1 ? cut_.Records.Lengths().CentreHeight : t_.TipHeight;
      const double h = probeHeight - t_.CornerRadius;
      if (h > 0) list.Remove(Cylinder(P(1), t_.CornerCentreRadius, h));
      list.Append(Neck());
      CutList(list);
    }
    CutList(IntervalList::Of(Torus(P(0), tool_.BottomRadius, tool_.CornerRadiusAbs)));
  }

  // The chip probe: a cylinder of the corner's offset at CentreHeight that
  // climbs by 0.1 while it would still remove material; it cuts a copy only.
  void ProbeChipWidth() {
    double& height = cut_.Records.Lengths().CentreHeight;
    // Beyond this the endless cylinder itself ends.
    constexpr double kHighest = 1e7;
    for (;;) {
      run_.Hits.ChipWidthHitFlag = 0;
      if (chip_ == kPassed || !(height < kHighest)) return;
      const double radius = ComputeCornerOffset(t_.Diameter, t_.CornerRadius, height);
      const DexelCrossings probe = Endless(P(2), radius);
      Update(chip_, Hit(probe));
      if (!Hit(probe)) return;
      const std::array<uint8_t, 2> flags = StampFaces({probe.W[0], probe.W[1]});
      double volume = 0;  // a probe removes nothing
      const ColumnCut c = MakeColumnCut(grid_, i_, j_, {probe.W[0], probe.W[1]}, flags,
                                        run_.CutFaceAttributes, CutRule::kRecording);
      if (ProbeColumnInterval(cut_, grid_, c, volume).empty()) return;
      run_.Hits.ChipWidthHitFlag = 1;
      height += 0.1;
      for (int k = 0; k < 3; ++k) grid_.PosePoints[2][k] = P(0)[k] + height * A()[k];
    }
  }

  // The blade of a T-THROW tool: the corner arcs at its tip (R) and at its
  // top (R2), the flat side between them or a taper instead, then the neck
  // as the body. The blade is convex, so a line meets it in one interval:
  // the hull of where it meets the pieces that make it up.
  void CutTThrow() {
    const double R = tool_.CornerRadiusAbs, R2 = t_.LowerCornerRadius;
    const double W = t_.TaperWidth, D = t_.Diameter;
    const double flat = tool_.BladeFlatHeight;
    IntervalList blade;
    if (R > 0) blade.Join(BladeCorner(P(0), R, false));
    if (flat > 0) {
      if (R == 0 && R2 == 0 && W != 0 && W != D) {
        if (W > D) {
          blade.Join(Cone(P(0), tool_.ArcTopRadius, (W - D) / flat / 2, flat));
        } else {
          // Narrowing upwards: the cone from the blade's top down the axis.
          Vec3 top, down;
          for (int k = 0; k < 3; ++k) {
            top[k] = P(0)[k] + flat * A()[k];
            down[k] = -A()[k];
          }
          blade.Join(IntersectDexelWithCone(top, down, t_.TaperWidth / 2.0f, (D - W) / flat / 2,
                                            flat, u_, v_));
        }
      } else {
        blade.Join(Cylinder(P(1), tool_.ArcTopRadius, flat));
      }
    }
    if (R2 > 0) blade.Join(BladeCorner(P(2), R2, true));
    CutList(blade);
    const DexelCrossings body = Body(P(1), tool_.FullRadiusHeight, tool_.CuttingRadius);
    if (Hit(body)) CutInterval(body.W[0], body.W[1], true);
  }

  // One corner of a T-THROW blade of the given radius, from base, the lowest
  // point of its arc's circle on the axis: the half of the torus about the
  // ring r - radius that faces the blade's middle (the upper half at the
  // blade's top, the lower at its tip), with the core inside the ring. A
  // corner as wide as the blade is half a ball.
  IntervalList BladeCorner(const Vec3& base, double radius, bool upper) {
    const double ring = tool_.ArcTopRadius - radius;
    const double from = upper ? radius : 0.0;
    IntervalList corner;
    if (ring > 0) {
      corner = WithinAxial(Torus(base, ring, radius), base, from, from + radius);
      corner.Join(Cylinder(AlongPoseAxis(base, from), ring, radius));
    } else {
      const Vec3 centre = AlongPoseAxis(base, radius);
      corner = WithinAxial(BallAbout(centre, radius * radius), base, from, from + radius);
    }
    return corner;
  }

  // The point at axis parameter t from base, in the context's frame.
  Vec3 AlongPoseAxis(const Vec3& base, double t) const {
    return {base[0] + t * A()[0], base[1] + t * A()[1], base[2] + t * A()[2]};
  }

  // The crossing pairs cut to where the axis parameter from base lies in
  // [low, high]: the slab between the two planes across the axis.
  IntervalList WithinAxial(const DexelCrossings& c, const Vec3& base, double low,
                           double high) const {
    IntervalList list;
    const Vec3& a = A();
    // Along the line the axis parameter is a[2] (w - base w) - q.
    const double q = a[0] * (base[0] - u_) + a[1] * (base[1] - v_);
    double wLow = -std::numeric_limits<double>::infinity();
    double wHigh = std::numeric_limits<double>::infinity();
    if (a[2] != 0.0) {
      const double w0 = base[2] + (low + q) / a[2], w1 = base[2] + (high + q) / a[2];
      wLow = std::min(w0, w1);
      wHigh = std::max(w0, w1);
    } else if (-q < low || -q > high) {
      return list;
    }
    for (int32_t k = 0; k + 1 < c.Count; k += 2) {
      const double w0 = std::max(c.W[k], wLow), w1 = std::min(c.W[k + 1], wHigh);
      if (w0 < w1) list.Append(IntervalList::Pair(w0, w1));
    }
    return list;
  }

  CutContext& cut_;
  CutGridContext& grid_;
  const CurrentTool& tool_;
  const ToolRecord& t_;
  const ToolPose& pose_;
  RunState& run_;
  const InterferenceCheckSettings& checks_;

  int body_ = kNotMet, neck_ = kNotMet, chip_ = kNotMet;
  bool stamped_ = false;
  int32_t i_ = 0, j_ = 0;
  double u_ = 0.0, v_ = 0.0;
  // The flat tools' cutting radius, halved in single precision.
  const double flatRadius_ = t_.Diameter / 2.0f;
  // The pose's axis as the pass's lines see it. A chip probe moves Point2
  // only, never the axis.
  const LineAxis lineAxis_{grid_.PoseAxis};
  // What stays the same for every line of the pass, read once (the cut
  // writes through pointers the compiler cannot tell apart from these).
  const bool hasNeck_ = tool_.HasUpperPoint != 0;
  const bool stamping_ = run_.MotionMode > kMotionRapid;
  const bool vertical_ = t_.Kind == kToolVertical;
  const bool heightCheck_ = checks_.HeightCheck > 0;
  const bool chipWidthCheck_ = vertical_ && checks_.ChipWidthCheck >= 1;
  const ToolBandTest band_ = MakeToolBandTest(cut_, grid_.AxisW);
  const double normalU_ = pose_.Normal[grid_.AxisU], normalV_ = pose_.Normal[grid_.AxisV];
  const double planeConstant_ = pose_.PlaneConstant;
  const double* const coordU_ = grid_.CoordU.data();
  const double* const coordV_ = grid_.CoordV.data();
  // The body above the cutting part: endless, or this long from the tip.
  const bool bodyEndless_ =
      tool_.CuttingRadius <= tool_.ShankRadius && tool_.CuttingRadius == tool_.NeckRadius;
  const double bodyLength_ = tool_.CuttingRadius > tool_.ShankRadius
                                 ? static_cast<double>(tool_.Shank.NeckLength)
                                 : static_cast<double>(t_.CuttingLength);
  // The corner torus's end planes along the lines, when the axis meets them
  // steeply enough for a useful bound.
  const bool torusSlab_ = std::fabs(grid_.PoseAxis[2]) >= 0.1 && tool_.CornerRadiusAbs >= 0 &&
                          std::isfinite(tool_.CornerRadiusAbs);
  const double inverseAxisW_ = 1 / grid_.PoseAxis[2];
  const double torusTop_ = 2 * tool_.CornerRadiusAbs;
  // Which solid the flat tools' cutting part is.
  enum class FlatSolid { kEndless, kCutting, kNeckLength, kNone };
  const FlatSolid flatSolid_ = tool_.CuttingRadius <= tool_.ShankRadius
                                   ? (tool_.CuttingRadius == tool_.NeckRadius
                                          ? FlatSolid::kEndless
                                          : FlatSolid::kCutting)
                               : tool_.Shank.NeckLength > 0 ? FlatSolid::kNeckLength
                                                            : FlatSolid::kNone;
  // The pass's tests of the lines, made once: a cutter on several threads
  // cuts its rows in many parts.
  const BeyondTest beyond_ = MakeBeyondTest();
  const std::optional<ReachTest> reachTest_ = ReachTestOf(grid_, cut_.Reach);
};

}  // namespace

struct GeneralPassCutter::Cutter {
  std::optional<GeneralCutter> Pass;
};

GeneralPassCutter::GeneralPassCutter() = default;
GeneralPassCutter::~GeneralPassCutter() = default;

void GeneralPassCutter::Start(CutContext& cut, CutGridContext& grid) {
  if (!cutter_) cutter_ = std::make_unique<Cutter>();
  cutter_->Pass.emplace(cut, grid);
}

void GeneralPassCutter::Stop() {
  if (cutter_) cutter_->Pass.reset();
}

bool GeneralPassCutter::Started() const { return cutter_ && cutter_->Pass; }

bool GeneralPassCutter::Run() {
  GeneralCutter& cutter = *cutter_->Pass;
  cutter.Run();
  return cutter.TakeStamped();
}

bool CutGeneralRange(CutContext& cut, CutGridContext& grid) {
  GeneralCutter cutter(cut, grid);
  cutter.Run();
  return cutter.TakeStamped();
}

int32_t CutDexelGrid3(CutContext& cut, CutGridContext& grid) {
  RefreshCutGrid(grid);
  GeneralCutter(cut, grid).Run();
  return 0;
}

PassReach GeneralCutReach(const CutContext& cut) {
  const CurrentTool& tool = cut.Records.Tool;
  const ToolRecord& t = tool.Tool;
  const ToolPose& pose = cut.Pose;
  if (t.Kind == kToolRadius && cut.Records.Checks.ChipWidthCheck == 1) return {};
  const double rc = tool.CornerRadiusAbs;
  double radius = 0.0;
  bool finite = true;
  // Each solid's widest radius, as a sum of magnitudes.
  const auto take = [&](std::initializer_list<double> parts) {
    double sum = 0.0;
    for (double part : parts) sum += std::fabs(part);
    finite = finite && std::isfinite(sum);
    radius = std::max(radius, sum);
  };
  // The body, the neck step and the flat tools' cutting part.
  take({pose.Radius});
  take({tool.CuttingRadius});
  take({tool.NeckRadius});
  take({t.Diameter / 2.0f});
  switch (t.Kind) {
    case kToolFlat:
    case kToolVertical:
      break;
    case kToolBall:
    case kToolSphere:
      take({std::sqrt(pose.RadiusSquared)});
      break;
    case kToolRadius:
      take({t.CornerCentreRadius});
      take({tool.BottomRadius, rc});
      break;
    case kToolTThrow:
      take({std::sqrt(pose.RadiusSquared)});
      take({tool.ArcCentreRadius, rc});
      take({tool.ArcTopRadius});
      take({tool.ArcTopRadius - t.LowerCornerRadius, t.LowerCornerRadius});
      if (t.TaperWidth != 0) {
        take({tool.ArcTopRadius, (t.TaperWidth - t.Diameter) / 2});
        take({t.TaperWidth / 2.0f, (t.Diameter - t.TaperWidth) / 2});
      }
      break;
    default:
      take({tool.ArcCentreRadius, rc});  // tip cylinder and corner torus
      take({rc});                        // the taper ball's ball
      take({tool.OvalRadius});
      if (tool.BottomEdgeHeight > 0)
        take({tool.PointFlatRadius, tool.BottomEdgeHeight / tool.BottomSlope});
      if (tool.EnvelopeRadius > tool.ArcTopRadius)
        take({tool.ArcTopRadius, (tool.UpperHeightB - tool.UpperHeightA) / tool.SideSlope});
      break;
  }
  if (!finite) return {};

  PassReach reach;
  reach.Radius = radius;
  // Every solid runs up the axis from its base on the outline, the ball
  // about Point1 down to its radius below it, as long as no length is
  // negative.
  const double lengths[] = {tool.FullRadiusHeight,
                            t.CuttingLength,
                            t.BladeWidth,
                            tool.Shank.NeckLength,
                            tool.BottomEdgeHeight,
                            tool.UpperHeightB - tool.UpperHeightA,
                            tool.OvalJoinHeight,
                            t.LowerCornerRadius,
                            rc,
                            t.TipHeight};
  for (double length : lengths)
    if (!(length >= 0)) return reach;
  double low = 0.0;
  if (t.Kind == kToolBall || t.Kind == kToolTThrow || t.Kind == kToolSphere)
    low = tool.FullRadiusHeight - std::sqrt(pose.RadiusSquared);
  else if (t.Kind == kToolTaperBall)
    low = tool.FullRadiusHeight - rc;
  low = std::min(low, 0.0);
  for (const Vec3* point : {&pose.Point1, &pose.Point2, &pose.Point3, &pose.Point4})
    low = std::min(low, VectorDot(VectorSub(*point, pose.Tip), pose.Axis));
  if (tool.HasUpperPoint != 0)
    low = std::min(low, VectorDot(VectorSub(pose.Point5, pose.Tip), pose.Axis));
  reach.AxialLow = low;
  return reach;
}

}  // namespace vestan
