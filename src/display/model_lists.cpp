#include "display/model_lists.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <thread>

#include "foundation/single_precision.h"
#include "modelfiles/model_triangulation.h"
#include "platform/clock.h"
#include "platform/thread_pool.h"

namespace vestan {

namespace {

// The colour index of the highlight (PENKI) colour; none chosen yet.
constexpr int32_t kHighlightColour = -1;
constexpr int32_t kNoColour = -2;

int32_t Tag(uint8_t flag) { return flag >> kPenTagShift; }

std::array<int32_t, 3> Counts(const DexelModel& model) {
  return {model.CountX, model.CountY, model.CountZ};
}

// What a list is drawn from, in the order it is drawn: the grid's outer
// faces as rectangles, then the polygons of the cells.
class SurfaceSink {
 public:
  virtual ~SurfaceSink() = default;
  // A rectangle of an outer face, corners in model coordinates wound out of
  // the material, with the face's normal and the flag byte of its columns.
  virtual void Rectangle(const std::array<Vec3, 4>& corners, const Vec3& normal, uint8_t flag) = 0;
  virtual void Polygon(std::span<const SurfacePoint> loop) = 0;
};

// The emitter of one list's triangles: the colour runs, the normals, the
// placement and the display scale.
class ListEmitter final : public SurfaceSink {
 public:
  ListEmitter(GlCalls& gl, const DexelModel& model, ListEmitScratch& scratch,
              const WorkpieceStyle& style, int32_t mode, uint32_t listId)
      : gl_(gl), m_(model), b_(scratch), style_(style), mode_(mode), listId_(listId) {
    rotation_ = PlacementMatrix(model.Placement);
    rotate_ = ClassifyPlacementMatrix(rotation_) != 1;
    translate_ = model.Placement[9] != 0 || model.Placement[10] != 0 || model.Placement[11] != 0;
    // A mirroring placement turns every loop inside out: wind them back.
    const Vec3 x{rotation_[0], rotation_[1], rotation_[2]};
    const Vec3 y{rotation_[3], rotation_[4], rotation_[5]};
    const Vec3 z{rotation_[6], rotation_[7], rotation_[8]};
    mirrored_ = rotate_ && VectorDot(x, VectorCross(y, z)) < 0;
  }

  // Ends the list: the triangles drawn, or kBlockEmpty when the range held
  // no material.
  int32_t Finish(bool material) {
    if (!b_.Flat.Empty())
      b_.Flat.Emit([this](const std::array<Vec3, 4>& corners, const Vec3& normal, uint8_t flag) {
        Rectangle(corners, normal, flag);
      });
    Flush();
    if (listOpen_) gl_.EndList();
    if (!material) return kBlockEmpty;
    return static_cast<int32_t>(std::min<int64_t>(triangles_, std::numeric_limits<int32_t>::max()));
  }

  void Polygon(std::span<const SurfacePoint> loop) override {
    // A flat square joins its neighbours at the end; the outline view shows
    // every cell.
    if (mode_ == kMeshSolid && b_.Flat.Take(loop)) return;
    const size_t n = loop.size();
    std::vector<Vec3>& view = b_.LoopPoints;
    view.resize(n);
    for (size_t k = 0; k < n; ++k) view[k] = ToView(loop[k].Position);
    const int32_t t0 = Tag(loop[0].Flag);
    for (size_t k = 2; k < n; ++k) {
      const SurfacePoint &p1 = loop[k - 1], &p2 = loop[k];
      const int32_t index = LoopTriangleColour(t0, Tag(p1.Flag), Tag(p2.Flag));
      const bool highlighted = (loop[0].Flag & p1.Flag & p2.Flag & kFlagMark) != 0;
      const Vec3& a = view[0];
      const Vec3& b = mirrored_ ? view[k] : view[k - 1];
      const Vec3& c = mirrored_ ? view[k - 1] : view[k];
      Triangle(a, b, c, VectorCross(VectorSub(b, a), VectorSub(c, a)), index, highlighted);
    }
  }

  void Rectangle(const std::array<Vec3, 4>& modelCorners, const Vec3& faceNormal,
                 uint8_t flag) override {
    const int32_t index = Tag(flag);
    if (!PenShown(index)) return;
    std::array<Vec3, 4> corners = modelCorners;
    Vec3 normal = faceNormal;
    for (Vec3& c : corners) c = ToView(c);
    if (rotate_) normal = MultiplyMatrixVector(rotation_, normal);
    if (mirrored_) std::swap(corners[1], corners[3]);
    const bool highlighted = (flag & kFlagMark) != 0;
    if (mode_ == kMeshOutline) {
      OpenList();
      gl_.Colour(ColourOf(highlighted ? kHighlightColour : index));
      gl_.Begin(GlPrimitive::kLineLoop);
      for (const Vec3& c : corners) gl_.Vertex(c);
      gl_.End();
      triangles_ += 2;
      return;
    }
    Triangle(corners[0], corners[1], corners[2], normal, index, highlighted);
    Triangle(corners[0], corners[2], corners[3], normal, index, highlighted);
  }

