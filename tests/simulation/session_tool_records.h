// Every record a tool change touches, named out of a session, and a tool
// table read as the session reads one: for the tests of the session's tool
// change, of the tool figures that read the session, and the tool table
// fuzz target. The tests below the session take model/tool_records.h.
#pragma once

#include <string>

#include "definitions/tool_table_file.h"
#include "model/current_tool.h"
#include "model/tool_profile.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_tools.h"
#include "support/recording_host.h"
#include "support/session_records.h"

namespace vestan::testing {

struct SessionToolRecords {
  RecordingHost Host;
  Session S{Host};
  ToolTable& Table = S.Defs.Tools;
  CurrentTool& Current = S.Records.Tool();
  ToolProfile& Profile = S.Records.Profile();
  ImportedToolMesh& Mesh = S.Records.ToolMesh();
  MachinePositionState& Position = S.Records.Nc().Position;
  LengthCompensationState& Compensation = S.Records.Nc().Modal.Length;
  DisplayListTable& Display = S.Display;
  MachineDefinition& Machine = S.Defs.Machine;
  MachineKinematics& Kinematics = S.Defs.Kinematics;
  ControllerDefinition& Controller = S.Defs.Controller;
  InterferenceCheckSettings& Checks = S.Defs.Checks;
  PitchSettings& Pitch = S.Defs.Settings.Pitch;
  NcToolNumbers& Tools = S.Records.Nc().Modal.Tools;
  ToolChangeRecords Records = ToolChangeOf(S.Records, S.Defs.Tools, S.Defs, S.Display);

  explicit SessionToolRecords(int32_t maxTool = 20) {
    Table.MaxToolNumber = maxTool;
    AllocToolTables(Table);
  }

  // Reads a tool table as the session does: its start tool made current.
  ToolTableReadResult ReadTable(const std::string& fileName) {
    S.Defs.Paths.ToolTable = fileName;
    return ReadToolTableInto(testing::DefinitionReadsOf(S));
  }

  // The tool set-up alone, and the session's whole tool change.
  void Set(int32_t tool, double pitch = 0.0) { SetCurrentTool(tool, pitch, Records); }
  // A run's tool change unless into says otherwise.
  void Change(int32_t tool, double pitch = 0.0,
              LengthBooking into = LengthBooking::kIntoMemory) {
    ApplyToolChange(testing::CurrentToolOf(S), tool, pitch, into);
  }
};

}  // namespace vestan::testing
