/*
 * Builds the frames the axes list draws. A computed work offset frame is copied into a
 * CoordinateFrame: its matrix gives the unit axes, and a scaled copy of them is kept for drawing.
 * The tilted plane's frame is derived instead, by transforming the origin and the three unit
 * points and taking their differences. WorkAxesFramesOf decides which work frames exist and builds
 * each one only when its offset holds a nonzero value.
 */
#include "display/coordinate_frames.h"

#include <algorithm>

#include "machine/composed_work_frame.h"

namespace vestan {

CoordinateFrame MakeCoordinateFrame(const WorkOffsetFrame& frame, double scale) {
  CoordinateFrame out;
  out.Origin = frame.Origin;
  // Column c of the frame's matrix is the image of axis c.
  for (size_t a = 0; a < 3; ++a)
    for (size_t k = 0; k < 3; ++k) {
      out.Axes[a][k] = frame.Matrix[3 * a + k];
      // ScaledAxes is Axes times scale, so with kCurrentWorkFrameScale a unit X axis (1, 0, 0)
      // becomes (0.2, 0, 0).
      out.ScaledAxes[a][k] = out.Axes[a][k] * scale;
    }
  // The inverse is taken from the frame as given and is not scaled, so it maps directions, not
  // drawn lengths.
  out.InverseAxes = frame.InverseMatrix;
  return out;
}

CoordinateFrame BuildCoordinateFrame(const WorkOffsetValues& offset,
                                     const MachineKinematics& kinematics,
                                     const ControllerDefinition& controller, double scale) {
  return MakeCoordinateFrame(ComputeWorkOffsetFrame(offset, kinematics, controller), scale);
}

CoordinateFrame BuildTiltedPlaneFrame(const WorkpiecePlacement& placement,
                                      const TiltedPlaneFrame& plane,
                                      const WorkOffsetValues& workOffset) {
  CoordinateFrame out;
  // The zero point's image is the origin, and each axis is a unit point's image minus that origin,
  // so any translation in the transform cancels out of the axes.
  out.Origin = TransformPositionByMatrix(placement, plane, workOffset, {0.0, 0.0, 0.0});
  for (size_t a = 0; a < 3; ++a) {
    Vec3 unit{0.0, 0.0, 0.0};
    unit[a] = 1.0;
    out.Axes[a] =
        VectorSub(TransformPositionByMatrix(placement, plane, workOffset, unit), out.Origin);
    for (size_t k = 0; k < 3; ++k) out.ScaledAxes[a][k] = out.Axes[a][k] * kTiltedPlaneFrameScale;
  }
  // The inverse is built from the unscaled axes, row by row, so it does not depend on
  // kTiltedPlaneFrameScale.
  out.InverseAxes = InvertMatrix3(
      {out.Axes[0][0], out.Axes[0][1], out.Axes[0][2], out.Axes[1][0], out.Axes[1][1],
       out.Axes[1][2], out.Axes[2][0], out.Axes[2][1], out.Axes[2][2]});
  return out;
}

WorkAxesFrames WorkAxesFramesOf(const ViewFrame& frame, const MachineKinematics& kinematics,
                                const ControllerDefinition& controller) {
  // An offset counts as set when any value differs from 0.0 (-0.0 also counts as zero); an
  // all-zero offset gives no frame.
  const auto set = [](const WorkOffsetValues& v) {
    return std::any_of(v.begin(), v.end(), [](double x) { return x != 0.0; });
  };
  WorkAxesFrames out;
  if (set(frame.FirstWorkOffset))
    out.First = BuildCoordinateFrame(frame.FirstWorkOffset, kinematics, controller,
                                     kFirstWorkFrameScale);
  // The current frame needs both a selected work offset above 0 and a set active offset; with
  // selection 0 it stays empty even when the values are nonzero.
  if (frame.Modal.SelectedWorkOffset > 0 && set(frame.ActiveWorkOffset))
    out.Current = BuildCoordinateFrame(frame.ActiveWorkOffset, kinematics, controller,
                                       kCurrentWorkFrameScale);
  return out;
}

}  // namespace vestan