 private:
  Vec3 ToView(const Vec3& p) const {
    Vec3 w = p;
    TransformToWorld(m_.Placement, rotate_, translate_, w);
    for (double& c : w) c /= style_.DisplayScale;
    return w;
  }

  bool PenShown(int32_t index) const {
    return index < 0 || index >= kPenColourCount || style_.Colours.PenShown[index] != 0;
  }

  const GlColour& ColourOf(int32_t index) const {
    return index == kHighlightColour ? style_.Materials.Highlight
                                     : style_.Materials.Pens[static_cast<size_t>(index)];
  }

  void OpenList() {
    if (listOpen_) return;
    gl_.NewList(listId_);
    listOpen_ = true;
  }

  // One triangle (view units, wound out of the material) in the colour of
  // the pen index, or in the highlight colour.
  void Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& normal, int32_t index,
                bool highlighted) {
    if (!PenShown(index)) return;
    OpenList();
    const int32_t colour = highlighted ? kHighlightColour : index;
    if (mode_ == kMeshOutline) {
      gl_.Colour(ColourOf(colour));
      gl_.Begin(GlPrimitive::kLineLoop);
      gl_.Vertex(a);
      gl_.Vertex(b);
      gl_.Vertex(c);
      gl_.End();
    } else {
      // The material changes only with the colour; the triangles of one
      // colour go as one run across loops and cells.
      if (colour != colour_) {
        Flush();
        gl_.Material(ColourOf(colour));
        colour_ = colour;
      }
      for (const Vec3* p : {&a, &b, &c})
        for (int k = 0; k < 3; ++k) {
          b_.RunPoints.push_back(RoundToSingle((*p)[k]));
          b_.RunNormals.push_back(RoundToSingle(normal[k]));
        }
      if (b_.RunPoints.size() >= kRunFloats) Flush();
    }
    ++triangles_;
  }

  // Draws the triangles gathered since the last colour change.
  void Flush() {
    if (b_.RunPoints.empty()) return;
    gl_.Triangles(b_.RunNormals, b_.RunPoints);
    b_.RunPoints.clear();
    b_.RunNormals.clear();
  }

  GlCalls& gl_;
  const DexelModel& m_;
  ListEmitScratch& b_;
  const WorkpieceStyle& style_;
  const int32_t mode_;
  const uint32_t listId_;
  Matrix3 rotation_{};
  bool rotate_ = false, translate_ = false, mirrored_ = false;

