// The records a run works on: the workpiece, the current tool with its
// profile, mesh and length checks, the run state, the NC context, the tool
// changer, the blocks shown, the kept positions and the per-pass part. The
// session holds them in one RunRecords; the run thread holds them while it
// works and lends them to the main thread at its handshakes
// (RecordOwnership). Every access goes through an accessor, which in builds
// with thread checks ends the program when the calling thread does not hold
// them; elsewhere the accessors are plain inline references.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/imported_tool_mesh.h"
#include "machine/multi_tool_pass.h"
#include "machine/position_conversion.h"
#include "machine/structure_interference.h"
#include "model/current_tool.h"
#include "model/cut_grid_context.h"
#include "model/cutting_seam.h"
#include "model/position_state.h"
#include "model/run_state.h"
#include "model/tool_pose_cutting.h"
#include "model/tool_profile.h"
#include "model/work_document.h"
#include "nc/block_display.h"
#include "nc/nc_context.h"
#include "nc/nc_pass.h"
#include "nc/run_control.h"
#include "simulation/interference_messages.h"
#include "simulation/move_step_records.h"
#include "simulation/run_reports.h"
#include "simulation/step_state.h"

namespace vestan {

struct Session;

// A step whose pose is cut together with others (move_steps.cpp): where it
// stood and what it does with its removal once the poses are cut.
struct GatheredStep {
  int64_t Step = 0;  // of Count
  int64_t Count = 0;
  // Where the step stood (in GatheredSteps::Positions), kept only for a
  // step whose cutting-load limit is checked, which reads it: -1 none. A
  // copy per step would cost more than the step's own work.
  int32_t Position = -1;
  PoseToCut Pose;
  bool Rapid = false;
  bool CycleRapid = false;
  // The step's cutting-load limit is checked: only the steps of the move
  // being run, which then cuts them before it ends.
  bool CheckLoad = false;
  double StepLength = 0.0;
};

// The steps gathered, all cut in Mode. While MayWait (set by the run loop,
// which cuts them before anything between moves that reads or shows the
// workpiece), the steps of a move whose end does nothing with its removal
// wait for the next moves' steps.
struct GatheredSteps {
  std::vector<GatheredStep> Steps;
  std::vector<MachinePositionState> Positions;
  CutMode Mode;
  bool MayWait = false;
};

// What lives for one pass of a run and nothing longer: the NC pass over the
// session's NC state (its reader over the program the session holds in
// memory, the interpreter's hooks, the motion driver's queues), the cut
// context, the reports and the multi-tool records. StartRunPass makes it
// anew.
struct RunPass {
  explicit RunPass(Session& session);
  RunPass(const RunPass&) = delete;
  RunPass& operator=(const RunPass&) = delete;

  NcPass Nc;
  CutContext Cut;
  // The run's cuts go through Cutter: the kernel over Cut, unless a caller
  // puts another seam in its place for the pass (a stand-in that only
  // counts the poses shows what the steps cost besides the kernel).
  KernelCutting Kernel;
  CuttingSeam* Cutter = &Kernel;
  RunReports Reports;
  // What the report writers read; the motion driver's radius-offset alarm
  // writes through it.
  RunReportLinks ReportLinks;
  RunMessageFacts Facts;
  MultiToolPassState MultiTool;
  // The per-step work's state from move to move.
  MoveStepState Steps;
  GatheredSteps Gathered;
  // What the per-step work takes (move_steps.h): made with the pass.
  MoveStepRecords Step;
};

// A handle to one run record, or a part of one, that a port holds in place
// of a reference: every access checks, in builds with thread checks, that
// the calling thread may use the run's records now (the main thread only
// while the run lends them); elsewhere it is a plain reference. Making a
// handle, or one to a part, reads nothing.
template <class T>
class RunRecord {
 public:
  RunRecord(T& record, const RecordOwnership& ownership, const char* what)
      : record_(&record)
#if VESTAN_THREAD_CHECKS
        ,
        ownership_(&ownership),
        what_(what)
#endif
  {
    (void)ownership;
    (void)what;
  }
  // A handle to a record read only.
  template <class U>
  requires std::is_same_v<const U, T> &&(!std::is_same_v<U, T>)
      RunRecord(const RunRecord<U>& other)  // NOLINT: read-only from writable
      : record_(other.record_)
#if VESTAN_THREAD_CHECKS
        ,
        ownership_(other.ownership_),
        what_(other.what_)
#endif
  {
  }

  T& operator*() const { return Checked(); }
  T* operator->() const { return &Checked(); }

  // A handle to a member of the record, checked as the record is.
  template <class M, class R = std::remove_const_t<T>>
  auto Part(M R::*member) const {
    using Member = std::conditional_t<std::is_const_v<T>, const M, M>;
    RunRecord<Member> part(*this, 0);
    part.record_ = &(record_->*member);
    return part;
  }

 private:
  template <class U>
  friend class RunRecord;
  // The same checks, over another record.
  template <class U>
  explicit RunRecord(const RunRecord<U>& other, int)
      : record_(nullptr)
#if VESTAN_THREAD_CHECKS
        ,
        ownership_(other.ownership_),
        what_(other.what_)
#endif
  {
    (void)other;
  }

  T& Checked() const {
#if VESTAN_THREAD_CHECKS
    ownership_->Check(what_);
#endif
    return *record_;
  }

  T* record_;
#if VESTAN_THREAD_CHECKS
  const RecordOwnership* ownership_;
  const char* what_;
#endif
};

class RunRecords {
 public:
  // ownership says which thread holds the records; it outlives them.
  explicit RunRecords(const RecordOwnership& ownership) : ownership_(ownership) {}
  RunRecords(const RunRecords&) = delete;
  RunRecords& operator=(const RunRecords&) = delete;

