// The view's mouse in sequence: what each press, move, release and wheel
// turn does to the view (turn, zoom or pan it, draw and apply the zoom box,
// pick, swap a held tool's press state, play the release sound), given as
// commands the window carries out in their order. The window turns its
// toolkit's events into the plain ones below and its records into the
// facts; the drag's steps are the display's (DragRotateView) over Drag().
// A double click arrives as a second press. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "display/scene.h"
#include "display/view_camera.h"
#include "platform/clock.h"

namespace vestan {

enum class MouseButton : uint8_t { kNone, kLeft, kRight, kOther };

// One mouse event over the view, in its pixels.
struct ViewMouseEvent {
  // The button pressed or released; none for a move.
  MouseButton Button = MouseButton::kNone;
  // The buttons down once the event has happened.
  bool LeftHeld = false;
  bool RightHeld = false;
  bool Ctrl = false;
  bool Shift = false;
  ClientPoint At;
  // The program's tick count (a quick release flicks).
  uint32_t Tick = 0;
};

// What an event meets besides the mouse's own state, read when it comes.
struct ViewMouseFacts {
  // The mouse mode chosen; 0 before any (a drag turns the view then).
  int32_t MouseMode = 0;
  // "MOVE SWITCH": the right button held pans ("RBUTTONDOWN"), else a right
  // click during a drag swaps turning and panning.
  bool MoveOnRightDown = true;
  bool SoundOn = false;
  // Z armed the zoom box; Box is the box drawn so far (Active from the
  // press on).
  bool ZoomBoxArmed = false;
  ZoomRectangle Box;
  // The view's size in pixels.
  int32_t Width = 0;
  int32_t Height = 0;
};

enum class ViewMouseDo : uint8_t {
  kFocus,          // a left press: the keyboard to the view
  kTakeKeyboard,   // a move with nothing under way: the keyboard to the view
                   // or to the program's window lying over the cursor
  kEndFlick,       // the flick's turning stops
  kStartFlick,     // the flick turns on with Drag()'s last step
  kCursor,         // Value: the cursor to show
  kRestoreCursor,  // the cursor at rest (CursorAtRest)
  kDragActive,     // Value 1: a drag is under way, 0: it is over
  kDragStep,       // one step of the drag in mode Value to At
  kPick,           // the workpiece point at At; Value 1 with Shift held
  kBoxStart,       // the zoom box starts at At (both corners)
  kBoxTo,          // the zoom box's moving corner to At
  kZoomToBox,      // the view centred on At and zoomed Value times; the
                   // box and its mode end
  kRepaint,
  kReleaseSound,     // the release-sound mode's sound
  kZoomSteps,        // the wheel: Value zoom steps
  kStartWheelBurst,  // the wheel's burst timer starts (WheelRested)
};

struct ViewMouseAction {
  ViewMouseDo Do = ViewMouseDo::kRepaint;
  int32_t Value = 0;
  ClientPoint At;
};

// Whether the event is the view's: taken (accepted), passed on to the
// toolkit's own handling, or kept as it came.
enum class ViewMouseUse : uint8_t { kPass, kTaken, kKept };

struct ViewMouseAnswer {
  ViewMouseUse Use = ViewMouseUse::kPass;
  std::vector<ViewMouseAction> Actions;
};

class ViewMouseController {
 public:
  ViewMouseAnswer Press(const ViewMouseEvent& event, const ViewMouseFacts& facts);
  ViewMouseAnswer Move(const ViewMouseEvent& event, const ViewMouseFacts& facts);
  ViewMouseAnswer Release(const ViewMouseEvent& event, const ViewMouseFacts& facts);
  // Ctrl went down: a turning drag zooms from now on.
  ViewMouseAnswer CtrlDown();
  // A wheel turn of steps zoom steps (WheelZoomSteps, not 0) at now; a new
  // burst starts its timer when none runs.
  ViewMouseAnswer Wheel(int16_t steps, ClockMs now, bool burstRunning);
  // A tick of the burst's timer: true once the wheel has rested long
  // enough, the burst then ends with one repaint.
  bool WheelRested(ClockMs now) const;

  // The cursor at rest (after a drag, a tool's release, a key): 0 keeps
  // the one shown while a drag or zoom box is under way.
  int32_t CursorAtRest(int32_t mouseMode, bool zoomBoxArmed, bool flicking, bool runBusy) const;
  // The popup does not open during a drag (the right button pans) nor while
  // a tool's press is held (the right button swaps its state).
  bool KeepsPopupShut() const { return dragging_ || pressState_ != 0; }
  // The window is attached anew or detached: no drag, no press held.
  void Reset();

  // The drag's steps, which DragRotateView moves on and the flick repeats.
  ViewDrag& Drag() { return drag_; }
  bool Dragging() const { return dragging_; }
  int32_t DragMode() const { return dragMode_; }
  int32_t PressState() const { return pressState_; }

 private:
  ViewDrag drag_;
  int32_t dragMode_ = 0;
  bool dragging_ = false;
  // A press in the release-sound mode: its release plays the sound.
  bool releaseSound_ = false;
  // Modes 8 and 9 held down: 1 or 2, swapped by the right button; 0 none.
  int32_t pressState_ = 0;
  // When the wheel last turned.
  ClockMs lastWheel_ = 0;
};

}  // namespace vestan
