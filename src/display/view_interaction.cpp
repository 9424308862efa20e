/*
 * Turns mouse, wheel and view-key input into changes of the view camera and view angles.
 * UpdateViewCentre picks the point the view turns about from a fixed order of sources and maps it
 * through the display frame into view units. PlaceView calls it first, because FitZoomToBox fits
 * the home zoom about whatever centre the camera holds. A picked point goes through the same
 * display-frame mapping; without a hit the point is panned instead. Each drag step reads the drag
 * origin and moves it once a step is done, and every step that moves something sets
 * RedrawRequested.
 */
#include "display/view_interaction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "display/machine_orientation.h"

namespace vestan {

// Forwards the work's presence flag and its workpiece model to the overload below.
void UpdateViewCentre(const Definitions& defs, const OffsetMemory& offsetMemory,
                      const ViewState& view, const WorkDocument& work,
                      const MachineDisplayFrame& display, ViewCamera& camera) {
  UpdateViewCentre(defs, offsetMemory, view, work.WorkPresent, work.Workpiece(), display, camera);
}

void UpdateViewCentre(const Definitions& defs, const OffsetMemory& offsetMemory,
                      const ViewState& view, int32_t workPresent, const DexelModel& model,
                      const MachineDisplayFrame& display, ViewCamera& camera) {
  Vec3 centre{};
  // The first source whose flag is nonzero wins; the controller's centre is copied element by
  // element, the machine's and the settings' as whole vectors.
  if (defs.Controller.ViewCentreGiven != 0) {
    centre = {defs.Controller.ViewCentre[0], defs.Controller.ViewCentre[1],
              defs.Controller.ViewCentre[2]};
  } else if (defs.Machine.ViewCentreGiven != 0) {
    centre = defs.Machine.ViewCentre;
  } else if (view.FixedViewCentre != 0) {
    centre = view.ViewCentre;
  } else if (workPresent != 0 && model.Allocated()) {
    // Middle of the model's bounds, used only when the model is allocated: bounds 0..100 give 50
    // on that axis.
    for (size_t k = 0; k < 3; ++k) centre[k] = (model.MinCorner()[k] + model.MaxCorner()[k]) / 2.0;
  } else {
    // Offset 0 is the base; the selected offset is added only when its index is above 0 and inside
    // the list. An empty list leaves the centre at the origin.
    const std::vector<WorkOffsetValues>& offsets = offsetMemory.WorkOffsets;
    const int32_t selected = offsetMemory.SelectedWorkOffset;
    for (size_t k = 0; k < 3 && !offsets.empty(); ++k) {
      centre[k] = offsets[0][k];
      if (selected > 0 && static_cast<size_t>(selected) < offsets.size())
        centre[k] += offsets[static_cast<size_t>(selected)][k];
    }
  }
  // Dividing by DisplayScale gives view units, the same scale ModelToWindow divides display points
  // by.
  const Vec3 shown = MachineToDisplayCoordinates(display, centre);
  for (size_t k = 0; k < 3; ++k) camera.Centre[k] = shown[k] / view.DisplayScale;
}

double FitZoomToBox(const ViewState& view, const ViewCamera& camera, int32_t orientation,
                    const MachineDisplayFrame& display, const Vec3& lo, const Vec3& hi,
                    const Placement* placement, double fill) {
  // A view with no size keeps the current zoom, since the reach below divides by the half sizes.
  if (camera.Width <= 0 || camera.Height <= 0 || camera.HalfHeight <= 0.0) return camera.Zoom;
  std::array<Vec3, 8> corners;
  // Bits 0, 1 and 2 of i choose hi or lo for x, y and z: i = 5 (binary 101) takes hi x, lo y and
  // hi z.
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vec3 local{(i & 1) != 0 ? hi[0] : lo[0], (i & 2) != 0 ? hi[1] : lo[1],
                     (i & 4) != 0 ? hi[2] : lo[2]};
    corners[i] = MachineToDisplayCoordinates(
        display, placement != nullptr ? TransformPointAffine(*placement, local) : local);
  }
  // Trials run on a copy that starts at zoom 1; the caller's camera stays as it is.
  ViewCamera trial = camera;
  trial.Zoom = 1.0;
  // Eight rounds are plenty: the parallel view needs one, and perspective
  // shrinks the error by its own ratio each round.
  for (int32_t round = 0; round < 8; ++round) {
    double reach = 0.0;
    for (const Vec3& corner : corners) {
      // Reach is the farthest corner's offset from the view middle, as a fraction of the half
      // width or half height; 1 is at the edge.
      const WindowPoint w = ModelToWindow(view, trial, orientation, corner);
      reach = std::max({reach, std::abs(w.X - camera.HalfWidth) / camera.HalfWidth,
                        std::abs(w.Y - camera.HalfHeight) / camera.HalfHeight});
    }
    // A reach of zero, a NaN or an infinite reach stops the rounds: on the first round the
    // camera's own zoom comes back, on a later one the last trial.
    if (!(reach > 1e-12) || !std::isfinite(reach)) return round == 0 ? camera.Zoom : trial.Zoom;
    // The factor scales the reach onto fill. In the parallel view window offsets grow linearly
    // with zoom, so reach 0.45 at zoom 1 with fill 0.9 gives factor 2 and an exact zoom of 2 at
    // once.
    const double factor = fill / reach;
    trial.Zoom = std::clamp(trial.Zoom * factor, 1e-3, 1e4);
    // Stops once a round changes the zoom by less than one part in ten thousand.
    if (std::abs(factor - 1.0) < 1e-4) break;
  }
  return trial.Zoom;
}