  bool listOpen_ = false;
  // A run of triangles is drawn at most this many floats at a time.
  static constexpr size_t kRunFloats = 3 * 3 * 65536;
  int32_t colour_ = kNoColour;
  int64_t triangles_ = 0;
};

// The face cells of one outer plane within the range, merged into
// rectangles: a face cell qualifies when the four columns across it end on
// the plane with one flag byte and the material covers its four edges in
// the plane. From each free cell the run grows along u, then by whole rows
// along v, with the same flag byte throughout. Marks the cells taken in
// outer (this range's cells only, so ranges apart may do it at once).
// Returns whether a rectangle was found.
bool FindGridBoundaryFaces(const DexelModel& m, int face, const CellRange& range,
                           OuterFaceCells& outer, SurfaceFindScratch& b, SurfaceSink& sink) {
  const std::array<int32_t, 3> counts = Counts(m);
  const CellFaceAxes a = FaceAxes(face);
  if (a.Side == 0 ? range.Low[a.Normal] != 0 : range.High[a.Normal] != counts[a.Normal] - 2)
    return false;
  const int32_t u0 = range.Low[a.U], u1 = range.High[a.U];
  const int32_t v0 = range.Low[a.V], v1 = range.High[a.V];
  const int32_t nu = counts[a.U], cellsU = nu - 1;
  std::vector<uint8_t>& written = outer.Written[face];
  const auto cellAt = [cellsU](int32_t u, int32_t v) {
    return static_cast<size_t>(u) + static_cast<size_t>(cellsU) * static_cast<size_t>(v);
  };
  for (int32_t v = v0; v <= v1; ++v)
    std::fill_n(written.begin() + static_cast<ptrdiff_t>(cellAt(u0, v)), u1 - u0 + 1, 0);

  const std::vector<double>& linesU = GridLines(m, a.U);
  const std::vector<double>& linesV = GridLines(m, a.V);
  const std::vector<double>& linesN = GridLines(m, a.Normal);
  const int32_t planeIndex = a.Side ? counts[a.Normal] - 1 : 0;
  const double plane = linesN[static_cast<size_t>(planeIndex)];
  const DexelSet& across = m.SetByDirection(a.Normal);
  const auto facePoint = [&](int32_t pu, int32_t pv) {
    std::array<int32_t, 3> p{};
    p[a.Normal] = planeIndex;
    p[a.U] = pu;
    p[a.V] = pv;
    return p;
  };

  // Which edges of the region lie in material: along u per point row v,
  // along v per point column u.
  const int32_t ru = u1 - u0 + 1, rv = v1 - v0 + 1;
  const auto fillFull = [&](int axis, int32_t c0, int32_t c1, const std::array<int32_t, 3>& at,
                            uint8_t* out) {
    const std::span<const double> values =
        DexelColumnValues(m.SetByDirection(axis), ColumnThrough(m, axis, at));
    b.EdgeHeld.resize(static_cast<size_t>(c1 - c0 + 2));
    FillEdgeLine(values, GridLines(m, axis), c0, c1, out, b.EdgeHeld.data());
    for (int32_t k = 0; k <= c1 - c0; ++k) out[k] = out[k] == kEdgeInsideFull;
  };
  b.FaceU.resize(static_cast<size_t>(rv + 1) * ru);
  for (int32_t pv = v0; pv <= v1 + 1; ++pv)
    fillFull(a.U, u0, u1, facePoint(u0, pv), &b.FaceU[static_cast<size_t>(pv - v0) * ru]);
  b.FaceV.resize(static_cast<size_t>(ru + 1) * rv);
  for (int32_t pu = u0; pu <= u1 + 1; ++pu)
    fillFull(a.V, v0, v1, facePoint(pu, v0), &b.FaceV[static_cast<size_t>(pu - u0) * rv]);

  // Per face cell: 0 when it does not qualify, else 0x100 | its flag byte.
  b.FaceCells.assign(static_cast<size_t>(ru) * rv, 0);
  const auto at = [&](int32_t pu, int32_t pv) {
    return static_cast<size_t>(pu) + static_cast<size_t>(nu) * static_cast<size_t>(pv);
  };
  // The column across the face through (pu, pv) is numbered like it: its
  // first value (low side) or last (high side) with its flag byte.
  const auto end = [&](size_t column, uint8_t& flag) {
    const int32_t c = static_cast<int32_t>(column);
    const std::span<const double> values = DexelColumnValues(across, c);
    if (values.empty()) return false;
    const std::span<const uint8_t> flags = DexelColumnFlags(across, c);
    flag = a.Side ? flags.back() : flags.front();
    return (a.Side ? values.back() : values.front()) == plane;
  };
  for (int32_t v = v0; v <= v1; ++v)
    for (int32_t u = u0; u <= u1; ++u) {
      const size_t corners[4] = {at(u, v), at(u + 1, v), at(u, v + 1), at(u + 1, v + 1)};
      uint8_t flag = 0, other = 0;
      bool ok = end(corners[0], flag);
      for (int c = 1; c < 4 && ok; ++c) ok = end(corners[c], other) && other == flag;
      const size_t cu = static_cast<size_t>(u - u0), cv = static_cast<size_t>(v - v0);
      ok = ok && b.FaceU[cv * ru + cu] && b.FaceU[(cv + 1) * ru + cu] && b.FaceV[cu * rv + cv] &&
           b.FaceV[(cu + 1) * rv + cv];
      if (ok) b.FaceCells[cv * ru + cu] = static_cast<uint16_t>(0x100 | flag);
    }
  const auto free = [&](int32_t u, int32_t v, uint16_t cell) {
    return written[cellAt(u, v)] == 0 &&
           b.FaceCells[static_cast<size_t>(v - v0) * ru + static_cast<size_t>(u - u0)] == cell;
  };

  Vec3 normal{};
  normal[a.Normal] = a.Side ? 1.0 : -1.0;
  bool found = false;
  for (int32_t v = v0; v <= v1; ++v)
    for (int32_t u = u0; u <= u1; ++u) {
      const uint16_t cell =
          b.FaceCells[static_cast<size_t>(v - v0) * ru + static_cast<size_t>(u - u0)];
      if (cell == 0 || written[cellAt(u, v)] != 0) continue;
      int32_t ue = u;
      while (ue < u1 && free(ue + 1, v, cell)) ++ue;
      int32_t ve = v;
      for (bool whole = true; whole && ve < v1;) {
        for (int32_t x = u; x <= ue && whole; ++x) whole = free(x, ve + 1, cell);
        if (whole) ++ve;
      }
      for (int32_t y = v; y <= ve; ++y)
        std::fill_n(written.begin() + static_cast<ptrdiff_t>(cellAt(u, y)), ue - u + 1, 1);
      const auto corner = [&](int32_t pu, int32_t pv) {
        Vec3 p{};
        p[a.Normal] = plane;
        p[a.U] = linesU[static_cast<size_t>(pu)];
        p[a.V] = linesV[static_cast<size_t>(pv)];
        return p;
      };
      // Counter-clockwise in (u, v) seen from outside a high face; the other
      // way round on a low one.
      std::array<Vec3, 4> corners = {corner(u, v), corner(ue + 1, v), corner(ue + 1, ve + 1),
                                     corner(u, ve + 1)};
      if (a.Side == 0) std::swap(corners[1], corners[3]);
      found = true;
      sink.Rectangle(corners, normal, static_cast<uint8_t>(cell & 0xFF));
    }
  return found;
}

// The surface of the range's cells in drawing order into sink: the grid's
// outer faces within the range merged into rectangles, then the polygons
// of every cell the surface crosses. Returns whether some cell of the range
// holds material.
bool FindSurface(const DexelModel& model, const CellRange& range, OuterFaceCells& outer,
                 SurfaceFindScratch& scratch, SurfaceSink& sink) {
  bool material = false;
  for (int face = 0; face < kCellFaces; ++face)
    material = FindGridBoundaryFaces(model, face, range, outer, scratch, sink) || material;
  const CellSurfaceVisit visit = [&sink](const std::array<int32_t, 3>&, uint8_t,
                                         const CellPolygons& polygons) {
    for (size_t p = 0; p < polygons.Count(); ++p) sink.Polygon(polygons.Polygon(p));
  };
  return ScanSurfaceCells(model, range, outer, scratch.Scan, visit) || material;
}

// The point views: the dexel end points of the X (mode 2), Y (3) or Z (4)
// set or of all three (5); entries in the axis colour, exits in its light
// variant.
void BuildPointViewList(GlCalls& gl, const DexelModel& model, WorkpieceDisplayLists& lists,
                        const WorkpieceStyle& style) {
  lists.PointList = lists.PointListId();
  const std::span<const uint64_t> serials = model.CurrentBlockChanges();
  lists.PointMode = style.MeshMode;
  lists.PointSlot = model.CurrentSlot;
  lists.PointDrawn.assign(serials.begin(), serials.end());
  static constexpr GlColour kAxis[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  static constexpr GlColour kLight[3] = {{1, 0.5f, 0.5f, 1}, {0.5f, 1, 0.5f, 1},
                                         {0.5f, 0.5f, 1, 1}};
  const Matrix3 rotation = PlacementMatrix(model.Placement);
  const bool rotate = ClassifyPlacementMatrix(rotation) != 1;
  const bool translate =
      model.Placement[9] != 0 || model.Placement[10] != 0 || model.Placement[11] != 0;
  gl.NewList(lists.PointList);
  gl.PointSize(RoundToSingle(std::max(2.0, style.Zoom * 0.5)));
  gl.Begin(GlPrimitive::kPoints);
  const int32_t mode = style.MeshMode;
  for (int axis = 0; axis < 3; ++axis) {
    if (mode != kMeshPointsAll && mode != kMeshPointsX + axis) continue;
    const DexelSet& set = model.SetByDirection(axis);
    // The set's column (a, b) lies on lines a of axis + 1 and b of axis + 2.
    const int across = (axis + 1) % 3, along = (axis + 2) % 3;
    const std::vector<double>& first = GridLines(model, across);
    const std::vector<double>& second = GridLines(model, along);
    const size_t firstCount = first.size();
    for (int32_t column = 0; column < set.Columns; ++column) {
      const std::span<const double> values = DexelColumnValues(set, column);
      Vec3 p{};
      p[across] = first[static_cast<size_t>(column) % firstCount];
      p[along] = second[static_cast<size_t>(column) / firstCount];
      for (size_t v = 0; v < values.size(); ++v) {
        p[axis] = values[v];
        Vec3 w = p;
        TransformToWorld(model.Placement, rotate, translate, w);
        for (double& c : w) c /= style.DisplayScale;
        gl.Colour(v % 2 == 0 ? kAxis[axis] : kLight[axis]);
        gl.Vertex(w);
      }
    }
  }
  gl.End();
  gl.EndList();
}

}  // namespace

void BlockListCalls::Reset() {
  Count = 0;
  calls_.clear();
  points_.clear();
  floats_.clear();
  colours_.clear();
}

void BlockListCalls::NewList(uint32_t id) { calls_.push_back({Kind::kNewList, id}); }
void BlockListCalls::EndList() { calls_.push_back({Kind::kEndList}); }
void BlockListCalls::Begin(GlPrimitive primitive) {
  calls_.push_back({Kind::kBegin, static_cast<uint32_t>(primitive)});
}
void BlockListCalls::End() { calls_.push_back({Kind::kEnd}); }
void BlockListCalls::Vertex(const Vec3& p) {
  calls_.push_back({Kind::kVertex, 0, points_.size()});
  points_.push_back(p);
}
void BlockListCalls::Normal(const Vec3& n) {
  calls_.push_back({Kind::kNormal, 0, points_.size()});
  points_.push_back(n);
}
void BlockListCalls::Triangles(std::span<const float> normals, std::span<const float> vertices) {
  const size_t size = std::min(normals.size(), vertices.size());
  calls_.push_back({Kind::kTriangles, 0, floats_.size(), size});
  floats_.insert(floats_.end(), normals.begin(), normals.begin() + static_cast<ptrdiff_t>(size));
  floats_.insert(floats_.end(), vertices.begin(), vertices.begin() + static_cast<ptrdiff_t>(size));
}
void BlockListCalls::Material(const GlColour& colour) {
  calls_.push_back({Kind::kMaterial, 0, colours_.size()});
  colours_.push_back(colour);
}
void BlockListCalls::Colour(const GlColour& colour) {
  calls_.push_back({Kind::kColour, 0, colours_.size()});
  colours_.push_back(colour);
}

void BlockListCalls::Replay(GlCalls& gl) const {
  for (const Call& c : calls_) {
    switch (c.What) {
      case Kind::kNewList:
        gl.NewList(c.Value);
        break;
      case Kind::kEndList:
        gl.EndList();
        break;
      case Kind::kBegin:
        gl.Begin(static_cast<GlPrimitive>(c.Value));
        break;
      case Kind::kEnd:
        gl.End();
        break;
      case Kind::kVertex:
        gl.Vertex(points_[c.At]);
        break;
      case Kind::kNormal:
        gl.Normal(points_[c.At]);
        break;
      case Kind::kTriangles: {
        const std::span<const float> floats(floats_);
        gl.Triangles(floats.subspan(c.At, c.Size), floats.subspan(c.At + c.Size, c.Size));
        break;
      }
      case Kind::kMaterial:
        gl.Material(colours_[c.At]);
        break;
      case Kind::kColour:
        gl.Colour(colours_[c.At]);
        break;
    }
  }
}

int32_t LoopTriangleColour(int32_t t0, int32_t t1, int32_t t2) {
  if (t0 == 0 || t1 == 0 || t2 == 0) return 0;
  if (t0 == t1) return t0;
  if (t1 == t2) return t1;
  if (t0 == t2) return t0;
  return 0;
}

bool FoundBlockCalls::TakeOrClaim(const Key& key, BlockListCalls& calls) {
  if (key.Block < 0) return false;
  std::shared_ptr<const BlockListCalls> found;
  {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      if (static_cast<size_t>(key.Block) < blocks_.size())
        for (const Entry& entry : blocks_[static_cast<size_t>(key.Block)])
          if (entry.Calls && entry.At == key) found = entry.Calls;
      if (found) break;
      // The thread finding it keeps it (or gives it up) without waiting for
      // anyone: the wait ends.
      if (std::find(claimed_.begin(), claimed_.end(), key) == claimed_.end()) {
        claimed_.push_back(key);
        return false;
      }
      kept_.wait(hold);
    }
  }
  calls = *found;
  return true;
}

