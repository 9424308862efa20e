// The module loader over the test modules (tests/modules): which modules
// count, in which order they take their slots, what INIT and refused texts
// and counts do, and a read module's path through the adapter.
#include "automation/plugin_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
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

// A module whose entry is a variable, not a function, is refused with a log
// line before anything of it is called: calling it would jump into data.
// The next name takes its slot.
TEST(PluginModules, AnEntryThatIsNoFunctionRefusesTheModule) {
  ModuleFolder f;
  f.Place("read_data_entry", "vsread");
  f.Place("read_plain", "vsread1");
  f.Load();
  EXPECT_TRUE(f.Logged("vsread.so has VSREADSUFFIX, which is no function; it is ignored."));
  EXPECT_EQ(f.ReadNames(), std::vector<std::string>{"vsread1"});
  f.Start();
  EXPECT_EQ(f.Links.Read[0].Suffix, ".vsp");
  const PluginSlot& kept = f.Table.Slots(PluginFamily::kRead)[0];
  EXPECT_TRUE(SharedModule::IsFunction(kept.Entry("VSREADSUFFIX")));
  EXPECT_FALSE(SharedModule::IsFunction(nullptr));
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

// What a family module recorded of its calls.
std::string CallsOf(const PluginSlot& slot) {
  using Fn = const char* (*)();
  const auto calls = reinterpret_cast<Fn>(slot.Handle.Entry("TESTCALLS"));
  return calls != nullptr ? calls() : "";
}

const MenuItem* ItemAt(const MenuModel& menu, size_t bar, size_t position) {
  if (bar >= menu.Bar.size() || position >= menu.Bar[bar].Items.size()) return nullptr;
  return &menu.Bar[bar].Items[position];
}

// One module of every other family: the simulation module's item in the
// third menu (F8 with it), the modifier's (found under "_" names) in the
// workpiece menu, the NC comment module's switch at the top of the fourth;
// the load and save modules' endings and names; the editor module takes the
// editor program; the sync module's machine, GET and PUT; every FREE at the
// window's end. A simulation module without CUTWORK is ignored.
TEST(PluginModules, EveryFamilyLoadsWithItsMenuItemsAndIsFreed) {
  ModuleFolder f;
  f.Place("sim_incomplete", "vssim");
  f.Place("sim_plain", "vssim1");
  f.Place("load_plain", "vsload");
  f.Place("mod_underscore", "vsmod2");
  f.Place("save_plain", "vssave");
  f.Place("nccom_plain", "vsnccom");
  f.Place("editor_plain", "vseditor");
  f.Place("sync_plain", "vssync");
  f.Load();
  EXPECT_TRUE(f.Logged("vssim.so has no VSSIMCUTWORK; it is ignored."));
  for (PluginFamily family : {PluginFamily::kSimulation, PluginFamily::kLoad, PluginFamily::kModify,
                              PluginFamily::kSave, PluginFamily::kNcComment, PluginFamily::kEditor,
                              PluginFamily::kSync})
    EXPECT_EQ(f.Table.Count(family), 1) << static_cast<int>(family);
  ASSERT_NE(f.Links.Sync, nullptr) << "the machine's reader asks it before the window";

  const size_t simItems = f.Menu.Bar[2].Items.size();
  f.Start();
  const MenuItem* sim = ItemAt(f.Menu, 2, 6);
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(sim->Id, SimPluginCommand(0));
  EXPECT_EQ(sim->Text, "Test simulation or F8");
  EXPECT_FALSE(sim->Enabled);
  EXPECT_EQ(f.Menu.Bar[2].Items.size(), simItems + 1);
  EXPECT_EQ(f.Links.Simulation, (std::array<int32_t, kModuleSlots>{1, 0, 0}));
  const MenuItem* mod = ItemAt(f.Menu, 1, 12);
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(mod->Id, CommandId::kFirstModifierPlugin);
  EXPECT_EQ(mod->Text, "Test modifier");
  const MenuItem* comment = ItemAt(f.Menu, 3, 0);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Id, CommandId::kPluginToolData);
  EXPECT_EQ(comment->Text, "Disable vsnccom.dll(&N)");
  EXPECT_TRUE(comment->Enabled);
  EXPECT_EQ(f.Table.Slots(PluginFamily::kLoad)[0].Suffix, ".tlw");
  EXPECT_EQ(f.Table.Slots(PluginFamily::kLoad)[0].DisplayName, "Test work");
  // The load module reads its files as surfaces: twelve triangles a box,
  // within the box; a file it refuses gives none and says so.
  LoadModule* load = f.Links.Load[0].Module;
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(ChooseLoadModule(f.Links, "/w/block.TLW"), load);
  EXPECT_EQ(ChooseLoadModule(f.Links, "/w/block.stl"), nullptr);
  EXPECT_EQ(LoadModuleEndings(f.Links), std::vector<std::string>{".tlw"});
  std::string why;
  const std::optional<std::vector<ModuleFacet>> surface =
      load->ReadWork(f.Folder.Write("b.tlw", "0 0 0 1 2 3\n"), why);
  ASSERT_TRUE(surface.has_value()) << why;
  EXPECT_EQ(surface->size(), 12u);
  for (const ModuleFacet& facet : *surface)
    for (const Vec3& corner : facet)
      EXPECT_TRUE((corner[0] == 0 || corner[0] == 1) && (corner[1] == 0 || corner[1] == 2) &&
                  (corner[2] == 0 || corner[2] == 3));
  EXPECT_FALSE(load->ReadWork(f.Folder.Write("none.tlw", "\n"), why).has_value());
  EXPECT_EQ(why, "vsload.so refused the file");
  EXPECT_EQ(f.Table.Slots(PluginFamily::kSave)[0].DisplayName, "Test save");

  // The NC comment module's tool from a line and from the program file.
  ASSERT_NE(f.Links.Comment, nullptr);
  EXPECT_EQ(f.Links.CommentOn, 1);
  PluginTool tool;
  int32_t status = 0;
  f.Links.Comment->DefineTool(CommentPluginSource::kLine, "T1 M6 (BALL D8)", tool, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(tool.Tool.Kind, kToolBall);
  EXPECT_FLOAT_EQ(tool.Tool.Diameter, 8.0f);
  EXPECT_EQ(tool.Name, "BALL 8");
  const std::string program = f.Folder.Write("p.nc", "%\nG0X0\n(BALL D6)\n%\n");
  PluginTool fromFile;
  status = 0;
  EXPECT_TRUE(f.Links.Comment->Has(CommentPluginEntry::kToolFile));
  f.Links.Comment->DefineTool(CommentPluginSource::kFile, program, fromFile, status);
  EXPECT_FLOAT_EQ(fromFile.Tool.Diameter, 6.0f);

  // The editor module takes the editor's program: the editor kind 99.
  Settings settings;
  settings.Editor.ExecProgram = "myeditor";
  HandEditorSettings(f.Table, settings);
  EXPECT_EQ(settings.Editor.EditorKind, 99);
  EXPECT_EQ(CallsOf(f.Table.Slots(PluginFamily::kEditor)[0]), "EXECPROGRAM;myeditor;");
  EXPECT_NE(f.Table.Editor().Jump, nullptr);
  EXPECT_EQ(f.Table.Editor().Exit, nullptr);

  // The sync module serves "OGUMA": GET's offsets taken (D1, H2, G54 Z),
  // PUT hands them back.
  EXPECT_EQ(f.Links.Sync->AskName("OTHER"), 0);
  EXPECT_NE(f.Links.Sync->AskName("OGUMA"), 0);
  OffsetMemory offsets;
  EXPECT_EQ(f.Links.Sync->Get(offsets), 1);
  EXPECT_FLOAT_EQ(offsets.DGeometry[1], 5.5f);
  EXPECT_FLOAT_EQ(offsets.HGeometry[2], 120.0f);
  EXPECT_DOUBLE_EQ(offsets.WorkOffsets[1][2], -30.0);
  EXPECT_EQ(f.Links.Sync->Put(offsets), 1);

  FreePluginModules(f.Table, f.Links);
  EXPECT_EQ(f.Links.Sync, nullptr);
  EXPECT_EQ(f.Links.Comment, nullptr);
  EXPECT_EQ(CallsOf(f.Table.Slots(PluginFamily::kSimulation)[0]), "INIT;MENUITEM;FREE;");
  EXPECT_EQ(CallsOf(f.Table.Slots(PluginFamily::kModify)[0]), "MENUITEM;FREE;");
  EXPECT_EQ(f.Links.Load[0].Module, nullptr);
  // The model read above, the refused file asked its size alone.
  EXPECT_EQ(CallsOf(f.Table.Slots(PluginFamily::kLoad)[0]),
            "SUFFIX;KIND;GETWORKSIZE;LOADWORK;GETWORKSIZE;FREE;");
  EXPECT_EQ(CallsOf(f.Table.Slots(PluginFamily::kSave)[0]), "SUFFIX;INIT;KIND;FREE;");
  EXPECT_EQ(CallsOf(f.Table.Slots(PluginFamily::kNcComment)[0]), "INIT;TOOL;TOOLF;FREE;");
  EXPECT_EQ(CallsOf(f.Table.Slots(PluginFamily::kSync)[0]),
            "INIT;GETNAME;GETNAME;GET;PUT 5.5 -30;FREE;");
  DisableEditorPlugin(f.Table);
  EXPECT_EQ(f.Table.Count(PluginFamily::kEditor), 0);
}

}  // namespace
}  // namespace vestan
