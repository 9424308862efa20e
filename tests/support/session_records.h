// The records a test's session hands to the definition reads, a tool made
// current, the machine position's update and the run's tool change, as the
// program binds them.
#pragma once

#include "simulation/run_loop.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_tools.h"

namespace vestan::testing {

inline DefinitionReadRecords DefinitionReadsOf(Session& s) {
  return {s.Shell,   s.App,    s.CommandLine, s.Defs,     s.Memory,  s.Frame,  s.AxisLabels,
          s.Display, s.Meshes, s.Modules,     s.ToolList, s.Plugins, s.Records};
}

inline CurrentToolRecords CurrentToolOf(Session& s) {
  return {s.Records, s.Defs, s.Memory.Offsets, s.Display};
}

inline RunLoopRecords RunLoopOf(Session& s) {
  return {CurrentToolOf(s), s.Shell, s.App, s.Frame, s.Control, s.RunView, s.LengthReportLines};
}

// The settings file read as the program reads it at start-up.
inline SettingsReadResult ReadSettingsOf(Session& s, const StartupEnvironment& environment) {
  return ReadSettingsInto(DefinitionReadsOf(s), s.View, s.Panes, s.Movie, environment);
}

// The session's machine position brought up to date.
inline void UpdatePositionOf(Session& s) { UpdateSessionPosition(s.Records, s.PassSources); }

}  // namespace vestan::testing
