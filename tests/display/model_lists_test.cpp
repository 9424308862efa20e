#include "display/model_lists.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/single_precision.h"
#include "display/gl_calls.h"
#include "display/reference_model_lists/reference_model_lists.h"
#include "gl_test_support.h"
#include "gl_recorder.h"
#include "view_probes.h"
#include "model/model_history.h"
#include "model/stock.h"
#include "modelfiles/model_triangulation.h"
#include "modelfiles/surface_mesh_support.h"
#include "support/mesh_check.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::GlRecorder;

constexpr double kScale = 500.0;

// The colours of a default colour set, and the style that draws with them.
struct Look {
  ColorSettings Colours;
  ColourMaterials Materials;
  WorkpieceStyle Style{Materials, Colours.Live};
  Look() { CreateColourMaterials(Colours, {}, Materials); }
};

double Area(const GlRecorder::Triangle& t) {
  return VectorLength(VectorCross(VectorSub(t.P[1], t.P[0]), VectorSub(t.P[2], t.P[0]))) / 2;
}

// The surface the lists draw, in model units, as STL facets for the mesh
// checks.
std::vector<StlTriangle> InModelUnits(const std::vector<GlRecorder::Triangle>& triangles) {
  std::vector<StlTriangle> facets;
  for (const GlRecorder::Triangle& t : triangles) {
    StlTriangle f{};
    for (int k = 0; k < 3; ++k) f[k] = t.Normal[k];
    for (int p = 0; p < 3; ++p)
      for (int k = 0; k < 3; ++k) f[3 + 3 * p + k] = t.P[p][k] * kScale;
    facets.push_back(f);
  }
  return facets;
}

// A box stock with a given number of history slots.
void MakeBox(DexelModel& model, const std::array<double, 6>& box, int32_t slots = 1) {
  model.SlotCount = slots;
  ASSERT_EQ(CreateBoxModel(model, box, 1.0), kModelOk);
}

CellRange Whole(const DexelModel& model) {
  return {{0, 0, 0}, {model.CountX - 2, model.CountY - 2, model.CountZ - 2}};
}

TEST(WorkpieceLists, AFullBlockIsSixMergedRectanglesFacingOut) {
  DexelModel model;
  MakeBox(model, {0, 0, 0, 5, 5, 5});
  ASSERT_EQ(model.BlockCount, 1);
  Look look;
  ModelRenderBuffers buffers;
  PrepareModelRenderBuffers(model, buffers);
  GlRecorder gl;
  ASSERT_EQ(BuildModelDisplayLists(gl, model, buffers, look.Style, kMeshSolid, Whole(model), 77),
            12);
  EXPECT_TRUE(gl.Errors.empty()) << gl.Errors.front();
  const GlRecorder::List& list = gl.Lists[77];
  ASSERT_EQ(list.Triangles.size(), 12u);
  EXPECT_EQ(list.MaterialChanges, 1);
  std::map<std::pair<int, int>, double> faces;  // (axis, side) -> area
  for (const GlRecorder::Triangle& t : list.Triangles) {
    EXPECT_EQ(t.Material, look.Materials.Pens[0]);
    // An axis normal, the triangle on that side of the box and wound with it.
    int axis = -1;
    for (int k = 0; k < 3; ++k)
      if (t.Normal[k] != 0) axis = k;
    ASSERT_GE(axis, 0);
    EXPECT_EQ(std::fabs(t.Normal[axis]), 1.0);
    const int side = t.Normal[axis] > 0;
    // Points go to GL in single precision.
    for (const Vec3& p : t.P) EXPECT_EQ(p[axis], RoundToSingle(side * 5 / kScale));
    EXPECT_GT(VectorDot(VectorCross(VectorSub(t.P[1], t.P[0]), VectorSub(t.P[2], t.P[0])),
                        t.Normal),
              0);
    faces[{axis, side}] += Area(t);
  }
  ASSERT_EQ(faces.size(), 6u);
  for (const auto& [face, area] : faces) EXPECT_NEAR(area, 25 / (kScale * kScale), 1e-10);

  // As outlines: the six rectangles as line loops in the work colour.
  GlRecorder outlines;
  PrepareModelRenderBuffers(model, buffers);
  ASSERT_EQ(BuildModelDisplayLists(outlines, model, buffers, look.Style, kMeshOutline,
                                   Whole(model), 77),
            12);
  ASSERT_EQ(outlines.Lists[77].Outlines.size(), 6u);
  for (const GlRecorder::Outline& o : outlines.Lists[77].Outlines) {
    EXPECT_EQ(o.P.size(), 4u);
    EXPECT_EQ(o.Colour, look.Materials.Pens[0]);
  }
  EXPECT_TRUE(outlines.Lists[77].Triangles.empty());
}

