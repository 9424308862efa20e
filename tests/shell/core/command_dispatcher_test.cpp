// The command dispatcher in process, headless: a session over a copy of the
// shipped definitions in a scratch folder (its settings file is written
// there), the commands sent as the batch worker sends them.
#include "shell/core/command_dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/model_flag_passes.h"
#include "modelfiles/dme_file.h"
#include "platform/profile_file.h"
#include "platform/virtual_keys.h"
#include "shell/core/cutting_run_control.h"
#include "shell/core/desktop_rules.h"
#include "shell/core/file_dialog_rules.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "simulation/session_runs.h"
#include "simulation/session_tools.h"
#include "simulation/verify_report.h"
#include "support/current_folder.h"
#include "support/list_watch.h"
#include "support/recording_host.h"
#include "support/recording_modules.h"
#include "support/scratch_folder.h"
#include "support/session_records.h"
#include "support/stl_meshes.h"

namespace vestan {
namespace {

using enum CommandId;

// G54 lies at machine (-50, -50, 110) in the shipped controller.
constexpr double kG54[3] = {-50, -50, 110};

// Cuts at Z-4 from (10, 20) to (40, 30), then rises to Z-1 cutting.
constexpr const char* kTwoDepthProgram =
    "%\nG90 G54 G00 X10. Y20. Z5.\nG01 Z-4. F500\nX40. Y30.\nZ-1.\nG00 Z5.\nM30\n%\n";
// A 2.5D pocket: plunged from Z5 to Z-5 at (10, 10), its outline cut at
// that depth up to (30, 25).
constexpr const char* kPocketProgram =
    "%\nG90 G54 G00 X10. Y10. Z5.\nG01 Z-5. F300\nX30.\nY25.\nX10.\nY10.\nG00 Z5.\nM30\n%\n";
// Rapid moves only: (10, 20, 5), then (30, 40, 2).
constexpr const char* kRapidProgram = "%\nG90 G54 G00 X10. Y20. Z5.\nX30. Y40. Z2.\nM30\n%\n";

class RecordingRunPort final : public RunCommandPort {
 public:
  std::vector<int32_t> Modes;
  bool Busy = false;
  void RunCommand(int32_t cuttingMode) override { Modes.push_back(cuttingMode); }
  bool RunBusy() const override { return Busy; }
};

// The headless answers, but the stock dialogs say OK as a person would;
// the other dialogs record their openings and give the answers set here.
class StockDialogs final : public HeadlessDialogs {
 public:
  using HeadlessDialogs::HeadlessDialogs;
  bool EditStock(CommandId, StockDefinition&, int32_t&) override { return true; }
  bool Open(CommandId command) override {
    Opened.push_back(CommandNumber(command));
    return OpenAnswer;
  }
  // The work file dialog picks WorkFile with the ticks of Ticks.
  bool SelectWorkFile(std::string& path, WorkLoadOptions& options) override {
    Opened.push_back(CommandNumber(kLoadWork));
    path = WorkFile;
    options.Reverse = Ticks.Reverse;
    options.Rotate = Ticks.Rotate;
    return !WorkFile.empty();
  }
  bool EditReverse(WorkLoadOptions&) override {
    Opened.push_back(159);
    return ReverseAnswer;
  }
  bool EditRotaryCentre(WorkLoadOptions& options) override {
    Opened.push_back(235);
    options.RotaryAngle = RotaryAngle;
    return true;
  }
  bool EditModelRead(int32_t dialog, ModelLoadSettings&) override {
    Opened.push_back(dialog);
    return ReadAnswer;
  }
  // A file dialog takes FileChoice (empty: cancelled).
  bool SelectFile(FileDialogKind kind, bool, std::string& path) override {
    FileKinds.push_back(kind);
    if (FileChoice.empty()) return false;
    path = FileChoice;
    return true;
  }
  std::vector<FileDialogKind> FileKinds;
  std::string FileChoice;
  // The commands' numbers and the dialogs' own.
  std::vector<int32_t> Opened;
  bool OpenAnswer = false;
  std::string WorkFile;
  WorkLoadOptions Ticks;
  bool ReverseAnswer = true;
  double RotaryAngle = 90.0;
  bool ReadAnswer = true;
};

struct World {
  testing::ScratchFolder Folder;
  testing::CurrentFolder Here{Folder.Path()};
  RecordingHost Host;
  std::unique_ptr<Session> Owned;
  std::unique_ptr<SessionPorts> Ports;
  ShellState Shell;
  std::unique_ptr<StockDialogs> Dialogs;
  std::unique_ptr<CommandDispatcher> D;

