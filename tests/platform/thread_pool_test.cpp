#include "platform/thread_pool.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vestan {
namespace {

// Many runs in a row, as the kernel makes them: every task runs exactly
// once per run, on a thread numbered within the pool, one task at a time per
// thread, and what the tasks wrote is seen by the caller when Run returns.
TEST(ThreadPool, EveryTaskRunsOnceInEveryRun) {
  for (int32_t threads : {1, 2, 5}) {
    ThreadPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (int32_t count : {0, 1, 3, 64, 1000}) {
      for (int run = 0; run < 20; ++run) {
        std::vector<int32_t> ran(static_cast<size_t>(count), 0);
        std::vector<std::atomic<int32_t>> inTask(static_cast<size_t>(threads));
        std::atomic<int32_t> overlaps{0};
        pool.Run(count, [&](int32_t task, int32_t thread) {
          ASSERT_GE(thread, 0);
          ASSERT_LT(thread, threads);
          if (inTask[static_cast<size_t>(thread)].fetch_add(1) != 0) ++overlaps;
          ++ran[static_cast<size_t>(task)];  // each task's own slot: no race
          inTask[static_cast<size_t>(thread)].fetch_sub(1);
        });
        EXPECT_EQ(overlaps.load(), 0);
        for (int32_t k = 0; k < count; ++k)
          ASSERT_EQ(ran[static_cast<size_t>(k)], 1) << threads << " threads, task " << k;
      }
    }
  }
}

// A run asked to use fewer threads than the pool has runs on the caller and
// the lowest-numbered workers only, and still runs every task once; the
// workers left out take part again in the next full run.
TEST(ThreadPool, ARunUsesNoMoreThreadsThanItIsGiven) {
  ThreadPool pool(5);
  for (int32_t limit : {1, 2, 3, 5, 9, 0}) {
    const int32_t most = limit > 0 ? std::min(limit, 5) : 5;
    for (int run = 0; run < 20; ++run) {
      std::vector<int32_t> ran(300, 0);
      std::atomic<int32_t> beyond{0};
      pool.Run(
          300,
          [&](int32_t task, int32_t thread) {
            if (thread >= most) ++beyond;
            ++ran[static_cast<size_t>(task)];
          },
          limit);
      EXPECT_EQ(beyond.load(), 0) << "limit " << limit;
      for (int32_t k = 0; k < 300; ++k) ASSERT_EQ(ran[static_cast<size_t>(k)], 1) << k;
    }
  }
}

// Workers asleep after a pause still take the next run's tasks, and a pool
// destroyed at once after a run, or without any, joins its workers.
TEST(ThreadPool, WakesAfterSleepingAndJoinsOnDestruction) {
  { ThreadPool idle(4); }
  ThreadPool pool(4);
  std::atomic<int32_t> sum{0};
  pool.Run(100, [&](int32_t task, int32_t) { sum += task; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::set<int32_t> threads;
  std::mutex mutex;
  pool.Run(400, [&](int32_t task, int32_t thread) {
    sum += task;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(thread);
  });
  EXPECT_EQ(sum.load(), 4950 + 79800);
  EXPECT_GT(threads.size(), 1u);
}

// Shares given by the caller, empty ones among them, still run every task
// once; a thread whose share is empty only helps.
TEST(ThreadPool, GivenSharesRunEveryTaskOnce) {
  ThreadPool pool(4);
  const std::vector<std::vector<int32_t>> cases = {
      {0, 10, 20, 30, 40}, {0, 0, 0, 40, 40}, {0, 40, 40, 40, 40}, {0, 1, 2, 3, 40}};
  for (const std::vector<int32_t>& starts : cases) {
    for (int run = 0; run < 20; ++run) {
      std::vector<std::atomic<int32_t>> ran(40);
      pool.Run(
          40, [&](int32_t task, int32_t) { ++ran[static_cast<size_t>(task)]; }, 4, starts.data());
      for (int32_t k = 0; k < 40; ++k)
        ASSERT_EQ(ran[static_cast<size_t>(k)].load(), 1) << starts[1] << " " << k;
    }
  }
}

// A count too large for the shares' counters, with room for every thread's
// last claim (about 16.7 million tasks on 255 threads), still runs every
// task once: on the calling thread alone.
TEST(ThreadPool, ACountTooLargeForTheSharesRunsOnTheCaller) {
  ThreadPool pool(255);
  const int32_t count = 16'800'000;
  std::vector<uint8_t> ran(static_cast<size_t>(count), 0);
  std::atomic<int32_t> elsewhere{0};
  pool.Run(count, [&](int32_t task, int32_t thread) {
    if (thread != 0) ++elsewhere;
    ++ran[static_cast<size_t>(task)];
  });
  EXPECT_EQ(elsewhere.load(), 0);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), uint8_t{1}), count);
}

