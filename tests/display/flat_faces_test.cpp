#include "display/flat_faces.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace vestan {
namespace {

struct Merged {
  std::array<Vec3, 4> Corners;
  Vec3 Normal;
  uint8_t Flag;
};

// A unit square of the z = w plane at cell (i, j), wound to face +z or -z.
std::vector<SurfacePoint> SquareZ(int i, int j, double w, bool up, uint8_t flag = 0x10) {
  std::vector<SurfacePoint> loop{{{i + 0.0, j + 0.0, w}, flag},
                                 {{i + 1.0, j + 0.0, w}, flag},
                                 {{i + 1.0, j + 1.0, w}, flag},
                                 {{i + 0.0, j + 1.0, w}, flag}};
  if (!up) std::swap(loop[1], loop[3]);
  return loop;
}

std::vector<Merged> EmitAll(FlatFaceMerger& merger) {
  std::vector<Merged> out;
  merger.Emit([&](const std::array<Vec3, 4>& c, const Vec3& n, uint8_t f) {
    out.push_back({c, n, f});
  });
  return out;
}

double SignedAreaAlong(const Merged& m, int axis) {
  const Vec3 n = VectorCross(VectorSub(m.Corners[1], m.Corners[0]),
                             VectorSub(m.Corners[2], m.Corners[0]));
  return n[axis];
}

// Squares of one plane, facing and flag grow into the fewest rectangles
// the greedy rows give, wound as the squares were and covering them
// exactly; squares apart in plane, facing or flag stay apart.
TEST(FlatFaceMerger, SquaresMergeIntoRectanglesWoundAsTheyWere) {
  struct Case {
    const char* name;
    std::vector<std::vector<SurfacePoint>> squares;
    size_t rectangles;
    double area;
  };
  std::vector<std::vector<SurfacePoint>> block, lShape, twoFlags, twoPlanes, facings;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) block.push_back(SquareZ(i, j, 5, true));
  for (const auto& [i, j] : {std::pair{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}})
    lShape.push_back(SquareZ(i, j, -0.5, true));
  for (int i = 0; i < 4; ++i) twoFlags.push_back(SquareZ(i, 0, 1, true, i < 2 ? 0x10 : 0x21));
  for (int i = 0; i < 2; ++i) twoPlanes.push_back(SquareZ(i, 0, i == 0 ? 1.0 : 1.5, true));
  for (int i = 0; i < 2; ++i) facings.push_back(SquareZ(0, 0, 2, i == 0));
  const Case cases[] = {
      {"a 3 x 2 block", block, 1, 6},
      {"an L", lShape, 2, 5},
      {"two flags", twoFlags, 2, 4},
      {"two planes", twoPlanes, 2, 2},
      {"both facings", facings, 2, 2},
  };
  for (const Case& c : cases) {
    FlatFaceMerger merger;
    for (const auto& s : c.squares) ASSERT_TRUE(merger.Take(s)) << c.name;
    const std::vector<Merged> merged = EmitAll(merger);
    EXPECT_TRUE(merger.Empty()) << c.name;
    EXPECT_EQ(merged.size(), c.rectangles) << c.name;
    double area = 0;
    for (const Merged& m : merged) {
      // The normal is the unit axis the winding faces.
      EXPECT_EQ(std::abs(m.Normal[2]), 1.0) << c.name;
      EXPECT_GT(SignedAreaAlong(m, 2) * m.Normal[2], 0) << c.name;
      area += std::abs(SignedAreaAlong(m, 2));
    }
    EXPECT_DOUBLE_EQ(area, c.area) << c.name;
  }
}

// A downward square comes back facing down; a square of the x plane facing
// +x keeps its axis and flag.
TEST(FlatFaceMerger, KeepsTheAxisFacingAndFlagOfItsSquares) {
  FlatFaceMerger merger;
  ASSERT_TRUE(merger.Take(SquareZ(0, 0, 3, false, 0x31)));
  std::vector<SurfacePoint> wall{{{4, 0, 0}, 0x20}, {{4, 1, 0}, 0x20}, {{4, 1, 1}, 0x20},
                                 {{4, 0, 1}, 0x20}};
  ASSERT_TRUE(merger.Take(wall));
  const std::vector<Merged> merged = EmitAll(merger);
  ASSERT_EQ(merged.size(), 2u);
  for (const Merged& m : merged) {
    const int axis = m.Flag == 0x31 ? 2 : 0;
    EXPECT_EQ(m.Normal[axis], axis == 2 ? -1.0 : 1.0) << int(m.Flag);
    EXPECT_GT(SignedAreaAlong(m, axis) * m.Normal[axis], 0) << int(m.Flag);
    for (const Vec3& p : m.Corners) EXPECT_EQ(p[axis], axis == 2 ? 3.0 : 4.0) << int(m.Flag);
  }
}

// Loops that are not one flat, axis-aligned square of one flag are left to
// the caller.
TEST(FlatFaceMerger, RefusesWhatIsNotAFlatAlignedSquareOfOneFlag) {
  struct Case {
    const char* name;
    std::vector<SurfacePoint> loop;
  } cases[] = {
      {"a triangle", {{{0, 0, 1}, 0}, {{1, 0, 1}, 0}, {{1, 1, 1}, 0}}},
      {"a pentagon",
       {{{0, 0, 1}, 0}, {{1, 0, 1}, 0}, {{1, 1, 1}, 0}, {{0.5, 1.5, 1}, 0}, {{0, 1, 1}, 0}}},
      {"two flags", {{{0, 0, 1}, 0}, {{1, 0, 1}, 0}, {{1, 1, 1}, 0x10}, {{0, 1, 1}, 0}}},
      {"a slope", {{{0, 0, 1}, 0}, {{1, 0, 1}, 0}, {{1, 1, 2}, 0}, {{0, 1, 2}, 0}}},
      {"a rhombus", {{{0, 0, 1}, 0}, {{1, 0, 1}, 0}, {{1.5, 1, 1}, 0}, {{0.5, 1, 1}, 0}}},
      {"a bow tie", {{{0, 0, 1}, 0}, {{1, 1, 1}, 0}, {{1, 0, 1}, 0}, {{0, 1, 1}, 0}}},
      {"a flat line", {{{0, 0, 1}, 0}, {{1, 0, 1}, 0}, {{1, 0, 1}, 0}, {{0, 0, 1}, 0}}},
  };
  for (const Case& c : cases) {
    FlatFaceMerger merger;
    EXPECT_FALSE(merger.Take(c.loop)) << c.name;
    EXPECT_TRUE(merger.Empty()) << c.name;
  }
}

}  // namespace
}  // namespace vestan
