// Every record a tool change touches, with the hand-written table of one tool
// of each kind, for the tool set-up and profile tests.
#pragma once

#include <gtest/gtest.h>

#include "model/tool_records.h"
#include "support/current_folder.h"

namespace vestan::testing {

// Tool numbers of tests/fixtures/model/all_kinds.ttl.
enum FixtureTool : int32_t {
  kFlatTool = 1,
  kBallTool = 2,
  kBullTool = 3,
  kDrillTool = 4,
  kTaperBallTool = 5,
  kVerticalTool = 6,
  kOvalTool = 7,
  kOvalRTool = 8,
  kTThrowTool = 9,
  kSphereTool = 10,
  kRadiusTool = 11,
  kKegakiTool = 12,
  kImportTool = 13,
  kCutterTool = 14,
  kNoShankAngleTool = 15,
  kShiftPenTool = 16,
};

// The records (ToolRecords, or a session's) with the fixture table.
template <typename Records>
struct FixtureTools : Records {
  using Records::Records;

  // Reads the fixture table, its start tool made current at the work
  // pitch. Its IMPORT tool's shape, where a loader reads it, is the cube of
  // the model file fixtures.
  void ReadFixtureTable() {
    const CurrentFolder meshes(VESTAN_FIXTURES_DIR "/modelfiles");
    const DefinitionReadResult result = this->ReadTable(VESTAN_FIXTURES_DIR "/model/all_kinds.ttl");
    ASSERT_TRUE(result.Notes.empty()) << FormatNote(result.Notes.front());
    ASSERT_EQ(this->Table.MaxMagazineNumber, 16);
  }
};

using ToolWorld = FixtureTools<ToolRecords>;

}  // namespace vestan::testing
