// The flat cell faces of a block gathered and merged into rectangles: a cell
// whose surface is one square lying in a grid plane (a faced or pocketed
// floor, a wall on a grid line) is drawn as part of the largest rectangle of
// like squares around it, so that a flat face costs a few triangles instead
// of two a cell.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "foundation/vector_math.h"
#include "modelfiles/surface_cells.h"

namespace vestan {

class FlatFaceMerger {
 public:
  // A merged rectangle: corners in model coordinates, wound as the squares
  // were; the unit normal along the plane's axis; the squares' flag byte.
  using RectangleSink =
      std::function<void(const std::array<Vec3, 4>& corners, const Vec3& normal, uint8_t flag)>;

  // Keeps loop when it is a square (or rectangle) of four points in a plane
  // of constant x, y or z with its sides along the other two axes and one
  // flag byte at every corner; false (nothing kept) otherwise.
  bool Take(std::span<const SurfacePoint> loop);

  // Emits the rectangles the kept squares merge into, each group (plane,
  // facing and flag byte) grown greedily along one axis, then by whole rows
  // along the other, in an order fixed by the squares alone; then forgets
  // them.
  void Emit(const RectangleSink& sink);

  bool Empty() const { return squares_.empty(); }

 private:
  struct Square {
    uint64_t Plane;  // the constant coordinate's bits
    int8_t Axis;     // 0 x, 1 y, 2 z
    int8_t Facing;   // +1 or -1 along the axis
    uint8_t Flag;
    double U0, U1, V0, V1;  // along the axes after Axis, in turn
  };
  std::vector<Square> squares_;
  std::vector<uint8_t> used_;
};

}  // namespace vestan
