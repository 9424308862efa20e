#include "modelfiles/surface_extraction.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/column_ranges.h"

namespace vestan {

namespace {

// A line over a range of cells: no material meets it, one interval covers
// it whole, or anything else.
constexpr uint8_t kLineEmpty = 0;
constexpr uint8_t kLineFull = 1;
constexpr uint8_t kLineMixed = 2;

// kLineEmpty when the n bytes are all 0, kLineFull when all are full, else
// kLineMixed; taken a word at a time.
uint8_t BytesState(const uint8_t* bytes, size_t n, uint8_t full) {
  if (n == 0) return kLineEmpty;
  const uint8_t first = bytes[0];
  if (first != 0 && first != full) return kLineMixed;
  const uint64_t word = first * uint64_t{0x0101010101010101};
  size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    uint64_t w;
    std::memcpy(&w, bytes + at, 8);
    if (w != word) return kLineMixed;
  }
  for (; at < n; ++at)
    if (bytes[at] != first) return kLineMixed;
  return first == 0 ? kLineEmpty : kLineFull;
}

// The state of rows of a row state each: empty or full when all are, else
// mixed.
uint8_t Combined(std::initializer_list<uint8_t> states) {
  const uint8_t first = *states.begin();
  if (first == kLineMixed) return kLineMixed;
  for (const uint8_t s : states)
    if (s != first) return kLineMixed;
  return first;
}

// The state of a column over [lo, hi], both ends included.
uint8_t LineState(std::span<const double> values, double lo, double hi) {
  const size_t first = FirstIntervalReaching(values, lo);
  if (first + 1 >= values.size() || values[first] > hi) return kLineEmpty;
  return values[first] <= lo && values[first + 1] >= hi ? kLineFull : kLineMixed;
}

// The cells of [c0, c1] whose closed range holds t: from the first whose high
// line reaches t to the last whose low line is at or below it.
int32_t FirstCellReaching(const std::vector<double>& lines, int32_t c0, int32_t c1, double t) {
  return static_cast<int32_t>(
             std::lower_bound(lines.begin() + c0 + 1, lines.begin() + c1 + 2, t) - lines.begin()) -
         1;
}
int32_t LastCellFrom(const std::vector<double>& lines, int32_t c0, int32_t c1, double t) {
  return static_cast<int32_t>(
             std::upper_bound(lines.begin() + c0, lines.begin() + c1 + 1, t) - lines.begin()) -
         1;
}

// The scan of one box.
//
// Slab by slab (z_k to z_k+1): whether each grid point of the two layers
// bounding the slab is material (the three columns through it vote), and
// the inside of every X and Y edge of those layers and of the slab's Z
// edges. A cell whose corners and twelve edges all agree is wholly empty or
// wholly material and has no surface inside; every other one is handed to
// the cell surface. A slab whose lines are all of one state is passed over
// whole, and a Z column is looked at only in the slabs its values lie in.
class BoxScan {
 public:
  BoxScan(const DexelModel& model, const OuterFaceCells& outer, SurfaceScanScratch& scratch,
          const CellSurfaceVisit& visit, const SurfaceZColumns* z)
      : m_(model), outer_(outer), b_(scratch), visit_(visit), z_(z) {
    counts_ = {model.CountX, model.CountY, model.CountZ};
  }

  bool Run(const CellRange& range) {
    ScanCells(range);
    return material_;
  }

