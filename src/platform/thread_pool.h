// A fixed set of persistent worker threads that share out numbered tasks
// with the calling thread: for work split into many small independent
// pieces many times a second (the cutting kernel's rows).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vestan {

// Threads work should use: the machine's processors, capped by the
// environment variable named (a positive whole number) when it is set.
int32_t DefaultThreadCount(const char* capVariable);

class ThreadPool {
 public:
  // threads counts the calling thread: threads - 1 workers are started (none
  // for 1 or less).
  explicit ThreadPool(int32_t threads);
  // Stops and joins every worker.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  int32_t Threads() const { return static_cast<int32_t>(workers_.size()) + 1; }

  // Runs task(k, thread) once for every k in [0, count), spread over at most
  // threads threads (all the pool's for 0 or less, never more than count),
  // the calling thread among them (thread is 0 on the caller, 1.. on the
  // workers; one thread runs one task at a time), and returns when all have
  // returned. Only the workers the run uses are woken. Each thread first
  // takes its own share of consecutive tasks, in ascending order, then helps
  // with what is left of the others' (the fullest share first: a task at a
  // time while its thread cuts it, half of the rest at a time while that
  // thread has not joined): from run to run of the same split a task goes to
  // the same thread unless another is late, so the data it touches stays in
  // that core's cache. One Run at a time; a count of hundreds of millions
  // of tasks (more than the shares' counters hold with room for the
  // threads' last claims) runs on the calling thread alone. The shares are
  // equal runs of tasks, or, given shareStarts (threads + 1 ascending task
  // numbers from 0 to count), [shareStarts[p], shareStarts[p + 1]) for
  // thread p: a caller that knows its tasks' costs keeps each thread's share
  // of the work where it was last time. Given beforeWaiting, the calling
  // thread runs it once no task is left to take, before it waits for the
  // tasks other threads still run (to ask for what it reads next).
  void Run(int32_t count, const std::function<void(int32_t task, int32_t thread)>& task,
           int32_t threads = 0, const int32_t* shareStarts = nullptr,
           const std::function<void()>* beforeWaiting = nullptr);
  // Run for a pool several owners share: false, with nothing run, while
  // another thread's run is in progress.
  bool TryRun(int32_t count, const std::function<void(int32_t task, int32_t thread)>& task,
              int32_t threads = 0, const int32_t* shareStarts = nullptr,
              const std::function<void()>* beforeWaiting = nullptr);

  // The process's pool of threads threads, made at the first asking and
  // shared by all that hold it (freed, its workers joined, with the last):
  // several owners that cut by turns (the tools of a gang head) then keep
  // one set of workers, and the idle workers of one never spin on the
  // processors another's need.
  static std::shared_ptr<ThreadPool> Shared(int32_t threads);

 private:
  // A run costs the caller little beyond its tasks when few cache lines go
  // between the cores (each such move costs a fraction of a microsecond):
  // the caller opens a run with one store that every waiting worker reads,
  // a share's counter is set up by the first thread to take from it, and
  // the caller ends the run with one store and a look at each worker's own
  // busy mark.

  // A share's next task, tagged with the run it was set up for (high 32
  // bits: the run's tag; bit 31: whether the share's own thread has joined
  // the run; the rest: the next task): a thread that finds an older tag sets
  // it up, and a claim made on an older tag takes nothing.
  struct alignas(64) Share {
    std::atomic<uint64_t> word{0};
  };
  // A worker's own: how it is woken from sleep, and which run's tasks it may
  // be taking.
  struct alignas(64) Slot {
    std::atomic<uint32_t> wake{0};  // raised to wake the worker from sleep, and at stop
    std::atomic<bool> sleeping{false};
    // The tag of the run the worker is taking tasks of; 0 none. The caller
    // waits for it to clear before the run returns.
    std::atomic<uint32_t> busy{0};
    // The worker's own: since when it has waited, and how long it spins
    // before it sleeps.
    int64_t idleSince = 0;
    int64_t spinNs = 0;
  };

  void Work(int32_t thread);
  // Waits (spinning, then asleep) for a run other than last that asks for
  // the thread, or for the stop; returns the state found.
  uint64_t Await(Slot& slot, int32_t thread, uint64_t last);
  // Takes and runs tasks of the run tagged tag until none is left.
  void TakeTasks(int32_t thread, uint32_t tag);
  // Share p's word, set up for the run tagged tag if no thread has yet.
  uint64_t ShareWord(int32_t p, uint32_t tag);

  // The current run: its tag, its threads and whether it is open for
  // workers to join; changed at stop. Waiting workers read it over and
  // over: it has its cache line to itself, so that the caller's writes of
  // the run's description do not take the line from each of them.
  alignas(64) std::atomic<uint64_t> state_{0};
  // What the open run is, written before it opens and read by the workers
  // that join it.
  alignas(64) int32_t parts_ = 0;  // threads of the run
  const std::function<void(int32_t, int32_t)>* task_ = nullptr;
  const int32_t* starts_ = nullptr;  // each share's first task, then the count
  uint32_t tag_ = 0;                 // the last run's tag
  // When the last run opened, steady clock ns.
  std::atomic<int64_t> startedAt_{0};
  std::vector<int32_t> evenStarts_;  // the shares when the caller gives none
  std::unique_ptr<Share[]> shares_;
  std::unique_ptr<Slot[]> slots_;   // [0] unused: the caller has none
  std::atomic<bool> taken_{false};  // a TryRun is in progress
  // Workers asleep or going to sleep: while none is, opening a run looks at
  // no worker's own line.
  alignas(64) std::atomic<int32_t> sleepers_{0};
  // Read by the workers at every run.
  alignas(64) std::atomic<bool> callerSleeping_{false};
  std::atomic<bool> stop_{false};
  // Last, so that the records above exist for the workers' whole life.
  std::vector<std::thread> workers_;
};

}  // namespace vestan
