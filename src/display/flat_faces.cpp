/*
 * Collects four-point loops that are axis-aligned rectangles as Squares. Emit then sorts them by
 * group and position and greedily merges neighbours into larger rectangles, which it hands to the
 * sink. Every loop must go through Take before Emit is called. Emit clears the squares afterwards,
 * so one merger can serve one block after another. used_ is sized and reset only in Emit, in the
 * sorted order, so its indices match squares_.
 */
#include "display/flat_faces.h"

#include <algorithm>
#include <bit>
#include <tuple>

namespace vestan {

namespace {

// The group of a square, then its place: rows by V0, squares by U0.
auto Order(const auto& s) { return std::tie(s.Axis, s.Facing, s.Plane, s.Flag, s.V0, s.U0); }

}  // namespace

bool FlatFaceMerger::Take(std::span<const SurfacePoint> loop) {
  if (loop.size() != 4) return false;
  // All four corners must carry the same flag byte, because a merged rectangle reports a single
  // flag.
  const uint8_t flag = loop[0].Flag;
  for (const SurfacePoint& p : loop)
    if (p.Flag != flag) return false;
  int axis = -1;
  // The plane axis is the first of x, y, z on which all four points agree exactly; a loop that is
  // flat along none of them is rejected.
  for (int a = 0; a < 3 && axis < 0; ++a) {
    const double w = loop[0].Position[a];
    if (loop[1].Position[a] == w && loop[2].Position[a] == w && loop[3].Position[a] == w) axis = a;
  }
  if (axis < 0) return false;
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  double u0 = loop[0].Position[u], u1 = u0, v0 = loop[0].Position[v], v1 = v0;
  for (const SurfacePoint& p : loop) {
    u0 = std::min(u0, p.Position[u]);
    u1 = std::max(u1, p.Position[u]);
    v0 = std::min(v0, p.Position[v]);
    v1 = std::max(v1, p.Position[v]);
  }
  // A box with zero width or height along u or v is rejected.
  if (!(u0 < u1) || !(v0 < v1)) return false;
  // The four corners of the box, each once, around the loop (no diagonal).
  int corners = 0;
  for (size_t k = 0; k < 4; ++k) {
    const Vec3& p = loop[k].Position;
    const Vec3& q = loop[(k + 1) % 4].Position;
    const bool onU = (p[u] == u0 || p[u] == u1), onV = (p[v] == v0 || p[v] == v1);
    // Every side must run along u or along v only; a side that changes both would be a diagonal.
    if (!onU || !onV || (p[u] != q[u] && p[v] != q[v])) return false;
    // Each corner sets one of four bits by whether it lies at u1 and at v1. 0xF means all four box
    // corners appeared, and because there are four points, none of them repeats.
    corners |= 1 << ((p[u] == u1 ? 1 : 0) + (p[v] == v1 ? 2 : 0));
  }
  if (corners != 0xF) return false;
  // The cross product of the first two edges gives the winding; only its sign along the plane axis
  // is kept, as Facing.
  const Vec3 n = VectorCross(VectorSub(loop[1].Position, loop[0].Position),
                             VectorSub(loop[2].Position, loop[0].Position));
  // Adding 0.0 turns -0.0 into +0.0, so both zero planes get the same bits and fall into one
  // group.
  squares_.push_back({std::bit_cast<uint64_t>(loop[0].Position[axis] + 0.0),
                      static_cast<int8_t>(axis), static_cast<int8_t>(n[axis] > 0 ? 1 : -1), flag,
                      u0, u1, v0, v1});
  return true;
}

void FlatFaceMerger::Emit(const RectangleSink& sink) {
  std::sort(squares_.begin(), squares_.end(),
            [](const Square& a, const Square& b) { return Order(a) < Order(b); });
  used_.assign(squares_.size(), 0);
  const auto sameGroup = [](const Square& a, const Square& b) {
    return a.Axis == b.Axis && a.Facing == b.Facing && a.Plane == b.Plane && a.Flag == b.Flag;
  };
  // The unused square of r's group whose corner is (u0, v0), else -1.
  const auto find = [&](size_t r, double u0, double v0) -> ptrdiff_t {
    // The key keeps r's group and changes only the corner, so lower_bound lands either on that
    // exact square or on where it would sit in the sort.
    Square key = squares_[r];
    key.V0 = v0;
    key.U0 = u0;
    const auto at = std::lower_bound(squares_.begin(), squares_.end(), key,
                                     [](const Square& a, const Square& b) { return Order(a) < Order(b); });
    if (at == squares_.end() || !sameGroup(*at, key) || at->V0 != v0 || at->U0 != u0) return -1;
    const ptrdiff_t i = at - squares_.begin();
    return used_[static_cast<size_t>(i)] != 0 ? -1 : i;
  };
  std::vector<size_t> row;
  for (size_t r = 0; r < squares_.size(); ++r) {
    if (used_[r] != 0) continue;
    const Square& first = squares_[r];
    used_[r] = 1;
    // Along U: the squares of the row that follow on with the same height.
    row.assign(1, r);
    // The row grows while the next square starts at the previous one's U1 with the same height.
    // For example, squares at u 0..1 and 1..2, both spanning v 0..1, join into u 0..2; a next
    // square spanning v 0..2 ends the row.
    for (ptrdiff_t q = find(r, first.U1, first.V0);
         q >= 0 && squares_[static_cast<size_t>(q)].V1 == first.V1;
         q = find(r, squares_[static_cast<size_t>(q)].U1, first.V0)) {
      used_[static_cast<size_t>(q)] = 1;
      row.push_back(static_cast<size_t>(q));
    }
    const double u1 = squares_[row.back()].U1;
    // Along V: whole rows of squares of the same widths, one height.
    double v1 = first.V1;
    // Each pass tries to stack a whole row on top. Every square above must start at the matching
    // U0 on v1, end at the same U1, and share one height. A partial match stops the growth, and
    // its squares stay unused for later rectangles.
    for (;;) {
      std::vector<size_t> next;
      for (const size_t k : row) {
        const ptrdiff_t q = find(r, squares_[k].U0, v1);
        if (q < 0) break;
        const Square& s = squares_[static_cast<size_t>(q)];
        if (s.U1 != squares_[k].U1 || (!next.empty() && s.V1 != squares_[next[0]].V1)) break;
        next.push_back(static_cast<size_t>(q));
      }
      if (next.size() != row.size()) break;
      for (const size_t k : next) used_[k] = 1;
      v1 = squares_[next[0]].V1;
    }
    const int axis = first.Axis, u = (axis + 1) % 3, v = (axis + 2) % 3;
    // The plane coordinate is recovered from the stored bits.
    const double w = std::bit_cast<double>(first.Plane);
    std::array<Vec3, 4> corners{};
    const double us[4] = {first.U0, u1, u1, first.U0};
    const double vs[4] = {first.V0, first.V0, v1, v1};
    for (int k = 0; k < 4; ++k) {
      corners[static_cast<size_t>(k)][axis] = w;
      corners[static_cast<size_t>(k)][u] = us[k];
      corners[static_cast<size_t>(k)][v] = vs[k];
    }
    // (u, v, axis) is right-handed: counter-clockwise in u, v faces +axis.
    if (first.Facing < 0) std::swap(corners[1], corners[3]);
    Vec3 normal{};
    normal[axis] = first.Facing;
    sink(corners, normal, first.Flag);
  }
  squares_.clear();
}

}  // namespace vestan
