// The busy cursor of long work on the main thread: the wait cursor over the
// whole program while the work lasts. Its timer (the busy-cursor timer of
// the main window) ticks once the main thread is back in its loop, that is
// once the work has ended, and puts the window's own cursor back. Main
// thread only.
#pragma once

#include <functional>

#include "platform/timers.h"

namespace vestan {

class BusyCursor {
 public:
  explicit BusyCursor(TimerTable& timers) : timers_(timers) {}
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // Shows the wait cursor (again) and arms the timer. Called from another
  // thread it does nothing: work there keeps the window free.
  void Show();
  // The window's own cursor back, the timer killed.
  void End();
  bool Showing() const { return showing_; }
  // Long work holds it now (and lets the window's events through).
  bool Held() const { return holds_ > 0; }
  // Called once the wait cursor has gone: the view shows its own again.
  std::function<void()> Ended;

  // While held (long work lets the window's events through now and then),
  // the timer's tick leaves the busy cursor up: the work has not ended.
  class Hold {
   public:
    explicit Hold(BusyCursor& cursor) : cursor_(cursor) { ++cursor_.holds_; }
    ~Hold() { --cursor_.holds_; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    BusyCursor& cursor_;
  };

 private:
  TimerTable& timers_;
  bool showing_ = false;
  int32_t holds_ = 0;
};

}  // namespace vestan
