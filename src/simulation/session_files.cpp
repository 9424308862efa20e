#include "simulation/session_files.h"

#include "machine/composed_work_frame.h"
#include "modelfiles/imported_tool_stl.h"
#include "nc/position_update.h"
#include "simulation/session_modules.h"
#include "simulation/session_tools.h"

namespace vestan {

namespace {

void LogNotes(const DefinitionReadResult& result, Host& host) {
  for (const DefinitionNote& note : result.Notes) host.Log(FormatNote(note));
}

void FollowWorkOffset(Session& session) {
  UpdateWorkOffsetFrame(session.Memory.Offsets.ActiveWorkOffset, session.Defs.Kinematics,
                        session.Defs.Controller, session.Frame, session.Display);
}

void LoadToolMesh(std::string_view fileName, const Vec3& offset, ImportedToolMesh& mesh) {
  LoadImportedToolMesh(fileName, offset, mesh);
}

}  // namespace

SettingsReadResult ReadSettingsInto(Session& session, const StartupEnvironment& environment) {
  Definitions& defs = session.Defs;
  const SettingsTargets targets{defs.Settings,   defs.Paths,   defs.Colors,  defs.Checks,
                                defs.Difference, defs.Tools,   session.View, session.Panes,
                                session.Display, session.Movie};
  return ReadSettingsFile(targets, session.CommandLine, environment, session.Shell);
}

ToolTableReadResult ReadToolTableInto(Session& session, bool logNotes) {
  Definitions& defs = session.Defs;
  ToolTableReadOptions options;
  options.CommandLineToolNumber = session.CommandLine.initialTool.load();
  options.EnglishMode = session.App.EnglishMode != 0;
  ToolTableReadResult result = ReadToolTable(defs.Paths.ToolTable, defs.Tools, defs.ToolFiles,
                                             session.Records.ToolMesh(), options, LoadToolMesh);
  if (logNotes) LogNotes(result, session.Shell);

  NcToolNumbers& numbers = session.Records.Nc().Modal.Tools;
  numbers.CurrentToolNumber = result.StartTool;
  numbers.NextToolNumber = result.StartTool;
  session.ToolList.ReadyTool = result.StartTool;
  session.Records.SavedPosition().ToolNumber = -1;
  if (result.State != kFileRead) return result;

  // Two base-point rules read what making the tool current derives.
  const int32_t mode = defs.Settings.ToolBasePoint;
  for (size_t t = 0; t < defs.Tools.Entries(); ++t) {
    if (!TakesBasePointLength(defs.Tools, t, mode)) continue;
    ToolBaseHeights heights;
    if (BasePointReadsToolSetUp(mode)) {
      ApplyToolChange({session.Records, defs, session.Memory.Offsets, session.Display},
                      static_cast<int32_t>(t), 0.0);
      heights = TableBaseHeights(ToolChangeOf(session.Records, defs.Tools, defs, session.Display));
    }
    if (!AddToolBasePointLength(defs.Tools, t, mode, heights)) {
      const DefinitionNote note{defs.Paths.ToolTable, 0,
                                "tool " + std::to_string(t) +
                                    ": its length to the base point is not a finite number; "
                                    "the base point is not added"};
      if (logNotes) session.Shell.Log(FormatNote(note));
      result.Notes.push_back(note);
    }
  }
  ApplyToolChange({session.Records, defs, session.Memory.Offsets, session.Display},
                  result.StartTool, defs.Settings.Pitch.WorkPitch);
  session.ToolList.ViewMode = 0;
  session.Plugins.ToolFromPlugin = 0;
  return result;
}

DefinitionReadResult ReadControllerInto(Session& session) {
  ControllerReadRecords records{session.Defs.Controller, session.Memory.Offsets,
                                session.Defs.ControllerFile, session.Display};
  ControllerReadResult result = ReadControllerDefinition(session.Defs.Paths.Controller, records);
  LogNotes(result, session.Shell);
  // Every read closes the subprogram levels; a file read gives the labels
  // and the plane its initial one.
  ClearSubprogramStack(session.Records.Nc().Subprograms);
  if (result.AxisLabels) session.AxisLabels = *result.AxisLabels;
  if (result.State == kFileRead)
    session.Records.Nc().Modal.Plane = InitialPlaneState(session.Defs.Controller);
  session.Memory.ShortestRoute = DefinedShortestRoutes(session.Defs.Controller);
  // The controller's warning level (1 or more) switches the rotary warning
  // report on.
  session.Records.Nc().BlockEnd.WarningOption = session.Defs.Controller.WarningLevel;
  FollowWorkOffset(session);
  return result;
}

DefinitionReadResult ReadMachineInto(Session& session, int32_t clearFlag) {
  Definitions& defs = session.Defs;
  MachineReadRecords records{defs.Machine,  defs.Kinematics,  defs.Limits,
                             defs.Parts,    defs.MachineFile, defs.Controller,
                             defs.Settings, session.Display,  session.App.EnglishMode};
  const MachineReadResult result =
      ReadMachineDefinition(defs.Paths.Machine, clearFlag, records, session.Shell);
  LogNotes(result, session.Shell);
  // A new machine (or none) drops the queued ends of moves.
  PendingMoveEnds& ends = session.Records.Nc().Modal.PendingEnds;
  ends.Count = 0;
  ends.ReadIndex = 0;
  for (size_t rotary = 0; rotary < result.RotaryLabels.size(); ++rotary)
    if (result.RotaryLabels[rotary]) session.AxisLabels.Set(3 + rotary, *result.RotaryLabels[rotary]);
  if (result.State != kFileRead) return result;
  FreeMachineModel(session.Meshes);
  LoadMachinePartModels(PartSourcesOf(session.Defs), session.Meshes);
  FollowWorkOffset(session);
  AskSyncForMachine(session.Modules, session.Defs.Machine);
  return result;
}

void TakeControlPointIntoProgram(Settings& settings, OffsetMemory& offsets) {
  if (settings.ControlPointMachine == 0) return;
  ComposeWorkOffset(offsets);
  for (size_t i = 0; i < settings.ControlPoint.size(); ++i)
    settings.ControlPoint[i] -= offsets.ActiveWorkOffset[i];
  settings.ControlPointMachine = 0;
}

void UpdateSessionPosition(RunRecords& records, const NcPassSources& sources) {
  records.Check("a move of the machine position");
  NcPassRecords pass = NcPassOf(sources);
  UpdateMachinePosition(records.Nc(), pass, WorkPlacementOf(records));
}

void CheckDefinitionFilesUpdated(Session& session) {
  Definitions& defs = session.Defs;
  ChangeCheckRecords records{
      defs.ToolFiles, defs.ControllerFile, defs.MachineFile,       defs.Paths,
      defs.Settings,  session.Display,     session.App.EnglishMode};
  if (!MayCheckDefinitionFiles(records)) return;
  session.App.ChangeCheckState = kCheckRunning;
  for (const DefinitionFile file : kDefinitionFilesInCheckOrder) {
    if (!DefinitionFileChanged(file, records, session.Shell)) continue;
    AnnounceDefinitionReload(file, records, session.Shell);
    switch (file) {
      case DefinitionFile::kToolTable:
      case DefinitionFile::kArborTable:
        // The tool table reads its default holder's arbor table again too.
        ReadToolTableInto(session);
        UpdateSessionPosition(session.Records, session.PassSources);
        break;
      case DefinitionFile::kController:
        ReadControllerInto(session);
        ReadMachineInto(session, 0);
        ReadToolTableInto(session);
        break;
      case DefinitionFile::kMachine:
        ReadControllerInto(session);
        ReadMachineInto(session, 1);
        BuildToolProfile(session.Records.Tool(), session.Defs.Kinematics,
                         session.Defs.Settings.Pitch.WorkPitch, session.Records.Profile(),
                         session.Records.Nc().Position, session.Display);
        ReadToolTableInto(session);
        UpdateSessionPosition(session.Records, session.PassSources);
        break;
    }
    FinishDefinitionReload(file, records, session.Shell);
  }
  session.App.ChangeCheckState = kCheckIdle;
}

}  // namespace vestan
