// The file dialogs as data: each kind's title and filters in both
// languages, the filters they remember, the coordinate box, the NC program
// dialog's lists and what a choice writes back.
#include "shell/core/file_dialog_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/session.h"
#include "support/recording_host.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

std::vector<std::string> Names(const FileDialogModel& model) {
  std::vector<std::string> names;
  for (const FileFilter& filter : model.Filters) names.push_back(filter.Name);
  return names;
}

struct KindCase {
  bool Save;
  int32_t Kind;
  int32_t English;
  std::string Title;
  std::vector<std::string> Filters;
};

// Every kind's title and filter names, byte for byte, in both languages.
TEST(FileDialogRules, EachKindHasItsTitleAndFilters) {
  const std::vector<KindCase> cases = {
      {false, 0, 1, "TTL", {"TTL(*.TTL)"}},
      {false, 0, 0, "工具設定ファイル", {"工具設定ﾌｧｲﾙ(*.TTL)"}},
      {false, 1, 1, "CTL", {"CTL(*.CTL)"}},
      {false, 1, 0, "コントローラ定義ファイル", {"ｺﾝﾄﾛ-ﾗ定義ﾌｧｲﾙ(*.CTL)"}},
      {false,
       2,
       1,
       "Work",
       {"DME(*.DME)", "DMF(*.DMF)", "STL Format(*.STL)", "Work(*.DME;*.DMF;*.STL)"}},
      {false,
       2,
       0,
       "被切削材定義ファイル",
       {"DMEﾌｧｲﾙ(*.DME)", "DMFﾌｧｲﾙ(*.DMF)", "STLﾌｫｰﾏｯﾄ(*.STL)", "形状ﾌｧｲﾙ(*.DME;*.DMF;*.STL)"}},
      {false, 3, 1, "", {"NC-data(*.NC)"}},
      {false, 3, 0, "", {"出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)"}},
      {false, 4, 1, "MTL", {"MTL(*.MTL)"}},
      {false, 4, 0, "機械定義ファイル", {"機械定義ﾌｧｲﾙ(*.MTL)"}},
      {false, 5, 1, "Basic Model", {"STL Format(*.STL)"}},
      {false, 5, 0, "基準形状ファイル", {"STLﾌｫｰﾏｯﾄ(*.STL)"}},
      {false, 6, 1, "VICE", {"VICE(*.STL)"}},
      {false, 6, 0, "VICE形状定義ファイル", {"VICE形状定義ﾌｧｲﾙ(*.STL)"}},
      {true,
       1,
       1,
       "Save Work",
       {"DME(*.DME)", "STL Format/Text(*.STL)", "STL Format/Binary/Intel(*.STL)",
        "STL Format/Binary/Motlora(*.STL)"}},
      {true,
       1,
       0,
       "形状データを保存",
       {"被切削材定義ﾌｧｲﾙ(*.DME)", "STLﾌｫｰﾏｯﾄ/ﾃｷｽﾄ(*.STL)", "STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ｲﾝﾃﾙ系(*.STL)",
        "STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ﾓﾄﾛｰﾗ系(*.STL)"}},
      {true, 2, 1, "Save NC-data", {"NC-data File(*.NC)"}},
      {true, 2, 0, "NCデータを保存", {"出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)"}},
      {true, 3, 1, "Save Image", {"Image File(*.PNG)"}},
      {true, 3, 0, "画像保存", {"画像ﾌｧｲﾙ(*.PNG)"}},
  };
  for (const KindCase& c : cases) {
    FileDialogFacts facts;
    facts.EnglishMode = c.English;
    const FileDialogModel model =
        c.Save ? SaveFileDialog(static_cast<SaveFileKind>(c.Kind), facts, {})
               : OpenFileDialog(static_cast<OpenFileKind>(c.Kind), facts, {});
    const std::string which = std::string(c.Save ? "save " : "open ") + std::to_string(c.Kind) +
                              (c.English != 0 ? " English" : " Japanese");
    EXPECT_EQ(model.Title, c.Title) << which;
    EXPECT_EQ(Names(model), c.Filters) << which;
    EXPECT_EQ(model.Save, c.Save) << which;
    // Saving always offers the workpiece coordinate box.
    EXPECT_EQ(model.CoordinateBox, c.Save) << which;
  }
  // The patterns are the list of the name's parentheses.
  FileDialogFacts english;
  english.EnglishMode = 1;
  const FileDialogModel work = OpenFileDialog(OpenFileKind::kWork, english, {});
  EXPECT_EQ(work.Filters[3].Patterns, (std::vector<std::string>{"*.DME", "*.DMF", "*.STL"}));
  // The load modules' formats follow the workpiece files the program reads.
  english.LoadModules = {{true, "Test work", ".tlw"}, {false, "Unloaded", ".x"}};
  const FileDialogModel withModule = OpenFileDialog(OpenFileKind::kWork, english, {});
  ASSERT_EQ(withModule.Filters.size(), 5u);
  EXPECT_EQ(withModule.Filters[4].Name, "Test work");
  EXPECT_EQ(withModule.Filters[4].Patterns, std::vector<std::string>{"*.tlw"});
}