void PlaceView(const Definitions& defs, const OffsetMemory& offsetMemory, const ViewState& view,
               const WorkDocument& work, const MachineDisplayFrame& display, ViewCamera& camera) {
  UpdateViewCentre(defs, offsetMemory, view, work, display, camera);
  const DexelModel& model = work.Workpiece();
  // Without "FULL VIEW" "WORK" or an allocated workpiece only the centre moves: HomeZoom and Zoom
  // stay and no redraw is requested here.
  if (defs.Settings.FullViewWork == 0 || work.WorkPresent == 0 || !model.Allocated()) return;
  // A little room around the workpiece, as a fit leaves it.
  constexpr double kFill = 0.9;
  camera.HomeZoom =
      FitZoomToBox(view, camera, defs.Machine.MachineOrientation, display, model.MinCorner(),
                   model.MaxCorner(), model.Placed != 0 ? &model.Placement : nullptr, kFill);
  camera.Zoom = camera.HomeZoom;
  camera.RedrawRequested = 1;
}

void PanView(const ViewState& view, const ViewCamera& camera, int32_t orientation,
             double horizontal, double vertical, Vec3& point) {
  // Pixels per view unit at the current zoom; dividing a pixel move by it gives the move in view
  // units.
  const double s =
      (view.Perspective != 0 ? camera.PerspectiveScale : camera.HalfHeight) * camera.Zoom;
  const double a = vertical / s, b = horizontal / s;
  const double sa = view.AzimuthSin, ca = view.AzimuthCos;
  const double se = view.ElevationSin, ce = view.ElevationCos;
  // The screen's up direction (a) and right direction (b) expressed in view axes: with azimuth and
  // elevation both 0, a move right adds to x and a move up adds to y.
  Vec3 d{sa * ce * a + ca * b, ca * ce * a - sa * b, se * a};
  if (orientation > 0) RemapByMachineOrientation(orientation, d);
  point = VectorAdd(point, d);
}

int32_t CursorToModelAt(const PickScene& scene, ClientPoint at, int32_t fallback, Vec3& point) {
  Vec3 hit;
  PickSource source;
  if (PickNearestWorkPoint(scene, at, hit, source) == 1) {
    const Vec3 shown = MachineToDisplayCoordinates(scene.Display, hit);
    for (size_t k = 0; k < 3; ++k) point[k] = shown[k] / scene.View.DisplayScale;
    return 1;
  }
  // The offset is taken right and up from the view middle, so a window y (which grows downward) is
  // subtracted from HalfHeight.
  if (fallback == 1)
    PanView(scene.View, scene.Camera, scene.Orientation, at.X - scene.Camera.HalfWidth,
            scene.Camera.HalfHeight - at.Y, point);
  // Returns 0 even when the point was panned.
  return 0;
}

