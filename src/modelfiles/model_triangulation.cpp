#include "modelfiles/model_triangulation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "modelfiles/surface_cells.h"
#include "modelfiles/surface_extraction.h"
#include "platform/thread_pool.h"

namespace vestan {

namespace {

// A merged rectangle of an outer face: face cells U0..U1 by V0..V1.
struct OuterRectangle {
  int Face = 0;
  int32_t U0 = 0, V0 = 0, U1 = 0, V1 = 0;
};

// Slabs of cells a wave of boxes spans: a box's facets are written once it
// and the boxes before it are done, slab by slab, so a wave of several slabs
// would hold all but its first slab until its end. One: a milled part's
// surface lies in a few slabs, and a wave of several would hold most of the
// file (an ASCII export's text above all) where the export is to stream it.
constexpr int32_t kSlabsPerWave = 1;

// Boxes a thread's share of a slab is cut into, and boxes per thread that
// may be started ahead of the first box not yet written. A floor milled
// flat lies in one slab and gives nearly all the file's facets: the boxes
// must be small parts of a slab for the few waiting to be written to stay
// small.
constexpr int32_t kBoxesPerThread = 16;
constexpr int32_t kBoxesAheadPerThread = 2;

class MeshBuilder {
 public:
  MeshBuilder(const DexelModel& model, StlWriterState& writer, uint32_t& count,
              ProgressState* progress, const SurfaceWork& work)
      : m_(model), writer_(writer), count_(count), progress_(progress), work_(work) {
    counts_ = {model.CountX, model.CountY, model.CountZ};
    const Matrix3 rotation = PlacementMatrix(model.Placement);
    rotate_ = ClassifyPlacementMatrix(rotation) != 1;
    translate_ = model.Placement[9] != 0 || model.Placement[10] != 0 || model.Placement[11] != 0;
    // A mirroring placement turns every loop inside out: wind them back.
    const double det = VectorDot(Vec3{rotation[0], rotation[1], rotation[2]},
                                 VectorCross(Vec3{rotation[3], rotation[4], rotation[5]},
                                             Vec3{rotation[6], rotation[7], rotation[8]}));
    mirrored_ = rotate_ && det < 0;
  }

  void Run() {
    for (int face = 0; face < kCellFaces; ++face) {
      const CellFaceAxes a = Axes(face);
      needed_[face].assign(static_cast<size_t>(counts_[a.U]) * static_cast<size_t>(counts_[a.V]),
                           0);
    }
    for (int face = 0; face < kCellFaces; ++face) MergeOuterFace(face);
    // The faces' votes are not needed by the cells: their memory goes
    // before the scan.
    for (std::vector<uint8_t>* v : {&xVote_, &xInside_, &yVote_, &yInside_})
      std::vector<uint8_t>().swap(*v);
    ScanCells();
    for (const OuterRectangle& r : rectangles_) BuildOuterFace(r);
  }

 private:
  // --- Grid points of the outer faces ---------------------------------------

  CellFaceAxes Axes(int face) const { return FaceAxes(face); }
  int32_t PlaneIndex(const CellFaceAxes& a) const { return a.Side ? counts_[a.Normal] - 1 : 0; }

  std::array<int32_t, 3> FacePoint(const CellFaceAxes& a, int32_t pu, int32_t pv) const {
    std::array<int32_t, 3> p{};
    p[a.Normal] = PlaneIndex(a);
    p[a.U] = pu;
    p[a.V] = pv;
    return p;
  }

  // Marks a grid point that some piece of surface uses as a vertex, on every
  // outer face it lies on: a rectangle whose side passes it must pass through
  // it too, or the surface would not close there. Threads scanning boxes
  // mark at once (the marks are read only once the scan is over).
  void MarkNeeded(const std::array<int32_t, 3>& p) {
    for (int face = 0; face < kCellFaces; ++face) {
      const CellFaceAxes a = Axes(face);
      if (p[a.Normal] != PlaneIndex(a)) continue;
      uint8_t& mark =
          needed_[face][static_cast<size_t>(p[a.U]) +
                        static_cast<size_t>(counts_[a.U]) * static_cast<size_t>(p[a.V])];
      std::atomic_ref<uint8_t>(mark).store(1, std::memory_order_relaxed);
    }
  }

