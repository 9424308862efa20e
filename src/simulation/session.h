// The session: the one owner of the application's records (definitions,
// controller memory, machine meshes, display flags, run control) and of the
// run's records (run_records.h: workpiece, current tool, NC state), and the
// one place that hands out the bundles of references the lower folders take.
// Tool changes and the effects of the definition readers are applied in
// order here (session_tools.h, session_files.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "definitions/app_state.h"
#include "definitions/change_check.h"
#include "definitions/command_line_options.h"
#include "definitions/controller_definition.h"
#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/imported_tool_mesh.h"
#include "definitions/machine_definition_file.h"
#include "definitions/movie_settings.h"
#include "definitions/settings_file.h"
#include "definitions/view_state.h"
#include "definitions/work_offset_frame.h"
#include "machine/multi_tool_pass.h"
#include "machine/part_models.h"
#include "machine/structure_interference.h"
#include "model/current_tool.h"
#include "model/cut_grid_context.h"
#include "model/cutting_seam.h"
#include "model/run_state.h"
#include "model/tool_profile.h"
#include "model/work_document.h"
#include "nc/block_display.h"
#include "nc/line_reader.h"
#include "nc/motion_driver.h"
#include "nc/nc_context.h"
#include "nc/nc_pass.h"
#include "nc/run_control.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "simulation/interference_messages.h"
#include "simulation/module_links.h"
#include "simulation/move_step_records.h"
#include "simulation/run_records.h"
#include "simulation/run_reports.h"
#include "simulation/session_ports.h"
#include "simulation/step_state.h"
#include "simulation/view_frame.h"

namespace vestan {

// What an NC pass over the session's records reads and writes besides its
// context: the definitions (the tool table and the start position among
// them), the controller memory, the work offset frame and the display flags
// the program changes, the current tool and the run pass's hooks, the run
// control, the host and the read modules.
struct NcPassSources {
  const Definitions& Defs;
  ControllerMemory& Memory;
  WorkOffsetFrame& Frame;
  DisplayListTable& Display;
  const RunRecords& Records;
  RunControl& Control;
  Host& Shell;
  const ModuleLinks& Modules;
};

struct Session {
  explicit Session(Host& host);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  Host& Shell;

  // Start-up: the language and the change check's state, and what the
  // command line asked for (its initial tool, above 0, replaces the tool
  // table's start tool at every read).
  AppState App;
  CommandLineRequest CommandLine;

  // The definitions, and what the controller keeps in memory.
  Definitions Defs;
  ControllerMemory Memory;
  // The frame of the composed work offset, brought up to date after every
  // read that changes it.
  WorkOffsetFrame Frame;
  StatusAxisLabels AxisLabels;

  // What the view shows and how; the settings reader fills them too.
  ViewState View;
  InfoPaneRects Panes;
  MovieSettings Movie;
  DisplayListTable Display;

  ToolListState ToolList;
  PluginState Plugins;
  // What the plug-in modules offer; empty without modules.
  ModuleLinks Modules;

  MachinePartMeshes Meshes;

  // The NC program held in memory; it outlives the passes.
  LoadedNcProgram Program;

  // The progress of long work, shown through the host; the shell fills its
  // message pump.
  ProgressState Progress;

  // The flags the main thread and the run thread share (all atomic).
  RunControl Control;
  // What the run asks of the display; the display fills it.
  RunViewHooks RunView;
  // The frames the run publishes for the view and the panes.
  RunFrames Frames;
  // The length report's lines of the last run (one per outgoing tool); the
  // shell writes them to its report.
  std::string LengthReportLines;

  // The run's records (run_records.h), lent between the run thread and the
  // main thread as Control.Records says. Last: the pass they hold refers
  // to the records above and goes first.
  RunRecords Records{Control.Records};

  // What every NC pass over these records takes, bound once.
  NcPassSources PassSources{Defs, Memory, Frame, Display, Records, Control, Shell, Modules};
};

// Starts a pass of the run: the per-pass part made anew, the run's cutting
// state cleared (the tool's spin angle stays) and the NC state reset
// (ResetSessionNc). The caller then loads and opens the program.
void StartRunPass(Session& session);

// The NC state nc in the start state of a pass (ResetNcModalState), the
// tool table's no-tool entry cleared first unless a plug-in delivered tool
// 0.
void ResetSessionNc(ToolTable& tools, NcContext& nc, const NcPassSources& sources);

// The bundles of the lower folders, every one built here.

// An NC pass over the session's controller memory, frame and tool table
// (the run's); hooks into the reader once a pass is started.
NcPassRecords NcPassOf(const NcPassSources& sources);

// The run's reports and messages, over the run's NC state (its move the
// move being run) and hits.
RunReportLinks ReportLinksOf(Host& shell, const RunRecords& records, const Definitions& defs,
                             RunControl& control, const AppState& app,
                             const CommandLineRequest& commandLine);
InterferenceMessageLinks MessageLinksOf(Host& shell, const RunRecords& records,
                                        const Definitions& defs, const AppState& app,
                                        const RunControl& control, const RunMessageFacts& facts);

}  // namespace vestan