int32_t CursorToModel(const PickScene& scene, ClientPoint cursor, int32_t fallback, Vec3& point) {
  // The bounds are inclusive; a cursor outside the view leaves point unchanged.
  if (cursor.X < 0 || cursor.X > scene.Camera.Width || cursor.Y < 0 ||
      cursor.Y > scene.Camera.Height)
    return 0;
  return CursorToModelAt(scene, cursor, fallback, point);
}

void TurnViewAngle(double& angle, double delta) {
  angle += delta;
  // Only one turn is added or taken away: 358.5 + 2.5 = 361 becomes 1. A delta of 0 leaves the
  // angle as it is.
  if (delta > 0.0 && angle >= 360.0)
    angle -= 360.0;
  else if (delta < 0.0 && angle < 0.0)
    angle += 360.0;
}

void DragRotateView(ViewState& view, ViewCamera& camera, ViewDrag& drag, int32_t mode,
                    int32_t orientation, ClientPoint cursor, uint32_t tick,
                    FixedListState& lists) {
  // LastTime is set on every call; the zoom and pan branches reset it to 0 afterwards.
  drag.LastTime = tick;
  const int32_t dx = cursor.X - drag.OriginX, dy = cursor.Y - drag.OriginY;
  // A view without a size yet has nothing to scale a move by.
  if (std::abs(dx) + std::abs(dy) < 3 || camera.HalfWidth <= 0.0 || camera.HalfHeight <= 0.0)
    return;
  if (mode == kDragRotate) {
    // A tie between the two directions counts as vertical.
    const bool vertical = std::abs(dx) <= std::abs(dy);
    // A vertical move of HalfHeight is 36 steps (90 degrees); a horizontal move of HalfWidth is 72
    // steps (180 degrees). The move is rounded to the nearest step and capped at 1e9 so the cast
    // stays in range.
    const double move = vertical ? std::abs(dy) * 36.0 / camera.HalfHeight
                                 : std::abs(dx) * 72.0 / camera.HalfWidth;
    int32_t step = static_cast<int32_t>(std::min(std::floor(move + 0.5), 1e9));
    // Slow moves gather until a whole step is due.
    if (step == 0) return;
    if (vertical) {
      // Moving the cursor down (positive dy) lowers the elevation.
      if (dy > 0) step = -step;
      const double before = view.Elevation;
      TurnViewAngle(view.Elevation, step * kDragAngleStep);
      // Marks axis 2 only when the elevation value actually changed.
      if (view.Elevation != before) drag.LastAxis = 2;
    } else {
      if (dx < 0) step = -step;
      // Seen from below, the azimuth turns the other way.
      TurnViewAngle(view.Azimuth, (view.Elevation > 180.0 ? -step : step) * kDragAngleStep);
      drag.LastAxis = 1;
    }
    // Refreshes the sines and cosines that ModelToWindow and PanView read, then asks for the
    // overlay list to be rebuilt at the new angles.
    UpdateViewAngleTrig(view);
    lists.RequestRebuild(kListOverlay);
    drag.LastStep = step;
  } else if (mode == kDragZoom) {
    const bool horizontal = std::abs(dx) > std::abs(dy);
    const double d = horizontal ? dx : dy;
    const double h = horizontal ? camera.HalfWidth : camera.HalfHeight;
    // Both branches give zoom times 1.1 to the power 20 d / h: a move of h / 20 multiplies the
    // zoom by 1.1, a move of the whole h by about 6.7.
    if (d >= 1.0)
      camera.Zoom *= std::pow(1.1, 20.0 * d / h);
    else
      camera.Zoom /= std::pow(1.1, -20.0 * d / h);
    drag.LastTime = 0;
  } else if (mode == kDragPan) {
    // The centre moves against the drag (-dx), so the scene follows the cursor.
    PanView(view, camera, orientation, -dx, dy, camera.Centre);
    drag.LastTime = 0;
  }
  camera.RedrawRequested = 1;
  // The origin moves only after a step is done.
  drag.OriginX = cursor.X;
  drag.OriginY = cursor.Y;
}

void ZoomViewStep(ViewCamera& camera, int16_t steps) {
  // Zero steps fall into the second branch and divide by 1; the zoom stays, but a redraw is still
  // requested.
  if (steps >= 1)
    camera.Zoom *= std::pow(1.1, steps);
  else
    camera.Zoom /= std::pow(1.1, -steps);
  camera.RedrawRequested = 1;
}

}  // namespace vestan
