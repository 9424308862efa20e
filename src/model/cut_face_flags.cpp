/*
 * Applies the tool's geometric tests to the values of one dexel line at (u, v): it marks faces
 * inside the centre zone, and it feeds the height and chip-width checks with removed values. Each
 * test places a line value in model space against the shared pose. Check level 1 only raises a
 * stored maximum, while level 2 and above stop at the first value that trips the check and set its
 * hit flag in the run state.
 */
#include "model/cut_face_flags.h"

#include <algorithm>
#include <cmath>

namespace vestan {

namespace {

// Squared distance of the model point (u, v, value) from the tool axis.
double AxisDistanceSquared(const ToolPose& pose, int32_t axisU, int32_t axisV, int32_t axisW,
                           double u, double v, double value) {
  // Builds the model point from the line's frame coordinates, so one routine serves all three line
  // directions.
  Vec3 x{};
  x[axisU] = u;
  x[axisV] = v;
  x[axisW] = value;
  const Vec3 d = VectorSub(pose.Point1, x);
  const double along = VectorDot(d, pose.Axis);
  // The squared length of d minus its squared projection on the axis; dividing by
  // AxisLengthSquared lets Axis be unnormalised. For example, d = (3,0,4) and Axis = (0,0,2) give
  // along = 8 and 25 − 64/4 = 9, a distance of 3.
  return VectorDot(d, d) - along * along / pose.AxisLengthSquared;
}

}  // namespace

void FlagCentreZoneFaces(const CutContext& cut, int32_t axisU, int32_t axisV, int32_t axisW,
                         double u, double v, const std::array<double, 2>& faces,
                         std::array<uint8_t, 2>& flags) {
  const double zone = cut.Records.Tool.CentreZoneRadiusSquared;
  for (int k = 0; k < 2; ++k) {
    // The comparison is strict, so a face lying exactly on the zone radius is not marked.
    if (zone > AxisDistanceSquared(cut.Pose, axisU, axisV, axisW, u, v, faces[k]))
      flags[k] |= kFlagMark;
  }
}

void RecordCutHeight(CutContext& cut, int32_t axisW, double lineHeight,
                     std::span<const double> removed) {
  const int32_t check = cut.Records.Checks.HeightCheck;
  if (check == 1) {
    double& highest = cut.Records.Lengths().MaxCutHeight;
    for (double z : removed) {
      // Level 1 keeps the largest absolute height as a fraction of the axis length, and it never
      // lowers a maximum stored earlier.
      const double h =
          std::fabs(HeightAboveTip(cut.Pose, axisW, lineHeight, z)) / cut.Pose.AxisLength;
      highest = std::max(highest, h);
    }
  } else if (check >= 2) {
    for (double z : removed) {
      // CutLimit already includes AxisLength, so heights are compared unscaled here, and the first
      // value beyond the limit ends the scan.
      if (std::fabs(HeightAboveTip(cut.Pose, axisW, lineHeight, z)) > cut.Pose.CutLimit) {
        cut.Records.Run().Hits.HeightHitFlag = 1;
        return;
      }
    }
  }
}

void RecordChipWidth(CutContext& cut, int32_t axisU, int32_t axisV, int32_t axisW, double u,
                     double v, std::span<const double> removed) {
  const int32_t check = cut.Records.Checks.ChipWidthCheck;
  if (check == 1) {
    double& widest = cut.Records.Lengths().TipWidth;
    for (double z : removed) {
      const double d2 = AxisDistanceSquared(cut.Pose, axisU, axisV, axisW, u, v, z);
      // The width is the envelope radius minus the value's distance from the axis, so a value on
      // the axis counts the full EnvelopeRadius.
      widest = std::max(widest, cut.Records.Tool.EnvelopeRadius - std::sqrt(d2));
    }
  } else if (check >= 2) {
    for (double z : removed) {
      if (cut.Records.Tool.CentreZoneRadiusSquared >
          AxisDistanceSquared(cut.Pose, axisU, axisV, axisW, u, v, z)) {
        cut.Records.Run().Hits.ChipWidthHitFlag = 1;
        return;
      }
    }
  }
}

}  // namespace vestan
