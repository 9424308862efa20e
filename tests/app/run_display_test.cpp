// The cutting run's view through the program: the movie a run records, and
// the workpiece lists an undo after a run shows.
#include "app/run_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/headless_platform.h"
#include "app/start_up.h"
#include "model/cut_grid_context.h"
#include "model/model_history.h"
#include "model/stock.h"
#include "simulation/session_runs.h"
#include "support/avi_reader.h"
#include "support/current_folder.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

// Looks at each frame of the run before the program's own sink takes it,
// for as long as it lives.
class WatchedFrames final : public FrameSink {
 public:
  WatchedFrames(CuttingRunControl& runs, std::function<void(bool)> watch)
      : runs_(runs), next_(runs.Frames()), watch_(std::move(watch)) {
    runs_.SetFrameSink(this);
  }
  ~WatchedFrames() override { runs_.SetFrameSink(next_); }
  WatchedFrames(const WatchedFrames&) = delete;
  WatchedFrames& operator=(const WatchedFrames&) = delete;
  void NewFrame(bool shown) override {
    watch_(shown);
    if (next_ != nullptr) next_->NewFrame(shown);
  }

 private:
  CuttingRunControl& runs_;
  FrameSink* next_;
  std::function<void(bool)> watch_;
};

constexpr char kSlots[] =
    "%\nG90 G54 G00 X-60. Y-25. Z10.\nG01 Z-8. F2000\nX60.\nY0.\nX-60.\nY25.\nX60.\nG00 Z10.\n"
    "M30\n%\n";

// A program started in a scratch folder on the shipped definitions, with a
// box stock of three history slots (unless made later) and a small view.
struct CuttingProgram {
  testing::ScratchFolder Folder;
  testing::CurrentFolder Here{Folder.Path()};
  HeadlessPlatform Platform{false};
  std::unique_ptr<Application> App;

  explicit CuttingProgram(bool stock = true) {
    Folder.Write("vestan.ini", "");
    App = std::make_unique<Application>(
        LaunchArguments{"-I " + (Folder / "vestan.ini"), false}, Platform);
    StartUp(*App, StartUpSteps());
    Session& s = *App->S;
    testing::ReadShippedDefinitions(s, Folder.Path());
    s.Defs.Limits = StrokeLimits{};
    s.Defs.Tools.Layout = ToolLayout{};
    for (ToolLimitRecord& limit : s.Defs.Tools.Limits) limit = ToolLimitRecord{};
    s.Defs.Checks.Interference = 0;
    s.Defs.Settings.UndoDepth = 3;
    s.Defs.Paths.NcProgram = Folder.Write("slots.nc", kSlots);
    SetViewSize(MainView(*App).Camera, 160, 120);
    // The view stays where start-up put it (the machine read above would
    // place it again at the first image, wherever the machine stands then):
    // the images compare one view.
    MainView(*App).ViewCentreSeen = s.Display.ViewCentreChanges.load();
    if (stock) MakeStock();
  }

  void MakeStock() {
    Session& s = *App->S;
    DexelModel& model = s.Records.Work().Workpiece();
    model.SlotCount = 3;
    EXPECT_EQ(CreateBoxModel(model, {-50, -50, 80, 50, 50, 110}, 1.0), kModelOk);
    s.Records.Work().WorkPresent = 1;
  }

  void Run(int32_t mode) {
    App->Runs.RunCommand(mode);
    App->Queue.WaitUntil([this] { return !RunActive(*App); });
  }

