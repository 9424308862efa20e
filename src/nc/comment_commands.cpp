/*
 * Finds simulator commands in NC comment text. ParseCommentCommand strips the prefix and passes
 * what follows it to ParseSaveEachProcess. That function arms the per-process snapshots when
 * either keyword starts the text. SemicolonCommentText turns a line into comment text.
 */
#include "nc/comment_commands.h"

#include <array>

namespace vestan {

void ParseCommentCommand(std::string_view text, const CommentCommandInputs& in,
                         ProcessSnapshotTable& snapshots) {
  if (text.starts_with(kCommentCommandPrefix)) {
    ParseSaveEachProcess(text.substr(kCommentCommandPrefix.size()), in, snapshots);
  } else if (text.starts_with(' ') && text.substr(1).starts_with(kCommentCommandPrefix)) {
    ParseSaveEachProcess(text.substr(1 + kCommentCommandPrefix.size()), in, snapshots);
  }
}

void ParseSaveEachProcess(std::string_view text, const CommentCommandInputs& in,
                          ProcessSnapshotTable& snapshots) {
  constexpr std::array<std::string_view, 2> kKeywords = {"SAVE WORK AT EACH PROCESS",
                                                         "SAVE DME AT EACH PROCESS"};
  for (const std::string_view keyword : kKeywords) {
    // Matching is by prefix, so text may follow a keyword; the first match arms the snapshots
    // once.
    if (text.starts_with(keyword)) {
      ArmProcessSnapshots(snapshots, in.CurrentTool, in.NcProgram);
      return;
    }
  }
}

std::optional<std::string_view> SemicolonCommentText(std::string_view line) {
  // An empty line gives none; a line of ";" alone gives an empty view.
  if (!line.starts_with(';')) return std::nullopt;
  return line.substr(1);
}

}  // namespace vestan
