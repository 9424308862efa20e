// The reference kernel (see reference_kernel.h): unchanged but for its namespace.
#include "model/reference_kernel/reference_kernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/mesh_tool_cutting.h"

namespace vestan::reference {

namespace {

// Reach of the main pass's index box along the axis beyond the tool.
constexpr double kMainExtension = 10000.0;
// The clearance searches: step, and where they give up.
constexpr double kSearchStep = 0.1;
// Cap on the shank and arbor clearance lengths: each search stops stepping once its length reaches
// this, even while the body still touches, so the value left can be one where contact remains.
constexpr double kClearLimit = 499.0;
// Cap on the neck search; reaching it while the neck still touches sets the neck clearance to -1.
constexpr double kNeckClearLimit = 199.0;
// Shank segment length used by the searches in place of the rest of the protrusion length.
constexpr double kSearchShankLength = 500.0;
// Arbor check levels: 1 searches body and arbor clearances instead of cutting, 2 cuts the arbor, 3
// also raises the body and arbor hit flags.
constexpr int32_t kPoseArborCheckOutput = 1;
constexpr int32_t kArborCheckCut = 2;
constexpr int32_t kArborCheckYes = 3;

// Point tip + s·axis; s is in units of the axis vector as it stands.
Vec3 AlongAxis(const ToolPose& pose, double s) {
  return {pose.Tip[0] + pose.Axis[0] * s, pose.Tip[1] + pose.Axis[1] * s,
          pose.Tip[2] + pose.Axis[2] * s};
}

// True only when no component is NaN or infinite.
bool Finite(const Vec3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// One pose's work on the model.
class PoseCutter {
 public:
  // The pose, run state and length checks are references into the context's records, so every
  // write here lands there; the arbor check level is copied once.
  PoseCutter(CutContext& cut, DexelModel& model)
      : cut_(cut),
        model_(model),
        pose_(cut.Pose),
        tool_(cut.Records.Tool),
        run_(cut.Records.Run()),
        lengths_(cut.Records.Lengths()),
        arborCheck_(cut.Records.Checks.ArborCheck) {}

  // Order matters: the main pass sets the pose volume, and the body and arbor passes add to it and
  // reuse the pose set here.
  void Cut(Vec3 tip, Vec3 axis) {
    if (model_.Placed != 0) {
      // A placed model is cut in its own frame: the translation is removed first, then the inverse
      // matrix applied; the axis, a direction, only takes the matrix.
      tip = MultiplyMatrixVector(model_.InverseMatrix, VectorAdd(tip, model_.NegTranslation));
      axis = MultiplyMatrixVector(model_.InverseMatrix, axis);
    }
    // Also stops when CleanUnitVector refuses the axis.
    if (!Finite(tip) || !CleanUnitVector(axis)) return;
    // Grids are bound before SetPose, which writes pose points into every context.
    BindCutGrids(cut_.Grids, model_);
    run_.PoseRemovedVolume = 0.0;
    SetPose(tip, axis);
    MainPass();
    const int32_t shank = tool_.Shank.Kind;
    // Body pass when the arbor check is on and the shank kind exceeds 1, or for kinds above 10
    // regardless; e.g. level 0 with kind 5 skips the body, kind 11 cuts it.
    if ((arborCheck_ > 0 && shank > 1) || shank > 10) {
      // At level 1 kinds 2 to 9 are only searched for clearance; other kinds are cut even at level
      // 1.
      if (arborCheck_ == kPoseArborCheckOutput && shank >= 2 && shank <= 9)
        SearchBodyClearance();
      else
        CutBody();
    }
    // Arbor only with an arbor present: level 1 searches its clearance, 2 and up cut it.
    if (arborCheck_ >= kPoseArborCheckOutput && tool_.Arbor.Present != 0) {
      if (arborCheck_ >= kArborCheckCut)
        CutArbor();
      else
        SearchArborClearance();
    }
  }

 private:
  // --- The pose -------------------------------------------------------------

  void SetPose(const Vec3& tip, const Vec3& axis) {
    const ToolRecord& t = tool_.Tool;
    pose_.Tip = tip;
    // Normal is the axis, so the tip plane is through the tip across the axis; PlaneConstant makes
    // LineHeightOf zero at the tip.
    pose_.Axis = pose_.Normal = axis;
    pose_.PlaneConstant = -VectorDot(tip, axis);
    pose_.AxisLengthSquared = VectorDot(axis, axis);
    pose_.AxisLength = std::sqrt(pose_.AxisLengthSquared);
    // Scaled by the axis length so it matches heights measured with the unscaled normal.
    pose_.CutLimit = (t.Kind == kToolTThrow ? t.BladeWidth : t.CuttingLength) * pose_.AxisLength;

    const double h = tool_.FullRadiusHeight, rc = tool_.CornerRadiusAbs;
    // A negative corner radius marks a hollow corner; rc is its size.
    const bool hollow = t.CornerRadius < 0;
    pose_.Point1 = AlongAxis(pose_, h);
    if (t.Kind == kToolTThrow) {
      // E.g. blade width 6 and lower corner radius 1 put Point2 at 4 and Point3 at 5 along the
      // axis.
      pose_.Point2 = AlongAxis(pose_, t.BladeWidth - 2 * t.LowerCornerRadius);
      pose_.Point3 = AlongAxis(pose_, t.BladeWidth - t.LowerCornerRadius);
    } else {
      // For a radius tool Point2 sits at the centre height when the chip width check is 1, else at
      // the tip height.
      if (t.Kind == kToolRadius)
        pose_.Point2 = AlongAxis(pose_, cut_.Records.Checks.ChipWidthCheck == 1
                                            ? lengths_.CentreHeight
                                            : static_cast<double>(t.TipHeight));
      else
        pose_.Point2 = AlongAxis(pose_, h - rc);
      // Hollow: with h 10 and rc 2, Point2 is at 8, Point3 at 6 and Point4 (below) at 8.
      pose_.Point3 = AlongAxis(pose_, hollow ? h - 2 * rc : tool_.UpperHeightA);
    }
    pose_.Point4 = AlongAxis(pose_, hollow ? h - rc : tool_.UpperHeightB);
    // Without an upper point Point5 keeps whatever value it had before.
    if (tool_.HasUpperPoint != 0) pose_.Point5 = AlongAxis(pose_, t.CuttingLength);
    // The order gives each point its PosePoints index, tip at 0.
    const std::array<const Vec3*, 6> points{&pose_.Tip,    &pose_.Point1, &pose_.Point2,
                                            &pose_.Point3, &pose_.Point4, &pose_.Point5};
    for (CutGridContext& grid : cut_.Grids) {
      for (size_t k = 0; k < points.size(); ++k)
        grid.PosePoints[k] = ToContextFrame(grid, *points[k]);
      grid.PoseAxis = ToContextFrame(grid, axis);
    }
  }

  // --- Index boxes ----------------------------------------------------------

  // The grid indexes along one axis that a pass reaching r around a point at
  // d from the origin can touch; up the axis (component a) it reaches length
  // further, the main pass at least kMainExtension.
  struct IndexSpan {
    int32_t first;
    int32_t last;
  };
  IndexSpan AxisSpan(double d, double a, double r, double length, bool main) const {
    const double p = model_.Pitch;
    // E.g. pitch 1, d 5.3, r 2: first ceil(3.3) = 4, last trunc(7.3) = 7.
    IndexSpan span{CeilIndex((d - r) / p), TruncIndex((d + r) / p)};
    // Only the side the axis points to is extended; with a zero component the span stays at ±r.
    if (a > 0) {
      span.last = TruncIndex((length * a + d + r) / p);
      // The main pass reaches at least kMainExtension up the axis, whatever the length.
      if (main) span.last = std::max(TruncIndex((d + kMainExtension) / p), span.last);
    } else if (a < 0) {
      span.first = CeilIndex((length * a + d - r) / p);
      if (main) span.first = std::min(span.first, CeilIndex((d - kMainExtension) / p));
    }
    return span;
  }

  // Sets the pose's index box around ref and, when it meets the grid, the
  // contexts' ranges; false when it misses.
  bool SetPassBox(const Vec3& ref, double r, double length, bool main) {
    const std::array<double, 3> origin{model_.OriginX, model_.OriginY, model_.OriginZ};
    const std::array<int32_t, 3> points{model_.CountX, model_.CountY, model_.CountZ};
    std::array<IndexSpan, 3> spans{};
    bool meets = true;
    for (int k = 0; k < 3; ++k) {
      // IndexBox keeps the unclipped spans, even when the box misses.
      spans[k] = AxisSpan(ref[k] - origin[k], pose_.Axis[k], r, length, main);
      pose_.IndexBox[2 * k] = spans[k].first;
      pose_.IndexBox[2 * k + 1] = spans[k].last;
      // A miss on any one axis misses the grid; the contexts' ranges are then left as they were.
      if (spans[k].first >= points[k] || spans[k].last < 0) meets = false;
    }
    if (!meets) return false;
    const auto clip = [&](int32_t index, int axis) {
      return std::clamp(index, 0, points[axis] - 1);
    };
    // Each context takes the spans of its u and v axes; the span along its w axis sets no range.
    for (CutGridContext& grid : cut_.Grids) {
      grid.RangeU0 = clip(spans[grid.AxisU].first, grid.AxisU);
      grid.RangeU1 = clip(spans[grid.AxisU].last, grid.AxisU);
      grid.RangeV0 = clip(spans[grid.AxisV].first, grid.AxisV);
      grid.RangeV1 = clip(spans[grid.AxisV].last, grid.AxisV);
    }
    return true;
  }

  // With PlainColumnScan set, the default PassReach is stored instead of the one given.
  void SetReach(const PassReach& reach) { cut_.Reach = cut_.PlainColumnScan ? PassReach{} : reach; }

  // --- Sums -------------------------------------------------------------------

  void ZeroSums() {
    for (CutGridContext& grid : cut_.Grids) {
      grid.RemovedVolume = 0.0;
      grid.RemovedCount = 0;
    }
  }
  // Judged by volume alone, not by piece count.
  bool AnyRemoved() const {
    return std::any_of(cut_.Grids.begin(), cut_.Grids.end(),
                       [](const CutGridContext& grid) { return grid.RemovedVolume > 0; });
  }
  double Combined() const {
    const CutGrids& g = cut_.Grids;
    return CombineRemovedVolumes(g[kContextX].RemovedVolume, g[kContextX].RemovedCount,
                                 g[kContextY].RemovedVolume, g[kContextY].RemovedCount,
                                 g[kContextZ].RemovedVolume, g[kContextZ].RemovedCount);
  }
  // A body or arbor pass's volume joins the pose's.
  void BookPassVolume() {
    // MarkProcessCut also runs when the move was flagged earlier, even if this pose removed
    // nothing.
    run_.PoseRemovedVolume += Combined();
    if (run_.PoseRemovedVolume > 0) run_.MoveCutFlag = 1;
    if (run_.PoseRemovedVolume > 0 || run_.MoveCutFlag == 1) run_.MarkProcessCut();
  }

  // --- Main pass ------------------------------------------------------------

  void MainPass() {
    const ToolRecord& t = tool_.Tool;
    // A hollow-corner tool's box is centred on the tip, others' on Point1.
    const Vec3& ref = t.CornerRadius < 0 ? pose_.Tip : pose_.Point1;
    double r = tool_.EnvelopeRadius;
    if (t.Kind == kToolImportedMesh) {
      const ImportedToolMesh* mesh = cut_.Records.Mesh;
      // A mesh tool's radius is its box's larger x or y extent; without a mesh it is 0.
      r = mesh == nullptr
              ? 0.0
              : std::max(mesh->BoxMax[0] - mesh->BoxMin[0], mesh->BoxMax[1] - mesh->BoxMin[1]);
    } else if (t.Kind == kToolTThrow && t.TaperWidth > t.Diameter) {
      // A T-throw whose taper is wider than its diameter reaches half the taper width.
      r = t.TaperWidth * 0.5;
    }
    pose_.Radius = r;
    // On a miss nothing is zeroed and the pose volume stays at the 0 set in Cut.
    if (!SetPassBox(ref, r, tool_.Shank.ProtrusionLength, true)) return;
    pose_.RadiusSquared = r * r;
    ZeroSums();
    if (t.Kind != kToolImportedMesh) {
      SetReach(reference::GeneralCutReach(cut_));
      for (CutGridContext& grid : cut_.Grids) reference::CutDexelGrid3(cut_, grid);
      // Assigned, not added: the main pass starts the pose's total.
      run_.PoseRemovedVolume = Combined();
      if (AnyRemoved()) {
        run_.MoveCutFlag = 1;
        run_.MarkProcessCut();
      }
      return;
    }
    // Here the move flag is never cleared on no removal; a flag of 1 from before still marks the
    // process.
    CutWithMeshTool(cut_, model_);
    if (AnyRemoved()) {
      run_.MoveCutFlag = 1;
      run_.MarkProcessCut();
    } else if (run_.MoveCutFlag == 1) {
      run_.MarkProcessCut();
    }
    // In rapid traverse a negligible removal does not count.
    if (run_.MotionMode <= kMotionRapid) {
      const double x = cut_.Grids[kContextX].RemovedVolume;
      const double y = cut_.Grids[kContextY].RemovedVolume;
      const double z = cut_.Grids[kContextZ].RemovedVolume;
      constexpr double kNegligible = 0.001;
      // Cleared when one context removed nothing and both others under 0.001, e.g. x 0, y 0.0005,
      // z 0.0009.
      if ((x == 0 && y < kNegligible && z < kNegligible) ||
          (x < kNegligible && y == 0 && z < kNegligible) ||
          (x < kNegligible && y < kNegligible && z == 0))
        run_.MoveCutFlag = 0;
    }
  }

  // --- Tool body ------------------------------------------------------------

  struct Segment {
    // 0 transition, 1 shank taper, 2 shank; copied into each context's Segment.
    int32_t number;
    double start;  // along the axis from the tip
    double length;
    double startRadius;
    double endRadius;
    // The larger of the start and end radius, used for the index box and reach.
    double bound;  // radius the segment stays within
    double End() const { return start + length; }
  };

  // The body's segments: transition (from neckStart over neckLength to
  // neckEnd), shank taper (not for the straight shanks) and shank.
  std::vector<Segment> BodySegments(double neckStart, double neckLength, double neckEnd,
                                    double shankLength) const {
    const int32_t kind = tool_.Shank.Kind;
    const double shankRadius = tool_.ShankRadius;
    std::vector<Segment> segments;
    segments.push_back({0, neckStart, neckLength, tool_.CuttingRadius, neckEnd,
                        std::max(tool_.CuttingRadius, neckEnd)});
    if (kind != kShankStraight && kind != kShankStraightCutting)
      segments.push_back({1, segments.back().End(), (shankRadius - neckEnd) * tool_.ShankTaperRatio,
                          neckEnd, shankRadius, std::max(neckEnd, shankRadius)});
    const double start = segments.back().End();
    // A negative shankLength makes the shank run up to the protrusion length.
    const double length = shankLength >= 0 ? shankLength : tool_.Shank.ProtrusionLength - start;
    segments.push_back({2, start, length, shankRadius, shankRadius, shankRadius});
    return segments;
  }

  double StraightNeckEnd() const {
    const int32_t kind = tool_.Shank.Kind;
    // Straight shanks have no taper segment, so the transition ends at the shank radius itself.
    return kind == kShankStraight || kind == kShankStraightCutting ? tool_.ShankRadius
                                                                   : tool_.NeckEndRadius;
  }

  // Points the contexts at a segment from start along the axis; false when
  // it has no length or misses the grid.
  bool PrepareSegment(int32_t number, double start, double length, double bound) {
    // Point1 is reused as the segment's base, replacing the main pass's Point1.
    pose_.Point1 = AlongAxis(pose_, start);
    for (CutGridContext& grid : cut_.Grids) {
      grid.PosePoints[0] = ToContextFrame(grid, pose_.Point1);
      grid.Segment = number;
    }
    // Sums are zeroed even when the segment is skipped.
    ZeroSums();
    // !(length > 0) also rejects a NaN length.
    if (!(length > 0) || !SetPassBox(pose_.Point1, bound, length, false)) return false;
    // The segment runs up the axis from its base.
    SetReach({bound, 0.0});
    return true;
  }

  bool PrepareBody(const Segment& s) {
    pose_.SegmentLength = s.length;
    pose_.SegmentStartRadius = s.startRadius;
    pose_.SegmentEndRadius = s.endRadius;
    pose_.RadiusSquared = s.endRadius * s.endRadius;
    // The transition segment leaves Radius as the previous pass set it.
    if (s.number == 1) pose_.Radius = s.startRadius;
    if (s.number == 2) pose_.Radius = s.endRadius;
    return PrepareSegment(s.number, s.start, s.length, s.bound);
  }

  void CutBody() {
    // Both faces the body leaves take the tool's pen tag with the mark flag.
    pose_.BodyFaceFlags = {static_cast<uint8_t>(tool_.PenTag | kFlagMark),
                           static_cast<uint8_t>(tool_.PenTag | kFlagMark)};
    for (const Segment& s : BodySegments(tool_.Shank.NeckLength, tool_.Shank.TransitionLength,
                                         StraightNeckEnd(), -1)) {
      if (!PrepareBody(s)) continue;
      for (CutGridContext& grid : cut_.Grids) reference::CutDexelGrid2(cut_, grid);
      // The body hit flag needs level 3 and a shank kind below 10.
      if (arborCheck_ >= kArborCheckYes && tool_.Shank.Kind < 10 && AnyRemoved())
        run_.Hits.BodyHitFlag = 1;
      // Each segment's volume is booked on its own, so the pose total grows segment by segment.
      BookPassVolume();
    }
  }

  // True when a segment of the body touches material (Z, Y, X contexts).
  bool BodyTouches(const std::vector<Segment>& segments) {
    // Stops at the first context whose cutter returns 1, trying Z, then Y, then X.
    for (const Segment& s : segments) {
      if (!PrepareBody(s)) continue;
      for (int c : {kContextZ, kContextY, kContextX})
        if (reference::CutDexelGrid2(cut_, cut_.Grids[c]) == 1) return true;
    }
    return false;
  }

  void SearchBodyClearance() {
    // Shifts the body's start up the axis by kSearchStep per round until nothing is touched or the
    // cap is reached.
    double& shank = lengths_.ShankClearLength;
    for (;;) {
      const bool touched = BodyTouches(
          BodySegments(shank, tool_.Shank.TransitionLength, StraightNeckEnd(), kSearchShankLength));
      if (shank >= kClearLimit || !touched) break;
      shank += kSearchStep;
    }
    double& neck = lengths_.NeckClearLength;
    // A negative neck clearance means the neck search is off.
    if (neck < 0) return;
    for (;;) {
      // The neck cone widens by 1 / NeckTaperRatio (a cotangent) per unit of
      // length; a ratio of 0 (no cone) leaves it straight.
      const double ratio = tool_.NeckTaperRatio;
      // E.g. envelope radius 2, neck 1 and ratio 0.5 give an end radius of 4.
      const double end = tool_.Shank.Kind == kShankStraight ? tool_.ShankRadius
                         : ratio != 0.0                     ? tool_.EnvelopeRadius + neck / ratio
                                                            : tool_.EnvelopeRadius;
      // A neck ending wider than the shank cannot clear; -1 marks that.
      if (end > tool_.ShankRadius) {
        neck = -1.0;
        return;
      }
      // First length found clear is kept.
      if (!BodyTouches(BodySegments(tool_.Shank.NeckLength, neck, end, kSearchShankLength))) return;
      if (neck >= kNeckClearLimit) {
        neck = -1.0;
        return;
      }
      neck += kSearchStep;
    }
  }

  // --- Arbor ----------------------------------------------------------------

  // The radius arbor step i stays within. A cone from a wider step below
  // (ARBOR2) reaches that step's radius at its base.
  double ArborBound(int32_t i) const {
    const ArborRecord& arbor = tool_.Arbor;
    float diameter = arbor.StepDiameter[i];
    // A flagged step also takes the next step's diameter.
    if (arbor.StepFlag[i] != 0) diameter = std::max(diameter, arbor.StepDiameter[i + 1]);
    // Halved in float, then widened to double.
    double bound = diameter / 2.0f;
    // E.g. for this form step 0 is never narrower than the shank radius.
    if (arbor.Form == kArborPairs2)
      bound = std::max(bound, i == 0 ? tool_.ShankRadius : arbor.StepDiameter[i - 1] / 2.0);
    return bound;
  }

  bool PrepareArborStep(int32_t i, double start) {
    const double bound = ArborBound(i);
    pose_.Radius = bound;
    pose_.RadiusSquared = bound * bound;
    // The step index doubles as the contexts' segment number.
    return PrepareSegment(i, start, tool_.Arbor.StepLength[i], bound);
  }

  void CutArbor() {
    pose_.BodyFaceFlags = {static_cast<uint8_t>(tool_.PenTag | kFlagMark),
                           static_cast<uint8_t>(tool_.PenTag | kFlagMark)};
    double start = tool_.Shank.ProtrusionLength;
    // Steps stack from the protrusion length; start advances past skipped steps too, so later
    // steps keep their place.
    for (int32_t i = 0; i < tool_.Arbor.HeldSteps(); ++i) {
      if (PrepareArborStep(i, start)) {
        for (CutGridContext& grid : cut_.Grids) reference::CutDexelGrid(cut_, grid);
        if (arborCheck_ >= kArborCheckYes && AnyRemoved()) run_.Hits.ArborHitFlag = 1;
        BookPassVolume();
      }
      start += tool_.Arbor.StepLength[i];
    }
  }

  void SearchArborClearance() {
    double& arbor = lengths_.ArborClearLength;
    // The arbor never starts below the shank clearance found before.
    arbor = std::max(arbor, lengths_.ShankClearLength);
    for (;;) {
      bool touched = false;
      double start = arbor;
      // Stops at the first step touching material; then the whole stack moves up a step.
      for (int32_t i = 0; i < tool_.Arbor.HeldSteps() && !touched; ++i) {
        if (PrepareArborStep(i, start)) {
          for (CutGridContext& grid : cut_.Grids) {
            if (reference::CutDexelGrid(cut_, grid) == 1) {
              touched = true;
              break;
            }
          }
        }
        start += tool_.Arbor.StepLength[i];
      }
      if (arbor >= kClearLimit || !touched) break;
      arbor += kSearchStep;
    }
  }

  CutContext& cut_;
  DexelModel& model_;
  ToolPose& pose_;
  const CurrentTool& tool_;
  RunState& run_;
  ToolLengthChecks& lengths_;
  // Fixed for the pose; selects body and arbor handling in Cut.
  const int32_t arborCheck_;
};

}  // namespace

void CutToolPoseIntoModel(CutContext& cut, DexelModel& model, const Vec3& tip, const Vec3& axis) {
  const CutRecords& records = cut.Records;
  // Nothing is cut with cutting disabled, no work, a work state past kWorkAvailable or an
  // undefined tool.
  if (records.Run().CuttingEnabled == 0 || records.Document.WorkPresent == 0 ||
      records.Document.WorkState > kWorkAvailable || records.Tool.Tool.Defined == 0)
    return;
  // Checked before Cut transforms tip and axis into the model's frame.
  if (!model.Allocated() || !Finite(tip) || !Finite(axis)) return;
  PoseCutter(cut, model).Cut(tip, axis);
}

}  // namespace vestan::reference