  bool IsNeeded(int face, int32_t pu, int32_t pv) const {
    const CellFaceAxes a = Axes(face);
    return needed_[face][static_cast<size_t>(pu) +
                         static_cast<size_t>(counts_[a.U]) * static_cast<size_t>(pv)] != 0;
  }

  // Finds the face's rectangles: a face cell qualifies when the four columns
  // across the face reach it and the material covers the cell on the face
  // (its corners material, its four edges full). From each free cell, row by
  // row, the run grows along the row, then by whole rows.
  void MergeOuterFace(int face) {
    const CellFaceAxes a = Axes(face);
    const int32_t nu = counts_[a.U], nv = counts_[a.V];
    const int32_t cu = nu - 1, cv = nv - 1;
    std::vector<uint8_t>& written = outer_.Written[face];
    written.assign(static_cast<size_t>(cu) * static_cast<size_t>(cv), 0);

    const std::vector<double>& lines = GridLines(m_, a.Normal);
    const double plane = a.Side ? lines.back() : lines.front();
    // The columns across the face, numbered like its points: one reaches
    // the face when its first value (a low face) or last (a high one) lies
    // on it. Read where they are: a copy of the Z columns' ends would be
    // the largest thing the export holds.
    const DexelSet& across = m_.SetByDirection(a.Normal);
    const auto reaches = [&](size_t at) {
      const std::span<const double> values = DexelColumnValues(across, static_cast<int32_t>(at));
      return !values.empty() && (a.Side ? values.back() : values.front()) == plane;
    };

    // Per point: reaches the face and is material (the column across votes
    // for it, so one of the two lines in the face must too); its edges
    // along u and v on the face are full.
    const size_t points = static_cast<size_t>(nu) * static_cast<size_t>(nv);
    xVote_.assign(points, 0);
    xInside_.assign(points, 0);
    yVote_.assign(points, 0);
    yInside_.assign(points, 0);
    const DexelSet& us = m_.SetByDirection(a.U);
    for (int32_t pv = 0; pv < nv; ++pv) {
      const int32_t column = ColumnThrough(m_, a.U, FacePoint(a, 0, pv));
      const size_t row = static_cast<size_t>(nu) * static_cast<size_t>(pv);
      FillLine(DexelColumnValues(us, column), DexelColumnFlags(us, column), GridLines(m_, a.U),
               &xVote_[row], &xInside_[row], 1);
    }
    const DexelSet& vs = m_.SetByDirection(a.V);
    for (int32_t pu = 0; pu < nu; ++pu) {
      const int32_t column = ColumnThrough(m_, a.V, FacePoint(a, pu, 0));
      FillLine(DexelColumnValues(vs, column), DexelColumnFlags(vs, column), GridLines(m_, a.V),
               &yVote_[pu], &yInside_[pu], static_cast<size_t>(nu));
    }
    std::vector<uint8_t> point(points, 0);
    for (size_t at = 0; at < points; ++at) {
      // The column across the face through (pu, pv) is numbered like it.
      if (xVote_[at] + yVote_[at] == 0 || !reaches(at)) continue;
      point[at] = static_cast<uint8_t>(1 | (xInside_[at] == kInteriorFull ? 2 : 0) |
                                       (yInside_[at] == kInteriorFull ? 4 : 0));
    }
    const auto qualifies = [&](int32_t u, int32_t v) {
      const size_t at = static_cast<size_t>(u) + static_cast<size_t>(nu) * v;
      return point[at] == 7 && (point[at + 1] & 5) == 5 && (point[at + nu] & 3) == 3 &&
             (point[at + nu + 1] & 1) == 1;
    };
    const auto cellAt = [cu](int32_t u, int32_t v) {
      return static_cast<size_t>(u) + static_cast<size_t>(cu) * v;
    };
    for (int32_t v = 0; v < cv; ++v) {
      for (int32_t u = 0; u < cu; ++u) {
        if (written[cellAt(u, v)] != 0 || !qualifies(u, v)) continue;
        int32_t u1 = u;
        while (u1 + 1 < cu && written[cellAt(u1 + 1, v)] == 0 && qualifies(u1 + 1, v)) ++u1;
        int32_t v1 = v;
        while (v1 + 1 < cv) {
          bool whole = true;
          for (int32_t x = u; x <= u1 && whole; ++x)
            whole = written[cellAt(x, v1 + 1)] == 0 && qualifies(x, v1 + 1);
          if (!whole) break;
          ++v1;
        }
        for (int32_t y = v; y <= v1; ++y)
          std::fill_n(written.begin() + static_cast<ptrdiff_t>(cellAt(u, y)), u1 - u + 1, 1);
        rectangles_.push_back({face, u, v, u1, v1});
        for (const auto& [pu, pv] : {std::pair{u, v}, std::pair{u1 + 1, v},
                                     std::pair{u1 + 1, v1 + 1}, std::pair{u, v1 + 1}})
          MarkNeeded(FacePoint(a, pu, pv));
      }
    }
  }

