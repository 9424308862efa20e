/*
 * Turns a list of dropped files into an ordered plan of commands, maps F5 to F9 to commands, and
 * decides whether the definition file check runs when the window activates. For a drop, each
 * file's upper-cased ending is worked out once, after any shortcut is resolved. A series of passes
 * then each takes the first file whose ending matches, so the order of the passes is the order of
 * the plan. Nothing here acts; the caller carries out the plan and logs Refused.
 */
#include "shell/core/main_window_rules.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/virtual_keys.h"
#include "shell/core/file_dialog_rules.h"

namespace vestan {

namespace {

// The ending counts only when its dot lies after the last separator: "C:\a.b\file" gives "" and
// "x.stl" gives ".STL"; "x." gives ".".
std::string UpperEnding(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ending(path.substr(dot));
  for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ending;
}

// The ending passed in is already upper-cased, so the fixed endings compare exactly, while the
// user's endings go through MatchUserExtension, which ignores case.
bool IsWorkEnding(const std::string& ending, const DropFacts& facts) {
  for (const char* known : {".DME", ".DMF", ".DMEZ", ".DMFZ", ".STL"}) {
    if (ending == known) return true;
  }
  // The user's endings are whole endings: ".ABC" matches "a.abc", not "a.xabc".
  for (const std::string& user : facts.UserModelExtensions) {
    // A user ending given without its dot ("abc") becomes ".abc", so the match needs the dot as
    // well; an empty ending never matches.
    const std::string whole = user.starts_with('.') ? user : "." + user;
    if (!ending.empty() && MatchUserExtension(true, ending, whole)) return true;
  }
  return false;
}

}  // namespace

DropPlan ClassifyDroppedFiles(const std::vector<std::string>& files, const DropFacts& facts,
                              const std::function<bool(std::string&)>& resolve) {
  DropPlan plan;
  // An empty drop gives an empty plan with no refusal text.
  if (files.empty()) return plan;
  if (facts.RunActive) {
    plan.Refused = "Dropped files are not taken during a run.";
    return plan;
  }
  struct Dropped {
    std::string Path;
    std::string Ending;
  };
  std::vector<Dropped> dropped;
  for (const std::string& file : files) {
    Dropped d{file, UpperEnding(file)};
    // Only ".LNK" is resolved; without a resolver, or when it fails, the file keeps the ".LNK"
    // ending and is classified by it.
    if (d.Ending == ".LNK" && resolve && resolve(d.Path)) d.Ending = UpperEnding(d.Path);
    dropped.push_back(std::move(d));
  }
  // The pointer it returns points into dropped, which is not changed after this point, so it stays
  // valid for the rest of the function.
  auto first = [&](auto&& matches) -> const Dropped* {
    auto it = std::find_if(dropped.begin(), dropped.end(),
                           [&](const Dropped& d) { return matches(d.Ending); });
    return it == dropped.end() ? nullptr : &*it;
  };
  // Only the first file with an ending becomes an action; other files with the same ending are
  // left out.
  auto command = [&](std::string_view ending, CommandId id) {
    if (const Dropped* d = first([&](const std::string& e) { return e == ending; })) {
      plan.Actions.push_back({DropActionKind::kCommand, id, d->Path});
    }
  };
  // The passes run in this order, so dropping "b.ttl" and "a.mtl" gives kLoadMachine for a.mtl
  // first, then kLoadToolTable for b.ttl.
  command(".MTL", CommandId::kLoadMachine);
  command(".CTL", CommandId::kLoadController);
  command(".TTL", CommandId::kLoadToolTable);
  if (const Dropped* d = first([](const std::string& e) { return e == ".CTC"; })) {
    plan.Actions.push_back({DropActionKind::kColourFile, CommandId::kNone, d->Path});
  }
  if (const Dropped* d = first([&](const std::string& e) { return IsWorkEnding(e, facts); })) {
    // Only an STL becomes the basic model, and only with Ctrl held and a workpiece loaded; a DME,
    // DMF or user ending always loads the workpiece.
    const bool basic = d->Ending == ".STL" && facts.CtrlHeld && facts.WorkPresent;
    plan.Actions.push_back({DropActionKind::kCommand,
                            basic ? CommandId::kBasicModel : CommandId::kLoadWork, d->Path});
  }
  // Any ending no other pass claims, including a file with no ending at all, counts as an NC
  // program.
  if (const Dropped* d = first([&](const std::string& e) {
        return e != ".MTL" && e != ".CTL" && e != ".TTL" && e != ".CTC" && e != ".MAC" &&
               !IsWorkEnding(e, facts);
      })) {
    plan.Actions.push_back({DropActionKind::kCommand, CommandId::kSelectNcProgram, d->Path});
  }
  // A refused macro still leaves the earlier actions in the plan.
  if (const Dropped* d = first([](const std::string& e) { return e == ".MAC"; })) {
    if (facts.WorkerRunning || facts.MacroRunning) {
      plan.Refused = "A macro is not started while other work is going: " + d->Path;
    } else if (d->Path.size() > kMaxMacroPath) {
      plan.Refused = "A macro path longer than 255 characters is not taken: " + d->Path;
    } else {
      plan.Actions.push_back({DropActionKind::kMacro, CommandId::kNone, d->Path});
    }
  }
  return plan;
}

CommandId FunctionKeyCommand(int32_t virtualKey, const FunctionKeyFacts& f) {
  // No key sends a command while the view is modal or no NC program is selected.
  if (f.ViewModal || !f.NcSelected) return CommandId::kNone;
  if (virtualKey == vk::F(5)) return CommandId::kCutShowResult;
  if (virtualKey == vk::F(6)) return CommandId::kPathDisplay;
  if (virtualKey == vk::F(7)) return CommandId::kPathWithoutRotary;
  if (virtualKey == vk::F(8) && f.SimPlugin1) return SimPluginCommand(0);
  if (virtualKey == vk::F(9) && f.SimPlugin2) return SimPluginCommand(1);
  return CommandId::kNone;
}

DefinitionCheck CheckOnActivation(bool checkOn, bool pathPreset, bool activating,
                                  bool runActive) {
  // For example, check on, no preset path, activating and a run active gives kDeferred; any
  // deactivation gives kNone.
  if (!checkOn || pathPreset || !activating) return DefinitionCheck::kNone;
  return runActive ? DefinitionCheck::kDeferred : DefinitionCheck::kNow;
}

}  // namespace vestan
