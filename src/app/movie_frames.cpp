#include "app/movie_frames.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "app/start_up.h"
#include "display/frame_readback.h"
#include "display/scene_painter.h"
#include "display/view_image.h"
#include "model/model_mirror.h"
#include "platform/progress.h"
#include "platform/system_memory.h"
#include "platform/thread_pool.h"
#include "simulation/module_links.h"

namespace vestan {

namespace {

// What the painter asks of the program, answered from a worker's job: the
// frame taken, a busy frame drawn from the worker's copy, no paths.
class JobSource final : public SceneSource {
 public:
  JobSource(const std::shared_ptr<const ViewFrame>& frame, const DexelModel& copy,
            const std::vector<std::vector<Colour>>& colours, int32_t hideRapid)
      : frame_(frame), copy_(copy), colours_(colours), hideRapid_(hideRapid) {}
  std::shared_ptr<const ViewFrame> ShownFrame() override { return frame_; }
  SceneFrameKind FrameKind() override { return SceneFrameKind::kRunBusy; }
  const DexelModel* RunWorkpiece() override { return &copy_; }
  const ToolPaths* PathsForPaint() override { return nullptr; }
  std::vector<std::vector<Colour>> PathColours() override { return colours_; }
  int32_t HideRapidPath() override { return hideRapid_; }
  void Painted() override {}

 private:
  const std::shared_ptr<const ViewFrame>& frame_;
  const DexelModel& copy_;
  const std::vector<std::vector<Colour>>& colours_;
  int32_t hideRapid_;
};

}  // namespace

int32_t MovieFrameWorkers::ThreadCount() {
  return std::clamp(DefaultThreadCount("VESTAN_CUT_THREADS") - 1, 2, 4);
}

bool MovieFrameWorkers::Fit() const {
  const DisplayListTable& table = app_.S->Display;
  return refused_ == 0 && app_.Platform.WindowView() == nullptr &&
         table.PathDisplay.load(std::memory_order_relaxed) == 0 &&
         table.PathDisplay2.load(std::memory_order_relaxed) == 0;
}

void MovieFrameWorkers::Start() {
  if (!workers_.empty()) return;
  stop_.store(0);
  found_ = std::make_shared<FoundBlockCalls>();
  for (int32_t i = 0; i < threads_; ++i) workers_.push_back(std::make_unique<Worker>());
  for (const std::unique_ptr<Worker>& worker : workers_)
    worker->Thread = std::thread([this, w = worker.get()] { Work(*w); });
}

bool MovieFrameWorkers::Take(std::shared_ptr<const ViewFrame> frame, AviRecorder& recorder) {
  Session& s = *app_.S;
  s.Control.Records.Check("copying the workpiece for the movie");
  const WorkDocument& document = s.Records.Work();
  const DexelModel& work = document.Workpiece();
  // The first copies take the workpiece's memory once for each thread: a
  // model that would leave the system short is drawn by the main thread
  // from the views' one copy instead.
  if (refused_ == 0 && workers_.empty() && document.WorkPresent != 0 &&
      MirrorCopyBytes(work) * static_cast<uint64_t>(threads_) > AvailableMemoryBytes() / 2) {
    refused_ = 1;
    app_.Host.Log("The workpiece is too large to copy for the movie's threads: the movie's "
                  "frames are drawn one by one");
  }
  if (refused_ != 0) return false;
  Start();
  Worker& worker = *workers_[static_cast<size_t>(given_ % threads_)];
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return worker.Busy.load() == 0; });
  }
  if (document.WorkPresent == 0) {
    FreeDexelModel(worker.Copy);
    worker.Copy.CountX = 0;
  } else {
    try {
      MirrorChangedBlocks(work, worker.Copy);
    } catch (const std::bad_alloc&) {
      FreeDexelModel(worker.Copy);
      worker.Copy.CountX = 0;
      refused_ = 1;
      app_.Host.Log("The workpiece is too large to copy for the movie's threads: the movie's "
                    "frames are drawn one by one");
      Drain();
      return false;
    }
  }
  const SceneView& view = app_.Offscreen.View();
  Job& job = worker.Next;
  job.Work = &document;
  job.Frame = std::move(frame);
  job.Camera = view.Camera;
  job.Pick = view.Pick;
  // The picked point's list is each context's own.
  if (job.Pick.IndicatorState > 0) job.Pick.IndicatorState = 2;
  job.Zoom = view.Zoom;
  job.AnimationPhase = view.AnimationPhase;
  job.PathColours = ReadModulePathColours(s.Modules);
  job.HideRapidPath = app_.FrameDisplay.HideRapidPath();
  job.Recorder = &recorder;
  {
    std::lock_guard<std::mutex> hold(lock_);
    worker.Turn = given_++;
    worker.Busy.store(1);
  }
  changed_.notify_all();
  return true;
}

