// The platform of a program with no window: the headless host (log file and
// stderr), the dialogs' unattended answers, and the program's own loop over
// the main thread's queue. Images and movies are drawn offscreen.
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/host.h"
#include "shell/core/shell_platform.h"

namespace vestan {

class HeadlessPlatform : public ShellPlatform {
 public:
  // echoToStderr: the host's log lines go to stderr too.
  explicit HeadlessPlatform(bool echoToStderr = true);

  Host& GetHost() override { return host_; }
  EventLoop& Loop() override { return loop_; }
  std::unique_ptr<DialogPort> MakeDialogs(const DialogRecords& records, const ControlPointPort&,
                                          const DialogSteps&) override;
  HeadlessHost& Headless() { return host_; }
  // On stderr with the log's other lines.
  void ShowProgressLine(const std::string& line) override;

 private:
  bool echoToStderr_;
  SteadyClock clock_;
  HeadlessEventLoop loop_{clock_};
  HeadlessHost host_;
};

}  // namespace vestan