TEST(FileDialogRules, TheBasicModelAsksForItsCoordinatesOnlyInAShiftedFrame) {
  FileDialogFacts facts;
  facts.EnglishMode = 0;
  facts.Path = "/work/base.stl";
  facts.ImportInWork = 1;
  FileDialogModel model = OpenFileDialog(OpenFileKind::kBasicModel, facts, {});
  EXPECT_FALSE(model.CoordinateBox);
  EXPECT_EQ(model.AcceptText, "");
  // The name given before the dialog is where it starts; otherwise none.
  EXPECT_EQ(model.FileName, "");
  facts.NameGiven = true;
  facts.WorkFrameShifted = true;
  model = OpenFileDialog(OpenFileKind::kBasicModel, facts, {});
  EXPECT_EQ(model.FileName, "/work/base.stl");
  EXPECT_TRUE(model.CoordinateBox);
  EXPECT_TRUE(model.CoordinateTicked);
  EXPECT_EQ(model.CoordinateText, "ワーク座標系で処理");
  EXPECT_EQ(model.AcceptText, "これを基準に");
  facts.EnglishMode = 1;
  model = OpenFileDialog(OpenFileKind::kBasicModel, facts, {});
  EXPECT_EQ(model.CoordinateText, "Workpiece Coordinate");
  EXPECT_EQ(model.AcceptText, "&OK");
  // Saving starts with the current file's name and the export setting.
  facts.ExportInWork = 0;
  model = SaveFileDialog(SaveFileKind::kWork, facts, {});
  EXPECT_EQ(model.FileName, "base.stl");
  EXPECT_FALSE(model.CoordinateTicked);
}

TEST(FileDialogRules, TheNcDialogLeadsWithTheUsersPatternAndTheReadModules) {
  FileDialogFacts facts;
  facts.EnglishMode = 1;
  facts.NcPattern = "*.NC;*.TAP";
  facts.ReadModules = {
      {true, "Mazak files", ".MZK;.EIA"}, {false, "Unloaded", ".X"}, {true, "Heidenhain", ".H"}};
  facts.NewStyle = true;
  FileDialogModel model = NcFileDialog(facts, {});
  EXPECT_EQ(model.Title, "NC DATA FILE");
  EXPECT_EQ(model.FileName, "*.NC;*.TAP");
  EXPECT_EQ(Names(model),
            (std::vector<std::string>{"user specified files(*.NC;*.TAP)", "NC-File(*.NC)",
                                      "All(*.*)", "Mazak files", "Heidenhain"}));
  EXPECT_EQ(model.Filters[0].Patterns, (std::vector<std::string>{"*.NC", "*.TAP"}));
  // A suffix list gets a "*" before each ".", a single suffix one in front.
  EXPECT_EQ(model.Filters[3].Patterns, (std::vector<std::string>{"*.MZK", "*.EIA"}));
  EXPECT_EQ(model.Filters[4].Patterns, (std::vector<std::string>{"*.H"}));

  facts.NewStyle = false;
  facts.EnglishMode = 0;
  facts.ReadModules.clear();
  model = NcFileDialog(facts, {});
  EXPECT_EQ(model.Title, "NCデータファイル");
  EXPECT_EQ(Names(model),
            (std::vector<std::string>{"ユーザー指定", "NCファイル(*.NC)", "すべてのﾌｧｲﾙ(*.*)"}));

  // The platform's 511 characters: a pattern too long for the list leaves
  // its filter out whole.
  facts.NewStyle = true;
  facts.EnglishMode = 1;
  facts.NcPattern = "*." + std::string(256, 'A');
  model = NcFileDialog(facts, {});
  EXPECT_EQ(Names(model), (std::vector<std::string>{"NC-File(*.NC)", "All(*.*)"}));
  EXPECT_LE(FilterListLength(model.Filters), 511u);
}

