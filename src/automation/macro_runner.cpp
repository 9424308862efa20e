/*
 * Runs a macro file line by line, turning each keyword line into a command sent to the target
 * program and waiting for cutting runs to finish. RunMacroFile builds one MacroRun, whose Run
 * loads any work named on the command line, reads the file, checks the macro chain taken from the
 * environment, then hands each line to Act. Settings and shell state are read and written only
 * inside Port.OnMainThread, while the CommandLineRequest flags in r_ are set around each
 * SendCommand and put back after it. Problems while unattended end the run, keeping the first
 * failure code as the result.
 */
#include "automation/macro_runner.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "automation/command_line.h"
#include "automation/difference_argument.h"
#include "automation/macro_arguments.h"
#include "foundation/path_text.h"
#include "foundation/text_fields.h"
#include "platform/child_process.h"
#include "platform/file_open.h"
#include "platform/virtual_keys.h"

namespace vestan {

namespace {

// One value per macro keyword; Act switches on it, and kComment, kSetMachineCheck, kContinue and
// kExit do nothing there.
enum class Keyword {
  kComment,
  kLoadWork,
  kSaveWork,
  kSelectNc,
  kSelectBasicModel,
  kLoadToolTable,
  kLoadController,
  kLoadMachine,
  kVerifySilent,
  kVerify,
  kSetInterferenceCheck,
  kSetMachineCheck,
  kSetWorkPitch,
  kSetMovePitch,
  kSetPitch,
  kCutReal,
  kCutSkip,
  kCutResult,
  kDiff,
  kKey,
  kUndo,
  kMinimize,
  kMaximize,
  kRestore,
  kSleep,
  kSaveImage,
  kExec,
  kExit,
  kContinue,
};

// Tried in this order: a keyword is listed before a shorter one it begins with.
constexpr std::array<KeyEntry<Keyword>, 29> kKeywords = {{
    {"#", Keyword::kComment},
    {"LOAD_WORK", Keyword::kLoadWork},
    {"SAVE_WORK", Keyword::kSaveWork},
    {"SELECT_NCDATA", Keyword::kSelectNc},
    {"SELECT_BASIC_MODEL", Keyword::kSelectBasicModel},
    {"LOAD_TTL", Keyword::kLoadToolTable},
    {"LOAD_CTL", Keyword::kLoadController},
    {"LOAD_MTL", Keyword::kLoadMachine},
    {"VERIFY SILENT", Keyword::kVerifySilent},
    {"VERIFY", Keyword::kVerify},
    {"SET_INTERFERENCE_CHECK", Keyword::kSetInterferenceCheck},
    {"SET_MACHINE_CHECK", Keyword::kSetMachineCheck},
    {"SET_WORK_PITCH", Keyword::kSetWorkPitch},
    {"SET_MOVE_PITCH", Keyword::kSetMovePitch},
    {"SET_PITCH", Keyword::kSetPitch},
    {"CUT(REAL)", Keyword::kCutReal},
    {"CUT(SKIP)", Keyword::kCutSkip},
    {"CUT(RESULT)", Keyword::kCutResult},
    {"DIFF", Keyword::kDiff},
    {"KEY", Keyword::kKey},
    {"UNDO", Keyword::kUndo},
    {"MINIMIZE_WINDOW", Keyword::kMinimize},
    {"MAXIMIZE_WINDOW", Keyword::kMaximize},
    {"RESTORE_WINDOW", Keyword::kRestore},
    {"SLEEP", Keyword::kSleep},
    {"SAVE_IMAGE", Keyword::kSaveImage},
    {"EXEC", Keyword::kExec},
    {"EXIT", Keyword::kExit},
    {"CONTINUE", Keyword::kContinue},
}};

// A keyword is a whole word: the line ends behind it or goes on with a blank
// (its argument). "SAVE_WORKPIECE" is not "SAVE_WORK"; a comment is "#" and
// anything.
bool EndsKeyword(const KeyEntry<Keyword>& entry, std::string_view line) {
  // "#" needs no blank behind it, so a comment may run straight on from the sign.
  if (entry.Key == Keyword::kComment) return true;
  const size_t end = entry.Text.size();
  // end >= line.size() means the keyword fills the whole line; otherwise the character right
  // behind it must be a blank or tab.
  return end >= line.size() || IsSpaceOrTab(line[end]);
}

// The key the view takes as undo.
constexpr int32_t kUndoKey = 'C';

std::string_view TrimEnd(std::string_view line) {
  // Line ends, carriage returns, blanks and tabs are all stripped, so a file written with CRLF
  // line ends reads the same.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || IsSpaceOrTab(line.back())))
    line.remove_suffix(1);
  return line;
}

// The keyword the line starts with, as a whole word; none when it starts
// with none.
const KeyEntry<Keyword>* MatchKeyword(std::string_view line) {
  const KeyEntry<Keyword>* entry = MatchKeyTable(kKeywords, line, 0);
  // A table entry that is only the start of a longer word is turned down here rather than matched.
  return entry != nullptr && EndsKeyword(*entry, line) ? entry : nullptr;
}

// A pitch: a finite number above 0.
bool IsPitch(double value) { return value > 0 && value < 1e300; }

// The number at the start of text (blanks skipped); none when it holds none.
std::optional<double> OptionalNumberAt(std::string_view text, size_t& at) {
  while (at < text.size() && IsSpaceOrTab(text[at])) ++at;
  // used stays 0 when ConvertDouble finds no number, and then at is left just behind the blanks.
  size_t used = 0;
  const double value = ConvertDouble(text.substr(at), used);
  if (used == 0) return std::nullopt;
  at += used;
  return value;
}

// The file's device and inode, "dev:ino"; empty when it cannot be told.
std::string FileIdentity(const std::string& path) {
  // stat follows symbolic links, so two paths to one file, or hard links to it, give the same
  // identity and a macro is recognised however it was named.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::vector<std::string_view> ChainEntries(std::string_view chain) {
  std::vector<std::string_view> entries;
  while (!chain.empty()) {
    const size_t comma = chain.find(',');
    const std::string_view entry = chain.substr(0, comma);
    // Empty entries are dropped: ",a,,b," gives a and b.
    if (!entry.empty()) entries.push_back(entry);
    if (comma == std::string_view::npos) break;
    chain.remove_prefix(comma + 1);
  }
  return entries;
}

}  // namespace

std::string RefusedByMacroChain(std::string_view chain, std::string_view identity) {
  const std::vector<std::string_view> entries = ChainEntries(chain);
  // A file whose identity is unknown cannot be matched, but it still counts toward the depth check
  // below.
  if (!identity.empty() && std::find(entries.begin(), entries.end(), identity) != entries.end())
    return "it is running already in the program that EXECed this one";
  // A macro runs only while fewer than kMaxMacroChain entries sit above it; an empty string means
  // it may run.
  if (entries.size() >= kMaxMacroChain)
    return std::to_string(entries.size()) + " macros run already, one EXECing the next";
  return {};
}

std::string ExtendedMacroChain(std::string_view chain, std::string_view identity) {
  std::string extended;
  for (const std::string_view entry : ChainEntries(chain)) {
    // The chain is rebuilt from its entries, so empty ones from the environment are not carried
    // on; "a,b" with identity "c" gives "a,b,c".
    extended.append(entry);
    extended.push_back(',');
  }
  // A file that cannot be told apart still counts towards the most.
  extended.append(identity.empty() ? std::string_view("?") : identity);
  return extended;
}

namespace {

// One run of a macro file.
class MacroRun {
 public:
  explicit MacroRun(AutomationContext& c)
      : c_(c), r_(c.Records.CommandLine), silent_(c.Records.CommandLine.silentMode.load() != 0) {}

