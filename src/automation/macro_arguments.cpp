/*
 * Parses the arguments of macro lines. It expands the $(ncdir) and $(workdir) folder variables
 * within the 255-character limit, reads the single argument behind a keyword, splits and expands
 * an EXEC command, and sets the four interference-check modes from their letters.
 * ReadMacroArgument and ReadMacroCommand both go through ExpandPathVariables, so any argument they
 * hand back has its variables replaced.
 */
#include "automation/macro_arguments.h"

#include "foundation/text_fields.h"
#include "platform/child_process.h"

namespace vestan {

namespace {

// The value a check takes for its letter; letters it does not take are off.
int32_t CheckValue(char letter, std::string_view letters) {
  // The letter's position in letters is its value, so the first letter (N) and any letter not
  // listed both give 0; with "NOCYS", C gives 2 and S gives 4.
  const size_t at = letters.find(ToUpperAscii(letter));
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at);
}

}  // namespace

bool ExpandPathVariables(std::string_view text, const PathVariables& variables, std::string& out) {
  out.clear();
  size_t at = 0;
  while (at < text.size()) {
    // A "$(" with no ")", or with a name longer than kMacroVariableNameMax, falls through and is
    // copied character by character like any other text.
    if (text.compare(at, 2, "$(") == 0) {
      const size_t close = text.find(')', at + 2);
      if (close != std::string_view::npos && close - (at + 2) <= kMacroVariableNameMax) {
        const std::string_view name = text.substr(at + 2, close - at - 2);
        if (MatchesKey(name, "ncdir")) {
          out += variables.NcFolder;
        } else if (MatchesKey(name, "workdir")) {
          out += variables.WorkFolder;
        }
        at = close + 1;
        if (out.size() > kMacroArgumentMaxLength) break;
        continue;
      }
    }
    out += text[at++];
    // Checked after each character, so the loop stops as soon as the limit is passed instead of
    // copying the whole text.
    if (out.size() > kMacroArgumentMaxLength) break;
  }
  if (out.size() <= kMacroArgumentMaxLength) return true;
  out.clear();
  return false;
}

MacroArgumentResult ReadMacroArgument(std::string_view source, size_t at,
                                      const PathVariables& variables, std::string& target) {
  MacroArgumentResult result;
  result.End = at;
  if (at >= source.size() || !IsSpaceOrTab(source[at])) return result;
  while (at < source.size() && IsSpaceOrTab(source[at])) ++at;
  std::string_view argument;
  result.Quoted = at < source.size() && source[at] == '"';
  if (result.Quoted) {
    const size_t close = source.find('"', at + 1);
    const size_t end = close == std::string_view::npos ? source.size() : close;
    argument = source.substr(at + 1, end - at - 1);
    result.End = close == std::string_view::npos ? source.size() : close + 1;
  } else {
    argument = source.substr(at);
    result.End = source.size();
  }
  result.Written = argument;
  // The written length is checked before expanding, so an argument over 255 characters is refused
  // even if its variables would expand shorter.
  if (argument.size() > kMacroArgumentMaxLength || !ExpandPathVariables(argument, variables, target)) {
    target.clear();
    result.Status = MacroArgumentStatus::kTooLong;
    return result;
  }
  result.Status = MacroArgumentStatus::kRead;
  return result;
}

MacroArgumentStatus ReadMacroCommand(std::string_view text, const PathVariables& variables,
                                     std::vector<std::string>& arguments) {
  arguments.clear();
  size_t length = 0;
  for (const std::string& part : SplitCommandArguments(text)) {
    std::string expanded;
    const bool expands = ExpandPathVariables(part, variables, expanded);
    // Each part after the first adds one for the blank joining it: parts "prog" and "a b" count 4
    // + 1 + 3 = 8.
    length += (arguments.empty() ? 0 : 1) + expanded.size();
    if (!expands || length > kMacroArgumentMaxLength) {
      arguments.clear();
      return MacroArgumentStatus::kTooLong;
    }
    arguments.push_back(std::move(expanded));
  }
  if (arguments.empty() || arguments.front().empty()) {
    arguments.clear();
    return MacroArgumentStatus::kNone;
  }
  return MacroArgumentStatus::kRead;
}

void SetInterferenceCheckModes(std::string_view text, InterferenceCheckSettings& checks) {
  size_t at = 0;
  while (at < text.size() && IsSpaceOrTab(text[at])) ++at;
  // Past the end of text a blank is returned, which no check takes, so a missing letter turns its
  // check off.
  const auto letter = [&](size_t i) { return at + i < text.size() ? text[at + i] : ' '; };
  // Each check's letters at the values they set ("-" a letter it does not take).
  checks.Interference = CheckValue(letter(0), "NYS");
  checks.ArborCheck = CheckValue(letter(1), "NOCYS");
  checks.HeightCheck = CheckValue(letter(2), "NOYS");
  checks.ChipWidthCheck = CheckValue(letter(3), "NOYS");
  UpdateMachineCheckFlag(checks);
}

}  // namespace vestan
