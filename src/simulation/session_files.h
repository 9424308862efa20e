// The definition files read into the session, each with what its read sets
// off applied in order: the settings, the tool table (its base-point
// lengths and its start tool made current), the controller definition (its
// memory and the work offset frame), the machine definition (its part
// meshes and the frame), and the change check that reads again whatever
// changed on disk. A read's notes go to the log; the result is returned.
#pragma once

#include <cstdint>

#include "definitions/app_state.h"
#include "definitions/command_line_options.h"
#include "definitions/controller_definition.h"
#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/movie_settings.h"
#include "definitions/settings_file.h"
#include "definitions/view_state.h"
#include "definitions/work_offset_frame.h"
#include "machine/part_models.h"
#include "nc/nc_context.h"
#include "platform/host.h"
#include "simulation/module_links.h"
#include "simulation/run_records.h"

namespace vestan {

struct ToolListState;
struct PluginState;
struct NcPassSources;

// What the definition reads fill and set off: the host (their notes, the
// change check's messages), the language and the change check's state, the
// command line's initial tool, the definitions, the controller memory and
// the work offset frame that follows it, the position panes' axis labels,
// the display flags, the machine's part meshes, the modules (the sync
// module asked about the machine), the tool list's ready tool and view
// mode, the plug-in tool flag, and the run's records (the NC state's
// tools, plane, subprograms and queued move ends, the tool made current
// and its mesh, the kept position's tool).
struct DefinitionReadRecords {
  Host& Shell;
  AppState& App;
  const CommandLineRequest& CommandLine;
  Definitions& Defs;
  ControllerMemory& Memory;
  WorkOffsetFrame& Frame;
  StatusAxisLabels& AxisLabels;
  DisplayListTable& Display;
  MachinePartMeshes& Meshes;
  ModuleLinks& Modules;
  ToolListState& ToolList;
  PluginState& Plugins;
  RunRecords& Records;
};

// Reads the settings file named in the paths (defaults when it is missing;
// the command line's options replace its keys) into the settings, colours,
// paths, checks and display records, and into the view, the information
// panes and the movie settings given.
SettingsReadResult ReadSettingsInto(const DefinitionReadRecords& reads, ViewState& view,
                                    InfoPaneRects& panes, MovieSettings& movie,
                                    const StartupEnvironment& environment);

// Reads the tool table named in the paths. Whatever the state, the current
// and next tool numbers and the magazine's ready tool become its start tool
// and the saved position forgets its tool. When the file was read: each tool takes its base-point
// length by the TOOL BASE POINT setting (the two rules that need it make
// the tool current first), the start tool (or the command line's) is made
// current at the work pitch (ApplyToolChange), the tool list's view mode
// goes back to 0 and the plug-in tool flag is cleared.
// logNotes false: the read's notes are not logged again (the same file
// read a second time at start-up, after the machine definition).
ToolTableReadResult ReadToolTableInto(const DefinitionReadRecords& reads, bool logNotes = true);

// Reads the controller definition named in the paths into the definition
// and the offset memory; the rotary axes' shortest-route switches take the
// definition's, and the work offset frame follows the composed offset.
DefinitionReadResult ReadControllerInto(const DefinitionReadRecords& reads);

// Reads the machine definition named in the paths (clearFlag as
// ClearMachineModel takes it: 1 at start and for a changed machine). When
// the file was read the part meshes are freed and loaded anew and the work
// offset frame turns with the new rotary axes.
DefinitionReadResult ReadMachineInto(const DefinitionReadRecords& reads, int32_t clearFlag);

// A control point given in machine coordinates ("-SM", "CONTROL POINT=
// (...)M") becomes the program position it stands for under the work offset
// in force (each axis less the offset's); the flag is cleared. Nothing when
// it is in program coordinates already.
void TakeControlPointIntoProgram(Settings& settings, OffsetMemory& offsets);

// Brings the machine position (tool tip and axis, or the program position)
// of the run's NC state up to date from the program position, the work
// offset and the tool, over an NC pass's records from sources and the
// workpiece's placement.
void UpdateSessionPosition(RunRecords& records, const NcPassSources& sources);

// The definition file change check: unless the process's current folder is
// another than the start-up folder, the tool table, the arbor table, the
// controller and the machine definition in turn; a changed file is announced
// and read again with the files that depend on it, then shown; a missing
// one is announced once. ChangeCheckState is kCheckRunning meanwhile. The
// machine position is brought up to date (over an NC pass from sources)
// after a tool table or a machine read again.
void CheckDefinitionFilesUpdated(const DefinitionReadRecords& reads, const NcPassSources& sources);

}  // namespace vestan