TEST(WorkpieceLists, TagsColourTheFacesAndASwitchedOffPenIsNotDrawn) {
  DexelModel model;
  MakeBox(model, {0, 0, 0, 5, 5, 5});
  // The top carries pen 3, the +X side is highlighted.
  for (int32_t c = 0; c < model.ZSet().Columns; ++c)
    if (DexelColumnCount(model.ZSet(), c) > 0) DexelColumnFlagsMutable(model.ZSet(), c).back() = 0x30;
  for (int32_t c = 0; c < model.XSet().Columns; ++c)
    if (DexelColumnCount(model.XSet(), c) > 0)
      DexelColumnFlagsMutable(model.XSet(), c).back() = kFlagMark;
  Look look;
  ModelRenderBuffers buffers;
  PrepareModelRenderBuffers(model, buffers);
  GlRecorder gl;
  ASSERT_EQ(BuildModelDisplayLists(gl, model, buffers, look.Style, kMeshSolid, Whole(model), 5),
            12);
  std::map<int, GlColour> colourOf;  // by normal direction code
  for (const GlRecorder::Triangle& t : gl.Lists[5].Triangles)
    colourOf[static_cast<int>(t.Normal[0] + 3 * t.Normal[1] + 9 * t.Normal[2])] = t.Material;
  EXPECT_EQ(colourOf[9], look.Materials.Pens[3]);
  EXPECT_EQ(colourOf[1], look.Materials.Highlight);
  EXPECT_EQ(colourOf[-9], look.Materials.Pens[0]);
  // Faces -X, +X, -Y, +Y, -Z, +Z in turn: the material changes only where the
  // colour does (work, highlight, work, pen 3), never inside triangles.
  EXPECT_EQ(gl.Lists[5].MaterialChanges, 4);
  EXPECT_TRUE(gl.Errors.empty());

  look.Colours.Live.PenShown[3] = 0;
  GlRecorder hidden;
  PrepareModelRenderBuffers(model, buffers);
  EXPECT_EQ(BuildModelDisplayLists(hidden, model, buffers, look.Style, kMeshSolid, Whole(model),
                                   5),
            10);
}

TEST(WorkpieceLists, ALoopTakesTheTagTwoOfATrianglesPointsShareElseTheWorkColour) {
  struct Case {
    int32_t t0, t1, t2, colour;
  } cases[] = {
      {0, 4, 4, 0},  // an untagged first point colours the whole loop
      {3, 3, 3, 3}, {3, 3, 5, 3}, {3, 5, 5, 5}, {3, 5, 3, 3},
      {3, 5, 7, 0},  // no two agree
      {3, 0, 3, 0},  {3, 3, 0, 0},  // an untagged second or third point
  };
  for (const Case& c : cases)
    EXPECT_EQ(LoopTriangleColour(c.t0, c.t1, c.t2), c.colour) << c.t0 << c.t1 << c.t2;
}

// Two blocks along X: cells 0-4 and 5-9.
class BlockListsTest : public ::testing::Test {
 protected:
  void Make(int32_t slots) {
    MakeBox(model, {0, 0, 0, 10, 5, 5}, slots);
    ASSERT_EQ(model.BlockCount, 2);
    lists.ListBase = 1;
  }
  int32_t Count(int32_t block) const {
    return lists.Counts[static_cast<size_t>(model.CurrentSlot) * kBlockListsPerSlot + block];
  }
  uint32_t Id(int32_t slot, int32_t block) const {
    return lists.Ids[static_cast<size_t>(slot) * kBlockListsPerSlot + block];
  }
  void Build() { BuildWorkpieceLists(gl, model, lists, look.Style, 0); }
  bool Stale() const { return WorkpieceListsStale(model, lists, 0); }
  // A cut's mark on one block of the current slot.
  void Mark(int32_t block) {
    model.CurrentBlockChanges()[static_cast<size_t>(block)] = NewBlockChangeSerial();
  }

