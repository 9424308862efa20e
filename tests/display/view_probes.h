// What the display tests read off the view's records and matrices: a point
// through a 4 x 4 matrix, and whether the next frame would build workpiece
// lists again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "display/model_lists.h"
#include "display/view_transform.h"

namespace vestan {

// m * v, m in OpenGL's column order.
inline Vec4 TransformVec4(const Matrix4& m, const Vec4& v) {
  Vec4 out{};
  for (size_t r = 0; r < 4; ++r)
    out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
  return out;
}

// True when the next frame must rebuild lists: another layout or style, or
// a block of the current slot whose serial moved on since it was drawn.
inline bool WorkpieceListsStale(const DexelModel& model, const WorkpieceDisplayLists& lists,
                                uint64_t style) {
  if (!lists.Covers(model) || lists.StyleDrawn != style) return true;
  const std::span<const uint64_t> serials = model.CurrentBlockChanges();
  const size_t slotBase = static_cast<size_t>(model.CurrentSlot) * kBlockListsPerSlot;
  for (size_t b = 0; b < serials.size(); ++b)
    if (lists.Drawn[slotBase + b] != serials[b] && lists.Counts[slotBase + b] >= 0) return true;
  return false;
}

}  // namespace vestan
