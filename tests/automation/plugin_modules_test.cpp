// The module loader over the test modules (tests/modules): which modules
// count, in which order they take their slots, what INIT and refused texts
// and counts do, and a read module's path through the adapter.
#include "automation/plugin_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/recording_host.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

struct ModuleFolder {
  testing::ScratchFolder Folder;
  RecordingHost Host;
  PluginTable Table;
  ModuleLinks Links;
  MenuModel Menu = MainMenu();

  // A test module built as `built` placed under the loader's name.
  void Place(const std::string& built, const std::string& name) {
    std::filesystem::copy_file(std::string(VESTAN_TEST_MODULES) + "/" + built + ".so",
                               Folder / PluginFileName(name));
  }
  void Load() { LoadPluginModules(Table, Folder.Path(), Links, Host); }
  void Start(int32_t english = 1) { AddPluginMenuItems(Table, Links, Menu, english, Host); }
  bool Logged(const std::string& text) const {
    const auto lines = Host.Texts(RecordingHost::Call::kLog);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  std::vector<std::string> ReadNames() const {
    std::vector<std::string> names;
    for (const PluginSlot& slot : Table.Slots(PluginFamily::kRead)) names.push_back(slot.Name);
    return names;
  }
};

// Four read modules: the first three in name order count. A module without
// PATH or PATHIJK is ignored (logged) and the next name takes its slot; one
// with only "_"-named SUFFIX, KIND and PATH is taken in that form.
TEST(PluginModules, ReadModulesTakeTheirSlotsInNameOrder) {
  ModuleFolder f;
  f.Place("read_plain", "vsread");
  f.Place("read_no_path", "vsread1");
  f.Place("read_underscore", "vsread2");
  f.Place("read_abc", "vsread3");
  f.Load();
  EXPECT_EQ(f.ReadNames(), (std::vector<std::string>{"vsread", "vsread2", "vsread3"}));
  EXPECT_TRUE(f.Logged("vsread1.so has no VSREADPATH; it is ignored."));
  const PluginSlot& underscore = f.Table.Slots(PluginFamily::kRead)[1];
  EXPECT_EQ(underscore.Prefix, "_");
  EXPECT_NE(underscore.Entry("VSREADPATH"), nullptr);
  EXPECT_EQ(underscore.Entry("VSREADOPEN"), nullptr);

  ModuleFolder four;
  for (const char* name : {"vsread", "vsread1", "vsread2", "vsread3"}) four.Place("read_plain", name);
  four.Load();
  EXPECT_EQ(four.ReadNames(), (std::vector<std::string>{"vsread", "vsread1", "vsread2"}));

  // The endings, names and colours, and the slot a file's ending picks.
  f.Start();
  EXPECT_EQ(f.Links.Read[0].Suffix, ".vsp");
  EXPECT_EQ(f.Links.Read[0].DisplayName, "Test path");
  EXPECT_EQ(f.Links.Read[0].PathColours, (std::vector<Colour>{0x0000ff, 0x00ff00}));
  EXPECT_EQ(f.Links.Read[2].Suffix, ".abc;.ABD");
  EXPECT_EQ(ChooseReadModule(f.Links, "/x/p.abd"), 2);
  EXPECT_EQ(ChooseReadModule(f.Links, "/x/p.VSP"), 0);
  EXPECT_EQ(ChooseReadModule(f.Links, "/x/p.nc"), -1);
  ModuleFolder japanese;
  japanese.Place("read_plain", "vsread");
  japanese.Load();
  japanese.Start(0);
  EXPECT_EQ(japanese.Links.Read[0].DisplayName, "テスト経路");
}

// INIT 0 lets the module go before anything of it is used; an ending
// without its terminator in 10 bytes drops the module; a negative colour
// count or record count is refused while the module stays.
TEST(PluginModules, WhatAModuleHandsBackIsChecked) {
  ModuleFolder f;
  f.Place("read_init0", "vsread");
  f.Place("read_long_suffix", "vsread1");
  f.Place("read_bad_counts", "vsread2");
  f.Load();
  EXPECT_TRUE(f.Logged("vsread1.so: its file ending is longer than 9 bytes; the module is ignored."));
  EXPECT_EQ(f.ReadNames(), (std::vector<std::string>{"vsread", "vsread2"}));
  EXPECT_TRUE(f.Logged("vsread2.so handed back -1 path colours; refused"));
  f.Start();
  EXPECT_TRUE(f.Logged("vsread.so declined to start (INIT 0); it is let go."));
  EXPECT_EQ(f.ReadNames(), (std::vector<std::string>{"vsread2"}));
  ASSERT_NE(f.Links.Read[0].Module, nullptr);
  EXPECT_EQ(f.Links.Read[1].Module, nullptr);
  EXPECT_TRUE(f.Links.Read[0].PathColours.empty());
  EXPECT_EQ(f.Links.Read[0].Module->TotalBlocks("/nowhere"), std::nullopt);
  EXPECT_TRUE(f.Logged("vsread2.so handed back a negative count of records (-5); refused."));

  FreePluginModules(f.Table, f.Links);
  EXPECT_EQ(f.Links.Read[0].Module, nullptr);
  UnloadPluginModules(f.Table);
  EXPECT_EQ(f.Table.Count(PluginFamily::kRead), 0);
}

// The module's records through the adapter: each line of its file one
// record with its line number, then nothing delivered.
TEST(PluginModules, AReadModulesPathComesThroughItsAdapter) {
  ModuleFolder f;
  f.Place("read_plain", "vsread");
  f.Load();
  f.Start();
  ReadModule* module = f.Links.Read[0].Module;
  ASSERT_NE(module, nullptr);
  const std::string path = f.Folder.Write("p.vsp", "0 0 0 50\n\n1 10 5 -1 500\n");
  EXPECT_EQ(module->TotalBlocks(path), 3u);
  EXPECT_TRUE(module->Has(ReadPluginEntry::kPath));
  EXPECT_FALSE(module->Has(ReadPluginEntry::kTool));
  module->Open(path);
  PluginPathRecord r;
  EXPECT_EQ(module->ReadPath(r), 1);
  EXPECT_EQ(r.Delivered, 1);
  EXPECT_EQ(r.LineNumber, 1);
  EXPECT_EQ(r.Type, 0);
  EXPECT_DOUBLE_EQ(r.End[2], 50.0);
  EXPECT_EQ(module->ReadPath(r), 1);
  EXPECT_EQ(r.LineNumber, 3);
  EXPECT_EQ(r.Type, 1);
  EXPECT_DOUBLE_EQ(r.End[0], 10.0);
  EXPECT_DOUBLE_EQ(r.Feed, 500.0);
  module->ReadPath(r);
  EXPECT_EQ(r.Delivered, 0);
  module->Close();
  FreePluginModules(f.Table, f.Links);
}

}  // namespace
}  // namespace vestan
