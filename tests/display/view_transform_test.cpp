/*
 * Checks the view transform and machine orientation code against references built independently of
 * it. Orientation codes are compared with matrices composed from axis-angle rotations, and the
 * model-view and projection matrices are replayed as OpenGL would apply them to compare with the
 * direct window mapping. Rotated and OrientationTurns build the reference turns, and
 * ThroughMatrices is the reference pipeline. The trig, projection and camera size helpers are
 * checked on exact cases.
 */
#include "display/view_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "display/machine_orientation.h"
#include "display/view_mapping.h"
#include "view_probes.h"
#include "view_world.h"

namespace vestan {
namespace {

using testing::ViewWorld;

// The tens digit (0 to 4) picks a first turn and the units digit (0 to 3) a turn about Z, as
// OrientationTurns reads them.
constexpr int32_t kOrientationCodes[] = {0,  1,  2,  3,  10, 11, 12, 13, 20, 21,
                                         22, 23, 30, 31, 32, 33, 40, 41, 42, 43};

// glRotated's matrix from the axis-angle formula, independent of the code.
Matrix4 Rotated(double degrees, double x, double y, double z) {
  const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  const double u[3] = {x, y, z};
  Matrix4 m = IdentityMatrix4();
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      double v = (1 - c) * u[r] * u[col] + (r == col ? c : 0.0);
      const int k = 3 - r - col;  // the third index when r != col
      // The skew part takes -s times the remaining axis component where col follows r cyclically,
      // and +s otherwise; row 0, column 1, for example, gets -s·z, as in glRotated.
      if (r != col) v += ((col - r + 3) % 3 == 1 ? -1 : 1) * s * u[k];
      // Stored column-major, so element (r, col) sits at index 4 * col + r.
      m[4 * col + r] = v;
    }
  return m;
}

// The turns each code stands for, one glRotated after another.
Matrix4 OrientationTurns(int32_t code) {
  Matrix4 m = IdentityMatrix4();
  // Tens selects from first (none, +90 or -90 about Y, +90 or -90 about X), then units adds 0, 90,
  // 180 or -90 about Z; code 21 is -90 about Y followed by 90 about Z.
  const int32_t tens = code / 10, last = code % 10;
  const std::vector<Matrix4> first = {IdentityMatrix4(),       Rotated(90, 0, 1, 0),
                                      Rotated(-90, 0, 1, 0), Rotated(90, 1, 0, 0),
                                      Rotated(-90, 1, 0, 0)};
  m = MultiplyMatrix4(m, first[static_cast<size_t>(tens)]);
  const double aboutZ[] = {0, 90, 180, -90};
  // A units digit of 0 adds no Z turn, so code 10 is only the quarter turn about Y.
  if (last > 0) m = MultiplyMatrix4(m, Rotated(aboutZ[last], 0, 0, 1));
  return m;
}

// For each listed code the matrix must match the reference element by element, and mapping a point
// must move it as the reference matrix does. Remap and map must undo each other exactly, in either
// order, since equality here is exact rather than near.
TEST(MachineOrientation, EveryCodeTurnsAsItsRotationsAndRemapsBack) {
  const Vec3 v{1.5, -2.25, 3.125};
  for (int32_t code : kOrientationCodes) {
    const Matrix4 turn = RotateByMachineOrientation(code);
    const Matrix4 expected = OrientationTurns(code);
    for (size_t k = 0; k < 16; ++k)
      EXPECT_NEAR(turn[k], expected[k], 1e-15) << "code " << code << " element " << k;
    Vec3 viewed = v;
    MapToViewOrientation(code, viewed);
    const Vec4 rotated = TransformVec4(expected, {v[0], v[1], v[2], 1});
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(viewed[k], rotated[k], 1e-14) << code;
    Vec3 back = viewed;
    RemapByMachineOrientation(code, back);
    EXPECT_EQ(back, v) << "remap after map, code " << code;
    Vec3 again = v;
    RemapByMachineOrientation(code, again);
    MapToViewOrientation(code, again);
    EXPECT_EQ(again, v) << "map after remap, code " << code;
  }
}

// Codes outside the list leave points unchanged and give the identity matrix; these include units
// of 4 or more, tens of 5 or more and negative codes.
TEST(MachineOrientation, UnlistedCodesTurnNothing) {
  const Vec3 v{1, 2, 3};
  for (int32_t code : {4, 5, 9, 14, 19, 24, 34, 39, 44, 50, 99, -1, -10}) {
    Vec3 a = v, b = v;
    RemapByMachineOrientation(code, a);
    MapToViewOrientation(code, b);
    EXPECT_EQ(a, v) << code;
    EXPECT_EQ(b, v) << code;
    EXPECT_EQ(RotateByMachineOrientation(code), IdentityMatrix4()) << code;
  }
}

// The window point of a display point through the two matrices, as OpenGL
// draws it, with y downwards.
WindowPoint ThroughMatrices(const ViewWorld& w, const Vec3& p) {
  // A copy, because SetProjection writes into the camera it is given (PerspectiveTangent, for
  // one).
  ViewCamera camera = w.Camera;
  const Matrix4 projection = SetProjection(w.View, camera);
  const Matrix4 modelView = ApplyViewTransform(w.View, w.Camera, w.Orientation);
  const double s = w.View.DisplayScale;
  // Points are divided by DisplayScale first, since the camera centre is kept in those scaled
  // units.
  const Vec4 eye = TransformVec4(modelView, {p[0] / s, p[1] / s, p[2] / s, 1});
  const Vec4 clip = TransformVec4(projection, eye);
  WindowPoint out;
  // Normalised device x in -1..1 spans 0..Width, and y is flipped so that +1 lands at the top row.
  out.X = (clip[0] / clip[3] + 1) / 2 * w.Camera.Width;
  out.Y = (1 - clip[1] / clip[3]) / 2 * w.Camera.Height;
  // Depth is the eye z less the eye distance, the quantity ModelToWindow's Depth is compared
  // against.
  out.Depth = eye[2] - w.Camera.EyeDistance;
  return out;
}

// Covers both projections, six codes and four angle pairs, including an elevation past 180 and a
// negative one. For every point, the direct mapping and the matrices must agree within 1e-9
// pixels.
TEST(ViewTransform, MatricesAndWindowMappingShowAPointOnTheSamePixel) {
  const std::vector<Vec3> points = {{0, 0, 0}, {120, -40, 35}, {-300, 250, -80}, {17.5, 3, 410}};
  for (int32_t perspective : {0, 1}) {
    for (int32_t code : {0, 3, 12, 21, 33, 41}) {
      for (const auto& [azimuth, elevation] :
           std::vector<std::pair<double, double>>{{315, 45}, {0, 90}, {30, 200}, {123.5, -17}}) {
        ViewWorld w(640, 480, perspective);
        w.Orientation = code;
        w.View.Azimuth = azimuth;
        w.View.Elevation = elevation;
        // Angles written directly need their cached sines and cosines refreshed before either
        // mapping reads them.
        UpdateViewAngleTrig(w.View);
        w.Camera.Zoom = 1.7;
        w.Camera.Centre = {0.1, -0.05, 0.2};
        for (const Vec3& p : points) {
          const WindowPoint a = ModelToWindow(w.View, w.Camera, code, p);
          const WindowPoint b = ThroughMatrices(w, p);
          const std::string what = "perspective " + std::to_string(perspective) + " code " +
                                   std::to_string(code) + " azimuth " + std::to_string(azimuth);
          EXPECT_NEAR(a.X, b.X, 1e-9) << what;
          EXPECT_NEAR(a.Y, b.Y, 1e-9) << what;
          EXPECT_NEAR(a.Depth, b.Depth, 1e-12) << what;
        }
      }
    }
  }
}

// In perspective with code 11 and zoom 3, the centre must go to eye x = y = 0 at kEyeDistance. The
// same point in model units (the centre times the display scale) must map to the window middle,
// (400, 300).
TEST(ViewTransform, TheCentreLandsAtTheEyeDistanceAndTheMiddleOfTheWindow) {
  ViewWorld w(800, 600, 1);
  w.Orientation = 11;
  w.Camera.Zoom = 3;
  w.Camera.Centre = {0.4, 0.2, -0.1};
  const Matrix4 m = ApplyViewTransform(w.View, w.Camera, w.Orientation);
  const Vec4 eye = TransformVec4(m, {0.4, 0.2, -0.1, 1});
  EXPECT_NEAR(eye[0], 0, 1e-15);
  EXPECT_NEAR(eye[1], 0, 1e-15);
  EXPECT_NEAR(eye[2], kEyeDistance, 1e-15);
  const WindowPoint c = ModelToWindow(w.View, w.Camera, w.Orientation, {200, 100, -50});
  EXPECT_NEAR(c.X, 400, 1e-9);
  EXPECT_NEAR(c.Y, 300, 1e-9);
}

// A 400 x 200 view has aspect 2, so the parallel projection takes eye (2, 1) to clip (1, 1) and
// leaves the tangent at 0; perspective sets it to tan 15 degrees.
TEST(ViewTransform, ProjectionKeepsTheTangentOnlyInPerspective) {
  ViewWorld w(400, 200, 0);
  ViewCamera camera = w.Camera;
  const Matrix4 ortho = SetProjection(w.View, camera);
  EXPECT_EQ(camera.PerspectiveTangent, 0.0);
  // The parallel view spans (-aspect, aspect) x (-1, 1).
  const Vec4 corner = TransformVec4(ortho, {2, 1, -1, 1});
  EXPECT_NEAR(corner[0], 1, 1e-15);
  EXPECT_NEAR(corner[1], 1, 1e-15);
  w.View.Perspective = 1;
  SetProjection(w.View, camera);
  EXPECT_NEAR(camera.PerspectiveTangent, std::tan(15 * kPi / 180), 1e-15);
}

// Quarter turns must give exact 0 and ±1, not the small residues std::cos gives at 90 degrees, and
// 360 must give the same values as 0.
TEST(UpdateViewAngleTrig, QuarterTurnsAreExact) {
  ViewState view;
  for (const auto& [angle, sin, cos] :
       std::vector<std::tuple<double, double, double>>{{90, 1, 0}, {180, 0, -1}, {270, -1, 0},
                                                       {360, 0, 1}, {0, 0, 1}}) {
    view.Azimuth = view.Elevation = angle;
    UpdateViewAngleTrig(view);
    EXPECT_EQ(view.AzimuthSin, sin) << angle;
    EXPECT_EQ(view.AzimuthCos, cos) << angle;
    EXPECT_EQ(view.ElevationSin, sin) << angle;
    EXPECT_EQ(view.ElevationCos, cos) << angle;
  }
  view.Azimuth = 30;
  UpdateViewAngleTrig(view);
  EXPECT_DOUBLE_EQ(view.AzimuthSin, 0.5);
}

// A 5 x 4 view gives aspect 1.25, HalfWidth 2.5 and FocalLength 2 / tan 15°, that is half the
// height over the tangent; PerspectiveScale is that divided by the height. A zero width or height
// returns false and keeps the earlier size.
TEST(ViewCamera, ASizeOfZeroKeepsTheLastOne) {
  ViewCamera camera;
  ASSERT_TRUE(SetViewSize(camera, 5, 4));
  EXPECT_EQ(camera.Aspect, 1.25);
  EXPECT_EQ(camera.HalfWidth, 2.5);
  EXPECT_NEAR(camera.FocalLength, 2 / std::tan(15 * kPi / 180), 1e-12);
  EXPECT_NEAR(camera.PerspectiveScale, camera.FocalLength / 4, 1e-12);
  EXPECT_FALSE(SetViewSize(camera, 0, 0));
  EXPECT_FALSE(SetViewSize(camera, 100, 0));
  EXPECT_EQ(camera.Width, 5);
  EXPECT_EQ(camera.Aspect, 1.25);
}

}  // namespace
}  // namespace vestan