  World() {
    std::filesystem::copy(VESTAN_DATA_DIR, Folder / "data", std::filesystem::copy_options::recursive);
    Owned = std::make_unique<Session>(Host);
    Session& s = *Owned;
    testing::ReadSettingsOf(s, {Folder.Path(), Folder / "data/vestan9", 0});
    EXPECT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(s)).State, kFileRead);
    EXPECT_EQ(ReadControllerInto(testing::DefinitionReadsOf(s)).State, kFileRead);
    EXPECT_EQ(ReadMachineInto(testing::DefinitionReadsOf(s), 1).State, kFileRead);
    EXPECT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(s)).State, kFileRead);
    s.App.EnglishMode = 1;
    Dialogs = std::make_unique<StockDialogs>(s.CommandLine);
    Ports = std::make_unique<SessionPorts>(s);
    D = std::make_unique<CommandDispatcher>(Ports->Commands, Ports->Documents, Shell, *Dialogs);
    D->Automation.store(1);
    // Nothing here stands in for the Windows editors the settings name.
    D->StandIns = {[](std::string_view) { return std::string(); },
                   [](std::string_view) { return false; }};
    // As the main window starts: nothing selected yet.
    EnableNcMenuItems(Shell.Menu, false);
    EnableRunMenuItems(Shell.Menu, false, false);
  }
  Session& S() { return *Owned; }
  DexelModel& Work() { return S().Records.Work().Workpiece(); }

  // Sends a command with its file name in place, as the batch worker does.
  int64_t WithFile(CommandId id, std::string& slot, const std::string& path) {
    slot = path;
    Shell.PathPreset = 1;
    return D->Execute(id, 0);
  }
  int64_t Select(const std::string& program, CommandId id = kSelectNcProgram) {
    return WithFile(id, S().Defs.Paths.NcProgram, Folder.Write("prog.nc", program));
  }
  // The workpiece from "INITIAL SIZE", as a load with a box stock given
  // on the command line and no file.
  void BuildInitialBox(const std::array<double, 6>& box) {
    S().Defs.Settings.Stock.Box = box;
    S().CommandLine.stockShapeKind.store(1);
    S().Defs.Paths.WorkLoad.clear();
    ASSERT_EQ(D->Execute(kLoadWork, 0), 1);
    ASSERT_EQ(S().Records.Work().WorkPresent, 1);
  }
  // The pitch fixed, and a 20 x 10 x 5 box from the origin as an STL file.
  std::string BoxStlAtPitch(double pitch) {
    PitchSettings& p = S().Defs.Settings.Pitch;
    p.AutoPitch = 0;
    p.WorkPitchSetting = p.WorkPitch = pitch;
    return Folder.Write("part.stl", testing::AsciiStl(testing::BoxMesh({0, 0, 0}, {20, 10, 5})));
  }
  bool Logged(const std::string& text) const {
    const std::vector<std::string> lines = Host.Texts(RecordingHost::Call::kLog);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  // The material's world bounds.
  std::array<double, 6> Bounds() {
    Vec3 lo, hi;
    ComputeMaterialBounds(Work(), lo, hi);
    return {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
  }
};

// The NC comment module's item, as the loader puts it at the top of the
// definition files menu.
void InsertCommentItem(MenuModel& menu) {
  MenuItem item;
  item.Id = kPluginToolData;
  menu.Bar[3].Items.insert(menu.Bar[3].Items.begin(), item);
}

void ExpectBox(const std::array<double, 6>& actual, const std::array<double, 6>& expected,
               double tolerance, const char* what) {
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " " << i;
}

TEST(SelectNcProgram, AMissingFileIsLoggedUnderAutomationAndShownOtherwise) {
  World w;
  const std::string missing = w.Folder / "nothere.nc";
  EXPECT_EQ(w.WithFile(kSelectNcProgram, w.S().Defs.Paths.NcProgram, missing), 0);
  EXPECT_TRUE(w.Logged(missing + " - The NC data does not exist."));
  EXPECT_EQ(w.Shell.NcSelected, 0);
  EXPECT_EQ(w.Shell.PathPreset, 0);
  EXPECT_FALSE(FindCommand(w.Shell.Menu, kCutShowResult)->Enabled);
  EXPECT_TRUE(w.Host.Messages.empty());

  w.D->Automation.store(0);
  EXPECT_EQ(w.WithFile(kSelectNcAndFitStock, w.S().Defs.Paths.NcProgram, missing), 0);
  ASSERT_EQ(w.Host.Messages.size(), 1u);
  EXPECT_EQ(w.Host.Messages[0].Caption, "The NC data does not exist.");
  EXPECT_EQ(w.Host.Messages[0].Text, missing);
  EXPECT_EQ(w.Shell.NcSelected, 0);
}

// A selection that does not take its file (found nowhere, or found only
// beside the program and declined) leaves the program selected before as
// it was: its path in place of the name given, so the run and the editor
// take that program. The automation logs the missing file and tells the
// person at the window without waiting; at the window a box says it.
TEST(SelectNcProgram, AFailedSelectionKeepsTheProgramSelectedBefore) {
  struct Case {
    const char* What;
    bool Automated;
    bool SelectedBefore;
    std::string Name;  // relative to the NC folder
    std::vector<MessageAnswer> Answers;
    size_t Boxes, Notes;
  };
  const std::vector<Case> cases = {
      {"a macro's name found nowhere", true, true, "nowhere.nc", {}, 0, 1},
      {"a dropped file gone", false, true, "gone.nc", {}, 1, 0},
      {"beside the program, declined", false, true, "side.nc", {MessageAnswer::kNo}, 1, 0},
      {"beside the program, not asked", true, true, "side.nc", {}, 0, 0},
      {"nothing selected before", true, false, "nowhere.nc", {}, 0, 1},
  };
  for (const Case& c : cases) {
    World w;
    w.S().Defs.Paths.ProgramFolder = w.Folder / "data/";
    w.Folder.Write("data/side.nc", kRapidProgram);
    w.S().Defs.Paths.NcFolder = w.Folder / "programs/";
    std::string before;
    if (c.SelectedBefore) {
      before = w.Folder.Write("programs/kept.nc", kRapidProgram);
      ASSERT_EQ(w.WithFile(kSelectNcProgram, w.S().Defs.Paths.NcProgram, "kept.nc"), 1) << c.What;
    }
    w.D->Automation.store(c.Automated ? 1 : 0);
    w.Host.Answers.assign(c.Answers.begin(), c.Answers.end());
    EXPECT_EQ(w.WithFile(kSelectNcProgram, w.S().Defs.Paths.NcProgram, c.Name), 0) << c.What;
    EXPECT_EQ(w.S().Defs.Paths.NcProgram, before) << c.What;
    EXPECT_EQ(w.Shell.NcSelected, c.SelectedBefore ? 1 : 0) << c.What;
    EXPECT_EQ(FindCommand(w.Shell.Menu, kCutShowResult)->Enabled, c.SelectedBefore) << c.What;
    EXPECT_EQ(w.Host.Messages.size(), c.Boxes) << c.What;
    ASSERT_EQ(w.Host.Notes.size(), c.Notes) << c.What;
    const std::string looked = w.Folder / ("programs/" + c.Name);
    if (c.Notes == 1) {
      EXPECT_EQ(w.Host.Notes[0].Caption, "The NC data does not exist.") << c.What;
      EXPECT_EQ(w.Host.Notes[0].Text, looked) << c.What;
      EXPECT_TRUE(w.Logged(looked + " - The NC data does not exist.")) << c.What;
    }
    if (!c.SelectedBefore) continue;
    // The editor opens the program kept, whole.
    w.D->Automation.store(0);
    EXPECT_EQ(w.D->Execute(kOpenInEditor, 0), 1) << c.What;
    ASSERT_FALSE(w.Host.Starts.empty()) << c.What;
    EXPECT_EQ(w.Host.Starts.back().Arguments, std::vector<std::string>{before}) << c.What;
  }
}

// A file found only beside the program is offered with a question, which
// automation never asks: it takes the answer no.
TEST(SelectNcProgram, TheProgramFoldersFileIsNotTakenUnasked) {
  World w;
  w.S().Defs.Paths.ProgramFolder = w.Folder / "data/";
  w.Folder.Write("data/side.nc", kRapidProgram);
  w.S().Defs.Paths.NcFolder = w.Folder / "elsewhere/";
  EXPECT_EQ(w.WithFile(kSelectNcProgram, w.S().Defs.Paths.NcProgram, "side.nc"), 0);
  EXPECT_TRUE(w.Host.Messages.empty());
  EXPECT_TRUE(w.Logged("Is the one of the program side folder acceptable?"));
  EXPECT_EQ(w.Shell.NcSelected, 0);

  w.D->Automation.store(0);
  w.Host.Answers.push_back(MessageAnswer::kYes);
  EXPECT_EQ(w.WithFile(kSelectNcProgram, w.S().Defs.Paths.NcProgram, "side.nc"), 1);
  EXPECT_EQ(w.S().Defs.Paths.NcProgram, w.Folder / "data/side.nc");
  EXPECT_EQ(w.Shell.NcSelected, 1);
}

TEST(SelectNcProgram, SelectingEnablesTheProgramsCommandsAndClearsThePreset) {
  World w;
  EXPECT_EQ(w.Select(kRapidProgram), 1);
  EXPECT_EQ(w.Shell.NcSelected, 1);
  EXPECT_EQ(w.Shell.PathPreset, 0);
  for (CommandId id : {kVerifyReport, kRealCutting, kSkipCutting, kCutShowResult, kPathDisplay,
                       kPathWithoutRotary})
    EXPECT_TRUE(FindCommand(w.Shell.Menu, id)->Enabled) << CommandNumber(id);
  EXPECT_EQ(w.S().Records.Work().WorkPresent, 0);  // kSelectNcProgram builds no workpiece
}

// kSelectNcAndFitStock's box: the cutting moves' extent (machine
// coordinates, start and end of each) widened by the X and Y margins, Z
// from the lowest to the highest cutting point;
// without cutting moves all moves' X and Y and a 10 high box 5 below them.
TEST(SelectNcProgram, SelectAndDefineFitsABoxToTheProgram) {
  struct Case {
    const char* Name;
    const char* Program;
    std::array<double, 6> Box;
  };
  const Case cases[] = {
      // From the lowest to the highest cutting point (the tip after each
      // cutting move): Z-4 to Z-1, so the rapid approach at Z5 stays clear.
      {"cutting", kTwoDepthProgram,
       {10 + kG54[0] - 2, 20 + kG54[1] - 3, -4 + kG54[2], 40 + kG54[0] + 2, 30 + kG54[1] + 3,
        -1 + kG54[2]}},
      // Every cut ends at Z-5: the box reaches up to where the plunge began.
      {"pocket at one depth", kPocketProgram,
       {10 + kG54[0] - 2, 10 + kG54[1] - 3, -5 + kG54[2], 30 + kG54[0] + 2, 25 + kG54[1] + 3,
        5 + kG54[2]}},
      {"rapid only", kRapidProgram,
       {10 + kG54[0] - 2, 20 + kG54[1] - 3, 2 + kG54[2] - 15, 30 + kG54[0] + 2, 40 + kG54[1] + 3,
        2 + kG54[2] - 5}},
  };
  for (const Case& c : cases) {
    World w;
    w.S().Defs.Settings.WorkMargin = {2.0f, 3.0f, 0.0f};
    w.S().Defs.Settings.Pitch.AutoPitch = 0;
    w.S().Defs.Settings.Pitch.WorkPitchSetting = 0.5;
    ASSERT_EQ(w.Select(c.Program, kSelectNcAndFitStock), 1) << c.Name;
    ASSERT_EQ(w.S().Records.Work().WorkPresent, 1) << c.Name;
    const WorkExtent& e = w.S().Records.Work().Extent;
    ExpectBox({e.Min[0], e.Min[1], e.Min[2], e.Max[0], e.Max[1], e.Max[2]}, c.Box, 1e-9, c.Name);
    ExpectBox(w.Bounds(), c.Box, 0.5, c.Name);
    EXPECT_EQ(w.D->NcErrorReported.load(), 0);
  }
}

// A program whose cutting moves all lie at one height gives no box: the
// program is selected and the reason logged.
TEST(SelectNcProgram, AFlatCuttingPathFitsNoBox) {
  World w;
  EXPECT_EQ(
      w.Select("%\nG90 G54 G00 X10. Y20. Z-4.\nG01 X40. F500\nM30\n%\n", kSelectNcAndFitStock), 1);
  EXPECT_EQ(w.Shell.NcSelected, 1);
  EXPECT_EQ(w.S().Records.Work().WorkPresent, 0);
  EXPECT_TRUE(w.Logged("The cutting moves lie at one height"));
}

// With a workpiece present kSelectNcAndFitStock asks before replacing it;
// automation never asks and keeps it, a person may say yes.
TEST(SelectNcProgram, SelectAndDefineKeepsTheWorkpieceUnlessTheAnswerIsYes) {
  struct Case {
    bool Automated;
    MessageAnswer Answer;
    bool Replaced;
  };
  for (const Case& c : {Case{true, MessageAnswer::kYes, false}, Case{false, MessageAnswer::kNo, false},
                        Case{false, MessageAnswer::kYes, true}}) {
    World w;
    w.BuildInitialBox({-50, -50, 80, 50, 50, 110});
    const std::array<double, 6> before = w.Bounds();
    w.D->Automation.store(c.Automated ? 1 : 0);
    w.Host.Answers.push_back(c.Answer);
    EXPECT_EQ(w.Select(kTwoDepthProgram, kSelectNcAndFitStock), 1);
    EXPECT_EQ(w.Shell.NcSelected, 1);
    EXPECT_EQ(w.Host.Messages.size(), c.Automated ? 0u : 1u);
    if (!c.Automated) {
      EXPECT_EQ(w.Host.Messages[0].Text, "Do you update the work?");
    }
    EXPECT_EQ(w.Bounds() != before, c.Replaced) << c.Automated << " " << c.Replaced;
  }
}

TEST(VerifyReport, WrittenForACleanProgramAndRefusedWithNcErrors) {
  World w;
  EXPECT_EQ(w.D->Execute(kVerifyReport, 1), 0);  // nothing selected yet
  ASSERT_EQ(w.Select(kTwoDepthProgram), 1);
  EXPECT_EQ(w.D->Execute(kVerifyReport, 1), 1);
  EXPECT_TRUE(std::filesystem::exists(VerifyReportPath(w.S().Defs)));

  // An arc whose end lies off its circle is an NC error.
  const char* arc = "%\nG90 G54 G00 X0 Y0 Z5.\nG02 X10. Y0. I3. J0. F100\nM30\n%\n";
  w.S().CommandLine.runMode.store(5);
  ASSERT_EQ(w.Select(arc), 1);
  EXPECT_EQ(w.D->Execute(kVerifyReport, 1), -1);
  EXPECT_EQ(w.D->NcErrorReported.load(), 1);
  EXPECT_TRUE(w.Logged(w.Folder / "prog.nc"));
  EXPECT_TRUE(w.Host.Messages.empty());
  EXPECT_EQ(w.Select(arc, kSelectNcAndFitStock), -1);
  EXPECT_EQ(w.Shell.NcSelected, 1);  // selected all the same
}

// A run reads the program, the definitions and the workpiece: nothing
// changes them under it.
TEST(RunCommands, CommandsThatChangeWhatARunReadsWaitForItsEnd) {
  World w;
  RecordingRunPort port;
  w.D->SetRunPort(&port);
  ASSERT_EQ(w.Select(kRapidProgram), 1);
  port.Busy = true;
  // The workpiece's tags, the tool, the positions and the offsets the run
  // thread holds are refused too, whoever sends them.
  for (CommandId id :
       {kSelectNcProgram, kVerifyReport, kLoadWork, kSaveWork, kLoadToolTable, kToolCentreType1,
        kColouringMode, kPitch, kWorkCoordinates, kRadiusOffsets, kControlPoint})
    EXPECT_EQ(w.D->Execute(id, 0), 0) << CommandNumber(id);
  EXPECT_TRUE(w.Logged("refused: a run is going"));
  EXPECT_EQ(w.S().Defs.Controller.ToolCenterControl[0], 0);
  EXPECT_EQ(w.D->Execute(kCutShowResult, 0), 1);  // the run's own mode may change
  EXPECT_EQ(w.D->Execute(kSingleBlock, 0), 1);
  // Once the program ends, nothing is carried out.
  port.Busy = false;
  w.D->Ending.store(1);
  EXPECT_EQ(w.D->Execute(kSingleBlock, 0), 0);
  EXPECT_TRUE(w.Logged("refused: the program is ending"));
}

// What the run control is handed: nothing without it or before a selection.
TEST(RunCommands, GoToTheRunControlOnlyAfterASelection) {
  World w;
  EXPECT_EQ(w.D->Execute(kRealCutting, 0), 0);
  EXPECT_TRUE(w.Logged("no run control"));
  RecordingRunPort port;
  w.D->SetRunPort(&port);
  EXPECT_EQ(w.D->Execute(kRealCutting, 0), 0);
  EXPECT_TRUE(w.Logged("no NC program selected"));
  EXPECT_TRUE(port.Modes.empty());
  ASSERT_EQ(w.Select(kRapidProgram), 1);
  EXPECT_EQ(w.D->Execute(kRealCutting, 0), 1);
  EXPECT_EQ(w.D->Execute(kSkipCutting, 0), 1);
  EXPECT_EQ(w.D->Execute(kCutShowResult, 0), 1);
  EXPECT_EQ(port.Modes, (std::vector<int32_t>{1, 2, 3}));
}

// A saved workpiece loads back as the same model, in every model format
// the save writes; the compressed one leaves no plain file behind.
TEST(WorkFiles, SaveThenLoadGivesTheSameModel) {
  for (const char* name : {"w.dme", "w.DMEZ"}) {
    World w;
    w.S().Defs.Settings.Pitch.AutoPitch = 0;
    w.S().Defs.Settings.Pitch.WorkPitchSetting = 2.0;
    w.BuildInitialBox({-50, -50, 80, 50, 50, 110});
    SetDexelMarks(w.Work());  // flags travel too
    const std::string saved = BuildDmeImage(w.Work(), 0, w.S().Frame);
    ASSERT_EQ(w.WithFile(kSaveWork, w.S().Defs.Paths.WorkSave, w.Folder / name), 1) << name;
    EXPECT_EQ(w.Shell.PathPreset, 0);
    ASSERT_EQ(w.D->Execute(kPeelPaint, 0), 1);  // the loaded model must bring them back
    ASSERT_EQ(w.WithFile(kLoadWork, w.S().Defs.Paths.WorkLoad, w.Folder / name), 1) << name;
    EXPECT_EQ(BuildDmeImage(w.Work(), 0, w.S().Frame), saved) << name;
    EXPECT_EQ(w.S().Defs.Paths.WorkLoad, w.Folder / name);
    EXPECT_FALSE(std::filesystem::exists(w.Folder / "tmp.dme"));
  }
}

// The command line's STL kinds: text, binary, and binary with its numbers
// byte-swapped (the facet count after the 80-byte header shows which).
TEST(WorkFiles, EverySaveKindOfTheCommandLine) {
  World w;
  w.S().Defs.Settings.Pitch.AutoPitch = 0;
  w.S().Defs.Settings.Pitch.WorkPitchSetting = 5.0;
  w.BuildInitialBox({-50, -50, 80, 50, 50, 110});
  struct Case {
    int32_t Kind;
    const char* Name;
  };
  for (const Case& c : {Case{kSaveStlText, "text.stl"}, Case{kSaveStlBinary, "binary.stl"},
                        Case{kSaveStlBinaryBigEndian, "swapped.stl"}}) {
    const int32_t kind = c.Kind;
    w.S().CommandLine.saveKind.store(kind);
    const std::string path = w.Folder / c.Name;
    ASSERT_EQ(w.WithFile(kSaveWork, w.S().Defs.Paths.WorkSave, path), 1) << kind;
    const std::string bytes = testing::ScratchFolder::Read(path);
    ASSERT_GT(bytes.size(), 84u) << kind;
    if (kind == kSaveStlText) {
      EXPECT_EQ(bytes.rfind("solid", 0), 0u);
      continue;
    }
    uint32_t count = 0;
    for (size_t i = 0; i < 4; ++i) {
      const uint32_t byte = static_cast<uint8_t>(bytes[80 + (kind == kSaveStlBinary ? i : 3 - i)]);
      count |= byte << (8 * i);
    }
    EXPECT_EQ(bytes.size(), 84u + 50u * count) << kind;
  }
}

// The definition files the file commands read, each with the path in place;
// a file that is not there reads nothing and says so.
TEST(DefinitionCommands, ReadTheNamedFile) {
  World w;
  struct Case {
    CommandId Id;
    std::string* Slot;
    std::string Path;
  };
  Session& s = w.S();
  for (const Case& c :
       {Case{kLoadToolTable, &s.Defs.Paths.ToolTable, w.Folder / "data/atc.ttl"},
        Case{kLoadController, &s.Defs.Paths.Controller, w.Folder / "data/hanuc.ctl"},
        Case{kLoadMachine, &s.Defs.Paths.Machine, w.Folder / "data/oguma5x.mtl"}}) {
    EXPECT_EQ(w.WithFile(c.Id, *c.Slot, c.Path), 1) << CommandNumber(c.Id);
    EXPECT_EQ(w.Shell.PathPreset, 0);
    EXPECT_EQ(w.WithFile(c.Id, *c.Slot, w.Folder / "none"), 0) << CommandNumber(c.Id);
  }
  // The five-axis machine's rotary axes are in force.
  EXPECT_EQ(w.WithFile(kLoadMachine, s.Defs.Paths.Machine, w.Folder / "data/oguma5x.mtl"), 1);
  EXPECT_NE(s.Defs.Kinematics.RotaryType, kRotaryNone);
}

// Difference painting loads the basic model named on the command line onto
// the workpiece's grid and marks where the workpiece stands out of it: the
// top 10 above the basic model's, not the common bottom.
TEST(WorkpieceCommands, DifferencePaintingMarksWhatStandsOutOfTheBasicModel) {
  World w;
  w.S().Defs.Settings.Pitch.AutoPitch = 0;
  w.S().Defs.Settings.Pitch.WorkPitchSetting = 2.0;
  w.BuildInitialBox({0, 0, 80, 100, 50, 110});
  EXPECT_EQ(w.D->Execute(kDifferencePaint, 0), 0);  // no basic model named
  w.S().Defs.Paths.BasicModel =
      w.Folder.Write("basic.stl", testing::AsciiStl(testing::BoxMesh({0, 0, 80}, {100, 50, 100})));
  ASSERT_EQ(w.D->Execute(kDifferencePaint, 0), 1);
  EXPECT_EQ(w.S().Records.Work().BasicModelLoaded, 1);
  const DexelSet& z = w.Work().ZSet();
  const int32_t column = ColumnIndexZ(w.Work(), 10, 10);
  const int32_t count = z.Counts[static_cast<size_t>(column)];
  ASSERT_EQ(count, 2);
  const size_t at = static_cast<size_t>(column) * static_cast<size_t>(z.Stride);
  EXPECT_EQ(z.Flags[at] & kFlagMark, 0);
  EXPECT_EQ(z.Flags[at + 1] & kFlagMark, kFlagMark);
}

// Difference painting is greyed until a workpiece and a basic model are
// there, and again once a new workpiece drops the basic model. A load says
// in status part 0 that the view's lists are being made, then, once the
// view has painted, that they are ready.
TEST(WorkpieceCommands, PaintDifferenceWaitsForABasicModelAndTheStatusSaysReady) {
  World w;
  const auto painting = [&w] { return FindCommand(w.Shell.Menu, kDifferencePaint)->Enabled; };
  EXPECT_FALSE(painting());
  const std::string part = w.BoxStlAtPitch(1.0);
  ASSERT_EQ(w.WithFile(kLoadWork, w.S().Defs.Paths.WorkLoad, part), 1);
  EXPECT_TRUE(FindCommand(w.Shell.Menu, kSaveWork)->Enabled);
  EXPECT_FALSE(painting());
  UpdateShellTexts(w.Ports->Window, w.Shell, nullptr);
  EXPECT_EQ(w.Shell.Status[0], "Generating Facets");
  EXPECT_TRUE(NoteViewPainted(w.Shell));
  EXPECT_FALSE(NoteViewPainted(w.Shell));
  UpdateShellTexts(w.Ports->Window, w.Shell, nullptr);
  EXPECT_EQ(w.Shell.Status[0], "Ready");

  ASSERT_EQ(w.WithFile(kBasicModel, w.S().Defs.Paths.BasicModel, part), 1);
  EXPECT_TRUE(painting());
  // A new workpiece forgets the basic model.
  ASSERT_EQ(w.WithFile(kLoadWork, w.S().Defs.Paths.WorkLoad, part), 1);
  EXPECT_FALSE(painting());
  EXPECT_TRUE(w.S().Defs.Paths.BasicModel.empty());
}

// The vice file chosen in its dialog replaces the machine's vices: its mesh
// is what the structure checks test, its list is drawn again, and it stays
// over a new controller (which reads the machine again) until a machine is
// loaded. A cancelled dialog, an unreadable file or one without facets
// changes nothing.
TEST(WorkpieceCommands, TheViceFileReplacesTheMachinesVice) {
  World w;
  w.D->Automation.store(0);
  Session& s = w.S();
  const MachinePartModels shipped = s.Defs.Parts;
  ASSERT_EQ(shipped.ViceNames.size(), 1u);
  const Vec3 shippedMin = s.Meshes.Vices[0].BoxMin;
  ASSERT_GT(s.Meshes.Vices[0].FacetCount(), 0);
  ASSERT_NE(shippedMin, (Vec3{-60, -40, 0}));

  EXPECT_EQ(w.D->Execute(kLoadVice, 0), 0);  // cancelled
  ASSERT_EQ(w.Dialogs->FileKinds, std::vector<FileDialogKind>{FileDialogKind::kVice});
  EXPECT_EQ(s.Defs.Parts, shipped);

  w.Dialogs->FileChoice = w.Folder / "nothere.stl";
  EXPECT_EQ(w.D->Execute(kLoadVice, 0), 0);
  ASSERT_EQ(w.Host.Messages.size(), 1u);
  EXPECT_EQ(w.Host.Messages[0].Text, w.Folder / "nothere.stl");
  EXPECT_EQ(s.Defs.Parts, shipped);
  EXPECT_EQ(s.Meshes.Vices[0].BoxMin, shippedMin);

  // A readable file that holds no facets (not an STL, or empty) is refused:
  // the machine keeps its vice for the checks.
  for (const char* text : {"not a model\n", ""}) {
    w.Dialogs->FileChoice = w.Folder.Write("notes.stl", text);
    EXPECT_EQ(w.D->Execute(kLoadVice, 0), 0) << text;
    EXPECT_EQ(w.Host.Messages.back().Caption, "Data error");
    EXPECT_EQ(s.Defs.Parts, shipped);
    EXPECT_EQ(s.Meshes.Vices[0].BoxMin, shippedMin);
    EXPECT_GT(s.Meshes.Vices[0].FacetCount(), 0);
  }

  const std::string vice = w.Folder.Write(
      "block vice.stl", testing::AsciiStl(testing::BoxMesh({-60, -40, 0}, {60, 40, 70})));
  w.Dialogs->FileChoice = vice;
  const uint64_t listSerial = s.Display.Serial(kListVice);
  ASSERT_EQ(w.D->Execute(kLoadVice, 0), 1);
  EXPECT_EQ(s.Defs.Parts.ViceNames, std::vector<std::string>{vice});
  EXPECT_EQ(s.Defs.Parts.ViceKept, 1);
  EXPECT_EQ(s.Meshes.Vices[0].FacetCount(), 12);
  EXPECT_EQ(s.Meshes.Vices[0].BoxMin, (Vec3{-60, -40, 0}));
  EXPECT_EQ(s.Meshes.Vices[0].BoxMax, (Vec3{60, 40, 70}));
  EXPECT_GT(s.Display.Serial(kListVice), listSerial);
  EXPECT_EQ(w.Shell.PathPreset, 0);

  // A controller read again reads the machine again: the chosen vice stays,
  // alone.
  ASSERT_EQ(w.WithFile(kLoadController, s.Defs.Paths.Controller, s.Defs.Paths.Controller), 1);
  EXPECT_EQ(s.Defs.Parts.ViceNames, std::vector<std::string>{vice});
  EXPECT_EQ(s.Meshes.Vices[0].FacetCount(), 12);
  EXPECT_EQ(s.Meshes.Vices[1].FacetCount(), 0);
  // A machine loaded brings its own vice back.
  ASSERT_EQ(w.WithFile(kLoadMachine, s.Defs.Paths.Machine, s.Defs.Paths.Machine), 1);
  EXPECT_EQ(s.Defs.Parts.ViceNames, shipped.ViceNames);
  EXPECT_EQ(s.Defs.Parts.ViceKept, 0);
  EXPECT_EQ(s.Meshes.Vices[0].BoxMin, shippedMin);
}

// Help (the menu item and F1) and the home page go to the desktop, which
// says when it cannot open them; the command is then not done.
TEST(OtherCommands, HelpAndTheHomePageGoToTheDesktop) {
  World w;
  w.S().Defs.Paths.HelpFile = w.Folder / "HELP/index.htm";
  EXPECT_EQ(w.D->Execute(kHelp, 0), 1);
  EXPECT_TRUE(w.D->EditorKey(vk::F(1), false));
  EXPECT_EQ(w.D->Execute(kHomePage, 0), 1);
  EXPECT_EQ(w.Host.Texts(RecordingHost::Call::kOpen),
            (std::vector<std::string>{w.Folder / "HELP/index.htm", w.Folder / "HELP/index.htm",
                                      std::string(kProductHomePage)}));
  w.Host.OpenSucceeds = false;
  EXPECT_EQ(w.D->Execute(kHelp, 0), 0);
}

TEST(WorkFiles, AFileThatCannotBeReadKeepsTheOldWorkpiece) {
  World w;
  w.S().Defs.Settings.Pitch.AutoPitch = 0;
  w.S().Defs.Settings.Pitch.WorkPitchSetting = 2.0;
  w.BuildInitialBox({-50, -50, 80, 50, 50, 110});
  const std::array<double, 6> before = w.Bounds();
  const std::string bad = w.Folder.Write("bad.dme", "V1.0M not a model");
  EXPECT_EQ(w.WithFile(kLoadWork, w.S().Defs.Paths.WorkLoad, bad), 0);
  EXPECT_EQ(w.S().Records.Work().WorkPresent, 1);
  EXPECT_EQ(w.Bounds(), before);
  // A compressed file where the codec cannot be had.
  w.D->Compression.Available = 1;
  ASSERT_EQ(w.WithFile(kSaveWork, w.S().Defs.Paths.WorkSave, w.Folder / "keep.DMEZ"), 1);
  w.D->Compression.Available = 0;
  w.D->Automation.store(0);
  EXPECT_EQ(w.WithFile(kLoadWork, w.S().Defs.Paths.WorkLoad, w.Folder / "keep.DMEZ"), 0);
  ASSERT_FALSE(w.Host.Messages.empty());
  EXPECT_EQ(w.Host.Messages.back().Text, "Please run on Windows 8 or later.");
  EXPECT_EQ(w.Bounds(), before);
  w.D->Automation.store(1);
  const std::string missing = w.Folder / "gone.dme";
  EXPECT_EQ(w.WithFile(kLoadWork, w.S().Defs.Paths.WorkLoad, missing), 0);
  EXPECT_TRUE(w.Logged(missing + " - The Work data does not exist."));
  EXPECT_EQ(w.Bounds(), before);
  EXPECT_EQ(w.Shell.PathPreset, 0);
}

// The stock tails: the shapes of "INITIAL SIZE2" and "CYLINDER", the
// control point by "NEW CONTROL POINT", written back to the settings file.
TEST(StockCommands, BuildTheStockAndPlaceTheControlPoint) {
  World w;
  Settings& settings = w.S().Defs.Settings;
  settings.NewControlPoint = 0;  // BOX-TOP
  settings.Pitch.AutoPitch = 0;
  settings.Pitch.WorkPitchSetting = 1.0;
  // Centred in X on G54, from its front in Y, hanging below its top in Z.
  settings.Stock.Reference = {0, -1, 1};
  settings.Stock.ReferenceSizes = {40, 1, 2, 30, 0, 0, 20, 0, 5};
  ASSERT_EQ(w.D->Execute(kOriginBoxStock, 0), 1);
  const std::array<double, 6> box{-50 - 20 - 1, -50, 110 - 20, -50 + 20 + 2, -50 + 30, 110 + 5};
  ExpectBox(w.Bounds(), box, 1e-9, "origin box");
  EXPECT_EQ(settings.Stock.Box, box);  // the two-point definition follows
  // Box top: the tool over the minimum corner, its length above the top.
  const double length = w.S().Records.Nc().Position.ToolLength;
  EXPECT_EQ(settings.ControlPoint[0], box[0] - kG54[0]);
  EXPECT_EQ(settings.ControlPoint[1], box[1] - kG54[1]);
  EXPECT_EQ(settings.ControlPoint[2], box[5] - kG54[2] + length);
  ProfileFile file;
  ASSERT_EQ(LoadProfileFile(w.S().Defs.Paths.SettingsFile, file), kProfileLoaded);
  EXPECT_EQ(file.GetString("Define", "NEW CONTROL POINT", ""), "BOX-TOP");

  settings.NewControlPoint = 2;
  settings.SpecifiedPoint = {1, 2, 300};
  settings.Stock.CylinderAxis = 2;
  settings.Stock.Cylinder = {0, 0, 100, -20, 40, 0};  // negative length: down from the base
  ASSERT_EQ(w.D->Execute(kCylinderStock, 0), 1);
  ExpectBox(w.Bounds(), {-20, -20, 80, 20, 20, 100}, 1.0, "cylinder");
  EXPECT_EQ(settings.ControlPoint[2], 300);
  ASSERT_EQ(LoadProfileFile(w.S().Defs.Paths.SettingsFile, file), kProfileLoaded);
  EXPECT_EQ(file.GetString("Define", "NEW CONTROL POINT", ""), "SPECIFY");
  // The shipped file is left alone.
  EXPECT_NE(w.S().Defs.Paths.SettingsFile.find(w.Folder.Path()), std::string::npos);
}

TEST(StockCommands, AreNotAutomated) {
  World w;
  HeadlessDialogs headless(w.S().CommandLine);
  CommandDispatcher d(w.Ports->Commands, w.Ports->Documents, w.Shell, headless);
  for (CommandId id : {kOriginBoxStock, kTwoPointStock, kCylinderStock})
    EXPECT_EQ(d.Execute(id, 0), 0) << CommandNumber(id);
  EXPECT_EQ(w.S().Records.Work().WorkPresent, 0);
}

TEST(StockCommands, AReversedTwoPointBoxIsRefused) {
  World w;
  w.D->Automation.store(0);
  w.S().Defs.Settings.Stock.Box = {0, 10, 0, 10, 5, 10};
  EXPECT_EQ(w.D->Execute(kTwoPointStock, 0), 0);
  ASSERT_EQ(w.Host.Messages.size(), 1u);
  EXPECT_EQ(w.Host.Messages[0].Text, "The maximum and the minimum of Y value are reversed.");
  EXPECT_EQ(w.S().Records.Work().WorkPresent, 0);
}

// The title names the workpiece file while the workpiece is the file's,
// also once moved, and no more once a stock of any shape replaces it.
TEST(StockCommands, TheTitleNamesTheWorkFileOnlyUntilAStockReplacesIt) {
  World w;
  Settings& settings = w.S().Defs.Settings;
  settings.Pitch.AutoPitch = 0;
  settings.Pitch.WorkPitchSetting = 1.0;
  settings.Stock.Box = {-50, -50, 80, 50, 50, 110};
  settings.Stock.Cylinder = {0, 0, 80, 30, 40, 0};
  ASSERT_EQ(w.D->Execute(kTwoPointStock, 0), 1);
  const std::string dme = w.Folder / "part.dme";
  ASSERT_EQ(w.WithFile(kSaveWork, w.S().Defs.Paths.WorkSave, dme), 1);
  const auto title = [&w] { return *UpdateWindowTitle(TitleFactsOf(w.Ports->Window)); };
  for (CommandId stock : {kTwoPointStock, kOriginBoxStock, kCylinderStock}) {
    ASSERT_EQ(w.WithFile(kLoadWork, w.S().Defs.Paths.WorkLoad, dme), 1);
    EXPECT_NE(title().find("/part.dme("), std::string::npos) << title();
    w.S().CommandLine.moveAmount = {1, 0, 0};
    ASSERT_EQ(w.D->Execute(kMoveWork, 0), 1);
    EXPECT_NE(title().find("/part.dme("), std::string::npos) << "moved: " << title();
    ASSERT_EQ(w.D->Execute(stock, 0), 1) << CommandNumber(stock);
    EXPECT_EQ(title().find("part.dme"), std::string::npos)
        << CommandNumber(stock) << ": " << title();
  }
}

// Paint, peel and the pen's peel change flags only; move and rotate move
// the material exactly.
TEST(WorkpieceCommands, PaintPeelMoveAndRotate) {
  World w;
  w.S().Defs.Settings.Pitch.AutoPitch = 0;
  w.S().Defs.Settings.Pitch.WorkPitchSetting = 2.0;
  for (CommandId id : {kPaintAll, kPeelPaint, kPeelPen, kRotateWork, kMoveWork})
    EXPECT_EQ(w.D->Execute(id, 0), 0) << CommandNumber(id);
  w.BuildInitialBox({0, 0, 80, 100, 50, 110});
  DexelArray<uint8_t>& flags = w.Work().ZSet().Flags;
  const int32_t first = w.Work().ZSet().Counts[0];
  ASSERT_GT(first, 0);
  EXPECT_EQ(w.D->Execute(kPaintAll, 0), 1);
  EXPECT_EQ(flags[0] & kFlagMark, kFlagMark);
  EXPECT_EQ(w.D->Execute(kPeelPaint, 0), 1);
  EXPECT_EQ(flags[0] & kFlagMark, 0);

  flags[0] = 3 << kPenTagShift;
  flags[1] = 5 << kPenTagShift;
  w.S().CommandLine.penJob.store(3);
  EXPECT_EQ(w.D->Execute(kPeelPen, 0), 1);
  EXPECT_EQ(flags[0] >> kPenTagShift, 0);
  EXPECT_EQ(flags[1] >> kPenTagShift, 5);
  w.S().CommandLine.penJob.store(16);
  EXPECT_EQ(w.D->Execute(kPeelPen, 0), 1);
  EXPECT_EQ(flags[1] >> kPenTagShift, 0);
  w.S().CommandLine.penJob.store(0);
  EXPECT_EQ(w.D->Execute(kPeelPen, 0), 0);

  const std::array<double, 6> start = w.Bounds();
  w.S().CommandLine.moveAmount = {10, 0, -5};
  EXPECT_EQ(w.D->Execute(kMoveWork, 0), 1);
  ExpectBox(w.Bounds(), {start[0] + 10, start[1], start[2] - 5, start[3] + 10, start[4], start[5] - 5},
            1e-9, "moved");
  // A quarter turn about machine Z: (x, y) goes to (-y, x).
  const std::array<double, 6> moved = w.Bounds();
  w.S().Defs.Settings.RotationInWork = 0;
  w.S().CommandLine.rotateAxis = 2;
  w.S().CommandLine.rotateAngle = 90;
  EXPECT_EQ(w.D->Execute(kRotateWork, 0), 1);
  ExpectBox(w.Bounds(), {-moved[4], moved[0], moved[2], -moved[1], moved[3], moved[5]}, 1e-9,
            "turned");
}

TEST(Toggles, StopOptionsAndModesAreSetAndChecked) {
  World w;
  for (int32_t option = 0; option <= 4; ++option) {
    EXPECT_EQ(w.D->Execute(StopOptionCommand(option), 0), 1);
    EXPECT_EQ(w.S().Defs.Controller.StopOption, option);
    for (int32_t other = 0; other <= 4; ++other)
      EXPECT_EQ(FindCommand(w.Shell.Menu, StopOptionCommand(other))->Checked, other == option)
          << option << " " << other;
  }
  const CommandId toolCentre[] = {kToolCentreNormal, kToolCentreType1, kToolCentreType2};
  for (int32_t mode = 0; mode <= 2; ++mode) {
    EXPECT_EQ(w.D->Execute(toolCentre[mode], 0), 1);
    EXPECT_EQ(w.S().Defs.Controller.ToolCenterControl, (std::array<int32_t, 2>{mode, mode}));
    EXPECT_TRUE(FindCommand(w.Shell.Menu, toolCentre[mode])->Checked);
  }
  struct Flip {
    CommandId Id;
    std::function<int32_t()> Flag;
  };
  Session& s = w.S();
  for (const Flip& f :
       {Flip{kPerspective, [&] { return s.View.Perspective; }},
        Flip{kRotaryRealCutting, [&] { return s.Defs.Settings.RealRotation.load(); }},
        Flip{kRapidRealCutting, [&] { return s.Defs.Settings.RealRapid.load(); }},
        Flip{kCoordinateAxes, [&] { return s.Defs.Settings.BasicAxis; }}}) {
    const int32_t before = f.Flag();
    EXPECT_EQ(w.D->Execute(f.Id, 0), 1);
    EXPECT_EQ(f.Flag(), before != 0 ? 0 : 1) << CommandNumber(f.Id);
    EXPECT_EQ(FindCommand(w.Shell.Menu, f.Id)->Checked, f.Flag() != 0) << CommandNumber(f.Id);
  }
  // The plug-ins' items are not the menu's perspective and real-cutting modes.
  const int32_t perspective = w.S().View.Perspective;
  EXPECT_EQ(w.D->Execute(kFirstSimPlugin, 0), 0);
  EXPECT_EQ(w.S().View.Perspective, perspective);
  // The path display.
  const testing::ListWatch lists(w.S().Display);
  EXPECT_EQ(w.D->Execute(kPathDisplay, 0), 1);
  EXPECT_EQ(w.S().Display.PathDisplay.load(), 1);
  EXPECT_TRUE(lists.Changed(kListPath));
  EXPECT_TRUE(FindCommand(w.Shell.Menu, kPathDisplay)->Checked);
  EXPECT_EQ(w.D->Execute(CommandIdOf(12345), 0), 0);
}

// The colouring command steps the mesh mode the scene reads, 0 to 5 and
// round; the block lists are drawn again only for the solid and outline
// modes (the point views follow their own mode), and no workpiece block is
// marked changed by it.
TEST(Toggles, ColouringModeStepsTheMeshModeTheSceneReads) {
  World w;
  Session& s = w.S();
  testing::MakeBoxStock(s, {0, 0, 0, 10, 10, 10}, 1.0);
  const std::vector<uint64_t> blocks(s.Records.Work().Workpiece().CurrentBlockChanges().begin(),
                                     s.Records.Work().Workpiece().CurrentBlockChanges().end());
  ASSERT_EQ(s.Defs.Settings.MeshMode, 0);
  for (const int32_t mode : {1, 2, 3, 4, 5, 0}) {
    const testing::ListWatch lists(s.Display);
    ASSERT_EQ(w.D->Execute(kColouringMode, 0), 1);
    EXPECT_EQ(s.Defs.Settings.MeshMode, mode);
    EXPECT_EQ(lists.Changed(kWorkpieceStyle), mode <= 1) << mode;
  }
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(),
                         s.Records.Work().Workpiece().CurrentBlockChanges().begin()));
}