  int32_t Run() {
    // The order is fixed: the command line's work first, then the macro file, then its lines.
    if (!LoadTheNamedWork()) return kAutomationWorkNotLoaded;
    const std::optional<std::string> content = OpenMacro();
    if (!content) return kAutomationMacroFailed;
    const bool exitSeen = RunLines(MacroLines(*content));

    const bool broken = breakPending_ || ended_;
    // A break keeps an earlier failure code and only turns a still-successful result into
    // kAutomationMacroFailed.
    if (broken && result_ == kAutomationDone) result_ = kAutomationMacroFailed;
    c_.Port.OnMainThread([&] {
      c_.Shell.Macro.Running = 0;
      c_.Shell.Macro.Completed = broken ? 0 : 1;
      c_.Shell.Macro.Broken = broken ? 1 : 0;
    });
    if (!silent_) c_.Port.RefreshStatusBar();
    Log(broken ? "Macro " + name_ + " broken off." : "Macro " + name_ + " complete.");
    // PostProgramEnd comes last, after the shell state and the log show the macro's end.
    if (exitSeen) c_.Target.PostProgramEnd();
    return result_;
  }

 private:
  // A work file named on the command line that does not load ends the macro
  // before it starts: false then.
  bool LoadTheNamedWork() {
    if (r_.workLoadRequested.load() == 0) return true;
    const bool named = Read([this] { return !c_.Records.Defs.Paths.WorkLoad.empty(); });
    // The load is sent even when no path is named; its failure only stops the macro when a path
    // was named or the run is unattended.
    const int64_t loaded = c_.Target.SendCommand(CommandId::kLoadWork, 0);
    r_.workLoadRequested = 0;
    if (loaded != 1 && (named || c_.Unattended)) {
      Log("The workpiece was not loaded; the macro is not run.");
      c_.Target.PostProgramEnd();
      return false;
    }
    return true;
  }