  WorkDocument& Work() { return Checked(work_, "the workpiece"); }
  const WorkDocument& Work() const { return Checked(work_, "the workpiece"); }

  // The current tool: its records and shape, its profile, the mesh of an
  // imported STL tool, and the length checks the cuts raise.
  CurrentTool& Tool() { return Checked(tool_, "the current tool"); }
  const CurrentTool& Tool() const { return Checked(tool_, "the current tool"); }
  ToolProfile& Profile() { return Checked(profile_, "the tool's profile"); }
  const ToolProfile& Profile() const { return Checked(profile_, "the tool's profile"); }
  ImportedToolMesh& ToolMesh() { return Checked(toolMesh_, "the tool's mesh"); }
  const ImportedToolMesh& ToolMesh() const { return Checked(toolMesh_, "the tool's mesh"); }
  ToolLengthChecks& Lengths() { return Checked(lengths_, "the tool's length checks"); }
  const ToolLengthChecks& Lengths() const { return Checked(lengths_, "the tool's length checks"); }

  // The run's NC state. It lives as long as the session: the tool in the
  // spindle, where the machine stands and the length compensation stay
  // between runs; StartRunPass puts the rest into its start state.
  RunState& Run() { return Checked(run_, "the run state"); }
  const RunState& Run() const { return Checked(run_, "the run state"); }
  NcContext& Nc() { return Checked(nc_, "the NC state"); }
  const NcContext& Nc() const { return Checked(nc_, "the NC state"); }
  ToolChangerState& Changer() { return Checked(changer_, "the tool changer"); }
  const ToolChangerState& Changer() const { return Checked(changer_, "the tool changer"); }

  // A kept machine position, and where the machine stood when the last run
  // ended, before it was put back at the run's start (none, block -1,
  // before the first run).
  SavedPositionState& SavedPosition() { return Checked(saved_, "a kept position"); }
  const SavedPositionState& SavedPosition() const { return Checked(saved_, "a kept position"); }
  SavedPositionState& RunEndPosition() { return Checked(runEnd_, "the run's end position"); }
  const SavedPositionState& RunEndPosition() const {
    return Checked(runEnd_, "the run's end position");
  }

  // In builds with thread checks, ends the program when the calling thread
  // may not use the records now; what names the step that would.
  void Check(const char* what) const { ownership_.Check(what); }

  // The per-pass part; none before the first pass.
  std::unique_ptr<RunPass>& Pass() { return Checked(pass_, "the run's pass"); }
  const std::unique_ptr<RunPass>& Pass() const { return Checked(pass_, "the run's pass"); }

  // The handles the narrow ports hold (RunRecord): taking them reads
  // nothing; every read through them is checked as the accessors are.
  struct RecordHandles {
    RunRecord<WorkDocument> Work;
    RunRecord<NcContext> Nc;
    RunRecord<ToolChangerState> Changer;
    RunRecord<SavedPositionState> RunEndPosition;
    RunRecord<ToolLengthChecks> Lengths;
  };
  RecordHandles Handles() {
    return {{work_, ownership_, "the workpiece"},
            {nc_, ownership_, "the NC state"},
            {changer_, ownership_, "the tool changer"},
            {runEnd_, ownership_, "the run's end position"},
            {lengths_, ownership_, "the tool's length checks"}};
  }

  // The block the run shows, and the block it read last in every mode (the
  // shell's run timer shows it in cut-and-show-result mode, where the run
  // shows no block itself). The run writes them and the shell reads them
  // while it runs: each locks itself, so they are not checked.
  BlockDisplay& Block() { return block_; }
  const BlockDisplay& Block() const { return block_; }
  BlockDisplay& ReadBlock() { return readBlock_; }
  const BlockDisplay& ReadBlock() const { return readBlock_; }

 private:
  // T is const in the const accessors.
  template <class T>
  T& Checked(T& record, const char* what) const {
#if VESTAN_THREAD_CHECKS
    ownership_.Check(what);
#else
    (void)what;
#endif
    return record;
  }

  const RecordOwnership& ownership_;
  WorkDocument work_;
  CurrentTool tool_;
  ToolProfile profile_;
  ImportedToolMesh toolMesh_;
  ToolLengthChecks lengths_;
  RunState run_;
  NcContext nc_;
  ToolChangerState changer_;
  SavedPositionState saved_;
  SavedPositionState runEnd_;
  BlockDisplay block_;
  BlockDisplay readBlock_;
  // Last: made from the records above, it goes first.
  std::unique_ptr<RunPass> pass_;
};

// The bundles of the lower folders made of the run's records.

// The records a pose cut reads and writes: the current tool (and its mesh)
// into the workpiece, with the run's cutting state.
CutRecords CutRecordsOf(RunRecords& records, const InterferenceCheckSettings& checks);

// SetCurrentTool's records: the current tool, its profile, where the
// machine stands and the run's length compensation, with the tool table
// given and the display flags the change raises.
ToolChangeRecords ToolChangeOf(RunRecords& records, ToolTable& tools, const Definitions& defs,
                               DisplayListTable& display);

// The structure checks at the machine position, raising the run's hits.
StructureCheckContext StructureChecksOf(RunRecords& records, const MachinePartMeshes& meshes,
                                        const Definitions& defs);

// The workpiece's placement, as the position conversions read it.
WorkpiecePlacement WorkPlacementOf(const RunRecords& records);

}  // namespace vestan