TEST(OtherCommands, ExitImageAndDialogs) {
  World w;
  EXPECT_EQ(w.D->Execute(kExit, 0), 0);
  int32_t exits = 0;
  w.D->Exit = [&exits] { ++exits; };
  EXPECT_EQ(w.D->Execute(kExit, 0), 1);
  EXPECT_EQ(exits, 1);

  // The image gets ".PNG" when its name has no such ending.
  std::vector<std::string> images;
  w.D->ImageFile = w.Folder / "view";
  EXPECT_EQ(w.D->Execute(kSaveImage, 0), 0);  // nobody can save it yet
  w.D->SaveImage = [&images](const std::string& path) {
    images.push_back(path);
    return 1;
  };
  w.D->ImageFile = w.Folder / "view";
  EXPECT_EQ(w.D->Execute(kSaveImage, 0), 1);
  w.D->ImageFile = w.Folder / "view.png";
  EXPECT_EQ(w.D->Execute(kSaveImage, 0), 1);
  EXPECT_EQ(images, (std::vector<std::string>{w.Folder / "view.PNG", w.Folder / "view.png"}));

  // A dialog nobody can answer is cancelled.
  EXPECT_EQ(w.D->Execute(kColourSettings, 0), 0);
  EXPECT_EQ(w.D->Execute(kPitch, 0), 0);
}

