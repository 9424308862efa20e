#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <thread>

namespace vestan {
namespace {

using ::testing::ExitedWithCode;

// The handler stays for the process's life: each case runs in a process of
// its own, whose exit code says what it saw.

// Raises the signal under a watcher: 0 when the watcher's thread heard it.
int HeardOnTheWatchersThread(int signal) {
  std::promise<std::pair<int, std::thread::id>> heard;
  const TerminationSignals watch(
      [&heard](int s) { heard.set_value({s, std::this_thread::get_id()}); });
  if (!watch.Active()) return 1;
  ::raise(signal);
  const auto [got, thread] = heard.get_future().get();
  return got == signal && thread != std::this_thread::get_id() ? 0 : 2;
}

// SIGTERM and SIGINT reach the callback on the watcher's thread, not in the
// handler.
TEST(TerminationSignalsDeathTest, ASignalIsHandedToTheWatcher) {
  for (const int signal : {SIGTERM, SIGINT})
    EXPECT_EXIT(std::_Exit(HeardOnTheWatchersThread(signal)), ExitedWithCode(0), "") << signal;
}

// A signal taken once the handler is in place but before the watcher is
// there (the program's start) waits for the watcher; one after the watcher
// has gone (its end) is kept, and the process goes on to its own end.
int HeardByALaterWatcher() {
  if (!InstallTerminationHandler()) return 1;
  ::raise(SIGTERM);
  std::promise<int> heard;
  const TerminationSignals watch([&heard](int s) { heard.set_value(s); });
  return heard.get_future().get() == SIGTERM ? 0 : 2;
}

int KeptAfterTheWatcher() {
  { const TerminationSignals watch([](int) {}); }
  ::raise(SIGINT);
  return TerminationSignalTaken() == SIGINT ? 0 : 2;
}

TEST(TerminationSignalsDeathTest, ASignalBeforeOrAfterTheWatcherDoesNotEndTheProcess) {
  EXPECT_EXIT(std::_Exit(HeardByALaterWatcher()), ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(KeptAfterTheWatcher()), ExitedWithCode(0), "");
}

// A second signal ends the process at once, with 128 + its number.
TEST(TerminationSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        InstallTerminationHandler();
        ::raise(SIGTERM);
        ::raise(SIGINT);
        std::_Exit(0);
      },
      ExitedWithCode(130), "");
}

}  // namespace
}  // namespace vestan
