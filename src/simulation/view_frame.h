// The frames of the view and the panes (nc/frame_records.h), made here from
// the run's records: the run publishes one at each redraw handshake (and
// where it paints its panes), and the main thread draws the view, the panes
// and the title only from the latest, so that nothing it paints reads what
// the run thread writes. With no run, a frame is made from the session on
// the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "definitions/display_list_table.h"
#include "definitions/imported_tool_mesh.h"
#include "model/current_tool.h"
#include "model/tool_profile.h"
#include "nc/block_display.h"
#include "nc/frame_records.h"

namespace vestan {

struct Session;
struct NcContext;
struct RunState;
struct RunControl;
struct ControllerMemory;
struct WorkDocument;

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

// The modal states of the NC state as they stand (read by the thread that
// holds the run's records), with the selected work offset and whether a
// line is held at a stop.
FrameModalStates ModalStatesOf(const NcContext& nc, const ControllerMemory& memory,
                               const RunControl& control);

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