// A box the program's box cannot be built at (no usable pitch): the
// program is selected, the failure told, and the command not done.
// The program is selected whether or not its box can be built, as when it
// gives no box: what failed is the workpiece, which then is none.
TEST(SelectNcProgram, ABoxThatCannotBeBuiltLeavesTheProgramSelectedAndNoWorkpiece) {
  World w;
  w.S().Defs.Settings.Pitch.AutoPitch = 0;
  w.S().Defs.Settings.Pitch.WorkPitchSetting = 0.0;
  EXPECT_EQ(w.Select(kPocketProgram, kSelectNcAndFitStock), 1);
  EXPECT_EQ(w.Shell.NcSelected, 1);
  EXPECT_EQ(w.S().Records.Work().WorkPresent, 0);
  EXPECT_TRUE(w.Logged("Memory over! - Data size error"));
}

// The editor opens at selection when asked, for a program selected alone;
// not when a workpiece is fitted to it, nor in batch mode.
TEST(SelectNcProgram, OnlyAProgramSelectedAloneOpensInTheEditor) {
  struct Case {
    CommandId Id;
    int32_t Batch;
    bool Opens;
  };
  for (const Case& c : {Case{kSelectNcProgram, 0, true}, Case{kSelectNcAndFitStock, 0, false},
                        Case{kSelectNcProgram, 1, false}}) {
    World w;
    w.S().Defs.Settings.Editor.SelectOpen = 1;
    w.S().CommandLine.batchMode.store(c.Batch);
    ASSERT_EQ(w.Select(kPocketProgram, c.Id), 1) << CommandNumber(c.Id);
    const std::vector<std::string> started = w.Host.Texts(RecordingHost::Call::kStartProgram);
    EXPECT_EQ(started.size(), c.Opens ? 1u : 0u) << CommandNumber(c.Id) << c.Batch;
    if (c.Opens) EXPECT_EQ(started[0], "notepad " + w.S().Defs.Paths.NcProgram);
  }
}

