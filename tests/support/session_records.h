// The records a test's session hands to a tool made current and the
// machine position's update, as the program binds them.
#pragma once

#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_tools.h"

namespace vestan::testing {

inline CurrentToolRecords CurrentToolOf(Session& s) {
  return {s.Records, s.Defs, s.Memory.Offsets, s.Display};
}

// The session's machine position brought up to date.
inline void UpdatePositionOf(Session& s) { UpdateSessionPosition(s.Records, s.PassSources); }

}  // namespace vestan::testing