  DexelModel model;
  WorkpieceDisplayLists lists;
  Look look;
  GlRecorder gl;
};

TEST_F(BlockListsTest, AnEmptiedBlockIsCountedEmptyAndNeverBuiltAgain) {
  Make(1);
  EXPECT_TRUE(Stale());
  Build();
  EXPECT_FALSE(Stale());
  EXPECT_EQ(gl.Made, (std::vector<uint32_t>{35, 36}));
  EXPECT_GT(Count(0), 0);
  EXPECT_GT(Count(1), 0);
  CallWorkpieceLists(gl, model, lists, kMeshSolid);
  EXPECT_EQ(gl.Called, (std::vector<uint32_t>{35, 36}));

  // A cut leaves material only up to x = 4.5: the second block is empty.
  DexelModel cut;
  testing::MakeSolidModel(cut, {0, 0, 0}, {10, 5, 5}, 1.0,
                          testing::BoxSolid({0, 0, 0}, {4.5, 5, 5}));
  model.Slots[0] = cut.Slots[0];
  MarkAllBlocksChanged(model);
  gl.Made.clear();
  Build();
  EXPECT_EQ(gl.Made, (std::vector<uint32_t>{35}));
  EXPECT_EQ(gl.Deleted, (std::vector<uint32_t>{35, 36}));
  EXPECT_GT(Count(0), 0);
  EXPECT_EQ(Count(1), kBlockEmpty);

  // Marked again, it is passed over.
  Mark(1);
  EXPECT_FALSE(Stale());
  gl.Made.clear();
  Build();
  EXPECT_TRUE(gl.Made.empty());
  gl.Called.clear();
  CallWorkpieceLists(gl, model, lists, kMeshSolid);
  EXPECT_EQ(gl.Called, (std::vector<uint32_t>{35}));
  EXPECT_TRUE(gl.Errors.empty());
}

// A block counted empty in a slot is drawn again once a history push puts
// material back into the slot (the slot's content replaced, not cut).
TEST_F(BlockListsTest, ABlockFoundEmptyIsDrawnAgainWhenItsSlotIsRefilled) {
  Make(3);
  Build();
  PushModelHistory(model);
  DexelModel cut;
  testing::MakeSolidModel(cut, {0, 0, 0}, {10, 5, 5}, 1.0,
                          testing::BoxSolid({0, 0, 0}, {4.5, 5, 5}));
  model.Slots[1] = cut.Slots[0];
  Mark(0);
  Mark(1);
  Build();
  ASSERT_EQ(Count(1), kBlockEmpty);
  PopModelHistory(model);
  Build();
  PushModelHistory(model);  // slot 1 again, now a copy of the whole slot 0
  ASSERT_EQ(model.CurrentSlot, 1);
  gl.Made.clear();
  Build();
  gl.Called.clear();
  CallWorkpieceLists(gl, model, lists, kMeshSolid);
  EXPECT_EQ(gl.Called, (std::vector<uint32_t>{35, 36}));
  EXPECT_GT(Count(1), 0);
}

// A build a slice at a time: each goes on where the last stopped, so that
// a block cut again and again never keeps the others from their turn.
TEST_F(BlockListsTest, SlicesTakeTheStaleBlocksInTurn) {
  Make(1);
  lists.SliceCells = 1;
  Build();
  EXPECT_EQ(gl.Made, (std::vector<uint32_t>{35}));
  EXPECT_EQ(lists.Left, 1);
  EXPECT_TRUE(Stale());
  Mark(0);
  Build();
  EXPECT_EQ(gl.Made, (std::vector<uint32_t>{35, 36}));
  EXPECT_EQ(lists.Left, 1);
  Build();
  EXPECT_EQ(gl.Made, (std::vector<uint32_t>{35, 36, 35}));
  EXPECT_EQ(lists.Left, 0);
  EXPECT_FALSE(Stale());
  // Nothing stale: nothing left.
  Build();
  EXPECT_EQ(lists.Left, 0);
}

