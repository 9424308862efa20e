/*
 * Draws the machine scene through GlCalls, from display lists that are rebuilt only when their
 * flags ask for it. DrawScene is the entry point: it sets the light, runs BuildSceneLists,
 * computes each part's model-view matrix with ComputeSceneFrames, then calls the lists in a fixed
 * order. That order is overlay, rotation centre, base structures and table side, axes, workpiece,
 * base workpiece, paths and picked point, head side, and tool. The SceneView carries state between
 * frames: the rebuild flags in Fixed, the tool-in-spindle value last built, and the pick indicator
 * state, which BuildPickPointList moves from 2 to 1.
 */
#include "display/scene.h"

#include <algorithm>
#include <cmath>

#include "display/machine_lists.h"
#include "display/machine_orientation.h"
#include "display/view_mapping.h"
#include "machine/forward_kinematics.h"
#include "machine/rotary_axes.h"

namespace vestan {

namespace {

// RGBA colours for X, Y and Z. The light variants mark the first work frame and the tilted plane.
constexpr GlColour kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};
constexpr GlColour kLightRed{1, 0.5f, 0.5f, 1}, kLightGreen{0.5f, 1, 0.5f, 1},
    kLightBlue{0.5f, 0.5f, 1, 1};

Vec3 ScaledBy(const Vec3& v, double f) { return {v[0] * f, v[1] * f, v[2] * f}; }

// Offsets come in machine units and become view units by dividing by the display scale.
Matrix4 Translated(Matrix4 m, const Vec3& by, double scale) {
  TranslateMatrix4(m, ScaledBy(by, 1.0 / scale));
  return m;
}

// A map of model points as a matrix on view units.
template <typename Map>
Matrix4 AffineOf(const Map& map, double scale) {
  // Builds a column-major matrix from the map's images of the origin and the unit vectors, which
  // is exact only for affine maps. The linear columns stay unscaled because the scale is uniform,
  // while the translation is divided by scale. For example, p -> p + (10, 0, 0) with scale 2 gives
  // the identity with translation (5, 0, 0).
  const Vec3 origin = map(Vec3{0.0, 0.0, 0.0});
  Matrix4 m = IdentityMatrix4();
  for (size_t c = 0; c < 3; ++c) {
    Vec3 e{0.0, 0.0, 0.0};
    e[c] = 1.0;
    const Vec3 image = VectorSub(map(e), origin);
    for (size_t r = 0; r < 3; ++r) m[4 * c + r] = image[r];
  }
  for (size_t r = 0; r < 3; ++r) m[12 + r] = origin[r] / scale;
  return m;
}

// The inverse of [A | t] is [A^-1 | -A^-1 t], with the bottom row 0 0 0 1 taken from the identity.
Matrix4 InverseAffine(const Matrix4& m) {
  Matrix3 a;
  for (size_t c = 0; c < 3; ++c)
    for (size_t r = 0; r < 3; ++r) a[3 * c + r] = m[4 * c + r];
  const Matrix3 inverse = InvertMatrix3(a);
  const Vec3 t = MultiplyMatrixVector(inverse, {m[12], m[13], m[14]});
  Matrix4 out = IdentityMatrix4();
  for (size_t c = 0; c < 3; ++c)
    for (size_t r = 0; r < 3; ++r) out[4 * c + r] = inverse[3 * c + r];
  for (size_t r = 0; r < 3; ++r) out[12 + r] = -t[r];
  return out;
}

// The tables' turn back by the angles (sc: sine and cosine of each rotary
// angle with its sign), as the kinematics turn the work.
Matrix4 TableTurn(const MachineKinematics& k, const std::array<double, 4>& sc, double scale) {
  // Negating both sines turns by the opposite angles, because sin(-a) = -sin a and cos(-a) = cos
  // a.
  const RotarySinCos back{-sc[0], sc[1], -sc[2], sc[3]};
  return AffineOf(
      [&](const Vec3& p) {
        Vec3 q = p;
        CorrectRotaryCentre(k, back, q);
        return q;
      },
      scale);
}

// A turn about rotary axis `rotary` through centre, as the head turns.
Matrix4 HeadTurn(const MachineKinematics& k, size_t rotary, const std::array<double, 4>& sc,
                 const Vec3& centre, double scale) {
  const RotaryAxisFrame axis = DescribeRotaryAxis(k, rotary);
  return AffineOf(
      [&](const Vec3& p) {
        // Maps p to centre + R(p - centre); the centre is in machine units, and AffineOf scales
        // the resulting translation.
        return VectorAdd(centre, RotateThroughRotaryAxis(axis, sc[2 * rotary],
                                                         sc[2 * rotary + 1], VectorSub(p, centre)));
      },
      scale);
}

void SetBlending(GlCalls& gl, int32_t mode) {
  // Only mode 2 blends; every other value draws opaque.
  if (mode == 2)
    gl.Enable(GlCapability::kBlend);
  else
    gl.Disable(GlCapability::kBlend);
}

void Line(GlCalls& gl, const Vec3& a, const Vec3& b) {
  gl.Vertex(a);
  gl.Vertex(b);
}

// A frame's three axes from origin, coloured X, Y, Z.
void FrameAxes(GlCalls& gl, const Vec3& origin, const std::array<Vec3, 3>& axes,
               const std::array<GlColour, 3>& colours) {
  for (size_t k = 0; k < 3; ++k) {
    gl.Colour(colours[k]);
    gl.Begin(GlPrimitive::kLines);
    Line(gl, origin, VectorAdd(origin, axes[k]));
    gl.End();
  }
}

double SnappedDegrees(double degrees) {
  // Angles within 0.1 degree of a quarter turn snap to it, so 89.95 becomes 90. An axis seen
  // nearly end-on then projects to exactly zero and the overlay skips it.
  for (const double quarter : {0.0, 90.0, 180.0, 270.0, 360.0})
    if (std::abs(degrees - quarter) < 0.1) return quarter;
  return degrees;
}

bool AnyFlag(const FixedListState& flags, DisplayList first, DisplayList last) {
  // Tests every list id from first to last inclusive, so the lists between them must have
  // consecutive ids.
  for (int id = first; id <= last; ++id)
    if (flags.NeedsRebuild(static_cast<DisplayList>(id))) return true;
  return false;
}

WorkpieceStyle StyleOf(const SceneInputs& s, const SceneView& view) {
  return {view.Materials,      s.Defs.Colors.Live, s.Defs.Settings.WorkDisplay,
          s.Defs.Settings.MeshMode, s.View.DisplayScale, view.Camera.Zoom};
}

}  // namespace