  Vec3 World(const Vec3& p) const {
    Vec3 w = p;
    TransformToWorld(m_.Placement, rotate_, translate_, w);
    return w;
  }

  void Facet(const Vec3& normal, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    if (mirrored_)
      WriteStlFacet(writer_, normal, p1, p3, p2);
    else
      WriteStlFacet(writer_, normal, p1, p2, p3);
    ++count_;
  }

  // Writes one rectangle of an outer face, outward: as two facets sharing
  // the diagonal c1-c3, or, where other surface meets its sides at grid
  // points between its corners, as a fan from its centre through them all.
  void BuildOuterFace(const OuterRectangle& r) {
    const CellFaceAxes a = Axes(r.Face);
    Vec3 normal{};
    normal[a.Normal] = a.Side ? 1.0 : -1.0;
    if (rotate_) normal = MultiplyMatrixVector(PlacementMatrix(m_.Placement), normal);
    const auto at = [&](int32_t pu, int32_t pv) {
      Vec3 p{};
      const std::array<int32_t, 3> g = FacePoint(a, pu, pv);
      for (int axis = 0; axis < 3; ++axis) p[axis] = GridLines(m_, axis)[g[axis]];
      return World(p);
    };
    const int32_t u0 = r.U0, v0 = r.V0, u1 = r.U1 + 1, v1 = r.V1 + 1;
    // Round the rectangle counter-clockwise in (u, v), through every point
    // some other piece of surface uses.
    std::vector<std::pair<int32_t, int32_t>>& ring = ring_;
    ring.clear();
    for (int32_t u = u0; u < u1; ++u)
      if (u == u0 || IsNeeded(r.Face, u, v0)) ring.push_back({u, v0});
    for (int32_t v = v0; v < v1; ++v)
      if (v == v0 || IsNeeded(r.Face, u1, v)) ring.push_back({u1, v});
    for (int32_t u = u1; u > u0; --u)
      if (u == u1 || IsNeeded(r.Face, u, v1)) ring.push_back({u, v1});
    for (int32_t v = v1; v > v0; --v)
      if (v == v1 || IsNeeded(r.Face, u0, v)) ring.push_back({u0, v});
    // A low face is seen from below: its outward round is the other way.
    if (a.Side == 0) std::reverse(ring.begin() + 1, ring.end());
    if (ring.size() == 4) {
      const Vec3 c0 = at(ring[0].first, ring[0].second), c1 = at(ring[1].first, ring[1].second),
                 c2 = at(ring[2].first, ring[2].second), c3 = at(ring[3].first, ring[3].second);
      Facet(normal, c0, c1, c3);
      Facet(normal, c2, c3, c1);
      return;
    }
    Vec3 centre{};
    const std::array<int32_t, 3> g0 = FacePoint(a, u0, v0), g1 = FacePoint(a, u1, v1);
    for (int axis = 0; axis < 3; ++axis) {
      const std::vector<double>& lines = GridLines(m_, axis);
      centre[axis] = (lines[g0[axis]] + lines[g1[axis]]) / 2;
    }
    centre = World(centre);
    for (size_t k = 0; k < ring.size(); ++k) {
      const auto& p = ring[k];
      const auto& q = ring[(k + 1) % ring.size()];
      Facet(normal, centre, at(p.first, p.second), at(q.first, q.second));
    }
  }

