// The NC program held in memory: its text and the index of the programs
// that follow the main program in the same file.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "definitions/definition_file.h"
#include "foundation/path_text.h"
#include "foundation/text_fields.h"
#include "nc/line_reader.h"

namespace vestan {

namespace {

bool OspReturns(const ControllerDefinition& controller) { return IsOspDialect(controller); }


// The first letter, "(", ";" or line feed from pos on; the line's end when
// none.
size_t FindWordStart(std::string_view line, size_t pos) {
  while (pos < line.size()) {
    const char c = line[pos];
    if (IsAsciiLetter(c) || c == '(' || c == ';' || c == '\n') return pos;
    ++pos;
  }
  return pos;
}

// The index builder's states: before the main program's end, between
// programs, inside an indexed program.
enum class IndexState { kMainProgram, kBetween, kInProgram };

class ProgramIndexer {
 public:
  // Without buildText only the index is made: the text's length is counted
  // for the offsets but the text is not stored.
  ProgramIndexer(LoadedNcProgram& program, const ControllerDefinition& controller, bool buildText)
      : program_(program), controller_(controller), buildText_(buildText) {}

  void AddLine(std::string_view raw, int32_t number) {
    if (program_.Index.empty() && state_ == IndexState::kMainProgram)
      program_.PrologueLength += raw.size();
    std::string_view line = raw;
    if (!controller_.Tables.Replace.empty()) {
      replaced_.assign(raw);
      ApplyReplaceTable(replaced_, controller_.Tables.Replace, controller_.ReplaceType);
      line = replaced_;
    }
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n')
      line.remove_suffix(1);
    const size_t offset = textLength_;
    const size_t length = line.size();
    const bool ended = !line.empty() && (line.back() == '\n' || line.back() == '\r');
    textLength_ += length + (ended ? 0 : 1);
    if (buildText_) AppendToText(line, ended);

    size_t pos = FindWordStart(line, 0);
    if (pos < line.size() && (line[pos] == 'N' || line[pos] == 'n'))
      pos = FindWordStart(line, pos + 1);
    const char word = pos < line.size() ? line[pos] : '\0';
    if (word == 'O' && state_ != IndexState::kMainProgram) {
      open_ = {ConvertInteger(std::string_view(line).substr(pos + 1)), offset, number - 1, length};
      state_ = IndexState::kInProgram;
      return;
    }
    if (word == 'M') {
      AddToProgram(length);
      const int32_t code = ConvertInteger(std::string_view(line).substr(pos + 1));
      if (code == 30 || code == 2) {
        state_ = IndexState::kBetween;
      } else if (code == 99 && state_ == IndexState::kInProgram) {
        CloseProgram();
      }
      return;
    }
    if (word == 'R' && OspReturns(controller_) &&
        std::string_view(line).substr(pos).starts_with("RTS") && state_ == IndexState::kInProgram) {
      AddToProgram(length);
      CloseProgram();
      return;
    }
    AddToProgram(length);
  }

 private:
  void AppendToText(std::string_view line, bool ended) {
    const size_t offset = program_.Text.size();
    program_.Text.append(line);
    if (!ended) program_.Text.push_back('\0');
    // Every CR and LF of the text held becomes the NUL that ends its line
    // (searched for, not tested byte by byte: a line has one or two).
    char* const last = program_.Text.data() + program_.Text.size();
    for (const char end : {'\r', '\n'}) {
      char* c = program_.Text.data() + offset;
      while ((c = static_cast<char*>(std::memchr(c, end, static_cast<size_t>(last - c)))) !=
             nullptr)
        *c++ = '\0';
    }
  }

  void AddToProgram(size_t length) {
    if (state_ == IndexState::kInProgram) open_.Length += length;
  }
  void CloseProgram() {
    program_.Index.push_back(open_);
    state_ = IndexState::kBetween;
  }

  LoadedNcProgram& program_;
  const ControllerDefinition& controller_;
  const bool buildText_;
  size_t textLength_ = 0;
  IndexState state_ = IndexState::kMainProgram;
  LoadedProgramEntry open_;
  std::string replaced_;  // the line after REPLACE, kept from line to line
};

}  // namespace

int32_t LoadNcProgramText(NcContext& context, NcPassRecords& records, NcReader& reader) {
  if (records.ActiveReadPlugin >= 0) return kNcProgramFromPlugin;
  LoadedNcProgram& program = reader.Program;
  const std::string& name = records.Defs.Paths.NcProgram;
  const std::string path = ResolveDefinitionPath(name).string();
  // The levels of every pass look for subprograms beside the program.
  context.Subprograms.Folder = FolderPart(name);
  const std::optional<FileTime> time = LastWriteTime(path);
  const ControllerDefinition& controller = records.Defs.Controller;
  if (time && program.Time == time && program.Path == path &&
      program.Replace == controller.Tables.Replace &&
      program.ReplaceType == controller.ReplaceType && program.OspReturns == OspReturns(controller))
    return kNcProgramReady;

  program = LoadedNcProgram{};
  std::optional<std::string> bytes = time ? ReadFileBytes(path) : std::nullopt;
  if (!bytes) {
    records.Shell().Log("cannot read the NC program \"" + name + "\"");
    return kNcProgramNotOpened;
  }
  program.Path = path;
  program.Time = time;
  program.Replace = controller.Tables.Replace;
  program.ReplaceType = controller.ReplaceType;
  program.OspReturns = OspReturns(controller);
  // Only the programs after the main program are read from the text (the
  // main program is read from the file's bytes): the text is built, in a
  // second pass, only when the first finds such programs.
  const std::string_view all = *bytes;
  for (const bool buildText : {false, true}) {
    program.Index.clear();
    program.PrologueLength = 0;
    if (buildText) program.Text.reserve(all.size() + all.size() / 8 + 1);
    ProgramIndexer indexer(program, controller, buildText);
    size_t start = 0;
    int32_t number = 1;
    while (start < all.size()) {
      const size_t feed = all.find('\n', start);
      const size_t end = feed == std::string_view::npos ? all.size() : feed + 1;
      indexer.AddLine(all.substr(start, end - start), number);
      start = end;
      if (number < INT32_MAX) ++number;
    }
    if (program.Index.empty()) break;
  }
  program.Bytes = std::move(*bytes);
  return kNcProgramReady;
}

int32_t FindProgramInIndex(const LoadedNcProgram& program, int32_t number) {
  for (size_t i = 0; i < program.Index.size(); ++i)
    if (program.Index[i].Number == number) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace vestan
