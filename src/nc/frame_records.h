// What the view and the panes show at one moment, as an immutable copy:
// where the machine stands, the tool as it was set up, the step, the block
// and the modal states. The run fills one at each redraw handshake; the
// views, the panes and the title read only that copy, never the run's own
// records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "definitions/display_list_table.h"
#include "definitions/imported_tool_mesh.h"
#include "definitions/offset_memory.h"
#include "machine/position_conversion.h"
#include "model/current_tool.h"
#include "model/interference_hits.h"
#include "model/position_state.h"
#include "model/tool_profile.h"
#include "nc/block_display.h"

namespace vestan {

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
  // Whether a workpiece stands and a basic model is loaded: what the
  // window's dialogs read while the run holds the workpiece.
  int32_t WorkPresent = 0;
  int32_t BasicModelLoaded = 0;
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

}  // namespace vestan
