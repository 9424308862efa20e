// The main window's desktop rules: its placement from the settings and the
// command line and what is kept at its end, the wheel's steps, the deferred
// redraw, the status font's height, the automation's window commands, a
// drop carried out, and the commands that reach the desktop (the home page)
// or the sounds.
#include "shell/core/desktop_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/core/command_dispatcher.h"
#include "shell/core/shell_state.h"
#include "simulation/session.h"
#include "simulation/session_ports.h"
#include "support/recording_host.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using enum CommandId;

TEST(WindowPlacement, FromTheSettingsOrTheCommandLine) {
  struct Case {
    const char* Name;
    int32_t Display, X, Y, Wide, Height, Show;
    bool RectGiven, Batch;
    WindowPlacementPlan Plan;
  };
  const std::vector<Case> cases = {
      {"remembered",
       1,
       10,
       20,
       800,
       600,
       1,
       false,
       false,
       {true, 10, 20, 800, 600, WindowShow::kNormal}},
      {"remembered maximised",
       1,
       10,
       20,
       800,
       600,
       3,
       false,
       false,
       {true, 10, 20, 800, 600, WindowShow::kMaximised}},
      {"not remembered", 0, 10, 20, 800, 600, 3, false, false, {}},
      {"the command line's rectangle",
       0,
       5,
       6,
       700,
       500,
       1,
       true,
       false,
       {true, 5, 6, 700, 500, WindowShow::kNormal}},
      {"batch mode minimises whatever was stored",
       1,
       10,
       20,
       800,
       600,
       3,
       false,
       true,
       {true, 10, 20, 800, 600, WindowShow::kMinimised}},
      {"batch mode with no place",
       0,
       0,
       0,
       0,
       0,
       1,
       false,
       true,
       {false, 0, 0, 0, 0, WindowShow::kMinimised}},
      // The shipped settings hold -1: no rectangle to open at.
      {"no size stored", 1, -1, -1, -1, -1, 1, false, false, {}},
      // Hidden would leave the window unseen.
      {"stored hidden",
       1,
       10,
       20,
       800,
       600,
       0,
       false,
       false,
       {true, 10, 20, 800, 600, WindowShow::kNormal}},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.SavePlacement = c.Display;
    settings.WindowX = c.X;
    settings.WindowY = c.Y;
    settings.WindowWidth = c.Wide;
    settings.WindowHeight = c.Height;
    settings.WindowShow = c.Show;
    EXPECT_EQ(PlanMainWindowPlacement(settings, c.RectGiven, c.Batch), c.Plan) << c.Name;
  }
  const MainWindowPlacement kept = PlacementToSave(10, 20, 800, 600, false, true);
  EXPECT_EQ(kept.Left, 10);
  EXPECT_EQ(kept.Top, 20);
  EXPECT_EQ(kept.Right, 810);
  EXPECT_EQ(kept.Bottom, 620);
  EXPECT_EQ(kept.ShowState, kShowMaximised);
  EXPECT_EQ(PlacementToSave(0, 0, 1, 1, false, false).ShowState, kShowNormal);
}

TEST(WindowRules, WheelStepsAndWindowCommands) {
  struct Case {
    int32_t Delta;
    bool Reverse;
    int16_t Steps;
  };
  for (const Case& c : std::vector<Case>{{240, false, 2},
                                         {60, false, 1},
                                         {120, false, 1},
                                         {-60, false, -1},
                                         {-360, false, -3},
                                         {250, false, 2},
                                         {0, false, 0},
                                         {240, true, -2},
                                         {-30, true, 1}}) {
    EXPECT_EQ(WheelZoomSteps(c.Delta, c.Reverse), c.Steps)
        << c.Delta << (c.Reverse ? " reversed" : "");
  }
  EXPECT_EQ(WindowShowOfSystemCommand(61472), WindowShow::kMinimised);
  EXPECT_EQ(WindowShowOfSystemCommand(61488), WindowShow::kMaximised);
  EXPECT_EQ(WindowShowOfSystemCommand(61728), WindowShow::kNormal);
  EXPECT_EQ(WindowShowOfSystemCommand(61536), std::nullopt);  // close: not the automation's
  // 13 grown by half the font's leading; the command line's height as given.
  EXPECT_EQ(StatusFontHeight(0, 0), 13);
  EXPECT_EQ(StatusFontHeight(0, 3), 14);
  EXPECT_EQ(StatusFontHeight(20, 3), 20);
  EXPECT_EQ(StatusFontHeight(-16, 3), 16);
}

