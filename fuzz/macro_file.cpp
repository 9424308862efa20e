// Macro files: the first byte picks silent mode, unattended work and a run
// that stops early; two short strings are the NC and work folders; the rest
// is the macro. Its lines are read as the runner reads them, and each
// line's parts written again (the keyword as the table spells it, a file
// argument quoted or not as it was, EXEC's arguments each quoted where they
// hold a blank) read the same. The macro then runs against a recording
// target, EXEC and SLEEP lines left out (nothing is started, nothing
// waits), and so does the macro written again: both send the same commands
// with the same names and values, and every name a command takes holds at
// most 255 characters, every pitch is a number above 0.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation_fakes.h"
#include "automation/macro_arguments.h"
#include "automation/macro_runner.h"
#include "foundation/text_fields.h"
#include "fuzz_support.h"
#include "platform/child_process.h"

using namespace vestan;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The parts of a command, each quoted where it holds a blank or is empty.
std::string JoinCommand(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    FUZZ_CHECK(part.find('"') == std::string::npos);
    if (!text.empty()) text += ' ';
    const bool quote = part.empty() || part.find_first_of(" \t") != std::string::npos;
    text += quote ? "\"" + part + "\"" : part;
  }
  return text;
}

// The keywords whose argument is a file name, read as a macro argument.
bool IsFileKeyword(std::string_view keyword) {
  for (std::string_view file : {"LOAD_WORK", "SAVE_WORK", "SELECT_NCDATA", "SELECT_BASIC_MODEL",
                                "LOAD_TTL", "LOAD_CTL", "LOAD_MTL", "SAVE_IMAGE"})
    if (keyword == file) return true;
  return false;
}

// One line written again from what was read of it.
std::string WriteAgain(std::string_view line, const PathVariables& folders) {
  const MacroLineHead head = ReadMacroLineHead(line);
  if (head.Keyword.empty() || head.Keyword == "#") return std::string(line);
  std::string again(head.Keyword);
  const std::string_view rest = line.substr(head.ArgumentAt);
  if (head.Keyword == "EXEC") {
    if (rest.empty() || !IsBlank(rest[0])) return again + std::string(rest);
    const std::vector<std::string> parts = SplitCommandArguments(rest);
    FUZZ_CHECK(SplitCommandArguments(JoinCommand(parts)) == parts);
    return again + " " + JoinCommand(parts);
  }
  // The other keywords read their own forms (one character after one
  // separator, a blank and SILENT, numbers): their rest stays as written.
  if (!IsFileKeyword(head.Keyword)) return again + std::string(rest);
  std::string target;
  const MacroArgumentResult read = ReadMacroArgument(line, head.ArgumentAt, folders, target);
  FUZZ_CHECK(target.size() <= kMacroArgumentMaxLength);
  if (read.Status != MacroArgumentStatus::kRead) FUZZ_CHECK(target.empty());
  if (read.Status == MacroArgumentStatus::kNone) return again + std::string(rest);
  const std::string written(read.Written);
  again += read.Quoted ? " \"" + written + "\"" : " " + written;
  again += line.substr(read.End);
  // The argument read again is the same, and so is what follows it.
  const MacroLineHead head2 = ReadMacroLineHead(again);
  FUZZ_CHECK(head2.Keyword == head.Keyword);
  std::string target2;
  const MacroArgumentResult read2 = ReadMacroArgument(again, head2.ArgumentAt, folders, target2);
  FUZZ_CHECK(read2.Status == read.Status && read2.Quoted == read.Quoted);
  FUZZ_CHECK(read2.Written == read.Written && target2 == target);
  FUZZ_CHECK(again.substr(read2.End) == line.substr(read.End));
  return again;
}

// What a run of the macro did: the commands in order, each with the names
// and values in force when it came.
struct Run {
  std::vector<std::string> Calls;
  int32_t Result = 0;
};

