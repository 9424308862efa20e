#include "model/tool_pose_cutting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/axial_cutting.h"
#include "model/general_cutter.h"
#include "model/main_pass_threads.h"
#include "model/mesh_tool_cutting.h"
#include "model/pose_bands.h"

namespace vestan {

namespace {

// Reach of the main pass's index box along the axis beyond the tool.
constexpr double kMainExtension = 10000.0;
// The clearance searches: step, and where they give up.
constexpr double kSearchStep = 0.1;
constexpr double kClearLimit = 499.0;
constexpr double kNeckClearLimit = 199.0;
constexpr double kSearchShankLength = 500.0;
constexpr int32_t kPoseArborCheckOutput = 1;
constexpr int32_t kArborCheckCut = 2;
constexpr int32_t kArborCheckYes = 3;

Vec3 AlongAxis(const ToolPose& pose, double s) {
  return {pose.Tip[0] + pose.Axis[0] * s, pose.Tip[1] + pose.Axis[1] * s,
          pose.Tip[2] + pose.Axis[2] * s};
}

bool Finite(const Vec3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Whether all the model's material lies on the far side of the plane
// through the tip across the axis, or in that plane: every part of a tool
// lies on the axis's side of its tip, so such a pose touches the material
// at most (a flat bottom lying in a top face on a grid line) and removes
// none of it. The material lies within the grid lines across each set and
// the values its columns have held along it (model frame).
bool ToolBeyondMaterial(const DexelModel& model, const Vec3& tip, const Vec3& axis) {
  const std::array<const std::vector<double>*, 3> lines{&model.GridX, &model.GridY, &model.GridZ};
  double reach = 0.0;
  for (size_t k = 0; k < 3; ++k) {
    const std::vector<double>& grid = *lines[k];
    if (grid.empty()) return false;
    const DexelSet& set = model.SetByDirection(static_cast<int>(k));
    const double low = std::min(grid.front(), set.LowestValue);
    const double high = std::max(grid.back(), set.HighestValue);
    const double far = axis[k] > 0.0 ? high : axis[k] < 0.0 ? low : 0.0;
    reach += (far - tip[k]) * axis[k];
  }
  return reach <= 0.0;
}

// One pose's work on the model.
class PoseCutter {
 public:
  PoseCutter(CutContext& cut, DexelModel& model)
      : cut_(cut),
        model_(model),
        pose_(cut.Pose),
        tool_(cut.Records.Tool),
        run_(cut.Records.Run()),
        lengths_(cut.Records.Lengths()),
        arborCheck_(cut.Records.Checks.ArborCheck) {}

  void Cut(const Vec3& tip, const Vec3& axis) {
    if (!Start(tip, axis)) return;
    MainPass();
    const int32_t shank = tool_.Shank.Kind;
    if ((arborCheck_ > 0 && shank > 1) || shank > 10) {
      if (arborCheck_ == kPoseArborCheckOutput && shank >= 2 && shank <= 9)
        SearchBodyClearance();
      else
        CutBody();
    }
    if (arborCheck_ >= kPoseArborCheckOutput && tool_.Arbor.Present != 0) {
      if (arborCheck_ >= kArborCheckCut)
        CutArbor();
      else
        SearchArborClearance();
    }
  }

  // The pose set and the model bound; false when it cuts nothing (a tip not
  // finite, an axis of length 0).
  bool Start(Vec3 tip, Vec3 axis) {
    if (!InModelFrame(tip, axis)) return false;
    BindCutGrids(cut_.Grids, model_);
    run_.PoseRemovedVolume = 0.0;
    SetPose(tip, axis);
    return true;
  }

  // Start on grids the caller has bound to the model (poses prepared one
  // after another on a model that does not change meanwhile).
  bool StartBound(Vec3 tip, Vec3 axis) {
    if (!InModelFrame(tip, axis)) return false;
    run_.PoseRemovedVolume = 0.0;
    SetPose(tip, axis);
    return true;
  }

  // Start for the holder's test alone (ArborMissesMaterial), which reads
  // only the grids, the tip and the axis: grids still bound as Start would
  // bind them are kept, and the removed volume is left alone.
  bool StartHolderTest(Vec3 tip, Vec3 axis) {
    if (!InModelFrame(tip, axis)) return false;
    if (!CutGridsBoundTo(cut_.Grids, model_)) BindCutGrids(cut_.Grids, model_);
    pose_.Tip = tip;
    pose_.Axis = pose_.Normal = axis;
    for (CutGridContext& grid : cut_.Grids) grid.PoseAxis = ToContextFrame(grid, axis);
    return true;
  }

  // The main pass's box, sums and reach set up; false when the box misses
  // the grid.
  bool PrepareMainPass() {
    const ToolRecord& t = tool_.Tool;
    const Vec3& ref = t.CornerRadius < 0 ? pose_.Tip : pose_.Point1;
    double r = tool_.EnvelopeRadius;
    if (t.Kind == kToolImportedMesh) {
      const ImportedToolMesh* mesh = cut_.Records.Mesh;
      r = mesh == nullptr
              ? 0.0
              : std::max(mesh->BoxMax[0] - mesh->BoxMin[0], mesh->BoxMax[1] - mesh->BoxMin[1]);
    } else if (t.Kind == kToolTThrow && t.TaperWidth > t.Diameter) {
      r = t.TaperWidth * 0.5;
    }
    pose_.Radius = r;
    if (!SetPassBox(ref, r, tool_.Shank.ProtrusionLength, true)) return false;
    pose_.RadiusSquared = r * r;
    ZeroSums();
    if (t.Kind != kToolImportedMesh) SetReach(GeneralCutReach(cut_));
    // A touch is no cut: a pass that can meet the material only in the
    // plane of its tip visits no line, so the lines lying in the touched
    // face stay (an imported mesh may reach below its tip).
    if (t.Kind != kToolImportedMesh && ToolBeyondMaterial(model_, pose_.Tip, pose_.Axis))
      for (CutGridContext& grid : cut_.Grids) {
        grid.RangeU1 = grid.RangeU0 - 1;
        grid.RangeV1 = grid.RangeV0 - 1;
      }
    return true;
  }

  // Whether the box of every step of the holder at the pose misses the grid
  // along the direction the axis runs most nearly along: then no step can
  // meet the material (ArborMissesMaterial). Found without setting the pose
  // or the contexts up: a holder well clear of the material, as it mostly
  // is, costs the steps gathered for the poses cut together little.
  // The steps' boxes only move up the grid's indices as the tip does along
  // that direction, so a holder found beyond the grid's far end (kept) stays
  // beyond it above that tip: a tip there is not worked out again.
  bool HolderMissesGrid(Vec3 tip, Vec3 axis, CutContext::HolderBeyondGrid* kept = nullptr) const {
    if (!InModelFrame(tip, axis)) return false;
    const int along = MainDirection(axis);
    const int32_t steps = tool_.Arbor.HeldSteps();
    const double first = tool_.Shank.ProtrusionLength;
    const std::array<double, 3> origin{model_.OriginX, model_.OriginY, model_.OriginZ};
    const std::array<int32_t, 3> points{model_.CountX, model_.CountY, model_.CountZ};
    const bool keep = kept != nullptr && steps <= CutContext::HolderBeyondGrid::kSteps;
    const auto sameHolder = [&] {
      if (!kept->Known || kept->Model != &model_ || kept->Axis != axis ||
          kept->Origin != origin[along] || kept->Pitch != model_.Pitch ||
          kept->Points != points[along] || kept->Start != first || kept->Steps != steps)
        return false;
      for (int32_t i = 0; i < steps; ++i)
        if (kept->Lengths[i] != tool_.Arbor.StepLength[i] || kept->Bounds[i] != ArborBound(i))
          return false;
      return true;
    };
    const bool same = keep && sameHolder();
    if (same && tip[along] >= kept->Tip) return true;
    bool beyond = true;
    double start = first;
    for (int32_t i = 0; i < steps; ++i) {
      const double length = tool_.Arbor.StepLength[i];
      // A step of no length is never placed.
      if (length > 0) {
        const IndexSpan span = StepSpan(along, tip, axis, start, length, ArborBound(i));
        if (span.first < points[along] && span.last >= 0) return false;
        if (span.first < points[along]) beyond = false;
      }
      start += length;
    }
    if (keep && beyond) {
      if (!same) {
        *kept = CutContext::HolderBeyondGrid{};
        kept->Known = true;
        kept->Model = &model_;
        kept->Axis = axis;
        kept->Origin = origin[along];
        kept->Pitch = model_.Pitch;
        kept->Points = points[along];
        kept->Start = first;
        kept->Steps = steps;
        for (int32_t i = 0; i < steps; ++i) {
          kept->Lengths[i] = tool_.Arbor.StepLength[i];
          kept->Bounds[i] = ArborBound(i);
        }
      }
      kept->Tip = same ? std::min(kept->Tip, tip[along]) : tip[along];
    }
    return true;
  }

  // Whether the pose has a holder pass that cuts (ARBOR CHECK CUT or YES
  // with a holder).
  bool CutsArbor() const {
    return arborCheck_ >= kArborCheckCut && tool_.Arbor.Present != 0;
  }

  // True when no step of the holder can meet the material at the pose: in
  // every context, the box the step's solid stays within lies apart from the
  // box of the step's range of lines and the set's values. The contexts'
  // ranges and points are left as the holder's last step set them.
  bool ArborMissesMaterial() {
    // The axis's spreads are worked out once a step's box meets the grid:
    // a holder clear of the material mostly misses the grid itself.
    std::array<AxisSpread, 3> spreads;
    bool spread = false;
    const int32_t steps = tool_.Arbor.HeldSteps();
    // A step before the last whose box misses the grid along the axis the
    // tool runs most nearly along is passed over unplaced: what placing it
    // leaves (the pose's point and index box, the contexts' points) the
    // steps after it set again, as long as each has a length.
    bool passOver = true;
    for (int32_t i = 0; i < steps; ++i)
      if (!(tool_.Arbor.StepLength[i] > 0)) passOver = false;
    const int along = MainDirection(pose_.Axis);
    double start = tool_.Shank.ProtrusionLength;
    for (int32_t i = 0; i < steps; ++i) {
      const double length = tool_.Arbor.StepLength[i];
      const double bound = ArborBound(i);
      const bool passed = passOver && i + 1 < steps && BoxMissesGrid(along, start, length, bound);
      if (!passed && PlaceSegment(start, length, bound)) {
        if (!spread) {
          for (size_t c = 0; c < spreads.size(); ++c)
            spreads[c] = AxisSpread::Of(cut_.Grids[c].PoseAxis);
          spread = true;
        }
        for (size_t c = 0; c < spreads.size(); ++c)
          if (!SegmentMissesMaterial(cut_.Grids[c], length, bound, spreads[c])) return false;
      }
      start += length;
    }
    return true;
  }

  // The holder pass of a pose whose holder misses the material
  // (ArborMissesMaterial): what its cut leaves, without visiting the lines,
  // where it would cut nothing. Whether it booked any step.
  bool BookArborMissingMaterial() { return CutArbor(false); }

  // What the general cutter's main pass removed (in the contexts' sums)
  // booked for the pose.
  void BookMainPass() {
    run_.PoseRemovedVolume = Combined();
    if (AnyRemoved()) {
      run_.MoveCutFlag = 1;
      run_.MarkProcessCut();
    }
  }

 private:
  // --- The pose -------------------------------------------------------------

  // The pose in the model's own frame; false when it cuts nothing (a tip
  // not finite, an axis of length 0).
  bool InModelFrame(Vec3& tip, Vec3& axis) const {
    if (model_.Placed != 0) {
      tip = MultiplyMatrixVector(model_.InverseMatrix, VectorAdd(tip, model_.NegTranslation));
      axis = MultiplyMatrixVector(model_.InverseMatrix, axis);
    }
    return Finite(tip) && CleanUnitVector(axis);
  }

  void SetPose(const Vec3& tip, const Vec3& axis) {
    const ToolRecord& t = tool_.Tool;
    pose_.Tip = tip;
    pose_.Axis = pose_.Normal = axis;
    pose_.PlaneConstant = -VectorDot(tip, axis);
    pose_.AxisLengthSquared = VectorDot(axis, axis);
    pose_.AxisLength = std::sqrt(pose_.AxisLengthSquared);
    pose_.CutLimit = (t.Kind == kToolTThrow ? t.BladeWidth : t.CuttingLength) * pose_.AxisLength;

    const double h = tool_.FullRadiusHeight, rc = tool_.CornerRadiusAbs;
    const bool hollow = t.CornerRadius < 0;
    pose_.Point1 = AlongAxis(pose_, h);
    if (t.Kind == kToolTThrow) {
      pose_.Point2 = AlongAxis(pose_, t.BladeWidth - 2 * t.LowerCornerRadius);
      pose_.Point3 = AlongAxis(pose_, t.BladeWidth - t.LowerCornerRadius);
    } else {
      if (t.Kind == kToolRadius)
        pose_.Point2 = AlongAxis(pose_, cut_.Records.Checks.ChipWidthCheck == 1
                                            ? lengths_.CentreHeight
                                            : static_cast<double>(t.TipHeight));
      else
        pose_.Point2 = AlongAxis(pose_, h - rc);
      pose_.Point3 = AlongAxis(pose_, hollow ? h - 2 * rc : tool_.UpperHeightA);
    }
    pose_.Point4 = AlongAxis(pose_, hollow ? h - rc : tool_.UpperHeightB);
    if (tool_.HasUpperPoint != 0) pose_.Point5 = AlongAxis(pose_, t.CuttingLength);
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
    IndexSpan span{CeilIndex((d - r) / p), TruncIndex((d + r) / p)};
    if (a > 0) {
      span.last = TruncIndex((length * a + d + r) / p);
      if (main) span.last = std::max(TruncIndex((d + kMainExtension) / p), span.last);
    } else if (a < 0) {
      span.first = CeilIndex((length * a + d - r) / p);
      if (main) span.first = std::min(span.first, CeilIndex((d - kMainExtension) / p));
    }
    return span;
  }

  // Whether the box PlaceSegment gives a segment from start along the axis
  // misses the grid along direction k, as SetPassBox finds it there.
  bool BoxMissesGrid(int k, double start, double length, double bound) const {
    return BoxMissesGrid(k, pose_.Tip, pose_.Axis, start, length, bound);
  }
  // The same for the pose at tip along axis (model frame).
  bool BoxMissesGrid(int k, const Vec3& tip, const Vec3& axis, double start, double length,
                     double bound) const {
    const std::array<int32_t, 3> points{model_.CountX, model_.CountY, model_.CountZ};
    const IndexSpan span = StepSpan(k, tip, axis, start, length, bound);
    return span.first >= points[k] || span.last < 0;
  }
  // The grid indices along direction k that box takes.
  IndexSpan StepSpan(int k, const Vec3& tip, const Vec3& axis, double start, double length,
                     double bound) const {
    const std::array<double, 3> origin{model_.OriginX, model_.OriginY, model_.OriginZ};
    // As AlongAxis places the segment's base.
    const double ref = tip[k] + axis[k] * start;
    return AxisSpan(ref - origin[k], axis[k], bound, length, false);
  }

  // The direction the axis runs most nearly along.
  static int MainDirection(const Vec3& axis) {
    int k = 0;
    for (int d = 1; d < 3; ++d)
      if (std::fabs(axis[d]) > std::fabs(axis[k])) k = d;
    return k;
  }

  // Sets the pose's index box around ref and, when it meets the grid, the
  // contexts' ranges; false when it misses.
  bool SetPassBox(const Vec3& ref, double r, double length, bool main) {
    const std::array<double, 3> origin{model_.OriginX, model_.OriginY, model_.OriginZ};
    const std::array<int32_t, 3> points{model_.CountX, model_.CountY, model_.CountZ};
    std::array<IndexSpan, 3> spans{};
    bool meets = true;
    for (int k = 0; k < 3; ++k) {
      spans[k] = AxisSpan(ref[k] - origin[k], pose_.Axis[k], r, length, main);
      pose_.IndexBox[2 * k] = spans[k].first;
      pose_.IndexBox[2 * k + 1] = spans[k].last;
      if (spans[k].first >= points[k] || spans[k].last < 0) meets = false;
    }
    if (!meets) return false;
    const auto clip = [&](int32_t index, int axis) {
      return std::clamp(index, 0, points[axis] - 1);
    };
    for (CutGridContext& grid : cut_.Grids) {
      grid.RangeU0 = clip(spans[grid.AxisU].first, grid.AxisU);
      grid.RangeU1 = clip(spans[grid.AxisU].last, grid.AxisU);
      grid.RangeV0 = clip(spans[grid.AxisV].first, grid.AxisV);
      grid.RangeV1 = clip(spans[grid.AxisV].last, grid.AxisV);
    }
    return true;
  }

  void SetReach(const PassReach& reach) { cut_.Reach = cut_.PlainColumnScan ? PassReach{} : reach; }

  // --- Sums -------------------------------------------------------------------

  void ZeroSums() {
    for (CutGridContext& grid : cut_.Grids) {
      grid.RemovedVolume = 0.0;
      grid.RemovedCount = 0;
    }
  }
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
    run_.PoseRemovedVolume += Combined();
    if (run_.PoseRemovedVolume > 0) run_.MoveCutFlag = 1;
    if (run_.PoseRemovedVolume > 0 || run_.MoveCutFlag == 1) run_.MarkProcessCut();
  }

  // --- Main pass ------------------------------------------------------------

  void MainPass() {
    if (!PrepareMainPass()) return;
    if (tool_.Tool.Kind != kToolImportedMesh) {
      CutMainPass(cut_);
      BookMainPass();
      return;
    }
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
      if ((x == 0 && y < kNegligible && z < kNegligible) ||
          (x < kNegligible && y == 0 && z < kNegligible) ||
          (x < kNegligible && y < kNegligible && z == 0))
        run_.MoveCutFlag = 0;
    }
  }

