// The view's mouse without a window: sequences of presses, moves, releases,
// Ctrl and the wheel, and the commands each gives the view in their order.
#include "shell/core/view_mouse_controller.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "display/colour_materials.h"
#include "display/view_interaction.h"
#include "shell/core/view_mouse.h"

namespace vestan {
namespace {

// Each command as a word, in the order of ViewMouseDo, with its value and
// its point where it has them: "step:11@100,200".
struct CommandWord {
  const char* Name;
  bool Value, At;
};
constexpr CommandWord kCommandWords[] = {
    {"focus", false, false},       {"keyboard", false, false}, {"end-flick", false, false},
    {"flick", false, false},       {"cursor", true, false},    {"rest", false, false},
    {"drag", true, false},         {"step", true, true},       {"pick", true, true},
    {"box", false, true},          {"box-to", false, true},    {"zoom-box", true, true},
    {"repaint", false, false},     {"sound", false, false},    {"zoom", true, false},
    {"wheel-timer", false, false},
};
// The assert checks only the count: each ViewMouseDo up to kStartWheelBurst needs a row. A
// reordered enum or a row out of place would still compile and print wrong words.
static_assert(std::size(kCommandWords) == static_cast<size_t>(ViewMouseDo::kStartWheelBurst) + 1);

// Builds one string for a whole answer: each action as its word plus optional ":value" and "@x,y",
// each followed by a space, then "| " and the use. For example, a drag step of 11 at 100,200 gives
// "step:11@100,200 ". An answer with no actions gives just "| pass" (or "| taken" or "| kept").
std::string Text(const ViewMouseAnswer& answer) {
  std::ostringstream out;
  for (const ViewMouseAction& a : answer.Actions) {
    // The table lookup uses the action's enum value as the index, so kCommandWords must follow
    // ViewMouseDo's order.
    const CommandWord& word = kCommandWords[static_cast<size_t>(a.Do)];
    out << word.Name;
    if (word.Value) out << ":" << a.Value;
    if (word.At) out << "@" << a.At.X << "," << a.At.Y;
    out << " ";
  }
  // Indexed by answer.Use in the same way, so this order must match that enum's order.
  const char* const uses[] = {"pass", "taken", "kept"};
  out << "| " << uses[static_cast<size_t>(answer.Use)];
  return out.str();
}

// Reads only the first character of the buttons field. A move's "-" and any letter other than L, R
// or M give kNone.
MouseButton ButtonOf(char c) {
  switch (c) {
    case 'L':
      return MouseButton::kLeft;
    case 'R':
      return MouseButton::kRight;
    case 'M':
      return MouseButton::kOther;
    default:
      return MouseButton::kNone;
  }
}

// The view as far as the mouse sees it: the zoom box's records follow the
// commands, and a turning step leaves its step and tick behind as the
// display's drag step does (a zoom or pan step leaves no tick).
struct MouseView {
  // The one controller under test. It keeps its drag, press and box state across every Do call on
  // this view.
  ViewMouseController Mouse;
  // Shared view state passed to each Press, Move and Release. Do updates it after each answer, the
  // way the display would.
  ViewMouseFacts Facts;

  // The zoom-box steps rely on this size: a 200x150 box is a quarter of each side, so it zooms 4;
  // a box wider than 800 zooms 1.
  MouseView() {
    Facts.Width = 800;
    Facts.Height = 600;
  }

