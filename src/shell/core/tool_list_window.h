// The tool list window as data: the layout its panel and its input share,
// the turning of the magazine (arrows with their auto-repeat, the wheel,
// pocket clicks, "1-st"), the manual tool change at the ready box, the
// editor and the tool table change, the figure mode and the enlarged mode.
// The window paints what the layout and the session say and passes its
// mouse here. Main thread only; every input is refused while a run goes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "display/tool_figure.h"
#include "platform/timers.h"
#include "shell/core/command_ports.h"
#include "simulation/session_ports.h"

namespace vestan {

class CommandDispatcher;

// The tool list window's timers: 5 repeats the pressed arrow; 6 walks the
// magazine one step per tick after a pocket click or "1-st".
inline constexpr int32_t kToolListTimers = 3;
inline constexpr TimerKey kToolListRepeatTimer{kToolListTimers, 5};
inline constexpr TimerKey kToolListWalkTimer{kToolListTimers, 6};
inline constexpr int32_t kPocketWalkMs = 100;
inline constexpr int32_t kFirstToolWalkMs = 50;

// A rectangle of client pixels.
struct ToolListRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  // Bounds excluded (a click), and included (a move off a pressed button).
  bool Inside(int32_t x, int32_t y) const { return x > Left && x < Right && y > Top && y < Bottom; }
  bool Touches(int32_t x, int32_t y) const {
    return x >= Left && x <= Right && y >= Top && y <= Bottom;
  }
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const ToolListRect&, const ToolListRect&) = default;
};

inline constexpr int32_t kToolListPockets = 11;
inline constexpr int32_t kReadyPocket = 5;

// The push buttons "1-st", "Editor", "Change".
enum ToolListButton : int32_t { kFirstToolButton = 0, kEditorButton = 1, kChangeButton = 2 };

struct ToolListLayout {
  ToolListRect Figure;
  // 0-4 the upper row right to left (ready - 5 .. ready - 1), 5 the ready
  // box, 6-10 the lower row left to right (ready + 1 .. ready + 5).
  std::array<ToolListRect, kToolListPockets> Pockets;
  ToolListRect Forward;  // ">>"
  ToolListRect Back;     // "<<"
  int32_t PocketWidth = 0;
  int32_t TwelfthHeight = 0;
  // Where the push buttons stand: in the columns 2, 1 and 0, level with the
  // arrows.
  std::array<ToolListRect, 3> Buttons;
  // The left edge of column j (0 rightmost .. 4 leftmost); its pockets are
  // upper j and lower 10 - j.
  std::array<int32_t, 5> ColumnLeft{};
};

// The layout of a client area of width x height pixels.
ToolListLayout ComputeToolListLayout(int32_t width, int32_t height);

// The client width for a height: the narrowest from minimumWidth up at
// which the magazine (its ready box) starts right of the parameter lines
// beside the figure.
int32_t ToolListClientWidth(int32_t minimumWidth, int32_t height);

// One step forward (+1) or back (-1) on a ring of size tools.
int32_t StepReadyTool(int32_t ready, int32_t size, int32_t direction);
// The ready tool after a wheel turn of delta (120 a notch): a jump past
// either end lands on the other end, it does not wrap on.
int32_t WheelReadyTool(int32_t ready, int32_t size, int32_t delta);
// The way "1-st" turns to tool 1, the shorter one: +1, -1, or 0 when the
// ready tool is 1 already.
int32_t FirstToolDirection(int32_t ready, int32_t size);

// What the panel repaints: the figure part (1), the magazine part (2), both.
enum ToolListRedraw : int32_t { kRedrawFigure = 1, kRedrawMagazine = 2, kRedrawBoth = 3 };

// The enlarged window: the scale and the sizes the figure drawing uses.
struct ToolListEnlargement {
  int32_t Enlarged = 0;
  double Scale = 1.0;
  int32_t FigureSize = 80;
  int32_t LabelSize = 15;
  // The window's size before, kept for the way back.
  int32_t NormalWidth = 0;
  int32_t NormalHeight = 0;
};

