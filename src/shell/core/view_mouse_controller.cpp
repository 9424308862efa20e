/*
 * Turns raw mouse presses, moves, releases, Ctrl and wheel notches into lists of actions for the
 * view window to carry out, plus a ViewMouseUse verdict. The controller keeps the drag state
 * (dragging_, dragMode_, drag_ origin and last step), the press state of modes 8 and 9, the
 * release-sound flag and the time of the last wheel notch. A drag begins in Press, follows in Move
 * and ends in Release, or in Move when the left button is no longer held. The window supplies the
 * zoom box, mouse mode and sizes each call through ViewMouseFacts.
 */
#include "shell/core/view_mouse_controller.h"

#include "display/colour_materials.h"
#include "display/measuring.h"
#include "display/view_interaction.h"
#include "shell/core/command_ids.h"
#include "shell/core/view_mouse.h"

namespace vestan {

namespace {

// Appends to the answer's list in call order. The value and point default to 0 and the origin for
// actions that need neither.
void AddMouseAction(ViewMouseAnswer& answer, ViewMouseDo what, int32_t value = 0,
                    ClientPoint at = {}) {
  answer.Actions.push_back({what, value, at});
}

// The mouse modes of these commands, fixed at compile time from MouseModeOfCommand.
constexpr int32_t kModeReleaseSound = MouseModeOfCommand(CommandId::kMouseReleaseSound);
constexpr int32_t kModeFindBlock = MouseModeOfCommand(CommandId::kMouseFindBlock);
constexpr int32_t kModeSideSet = MouseModeOfCommand(CommandId::kMouseSideSet);
constexpr int32_t kModeSideCleared = MouseModeOfCommand(CommandId::kMouseSideCleared);
constexpr int32_t kModeNoDrag = MouseModeOfCommand(CommandId::kMouseMode14);

}  // namespace

ViewMouseAnswer ViewMouseController::Press(const ViewMouseEvent& event,
                                           const ViewMouseFacts& facts) {
  using enum ViewMouseDo;
  ViewMouseAnswer answer;
  // The right button never starts a drag. It only swaps press states or drag modes, or is left to
  // the window (kKept).
  if (event.Button == MouseButton::kRight) {
    // A held mode 8 or 9 swaps its press state and does nothing else.
    if (pressState_ != 0) {
      pressState_ = pressState_ == 1 ? 2 : 1;
      AddMouseAction(answer, kCursor, PressStateCursor(pressState_));
      answer.Use = ViewMouseUse::kTaken;
      return answer;
    }
    // During a drag the right button pans (or, with "RBUTTONCLICK", swaps
    // turning and panning); else the popup follows.
    answer.Use = ViewMouseUse::kKept;
    if (dragging_) {
      // With MoveOnRightDown set, the right button forces panning. Otherwise each right click
      // toggles between turning and panning.
      dragMode_ = facts.MoveOnRightDown ? kDragPan : RightClickDragMode(dragMode_);
      AddMouseAction(answer, kCursor, CursorOfMouseMode(dragMode_));
      answer.Use = ViewMouseUse::kTaken;
    }
    return answer;
  }
  answer.Use = ViewMouseUse::kKept;
  // Buttons other than left and right are left to the window.
  if (event.Button != MouseButton::kLeft) return answer;
  answer.Use = ViewMouseUse::kTaken;
  AddMouseAction(answer, kFocus);
  // The zoom box's press starts the box; a second press leaves it.
  if (facts.ZoomBoxArmed) {
    // A press while the box is already active adds no action, so the box keeps its first corner.
    if (facts.Box.Active == 0) AddMouseAction(answer, kBoxStart, 0, event.At);
    return answer;
  }
  // Any left press stops a flick still going on from an earlier drag.
  AddMouseAction(answer, kEndFlick);
  // Until a mode is chosen a drag turns the view.
  const int32_t mode = facts.MouseMode == 0 ? kDragRotate : facts.MouseMode;
  // Modes from kDragRotate up start a drag, except the no-drag mode, which only gets its cursor
  // below.
  if (mode >= kDragRotate && mode != kModeNoDrag) {
    dragging_ = true;
    dragMode_ = ChooseDragMode(mode, {event.Ctrl, event.RightHeld, facts.MoveOnRightDown});
    drag_.OriginX = event.At.X;
    drag_.OriginY = event.At.Y;
    // Clearing the last step and time keeps StartsFlick false until a new turn step is recorded in
    // this drag.
    drag_.LastStep = 0;
    drag_.LastTime = 0;
    AddMouseAction(answer, kDragActive, 1);
  } else if (mode == kMouseModeMeasure || mode == kModeFindBlock || mode == kModeSideCleared) {
    // Shift goes along as the pick's value 1.
    AddMouseAction(answer, kPick, event.Shift ? 1 : 0, event.At);
  } else if (mode == kModeReleaseSound) {
    releaseSound_ = true;
  }
  // Mode 8 presses in state 1 and mode 9 in state 2. A right click then swaps them until the left
  // release clears the state.
  if (mode == kModeSideSet) pressState_ = 1;
  if (mode == kModeSideCleared) pressState_ = 2;
  // During a drag the cursor is the one of the chosen drag mode, e.g. zoom when Ctrl was held at
  // the press.
  const int32_t pressed = PressCursor(dragging_ ? dragMode_ : mode);
  if (pressed != 0) AddMouseAction(answer, kCursor, pressed);
  return answer;
}

ViewMouseAnswer ViewMouseController::Move(const ViewMouseEvent& event,
                                          const ViewMouseFacts& facts) {
  using enum ViewMouseDo;
  ViewMouseAnswer answer;
  // The zoom box follows the cursor once pressed; its cursor points the way
  // it grows.
  if (facts.ZoomBoxArmed && facts.Box.Active != 0) {
    AddMouseAction(answer, kBoxTo, 0, event.At);
    AddMouseAction(answer, kCursor, ZoomBoxCursor(facts.Box.From, event.At));
    AddMouseAction(answer, kRepaint);
    answer.Use = ViewMouseUse::kTaken;
    return answer;
  }
  if (!dragging_) {
    // Hovering without a drag hands keyboard focus to the view and lets the window see the move.
    AddMouseAction(answer, kTakeKeyboard);
    answer.Use = ViewMouseUse::kPass;
    return answer;
  }
  // The left button came up where the view did not see it: the drag ends.
  if (!event.LeftHeld) {
    dragging_ = false;
    AddMouseAction(answer, kDragActive, 0);
    AddMouseAction(answer, kRestoreCursor);
    answer.Use = ViewMouseUse::kKept;
    return answer;
  }
  // The mode is re-chosen on every move, so letting go of Ctrl mid-drag returns from zooming to
  // turning.
  dragMode_ = ChooseDragMode(dragMode_, {event.Ctrl, event.RightHeld, facts.MoveOnRightDown});
  AddMouseAction(answer, kDragStep, dragMode_, event.At);
  AddMouseAction(answer, kCursor, CursorOfMouseMode(dragMode_));
  answer.Use = ViewMouseUse::kTaken;
  return answer;
}

ViewMouseAnswer ViewMouseController::Release(const ViewMouseEvent& event,
                                             const ViewMouseFacts& facts) {
  using enum ViewMouseDo;
  ViewMouseAnswer answer;
  const bool left = event.Button == MouseButton::kLeft;
  // The release closes the box at the release point before its factor is worked out.
  if (left && facts.ZoomBoxArmed && facts.Box.Active != 0) {
    AddMouseAction(answer, kBoxTo, 0, event.At);
    answer.Use = ViewMouseUse::kTaken;
    const int32_t factor = ZoomBoxFactor(facts.Width, facts.Height, facts.Box.From, event.At);
    // A box of 4 pixels or less either way zooms nothing; the mode stays on.
    if (factor == 0) return answer;
    // The zoom centre is the box's midpoint in integer pixels, e.g. corners (100, 50) and (301,
    // 150) give (200, 100).
    AddMouseAction(answer, kZoomToBox, factor,
                   {(facts.Box.From.X + event.At.X) / 2, (facts.Box.From.Y + event.At.Y) / 2});
    AddMouseAction(answer, kRestoreCursor);
    AddMouseAction(answer, kRepaint);
    return answer;
  }
  if (left && !dragging_) {
    // A tool's release: its press state ends, its sound plays.
    pressState_ = 0;
    AddMouseAction(answer, kRestoreCursor);
    answer.Use = ViewMouseUse::kPass;
    if (!releaseSound_) return answer;
    // The flag clears whether or not sound is on, so no sound carries over to a later release.
    releaseSound_ = false;
    if (facts.SoundOn) AddMouseAction(answer, kReleaseSound);
    answer.Use = ViewMouseUse::kTaken;
    return answer;
  }
  answer.Use = ViewMouseUse::kPass;
  if (!left || !dragging_) return answer;
  dragging_ = false;
  AddMouseAction(answer, kDragActive, 0);
  AddMouseAction(answer, kRestoreCursor);
  // Only a turning drag can flick. dragMode_ then returns to turning for the next drag.
  if (dragMode_ == kDragRotate && StartsFlick(drag_, event.Tick))
    AddMouseAction(answer, kStartFlick);
  dragMode_ = kDragRotate;
  answer.Use = ViewMouseUse::kTaken;
  return answer;
}

ViewMouseAnswer ViewMouseController::CtrlDown() {
  using enum ViewMouseDo;
  ViewMouseAnswer answer;
  // Ctrl pressed mid-drag turns only a rotation into a zoom. Pans and zooms stay as they are.
  if (!dragging_ || dragMode_ != kDragRotate) return answer;
  dragMode_ = kDragZoom;
  AddMouseAction(answer, kCursor, kCursorZoom);
  return answer;
}

ViewMouseAnswer ViewMouseController::Wheel(int16_t steps, ClockMs now, bool burstRunning) {
  using enum ViewMouseDo;
  ViewMouseAnswer answer;
  answer.Use = ViewMouseUse::kTaken;
  // Each notch zooms at once. Only the first notch of a burst starts the burst timer, and later
  // notches just move lastWheel_ forward.
  AddMouseAction(answer, kZoomSteps, steps);
  // A burst of notches is painted once, when the wheel has rested.
  lastWheel_ = now;
  if (!burstRunning) AddMouseAction(answer, kStartWheelBurst);
  return answer;
}

bool ViewMouseController::WheelRested(ClockMs now) const {
  // True once more than 50 ms have passed since the last notch, which ends the burst.
  return now - lastWheel_ > static_cast<ClockMs>(kWheelIdleMs);
}

int32_t ViewMouseController::CursorAtRest(int32_t mouseMode, bool zoomBoxArmed, bool flicking,
                                          bool runBusy) const {
  // 0 leaves the cursor alone while a drag or the zoom box owns it.
  if (dragging_ || zoomBoxArmed) return 0;
  if (flicking) return kCursorTurnIdle;
  if (runBusy) return kCursorWait;
  return RestoreViewCursor(mouseMode);
}

void ViewMouseController::Reset() {
  // Only the drag and the press state clear. releaseSound_, dragMode_ and the drag record stay as
  // they are.
  dragging_ = false;
  pressState_ = 0;
}

}  // namespace vestan
