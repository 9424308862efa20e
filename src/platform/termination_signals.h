// SIGTERM and SIGINT as a request to end: taken by a handler that only
// writes to a pipe, and answered on a thread of their own, so that the
// program can end in its usual order (its log's last line, its files
// closed, its temporary files removed).
#pragma once

#include <functional>
#include <thread>

namespace vestan {

// Puts the handler of SIGTERM and SIGINT in place for the rest of the
// process's life: the program's first step, so that no signal finds the
// default action (the process ended by the signal, with none of its files
// closed) before its watcher is there or after it has gone. The first
// signal is kept for the watcher of the moment, or the next one made; a
// second one ends the process at once with 128 + its number, as an
// unhandled one would. False when the handler could not be put in place.
// Once per process; later calls do nothing.
bool InstallTerminationHandler();

// The first SIGTERM or SIGINT the process took; 0 none.
int TerminationSignalTaken();

class TerminationSignals {
 public:
  // Watches for the signal the handler keeps (putting the handler in place
  // if that was not done): onSignal(signal) is called on the watcher's
  // thread, at once for one taken before. One instance at a time.
  explicit TerminationSignals(std::function<void(int)> onSignal);
  // Stops and joins the watcher; the handler stays, keeping a later signal
  // from ending the process.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether the watcher runs (the handler is in place).
  bool Active() const { return watcher_.joinable(); }

 private:
  std::function<void(int)> onSignal_;
  std::thread watcher_;
};

}  // namespace vestan