TEST(FileDialogRules, MatchUserExtensionComparesWholeEndingsWithoutCase) {
  EXPECT_EQ(MatchUserExtension(true, "/nc/PART.eia", ".MZK;.EIA"), 1);
  EXPECT_EQ(MatchUserExtension(true, "/nc/part.mzk", ".MZK;.EIA"), 1);
  EXPECT_EQ(MatchUserExtension(false, "/nc/part.mzk", ".MZK;.EIA"), 0);
  EXPECT_EQ(MatchUserExtension(true, "/nc/part.nc", ".MZK;.EIA"), 0);
  // An empty entry would match every name: it matches none.
  EXPECT_EQ(MatchUserExtension(true, "/nc/part.nc", ".MZK;;"), 0);
  EXPECT_EQ(GetFolderOfPath("/nc/sub/part.nc"), "/nc/sub");
  EXPECT_EQ(GetFolderOfPath("C:\\nc\\part.nc"), "C:\\nc");
  EXPECT_EQ(GetFolderOfPath("part.nc"), "");
}

TEST(FileDialogRules, TheNcPatternComesFromTheSettingsWhole) {
  testing::ScratchFolder folder;
  const std::string ini = folder.Write("vestan.ini", "[NCdata]\nTarget_NCfile=*.EIA;*.NC\n");
  EXPECT_EQ(ReadNcFilePattern(ini), "*.EIA;*.NC");
  EXPECT_EQ(ReadNcFilePattern(folder / "missing.ini"), "*.NC");
  // One character more than it may hold: refused, not cut.
  folder.Write("long.ini", "[NCdata]\nTarget_NCfile=" + std::string(259, 'x') + "\n");
  EXPECT_EQ(ReadNcFilePattern(folder / "long.ini"), "*.NC");
}