// A directional light, since w is 0, whose default direction is replaced for orientations 1, 3, 10
// to 13 and 30 to 33.
GlLight SceneLight(int32_t orientation) {
  GlLight light;
  light.Ambient = {0.1f, 0.1f, 0.1f, 1.0f};
  light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Specular = {0.5f, 0.5f, 0.5f, 1.0f};
  light.Position = {0.5f, 0.5f, 1.0f, 0.0f};
  switch (orientation) {
    case 1:
    case 3:
      light.Position = {-0.5f, 0.5f, 1.0f, 0.0f};
      break;
    case 10:
    case 12:
      light.Position = {1.0f, 0.5f, 0.5f, 0.0f};
      break;
    case 11:
    case 13:
      light.Position = {0.5f, -1.0f, 0.5f, 0.0f};
      break;
    case 30:
    case 31:
    case 32:
    case 33:
      light.Position = {-0.5f, -1.0f, 0.5f, 0.0f};
      break;
    default:
      break;
  }
  return light;
}

// Returns the 1-based rotary axis that the animation spins, or 0 for none. A mixed machine always
// spins the second. A table machine spins the first table when it is a lathe table or its lathe
// mode is on, otherwise the second under the same test.
int32_t AnimatedRotaryAxis(const MachineKinematics& k, const std::array<int32_t, 2>& latheModes) {
  if (k.RotaryType == kRotaryMix) return 2;
  if (k.RotaryType != kRotaryTable) return 0;
  if (k.TableType == kTableLathe || latheModes[0] != 0) return 1;
  if (k.SecondTableType == kTableLathe || latheModes[1] != 0) return 2;
  return 0;
}

