// Qt's loop serving the main thread's queue: a worker's sends and posts are
// carried out, the queue's timers tick, a wait on the main thread goes on
// handling the window's events, and a quit asked for before the loop runs
// ends it at once.
#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/worker_thread.h"
#include "window_world.h"

namespace vestan {
namespace {

TEST(QtEventLoop, ServesSendsPostsAndTimersAndPumpsWhileWaiting) {
  VESTAN_NEED_DISPLAY();
  int argc = 1;
  char name[] = "vestan9";
  char* argv[] = {name, nullptr};
  QtShellPlatform platform(&argc, argv);
  EventLoop& loop = platform.Loop();
  MainThreadQueue& queue = loop.Queue();

  std::atomic<int32_t> sent{0}, posted{0};
  int32_t ticks = 0, qtEvents = 0;
  WorkerThread worker(queue);
  queue.Timers().Set({9, 1}, 5, [&] {
    if (++ticks == 3) queue.Timers().Kill({9, 1});
  });
  ASSERT_TRUE(worker.Start([&] {
    for (int32_t i = 0; i < 10; ++i) {
      if (queue.Send([&] { ++sent; })) {
      }
      queue.Post([&] { ++posted; });
    }
    return 0;
  }));
  // The worker is joined from inside the loop; meanwhile a window event (a
  // Qt timer) must still come.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(1, [&] { ++qtEvents; });
    worker.Join();
    queue.WaitUntil([&] { return ticks >= 3 && posted.load() == 10 && qtEvents > 0; },
                    std::chrono::seconds(10));
    loop.Quit(7);
  });
  EXPECT_EQ(loop.Exec(), 7);
  EXPECT_EQ(sent.load(), 10);
  EXPECT_EQ(posted.load(), 10);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(qtEvents, 1);

  // Asked to quit before it runs: it returns at once.
  QtShellPlatform again(&argc, argv);
  again.Loop().Quit(3);
  EXPECT_EQ(again.Loop().Exec(), 3);
}

}  // namespace
}  // namespace vestan
