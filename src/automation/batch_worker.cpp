/*
 * Carries out the command line's job on the batch worker thread. It sends menu commands through
 * the context's target and reads session records through the port's main-thread call.
 * BatchJob::Run takes one path: a macro file, a model job on a loaded workpiece, or the sequence
 * of load, NC selection, verify report, run and save. Each step clears the request flags it used.
 * The first failure's code is kept as the result, and End posts the program's end, which some
 * paths skip.
 */
#include "automation/batch_worker.h"

#include <string>

namespace vestan {

namespace {

class BatchJob {
 public:
  explicit BatchJob(AutomationContext& c) : c_(c), r_(c.Records.CommandLine) {}

  int32_t Run() {
    // A macro rules out every other job: its flag is cleared as it is taken, and the macro's
    // result is the job's.
    if (r_.macroGiven.exchange(0) != 0) return RunMacroFile(c_);
    if (ModelJobSet()) return ModelJob();

    // runMode is the -X number (0 for none, 1 to 6). Above 4 (-X5, -X6), a named workpiece that
    // fails to load ends the job.
    const int32_t runMode = r_.runMode.load();
    if (r_.workLoadRequested.load() != 0 && !LoadWork(runMode > 4)) return End();

    if (r_.ncProgramGiven.load() != 0) {
      // A workpiece loaded here (-D) is the one to cut: no fitted stock is
      // asked about.
      const bool fit = !workLoaded_ && (runMode == 0 ? r_.workLoadRequested.load() == 0 &&
                                                           r_.saveKind.load() != 0
                                                     : r_.selectOnly.load() == 0);
      // A stock is fitted only when no workpiece was loaded here. With no run, that needs nothing
      // to load and a save asked for (a conversion). With a run, it needs the selection not to be
      // -X?0. The command answers 1 when selected and -1 for a program with errors.
      const int64_t selected = c_.Target.SendCommand(
          fit ? CommandId::kSelectNcAndFitStock : CommandId::kSelectNcProgram, 0);
      ncError_ = selected != 1;
      if (ncError_) {
        Log(selected == -1 ? "The NC program has errors." : "The NC program was not selected.");
        // -X5, -X6, -V5, -V6 and an unattended job end on an NC error. Otherwise the job goes on,
        // but no verify report is made for the program.
        if (runMode > 4 || r_.verifyMode.load() >= 5 || c_.Unattended) {
          Fail(kAutomationNcError);
          return End();
        }
      }
      // A stock that could not be fitted or built (the message says why)
      // leaves nothing to cut or save: an unattended job would verify
      // nothing.
      if (fit && !ncError_ && (runMode >= 2 || r_.saveKind.load() != kSaveNone) && c_.Unattended) {
        // WorkPresent is read through the port's main-thread call, as the other record reads here
        // are.
        bool present = false;
        c_.Port.OnMainThread([&] { present = c_.Records.Work->WorkPresent != 0; });
        if (!present) {
          Log("No stock was fitted to the NC program; it is not cut.");
          Fail(kAutomationWorkNotLoaded);
          return End();
        }
      }
      // Cleared so that a later pass does not take these requests up again.
      r_.workLoadRequested = 0;
      r_.ncProgramGiven = 0;
    }

    const int32_t verifyMode = r_.verifyMode.load();
    // The verify report before the run; -VA puts it after the run instead, and an NC error skips
    // it. It is quiet for -X5, -X6, -V5, -V6 and an N suffix.
    if (verifyMode >= 1 && r_.verifyAfterRun.load() == 0 && !ncError_) {
      const bool quiet = runMode >= 5 || verifyMode >= 5 || r_.keepLengthReportClosed.load() != 0;
      Verify(quiet ? 1 : 0);
    }
    // The job ends here for -X5/-X6 with an NC error, for -V5/-V6 with no run (the report is all
    // they ask), and for an unattended job that has already failed.
    if ((runMode >= 5 && ncError_) || (runMode == 0 && verifyMode >= 5) ||
        (c_.Unattended && result_ != kAutomationDone)) {
      return End();
    }
    r_.verifyMode = 0;

    switch (runMode) {
      case 2:
      case 3:
      case 4:
      case 5:
      case 6: {
        // Mode 2 cuts for real and 3 skips cutting; 4 to 6 all cut and show the result. Their
        // other differences come from flags the parser set.
        const CommandId id = runMode == 2   ? CommandId::kRealCutting
                             : runMode == 3 ? CommandId::kSkipCutting
                                            : CommandId::kCutShowResult;
        if (c_.Target.SendCommand(id, 0) != 1) {
          Log("The run was not started.");
          Fail(kAutomationCommandFailed);
          if (c_.Unattended) return End();
        }
        // When WaitWhileRunBusy returns false, the job returns at once without posting the
        // program's end.
        if (!WaitWhileRunBusy(c_)) return result_;
        const bool ends = runMode >= 5;
        // The -VA report after the run, quiet for -X5, -X6 and an N suffix.
        if (r_.verifyAfterRun.load() != 0 && !ncError_) {
          Verify(ends || r_.keepLengthReportClosed.load() != 0 ? 1 : 0);
          r_.verifyAfterRun = 0;
          r_.verifyMode = 0;
        }
        Save();
        // Only -X5 and -X6 close the log section and end the program; -X2 to -X4 leave it open.
        if (ends) {
          c_.Port.EndLogSection();
          return End();
        }
        return result_;
      }
      default:
        // With no run, only a conversion's save remains, and the program ends after it.
        if (r_.saveKind.load() != kSaveNone) {
          Save();
          return End();
        }
        return result_;
    }
  }