  // What a segment's box takes from the axis in a context's frame, the same
  // for every segment of a pose: the axis's squared length and its root, and
  // per direction the sine of the axis's angle to it.
  struct AxisSpread {
    double Squared = 0.0;
    double Root = 0.0;
    std::array<double, 3> Sine{};

    static AxisSpread Of(const Vec3& axis) {
      AxisSpread spread;
      spread.Squared = VectorDot(axis, axis);
      spread.Root = std::sqrt(spread.Squared);
      for (int k = 0; k < 3; ++k)
        spread.Sine[k] =
            std::sqrt(std::max(0.0, spread.Squared - axis[k] * axis[k]) / spread.Squared);
      return spread;
    }
  };

  // Whether a solid within bound of the axis from the context's base point
  // over length along it lies apart from the material the context's range
  // may hold: some axis of the context's frame separates the two boxes.
  // spread: the context's pose axis's (AxisSpread::Of).
  static bool SegmentMissesMaterial(const CutGridContext& grid, double length, double bound,
                                    const AxisSpread& spread) {
    const DexelSet* set = grid.Set();
    if (set == nullptr) return true;
    const int32_t u0 = std::max(grid.RangeU0, 0), u1 = std::min(grid.RangeU1, grid.LastU);
    const int32_t v0 = std::max(grid.RangeV0, 0), v1 = std::min(grid.RangeV1, grid.LastV);
    if (u1 < u0 || v1 < v0 || !(set->LowestValue <= set->HighestValue)) return true;
    const std::array<double, 3> low{grid.CoordU[u0], grid.CoordV[v0], set->LowestValue};
    const std::array<double, 3> high{grid.CoordU[u1], grid.CoordV[v1], set->HighestValue};
    const Vec3& base = grid.PosePoints[0];
    const Vec3& axis = grid.PoseAxis;
    if (!(spread.Squared > 0) || !(length >= 0) || !(bound >= 0)) return false;
    double size = bound + length;
    for (int k = 0; k < 3; ++k) size += std::fabs(low[k]) + std::fabs(high[k]) + std::fabs(base[k]);
    // Well above the rounding of the solids, the cutters' touching distance
    // and this arithmetic.
    const double margin = 1e-6 + 1e-9 * size;
    for (int k = 0; k < 3; ++k) {
      // A circle of radius bound about the axis spreads by bound times the
      // sine of the axis's angle to this direction.
      const double across = bound * spread.Sine[k];
      const double end = base[k] + length * axis[k] / spread.Root;
      const double from = std::min(base[k], end) - across - margin;
      const double to = std::max(base[k], end) + across + margin;
      if (!(std::isfinite(from) && std::isfinite(to) && std::isfinite(low[k]) &&
            std::isfinite(high[k])))
        return false;
      if (to < low[k] || from > high[k]) return true;
    }
    return false;
  }