// The pitch dialog's OK: with a workpiece the new pitch waits for its next
// definition, which the user is told; without one nothing is said.
TEST(OtherCommands, ThePitchDialogTellsThatAWorkpieceKeepsItsPitch) {
  World w;
  w.D->Automation.store(0);
  w.Dialogs->OpenAnswer = true;
  EXPECT_EQ(w.D->Execute(kPitch, 0), 1);
  EXPECT_TRUE(w.Host.Messages.empty());
  w.D->Automation.store(1);
  w.BuildInitialBox({-50, -50, 80, 50, 50, 110});
  w.D->Automation.store(0);
  EXPECT_EQ(w.D->Execute(kPitch, 0), 1);
  ASSERT_EQ(w.Host.Messages.size(), 1u);
  EXPECT_EQ(w.Host.Messages[0].Text, "Work pitch is reflected, When redefining work.");
  EXPECT_EQ(w.Host.Messages[0].Caption, "VESTAN9");
}

// The menu switches a run reads move by move change while it reads them
// (ThreadSanitizer shows any access that is not atomic).
TEST(Toggles, SwitchesARunReadsChangeSafelyWhileItRuns) {
  World w;
  RecordingRunPort port;
  w.D->SetRunPort(&port);
  port.Busy = true;
  Session& s = w.S();
  const int32_t rotation = s.Defs.Settings.RealRotation;
  std::atomic<bool> done{false};
  std::atomic<int64_t> seen{0};
  std::thread run([&] {
    while (!done.load()) {
      seen += s.Defs.Controller.StopOption + s.Defs.Settings.RealRotation +
              s.Defs.Settings.RealRapid + s.Defs.Settings.SoundOn;
    }
  });
  for (int32_t round = 0; round < 50; ++round) {
    for (CommandId id : {kNonStop, kStopAtM00, kStopAtM01, kSingleBlock, kStopAtPosition,
                         kRotaryRealCutting, kRapidRealCutting, kSounds})
      EXPECT_EQ(w.D->Execute(id, 0), 1) << CommandNumber(id);
  }
  done.store(true);
  run.join();
  EXPECT_EQ(s.Defs.Controller.StopOption, 4);
  EXPECT_EQ(s.Defs.Settings.RealRotation, rotation);  // switched an even number of times
}