  // The macro file's bytes, the macro shown as running; nothing when it
  // cannot be read or the chain of macros refuses it (shown as broken).
  std::optional<std::string> OpenMacro() {
    std::string file;
    // The folders are copied here once, so every variable expanded during the run uses the folders
    // as they were when the macro opened.
    c_.Port.OnMainThread([&] {
      file = c_.Records.Defs.Paths.MacroFile;
      ncFolder_ = c_.Records.Defs.Paths.NcFolder;
      workFolder_ = c_.Records.Defs.Paths.WorkModelFolder;
    });
    name_ = FileNamePart(file);
    std::optional<std::string> content = ReadFileBytes(ToNativePath(file));
    identity_ = FileIdentity(ToNativePath(file));
    const char* chain = std::getenv(kMacroChainVariable);
    chain_ = chain != nullptr ? chain : "";
    // The chain is only consulted when the file was read; otherwise refused stays empty and the
    // unreadable file is reported instead.
    const std::string refused = content ? RefusedByMacroChain(chain_, identity_) : std::string();
    if (!content || !refused.empty()) {
      // Nothing of the macro has run: that is a break, not a completion.
      Log("Macro " + file +
          (content ? " is not run: " + refused + "." : " could not be opened; nothing was run."));
      c_.Port.OnMainThread([&] {
        c_.Shell.Macro.Name = name_;
        c_.Shell.Macro.Running = 0;
        c_.Shell.Macro.Completed = 0;
        c_.Shell.Macro.Broken = 1;
      });
      if (!silent_) c_.Port.RefreshStatusBar();
      return std::nullopt;
    }
    c_.Port.OnMainThread([&] {
      c_.Shell.Macro.Name = name_;
      c_.Shell.Macro.Running = 1;
      c_.Shell.Macro.Broken = 0;
      c_.Shell.Macro.Completed = 0;
    });
    return content;
  }

