// The tool list window's panel painted with a QPainter: the magazine and
// the figure through the display's canvas, then the two turn arrows as
// status panes, raised or pressed. Main thread.
#pragma once

#include <QPainter>
#include <QPalette>

#include <cstdint>
#include <string>

#include "shell/core/menu_model.h"
#include "shell/core/tool_list_window.h"

namespace vestan {

// Paints the panel in mode (ToolListRedraw) onto painter; the whole face
// first for both parts, from what the window's port holds. Returns the
// window title the panel gives, empty when it gives none.
std::string PaintToolPanel(QPainter& painter, const QPalette& palette, const ToolListWindow& window,
                           int32_t mode, const LocalizedLabels& labels);

}  // namespace vestan
