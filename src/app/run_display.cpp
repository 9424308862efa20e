#include "app/run_display.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <string>

#include "app/movie_frames.h"
#include "app/start_up.h"
#include "display/avi_recording.h"
#include "model/model_mirror.h"
#include "platform/system_memory.h"
#include "platform/clock.h"
#include "simulation/module_links.h"

namespace vestan {

namespace {

// The window takes a frame of a run about twelve times a second, not as
// often as it could: each frame costs the run its handshake's copy and
// takes a processor from the cut for the frame's lists.
constexpr int64_t kWindowRunFrameNs = 85'000'000;

// The surface a movie records from: the window's view when there is one.
ViewSurface& MovieSurface(Application& app) {
  if (ViewSurface* window = app.Platform.WindowView()) return *window;
  return app.Offscreen;
}

// Draws on the offscreen surface, which images use even with a window, from
// the main thread, where the window's contexts live: a thread holds one
// current context whatever library made it, so the window system's is
// released before and the offscreen one after (Qt makes its own current
// again before it paints), and the window does not repaint in between.
template <typename Draw>
void WithOffscreenSurface(Application& app, Draw&& draw) {
  const bool window = app.Platform.WindowView() != nullptr;
  if (window) app.Platform.BeginOffscreenDrawing();
  draw(app.Offscreen);
  if (!window) return;
  app.Offscreen.Offscreen().Context.Release();
  app.Platform.EndOffscreenDrawing();
}

AviRecordingSources MovieSources(Application& app, const SceneView& view) {
  const Session& s = *app.S;
  return {s.Movie, s.Defs.Settings, s.Defs.Paths,
          MakeFrameGeometry(view.Camera.Width, view.Camera.Height)};
}

// Serves the movie's requests, with a frame of the view just drawn when
// facts are given.
void ServeMovie(Application& app, ViewSurface& surface, const AviFrameFacts* facts) {
  SceneView& view = surface.View();
  const AviServiceResult served =
      ServeAviRecording(view.Movie, surface.Gl(), MovieSources(app, view), facts);
  if (!served.Error.empty()) app.Host.Log(served.Error);
}

// Draws the movie frame a handshake found due, from the handshake's frame
// and the workpiece copied then; nothing when none waits. Called once the
// run goes on, and before anything that would take the copy past that
// handshake or end the movie.
void DrawDueMovieFrame(Application& app) {
  const std::shared_ptr<const ViewFrame> frame = std::move(app.MovieFrameDue);
  app.MovieFrameDue.reset();
  if (!frame) return;
  // The frames the movie's threads took go first.
  app.FrameDisplay.MovieWorkers().Drain();
  ViewSurface& surface = MovieSurface(app);
  if (!IsAviRecording(surface.View().Movie.Recorder)) return;
  std::string error;
  bool drawn = false;
  // The run's cut keeps the shared threads: the frame's lists have their own.
  surface.View().Work.OwnThreads = 1;
  app.Painter.WithScene(
      surface.View(), SceneFrameKind::kRunBusy,
      [&](const SceneInputs& in) {
        drawn = surface.Begin(&error);
        if (drawn) DrawScene(surface.Gl(), surface.View(), in);
      },
      frame);
  surface.View().Work.OwnThreads = 0;
  if (!drawn) {
    app.Host.Log("The view could not be drawn for the movie: " + error);
    return;
  }
  WriteAviFrame(surface.View().Movie.Recorder, surface.Gl());
  surface.End();
}

// Copies what changed of the workpiece since the last handshake, for the
// views to draw from while the run cuts on.
void CopyRunWorkpiece(Application& app) {
  Session& s = *app.S;
  s.Control.Records.Check("copying the workpiece");
  if (s.Records.Work().WorkPresent == 0) {
    FreeDexelModel(app.RunWork);
    app.RunWork.CountX = 0;
    app.RunWorkCopied = 1;
    return;
  }
  if (app.RunWorkRefused != 0) return;
  const DexelModel& work = s.Records.Work().Workpiece();
  // The first copy doubles the workpiece's memory: a model that would leave
  // the system short is not copied, and the views keep their last lists for
  // the rest of the run rather than have the run's memory taken from it.
  bool refused = false;
  if (!app.RunWork.Allocated()) refused = MirrorCopyBytes(work) > AvailableMemoryBytes() / 2;
  if (!refused) {
    try {
      MirrorChangedBlocks(work, app.RunWork);
    } catch (const std::bad_alloc&) {
      refused = true;
    }
  }
  if (refused) {
    FreeDexelModel(app.RunWork);
    app.RunWork.CountX = 0;
    app.RunWorkCopied = 0;
    app.RunWorkRefused = 1;
    app.Host.Log("The workpiece is too large to copy for the view: the view shows the cut at the "
                 "run's end");
    return;
  }
  app.RunWorkCopied = 1;
}

// The movie at a handshake: whether a frame is due is known from the
// frame's facts; a due one is drawn while the run goes on, on the movie's
// threads when they may (threads) or else after the handshake, from the
// workpiece copied in it.
void TakeMovieFrame(Application& app, bool threads) {
  ViewSurface& surface = MovieSurface(app);
  AviRecorder& recorder = surface.View().Movie.Recorder;
  if (!IsAviRecording(recorder) || app.Shell.Run.DisplaySuspended != 0) return;
  std::shared_ptr<const ViewFrame> frame = ShownFrame(app);
  const AviFrameFacts facts{frame->ToolNumber, frame->Position.ToolAxis, frame->CurrentLine, 0};
  if (!AviFrameDue(recorder, app.S->Movie, facts)) return;
  if (threads) {
    if (app.FrameDisplay.MovieWorkers().Take(frame, recorder)) return;
    // Refused for memory: the views' copy, as for the rest of the run.
    CopyRunWorkpiece(app);
  }
  app.MovieFrameDue = std::move(frame);
  app.Queue.Post([&app] { DrawDueMovieFrame(app); });
}

// A frame the run published (shown: a window or a movie may show it) or
// the run's pause or end. The thread waits in its handshake, is held at a
// stop or has ended: the views may read the model now, and copy what
// they will draw; they draw after the handshake.
void DrawRunFrame(Application& app, bool shown) {
  // A movie frame the last handshake left is drawn before the copy moves on.
  DrawDueMovieFrame(app);
  ViewSurface* window = app.Platform.WindowView();
  const bool windowShows = shown && app.Shell.Run.DisplaySuspended == 0 && window != nullptr &&
                           window->Showing();
  const bool movie = shown && IsAviRecording(MovieSurface(app).View().Movie.Recorder);
  // The movie's threads copy the workpiece for themselves.
  const bool movieThreads = movie && app.FrameDisplay.MovieWorkers().Fit();
  const int64_t asked = SteadyNanoseconds();
  if (app.ImageWaiting != 0 || windowShows || (movie && !movieThreads)) CopyRunWorkpiece(app);
  const SceneFrameKind kind = FrameKindNow(app);
  if (app.ImageWaiting != 0) {
    WithOffscreenSurface(app, [&](OffscreenSurface& surface) {
      app.Painter.WithScene(surface.View(), kind, [&](const SceneInputs& in) {
        std::string error;
        if (!BuildListsOnSurface(surface, in, &error))
          app.Host.Log("The view could not be drawn for the image: " + error);
      });
    });
    app.ImageLists = 1;
  }
  if (!shown || app.Shell.Run.DisplaySuspended != 0) return;
  if (windowShows) {
    // The window builds its lists from the copy as it paints, while the
    // run goes on. Until it has shown this frame the run need not wait for
    // it (a movie's frames are waited for all the same), nor for three
    // times as long as this handshake held it, nor before the window's
    // frame time is up.
    const int64_t now = SteadyNanoseconds();
    app.S->RunView.WindowRestsUntil.store(
        std::max(now + 3 * std::max<int64_t>(0, now - asked), asked + kWindowRunFrameNs));
    app.S->RunView.WindowBehind.store(1);
    window->RequestPaint();
  }
  TakeMovieFrame(app, movieThreads);
}

// A movie's start or close, outside a frame.
void ServeMovieRequest(Application& app, MovieRequest request) {
  // The last frame taken is the movie's before it closes.
  DrawDueMovieFrame(app);
  app.FrameDisplay.MovieWorkers().Stop();
  ViewSurface& surface = MovieSurface(app);
  SceneView& view = surface.View();
  // The movie's size is the view's, as its frames will be drawn.
  SizeView(view, app.S->Defs.Settings);
  if (request == MovieRequest::kStart) {
    view.Movie.StartRequest.store(1);
  } else {
    if (!IsAviRecording(view.Movie.Recorder)) return;
    view.Movie.CloseRequest.store(1);
  }
  if (!surface.Begin()) {
    // Without a context the movie cannot be started; a close needs none.
    if (request == MovieRequest::kStart) {
      view.Movie.StartRequest.store(0);
      app.Host.Log("The movie could not be started: the view has no context to draw in");
      return;
    }
  }
  ServeMovie(app, surface, nullptr);
  surface.End();
  UpdateRunWatched(app);
}

}  // namespace

void UpdateRunWatched(Application& app) {
  const ViewSurface* window = app.Platform.WindowView();
  const bool watched = (window != nullptr && window->Showing()) ||
                       IsAviRecording(MovieSurface(app).View().Movie.Recorder);
  app.S->RunView.Window.store(watched ? 1 : 0);
  app.S->RunView.EveryFrame.store(IsAviRecording(MovieSurface(app).View().Movie.Recorder) ? 1 : 0);
}

std::shared_ptr<const ViewFrame> ShownFrame(Application& app) {
  Session& s = *app.S;
  // While the run thread works on its records, the frame it published last.
  if (!s.Control.Records.MayUse()) {
    if (std::shared_ptr<const ViewFrame> latest = s.Frames.Published.Latest()) return latest;
  }
  s.Control.Records.Check("a frame made from the run's records");
  return MakeViewFrame(s);
}

SceneFrameKind FrameKindNow(Application& app) {
  if (!RunActive(app)) return SceneFrameKind::kIdle;
  return app.S->Control.Records.MayUse() ? SceneFrameKind::kRunRedraw : SceneFrameKind::kRunBusy;
}

const ToolPaths& ToolPathsNow(Application& app) {
  if (FrameKindNow(app) != SceneFrameKind::kIdle) return app.PathTraces.Paths;
  return UpdateToolPaths(app.Ports.DetachedPass, app.S->Display, app.PathTraces);
}

const ToolPaths* ToolPathsForPaint(Application& app) {
  const ToolPathTraces& traces = app.PathTraces;
  const DisplayListTable& lists = app.S->Display;
  if (traces.Serials[0] == lists.Serial(kListPath) &&
      traces.Serials[1] == lists.Serial(kListPath2))
    return &traces.Paths;
  if (app.PathTracePosted == 0 && FrameKindNow(app) == SceneFrameKind::kIdle) {
    app.PathTracePosted = 1;
    app.Queue.Post([&app] {
      app.PathTracePosted = 0;
      // A run begun meanwhile: the next paint with none asks again.
      if (FrameKindNow(app) != SceneFrameKind::kIdle) return;
      ToolPathsNow(app);
      if (ViewSurface* window = app.Platform.WindowView()) window->RequestPaint();
    });
  }
  return nullptr;
}

int32_t SaveApplicationViewImage(Application& app, const std::string& path) {
  OffscreenSurface& surface = app.Offscreen;
  // The image shows what the window shows.
  if (ViewSurface* window = app.Platform.WindowView()) {
    surface.View().Camera = window->View().Camera;
    surface.View().ViewCentreSeen = window->View().ViewCentreSeen;
    surface.View().Pick = window->View().Pick;
    // The picked point's list is each context's own.
    if (surface.View().Pick.IndicatorState > 0) surface.View().Pick.IndicatorState = 2;
  }
  if (FrameKindNow(app) == SceneFrameKind::kRunBusy) {
    // The model may be read only inside the run's handshake: one is asked
    // for, and its frame brings the image's lists up to date. A run that
    // shows no step for a while leaves the lists as they are.
    app.ImageWaiting = 1;
    app.ImageLists = 0;
    app.S->Control.RedrawOnce.store(1);
    const bool served = app.Queue.WaitUntil(
        [&app] { return app.ImageLists != 0 || FrameKindNow(app) != SceneFrameKind::kRunBusy; },
        std::chrono::seconds(5));
    app.ImageWaiting = 0;
    if (!served)
      app.Host.Log("The run showed no frame for the image in 5 s: the image shows the "
                   "workpiece as last drawn");
  }
  int32_t result = kImageNotDrawn;
  std::string error;
  const ToolPaths& paths = ToolPathsNow(app);
  WithOffscreenSurface(app, [&](OffscreenSurface& offscreen) {
    app.Painter.WithScene(offscreen.View(), [&](const SceneInputs& in) {
      result = SaveSurfaceImage(offscreen, in, path, &paths, &error);
    });
  });
  if (result != kFileReplaced) {
    app.Host.Log("The view could not be saved as " + path + ": " + error);
    return 0;
  }
  return 1;
}

RunFrameDisplay::RunFrameDisplay(Application& app)
    : app_(app), movie_(std::make_unique<MovieFrameWorkers>(app)) {}

RunFrameDisplay::~RunFrameDisplay() = default;

void RunFrameDisplay::NewFrame(bool shown) { DrawRunFrame(app_, shown); }

std::shared_ptr<const ViewFrame> RunFrameDisplay::ShownFrame() { return vestan::ShownFrame(app_); }

SceneFrameKind RunFrameDisplay::FrameKind() { return FrameKindNow(app_); }

const DexelModel* RunFrameDisplay::RunWorkpiece() {
  return app_.RunWorkCopied != 0 ? &app_.RunWork : nullptr;
}

const ToolPaths* RunFrameDisplay::PathsForPaint() { return ToolPathsForPaint(app_); }

std::vector<std::vector<Colour>> RunFrameDisplay::PathColours() {
  return ReadModulePathColours(app_.S->Modules);
}

int32_t RunFrameDisplay::HideRapidPath() {
  return app_.Dispatcher ? app_.Dispatcher->Toggles.PathShift : 0;
}

void RunFrameDisplay::Painted() {
  if (RunActive(app_)) ++app_.RunViewPaints;
  // The window has caught up with the run: its next frame may be waited
  // for once the rest its last handshake set is over.
  app_.S->RunView.WindowBehind.store(0);
}

SceneRecords SceneRecordsOf(Application& app) {
  Session& s = *app.S;
  return {s.Defs,    s.View,     s.Records.Work(),  s.Memory.Offsets,
          s.Display, s.Progress, s.Control.Records, app.Arguments.RebuildLists};
}

void InstallRunDisplay(Application& app) {
  app.Runs.SetFrameSink(&app.FrameDisplay);
  app.Runs.OnRecordingRequest = [&app](MovieRequest request) {
    ServeMovieRequest(app, request);
  };
}

void EndRunDisplay(Application& app) {
  DrawDueMovieFrame(app);
  app.FrameDisplay.MovieWorkers().Stop();
  app.RunWorkCopied = 0;
  app.RunWorkRefused = 0;
  FreeDexelModel(app.RunWork);
}

void CloseRunDisplay(Application& app) {
  ServeMovieRequest(app, MovieRequest::kClose);
  app.Offscreen.Offscreen().Context.Close();
}

}  // namespace vestan