// A thread held up in a task of its share (a core taken away, a long task)
// does not hold up the rest of it: the others take every task left, down to
// the last, though the thread has joined the run; and they take them one at
// a time, so that both helpers get some.
TEST(ThreadPool, AThreadHeldUpInItsShareLeavesTheRestToTheOthers) {
  ThreadPool pool(3);
  const std::vector<int32_t> starts = {0, 1, 2, 12};  // thread 2's share: tasks 2 to 11
  int32_t heldRuns = 0, bothHelped = 0;
  for (int run = 0; run < 20; ++run) {
    std::vector<std::atomic<int32_t>> by(12);
    std::atomic<int32_t> rest{0};
    std::atomic<bool> timedOut{false};
    pool.Run(
        12,
        [&](int32_t task, int32_t thread) {
          by[static_cast<size_t>(task)].store(thread + 1);
          if (task < 2) {
            // Time for thread 2 to join and take its first task.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          } else if (task == 2 && thread == 2) {
            // Held until the other nine of its share have run.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (rest.load() < 9 && !timedOut.load()) {
              if (std::chrono::steady_clock::now() > until) timedOut.store(true);
              std::this_thread::yield();
            }
          } else if (task > 2) {
            // Held a moment, so that the second helper comes before the
            // first has taken everything.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++rest;
          }
        },
        3, starts.data());
    ASSERT_FALSE(timedOut.load()) << run;
    // Thread 2 came too late to take its first task (a machine short of
    // processors): it was not held.
    if (by[2].load() != 3) continue;
    ++heldRuns;
    std::set<int32_t> helpers;
    for (int32_t k = 3; k < 12; ++k) helpers.insert(by[static_cast<size_t>(k)].load() - 1);
    // Every one of the rest by the others; both of them, unless one of them
    // lost its processor for the whole while (a loaded machine).
    EXPECT_FALSE(helpers.contains(2)) << run;
    EXPECT_FALSE(helpers.empty()) << run;
    if (helpers == std::set<int32_t>{0, 1}) ++bothHelped;
  }
  EXPECT_GT(heldRuns, 0);
  EXPECT_GT(bothHelped, 0);
}

// Runs of every width in a row, some after a pause long enough for the
// workers to fall asleep: a worker that comes late to a run (still waking,
// or without a processor) never runs a task of it after it has returned,
// nor one of the next run with the last run's function.
TEST(ThreadPool, ALateWorkerTakesNothingOfARunThatHasEnded) {
  ThreadPool pool(5);
  std::atomic<int32_t> current{-1}, wrong{0};
  for (int32_t run = 0; run < 3000; ++run) {
    const int32_t count = 1 + run % 7;
    std::vector<int32_t> ran(static_cast<size_t>(count), 0);
    current.store(run);
    pool.Run(
        count,
        [&, run](int32_t task, int32_t) {
          if (current.load() != run) ++wrong;
          ++ran[static_cast<size_t>(task)];
        },
        1 + run % 5);
    current.store(-1);
    for (int32_t k = 0; k < count; ++k) ASSERT_EQ(ran[static_cast<size_t>(k)], 1) << run;
    if (run % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(wrong.load(), 0);
}

// Owners asking for the same count share one pool and take turns on it: a
// run tried while another is in progress runs nothing; the pool goes with
// its last holder.
TEST(ThreadPool, SharedPoolIsOneSetOfWorkersTakenInTurns) {
  std::shared_ptr<ThreadPool> a = ThreadPool::Shared(3), b = ThreadPool::Shared(3);
  const std::shared_ptr<ThreadPool> other = ThreadPool::Shared(2);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
  EXPECT_EQ(a->Threads(), 3);
  std::atomic<int32_t> ran{0}, refused{0};
  EXPECT_TRUE(a->TryRun(6, [&](int32_t, int32_t) {
    ++ran;
    if (!b->TryRun(1, [&](int32_t, int32_t) { ran += 100; })) ++refused;
  }));
  EXPECT_EQ(ran.load(), 6);
  EXPECT_EQ(refused.load(), 6);
  EXPECT_TRUE(b->TryRun(4, [&](int32_t, int32_t) { ++ran; }));
  EXPECT_EQ(ran.load(), 10);
  const std::weak_ptr<ThreadPool> gone = a;
  a.reset();
  b.reset();
  EXPECT_TRUE(gone.expired());
}

TEST(ThreadPool, DefaultCountIsCappedByTheVariable) {
  const int32_t all = DefaultThreadCount(nullptr);
  EXPECT_GE(all, 1);
  ::setenv("VESTAN_TEST_THREADS", "1", 1);
  EXPECT_EQ(DefaultThreadCount("VESTAN_TEST_THREADS"), 1);
  // Not a positive whole number, or above the processors: no cap.
  for (const char* value : {"0", "-2", "x", "3x", "100000"}) {
    ::setenv("VESTAN_TEST_THREADS", value, 1);
    EXPECT_EQ(DefaultThreadCount("VESTAN_TEST_THREADS"), all) << value;
  }
  ::unsetenv("VESTAN_TEST_THREADS");
  EXPECT_EQ(DefaultThreadCount("VESTAN_TEST_THREADS"), all);
}

}  // namespace
}  // namespace vestan
