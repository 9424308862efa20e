// The panes over a session on the shipped definitions: what a click on each
// pane does, the coordinate cycle and the block display, the jog with its
// timer on a clock moved by hand (and refused during a run), the stroke
// check of a jog, and the board's numbers from the frame it is given.
#include "shell/core/status_panes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/block_blink.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_modules.h"
#include "simulation/session_runs.h"
#include "support/session_records.h"

namespace vestan {
namespace {

using enum PaneKind;

TEST(PaneClicks, EachPaneDoesItsAction) {
  struct Case {
    PaneKey Key;
    PaneClickFacts Facts;
    PaneAction Action;
  };
  using K = PaneActionKind;
  const auto command = [](CommandId id) { return PaneAction{K::kCommand, id}; };
  const PaneClickFacts idle{0, 0};
  const PaneClickFacts running{1, 0};
  const PaneClickFacts single{0, 3};
  const Case cases[] = {
      {{kNcText}, idle, command(CommandId::kOpenInEditor)},
      {{kNcLabel}, idle, command(CommandId::kOpenInEditor)},
      {{kControllerName}, idle, {K::kEditController}},
      {{kCoordinateMode}, idle, command(CommandId::kControlPoint)},
      {{kCoordinateMode}, running, {}},
      {{kAxisLabel, 1}, running, {K::kCoordinateCycle}},
      {{kPosition, 4}, idle, {K::kCoordinateCycle}},
      {{kJogPlus, 0}, idle, {K::kJog, CommandId::kNone, 0, 1}},
      {{kJogMinus, 4}, idle, {K::kJog, CommandId::kNone, 4, -1}},
      {{kJogPlus, 2}, running, {}},
      {{kWorkLabel}, idle, command(CommandId::kTwoPointStock)},
      {{kPitchValue}, idle, command(CommandId::kPitch)},
      {{kDCode}, idle, command(CommandId::kRadiusOffsets)},
      {{kHValue}, idle, command(CommandId::kLengthOffsets)},
      {{kWorkpiece}, idle, command(CommandId::kWorkCoordinates)},
      {{kStopMode, 0}, idle, command(CommandId::kStopAtM01)},
      {{kStopMode, 1}, idle, command(CommandId::kSingleBlock)},
      {{kStopMode, 1}, single, command(CommandId::kNonStop)},
      {{kStopMode, 2}, single, command(CommandId::kStopAtPosition)},
      {{kStopMode, 3}, single, command(CommandId::kNonStop)},
      {{kStop}, running, {K::kStop}},
      {{kEscape}, running, {K::kEscape}},
      {{kGet}, idle, {K::kSyncGet}},
      {{kPut}, idle, {K::kSyncPut}},
      {{kCount}, idle, {K::kBlockDisplayToggle}},
      {{kPoint, 2}, idle, {K::kBlockDisplayToggle}},
      {{kPointLabel, 2}, idle, {K::kPickAxisLock, CommandId::kNone, 2}},
      {{kPointLabel, 3}, idle, {}},
      {{kMeasureMessage, 1}, idle, {}},
      {{kMinMax, 3}, idle, {}},
      {{kResult, 7}, idle, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaneClickAction(c.Key, c.Facts), c.Action)
        << static_cast<int>(c.Key.Kind) << "/" << c.Key.Index << " run " << c.Facts.RunActive;
  }
  // Every key of the board names a pane of it.
  PaneBoard board;
  for (const PaneKey& key : PaneBoard::Keys()) EXPECT_NE(board.Find(key), nullptr);
  EXPECT_EQ(board.Find({kPosition, 5}), nullptr);
}

// The shipped definitions over a recording host; the run control and the
// panes over a queue on a clock moved by hand.
struct PaneFixture : testing::FolderSession {
  ManualClock Clock;
  MainThreadQueue Queue{Clock};
  WorkerThread Thread{Queue};
  ShellState Shell;
  CuttingRunControl Runs{Ports.CuttingRun, Shell, Queue, Thread};
  StatusPanes Panes{Ports.StatusPanes, Shell, Runs, Queue};