  // --- Tool body ------------------------------------------------------------

  struct Segment {
    int32_t number;
    double start;  // along the axis from the tip
    double length;
    double startRadius;
    double endRadius;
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
    const double length = shankLength >= 0 ? shankLength : tool_.Shank.ProtrusionLength - start;
    segments.push_back({2, start, length, shankRadius, shankRadius, shankRadius});
    return segments;
  }

  double StraightNeckEnd() const {
    const int32_t kind = tool_.Shank.Kind;
    return kind == kShankStraight || kind == kShankStraightCutting ? tool_.ShankRadius
                                                                   : tool_.NeckEndRadius;
  }

  // Points the contexts at a segment from start along the axis and sets
  // their ranges about it; false when it has no length or misses the grid.
  bool PlaceSegment(double start, double length, double bound) {
    pose_.Point1 = AlongAxis(pose_, start);
    for (CutGridContext& grid : cut_.Grids) grid.PosePoints[0] = ToContextFrame(grid, pose_.Point1);
    return length > 0 && SetPassBox(pose_.Point1, bound, length, false);
  }

  // PlaceSegment for a pass that cuts the segment: its sums from 0, its
  // reach.
  bool PrepareSegment(int32_t number, double start, double length, double bound) {
    for (CutGridContext& grid : cut_.Grids) grid.Segment = number;
    ZeroSums();
    if (!PlaceSegment(start, length, bound)) return false;
    // The segment runs up the axis from its base.
    SetReach({bound, 0.0});
    return true;
  }