 private:
  // The state of layer k's X and Y lines over the range into slot, and the
  // layer's: kLineEmpty or kLineFull when every line is so, else mixed.
  uint8_t SummariseLayer(int32_t k, int slot) {
    const std::vector<double>&gx = m_.GridX, &gy = m_.GridY;
    std::vector<uint8_t>& xr = b_.XRows[slot];
    std::vector<uint8_t>& yr = b_.YRows[slot];
    xr.resize(static_cast<size_t>(np_[1]));
    yr.resize(static_cast<size_t>(np_[0]));
    bool empty = true, full = true;
    for (int32_t pj = 0; pj < np_[1]; ++pj) {
      xr[pj] = LineState(DexelColumnValues(m_.XSet(), ColumnIndexX(m_, lo_[1] + pj, k)),
                         gx[lo_[0]], gx[hi_[0] + 1]);
      empty = empty && xr[pj] == kLineEmpty;
      full = full && xr[pj] == kLineFull;
    }
    for (int32_t pi = 0; pi < np_[0]; ++pi) {
      yr[pi] = LineState(DexelColumnValues(m_.YSet(), ColumnIndexY(m_, k, lo_[0] + pi)),
                         gy[lo_[1]], gy[hi_[1] + 1]);
      empty = empty && yr[pi] == kLineEmpty;
      full = full && yr[pi] == kLineFull;
    }
    return empty ? kLineEmpty : full ? kLineFull : kLineMixed;
  }

  // Layer k's edges and points: X edge insides at [pj][ci], Y edge insides
  // at [cj][pi], and per point [pj][pi] whether the X and the Y column hold
  // it (bit 0 and bit 1).
  void FillLayer(int32_t k, int slot) {
    const int32_t px = np_[0], py = np_[1], cx = px - 1, cy = py - 1;
    std::vector<uint8_t>& xe = b_.XEdges[slot];
    std::vector<uint8_t>& ye = b_.YEdges[slot];
    std::vector<uint8_t>& held = b_.Held[slot];
    xe.resize(static_cast<size_t>(py) * cx);
    ye.resize(static_cast<size_t>(cy) * px);
    held.resize(static_cast<size_t>(py) * px);
    b_.EdgeHeld.resize(static_cast<size_t>(std::max(px, py)));
    for (int32_t pj = 0; pj < py; ++pj) {
      uint8_t* inside = &xe[static_cast<size_t>(pj) * cx];
      uint8_t* points = &held[static_cast<size_t>(pj) * px];
      const uint8_t state = b_.XRows[slot][pj];
      if (state == kLineMixed) {
        FillEdgeLine(DexelColumnValues(m_.XSet(), ColumnIndexX(m_, lo_[1] + pj, k)), m_.GridX,
                     lo_[0], hi_[0], inside, points);
      } else {
        std::fill_n(inside, cx, state == kLineFull ? kEdgeInsideFull : kEdgeInsideEmpty);
        std::fill_n(points, px, state == kLineFull ? 1 : 0);
      }
    }
    b_.EdgeRun.resize(static_cast<size_t>(cy));
    for (int32_t pi = 0; pi < px; ++pi) {
      const uint8_t state = b_.YRows[slot][pi];
      if (state == kLineMixed) {
        FillEdgeLine(DexelColumnValues(m_.YSet(), ColumnIndexY(m_, k, lo_[0] + pi)), m_.GridY,
                     lo_[1], hi_[1], b_.EdgeRun.data(), b_.EdgeHeld.data());
      } else {
        std::fill(b_.EdgeRun.begin(), b_.EdgeRun.end(),
                  state == kLineFull ? kEdgeInsideFull : kEdgeInsideEmpty);
        std::fill_n(b_.EdgeHeld.begin(), py, state == kLineFull ? 1 : 0);
      }
      for (int32_t cj = 0; cj < cy; ++cj) ye[static_cast<size_t>(cj) * px + pi] = b_.EdgeRun[cj];
      for (int32_t pj = 0; pj < py; ++pj)
        held[static_cast<size_t>(pj) * px + pi] |= static_cast<uint8_t>(b_.EdgeHeld[pj] << 1);
    }
    std::vector<uint8_t>& xRows = b_.XEdgeRows[slot];
    std::vector<uint8_t>& yRows = b_.YEdgeRows[slot];
    xRows.resize(static_cast<size_t>(py));
    yRows.resize(static_cast<size_t>(cy));
    for (int32_t pj = 0; pj < py; ++pj)
      xRows[pj] = BytesState(&xe[static_cast<size_t>(pj) * cx], cx, kEdgeInsideFull);
    for (int32_t cj = 0; cj < cy; ++cj)
      yRows[cj] = BytesState(&ye[static_cast<size_t>(cj) * px], px, kEdgeInsideFull);
  }

