/*
 * Lays out the tool list window and turns its input into changes of the ready tool. Free functions
 * give the pixel layout, the narrowest width that fits, the ring arithmetic for a step, a wheel
 * turn and "1-st", the enlarged placement and the texts. ToolListWindow keeps the layout from
 * Resize and drives two timers: the arrows' auto-repeat and the walk. Every change of the ready
 * tool passes through SetReady, which writes it into the session, may call it into the interpreter
 * and asks Redraw for the magazine. Each tick checks RunGoing again and kills its own timer once a
 * run has started.
 */
#include "shell/core/tool_list_window.h"

#include <algorithm>
#include <cmath>

#include "display/tool_texts.h"
#include "platform/virtual_keys.h"
#include "shell/core/command_dispatcher.h"

namespace vestan {

namespace {

// The auto-repeat: ticks at 10 ms until the fifth, then at 50 ms, a step a
// tick from the sixth on; the counter runs between 200 and 1000.
constexpr int32_t kRepeatFirstMs = 10;
constexpr int32_t kRepeatMs = 50;
constexpr int32_t kRepeatSlowTicks = 5;
// Past 1000 the counter drops back to 200, which is still above kRepeatSlowTicks. Stepping goes
// on, the 50 ms timer is not set again, and a long hold cannot overflow the counter.
constexpr int32_t kRepeatTicksWrap = 1001;
constexpr int32_t kRepeatTicksBack = 200;

// A wheel notch.
constexpr int32_t kWheelNotch = 120;

// What a tool change moves: the tool with its holder, the head's slides
// and the heads.
constexpr std::array<DisplayList, 10> kToolChangeLists = {
    kListTool,        kListHeadCarrier, kListHeadSlideX,  kListHeadSlideY, kListHeadSlideZ,
    kListHeadSlideXY, kListHeadSlideYZ, kListHeadSlideZX, kListHead1,      kListHead2};

}  // namespace

// For 550 x 240: w = 51, and column j starts at 496 - 51 j (496 down to 292). The upper row spans
// y 5-100 and the lower y 140-235. The ready box sits one column left of column 4, at x 241-290,
// centred at y 73-168. "<<" is in column 4 and ">>" in column 3, in the band y 103-138, 4 pixels
// in from each side.
ToolListLayout ComputeToolListLayout(int32_t width, int32_t height) {
  ToolListLayout l;
  const int32_t w = width / 11 + 1;
  l.PocketWidth = w;
  l.TwelfthHeight = height / 12;
  l.Figure = {5, 5, 2 * height / 3 - 5, height - 5};
  const int32_t upperTop = 5, upperBottom = height / 2 - height / 12;
  const int32_t lowerTop = height / 2 + height / 12, lowerBottom = height - 5;
  for (int32_t j = 0; j < 5; ++j) {
    const int32_t left = width - w - 3 - j * w;
    l.ColumnLeft[static_cast<size_t>(j)] = left;
    l.Pockets[static_cast<size_t>(j)] = {left, upperTop, left + w - 2, upperBottom};
    l.Pockets[static_cast<size_t>(10 - j)] = {left, lowerTop, left + w - 2, lowerBottom};
  }
  const int32_t column4 = l.ColumnLeft[4];
  const int32_t boxHeight = upperBottom - upperTop;
  const int32_t boxTop = height / 2 - boxHeight / 2;
  l.Pockets[kReadyPocket] = {column4 - w, boxTop, column4 - 2, boxTop + boxHeight};
  const int32_t arrowTop = upperBottom + 3, arrowBottom = lowerTop - 2;
  l.Back = {column4 + 4, arrowTop, column4 + w - 2 - 4, arrowBottom};
  l.Forward = {l.ColumnLeft[3] + 4, arrowTop, l.ColumnLeft[3] + w - 2 - 4, arrowBottom};
  // The buttons are the arrow's size plus 2 and stand one pixel higher, with "1-st" in column 2
  // and "Change" in column 0.
  const int32_t buttonWidth = l.Forward.Width() + 2, buttonHeight = l.Forward.Height() + 2;
  for (int32_t b = 0; b < 3; ++b) {
    const int32_t left = l.ColumnLeft[static_cast<size_t>(2 - b)] + 3;
    l.Buttons[static_cast<size_t>(b)] = {left, arrowTop - 1, left + buttonWidth,
                                         arrowTop - 1 + buttonHeight};
  }
  return l;
}

int32_t ToolListClientWidth(int32_t minimumWidth, int32_t height) {
  // A few pixels between the last parameter line and the ready box.
  constexpr int32_t kGap = 4;
  // Widths from minimumWidth (at least 1) up to four times it are tried; when none fits, that
  // fourfold width is returned.
  const int32_t widest = std::max(minimumWidth, 1) * 4;
  int32_t width = std::max(minimumWidth, 1);
  for (; width < widest; ++width) {
    const ToolListLayout l = ComputeToolListLayout(width, height);
    const ToolListRect& f = l.Figure;
    const CanvasRect texts =
        ToolParameterArea({f.Left, f.Top, f.Right, f.Bottom}, kToolParameterColumnWidth);
    if (l.Pockets[kReadyPocket].Left >= texts.Right + kGap) break;
  }
  return width;
}

// Values outside the ring wrap too: forward from 25 with 20 tools gives 1, and back from 0 gives
// 20. Direction 0, or a size below 1, changes nothing.
int32_t StepReadyTool(int32_t ready, int32_t size, int32_t direction) {
  if (size < 1) return ready;
  if (direction > 0) return ready >= size ? 1 : ready + 1;
  if (direction < 0) return ready <= 1 ? size : ready - 1;
  return ready;
}

int32_t WheelReadyTool(int32_t ready, int32_t size, int32_t delta) {
  // A turn of no notch (a tilt of the wheel) is no step back.
  if (delta == 0 || size < 1) return ready;
  // Beyond one notch, whole notches count, truncated: 360 gives 3, 200 gives 1, -240 gives -2. Any
  // smaller nonzero turn is one step.
  const int32_t steps = delta > kWheelNotch || delta < -kWheelNotch ? delta / kWheelNotch
                        : delta > 0                                  ? 1
                                                                     : -1;
  // In 64 bits: a ready tool from a table or a T word may be any number.
  const int64_t next = static_cast<int64_t>(ready) + steps;
  // Ready 18 of 20 turned 4 notches gives 22, which lands on 1, not 2.
  if (next > size) return 1;
  if (next < 1) return size;
  return static_cast<int32_t>(next);
}

int32_t FirstToolDirection(int32_t ready, int32_t size) {
  if (ready < 2) return 0;
  // The way is forward when the tools left to the end are fewer than ready. For 15 of 20, 5 < 15,
  // so forward; 8 of 20 goes back; a tie (10 of 20) also goes back.
  return size - ready < ready ? 1 : -1;
}

EnlargedPlace PlanEnlargedWindow(int32_t windowLeft, int32_t windowWidth, int32_t clientHeight,
                                 int32_t frameHeight, int32_t monitorLeft, int32_t monitorWidth) {
  EnlargedPlace p;
  if (windowWidth <= 0) return p;
  // The scale is capped at 2. A 600-pixel window at left 100 on a 1920-pixel monitor at 0 gets 2,
  // not 3.2, and width 1200. Keeping its right edge at 700 would put its left at -500, so the left
  // becomes 0. The sizes 80 and 15 become 160 and 30.
  p.Scale = static_cast<double>(monitorWidth) / windowWidth;
  p.Width = monitorWidth;
  if (p.Scale > 2.0) {
    p.Scale = 2.0;
    p.Width = 2 * windowWidth;
  }
  p.Left = std::max(monitorLeft, windowLeft + windowWidth - p.Width);
  p.Height = static_cast<int32_t>(clientHeight * p.Scale + frameHeight + 0.5);
  p.FigureSize = static_cast<int32_t>(80 * p.Scale + 0.5);
  p.LabelSize = static_cast<int32_t>(15 * p.Scale + 0.5);
  return p;
}

std::string ToolListTitle(int32_t englishMode) {
  return englishMode != 0 ? "Tool Dialog" : "工具表示";
}

std::string ToolListButtonText(ToolListButton button, int32_t englishMode) {
  const bool en = englishMode != 0;
  switch (button) {
    case kFirstToolButton:
      return en ? "1-st" : "先頭";
    case kEditorButton:
      return en ? "Editor" : "編集";
    case kChangeButton:
      return en ? "Change" : "変更";
  }
  return {};
}

ToolListWindow::ToolListWindow(const ToolListPort& port, CommandDispatcher& dispatcher,
                               const RunCommandPort& runs, TimerTable& timers)
    : port_(port), dispatcher_(dispatcher), runs_(runs), timers_(timers) {}

// The timers' callbacks hold this window, so both are killed before it goes.
ToolListWindow::~ToolListWindow() {
  timers_.Kill(kToolListRepeatTimer);
  timers_.Kill(kToolListWalkTimer);
}

void ToolListWindow::Resize(int32_t width, int32_t height) {
  layout_ = ComputeToolListLayout(width, height);
}

ToolPanelFacts ToolListWindow::PanelFacts() const {
  return {port_.ToolList.ViewMode, port_.Plugins.ToolFromPlugin, port_.Window.App.EnglishMode,
          port_.Window.Modules.Comment != nullptr, port_.Window.CommandLine.batchMode.load() != 0};
}

int32_t ToolListWindow::ReadyTool() const { return port_.ToolList.ReadyTool; }

int32_t ToolListWindow::MagazineSize() const {
  return std::max(1, port_.Window.Defs.Tools.MaxMagazineNumber);
}

bool ToolListWindow::TemporaryTool() const { return port_.Plugins.ToolFromPlugin != 0; }

bool ToolListWindow::RunGoing() const {
  // Both are read afresh on each call, so ticks and input see a run that began meanwhile.
  return runs_.RunBusy() || port_.Window.Control.CuttingMode.load() != kCuttingIdle;
}

void ToolListWindow::Paint(int32_t mode) {
  if (Redraw) Redraw(mode);
}

void ToolListWindow::SetReady(int32_t tool, bool call) {
  port_.ToolList.ReadyTool = tool;
  // The interpreter's called tool follows the magazine.
  if (call) port_.Steps.CallNextTool(tool);
  Paint(kRedrawMagazine);
}

void ToolListWindow::Step(int32_t direction, bool call) {
  SetReady(StepReadyTool(ReadyTool(), MagazineSize(), direction), call);
}

void ToolListWindow::MouseDown(int32_t x, int32_t y) {
  // A temporary tool or a run refuses every click, including the figure's.
  if (TemporaryTool() || RunGoing()) return;
  const ToolListLayout& l = layout_;
  if (l.Figure.Inside(x, y)) {
    port_.ToolList.ViewMode = (port_.ToolList.ViewMode + 1) % 3;
    Paint(kRedrawFigure);
    return;
  }
  // This is tested before the walk, so the ready box changes the tool even while a walk goes.
  if (l.Pockets[kReadyPocket].Inside(x, y)) {
    ChangeToReadyTool();
    return;
  }
  // A walk still going takes no other click.
  if (Walking()) return;
  const ToolListRect& upper = l.Pockets[0];
  const ToolListRect& lower = l.Pockets[10];
  // The column under the cursor counted from the left: 1 (column 4) to 5.
  const auto columnFromLeft = [&](int32_t firstPocket, int32_t stride) {
    for (int32_t j = 0; j < 5; ++j) {
      const ToolListRect& pocket = l.Pockets[static_cast<size_t>(firstPocket + stride * j)];
      // Strict bounds: the gap between pockets hits nothing. The count is the number of steps to
      // the pocket clicked: the upper row gives 5 at pocket 0 down to 1 at pocket 4, and the lower
      // row 5 at pocket 10 down to 1 at pocket 6.
      if (x > pocket.Left && x < pocket.Right) return 5 - j;
    }
    return 0;
  };
  // Above the upper row's bottom a click walks back; the band down to the lower row's top holds
  // the arrows; below it a click walks forward.
  if (y < upper.Bottom) {
    if (const int32_t k = columnFromLeft(0, 1); k > 0) StartWalk(-1, k, kPocketWalkMs, false);
    return;
  }
  if (y <= lower.Top) {
    const int32_t direction = l.Forward.Inside(x, y) ? 1 : l.Back.Inside(x, y) ? -1 : 0;
    if (direction == 0) return;
    direction_ = direction;
    ticks_ = 0;
    Step(direction, true);
    timers_.Set(kToolListRepeatTimer, kRepeatFirstMs, [this] { RepeatTick(); });
    return;
  }
  if (const int32_t k = columnFromLeft(10, -1); k > 0) StartWalk(1, k, kPocketWalkMs, false);
}

void ToolListWindow::StartWalk(int32_t direction, int32_t steps, int32_t intervalMs,
                               bool firstTool) {
  // The first step at once, each further one a pause later: the window
  // stays alive meanwhile.
  walkDirection_ = direction;
  walkLeft_ = steps;
  walkFirstTool_ = firstTool;
  WalkTick();
  if (walkLeft_ > 0) timers_.Set(kToolListWalkTimer, intervalMs, [this] { WalkTick(); });
}

void ToolListWindow::WalkTick() {
  // A run that started meanwhile reads the NC state: the walk ends here.
  if (walkLeft_ <= 0 || RunGoing()) {
    walkLeft_ = 0;
    timers_.Kill(kToolListWalkTimer);
    return;
  }
  // A pocket walk calls each tool it passes. "1-st" calls only its last tool, below, and none if a
  // run cut the walk short.
  Step(walkDirection_, !walkFirstTool_);
  --walkLeft_;
  if (walkLeft_ > 0) return;
  timers_.Kill(kToolListWalkTimer);
  if (walkFirstTool_) port_.Steps.CallNextTool(ReadyTool());
}

void ToolListWindow::RepeatTick() {
  if (direction_ == 0 || RunGoing()) {
    timers_.Kill(kToolListRepeatTimer);
    direction_ = 0;
    ticks_ = 0;
    return;
  }
  // Ticks 0-4 come at 10 ms and only count; tick 5 re-sets the timer to 50 ms; from tick 6 each
  // tick steps. A short click therefore stays one step.
  if (ticks_ == kRepeatSlowTicks) {
    timers_.Set(kToolListRepeatTimer, kRepeatMs, [this] { RepeatTick(); });
  } else if (ticks_ > kRepeatSlowTicks) {
    Step(direction_, true);
  }
  if (++ticks_ >= kRepeatTicksWrap) ticks_ = kRepeatTicksBack;
}

void ToolListWindow::EndRepeat() {
  timers_.Kill(kToolListRepeatTimer);
  direction_ = 0;
  ticks_ = 0;
  Paint(kRedrawMagazine);
}

void ToolListWindow::MouseUp() {
  if (direction_ != 0) EndRepeat();
}

void ToolListWindow::MouseMove(int32_t x, int32_t y) {
  if (direction_ == 0 || TemporaryTool() || RunGoing()) return;
  const ToolListRect& pressed = direction_ > 0 ? layout_.Forward : layout_.Back;
  // Touches includes the border, so the repeat ends only once the cursor is entirely off the
  // arrow.
  if (!pressed.Touches(x, y)) EndRepeat();
}

bool ToolListWindow::Wheel(int32_t delta) {
  // Returning false leaves the wheel to the view.
  if (TemporaryTool() || RunGoing() || (ViewBusy && ViewBusy())) return false;
  SetReady(WheelReadyTool(ReadyTool(), MagazineSize(), delta), true);
  return true;
}

void ToolListWindow::PressButton(ToolListButton button) {
  if (TemporaryTool()) return;
  switch (button) {
    case kFirstToolButton: {
      if (RunGoing() || Walking()) return;
      const int32_t ready = ReadyTool();
      const int32_t direction = FirstToolDirection(ready, MagazineSize());
      if (direction == 0) return;
      // A ready tool beyond the ring comes round to 1 in one step.
      const int32_t size = MagazineSize();
      // Back takes ready - 1 steps. Forward, ready 15 of 20 takes 6 steps (16 to 20, then 1), and
      // a ready tool at or past the end takes 1.
      const int32_t steps = direction < 0 ? ready - 1 : ready >= size ? 1 : size - ready + 1;
      StartWalk(direction, steps, kFirstToolWalkMs, true);
      return;
    }
    case kEditorButton:
      // The arbor table first when there is one, then the tool table.
      dispatcher_.EditorKey(vk::F(2), false);
      return;
    case kChangeButton:
      // Refused by the dispatcher while a run goes; the panel follows.
      if (dispatcher_.Execute(CommandId::kLoadToolTable, 0) == 1) Paint(kRedrawBoth);
      return;
  }
}

bool ToolListWindow::ChangeToReadyTool() {
  if (TemporaryTool() || RunGoing() || port_.Window.Control.LinePendingAtStop.load() != 0)
    return false;
  const int32_t ready = ReadyTool();
  const ToolTable& tools = port_.Window.Defs.Tools;
  // The change is also refused for the tool already in the spindle, or for one outside the table
  // or not defined in it.
  if (ready == port_.Steps.SpindleTool()) return false;
  if (!tools.InRange(ready) || tools.Records[static_cast<size_t>(ready)].Defined != 1) return false;
  port_.Steps.ChangeTool(ready);
  // The sound waits until it has played, so the repaint and rebuilds follow it.
  if (port_.Window.Defs.Settings.SoundOn != 0)
    port_.Window.Shell.PlaySound("toolchg.wav", SoundWait::kUntilPlayed);
  // The magazine too: its "Used" pocket moved.
  Paint(kRedrawBoth);
  port_.Display.RequestRebuild(kToolChangeLists);
  port_.PositionChanged();
  if (ToolChanged) ToolChanged();
  return true;
}

bool ToolListWindow::ToggleEnlarged() {
  if (RunGoing()) return false;
  // Leaving restores scale 1 and the sizes 80 and 15; entering only sets the flag.
  enlargement_.Enlarged = enlargement_.Enlarged != 0 ? 0 : 1;
  if (enlargement_.Enlarged == 0) {
    enlargement_.Scale = 1.0;
    enlargement_.FigureSize = 80;
    enlargement_.LabelSize = 15;
  }
  return true;
}

void ToolListWindow::NoteIdle() { preparedBefore_ = port_.Changer->Preselected; }

void ToolListWindow::RunEnded() {
  // The changer holds the tool the run prepared last; a run that prepared
  // none leaves the magazine where the user turned it.
  const int32_t prepared = port_.Changer->Preselected;
  // With 7 prepared before, a run ending at 12 moves the ready tool to 12; one still at 7, or
  // below 1, leaves it. preparedBefore_ starts at -1, so without NoteIdle any prepared tool is
  // taken.
  if (prepared >= 1 && prepared != preparedBefore_) port_.ToolList.ReadyTool = prepared;
  preparedBefore_ = prepared;
  Paint(kRedrawBoth);
}

}  // namespace vestan