SceneFrames ComputeSceneFrames(const SceneInputs& s, const ViewCamera& camera,
                               int32_t animationPhase) {
  const MachineDefinition& machine = s.Defs.Machine;
  const MachineKinematics& k = s.Defs.Kinematics;
  const double scale = s.View.DisplayScale;
  const AxisPosition& m = s.Frame.Position.MachinePosition;
  std::array<double, 4> sc = s.Frame.Position.RotarySinCos;
  if (const int32_t spun = AnimatedRotaryAxis(k, s.Frame.Modal.LatheModes);
      animationPhase > 0 && spun != 0) {
    // The spinning axis is drawn at its angle plus ten degrees a phase, in
    // its own direction.
    const size_t r = static_cast<size_t>(spun - 1);
    double ds, dc;
    GetAxisSinCos(10.0 * animationPhase, RotarySigns(s.Defs.Controller)[r], ds, dc);
    const double sa = sc[2 * r], ca = sc[2 * r + 1];
    // Angle addition: sin(a + d) = sa*dc + ca*ds and cos(a + d) = ca*dc - sa*ds, where phase 3
    // gives d = 30 degrees, signed by the axis's rotary sign.
    sc[2 * r] = sa * dc + ca * ds;
    sc[2 * r + 1] = ca * dc - sa * ds;
  }
  SceneFrames f;

  SetTableShift(machine, m, f.TableShift);
  // The head moves along each axis the table does not.
  for (size_t a = 0; a < 3; ++a) f.HeadShift[a] = machine.TableMoves[a] != 0 ? 0.0 : m[a];
  const ToolLayout& layout = s.Defs.Tools.Layout;
  const int32_t tool = s.Frame.ToolNumber;
  // The placed tool's mount position is taken off the head shift only when the tool number falls
  // inside the layout.
  if (tool >= 0 && tool < kLayoutEntries && layout.Placed[static_cast<size_t>(tool)] != 0) {
    const auto& mount = layout.Position[static_cast<size_t>(tool)];
    f.HeadShift = VectorSub(f.HeadShift, {mount[0], mount[1], mount[2]});
  }

  const Matrix4 turn = k.RotaryType == kRotaryTable || k.RotaryType == kRotaryMix
                           ? TableTurn(k, sc, scale)
                           : IdentityMatrix4();
  f.View = ApplyViewTransform(s.View, camera, machine.MachineOrientation);
  // Following the tables turns the view with them, which the tables' own
  // turn below undoes.
  if (camera.FollowTable != 0) f.View = MultiplyMatrix4(f.View, InverseAffine(turn));
  // The view moves by minus the table shift, which cancels the shift that Table adds below, so the
  // table keeps its place on screen.
  if (camera.FixedTable != 0) f.View = Translated(f.View, ScaledBy(f.TableShift, -1.0), scale);

  for (size_t a = 0; a < 3; ++a) {
    Vec3 along{0.0, 0.0, 0.0};
    along[a] = f.TableShift[a];
    // Each table slide moves only along its own axis.
    f.TableSlides[a] = Translated(f.View, along, scale);
  }
  f.Table = Translated(f.View, f.TableShift, scale);
  f.Work = MultiplyMatrix4(f.Table, turn);
  // On a table machine the first rotary table turns only by the first angle; the second pair (0,
  // 1) is a zero turn.
  f.RotaryTable1 = k.RotaryType == kRotaryTable
                       ? MultiplyMatrix4(f.Table, TableTurn(k, {sc[0], sc[1], 0.0, 1.0}, scale))
                       : f.Work;

  for (size_t a = 0; a < 3; ++a) {
    Vec3 along{0.0, 0.0, 0.0};
    along[a] = f.HeadShift[a];
    f.HeadSlides[a] = Translated(f.View, along, scale);
    Vec3 second = along;
    second[(a + 1) % 3] = f.HeadShift[(a + 1) % 3];
    // The second slide moves along axis a and the next one, X with Y, Y with Z and Z with X, in
    // the order of kHeadXY, kHeadYZ and kHeadZX.
    f.SecondSlides[a] = Translated(f.View, second, scale);
  }
  f.Head = Translated(f.View, f.HeadShift, scale);
  f.Head1 = f.Head;
  f.Tool = f.Head;
  // A rotary head turns Head1 about the first axis through the origin, then turns the tool about
  // the second axis through minus the head offset. A mixed machine turns only about the first
  // axis, through HeadPosition, and the tool follows Head1.
  if (k.RotaryType == kRotaryHead) {
    f.Head1 = MultiplyMatrix4(f.Head, HeadTurn(k, 0, sc, {0.0, 0.0, 0.0}, scale));
    f.Tool = MultiplyMatrix4(f.Head1, HeadTurn(k, 1, sc, ScaledBy(k.HeadOffset, -1.0), scale));
  } else if (k.RotaryType == kRotaryMix) {
    f.Head1 = MultiplyMatrix4(f.Head, HeadTurn(k, 0, sc, k.HeadPosition, scale));
    f.Tool = f.Head1;
  }
  return f;
}

// The screen direction of unit axis k, clamped to 0..2, after azimuth and elevation. With both
// angles 0 (sines 0, cosines 1), X gives (1, 0), Y gives (0, 1), and Z gives (0, 0), which the
// overlay skips.
std::array<double, 2> OverlayAxisDirection(const ViewState& view, int32_t orientation, int32_t k) {
  double sa, ca, se, ce;
  GetAxisSinCos(SnappedDegrees(view.Azimuth), 1, sa, ca);
  GetAxisSinCos(SnappedDegrees(view.Elevation), 1, se, ce);
  Vec3 q{0.0, 0.0, 0.0};
  q[static_cast<size_t>(std::clamp(k, 0, 2))] = 1.0;
  if (orientation > 0) MapToViewOrientation(orientation, q);
  return {ca * q[0] - sa * q[1], ce * (sa * q[0] + ca * q[1]) + se * q[2]};
}