  // Runs the lines in order until the last, an EXIT (true), a break or the
  // program's end.
  bool RunLines(const std::vector<std::string>& lines) {
    // lineNumber_ counts from 1 and is what LogLine and Problem print.
    for (lineNumber_ = 1; lineNumber_ <= lines.size(); ++lineNumber_) {
      // Checked before each line, so a closing program stops the macro between lines and the macro
      // is shown as broken.
      if (c_.Port.Stopping()) {
        breakPending_ = true;
        Log("The program is ending; the macro stops.");
        break;
      }
      const std::string_view line = lines[lineNumber_ - 1];
      // breakPending_ is set by Cut when a run stopped early: only a CONTINUE as the very next
      // line lets the macro go on; any other line ends it as failed.
      if (breakPending_) {
        if (MatchesKey(line, "CONTINUE")) {
          breakPending_ = false;
          continue;
        }
        LogLine("the run before stopped early; the macro ends here");
        result_ = kAutomationMacroFailed;
        break;
      }
      if (line.empty()) continue;
      // Too long lines go through Problem, which ends the macro only when unattended; attended,
      // the next line runs.
      if (line.size() > kMacroLineMax) {
        Problem("a line holds at most 511 characters; the line is skipped");
        if (ended_) break;
        continue;
      }
      if (!silent_) c_.Port.RefreshStatusBar();
      const KeyEntry<Keyword>* entry = MatchKeyword(line);
      if (entry == nullptr) {
        // A misspelt keyword would leave out what the macro was written to
        // do; the rest would run on without it.
        const std::string_view word = line.substr(0, line.find_first_of(" \t"));
        Problem("\"" + std::string(word) + "\" is no macro keyword; the macro breaks here");
        // As with a long line, only an unattended run stops here.
        if (ended_) break;
        continue;
      }
      // Comment lines are not logged; every other recognised line is logged before it runs.
      if (entry->Key != Keyword::kComment) LogLine(line);
      if (entry->Key == Keyword::kExit) return true;
      // at is the position right behind the keyword, where any argument begins with its blank.
      Act(entry->Key, line, entry->Text.size());
      if (ended_) break;
    }
    return false;
  }

  template <typename F>
  std::invoke_result_t<F&> Read(F f) {
    // value is default-constructed before the main thread assigns it, so F must return a
    // default-constructible type.
    std::invoke_result_t<F&> value{};
    c_.Port.OnMainThread([&] { value = f(); });
    return value;
  }

  void Log(const std::string& text) { c_.Records.Shell.Log(text); }
  void LogLine(std::string_view text) {
    Log(name_ + "(" + std::to_string(lineNumber_) + "): " + std::string(text));
  }
  // A line that cannot be carried out: logged; unattended, it ends the macro.
  void Problem(std::string_view what, int32_t code = kAutomationMacroFailed) {
    // In the form of a compiler's error: "file:line: what".
    Log(name_ + ":" + std::to_string(lineNumber_) + ": " + std::string(what));
    // Attended, a problem is only logged and the macro goes on.
    if (c_.Unattended) Fail(code);
  }
  void Fail(int32_t code) {
    // Only the first failure code is kept; later ones do not replace it.
    if (result_ == kAutomationDone) result_ = code;
    ended_ = true;
  }

  // Reads the argument behind the keyword into name (left empty when the
  // line has none). False when it was refused (logged).
  bool Argument(std::string_view line, size_t at, std::optional<std::string>& name,
                size_t* end = nullptr) {
    std::string target;
    const MacroArgumentResult result = ReadMacroArgument(line, at, {ncFolder_, workFolder_}, target);
    // end is set even when the argument is refused, so the caller gets the position behind it in
    // every case.
    if (end != nullptr) *end = result.End;
    if (result.Status == MacroArgumentStatus::kTooLong) {
      Problem("the argument is longer than 255 characters; the line is skipped");
      return false;
    }
    // With kNone, name is left untouched, so it stays empty and the caller can fall back to a
    // stored path.
    if (result.Status == MacroArgumentStatus::kRead) name = std::move(target);
    return true;
  }