  // The states of the rows of bytes, np_[0] to a row, into states.
  void RowStates(const std::vector<uint8_t>& bytes, uint8_t full, std::vector<uint8_t>& states) {
    const size_t px = static_cast<size_t>(np_[0]), rows = bytes.size() / px;
    states.resize(rows);
    for (size_t r = 0; r < rows; ++r) states[r] = BytesState(&bytes[r * px], px, full);
  }

  // The material of layer slot's points, with the Z columns' holds at it.
  void VoteCorners(int slot) {
    std::vector<uint8_t>& corners = b_.Corners[slot];
    const std::vector<uint8_t>& held = b_.Held[slot];
    corners.resize(held.size());
    // Held apart: a byte written may be any byte to the compiler.
    const uint8_t* h = held.data();
    const uint8_t* z = b_.ZHeld.data();
    uint8_t* c = corners.data();
    for (size_t p = 0, n = held.size(); p < n; ++p) c[p] = (h[p] & 1) + (h[p] >> 1) + z[p] >= 2;
    RowStates(corners, 1, b_.CornerRows[slot]);
  }

  // The same, taken from the Z columns kept for the grid.
  void TakeZ(const SurfaceZColumns& z) {
    const int32_t slabs = np_[2] - 1;
    const size_t points = static_cast<size_t>(np_[0]) * np_[1];
    const int32_t nx = counts_[0];
    b_.ZHeld.resize(points);
    held_ = 0;
    for (int32_t pj = 0; pj < np_[1]; ++pj) {
      const uint8_t* from = &z.Held[static_cast<size_t>(lo_[1] + pj) * nx + lo_[0]];
      uint8_t* to = &b_.ZHeld[static_cast<size_t>(pj) * np_[0]];
      std::copy_n(from, np_[0], to);
      for (int32_t pi = 0; pi < np_[0]; ++pi) held_ += to[pi];
    }
    if (b_.ZEvents.size() < static_cast<size_t>(slabs)) b_.ZEvents.resize(slabs);
    const int32_t firstColumn = lo_[1] * nx, endColumn = (lo_[1] + np_[1]) * nx;
    for (int32_t s = 0; s < slabs; ++s) {
      std::vector<int32_t>& events = b_.ZEvents[s];
      events.clear();
      const std::vector<int32_t>& all = z.Events[static_cast<size_t>(lo_[2] + s)];
      for (auto c = std::lower_bound(all.begin(), all.end(), firstColumn);
           c != all.end() && *c < endColumn; ++c) {
        const int32_t i = *c % nx - lo_[0], j = *c / nx - lo_[1];
        if (i >= 0 && i < np_[0]) events.push_back(j * np_[0] + i);
      }
    }
  }

