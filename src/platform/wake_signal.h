// A signal by which one thread wakes another that waits for it to change
// something they share (flags, a state): the waiter reads the signal's count,
// tests what it waits for, and waits only while the count stays; the other
// thread changes the shared state first and raises the signal after. So a
// change made between the waiter's test and its wait is never missed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vestan {

class WakeSignal {
 public:
  // Any thread: how often the signal has been raised; read before testing
  // the shared state.
  uint64_t Count() const { return count_.load(); }
  // Any thread, after changing the shared state: wakes every waiter.
  void Raise() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      count_.fetch_add(1);
    }
    raised_.notify_all();
  }
  // Waits until the signal was raised after Count gave seen, at most
  // maxMs. True when it was raised.
  bool WaitAfter(uint64_t seen, int32_t maxMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return raised_.wait_for(lock, std::chrono::milliseconds(maxMs),
                            [&] { return count_.load() != seen; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable raised_;
  std::atomic<uint64_t> count_{0};
};

}  // namespace vestan