// Resizing: the timer starts once, ticks change nothing until the size has
// stayed for more than 350 ms, and a later resize restarts the wait.
TEST(WindowRules, TheFullRedrawWaitsForTheLastResize) {
  DeferredRedraw redraw;
  EXPECT_TRUE(redraw.SizeChanged(1000));
  EXPECT_FALSE(redraw.SizeChanged(1200));  // pending: no second timer
  EXPECT_FALSE(redraw.Tick(1500));         // 300 ms after the last change
  EXPECT_FALSE(redraw.Tick(1550));         // exactly 350 ms
  EXPECT_TRUE(redraw.Tick(1551));
  EXPECT_FALSE(redraw.Pending);
  EXPECT_FALSE(redraw.Tick(2000));
  EXPECT_TRUE(redraw.SizeChanged(3000));
}

struct DispatchWorld {
  testing::ScratchFolder Folder;
  RecordingHost Host;
  Session S{Host};
  SessionPorts Ports{S};
  ShellState Shell;
  HeadlessDialogs Dialogs{S.CommandLine};
  CommandDispatcher D{Ports.Commands, Ports.Documents, Shell, Dialogs};
};

// The home page opens with the desktop, not as a dialog; switching sound
// on loads the sounds, switching it off stops what plays.
TEST(WindowRules, HomePageAndSounds) {
  DispatchWorld w;
  EXPECT_EQ(w.D.Execute(kHomePage, 0), 1);
  EXPECT_EQ(w.Host.Texts(RecordingHost::Call::kOpen),
            (std::vector<std::string>{std::string(kProductHomePage)}));
  w.Host.OpenSucceeds = false;
  EXPECT_EQ(w.D.Execute(kHomePage, 0), 0);

  int32_t loads = 0;
  w.D.SoundsOn = [&] { ++loads; };
  w.S.Defs.Settings.SoundOn = 0;
  w.D.Execute(kSounds, 0);
  EXPECT_EQ(w.S.Defs.Settings.SoundOn, 1);
  EXPECT_EQ(loads, 1);
  w.D.Execute(kSounds, 0);
  EXPECT_EQ(w.S.Defs.Settings.SoundOn, 0);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(w.Host.Count(RecordingHost::Call::kStopSound), 1);
}

class BusyRun final : public RunCommandPort {
 public:
  void RunCommand(int32_t) override {}
  bool RunBusy() const override { return true; }
};

// A drop's commands find their files in place; a command refused before it
// took its file leaves no name preset for the next file command; a refused
// macro is logged.
TEST(WindowRules, ADropPresetsEachFileForItsCommand) {
  DispatchWorld w;
  BusyRun busy;
  w.D.SetRunPort(&busy);
  const std::string missing = w.Folder / "none.mtl";
  DropPlan plan;
  plan.Actions = {{DropActionKind::kCommand, kLoadMachine, missing},
                  {DropActionKind::kMacro, kNone, w.Folder / "job.mac"}};
  plan.Refused = "refused for a reason";
  std::vector<std::string> macros;
  CarryOutDrop(plan, w.Ports.Drop, w.Shell, w.D, [&](const std::string& path) {
    macros.push_back(path);
    return false;
  });
  EXPECT_EQ(w.S.Defs.Paths.Machine, missing);
  EXPECT_EQ(w.Shell.PathPreset, 0);
  EXPECT_EQ(macros, (std::vector<std::string>{w.Folder / "job.mac"}));
  const std::vector<std::string> log = w.Host.Texts(RecordingHost::Call::kLog);
  EXPECT_NE(
      std::find(log.begin(), log.end(),
                "A macro is not started while other work is going: " + (w.Folder / "job.mac")),
      log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "refused for a reason"), log.end());
}

}  // namespace
}  // namespace vestan
