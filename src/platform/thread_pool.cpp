#include "platform/thread_pool.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace vestan {

namespace {

using PoolClock = std::chrono::steady_clock;

// A worker that has finished spins a while for its next run before it
// sleeps: waking it costs the caller a system call and the run the
// scheduler's latency. It spins for twice the last pause between its runs,
// within these bounds, and for the least after a long pause: a steady
// stream of runs (the kernel cuts a pose every few tens of microseconds)
// finds it awake, and an idle pool soon stops burning processor time. The
// least is well above the usual pause: pauses between poses vary by a few
// times (a worker that ran out of tasks early waits longer), and a worker
// that slept through one came late to its run, its share cut by others.
constexpr int64_t kMinSpinNs = 20'000;
constexpr int64_t kMaxSpinNs = 100'000;
// The caller waits this long for the workers still running its tasks
// before it sleeps.
constexpr int64_t kRunSpinNs = 200'000;
// A spinning thread yields the processor now and then after this long: on
// a machine with more threads than processors the thread it waits for may
// be the one waiting for a processor.
constexpr int64_t kYieldAfterNs = 5'000;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

int64_t NowNs() { return PoolClock::now().time_since_epoch().count(); }

// Spins until done() or until the clock passes untilNs, counted from
// startNs; whether done().
template <typename Done>
bool SpinUntil(const Done& done, int64_t startNs, int64_t untilNs) {
  for (int round = 1;; ++round) {
    if (done()) return true;
    Pause();
    // The clock is read now and then: it costs more than a pause.
    if (round % 16 == 0) {
      const int64_t now = NowNs();
      if (now > untilNs) return done();
      if (now - startNs > kYieldAfterNs) std::this_thread::yield();
    }
  }
}

}  // namespace

int32_t DefaultThreadCount(const char* capVariable) {
  // Read once: the library reads a file of the system for it at every call,
  // and a one-thread run asks at every pose.
  static const int32_t processors =
      std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
  int32_t threads = processors;
  const char* cap = capVariable != nullptr ? std::getenv(capVariable) : nullptr;
  if (cap != nullptr) {
    int32_t value = 0;
    const char* end = cap + std::strlen(cap);
    const auto [rest, error] = std::from_chars(cap, end, value);
    if (error == std::errc() && rest == end && value >= 1 && value < threads) threads = value;
  }
  return threads;
}

namespace {

// The run's state word: its tag, the threads it uses, and whether it is
// open for them to join.
uint64_t OpenState(uint32_t tag, int32_t parts) {
  return (uint64_t{tag} << 32) | (static_cast<uint64_t>(parts) << 1) | 1;
}
uint64_t ClosedState(uint32_t tag) { return uint64_t{tag} << 32; }
bool IsOpen(uint64_t state) { return (state & 1) != 0; }
int32_t PartsOf(uint64_t state) { return static_cast<int32_t>((state >> 1) & 0x7fffffff); }
uint32_t TagOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

}  // namespace

ThreadPool::ThreadPool(int32_t threads) {
  const int32_t all = std::max(threads, 1);
  shares_ = std::make_unique<Share[]>(static_cast<size_t>(all));
  slots_ = std::make_unique<Slot[]>(static_cast<size_t>(all));
  for (int32_t k = 1; k < all; ++k) {
    slots_[static_cast<size_t>(k)].spinNs = kMaxSpinNs;
    workers_.emplace_back([this, k] { Work(k); });
  }
}

ThreadPool::~ThreadPool() {
  stop_.store(true);
  state_.store(~uint64_t{0});
  for (size_t k = 1; k <= workers_.size(); ++k) {
    slots_[k].wake.fetch_add(1);
    slots_[k].wake.notify_one();
  }
  for (std::thread& worker : workers_) worker.join();
}

namespace {

// A share's word: the run's tag (high 32 bits), whether the share's own
// thread has joined (bit 31) and the next task (the rest).
constexpr uint64_t kOwnerJoined = uint64_t{1} << 31;
int32_t NextOf(uint64_t word) { return static_cast<int32_t>(word & (kOwnerJoined - 1)); }
bool JoinedOf(uint64_t word) { return (word & kOwnerJoined) != 0; }

}  // namespace

uint64_t ThreadPool::ShareWord(int32_t p, uint32_t tag) {
  std::atomic<uint64_t>& word = shares_[static_cast<size_t>(p)].word;
  uint64_t seen = word.load();
  // Set up by the first to come; a failed exchange finds it set up by
  // another (nothing else writes a share during a run).
  if (static_cast<uint32_t>(seen >> 32) != tag) {
    const uint64_t fresh = (uint64_t{tag} << 32) | static_cast<uint32_t>(starts_[p]);
    if (word.compare_exchange_strong(seen, fresh)) seen = fresh;
  }
  return seen;
}