// The command line's move and scale of its STL work file, in the order the
// file is read: scaled about the centre, then moved; the headless read
// settings keep them. A file picked in the dialog does not take them, and a
// DME file is not moved (the log says so).
TEST(WorkFiles, TheCommandLinesMoveAndScalePlaceItsStlFile) {
  World w;
  Session& s = w.S();
  const std::string stl = w.BoxStlAtPitch(0.5);
  ModelFileOptions& options = s.CommandLine.workFileOptions;
  options.MoveOn = {1, 0, 0};
  options.Move = {10, 0, 0};
  options.ScaleOn = {0, 0, 1};
  options.ScaleRate = {1, 1, 2};
  options.ScaleCentre = {0, 0, 1};
  s.CommandLine.workLoadRequested.store(1);
  HeadlessDialogs headless(s.CommandLine);
  CommandDispatcher d(w.Ports->Commands, w.Ports->Documents, w.Shell, headless);
  d.Automation.store(1);
  s.Defs.Paths.WorkLoad = stl;
  ASSERT_EQ(d.Execute(kLoadWork, 0), 1);
  ExpectBox(w.Bounds(), {10, 0, -1, 30, 10, 9}, 0.5, "command line's file");

  w.D->Automation.store(0);
  w.Dialogs->WorkFile = stl;
  ASSERT_EQ(w.D->Execute(kLoadWork, 0), 1);
  ExpectBox(w.Bounds(), {0, 0, 0, 20, 10, 5}, 0.5, "picked file");

  w.D->Automation.store(1);
  ASSERT_EQ(w.WithFile(kSaveWork, s.Defs.Paths.WorkSave, w.Folder / "part.dme"), 1);
  ASSERT_EQ(w.WithFile(kLoadWork, s.Defs.Paths.WorkLoad, w.Folder / "part.dme"), 1);
  ExpectBox(w.Bounds(), {0, 0, 0, 20, 10, 5}, 0.5, "DME file");
  EXPECT_TRUE(w.Logged("the move and scale options are for STL files; not applied."));
}