  // "press L/L 100,100 t1000 ctrl shift": the verb, the button that changed
  // and the buttons held after it ("-" none), the point, the tick and the
  // keys; "ctrl-down" alone.
  std::string Do(const std::string& line) {
    std::istringstream in(line);
    std::string verb, buttons, word;
    in >> verb;
    // Ctrl going down carries no event or point, so it returns before the rest of the line is
    // parsed and leaves Facts untouched.
    if (verb == "ctrl-down") return Text(Mouse.CtrlDown());
    in >> buttons;
    ViewMouseEvent e;
    e.Button = ButtonOf(buttons[0]);
    // The held buttons come after the '/'. Without a '/', find gives npos, npos + 1 wraps to 0,
    // and the whole field is read as held.
    const std::string held = buttons.substr(buttons.find('/') + 1);
    e.LeftHeld = held.find('L') != std::string::npos;
    e.RightHeld = held.find('R') != std::string::npos;
    // This only swallows the ',' between X and Y.
    char comma = 0;
    in >> e.At.X >> comma >> e.At.Y;
    while (in >> word) {
      if (word == "ctrl") e.Ctrl = true;
      if (word == "shift") e.Shift = true;
      // Any remaining word starting with 't' is the tick, e.g. "t1084" gives 1084. Lines without
      // one leave Tick at ViewMouseEvent's default.
      if (word[0] == 't') e.Tick = static_cast<uint32_t>(std::stoul(word.substr(1)));
    }
    // Any verb other than "press" or "move" is treated as a release.
    const ViewMouseAnswer answer = verb == "press"  ? Mouse.Press(e, Facts)
                                   : verb == "move" ? Mouse.Move(e, Facts)
                                                    : Mouse.Release(e, Facts);
    for (const ViewMouseAction& a : answer.Actions) {
      // A box start records the box with both corners at the press point. Later box-to actions
      // move only the To corner.
      if (a.Do == ViewMouseDo::kBoxStart) Facts.Box = {1, a.At, a.At};
      if (a.Do == ViewMouseDo::kBoxTo) Facts.Box.To = a.At;
      // Zooming to the box clears it and disarms the zoom box. That is why the press after the
      // zoom in the zoom-box sequence starts an ordinary turning drag.
      if (a.Do == ViewMouseDo::kZoomToBox) {
        Facts.Box = {};
        Facts.ZoomBoxArmed = false;
      }
      // Only a turning step (kDragRotate) stores its tick. Zoom and pan steps store 0, which is
      // how a zoom drag's release never flicks. With a step at t1010, a release at t1084 (74 ms
      // later) flicks and one at t1085 (75 ms) does not.
      if (a.Do == ViewMouseDo::kDragStep) {
        Mouse.Drag().LastStep = 4;
        Mouse.Drag().LastTime = a.Value == kDragRotate ? e.Tick : 0;
      }
    }
    return Text(answer);
  }
};

struct Sequence {
  const char* Name;
  // "mode 11", and as needed "rbuttonclick" ("MOVE SWITCH"), "sound" (sounds
  // on), "zoom-box" (armed).
  const char* Setup;
  // Each event and the commands it gives.
  std::vector<std::pair<std::string, std::string>> Steps;
};

TEST(ViewMouseController, EventSequencesGiveTheViewsCommands) {
  const Sequence sequences[] = {
      {"a slow turning drag: no flick",
       "mode 0",
       {{"press L/L 100,100 t1000", "focus end-flick drag:1 cursor:247 | taken"},
        {"move -/L 100,200 t1010", "step:11@100,200 cursor:247 | taken"},
        {"release L/- 100,200 t1200", "drag:0 rest | taken"},
        {"move -/- 120,200", "keyboard | pass"}}},
      {"a quick release flicks until the next press",
       "mode 11",
       {{"press L/L 100,100 t1000", "focus end-flick drag:1 cursor:247 | taken"},
        {"move -/L 140,100 t1010", "step:11@140,100 cursor:247 | taken"},
        {"release L/- 140,100 t1084", "drag:0 rest flick | taken"},
        {"press L/L 140,100 t2000", "focus end-flick drag:1 cursor:247 | taken"},
        {"release L/- 140,100 t2001", "drag:0 rest | taken"}}},
      {"a release 75 ms after the last step does not flick",
       "mode 11",
       {{"press L/L 100,100 t1000", "focus end-flick drag:1 cursor:247 | taken"},
        {"move -/L 140,100 t1010", "step:11@140,100 cursor:247 | taken"},
        {"release L/- 140,100 t1085", "drag:0 rest | taken"}}},
      {"Ctrl zooms; a zoom drag never flicks; Ctrl up turns again",
       "mode 11",
       {{"press L/L 100,100 t1000 ctrl", "focus end-flick drag:1 cursor:243 | taken"},
        {"move -/L 100,150 t1010 ctrl", "step:12@100,150 cursor:243 | taken"},
        {"move -/L 100,160 t1020", "step:11@100,160 cursor:247 | taken"},
        {"move -/L 100,170 t1030 ctrl", "step:12@100,170 cursor:243 | taken"},
        {"release L/- 100,170 t1031", "drag:0 rest | taken"}}},
      {"Ctrl going down during a turning drag zooms",
       "mode 11",
       {{"ctrl-down", "| pass"},
        {"press L/L 100,100 t1000", "focus end-flick drag:1 cursor:247 | taken"},
        {"ctrl-down", "cursor:243 | pass"},
        {"ctrl-down", "| pass"}}},
      {"RBUTTONDOWN: the right button held pans",
       "mode 11",
       {{"press L/L 100,100 t1000", "focus end-flick drag:1 cursor:247 | taken"},
        {"press R/LR 100,100 t1005", "cursor:245 | taken"},
        {"move -/LR 130,100 t1010", "step:13@130,100 cursor:245 | taken"},
        {"release R/L 130,100 t1015", "| pass"},
        {"move -/L 160,100 t1020", "step:11@160,100 cursor:247 | taken"},
        {"release L/- 160,100 t1500", "drag:0 rest | taken"}}},
      {"RBUTTONDOWN: the right button held at the press pans at once",
       "mode 11",
       {{"press L/LR 100,100 t1000", "focus end-flick drag:1 cursor:245 | taken"}}},
      {"RBUTTONCLICK: each right click swaps turning and panning",
       "mode 11 rbuttonclick",
       {{"press L/L 100,100 t1000", "focus end-flick drag:1 cursor:247 | taken"},
        {"press R/LR 100,100 t1005", "cursor:245 | taken"},
        {"release R/L 100,100 t1006", "| pass"},
        {"move -/L 130,100 t1010", "step:13@130,100 cursor:245 | taken"},
        {"press R/LR 130,100 t1015", "cursor:247 | taken"},
        {"move -/LR 160,100 t1020", "step:11@160,100 cursor:247 | taken"}}},
      {"a right click with nothing under way leaves the popup to open",
       "mode 11",
       {{"press R/R 10,10", "| kept"}, {"release R/- 10,10", "| pass"}}},
      {"other buttons are not the view's",
       "mode 11",
       {{"press M/M 10,10", "| kept"}, {"release M/- 10,10", "| pass"}}},
      {"the left button released unseen ends the drag",
       "mode 11",
       {{"press L/L 100,100 t1000", "focus end-flick drag:1 cursor:247 | taken"},
        {"move -/- 120,100 t1010", "drag:0 rest | kept"},
        {"move -/- 130,100 t1020", "keyboard | pass"}}},
      {"measure: a press picks (Shift with it); a double click picks twice",
       "mode 1",
       {{"press L/L 50,60 shift", "focus end-flick pick:1@50,60 cursor:248 | taken"},
        {"release L/- 50,60", "rest | pass"},
        {"press L/L 70,60", "focus end-flick pick:0@70,60 cursor:248 | taken"},
        {"release L/- 70,60", "rest | pass"},
        {"press L/L 70,60", "focus end-flick pick:0@70,60 cursor:248 | taken"},
        {"release L/- 70,60", "rest | pass"}}},
      {"the block search picks",
       "mode 5",
       {{"press L/L 50,60", "focus end-flick pick:0@50,60 cursor:240 | taken"}}},
      {"modes 2, 3, 6 and 7 do nothing on a press",
       "mode 2",
       {{"press L/L 50,60", "focus end-flick | taken"}, {"release L/- 50,60", "rest | pass"}}},
      {"mode 14 shows its cursor and does not drag",
       "mode 14",
       {{"press L/L 50,60", "focus end-flick cursor:257 | taken"},
        {"move -/L 90,60", "keyboard | pass"},
        {"release L/- 90,60", "rest | pass"}}},
      {"mode 8: the right button swaps the held press state",
       "mode 8",
       {{"press L/L 50,60", "focus end-flick cursor:265 | taken"},
        {"press R/LR 50,60", "cursor:266 | taken"},
        {"press R/LR 50,60", "cursor:265 | taken"},
        {"release L/- 50,60", "rest | pass"},
        {"press R/R 50,60", "| kept"}}},
      {"mode 9: a press picks and holds press state 2",
       "mode 9",
       {{"press L/L 50,60", "focus end-flick pick:0@50,60 cursor:266 | taken"},
        {"press R/LR 50,60", "cursor:265 | taken"}}},
      {"the release-sound mode sounds on release",
       "mode 4 sound",
       {{"press L/L 50,60", "focus end-flick cursor:246 | taken"},
        {"release L/- 50,60", "rest sound | taken"},
        {"release L/- 50,60", "rest | pass"}}},
      {"the release-sound mode with sounds off",
       "mode 4",
       {{"press L/L 50,60", "focus end-flick cursor:246 | taken"},
        {"release L/- 50,60", "rest | taken"}}},
      {"the zoom box: too small keeps the mode, a quarter zooms 4 times",
       "mode 11 zoom-box",
       {{"move -/- 90,90", "keyboard | pass"},
        {"press L/L 100,100", "focus box@100,100 | taken"},
        {"move -/L 150,50", "box-to@150,50 cursor:253 repaint | taken"},
        {"move -/L 50,50", "box-to@50,50 cursor:251 repaint | taken"},
        {"move -/L 50,150", "box-to@50,150 cursor:254 repaint | taken"},
        {"release L/- 104,96", "box-to@104,96 | taken"},
        {"press L/L 104,96", "focus | taken"},
        {"move -/L 300,250", "box-to@300,250 cursor:252 repaint | taken"},
        {"release L/- 300,250", "box-to@300,250 zoom-box:4@200,175 rest repaint | taken"},
        {"press L/L 300,250 t5000", "focus end-flick drag:1 cursor:247 | taken"}}},
      {"a zoom box beyond the view keeps the zoom",
       "mode 11 zoom-box",
       {{"press L/L -100,-100", "focus box@-100,-100 | taken"},
        {"release L/- 1000,900", "box-to@1000,900 zoom-box:1@450,400 rest repaint | taken"}}},
  };
  // Each sequence gets a fresh MouseView, so no drag, press or box state carries from one sequence
  // to the next.
  for (const Sequence& s : sequences) {
    MouseView view;
    const std::string setup = s.Setup;
    // substr(5) skips "mode ". stoi reads the leading number and stops at any words after it.
    view.Facts.MouseMode = std::stoi(setup.substr(5));
    // The right-button-held pan is the default; only "rbuttonclick" turns it off so each right
    // click swaps turning and panning.
    view.Facts.MoveOnRightDown = setup.find("rbuttonclick") == std::string::npos;
    view.Facts.SoundOn = setup.find("sound") != std::string::npos;
    view.Facts.ZoomBoxArmed = setup.find("zoom-box") != std::string::npos;
    // The message names the sequence and the event, so a failure points at the exact step. Later
    // steps still run after a mismatch.
    for (const auto& [event, want] : s.Steps)
      EXPECT_EQ(view.Do(event), want) << s.Name << ": " << event;
  }
}

TEST(ViewMouseController, ThePopupStaysShutDuringADragOrAHeldPress) {
  MouseView view;
  view.Facts.MouseMode = 11;
  // Nothing has been pressed yet, so the popup may open.
  EXPECT_FALSE(view.Mouse.KeepsPopupShut());
  view.Do("press L/L 100,100 t1000");
  // A turning drag is under way until the release.
  EXPECT_TRUE(view.Mouse.KeepsPopupShut());
  view.Do("release L/- 100,100 t2000");
  EXPECT_FALSE(view.Mouse.KeepsPopupShut());
  // Mode 9 holds a press state after the press, even without a drag.
  view.Facts.MouseMode = 9;
  view.Do("press L/L 100,100");
  EXPECT_TRUE(view.Mouse.KeepsPopupShut());
  // The window detached: nothing is held any more.
  view.Mouse.Reset();
  EXPECT_FALSE(view.Mouse.KeepsPopupShut());
  // After the reset, a right press with nothing under way gives "kept", the same as an idle right
  // click in the sequences above.
  EXPECT_EQ(view.Do("press R/R 10,10"), "| kept");
}

TEST(ViewMouseController, TheCursorAtRest) {
  struct Case {
    int32_t Mode;
    bool ZoomBox, Flicking, Busy;
    int32_t Want;
  };
  // Fields are Mode, ZoomBox, Flicking, Busy. In mode 5, Busy gives the wait cursor unless a flick
  // runs, which shows the turning cursor instead. An armed zoom box gives 0 even then.
  const Case cases[] = {
      {0, false, false, false, kCursorArrow},    {11, false, false, false, kCursorTurnIdle},
      {5, false, false, false, kCursorToolIdle}, {5, false, false, true, kCursorWait},
      {5, false, true, true, kCursorTurnIdle},   {5, true, true, true, 0},
  };
  // One controller serves every case. None of them presses, so the controller stays idle until the
  // drag below.
  ViewMouseController mouse;
  for (const Case& c : cases)
    EXPECT_EQ(mouse.CursorAtRest(c.Mode, c.ZoomBox, c.Flicking, c.Busy), c.Want) << c.Mode;
  // A drag under way keeps its own.
  ViewMouseEvent press;
  press.Button = MouseButton::kLeft;
  press.LeftHeld = true;
  // Default facts are enough here; the press only has to start something the controller holds.
  mouse.Press(press, ViewMouseFacts{});
  // While that press is held, CursorAtRest gives 0 even for a mode that would show a cursor at
  // rest.
  EXPECT_EQ(mouse.CursorAtRest(11, false, false, false), 0);
}

TEST(ViewMouseController, AWheelBurstIsPaintedOnceItRests) {
  ViewMouseController mouse;
  // The first notch of a burst asks for the wheel timer along with the zoom.
  EXPECT_EQ(Text(mouse.Wheel(3, 1000, false)), "zoom:3 wheel-timer | taken");
  // A notch with the last argument true zooms but asks for no timer.
  EXPECT_EQ(Text(mouse.Wheel(-1, 1020, true)), "zoom:-1 | taken");
  // Idle for more than 50 ms after the last notch, not from the first.
  EXPECT_FALSE(mouse.WheelRested(1060));
  // 1070 is exactly 50 ms after the last notch, which is not yet rested.
  EXPECT_FALSE(mouse.WheelRested(1070));
  // 1071 is 51 ms after the last notch, so the burst has rested.
  EXPECT_TRUE(mouse.WheelRested(1071));
  // A burst whose timer was stopped elsewhere starts it again.
  EXPECT_EQ(Text(mouse.Wheel(1, 2000, false)), "zoom:1 wheel-timer | taken");
}

}  // namespace
}  // namespace vestan
