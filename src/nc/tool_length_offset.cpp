/*
 * Books a tool's length offset into an H entry of the offset memory and derives the tool-length
 * vector of a tilted tool. StoreToolLengthOffset turns the current tool's base-point height into a
 * single-precision geometry and sets the previous tool length. ApplyToolLengthOffset calls it for
 * a pass, then may adjust and rebook the same entry by the controller's programmed tool point.
 * ComputeToolLengthVector reads that previous length, so a length must be stored before the vector
 * is computed. The context builders gather dialect flags, rotary sines and cosines and the tool's
 * reach, from a pass or from definitions alone.
 */
#include "nc/tool_length_offset.h"

#include <cmath>

#include "foundation/single_precision.h"
#include "machine/rotary_axes.h"

namespace vestan {

namespace {

// The booking into its H entry; a number the controller file or a person
// gave keeps its values.
void BookHEntry(const LengthOffsetBooking& booking, OffsetMemory& memory) {
  const int32_t n = booking.HNumber;
  // H number 0 and numbers from kOffsetNumbers on book nothing, so tool 0 leaves the memory as it
  // was.
  if (n < 1 || n >= kOffsetNumbers) return;
  const size_t i = static_cast<size_t>(n);
  // HGiven may be shorter than the entries; an index past its end counts as not given and is
  // overwritten.
  if (i < memory.HGiven.size() && memory.HGiven[i] != 0) return;
  memory.HGeometry[i] = booking.Geometry;
  memory.HWear[i] = booking.Wear;
}

}  // namespace

LengthOffsetBooking StoreToolLengthOffset(int32_t tool, const CurrentTool& current,
                                          double profileHeight, int32_t mode,
                                          double toolHolderOffset, OffsetMemory& memory,
                                          LengthCompensationState& state, LengthBooking into) {
  LengthOffsetBooking booking;
  booking.HNumber = tool;
  // Rounding to single precision makes the geometry equal the float the H entry holds; wear stays
  // zero here.
  booking.Geometry = RoundToSingle(ToolBasePointHeight(mode, current.Tool, current.Shank,
                                                       {current.FullRadiusHeight, profileHeight}));
  // With kLengthOnly the memory keeps its values, but the length in force below still changes.
  if (into == LengthBooking::kIntoMemory) BookHEntry(booking, memory);
  state.PreviousToolLength = static_cast<double>(booking.Geometry) + booking.Wear;
  if (mode == kBaseArborTop) state.PreviousToolLength += toolHolderOffset;
  return booking;
}

void ComputeToolLengthVector(double angle, const ToolLengthVectorContext& context,
                             LengthCompensationState& state) {
  constexpr int32_t kHeadTiltCode = 353;
  const double length = state.PreviousToolLength;
  // For an OSP rotary head after G353 the vector follows the head's reach. With Reach 200,
  // ReachReference 150 and no whole reach, r = 50; B at 90° and A at 0° give (50, 0, -50).
  if (context.Osp != 0 && context.RotaryHead != 0 && context.LastGCode == kHeadTiltCode) {
    const bool wholeReach = context.LengthMode == kBaseArborTop;
    const double r = wholeReach ? context.Reach : context.Reach - context.ReachReference;
    state.ToolLengthVector = {r * context.SinB * context.CosA, r * context.SinB * context.SinA,
                              (context.CosB - 1.0) * r + (wholeReach ? length : 0.0)};
    return;
  }
  // Outside lathe mode and without an override, MAZAK keeps the length on Z whatever the angle.
  if (context.Mazak != 0 && context.LatheMode == 0 && context.ToolAxisOverride == 0) {
    state.ToolLengthVector = {0.0, 0.0, length};
    return;
  }
  // Length 100 tilted by 90° gives about (100, 0, 0).
  const double a = angle * kRadiansPerDegree;
  state.ToolLengthVector = {length * std::sin(a), 0.0, length * std::cos(a)};
}

int32_t ApplyToolLengthOffset(NcModalState& modal, NcPassRecords& records) {
  const int32_t tool = modal.Tools.CurrentToolNumber;
  const int32_t mode = records.Defs.Settings.ToolBasePoint;
  const double holderOffset = records.Defs.Kinematics.ToolHolderOffset;
  const CurrentTool& current = records.Tool;
  OffsetMemory& memory = records.Memory().Offsets;
  modal.LengthOffsetNumber = tool;
  LengthOffsetBooking booking = StoreToolLengthOffset(tool, current, records.Profile.ProfileHeight,
                                                      mode, holderOffset, memory, modal.Length);
  // The booking already stored is adjusted here and booked again into the same H entry.
  if (mode >= kBaseLengthTop) {
    // The programmed tool point names its base point by the rule's first
    // three modes.
    const int32_t point = records.Defs.Controller.AutoLengthPosition;
    if (point == kBaseBottom) {
      // For BOTTOM, the program's length wear replaces the zero wear.
      booking.Wear = modal.ProgramLengthWear;
    } else if (point >= kBaseBallCentre && point <= kBaseCornerHeight) {
      // Subtracting the programmed point's height makes the booked geometry measure from that
      // point rather than from the base point.
      booking.Geometry = RoundToSingle(
          static_cast<double>(booking.Geometry) -
          ToolBasePointHeight(point, current.Tool, current.Shank, {current.FullRadiusHeight, 0.0}));
    }
    BookHEntry(booking, memory);
  }
  // Unlike the sum in StoreToolLengthOffset, this sum is rounded to single precision before the
  // holder offset is added.
  double length = RoundToSingle(static_cast<double>(booking.Geometry) + booking.Wear);
  if (mode == kBaseArborTop) length += holderOffset;
  modal.Length.PreviousToolLength = length;
  modal.ToolLengthCopy = length;
  return mode;
}

ToolLengthVectorContext MakeToolLengthVectorContext(const NcContext& context,
                                                    const NcPassRecords& records) {
  return MakeToolLengthVectorContext(context, records.Defs, records.Tool);
}

ToolLengthVectorContext MakeToolLengthVectorContext(const NcContext& context,
                                                    const Definitions& defs,
                                                    const CurrentTool& tool) {
  const ControllerDefinition& controller = defs.Controller;
  const NcModalState& modal = context.Modal;
  ToolLengthVectorContext vector;
  vector.Osp = controller.isOsp;
  vector.RotaryHead = defs.Kinematics.RotaryType == kRotaryHead ? 1 : 0;
  vector.LastGCode = modal.LastGCode;
  vector.Mazak = controller.isMazak;
  vector.LatheMode = modal.LatheMode;
  vector.ToolAxisOverride = modal.ToolAxisOverride;
  const std::array<int32_t, 2> signs = RotarySigns(controller);
  // End positions 3 and 4 are the A and B axes, each signed by the controller's rotary direction.
  GetAxisSinCos(context.Move.End[3], signs[0], vector.SinA, vector.CosA);
  GetAxisSinCos(context.Move.End[4], signs[1], vector.SinB, vector.CosB);
  vector.Reach = tool.Reach;
  vector.ReachReference = tool.ReachReference;
  vector.LengthMode = defs.Settings.ToolBasePoint;
  return vector;
}

void ComputeToolLengthVector(double angle, NcContext& context, const NcPassRecords& records) {
  ComputeToolLengthVector(angle, MakeToolLengthVectorContext(context, records),
                          context.Modal.Length);
}

void ComputeToolLengthVector(double angle, NcContext& context, const Definitions& defs,
                             const CurrentTool& tool) {
  ComputeToolLengthVector(angle, MakeToolLengthVectorContext(context, defs, tool),
                          context.Modal.Length);
}

}  // namespace vestan
