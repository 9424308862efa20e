/*
 * Drives BatchWorkerThread on the test thread through an AutomationWorld. The world's port runs
 * each main-thread change at once, so every command reaches the recording target in order before
 * the call returns. Each case fills the command line request and may script one command's result.
 * It then compares the recorded calls, the returned automation code and the request flags the
 * worker is expected to clear. A fresh world per case keeps calls, results and flags from leaking
 * between cases.
 */
#include "automation/batch_worker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/automation_fakes.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using enum CommandId;
using testing::Call;
using Calls = std::vector<std::string>;

// The request as the command line leaves it.
struct Request {
  // Fields follow the order the case tables use in their brace lists, so {1, 0, 0, 0, 0, 1, 1} is
  // run mode 1 with an NC program and select only. Nc defaults to 1, so a short list such as {2}
  // still names an NC program.
  int32_t RunMode = 0;
  int32_t Verify = 0;
  int32_t VerifyAfter = 0;
  int32_t Save = 0;
  int32_t WorkLoad = 0;
  int32_t Nc = 1;
  int32_t SelectOnly = 0;
  int32_t KeepLength = 0;
};

// Copies each field onto the request's flags, which the tests read back with load() after the run.
void Fill(CommandLineRequest& r, const Request& q) {
  r.runMode = q.RunMode;
  r.verifyMode = q.Verify;
  r.verifyAfterRun = q.VerifyAfter;
  r.saveKind = q.Save;
  r.workLoadRequested = q.WorkLoad;
  r.ncProgramGiven = q.Nc;
  r.selectOnly = q.SelectOnly;
  r.keepLengthReportClosed = q.KeepLength;
}

TEST(BatchWorker, CommandSequencesByRunMode) {
  struct Case {
    std::string Name;
    Request Q;
    Calls Expected;
    int32_t LogSections = 0;
  };
  // Rows that differ in one field show its effect. With SelectOnly set, mode 1 sends
  // kSelectNcProgram instead of kSelectNcAndFitStock. Mode 4 with Verify sends kVerifyReport with
  // argument 0 and stays open, while mode 5 with the same request sends it with 1 and posts "end".
  const Case cases[] = {
      {"select only", {0}, {Call(kSelectNcProgram)}},
      {"mode 1 selects and fits", {1}, {Call(kSelectNcAndFitStock)}},
      {"mode 1 select only", {1, 0, 0, 0, 0, 1, 1}, {Call(kSelectNcProgram)}},
      {"mode 2", {2}, {Call(kSelectNcAndFitStock), Call(kRealCutting)}},
      {"mode 2 with 0", {2, 0, 0, 0, 0, 1, 1}, {Call(kSelectNcProgram), Call(kRealCutting)}},
      {"mode 3 verify after, n", {3, 1, 1, 0, 0, 1, 0, 1},
       {Call(kSelectNcAndFitStock), Call(kSkipCutting), Call(kVerifyReport, 1)}},
      {"mode 4 verify before", {4, 1},
       {Call(kSelectNcAndFitStock), Call(kVerifyReport), Call(kCutShowResult)}},
      {"mode 4 save stays open", {4, 0, 0, 1},
       {Call(kSelectNcAndFitStock), Call(kCutShowResult), Call(kSaveWork, 1)}},
      {"mode 5 save", {5, 0, 0, 3},
       {Call(kSelectNcAndFitStock), Call(kCutShowResult), Call(kSaveWork, 3), "end"}, 1},
      {"mode 5 verify before", {5, 1},
       {Call(kSelectNcAndFitStock), Call(kVerifyReport, 1), Call(kCutShowResult), "end"}, 1},
      // The workpiece loaded is cut: the program is only selected.
      {"mode 6 work, verify after, save",
       {6, 1, 1, 4, 1},
       {Call(kLoadWork), Call(kSelectNcProgram), Call(kCutShowResult), Call(kVerifyReport, 1),
        Call(kSaveWork, 4), "end"},
       1},
      {"conversion: NC program to a fitted stock", {0, 0, 0, 2},
       {Call(kSelectNcAndFitStock), Call(kSaveWork, 2), "end"}},
      {"conversion: work file", {0, 0, 0, 1, 1, 0}, {Call(kLoadWork), Call(kSaveWork, 1), "end"}},
      {"verify and quit", {0, 5}, {Call(kSelectNcProgram), Call(kVerifyReport, 1), "end"}},
      {"verify, no quit", {0, 1}, {Call(kSelectNcProgram), Call(kVerifyReport)}},
  };
  for (const Case& c : cases) {
    testing::AutomationWorld w;
    Fill(w.S.CommandLine, c.Q);
    // The call returns only after the whole job, because the fake port runs main-thread changes
    // inline, so the call list is complete when compared.
    EXPECT_EQ(BatchWorkerThread(w.Context), kAutomationDone) << c.Name;
    EXPECT_EQ(w.Target.Calls, c.Expected) << c.Name;
    // Only the mode 5 and 6 rows expect a log section to be ended; the conversion rows post "end"
    // yet expect none.
    EXPECT_EQ(w.Port.LogSectionsEnded, c.LogSections) << c.Name;
    const CommandLineRequest& r = w.S.CommandLine;
    // Both flags are expected back at 0 in every row, including rows that never saved.
    EXPECT_EQ(r.saveKind.load(), 0) << c.Name;
    EXPECT_EQ(r.ncProgramGiven.load(), 0) << c.Name;
  }
}

