/*
 * Builds the surface of one cell of a dexel model's grid. ClassifyCellEdges matches each cell edge
 * against the dexel column along it, lets the three columns through each corner vote on whether
 * that corner holds material, and sets the points where material starts or stops along each edge.
 * TriangulateColumnFaces goes round each face and turns each stretch of material between two
 * change points into a segment. On capped faces it also adds that stretch as a closed chain.
 * AssembleCellPolygons then links the segments of one group by point key into closed polygons.
 * BuildCellSurface runs the three in that order.
 */
#include "modelfiles/surface_cells.h"

#include <algorithm>
#include <new>
#include <type_traits>

namespace vestan {

namespace {

// Keys of a cell's points: change m of edge e is 4 e + m, corner c is
// kCornerKeys + c.
constexpr int kCornerKeys = kCellEdges * kMaxEdgeChanges;
// Size of the key space: startingAt in AssembleCellPolygons has one slot per key, so every change
// and corner key must stay below it.
constexpr int kPointKeys = kCornerKeys + kCellCorners;

// A span with only a code and no values; the other two overloads also fill one or two values with
// their flags.
EdgeSpan Span(int32_t code) {
  EdgeSpan span;
  span.Code = code;
  return span;
}

EdgeSpan Span(int32_t code, double v, uint8_t f) {
  EdgeSpan span;
  span.Code = code;
  span.Count = 1;
  span.Values[0] = v;
  span.Flags[0] = f;
  return span;
}

EdgeSpan Span(int32_t code, double v0, uint8_t f0, double v1, uint8_t f1) {
  EdgeSpan span;
  span.Code = code;
  span.Count = 2;
  span.Values = {v0, v1};
  span.Flags = {f0, f1};
  return span;
}

// The flag byte of the column value nearest t (the lower one of two as near),
// given the first interval whose end reaches t; 0 for an empty column. The
// values next to t are the end before that interval and its own two.
uint8_t NearestFlag(std::span<const double> values, std::span<const uint8_t> flags, size_t first,
                    double t) {
  // Example: values {1, 3, 5, 7}, t = 4, first = 2. The window is k = 1..3, so below = 1 (3 < 4)
  // and above = 2 (5). Both lie 1 from t, so the tie gives flags[1].
  if (values.empty()) return 0;
  // values.size() marks "none found" for either side.
  size_t below = values.size(), above = values.size();
  // Only the end before the interval and the interval's two values are looked at, clipped to the
  // column.
  for (size_t k = first == 0 ? 0 : first - 1; k < std::min(first + 2, values.size()); ++k) {
    if (values[k] < t)
      below = k;
    else if (above == values.size())
      above = k;
  }
  // With one side missing, t lies beyond every value in the window, and the nearest one on the
  // other side is taken.
  if (above == values.size()) return flags[below];
  if (below == values.size()) return flags[above];
  return t - values[below] <= values[above] - t ? flags[below] : flags[above];
}

// The corner at offsets d along the three axes.
int CornerAt(int dx, int dy, int dz) { return dx + 2 * dy + 4 * dz; }
// Bit axis of a corner index is its offset on that axis, as CornerAt packs it.
int CornerOffset(int corner, int axis) { return (corner >> axis) & 1; }

// The edge along axis a whose offsets on the next two axes are o1 and o2.
int EdgeAt(int axis, int o1, int o2) { return 4 * axis + o1 + 2 * o2; }
// EdgeAt packs the axis as a multiple of 4, so the quotient recovers it.
int EdgeAxis(int edge) { return edge / 4; }

// The corner at the low (end 0) or high (end 1) end of an edge.
int EdgeCorner(int edge, int end) {
  // Example: edge 5 runs along axis 1, with offset 1 on axis 2 and 0 on axis 0. Its high end (end
  // 1) is corner 0 + 2·1 + 4·1 = 6.
  const int a = EdgeAxis(edge);
  int d[3];
  d[a] = end;
  d[(a + 1) % 3] = edge & 1;
  d[(a + 2) % 3] = (edge >> 1) & 1;
  return CornerAt(d[0], d[1], d[2]);
}

Vec3 CornerPosition(const GridCell& cell, int corner) {
  return {cell.Lines[0][CornerOffset(corner, 0)], cell.Lines[1][CornerOffset(corner, 1)],
          cell.Lines[2][CornerOffset(corner, 2)]};
}

Vec3 EdgePosition(const GridCell& cell, int edge, double t) {
  const int a = EdgeAxis(edge);
  Vec3 p{};
  p[a] = t;
  p[(a + 1) % 3] = cell.Lines[(a + 1) % 3][edge & 1];
  p[(a + 2) % 3] = cell.Lines[(a + 2) % 3][(edge >> 1) & 1];
  return p;
}

// The key is unique per edge and change, so two faces that share an edge produce the same key for
// the same change point, and AssembleCellPolygons can join them.
SurfacePoint ChangePoint(const GridCell& cell, int edge, int change) {
  const CellEdge& e = cell.Edges[edge];
  return {EdgePosition(cell, edge, e.Changes[change]), e.ChangeFlags[change],
          static_cast<uint8_t>(edge * kMaxEdgeChanges + change)};
}

// Corner keys follow all change keys, so a corner never collides with a change point.
SurfacePoint CornerPoint(const GridCell& cell, int corner) {
  // The X edge through the corner lends its end flag.
  const int edge = EdgeAt(0, CornerOffset(corner, 1), CornerOffset(corner, 2));
  return {CornerPosition(cell, corner), cell.Edges[edge].EndFlags[CornerOffset(corner, 0)],
          static_cast<uint8_t>(kCornerKeys + corner)};
}

// Whether the edge's material starts just above lo, and its changes inside
// (lo, hi) with their flags, by its span code.
struct Interior {
  bool StartsInMaterial = false;
  int Count = 0;
  std::array<double, 2> At{};
  std::array<uint8_t, 2> Flags{};
};

// Values at lo or hi are cell ends, not interior changes. That is why kSpanInsideToHigh keeps only
// a, and kSpanLowToInside keeps only b, at index 1.
Interior InteriorOf(const EdgeSpan& span) {
  Interior in;
  const auto oneChange = [&](size_t value) {
    in.Count = 1;
    in.At[0] = span.Values[value];
    in.Flags[0] = span.Flags[value];
  };
  switch (span.Code) {
    case kSpanCovered:
    case kSpanFromLow:
    case kSpanToHigh:
    case kSpanExact:
      in.StartsInMaterial = true;
      break;
    case kSpanFromInside:
    case kSpanInsideToHigh:
      oneChange(0);  // a
      break;
    case kSpanToInside:
      in.StartsInMaterial = true;
      oneChange(0);  // b
      break;
    case kSpanLowToInside:
      in.StartsInMaterial = true;
      oneChange(1);  // b, after lo
      break;
    case kSpanInside:
      in.Count = 2;
      in.At = span.Values;
      in.Flags = span.Flags;
      break;
    // kSpanNone and the two touch codes leave no material inside the edge and no change.
    default:
      break;
  }
  return in;
}

// Precondition: the column is sorted in start/end pairs. first is the first interval whose end
// reaches lo.
void ClassifyEdge(const DexelSet& set, int32_t column, double lo, double hi, CellEdge& edge) {
  const std::span<const double> values = DexelColumnValues(set, column);
  const std::span<const uint8_t> flags = DexelColumnFlags(set, column);
  const size_t first = FirstIntervalReaching(values, lo);
  size_t last = first;  // the first interval reaching hi
  while (last + 1 < values.size() && values[last + 1] < hi) last += 2;
  edge.Span = ClassifyColumnEdge(values, flags, first, lo, hi, &edge.Covered);
  // An end is held when it lies inside a closed interval: the interval found reaches it and starts
  // at or before it.
  edge.EndHeld[0] = first + 1 < values.size() && values[first] <= lo;
  edge.EndHeld[1] = last + 1 < values.size() && values[last] <= hi;
  edge.EndFlags[0] = NearestFlag(values, flags, first, lo);
  edge.EndFlags[1] = NearestFlag(values, flags, last, hi);
}

// The change points of an edge between corners of the given material.
void SetEdgeChanges(CellEdge& edge, double lo, double hi, bool loMaterial, bool hiMaterial) {
  // Corners are set by vote and can disagree with the column at an end. A change is then forced at
  // that end. There are at most four changes: one per end plus two inside.
  const Interior in = InteriorOf(edge.Span);
  int n = 0;
  const auto add = [&](double at, uint8_t flag) {
    edge.Changes[n] = at;
    edge.ChangeFlags[n] = flag;
    ++n;
  };
  // Example: a corner voted material over an empty edge (kSpanNone) gives one change at lo. With
  // hiMaterial false, no change is added at hi.
  if (loMaterial != in.StartsInMaterial) add(lo, edge.EndFlags[0]);
  for (int m = 0; m < in.Count; ++m) add(in.At[m], in.Flags[m]);
  // Each interior change flips the state, so an odd count ends in the other state from the start.
  const bool endsInMaterial = in.StartsInMaterial != (in.Count % 2 == 1);
  if (endsInMaterial != hiMaterial) add(hi, edge.EndFlags[1]);
  edge.ChangeCount = n;
}

// One event met going round a face: a corner or a change point.
struct FaceEvent {
  SurfacePoint Point;
  bool Change = false;
};

// Room for N objects of a trivially copyable type, left unset until each is
// made in place: a face's events and stretches are built cell after cell, and
// setting all the room to zero first cost more than building them.
template <typename T, size_t N>
class FaceRoom {
  // Make builds objects in raw storage and nothing destroys them, which holds only for trivially
  // copyable and destructible types.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  void Make(size_t at, const T& value) { ::new (static_cast<void*>(bytes_ + at * sizeof(T))) T(value); }
  // Only slots already filled by Make may be read.
  const T& operator[](size_t at) const {
    return *std::launder(reinterpret_cast<const T*>(bytes_ + at * sizeof(T)));
  }
  const T* data() const { return std::launder(reinterpret_cast<const T*>(bytes_)); }

