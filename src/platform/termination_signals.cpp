#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

namespace vestan {

namespace {

// What the handler may touch: the pipe's write end and the first signal.
// Made once and kept open for the process's life, as the handler is.
int signalPipe[2] = {-1, -1};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnTerminationSignal(int signal) {
  const int saved = errno;
  int expected = 0;
  if (!firstSignal.compare_exchange_strong(expected, signal)) ::_exit(128 + signal);
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

bool Install() {
  if (::pipe2(signalPipe, O_CLOEXEC) != 0) {
    signalPipe[0] = signalPipe[1] = -1;
    return false;
  }
  // The handler never waits for the pipe (it holds a byte or two at most).
  ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
  struct sigaction handler {};
  handler.sa_handler = OnTerminationSignal;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &handler, nullptr) == 0 &&
         ::sigaction(SIGINT, &handler, nullptr) == 0;
}

}  // namespace

bool InstallTerminationHandler() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] { installed = Install(); });
  return installed;
}

int TerminationSignalTaken() { return firstSignal.load(); }

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
  if (!InstallTerminationHandler()) return;
  watcher_ = std::thread([this] {
    for (;;) {
      unsigned char byte = 0;
      const ssize_t n = ::read(signalPipe[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      // A zero byte, or the pipe's end: the watcher is no longer wanted.
      if (n <= 0 || byte == 0) return;
      if (onSignal_) onSignal_(byte);
    }
  });
}

TerminationSignals::~TerminationSignals() {
  if (!watcher_.joinable()) return;
  const unsigned char stop = 0;
  while (::write(signalPipe[1], &stop, 1) < 0 && errno == EINTR) {
  }
  watcher_.join();
}

}  // namespace vestan
