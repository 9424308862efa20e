// The colour, pen, display, difference, work state and version commands
// through the dispatcher as the window sends them, their dialogs answered
// as a person would: what reaches the scene's lists, the workpiece and the
// settings; and the same commands with no one to ask.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model_dialogs.h"
#include "model/model_flag_passes.h"
#include "shell/core/command_dispatcher.h"
#include "simulation/session.h"
#include "simulation/session_files.h"
#include "support/current_folder.h"
#include "support/list_watch.h"
#include "support/recording_host.h"
#include "support/scratch_folder.h"
#include "support/session_records.h"

namespace vestan {
namespace {

using enum CommandId;
using testing::ListWatch;

// Answers each dialog with Act (by default OK at once), and the colour
// chooser with Chosen.
class ScriptedSettingsView final : public DialogView {
 public:
  // Runs the settings commands end to end through CommandDispatcher::Execute, with
  // ScriptedSettingsView standing in for the person. Each test sets Act to click and type in the
  // dialog model and then return OK or Cancel, and the view records every dialog title and every
  // colour-chooser call. SettingsWorld builds a Session in a scratch folder from a copy of the
  // data directory, wires its ports to ModelDialogs and the dispatcher, and loads a box workpiece
  // under automation, so each test starts with one allocated. ListWatch snapshots the display
  // lists before a command so a test can see which lists it flagged.
  std::function<int32_t(DialogModel&)> Act = [](DialogModel& d) { return d.Click(kIdOk); };
  std::vector<std::string> Shown;
  // Every chooser call answers with this colour, red unless a test changes it.
  uint32_t Chosen = MakeColour(255, 0, 0);
  // Counts how many times the colour chooser was opened.
  int32_t Chooser = 0;
  // False makes PersonPresent report no one, so the commands take their no-dialog path.
  bool Present = true;
  bool PersonPresent() const override { return Present; }
  int32_t Show(DialogModel& dialog) override {
    Shown.push_back(dialog.Title());
    return Act(dialog);
  }
  bool ChooseColour(uint32_t& colour, std::array<uint32_t, 16>& custom) override {
    ++Chooser;
    custom[0] = colour;  // kept from one chooser to the next
    colour = Chosen;
    // The chooser always accepts, so every swatch click stores Chosen.
    return true;
  }
};

// The members are built in declaration order: the scratch folder exists before CurrentFolder
// enters it, and the dialogs and dispatcher come after the session their ports refer to.
struct SettingsWorld {
  testing::ScratchFolder Folder;
  testing::CurrentFolder Here{Folder.Path()};
  RecordingHost Host;
  std::unique_ptr<Session> Owned;
  std::unique_ptr<SessionPorts> Ports;
  ShellState Shell;
  // Not owning: after the move below, ModelDialogs owns the view.
  ScriptedSettingsView* View = nullptr;
  std::unique_ptr<ModelDialogs> Dialogs;
  std::unique_ptr<CommandDispatcher> D;