void MovieFrameWorkers::Drain() {
  std::vector<std::string> errors;
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return written_.load() == given_; });
    errors.swap(errors_);
  }
  for (const std::string& error : errors)
    app_.Host.Log("The view could not be drawn for the movie: " + error);
}

void MovieFrameWorkers::Stop() {
  // A copy refused holds for one run.
  refused_ = 0;
  if (workers_.empty()) return;
  Drain();
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_.store(1);
  }
  changed_.notify_all();
  for (const std::unique_ptr<Worker>& worker : workers_) worker->Thread.join();
  workers_.clear();
  found_.reset();
  given_ = 0;
  written_.store(0);
}

bool MovieFrameWorkers::Draw(Worker& worker, OffscreenView& offscreen,
                             std::vector<uint8_t>& pixels, std::string* error) {
  Job& job = worker.Next;
  SceneView& view = offscreen.View;
  view.Camera = job.Camera;
  view.Pick = job.Pick;
  view.Zoom = job.Zoom;
  view.AnimationPhase = job.AnimationPhase;
  // Long builds show their progress nowhere: the window's bar is the main
  // thread's.
  ProgressState progress;
  Session& s = *app_.S;
  const SceneRecords records{s.Defs,    s.View,   *job.Work,         s.Memory.Offsets,
                             s.Display, progress, s.Control.Records, app_.Arguments.RebuildLists};
  JobSource source(job.Frame, worker.Copy, job.PathColours, job.HideRapidPath);
  ScenePainter painter(records, source);
  bool drawn = false;
  painter.WithScene(
      view, SceneFrameKind::kRunBusy,
      [&](const SceneInputs& in) {
        drawn = PrepareOffscreenView(offscreen, view.Camera.Width, view.Camera.Height, error);
        if (!drawn) return;
        // A new context's lists start afresh: what they draw with is set
        // again. The run's cut keeps the shared threads: the lists have
        // their own; a block another thread found is not found again, but
        // in the check that rebuilds every block.
        view.Work.OwnThreads = 1;
        view.Work.Found = view.Work.RebuildAll != 0 ? nullptr : found_;
        DrawScene(offscreen.Gl, view, in);
      },
      job.Frame);
  view.Progress = nullptr;
  if (!drawn) return false;
  return ReadFrameBuffer(offscreen.Gl, job.Recorder->Frame, GlPixelFormat::kBgr, pixels);
}

void MovieFrameWorkers::Work(Worker& worker) {
  // The context is made, used and closed on this thread alone.
  auto offscreen = std::make_unique<OffscreenView>(app_.S->Display);
  std::vector<uint8_t> pixels;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [&] { return worker.Busy.load() != 0 || stop_.load() != 0; });
    if (worker.Busy.load() == 0) break;
    hold.unlock();
    std::string error;
    bool drawn = false;
    try {
      drawn = Draw(worker, *offscreen, pixels, &error);
    } catch (const std::exception& e) {
      error = e.what();
    }
    worker.Next.Frame.reset();
    hold.lock();
    // The frames go into the movie in the order they were taken: the
    // thread whose turn it is writes alone, the others waiting for their
    // turn, and the lock is free meanwhile (a write may wait for the disk).
    changed_.wait(hold, [&] { return written_.load() == worker.Turn; });
    if (drawn) {
      hold.unlock();
      AddAviFrame(*worker.Next.Recorder, pixels);
      hold.lock();
    } else {
      errors_.push_back(error.empty() ? "the frame could not be read back" : error);
    }
    written_.store(worker.Turn + 1);
    worker.Busy.store(0);
    changed_.notify_all();
  }
  hold.unlock();
  offscreen.reset();
}

}  // namespace vestan