 private:
  alignas(T) unsigned char bytes_[N * sizeof(T)];
};

void AddSegment(std::vector<SurfaceSegment>& segments, const SurfacePoint& from,
                const SurfacePoint& to, int32_t group) {
  segments.push_back({from, to, group});
}

// Adds a chain of points as segments, forward or backward, closed when asked.
void AddChain(std::vector<SurfaceSegment>& segments, std::span<const SurfacePoint> points,
              bool forward, bool closed, int32_t group) {
  // Backward order reverses the winding. With closed set, a closing segment from the last point to
  // the first is added, when there are at least two points.
  const size_t n = points.size();
  const auto at = [&](size_t k) { return forward ? points[k] : points[n - 1 - k]; };
  for (size_t k = 0; k + 1 < n; ++k) AddSegment(segments, at(k), at(k + 1), group);
  if (closed && n > 1) AddSegment(segments, at(n - 1), at(0), group);
}

}  // namespace

EdgeSpan ClassifySpanAgainstCell(double a, uint8_t flagA, double b, uint8_t flagB, double lo,
                                 double hi) {
  // Checked in this order: a touch at one end is tested before any overlap. Example: a = 2, b = 5,
  // lo = 0, hi = 4 passes every test down to b > hi and gives kSpanFromInside at 2.
  if (a > hi || b < lo) return Span(kSpanNone);
  if (b == lo) return Span(kSpanTouchesLow, lo, flagB);
  if (a == hi) return Span(kSpanTouchesHigh, hi, flagA);
  // An interval starting below lo and ending at or past hi gives kSpanToHigh here.
  // ClassifyColumnEdge reports the case where it reaches past both ends through its covered flag.
  if (a < lo) return b >= hi ? Span(kSpanToHigh, hi, flagB) : Span(kSpanToInside, b, flagB);
  if (a == lo) {
    if (b > hi) return Span(kSpanFromLow, lo, flagA);
    if (b == hi) return Span(kSpanExact, lo, flagA, hi, flagB);
    return Span(kSpanLowToInside, lo, flagA, b, flagB);
  }
  if (b > hi) return Span(kSpanFromInside, a, flagA);
  if (b == hi) return Span(kSpanInsideToHigh, a, flagA, b, flagB);
  return Span(kSpanInside, a, flagA, b, flagB);
}

void CollectColumnSpansInRange(std::span<const double> values, std::span<const uint8_t> flags,
                               double lo, double hi, EdgeSpan& span) {
  // A trailing unpaired value or flag is ignored.
  const size_t pairs = std::min(values.size(), flags.size()) / 2;
  // Quick exit when every interval lies wholly beyond the edge: span keeps what the caller passed.
  if (pairs == 0 || values[0] > hi || values[2 * pairs - 1] < lo) return;
  for (size_t p = 0; p < pairs; ++p) {
    const double a = values[2 * p], b = values[2 * p + 1];
    const uint8_t fa = flags[2 * p], fb = flags[2 * p + 1];
    // Each interval updates the span according to what the earlier ones left. The span holds at
    // most two values, so later intervals extend or merge with the earlier result.
    const int32_t code = span.Code;
    if (a == lo) {
      if (b == hi) {
        span = Span(kSpanExact, lo, fa, hi, fb);
        return;
      }
      if (b > hi) {
        span = Span(kSpanFromLow, lo, fa);
        return;
      }
      span = Span(kSpanLowToInside, lo, fa, b, fb);
      continue;
    }
    if (a == hi) {
      // Material touching both ends of an empty edge does not cover it: the
      // edge keeps its touch at lo.
      if (code == kSpanNone) span = Span(kSpanTouchesHigh, hi, fa);
      return;
    }
    if (a > hi) return;
    // An interval ending below lo changes nothing, and the loop goes on to the next interval.
    if (a < lo) {
      if (b == lo) {
        span = Span(kSpanTouchesLow, lo, fb);
        continue;
      }
      if (b == hi) {
        span = Span(kSpanToHigh, hi, fb);
        return;
      }
      if (b > hi) {
        span = Span(kSpanCovered);
        return;
      }
      if (b > lo) span = Span(kSpanToInside, b, fb);
      continue;
    }
    // lo < a < hi
    const bool fresh = code == kSpanNone || code == kSpanTouchesLow;
    if (b > hi) {
      if (fresh) {
        span = Span(kSpanFromInside, a, fa);
      } else if (code == kSpanToInside) {
        span = Span(kSpanCovered);
      } else if (code == kSpanLowToInside) {
        span = Span(kSpanFromLow, span.Values[0], span.Flags[0]);
      } else if (code == kSpanInside) {
        span = Span(kSpanFromInside, span.Values[0], span.Flags[0]);
      }
      return;
    }
    if (b == hi) {
      if (fresh) {
        span = Span(kSpanInsideToHigh, a, fa, b, fb);
      } else if (code == kSpanToInside) {
        span = Span(kSpanToHigh, hi, fb);
      } else if (code == kSpanLowToInside) {
        span = Span(kSpanExact, span.Values[0], span.Flags[0], hi, fb);
      } else if (code == kSpanInside) {
        span = Span(kSpanInsideToHigh, span.Values[0], span.Flags[0], hi, fb);
      }
      return;
    }
    // An interval ending inside the edge only moves the recorded end forward, keeping the earliest
    // start.
    if (fresh) {
      span = Span(kSpanInside, a, fa, b, fb);
    } else if (code == kSpanToInside) {
      span.Values[0] = b;
      span.Flags[0] = fb;
    } else if (code == kSpanLowToInside || code == kSpanInside) {
      span.Values[1] = b;
      span.Flags[1] = fb;
    }
  }
}

// Sorts the span codes into three kinds: none inside, material over the whole edge, or a change
// inside.
int32_t SpanInterior(const EdgeSpan& span) {
  switch (span.Code) {
    case kSpanNone:
    case kSpanTouchesLow:
    case kSpanTouchesHigh:
      return kInteriorEmpty;
    case kSpanCovered:
    case kSpanFromLow:
    case kSpanToHigh:
    case kSpanExact:
      return kInteriorFull;
    default:
      return kInteriorChanging;
  }
}

// Binary search over interval ends, so the values must be sorted. Returns the index of the start
// value of the first interval ending at or after t, or values.size() when none does. Example:
// values {1, 3, 5, 7}, t = 4 gives 2; t = 3 gives 0, because an end equal to t reaches it.
size_t FirstIntervalReaching(std::span<const double> values, double t) {
  const size_t pairs = values.size() / 2;
  size_t low = 0, high = pairs;
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (values[2 * mid + 1] < t)
      low = mid + 1;
    else
      high = mid;
  }
  return low < pairs ? 2 * low : values.size();
}