  bool PrepareBody(const Segment& s) {
    pose_.SegmentLength = s.length;
    pose_.SegmentStartRadius = s.startRadius;
    pose_.SegmentEndRadius = s.endRadius;
    pose_.RadiusSquared = s.endRadius * s.endRadius;
    if (s.number == 1) pose_.Radius = s.startRadius;
    if (s.number == 2) pose_.Radius = s.endRadius;
    return PrepareSegment(s.number, s.start, s.length, s.bound);
  }

  void CutBody() {
    pose_.BodyFaceFlags = {static_cast<uint8_t>(tool_.PenTag | kFlagMark),
                           static_cast<uint8_t>(tool_.PenTag | kFlagMark)};
    for (const Segment& s : BodySegments(tool_.Shank.NeckLength, tool_.Shank.TransitionLength,
                                         StraightNeckEnd(), -1)) {
      if (!PrepareBody(s)) continue;
      for (CutGridContext& grid : cut_.Grids) CutDexelGrid2(cut_, grid);
      if (arborCheck_ >= kArborCheckYes && tool_.Shank.Kind < 10 && AnyRemoved())
        run_.Hits.BodyHitFlag = 1;
      BookPassVolume();
    }
  }

  // True when a segment of the body touches material (Z, Y, X contexts).
  bool BodyTouches(const std::vector<Segment>& segments) {
    for (const Segment& s : segments) {
      if (!PrepareBody(s)) continue;
      for (int c : {kContextZ, kContextY, kContextX})
        if (CutDexelGrid2(cut_, cut_.Grids[c]) == 1) return true;
    }
    return false;
  }