  // --- Lines of the outer faces ----------------------------------------------

  // The last grid line at or below v (-1 below the first).
  static int32_t LastLineAtOrBelow(const std::vector<double>& lines, double pitch, double v) {
    const int32_t n = static_cast<int32_t>(lines.size());
    if (!(v >= lines.front())) return -1;
    const double estimate = std::floor((v - lines.front()) / pitch);
    int32_t m = estimate >= n ? n - 1 : estimate <= 0 ? 0 : static_cast<int32_t>(estimate);
    while (m + 1 < n && lines[m + 1] <= v) ++m;
    while (m > 0 && lines[m] > v) --m;
    return m;
  }

  // Fills one line's votes and edge insides (stride apart in both arrays,
  // which hold zeros for the line on entry).
  void FillLine(std::span<const double> values, std::span<const uint8_t> flags,
                const std::vector<double>& lines, uint8_t* vote, uint8_t* inside, size_t stride) {
    const int32_t n = static_cast<int32_t>(lines.size());
    for (size_t p = 0; p + 1 < values.size(); p += 2) {
      int32_t first = LastLineAtOrBelow(lines, m_.Pitch, values[p]);
      if (first < 0 || lines[first] != values[p]) ++first;
      const int32_t last = LastLineAtOrBelow(lines, m_.Pitch, values[p + 1]);
      for (int32_t i = first; i <= last; ++i) vote[i * stride] = 1;
      for (int32_t i = first; i < last; ++i) inside[i * stride] = kInteriorFull;
    }
    // Edges holding a value are classified whole.
    const auto exact = [&](int32_t e) {
      const double lo = lines[e], hi = lines[e + 1];
      inside[e * stride] = static_cast<uint8_t>(SpanInterior(
          ClassifyColumnEdge(values, flags, FirstIntervalReaching(values, lo), lo, hi)));
    };
    for (const double v : values) {
      const int32_t m = LastLineAtOrBelow(lines, m_.Pitch, v);
      if (m < 0) continue;
      if (m + 1 < n) exact(m);
      if (m > 0 && lines[m] == v) exact(m - 1);
    }
  }

  // --- The cells --------------------------------------------------------------
  //
  // The cells go in waves of a few slabs, each wave split by rows into boxes
  // that the threads take in order and scan at once (surface_extraction.h),
  // each writing its facets into pieces of its own, one per slab. A piece is
  // written as soon as its box and every box before it in the file's order
  // (slab by slab, each slab's boxes by their rows) are done, by the thread
  // that finished the last of them, while the others scan on. The file is
  // the same whatever the threads and boxes, and only the few boxes done
  // ahead of a slower one wait in memory, since a thread starts no box more
  // than a few boxes ahead of the first one not yet written.

  struct Box {
    CellRange Range;
    std::vector<StlWriterState> Slabs;  // the facets of each slab of the box
    bool Done = false;                  // under waveLock_
  };
  struct ThreadScratch {
    SurfaceScanScratch Scan;
    std::vector<Vec3> World;
  };

