/*
 * Sets up the windowless platform: its host is built with the log file's name and the echo choice,
 * progress lines go to stderr only when echo is on, and dialogs are made from the command line
 * alone.
 */
#include "app/headless_platform.h"

#include <cstdio>

#include "platform/log_file.h"

namespace vestan {

HeadlessPlatform::HeadlessPlatform(bool echoToStderr)
    : echoToStderr_(echoToStderr), host_(std::string(kLogFileName), echoToStderr) {}

void HeadlessPlatform::ShowProgressLine(const std::string& line) {
  // With echo off the line is dropped; otherwise it passes through the host's escaping before it
  // reaches stderr.
  if (echoToStderr_) std::fprintf(stderr, "%s\n", host_.Escaped(line).c_str());
}

std::unique_ptr<DialogPort> HeadlessPlatform::MakeDialogs(const DialogRecords& records,
                                                          const ControlPointPort&,
                                                          const DialogSteps&) {
  return std::make_unique<HeadlessDialogs>(records.CommandLine);
}

}  // namespace vestan
