#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vestan {

namespace {

// What the handler may touch: the pipe's write end and the first signal.
int signalPipe[2] = {-1, -1};
std::atomic<int> firstSignal{0};
struct sigaction formerTerm {
}, formerInt{};

void OnTerminationSignal(int signal) {
  const int saved = errno;
  int expected = 0;
  if (!firstSignal.compare_exchange_strong(expected, signal)) ::_exit(128 + signal);
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
  if (::pipe2(signalPipe, O_CLOEXEC) != 0) {
    signalPipe[0] = signalPipe[1] = -1;
    return;
  }
  firstSignal.store(0);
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
  struct sigaction handler {};
  handler.sa_handler = OnTerminationSignal;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &handler, &formerTerm);
  ::sigaction(SIGINT, &handler, &formerInt);
}

TerminationSignals::~TerminationSignals() {
  if (!watcher_.joinable()) return;
  ::sigaction(SIGTERM, &formerTerm, nullptr);
  ::sigaction(SIGINT, &formerInt, nullptr);
  const unsigned char stop = 0;
  while (::write(signalPipe[1], &stop, 1) < 0 && errno == EINTR) {
  }
  watcher_.join();
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

}  // namespace vestan