// Intervals are closed. Example: values {1, 3, 5, 7} with t = 4 finds index 2, but 5 > 4, so t is
// not held.
bool ColumnHoldsPoint(std::span<const double> values, double t) {
  const size_t first = FirstIntervalReaching(values, t);
  return first + 1 < values.size() && values[first] <= t;
}

EdgeSpan ClassifyColumnEdge(std::span<const double> values, std::span<const uint8_t> flags,
                            size_t firstReaching, double lo, double hi, bool* covered) {
  if (covered != nullptr) *covered = false;
  // No interval reaches lo, or the first one that does starts past hi: nothing of the column
  // touches the edge.
  if (firstReaching + 1 >= values.size() || values[firstReaching] > hi) return Span(kSpanNone);
  const double a = values[firstReaching], b = values[firstReaching + 1];
  // With a single interval, firstReaching is 0, so flags[0] and flags[1] are its own.
  if (values.size() / 2 == 1) {
    if (covered != nullptr) *covered = a < lo && b > hi;
    return ClassifySpanAgainstCell(a, flags[0], b, flags[1], lo, hi);
  }
  // The common case of a long column, decided by its first interval alone.
  if (a < lo && b > hi) return Span(kSpanCovered);
  // The collected span starts from a default EdgeSpan, and the subspans begin at the interval
  // found, so earlier intervals play no part.
  EdgeSpan span;
  CollectColumnSpansInRange(values.subspan(firstReaching), flags.subspan(firstReaching), lo, hi,
                            span);
  return span;
}