// More history slots than the model's names hold ids for: a slot takes its
// place's name back, and the slot that showed it draws the block again.
TEST_F(BlockListsTest, MoreSlotsThanNamesStayWithinTheModelsNames) {
  Make(25);
  Build();
  for (int32_t push = 0; push < 24; ++push) {
    PushModelHistory(model);
    Mark(0);
    Build();
  }
  const uint32_t last = lists.FreshId(0) + (kSlotsWithOwnLists - 1) * kBlockListsPerSlot;
  for (int32_t slot = 0; slot < 25; ++slot) EXPECT_LE(Id(slot, 0), last) << slot;
  // Undone to every slot, each shows a list of its own content.
  for (int32_t undo = 0; undo < 24; ++undo) {
    PopModelHistory(model);
    Build();
    EXPECT_FALSE(Stale()) << undo;
  }
  EXPECT_TRUE(gl.Errors.empty());
}

TEST_F(BlockListsTest, HistorySlotsNeverRebuildAListAnotherSlotStillShows) {
  Make(3);
  Build();
  ASSERT_EQ(gl.Made, (std::vector<uint32_t>{35, 36}));

  // Slot 1 starts with slot 0's lists, built nothing; its rebuilt block
  // takes the id 1000 on.
  PushModelHistory(model);
  gl.Made.clear();
  Build();
  EXPECT_TRUE(gl.Made.empty());
  EXPECT_EQ(Id(1, 0), 35u);
  EXPECT_EQ(Id(1, 1), 36u);
  Mark(0);
  Build();
  EXPECT_EQ(gl.Made, (std::vector<uint32_t>{1035}));
  EXPECT_TRUE(gl.Deleted.empty());
  EXPECT_EQ(Id(1, 0), 1035u);

  // Slot 2: 35 and 1035 are both shown elsewhere.
  PushModelHistory(model);
  Mark(0);
  gl.Made.clear();
  Build();
  EXPECT_EQ(gl.Made, (std::vector<uint32_t>{2035}));

  // Back round to slot 0, which takes slot 2's ids; 35 is free again and its
  // old list is replaced.
  PushModelHistory(model);
  ASSERT_EQ(model.CurrentSlot, 0);
  gl.Made.clear();
  Build();
  EXPECT_TRUE(gl.Made.empty());
  EXPECT_EQ(Id(0, 0), 2035u);
  Mark(0);
  Build();
  EXPECT_EQ(gl.Made, (std::vector<uint32_t>{35}));
  EXPECT_EQ(gl.Deleted, (std::vector<uint32_t>{35}));

  // Undo shows slot 2's lists as they were, without building.
  PopModelHistory(model);
  ASSERT_EQ(model.CurrentSlot, 2);
  gl.Made.clear();
  CallWorkpieceLists(gl, model, lists, kMeshSolid);
  EXPECT_EQ(gl.Called, (std::vector<uint32_t>{2035, 36}));
  EXPECT_TRUE(gl.Made.empty());
  EXPECT_TRUE(gl.Errors.empty());

  // Another work model numbers its blocks in its own range.
  WorkpieceDisplayLists second;
  second.ListBase = 1;
  second.WorkIndex = 2;
  EXPECT_EQ(second.FreshId(3), 1u + 34 + 40000 + 3);
}

