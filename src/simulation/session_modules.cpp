/*
 * Works with the plug-in modules the session links: the active read module, the comment module and
 * the sync module. The read module reports a program's total block count, and it can be peeked for
 * the record at a given line; when the running pass reads through the same module, its stream is
 * replayed afterward. Move records are formatted as text for display. The comment module can
 * supply tool 0's data. The sync module, once it accepts the machine by name, gets offsets into
 * the controller file or puts them to the machine.
 */
#include "simulation/session_modules.h"

#include <cstdio>

#include "machine/composed_work_frame.h"
#include "nc/plugin_path.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_ports.h"
#include "simulation/session_tools.h"

namespace vestan {

// With no active read module, the default source is returned and ReadPluginActive is left as
// default-constructed.
NcProgramSource ProgramSourceOf(const ModuleLinks& modules, const std::string& program) {
  NcProgramSource source;
  ReadModule* module = ReadModuleOf(modules, modules.ActiveRead);
  if (module == nullptr) return source;
  source.ReadPluginActive = true;
  // The total block count is asked for only when the module offers it.
  if (module->Has(ReadPluginEntry::kTotalBlock))
    source.PluginTotalBlocks = module->TotalBlocks(program);
  return source;
}

std::string ModuleMoveText(const PluginPathRecord& record, bool ijkModule) {
  const AxisPosition& end = record.End;
  const Vec3& axis = record.ToolAxis;
  char text[256];
  // IJK text is added only for rapid (0) and line (1); arcs from an IJK module take the general
  // branch below without an axis.
  if (ijkModule && record.Type == 0) {
    std::snprintf(text, sizeof text, "RAPID:%9.3f,%9.3f,%9.3f IJK:%.3f,%.3f,%.3f", end[0], end[1],
                  end[2], axis[0], axis[1], axis[2]);
  } else if (ijkModule && record.Type == 1) {
    std::snprintf(text, sizeof text, "LINE:%9.3f,%9.3f,%9.3f IJK:%.3f,%.3f,%.3f FEED=%9.3f",
                  end[0], end[1], end[2], axis[0], axis[1], axis[2], record.Feed);
  } else if (record.Type == 0) {
    // A non-IJK rapid has no feed.
    std::snprintf(text, sizeof text, "RAPID:%9.3f,%9.3f,%9.3f", end[0], end[1], end[2]);
  } else {
    // E.g. type 2 gives "ARC(CW):" followed by the end point, " , FEED=" and the feed; any type
    // above 3 reads OTHER.
    const char* motion = record.Type == 1   ? "LINE"
                         : record.Type == 2 ? "ARC(CW)"
                         : record.Type == 3 ? "ARC(CCW)"
                                            : "OTHER";
    // snprintf truncates text longer than the 256-byte buffer.
    std::snprintf(text, sizeof text, "%s:%9.3f,%9.3f,%9.3f , FEED=%9.3f", motion, end[0], end[1],
                  end[2], record.Feed);
  }
  return text;
}

std::string PickedModuleMoveText(const PluginPathRecord& record) {
  const AxisPosition& end = record.End;
  // Each name is padded to eight characters so the coordinates line up in a column.
  const char* motion = record.Type == 0   ? "RAPID   "
                       : record.Type == 1 ? "LINE    "
                       : record.Type == 2 ? "ARC(CW) "
                       : record.Type == 3 ? "ARC(CCW)"
                                          : "OTHER   ";
  char text[128];
  std::snprintf(text, sizeof text, "%s %9.3f,%9.3f,%9.3f", motion, end[0], end[1], end[2]);
  return text;
}

namespace {

// The record's line as the run counts it: its own line number, else one
// more than the last.
int64_t NextRecordLine(const PluginPathRecord& record, int64_t counter) {
  // E.g. line numbers 0, 0, 10, 0 count as 1, 2, 10, 11.
  return record.LineNumber != 0 ? record.LineNumber : counter + 1;
}

}  // namespace

// Returns the first record whose counted line equals line, or nullopt if the module runs out
// first.
std::optional<PluginPathRecord> PeekModuleRecord(const ModuleLinks& modules,
                                                 const std::string& program,
                                                 const RunControl& control, RunRecords& records,
                                                 int64_t line) {
  ReadModule* module = ReadModuleOf(modules, modules.ActiveRead);
  if (module == nullptr) return std::nullopt;
  // The run's reading, when one reads through the module now.
  NcReader* run = nullptr;
  // The pass is only shared while cutting is not idle and the pass reads through this very module.
  if (control.CuttingMode.load() != kCuttingIdle && records.Pass() &&
      records.Pass()->Nc.Reader.Plugin == module)
    run = &records.Pass()->Nc.Reader;
  // The run's stream is closed before the peek reopens the program from its start.
  if (run != nullptr && module->Has(ReadPluginEntry::kClose)) module->Close();

  // The peek reader has its own empty program, and only its plugin is set.
  LoadedNcProgram none;
  NcReader peek(none);
  peek.Plugin = module;
  if (module->Has(ReadPluginEntry::kOpen)) module->Open(program);
  std::optional<PluginPathRecord> found;
  for (int64_t counter = 0;;) {
    int32_t delivered = 0;
    PeekPluginPathRecord(peek, delivered);
    if (delivered == 0) break;
    counter = NextRecordLine(peek.Preview, counter);
    if (counter == line) {
      found = peek.Preview;
      break;
    }
  }
  // Closed whether a match was found or not.
  if (module->Has(ReadPluginEntry::kClose)) module->Close();

  if (run != nullptr) {
    // The run's records read again, as many as it had: its last record is
    // the one it holds.
    if (module->Has(ReadPluginEntry::kOpen)) module->Open(program);
    // E.g. with 5 records fetched, the count is reset and records are fetched until it is 5 again;
    // the loop also ends as soon as nothing is delivered.
    const uint64_t fetched = run->RecordsFetched;
    run->RecordsFetched = 0;
    while (run->RecordsFetched < fetched) {
      int32_t delivered = 0;
      FetchPluginPathRecord(*run, delivered);
      if (delivered == 0) break;
    }
  }
  return found;
}

bool TakeModuleToolData(const ModuleLinks& modules, PluginState& plugins,
                        const CurrentToolRecords& tool) {
  CommentPlugin* module = modules.Comment;
  Definitions& defs = tool.Defs;
  // On false nothing below changes.
  if (module == nullptr || !FetchPluginToolData(*module, defs.Paths.NcProgram, defs.Tools))
    return false;
  // Tool 0 is the module's now: a reset keeps it until a table tool comes.
  NcModalState& modal = tool.Records.Nc().Modal;
  // Marks the length as the plug-in's and makes tool 0 current.
  modal.Length.PluginTool = 1;
  modal.Tools.CurrentToolNumber = 0;
  plugins.ToolFromPlugin = 1;
  ApplyToolChange(tool, 0, defs.Settings.Pitch.WorkPitch, LengthBooking::kLengthOnly);
  return true;
}

void AskSyncForMachine(ModuleLinks& modules, const MachineDefinition& machine) {
  SyncModule* sync = modules.Sync;
  // SyncServes is left unchanged when the module or its name query is absent.
  if (sync == nullptr || !sync->Has(SyncEntry::kGetName)) return;
  // Any nonzero answer becomes 1.
  modules.SyncServes = sync->AskName(machine.Name) != 0 ? 1 : 0;
}

namespace {

SyncModule* OfferedSync(const ModuleLinks& modules, SyncEntry entry) {
  SyncModule* sync = modules.Sync;
  // Null unless the module is linked, serves this machine and offers the entry.
  if (sync == nullptr || modules.SyncServes == 0 || !sync->Has(entry)) return nullptr;
  return sync;
}

}  // namespace

int32_t SyncGetOffsets(Definitions& defs, RunRecords& records, const NcPassSources& sources) {
  SyncModule* sync = OfferedSync(sources.Modules, SyncEntry::kGet);
  if (sync == nullptr) return kSyncNotOffered;
  OffsetMemory& offsets = sources.Memory.Offsets;
  const std::optional<int32_t> result = sync->Get(offsets);
  if (!result) return kSyncFailed;
  // The machine's length offsets stand as given: no tool's booking replaces
  // them.
  for (size_t n = 1; n < offsets.HGiven.size(); ++n)
    if (offsets.HGeometry[n] != 0.0f || offsets.HWear[n] != 0.0f) offsets.HGiven[n] = 1;
  // The work offsets it gave are the ones in force from now on.
  UpdateWorkOffsetFrame(ComposeWorkOffset(offsets), defs.Kinematics, defs.Controller, sources.Frame,
                        sources.Display);
  Host& host = sources.Shell;
  // The position, pane and redraw are updated even when the result below is 0.
  UpdateSessionPosition(records, sources);
  host.RequestShellUpdate(ShellUpdate::kInfoPane);
  host.RequestRedraw();
  // 0 from the module means no success, so the file is left unwritten.
  if (*result == 0) {
    host.Log(
        "The sync module's GET reported no success: the controller definition is not "
        "written.");
    return kSyncFailed;
  }
  const std::string& file = defs.Paths.Controller;
  std::string error;
  // The saves stop at the first failure, in the order radius, length, work; error holds that
  // save's message.
  const bool saved =
      SaveToolOffsetMemory(ToolOffsetKind::kRadius, file, offsets, defs.Controller,
                           defs.ControllerFile, &error) == kOffsetsSaved &&
      SaveToolOffsetMemory(ToolOffsetKind::kLength, file, offsets, defs.Controller,
                           defs.ControllerFile, &error) == kOffsetsSaved &&
      SaveWorkOffsetMemory(file, offsets, defs.Controller, defs.ControllerFile, &error) ==
          kOffsetsSaved;
  if (!saved) {
    host.Log("The offsets the sync module gave were not written into " + file + ": " + error);
    return kSyncNotSaved;
  }
  return kSyncDone;
}

int32_t SyncPutOffsets(const ModuleLinks& modules, const OffsetMemory& offsets, Host& host) {
  SyncModule* sync = OfferedSync(modules, SyncEntry::kPut);
  if (sync == nullptr) return kSyncNotOffered;
  const int32_t result = sync->Put(offsets);
  // The machine takes a moment over what it was handed before the view
  // shows the state again.
  host.Sleep(kSyncPutSettleMs);
  host.RequestRedraw();
  return result != 0 ? kSyncDone : kSyncFailed;
}

}  // namespace vestan
