// The workpiece lists' build of one range of cells as it stood before the
// surface was extracted in boxes of cells on several threads (the
// reference of the lists' tests).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/flat_faces.h"
#include "display/gl_calls.h"
#include "display/model_lists.h"
#include "model/dexel_model.h"
#include "modelfiles/surface_cells.h"

namespace vestan::reference {

// The build's scratch, kept from range to range.
struct ListBuffers {
  OuterFaceCells Outer;
  GridCell Cell;
  std::vector<SurfaceSegment> Segments;
  CellPolygons Polygons;
  std::array<std::vector<uint8_t>, 2> XEdges, YEdges, XRows, YRows, Held, Corners;
  std::vector<uint8_t> ZEdges, ZHeld, EdgeRun, EdgeHeld, FaceU, FaceV;
  std::vector<uint16_t> FaceCells;
  std::vector<std::vector<int32_t>> ZEvents;
  std::vector<Vec3> LoopPoints;
  std::vector<float> RunPoints, RunNormals;
  FlatFaceMerger Flat;
};

// BuildModelDisplayLists as it was: the list listId of the cells of range.
int32_t BuildModelDisplayLists(GlCalls& gl, const DexelModel& model, ListBuffers& buffers,
                               const WorkpieceStyle& style, int32_t mode, const CellRange& range,
                               uint32_t listId);

}  // namespace vestan::reference