  void Act(Keyword keyword, std::string_view line, size_t at) {
    switch (keyword) {
      case Keyword::kComment:
      case Keyword::kSetMachineCheck:
      case Keyword::kContinue:
      case Keyword::kExit:
        return;
      case Keyword::kLoadWork:
        return LoadWork(line, at);
      case Keyword::kSaveWork:
        return SaveWork(line, at);
      case Keyword::kSelectNc:
        return SelectNc(line, at);
      case Keyword::kSelectBasicModel:
        return SelectBasicModel(line, at);
      case Keyword::kLoadToolTable:
        return LoadDefinition(line, at, &DefinitionFilePaths::ToolTable, CommandId::kLoadToolTable);
      case Keyword::kLoadController:
        return LoadDefinition(line, at, &DefinitionFilePaths::Controller,
                              CommandId::kLoadController);
      case Keyword::kLoadMachine:
        return LoadDefinition(line, at, &DefinitionFilePaths::Machine, CommandId::kLoadMachine);
      case Keyword::kVerifySilent:
        // Both VERIFY forms use mode 6 with quiet 1 when the macro runs silently; otherwise VERIFY
        // SILENT uses 5 with quiet 1 and VERIFY uses 1 with quiet 0.
        return Verify(silent_ ? 6 : 5, 1);
      case Keyword::kVerify:
        return silent_ ? Verify(6, 1) : Verify(1, 0);
      case Keyword::kSetInterferenceCheck:
        c_.Port.OnMainThread(
            [&] { SetInterferenceCheckModes(line.substr(at), c_.Records.Defs.Checks); });
        return;
      case Keyword::kSetWorkPitch:
      case Keyword::kSetMovePitch:
      case Keyword::kSetPitch:
        return Pitch(keyword, line, at);
      case Keyword::kCutReal:
        return Cut(2, CommandId::kRealCutting);
      case Keyword::kCutSkip:
        return Cut(3, CommandId::kSkipCutting);
      case Keyword::kCutResult: {
        const std::string_view rest = line.substr(at);
        const bool silentRun =
            rest.size() > 1 && IsSpaceOrTab(rest[0]) && MatchesKey(rest.substr(1), "SILENT");
        return Cut(silentRun ? 5 : 4, CommandId::kCutShowResult);
      }
      case Keyword::kDiff:
        return Difference(line, at);
      case Keyword::kKey:
        return Key(line, at);
      case Keyword::kUndo:
        c_.Target.SendKey(kUndoKey, false);
        return;
      case Keyword::kMinimize:
        c_.Target.SendSystemCommand(kSystemMinimize);
        return;
      case Keyword::kMaximize:
        c_.Target.SendSystemCommand(kSystemMaximize);
        return;
      case Keyword::kRestore:
        c_.Target.SendSystemCommand(kSystemRestore);
        return;
      case Keyword::kSleep:
        return Sleep(line, at);
      case Keyword::kSaveImage:
        return SaveImage(line, at);
      case Keyword::kExec:
        return Exec(line, at);
    }
  }

  void LoadWork(std::string_view line, size_t at) {
    std::optional<std::string> name;
    if (!Argument(line, at, name)) return;
    if (name) {
      c_.Port.OnMainThread([&] {
        c_.Records.Defs.Paths.WorkLoad = *name;
        // A newly named workpiece also resets stockShapeKind to 0.
        r_.stockShapeKind = 0;
      });
    }
    // workLoadRequested is raised only for the length of the command and then cleared again.
    r_.workLoadRequested = 1;
    const int64_t loaded = c_.Target.SendCommand(CommandId::kLoadWork, 0);
    r_.workLoadRequested = 0;
    if (loaded != 1) Problem("the workpiece was not loaded", kAutomationWorkNotLoaded);
  }

  void SaveWork(std::string_view line, size_t at) {
    size_t end = at;
    std::optional<std::string> name;
    if (!Argument(line, at, name, &end)) return;
    // Without an argument the stored save path is used.
    if (!name) name = Read([this] { return c_.Records.Defs.Paths.WorkSave; });
    // The binary options: behind the closing quote, or at the end of an
    // unquoted name.
    std::string suffix(TrimEnd(line.substr(end)));
    // An unquoted name runs to the line's end, leaving suffix empty, so a trailing ",b" or ",b2"
    // in any case is split off it: part.dme,B2 gives name part.dme and options ",B2".
    if (suffix.empty()) {
      const size_t comma = name->rfind(',');
      if (comma != std::string::npos && (EqualsIgnoringAsciiCase(name->substr(comma), ",b") ||
                                         EqualsIgnoringAsciiCase(name->substr(comma), ",b2"))) {
        suffix = name->substr(comma);
        name->resize(comma);
      }
    }
    // The name is put back in quotes for ParseSaveFileArgument, so a quote inside it is refused.
    if (name->find('"') != std::string::npos) {
      Problem("a save name holds no quote; the line is skipped", kAutomationCommandFailed);
      return;
    }
    const std::string text = "\"" + *name + "\"" + suffix;
    size_t cursor = 0;
    const SaveFileArgument save = ParseSaveFileArgument(text, cursor);
    for (const std::string& problem : save.Problems) LogLine(problem);
    if (save.Refused) {
      Problem("nothing is saved", kAutomationCommandFailed);
      return;
    }
    c_.Port.OnMainThread([&] { c_.Records.Defs.Paths.WorkSave = save.Name; });
    // saveKind holds the chosen kind only while the command runs and goes back to kSaveNone after.
    r_.saveKind = save.SaveKind;
    const int64_t saved = c_.Target.SendCommand(CommandId::kSaveWork, save.SaveKind);
    r_.saveKind = kSaveNone;
    if (saved != 1) Problem("the workpiece was not saved", kAutomationCommandFailed);
  }

