/*
 * Finds the workpiece's dexel end points, or the vice meshes' corners, that lie near the mouse in
 * the window. Each point is projected from machine through display to window coordinates, and each
 * one within a pick radius becomes a candidate with its depth, its scaled distance, its tag and
 * its source dexel. NearestPickCandidate chooses among them; PickPointOnWork also applies the axis
 * locks and stores the choice in PickState. Every collection first clears its output and stops at
 * a cap of hits.
 */
#include "display/picking.h"

#include <algorithm>
#include <cmath>

#include "display/dexel_columns.h"

namespace vestan {

namespace {

// The window point of a machine point and its distance from the cursor.
struct Projected {
  WindowPoint Window;
  double Distance = 0.0;
};

// Distance is the straight-line distance in window pixels between the projected point and the
// cursor.
Projected Project(const PickScene& scene, ClientPoint mouse, const Vec3& p) {
  Projected out;
  out.Window = ModelToWindow(scene.View, scene.Camera, scene.Orientation,
                             MachineToDisplayCoordinates(scene.Display, p));
  const double dx = out.Window.X - mouse.X, dy = out.Window.Y - mouse.Y;
  out.Distance = std::sqrt(dx * dx + dy * dy);
  return out;
}

// Hit, attribute and source go into parallel vectors at the same index; the distance is converted
// from pixels by dividing by DisplayScale and multiplying by Zoom, so 50 px at scale 500 and zoom
// 1 gives 0.1.
void Add(const PickScene& scene, const Vec3& point, const Projected& at, int32_t attribute,
         const PickSource& source, PickCandidates& out) {
  out.Hits.push_back(
      {point, at.Window.Depth, at.Distance / scene.View.DisplayScale * scene.Camera.Zoom});
  out.Attributes.push_back(attribute);
  out.Sources.push_back(source);
  // FrontDepth keeps the largest window depth of all the hits.
  out.FrontDepth = std::max(out.FrontDepth, at.Window.Depth);
}

// Resets FrontDepth to kPickNoDepth so that the max taken in Add starts afresh.
void Clear(PickCandidates& out) {
  out.Hits.clear();
  out.Attributes.clear();
  out.Sources.clear();
  out.FrontDepth = kPickNoDepth;
}

}  // namespace

// Radius in pixels is window width x zoom x 0.7 / the largest cell count, at least 1 and at most
// the window height: a width of 800 at zoom 1 with 100 cells gives 5.6. The count is at least 1,
// so there is never a division by zero.
double PickRadius(const ViewCamera& camera, const DexelModel& model) {
  const int32_t cells = std::max({model.CountX, model.CountY, model.CountZ, int32_t{1}});
  return std::min(static_cast<double>(camera.Height),
                  std::max(1.0, camera.Width * camera.Zoom * 0.7 / cells));
}

void CollectWorkPickCandidates(const PickScene& scene, ClientPoint mouse, PickCandidates& out) {
  Clear(out);
  const DexelModel& model = scene.Workpiece;
  // No candidates when no workpiece is present, the model is not allocated, or it has fewer than
  // two cells in X.
  if (scene.WorkPresent == 0 || !model.Allocated() || model.CountX < 2) return;
  const double r = PickRadius(scene.Camera, model);
  ForEachDexelColumn(model, [&](const DexelColumnView& column) {
    for (size_t v = 0; v < column.Values.size(); ++v) {
      const Vec3 local = column.PointAt(column.Values[v]);
      // Placed models are moved by Placement, so the points are compared in machine coordinates.
      const Vec3 point = model.Placed != 0 ? TransformPointAffine(model.Placement, local) : local;
      const Projected at = Project(scene, mouse, point);
      if (!(std::abs(at.Window.X - mouse.X) < r && std::abs(at.Window.Y - mouse.Y) < r &&
            at.Distance < r))
        continue;
      Add(scene, point, at, column.Attributes[v],
          {column.Set, column.First, column.Second, column.Column, static_cast<int32_t>(v)}, out);
      // Returning false from the callback ends the column walk once kMaxWorkPickHits are kept.
      if (out.Count() >= kMaxWorkPickHits) return false;
    }
    return true;
  });
}

void PickStructurePoint(const PickScene& scene, ClientPoint mouse, PickCandidates& out) {
  Clear(out);
  for (const StructureMesh& mesh : scene.Vices)
    for (const StlTriangle& facet : mesh.Triangles)
      for (size_t corner = 0; corner < 3; ++corner) {
        // Each facet's three corners are read from its floats starting at index 3, three floats
        // per corner: corner 1 is floats 6, 7 and 8.
        const Vec3 point{facet[3 + 3 * corner], facet[4 + 3 * corner], facet[5 + 3 * corner]};
        const Projected at = Project(scene, mouse, point);
        if (!(at.Distance < kStructurePickRadius)) continue;
        // Structure points carry attribute 0 and an empty source.
        Add(scene, point, at, 0, PickSource{}, out);
        if (out.Count() >= kMaxStructurePickHits) return;
      }
}

int32_t PickNearestWorkPoint(const PickScene& scene, ClientPoint mouse, Vec3& point,
                             PickSource& source) {
  PickCandidates candidates;
  CollectWorkPickCandidates(scene, mouse, candidates);
  // Accepts every candidate; on a miss it returns 0 and leaves point and source unchanged.
  const int32_t n = NearestPickCandidate(candidates, [](const PickHit&) { return true; });
  if (n < 0) return 0;
  point = candidates.Hits[static_cast<size_t>(n)].Point;
  source = candidates.Sources[static_cast<size_t>(n)];
  return 1;
}

int32_t PickPointOnWork(const PickScene& scene, const PickRequest& request, ClientPoint mouse,
                        PickState& state) {
  PickCandidates candidates;
  const bool anyVice = std::any_of(scene.Vices.begin(), scene.Vices.end(),
                                   [](const StructureMesh& m) { return m.FacetCount() > 0; });
  // In mouse mode 1, vice points are picked when there is no workpiece, or when shift is held and
  // some vice has facets; otherwise workpiece points are picked.
  if (request.MouseMode == 1 && (scene.WorkPresent == 0 || (request.ShiftDown && anyVice)))
    PickStructurePoint(scene, mouse, candidates);
  else
    CollectWorkPickCandidates(scene, mouse, candidates);
  if (candidates.Count() == 0) return 0;

  // For each locked axis, only hits whose coordinate exactly equals the previous pick's are kept.
  const auto keep = [&](const PickHit& h) {
    for (size_t k = 0; k < 3; ++k)
      if (request.AxisLocks[k] != 0 && h.Point[k] != state.Point[k]) return false;
    return true;
  };
  const int32_t n = NearestPickCandidate(candidates, keep);
  if (n < 0) return 0;
  const size_t index = static_cast<size_t>(n);
  const Vec3& chosen = candidates.Hits[index].Point;
  // Before the first pick there is no previous point to be equal to.
  if (state.IndicatorState > 0 && chosen == state.Point) return 1;
  state.Point = chosen;
  state.Attribute = candidates.Attributes[index];
  state.Source = candidates.Sources[index];
  // A new point sets IndicatorState to 2; an unchanged one returns 1 without touching the state.
  state.IndicatorState = 2;
  return 1;
}

}  // namespace vestan
