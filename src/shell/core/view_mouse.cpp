/*
 * Maps the view window's mouse state to drag modes, flick steps, zoom box factors and cursor
 * resource numbers. The functions are pure apart from FlickStep, which turns the given ViewState,
 * so the window and ViewMouseController can call them in any order.
 */
#include "shell/core/view_mouse.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "display/measuring.h"
#include "display/view_interaction.h"
#include "nc/run_control.h"

namespace vestan {

// Ctrl wins over everything; otherwise, with MoveOnRightDown set, a drag without the right button
// always turns, even out of a pan. Example: mode kDragPan, no Ctrl, right up, MoveOnRightDown true
// gives kDragRotate. Without MoveOnRightDown, a zoom falls back to turning once Ctrl is gone, and
// a pan or turn keeps its mode.
int32_t ChooseDragMode(int32_t mode, const DragButtons& buttons) {
  if (buttons.Ctrl) return kDragZoom;
  if (buttons.RightDown && buttons.MoveOnRightDown) return kDragPan;
  if (buttons.MoveOnRightDown || mode == kDragZoom) return kDragRotate;
  return mode;
}

int32_t RightClickDragMode(int32_t mode) { return mode == kDragRotate ? kDragPan : kDragRotate; }

bool StartsFlick(const ViewDrag& drag, uint32_t releaseTick) {
  // LastStep or LastTime at 0 means no turn step was recorded since the press. The unsigned
  // subtraction stays correct across a tick counter wrap.
  return drag.LastStep != 0 && drag.LastTime != 0 && releaseTick - drag.LastTime < kFlickWithinMs;
}

void FlickStep(ViewState& view, const ViewDrag& drag) {
  const double step = drag.LastStep * kDragAngleStep;
  // Past 180 degrees of elevation the view is seen from below, so the azimuth turns the other way
  // to follow the drag's direction on screen.
  if (drag.LastAxis == 1)
    TurnViewAngle(view.Azimuth, view.Elevation > 180.0 ? -step : step);
  else
    TurnViewAngle(view.Elevation, step);
  // The cached sines and cosines must follow the new angles before the next paint.
  UpdateViewAngleTrig(view);
}

int32_t ZoomBoxFactor(int32_t width, int32_t height, ClientPoint a, ClientPoint b) {
  const int32_t bw = std::abs(b.X - a.X), bh = std::abs(b.Y - a.Y);
  if (bw <= 4 || bh <= 4) return 0;
  // Integer quotients, e.g. an 800 x 600 view and a 200 x 100 box give min(4, 6) = 4. A box larger
  // than the view gives 0, which max lifts to 1.
  return std::max(std::min(width / bw, height / bh), 1);
}

bool RotaryAnimationRuns(int32_t cuttingMode, const MachineKinematics& k,
                         const std::array<int32_t, 2>& latheModes) {
  // Only a real cutting run on a TABLE or mixed rotary machine spins the table.
  if (cuttingMode != kCuttingReal) return false;
  if (k.RotaryType != kRotaryTable && k.RotaryType != kRotaryMix) return false;
  return k.TableType == kTableLathe || k.SecondTableType == kTableLathe || latheModes[0] != 0 ||
         latheModes[1] != 0;
}

int32_t CursorOfMouseMode(int32_t mode) {
  switch (mode) {
    case kMouseModeMeasure:
      return kCursorMeasure;
    case 2:
      return kCursorMode2;
    case 3:
      return kCursorMode3;
    case 4:
      return kCursorReleaseSound;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return kCursorPick;
    case kDragRotate:
      return kCursorTurn;
    case kDragZoom:
      return kCursorZoom;
    case kDragPan:
      return kCursorPan;
    case 14:
      return kCursorMode14;
    default:
      return kCursorArrow;
  }
}

// Modes 8 and 9 show their first press state; modes with no pressed look return 0 so the caller
// keeps the cursor.
int32_t PressCursor(int32_t mode) {
  switch (mode) {
    case 8:
      return kCursorPressState1;
    case 9:
      return kCursorPressState2;
    case kMouseModeMeasure:
    case 4:
    case 5:
    case kDragRotate:
    case kDragZoom:
    case kDragPan:
    case 14:
      return CursorOfMouseMode(mode);
    default:
      return 0;
  }
}

int32_t ZoomBoxCursor(ClientPoint from, ClientPoint to) {
  // Equal X counts as leftward. With X growing, equal Y points up.
  if (to.X > from.X) return to.Y > from.Y ? kCursorBoxDownRight : kCursorBoxUpRight;
  return to.Y <= from.Y ? kCursorBoxUpLeft : kCursorBoxDownLeft;
}

}  // namespace vestan