  void SelectNc(std::string_view line, size_t at) {
    std::optional<std::string> name;
    if (!Argument(line, at, name)) return;
    if (name) c_.Port.OnMainThread([&] { c_.Records.Defs.Paths.NcProgram = *name; });
    // ncProgramGiven is raised only around the select command.
    r_.ncProgramGiven = 1;
    const int64_t selected = c_.Target.SendCommand(CommandId::kSelectNcProgram, 0);
    r_.ncProgramGiven = 0;
    if (selected != 1) Problem("the NC program was not selected", kAutomationNcError);
  }

  void SelectBasicModel(std::string_view line, size_t at) {
    std::optional<std::string> name;
    if (!Argument(line, at, name)) return;
    const bool taken = Read([&] {
      // Without a workpiece nothing changes, not even the stored name.
      if (c_.Records.Work->WorkPresent == 0) return false;
      DefinitionFilePaths& paths = c_.Records.Defs.Paths;
      if (name) {
        paths.BasicModel = *name;
        paths.BasicModelTitle = FileNamePart(*name);
      }
      // The difference-paint menu item is enabled exactly when a basic model path is stored,
      // whether or not this line named one.
      if (MenuItem* item = FindCommand(c_.Shell.Menu, CommandId::kDifferencePaint))
        item->Enabled = !paths.BasicModel.empty();
      return true;
    });
    if (!taken) {
      LogLine("no workpiece: the basic model is not taken");
      return;
    }
    if (!silent_) c_.Port.RefreshStatusBar();
  }

  // path points at the DefinitionFilePaths member to fill, so one method serves the tool table,
  // controller and machine files.
  void LoadDefinition(std::string_view line, size_t at, std::string DefinitionFilePaths::*path,
                      CommandId id) {
    std::optional<std::string> name;
    if (!Argument(line, at, name)) return;
    c_.Port.OnMainThread([&] {
      if (name) c_.Records.Defs.Paths.*path = *name;
      // PathPreset is set even when no name was given.
      c_.Shell.PathPreset = 1;
    });
    if (c_.Target.SendCommand(id, 0) != 1) Problem("the file was not read", kAutomationCommandFailed);
  }

  void Verify(int32_t mode, int64_t quiet) {
    r_.verifyMode = mode;
    const int64_t result = c_.Target.SendCommand(CommandId::kVerifyReport, quiet);
    r_.verifyMode = 0;
    if (result == -1) {
      Problem("the verify report found NC errors", kAutomationNcError);
    } else if (result != 1) {
      Problem("no verify report was written", kAutomationCommandFailed);
    }
  }

  void Pitch(Keyword keyword, std::string_view line, size_t at) {
    std::optional<double> first = OptionalNumberAt(line, at);
    std::optional<double> second;
    // SET_PITCH takes a work pitch and an optional ", move pitch"; a comma followed by no valid
    // pitch skips the whole line before the first number is checked.
    if (keyword == Keyword::kSetPitch) {
      while (at < line.size() && IsSpaceOrTab(line[at])) ++at;
      if (at < line.size() && line[at] == ',') {
        ++at;
        second = OptionalNumberAt(line, at);
        if (!second || !IsPitch(*second)) {
          Problem("the move pitch is no pitch; the line is skipped");
          return;
        }
      }
    }
    if (!first || !IsPitch(*first)) {
      Problem("no pitch is given; the line is skipped");
      return;
    }
    c_.Port.OnMainThread([&] {
      PitchSettings& pitch = c_.Records.Defs.Settings.Pitch;
      // SET_MOVE_PITCH sets only the move pitch and unlinks it from the work pitch.
      if (keyword == Keyword::kSetMovePitch) {
        pitch.MovePitch = *first;
        pitch.MovePitchLinked = 0;
        return;
      }
      pitch.WorkPitchSetting = pitch.WorkPitch = *first;
      pitch.AutoPitch = 0;
      // SET_WORK_PITCH stops here, leaving the move pitch and its link as they were.
      if (keyword != Keyword::kSetPitch) return;
      if (second) {
        pitch.MovePitch = *second;
        pitch.MovePitchLinked = 0;
      } else {
        pitch.MovePitchLinked = 1;
        // Linked, the move pitch follows the work pitch: with a factor of 2, SET_PITCH 0.5 gives a
        // move pitch of 1.
        pitch.MovePitch = pitch.MovePitchFactor * pitch.WorkPitch;
      }
    });
  }

