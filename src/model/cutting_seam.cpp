/*
 * Routes the run's cuts through the cutting kernel, using either the run's own cut context or a
 * second context built at the first MountTool for a tool set up beside the current one. MountTool
 * switches later cuts to that mounted context until UnmountTool or StartAfresh. CutIn picks the
 * context in use and writes the mode into the run state that Outputs reads back. Batched cutting
 * is offered only for the current tool, and EndRun frees the pass room of both contexts.
 */
#include "model/cutting_seam.h"

#include <algorithm>

#include "model/pose_bands.h"
#include "model/tool_pose_cutting.h"

namespace vestan {

KernelCutting::~KernelCutting() = default;

const ToolSetUp& KernelCutting::MountTool(int32_t tool, double pitch) {
  if (!mounted_) {
    mounted_ = std::make_unique<ToolSetUp>();
    // The mounted tool's cuts write the run's own record.
    CutRecords& run = cut_.Records;
    mountedCut_ = std::make_unique<CutContext>(
        CutRecords{mounted_->Tool, mountedLengths_, run.Checks, run.Run(), run.Document});
    // Thread settings are copied only at the first mount, so later changes to cut_'s settings
    // never reach the mounted context.
    mountedCut_->Threads = cut_.Threads;
    mountedCut_->ParallelMinColumns = cut_.ParallelMinColumns;
    mountedCut_->PlainColumnScan = cut_.PlainColumnScan;
  }
  // Fields a kind does not set would keep the last mounted tool's values,
  // as the current tool keeps an earlier tool's.
  DeriveToolSetUp(tool, pitch, tools_, mounted_->Tool, mounted_->Profile, mounted_->Lengths);
  useMounted_ = true;
  return *mounted_;
}

void KernelCutting::UnmountTool() { useMounted_ = false; }

void KernelCutting::StartAfresh() {
  useMounted_ = false;
  if (!mounted_) return;
  // In place: the mounted cut's records refer to both.
  *mounted_ = ToolSetUp{};
  mountedLengths_ = ToolLengthChecks{};
}

CutContext& KernelCutting::CutIn(const CutMode& mode) {
  // Both contexts write the same run state, so the mode lands where Outputs reads, whichever tool
  // is in use.
  CutContext& cut = useMounted_ ? *mountedCut_ : cut_;
  RunState& run = cut.Records.Run();
  run.MotionMode = mode.MotionMode;
  run.CuttingEnabled = mode.CuttingEnabled;
  run.CycleFeedFlag = mode.CycleMotion;
  return cut;
}

void KernelCutting::CutPose(const Vec3& tip, const Vec3& axis, const CutMode& mode) {
  CutToolPoseIntoModel(CutIn(mode), document_.Workpiece(), tip, axis);
}

bool KernelCutting::CutsPosesTogether(const CutMode& mode) {
  // A mounted tool always cuts one pose at a time, as does a move with cutting switched off.
  return !useMounted_ && mode.CuttingEnabled != 0 && PosesCutTogether(cut_, document_.Workpiece());
}

void KernelCutting::CutPoses(std::span<const PoseToCut> poses, const CutMode& mode,
                             std::span<double> removed) {
  CutToolPosesIntoModel(CutIn(mode), document_.Workpiece(), poses, removed);
}

bool KernelCutting::CutsPoseAlone(const Vec3& tip, const Vec3& axis) {
  CutContext& cut = useMounted_ ? *mountedCut_ : cut_;
  return !PoseHolderMissesMaterial(cut, document_.Workpiece(), tip, axis);
}

size_t KernelCutting::PosesTogetherAtMost() const {
  // Sized by the current tool even while another is mounted, since CutsPosesTogether refuses
  // batches for a mounted tool.
  const CurrentTool& tool = cut_.Records.Tool;
  const double pitch = document_.Workpiece().Pitch;
  const double reach = std::max({tool.CuttingRadius, tool.EnvelopeRadius, tool.NeckRadius});
  // A pitch of zero or less gives 0 cells and so the full count. Example: reach 1.2 at pitch 0.1
  // gives 12 cells, a share of 64/144, and 1820 poses. At 32 cells the product 256 is raised to
  // the floor of 1024.
  const double cells = pitch > 0 ? reach / pitch : 0.0;
  constexpr double kCells = 8;
  if (!(cells > kCells)) return kPosesTogetherAtMost;
  const double share = kCells * kCells / (cells * cells);
  return std::max(kPosesTogetherAtMost / 4,
                  static_cast<size_t>(static_cast<double>(kPosesTogetherAtMost) * share));
}

void KernelCutting::EndRun() {
  ReleasePassRoom(cut_);
  // The mounted context exists only after a first mount.
  if (mountedCut_) ReleasePassRoom(*mountedCut_);
}

CutOutputs KernelCutting::Outputs() const {
  const RunState& run = cut_.Records.Run();
  return {run.PoseRemovedVolume, run.MoveCutFlag,        run.Hits.BodyHitFlag,
          run.Hits.ArborHitFlag, run.Hits.HeightHitFlag, run.Hits.ChipWidthHitFlag};
}

}  // namespace vestan