const std::vector<double>& GridLines(const DexelModel& model, int axis) {
  return axis == 0 ? model.GridX : axis == 1 ? model.GridY : model.GridZ;
}

// The two indices follow the cyclic order (axis + 1, axis + 2) for X and Z, and (Z, X) for Y.
int32_t ColumnThrough(const DexelModel& model, int axis, const std::array<int32_t, 3>& point) {
  if (axis == 0) return ColumnIndexX(model, point[1], point[2]);
  if (axis == 1) return ColumnIndexY(model, point[2], point[0]);
  return ColumnIndexZ(model, point[0], point[1]);
}

bool GridPointMaterial(const DexelModel& model, const std::array<int32_t, 3>& point) {
  int votes = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const DexelSet& set = model.SetByDirection(axis);
    votes += ColumnHoldsPoint(DexelColumnValues(set, ColumnThrough(model, axis, point)),
                              GridLines(model, axis)[point[axis]]);
  }
  // A grid point holds material when at least two of the three columns through it hold its
  // coordinate.
  return votes >= 2;
}

// Precondition: i, j and k are each at most the line count minus 2, since the cell also reads line
// index + 1. Returns whether any edge got a change point.
bool ClassifyCellEdges(const DexelModel& model, int32_t i, int32_t j, int32_t k, GridCell& cell) {
  cell.Index = {i, j, k};
  for (int axis = 0; axis < 3; ++axis) {
    const std::vector<double>& lines = GridLines(model, axis);
    cell.Lines[axis] = {lines[cell.Index[axis]], lines[cell.Index[axis] + 1]};
  }
  for (int e = 0; e < kCellEdges; ++e) {
    const int a = EdgeAxis(e);
    // The edge's grid point is the cell's low corner moved by the edge's offsets on the two other
    // axes.
    std::array<int32_t, 3> point = cell.Index;
    point[(a + 1) % 3] += e & 1;
    point[(a + 2) % 3] += (e >> 1) & 1;
    CellEdge& edge = cell.Edges[e];
    // Reset first, so nothing from the cell classified before stays in the reused cell.
    edge = CellEdge{};
    ClassifyEdge(model.SetByDirection(a), ColumnThrough(model, a, point), cell.Lines[a][0],
                 cell.Lines[a][1], edge);
  }
  // Each corner ends one edge of each axis: the three columns through it vote.
  cell.MaterialCorners = 0;
  for (int c = 0; c < kCellCorners; ++c) {
    int votes = 0;
    for (int a = 0; a < 3; ++a) {
      const int edge = EdgeAt(a, CornerOffset(c, (a + 1) % 3), CornerOffset(c, (a + 2) % 3));
      votes += cell.Edges[edge].EndHeld[CornerOffset(c, a)];
    }
    // Bit c of MaterialCorners marks corner c as material.
    if (votes >= 2) cell.MaterialCorners |= static_cast<uint8_t>(1u << c);
  }
  cell.HasChanges = false;
  for (int e = 0; e < kCellEdges; ++e) {
    const int a = EdgeAxis(e);
    CellEdge& edge = cell.Edges[e];
    // Corners must be decided before this step, since the forced end changes depend on both corner
    // states of each edge.
    SetEdgeChanges(edge, cell.Lines[a][0], cell.Lines[a][1],
                   (cell.MaterialCorners >> EdgeCorner(e, 0)) & 1,
                   (cell.MaterialCorners >> EdgeCorner(e, 1)) & 1);
    cell.HasChanges = cell.HasChanges || edge.ChangeCount > 0;
  }
  return cell.HasChanges;
}

