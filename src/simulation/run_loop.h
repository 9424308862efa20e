// The simulation run: one call runs the current NC program from its first
// block to its end, to a stop that ends the run, or to an abort, obeying
// stop blocks, pauses and the abort the shell sets in the run control, and
// changing tools by the machine's ATC type with a model snapshot per
// process. It runs on a thread of its caller's; the shell polls the run
// control and the block display while it runs.
#pragma once

#include <cstdint>
#include <string>

#include "definitions/app_state.h"
#include "definitions/settings.h"
#include "definitions/work_offset_frame.h"
#include "nc/run_control.h"
#include "platform/host.h"
#include "simulation/run_records.h"
#include "simulation/session_tools.h"
#include "simulation/step_state.h"

namespace vestan {

struct Session;

// What the run's steps between its moves touch: the tool put into the
// spindle made current (the run's records, the definitions, the offsets,
// the display flags), the host, the language of the length report, the
// work offset frame a process's snapshot is saved in, the run's flags (the
// cutting mode, the step status) and view hooks, and the length report's
// lines the outgoing tool's line is added to.
struct RunLoopRecords {
  CurrentToolRecords Tool;
  Host& Shell;
  const AppState& App;
  const WorkOffsetFrame& Frame;
  RunControl& Control;
  const RunViewHooks& RunView;
  std::string& LengthReportLines;
};

// Runs one cutting run on the session (the cutting mode is the run
// control's). The caller has read the definitions and set up the workpiece;
// the session's records must outlive the call. Returns 0 when the run is
// over; what happened is in the session (the end and alarm states, the run
// control's RunEndedByCheck, the pass's reports, the workpiece). A program
// that cannot be opened ends the run at once (the reader reports it).
int32_t SimulationThreadProc(Session& session);

// The tool change of the move the pass handed out last, by the machine's
// ATC type (ChangeToolByAtcType): the tool put into the spindle closes the
// outgoing tool's process (its length report line, the snapshot), a new
// preselection is shown in the magazine, and the process keeps its tool.
void RunToolChange(const RunLoopRecords& loop);

// The outgoing tool's line of the length report (in the cutting mode and
// language given), added to the report's lines: at every tool change, and
// by the shell for the last tool.
void CloseToolLengths(RunRecords& records, const InterferenceCheckSettings& checks,
                      int32_t cuttingMode, int32_t englishMode, std::string& reportLines);

}  // namespace vestan
