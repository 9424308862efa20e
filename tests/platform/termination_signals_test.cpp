#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>

namespace vestan {
namespace {

// SIGTERM and SIGINT reach the callback on the watcher's thread, not in the
// handler; once the watcher is gone the former handlers are back.
TEST(TerminationSignals, ASignalIsHandedToTheWatcher) {
  for (const int signal : {SIGTERM, SIGINT}) {
    std::promise<std::pair<int, std::thread::id>> heard;
    struct sigaction before {};
    ::sigaction(signal, nullptr, &before);
    {
      const TerminationSignals watch([&heard](int s) {
        heard.set_value({s, std::this_thread::get_id()});
      });
      ASSERT_TRUE(watch.Active());
      ::raise(signal);
      const auto [got, thread] = heard.get_future().get();
      EXPECT_EQ(got, signal);
      EXPECT_NE(thread, std::this_thread::get_id());
    }
    struct sigaction after {};
    ::sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << signal;
  }
}

}  // namespace
}  // namespace vestan
