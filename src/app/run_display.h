// The program's views of the run: the frame they show (the run's latest
// while its thread works, else one made from the session) and the rest of
// what the painter (display/scene_painter.h) takes from the program, the
// run's redraw handshake in which the views bring their lists up to date
// and a movie takes its frame, and the movie's start and close. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/scene.h"
#include "display/scene_painter.h"
#include "display/view_mapping.h"
#include "display/view_surface.h"
#include "shell/core/frame_sink.h"

namespace vestan {

struct Application;
class MovieFrameWorkers;

// The run's frames as the program's views take them: the workpiece copied
// for them while the run waits, an image's lists built, the window asked
// to paint and a movie's frame taken; and what the painter asks of the
// program (the frame shown and its kind, the run's copy of the workpiece,
// the traced paths, the modules' path colours, the Shift toggle, the
// window's paint counted).
class RunFrameDisplay final : public FrameSink, public SceneSource {
 public:
  explicit RunFrameDisplay(Application& app);
  ~RunFrameDisplay() override;
  void NewFrame(bool shown) override;

  std::shared_ptr<const ViewFrame> ShownFrame() override;
  SceneFrameKind FrameKind() override;
  const DexelModel* RunWorkpiece() override;
  const ToolPaths* PathsForPaint() override;
  std::vector<std::vector<Colour>> PathColours() override;
  int32_t HideRapidPath() override;
  void Painted() override;

  // The threads a movie with no window draws its frames on.
  MovieFrameWorkers& MovieWorkers() { return *movie_; }

 private:
  Application& app_;
  std::unique_ptr<MovieFrameWorkers> movie_;
};

// The frame the views show now: while the run thread works on its records
// the one it published last, else one made from the records.
std::shared_ptr<const ViewFrame> ShownFrame(Application& app);

// What a frame drawn now may do: kIdle with no run; kRunRedraw while the
// run's records are lent to the main thread (its handshake, a stop) or the
// thread has ended; kRunBusy while the run thread works on them.
SceneFrameKind FrameKindNow(Application& app);

// What the painter assembles the scene from, of the application's records.
SceneRecords SceneRecordsOf(Application& app);

// The NC program's paths for the path lists, traced again first when their
// lists were asked for anew and no run is active (during a run the lists
// wait, and the paths stay as they were). Not inside a paint: the tracing
// shows progress, which lets other events in.
const ToolPaths& ToolPathsNow(Application& app);

// The paths for a paint: none while one is still to be traced for its
// list's latest request (the path lists wait), its tracing then posted to
// run after the paint with no run active, and the window painted again.
const ToolPaths* ToolPathsForPaint(Application& app);

// Someone watches the run (a window that shows it, a movie that records):
// the run publishes its frames and waits for them only then.
void UpdateRunWatched(Application& app);

// Gives the run control its frame sink and the movie's requests.
void InstallRunDisplay(Application& app);

// At a run's end: the movie's last frame drawn, the run's copy of the
// workpiece given back.
void EndRunDisplay(Application& app);

// At shut-down: a movie still recording is closed, the offscreen context
// goes.
void CloseRunDisplay(Application& app);

}  // namespace vestan
