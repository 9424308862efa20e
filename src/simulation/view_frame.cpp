/*
 * Builds the frames the view draws from the run's records. NewFrame copies position, tool, modal
 * and offset state into a fresh ViewFrame. RunFramePublisher::Publish numbers that frame and, at a
 * redraw handshake, adds the workpiece blocks changed since the previous handshake before handing
 * it to the shared publisher. FrameMaker carries what persists between frames: the cached tool
 * drawing, the last block serials and the next serial number.
 */
#include "simulation/view_frame.h"

#include "definitions/display_list_table.h"
#include "simulation/session.h"

namespace vestan {

namespace {

// The cached drawing is reused while each list in kToolDrawingLists still has the serial it was
// copied at. Otherwise a new one replaces it, and frames already published keep the old one
// through their shared pointers.
std::shared_ptr<const ToolDrawing> ToolDrawingOf(const RunFramePublisher& s) {
  FrameMaker& maker = s.Frames.Maker;
  bool current = maker.Tool != nullptr;
  for (const int list : kToolDrawingLists)
    current = current && maker.Tool->Serials[static_cast<size_t>(list)] == s.Display.Serial(list);
  if (!current) {
    auto tool = std::make_shared<ToolDrawing>();
    // The serials first: a change made while the copy is taken shows later.
    for (const int list : kToolDrawingLists)
      tool->Serials[static_cast<size_t>(list)] = s.Display.Serial(list);
    tool->Tool = s.Tool;
    tool->Profile = s.Profile;
    tool->Mesh = s.ToolMesh;
    maker.Tool = std::move(tool);
  }
  return maker.Tool;
}

// The blocks of the workpiece's current slot whose serial moved on since the
// last frame; every block after a new layout or slot.
std::vector<int32_t> ChangedBlocksOf(const DexelModel& model, FrameMaker& maker) {
  std::vector<int32_t> changed;
  const std::span<const uint64_t> serials = model.CurrentBlockChanges();
  // A new layout, a new slot or a changed block count marks every block; otherwise, with 8 blocks
  // where only index 3's serial moved, the result is {3}.
  const bool fresh = maker.Layout != model.BlockLayout || maker.Slot != model.CurrentSlot ||
                     maker.Serials.size() != serials.size();
  for (size_t b = 0; b < serials.size(); ++b)
    if (fresh || maker.Serials[b] != serials[b]) changed.push_back(static_cast<int32_t>(b));
  maker.Layout = model.BlockLayout;
  maker.Slot = model.CurrentSlot;
  maker.Serials.assign(serials.begin(), serials.end());
  return changed;
}

FrameToolOffsets ToolOffsetsOf(const RunFramePublisher& s) {
  const OffsetMemory& memory = s.Memory.Offsets;
  const auto value = [](const std::vector<float>& geometry, const std::vector<float>& wear,
                        int32_t number) {
    // Geometry plus wear of the numbered entry. A number of 0 or less, or one past either table,
    // gives 0; D5 with geometry 4.0 and wear -0.02 gives 3.98.
    if (number <= 0 || static_cast<size_t>(number) >= geometry.size() ||
        static_cast<size_t>(number) >= wear.size())
      return 0.0;
    return static_cast<double>(geometry[static_cast<size_t>(number)]) +
           static_cast<double>(wear[static_cast<size_t>(number)]);
  };
  FrameToolOffsets f;
  f.DNumber = s.Nc.Modal.Interp.RadiusOffsetNumber;
  f.DValue = value(memory.DGeometry, memory.DWear, f.DNumber);
  f.HNumber = s.Nc.Modal.LengthOffsetNumber;
  f.HValue = value(memory.HGeometry, memory.HWear, f.HNumber);
  return f;
}

std::shared_ptr<ViewFrame> NewFrame(const RunFramePublisher& s) {
  // Serial and step index keep their defaults here; Publish sets them.
  auto frame = std::make_shared<ViewFrame>();
  frame->Position = s.Nc.Position;
  frame->ToolNumber = s.Nc.Modal.Tools.CurrentToolNumber;
  frame->ToolSpinAngle = s.Run.ToolSpinAngle;
  frame->WorkPresent = s.Work.WorkPresent;
  frame->BasicModelLoaded = s.Work.BasicModelLoaded;
  frame->Tool = ToolDrawingOf(s);
  frame->StepStatus = s.Control.StepStatus.load();
  frame->AlarmCode = s.Nc.Modal.AlarmCode;
  frame->Hits = s.Run.Hits;
  frame->Feed = s.Nc.Modal.Feed;
  frame->Block = s.Block.Read();
  frame->CurrentLine = CurrentLineNumber(s.Nc);
  frame->Modal = ModalStatesOf(s.Nc, s.Memory, s.Control);
  frame->Offsets = ToolOffsetsOf(s);
  // The serial first: a change made while the frame is taken shows later.
  frame->AxesSerial = s.Display.Serial(kListCoordinateAxes);
  frame->PlaneFrame = s.Nc.Modal.TiltedPlane.Frame;
  frame->ActiveWorkOffset = s.Memory.Offsets.ActiveWorkOffset;
  // With no work offsets stored, FirstWorkOffset keeps its default.
  if (!s.Memory.Offsets.WorkOffsets.empty())
    frame->FirstWorkOffset = s.Memory.Offsets.WorkOffsets[0];
  return frame;
}

}  // namespace

FrameModalStates ModalStatesOf(const NcContext& nc, const ControllerMemory& memory,
                                const RunControl& control) {
  const NcModalState& m = nc.Modal;
  FrameModalStates f;
  f.SelectedWorkOffset = memory.Offsets.SelectedWorkOffset;
  f.ToolAxisMode = m.ToolAxisMode;
  f.OrientationConvention = m.Interp.OrientationConvention;
  f.TiltedPlaneActive = m.TiltedPlane.Active;
  f.OspPlaneRotation = m.Interp.OspPlaneRotation;
  f.CoordinateRotation = m.Rotation.State == kRotationActive ? 1 : 0;
  f.Polar = m.Polar.On;
  f.Cylindrical = m.Cylindrical.On;
  f.CylinderSourceAxis = m.Cylindrical.SourceAxis;
  f.CylinderDivisor = m.Cylindrical.Divisor;
  f.PlaneCode = m.Plane.PlaneCode;
  f.HeldAtStop = control.LinePendingAtStop.load();
  f.LatheModes = m.Interp.LatheModes;
  return f;
}

RunFramePublisher FramePublisherOf(Session& s) {
  // Listed in RunFramePublisher's field order; each reference points into the session.
  return {
      s.Frames,        s.Display,       s.Records.Tool(), s.Records.Profile(), s.Records.ToolMesh(),
      s.Records.Nc(),  s.Records.Run(), s.Control,        s.Records.Block(),   s.Memory,
      s.Records.Work()};
}

std::shared_ptr<const ViewFrame> MakeViewFrame(Session& s) { return NewFrame(FramePublisherOf(s)); }

void RunFramePublisher::Publish(int32_t stepIndex, bool handshake) const {
  std::shared_ptr<ViewFrame> frame = NewFrame(*this);
  FrameMaker& maker = Frames.Maker;
  // Serials start at 1, so a published frame never carries MakeViewFrame's 0.
  frame->Serial = maker.NextSerial++;
  frame->StepIndex = stepIndex;
  const DexelModel& model = Work.Workpiece();
  // Blocks are compared only at a handshake with a present, allocated workpiece. Between
  // handshakes the stored serials stay as they were, so changes made meanwhile show up at the next
  // handshake.
  if (handshake && Work.WorkPresent != 0 && model.Allocated())
    frame->ChangedBlocks = ChangedBlocksOf(model, maker);
  Frames.Published.Publish(std::move(frame));
}

}  // namespace vestan