  explicit SettingsWorld(bool person = true) {
    // Reads and writes touch only this copy of the data in the scratch folder.
    std::filesystem::copy(VESTAN_DATA_DIR, Folder / "data",
                          std::filesystem::copy_options::recursive);
    Owned = std::make_unique<Session>(Host);
    Session& s = *Owned;
    // The settings are read first, then the tool table, controller and machine, each of which must
    // report kFileRead.
    testing::ReadSettingsOf(s, {Folder.Path(), Folder / "data/vestan9", 0});
    EXPECT_EQ(ReadToolTableInto(testing::DefinitionReadsOf(s)).State, kFileRead);
    EXPECT_EQ(ReadControllerInto(testing::DefinitionReadsOf(s)).State, kFileRead);
    EXPECT_EQ(ReadMachineInto(testing::DefinitionReadsOf(s), 1).State, kFileRead);
    // English mode, so the dialog titles asserted below are the English ones.
    s.App.EnglishMode = 1;
    auto view = std::make_unique<ScriptedSettingsView>();
    View = view.get();
    View->Present = person;
    Ports = std::make_unique<SessionPorts>(s);
    Dialogs = std::make_unique<ModelDialogs>(
        Ports->Dialogs, Ports->ControlPoint, Ports->AfterDialog,
        std::make_unique<HeadlessDialogs>(s.CommandLine), std::move(view));
    D = std::make_unique<CommandDispatcher>(Ports->Commands, Ports->Documents, Shell, *Dialogs);
    EnableNcMenuItems(Shell.Menu, false);
    // A 100 x 100 x 30 box at pitch 2.
    PitchSettings& p = s.Defs.Settings.Pitch;
    p.AutoPitch = 0;
    p.WorkPitchSetting = p.WorkPitch = 2.0;
    // Min corner then max: -50..50 in x and y and 80..110 in z give the 100 x 100 x 30 box.
    s.Defs.Settings.Stock.Box = {-50, -50, 80, 50, 50, 110};
    s.CommandLine.stockShapeKind.store(1);
    s.Defs.Paths.WorkLoad.clear();
    // Automation is on only for the load, so later commands go to the scripted view.
    D->Automation.store(1);
    EXPECT_EQ(D->Execute(kLoadWork, 0), 1);
    D->Automation.store(0);
  }
  Session& S() { return *Owned; }
  DexelModel& Work() { return S().Records.Work().Workpiece(); }
};

// Collects every list from 1 up to kFixedListCount - 1 that changed since the watch was taken;
// list 0 is not examined.
std::vector<int> FlaggedSettingLists(const ListWatch& watch) {
  std::vector<int> lists;
  for (int list = 1; list < kFixedListCount; ++list)
    if (watch.Changed(list)) lists.push_back(list);
  return lists;
}

TEST(ColourSettingsCommand, APenColourReachesTheWorkpieceAndNoMachineList) {
  SettingsWorld w;
  Session& s = w.S();
  s.Display.PathDisplay = 0;
  s.Defs.Settings.MachineDisplay = 1;
  w.View->Act = [](DialogModel& d) {
    d.Click(1022);  // pen 3
    d.Click(1061);  // the path colour, its display off
    d.Click(1093);  // the second rotary head
    return d.Click(kIdOk);
  };
  const ListWatch watch(s.Display);
  ASSERT_EQ(w.D->Execute(kColourSettings, 0), 1);
  EXPECT_EQ(w.View->Shown, std::vector<std::string>{"Setting of Color"});
  // One chooser call for each of the three swatch clicks, including the path colour whose display
  // is off.
  EXPECT_EQ(w.View->Chooser, 3);
  EXPECT_EQ(s.Defs.Colors.Live.Pens[3], MakeColour(255, 0, 0));
  EXPECT_EQ(s.Defs.Colors.Live.TopPath, MakeColour(255, 0, 0));
  // Only the two head lists and the workpiece style are flagged.
  EXPECT_EQ(FlaggedSettingLists(watch),
            (std::vector<int>{kListHead1, kListHead2, kWorkpieceStyle}));
  EXPECT_GT(w.Host.Count(RecordingHost::Call::kRedraw), 0);
}

TEST(ColourSettingsCommand, CancelKeepsTheColoursInUse) {
  SettingsWorld w;
  Session& s = w.S();
  const ColorSet before = s.Defs.Colors.Live;
  w.View->Act = [](DialogModel& d) {
    d.Click(1023);
    return d.Click(kIdCancel);
  };
  const ListWatch watch(s.Display);
  EXPECT_EQ(w.D->Execute(kColourSettings, 0), 0);
  // Cancel leaves the live colours unchanged, flags no list and makes Execute return 0.
  EXPECT_EQ(s.Defs.Colors.Live, before);
  EXPECT_EQ(FlaggedSettingLists(watch), std::vector<int>{});
}

// Pens 2 and 3 ticked: their paint goes, pen 5's stays.
TEST(PeelPenCommand, TheTickedPensLoseTheirPaint) {
  SettingsWorld w;
  DexelModel& model = w.Work();
  // Counts the flags over all columns whose high four bits equal the pen.
  const auto tagCount = [&model](int32_t pen) {
    int32_t n = 0;
    for (int32_t c = 0; c < model.CountX * model.CountY; ++c)
      for (uint8_t flag : DexelColumnFlags(model.ZSet(), c)) n += (flag >> 4) == pen ? 1 : 0;
    return n;
  };
  // Each column is tagged in turn with pen 2, 3 or 5 by its index, keeping the low four bits of
  // every flag.
  for (int32_t c = 0; c < model.CountX * model.CountY; ++c)
    for (uint8_t& flag : DexelColumnFlagsMutable(model.ZSet(), c))
      flag = static_cast<uint8_t>((flag & 0x0F) | (std::array<int32_t, 3>{2, 3, 5}[c % 3] << 4));
  ASSERT_GT(tagCount(2), 0);
  ASSERT_GT(tagCount(5), 0);
  w.View->Act = [](DialogModel& d) {
    d.Click(1021);  // pen 2
    // The swatch click ticks pen 3 as well, which the pen 3 count below confirms.
    d.Click(1032);  // pen 3's swatch
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(kPeelPen, 0), 1);
  EXPECT_EQ(w.View->Shown, std::vector<std::string>{"Clear Penki"});
  EXPECT_EQ(tagCount(2), 0);
  EXPECT_EQ(tagCount(3), 0);
  EXPECT_GT(tagCount(5), 0);

  // Every pen ticked: every tag goes.
  w.View->Act = [](DialogModel& d) {
    d.Click(1024);
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(kPeelPen, 0), 1);
  EXPECT_EQ(tagCount(5), 0);
  // Nothing ticked: nothing done.
  w.View->Act = [](DialogModel& d) { return d.Click(kIdOk); };
  // With no pen ticked, OK does nothing and Execute returns 0.
  EXPECT_EQ(w.D->Execute(kPeelPen, 0), 0);
}

TEST(DisplayControlCommand, TheDialogsModesReachTheSettings) {
  SettingsWorld w;
  Session& s = w.S();
  // A known alpha, to show the dialog opens at position 7 from it and that OK leaves it exact.
  s.Defs.Colors.WorkAlpha = 0.7f;
  int32_t shownPosition = -1;
  w.View->Act = [&](DialogModel& d) {
    shownPosition = d.Find(1395)->Value;
    d.Click(1396);  // the tool off
    return d.Click(kIdOk);
  };
  const ListWatch watch(s.Display);
  ASSERT_EQ(w.D->Execute(kDisplayControl, 0), 1);
  EXPECT_EQ(shownPosition, 7);
  EXPECT_EQ(s.Defs.Colors.WorkAlpha, 0.7f);
  EXPECT_EQ(s.Defs.Settings.ToolDisplay, 0);
  // Turning the tool off flags the tool list alone.
  EXPECT_EQ(FlaggedSettingLists(watch), std::vector<int>{kListTool});
}

TEST(DifferencePaintCommand, ThePenNumberIsCheckedBeforeAnythingIsPainted) {
  SettingsWorld w;
  Session& s = w.S();
  std::string told;
  w.View->Act = [&](DialogModel& d) {
    d.Click(1360);
    d.Edit(1361, "16");
    // Pen 16 is refused with the 1-15 range message, and the dialog stays open.
    EXPECT_EQ(d.Click(kIdOk), kDialogStays);
    told = d.TakeMessage();
    return d.Click(kIdCancel);
  };
  EXPECT_EQ(w.D->Execute(kDifferencePaint, 0), 0);
  EXPECT_EQ(told, "Pen No = 1-15");
  // The refused dialog was cancelled, so pen colouring stays off.
  EXPECT_EQ(s.Defs.Difference.PenColouring, 0);
}

TEST(WorkStateCommand, DeleteFreesTheWorkpiece) {
  SettingsWorld w;
  Session& s = w.S();
  ASSERT_TRUE(w.Work().Allocated());
  // Ignored: the workpiece stays but is not cut.
  w.View->Act = [](DialogModel& d) {
    d.Click(1397);
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(kWorkState, 0), 1);
  EXPECT_EQ(s.Records.Work().WorkState, kWorkIgnored);
  // An ignored workpiece stays allocated but may not be cut.
  EXPECT_FALSE(s.Records.Work().MayCut());
  EXPECT_TRUE(w.Work().Allocated());
  // "Delete" cancelled deletes nothing.
  w.View->Act = [](DialogModel& d) {
    d.Click(1396);
    return d.Click(kIdCancel);
  };
  EXPECT_EQ(w.D->Execute(kWorkState, 0), 0);
  EXPECT_EQ(s.Records.Work().WorkState, kWorkIgnored);
  EXPECT_TRUE(w.Work().Allocated());
  // "Delete" confirmed: gone, and the next workpiece is cut again.
  w.View->Act = [](DialogModel& d) {
    d.Click(1396);
    return d.Click(kIdOk);
  };
  ASSERT_EQ(w.D->Execute(kWorkState, 0), 1);
  EXPECT_FALSE(w.Work().Allocated());
  // Delete frees the workpiece, clears WorkPresent, makes the state available again and disables
  // Save Work.
  EXPECT_EQ(s.Records.Work().WorkPresent, 0);
  EXPECT_EQ(s.Records.Work().WorkState, kWorkAvailable);
  EXPECT_FALSE(FindCommand(w.Shell.Menu, kSaveWork)->Enabled);
  w.D->Automation.store(1);
  EXPECT_EQ(w.D->Execute(kLoadWork, 0), 1);
  w.D->Automation.store(0);
  EXPECT_TRUE(s.Records.Work().MayCut());
}

// The version box with the desktop's windows: the others than the main
// window counted, and no list written.
TEST(VersionCommand, OpensTheVersionBox) {
  SettingsWorld w;
  // Three desktop windows, one with an empty title; Own marks window 1 as the main one.
  w.Host.Windows = {{1, "VESTAN9", "vestan9", 0, 0, 0},
                    {2, "p.nc - TeraPad", "TeraPad", 0, 0, 0},
                    {3, "", "", 0, 0, 0}};
  w.Host.Own = 1;
  std::string workSize, windows;
  w.View->Act = [&](DialogModel& d) {
    workSize = d.TextOf(1279);
    windows = d.TextOf(1278);
    return d.Click(kIdOk);
  };
  EXPECT_EQ(w.D->Execute(kVersion, 0), 1);
  EXPECT_EQ(w.View->Shown, std::vector<std::string>{"Version/Environment"});
  EXPECT_NE(workSize, "undefined ");
  // The work size holds only digits and thousands commas.
  EXPECT_EQ(workSize.find_first_not_of("0123456789,"), std::string::npos) << workSize;
  // Windows 2 and 3, every one but the main window, are counted, the untitled one included.
  EXPECT_EQ(windows, "2");
  EXPECT_EQ(w.Host.Count(RecordingHost::Call::kOpen), 0);
}

// With no one to ask, the same commands answer as before: the automation's
// pen, the stored difference settings, and the others cancelled.
TEST(SettingsCommands, WithNoOneToAskAnswerAsBefore) {
  SettingsWorld w(false);
  Session& s = w.S();
  const ColorSet before = s.Defs.Colors.Live;
  // With no one present, these four commands return 0 and change nothing.
  for (CommandId id : {kColourSettings, kDisplayControl, kWorkState, kVersion})
    EXPECT_EQ(w.D->Execute(id, 0), 0) << CommandNumber(id);
  EXPECT_EQ(s.Defs.Colors.Live, before);
  EXPECT_TRUE(w.Work().Allocated());
  // A pen job set on the command line lets Peel Pen act with no dialog; with it cleared, the
  // command does nothing.
  s.CommandLine.penJob.store(16);
  EXPECT_EQ(w.D->Execute(kPeelPen, 0), 1);
  s.CommandLine.penJob.store(0);
  EXPECT_EQ(w.D->Execute(kPeelPen, 0), 0);
  // No dialog was shown in any of these runs.
  EXPECT_EQ(w.View->Shown, std::vector<std::string>{});
}

}  // namespace
}  // namespace vestan
