// Setting up an NC pass's state and moving moves about in it: the reset at
// the start of every run, check and drawing pass, the rotary axes'
// shortest-route flags, the queued ends of moves, and the look-ahead copies
// of cutter-radius compensation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "definitions/controller_definition.h"
#include "definitions/machine_definition.h"
#include "definitions/offset_memory.h"
#include "nc/nc_context.h"

namespace vestan {

// Puts the context into the start state of a pass: no subprogram level (the
// program folder stays), plane, tool-axis mode, cutting switch, return level
// and decimal-point mode from the controller definition, every accumulator,
// flag, counter and alarm zeroed, no next tool, the work offset composed (its
// frames with it) and copied as the start-of-run offsets, no cycle, no coordinate
// rotation or tilted plane, positions at the settings' start position (the
// machine position with the work offset and the tool's reach added, the
// previous rotary angles its angles, no rotary base angles), the length
// offset booked and the tool-length
// vector taken when the controller asks, the tool-length axis chosen, the
// cycle point arrays made, no process snapshots; and, while a run is going,
// the status bar refreshed.
void ResetNcModalState(NcContext& context, NcPassRecords& records);

// The tool table's no-tool entry (tool 0) as no plug-in filled it, unless a
// plug-in delivered the pass's tool 0: what the pass's owner does before a
// reset.
void ClearNoToolEntry(ToolTable& table, const NcContext& context);

// Raises the pass's alarm code, unless one is raised already (the first
// stands), recording the line being read (in its own program) and the word
// as written.
void RaiseNcAlarm(NcContext& context, int32_t code, std::string_view text = {});

// The innermost subprogram level's name; empty in the main program.
std::string_view CurrentProgramName(const NcContext& context);

// Where a block stands, for messages and the log: "line 7", or in a
// subprogram "line 3 of O0100".
std::string NcPlaceText(int32_t line, std::string_view program);

// The feed of the F word whose number starts at position in line (the
// position ends past it): as written, or, with F-code feeds (INDIRECT, or
// AUTO1 and AUTO2 for numbers of one and two digits), the F-code table's
// entry that its integer selects (0 outside the table).
double ReadFeedWord(const ControllerDefinition& controller, const OffsetMemory& offsets,
                    std::string_view line, size_t& position);

// Sets each rotary axis's shortest-route switch to value when the axis has
// no stroke limit or a stroke of at least 360 degrees, unless the controller
// definition fixed that axis to SHORTEST.
void ClearRotaryWrapFlags(uint8_t value, const ControllerDefinition& controller,
                          const StrokeLimits& limits, std::array<uint8_t, 2>& shortestRoute);

// Makes the next queued end of move the live move: a rapid move (G00 in
// force after it) from the live end, whose queued axes end at the queued
// machine position less the composed work offset. Returns 1 while an entry was taken; when none is
// left the queue is emptied and 0 returned (the live move then stands still).
int32_t EndMotionRecord(NcContext& context, const OffsetMemory& offsets);

// The tool in the spindle, and the tool changer putting one in.
int32_t ToolInSpindle(const NcContext& context);
void PutToolInSpindle(NcContext& context, int32_t tool);

// What the run settles in the interpreter's state as it runs a move.
// The work-offset shift is over (state 0); its amount forgotten.
void EndWorkOffsetShift(NcContext& context);
void ForgetWorkOffsetShiftAmount(NcContext& context);
// The tilted plane's matrix is no longer in force.
void LeaveTiltedPlane(NcContext& context);
// The rotary angles that point the tool along the tilted plane's axis, as
// the run solved them; and whether the machine takes the program's rotary
// angles instead (HEIDENHAIN: the rotary axes programmed apart from the
// plane, or still to turn to its solution).
void SetTiltedPlaneSolution(NcContext& context, const std::array<double, 2>& angles);
void SetRotaryProgrammedDirectly(NcContext& context, int32_t direct);
// A table's turn taken into the work frame: the programmed rotary value
// (axis 0 or 1) on which later words build is 0.
void ZeroProgrammedRotary(NcContext& context, size_t rotary);
// A NURBS curve has been run: rapid is in force for the blocks after it and
// for the move being run.
void EndNurbsMotion(NcContext& context);
// The record a pass starts with, no move handed out yet: the tool in the
// spindle, and the move as the reset left it (rapid, the cutting switch the
// program starts with, where the last pass left the tool), its feed and
// line 0.
void StartMoveRecord(NcContext& context);
// An alarm the run raises at a move (rotary lock, step count, NURBS data):
// the code set, its place unrecorded (the run's messages name the line).
void RaiseRunAlarm(NcContext& context, int32_t code);

// Advances both look-ahead streams by one move and stores the live move as
// the current programmed move.
void ShiftLookAheadMoves(NcContext& context, LookAheadMoves& ahead);

// Copy a look-ahead record back into the live move, with the block line, the
// cutting switch and the tool-axis fields that travel with it: the current
// programmed move; that move with the offset stream's current start, end,
// radii and length; the previous programmed move with the previous offset
// move's.
void RestoreCurrentMove(NcContext& context, const LookAheadMoves& ahead);
void RestoreCurrentOffsetMove(NcContext& context, const LookAheadMoves& ahead);
void RestorePreviousOffsetMove(NcContext& context, const LookAheadMoves& ahead);

}  // namespace vestan