void BuildOverlayList(GlCalls& gl, const ViewState& view, const ViewCamera& camera,
                      int32_t orientation, FixedListState& flags) {
  flags.ClearRebuild(kListOverlay);
  if (gl.IsList(kListOverlay)) gl.DeleteList(kListOverlay);
  gl.NewList(kListOverlay);
  // At least 1 so the pixel-to-NDC divisions never divide by zero.
  const double w = std::max(camera.Width, 1), h = std::max(camera.Height, 1);
  // An NDC unit spans half the window, so 80 / w - 1 puts the axis origin 40 pixels in from the
  // left edge, and likewise from the bottom. Axes reach 30 pixels times their projected length,
  // and each letter sits 5 pixels beyond the tip, at depth -1.
  const double ox = 80.0 / w - 1.0, oy = 80.0 / h - 1.0;
  const std::array<GlColour, 3> colours{kRed, kGreen, kBlue};
  for (int32_t k = 0; k < 3; ++k) {
    const auto d = OverlayAxisDirection(view, orientation, k);
    const double length = std::hypot(d[0], d[1]);
    // An axis seen end-on is not drawn.
    if (length < 1e-9) continue;
    const Vec3 tip{ox + d[0] * 60.0 / w, oy + d[1] * 60.0 / h, -1.0};
    const double cx = tip[0] + d[0] / length * 10.0 / w, cy = tip[1] + d[1] / length * 10.0 / h;
    gl.Colour(colours[static_cast<size_t>(k)]);
    gl.Begin(GlPrimitive::kLines);
    Line(gl, {ox, oy, -1.0}, tip);
    gl.End();
    // The letters are drawn from lines: a cross for X, a Y of three strokes for Y, and a zigzag
    // for Z.
    if (k == 0) {
      const double hx = 7.0 / w, hy = 7.0 / h;
      gl.Begin(GlPrimitive::kLines);
      Line(gl, {cx - hx, cy - hy, -1.0}, {cx + hx, cy + hy, -1.0});
      Line(gl, {cx - hx, cy + hy, -1.0}, {cx + hx, cy - hy, -1.0});
      gl.End();
      continue;
    }
    const double hx = 8.0 / w, hy = 8.0 / h;
    if (k == 1) {
      gl.Begin(GlPrimitive::kLines);
      Line(gl, {cx, cy, -1.0}, {cx, cy - hy, -1.0});
      gl.End();
      gl.Begin(GlPrimitive::kLineStrip);
      gl.Vertex({cx - hx, cy + hy, -1.0});
      gl.Vertex({cx, cy, -1.0});
      gl.Vertex({cx + hx, cy + hy, -1.0});
      gl.End();
    } else {
      gl.Begin(GlPrimitive::kLineStrip);
      gl.Vertex({cx - hx, cy + hy, -1.0});
      gl.Vertex({cx + hx, cy + hy, -1.0});
      gl.Vertex({cx - hx, cy - hy, -1.0});
      gl.Vertex({cx + hx, cy - hy, -1.0});
      gl.End();
    }
  }
  gl.EndList();
}

void BuildCoordinateAxesList(GlCalls& gl, const SceneInputs& s, SceneView& view) {
  // A frame the run published may be older than the offsets now: the list
  // counts as built from it only.
  if (s.Frame.Serial != 0)
    view.Fixed.SetBuilt(kListCoordinateAxes, s.Frame.AxesSerial);
  else
    view.Fixed.ClearRebuild(kListCoordinateAxes);
  if (gl.IsList(kListCoordinateAxes)) gl.DeleteList(kListCoordinateAxes);
  gl.NewList(kListCoordinateAxes);
  const double scale = s.View.DisplayScale;
  // Machine axes 1.5 view units long. The work frames' origins are scaled into view units, while
  // their ScaledAxes are used as given.
  FrameAxes(gl, {0.0, 0.0, 0.0}, {{{1.5, 0, 0}, {0, 1.5, 0}, {0, 0, 1.5}}}, {kRed, kGreen, kBlue});
  if (s.FirstWorkFrame != nullptr)
    FrameAxes(gl, ScaledBy(s.FirstWorkFrame->Origin, 1.0 / scale), s.FirstWorkFrame->ScaledAxes,
              {kLightRed, kLightGreen, kLightBlue});
  if (s.TiltedPlaneAxes != nullptr)
    FrameAxes(gl, ScaledBy(s.TiltedPlaneAxes->Origin, 1.0 / scale), s.TiltedPlaneAxes->ScaledAxes,
              {kLightRed, kLightGreen, kLightBlue});
  if (s.CurrentWorkFrame != nullptr)
    FrameAxes(gl, ScaledBy(s.CurrentWorkFrame->Origin, 1.0 / scale), s.CurrentWorkFrame->ScaledAxes,
              {kRed, kGreen, kBlue});
  gl.EndList();
}