TEST(BatchWorker, FailuresEndTheJobWithTheirCodes) {
  struct Case {
    std::string Name;
    Request Q;
    bool Unattended;
    std::string WorkFile;
    CommandId FailingId;
    int64_t Result;
    Calls Expected;
    int32_t Code;
  };
  // A result of -1 from the selection or the verify report gives kAutomationNcError, while 0 from
  // kCutShowResult or kSaveWork gives kAutomationCommandFailed.
  const Case cases[] = {
      {"mode 6 work file missing", {6, 0, 0, 0, 1}, false, "w.dme", kLoadWork, 0,
       {Call(kLoadWork), "end"}, kAutomationWorkNotLoaded},
      // A box that could not be built: only an unattended run stops for it.
      {"mode 6 box attended", {6, 0, 0, 0, 1}, false, "", kLoadWork, 0,
       {Call(kLoadWork), Call(kSelectNcAndFitStock), Call(kCutShowResult), "end"},
       kAutomationDone},
      {"mode 6 box unattended", {6, 0, 0, 0, 1}, true, "", kLoadWork, 0,
       {Call(kLoadWork), "end"}, kAutomationWorkNotLoaded},
      {"mode 4 work file missing unattended", {4, 0, 0, 0, 1}, true, "w.dme", kLoadWork, 0,
       {Call(kLoadWork), "end"}, kAutomationWorkNotLoaded},
      {"mode 5 NC errors", {5, 1}, false, "", kSelectNcAndFitStock, -1,
       {Call(kSelectNcAndFitStock), "end"}, kAutomationNcError},
      {"mode 2 NC missing unattended", {2}, true, "", kSelectNcAndFitStock, 0,
       {Call(kSelectNcAndFitStock), "end"}, kAutomationNcError},
      {"mode 2 NC missing attended", {2}, false, "", kSelectNcAndFitStock, 0,
       {Call(kSelectNcAndFitStock), Call(kRealCutting)}, kAutomationDone},
      {"verify finds errors", {0, 5}, false, "", kVerifyReport, -1,
       {Call(kSelectNcProgram), Call(kVerifyReport, 1), "end"}, kAutomationNcError},
      {"mode 6 verify finds errors", {6, 1}, false, "", kVerifyReport, -1,
       {Call(kSelectNcAndFitStock), Call(kVerifyReport, 1), "end"}, kAutomationNcError},
      {"run refused unattended", {6}, true, "", kCutShowResult, 0,
       {Call(kSelectNcAndFitStock), Call(kCutShowResult), "end"}, kAutomationCommandFailed},
      {"save fails", {5, 0, 0, 1}, false, "", kSaveWork, 0,
       {Call(kSelectNcAndFitStock), Call(kCutShowResult), Call(kSaveWork, 1), "end"},
       kAutomationCommandFailed},
      // The selection fitted no stock (a single plunge has no width).
      {"no stock fitted unattended", {6}, true, "", kSelectNcAndFitStock, 1,
       {Call(kSelectNcAndFitStock), "end"}, kAutomationWorkNotLoaded},
  };
  for (const Case& c : cases) {
    testing::AutomationWorld w;
    // Unattended decides whether some failures stop the job. "mode 2 NC missing" ends with
    // kAutomationNcError unattended, but attended it goes on to kRealCutting and returns
    // kAutomationDone.
    w.Context.Unattended = c.Unattended;
    // The fitted stock, but where the case says none came.
    w.S.Records.Work().WorkPresent = c.Name == "no stock fitted unattended" ? 0 : 1;
    Fill(w.S.CommandLine, c.Q);
    w.S.Defs.Paths.WorkLoad = c.WorkFile;
    // Only this command gets the scripted result; every other command returns the target's default
    // of 1.
    w.Target.Results[c.FailingId] = c.Result;
    EXPECT_EQ(BatchWorkerThread(w.Context), c.Code) << c.Name;
    EXPECT_EQ(w.Target.Calls, c.Expected) << c.Name;
  }
}