void FoundBlockCalls::GiveUp(const Key& key) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    const auto at = std::find(claimed_.begin(), claimed_.end(), key);
    if (at != claimed_.end()) claimed_.erase(at);
  }
  kept_.notify_all();
}

void FoundBlockCalls::Keep(const Key& key, const BlockListCalls& calls) {
  if (key.Block < 0) return;
  auto copy = std::make_shared<const BlockListCalls>(calls);
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (static_cast<size_t>(key.Block) >= blocks_.size())
      blocks_.resize(static_cast<size_t>(key.Block) + 1);
    std::array<Entry, 2>& kept = blocks_[static_cast<size_t>(key.Block)];
    // The older of the two goes; one kept under the same key is replaced.
    Entry& into = kept[0].At == key || !kept[0].Calls ? kept[0]
                  : kept[1].At == key || !kept[1].Calls ? kept[1]
                  : kept[0].At.Serial < kept[1].At.Serial ? kept[0] : kept[1];
    into = {key, std::move(copy)};
    const auto at = std::find(claimed_.begin(), claimed_.end(), key);
    if (at != claimed_.end()) claimed_.erase(at);
  }
  kept_.notify_all();
}

bool WorkpieceDisplayLists::Covers(const DexelModel& model) const {
  const size_t cells = static_cast<size_t>(Slots) * kBlockListsPerSlot;
  return Layout != 0 && Layout == model.BlockLayout && Blocks == model.BlockCount &&
         Slots == std::max(model.SlotCount, 1) && Ids.size() == cells && Counts.size() == cells &&
         Drawn.size() == cells && model.CurrentSlot >= 0 && model.CurrentSlot < Slots &&
         Blocks <= kBlockListsPerSlot;
}

