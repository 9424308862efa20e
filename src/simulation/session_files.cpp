/*
 * Reads each definition file into the session and applies what the read sets off, in a fixed
 * order. Each public reader receives one DefinitionReadRecords bundle and picks from it the
 * records that its reader library call fills. The tool table read makes tools current through
 * ApplyToolChange, using a CurrentToolRecords view built from the same bundle. Controller and
 * machine reads leave the work offset frame following the active offset. The change check compares
 * the definition files in a fixed order and calls the same readers again, with the files that
 * depend on a changed one read after it.
 */
#include "simulation/session_files.h"

#include "machine/composed_work_frame.h"
#include "modelfiles/imported_tool_stl.h"
#include "nc/position_update.h"
#include "simulation/session.h"
#include "simulation/session_modules.h"
#include "simulation/session_ports.h"
#include "simulation/session_tools.h"

namespace vestan {

namespace {

// Logs each note in order; a result with no notes logs nothing.
void LogNotes(const DefinitionReadResult& result, Host& host) {
  for (const DefinitionNote& note : result.Notes) host.Log(FormatNote(note));
}

// Uses the active work offset as it stands without composing it first, so it must already be
// current.
void FollowWorkOffset(const DefinitionReadRecords& reads) {
  UpdateWorkOffsetFrame(reads.Memory.Offsets.ActiveWorkOffset, reads.Defs.Kinematics,
                        reads.Defs.Controller, reads.Frame, reads.Display);
}

// Builds the tool-change view from the bundle's records, definitions, offsets and display.
CurrentToolRecords ToolRecordsOf(const DefinitionReadRecords& reads) {
  return {reads.Records, reads.Defs, reads.Memory.Offsets, reads.Display};
}

// Adapter matching the mesh loader callback that ReadToolTable takes.
void LoadToolMesh(std::string_view fileName, const Vec3& offset, ImportedToolMesh& mesh) {
  LoadImportedToolMesh(fileName, offset, mesh);
}

}  // namespace

SettingsReadResult ReadSettingsInto(const DefinitionReadRecords& reads, ViewState& view,
                                    InfoPaneRects& panes, MovieSettings& movie,
                                    const StartupEnvironment& environment) {
  Definitions& defs = reads.Defs;
  const SettingsTargets targets{defs.Settings,   defs.Paths, defs.Colors, defs.Checks,
                                defs.Difference, defs.Tools, view,        panes,
                                reads.Display,   movie};
  return ReadSettingsFile(targets, reads.CommandLine, environment, reads.Shell);
}

// The tool and NC records below are set before the state test, so they change even when the file
// was not read.
ToolTableReadResult ReadToolTableInto(const DefinitionReadRecords& reads, bool logNotes) {
  Definitions& defs = reads.Defs;
  RunRecords& run = reads.Records;
  ToolTableReadOptions options;
  // initialTool is atomic and is read once here.
  options.CommandLineToolNumber = reads.CommandLine.initialTool.load();
  options.EnglishMode = reads.App.EnglishMode != 0;
  ToolTableReadResult result = ReadToolTable(defs.Paths.ToolTable, defs.Tools, defs.ToolFiles,
                                             run.ToolMesh(), options, LoadToolMesh);
  if (logNotes) LogNotes(result, reads.Shell);

  NcToolNumbers& numbers = run.Nc().Modal.Tools;
  numbers.CurrentToolNumber = result.StartTool;
  numbers.NextToolNumber = result.StartTool;
  reads.ToolList.ReadyTool = result.StartTool;
  // -1 leaves the saved position with no tool number.
  run.SavedPosition().ToolNumber = -1;
  // An unread table skips the base-point lengths and the start tool's change.
  if (result.State != kFileRead) return result;

  // Two base-point rules read what making the tool current derives.
  const int32_t mode = defs.Settings.ToolBasePoint;
  for (size_t t = 0; t < defs.Tools.Entries(); ++t) {
    if (!TakesBasePointLength(defs.Tools, t, mode)) continue;
    ToolBaseHeights heights;
    // For those rules, tool t is made current at pitch 0.0 and its heights are taken from that
    // change; for the others, default heights are used.
    if (BasePointReadsToolSetUp(mode)) {
      ApplyToolChange(ToolRecordsOf(reads), static_cast<int32_t>(t), 0.0,
                      LengthBooking::kLengthOnly);
      heights = TableBaseHeights(ToolChangeOf(run, defs.Tools, defs, reads.Display));
    }
    if (!AddToolBasePointLength(defs.Tools, t, mode, heights)) {
      const DefinitionNote note{defs.Paths.ToolTable, 0,
                                "tool " + std::to_string(t) +
                                    ": its length to the base point is not a finite number; "
                                    "the base point is not added"};
      if (logNotes) reads.Shell.Log(FormatNote(note));
      // The note stays in the result even when it is not logged, so the caller still sees it.
      result.Notes.push_back(note);
    }
  }
  // The loop may have left another tool current; e.g. with start tool 3 and five entries, tool 4
  // may be current until this line makes 3 current at the work pitch.
  ApplyToolChange(ToolRecordsOf(reads), result.StartTool, defs.Settings.Pitch.WorkPitch,
                  LengthBooking::kLengthOnly);
  reads.ToolList.ViewMode = 0;
  reads.Plugins.ToolFromPlugin = 0;
  return result;
}

// Unlike the tool table, this read always logs its notes.
DefinitionReadResult ReadControllerInto(const DefinitionReadRecords& reads) {
  Definitions& defs = reads.Defs;
  NcContext& nc = reads.Records.Nc();
  ControllerReadRecords records{defs.Controller, reads.Memory.Offsets, defs.ControllerFile,
                                reads.Display};
  ControllerReadResult result = ReadControllerDefinition(defs.Paths.Controller, records);
  LogNotes(result, reads.Shell);
  // Every read closes the subprogram levels; a file read gives the labels
  // and the plane its initial one.
  ClearSubprogramStack(nc.Subprograms);
  // The labels are replaced only when the read carried them.
  if (result.AxisLabels) reads.AxisLabels = *result.AxisLabels;
  if (result.State == kFileRead) nc.Modal.Plane = InitialPlaneState(defs.Controller);
  // The shortest-route switches are taken from the definition whatever the read state.
  reads.Memory.ShortestRoute = DefinedShortestRoutes(defs.Controller);
  // The controller's warning level (1 or more) switches the rotary warning
  // report on.
  nc.BlockEnd.WarningOption = defs.Controller.WarningLevel;
  // The warning text coding follows the interface language.
  nc.BlockEnd.WarningCoding = CodingOfLanguage(reads.App.EnglishMode != 0);
  // The frame follows even after a failed read, using the offsets as they stand.
  FollowWorkOffset(reads);
  return result;
}

// clearFlag is handed to the machine reader unchanged.
DefinitionReadResult ReadMachineInto(const DefinitionReadRecords& reads, int32_t clearFlag) {
  Definitions& defs = reads.Defs;
  MachineReadRecords records{defs.Machine,  defs.Kinematics,  defs.Limits,
                             defs.Parts,    defs.MachineFile, defs.Controller,
                             defs.Settings, reads.Display,    reads.App.EnglishMode};
  const MachineReadResult result =
      ReadMachineDefinition(defs.Paths.Machine, clearFlag, records, reads.Shell);
  LogNotes(result, reads.Shell);
  // A new machine (or none) drops the queued ends of moves.
  PendingMoveEnds& ends = reads.Records.Nc().Modal.PendingEnds;
  ends.Count = 0;
  ends.ReadIndex = 0;
  // Rotary label r goes to slot 3 + r, so the first rotary axis is slot 3; slots with no label are
  // left as they are.
  for (size_t rotary = 0; rotary < result.RotaryLabels.size(); ++rotary)
    if (result.RotaryLabels[rotary]) reads.AxisLabels.Set(3 + rotary, *result.RotaryLabels[rotary]);
  // The meshes, frame and sync query are skipped unless the file was read.
  if (result.State != kFileRead) return result;
  // Old meshes are freed before the new ones load into the same record.
  FreeMachineModel(reads.Meshes);
  LoadMachinePartModels(PartSourcesOf(defs), reads.Meshes);
  FollowWorkOffset(reads);
  // Sets SyncServes for the new machine's name.
  AskSyncForMachine(reads.Modules, defs.Machine);
  return result;
}

void TakeControlPointIntoProgram(Settings& settings, OffsetMemory& offsets) {
  // 0 means program coordinates already.
  if (settings.ControlPointMachine == 0) return;
  // Composing first makes ActiveWorkOffset the offset in force.
  ComposeWorkOffset(offsets);
  for (size_t i = 0; i < settings.ControlPoint.size(); ++i)
    settings.ControlPoint[i] -= offsets.ActiveWorkOffset[i];
  // Clearing the flag keeps a second call from subtracting the offset again.
  settings.ControlPointMachine = 0;
}

void UpdateSessionPosition(RunRecords& records, const NcPassSources& sources) {
  // Check is handed this description before the NC state is used.
  records.Check("a move of the machine position");
  NcPassRecords pass = NcPassOf(sources);
  UpdateMachinePosition(records.Nc(), pass, WorkPlacementOf(records));
}

void CheckDefinitionFilesUpdated(const DefinitionReadRecords& reads, const NcPassSources& sources) {
  Definitions& defs = reads.Defs;
  RunRecords& run = reads.Records;
  ChangeCheckRecords records{defs.ToolFiles, defs.ControllerFile, defs.MachineFile,     defs.Paths,
                             defs.Settings,  reads.Display,       reads.App.EnglishMode};
  // When checking is not allowed, the state stays as it was.
  if (!MayCheckDefinitionFiles(records)) return;
  reads.App.ChangeCheckState = kCheckRunning;
  for (const DefinitionFile file : kDefinitionFilesInCheckOrder) {
    if (!DefinitionFileChanged(file, records, reads.Shell)) continue;
    AnnounceDefinitionReload(file, records, reads.Shell);
    switch (file) {
      // A changed arbor table is handled like the tool table.
      case DefinitionFile::kToolTable:
      case DefinitionFile::kArborTable:
        // The tool table reads its default holder's arbor table again too.
        ReadToolTableInto(reads);
        UpdateSessionPosition(run, sources);
        break;
      case DefinitionFile::kController:
        ReadControllerInto(reads);
        // clearFlag 0 here keeps the machine; this branch does not update the position.
        ReadMachineInto(reads, 0);
        ReadToolTableInto(reads);
        break;
      case DefinitionFile::kMachine:
        ReadControllerInto(reads);
        // clearFlag 1 clears the model; the tool profile is rebuilt before the tool table is read
        // again.
        ReadMachineInto(reads, 1);
        BuildToolProfile(run.Tool(), defs.Kinematics, defs.Settings.Pitch.WorkPitch, run.Profile(),
                         run.Nc().Position, reads.Display);
        ReadToolTableInto(reads);
        UpdateSessionPosition(run, sources);
        break;
    }
    // Called once for each changed file, after its reads.
    FinishDefinitionReload(file, records, reads.Shell);
  }
  // The state goes back to idle only after all files are checked.
  reads.App.ChangeCheckState = kCheckIdle;
}

}  // namespace vestan