  void ScanCells() {
    const int32_t cellsY = counts_[1] - 1, cellsZ = counts_[2] - 1;
    const int32_t threads = std::max(1, work_.Threads > 0 ? work_.Threads
                                                          : DefaultThreadCount("VESTAN_SURFACE_THREADS"));
    if (progress_ != nullptr)
      BeginProgress(*progress_, kProgressGivenTotal, static_cast<uint64_t>(cellsZ), "", 0,
                    "STL出力中", "STL output");
    if (threads == 1)
      ScanWhole();
    else
      ScanInWaves(threads, cellsY, cellsZ);
    if (progress_ != nullptr) EndProgress(*progress_);
  }

  // On one thread the grid is one box, written as it is scanned.
  void ScanWhole() {
    ThreadScratch scratch;
    int32_t slabsDone = 0;
    const auto slabDone = [&](int32_t upTo) {
      for (; slabsDone < upTo; ++slabsDone)
        if (progress_ != nullptr) ProgressRowDone(*progress_, 1);
    };
    const CellSurfaceVisit visit = [&](const std::array<int32_t, 3>& cell, uint8_t sides,
                                       const CellPolygons& polygons) {
      slabDone(cell[2]);
      const uint32_t before = writer_.FacetsWritten;
      for (size_t p = 0; p < polygons.Count(); ++p)
        WritePolygon(writer_, scratch.World, polygons.Polygon(p));
      count_ += writer_.FacetsWritten - before;
      ForEachSidePoint(cell, sides, [&](const std::array<int32_t, 3>& p) { MarkNeeded(p); });
    };
    ScanSurfaceCells(m_, {{0, 0, 0}, {counts_[0] - 2, counts_[1] - 2, counts_[2] - 2}}, outer_,
                     scratch.Scan, visit);
    slabDone(counts_[2] - 1);
  }

  // The corners of each face of a cell on the grid's sides: a rectangle's
  // side that passes them must pass through them.
  template <typename Mark>
  void ForEachSidePoint(const std::array<int32_t, 3>& cell, uint8_t sides, Mark&& mark) const {
    for (int face = 0; face < kCellFaces; ++face) {
      if ((sides >> face & 1) == 0) continue;
      const CellFaceAxes a = Axes(face);
      for (int corner = 0; corner < 4; ++corner) {
        std::array<int32_t, 3> p = cell;
        if (a.Side) p[a.Normal] += 1;
        p[a.U] += corner & 1;
        p[a.V] += corner >> 1;
        mark(p);
      }
    }
  }

  void ScanInWaves(int32_t threads, int32_t cellsY, int32_t cellsZ) {
    const int32_t slabs = std::clamp(work_.Slabs > 0 ? work_.Slabs : kSlabsPerWave, 1, cellsZ);
    const int32_t rows = std::clamp(
        work_.Rows > 0 ? work_.Rows
                       : (cellsY + kBoxesPerThread * threads - 1) / (kBoxesPerThread * threads),
        1, cellsY);
    const int32_t boxes = (cellsY + rows - 1) / rows;
    const std::shared_ptr<ThreadPool> pool = ThreadPool::Shared(threads);
    const int32_t takers = std::min(pool->Threads(), boxes);
    const int32_t ahead = kBoxesAheadPerThread * takers;
    std::vector<ThreadScratch> scratch(static_cast<size_t>(pool->Threads()));
    std::vector<Box> wave(static_cast<size_t>(boxes));
    // The Z columns are searched once and followed up the grid wave by wave.
    SurfaceZColumns z;
    CollectSurfaceZColumns(m_, z, threads);
    const std::function<void(int32_t, int32_t)> take = [&](int32_t, int32_t thread) {
      for (;;) {
        int32_t b = 0;
        {
          std::unique_lock<std::mutex> hold(waveLock_);
          if (nextBox_ >= boxes) return;
          b = nextBox_++;
          // The first box not written is being scanned by another thread,
          // or being written: it is never one that waits here.
          boxWritten_.wait(hold, [&] { return b < std::min(piecesWritten_, boxes) + ahead; });
        }
        ScanBox(wave[static_cast<size_t>(b)], scratch[static_cast<size_t>(thread)], z);
        FinishBox(wave, b);
      }
    };
    for (int32_t k0 = 0; k0 < cellsZ; k0 += slabs) {
      RaiseSurfaceZColumns(m_, z, k0);
      const int32_t k1 = std::min(k0 + slabs, cellsZ) - 1;
      for (int32_t b = 0; b < boxes; ++b) {
        Box& box = wave[static_cast<size_t>(b)];
        box.Range = {{0, b * rows, k0}, {counts_[0] - 2, std::min((b + 1) * rows, cellsY) - 1, k1}};
        box.Slabs.clear();
        for (int32_t k = k0; k <= k1; ++k) box.Slabs.push_back(StlPieceWriter(writer_));
        box.Done = false;
      }
      nextBox_ = piecesWritten_ = 0;
      // A pool another owner is running (a cut) leaves the wave to this
      // thread, which takes the boxes one after the other.
      if (!pool->TryRun(takers, take)) take(0, 0);
      for (int32_t k = k0; k <= k1; ++k)
        if (progress_ != nullptr) ProgressRowDone(*progress_, 1);
    }
  }

