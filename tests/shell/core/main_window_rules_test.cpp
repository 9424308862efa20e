// Dropped files, function keys and the definition check on activation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/virtual_keys.h"
#include "shell/core/main_window_rules.h"

namespace vestan {
namespace {

using enum CommandId;

// Reduces a plan to its commands in plan order, so a test can check the order of the actions apart
// from their paths.
std::vector<CommandId> Commands(const DropPlan& plan) {
  std::vector<CommandId> ids;
  for (const DropAction& a : plan.Actions) ids.push_back(a.Command);
  return ids;
}

// A resolver that never resolves: returning false leaves each dropped path as it is, so each file
// is classed by its own ending.
const auto kNoLinks = [](std::string&) { return false; };

// The machine, dropped last, comes first. Of two programs only the first dropped is selected.
// Endings match in any case, as ".TTL" shows.
TEST(DroppedFiles, DefinitionsComeFirstThenTheWorkThenTheProgram) {
  const DropPlan plan =
      ClassifyDroppedFiles({"/a/prog.nc", "/a/tools.TTL", "/a/second.nc", "/a/m.mtl"}, {}, kNoLinks);
  EXPECT_EQ(Commands(plan),
            (std::vector<CommandId>{kLoadMachine, kLoadToolTable, kSelectNcProgram}));
  EXPECT_EQ(plan.Actions[0].Path, "/a/m.mtl");
  EXPECT_EQ(plan.Actions[2].Path, "/a/prog.nc");  // the first of the programs
  EXPECT_EQ(plan.Refused, "");
}

TEST(DroppedFiles, EachKindOfFile) {
  struct Case {
    const char* Name;
    std::vector<std::string> Files;
    DropFacts Facts;
    std::vector<CommandId> Commands;
  };
  DropFacts ctrlWithWork;
  ctrlWithWork.CtrlHeld = true;
  ctrlWithWork.WorkPresent = true;
  DropFacts ctrlOnly;
  ctrlOnly.CtrlHeld = true;
  DropFacts user;
  user.UserModelExtensions = {"abc"};
  // Ctrl over a workpiece makes an STL the basic model, while Ctrl alone loads it as the
  // workpiece. The dot of "nc.d" belongs to a folder, not an ending. The colour file and the macro
  // each give an action of kNone.
  const std::vector<Case> cases = {
      {"controller and colours", {"x.ctc", "y.Ctl"}, {}, {kLoadController, kNone}},
      {"a workpiece of every ending", {"w.dmfz", "p.nc"}, {}, {kLoadWork, kSelectNcProgram}},
      {"STL with Ctrl over a workpiece", {"b.stl"}, ctrlWithWork, {kBasicModel}},
      {"STL with Ctrl and no workpiece", {"b.stl"}, ctrlOnly, {kLoadWork}},
      {"the user's model ending", {"m.ABC"}, user, {kLoadWork}},
      {"no ending is a program", {"/nc.d/O1234"}, {}, {kSelectNcProgram}},
      {"a macro", {"job.mac"}, {}, {kNone}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Commands(ClassifyDroppedFiles(c.Files, c.Facts, kNoLinks)), c.Commands) << c.Name;
  }
}

// The resolver rewrites the path in place and returns true, so the file is classed by the target's
// ".ttl" and carries the target's path.
TEST(DroppedFiles, AShortcutIsReadAsItsTarget) {
  const auto resolve = [](std::string& path) {
    if (path != "/d/tools.lnk") return false;
    path = "/real/atc.ttl";
    return true;
  };
  const DropPlan plan = ClassifyDroppedFiles({"/d/tools.lnk"}, {}, resolve);
  ASSERT_EQ(Commands(plan), std::vector<CommandId>{kLoadToolTable});
  EXPECT_EQ(plan.Actions[0].Path, "/real/atc.ttl");
}

// With WorkerRunning only the macro is refused and named, while the tool table still loads.
TEST(DroppedFiles, NothingWhileARunUsesTheTablesAndNoSecondMacro) {
  DropFacts running;
  running.RunActive = true;
  DropPlan plan = ClassifyDroppedFiles({"m.mtl", "job.mac", "p.nc"}, running, kNoLinks);
  EXPECT_TRUE(plan.Actions.empty());
  EXPECT_NE(plan.Refused, "");

  DropFacts worker;
  worker.WorkerRunning = true;
  plan = ClassifyDroppedFiles({"job.MAC", "t.ttl"}, worker, kNoLinks);
  EXPECT_EQ(Commands(plan), std::vector<CommandId>{kLoadToolTable});
  EXPECT_NE(plan.Refused.find("job.MAC"), std::string::npos);

  DropFacts macro;
  macro.MacroRunning = true;
  EXPECT_TRUE(ClassifyDroppedFiles({"job.mac"}, macro, kNoLinks).Actions.empty());

  // A macro path the runner could not hold whole is refused, not cut.
  const std::string longPath = "/" + std::string(251, 'd') + ".mac";
  // 1 + 251 + 4 = 256 characters are refused; the same path without its leading slash, 255
  // characters, gives one action.
  plan = ClassifyDroppedFiles({longPath}, {}, kNoLinks);
  EXPECT_TRUE(plan.Actions.empty());
  EXPECT_NE(plan.Refused, "");
  EXPECT_EQ(ClassifyDroppedFiles({longPath.substr(1)}, {}, kNoLinks).Actions.size(), 1u);
}

// F4 and F8 post nothing until plugins are present; a modal view returns F5 to kNone.
TEST(FunctionKeys, PostTheirCommandsOnlyWithAProgram) {
  FunctionKeyFacts f;
  EXPECT_EQ(FunctionKeyCommand(vk::F(5), f), kNone);
  f.NcSelected = true;
  EXPECT_EQ(FunctionKeyCommand(vk::F(5), f), kCutShowResult);
  EXPECT_EQ(FunctionKeyCommand(vk::F(6), f), kPathDisplay);
  EXPECT_EQ(FunctionKeyCommand(vk::F(7), f), kPathWithoutRotary);
  EXPECT_EQ(FunctionKeyCommand(vk::F(8), f), kNone);
  EXPECT_EQ(FunctionKeyCommand(vk::F(4), f), kNone);
  f.SimPlugin1 = f.SimPlugin2 = true;
  EXPECT_EQ(FunctionKeyCommand(vk::F(8), f), kFirstSimPlugin);  // not perspective
  EXPECT_EQ(FunctionKeyCommand(vk::F(9), f), SimPluginCommand(1));
  f.ViewModal = true;
  EXPECT_EQ(FunctionKeyCommand(vk::F(5), f), kNone);
}

// Only true, false, true with a false fourth argument checks now, and a true fourth defers that
// check; a false first, true second or false third argument gives none.
TEST(ActivationCheck, WaitsForTheRun) {
  EXPECT_EQ(CheckOnActivation(true, false, true, false), DefinitionCheck::kNow);
  EXPECT_EQ(CheckOnActivation(true, false, true, true), DefinitionCheck::kDeferred);
  EXPECT_EQ(CheckOnActivation(false, false, true, false), DefinitionCheck::kNone);
  EXPECT_EQ(CheckOnActivation(true, true, true, false), DefinitionCheck::kNone);
  EXPECT_EQ(CheckOnActivation(true, false, false, false), DefinitionCheck::kNone);
}

}  // namespace
}  // namespace vestan
