// A read module for the tests above the NC reader: the recording read
// plug-in (recording_plugins.h) with the count of a program's records the
// progress takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "simulation/module_links.h"
#include "support/recording_plugins.h"

namespace vestan {

class RecordingReadModule : public RecordingRead<ReadModule> {
 public:
  // What "VSREADTOTALBLOCK" counts.
  std::optional<uint64_t> Total;

  std::optional<uint64_t> TotalBlocks(std::string_view programPath) override {
    Calls.push_back("VSREADTOTALBLOCK " + std::string(programPath));
    return Total;
  }
};

}  // namespace vestan