  // Marks box b done and writes, in the file's order, every piece whose box
  // is done, unless another thread is writing them: that thread then writes
  // this box's pieces too when their turn comes.
  void FinishBox(std::vector<Box>& wave, int32_t b) {
    const int32_t boxes = static_cast<int32_t>(wave.size());
    const int32_t pieces = boxes * static_cast<int32_t>(wave.front().Slabs.size());
    std::unique_lock<std::mutex> hold(waveLock_);
    wave[static_cast<size_t>(b)].Done = true;
    if (writing_) return;
    writing_ = true;
    for (;;) {
      const int32_t at = piecesWritten_;
      if (at >= pieces || !wave[static_cast<size_t>(at % boxes)].Done) break;
      StlWriterState& piece =
          wave[static_cast<size_t>(at % boxes)].Slabs[static_cast<size_t>(at / boxes)];
      hold.unlock();
      count_ += piece.FacetsWritten;
      AppendStlPiece(writer_, piece);
      std::string().swap(piece.Bytes);  // its memory goes as it is written
      hold.lock();
      ++piecesWritten_;
      boxWritten_.notify_all();
    }
    writing_ = false;
  }

  void ScanBox(Box& box, ThreadScratch& scratch, const SurfaceZColumns& z) {
    const int32_t k0 = box.Range.Low[2];
    const CellSurfaceVisit visit = [&](const std::array<int32_t, 3>& cell, uint8_t sides,
                                       const CellPolygons& polygons) {
      StlWriterState& piece = box.Slabs[static_cast<size_t>(cell[2] - k0)];
      for (size_t p = 0; p < polygons.Count(); ++p)
        WritePolygon(piece, scratch.World, polygons.Polygon(p));
      ForEachSidePoint(cell, sides, [&](const std::array<int32_t, 3>& p) { MarkNeeded(p); });
    };
    ScanSurfaceCells(m_, box.Range, outer_, scratch.Scan, visit, &z);
  }

  static bool OnALine(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 n = VectorCross(VectorSub(b, a), VectorSub(c, a));
    return n[0] == 0 && n[1] == 0 && n[2] == 0;
  }

  void Triangle(StlWriterState& piece, const Vec3& p1, const Vec3& p2, const Vec3& p3) const {
    // The piece counts its facets; they are added up as it is written.
    uint32_t uncounted = 0;
    if (mirrored_)
      WriteStlTriangle(piece, uncounted, p1, p3, p2);
    else
      WriteStlTriangle(piece, uncounted, p1, p2, p3);
  }