CellRange BlockCellRange(const DexelModel& model, int32_t block) {
  CellRange range;
  const int32_t bx = block % model.BlocksX;
  const int32_t by = block / model.BlocksX % model.BlocksY;
  const int32_t bz = block / model.BlocksX / model.BlocksY;
  const int32_t index[3] = {bx, by, bz};
  const int32_t last[3] = {model.LastBlockX, model.LastBlockY, model.LastBlockZ};
  const int32_t size[3] = {model.BlockCellsX, model.BlockCellsY, model.BlockCellsZ};
  const int32_t lastSize[3] = {model.LastBlockCellsX, model.LastBlockCellsY,
                               model.LastBlockCellsZ};
  for (int a = 0; a < 3; ++a) {
    range.Low[a] = index[a] * size[a];
    range.High[a] = range.Low[a] + (index[a] == last[a] ? lastSize[a] : size[a]) - 1;
  }
  return range;
}

void AttachModelLists(GlCalls& gl, const DexelModel& model, WorkpieceDisplayLists& lists) {
  if (lists.Covers(model)) return;
  for (size_t i = 0; i < lists.Ids.size(); ++i)
    if (lists.Counts[i] > 0 && gl.IsList(lists.Ids[i])) gl.DeleteList(lists.Ids[i]);
  const int32_t slots = std::max(model.SlotCount, 1);
  const size_t cells = static_cast<size_t>(slots) * kBlockListsPerSlot;
  lists.Layout = model.BlockLayout;
  lists.Blocks = model.BlockCount;
  lists.Slots = slots;
  lists.Ids.assign(cells, 0);
  for (int32_t b = 0; b < kBlockListsPerSlot; ++b)
    lists.Ids[static_cast<size_t>(b)] = lists.FreshId(b);
  lists.Counts.assign(cells, 0);
  lists.Drawn.assign(cells, 0);
  lists.Contents.assign(static_cast<size_t>(slots), 0);
  lists.PointMode = lists.PointSlot = -1;
  lists.PointDrawn.clear();
}

