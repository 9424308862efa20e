// The tool list window's layout of the panel for a client of W x H, as the
// window lays it out, for the panel tests.
#pragma once

#include "display/tool_magazine.h"

namespace vestan::testing {

inline ToolMagazineLayout PanelLayout(int32_t W, int32_t H) {
  const int32_t w = W / 11 + 1;
  ToolMagazineLayout layout;
  layout.Figure = {5, 5, 2 * H / 3 - 5, H - 5};
  const int32_t upperBottom = H / 2 - H / 12, lowerTop = H / 2 + H / 12;
  // Columns from the right; upper pockets 0-4 right to left, lower 6-10 left to right.
  for (int32_t j = 0; j < 5; ++j) {
    const int32_t left = W - w - 3 - j * w;
    layout.Pockets[static_cast<size_t>(j)] = {left, 5, left + w - 2, upperBottom};
    layout.Pockets[static_cast<size_t>(10 - j)] = {left, lowerTop, left + w - 2, H - 5};
  }
  // The ready pocket left of the rows, centred on the middle.
  const int32_t column4 = layout.Pockets[4].Left, height = upperBottom - 5;
  layout.Pockets[5] = {column4 - w, H / 2 - height / 2, column4 - 2, H / 2 - height / 2 + height};
  return layout;
}

}  // namespace vestan::testing