// Face numbers are 2·normal + side. U and V are the next two axes in cyclic order, as for edges.
CellFaceAxes FaceAxes(int face) {
  CellFaceAxes axes;
  axes.Normal = face / 2;
  axes.Side = face % 2;
  axes.U = (axes.Normal + 1) % 3;
  axes.V = (axes.Normal + 2) % 3;
  return axes;
}

uint8_t CellGridSides(const DexelModel& model, int32_t i, int32_t j, int32_t k) {
  const std::array<int32_t, 3> index{i, j, k};
  const std::array<int32_t, 3> counts{model.CountX, model.CountY, model.CountZ};
  uint8_t sides = 0;
  for (int axis = 0; axis < 3; ++axis) {
    // Bit 2·axis marks the low side of the grid and 2·axis + 1 the high side, matching the face
    // numbers. Example: CountX = 5 gives cells 0..3, and i = 3 sets bit 1.
    if (index[axis] == 0) sides |= static_cast<uint8_t>(1u << (2 * axis));
    if (index[axis] == counts[axis] - 2) sides |= static_cast<uint8_t>(1u << (2 * axis + 1));
  }
  return sides;
}

uint8_t GetCellBoundaryFlags(const DexelModel& model, int32_t i, int32_t j, int32_t k,
                             const OuterFaceCells& outer) {
  const std::array<int32_t, 3> index{i, j, k};
  const std::array<int32_t, 3> counts{model.CountX, model.CountY, model.CountZ};
  const uint8_t sides = CellGridSides(model, i, j, k);
  uint8_t flags = 0;
  for (int face = 0; face < kCellFaces; ++face) {
    if ((sides >> face & 1) == 0) continue;
    const CellFaceAxes axes = FaceAxes(face);
    // Index of the cell within the face's plane, with rows of counts[U] − 1 cells along U.
    const size_t at = static_cast<size_t>(index[axes.U]) +
                      static_cast<size_t>(counts[axes.U] - 1) * static_cast<size_t>(index[axes.V]);
    const std::vector<uint8_t>& written = outer.Written[face];
    // A cell outside the written table gets no flag.
    if (at < written.size() && written[at] != 0) flags |= static_cast<uint8_t>(1u << face);
  }
  return flags;
}