void CheckValues(const Session& s, const std::string& image) {
  const DefinitionFilePaths& p = s.Defs.Paths;
  for (const std::string* name : {&p.NcProgram, &p.WorkLoad, &p.WorkSave, &p.BasicModel,
                                   &p.ToolTable, &p.Controller, &p.Machine, &image})
    FUZZ_CHECK(fuzz::Characters(*name) <= kMacroArgumentMaxLength);
  const PitchSettings& pitch = s.Defs.Settings.Pitch;
  FUZZ_CHECK(std::isfinite(pitch.WorkPitch) && pitch.WorkPitch > 0);
  FUZZ_CHECK(std::isfinite(pitch.MovePitch) && pitch.MovePitch > 0);
}

Run RunMacro(const std::string& text, uint8_t flags, const std::string& ncFolder,
             const std::string& workFolder) {
  testing::AutomationWorld w;
  w.S.Defs.Paths.NcFolder = ncFolder;
  w.S.Defs.Paths.WorkModelFolder = workFolder;
  w.S.CommandLine.silentMode = flags & 1;
  w.Context.Unattended = (flags & 2) != 0;
  w.Port.StoppedEarly = (flags & 4) != 0;
  w.S.Records.Work().WorkPresent = (flags & 8) != 0 ? 1 : 0;
  Run run;
  w.Target.OnCommand = [&](CommandId, int64_t) {
    CheckValues(w.S, w.ImageFile);
    const DefinitionFilePaths& p = w.S.Defs.Paths;
    run.Calls.push_back(p.NcProgram + "|" + p.WorkLoad + "|" + p.WorkSave + "|" + p.BasicModel +
                        "|" + p.ToolTable + "|" + p.Controller + "|" + p.Machine + "|" +
                        w.ImageFile);
  };
  w.S.Defs.Paths.MacroFile = fuzz::WriteScratchFile("job.mac", text);
  run.Result = RunMacroFile(w.Context);
  CheckValues(w.S, w.ImageFile);
  for (const std::string& call : w.Target.Calls) run.Calls.push_back(call);
  const Settings& settings = w.S.Defs.Settings;
  run.Calls.push_back(std::to_string(settings.Pitch.WorkPitch) + " " +
                      std::to_string(settings.Pitch.MovePitch) + " " +
                      std::to_string(w.S.Defs.Checks.Interference) +
                      std::to_string(w.S.Defs.Checks.ArborCheck) +
                      std::to_string(w.S.Defs.Checks.HeightCheck) +
                      std::to_string(w.S.Defs.Checks.ChipWidthCheck));
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t flags = input.ConsumeIntegral<uint8_t>();
  const std::string ncFolder = input.ConsumeRandomLengthString(40);
  const std::string workFolder = input.ConsumeRandomLengthString(40);
  const std::string text = input.ConsumeRemainingBytesAsString();
  const PathVariables folders{ncFolder, workFolder};

  // The lines, and the lines written again; both without what would start
  // a program or wait.
  const std::vector<std::string> lines = MacroLines(text);
  std::string kept, again;
  std::vector<std::string> keptLines;
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.find('\n') == std::string::npos && line.find('\0') == std::string::npos);
    const std::string written = WriteAgain(line, folders);
    const std::string_view keyword = ReadMacroLineHead(line).Keyword;
    if (keyword == "EXEC") {
      std::vector<std::string> arguments;
      const MacroArgumentStatus status =
          ReadMacroCommand(std::string_view(line).substr(4), folders, arguments);
      size_t length = 0;
      for (const std::string& a : arguments) length += a.size() + 1;
      FUZZ_CHECK(length <= kMacroArgumentMaxLength + 1);
      FUZZ_CHECK((status == MacroArgumentStatus::kRead) == !arguments.empty());
    }
    if (keyword == "EXEC" || keyword == "SLEEP") continue;
    kept += line + "\n";
    keptLines.push_back(line);
    again += written + "\n";
  }
  // The lines joined again are the same lines.
  FUZZ_CHECK(MacroLines(kept) == keptLines);
  const Run first = RunMacro(kept, flags, ncFolder, workFolder);
  const Run second = RunMacro(again, flags, ncFolder, workFolder);
  FUZZ_CHECK(first.Result == second.Result);
  FUZZ_CHECK(first.Calls == second.Calls);
  return 0;
}
