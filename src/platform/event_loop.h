// The main thread's loop as the platform drives it: the program's own when
// it has no window, a window system's otherwise. Either serves the one
// main-thread queue with its timers (post, send, wait while serving).
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/main_thread_queue.h"

namespace vestan {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual MainThreadQueue& Queue() = 0;
  // Main thread: serves the queue, the timers and the window's events until
  // Quit; returns Quit's exit code.
  virtual int32_t Exec() = 0;
  // Any thread: Exec returns with exitCode once the work in hand is done.
  virtual void Quit(int32_t exitCode) = 0;
};

// The loop of a program with no window: the queue's own.
class HeadlessEventLoop : public EventLoop {
 public:
  // The thread that makes the loop is the main thread.
  explicit HeadlessEventLoop(const Clock& clock) : queue_(clock) {}
  MainThreadQueue& Queue() override { return queue_; }
  int32_t Exec() override { return queue_.Run(); }
  void Quit(int32_t exitCode) override { queue_.Quit(exitCode); }

 private:
  MainThreadQueue queue_;
};

}  // namespace vestan