TEST_F(BlockListsTest, MeshModesDrawOutlinesOrTheDexelEndPoints) {
  Make(1);
  look.Style.MeshMode = kMeshOutline;
  Build();
  EXPECT_GT(Count(0), 0);
  for (const uint32_t id : {35u, 36u}) {
    EXPECT_TRUE(gl.Lists[id].Triangles.empty());
    EXPECT_FALSE(gl.Lists[id].Outlines.empty());
  }

  // The Z set's end points: entries blue, exits light blue.
  struct Case {
    int32_t mode;
    size_t points;
    GlColour entry, exit;
  } cases[] = {
      {2, 6 * 6 * 2, {1, 0, 0, 1}, {1, 0.5f, 0.5f, 1}},
      {3, 11 * 6 * 2, {0, 1, 0, 1}, {0.5f, 1, 0.5f, 1}},
      {4, 11 * 6 * 2, {0, 0, 1, 1}, {0.5f, 0.5f, 1, 1}},
      {5, (6 * 6 + 11 * 6 + 11 * 6) * 2, {1, 0, 0, 1}, {1, 0.5f, 0.5f, 1}},
  };
  look.Style.Zoom = 10;
  for (const Case& c : cases) {
    look.Style.MeshMode = c.mode;
    gl.Made.clear();
    Build();
    ASSERT_EQ(gl.Made.size(), 1u) << c.mode;
    const GlRecorder::List& points = gl.Lists[lists.PointList];
    EXPECT_EQ(points.Points.size(), c.points) << c.mode;
    EXPECT_EQ(points.PointSize, 5.0f);
    EXPECT_EQ(points.PointColours[0], c.entry) << c.mode;
    EXPECT_EQ(points.PointColours[1], c.exit) << c.mode;
  }
  gl.Called.clear();
  CallWorkpieceLists(gl, model, lists, 4);
  EXPECT_EQ(gl.Called, (std::vector<uint32_t>{lists.PointList}));

  // A hidden workpiece builds nothing and keeps its mark.
  MarkAllBlocksChanged(model);
  look.Style.WorkDisplay = 0;
  gl.Made.clear();
  Build();
  EXPECT_TRUE(gl.Made.empty());
  EXPECT_TRUE(Stale());
  EXPECT_TRUE(gl.Errors.empty());
}

// In a context as the views make it, where only the fixed lists' names are
// reserved, the point views' list keeps a name no block list takes: shown
// first in a point view, the solid view's block lists made after it by
// their numbers would otherwise overwrite it.
TEST(WorkpieceLists, ThePointListKeepsANameOfItsOwnInAContext) {
  OffscreenContext context;
  VESTAN_OPEN_CONTEXT_OR_END(context, 8, 8);
  OpenGlCalls gl;
  DexelModel model;
  MakeBox(model, {0, 0, 0, 10, 5, 5});
  ASSERT_EQ(model.BlockCount, 2);
  WorkpieceDisplayLists lists;
  lists.ListBase = gl.GenLists(kReservedFixedListNames);
  ASSERT_NE(lists.ListBase, 0u);
  Look look;
  look.Style.MeshMode = kMeshPointsAll;
  BuildWorkpieceLists(gl, model, lists, look.Style, 1);
  const uint32_t points = lists.PointList;
  ASSERT_NE(points, 0u);
  look.Style.MeshMode = kMeshSolid;
  BuildWorkpieceLists(gl, model, lists, look.Style, 2);
  for (int32_t b = 0; b < model.BlockCount; ++b) {
    ASSERT_GT(lists.Counts[static_cast<size_t>(b)], 0) << b;
    EXPECT_NE(lists.Ids[static_cast<size_t>(b)], points) << b;
  }
  EXPECT_TRUE(points < lists.FreshId(0) || points >= lists.ListBase + kReservedListNames)
      << points;
  EXPECT_TRUE(gl.IsList(points));
}

