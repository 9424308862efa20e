// The tool list window without a window: its layout, the turning of the
// magazine by arrows (with the repeat on the program's timers), wheel,
// pocket clicks and "1-st", and the manual tool change at the ready box.
#include "shell/core/tool_list_window.h"

#include <gtest/gtest.h>

#include "nc/nc_modal_operations.h"
#include "platform/clock.h"
#include "shell/core/command_dispatcher.h"
#include "simulation/session.h"
#include "simulation/session_runs.h"

namespace vestan {
namespace {

TEST(ToolListLayout, FollowsTheClientSize) {
  // 550 x 141: pockets 51 wide, rows 5..59 and 81..136, columns from the
  // right at 496, 445, 394, 343, 292, the ready box left of them centred on
  // 70, the arrows between the rows.
  const ToolListLayout l = ComputeToolListLayout(550, 141);
  EXPECT_EQ(l.PocketWidth, 51);
  EXPECT_EQ(l.TwelfthHeight, 11);
  EXPECT_EQ(l.Figure, (ToolListRect{5, 5, 89, 136}));
  EXPECT_EQ(l.Pockets[0], (ToolListRect{496, 5, 545, 59}));
  EXPECT_EQ(l.Pockets[4], (ToolListRect{292, 5, 341, 59}));
  EXPECT_EQ(l.Pockets[6], (ToolListRect{292, 81, 341, 136}));
  EXPECT_EQ(l.Pockets[10], (ToolListRect{496, 81, 545, 136}));
  EXPECT_EQ(l.Pockets[5], (ToolListRect{241, 43, 290, 97}));
  EXPECT_EQ(l.Back, (ToolListRect{296, 62, 337, 79}));
  EXPECT_EQ(l.Forward, (ToolListRect{347, 62, 388, 79}));
  EXPECT_EQ(l.Buttons[kFirstToolButton], (ToolListRect{397, 61, 440, 80}));
  EXPECT_EQ(l.Buttons[kChangeButton], (ToolListRect{499, 61, 542, 80}));
}

// The width the window takes at height 150: the parameter lines beside the
// figure end at 251 (the figure to 95, 150 more from 101), so the ready box
// (W - 6w - 3, w = W/11 + 1) starts 4 pixels after them from 570 on (at
// 569 it starts at 254); a window wide enough stays so.
TEST(ToolListLayout, WidensForTheParameterLines) {
  struct Case {
    int32_t Minimum, Width;
  };
  for (const Case& c : {Case{550, 570}, Case{569, 570}, Case{570, 570}, Case{600, 600}}) {
    const int32_t width = ToolListClientWidth(c.Minimum, 150);
    EXPECT_EQ(width, c.Width) << c.Minimum;
    EXPECT_GE(ComputeToolListLayout(width, 150).Pockets[kReadyPocket].Left, 255) << c.Minimum;
  }
  EXPECT_EQ(ComputeToolListLayout(569, 150).Pockets[kReadyPocket].Left, 254);
}

TEST(ToolListStepping, WrapsOnTheRing) {
  struct Case {
    const char* What;
    int32_t Got, Want;
  };
  const Case cases[] = {
      {"forward at the end", StepReadyTool(11, 11, 1), 1},
      {"back at 1", StepReadyTool(1, 11, -1), 11},
      {"forward", StepReadyTool(4, 11, 1), 5},
      {"wheel 360 at 10 of 11 lands on 1, not 2", WheelReadyTool(10, 11, 360), 1},
      {"wheel -360 at 2 lands on 11", WheelReadyTool(2, 11, -360), 11},
      {"wheel 240 at 3", WheelReadyTool(3, 11, 240), 5},
      {"wheel 120 is one notch", WheelReadyTool(3, 11, 120), 4},
      {"a small turn is one step", WheelReadyTool(3, 11, 30), 4},
      {"a ready tool at the end of the numbers wraps", WheelReadyTool(INT32_MAX, 11, 120), 1},
      {"a small turn back", WheelReadyTool(3, 11, -30), 2},
      {"no turn, no step", WheelReadyTool(3, 11, 0), 3},
      {"1-st at 9 of 11 goes forward", FirstToolDirection(9, 11), 1},
      {"1-st at 5 of 11 goes back", FirstToolDirection(5, 11), -1},
      {"1-st at 6 of 11 goes forward", FirstToolDirection(6, 11), 1},
      {"1-st at 1 stays", FirstToolDirection(1, 11), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;
}

TEST(ToolListEnlargement, NeverMoreThanTwiceTheWidth) {
  // 400 wide at x 600 on a 1280 monitor: twice, right edge kept.
  EnlargedPlace p = PlanEnlargedWindow(600, 400, 100, 30, 0, 1280);
  EXPECT_DOUBLE_EQ(p.Scale, 2.0);
  EXPECT_EQ(p.Width, 800);
  EXPECT_EQ(p.Left, 200);
  EXPECT_EQ(p.Height, 230);
  EXPECT_EQ(p.FigureSize, 160);
  EXPECT_EQ(p.LabelSize, 30);
  // A 600 monitor: its width, from its left edge.
  p = PlanEnlargedWindow(100, 400, 100, 30, 0, 600);
  EXPECT_DOUBLE_EQ(p.Scale, 1.5);
  EXPECT_EQ(p.Width, 600);
  EXPECT_EQ(p.Left, 0);
  EXPECT_EQ(p.Height, 180);
  EXPECT_EQ(p.FigureSize, 120);
  EXPECT_EQ(p.LabelSize, 23);
}

struct FakeRuns : RunCommandPort {
  bool Busy = false;
  void RunCommand(int32_t) override {}
  bool RunBusy() const override { return Busy; }
};

// The shipped tool table (tools 1 to 12) behind a 550 x 141 window, the
// program's timers on a clock moved by hand.
struct ToolListFixture : testing::FolderSession {
  ManualClock Clock;
  TimerTable Timers{Clock};
  FakeRuns Runs;
  ShellState Shell;
  std::unique_ptr<HeadlessDialogs> Dialogs;
  std::unique_ptr<CommandDispatcher> D;
  std::unique_ptr<ToolListWindow> W;
  std::vector<int32_t> Redraws;

  ToolListFixture() {
    testing::ReadShippedDefinitions(S, Folder.Path());
    Dialogs = std::make_unique<HeadlessDialogs>(S.CommandLine);
    D = std::make_unique<CommandDispatcher>(Ports.Commands, Ports.Documents, Shell, *Dialogs);
    D->SetRunPort(&Runs);
    W = std::make_unique<ToolListWindow>(Ports.ToolList, *D, Runs, Timers);
    W->Resize(550, 141);
    W->Redraw = [this](int32_t mode) { Redraws.push_back(mode); };
  }
  // Time passes in 10 ms steps, the timers ticking as the loop ticks them.
  void Wait(int32_t ms) {
    for (int32_t t = 0; t < ms; t += 10) {
      Clock.Advance(10);
      Timers.RunDue();
    }
  }
  static std::pair<int32_t, int32_t> Middle(const ToolListRect& r) {
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void Click(const ToolListRect& r) {
    const auto [x, y] = Middle(r);
    W->MouseDown(x, y);
    W->MouseUp();
  }
  int32_t Ready() const { return S.ToolList.ReadyTool; }
  int32_t Called() const { return S.Records.Nc().Modal.Tools.NextToolNumber; }
};

TEST(ToolListWindow, ArrowRepeatsOnTheProgramsTimer) {
  ToolListFixture f;
  ASSERT_EQ(f.W->MagazineSize(), 12);
  ASSERT_EQ(f.Ready(), 1);
  const auto [x, y] = ToolListFixture::Middle(f.W->Layout().Forward);

  // Pressed and released within 50 ms: exactly one step.
  f.W->MouseDown(x, y);
  EXPECT_EQ(f.W->PressedArrow(), 1);
  EXPECT_TRUE(f.Timers.IsSet(kToolListRepeatTimer));
  f.Wait(40);
  f.W->MouseUp();
  EXPECT_EQ(f.Ready(), 2);
  EXPECT_EQ(f.Called(), 2);
  EXPECT_EQ(f.W->PressedArrow(), 0);
  EXPECT_FALSE(f.Timers.IsSet(kToolListRepeatTimer));
  f.Wait(500);
  EXPECT_EQ(f.Ready(), 2);

  // Held: five 10 ms ticks, the sixth restarts at 50 ms, then a step each.
  f.W->MouseDown(x, y);
  f.Wait(60);
  EXPECT_EQ(f.Timers.IntervalMs(kToolListRepeatTimer), 50);
  EXPECT_EQ(f.Ready(), 3);
  f.Wait(50);
  EXPECT_EQ(f.Ready(), 4);
  f.Wait(100);
  EXPECT_EQ(f.Ready(), 6);
  // Sliding off the button ends it, raised again.
  f.W->MouseMove(x, f.W->Layout().Pockets[0].Top);
  EXPECT_EQ(f.W->PressedArrow(), 0);
  EXPECT_FALSE(f.Timers.IsSet(kToolListRepeatTimer));
  f.Wait(200);
  EXPECT_EQ(f.Ready(), 6);

  // "<<" from 1 goes round to the magazine's end.
  f.S.ToolList.ReadyTool = 1;
  f.Click(f.W->Layout().Back);
  EXPECT_EQ(f.Ready(), 12);
}

TEST(ToolListWindow, PocketClicksAndFirstWalkOnTimers) {
  ToolListFixture f;
  const ToolListLayout& l = f.W->Layout();
  f.S.ToolList.ReadyTool = 9;
  // The upper row's rightmost pocket holds ready - 5: five steps back, the
  // first at once, then one each 100 ms.
  f.Click(l.Pockets[0]);
  EXPECT_EQ(f.Ready(), 8);
  EXPECT_TRUE(f.W->Walking());
  // A click while walking is not taken.
  f.Click(l.Pockets[10]);
  f.Wait(100);
  EXPECT_EQ(f.Ready(), 7);
  f.Wait(300);
  EXPECT_EQ(f.Ready(), 4);
  EXPECT_FALSE(f.W->Walking());
  EXPECT_EQ(f.Called(), 4);
  // The lower row's leftmost pocket holds ready + 1.
  f.Click(l.Pockets[6]);
  EXPECT_EQ(f.Ready(), 5);
  f.Wait(200);
  EXPECT_EQ(f.Ready(), 5);
  // Between the pockets nothing happens.
  f.W->MouseDown(l.Pockets[1].Right + 1, l.Pockets[1].Top + 3);
  EXPECT_FALSE(f.W->Walking());

  // "1-st" the shorter way, the called tool set only at its end.
  struct Case {
    int32_t From;
    std::vector<int32_t> Seen;
  };
  const Case cases[] = {{9, {10, 11, 12, 1}}, {5, {4, 3, 2, 1}}, {1, {}}, {40, {1}}};
  for (const Case& c : cases) {
    f.S.ToolList.ReadyTool = c.From;
    f.S.Records.Nc().Modal.Tools.NextToolNumber = -1;
    std::vector<int32_t> seen;
    f.W->Redraw = [&](int32_t) { seen.push_back(f.Ready()); };
    f.W->PressButton(kFirstToolButton);
    for (size_t i = 1; i < c.Seen.size(); ++i) {
      EXPECT_EQ(f.Called(), -1) << c.From;
      f.Wait(50);
    }
    EXPECT_EQ(seen, c.Seen) << c.From;
    EXPECT_EQ(f.Ready(), c.Seen.empty() ? c.From : 1);
    EXPECT_EQ(f.Called(), c.Seen.empty() ? -1 : 1) << c.From;
    EXPECT_FALSE(f.W->Walking());
  }
}

TEST(ToolListWindow, WheelAndFigureClicks) {
  ToolListFixture f;
  f.S.ToolList.ReadyTool = 10;
  EXPECT_TRUE(f.W->Wheel(360));
  EXPECT_EQ(f.Ready(), 1);
  EXPECT_EQ(f.Called(), 1);
  bool viewBusy = true;
  f.W->ViewBusy = [&] { return viewBusy; };
  EXPECT_FALSE(f.W->Wheel(120));
  EXPECT_EQ(f.Ready(), 1);
  viewBusy = false;
  EXPECT_TRUE(f.W->Wheel(-120));
  EXPECT_EQ(f.Ready(), 12);

  std::vector<int32_t> modes;
  for (int i = 0; i < 4; ++i) {
    f.Click(f.W->Layout().Figure);
    modes.push_back(f.S.ToolList.ViewMode);
  }
  EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_EQ(f.Redraws.back(), kRedrawFigure);
}

TEST(ToolListWindow, InputIsRefusedDuringARunAndForATemporaryTool) {
  for (int which = 0; which < 2; ++which) {
    ToolListFixture f;
    if (which == 0) f.Runs.Busy = true;
    else f.S.Plugins.ToolFromPlugin = 1;
    f.S.ToolList.ReadyTool = 3;
    const ToolListLayout& l = f.W->Layout();
    f.Click(l.Forward);
    f.Click(l.Pockets[0]);
    f.Click(l.Figure);
    f.Click(l.Pockets[kReadyPocket]);
    EXPECT_FALSE(f.W->Wheel(120));
    EXPECT_EQ(f.W->ToggleEnlarged(), which == 1);
    f.W->PressButton(kFirstToolButton);
    f.Wait(500);
    EXPECT_EQ(f.Ready(), 3) << which;
    EXPECT_EQ(f.S.ToolList.ViewMode, 0) << which;
    EXPECT_EQ(ToolInSpindle(f.S.Records.Nc()), 1) << which;
    EXPECT_TRUE(f.Redraws.empty()) << which;
  }
  // A run started while the magazine turns stops the turning: the run
  // reads the called tool.
  for (bool arrow : {true, false}) {
    ToolListFixture f;
    f.S.ToolList.ReadyTool = 3;
    const ToolListLayout& l = f.W->Layout();
    const auto [x, y] = ToolListFixture::Middle(arrow ? l.Forward : l.Pockets[10]);
    f.W->MouseDown(x, y);
    f.Runs.Busy = true;
    f.Wait(500);
    EXPECT_EQ(f.Ready(), 4) << arrow;
    EXPECT_FALSE(f.Timers.IsSet(kToolListRepeatTimer));
    EXPECT_FALSE(f.Timers.IsSet(kToolListWalkTimer));
  }
}

TEST(ToolListWindow, EditorChangeAndTheRunsEnd) {
  ToolListFixture f;
  // "Editor": the tool table in the editor program.
  f.W->PressButton(kEditorButton);
  const std::vector<std::string> started = f.Host.Texts(RecordingHost::Call::kStartProgram);
  ASSERT_FALSE(started.empty());
  EXPECT_NE(started.back().find(f.S.Defs.Paths.ToolTable), std::string::npos);
  // "Change": another tool table read, the magazine at its start tool.
  f.S.ToolList.ReadyTool = 7;
  f.S.Defs.Paths.ToolTable = f.Folder.Write("two.ttl", "I 2\nMAGAZINE 2 BALL 6,12\nLENGTH 50\n");
  f.Shell.PathPreset = 1;
  f.W->PressButton(kChangeButton);
  EXPECT_EQ(f.W->MagazineSize(), 11);
  EXPECT_EQ(f.Ready(), 2);
  EXPECT_EQ(ToolInSpindle(f.S.Records.Nc()), 2);
  EXPECT_EQ(f.Redraws.back(), kRedrawBoth);
  // After a run the magazine stands at the tool the run prepared last; a
  // run that prepared none leaves it where it was turned.
  f.W->NoteIdle();
  f.S.Records.Changer().Preselected = 9;
  f.W->RunEnded();
  EXPECT_EQ(f.Ready(), 9);
  f.S.ToolList.ReadyTool = 4;
  f.W->NoteIdle();
  f.W->RunEnded();
  EXPECT_EQ(f.Ready(), 4);
}

TEST(ToolListWindow, ReadyBoxChangesTheToolInTheSpindle) {
  ToolListFixture f;
  f.S.Defs.Settings.SoundOn = 1;
  const ToolListRect box = f.W->Layout().Pockets[kReadyPocket];
  int changed = 0;
  f.W->ToolChanged = [&] { ++changed; };
  const auto sounds = [&] { return f.Host.Texts(RecordingHost::Call::kSound).size(); };
  const size_t soundsBefore = sounds();

  // The ready tool in the spindle already, a tool the table does not
  // define, a line held at a stop, a run: nothing changes, no sound.
  f.Click(box);
  f.S.ToolList.ReadyTool = 150;
  f.Click(box);
  f.S.ToolList.ReadyTool = 8;
  f.S.Control.LinePendingAtStop.store(1);
  f.Click(box);
  f.S.Control.LinePendingAtStop.store(0);
  f.Runs.Busy = true;
  EXPECT_FALSE(f.W->ChangeToReadyTool());
  f.Runs.Busy = false;
  EXPECT_EQ(ToolInSpindle(f.S.Records.Nc()), 1);
  EXPECT_EQ(sounds(), soundsBefore);
  EXPECT_EQ(changed, 0);

  // Tool 8, the T-slot cutter, goes in: set up as the cutting tool, with
  // its sound, the tool's and the head's lists to rebuild.
  const uint64_t toolListBefore = f.S.Display.Changes[kListTool].load();
  f.Click(box);
  EXPECT_EQ(ToolInSpindle(f.S.Records.Nc()), 8);
  EXPECT_EQ(f.S.Records.Tool().Tool.Kind, kToolTThrow);
  EXPECT_EQ(f.S.Records.Tool().Tool.Diameter, 20.0f);
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(sounds(), soundsBefore + 1);
  EXPECT_EQ(f.Host.Texts(RecordingHost::Call::kSound).back(), "toolchg.wav");
  EXPECT_GT(f.S.Display.Changes[kListTool].load(), toolListBefore);
  EXPECT_EQ(f.Redraws.back(), kRedrawBoth);
}

}  // namespace
}  // namespace vestan