void ThreadPool::TakeTasks(int32_t thread, uint32_t tag) {
  const int32_t parts = parts_;
  const auto& task = *task_;
  const int32_t* starts = starts_;
  // The thread's own share first, a task at a time.
  if (thread < parts && starts[thread] < starts[thread + 1]) {
    std::atomic<uint64_t>& word = shares_[static_cast<size_t>(thread)].word;
    const int32_t end = starts[thread + 1];
    ShareWord(thread, tag);
    if (NextOf(word.fetch_or(kOwnerJoined)) < end)
      for (int32_t k; (k = NextOf(word.fetch_add(1))) < end;) task(k, thread);
  }
  // Then help where the most is left. A thread still cutting its own share
  // is helped a task at a time: a helper that took several would finish
  // them after the owner had finished the rest, and be the last of the run.
  // A share whose thread has not joined is taken half of what is left at a
  // time, so that the helpers spread over it, and each takes from its
  // counter (whose cache line then goes from core to core) a few times only.
  // Each share's word is asked for before it is read: on other cores'
  // lines, the waits then overlap.
  for (;;) {
    for (int32_t p = 0; p < parts; ++p)
      __builtin_prefetch(&shares_[static_cast<size_t>(p)].word, 0);
    int32_t most = 0, victim = -1;
    bool joined = false;
    for (int32_t p = 0; p < parts; ++p) {
      if (p == thread || starts[p] >= starts[p + 1]) continue;
      const uint64_t word = ShareWord(p, tag);
      const int32_t left = starts[p + 1] - NextOf(word);
      if (left > most) {
        most = left;
        victim = p;
        joined = JoinedOf(word);
      }
    }
    if (victim < 0) return;
    const int32_t take = joined ? 1 : std::max(1, most / 2);
    const int32_t end = starts[victim + 1];
    const int32_t first =
        NextOf(shares_[static_cast<size_t>(victim)].word.fetch_add(static_cast<uint64_t>(take)));
    for (int32_t k = first; k < std::min(first + take, end); ++k) task(k, thread);
  }
}

void ThreadPool::Run(int32_t count, const std::function<void(int32_t, int32_t)>& task,
                     int32_t threads, const int32_t* shareStarts,
                     const std::function<void()>* beforeWaiting) {
  if (count <= 0) return;
  int32_t parts = threads > 0 ? std::min(threads, Threads()) : Threads();
  // Given shares are kept as they are (an empty one's thread only helps).
  if (shareStarts != nullptr && parts != threads) shareStarts = nullptr;
  if (shareStarts == nullptr) parts = std::min(parts, count);
  // Each of the threads may claim up to half a share past its end at its
  // last try: a count whose claims could run past a share word's task bits
  // runs on the calling thread alone.
  const bool fitsShareWords = int64_t{count} * (parts + 2) + int64_t{2} * parts < int64_t{1} << 32;
  if (parts <= 1 || !fitsShareWords) {
    for (int32_t k = 0; k < count; ++k) task(k, 0);
    if (beforeWaiting != nullptr) (*beforeWaiting)();
    return;
  }
  // A new tag. When the tags come round again, every share forgets the one
  // it holds, however long ago it was last used: no share's old tag can
  // then pass for a new run's.
  uint32_t tag = tag_ + 1;
  if (tag == 0) {
    for (int32_t p = 0; p < Threads(); ++p) shares_[static_cast<size_t>(p)].word.store(0);
    tag = 1;
  }
  tag_ = tag;
  // Written before the run opens: opening publishes them.
  parts_ = parts;
  task_ = &task;
  if (shareStarts == nullptr) {
    evenStarts_.resize(static_cast<size_t>(parts) + 1);
    for (int32_t p = 0; p <= parts; ++p)
      evenStarts_[static_cast<size_t>(p)] = static_cast<int32_t>(int64_t{count} * p / parts);
    shareStarts = evenStarts_.data();
  }
  starts_ = shareStarts;
  startedAt_.store(NowNs(), std::memory_order_relaxed);
  // Opened without waiting for the stores before it to reach the other
  // cores: the caller goes on to its tasks at once. A worker going to sleep
  // just as the run opens may then not be seen asleep and miss the run,
  // which does not wait for it; the next run wakes it.
  state_.store(OpenState(tag, parts), std::memory_order_release);
  if (sleepers_.load(std::memory_order_relaxed) > 0) {
    for (int32_t w = 1; w < parts; ++w) {
      Slot& slot = slots_[static_cast<size_t>(w)];
      if (slot.sleeping.load()) {
        slot.wake.fetch_add(1);
        slot.wake.notify_one();
      }
    }
  }
  TakeTasks(0, tag);
  // Every task is taken. Closed, the run lets no more workers in: only
  // those that joined it may still be running a task.
  state_.store(ClosedState(tag));
  for (int32_t w = 1; w < parts; ++w) __builtin_prefetch(&slots_[static_cast<size_t>(w)].busy, 0);
  if (beforeWaiting != nullptr) (*beforeWaiting)();
  for (int32_t w = 1; w < parts; ++w) {
    Slot& slot = slots_[static_cast<size_t>(w)];
    if (slot.busy.load() != tag) continue;
    const int64_t now = NowNs();
    if (!SpinUntil([&] { return slot.busy.load() != tag; }, now, now + kRunSpinNs)) {
      callerSleeping_.store(true);
      for (uint32_t mark; (mark = slot.busy.load()) == tag;) slot.busy.wait(mark);
      callerSleeping_.store(false);
    }
  }
}

