// Every record a tool change touches, owned here, and a tool table read
// into them with its start tool made current: for the tool set-up tests
// and the kernel's benchmarks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "definitions/controller_definition.h"
#include "definitions/display_list_table.h"
#include "definitions/imported_tool_mesh.h"
#include "definitions/machine_definition.h"
#include "definitions/pitch_settings.h"
#include "definitions/settings.h"
#include "definitions/tool_table.h"
#include "definitions/tool_table_file.h"
#include "model/current_tool.h"
#include "model/length_compensation.h"
#include "model/position_state.h"
#include "model/tool_profile.h"

namespace vestan::testing {

struct ToolRecords {
  ToolTable Table;
  ToolTableFiles Files;
  CurrentTool Current;
  ToolProfile Profile;
  ImportedToolMesh Mesh;
  MachinePositionState Position;
  LengthCompensationState Compensation;
  DisplayListTable Display;
  MachineDefinition Machine;
  MachineKinematics Kinematics;
  ControllerDefinition Controller;
  InterferenceCheckSettings Checks;
  PitchSettings Pitch;
  ToolChangeRecords Records{Table,   Current,    Profile,    Position, Compensation, Display,
                            Machine, Kinematics, Controller, Checks,   Pitch};
  // The shape of an IMPORT tool a table names is read through this (model
  // files lie above the model: the tests above it give the loader); none,
  // no tool gets a shape.
  ImportedMeshLoader LoadMesh;

  explicit ToolRecords(int32_t maxTool = 20) {
    Table.MaxToolNumber = maxTool;
    AllocToolTables(Table);
  }
  ToolRecords(const ToolRecords&) = delete;
  ToolRecords& operator=(const ToolRecords&) = delete;

  // Reads a tool table; when it was read its start tool is made current at
  // the work pitch. (No base point rule: the settings' default.)
  ToolTableReadResult ReadTable(const std::string& fileName) {
    ToolTableReadResult result = ReadToolTable(fileName, Table, Files, Mesh, {}, LoadMesh);
    if (result.State == kFileRead) Set(result.StartTool, Pitch.WorkPitch);
    return result;
  }

  // The tool set-up.
  void Set(int32_t tool, double pitch = 0.0) { SetCurrentTool(tool, pitch, Records); }

  // The outline as (radius, height) pairs.
  std::vector<std::pair<double, double>> Outline() const {
    std::vector<std::pair<double, double>> points;
    for (int32_t i = 0; i < Profile.PointCount; ++i)
      points.emplace_back(Profile.Radius[i], Profile.Height[i]);
    return points;
  }
};

}  // namespace vestan::testing
