// The view's mouse as data: which drag mode the buttons and Ctrl choose, the
// flick that goes on turning after a quick drag, and the view window's
// timers. The window feeds its events in; the mathematics of each step are
// the display's (DragRotateView). Main thread only.
#pragma once

#include <cstdint>

#include <array>
#include <string>

#include "definitions/machine_definition.h"
#include "definitions/offset_memory.h"
#include "definitions/view_state.h"
#include "display/colour_materials.h"
#include "display/view_camera.h"
#include "platform/timers.h"

namespace vestan {

// The view window's timers: the flick's turn step, the end of a wheel
// burst and the spin of a turning table.
inline constexpr int32_t kViewWindowTimers = 2;
inline constexpr TimerKey kFlickTimer{kViewWindowTimers, 2};
inline constexpr TimerKey kWheelTimer{kViewWindowTimers, 4};
inline constexpr TimerKey kAnimationTimer{kViewWindowTimers, 7};
inline constexpr int32_t kFlickTickMs = 10;
inline constexpr int32_t kWheelTickMs = 25;
inline constexpr int32_t kAnimationTickMs = 10;
// A wheel burst ends once the wheel has been idle for longer than this.
inline constexpr uint32_t kWheelIdleMs = 50;
// A release within this of the last turn step flicks.
inline constexpr uint32_t kFlickWithinMs = 75;

// The drag mode a move or press goes on in: Ctrl zooms; the right button
// pans ("MOVE SWITCH" "RBUTTONDOWN", moveOnRightDown), else a right click
// during the drag switches between turning and panning (rightClicked).
struct DragButtons {
  bool Ctrl = false;
  bool RightDown = false;
  bool MoveOnRightDown = true;
};
int32_t ChooseDragMode(int32_t mode, const DragButtons& buttons);
// A right click during a drag with "RBUTTONCLICK": turning and panning swap.
int32_t RightClickDragMode(int32_t mode);

// A release at tick: true when the drag ended quickly after a turn step, so
// that the flick goes on (a zoom or pan drag never flicks).
bool StartsFlick(const ViewDrag& drag, uint32_t releaseTick);

// One flick tick: the last drag step x 2.5 degrees again on its axis (the
// azimuth turning the other way when seen from below), the angle kept in
// [0, 360).
void FlickStep(ViewState& view, const ViewDrag& drag);

// The zoom box from a to b in a view of width x height: the whole factor the
// zoom is multiplied by (the smaller of width / box width and height / box
// height, integer quotients, at least 1, so that a box dragged beyond the
// view never loses the zoom), or 0 when the box is 4 pixels or less either
// way (the box mode stays on).
int32_t ZoomBoxFactor(int32_t width, int32_t height, ClientPoint a, ClientPoint b);

// The table spins in the view (timer 7) while a real cutting run turns it:
// a TABLE or mixed machine with a lathe table, or a lathe flag on.
bool RotaryAnimationRuns(int32_t cuttingMode, const MachineKinematics& k,
                         const std::array<int32_t, 2>& latheModes);
// One tick of the spin: 0 to 35 and round again.
inline int32_t NextAnimationPhase(int32_t phase) { return phase >= 35 ? 0 : phase + 1; }

// The view's cursors: the program's own by resource number, beside the
// system arrow and wait cursor (kCursorArrow, kCursorWait).
inline constexpr int32_t kCursorTurnIdle = 238;  // mode 11 at rest, the flick
inline constexpr int32_t kCursorPick = 240;
inline constexpr int32_t kCursorMode3 = 241;
inline constexpr int32_t kCursorZoom = 243;
inline constexpr int32_t kCursorPan = 245;
inline constexpr int32_t kCursorReleaseSound = 246;
inline constexpr int32_t kCursorTurn = 247;
inline constexpr int32_t kCursorMeasure = 248;
inline constexpr int32_t kCursorMode2 = 249;
inline constexpr int32_t kCursorZoomBox = 250;
inline constexpr int32_t kCursorBoxUpLeft = 251;
inline constexpr int32_t kCursorBoxDownRight = 252;
inline constexpr int32_t kCursorBoxUpRight = 253;
inline constexpr int32_t kCursorBoxDownLeft = 254;
inline constexpr int32_t kCursorMode14 = 257;
inline constexpr int32_t kCursorToolIdle = 258;  // a tool mode at rest
inline constexpr int32_t kCursorPressState1 = 265;
inline constexpr int32_t kCursorPressState2 = 266;

// The cursor a mouse mode shows when chosen and while its drag goes on;
// the arrow for no mode.
int32_t CursorOfMouseMode(int32_t mode);
// The cursor of a left press in mode (the drag modes' own, the tools'
// pressed ones); 0 where the press leaves the cursor as it is.
int32_t PressCursor(int32_t mode);
// The zoom box's cursor while it is dragged from one corner to the other:
// it points the way the box grows.
int32_t ZoomBoxCursor(ClientPoint from, ClientPoint to);
// Modes 8 and 9 held down: the press state (1 or 2) the right button swaps.
inline int32_t PressStateCursor(int32_t state) {
  return state == 2 ? kCursorPressState2 : kCursorPressState1;
}

// The basis-point dialog opens for a right click this near the view's
// top-left corner (dx + dy, pixels).
inline constexpr int32_t kBasisCornerPixels = 20;
inline bool NearBasisCorner(ClientPoint at) { return at.X + at.Y <= kBasisCornerPixels; }

}  // namespace vestan