void BuildPickPointList(GlCalls& gl, const SceneInputs& s, SceneView& view) {
  view.Fixed.ClearRebuild(kListPickPoint);
  if (gl.IsList(kListPickPoint)) gl.DeleteList(kListPickPoint);
  gl.NewList(kListPickPoint);
  gl.PointSize(5.0f);
  gl.Colour(kRed);
  gl.Begin(GlPrimitive::kPoints);
  gl.Vertex(ScaledBy(view.Pick.Point, 1.0 / s.View.DisplayScale));
  gl.End();
  gl.EndList();
  // Marks the point as shown, so a picked point is built once and then only called until a new
  // pick sets state 2 again.
  view.Pick.IndicatorState = 1;
}

void BuildRotationCentreList(GlCalls& gl, SceneView& view) {
  view.Fixed.ClearRebuild(kListRotationCentre);
  if (gl.IsList(kListRotationCentre)) gl.DeleteList(kListRotationCentre);
  gl.NewList(kListRotationCentre);
  gl.Colour(kRed);
  gl.PointSize(5.0f);
  gl.Begin(GlPrimitive::kPoints);
  // The camera centre is used directly, without dividing by the display scale.
  gl.Vertex(view.Camera.Centre);
  gl.End();
  gl.EndList();
}

void BuildExtraModelList(GlCalls& gl, const SceneInputs& s, SceneView& view) {
  view.Fixed.ClearRebuild(kListExtraModel);
  if (gl.IsList(kListExtraModel)) gl.DeleteList(kListExtraModel);
  const DexelModel& base = s.Work.BasicModel;
  // The old list is deleted first, so a missing base model leaves no list behind.
  if (s.Work.BasicModelLoaded == 0 || !base.Allocated()) return;
  // The base colour takes the work colour's pen slot for this build only.
  ColourMaterials materials = view.Materials;
  materials.Pens[0] = view.Materials.Base;
  const WorkpieceStyle style{materials, s.Defs.Colors.Live, 1, kMeshSolid, s.View.DisplayScale,
                             view.Camera.Zoom};
  ModelRenderBuffers buffers;
  PrepareModelRenderBuffers(base, buffers);
  const int32_t blocks = base.BlocksX * base.BlocksY * base.BlocksZ;
  CellRange whole = BlockCellRange(base, 0);
  // One cell range from the first block's low corner to the last block's high corner; max keeps a
  // model with no blocks at block 0.
  whole.High = BlockCellRange(base, std::max(blocks - 1, 0)).High;
  BuildModelDisplayLists(gl, base, buffers, style, kMeshSolid, whole, kListExtraModel);
}

void DrawZoomRectangle(GlCalls& gl, const ViewCamera& camera, const ZoomRectangle& zoom) {
  if (zoom.Active == 0 || (zoom.From.X == zoom.To.X && zoom.From.Y == zoom.To.Y)) return;
  const double w = std::max(camera.Width, 1), h = std::max(camera.Height, 1);
  const auto ndc = [&](int32_t x, int32_t y) {
    // Window pixels to NDC with y flipped: (0, 0) maps to (-1, 1) and (w, h) maps to (1, -1).
    return Vec3{2.0 * x / w - 1.0, 1.0 - 2.0 * y / h, -1.0};
  };
  gl.Colour(kRed);
  gl.LineWidth(2.0f);
  gl.Begin(GlPrimitive::kLineLoop);
  gl.Vertex(ndc(zoom.From.X, zoom.From.Y));
  gl.Vertex(ndc(zoom.To.X, zoom.From.Y));
  gl.Vertex(ndc(zoom.To.X, zoom.To.Y));
  gl.Vertex(ndc(zoom.From.X, zoom.To.Y));
  gl.End();
  gl.LineWidth(1.0f);
}