  // The Z columns through the range's points: held at the first layer, and
  // per slab the points whose column has a value in it (ends included).
  void PrepareZ() {
    const int32_t slabs = np_[2] - 1;
    const size_t points = static_cast<size_t>(np_[0]) * np_[1];
    b_.ZHeld.assign(points, 0);
    if (b_.ZEvents.size() < static_cast<size_t>(slabs)) b_.ZEvents.resize(slabs);
    for (int32_t s = 0; s < slabs; ++s) b_.ZEvents[s].clear();
    held_ = 0;
    const std::vector<double>& gz = m_.GridZ;
    const double bottom = gz[lo_[2]], top = gz[hi_[2] + 1];
    for (int32_t pj = 0; pj < np_[1]; ++pj)
      for (int32_t pi = 0; pi < np_[0]; ++pi) {
        const int32_t p = pj * np_[0] + pi;
        const std::span<const double> values = ZColumn(p);
        b_.ZHeld[p] = ColumnHoldsPoint(values, bottom);
        held_ += b_.ZHeld[p];
        for (size_t q = FirstIntervalReaching(values, bottom); q < values.size(); ++q) {
          const double v = values[q];
          if (v > top) break;
          if (v < bottom) continue;
          const int32_t last = LastCellFrom(gz, lo_[2], hi_[2], v);
          for (int32_t m = FirstCellReaching(gz, lo_[2], hi_[2], v); m <= last; ++m) {
            std::vector<int32_t>& events = b_.ZEvents[m - lo_[2]];
            if (events.empty() || events.back() != p) events.push_back(p);
          }
        }
      }
  }

  std::span<const double> ZColumn(int32_t p) const {
    return DexelColumnValues(m_.ZSet(), ColumnIndexZ(m_, lo_[0] + p % np_[0], lo_[1] + p / np_[0]));
  }

  void ScanCells(const CellRange& range) {
    for (int axis = 0; axis < 3; ++axis) {
      lo_[axis] = range.Low[axis];
      hi_[axis] = range.High[axis];
      np_[axis] = hi_[axis] - lo_[axis] + 2;
    }
    const int32_t points = np_[0] * np_[1];
    if (z_ != nullptr)
      TakeZ(*z_);
    else
      PrepareZ();
    int low = 0;
    uint8_t lowState = SummariseLayer(lo_[2], low);
    bool lowFilled = false;
    uint8_t zHeld[2];
    for (int32_t k = lo_[2]; k <= hi_[2]; ++k) {
      const int high = 1 - low;
      const uint8_t highState = SummariseLayer(k + 1, high);
      bool highFilled = false;
      const std::vector<int32_t>& events = b_.ZEvents[k - lo_[2]];
      const uint8_t zState = !events.empty() ? kLineMixed
                             : held_ == 0    ? kLineEmpty
                             : held_ == points ? kLineFull
                                               : kLineMixed;
      if (zState != kLineMixed && lowState == zState && highState == zState) {
        if (zState == kLineFull) {
          material_ = true;
          WriteCappedSlab(k);
        }
      } else {
        if (!lowFilled) {
          FillLayer(k, low);
          VoteCorners(low);
        }
        FillLayer(k + 1, high);
        // A Z column keeps its state through a slab it has no value in.
        b_.ZEdges.resize(static_cast<size_t>(points));
        {
          const uint8_t* held = b_.ZHeld.data();
          uint8_t* edges = b_.ZEdges.data();
          for (int32_t p = 0; p < points; ++p)
            edges[p] = held[p] ? kEdgeInsideFull : kEdgeInsideEmpty;
        }
        for (const int32_t p : events) {
          FillEdgeLine(ZColumn(p), m_.GridZ, k, k, &b_.ZEdges[p], zHeld);
          held_ += zHeld[1] - b_.ZHeld[p];
          b_.ZHeld[p] = zHeld[1];
        }
        RowStates(b_.ZEdges, kEdgeInsideFull, b_.ZEdgeRows);
        VoteCorners(high);
        highFilled = true;
        ScanSlab(k, low, high);
      }
      low = high;
      lowState = highState;
      lowFilled = highFilled;
    }
  }

  // What a cell of a slab is, from its edges and corners.
  static constexpr uint8_t kCellEmpty = 0;
  static constexpr uint8_t kCellFull = 1;
  static constexpr uint8_t kCellChanging = 2;