// A pocketed stock over twelve blocks, drawn and measured: what the block
// lists draw together encloses the material, faces outward, and matches the
// STL export of the same model.
TEST(WorkpieceLists, TheBlocksTogetherDrawTheClosedSurfaceOfTheMaterial) {
  const testing::LineSolid solid = testing::Minus(
      testing::BoxSolid({0, 0, 0}, {12, 10, 8}), {testing::BoxCut({2.5, 2.5, 4.5}, {9.5, 7.5, 9})});
  struct Case {
    const char* name;
    Placement placement;
  } cases[] = {
      {"in place", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
      {"turned and moved", {0, 1, 0, -1, 0, 0, 0, 0, 1, 100, -20, 5}},
      {"mirrored", {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DexelModel model;
    testing::MakeSolidModel(model, {0, 0, 0}, {12, 10, 8}, 1.0, solid);
    model.Placement = c.placement;
    ASSERT_GT(model.BlockCount, 4) << c.name;
    WorkpieceDisplayLists lists;
    lists.ListBase = 1;
    Look look;
    GlRecorder gl;
    BuildWorkpieceLists(gl, model, lists, look.Style, 0);
    CallWorkpieceLists(gl, model, lists, kMeshSolid);
    EXPECT_TRUE(gl.Errors.empty()) << c.name;
    const testing::MeshReport drawn = testing::CheckMesh(InModelUnits(gl.CalledTriangles()));
    EXPECT_EQ(drawn.InvertedNormals, 0u) << c.name;
    // The pocket's edges lie between grid lines: the cells along them cut
    // their corner with a chamfer of at most an eighth of a cell, over the
    // four walls' 3.5 and the floor's 24 of edge.
    EXPECT_NEAR(drawn.Volume, 960 - 7 * 5 * 3.5, (4 * 3.5 + 24) / 8) << c.name;

    // The export walks the same cells (its points, like the display's, are
    // single precision).
    testing::ScratchFolder folder;
    ASSERT_EQ(SaveModelStl(model, folder / "model.stl", 1, 0, WorkOffsetFrame{}), kFileReplaced);
    const testing::MeshReport exported = testing::CheckMesh(testing::ReadMesh(folder / "model.stl"));
    EXPECT_NEAR(drawn.Volume, exported.Volume, 1e-3) << c.name;
    EXPECT_NEAR(drawn.Area, exported.Area, 1e-3) << c.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(drawn.Low[k], exported.Low[k], 1e-4) << c.name;
      EXPECT_NEAR(drawn.High[k], exported.High[k], 1e-4) << c.name;
    }
  }
}

}  // namespace
}  // namespace vestan