  // A loop as a fan from the first of its points from which no triangle has
  // its corners on one line (such a triangle would be dropped and leave its
  // neighbours' edges unmatched); from its centroid when there is none.
  void WritePolygon(StlWriterState& piece, std::vector<Vec3>& world,
                    std::span<const SurfacePoint> loop) const {
    const size_t n = loop.size();
    world.resize(n);
    for (size_t k = 0; k < n; ++k) world[k] = World(loop[k].Position);
    for (size_t apex = 0; apex < n; ++apex) {
      bool flat = false;
      for (size_t k = 1; k + 1 < n && !flat; ++k)
        flat = OnALine(loop[apex].Position, loop[(apex + k) % n].Position,
                       loop[(apex + k + 1) % n].Position);
      if (flat) continue;
      for (size_t k = 1; k + 1 < n; ++k)
        Triangle(piece, world[apex], world[(apex + k) % n], world[(apex + k + 1) % n]);
      return;
    }
    Vec3 centre{};
    for (const SurfacePoint& p : loop)
      for (int axis = 0; axis < 3; ++axis)
        centre[axis] += p.Position[axis] / static_cast<double>(n);
    centre = World(centre);
    for (size_t k = 0; k < n; ++k) Triangle(piece, centre, world[k], world[(k + 1) % n]);
  }

  const DexelModel& m_;
  StlWriterState& writer_;
  uint32_t& count_;
  ProgressState* progress_;
  const SurfaceWork work_;
  std::array<int32_t, 3> counts_{};
  bool rotate_ = false, translate_ = false, mirrored_ = false;

  OuterFaceCells outer_;
  std::array<std::vector<uint8_t>, kCellFaces> needed_;
  std::vector<OuterRectangle> rectangles_;
  std::vector<std::pair<int32_t, int32_t>> ring_;

  // Per point of an outer face: the votes of the columns along u and v and
  // the insides of their edges.
  std::vector<uint8_t> xVote_, xInside_, yVote_, yInside_;

  // The wave being scanned: the next box to take, the pieces written (the
  // first slab's are its first boxes), and whether a thread is writing them.
  std::mutex waveLock_;
  std::condition_variable boxWritten_;
  int32_t nextBox_ = 0;
  int32_t piecesWritten_ = 0;
  bool writing_ = false;
};

}  // namespace

void TransformToWorld(const Placement& placement, bool rotate, bool translate, Vec3& point) {
  if (rotate) point = MultiplyMatrixVector(PlacementMatrix(placement), point);
  if (translate)
    for (int axis = 0; axis < 3; ++axis) point[axis] += placement[9 + axis];
}

int32_t BuildModelTriangleMesh(const DexelModel& model, StlWriterState& writer,
                               uint32_t& facetCount, ProgressState* progress,
                               const SurfaceWork& work) {
  if (model.CountX < 2 || !model.Allocated()) return 1;
  MeshBuilder(model, writer, facetCount, progress, work).Run();
  return 1;
}

int32_t SaveModelStl(const DexelModel& model, std::string_view path, int32_t stlKind,
                     int32_t inWorkCoordinates, const WorkOffsetFrame& frame, std::string* error,
                     ProgressState* progress) {
  StlWriterState writer;
  writer.BinaryMode = stlKind == 0   ? kStlWriteAscii
                      : stlKind == 2 ? kStlWriteSwapped
                                     : kStlWriteBinary;
  // A trivial frame takes nothing off.
  const bool trivial = frame.Origin == Vec3{0, 0, 0} && frame.FrameRotated == 0;
  writer.ToWorkpiece = trivial ? 0 : inWorkCoordinates;
  if (writer.ToWorkpiece != 0) {
    writer.Rotate = frame.FrameRotated;
    writer.WorkOffset = frame.Origin;
    writer.WorkRotation = frame.InverseMatrix;
  }
  if (const int32_t opened = OpenStlExport(writer, path, error); opened != kFileReplaced)
    return opened;
  uint32_t facets = 0;
  BuildModelTriangleMesh(model, writer, facets, progress);
  return CloseStlExport(writer, error);
}

}  // namespace vestan
