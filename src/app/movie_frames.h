// A movie recorded with no window draws its frames on threads of its own,
// so that the run goes on while they are drawn: each thread has its own
// offscreen context and lists and its own copy of the workpiece, which the
// run's handshake brings up to date before it hands the thread its frame;
// the threads take the frames by turns and write them in the order taken.
// The run waits at a handshake only while the thread whose turn it is still
// draws its last frame. Main thread, but for the threads' own work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/avi_recording.h"
#include "display/scene.h"
#include "model/dexel_model.h"
#include "model/work_document.h"
#include "nc/frame_records.h"

namespace vestan {

struct Application;

class MovieFrameWorkers {
 public:
  // Threads drawing at once: a frame's drawing is mostly one thread's work
  // in the software OpenGL (its changed blocks are found on threads of the
  // lists' own), so that more of them keep nearer the pace of a run that
  // shows a frame every few milliseconds, as long as the processors are
  // not crowded: one fewer than the processors the cut takes, two at the
  // least (on two processors they still beat one) and four at the most
  // (five gain nothing more on eight, and each copy of the workpiece costs
  // its memory).
  static int32_t ThreadCount();

  explicit MovieFrameWorkers(Application& app) : app_(app), threads_(ThreadCount()) {}
  ~MovieFrameWorkers() { Stop(); }
  MovieFrameWorkers(const MovieFrameWorkers&) = delete;
  MovieFrameWorkers& operator=(const MovieFrameWorkers&) = delete;

  // Whether the next movie frame may go to the threads: no window (a
  // window's movie is drawn in the window's context), no path lists shown
  // (they are built only with no run active, in the context that shows
  // them) and the copies not refused this run.
  bool Fit() const;

  // In the run's handshake, with the records lent: waits until the thread
  // whose turn it is has written its last frame, copies what changed of the
  // workpiece into its copy and gives it the frame, from the offscreen
  // view's camera, to draw and append to recorder. False when the copy was
  // refused for memory (the frames taken before are written first); the
  // caller then draws the frame itself, as it does for the rest of the run.
  bool Take(std::shared_ptr<const ViewFrame> frame, AviRecorder& recorder);

  // Waits until every frame given has been written; logs what could not be
  // drawn.
  void Drain();

  // Drains, ends the threads (their contexts and lists with them) and frees
  // the copies, at a run's or a movie's end; the next Take starts them
  // again, and tries the copies again after a refusal.
  void Stop();

 private:
  // What one frame is drawn from besides the workpiece's copy: the frame,
  // the offscreen view's looks when the frame was taken, and what the
  // scene's painter would ask of the program.
  struct Job {
    // The workpiece's document, bound on the main thread while it holds the
    // run's records: a busy frame reads only what the run leaves alone.
    const WorkDocument* Work = nullptr;
    std::shared_ptr<const ViewFrame> Frame;
    ViewCamera Camera;
    PickState Pick;
    ZoomRectangle Zoom;
    int32_t AnimationPhase = 0;
    std::vector<std::vector<Colour>> PathColours;
    int32_t HideRapidPath = 0;
    AviRecorder* Recorder = nullptr;
  };
  struct Worker {
    // Main thread while idle, the worker's while busy.
    DexelModel Copy;
    Job Next;
    int64_t Turn = 0;
    std::atomic<int32_t> Busy{0};
    std::thread Thread;
  };

  void Start();
  void Work(Worker& worker);
  // Draws the worker's job into pixels: false with the reason in error.
  bool Draw(Worker& worker, OffscreenView& view, std::vector<uint8_t>& pixels,
            std::string* error);

  Application& app_;
  const int32_t threads_;
  std::vector<std::unique_ptr<Worker>> workers_;
  // The blocks' calls the threads found, for the others to take.
  std::shared_ptr<FoundBlockCalls> found_;
  std::mutex lock_;
  std::condition_variable changed_;
  // Frames given and written, in the order given.
  int64_t given_ = 0;
  std::atomic<int64_t> written_{0};
  std::atomic<int32_t> stop_{0};
  int32_t refused_ = 0;  // main thread
  std::vector<std::string> errors_;
};

}  // namespace vestan