  void Cut(int32_t attendedMode, CommandId id) {
    int64_t started = 0;
    if (silent_) {
      // The command line's own values come back after the run's start.
      const int32_t keepLength = r_.keepLengthReportClosed.exchange(1);
      const int32_t keepInterference = r_.keepInterferenceReportClosed.exchange(1);
      const int32_t batch = r_.batchMode.exchange(1);
      r_.runMode = 6;
      started = c_.Target.SendCommand(CommandId::kCutShowResult, 0);
      r_.keepLengthReportClosed = keepLength;
      r_.keepInterferenceReportClosed = keepInterference;
      r_.batchMode = batch;
    } else {
      r_.runMode = attendedMode;
      started = c_.Target.SendCommand(id, 0);
    }
    if (started != 1) {
      Problem("the run was not started", kAutomationCommandFailed);
      return;
    }
    // When the program is stopping, the log section is not ended and no break is marked.
    if (!WaitWhileRunBusy(c_)) return;
    c_.Port.EndLogSection();
    // A run stopped early sets breakPending_, which the next line must answer with CONTINUE.
    if (c_.Port.RunStoppedEarly()) breakPending_ = true;
  }

  void Difference(std::string_view line, size_t at) {
    const bool basicModel = Read([this] { return !c_.Records.Defs.Paths.BasicModel.empty(); });
    if (!basicModel) {
      Problem("no basic model: no difference painting", kAutomationCommandFailed);
      return;
    }
    // The first + or - after the keyword starts the DIFF argument; without one the stored
    // difference settings are sent unchanged.
    const size_t sign = line.find_first_of("+-", at);
    if (sign != std::string_view::npos) {
      c_.Port.OnMainThread(
          [&] { ParseDiffArgument(line.substr(sign), c_.Records.Defs.Difference); });
    }
    r_.differenceJob = 1;
    const int64_t result = c_.Target.SendCommand(CommandId::kDifferencePaint, 0);
    r_.differenceJob = 0;
    if (result != 1) Problem("the difference painting failed", kAutomationCommandFailed);
  }

  void Key(std::string_view line, size_t at) {
    // One separator, then the key's character.
    if (at + 1 >= line.size()) {
      Problem("no key is named; the line is skipped");
      return;
    }
    const char c = line[at + 1];
    const char upper = ToUpperAscii(c);
    // KEY F1 to KEY F9 send function keys; an F with no digit 1 to 9 behind it is typed as the
    // letter F.
    if (upper == 'F' && at + 2 < line.size() && line[at + 2] >= '1' && line[at + 2] <= '9') {
      c_.Target.SendKey(vk::F(line[at + 2] - '0'), true);
      return;
    }
    // The zoom box and the centring at the cursor need a person at the mouse.
    if (upper == 'M' || upper == 'Z') return;
    const int32_t key = VirtualKeyForCharacter(c);
    if (key == 0) {
      Problem("no key types that character; the line is skipped");
      return;
    }
    c_.Target.SendKey(key, false);
  }

  void Sleep(std::string_view line, size_t at) {
    const std::optional<double> ms = OptionalNumberAt(line, at);
    // A missing, non-positive or huge value (1e15 or more) waits not at all.
    auto left = static_cast<int64_t>(ms && *ms > 0 && *ms < 1e15 ? *ms : 0);
    // The wait is cut into steps of at most kRunPollMs so a stopping program is noticed between
    // them; 250 ms in steps of 100 sleeps 100, 100 and 50.
    while (left > 0 && !c_.Port.Stopping()) {
      const int64_t step = left < kRunPollMs ? left : kRunPollMs;
      std::this_thread::sleep_for(std::chrono::milliseconds(step));
      left -= step;
    }
  }