void PrepareModelRenderBuffers(const DexelModel& model, ModelRenderBuffers& buffers) {
  // Sized only: a build clears the face cells of each block it draws before
  // it merges them, and a cell reads only those of its own block.
  const std::array<int32_t, 3> counts = Counts(model);
  for (int face = 0; face < kCellFaces; ++face) {
    const CellFaceAxes a = FaceAxes(face);
    buffers.Outer.Written[face].resize(static_cast<size_t>(std::max(counts[a.U] - 1, 0)) *
                                       std::max(counts[a.V] - 1, 0));
  }
}

int32_t BuildModelDisplayLists(GlCalls& gl, const DexelModel& model, ModelRenderBuffers& buffers,
                               const WorkpieceStyle& style, int32_t mode, const CellRange& range,
                               uint32_t listId) {
  if (!model.Allocated() || model.CountX < 2 || model.CountY < 2 || model.CountZ < 2)
    return kBlockEmpty;
  const std::array<int32_t, 3> counts = Counts(model);
  for (int a = 0; a < 3; ++a)
    if (range.Low[a] < 0 || range.High[a] < range.Low[a] || range.High[a] > counts[a] - 2)
      return kBlockEmpty;
  if (buffers.Find.empty()) buffers.Find.resize(1);
  // One range: drawn as it is found.
  ListEmitter emitter(gl, model, buffers.Find[0].Emit, style, mode, listId);
  const bool material = FindSurface(model, range, buffers.Outer, buffers.Find[0], emitter);
  return emitter.Finish(material);
}

