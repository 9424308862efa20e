// The session's work with the plug-in modules: the progress a program read
// through a read module counts, the text of a module's move, the NC comment
// module's tool data, and the sync module's machine, GET and PUT. A pass's
// program is opened and closed through its read module by NcPass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "definitions/definitions.h"
#include "nc/line_reader.h"
#include "nc/nc_context.h"
#include "nc/run_control.h"
#include "platform/host.h"
#include "platform/progress.h"
#include "simulation/module_links.h"
#include "simulation/run_records.h"
#include "simulation/session_tools.h"

namespace vestan {

struct PluginState;
struct NcPassSources;

// How the selected program is read, for its progress: a module's count of
// records ("VSREADTOTALBLOCK", at least 1; none without the entry).
NcProgramSource ProgramSourceOf(const ModuleLinks& modules, const std::string& program);

// The NC information pane's text for a module's record: its motion, end
// point and feed (with the tool axis for a module with "VSREADPATHIJK").
std::string ModuleMoveText(const PluginPathRecord& record, bool ijkModule);

// The same for a picked point's record: its motion and end point.
std::string PickedModuleMoveText(const PluginPathRecord& record);

// The block search of a program a read module reads: the record of that
// line (a record's own line number, else its count from the program's
// start) peeked from the start into the view's preview record, the
// module's reading opened and closed around it. While a run reads the
// program through the module (held at a stop, or lending its records at a
// redraw), its reading is closed first and afterwards opened again and
// read as far as the run had read, so that the run goes on where it was.
// None when no record has that line (or no module reads the program). The
// run's reading is its pass's, while control's cutting mode says a run goes.
std::optional<PluginPathRecord> PeekModuleRecord(const ModuleLinks& modules,
                                                 const std::string& program,
                                                 const RunControl& control, RunRecords& records,
                                                 int64_t line);

// The NC comment module's tool data from the NC program ("VSNCCOMTOOLF"
// and the other file entries) made the current tool (tool 0) and marked as
// the plug-in's in plugins. False when the module delivered nothing (or
// there is none).
bool TakeModuleToolData(const ModuleLinks& modules, PluginState& plugins,
                        const CurrentToolRecords& tool);

// The machine definition's name to the sync module ("VSSYNCGETNAME"); its
// answer says whether GET and PUT are offered. Nothing without the entry.
void AskSyncForMachine(ModuleLinks& modules, const MachineDefinition& machine);

// Results of SyncGetOffsets and SyncPutOffsets.
inline constexpr int32_t kSyncDone = 1;
inline constexpr int32_t kSyncNotOffered = 0;  // no module, or it does not serve the machine
inline constexpr int32_t kSyncFailed = -1;     // the module reported failure or was refused
inline constexpr int32_t kSyncNotSaved = -2;   // taken, but the controller file not written

// GET: the module's offsets taken into the offset memory of sources (the
// work offset, its frame and the run's machine position follow); when it
// reports success they are written into the controller definition named in
// defs.
int32_t SyncGetOffsets(Definitions& defs, RunRecords& records, const NcPassSources& sources);
inline constexpr int32_t kSyncPutSettleMs = 100;

// PUT: the offset memory handed to the module, then a wait of
// kSyncPutSettleMs before the host's redraw.
int32_t SyncPutOffsets(const ModuleLinks& modules, const OffsetMemory& offsets, Host& host);

}  // namespace vestan