  void ScanSlab(int32_t k, int low, int high) {
    const int32_t cx = np_[0] - 1, px = np_[0];
    b_.CellKinds.resize(static_cast<size_t>(cx));
    const uint8_t* x0 = b_.XEdges[low].data();
    const uint8_t* x1 = b_.XEdges[high].data();
    const uint8_t* y0 = b_.YEdges[low].data();
    const uint8_t* y1 = b_.YEdges[high].data();
    const uint8_t* z = b_.ZEdges.data();
    const uint8_t* c0 = b_.Corners[low].data();
    const uint8_t* c1 = b_.Corners[high].data();
    const bool sideK = k == 0 || k == counts_[2] - 2;
    const uint8_t *xs0 = b_.XEdgeRows[low].data(), *xs1 = b_.XEdgeRows[high].data();
    const uint8_t *ys0 = b_.YEdgeRows[low].data(), *ys1 = b_.YEdgeRows[high].data();
    const uint8_t *cs0 = b_.CornerRows[low].data(), *cs1 = b_.CornerRows[high].data();
    const uint8_t* zs = b_.ZEdgeRows.data();
    for (int32_t cj = 0; cj + 1 < np_[1]; ++cj) {
      const int32_t j = lo_[1] + cj;
      const bool sideJK = sideK || j == 0 || j == counts_[1] - 2;
      // A row of cells whose every edge and corner is alike is empty, or
      // material that shows only on the grid's outside.
      const uint8_t row = Combined({xs0[cj], xs0[cj + 1], xs1[cj], xs1[cj + 1], ys0[cj], ys1[cj],
                                    cs0[cj], cs0[cj + 1], cs1[cj], cs1[cj + 1], zs[cj], zs[cj + 1]});
      if (row == kLineEmpty) continue;
      if (row == kLineFull) {
        material_ = true;
        WriteCappedRow(j, k, sideJK);
        continue;
      }
      const size_t xr = static_cast<size_t>(cj) * cx, xn = xr + cx;
      const size_t pr = static_cast<size_t>(cj) * px, pn = pr + px;
      // Each cell's kind from its twelve edges and eight corners, a row at a
      // time (the compiler takes many cells at once): empty, wholly
      // material, or with surface to build.
      uint8_t* __restrict kinds = b_.CellKinds.data();
      const uint8_t *__restrict a0 = x0 + xr, *__restrict a1 = x0 + xn, *__restrict a2 = x1 + xr,
                                *__restrict a3 = x1 + xn, *__restrict b0 = y0 + pr,
                                *__restrict b1 = y1 + pr, *__restrict d0 = z + pr,
                                *__restrict d1 = z + pn, *__restrict e0 = c0 + pr,
                                *__restrict e1 = c0 + pn, *__restrict f0 = c1 + pr,
                                *__restrict f1 = c1 + pn;
      for (int32_t ci = 0; ci < cx; ++ci) {
        const uint8_t any = a0[ci] | a1[ci] | a2[ci] | a3[ci] | b0[ci] | b0[ci + 1] | b1[ci] |
                            b1[ci + 1] | d0[ci] | d0[ci + 1] | d1[ci] | d1[ci + 1];
        const uint8_t all = a0[ci] & a1[ci] & a2[ci] & a3[ci] & b0[ci] & b0[ci + 1] & b1[ci] &
                            b1[ci + 1] & d0[ci] & d0[ci + 1] & d1[ci] & d1[ci + 1];
        const uint8_t anyCorner = e0[ci] | e0[ci + 1] | e1[ci] | e1[ci + 1] | f0[ci] |
                                  f0[ci + 1] | f1[ci] | f1[ci + 1];
        const uint8_t allCorners = e0[ci] & e0[ci + 1] & e1[ci] & e1[ci + 1] & f0[ci] &
                                   f0[ci + 1] & f1[ci] & f1[ci + 1];
        const bool empty = (any | anyCorner) == 0;
        const bool full = any == kEdgeInsideFull && all == kEdgeInsideFull && allCorners == 1;
        kinds[ci] = empty ? kCellEmpty : full ? kCellFull : kCellChanging;
      }
      for (int32_t ci = 0; ci < cx; ++ci) {
        if (kinds[ci] == kCellEmpty) continue;
        material_ = true;
        const int32_t i = lo_[0] + ci;
        if (kinds[ci] == kCellFull) {
          if (sideJK || i == 0 || i == counts_[0] - 2) WriteIfCapped(i, j, k);
        } else {
          WriteCell(i, j, k);
        }
      }
    }
  }