int32_t BuildWorkpieceBlockLists(GlCalls& gl, const DexelModel& model,
                                 WorkpieceDisplayLists& lists, const WorkpieceStyle& style,
                                 int32_t mode) {
  if (!model.Allocated() || !lists.Covers(model)) return 0;
  const std::span<const uint64_t> serials = model.CurrentBlockChanges();
  if (static_cast<int64_t>(model.BlocksX) * model.BlocksY * model.BlocksZ != model.BlockCount ||
      serials.size() != static_cast<size_t>(model.BlockCount))
    return 0;
  ModelRenderBuffers& buffers = lists.Buffers;
  const int32_t current = model.CurrentSlot;
  const size_t slotBase = static_cast<size_t>(current) * kBlockListsPerSlot;
  const auto cell = [](int32_t slot, int32_t block) {
    return static_cast<size_t>(slot) * kBlockListsPerSlot + static_cast<size_t>(block);
  };
  // A slot whose content was replaced may hold material where it held none.
  const uint64_t content = static_cast<size_t>(current) < model.SlotContents.size()
                               ? model.SlotContents[static_cast<size_t>(current)]
                               : 0;
  if (lists.Contents[static_cast<size_t>(current)] != content) {
    for (int32_t b = 0; b < lists.Blocks; ++b)
      if (lists.Counts[cell(current, b)] < 0) lists.Counts[cell(current, b)] = 0;
    lists.Contents[static_cast<size_t>(current)] = content;
  }
  // The blocks to draw again, with the names they take.
  struct Build {
    int32_t Block;
    uint32_t Id;
  };
  std::vector<Build> builds;
  // A slice goes on from where the last one stopped.
  const bool sliced = lists.SliceCells > 0;
  const int32_t start =
      sliced && lists.ResumeBlock > 0 && lists.ResumeBlock < model.BlockCount ? lists.ResumeBlock
                                                                              : 0;
  lists.Left = 0;
  lists.ResumeBlock = 0;
  int64_t sliceCells = 0;
  for (int32_t i = 0; i < model.BlockCount; ++i) {
    const int32_t b = (start + i) % model.BlockCount;
    const uint64_t serial = serials[static_cast<size_t>(b)];
    const size_t here = slotBase + static_cast<size_t>(b);
    if (lists.Drawn[here] == serial) continue;
    // A block found empty stays empty while cuts are all that change it.
    if (lists.Counts[here] < 0) {
      lists.Drawn[here] = serial;
      continue;
    }
    // A slot copied from another shows the other's list until it changes.
    int32_t twin = -1;
    for (int32_t s = 0; s < lists.Slots && twin < 0; ++s)
      if (s != current && lists.Drawn[cell(s, b)] == serial) twin = s;
    if (twin >= 0) {
      lists.Ids[here] = lists.Ids[cell(twin, b)];
      lists.Counts[here] = lists.Counts[cell(twin, b)];
      lists.Drawn[here] = serial;
      continue;
    }
    if (sliced) {
      const CellRange range = BlockCellRange(model, b);
      int64_t cells = 1;
      for (int a = 0; a < 3; ++a) cells *= range.High[a] - range.Low[a] + 1;
      if (!builds.empty() && sliceCells + cells > lists.SliceCells) {
        lists.Left = 1;
        lists.ResumeBlock = b;
        break;
      }
      sliceCells += cells;
    }
    // Never an id that another slot still shows; the model's names hold
    // kSlotsWithOwnLists ids a block, so with more slots than that the name
    // of the current slot's place is taken back from whoever holds it, and
    // that slot draws the block again when shown.
    const auto holder = [&](uint32_t candidate) {
      for (int32_t s = 0; s < lists.Slots; ++s)
        if (s != current && lists.Drawn[cell(s, b)] != 0 && lists.Ids[cell(s, b)] == candidate)
          return s;
      return -1;
    };
    uint32_t id = lists.FreshId(b);
    int32_t k = 0;
    while (k < kSlotsWithOwnLists && holder(id) >= 0) {
      id += kBlockListsPerSlot;
      ++k;
    }
    if (k == kSlotsWithOwnLists) {
      id = lists.FreshId(b) + static_cast<uint32_t>(current % kSlotsWithOwnLists) *
                                  kBlockListsPerSlot;
      for (int32_t s = holder(id); s >= 0; s = holder(id)) lists.Drawn[cell(s, b)] = 0;
    }
    builds.push_back({b, id});
  }
  if (builds.empty()) return 0;
  PrepareModelRenderBuffers(model, buffers);

  const int32_t threads =
      std::max(1, lists.Threads > 0 ? lists.Threads : DefaultThreadCount("VESTAN_SURFACE_THREADS"));
  std::shared_ptr<ThreadPool> pool;
  if (threads > 1 && builds.size() > 1) {
    if (lists.OwnThreads == 0) {
      pool = ThreadPool::Shared(threads);
    } else {
      if (!buffers.Pool || buffers.Pool->Threads() != threads)
        buffers.Pool = std::make_shared<ThreadPool>(threads);
      pool = buffers.Pool;
    }
  }
  buffers.Find.resize(pool ? static_cast<size_t>(pool->Threads()) : 1);
  // Finds the surfaces of count blocks from builds[from] and draws each
  // into its calls (each block marks only its own outer face cells).
  const auto record = [&](size_t from, size_t count, BlockListCalls* into) {
    const std::function<void(int32_t, int32_t)> draw = [&, from, into](int32_t task,
                                                                        int32_t thread) {
      const Build& build = builds[from + static_cast<size_t>(task)];
      BlockListCalls& calls = into[task];
      const FoundBlockCalls::Key key{build.Block, serials[static_cast<size_t>(build.Block)],
                                     build.Id, lists.StyleDrawn, mode};
      if (lists.Found && lists.Found->TakeOrClaim(key, calls)) return;
      // Claimed: kept once found, else given up for another thread to find.
      struct Claim {
        FoundBlockCalls* Found;
        const FoundBlockCalls::Key& At;
        bool Kept = false;
        ~Claim() {
          if (Found != nullptr && !Kept) Found->GiveUp(At);
        }
      } claim{lists.Found.get(), key};
      calls.Reset();
      calls.Id = build.Id;
      SurfaceFindScratch& scratch = buffers.Find[static_cast<size_t>(thread)];
      ListEmitter emitter(calls, model, scratch.Emit, style, mode, build.Id);
      const bool material = FindSurface(model, BlockCellRange(model, build.Block), buffers.Outer,
                                        scratch, emitter);
      calls.Count = emitter.Finish(material);
      if (lists.Found) {
        lists.Found->Keep(key, calls);
        claim.Kept = true;
      }
    };
    // A pool another owner is running (a cut) leaves the blocks to this thread.
    if (!pool || !pool->TryRun(static_cast<int32_t>(count), draw))
      for (int32_t task = 0; task < static_cast<int32_t>(count); ++task) draw(task, 0);
  };
  // The block's list is the one its calls make, from now on.
  const auto take = [&](const Build& build, const BlockListCalls& calls) {
    const size_t here = slotBase + static_cast<size_t>(build.Block);
    lists.Ids[here] = build.Id;
    lists.Counts[here] = calls.Count;
    lists.Drawn[here] = serials[static_cast<size_t>(build.Block)];
  };
  // A batch at a time on the threads, the next batch while this thread
  // makes the last one's calls in the context.
  // A slice cut short in time looks at the clock after every batch: one
  // block a thread then.
  const size_t batch =
      pool ? static_cast<size_t>((lists.SliceNs > 0 ? 1 : 4) * pool->Threads()) : 1;
  for (std::vector<BlockListCalls>& half : buffers.Calls) half.resize(batch);
  const auto recordBatch = [&](size_t from, size_t half) {
    record(from, std::min(batch, builds.size() - from), buffers.Calls[half].data());
  };
  const int64_t started = lists.SliceNs > 0 ? SteadyNanoseconds() : 0;
  recordBatch(0, 0);
  for (size_t first = 0, half = 0; first < builds.size(); first += batch, half = 1 - half) {
    const size_t next = first + batch;
    // Joined before the batch's calls are read again or the build returns.
    std::jthread ahead;
    if (pool && next < builds.size())
      ahead = std::jthread([&recordBatch, next, half] { recordBatch(next, 1 - half); });
    const size_t count = std::min(batch, builds.size() - first);
    for (size_t task = 0; task < count; ++task) {
      const BlockListCalls& calls = buffers.Calls[half][task];
      if (gl.IsList(calls.Id)) gl.DeleteList(calls.Id);
      calls.Replay(gl);
      take(builds[first + task], calls);
    }
    if (ahead.joinable()) ahead.join();
    if (next < builds.size() && lists.SliceNs > 0 &&
        SteadyNanoseconds() - started > lists.SliceNs) {
      // The slice's time is up: the blocks not made wait for the next.
      lists.Left = 1;
      lists.ResumeBlock = builds[next].Block;
      return static_cast<int32_t>(next);
    }
    if (!pool && next < builds.size()) recordBatch(next, 1 - half);
  }
  return static_cast<int32_t>(builds.size());
}