  // The view as a PNG image's bytes; empty when it could not be drawn.
  std::string Image(const std::string& name) {
    if (SaveApplicationViewImage(*App, Folder / name) != 1) return {};
    std::ifstream in(Folder / (name + ".PNG"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

bool GlMayBeMissing() { return std::getenv("VESTAN_ALLOW_NO_GL") != nullptr; }

// Every value of the workpiece's Z columns, in order.
std::vector<double> ZValues(const DexelModel& model) {
  std::vector<double> all;
  for (int32_t column = 0; column < model.ColumnsZ; ++column) {
    const std::span<const double> values = DexelColumnValues(model.ZSet(), column);
    all.insert(all.end(), values.begin(), values.end());
  }
  return all;
}

// With the movie on, the run thread waits for every frame, and each frame
// the run asks for while the movie records is one frame of the movie; the
// movie is closed at the end and the thread no longer waits. Without it
// nothing is written and the run never waits for the view.
TEST(RunDisplay, TheMovieOfARunHoldsOneFrameForEveryRedraw) {
  for (const bool movieOn : {true, false}) {
    CuttingProgram program;
    Application& app = *program.App;
    Session& s = *app.S;
    s.Movie.FrameOnUpdate = movieOn ? 1 : 0;
    s.Movie.Recording = movieOn ? 1 : 0;
    s.Defs.Settings.VideoNameAuto = 1;
    s.Defs.Paths.VideoFolder = program.Folder.Path();
    int32_t redraws = 0, recorded = 0;
    const AviRecorder& recorder = app.Offscreen.View().Movie.Recorder;
    const WatchedFrames watched(app.Runs, [&](bool) {
      ++redraws;
      if (IsAviRecording(recorder)) ++recorded;
    });
    app.Runs.RunCommand(kCuttingReal);
    if (movieOn && !IsAviRecording(recorder) && GlMayBeMissing()) GTEST_SKIP();
    EXPECT_EQ(s.RunView.Window.load(), movieOn ? 1 : 0);
    EXPECT_EQ(RunHost(app), 0);
    EXPECT_EQ(s.RunView.Window.load(), 0);
    EXPECT_FALSE(IsAviRecording(recorder));
    const std::string movie = program.Folder / "slots.AVI";
    if (!movieOn) {
      EXPECT_FALSE(std::filesystem::exists(movie));
      EXPECT_EQ(recorded, 0);
      continue;
    }
    // The backup's redraw comes before the movie; the steps, then the end.
    EXPECT_GT(recorded, 10);
    EXPECT_EQ(recorded, redraws - 1);
    const testing::AviRead read = testing::ReadAvi(movie);
    ASSERT_TRUE(read.Ok) << read.Error;
    EXPECT_EQ(read.Frames.size(), static_cast<size_t>(recorded));
    EXPECT_EQ(read.TotalFrames, static_cast<uint32_t>(recorded));
    EXPECT_EQ(read.Width, 160u);
    EXPECT_EQ(read.Height, 120u);
    // The cut shows: the last frame is not the first.
    EXPECT_TRUE(read.Frames.front() != read.Frames.back());
  }
}

// The image command while the run thread cuts: the image's lists are made
// inside a redraw handshake the command asks for, and the picture drawn
// from the frame the run published then; the run goes on and cuts the same
// model as without the image (under the thread sanitizer: no race).
TEST(RunDisplay, AnImageTakenWhileTheRunCutsShowsAPublishedFrame) {
  std::string lines = "%\nG90 G54 G00 X-60. Y-40. Z10.\nG01 Z-3. F2000\n";
  // Long enough that the run still cuts well after its first lines: passes
  // over the stock, a layer deeper every 80.
  for (int32_t pass = 0; pass < 320; ++pass) {
    if (pass % 80 == 0) lines += "Z" + std::to_string(-3 - pass / 80) + ".\n";
    lines += "X60. Y" + std::to_string(-40 + pass % 80) + ".\nX-60.\n";
  }
  lines += "G00 Z10.\nM30\n%\n";
  std::vector<std::vector<double>> cuts;
  for (const bool image : {false, true}) {
    CuttingProgram program;
    Application& app = *program.App;
    Session& s = *app.S;
    s.Defs.Paths.NcProgram = program.Folder.Write("long.nc", lines);
    const std::string before = program.Image("before");
    if (before.empty() && GlMayBeMissing()) GTEST_SKIP();
    app.Runs.RunCommand(kCuttingReal);
    if (image) {
      // Once the run is well into the program, while it still cuts.
      app.Queue.WaitUntil([&] { return s.Records.ReadBlock().Read().Line > 6 || !RunActive(app); });
      ASSERT_TRUE(app.Runs.ThreadWorking());
      const uint64_t published = s.Frames.Published.Count();
      const std::string during = program.Image("during");
      ASSERT_FALSE(during.empty());
      EXPECT_GT(s.Frames.Published.Count(), published) << "a frame published for the image";
      EXPECT_TRUE(during != before) << "the cut so far shows";
    }
    app.Queue.WaitUntil([&] { return !RunActive(app); });
    cuts.push_back(ZValues(s.Records.Work().Workpiece()));
  }
  EXPECT_TRUE(cuts[0] == cuts[1]);
}

// An undo after a run (as the undo key does it: the slot before, the grids
// bound to it, the view drawn) shows the workpiece as it was before the
// run, whether or not the view had drawn it before: the slot before the
// backup keeps lists of its own that the run's cuts never rebuild. The
// reference is the same run with no workpiece, the stock made after it,
// so that the machine stands where the run left it.
TEST(RunDisplay, AnUndoAfterARunShowsThePreRunWorkpiece) {
  std::string before;
  {
    CuttingProgram reference(false);
    reference.Run(kCuttingShowResult);
    reference.MakeStock();
    before = reference.Image("reference");
  }
  if (before.empty() && GlMayBeMissing()) GTEST_SKIP();
  ASSERT_FALSE(before.empty());
  for (const bool drawnBefore : {true, false}) {
    CuttingProgram program;
    Application& app = *program.App;
    Session& s = *app.S;
    DexelModel& model = s.Records.Work().Workpiece();
    if (drawnBefore) EXPECT_FALSE(program.Image("before").empty());
    program.Run(kCuttingShowResult);
    EXPECT_EQ(model.CurrentSlot, 1);
    EXPECT_TRUE(program.Image("after") != before) << drawnBefore;

    PopModelHistory(model);
    ASSERT_EQ(model.CurrentSlot, 0);
    if (s.Records.Pass()) BindCutGrids(s.Records.Pass()->Cut.Grids, model);
    EXPECT_TRUE(program.Image("undone") == before) << drawnBefore;
    // A second run after the undo backs up the undone model again.
    program.Run(kCuttingShowResult);
    EXPECT_EQ(model.CurrentSlot, 1);
    EXPECT_TRUE(program.Image("again") != before) << drawnBefore;
    PopModelHistory(model);
    EXPECT_TRUE(program.Image("undone again") == before) << drawnBefore;
  }
}

// The axes show the selected work offset's frame: G54 at the stock's corner
// as the shipped offsets set it, then G55 where the program selects it,
// in the run's frames and after the run.
TEST(RunDisplay, TheAxesFollowTheSelectedWorkOffset) {
  CuttingProgram program;
  Application& app = *program.App;
  Session& s = *app.S;
  const auto currentFrame = [&] {
    std::optional<Vec3> origin;
    app.Painter.WithScene(MainView(app), [&](const SceneInputs& in) {
      EXPECT_EQ(in.FirstWorkFrame, nullptr) << "the external offset is zero";
      if (in.CurrentWorkFrame != nullptr) origin = in.CurrentWorkFrame->Origin;
    });
    return origin;
  };
  const Vec3 g54{-50, -50, 110}, g55{100, -50, 110};
  EXPECT_EQ(currentFrame(), g54);
  s.Defs.Paths.NcProgram = program.Folder.Write(
      "g55.nc", "%\nG90 G54 G00 X0. Y0. Z50.\nX10.\nX20.\nG55 X0. Y0.\nX10.\nX20.\nM30\n%\n");
  std::vector<Vec3> seen;
  const WatchedFrames watched(app.Runs, [&](bool) {
    if (const std::optional<Vec3> origin = currentFrame();
        origin && (seen.empty() || seen.back() != *origin))
      seen.push_back(*origin);
  });
  program.Run(kCuttingReal);
  EXPECT_EQ(seen, (std::vector<Vec3>{g54, g55}));
  ASSERT_EQ(s.Memory.Offsets.SelectedWorkOffset, 2);
  EXPECT_EQ(currentFrame(), g55);
}

}  // namespace
}  // namespace vestan
