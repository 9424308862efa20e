// SIGTERM and SIGINT as a request to end: taken by a handler that only
// writes to a pipe, and answered on a thread of their own, so that the
// program can end in its usual order (its log's last line, its files
// closed, its temporary files removed).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace vestan {

class TerminationSignals {
 public:
  // Handles SIGTERM and SIGINT until destroyed: onSignal(signal) is called
  // on the watcher's thread at the first one; a second one ends the process
  // at once with 128 + its number, as an unhandled one would. One instance
  // at a time.
  explicit TerminationSignals(std::function<void(int)> onSignal);
  // Puts the former handlers back, then stops and joins the watcher.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether the handlers are in place (a pipe could be made).
  bool Active() const { return watcher_.joinable(); }

 private:
  std::function<void(int)> onSignal_;
  std::thread watcher_;
};

}  // namespace vestan
