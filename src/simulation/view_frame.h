// What the view and the panes show at one moment, as an immutable copy: the
// run publishes one at each redraw handshake (and where it paints its
// panes), and the main thread draws the view, the panes and the title only
// from the latest, so that nothing it paints reads what the run thread
// writes. With no run, a frame is made from the session on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "definitions/display_list_table.h"
#include "definitions/imported_tool_mesh.h"
#include "definitions/offset_memory.h"
#include "machine/position_conversion.h"
#include "model/current_tool.h"
#include "model/interference_hits.h"
#include "model/position_state.h"
#include "model/tool_profile.h"
#include "simulation/run_loop_state.h"

namespace vestan {

struct Session;
struct NcContext;
struct RunState;
struct RunControl;
struct ControllerMemory;
struct WorkDocument;

// The tool as it was set up, for drawing: taken once per tool set-up.
struct ToolDrawing {
  CurrentTool Tool;
  ToolProfile Profile;
  ImportedToolMesh Mesh;
  // The serials of the lists drawn from it (the tool's, the slides' and the
  // heads') when it was taken: a list built from it counts as built up to
  // them, so that a change made after it still shows.
  std::array<uint64_t, kFixedListCount> Serials{};
};

// The lists a tool drawing is drawn into.
inline constexpr std::array<int, 10> kToolDrawingLists = {
    kListTool,        kListHeadCarrier, kListHeadSlideX,  kListHeadSlideY, kListHeadSlideZ,
    kListHeadSlideXY, kListHeadSlideYZ, kListHeadSlideZX, kListHead1,      kListHead2};

// The modal states the status bar shows.
struct FrameModalStates {
  int32_t SelectedWorkOffset = 0;
  int32_t ToolAxisMode = 0;
  int32_t OrientationConvention = 0;
  int32_t TiltedPlaneActive = 0;
  int32_t OspPlaneRotation = 0;
  int32_t CoordinateRotation = 0;
  int32_t Polar = 0;
  int32_t Cylindrical = 0;
  // The cylinder's circumferential axis (0-2) and its length per degree.
  int32_t CylinderSourceAxis = 0;
  double CylinderDivisor = 0.0;
  int32_t PlaneCode = 17;
  int32_t HeldAtStop = 0;
  // The interpreter's two lathe-spindle flags (the turning set-up).
  std::array<int32_t, 2> LatheModes{};
};

// The tool offsets in force: the D and H numbers and their memories'
// geometry plus wear (0 for a number outside the tables).
struct FrameToolOffsets {
  int32_t DNumber = 0;
  double DValue = 0.0;
  int32_t HNumber = 0;
  double HValue = 0.0;
};

struct ViewFrame {
  // The frame's number in its run (0: made with no run).
  uint64_t Serial = 0;
  MachinePositionState Position;
  int32_t ToolNumber = 0;
  // Non-zero while the spindle holds a tool; the run keeps no state of an
  // empty spindle apart from its tool, so frames hold 1.
  int32_t ToolInSpindle = 1;
  // Turn of the tool about its axis, degrees.
  double ToolSpinAngle = 0.0;
  // Never empty in a frame made by MakeViewFrame.
  std::shared_ptr<const ToolDrawing> Tool;
  // The step: its status (kStepRapid...), the interpreter's alarm code, the
  // hits of its checks, the move's feed.
  int32_t StepStatus = 0;
  int32_t AlarmCode = 0;
  InterferenceHits Hits;
  double Feed = 0.0;
  // The step's index in its move (0 at a jump).
  int32_t StepIndex = 0;
  // The block shown and how far the reading has come; the line counter of
  // the level being read (a subprogram's own while one runs).
  BlockDisplay::Snapshot Block;
  int32_t CurrentLine = 0;
  FrameModalStates Modal;
  FrameToolOffsets Offsets;
  // The tilted working plane (drawn while Modal.TiltedPlaneActive) and the
  // work offset its points are given in.
  TiltedPlaneFrame PlaneFrame;
  WorkOffsetValues ActiveWorkOffset{};
  // The first work offset entry (the external offset), and the serial of
  // the coordinate axes list when the frame was taken: axes drawn from a
  // frame count as built up to it, so that a later change still shows.
  WorkOffsetValues FirstWorkOffset{};
  uint64_t AxesSerial = 0;
  // In a handshake's frame: the workpiece's blocks (current slot) whose
  // change serial moved on since the run's previous handshake, which the
  // views bring up to date in it; empty in other frames.
  std::vector<int32_t> ChangedBlocks;
};

// The frames of the session: the latest one the run published, and what the
// thread that owns the records keeps to make the next (the tool drawing of
// the tool list's serial, the serials the last frame saw).
struct FrameMaker;
// The latest frame, handed from the run thread to the main thread.
class FramePublisher {
 public:
  // Any thread.
  void Publish(std::shared_ptr<const ViewFrame> frame) {
    std::lock_guard lock(mutex_);
    latest_ = std::move(frame);
    ++count_;
  }
  std::shared_ptr<const ViewFrame> Latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
  }
  // Frames published so far.
  uint64_t Count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    latest_.reset();
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ViewFrame> latest_;
  uint64_t count_ = 0;
};

struct FrameMaker {
  std::shared_ptr<const ToolDrawing> Tool;
  // The workpiece layout, slot and block serials of the last handshake.
  uint64_t Layout = 0;
  int32_t Slot = -1;
  std::vector<uint64_t> Serials;
  uint64_t NextSerial = 1;
};

struct RunFrames {
  FramePublisher Published;
  FrameMaker Maker;
};

// The modal states of the session's NC state as they stand (the thread that
// owns the records).
FrameModalStates ModalStatesOf(const Session& session);

// A frame of the session as it stands, made by the thread that owns its
// records (the run thread during a run, else the main thread); serial 0.
// The tool drawing is taken again only after a tool set-up.
std::shared_ptr<const ViewFrame> MakeViewFrame(Session& session);

// What the run's frames are made of and where they go. Publish is the run
// thread's, at its redraw handshake (handshake) and where it shows the step
// (stepIndex; 0 at a jump): a frame made, numbered and published.
struct RunFramePublisher {
  RunFrames& Frames;
  const DisplayListTable& Display;
  const CurrentTool& Tool;
  const ToolProfile& Profile;
  const ImportedToolMesh& ToolMesh;
  const NcContext& Nc;
  const RunState& Run;
  const RunControl& Control;
  const BlockDisplay& Block;
  const ControllerMemory& Memory;
  const WorkDocument& Work;

  void Publish(int32_t stepIndex = 0, bool handshake = false) const;
};

RunFramePublisher FramePublisherOf(Session& session);

}  // namespace vestan