// Where the enlarged window goes, from the window's outer rectangle and the
// monitor's left edge and width: twice the width at most, right edge kept
// unless the monitor's left edge comes first. clientHeight and frameHeight
// give the new outer height.
struct EnlargedPlace {
  double Scale = 1.0;
  int32_t Left = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t FigureSize = 80;
  int32_t LabelSize = 15;
};
EnlargedPlace PlanEnlargedWindow(int32_t windowLeft, int32_t windowWidth, int32_t clientHeight,
                                 int32_t frameHeight, int32_t monitorLeft, int32_t monitorWidth);

// The window's texts (UTF-8) by language: the title, the push buttons'
// texts, and the arrows'.
std::string ToolListTitle(int32_t englishMode);
std::string ToolListButtonText(ToolListButton button, int32_t englishMode);
inline constexpr char kForwardArrowText[] = "\t>>\t";
inline constexpr char kBackArrowText[] = "\t<<\t";

// The window's input over its port: the ready tool lives in the session's
// tool list state, the tool in the spindle in its NC state.
class ToolListWindow {
 public:
  ToolListWindow(const ToolListPort& port, CommandDispatcher& dispatcher,
                 const RunCommandPort& runs, TimerTable& timers);
  ~ToolListWindow();
  ToolListWindow(const ToolListWindow&) = delete;
  ToolListWindow& operator=(const ToolListWindow&) = delete;

  // The panel is to be repainted in a mode (ToolListRedraw).
  std::function<void(int32_t mode)> Redraw;
  // A manual tool change: the view is to be painted at once.
  std::function<void()> ToolChanged;
  // Whether the view is being dragged or animated (its wheel burst): the
  // wheel then stays the view's. Empty: never.
  std::function<bool()> ViewBusy;

  void Resize(int32_t width, int32_t height);
  const ToolListLayout& Layout() const { return layout_; }
  const ToolListPort& Port() const { return port_; }
  // What the panel's figures and texts are drawn with besides the
  // definitions.
  ToolPanelFacts PanelFacts() const;
  int32_t ReadyTool() const;
  int32_t MagazineSize() const;
  // The arrow drawn pressed: +1 ">>", -1 "<<", 0 none.
  int32_t PressedArrow() const { return direction_; }
  // A walk of the magazine (a pocket click, "1-st") is going.
  bool Walking() const { return walkLeft_ > 0; }

  // The tool in use is not from the tool table: nothing here applies.
  bool TemporaryTool() const;
  bool RunGoing() const;

  void MouseDown(int32_t x, int32_t y);
  void MouseUp();
  void MouseMove(int32_t x, int32_t y);
  // A wheel turn; true when the window took it.
  bool Wheel(int32_t delta);
  void PressButton(ToolListButton button);
  // The ready box: the ready tool into the spindle. False when refused
  // (a run, a line held at a stop, the same tool, an undefined tool).
  bool ChangeToReadyTool();

  // The enlarged mode toggles (a double click on the caption); false during
  // a run, when nothing changes.
  bool ToggleEnlarged();
  const ToolListEnlargement& Enlargement() const { return enlargement_; }
  ToolListEnlargement& Enlargement() { return enlargement_; }

  // While no run goes: the tool the changer holds prepared is noted.
  void NoteIdle();
  // After a run: the magazine stands at the tool the run prepared, when it
  // prepared one.
  void RunEnded();

 private:
  void SetReady(int32_t tool, bool call);
  void Step(int32_t direction, bool call);
  void StartWalk(int32_t direction, int32_t steps, int32_t intervalMs, bool firstTool);
  void WalkTick();
  void RepeatTick();
  void EndRepeat();
  void Paint(int32_t mode);

  ToolListPort port_;
  CommandDispatcher& dispatcher_;
  const RunCommandPort& runs_;
  TimerTable& timers_;
  ToolListLayout layout_;
  ToolListEnlargement enlargement_;
  // The auto-repeat: its direction and its tick counter.
  int32_t direction_ = 0;
  int32_t ticks_ = 0;
  // The walk: its direction, the steps left, and whether it is "1-st".
  int32_t walkDirection_ = 0;
  int32_t walkLeft_ = 0;
  bool walkFirstTool_ = false;
  // The changer's prepared tool before the run.
  int32_t preparedBefore_ = -1;
};

}  // namespace vestan