void BuildSceneLists(GlCalls& gl, SceneView& view, const SceneInputs& s, const ToolPaths* paths) {
  const Definitions& defs = s.Defs;
  const Settings& settings = defs.Settings;
  FixedListState& flags = view.Fixed;
  const DisplayListTable& table = flags.Table();
  const ViewCamera& camera = view.Camera;
  const ColourMaterials& materials = view.Materials;
  const ViewFrame& frame = s.Frame;
  const int32_t orientation = defs.Machine.MachineOrientation;
  const DexelModel& model = s.RunWorkpiece != nullptr ? *s.RunWorkpiece : s.Work.Workpiece();
  const bool work = s.Work.WorkPresent != 0 && model.Allocated();
  const bool base = s.Work.BasicModelLoaded != 0 && s.Work.BasicModel.Allocated();
  const WorkpieceStyle style = StyleOf(s, view);
  static const ToolDrawing kNoTool{};
  const ToolDrawing& tool = frame.Tool ? *frame.Tool : kNoTool;
  // The tool list is rebuilt whenever the tool in the spindle differs from the one it was last
  // built with.
  if (frame.ToolInSpindle != view.ToolInSpindleBuilt) flags.RequestRebuild(kListTool);

  // 3. Rebuilds. The workpiece's lists read the model, which only the
  // run's handshake lets another thread read: in any other frame of a run
  // the lists are drawn from the copy the last handshake made, if any.
  view.BlocksDrawn = 0;
  view.Work.Left = 0;
  // In a busy run frame the workpiece is read only through the copy in RunWorkpiece; otherwise its
  // lists and the rotary tables are left as they are.
  const bool readsWork = s.Kind != SceneFrameKind::kRunBusy || s.RunWorkpiece != nullptr;
  if (work && readsWork)
    view.BlocksDrawn =
        BuildWorkpieceLists(gl, model, view.Work, style, table.Serial(kWorkpieceStyle));
  if (settings.BaseDisplay != 0) {
    if (!base) {
      // With base display on but no base model loaded, a stale list is deleted.
      if (gl.IsList(kListExtraModel)) gl.DeleteList(kListExtraModel);
    } else if (flags.NeedsRebuild(kListExtraModel)) {
      BuildExtraModelList(gl, s, view);
    }
  }
  if (flags.NeedsRebuild(kListOverlay)) BuildOverlayList(gl, s.View, camera, orientation, flags);
  if (flags.NeedsRebuild(kListCoordinateAxes)) BuildCoordinateAxesList(gl, s, view);
  // The rotary tables between centres span the workpiece's material, which
  // only the run's handshake (or its copy) lets this thread read: in a busy
  // frame they wait for one.
  MachineListSources machine{defs,          s.View, materials, tool.Profile,
                                   work && readsWork ? &model : nullptr, view.Progress};
  // The tool's lists are built from the frame's tool drawing: they count as
  // built up to the serials it was taken at.
  std::array<bool, kToolDrawingLists.size()> fromTool{};
  for (size_t i = 0; i < kToolDrawingLists.size(); ++i)
    fromTool[i] = frame.Tool != nullptr && flags.NeedsRebuild(kToolDrawingLists[i]);
  if (flags.NeedsRebuild(kListBaseModels)) BuildBaseModelList(gl, machine, flags);
  // The paths are traced with no run active, from the program and the tool
  // table a run reads: during a run their lists wait.
  if (paths != nullptr && s.Kind == SceneFrameKind::kIdle) {
    const PathLook look{settings, defs.Colors, materials, s.View.DisplayScale};
    if (flags.NeedsRebuild(kListPath))
      view.PathProgramTime =
          BuildPathList(gl, *paths, look, false, s.HideRapidPath, flags).ProgramTime;
    if (flags.NeedsRebuild(kListPath2))
      view.Path2ProgramTime =
          BuildPathList(gl, *paths, look, true, s.HideRapidPath, flags).ProgramTime;
  }
  if (flags.NeedsRebuild(kListTool)) {
    const ToolListSources sources{defs,           s.View,    materials,         tool.Tool,
                                  tool.Profile,   tool.Mesh, frame.Position,    frame.ToolNumber,
                                  frame.ToolInSpindle};
    // Either builder returns the tool-in-spindle value the list now shows, which is compared at
    // the next frame.
    view.ToolInSpindleBuilt = ShowsToolLayout(defs.Tools, frame.ToolNumber)
                                  ? BuildToolLayoutList(gl, sources, flags)
                                  : BuildToolList(gl, sources, flags);
  }
  if (AnyFlag(flags, kListHeadCarrier, kListHeadSlideZX)) BuildMachineSlideLists(gl, machine, flags);
  if (flags.NeedsRebuild(kListHead1)) BuildHead1List(gl, machine, flags);
  if (flags.NeedsRebuild(kListHead2)) BuildHead2List(gl, machine, flags);
  for (size_t i = 0; i < kToolDrawingLists.size(); ++i)
    if (fromTool[i] && !flags.NeedsRebuild(kToolDrawingLists[i]))
      flags.SetBuilt(kToolDrawingLists[i], tool.Serials[static_cast<size_t>(kToolDrawingLists[i])]);
  if (AnyFlag(flags, kListTable, kListTableSlideZ)) BuildTableLists(gl, machine, flags);
  if (readsWork && flags.NeedsRebuild(kListRotaryTable1)) BuildRotaryTable1List(gl, machine, flags);
  if (readsWork && flags.NeedsRebuild(kListRotaryTable2)) BuildRotaryTable2List(gl, machine, flags);
  if (flags.NeedsRebuild(kListVice)) BuildViceList(gl, machine, flags);
  // State 2 means a new pick, built here; BuildPickPointList then sets state 1.
  if (view.Pick.IndicatorState == 2) BuildPickPointList(gl, s, view);
  if (settings.RotationCentreDisplay != 0) BuildRotationCentreList(gl, view);
}

