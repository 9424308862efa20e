// One pass over an NC program, as the run, the data check and the path
// drawing each make one: a reader over the program held in memory, the
// interpreter's hooks into that reader and a motion driver, over a context
// and the records the pass works on; the loop that takes the pass from move
// to move for all three (RunNcPass), stop blocks obeyed where the caller
// asks; and the one tool change the machine's ATC type makes at a move.
#pragma once

#include <cstdint>
#include <functional>

#include "model/position_state.h"
#include "nc/line_reader.h"
#include "nc/motion_driver.h"
#include "nc/nc_context.h"

namespace vestan {

// The tool waiting in the changer (WAIT and WAIT2 machines) and the layout
// tools' shift; the run keeps them from run to run like the tool in the
// spindle.
struct ToolChangerState {
  int32_t Preselected = -1;  // none yet: the tool in the spindle
  // A layout tool came in after tool 0 or another layout tool: the next
  // move starts shifted by the difference of their layout offsets.
  int32_t LayoutShift = 0;
  int32_t PreviousLayoutTool = 0;
};

// What one request for a move gave.
enum class NcNext {
  kMove,       // the driver handed out a move (it may stand still)
  kStopBlock,  // the line read is a stop block: held for the next request
  kNoMove,     // nothing this time (a subprogram file ended, the line ends a level)
};

class NcPass {
 public:
  // The pass works on context with records (their hooks become the pass's
  // own); program is the text held in memory, which outlives the pass.
  NcPass(NcContext& context, LoadedNcProgram& program, NcPassRecords records);
  NcPass(const NcPass&) = delete;
  NcPass& operator=(const NcPass&) = delete;

  NcContext& Context;
  NcReader Reader;
  BlockInterpreterHooks Hooks;
  MotionDriver Driver;
  NcPassRecords Records;

  // The pass from the program's start: the context reset (ResetNcModalState),
  // the driver emptied and no move handed out (StartMoveRecord).
  void Reset();
  // The program loaded (when kept in memory) and opened: kNcProgramNotOpened
  // when it cannot be read (the reader has reported it).
  int32_t Open();
  // Opens the program already loaded: the NC file, or, when the reader's
  // read plug-in reads it (Records.ActiveReadPlugin), through the plug-in
  // ("VSREADOPEN"), which then gives its tool, length, holder and start
  // point. OpenNcProgram's result.
  int32_t OpenLoaded();
  // Closes the main program stream, or the read plug-in's reading
  // ("VSREADCLOSE").
  void Close();

  // The next move into the context (Context.Move, which the pass hands its
  // visitor; a tool change puts the new tool into it). With
  // obeyStops the controller's stop option and the shell's stop request are
  // obeyed: a line that is a stop block is held (kStopBlock) and taken by
  // the next request; while moves of the block are queued, or no stop can
  // apply, the driver is asked at once. Without, the driver is always asked.
  NcNext Next(bool obeyStops);

 private:
  NcNext Request(bool obeyStops);
};

// The tool change of the move the pass handed out last (its tool-change
// event), by the machine's
// ATC type (DIRECT in the HEIDENHAIN dialect). Nothing while no tool is
// commanded or move ends are pending (kNone). DIRECT changes to the
// commanded tool; WAIT and WAIT2 preselect on a T word (kPreselected; the
// preselected callback runs when the preselection changed) and change on M6
// (WAIT2: M6 loads the preselected tool and the block's T is preselected
// next, unless the block names no tool). A layout tool that follows tool 0
// or another layout tool shifts the next move. load(tool) puts the tool into
// the spindle (the current tool number set, the tool set up); then the
// HEIDENHAIN and SIEMENS dialects book its length and the machine position
// follows the new tool (kLoaded); the move then carries the new tool and
// the length in force.
enum class ToolChangeKind { kNone, kPreselected, kLoaded };
struct ToolChangeCalls {
  const std::function<void(int32_t tool)>& Load;
  const std::function<void()>& Preselected;
};
ToolChangeKind ChangeToolByAtcType(NcPass& pass, ToolChangerState& changer,
                                   const WorkpiecePlacement& placement,
                                   const ToolChangeCalls& calls);

// What a pass's loop asks of whoever runs it; a visitor derives from this
// and hides what it does otherwise.
struct NcPassVisitor {
  // Stop blocks are obeyed (the run).
  bool ObeysStops() const { return false; }
  // Lines before the program-start character go unvisited.
  bool SkipsUntilStarted() const { return true; }
  // The program ended, or an alarm was raised.
  void Ended() {}
  // Before each request; false ends the loop.
  bool BeforeMove() { return true; }
  // At a stop block; false ends the loop (aborted while held there).
  bool AtStopBlock() { return true; }
  // Right after each request, its stop block obeyed.
  void Requested() {}
  // Right after a request; true ends the loop.
  bool Aborted() const { return false; }
  // A move was handed out: before the alarm test.
  void Read(NcMoveRecord&) {}
  // The move's tool change took place (kPreselected or kLoaded).
  void ToolChanged(ToolChangeKind) {}
  // The move, after its tool change; false ends the loop.
  bool Move(NcMoveRecord&) { return true; }
};

// The pass from move to move until the program ends, an alarm is raised or
// the visitor ends it: each move handed out is read, its tool change made
// (with the visitor's changer, placement and calls) and visited; a move that
// stands still at the end of the program is not. The caller has reset and
// opened the pass.
template <class Visitor>
void RunNcPass(NcPass& pass, Visitor& visitor, ToolChangerState& changer,
               const WorkpiecePlacement& placement, const ToolChangeCalls& calls) {
  const NcModalState& modal = pass.Context.Modal;
  for (;;) {
    if (modal.EndState == kEndHandled || modal.AlarmCode > kAlarmNone) {
      visitor.Ended();
      return;
    }
    if (!visitor.BeforeMove()) return;
    const NcNext next = pass.Next(visitor.ObeysStops());
    if (next == NcNext::kStopBlock && !visitor.AtStopBlock()) return;
    visitor.Requested();
    if (visitor.Aborted()) return;
    if (next != NcNext::kMove) continue;
    NcMoveRecord& move = pass.Context.Move;
    visitor.Read(move);
    if (modal.AlarmCode > kAlarmNone) {
      visitor.Ended();
      return;
    }
    if (modal.ProgramStarted == 0 && visitor.SkipsUntilStarted()) continue;
    if (modal.EndState == kEndHandled && move.Moves == 0) continue;
    const ToolChangeKind change = ChangeToolByAtcType(pass, changer, placement, calls);
    if (change != ToolChangeKind::kNone) visitor.ToolChanged(change);
    if (!visitor.Move(move)) return;
  }
}

}  // namespace vestan