TEST(BatchWorker, ModelJobsLoadRunOneJobAndSave) {
  struct Case {
    std::string Name;
    int32_t Move, Rotate, Paint, Pen, Difference;
    std::string JobCall;
  };
  // With Move and Rotate both set, only kMoveWork is sent. Paint 1 and 2 choose kPaintAll and
  // kPeelPaint, and Pen passes its number as the argument.
  const Case cases[] = {
      {"move", 1, 1, 0, 0, 0, Call(kMoveWork, 1)},  // the first job only
      {"rotate", 0, 1, 0, 0, 0, Call(kRotateWork, 1)},
      {"paint", 0, 0, 1, 0, 0, Call(kPaintAll)},
      {"peel", 0, 0, 2, 0, 0, Call(kPeelPaint)},
      {"pen", 0, 0, 0, 7, 0, Call(kPeelPen, 7)},
      {"difference", 0, 0, 0, 0, 1, Call(kDifferencePaint)},
  };
  for (const Case& c : cases) {
    testing::AutomationWorld w;
    CommandLineRequest& r = w.S.CommandLine;
    r.moveJob = c.Move;
    r.rotateJob = c.Rotate;
    r.paintJob = c.Paint;
    r.penJob = c.Pen;
    r.differenceJob = c.Difference;
    r.workLoadRequested = 1;
    r.saveKind = 2;
    EXPECT_EQ(BatchWorkerThread(w.Context), kAutomationDone) << c.Name;
    EXPECT_EQ(w.Target.Calls, (Calls{Call(kLoadWork), c.JobCall, Call(kSaveWork, 2), "end"}))
        << c.Name;
    EXPECT_EQ(r.workLoadRequested.load(), 0) << c.Name;
  }
  // A job on a work file that did not load saves nothing.
  testing::AutomationWorld w;
  w.S.CommandLine.rotateJob = 1;
  w.S.CommandLine.workLoadRequested = 1;
  w.S.CommandLine.saveKind = 1;
  w.S.Defs.Paths.WorkLoad = "w.dme";
  // The load returns 0 with a work file named, so the job stops with kAutomationWorkNotLoaded
  // before the rotation and the save.
  w.Target.Results[kLoadWork] = 0;
  EXPECT_EQ(BatchWorkerThread(w.Context), kAutomationWorkNotLoaded);
  EXPECT_EQ(w.Target.Calls, (Calls{Call(kLoadWork), "end"}));
}

TEST(BatchWorker, AMacroGivenRunsTheMacro) {
  testing::AutomationWorld w;
  testing::ScratchFolder folder;
  // The requested load comes first, then the macro's VERIFY as kVerifyReport with argument 0, then
  // the end of the job.
  w.S.Defs.Paths.MacroFile = folder.Write("m.mac", "VERIFY\nEXIT\n");
  w.S.CommandLine.macroGiven = 1;
  w.S.CommandLine.workLoadRequested = 1;
  EXPECT_EQ(BatchWorkerThread(w.Context), kAutomationDone);
  EXPECT_EQ(w.Target.Calls, (Calls{Call(kLoadWork), Call(kVerifyReport), "end"}));
  EXPECT_EQ(w.S.CommandLine.macroGiven.load(), 0);
}

}  // namespace
}  // namespace vestan