void DrawScene(GlCalls& gl, SceneView& view, const SceneInputs& s, const ToolPaths* paths) {
  const Definitions& defs = s.Defs;
  const Settings& settings = defs.Settings;
  const MachineKinematics& k = defs.Kinematics;
  const DisplayListTable& table = view.Fixed.Table();
  const ViewCamera& camera = view.Camera;
  const ColourMaterials& materials = view.Materials;
  const ViewFrame& frame = s.Frame;
  const int32_t orientation = defs.Machine.MachineOrientation;
  const int32_t machineMode = settings.MachineDisplay;
  const DexelModel& model = s.RunWorkpiece != nullptr ? *s.RunWorkpiece : s.Work.Workpiece();
  const bool work = s.Work.WorkPresent != 0 && model.Allocated();
  const bool base = s.Work.BasicModelLoaded != 0 && s.Work.BasicModel.Allocated();

  // 1. The light stays with the eye.
  gl.LoadMatrix(GlMatrixMode::kModelView, IdentityMatrix4());
  gl.SetLight0(SceneLight(orientation));
  gl.Enable(GlCapability::kCullFace);
  gl.Enable(GlCapability::kNormalize);
  gl.Enable(GlCapability::kLighting);
  gl.Enable(GlCapability::kLight0);
  gl.UseAlphaBlending();

  // 3. Rebuilds, before the frames: a part's file may be read here.
  BuildSceneLists(gl, view, s, paths);

  // 2. Where the slides and tables stand.
  const SceneFrames f = ComputeSceneFrames(s, camera, view.AnimationPhase);

  // 4. The cleared frame.
  gl.ClearColour(materials.Clear);
  gl.Viewport(camera.Width, camera.Height);
  gl.Clear();
  gl.Enable(GlCapability::kDepthTest);

  // 5. The overlay in screen space.
  gl.LoadMatrix(GlMatrixMode::kProjection, IdentityMatrix4());
  gl.LoadMatrix(GlMatrixMode::kModelView, IdentityMatrix4());
  gl.Disable(GlCapability::kLighting);
  DrawZoomRectangle(gl, camera, view.Zoom);
  gl.CallList(kListOverlay);
  gl.Enable(GlCapability::kLighting);

  // 6-8. Projection and view, with the table options.
  gl.LoadMatrix(GlMatrixMode::kProjection, SetProjection(s.View, view.Camera));
  gl.LoadMatrix(GlMatrixMode::kModelView, f.View);

  // 9. The rotation centre.
  if (settings.RotationCentreDisplay != 0) {
    gl.Disable(GlCapability::kLighting);
    gl.CallList(kListRotationCentre);
    gl.Enable(GlCapability::kLighting);
  }

  // 10. The base structures, the table side and the rotary tables.
  SetBlending(gl, machineMode);
  const bool drawMachine = machineMode >= 1;
  if (drawMachine && !defs.Parts.BasicNames.empty()) gl.CallList(kListBaseModels);
  if (drawMachine) {
    const auto& tables = defs.Parts.Tables;
    const std::array<TablePart, 3> slides{kTableX, kTableY, kTableZ};
    for (size_t a = 0; a < 3; ++a) {
      if (tables[slides[a]].Name.empty()) continue;
      gl.LoadMatrix(GlMatrixMode::kModelView, f.TableSlides[a]);
      // kListTableSlideX + a needs the X, Y and Z slide lists to have consecutive ids; a slide
      // without a part name is skipped.
      gl.CallList(static_cast<uint32_t>(kListTableSlideX + static_cast<int>(a)));
    }
    gl.LoadMatrix(GlMatrixMode::kModelView, f.Table);
    gl.CallList(kListTable);
    // A table machine draws the first rotary table under its own turn and the second under the
    // full work turn. Head and mixed machines draw only the first, under the work frame.
    if (k.RotaryType == kRotaryTable) {
      gl.LoadMatrix(GlMatrixMode::kModelView, f.RotaryTable1);
      gl.CallList(kListRotaryTable1);
      gl.LoadMatrix(GlMatrixMode::kModelView, f.Work);
      gl.CallList(kListRotaryTable2);
    } else if (k.RotaryType == kRotaryHead || k.RotaryType == kRotaryMix) {
      gl.LoadMatrix(GlMatrixMode::kModelView, f.Work);
      gl.CallList(kListRotaryTable1);
    }
    // The vice turns with the rotary table it stands on; without one it
    // stands on the table. A 3-axis machine's vice is checked for
    // collisions like any other, so it is shown too.
    gl.CallList(kListVice);
  }
  gl.LoadMatrix(GlMatrixMode::kModelView, f.Work);

  // 11. The axes, with blending as the workpiece will want it.
  if (machineMode == 2) gl.Disable(GlCapability::kBlend);
  gl.Disable(GlCapability::kLighting);
  if (settings.BasicAxis != 0) gl.CallList(kListCoordinateAxes);
  gl.Enable(GlCapability::kLighting);

  // 12. The workpiece.
  if (settings.WorkDisplay > 0) {
    SetBlending(gl, settings.WorkDisplay);
    // Mesh modes other than solid are drawn unlit.
    if (settings.MeshMode != kMeshSolid)
      gl.Disable(GlCapability::kLighting);
    else
      gl.Enable(GlCapability::kLighting);
    if (work) CallWorkpieceLists(gl, model, view.Work, settings.MeshMode);
  }

  // 13. The base workpiece.
  if (settings.BaseDisplay > 0) {
    SetBlending(gl, settings.BaseDisplay);
    gl.Enable(GlCapability::kLighting);
    if (base) gl.CallList(kListExtraModel);
  }

  // 14. Paths and the picked point.
  gl.Disable(GlCapability::kLighting);
  // Relaxed atomic loads, which read the current switch and order nothing else.
  if (table.PathDisplay.load(std::memory_order_relaxed) != 0) gl.CallList(kListPath);
  if (table.PathDisplay2.load(std::memory_order_relaxed) != 0) gl.CallList(kListPath2);
  // Drawn in both state 2 and state 1, since BuildSceneLists has already built the list by this
  // point.
  if (view.Pick.IndicatorState > 0) gl.CallList(kListPickPoint);
  gl.Enable(GlCapability::kLighting);

  // 15. The head side.
  SetBlending(gl, machineMode);
  if (drawMachine) {
    const auto& heads = defs.Parts.Heads;
    const std::array<HeadPart, 3> slides{kHeadX, kHeadY, kHeadZ};
    const std::array<HeadPart, 3> second{kHeadXY, kHeadYZ, kHeadZX};
    for (size_t a = 0; a < 3; ++a) {
      if (heads[slides[a]].Name.empty()) continue;
      gl.LoadMatrix(GlMatrixMode::kModelView, f.HeadSlides[a]);
      gl.CallList(static_cast<uint32_t>(kListHeadSlideX + static_cast<int>(a)));
      // A second slide is drawn only when its first slide exists, because the continue above skips
      // both.
      if (heads[second[a]].Name.empty()) continue;
      gl.LoadMatrix(GlMatrixMode::kModelView, f.SecondSlides[a]);
      gl.CallList(static_cast<uint32_t>(kListHeadSlideXY + static_cast<int>(a)));
    }
    gl.LoadMatrix(GlMatrixMode::kModelView, f.Head);
    gl.CallList(kListHeadCarrier);
  }

  // 16. The rotary heads.
  if (drawMachine && k.RotaryType != kRotaryNone) {
    gl.LoadMatrix(GlMatrixMode::kModelView, f.Head1);
    gl.CallList(kListHead1);
    // Only a rotary head has the second head, which is drawn under the tool frame.
    if (k.RotaryType == kRotaryHead) {
      gl.LoadMatrix(GlMatrixMode::kModelView, f.Tool);
      gl.CallList(kListHead2);
    }
  }

  // 17. The tool.
  SetBlending(gl, settings.ToolDisplay);
  if (settings.ToolDisplay >= 1) {
    Matrix4 tool = f.Tool;
    if (frame.ToolSpinAngle != 0.0) {
      // The tool spins about the machine's tool direction when one is in use, otherwise about Z; a
      // zero-length direction also falls back to Z.
      const Vec3 axis = k.ToolDirectionInUse != 0 ? k.ToolDirection : Vec3{0.0, 0.0, 1.0};
      const double radians = frame.ToolSpinAngle * kRadiansPerDegree;
      const double c = std::cos(radians), sn = std::sin(radians);
      // Rodrigues' turn about the tool axis through the frame's origin.
      Matrix4 r = IdentityMatrix4();
      const double len = VectorLength(axis);
      const Vec3 u = len > 0.0 ? ScaledBy(axis, 1.0 / len) : Vec3{0.0, 0.0, 1.0};
      for (size_t col = 0; col < 3; ++col)
        for (size_t row = 0; row < 3; ++row) {
          // R = c I + (1 - c) u uᵀ + s [u]x, stored column-major. Off the diagonal, index 3 - row
          // - col is the remaining axis, and its sign is + when row = col + 1 mod 3. For example,
          // row 1 and col 0 give +u[2].
          const double cross = row == col ? 0.0
                               : (col + 1) % 3 == row ? u[3 - row - col]
                                                      : -u[3 - row - col];
          r[4 * col + row] =
              (row == col ? c : 0.0) + (1.0 - c) * u[row] * u[col] + sn * cross;
        }
      tool = MultiplyMatrix4(tool, r);
    }
    gl.LoadMatrix(GlMatrixMode::kModelView, tool);
    gl.CallList(kListTool);
  }
  // Leaves the model-view at identity after the tool, whatever frame was loaded last.
  gl.LoadMatrix(GlMatrixMode::kModelView, IdentityMatrix4());
}

}  // namespace vestan