  // A slab of material cells: only its cells on the grid's outside can have
  // faces to show.
  void WriteCappedSlab(int32_t k) {
    const bool wholeSlab = k == 0 || k == counts_[2] - 2;
    for (int32_t j = lo_[1]; j <= hi_[1]; ++j)
      WriteCappedRow(j, k, wholeSlab || j == 0 || j == counts_[1] - 2);
  }

  // A row of material cells: all of them when the row lies on the grid's
  // outside, else those at its ends on the grid's sides.
  void WriteCappedRow(int32_t j, int32_t k, bool onSide) {
    if (onSide) {
      for (int32_t i = lo_[0]; i <= hi_[0]; ++i) WriteIfCapped(i, j, k);
    } else {
      if (lo_[0] == 0) WriteIfCapped(0, j, k);
      if (hi_[0] == counts_[0] - 2 && hi_[0] != 0) WriteIfCapped(hi_[0], j, k);
    }
  }

  // A material cell shows only a face of its own on the grid's outside that
  // no rectangle took.
  void WriteIfCapped(int32_t i, int32_t j, int32_t k) {
    const uint8_t sides = CellGridSides(m_, i, j, k);
    if (sides != 0 && (sides & ~GetCellBoundaryFlags(m_, i, j, k, outer_)) != 0)
      WriteCell(i, j, k);
  }

  void WriteCell(int32_t i, int32_t j, int32_t k) {
    const uint8_t sides = CellGridSides(m_, i, j, k);
    const uint8_t caps = sides & ~GetCellBoundaryFlags(m_, i, j, k, outer_);
    if (!BuildCellSurface(m_, i, j, k, caps, b_.Cell, b_.Segments, b_.Polygons)) return;
    visit_({i, j, k}, sides, b_.Polygons);
  }

  const DexelModel& m_;
  const OuterFaceCells& outer_;
  SurfaceScanScratch& b_;
  const CellSurfaceVisit& visit_;
  const SurfaceZColumns* z_;
  std::array<int32_t, 3> counts_{};
  bool material_ = false;
  std::array<int32_t, 3> lo_{}, hi_{}, np_{};
  int32_t held_ = 0;  // Z columns holding the layer's points
};

}  // namespace

void FillEdgeLine(std::span<const double> values, const std::vector<double>& lines, int32_t c0,
                  int32_t c1, uint8_t* inside, uint8_t* held) {
  std::fill_n(inside, c1 - c0 + 1, kEdgeInsideEmpty);
  std::fill_n(held, c1 - c0 + 2, 0);
  const auto first = lines.begin() + c0;
  const auto end = lines.begin() + c1 + 2;  // past point c1 + 1
  for (size_t p = FirstIntervalReaching(values, lines[c0]);
       p + 1 < values.size() && values[p] <= lines[c1 + 1]; p += 2) {
    const double a = values[p], b = values[p + 1];
    // Points a <= t <= b; cells a < t_m+1 and t_m < b.
    const auto q0 = std::lower_bound(first, end, a), q1 = std::upper_bound(q0, end, b);
    std::fill(held + (q0 - first), held + (q1 - first), 1);
    const int32_t m0 = static_cast<int32_t>(std::upper_bound(first + 1, end, a) - first) - 1;
    const int32_t m1 = static_cast<int32_t>(std::lower_bound(first, end - 1, b) - first) - 1;
    for (int32_t m = std::max(m0, 0); m <= m1; ++m)
      inside[m] |= a <= lines[c0 + m] && b >= lines[c0 + m + 1] ? kEdgeInsideFull
                                                                : kEdgeInsideChanging;
  }
}