bool ThreadPool::TryRun(int32_t count, const std::function<void(int32_t, int32_t)>& task,
                        int32_t threads, const int32_t* shareStarts,
                        const std::function<void()>* beforeWaiting) {
  if (taken_.exchange(true, std::memory_order_acquire)) return false;
  Run(count, task, threads, shareStarts, beforeWaiting);
  taken_.store(false, std::memory_order_release);
  return true;
}

std::shared_ptr<ThreadPool> ThreadPool::Shared(int32_t threads) {
  static std::mutex lock;
  static std::map<int32_t, std::weak_ptr<ThreadPool>> pools;
  const std::lock_guard<std::mutex> hold(lock);
  std::weak_ptr<ThreadPool>& slot = pools[std::max(threads, 1)];
  std::shared_ptr<ThreadPool> pool = slot.lock();
  if (!pool) {
    pool = std::make_shared<ThreadPool>(threads);
    slot = pool;
  }
  return pool;
}

uint64_t ThreadPool::Await(Slot& slot, int32_t thread, uint64_t last) {
  // A run other than the last one joined, open, and asking for this thread.
  const auto asked = [&](uint64_t state) {
    return state != last && IsOpen(state) && thread < PartsOf(state);
  };
  uint64_t state = 0;
  const auto arrived = [&] {
    state = state_.load();
    return asked(state) || stop_.load(std::memory_order_relaxed);
  };
  // The spin counts from the end of the last run the worker joined (what
  // its length was measured against), and again from each wake-up that
  // came too late for its run: runs are coming, the next may come soon.
  int64_t from = slot.idleSince;
  for (;;) {
    if (SpinUntil(arrived, from, from + slot.spinNs)) return state;
    const uint32_t wake = slot.wake.load();
    slot.sleeping.store(true);
    sleepers_.fetch_add(1);
    const bool go = arrived();
    if (!go) slot.wake.wait(wake);
    sleepers_.fetch_sub(1);
    slot.sleeping.store(false);
    if (go) return state;
    from = NowNs();
  }
}

void ThreadPool::Work(int32_t thread) {
  Slot& slot = slots_[static_cast<size_t>(thread)];
  uint64_t last = 0;
  slot.idleSince = NowNs();
  for (;;) {
    const uint64_t state = Await(slot, thread, last);
    if (stop_.load()) return;
    last = state;
    // Next time spin for twice the pause before this run (to when it
    // opened, not to when the worker got a processor), unless it was long.
    const int64_t gap = startedAt_.load(std::memory_order_relaxed) - slot.idleSince;
    slot.spinNs = gap > kMaxSpinNs ? kMinSpinNs : std::clamp(2 * gap, kMinSpinNs, kMaxSpinNs);
    // Marked busy, the worker joins only a run still open: the caller, which
    // closes the run before it looks at the marks, then waits for it.
    const uint32_t tag = TagOf(state);
    slot.busy.store(tag);
    if (state_.load() == state) TakeTasks(thread, tag);
    slot.busy.store(0);
    // The caller may be asleep on the mark.
    if (callerSleeping_.load()) slot.busy.notify_one();
    slot.idleSince = NowNs();
  }
}

}  // namespace vestan
