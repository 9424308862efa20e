// The narrow ports the session hands to the folders above it: each holds
// the few records one reader takes, or the session's steps it may ask for,
// never the session itself. Built here (session_ports.cpp), one function
// each; a port lives no longer than the session it was built from.
#pragma once

#include <functional>

#include "definitions/app_state.h"
#include "definitions/command_line_options.h"
#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/movie_settings.h"
#include "definitions/work_offset_frame.h"
#include "model/position_state.h"
#include "model/work_document.h"
#include "nc/run_control.h"
#include "platform/host.h"
#include "simulation/module_links.h"
#include "simulation/view_frame.h"

namespace vestan {

struct Session;

// What the main thread may see of a run: whether the run's records are its
// own now (no run, or lent at a handshake), and the frames the run
// publishes meanwhile.
struct RunWatch {
  const RecordOwnership& Records;
  const FramePublisher& Published;
};
RunWatch RunWatchOf(const Session& session);

// The records the dialogs edit and show: the definitions and controller
// memory, the workpiece's document, the movie and display settings, the
// command line (its file dialog choices), the plug-in modules' formats and
// the run's watch.
struct DialogRecords {
  Host& Shell;
  const AppState& App;
  CommandLineRequest& CommandLine;
  Definitions& Defs;
  ControllerMemory& Memory;
  const WorkOffsetFrame& Frame;
  MovieSettings& Movie;
  DisplayListTable& Display;
  WorkDocument& Work;
  const ModuleLinks& Modules;
  RunWatch Run;
};
DialogRecords DialogRecordsOf(Session& session);

// The control point as the dialogs set it: where the NC state stands, a
// position converted between program and machine coordinates, the machine
// put at a position (cut and checked: false when over the stroke), and the
// NC state started again at a program position once the work offsets
// changed under it.
struct ControlPointPort {
  const MachinePositionState& Position;
  std::function<AxisPosition(const AxisPosition& values, bool toMachine)> Convert;
  std::function<bool(const AxisPosition& values, bool machine)> MoveTo;
  std::function<void(const AxisPosition& programPosition)> RestartAt;
};
ControlPointPort ControlPointPortOf(Session& session);

// The session's steps a dialog asks for after its OK: the pitch set taken
// for the tool's grid, and the machine part meshes the interference checks
// now switched on need, loaded.
struct DialogSteps {
  std::function<void()> TakePitch;
  std::function<void()> LoadCheckedParts;
};
DialogSteps DialogStepsOf(Session& session);

}  // namespace vestan
