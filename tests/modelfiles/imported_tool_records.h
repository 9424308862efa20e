// The records of a tool change (model/tool_records.h) with the shapes of
// IMPORT tools read from their STL files: every one a table names as it is
// read, and the current tool's again when it is made current, turned by the
// angle head in use, as a run's tool change reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/tool_records.h"
#include "modelfiles/imported_tool_stl.h"

namespace vestan::testing {

// An IMPORT tool of the STL file name, moved by (1, 2, 3).
inline ToolRecord ImportedStlTool(const std::string& name) {
  ToolRecord tool;
  tool.Defined = 1;
  tool.Kind = kToolImportedMesh;
  tool.Name = name;
  tool.ImportOffset = {1, 2, 3};
  return tool;
}

struct ImportedToolRecords : ToolRecords {
  explicit ImportedToolRecords(int32_t maxTool = 20) : ToolRecords(maxTool) {
    LoadMesh = [](std::string_view fileName, const Vec3& offset, ImportedToolMesh& mesh) {
      LoadImportedToolMesh(fileName, offset, mesh);
    };
  }

  // The tool set-up, then an IMPORT tool's shape read again.
  void Change(int32_t tool, double pitch = 0.0) {
    Set(tool, pitch);
    if (Current.Tool.Defined == 0 || Current.Tool.Kind != kToolImportedMesh) return;
    AngleHeadAngles angles;
    ReloadImportedToolMesh(Current.Tool, AngleHeadInUse(Kinematics, angles), Mesh);
  }
};

}  // namespace vestan::testing
