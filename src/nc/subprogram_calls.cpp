// Subprogram levels pushed by the interpreter's calls and left by its
// returns; the line reader pops a file level itself at the file's end.
#include <algorithm>
#include <cstdio>
#include <string>

#include "definitions/definition_file.h"
#include "nc/block_interpreter.h"
#include "nc/line_reader.h"
#include "nc/nc_modal_operations.h"
#include "nc/nurbs.h"
#include "nc/plugin_path.h"

namespace vestan {

namespace {

// The name as the call wrote it, without the line end the rest of a line
// carries.
std::string_view CalledName(std::string_view name) {
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.remove_suffix(1);
  return name;
}

// Opens the folder's file of that name; the name as written first, then
// matched case-insensitively, "\" and "/" both separating folders. The built
// path becomes the file opened, which the second bar measures.
FileStream OpenSubprogramFile(SubprogramStack& stack, std::string_view name) {
  stack.BuiltPath = stack.Folder + std::string(name);
  const std::string path = ResolveDefinitionPath(stack.BuiltPath).string();
  FileStream stream = OpenNcFile(path);
  if (stream) stack.BuiltPath = path;
  return stream;
}

std::string ProgramName(const char* format, int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

// A call whose program is found nowhere refuses the block at its line: the
// cut would go on without the subprogram's moves.
void RefuseMissingSubprogram(NcContext& context, std::string_view name) {
  RaiseNcAlarm(context, kAlarmSubprogramMissing, name);
}

void PushFileLevel(NcContext& context, NcReader& reader, std::string name, FileStream stream,
                   int32_t repeats) {
  SubprogramStack& stack = context.Subprograms;
  SubprogramLevel& level = stack.Levels[static_cast<size_t>(stack.Depth)];
  level = SubprogramLevel{};
  level.Stream = std::move(stream);
  level.Name = std::move(name);
  level.Repeats = repeats;
  ++stack.Depth;
  context.Modal.ShownLine = 0;
  if (reader.Progress != nullptr) BeginSubProgress(*reader.Progress, stack.BuiltPath, 0);
}

void PushMemoryLevel(NcContext& context, NcReader& reader, int32_t number, int32_t entry,
                     int32_t repeats) {
  SubprogramStack& stack = context.Subprograms;
  const LoadedProgramEntry& program = reader.Program.Index[static_cast<size_t>(entry)];
  SubprogramLevel& level = stack.Levels[static_cast<size_t>(stack.Depth)];
  level = SubprogramLevel{};
  level.Name = ProgramName(number >= 1000 ? "O%d" : "O%04d", number);
  level.LineCounter = static_cast<uint32_t>(program.Line);
  context.Modal.ShownLine = program.Line;
  level.InMemory = 1;
  level.ProgramIndex = entry;
  level.Repeats = repeats;
  ++stack.Depth;
  // The bar counts the program's bytes as the lines are read.
  if (reader.Progress != nullptr)
    BeginSubProgress(*reader.Progress, {},
                     static_cast<int32_t>(std::min<size_t>(program.Length, INT32_MAX)));
}

// The program of that number as a file of the folder: "O%d", and for
// numbers below 1000 "O%04d" as well. The name tried last stays in name.
FileStream OpenNumberedFile(SubprogramStack& stack, int32_t number, std::string& name) {
  name = ProgramName("O%d", number);
  FileStream stream = OpenSubprogramFile(stack, name);
  if (!stream && number < 1000) {
    name = ProgramName("O%04d", number);
    stream = OpenSubprogramFile(stack, name);
  }
  return stream;
}

}  // namespace

void PushSubprogram(NcContext& context, NcPassRecords& records, NcReader& reader,
                    const SubprogramCall& call) {
  SubprogramStack& stack = context.Subprograms;
  if (stack.Depth < 0 || stack.Depth >= kMaxSubprogramLevels) return;
  const int32_t repeats = std::max(call.Repeats, 1);
  switch (call.Kind) {
    case SubprogramCallKind::kByName: {
      const std::string name(CalledName(call.Name));
      if (name.empty()) return;
      FileStream stream = OpenSubprogramFile(stack, name);
      if (!stream) {
        RefuseMissingSubprogram(context, name);
        return;
      }
      PushFileLevel(context, reader, name, std::move(stream), repeats);
      return;
    }
    case SubprogramCallKind::kByNumberMemory: {
      // A program after the main program in the same file first (held in
      // memory or not, the index knows it), then a file of its number; with
      // the program held in memory OSP's CALL O n looks in the index alone.
      const int32_t entry = FindProgramInIndex(reader.Program, call.Number);
      if (entry >= 0) {
        PushMemoryLevel(context, reader, call.Number, entry, repeats);
        return;
      }
      std::string name;
      FileStream stream = IsOspDialect(records.Defs.Controller)
                              ? FileStream{}
                              : OpenNumberedFile(stack, call.Number, name);
      if (!stream) {
        RefuseMissingSubprogram(context,
                                ProgramName(call.Number >= 1000 ? "O%d" : "O%04d", call.Number));
        return;
      }
      PushFileLevel(context, reader, std::move(name), std::move(stream), repeats);
      return;
    }
    case SubprogramCallKind::kByNumberFile: {
      // M198 calls a file; the same file's programs serve when there is none.
      std::string name;
      FileStream stream = OpenNumberedFile(stack, call.Number, name);
      if (stream) {
        PushFileLevel(context, reader, std::move(name), std::move(stream), repeats);
        return;
      }
      const int32_t entry = FindProgramInIndex(reader.Program, call.Number);
      if (entry < 0) {
        RefuseMissingSubprogram(context, name);
        return;
      }
      PushMemoryLevel(context, reader, call.Number, entry, repeats);
      return;
    }
  }
}

bool RepeatSubprogramLevel(NcContext& context, const NcReader& reader) {
  SubprogramStack& stack = context.Subprograms;
  if (stack.Depth <= 0 || stack.Depth > kMaxSubprogramLevels) return false;
  SubprogramLevel& level = stack.Levels[static_cast<size_t>(stack.Depth - 1)];
  if (level.Repeats <= 1) return false;
  if (level.InMemory != 0) {
    const std::vector<LoadedProgramEntry>& index = reader.Program.Index;
    if (level.ProgramIndex < 0 || static_cast<size_t>(level.ProgramIndex) >= index.size())
      return false;
    level.ByteOffset = 0;
    level.LineCounter = static_cast<uint32_t>(index[static_cast<size_t>(level.ProgramIndex)].Line);
  } else {
    if (!level.Stream || std::fseek(level.Stream.get(), 0, SEEK_SET) != 0) return false;
    level.LineCounter = 0;
  }
  --level.Repeats;
  context.Modal.ShownLine = static_cast<int32_t>(level.LineCounter);
  return true;
}

void ReturnFromSubprogram(NcContext& context, NcPassRecords& records, NcReader& reader) {
  SubprogramStack& stack = context.Subprograms;
  if (stack.Depth <= 0 || stack.Depth > kMaxSubprogramLevels) return;
  if (RepeatSubprogramLevel(context, reader)) return;
  const int32_t depth = --stack.Depth;
  const bool callerInMemory =
      depth > 0 && stack.Levels[static_cast<size_t>(depth - 1)].InMemory != 0;
  context.Modal.ShownLine =
      depth == 0 ? static_cast<int32_t>(context.Modal.MainLineCounter)
                 : static_cast<int32_t>(stack.Levels[static_cast<size_t>(depth - 1)].LineCounter);
  // M99 and RTS move the editor; HEIDENHAIN's END PGM does not.
  const ControllerDefinition& controller = records.Defs.Controller;
  const bool heidenhain = IsHeidenhainDialect(controller);
  if (!heidenhain && (depth == 0 || callerInMemory) &&
      records.Control().CuttingMode.load() >= kCuttingReal && reader.Editor.FollowRun != 0 &&
      reader.Editor.FollowSubprograms != 0)
    reader.Editor.CursorMoves.push_back({EditorCursorMove::kJump, context.Modal.ShownLine});
  stack.Levels[static_cast<size_t>(depth)] = SubprogramLevel{};
  if (depth == 0 && reader.Progress != nullptr) EndSubProgress(*reader.Progress);
}

BlockInterpreterHooks MakeNcReaderHooks(NcReader& reader) {
  BlockInterpreterHooks hooks;
  hooks.CallSubprogram = [&reader](NcContext& context, NcPassRecords& records,
                                   const SubprogramCall& call) {
    PushSubprogram(context, records, reader, call);
  };
  hooks.ReturnFromSubprogram = [&reader](NcContext& context, NcPassRecords& records) {
    ReturnFromSubprogram(context, records, reader);
  };
  hooks.NextPluginRecord = [&reader](NcContext&, PluginPathRecord& record) {
    if (reader.Record.Delivered == 0) return false;
    record = reader.Record;
    return true;
  };
  hooks.ReadNurbsBlocks = [&reader](NcContext& context, NcPassRecords& records, size_t offset,
                                    char knotLetter) {
    ReadNurbsBlocks(context, records, reader, offset, knotLetter);
  };
  hooks.SeeComment = [&reader](NcContext& context, NcPassRecords& records, std::string_view) {
    RunNcCommentPlugin(context, records, reader);
  };
  return hooks;
}

}  // namespace vestan
