// The surface of a box of grid cells, as the STL export and the workpiece
// lists both take it: the cells the surface crosses, in order (z slowest,
// then y, then x), each with its closed polygons (surface_cells.h), found by
// a scan that passes over cells wholly material or wholly empty without
// looking at them one by one. Boxes are independent: several threads may
// scan boxes of one model at once, each with scratch of its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "model/dexel_model.h"
#include "modelfiles/surface_cells.h"

namespace vestan {

// A box of cells: low and high index per axis, both included.
struct CellRange {
  std::array<int32_t, 3> Low{};
  std::array<int32_t, 3> High{};
};

// What a scan works with besides the model; one per thread, kept from box
// to box.
struct SurfaceScanScratch {
  GridCell Cell;
  std::vector<SurfaceSegment> Segments;
  CellPolygons Polygons;
  std::array<std::vector<uint8_t>, 2> XEdges, YEdges, XRows, YRows, Held, Corners;
  std::vector<uint8_t> ZEdges, ZHeld, EdgeRun, EdgeHeld;
  // Per row of a layer's (or the slab's) bytes: all empty, all full or mixed.
  std::array<std::vector<uint8_t>, 2> XEdgeRows, YEdgeRows, CornerRows;
  std::vector<uint8_t> ZEdgeRows;
  std::vector<uint8_t> CellKinds;  // of a row of cells
  std::vector<std::vector<int32_t>> ZEvents;
};

// What a scan of the grid in waves of slabs keeps of the Z columns from
// wave to wave, so that a box need not search each of its Z columns: per
// slab of the grid the Z columns with a value in it (ends included), in
// ascending order, and whether each Z column holds its grid point at layer
// Layer.
struct SurfaceZColumns {
  std::vector<std::vector<int32_t>> Events;
  std::vector<uint8_t> Held;
  int32_t Layer = 0;
};

// The Z columns' events, and their holds at layer 0, gathered in ranges of
// columns on threads threads (ColumnRangeCount).
void CollectSurfaceZColumns(const DexelModel& model, SurfaceZColumns& z, int32_t threads = 1);
// Moves the holds up to layer (at or above z.Layer).
void RaiseSurfaceZColumns(const DexelModel& model, SurfaceZColumns& z, int32_t layer);

// A cell whose surface was built: its index, the sides of the grid it lies
// on (bit f, as CellGridSides) and its polygons, valid during the call.
using CellSurfaceVisit = std::function<void(const std::array<int32_t, 3>& cell, uint8_t sides,
                                            const CellPolygons& polygons)>;

// Calls visit for every cell of the box (within the grid's cells) with a
// piece of surface: the surface inside it, and on each of its faces that
// lies on the grid's outside and that outer has not covered with a
// rectangle, the material's outline there. Returns true when some cell of
// the box holds material (whether or not it has surface to show). With z
// (raised to the box's lowest layer) the box takes its Z columns from it.
bool ScanSurfaceCells(const DexelModel& model, const CellRange& box, const OuterFaceCells& outer,
                      SurfaceScanScratch& scratch, const CellSurfaceVisit& visit,
                      const SurfaceZColumns* z = nullptr);

// How the inside (lo, hi) of a cell edge is filled: no material, material
// throughout, or material changing inside it. Combined with |, a changing
// edge stays so.
inline constexpr uint8_t kEdgeInsideEmpty = 0;
inline constexpr uint8_t kEdgeInsideFull = 2;
inline constexpr uint8_t kEdgeInsideChanging = 4;

// Along a column (its values) over the cells c0..c1 of lines: the inside of
// each cell edge into inside[0 .. c1 - c0], and whether the column holds
// each grid point c0 .. c1 + 1 into held[0 .. c1 - c0 + 1].
void FillEdgeLine(std::span<const double> values, const std::vector<double>& lines, int32_t c0,
                  int32_t c1, uint8_t* inside, uint8_t* held);

}  // namespace vestan