void CollectSurfaceZColumns(const DexelModel& model, SurfaceZColumns& z, int32_t threads) {
  const std::vector<double>& gz = model.GridZ;
  const int32_t cells = model.CountZ - 1;
  z.Events.assign(static_cast<size_t>(std::max(cells, 0)), {});
  z.Held.assign(static_cast<size_t>(std::max(model.ColumnsZ, 0)), 0);
  z.Layer = 0;
  if (cells < 1) return;
  const DexelSet& set = model.ZSet();
  // Each range of columns lists its own, joined in the ranges' order: every
  // slab's columns stay ascending, as one pass over them lists them.
  const int32_t ranges = ColumnRangeCount(set.Columns, threads);
  std::vector<std::vector<std::vector<int32_t>>> found(static_cast<size_t>(ranges));
  ForColumnRanges(set.Columns, threads, [&](int32_t range, int64_t first, int64_t end) {
    std::vector<std::vector<int32_t>>& slabs = found[static_cast<size_t>(range)];
    slabs.resize(static_cast<size_t>(cells));
    for (int32_t c = static_cast<int32_t>(first); c < end; ++c) {
      const std::span<const double> values = DexelColumnValues(set, c);
      z.Held[static_cast<size_t>(c)] = ColumnHoldsPoint(values, gz.front());
      for (const double v : values) {
        if (v < gz.front() || v > gz.back()) continue;
        const int32_t last = LastCellFrom(gz, 0, cells - 1, v);
        for (int32_t m = FirstCellReaching(gz, 0, cells - 1, v); m <= last; ++m) {
          std::vector<int32_t>& events = slabs[static_cast<size_t>(m)];
          if (events.empty() || events.back() != c) events.push_back(c);
        }
      }
    }
  });
  for (size_t m = 0; m < static_cast<size_t>(cells); ++m) {
    std::vector<int32_t>& events = z.Events[m];
    size_t count = 0;
    for (const auto& slabs : found) count += slabs.empty() ? 0 : slabs[m].size();
    events.reserve(count);
    for (auto& slabs : found) {
      if (slabs.empty()) continue;
      events.insert(events.end(), slabs[m].begin(), slabs[m].end());
      std::vector<int32_t>().swap(slabs[m]);
    }
  }
}

void RaiseSurfaceZColumns(const DexelModel& model, SurfaceZColumns& z, int32_t layer) {
  // A column without a value in a slab holds the slab's top as its bottom.
  for (; z.Layer < layer && static_cast<size_t>(z.Layer) < z.Events.size(); ++z.Layer) {
    const double top = model.GridZ[static_cast<size_t>(z.Layer) + 1];
    for (const int32_t c : z.Events[static_cast<size_t>(z.Layer)])
      z.Held[static_cast<size_t>(c)] = ColumnHoldsPoint(DexelColumnValues(model.ZSet(), c), top);
  }
}

bool ScanSurfaceCells(const DexelModel& model, const CellRange& box, const OuterFaceCells& outer,
                      SurfaceScanScratch& scratch, const CellSurfaceVisit& visit,
                      const SurfaceZColumns* z) {
  if (!model.Allocated() || model.CountX < 2 || model.CountY < 2 || model.CountZ < 2) return false;
  const std::array<int32_t, 3> counts{model.CountX, model.CountY, model.CountZ};
  for (int a = 0; a < 3; ++a)
    if (box.Low[a] < 0 || box.High[a] < box.Low[a] || box.High[a] > counts[a] - 2) return false;
  if (z != nullptr && (z->Layer != box.Low[2] || z->Held.size() != static_cast<size_t>(model.ColumnsZ) ||
                       z->Events.size() != static_cast<size_t>(counts[2] - 1)))
    z = nullptr;
  return BoxScan(model, outer, scratch, visit, z).Run(box);
}

}  // namespace vestan
