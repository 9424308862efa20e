#include "shell/core/view_mouse.h"

#include "display/view_interaction.h"

namespace vestan {

int32_t ChooseDragMode(int32_t mode, const DragButtons& buttons) {
  if (buttons.Ctrl) return kDragZoom;
  if (buttons.RightDown && buttons.MoveOnRightDown) return kDragPan;
  if (buttons.MoveOnRightDown || mode == kDragZoom) return kDragRotate;
  return mode;
}

int32_t RightClickDragMode(int32_t mode) { return mode == kDragRotate ? kDragPan : kDragRotate; }

bool StartsFlick(const ViewDrag& drag, uint32_t releaseTick) {
  return drag.LastStep != 0 && drag.LastTime != 0 && releaseTick - drag.LastTime < kFlickWithinMs;
}

void FlickStep(ViewState& view, const ViewDrag& drag) {
  const double step = drag.LastStep * kDragAngleStep;
  if (drag.LastAxis == 1)
    TurnViewAngle(view.Azimuth, view.Elevation > 180.0 ? -step : step);
  else
    TurnViewAngle(view.Elevation, step);
  UpdateViewAngleTrig(view);
}

}  // namespace vestan