  void SearchBodyClearance() {
    double& shank = lengths_.ShankClearLength;
    for (;;) {
      const bool touched = BodyTouches(
          BodySegments(shank, tool_.Shank.TransitionLength, StraightNeckEnd(), kSearchShankLength));
      if (shank >= kClearLimit || !touched) break;
      shank += kSearchStep;
    }
    double& neck = lengths_.NeckClearLength;
    if (neck < 0) return;
    for (;;) {
      // The neck cone widens by 1 / NeckTaperRatio (a cotangent) per unit of
      // length; a ratio of 0 (no cone) leaves it straight.
      const double ratio = tool_.NeckTaperRatio;
      const double end = tool_.Shank.Kind == kShankStraight ? tool_.ShankRadius
                         : ratio != 0.0                     ? tool_.EnvelopeRadius + neck / ratio
                                                            : tool_.EnvelopeRadius;
      if (end > tool_.ShankRadius) {
        neck = -1.0;
        return;
      }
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
    if (arbor.StepFlag[i] != 0) diameter = std::max(diameter, arbor.StepDiameter[i + 1]);
    double bound = diameter / 2.0f;
    if (arbor.Form == kArborPairs2)
      bound = std::max(bound, i == 0 ? tool_.ShankRadius : arbor.StepDiameter[i - 1] / 2.0);
    return bound;
  }

  bool PrepareArborStep(int32_t i, double start) {
    const double bound = ArborBound(i);
    pose_.Radius = bound;
    pose_.RadiusSquared = bound * bound;
    return PrepareSegment(i, start, tool_.Arbor.StepLength[i], bound);
  }

  // visitLines false: the steps set up and booked, their lines not
  // visited (a holder that misses the material). Whether any step was
  // booked (a step that misses the grid is not).
  bool CutArbor(bool visitLines = true) {
    bool booked = false;
    pose_.BodyFaceFlags = {static_cast<uint8_t>(tool_.PenTag | kFlagMark),
                           static_cast<uint8_t>(tool_.PenTag | kFlagMark)};
    double start = tool_.Shank.ProtrusionLength;
    for (int32_t i = 0; i < tool_.Arbor.HeldSteps(); ++i) {
      if (PrepareArborStep(i, start)) {
        for (CutGridContext& grid : cut_.Grids) {
          if (visitLines)
            CutDexelGrid(cut_, grid);
          else
            RefreshCutGrid(grid);
        }
        if (arborCheck_ >= kArborCheckYes && AnyRemoved()) run_.Hits.ArborHitFlag = 1;
        BookPassVolume();
        booked = true;
      }
      start += tool_.Arbor.StepLength[i];
    }
    return booked;
  }

  void SearchArborClearance() {
    double& arbor = lengths_.ArborClearLength;
    arbor = std::max(arbor, lengths_.ShankClearLength);
    for (;;) {
      bool touched = false;
      double start = arbor;
      for (int32_t i = 0; i < tool_.Arbor.HeldSteps() && !touched; ++i) {
        if (PrepareArborStep(i, start)) {
          for (CutGridContext& grid : cut_.Grids) {
            if (CutDexelGrid(cut_, grid) == 1) {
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
  const int32_t arborCheck_;
};

}  // namespace

namespace {

// Whether the work and the tool may be cut at all, the NC cutting switch
// aside.
bool WorkMayBeCut(const CutContext& cut, const DexelModel& model) {
  const CutRecords& records = cut.Records;
  return records.Document.WorkPresent != 0 && records.Document.WorkState <= kWorkAvailable &&
         records.Tool.Tool.Defined != 0 && model.Allocated();
}

bool MayCut(const CutContext& cut, const DexelModel& model) {
  return cut.Records.Run().CuttingEnabled != 0 && WorkMayBeCut(cut, model);
}

}  // namespace

void CutToolPoseIntoModel(CutContext& cut, DexelModel& model, const Vec3& tip, const Vec3& axis) {
  if (!MayCut(cut, model) || !Finite(tip) || !Finite(axis)) return;
  PoseCutter(cut, model).Cut(tip, axis);
}

bool PosesCutTogether(const CutContext& cut, const DexelModel& model) {
  if (CutThreads(cut) <= 1 || !WorkMayBeCut(cut, model)) return false;
  const CutRecords& records = cut.Records;
  const CurrentTool& tool = records.Tool;
  const InterferenceCheckSettings& checks = records.Checks;
  // The mesh tool's cutter, the body's and the arbor's passes, the height
  // and chip-width checks and the chip probe are not cut in bands.
  if (tool.Tool.Kind == kToolImportedMesh) return false;
  if (checks.HeightCheck != 0 || checks.ChipWidthCheck != 0) return false;
  const int32_t shank = tool.Shank.Kind;
  if ((checks.ArborCheck > 0 && shank > 1) || shank > 10) return false;
  // The holder's clearance search grows the lengths pose by pose; a holder
  // that cuts is cut with the poses only where it misses the material
  // (PoseHolderMissesMaterial).
  if (checks.ArborCheck == kPoseArborCheckOutput && tool.Arbor.Present != 0) return false;
  return true;
}

bool PoseHolderMissesMaterial(CutContext& cut, DexelModel& model, const Vec3& tip,
                              const Vec3& axis) {
  if (!WorkMayBeCut(cut, model) || !Finite(tip) || !Finite(axis)) return true;
  PoseCutter pose(cut, model);
  return !pose.CutsArbor() || pose.HolderMissesGrid(tip, axis, &cut.HolderBeyond) ||
         !pose.StartHolderTest(tip, axis) || pose.ArborMissesMaterial();
}

namespace {

// What preparing pose k for the poses cut together found: whether it
// starts, its pass if its box meets the grid, and whether its holder may
// meet the material.
struct PosePreparation {
  bool Started = false;
  bool HasPass = false;
  bool HolderMayMeet = false;
};

// Poses prepared or booked per task on the threads.
constexpr size_t kPosesPerPreparation = 32;

// What booking a pose did: its main pass removed material, a holder step
// was booked, its removed volume is above 0.
struct PoseBooking {
  bool MainRemoved = false;
  bool HolderBooked = false;
  bool Removed = false;
};

// Prepares poses [first, last) on a context of their own: each one's main
// pass as the cut would set it up, and its holder's test.
void PreparePoses(CutContext& local, DexelModel& model, std::span<const PoseToCut> poses,
                  size_t first, size_t last, std::span<PreparedMainPass> passes,
                  std::span<PosePreparation> found) {
  // Bound once: binding takes the model's serials, on a counter every
  // thread shares.
  BindCutGrids(local.Grids, model);
  for (size_t k = first; k < last; ++k) {
    PosePreparation& f = found[k];
    f = PosePreparation{};
    if (!Finite(poses[k].Tip) || !Finite(poses[k].Axis)) continue;
    PoseCutter pose(local, model);
    if (!pose.StartBound(poses[k].Tip, poses[k].Axis)) continue;
    f.Started = true;
    if (pose.PrepareMainPass()) {
      ClipMainPassRanges(local);
      passes[k] = PreparedMainPass::Of(local);
      passes[k].FaceFlags = poses[k].FaceFlags;
      passes[k].FaceAttributes = poses[k].FaceAttributes;
      f.HasPass = true;
    }
    f.HolderMayMeet = !poses[k].HolderMisses && pose.CutsArbor() && !pose.ArborMissesMaterial();
  }
}

// The poses' main passes cut together and each pose booked in order;
// false, with nothing cut, when they are cut one after another (a holder
// may meet the material, or the passes are too small for the threads).
bool CutPosesTogether(CutContext& cut, DexelModel& model, std::span<const PoseToCut> poses,
                      std::span<double> removed) {
  // The poses are prepared on the threads, each on a context of its own,
  // reading the model as the first pose finds it: the passes only cut it.
  std::vector<PreparedMainPass>* const room = PreparedPassRoom(cut);
  if (room == nullptr) return false;
  // Each pass is written whole where a pose has one: the room is not
  // cleared.
  std::vector<PreparedMainPass>& prepared = *room;
  if (prepared.size() < poses.size()) prepared.resize(poses.size());
  std::vector<PosePreparation> found(poses.size());
  const size_t tasks = (poses.size() + kPosesPerPreparation - 1) / kPosesPerPreparation;
  const bool threaded = RunOnCutThreads(
      cut, static_cast<int32_t>(tasks), [&](int32_t task, CutContext& local) {
        const size_t first = static_cast<size_t>(task) * kPosesPerPreparation;
        PreparePoses(local, model, poses, first, std::min(poses.size(), first + kPosesPerPreparation),
                     prepared, found);
      });
  if (!threaded) return false;
  // A holder that may meet the material is cut in its place among the
  // poses: all go one after another.
  if (std::any_of(found.begin(), found.end(), [](const PosePreparation& f) { return f.HolderMayMeet; }))
    return false;
  // Which pass is pose k's: -1 none. The passes are handed on in order
  // without gaps: those before the first pose with one are left out in
  // place (a move often comes down to the material from above it), the
  // others moved up over the gaps.
  std::vector<int32_t> passOf(poses.size(), -1);
  size_t first = 0;
  while (first < poses.size() && !found[first].HasPass) ++first;
  size_t end = first;
  for (size_t k = first; k < poses.size(); ++k) {
    if (!found[k].HasPass) continue;
    if (end != k) prepared[end] = prepared[k];
    passOf[k] = static_cast<int32_t>(end++ - first);
  }
  const size_t count = end - first;
  BindCutGrids(cut.Grids, model);
  std::vector<MainPassSums> sums(count);
  if (!CutMainPassesInBands(cut, std::span<const PreparedMainPass>(prepared.data() + first, count),
                            sums))
    return false;
  // Pose k booked on a context as one thread books it after its cut: its
  // removed volume, and what it did to the run's flags.
  std::vector<PoseBooking> booked(poses.size());
  const auto book = [&](CutContext& on, size_t k) {
    RunState& run = on.Records.Run();
    run.CutFaceFlags = poses[k].FaceFlags;
    run.CutFaceAttributes = poses[k].FaceAttributes;
    removed[k] = 0.0;
    PoseBooking& b = booked[k];
    b = PoseBooking{};
    if (!found[k].Started) return;
    // The pose set again for its holder's pass, the volume from 0.
    PoseCutter pose(on, model);
    pose.Start(poses[k].Tip, poses[k].Axis);
    if (passOf[k] >= 0) {
      const MainPassSums& s = sums[static_cast<size_t>(passOf[k])];
      for (size_t c = 0; c < 3; ++c) {
        on.Grids[c].RemovedVolume = s.Volume[c];
        on.Grids[c].RemovedCount = s.Count[c];
        if (s.Volume[c] > 0) b.MainRemoved = true;
      }
      if (s.Stamped) run.CutFaceFlags = s.FaceFlags;
      pose.BookMainPass();
    }
    if (pose.CutsArbor()) b.HolderBooked = pose.BookArborMissingMaterial();
    removed[k] = run.PoseRemovedVolume;
    b.Removed = removed[k] > 0;
  };
  // The poses before the last with a pass on the threads: each pose's
  // booking reads only its own sums, and the run's flags follow from what
  // each did, in order. From that pose on, on the context itself, which they
  // leave as one thread does (a pose without a pass keeps the contexts'
  // sums of the pose before).
  size_t tail = poses.size() - 1;
  while (tail > 0 && passOf[tail] < 0) --tail;
  const size_t bookings = (tail + kPosesPerPreparation - 1) / kPosesPerPreparation;
  if (!RunOnCutThreads(cut, static_cast<int32_t>(bookings), [&](int32_t task, CutContext& local) {
        const size_t first = static_cast<size_t>(task) * kPosesPerPreparation;
        for (size_t k = first; k < std::min(tail, first + kPosesPerPreparation); ++k) book(local, k);
      }))
    for (size_t k = 0; k < tail; ++k) book(cut, k);
  RunState& run = cut.Records.Run();
  bool processCut = false;
  for (size_t k = 0; k < tail; ++k) {
    const PoseBooking& b = booked[k];
    // BookMainPass, then each holder step's BookPassVolume.
    if (b.MainRemoved) run.MoveCutFlag = 1;
    if (b.HolderBooked && b.Removed) run.MoveCutFlag = 1;
    if (b.MainRemoved || (b.HolderBooked && (b.Removed || run.MoveCutFlag == 1)))
      processCut = true;
  }
  if (processCut) run.MarkProcessCut();
  for (size_t k = tail; k < poses.size(); ++k) book(cut, k);
  run.PoseRemovedVolume = removed.back();
  return true;
}

}  // namespace

void CutToolPosesIntoModel(CutContext& cut, DexelModel& model, std::span<const PoseToCut> poses,
                           std::span<double> removed) {
  if (poses.size() >= 2 && MayCut(cut, model) && PosesCutTogether(cut, model) &&
      CutPosesTogether(cut, model, poses, removed))
    return;
  // One pose after another.
  RunState& run = cut.Records.Run();
  for (size_t k = 0; k < poses.size(); ++k) {
    run.CutFaceFlags = poses[k].FaceFlags;
    run.CutFaceAttributes = poses[k].FaceAttributes;
    run.PoseRemovedVolume = 0.0;
    CutToolPoseIntoModel(cut, model, poses[k].Tip, poses[k].Axis);
    removed[k] = run.PoseRemovedVolume;
  }
}

}  // namespace vestan