void TriangulateColumnFaces(const GridCell& cell, int face, bool cap,
                            std::vector<SurfaceSegment>& segments) {
  const CellFaceAxes axes = FaceAxes(face);
  const int n = axes.Normal, s = axes.Side, u = axes.U, v = axes.V;
  // Each corner index carries one bit per axis: the side on the normal axis and the offsets along
  // u and v.
  const auto corner = [&](int du, int dv) { return (s << n) | (du << u) | (dv << v); };
  // Round the face: E1 along u at low v, E2 along v at high u, E3 back along
  // u at high v, E4 back along v at low u.
  const int corners[4] = {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
  // With u = n + 1 and v = n + 2 (mod 3), the offsets passed to EdgeAt fall on (v, n) for the u
  // edges and on (n, u) for the v edges. These are the face's own edges.
  const int edges[4] = {EdgeAt(u, 0, s), EdgeAt(v, s, 1), EdgeAt(u, 1, s), EdgeAt(v, s, 0)};
  const bool startsInMaterial = (cell.MaterialCorners >> corners[0]) & 1;
  const int32_t capGroup = face;
  int changes = 0;
  for (int side = 0; side < 4; ++side) changes += cell.Edges[edges[side]].ChangeCount;
  if (changes == 0) {
    // With no change on its four edges, SetEdgeChanges made each edge's corners agree, so the
    // first corner's state holds for the whole face.
    if (!cap || !startsInMaterial) return;
    const SurfacePoint square[4] = {CornerPoint(cell, corners[0]), CornerPoint(cell, corners[1]),
                                    CornerPoint(cell, corners[2]), CornerPoint(cell, corners[3])};
    // The low and high faces of the cell are wound in opposite directions.
    AddChain(segments, square, s == 1, true, capGroup);
    return;
  }
  FaceRoom<FaceEvent, 4 + 4 * kMaxEdgeChanges> events;
  int count = 0, firstChange = -1;
  for (int side = 0; side < 4; ++side) {
    events.Make(count++, {CornerPoint(cell, corners[side]), false});
    const CellEdge& edge = cell.Edges[edges[side]];
    // The first two sides run with their edge's axis and the last two against it, so changes are
    // listed in descending order on those.
    const bool ascending = side < 2;
    for (int m = 0; m < edge.ChangeCount; ++m) {
      const int change = ascending ? m : edge.ChangeCount - 1 - m;
      if (firstChange < 0) firstChange = count;
      events.Make(count++, {ChangePoint(cell, edges[side], change), true});
    }
  }
  // Material lies after every change of odd rank counted from the state at
  // the first corner: an enter starts a stretch that the next change ends.
  bool material = startsInMaterial;
  FaceRoom<SurfacePoint, 4 + 4 * kMaxEdgeChanges> stretch;
  // The walk starts at the first change. The corners before it carry no change, so the state from
  // corner 0 is still the state there.
  for (int k = 0; k < count; ++k) {
    const int at = (firstChange + k) % count;
    if (!events[at].Change) continue;
    material = !material;
    if (!material) continue;
    int length = 0;
    stretch.Make(length++, events[at].Point);
    // The stretch collects every corner up to and including the next change, which is its exit.
    for (int next = (at + 1) % count;; next = (next + 1) % count) {
      stretch.Make(length++, events[next].Point);
      if (events[next].Change) break;
    }
    const SurfacePoint& enter = stretch[0];
    const SurfacePoint& exit = stretch[length - 1];
    // The exit-to-enter segment is reversed on the low side, as the square cap is.
    if (s == 1)
      AddSegment(segments, enter, exit, kCellSurfaceGroup);
    else
      AddSegment(segments, exit, enter, kCellSurfaceGroup);
    if (cap)
      AddChain(segments, std::span<const SurfacePoint>(stretch.data(), length), s == 1, true,
               capGroup);
  }
}

void AssembleCellPolygons(std::span<const SurfaceSegment> segments, CellPolygons& polygons) {
  polygons.Clear();
  // A cell's faces give at most a few hundred segments: no allocation then.
  std::array<uint8_t, 512> few;
  std::vector<uint8_t> many;
  if (segments.size() > few.size())
    many.assign(segments.size(), 0);
  else
    std::fill_n(few.data(), segments.size(), 0);
  uint8_t* taken = many.empty() ? few.data() : many.data();
  std::array<int32_t, kPointKeys> startingAt;
  // Cap groups are face numbers; the segments along material stretches carry kCellSurfaceGroup.
  // Each group is linked on its own.
  for (int32_t group = 0; group <= kCellSurfaceGroup; ++group) {
    // Most cells have segments of one or two groups only.
    if (std::none_of(segments.begin(), segments.end(),
                     [group](const SurfaceSegment& segment) { return segment.Group == group; }))
      continue;
    startingAt.fill(-1);
    for (size_t s = 0; s < segments.size(); ++s)
      if (segments[s].Group == group)
        startingAt[segments[s].Start.Key % kPointKeys] = static_cast<int32_t>(s);
    for (size_t first = 0; first < segments.size(); ++first) {
      if (segments[first].Group != group || taken[first] != 0) continue;
      const size_t start = polygons.Points.size();
      const uint8_t startKey = segments[first].Start.Key;
      size_t at = first;
      bool closed = false;
      // The step bound stops a walk even if keys form a cycle that never returns to the start key.
      for (size_t steps = 0; steps <= segments.size(); ++steps) {
        taken[at] = 1;
        polygons.Points.push_back(segments[at].Start);
        const uint8_t endKey = segments[at].End.Key;
        if (endKey == startKey) {
          closed = true;
          break;
        }
        const int32_t next = startingAt[endKey % kPointKeys];
        if (next < 0 || taken[next] != 0) break;
        at = static_cast<size_t>(next);
      }
      // Points repeating the one before (coincident change points) add
      // nothing to the outline.
      size_t kept = start;
      for (size_t p = start; p < polygons.Points.size(); ++p) {
        if (kept > start && polygons.Points[p].Position == polygons.Points[kept - 1].Position)
          continue;
        polygons.Points[kept++] = polygons.Points[p];
      }
      while (kept - start > 1 &&
             polygons.Points[kept - 1].Position == polygons.Points[start].Position)
        --kept;
      polygons.Points.resize(kept);
      // Open chains, and outlines with fewer than three distinct points, are removed again.
      if (!closed || kept - start < 3) {
        polygons.Points.resize(start);
        continue;
      }
      polygons.Starts.push_back(static_cast<int32_t>(start));
      polygons.Groups.push_back(group);
    }
  }
}

bool BuildCellSurface(const DexelModel& model, int32_t i, int32_t j, int32_t k, uint8_t capFaces,
                      GridCell& cell, std::vector<SurfaceSegment>& segments,
                      CellPolygons& polygons) {
  segments.clear();
  polygons.Clear();
  // A cell with no change point gets faces only when it is capped and has a material corner.
  if (!ClassifyCellEdges(model, i, j, k, cell) && (capFaces == 0 || cell.MaterialCorners == 0))
    return false;
  for (int face = 0; face < kCellFaces; ++face)
    TriangulateColumnFaces(cell, face, (capFaces >> face) & 1, segments);
  AssembleCellPolygons(segments, polygons);
  return polygons.Count() > 0;
}

// Gets the first and last value of every column of one set, with their flags.
void CollectColumnEnds(const DexelModel& model, int direction, std::vector<double>& firstValues,
                       std::vector<uint8_t>& firstFlags, std::vector<double>& lastValues,
                       std::vector<uint8_t>& lastFlags) {
  const int axis = direction == kDirectionZ ? 2 : direction == kDirectionY ? 1 : 0;
  const DexelSet& set = model.SetByDirection(axis);
  const std::vector<double>& lines = GridLines(model, axis);
  const size_t columns = static_cast<size_t>(std::max(set.Columns, 0));
  // An empty column gets its first value at the top grid line and its last at the bottom one, so
  // its first value lies above its last.
  firstValues.assign(columns, lines.back());
  lastValues.assign(columns, lines.front());
  firstFlags.assign(columns, 0);
  lastFlags.assign(columns, 0);
  for (size_t c = 0; c < columns; ++c) {
    const std::span<const double> values = DexelColumnValues(set, static_cast<int32_t>(c));
    if (values.empty()) continue;
    const std::span<const uint8_t> flags = DexelColumnFlags(set, static_cast<int32_t>(c));
    firstValues[c] = values.front();
    firstFlags[c] = flags.front();
    lastValues[c] = values.back();
    lastFlags[c] = flags.back();
  }
}

}  // namespace vestan
