#include "simulation/session_tools.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/tool_world.h"
#include "modelfiles/imported_tool_records.h"
#include "nc/plugin_path.h"
#include "simulation/session_tool_records.h"
#include "support/recording_plugins.h"
#include "support/current_folder.h"

namespace vestan {
namespace {

using testing::kBallTool;
using testing::kBullTool;
using testing::kFlatTool;
using testing::kImportTool;
using SessionToolWorld = testing::FixtureTools<testing::SessionToolRecords>;

// The fixture table's tools over a session: ball 2 (LENGTH 50), bull 3
// (LENGTH 60), IMPORT 13 (the cube of the model file fixtures, moved by
// (1, 2, 3)).
class SessionToolChange : public ::testing::Test, public SessionToolWorld {
 protected:
  SessionToolChange() {
    ReadFixtureTable();
    S.Defs.Settings.ToolBasePoint = kBaseLengthTop;  // books the protrusion
  }
  float Booked(int32_t tool) const { return S.Memory.Offsets.HGeometry[static_cast<size_t>(tool)]; }
};

TEST_F(SessionToolChange, BooksTheLengthOffsetAndTheBAxisVectorAfterTheSetUp) {
  Controller.Rotary[0].Letter = 'B';
  Compensation.BAxisLength = 1;
  Compensation.ProgramRotary1 = 30;
  Compensation.WorkOffsetRotary1 = 5;
  Change(kBallTool);  // no length-offset flag: nothing booked
  EXPECT_EQ(Booked(kBallTool), 0.0f);
  Compensation.ToolLengthOffsetOn = 1;
  Change(kBallTool);
  EXPECT_EQ(Booked(kBallTool), 50.0f);
  EXPECT_EQ(Compensation.PreviousToolLength, 50.0);
  EXPECT_EQ(Compensation.ToolLengthVector, Vec3{});  // the vector needs compensation in force
  Compensation.LengthCompensationActive = 1;
  Change(kBullTool);
  EXPECT_EQ(Booked(kBullTool), 60.0f);
  const double a = 35.0 * kRadiansPerDegree;
  EXPECT_NEAR(Compensation.ToolLengthVector[0], 60 * std::sin(a), 1e-12);
  EXPECT_NEAR(Compensation.ToolLengthVector[2], 60 * std::cos(a), 1e-12);
  Controller.Rotary[0].Letter = 'A';
  Compensation.ToolLengthVector = {};
  Change(kBallTool);
  EXPECT_EQ(Compensation.ToolLengthVector, Vec3{});

  // An undefined tool books nothing and leaves the shape.
  Mesh.FileName = "previous.stl";
  Change(17);
  EXPECT_EQ(Booked(17), 0.0f);
  EXPECT_EQ(Current.Tool.Defined, 0);
  EXPECT_EQ(Mesh.FileName, "previous.stl");

  // The session's cutting seam mounts a tool beside the current one: no
  // tool change, no booking, the length in force as it was.
  StartRunPass(S);
  Compensation.ToolLengthOffsetOn = 1;
  Change(kBallTool);
  S.Memory.Offsets.HGeometry[kBullTool] = 7.0f;
  EXPECT_EQ(S.Records.Pass()->Kernel.MountTool(kBullTool, 1.0).Tool.Tool.Kind, kToolBull);
  EXPECT_EQ(Current.Tool.Kind, kToolBall);
  EXPECT_EQ(Compensation.PreviousToolLength, 50.0);
  EXPECT_EQ(Booked(kBullTool), 7.0f);
}

// A length offset left in force: a run's tool change books the tool's
// length under its number unless the controller file or a person gave that
// number; a change outside a run books none, and the length in force
// follows the tool either way.
TEST_F(SessionToolChange, OnlyARunsChangeBooksAndNeverOverAGivenNumber) {
  struct Case {
    const char* Name;
    LengthBooking Into;
    bool Given;
    float Booked;
  };
  const Case cases[] = {
      {"a run's change", LengthBooking::kIntoMemory, false, 50.0f},
      {"a run's change, the number given", LengthBooking::kIntoMemory, true, 95.5f},
      {"outside a run", LengthBooking::kLengthOnly, false, 7.0f},
      {"outside a run, the number given", LengthBooking::kLengthOnly, true, 95.5f},
  };
  for (const Case& c : cases) {
    OffsetMemory& m = S.Memory.Offsets;
    m.HGeometry[kBallTool] = c.Given ? 95.5f : 7.0f;
    m.HWear[kBallTool] = 0.0f;
    m.HGiven[kBallTool] = c.Given ? 1 : 0;
    Compensation.LengthCompensationActive = 1;
    Compensation.PreviousToolLength = 0.0;
    Change(kBallTool, 0.0, c.Into);
    EXPECT_EQ(Booked(kBallTool), c.Booked) << c.Name;
    EXPECT_EQ(Compensation.PreviousToolLength, 50.0) << c.Name;
  }
}

TEST_F(SessionToolChange, AnImportedToolsShapeIsReadAgain) {
  const testing::CurrentFolder meshes(VESTAN_FIXTURES_DIR "/modelfiles");
  Mesh.Release();
  Change(kImportTool);
  EXPECT_EQ(Mesh.FileName, "cube_ascii.stl");
  EXPECT_EQ(Mesh.FacetCount, 12);
  EXPECT_EQ(Mesh.BoxMin, (Vec3{-4, -3, 3}));
  EXPECT_EQ(Mesh.BoxMax, (Vec3{6, 7, 13}));
  // Turned by the angle head in use: (y, z) -> (-z, y).
  Kinematics.ToolDirectionInUse = 1;
  Kinematics.AngleHeadA = 90;
  Change(kImportTool);
  EXPECT_EQ(Mesh.BoxMin, (Vec3{-4, -13, -3}));
  EXPECT_EQ(Mesh.BoxMax, (Vec3{6, -3, 7}));
  Change(kFlatTool);  // other kinds leave the shape
  EXPECT_EQ(Mesh.FacetCount, 12);
}

// The session's tool change reloads the shape of the IMPORT tool it makes
// current.
TEST(SessionImportedTool, ToolChangeLoadsTheCurrentToolsShape) {
  testing::SessionToolRecords world;
  const char* const cube = VESTAN_FIXTURES_DIR "/modelfiles/cube_ascii.stl";
  world.Table.Records[2] = testing::ImportedStlTool(cube);
  world.Table.Records[2].NeckDiameter = 6;
  world.Kinematics.ToolDirectionInUse = 1;
  world.Kinematics.AngleHeadB = -90;  // (z, x) -> (x, -z)
  world.Change(2);
  EXPECT_EQ(world.Mesh.FacetCount, 12);
  EXPECT_EQ(world.Mesh.BoxMin, (Vec3{-13, -3, -4}));
  EXPECT_EQ(world.Mesh.BoxMax, (Vec3{-3, 7, 6}));
  // Another tool leaves the mesh; the next IMPORT tool replaces it.
  world.Table.Records[3] = testing::ImportedStlTool("/nonexistent/tool.stl");
  world.Change(3);
  EXPECT_EQ(world.Mesh.FacetCount, 0);
  EXPECT_TRUE(world.Mesh.Triangles.empty());
}

// A read plug-in's tool is made current by the session's tool change.
TEST_F(SessionToolChange, APluginsToolBecomesCurrent) {
  StartRunPass(S);
  RecordingReadPlugin plugin;
  plugin.Entries = {ReadPluginEntry::kTool};
  plugin.Tool.Tool.Kind = 1;
  plugin.Tool.Tool.Diameter = 8.0f;
  plugin.Tool.Tool.CuttingLength = 20.0f;
  S.Records.Pass()->Nc.Reader.Plugin = &plugin;
  OpenPluginNcProgram(S.Records.Nc(), S.Records.Pass()->Nc.Records, S.Records.Pass()->Nc.Reader);
  EXPECT_EQ(Tools.CurrentToolNumber, 0);
  EXPECT_EQ(Current.Tool.Defined, 1);
  EXPECT_EQ(Current.Tool.Kind, kToolBall);
  EXPECT_EQ(Current.Tool.Diameter, 8.0f);
}

}  // namespace
}  // namespace vestan