  void SaveImage(std::string_view line, size_t at) {
    std::optional<std::string> name;
    if (!Argument(line, at, name)) return;
    c_.Port.OnMainThread([&] {
      // Without an image file record the name is not stored, but PathPreset is still set and the
      // save is still sent.
      if (name && c_.ImageFile != nullptr) *c_.ImageFile = *name;
      c_.Shell.PathPreset = 1;
    });
    if (c_.Target.SendCommand(CommandId::kSaveImage, 0) != 1)
      Problem("the image was not saved", kAutomationCommandFailed);
  }

  void Exec(std::string_view line, size_t at) {
    std::vector<std::string> arguments;
    // EXEC must be followed by a blank or tab, like any argument; otherwise it counts as naming no
    // program.
    const MacroArgumentStatus command =
        at < line.size() && IsSpaceOrTab(line[at])
            ? ReadMacroCommand(line.substr(at), {ncFolder_, workFolder_}, arguments)
            : MacroArgumentStatus::kNone;
    if (command == MacroArgumentStatus::kNone) {
      Problem("no program is named; the line is skipped", kAutomationCommandFailed);
      return;
    }
    if (command == MacroArgumentStatus::kTooLong) {
      Problem("the command is longer than 255 characters; the line is skipped",
              kAutomationCommandFailed);
      return;
    }
    // The program started on a macro knows which macros run above it.
    const ChildResult child = RunChildProcess(arguments, {std::string(kMacroChainVariable) + "=" +
                                                          ExtendedMacroChain(chain_, identity_)});
    if (!child.Started) {
      Problem("the program could not be started: " + child.Error, kAutomationCommandFailed);
    } else if (child.ExitStatus != 0) {
      // A non-zero exit status is only logged; it does not count as a problem.
      LogLine("the program ended with code " + std::to_string(child.ExitStatus));
    }
  }

  AutomationContext& c_;
  // r_ is the CommandLine record of c_.Records; its fields are set and reset around commands
  // without going through the main thread.
  CommandLineRequest& r_;
  const bool silent_;
  std::string name_;
  std::string ncFolder_;
  std::string workFolder_;
  // This macro file's identity and the chain of macros it runs below.
  std::string identity_;
  std::string chain_;
  // The 1-based number of the line being run; 0 before RunLines starts.
  size_t lineNumber_ = 0;
  // Set by a run that stopped early; cleared only by a CONTINUE line.
  bool breakPending_ = false;
  // The macro ends at this line (a failure while unattended).
  bool ended_ = false;
  // Remains kAutomationDone unless a failure or a break sets it.
  int32_t result_ = kAutomationDone;
};

}  // namespace

std::vector<std::string> MacroLines(std::string_view content) {
  // Each line loses its trailing blanks, tabs and line-end characters, so a line holding only
  // those becomes empty and is skipped.
  std::vector<std::string> lines = SplitLines(content);
  for (std::string& line : lines) line.resize(TrimEnd(line).size());
  return lines;
}

MacroLineHead ReadMacroLineHead(std::string_view line) {
  // Gives the matched keyword text and its length, or an empty head when the line starts with no
  // whole keyword.
  const KeyEntry<Keyword>* entry = MatchKeyword(line);
  if (entry == nullptr) return {};
  return {entry->Text, entry->Text.size()};
}

// True once the run is no longer busy, false when the program is stopping first.
bool WaitWhileRunBusy(AutomationContext& context) {
  for (;;) {
    // The change count is taken before RunBusy is asked, so a change that lands between the two
    // already differs from seen when the wait begins.
    const uint64_t seen = context.Port.RunChanges();
    if (!context.Target.RunBusy()) return true;
    if (context.Port.Stopping()) return false;
    context.Port.WaitForRunChange(seen, kRunPollMs);
  }
}

// Each call builds a fresh MacroRun, so line number, break state and result start anew for every
// macro.
int32_t RunMacroFile(AutomationContext& context) { return MacroRun(context).Run(); }

}  // namespace vestan