namespace vestan {
namespace {

// What a recorder holds, every number to the bit, for comparing two.
std::string Recorded(const GlRecorder& gl) {
  std::ostringstream out;
  out << std::hexfloat;
  const auto point = [&out](const Vec3& p) { out << p[0] << ' ' << p[1] << ' ' << p[2] << ';'; };
  const auto colour = [&out](const GlColour& c) {
    for (const float v : c) out << v << ' ';
  };
  for (const uint32_t id : gl.Made) out << "made " << id << '\n';
  for (const uint32_t id : gl.Deleted) out << "deleted " << id << '\n';
  for (const auto& [id, list] : gl.Lists) {
    out << "list " << id << " materials " << list.MaterialChanges << '\n';
    for (const GlRecorder::Triangle& t : list.Triangles) {
      for (const Vec3& p : t.P) point(p);
      point(t.Normal);
      colour(t.Material);
      out << '\n';
    }
    for (const GlRecorder::Outline& o : list.Outlines) {
      for (const Vec3& p : o.P) point(p);
      colour(o.Colour);
      out << static_cast<int>(o.Kind) << '\n';
    }
    for (const std::string& call : list.Calls) out << call << '\n';
  }
  return out.str();
}

// The blocks' surfaces are found on several threads and drawn on one: the
// lists are the ones drawn before, call for call and bit for bit, whatever
// the threads, in both mesh modes, for random solids with pens and marks in
// their flags, placed, turned and mirrored.
TEST(WorkpieceLists, TheBlockListsAreTheReferencesCallForCall) {
  std::mt19937 random(61);
  const auto coordinate = [&](double lo, double hi) {
    const double v = std::uniform_real_distribution<double>(lo, hi)(random);
    return random() % 3 == 0 ? std::round(v * 2) / 2 : v;
  };
  const Placement placements[] = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                  {0, 1, 0, -1, 0, 0, 0, 0, 1, 100, -20, 5},
                                  {-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
  Look look;
  look.Colours.Live.PenShown[3] = 0;
  for (int trial = 0; trial < 24; ++trial) {
    std::vector<testing::LineCut> cuts;
    for (int c = 1 + random() % 6; c > 0; --c) {
      const Vec3 lo{coordinate(-1, 11), coordinate(-1, 9), coordinate(-1, 7)};
      if (random() % 3 == 0)
        cuts.push_back(testing::CylinderCutZ(lo[0], lo[1], coordinate(0.3, 3), lo[2],
                                             coordinate(2, 9)));
      else
        cuts.push_back(testing::BoxCut(lo, {lo[0] + coordinate(0.2, 5), lo[1] + coordinate(0.2, 5),
                                            lo[2] + coordinate(0.2, 5)}));
    }
    DexelModel model;
    testing::MakeSolidModel(
        model, {0, 0, 0}, {12, 10, 8}, trial % 2 ? 0.5 : 1.0,
        testing::Minus(testing::BoxSolid({-1, -1, -1}, {13, 11, coordinate(5, 9)}), cuts));
    // Pens and marks on the faces: some columns' values carry tags.
    for (int axis = 0; axis < 3; ++axis) {
      DexelSet& set = model.SetByDirection(axis);
      for (int32_t c = 0; c < set.Columns; ++c) {
        if (random() % 4 != 0) continue;
        const std::span<const double> values = DexelColumnValues(set, c);
        std::vector<uint8_t> flags(values.size());
        for (uint8_t& f : flags) f = static_cast<uint8_t>((random() % 5) << kPenTagShift | random() % 2);
        const std::vector<double> kept(values.begin(), values.end());
        ASSERT_TRUE(SetDexelColumn(set, c, kept, flags, std::vector<int32_t>(kept.size())));
      }
    }
    model.Placement = placements[trial % 3];
    ASSERT_GT(model.BlockCount, 1);
    for (const int32_t mode : {kMeshSolid, kMeshOutline}) {
      WorkpieceStyle style = look.Style;
      style.MeshMode = mode;
      GlRecorder reference;
      reference::ListBuffers buffers;
      WorkpieceDisplayLists names;
      names.ListBase = 1;
      for (int32_t b = 0; b < model.BlockCount; ++b)
        reference::BuildModelDisplayLists(reference, model, buffers, style, mode,
                                          BlockCellRange(model, b), names.FreshId(b));
      // The cells of three of the first blocks: the slices of a window
      // that serves its events between them.
      const CellRange first = BlockCellRange(model, 0);
      const int64_t threeBlocks = 3 * int64_t{first.High[0] - first.Low[0] + 1} *
                                  (first.High[1] - first.Low[1] + 1) *
                                  (first.High[2] - first.Low[2] + 1);
      for (const int32_t threads : {1, 3, 0})
        // All blocks in one build, or (on the default threads) one block a
        // build or a few; or (-1) builds of a nanosecond, on threads of the
        // lists' own: on one thread a block a build.
        for (const int64_t slice : threads == 0 ? std::vector<int64_t>{0, 1, threeBlocks}
                                                : std::vector<int64_t>{0, -1}) {
          WorkpieceDisplayLists lists;
          lists.ListBase = 1;
          lists.Threads = threads;
          lists.SliceCells = std::max<int64_t>(slice, 0);
          lists.SliceNs = slice < 0 ? 1 : 0;
          lists.OwnThreads = slice < 0 ? 1 : 0;
          GlRecorder gl;
          int32_t drawn = 0, builds = 0;
          do {
            const int32_t now = BuildWorkpieceLists(gl, model, lists, style, 1);
            EXPECT_GT(now, 0) << "a slice draws a block at the least";
            if (slice == 1 || (slice < 0 && threads == 1)) EXPECT_EQ(now, 1);
            drawn += now;
            ++builds;
          } while (lists.Left != 0 && builds <= model.BlockCount);
          EXPECT_EQ(drawn, model.BlockCount);
          if (slice >= 0)
            EXPECT_EQ(builds > 1, slice != 0 && (slice == 1 || model.BlockCount > 3));
          else if (threads == 1)
            EXPECT_EQ(builds, model.BlockCount);
          CallWorkpieceLists(gl, model, lists, mode);
          EXPECT_TRUE(gl.Errors.empty());
          EXPECT_TRUE(Recorded(gl) == Recorded(reference))
              << "trial " << trial << ", mode " << mode << ", threads " << threads << ", slice "
              << slice;
        }
    }
  }
}

// Contexts that draw the same model's states by turns (a movie's threads)
// find a changed block once: the second takes the first's calls for the
// same serials, as the model changed under unchanged serials shows (only
// finding would see that change); a block whose serial moved on, or lists
// of another style, find it afresh.
TEST_F(BlockListsTest, ContextsSharingFoundCallsFindAChangedBlockOnce) {
  Make(1);
  const auto found = std::make_shared<FoundBlockCalls>();
  lists.Found = found;
  Build();
  // Material only up to x = 4.5, the serials as they were.
  DexelModel cut;
  testing::MakeSolidModel(cut, {0, 0, 0}, {10, 5, 5}, 1.0,
                          testing::BoxSolid({0, 0, 0}, {4.5, 5, 5}));
  model.Slots[0] = cut.Slots[0];
  const auto context = [&](uint64_t style, GlRecorder& into) {
    WorkpieceDisplayLists other;
    other.ListBase = 1;
    other.Found = found;
    BuildWorkpieceLists(into, model, other, look.Style, style);
    return other;
  };
  GlRecorder second;
  context(0, second);
  EXPECT_EQ(Recorded(second), Recorded(gl)) << "the whole box, as found first";

  // What lists of their own draw of the model now.
  GlRecorder alone;
  WorkpieceDisplayLists own;
  own.ListBase = 1;
  BuildWorkpieceLists(alone, model, own, look.Style, 0);
  ASSERT_NE(alone.Lists.at(35).Triangles.size(), gl.Lists.at(35).Triangles.size());

  // The second block marked: it alone is found again, empty now; the first
  // is still the one found first.
  Mark(1);
  GlRecorder third;
  const WorkpieceDisplayLists marked = context(0, third);
  EXPECT_EQ(marked.Counts[1], kBlockEmpty);
  EXPECT_EQ(third.Made, (std::vector<uint32_t>{35}));
  EXPECT_EQ(third.Lists.at(35).Triangles.size(), gl.Lists.at(35).Triangles.size());

  // Another style finds every block: what lists of their own draw.
  GlRecorder restyled, alsoAlone;
  context(1, restyled);
  WorkpieceDisplayLists ownRestyled;
  ownRestyled.ListBase = 1;
  BuildWorkpieceLists(alsoAlone, model, ownRestyled, look.Style, 1);
  EXPECT_EQ(Recorded(restyled), Recorded(alsoAlone));
  EXPECT_TRUE(second.Errors.empty() && third.Errors.empty() && restyled.Errors.empty());
}

// Two contexts that need the same blocks at the same time (a movie's
// threads drawing the next frames at once) find each block once between
// them: the other waits for its calls. Here the two draw models that differ
// under the same serials, so that a block found by both would show it; every
// block's list is the same in both contexts all the same.
TEST(WorkpieceLists, ContextsBuildingAtOnceFindEachBlockOnceBetweenThem) {
  DexelModel model, other;
  MakeBox(model, {0, 0, 0, 24, 20, 12});
  BuildUpdateBlocks(model, 3, 3, 3);
  ASSERT_GT(model.BlockCount, 100);
  other = model;
  DexelModel cut;
  testing::MakeSolidModel(cut, {0, 0, 0}, {24, 20, 12}, 1.0,
                          testing::BoxSolid({0, 0, 0}, {24, 20, 7.5}));
  other.Slots[0] = cut.Slots[0];
  const Look look;
  const auto found = std::make_shared<FoundBlockCalls>();
  for (int trial = 0; trial < 3; ++trial) {
    GlRecorder gls[2];
    WorkpieceDisplayLists lists[2];
    std::thread threads[2];
    for (int k = 0; k < 2; ++k) {
      lists[k].ListBase = 1;
      lists[k].Found = found;
      lists[k].Threads = 3;
      lists[k].OwnThreads = 1;
      threads[k] = std::thread([&, k] {
        BuildWorkpieceLists(gls[k], k == 0 ? model : other, lists[k], look.Style,
                            static_cast<uint64_t>(trial));
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(Recorded(gls[0]), Recorded(gls[1])) << trial;
    EXPECT_TRUE(gls[0].Errors.empty() && gls[1].Errors.empty());
  }
}

}  // namespace
}  // namespace vestan