int32_t BuildWorkpieceLists(GlCalls& gl, const DexelModel& model, WorkpieceDisplayLists& lists,
                            const WorkpieceStyle& style, uint64_t styleSerial) {
  lists.Left = 0;
  if (style.WorkDisplay == 0) return 0;
  if (lists.RebuildAll != 0) {
    // Whole every time: a slice would throw away the one before it.
    lists.Layout = 0;
    lists.SliceCells = 0;
  }
  AttachModelLists(gl, model, lists);
  if (!lists.Covers(model)) return 0;
  if (lists.StyleDrawn != styleSerial) {
    // New colours or another mesh mode: every slot is drawn again when shown.
    std::fill(lists.Drawn.begin(), lists.Drawn.end(), 0);
    lists.PointMode = -1;
    lists.StyleDrawn = styleSerial;
  }
  if (style.MeshMode >= kMeshPointsX && style.MeshMode <= kMeshPointsAll) {
    const std::span<const uint64_t> serials = model.CurrentBlockChanges();
    if (lists.PointMode != style.MeshMode || lists.PointSlot != model.CurrentSlot ||
        !std::equal(serials.begin(), serials.end(), lists.PointDrawn.begin(),
                    lists.PointDrawn.end()))
      BuildPointViewList(gl, model, lists, style);
    return 0;
  }
  return BuildWorkpieceBlockLists(gl, model, lists, style,
                                  style.MeshMode == kMeshOutline ? kMeshOutline : kMeshSolid);
}

void CallWorkpieceLists(GlCalls& gl, const DexelModel& model, WorkpieceDisplayLists& lists,
                        int32_t meshMode) {
  if (meshMode >= kMeshPointsX && meshMode <= kMeshPointsAll) {
    if (lists.PointList != 0) gl.CallList(lists.PointList);
    return;
  }
  if (!lists.Covers(model)) return;
  const size_t slotBase = static_cast<size_t>(model.CurrentSlot) * kBlockListsPerSlot;
  for (int32_t b = 0; b < lists.Blocks; ++b)
    if (lists.Counts[slotBase + b] > 0 && lists.Drawn[slotBase + b] != 0)
      gl.CallList(lists.Ids[slotBase + b]);
}

}  // namespace vestan
