#include "nc/nc_pass.h"

#include <utility>

#include "nc/nc_modal_operations.h"
#include "nc/plugin_path.h"
#include "nc/position_update.h"
#include "nc/tool_length_offset.h"

namespace vestan {

NcPass::NcPass(NcContext& context, LoadedNcProgram& program, NcPassRecords records)
    : Context(context),
      Reader(program),
      Hooks(MakeNcReaderHooks(Reader)),
      Records(std::move(records)) {
  Records.BlockHooks = &Hooks;
}

void NcPass::Reset() {
  ResetNcModalState(Context, Records);
  ResetMotionDriver(Driver);
  StartMoveRecord(Context);
}

int32_t NcPass::Open() {
  LoadNcProgramText(Context, Records, Reader);
  return OpenLoaded();
}

int32_t NcPass::OpenLoaded() {
  const int32_t opened = OpenNcProgram(Records, Reader);
  if (opened == kNcProgramFromPlugin && Reader.Plugin != nullptr)
    OpenPluginNcProgram(Context, Records, Reader);
  return opened;
}

void NcPass::Close() {
  Reader.MainStream = FileStream{};
  Reader.MainFromBytes = false;
  if (Records.ActiveReadPlugin >= 0 && Reader.Plugin != nullptr &&
      Reader.Plugin->Has(ReadPluginEntry::kClose))
    Reader.Plugin->Close();
}

namespace {

// A program that ended (M30, M02, END PGM, its last line, a read module's
// last record) has been read as a whole: the lines after its end count for
// its progress too, and a module's blocks it counted but never delivered.
void CountEndedProgram(const NcModalState& modal, const NcReader& reader) {
  if (modal.EndState == kEndHandled && modal.AlarmCode == kAlarmNone && reader.Progress != nullptr)
    CompleteProgress(*reader.Progress);
}

}  // namespace

NcNext NcPass::Next(bool obeyStops) {
  const NcNext next = Request(obeyStops);
  CountEndedProgram(Context.Modal, Reader);
  return next;
}

NcNext NcPass::Request(bool obeyStops) {
  NcModalState& modal = Context.Modal;
  const RunControl& control = Records.Control();
  // While the block's moves are queued, or no stop can apply, no line is
  // tested before the driver reads it.
  const bool nonStop = !obeyStops || Records.Defs.Controller.StopOption == 0 ||
                       MotionDriverHoldsMoves(Context, Driver) ||
                       modal.ReferenceReturnStage == kReferenceIntermediate;
  if (control.LinePendingAtStop.load() != 0 || (nonStop && control.StopRequest.load() == 0) ||
      modal.PendingEnds.Count != 0) {
    NextNcMove(Context, Records, Reader, Driver);
    return NcNext::kMove;
  }
  if (ReadNcLine(Context, Records, Reader) != 1) {
    // The end read while queued moves remain: the driver hands them out.
    if (modal.EndState == kEndReached && modal.AlarmCode == kAlarmNone) {
      NextNcMove(Context, Records, Reader, Driver);
      return NcNext::kMove;
    }
    return NcNext::kNoMove;
  }
  Records.Control().LinePendingAtStop.store(1);
  if (IsStopBlock(Context.Line.View(), Context, Records, Reader) == 0) {
    NextNcMove(Context, Records, Reader, Driver);
    return NcNext::kMove;
  }
  return NcNext::kStopBlock;
}

namespace {

bool LayoutTool(const ToolLayout& layout, int32_t tool) {
  return tool > 0 && tool < kLayoutEntries && layout.Placed[static_cast<size_t>(tool)] != 0;
}

}  // namespace

ToolChangeKind ChangeToolByAtcType(NcPass& pass, ToolChangerState& changer,
                                   const WorkpiecePlacement& placement,
                                   const ToolChangeCalls& calls) {
  NcModalState& modal = pass.Context.Modal;
  NcMoveRecord& move = pass.Context.Move;
  const int32_t pending = move.Events.PendingTool;
  if (pending < 0) return ToolChangeKind::kNone;
  const Definitions& defs = pass.Records.Defs;
  const ControllerDefinition& ctl = defs.Controller;
  const int32_t atc = IsHeidenhainDialect(ctl) ? kAtcDirect : defs.Machine.AtcType;
  if (changer.Preselected < 0) changer.Preselected = modal.Tools.CurrentToolNumber;
  const bool m6 = move.Events.ChangeCode != 0;
  // A layout tool that follows tool 0 or another layout tool starts shifted
  // by the difference of their layout offsets.
  const auto load = [&](int32_t tool) {
    const ToolLayout& layout = defs.Tools.Layout;
    const int32_t outgoing = modal.Tools.CurrentToolNumber;
    if (LayoutTool(layout, tool)) {
      changer.LayoutShift = outgoing == 0 || LayoutTool(layout, outgoing) ? 1 : 0;
      changer.PreviousLayoutTool = outgoing;
    }
    calls.Load(tool);
  };
  if (atc == kAtcWait2 && m6 && move.Events.BlockTool >= 0) {
    load(changer.Preselected);
    changer.Preselected = pending;
  } else if ((atc == kAtcWait2 || atc == kAtcWait) && !m6) {
    if (pending != changer.Preselected) {
      changer.Preselected = pending;
      if (calls.Preselected) calls.Preselected();
    }
    return ToolChangeKind::kPreselected;
  } else {
    changer.Preselected = pending;
    load(pending);
    modal.Tools.NextToolNumber = kNoTool;
    if (IsHeidenhainDialect(ctl) || ctl.isSiemens != 0) ApplyToolLengthOffset(modal, pass.Records);
  }
  UpdateMachinePosition(pass.Context, pass.Records, placement);
  TakeToolOfMove(pass.Context.Modal, move);
  return ToolChangeKind::kLoaded;
}

}  // namespace vestan