// The dialogs of a workpiece load: the file dialog's ticks open the reverse
// settings and the rotary centre (whose angle is kept with its sine and
// cosine; the rotate request ends with the load), then the read settings
// of the file's kind. Cancelling any of them keeps the old workpiece.
TEST(WorkFiles, TheLoadsDialogsFollowTheTicksAndTheFileKind) {
  World w;
  Session& s = w.S();
  const std::string stl = w.BoxStlAtPitch(1.0);
  w.BuildInitialBox({-50, -50, 80, 50, 50, 110});
  ASSERT_EQ(w.WithFile(kSaveWork, s.Defs.Paths.WorkSave, w.Folder / "box.dme"), 1);
  const std::array<double, 6> box = w.Bounds();
  w.D->Automation.store(0);
  StockDialogs& dialogs = *w.Dialogs;
  dialogs.WorkFile = stl;
  dialogs.Ticks.Reverse = dialogs.Ticks.Rotate = 1;
  dialogs.RotaryAngle = 30;
  ASSERT_EQ(w.D->Execute(kLoadWork, 0), 1);
  EXPECT_EQ(dialogs.Opened, (std::vector<int32_t>{CommandNumber(kLoadWork), 159, 235, 282}));
  EXPECT_NEAR(w.Shell.WorkLoad.RotarySin, 0.5, 1e-12);
  EXPECT_NEAR(w.Shell.WorkLoad.RotaryCos, std::sqrt(3.0) / 2, 1e-12);
  EXPECT_EQ(w.Shell.WorkLoad.Rotate, 0);

  struct Cancel {
    bool Reverse, Read;
  };
  for (const Cancel& c : {Cancel{false, true}, Cancel{true, false}}) {
    w.D->Automation.store(1);
    w.BuildInitialBox({-50, -50, 80, 50, 50, 110});
    w.D->Automation.store(0);
    dialogs.ReverseAnswer = c.Reverse;
    dialogs.ReadAnswer = c.Read;
    EXPECT_EQ(w.D->Execute(kLoadWork, 0), 0);
    EXPECT_EQ(w.Bounds(), box);
    EXPECT_EQ(w.Shell.WorkLoad.Reverse, c.Reverse ? 1 : 0);
    EXPECT_EQ(w.Shell.WorkLoad.Rotate, 0);
  }
  dialogs.ReverseAnswer = dialogs.ReadAnswer = true;
  dialogs.Ticks = {};

  // Which read settings a file kind is asked: STL unless "STL SELECT" is
  // off; DME only with "DME SELECT" on and the work frame shifted.
  struct Case {
    std::string File;
    int32_t StlSelect, DmeSelect, Shifted;
    int32_t Dialog;  // 0 none
  };
  const std::string dme = w.Folder / "box.dme";
  for (const Case& c : {Case{stl, 1, 0, 0, 282}, Case{stl, 0, 0, 0, 0}, Case{dme, 1, 1, 1, 288},
                        Case{dme, 1, 1, 0, 0}, Case{dme, 1, 0, 1, 0}}) {
    s.Defs.Settings.StlSelect = c.StlSelect;
    s.Defs.Settings.DmeSelect = c.DmeSelect;
    s.Frame.FrameOffset = c.Shifted;
    dialogs.Opened.clear();
    dialogs.WorkFile = c.File;
    EXPECT_EQ(w.D->Execute(kLoadWork, 0), 1) << c.File;
    const int32_t load = CommandNumber(kLoadWork);
    const std::vector<int32_t> expected =
        c.Dialog == 0 ? std::vector<int32_t>{load} : std::vector<int32_t>{load, c.Dialog};
    EXPECT_EQ(dialogs.Opened, expected) << c.File << " " << c.StlSelect << c.DmeSelect << c.Shifted;
  }
}

// A turn asked for a DME or DMF file (plain or compressed) is refused with
// a message before the rotary centre is asked: the workpiece stays, and
// the request ends with the load.
TEST(WorkFiles, ATurnAskedForAModelFileIsRefusedAndSaid) {
  World w;
  Session& s = w.S();
  w.BuildInitialBox({-50, -50, 80, 50, 50, 110});
  const std::string dme = w.Folder / "box.dme";
  ASSERT_EQ(w.WithFile(kSaveWork, s.Defs.Paths.WorkSave, dme), 1);
  w.BuildInitialBox({0, 0, 0, 20, 20, 20});
  const std::array<double, 6> box = w.Bounds();
  w.D->Automation.store(0);
  StockDialogs& dialogs = *w.Dialogs;
  for (const std::string& file : {dme, w.Folder / "part.DMFZ"}) {
    dialogs.Opened.clear();
    w.Host.Messages.clear();
    dialogs.WorkFile = file;
    dialogs.Ticks.Rotate = 1;
    EXPECT_EQ(w.D->Execute(kLoadWork, 0), 0) << file;
    EXPECT_EQ(dialogs.Opened, std::vector<int32_t>{CommandNumber(kLoadWork)}) << file;
    ASSERT_EQ(w.Host.Messages.size(), 1u) << file;
    EXPECT_EQ(w.Host.Messages[0].Caption, "Rotary Method");
    EXPECT_EQ(w.Host.Messages[0].Text,
              "A DME or DMF file is read as it was saved and cannot be turned as it is loaded: "
              "load it, then turn it with Work > Rotate.");
    EXPECT_EQ(w.Bounds(), box) << file;
    EXPECT_EQ(w.Shell.WorkLoad.Rotate, 0);
  }
  // Without the turn the same file loads.
  dialogs.WorkFile = dme;
  dialogs.Ticks.Rotate = 0;
  EXPECT_EQ(w.D->Execute(kLoadWork, 0), 1);
  ExpectBox(w.Bounds(), {-50, -50, 80, 50, 50, 110}, 1.0, "the DME file unturned");
}

// The NC comment module's item: ticked while the module is off; switching
// it off reads the tool table again, on takes the module's tool from the
// program file and makes it current. Without the module it is refused.
TEST(Modules, TheCommentModulesItemSwitchesItsToolsOffAndOn) {
  World w;
  Session& s = w.S();
  EXPECT_EQ(w.D->Execute(kPluginToolData, 0), 0);
  RecordingCommentPlugin module;
  module.Entries = {CommentPluginEntry::kTool, CommentPluginEntry::kToolFile};
  module.Tool.Tool.Kind = kToolBall;
  module.Tool.Tool.Diameter = 8.0f;
  module.Tool.Name = "BALL 8";
  s.Modules.Comment = &module;
  s.Modules.CommentOn = 1;
  ASSERT_EQ(w.Select(kPocketProgram), 1);
  InsertCommentItem(w.Shell.Menu);

  EXPECT_EQ(w.D->Execute(kPluginToolData, 0), 1);
  EXPECT_EQ(s.Modules.CommentOn, 0);
  EXPECT_TRUE(FindCommand(w.Shell.Menu, kPluginToolData)->Checked);
  EXPECT_TRUE(module.Calls.empty());
  EXPECT_EQ(s.Records.Nc().Modal.Tools.CurrentToolNumber, 1);  // the table's start tool

  EXPECT_EQ(w.D->Execute(kPluginToolData, 0), 1);
  EXPECT_EQ(s.Modules.CommentOn, 1);
  EXPECT_FALSE(FindCommand(w.Shell.Menu, kPluginToolData)->Checked);
  ASSERT_EQ(module.Calls.size(), 1u);
  EXPECT_EQ(module.Calls[0].Entry, CommentPluginEntry::kToolFile);
  EXPECT_EQ(module.Calls[0].Text, s.Defs.Paths.NcProgram);
  EXPECT_EQ(s.Records.Nc().Modal.Tools.CurrentToolNumber, 0);
  EXPECT_EQ(s.Records.Tool().Tool.Kind, kToolBall);
  EXPECT_FLOAT_EQ(s.Records.Tool().Tool.Diameter, 8.0f);
  EXPECT_EQ(s.Defs.Tools.Records[0].Name.value_or(""), "BALL 8");
  EXPECT_EQ(s.Plugins.ToolFromPlugin, 1);
}

// A program whose ending a read module handles is read through it; any
// other, and one whose module is gone, as text. The simulation modules'
// items come with the program's commands and F8 and F9 send the first two.
TEST(Modules, TheSelectionChoosesTheReadModuleByTheFilesEnding) {
  World w;
  Session& s = w.S();
  RecordingReadModule first, second;
  s.Modules.Read[0] = {&first, ".ABC", "A", {}};
  s.Modules.Read[2] = {&second, ".XY;.vsp", "B", {}};
  struct Case {
    std::string Name;
    int32_t Slot;
  };
  for (const Case& c : {Case{"p.abc", 0}, Case{"p.VSP", 2}, Case{"p.xy", 2}, Case{"p.nc", -1},
                        Case{"abc", -1}}) {
    EXPECT_EQ(w.WithFile(kSelectNcProgram, s.Defs.Paths.NcProgram, w.Folder.Write(c.Name, "G0X0\n")),
              1);
    EXPECT_EQ(s.Modules.ActiveRead, c.Slot) << c.Name;
    EXPECT_EQ(NcPassOf(s.PassSources).ActiveReadPlugin, c.Slot) << c.Name;
  }
  s.Modules.ActiveRead = 1;  // an empty slot
  EXPECT_EQ(NcPassOf(s.PassSources).ActiveReadPlugin, -1);
  // The NC dialog lists the loaded modules' formats after its own filters.
  const FileDialogModel dialog = DescribeFileDialog(FileDialogKind::kNcProgram, false,
                                                    w.Ports->Dialogs, FileDialogMemory{}, "");
  ASSERT_GE(dialog.Filters.size(), 2u);
  EXPECT_EQ(dialog.Filters[dialog.Filters.size() - 2], (FileFilter{"A", {"*.ABC"}}));
  EXPECT_EQ(dialog.Filters.back(), (FileFilter{"B", {"*.XY", "*.vsp"}}));

  MenuItem item;
  item.Id = SimPluginCommand(1);
  item.Enabled = false;
  w.Shell.Menu.Bar[2].Items.insert(w.Shell.Menu.Bar[2].Items.begin() + 6, item);
  EnableNcMenuItems(w.Shell.Menu, true);
  EXPECT_TRUE(FindCommand(w.Shell.Menu, SimPluginCommand(1))->Enabled);
  s.Modules.Simulation = {0, 1, 0};
  w.Shell.NcSelected = 1;
  const FunctionKeyFacts keys = FunctionKeyFactsOf(s.Modules, w.Shell);
  EXPECT_EQ(FunctionKeyCommand(vk::F(8), keys), kNone);
  EXPECT_EQ(FunctionKeyCommand(vk::F(9), keys), SimPluginCommand(1));
  EXPECT_EQ(w.D->Execute(SimPluginCommand(1), 0), 0);
  EXPECT_TRUE(w.Logged("The simulation module's item 1 runs nothing in this program."));
}