 private:
  void Log(const std::string& text) { c_.Records.Shell.Log(text); }
  // Keeps the first failure's code; later failures do not overwrite it.
  void Fail(int32_t code) {
    if (result_ == kAutomationDone) result_ = code;
  }
  // Posts the program's end to the target and returns the kept result.
  int32_t End() {
    c_.Target.PostProgramEnd();
    return result_;
  }

  bool ModelJobSet() const {
    return r_.moveJob.load() != 0 || r_.rotateJob.load() != 0 || r_.paintJob.load() != 0 ||
           r_.penJob.load() != 0 || r_.differenceJob.load() != 0;
  }

  // Sends the work load; false when it failed in a way that ends the job: a
  // named work file that did not load (when named matters), or any failed
  // load when unattended.
  bool LoadWork(bool namedFileMatters) {
    bool named = false;
    // Whether a work file was named, read on the main thread before the load is sent.
    c_.Port.OnMainThread([&] { named = !c_.Records.Defs.Paths.WorkLoad.empty(); });
    const int64_t loaded = c_.Target.SendCommand(CommandId::kLoadWork, 0);
    // workLoaded_ keeps the later NC selection from fitting a stock over this workpiece.
    workLoaded_ = loaded == 1;
    if (loaded == 1) return true;
    Log("The workpiece was not loaded.");
    if ((named && namedFileMatters) || c_.Unattended) {
      Fail(kAutomationWorkNotLoaded);
      return false;
    }
    return true;
  }

  int32_t ModelJob() {
    // Loading a workpiece forgets the basic model of the last one; the one
    // the command line names (-K) is this workpiece's, for -XD.
    std::string basic, basicTitle;
    c_.Port.OnMainThread([&] {
      basic = c_.Records.Defs.Paths.BasicModel;
      basicTitle = c_.Records.Defs.Paths.BasicModelTitle;
    });
    // The model job needs the workpiece, so any failed load ends it.
    if (!LoadWork(true)) return End();
    r_.workLoadRequested = 0;
    if (!basic.empty()) {
      c_.Port.OnMainThread([&] {
        DefinitionFilePaths& paths = c_.Records.Defs.Paths;
        // The kept paths are put back only if the load emptied them, and only then is difference
        // paint enabled.
        if (!paths.BasicModel.empty()) return;
        paths.BasicModel = basic;
        paths.BasicModelTitle = basicTitle;
        if (MenuItem* item = FindCommand(c_.Shell.Menu, CommandId::kDifferencePaint))
          item->Enabled = true;
      });
    }
    int64_t done = 0;
    // Exactly one job runs, tried in the order move, rotate, paint, pen, difference, and each flag
    // is cleared as it is taken. paintJob 1 paints all and 2 peels paint; penJob is the pen
    // number, with 16 for every pen.
    if (r_.moveJob.exchange(0) != 0) {
      done = c_.Target.SendCommand(CommandId::kMoveWork, 1);
    } else if (r_.rotateJob.exchange(0) != 0) {
      done = c_.Target.SendCommand(CommandId::kRotateWork, 1);
    } else if (const int32_t paint = r_.paintJob.exchange(0); paint != 0) {
      done = c_.Target.SendCommand(paint == 1 ? CommandId::kPaintAll : CommandId::kPeelPaint, 0);
    } else if (const int32_t pen = r_.penJob.exchange(0); pen != 0) {
      done = c_.Target.SendCommand(CommandId::kPeelPen, pen);
    } else if (r_.differenceJob.exchange(0) != 0) {
      done = c_.Target.SendCommand(CommandId::kDifferencePaint, 0);
    }
    if (done != 1) {
      Log("The model job failed.");
      Fail(kAutomationCommandFailed);
      // A model the job did not change is not saved as if it had.
      if (c_.Unattended) return End();
    }
    // Reached after success, or after a failure when someone attends.
    Save();
    return End();
  }

  void Verify(int64_t quiet) {
    // The command answers 1 when a report was written and -1 when NC errors were found. Any other
    // value means no report.
    const int64_t result = c_.Target.SendCommand(CommandId::kVerifyReport, quiet);
    if (result == -1) {
      ncError_ = true;
      Log("The verify report found NC errors.");
      Fail(kAutomationNcError);
    } else if (result != 1) {
      Log("No verify report was written.");
      Fail(kAutomationCommandFailed);
    }
  }

  void Save() {
    const int32_t kind = r_.saveKind.load();
    if (kind == kSaveNone) return;
    const int64_t saved = c_.Target.SendCommand(CommandId::kSaveWork, kind);
    // Cleared whatever the outcome, so a second Save sends nothing.
    r_.saveKind = kSaveNone;
    if (saved != 1) {
      Log("The workpiece was not saved.");
      Fail(kAutomationCommandFailed);
    }
  }

  AutomationContext& c_;
  CommandLineRequest& r_;
  // ncError_ blocks the verify reports once a selection or report found errors. result_ starts at
  // kAutomationDone and takes the first failure.
  bool ncError_ = false;
  bool workLoaded_ = false;
  int32_t result_ = kAutomationDone;
};

}  // namespace

// Each call makes a fresh BatchJob, so no state carries over between calls.
int32_t BatchWorkerThread(AutomationContext& context) { return BatchJob(context).Run(); }

}  // namespace vestan