// A choice writes back the path, its folder, the filter the kind remembers,
// the save kind and the coordinate settings; a kind that remembers nothing
// starts at its first filter again.
TEST(FileDialogRules, AChoiceWritesBackWhatItsKindKeeps) {
  RecordingHost host;
  Session s(host);
  SessionPorts ports(s);
  s.App.EnglishMode = 1;
  s.Defs.Paths.WorkSaveFolder = "/old";
  FileDialogMemory memory;

  std::string path = "/old/part.dme";
  FileDialogModel model =
      DescribeFileDialog(FileDialogKind::kWork, true, ports.Dialogs, memory, path);
  EXPECT_EQ(model.Folder, "/old");
  EXPECT_EQ(model.Selected, 0u);
  TakeFileDialogChoice(FileDialogKind::kWork, true, model, {"/new/part.stl", 3, true},
                       ports.Dialogs, memory, path);
  EXPECT_EQ(path, "/new/part.stl");
  EXPECT_EQ(s.Defs.Paths.WorkSaveFolder, "/new");
  EXPECT_EQ(s.CommandLine.saveKind.load(), kSaveStlBinaryBigEndian);
  EXPECT_EQ(s.Defs.Settings.ExportInWork, 1);
  model = DescribeFileDialog(FileDialogKind::kWork, true, ports.Dialogs, memory, path);
  EXPECT_EQ(model.Selected, 3u);
  EXPECT_EQ(model.Folder, "/new");
  EXPECT_TRUE(model.CoordinateTicked);

  // A name typed without its ending takes the chosen type's.
  struct Typed {
    size_t Filter;
    std::string Name, Path;
    int32_t Kind;
  };
  for (const Typed& t : {Typed{2, "/new/cut", "/new/cut.STL", kSaveStlBinary},
                         Typed{0, "/new/cut", "/new/cut.DME", kSaveDme},
                         Typed{1, "/new/cut.part", "/new/cut.part", kSaveStlText},
                         Typed{2, "/new.d/cut.stl", "/new.d/cut.stl", kSaveStlBinary}}) {
    TakeFileDialogChoice(FileDialogKind::kWork, true, model, {t.Name, t.Filter, true},
                         ports.Dialogs, memory, path);
    EXPECT_EQ(path, t.Path);
    EXPECT_EQ(s.CommandLine.saveKind.load(), t.Kind) << t.Name;
  }

  model = DescribeFileDialog(FileDialogKind::kWork, false, ports.Dialogs, memory, path);
  TakeFileDialogChoice(FileDialogKind::kWork, false, model, {"/in/a.dmf", 1, false}, ports.Dialogs,
                       memory, path);
  EXPECT_EQ(s.Defs.Paths.WorkModelFolder, "/in");
  EXPECT_EQ(DescribeFileDialog(FileDialogKind::kWork, false, ports.Dialogs, memory, path).Selected,
            1u);
  // The opening of a workpiece leaves the save's coordinates alone.
  EXPECT_EQ(s.Defs.Settings.ExportInWork, 1);

  model = DescribeFileDialog(FileDialogKind::kToolTable, false, ports.Dialogs, memory, path);
  TakeFileDialogChoice(FileDialogKind::kToolTable, false, model, {"/tables/atc.ttl", 0, false},
                       ports.Dialogs, memory, path);
  EXPECT_EQ(s.Defs.Paths.ToolTableFolder, "/tables");

  // The basic model's box sets the import coordinates only when it was
  // shown.
  s.Defs.Settings.ImportInWork = 1;
  model = DescribeFileDialog(FileDialogKind::kStl, false, ports.Dialogs, memory, path);
  ASSERT_FALSE(model.CoordinateBox);
  TakeFileDialogChoice(FileDialogKind::kStl, false, model, {"/in/b.stl", 0, false}, ports.Dialogs,
                       memory, path);
  EXPECT_EQ(s.Defs.Settings.ImportInWork, 1);
  s.Memory.Offsets.ActiveWorkOffset[2] = 10.0;
  model = DescribeFileDialog(FileDialogKind::kStl, false, ports.Dialogs, memory, path);
  ASSERT_TRUE(model.CoordinateBox);
  TakeFileDialogChoice(FileDialogKind::kStl, false, model, {"/in/b.stl", 0, false}, ports.Dialogs,
                       memory, path);
  EXPECT_EQ(s.Defs.Settings.ImportInWork, 0);
}

// The workpiece dialog's turn: offered for a surface named, and before a
// file is named under the STL type, all workpiece files and a load
// module's format; not for a DME or DMF file named (plain or compressed, in
// any case), nor before a file is named under the DME and DMF types.
TEST(FileDialogRules, TheTurnIsOfferedOnlyForFilesReadTurned) {
  RecordingHost host;
  Session s(host);
  SessionPorts ports(s);
  s.App.EnglishMode = 1;
  FileDialogModel model = DescribeWorkFileDialog(ports.Dialogs, {}, "", WorkLoadOptions{});
  ASSERT_EQ(model.Filters.size(), 4u);
  model.Filters.push_back({"Surface module", {"*.SRF"}});
  struct Case {
    size_t Filter;
    std::string File;
    bool Offered;
  };
  const Case cases[] = {
      {0, "", false},
      {1, "", false},
      {0, "/w/box.stl", true},
      {2, "", true},
      {2, "/w/box.stl", true},
      {3, "", true},
      {3, "/w/box.STL", true},
      {3, "/w/part.dme", false},
      {3, "/w/part.DMF", false},
      {3, "/w/part.dmez", false},
      {3, "/w/part.DMFZ", false},
      {4, "/w/part.srf", true},
      {3, "/w/folder", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TurnOffered(model, c.Filter, c.File), c.Offered) << c.Filter << " " << c.File;
}

}  // namespace
}  // namespace vestan
