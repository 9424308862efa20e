// The narrow road from the simulation run to the cutting kernel: mount a
// tool beside the current one, cut one pose into the workpiece, read what
// the cut did. The kernel stands behind it in a run; tests put a recording
// fake in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/vector_math.h"
#include "model/current_tool.h"
#include "model/cut_grid_context.h"
#include "model/tool_pose_cutting.h"
#include "model/tool_profile.h"
#include "model/work_document.h"

namespace vestan {

// What the run reads back after a pose.
struct CutOutputs {
  double PoseRemovedVolume = 0.0;
  int32_t MoveCutFlag = 0;  // the current move removed material
  int32_t BodyHitFlag = 0;
  int32_t ArborHitFlag = 0;
  int32_t HeightHitFlag = 0;
  int32_t ChipWidthHitFlag = 0;

  friend bool operator==(const CutOutputs&, const CutOutputs&) = default;
};

// A tool set up beside the current one (DeriveToolSetUp): its records and
// shape, its profile, and in Lengths its length value and reference length.
struct ToolSetUp {
  CurrentTool Tool;
  ToolProfile Profile;
  MachinePositionState Lengths;
};

// The most poses the run hands CutPoses at once: enough to keep every
// thread busy, and that each batch's hand-over to the threads, its plan and
// its bands' last tasks cost little beside its cut.
inline constexpr size_t kPosesTogetherAtMost = 4096;

class CuttingSeam {
 public:
  virtual ~CuttingSeam() = default;
  // The following cuts use tool, set up on a copy of its own (pitch: the
  // work model's); the current tool, the length in force and the tool table
  // stay as they are. Returns the set-up, valid until the next mount.
  virtual const ToolSetUp& MountTool(int32_t tool, double pitch) = 0;
  // The following cuts use the current tool again.
  virtual void UnmountTool() = 0;
  // Cuts the tool in use with its tip at tip and its axis along axis (work
  // coordinates) into the workpiece, as mode says (a rapid, a feed, with the
  // NC cutting switch, a cycle motion).
  virtual void CutPose(const Vec3& tip, const Vec3& axis, const CutMode& mode) = 0;
  virtual CutOutputs Outputs() const = 0;
  // Whether CutPoses cuts the poses of a move in mode together (faster than
  // one at a time); the run then hands it a move's poses at once. A seam
  // that cannot keeps to CutPose.
  virtual bool CutsPosesTogether(const CutMode&) { return false; }
  // CutPose for each pose in order, each with its own face flags and
  // attributes; removed[k] is pose k's removed volume. Afterwards the
  // outputs are the last pose's.
  virtual void CutPoses(std::span<const PoseToCut> poses, const CutMode& mode,
                        std::span<double> removed) {
    for (size_t k = 0; k < poses.size(); ++k) {
      CutPose(poses[k].Tip, poses[k].Axis, mode);
      removed[k] = Outputs().PoseRemovedVolume;
    }
  }
  // Whether the pose, among poses cut together, must be cut on its own: a
  // pass of it that can raise a hit (the holder's) may meet the material.
  virtual bool CutsPoseAlone(const Vec3&, const Vec3&) { return false; }
  // How many poses of the tool in use the run gathers at most for one
  // CutPoses: an abort, an image asked for or a window's frame waits for
  // the whole call.
  virtual size_t PosesTogetherAtMost() const { return kPosesTogetherAtMost; }
  // Before each step of the layout tools' pass: the seam goes on as a new
  // one would (the current tool cutting, the next mount set up afresh). A
  // seam that keeps nothing from step to step has nothing to do.
  virtual void StartAfresh() {}
  // After the run's last cut: what the seam keeps only to cut the next
  // poses faster may go.
  virtual void EndRun() {}
};

// The seam over the kernel: CutToolPoseIntoModel on the document's
// workpiece, with cut's tool or a mounted one; the outputs are the run state
// the cut context writes. A mounted tool has length checks of its own (the
// current tool's report does not see them) and, being no current tool, no
// imported mesh: an imported mesh tool mounted beside the current one cuts
// nothing.
class KernelCutting final : public CuttingSeam {
 public:
  KernelCutting(const ToolSetUpSources& tools, CutContext& cut, WorkDocument& document)
      : tools_(tools), cut_(cut), document_(document) {}
  ~KernelCutting() override;

  const ToolSetUp& MountTool(int32_t tool, double pitch) override;
  void UnmountTool() override;
  void CutPose(const Vec3& tip, const Vec3& axis, const CutMode& mode) override;
  CutOutputs Outputs() const override;
  bool CutsPosesTogether(const CutMode& mode) override;
  void CutPoses(std::span<const PoseToCut> poses, const CutMode& mode,
                std::span<double> removed) override;
  bool CutsPoseAlone(const Vec3& tip, const Vec3& axis) override;
  // Fewer for a tool whose poses each cut many lines (their count grows
  // with the square of its reach in the model's cells): beyond a reach of 8
  // cells, as many as cut about the lines of the most poses of that reach,
  // but never fewer than a quarter of them.
  size_t PosesTogetherAtMost() const override;
  // The next mount starts from what a new seam's would (a default set-up,
  // fresh length checks); the mounted tool's cut context, its worker
  // threads included, is kept.
  void StartAfresh() override;
  void EndRun() override;

 private:
  // The cut context of the tool in use, told how its poses are cut.
  CutContext& CutIn(const CutMode& mode);

  ToolSetUpSources tools_;
  CutContext& cut_;
  WorkDocument& document_;
  // Made at the first mount.
  std::unique_ptr<ToolSetUp> mounted_;
  ToolLengthChecks mountedLengths_;
  std::unique_ptr<CutContext> mountedCut_;
  bool useMounted_ = false;
};

}  // namespace vestan