  PaneFixture() {
    testing::ReadShippedDefinitions(S, Folder.Path());
    S.App.EnglishMode = 1;
    testing::UpdatePositionOf(S);
  }
  ~PaneFixture() { Runs.KillTimers(); }
  PaneBoard Board() { return Panes.Board(*MakeViewFrame(S), nullptr, 0); }
  double X() const { return S.Records.Nc().Position.ProgramPosition[0]; }
  // The timers' ticks of ms milliseconds.
  void Tick(int32_t ms) {
    for (int32_t i = 0; i < ms; ++i) {
      Clock.Advance(1);
      Queue.RunOnce();
    }
  }
};

TEST(StatusPanes, CoordinateCycleAndBlockDisplayChangeTheLabels) {
  PaneFixture f;
  const auto labels = [&f] {
    const PaneBoard b = f.Board();
    return b.CoordinateMode.Text + b.AxisLabels[0].Text + b.MinMaxLabels[0].Text +
           b.PointLabels[0].Text;
  };
  EXPECT_EQ(labels(), "\tControl Point\tX\tMaxXm\tXm");
  f.Panes.Press({kPosition, 0});
  f.Panes.Release();
  EXPECT_EQ(labels(), "\tMachine(Ctrl-Pt)\tXm\tMaxXm\tXm");
  f.Panes.Press({kAxisLabel, 2});
  EXPECT_EQ(f.Board().AxisLabels[2].Look, PaneLook::kFlat) << "held down";
  f.Panes.Release();
  EXPECT_EQ(labels(), "\tMachine(Tool-Pt)\tXmt\tMaxXm\tXm");
  EXPECT_EQ(f.Board().AxisLabels[2].Look, PaneLook::kRaised);
  f.Panes.Press({kPosition, 1});
  f.Panes.Press({kCount});
  EXPECT_EQ(labels(), "\tControl Point\tX\tMaxXw\tXw");
  // The shipped controller names no rotary axis: their panes are not shown.
  const PaneBoard board = f.Board();
  EXPECT_TRUE(board.Positions[2].Shown);
  EXPECT_FALSE(board.Positions[3].Shown || board.JogPlus[4].Shown || board.AxisLabels[3].Shown);
}

// The min/max cells from the workpiece: "undefined" without one, its box
// in machine coordinates, then in work coordinates (G54 at -50, -50, 110).
TEST(StatusPanes, MinMaxCellsFromTheWorkpiece) {
  PaneFixture f;
  EXPECT_EQ(f.Board().MinMax[0].Text, "\tundefined");
  testing::MakeBoxStock(f.S, {-50, -40, 80, 50, 40, 110}, 1.0);
  PaneBoard b = f.Board();
  EXPECT_EQ(b.MinMax[0].Text, "\t\t   50.000");
  EXPECT_EQ(b.MinMax[4].Text, "\t\t  -40.000");
  f.Panes.Press({kCountLabel});
  b = f.Board();
  EXPECT_EQ(b.MinMax[0].Text, "\t\t  100.000");
  EXPECT_EQ(b.MinMax[5].Text, "\t\t  -30.000");
}

TEST(StatusPanes, JogStepsOneUnitAndGrowsWhileHeld) {
  PaneFixture f;
  const double x0 = f.X();
  const double machineX0 = f.S.Records.Nc().Position.MachinePosition[0];
  f.S.Records.Nc().Modal.MotionMode = kMotionLinear;
  f.Panes.Press({kJogPlus, 0});
  EXPECT_DOUBLE_EQ(f.X(), x0 + 0.001);
  EXPECT_DOUBLE_EQ(f.S.Records.Nc().Position.MachinePosition[0], machineX0 + 0.001)
      << "machine follows";
  EXPECT_EQ(f.S.Records.Nc().Modal.MotionMode, kMotionRapid);
  EXPECT_TRUE(f.Panes.Jogging());
  EXPECT_EQ(f.Board().Positions[0].Text, "\t\t    0.001");
  // No more steps until the button has been held longer than a click.
  f.Tick(kJogHoldMs - 1);
  EXPECT_DOUBLE_EQ(f.X(), x0 + 0.001);
  // Held: each tick the step times 1.5, its whole part in units: 1, 2, 3, 5, 7.
  f.Tick(1);
  f.Tick(4);
  EXPECT_NEAR(f.X(), x0 + 0.001 * (1 + 1 + 2 + 3 + 5 + 7), 1e-9);
  // Off the half, the held button steps no more; back on it, it goes on.
  f.Panes.HoldOver(false);
  f.Tick(5);
  EXPECT_NEAR(f.X(), x0 + 0.019, 1e-9);
  f.Panes.HoldOver(true);
  f.Tick(1);
  EXPECT_NEAR(f.X(), x0 + 0.030, 1e-9);
  f.Panes.Release();
  EXPECT_FALSE(f.Panes.Jogging());
  f.Tick(5);
  EXPECT_NEAR(f.X(), x0 + 0.030, 1e-9);

  // A click on a half: one unit, however long the button took to rise.
  f.Panes.Press({kJogPlus, 0});
  f.Tick(150);
  f.Panes.Release();
  f.Tick(kJogHoldMs);
  EXPECT_NEAR(f.X(), x0 + 0.031, 1e-9);

  // The step stops growing at 1000 units.
  f.Panes.Press({kJogMinus, 1});
  const double y0 = f.S.Records.Nc().Position.ProgramPosition[1];
  f.Tick(kJogHoldMs + 40);
  const double before = f.S.Records.Nc().Position.ProgramPosition[1];
  f.Tick(1);
  const double last = before - f.S.Records.Nc().Position.ProgramPosition[1];
  EXPECT_GE(last, 1.0);
  EXPECT_LT(last, 1.5);
  EXPECT_LT(f.S.Records.Nc().Position.ProgramPosition[1], y0);
  f.Panes.Release();
}

TEST(StatusPanes, JogIsRefusedDuringARun) {
  PaneFixture f;
  const double x0 = f.X();
  f.S.Control.CuttingMode.store(kCuttingReal);
  f.Panes.Press({kJogPlus, 0});
  EXPECT_FALSE(f.Panes.Jogging());
  EXPECT_DOUBLE_EQ(f.X(), x0);
  const auto logs = f.Host.Texts(RecordingHost::Call::kLog);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Jog refused: a run is going."), logs.end());
  // A run that starts while the jog is held ends the jog at its next tick.
  f.S.Control.CuttingMode.store(kCuttingIdle);
  f.Panes.Press({kJogPlus, 0});
  f.S.Control.CuttingMode.store(kCuttingReal);
  f.Tick(kJogHoldMs);
  EXPECT_FALSE(f.Panes.Jogging());
  EXPECT_DOUBLE_EQ(f.X(), x0 + 0.001);
  f.S.Control.CuttingMode.store(kCuttingIdle);
}

// The shipped machine's Z stroke ends at 460 (machine): a jog held up
// beyond it stops there once and says so.
TEST(StatusPanes, JogOverTheStrokeStopsAndSaysSo) {
  PaneFixture f;
  f.Panes.Press({kJogPlus, 2});
  f.Tick(2000);
  EXPECT_FALSE(f.Panes.Jogging());
  ASSERT_EQ(f.Host.Messages.size(), 1u);
  EXPECT_NE(f.Host.Messages[0].Caption.find("Over Stroke of Z-axis!"), std::string::npos)
      << f.Host.Messages[0].Caption;
  EXPECT_GT(f.S.Records.Nc().Position.MachinePosition[2], 460.0);
  f.Panes.Release();

  // With no stroke check, it goes on.
  f.S.Defs.Limits = StrokeLimits{};
  f.Panes.Press({kJogPlus, 2});
  f.Tick(100);
  EXPECT_TRUE(f.Panes.Jogging());
  f.Panes.Release();
}

// The numbers come from the frame given (during a run, the run's latest),
// not from the records as they stand.
TEST(StatusPanes, NumbersComeFromTheFrame) {
  PaneFixture f;
  auto frame = std::make_shared<ViewFrame>(*MakeViewFrame(f.S));
  frame->Position.ProgramPosition = {12.5, -3, 7, 0, 0};
  frame->Offsets = {3, 6.0, 2, 95.5};
  frame->Modal.SelectedWorkOffset = 2;
  f.S.Records.Nc().Position.ProgramPosition = {99, 99, 99, 0, 0};
  const PaneBoard b = f.Panes.Board(*frame, nullptr, 0);
  EXPECT_EQ(b.Positions[0].Text, "\t\t   12.500");
  EXPECT_EQ(b.Positions[1].Text, "\t\t   -3.000");
  EXPECT_EQ(b.DValue.Text, "\t\tD3     6.000");
  EXPECT_EQ(b.HValue.Text, "\t\tH2    95.500");
  EXPECT_EQ(b.WorkpieceValue.Text, "\tG55");
  EXPECT_EQ(b.NcText.Text, "- Not Selected -");
  EXPECT_EQ(b.Stop, (Pane{"\tSTOP", PaneLook::kSunken})) << "no run";
}

// The block found at a picked point shows in the NC data panes in place of
// the program's name: its line (yellow for a negative attribute) and text,
// while that program stays selected.
TEST(StatusPanes, TheBlockFoundAtAPickedPoint) {
  PaneFixture f;
  f.Shell.NcSelected = 1;
  f.S.Defs.Paths.NcProgram = "/work/p.nc";
  EXPECT_EQ(f.Board().NcText.Text, "/work/p.nc");
  f.Shell.NcPick.State = static_cast<int32_t>(NcInfoState::kPicked);
  f.Shell.NcPick.Line = -3;
  f.Shell.NcPick.Text = "G01 X10. F300";
  f.Shell.NcPick.Program = "/work/p.nc";
  const PaneBoard b = f.Board();
  EXPECT_EQ(b.NcLabel.Text, "3: ");
  EXPECT_EQ(b.NcLabel.Colour, PaneColour::kYellow);
  EXPECT_EQ(b.NcText.Text, "G01 X10. F300");
  // Another program selected: its name again.
  f.S.Defs.Paths.NcProgram = "/work/q.nc";
  EXPECT_EQ(f.Board().NcText.Text, "/work/q.nc");
}

// Held at a stop, the block the search found there shows in the NC data
// panes at once, in place of the run's block; a block found before the run,
// one of another program, or the run going on show the run's own.
TEST(StatusPanes, ABlockFoundAtAStopShowsWhileTheRunWaits) {
  struct Case {
    const char* What;
    bool Held;
    int32_t AtStop;
    const char* Program;
    bool ShowsFound;
  };
  const Case cases[] = {
      {"held, found at the stop", true, 1, "/work/p.nc", true},
      {"going on", false, 1, "/work/p.nc", false},
      {"held, found before the run", true, 0, "/work/p.nc", false},
      {"held, another program's", true, 1, "/work/q.nc", false},
  };
  for (const Case& c : cases) {
    PaneFixture f;
    f.Shell.NcSelected = 1;
    f.S.Defs.Paths.NcProgram = "/work/p.nc";
    f.Shell.NcPick.State = static_cast<int32_t>(NcInfoState::kPicked);
    f.Shell.NcPick.Line = 7;
    f.Shell.NcPick.Text = "G01 X10. F300";
    f.Shell.NcPick.Program = c.Program;
    f.Shell.NcPick.AtStop = c.AtStop;
    f.S.Control.CuttingMode.store(kCuttingReal);
    f.S.Control.LinePendingAtStop.store(c.Held ? 1 : 0);
    f.S.Control.Paused.store(c.Held ? 1 : 0);
    const PaneBoard b = f.Board();
    EXPECT_EQ(b.NcText.Text == "G01 X10. F300", c.ShowsFound) << c.What;
    EXPECT_EQ(b.NcLabel.Text == "7: ", c.ShowsFound) << c.What << ": " << b.NcLabel.Text;
    f.S.Control.LinePendingAtStop.store(0);
    f.S.Control.Paused.store(0);
    f.S.Control.CuttingMode.store(kCuttingIdle);
  }
}

// A point label locks its axis for the next picks (one axis at a time, a
// second click unlocks it); the locked axis's cell is marked. The measure
// messages show what the last measuring pick found.
TEST(StatusPanes, PointLabelsLockAnAxisAndTheMessagesShow) {
  PaneFixture f;
  MeasuredPointList measured;
  RecordMeasurePoint(measured, {1, 2, 3}, kMouseModeMeasure, true);
  const auto point = [&](size_t i) {
    return f.Panes.Board(*MakeViewFrame(f.S), &measured, kMouseModeMeasure).Points[i].Text;
  };
  EXPECT_EQ(point(0).front(), '\t');
  f.Panes.Press({kPointLabel, 0});
  EXPECT_EQ(f.Shell.PickAxisLocks, (std::array<int32_t, 3>{1, 0, 0}));
  EXPECT_EQ(point(0).front(), '*');
  f.Panes.Press({kPointLabel, 2});
  EXPECT_EQ(f.Shell.PickAxisLocks, (std::array<int32_t, 3>{0, 0, 1}));
  EXPECT_EQ(point(0).front(), '\t');
  f.Panes.Press({kPointLabel, 2});
  EXPECT_EQ(f.Shell.PickAxisLocks, (std::array<int32_t, 3>{0, 0, 0}));

  f.Shell.MeasureMessages = {"", "計測OK"};
  const PaneBoard b = f.Board();
  EXPECT_EQ(b.MeasureMessages[0].Text, "");
  EXPECT_EQ(b.MeasureMessages[1].Text, "計測OK");
}

// In English mode every pane is English whatever state the panes show: no
// byte of any pane's text lies outside ASCII.
TEST(StatusPanes, EveryPaneIsEnglishInEnglishMode) {
  PaneFixture f;
  MeasuredPointList measured;
  RecordMeasurePoint(measured, {1, 2, 3}, kMouseModeMeasure, true);
  RecordMeasurePoint(measured, {4, 6, 3}, kMouseModeMeasure, true);
  const auto check = [&](const std::string& state) {
    const PaneBoard b = f.Panes.Board(*MakeViewFrame(f.S), &measured, kMouseModeMeasure);
    for (const PaneKey& key : PaneBoard::Keys()) {
      const std::string& text = b.Find(key)->Text;
      const bool ascii = std::all_of(text.begin(), text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      EXPECT_TRUE(ascii) << state << ": pane " << static_cast<int>(key.Kind) << "/" << key.Index
                         << " reads \"" << text << "\"";
    }
  };
  check("no program");
  f.Shell.NcSelected = 1;
  f.S.Defs.Paths.NcProgram = "p.nc";
  check("a program selected");
  f.Shell.NcPick.Program = "p.nc";
  for (const NcInfoState state : {NcInfoState::kNotCut, NcInfoState::kDash, NcInfoState::kPicked}) {
    f.Shell.NcPick.State = static_cast<int32_t>(state);
    check("picked state " + std::to_string(static_cast<int>(state)));
  }
  for (const int32_t option : {0, 2, 3, 4}) {
    f.S.Defs.Controller.StopOption = option;
    check("stop option " + std::to_string(option));
  }
  for (int display = 0; display < 3; ++display) {
    f.Panes.Press({kPosition, 0});
    f.Panes.Release();
    check("coordinate display " + std::to_string(display));
  }
  for (const bool picked : {false, true}) {
    f.Shell.MeasureMessages = MeasureMessageTexts(picked, 2, f.S.App.EnglishMode);
    check(picked ? "a point measured" : "nothing to measure");
  }
}

// With sound on the panes' first paint plays the start sound and waits for
// it; later paints play nothing, nor does a paint with sound off or an
// unattended run's.
TEST(StatusPanes, TheFirstPaintPlaysTheStartSound) {
  struct Case {
    int32_t SoundOn, Batch;
    bool Plays;
  };
  for (const Case c : {Case{1, 0, true}, Case{0, 0, false}, Case{1, 1, false}}) {
    PaneFixture f;
    f.S.Defs.Settings.SoundOn = c.SoundOn;
    f.S.CommandLine.batchMode.store(c.Batch);
    for (int paint = 0; paint < 3; ++paint) f.Panes.Painted();
    std::vector<RecordingHost::Event> sounds;
    for (const RecordingHost::Event& e : f.Host.Events)
      if (e.Kind == RecordingHost::Call::kSound) sounds.push_back(e);
    ASSERT_EQ(sounds.size(), c.Plays ? 1u : 0u) << "sound " << c.SoundOn << " batch " << c.Batch;
    if (c.Plays) {
      EXPECT_EQ(sounds[0].Text, "toolchg.wav");
      EXPECT_EQ(sounds[0].Value, 1) << "played to its end";
    }
  }
}

// The block found blinks on the view's timers: shown, blank (with the
// sound), shown, twice for a feed line; a rapid's line holds one step
// longer and blinks once. No sound when sound is off.
TEST(StatusPanes, TheFoundBlockBlinks) {
  PaneFixture f;
  using S = NcInfoState;
  const auto state = [&f] { return static_cast<S>(f.Shell.NcPick.State); };
  StartBlockBlink(f.Shell, f.Host, f.Queue.Timers(), 12, true);
  std::vector<S> seen{state()};
  for (int step = 0; step < 5; ++step) {
    f.Tick(kBlockBlinkStepMs);
    seen.push_back(state());
  }
  EXPECT_EQ(seen, (std::vector<S>{S::kPicked, S::kEmpty, S::kPicked, S::kEmpty, S::kPicked,
                                  S::kPicked}));
  EXPECT_EQ(f.Host.Count(RecordingHost::Call::kSound), 3);
  EXPECT_FALSE(f.Queue.Timers().IsSet(kBlockBlinkTimer));

  EXPECT_EQ(BlockBlinkSteps(-12), (std::vector<BlinkStep>{{static_cast<int32_t>(S::kPicked), false},
                                                          {static_cast<int32_t>(S::kEmpty), true},
                                                          {static_cast<int32_t>(S::kPicked), false}}));
  StartBlockBlink(f.Shell, f.Host, f.Queue.Timers(), -12, false);
  f.Tick(4 * kBlockBlinkStepMs);
  EXPECT_EQ(f.Host.Count(RecordingHost::Call::kSound), 3);
  EXPECT_EQ(state(), S::kPicked);
}

// A sync module that serves the machine when told to and gives D1 5.5 and
// G54 (10, 20, -30).
class FakeSync final : public SyncModule {
 public:
  int32_t Serves = 1;
  int32_t Result = 1;
  std::vector<std::string> Calls;
  bool Has(SyncEntry) const override { return true; }
  int32_t AskName(std::string_view machine) override {
    Calls.push_back("name " + std::string(machine));
    return Serves;
  }
  std::optional<int32_t> Get(OffsetMemory& offsets) override {
    Calls.push_back("get");
    offsets.DGeometry[1] = 5.5f;
    offsets.WorkOffsets[1] = {10, 20, -30, 0, 0};
    return Result;
  }
  int32_t Put(const OffsetMemory& offsets) override {
    Calls.push_back("put " + std::to_string(offsets.DGeometry[1]));
    return 1;
  }
};

// GET and PUT show while the sync module serves the machine read last. GET
// takes its offsets (G54 in force moves) and, when it reports success,
// writes them into the controller definition; PUT hands them over. Both
// wait while a run reads the offsets.
TEST(StatusPanes, TheSyncModulesGetAndPut) {
  PaneFixture f;
  Session& s = f.S;
  const std::string controller = f.Folder.Write(
      "hanuc.ctl", testing::ScratchFolder::Read(std::string(VESTAN_DATA_DIR) + "/hanuc.ctl"));
  s.Defs.Paths.Controller = controller;
  ASSERT_EQ(ReadControllerInto(testing::DefinitionReadsOf(s)).State, kFileRead);
  EXPECT_FALSE(f.Board().Get.Shown || f.Board().Put.Shown);

  FakeSync sync;
  s.Modules.Sync = &sync;
  sync.Serves = 0;
  ASSERT_EQ(ReadMachineInto(testing::DefinitionReadsOf(s), 1).State, kFileRead);
  EXPECT_EQ(sync.Calls, std::vector<std::string>{"name " + s.Defs.Machine.Name});
  EXPECT_FALSE(f.Board().Get.Shown);
  sync.Serves = 1;
  ReadMachineInto(testing::DefinitionReadsOf(s), 1);
  EXPECT_EQ(f.Board().Get, (Pane{"\tGET", PaneLook::kRaised}));
  EXPECT_EQ(f.Board().Put.Text, "\tPUT");

  s.Control.CuttingMode.store(kCuttingReal);
  f.Panes.Press({kGet});
  f.Panes.Release();
  s.Control.CuttingMode.store(kCuttingIdle);
  EXPECT_EQ(sync.Calls.size(), 2u) << "refused during a run";

  sync.Result = 0;
  f.Panes.Press({kGet});
  f.Panes.Release();
  EXPECT_FLOAT_EQ(s.Memory.Offsets.DGeometry[1], 5.5f);
  EXPECT_DOUBLE_EQ(s.Memory.Offsets.ActiveWorkOffset[0], 10.0);
  ASSERT_EQ(ReadControllerInto(testing::DefinitionReadsOf(s)).State, kFileRead);
  EXPECT_FLOAT_EQ(s.Memory.Offsets.DGeometry[1], 5.0f) << "not written without success";

  sync.Result = 1;
  f.Panes.Press({kGet});
  f.Panes.Release();
  ASSERT_EQ(ReadControllerInto(testing::DefinitionReadsOf(s)).State, kFileRead);
  EXPECT_FLOAT_EQ(s.Memory.Offsets.DGeometry[1], 5.5f);
  EXPECT_DOUBLE_EQ(s.Memory.Offsets.WorkOffsets[1][2], -30.0);

  f.Panes.Press({kPut});
  f.Panes.Release();
  EXPECT_EQ(sync.Calls.back(), "put 5.500000");
  ASSERT_FALSE(f.Host.Events.empty());
  bool slept = false;
  for (const RecordingHost::Event& e : f.Host.Events)
    slept = slept || (e.Kind == RecordingHost::Call::kSleep && e.Value == kSyncPutSettleMs);
  EXPECT_TRUE(slept);
}

}  // namespace
}  // namespace vestan