// The view's editor keys open the definition files in their editor
// programs, E the NC program, X another copy of the program, Ctrl+F3 the
// macro file; Ctrl+F1 says first that an edited settings file takes effect
// at the next start.
TEST(Modules, TheEditorKeysOpenTheFilesInTheirPrograms) {
  World w;
  Session& s = w.S();
  DefinitionFilePaths& paths = s.Defs.Paths;
  EditorSettings& editor = s.Defs.Settings.Editor;
  editor.TtlEditor = "ttled";
  editor.CtlEditor = "ctled";
  editor.MtlEditor = "mtled";
  editor.IniEditor = "inied";
  editor.DefEditor = "defed";
  editor.SelfExecOption = "-X2 \"my prog.nc\"";
  paths.ToolTable = "/d/atc.ttl";
  paths.ArborTable = w.Folder.Write("bt40.atl", "");
  paths.Controller = "/d/hanuc.ctl";
  paths.Machine = "/d/oguma.mtl";
  paths.SettingsFile = "/d/vestan.ini";
  paths.ProgramFolder = "/p/";
  paths.CurrentFolder = "/nowhere/";
  paths.ProgramFile = "/p/vestan9";
  ASSERT_EQ(w.Select(kPocketProgram), 1);
  struct Case {
    int32_t Key;
    bool Ctrl;
    std::vector<std::string> Started;
  };
  const Case cases[] = {
      {vk::F(2), false, {"ttled " + paths.ArborTable, "ttled /d/atc.ttl"}},
      {vk::F(3), false, {"ctled /d/hanuc.ctl"}},
      {vk::F(4), true, {"mtled /d/oguma.mtl"}},
      {vk::F(1), true, {"inied /d/vestan.ini"}},
      {vk::F(2), true, {"defed /p/verify_form.def"}},
      {'E', false, {"notepad " + paths.NcProgram}},
      {'X', false, {"/p/vestan9 -X2 my prog.nc"}},
  };
  for (const Case& c : cases) {
    w.Host.Events.clear();
    EXPECT_TRUE(w.D->EditorKey(c.Key, c.Ctrl)) << c.Key;
    EXPECT_EQ(w.Host.Texts(RecordingHost::Call::kStartProgram), c.Started) << c.Key << c.Ctrl;
  }
  ASSERT_FALSE(w.Host.Messages.empty());
  EXPECT_EQ(w.Host.Messages.back().Caption, "Editing INI-FILE");
  EXPECT_FALSE(w.D->EditorKey('Q', false));
  // Ctrl+F3: the macro named last in "EXEC_PROGRAM", unless a macro runs
  // or none was named.
  struct MacroCase {
    const char* File;
    int32_t Running;
    std::vector<std::string> Started;
  };
  for (const MacroCase& c : {MacroCase{"/d/job.mac", 0, {"notepad /d/job.mac"}},
                             MacroCase{"/d/job.mac", 1, {}}, MacroCase{"", 0, {}}}) {
    w.Host.Events.clear();
    paths.MacroFile = c.File;
    w.Shell.Macro.Running = c.Running;
    EXPECT_TRUE(w.D->EditorKey(vk::F(3), true));
    EXPECT_EQ(w.Host.Texts(RecordingHost::Call::kStartProgram), c.Started) << c.File << c.Running;
  }
}

}  // namespace
}  // namespace vestan

namespace vestan {
namespace {

// The data checks made so far, by the progress each one begins over the
// program's bytes (a range of 1001 steps, the bar's thousandths).
int64_t ChecksMade(const RecordingHost& host) {
  return std::count_if(host.Events.begin(), host.Events.end(), [](const RecordingHost::Event& e) {
    return e.Kind == RecordingHost::Call::kProgressRange && e.Value == 1001;
  });
}

// Under automation with nothing between the commands, the verify report
// right after a fitting selection takes that selection's check, unless
// something the check reads moved: the control point placed elsewhere, the
// program rewritten, another command sent; a check that logged a line serves
// too. The report is the one a check of its own writes.
TEST(VerifyReport, TakesTheCheckOfTheFittingSelectionRightBeforeIt) {
  struct Case {
    const char* Name;
    const char* Program;
    bool Keeps;
    std::function<void(World&)> Between;
    int64_t Checks;
  };
  const char* const logging =
      "%\nG90 G54 G00 X10. Y20. Z5.\nG01 Z-4. F500\nG10 L2 P999 X0.\nX40. Y30.\nG00 Z5.\nM30\n%\n";
  const Case cases[] = {
      {"nothing between", kTwoDepthProgram, true, nullptr, 1},
      {"no keeping (a window)", kTwoDepthProgram, false, nullptr, 2},
      {"a command between", kTwoDepthProgram, true,
       [](World& w) { EXPECT_EQ(w.D->Execute(kNonStop, 0), 1); }, 2},
      {"control point moved", kTwoDepthProgram, true,
       [](World& w) { w.S().Defs.Settings.ControlPoint[2] += 10.0; }, 2},
      {"program rewritten", kTwoDepthProgram, true,
       [](World& w) { w.Folder.Write("prog.nc", kPocketProgram); }, 2},
      {"the check logged a line", logging, true, nullptr, 1},
  };
  for (const Case& c : cases) {
    World w;
    w.D->KeepsChecks = c.Keeps;
    ASSERT_EQ(w.Select(c.Program, kSelectNcAndFitStock), 1) << c.Name;
    if (c.Between) c.Between(w);
    ASSERT_EQ(w.D->Execute(kVerifyReport, 1), 1) << c.Name;
    EXPECT_EQ(ChecksMade(w.Host), c.Checks) << c.Name;
    const std::string report = testing::ScratchFolder::Read(VerifyReportPath(w.S().Defs));
    // Used up: the next report checks anew, from the same start.
    ASSERT_EQ(w.D->Execute(kVerifyReport, 1), 1) << c.Name;
    EXPECT_EQ(ChecksMade(w.Host), c.Checks + 1) << c.Name;
    EXPECT_EQ(testing::ScratchFolder::Read(VerifyReportPath(w.S().Defs)), report) << c.Name;
  }
}

// A run as the run control books it for a report after it: where it
// started, then what it changed (its own tool, where it leaves the tool,
// whatever the case's run does), then where it ended.
class BookingRunPort final : public RunCommandPort {
 public:
  BookingRunPort(Session& session, const DetachedPassRecords& pass) : s_(session), pass_(pass) {}
  std::function<void(Session&)> Changes;
  const NcRunStart* LastRunStart() const override { return &run_; }
  void RunCommand(int32_t) override {
    KeepRunStart(pass_, run_);
    ApplyToolChange(testing::CurrentToolOf(s_), 2, s_.Defs.Settings.Pitch.WorkPitch,
                    LengthBooking::kIntoMemory);
    s_.Records.Nc().Position.ProgramPosition[0] += 15.0;
    testing::UpdatePositionOf(s_);
    if (Changes) Changes(s_);
    KeepRunEnd(pass_, run_);
  }
  bool RunBusy() const override { return false; }

 private:
  Session& s_;
  const DetachedPassRecords& pass_;
  NcRunStart run_;
};

// A report after the run that followed a fitting selection takes the
// selection's check when a check now would start where that one did: from
// the run's start while the session stands where the run ended, from the
// session as it stands once it has moved on. Whether it takes it or checks
// again, the report is the one a job that keeps no check writes. The
// program's first moves leave X and Z where the tool starts, and the run
// leaves tool 2 in the spindle: a report from the wrong start shows it.
TEST(VerifyReport, TakesTheCheckOfTheFittingSelectionAfterTheRunThatFollows) {
  const char* const fromTheStart =
      "%\nG90 G54 G00 Y20.\nZ5.\nG01 Z-4. F500\nX40. Y30.\nZ-1.\nG00 Z5.\nM30\n%\n";
  struct Case {
    const char* Name;
    std::function<void(Session&)> BeforeRun, InRun, AfterRun;
    int64_t Checks;
  };
  const auto moveControlPoint = [](Session& s) { s.Defs.Settings.ControlPoint[2] += 10.0; };
  const Case cases[] = {
      {"the session where the run ended", nullptr, nullptr, nullptr, 1},
      {"the run started elsewhere", moveControlPoint, nullptr, nullptr, 2},
      {"the run moved the control point", nullptr, moveControlPoint, nullptr, 2},
      {"the session moved on after the run", nullptr, nullptr, moveControlPoint, 2},
      {"the session back at the run's start after it", nullptr, nullptr,
       [](Session& s) {
         ApplyToolChange(testing::CurrentToolOf(s), 1, s.Defs.Settings.Pitch.WorkPitch,
                         LengthBooking::kLengthOnly);
       },
       2},
  };
  for (const Case& c : cases) {
    std::string reports[2];
    for (const bool keeps : {false, true}) {
      World w;
      BookingRunPort run(w.S(), w.Ports->DetachedPass);
      run.Changes = c.InRun;
      w.D->SetRunPort(&run);
      w.D->KeepsChecks = keeps;
      ASSERT_EQ(w.Select(fromTheStart, kSelectNcAndFitStock), 1) << c.Name;
      if (c.BeforeRun) c.BeforeRun(w.S());
      w.D->Execute(kCutShowResult, 0);
      if (c.AfterRun) c.AfterRun(w.S());
      ASSERT_EQ(w.D->Execute(kVerifyReport, 1), 1) << c.Name;
      EXPECT_EQ(ChecksMade(w.Host), keeps ? c.Checks : 2) << c.Name << ", keeps " << keeps;
      std::string& report = reports[keeps];
      report = testing::ScratchFolder::Read(VerifyReportPath(w.S().Defs));
      const std::string folder = w.Folder.Path();
      for (size_t at; (at = report.find(folder)) != std::string::npos;)
        report.erase(at, folder.size());
    }
    EXPECT_FALSE(reports[0].empty()) << c.Name;
    EXPECT_EQ(reports[1], reports[0]) << c.Name;
  }
}

}  // namespace
}  // namespace vestan
