// The offset and interference check dialogs on the screen: each in both
// languages (pictures in the build folder's screenshots), OK and Cancel;
// and at the program's window: offsets typed into their dialogs rewrite the
// controller definition file, and a structure pair switched on after
// start-up stops a run at its hit.
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "dialogs/check_dialogs.h"
#include "dialogs/offset_dialogs.h"
#include "dialogs/qt/dialog_view.h"
#include "support/scratch_folder.h"
#include "dialog_steps.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::EnsureApplication;
using testing::Exec;
using testing::ScreenshotPath;
using testing::TextOf;
using testing::WhenUp;
using testing::WindowProgram;

// Replaces the edit's whole text with the given keys. selectAll comes first so the keys overwrite
// the old contents instead of being added to them. The ASSERT returns from this helper only, so
// the caller goes on, but the test is marked failed.
void Type(QWidget* widget, const char* text) {
  auto* edit = qobject_cast<QLineEdit*>(widget);
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// The edit loses the keyboard, as when the person moves on (sent to it
// directly: other tests' windows on the same display may hold the focus).
void Leave(QWidget* edit) {
  // sendEvent delivers the focus-out at once, so whatever the edit does on leaving has happened by
  // the time Leave returns.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
}

TEST(OffsetCheckDialogs, EachOpensInBothLanguagesOkGivesOneCancelZero) {
  VESTAN_NEED_DISPLAY();
  EnsureApplication();
  // Both languages build fresh memory, settings and models, so an OK in the English pass cannot
  // change what the Japanese pass starts from.
  for (const bool english : {true, false}) {
    OffsetMemory memory;
    memory.DGeometry[1] = 5.0f;
    memory.WorkOffsets[1] = {-50, -50, 110, 0, 0};
    int32_t modify = 1;
    InterferenceCheckSettings checks;
    checks.ArborCheck = 3;
    WorkCoordinateFacts facts;
    facts.AxisLetters = {'X', 'Y', 'Z', 'A', 'C'};
    // Each entry ties a picture name and a model to one control id and the text that control must
    // show in English.
    struct Entry {
      std::string Name;
      std::unique_ptr<DialogModel> Model;
      std::pair<int32_t, std::string> Text;
    };
    std::vector<Entry> entries;
    entries.push_back({"tool-offsets",
                       std::make_unique<ToolOffsetDialog>(ToolOffsetKind::kRadius, memory, 3,
                                                          modify, english),
                       {1131, "Modify CTL-File"}});
    entries.push_back({"work-coordinates",
                       std::make_unique<WorkCoordinateDialog>(memory, modify, facts, english),
                       {1523, "G54"}});
    entries.push_back({"cutting-checks", std::make_unique<CuttingCheckDialog>(checks, english),
                       {1343, "No/Output necessary length"}});
    entries.push_back({"machine-checks",
                       std::make_unique<MachineCheckDialog>(checks, kRotaryHead, english),
                       {1469, "Stop"}});
    for (Entry& e : entries) {
      const std::string picture = e.Name + (english ? "-english" : "-japanese");
      {
        // The braces end this widget before the same model is handed to ExpectOkAndCancel.
        ModelDialogWidget dialog(nullptr, *e.Model);
        EXPECT_EQ(dialog.windowTitle().toStdString(), e.Model->Title()) << picture;
        ASSERT_NE(dialog.Control(e.Text.first), nullptr) << picture;
        // Only the English pass checks the text. The Japanese pass checks the title and that the
        // control exists.
        if (english) {
          EXPECT_EQ(TextOf(dialog.Control(e.Text.first)).toStdString(), e.Text.second);
        }
      }
      testing::ExpectOkAndCancel(*e.Model, picture);
    }
  }
}

// The tabs turn the pages, and a work offset field left shows its sum.
TEST(OffsetCheckDialogs, TabsAndFieldsFollowTheModel) {
  VESTAN_NEED_DISPLAY();
  EnsureApplication();
  OffsetMemory memory;
  memory.HGeometry[41] = 12.5f;
  int32_t modify = 1;
  ToolOffsetDialog tool(ToolOffsetKind::kLength, memory, 1, modify, true);
  ModelDialogWidget toolWidget(nullptr, tool);
  EXPECT_FALSE(toolWidget.Control(1111)->isEnabled());
  auto* tabs = qobject_cast<QTabBar*>(toolWidget.Control(1070));
  ASSERT_NE(tabs, nullptr);
  // There are fifty pages, and the last tab reads "981".
  EXPECT_EQ(tabs->count(), 50);
  EXPECT_EQ(tabs->tabText(49).toStdString(), "981");
  const int result = Exec(toolWidget, [&] {
    // The third tab (index 2) shows the page with H41 and the 12.5 stored at HGeometry[41],
    // printed nine wide with three decimals. The next field, 1092, belongs to HGeometry[42].
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(TextOf(toolWidget.Control(1071)).toStdString(), "H41");
    EXPECT_EQ(TextOf(toolWidget.Control(1091)).toStdString(), "   12.500");
    Type(toolWidget.Control(1092), "-1.25");
    // The picture is taken before OK, so it shows the typed value.
    toolWidget.grab().save(QString::fromStdString(ScreenshotPath("dialog-tool-offsets-tab-41")));
    QTest::mouseClick(toolWidget.Control(kIdOk), Qt::LeftButton);
  });
  // The typed -1.25 is only checked in memory after the dialog has ended with 1 from the OK click.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(memory.HGeometry[42], -1.25f);

  WorkCoordinateFacts facts;
  WorkCoordinateDialog work(memory, modify, facts, true);
  ModelDialogWidget workWidget(nullptr, work);
  const int workResult = Exec(workWidget, [&] {
    // "10+5" is typed into the field for WorkOffsets[2][1]. Leaving the field turns the sum into
    // 15, printed ten wide with three decimals.
    Type(workWidget.Control(1296), "10+5");
    Leave(workWidget.Control(1296));
    EXPECT_EQ(TextOf(workWidget.Control(1296)).toStdString(), "    15.000");
    QTest::mouseClick(workWidget.Control(kIdOk), Qt::LeftButton);
  });
  EXPECT_EQ(workResult, 1);
  EXPECT_EQ(memory.WorkOffsets[2][1], 15.0);
}

// At the window: the D offsets and the work coordinates typed and
// confirmed, the "Set" button taking the measured point's Y with the Y key
// held; the controller file then holds the new values, its ".bak" the old.
TEST(OffsetCheckDialogs, OffsetsTypedAtTheWindowRewriteTheControllerFile) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string ctl = s.Defs.Paths.Controller;
  // The file's text is kept before any dialog runs, so the ".bak" written by the first OK can be
  // compared with it.
  const std::string original = testing::ScratchFolder::Read(ctl);
  bool radiusDone = false, workDone = false;
  // A step that returns false is waited on. The run's code is checked for 0 at the end.
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        // The handler is set before the menu item is triggered, so it is ready when the dialog
        // comes up.
        WhenUp([&](ModelDialogWidget* d) {
          Type(d->Control(1095), "3.25");  // D05
          p.SavePicture("tool-offsets-over-window");
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
          radiusDone = true;
        });
        window.ActionOf(CommandId::kRadiusOffsets)->trigger();
        return true;
      },
      [&] { return radiusDone && QApplication::activeModalWidget() == nullptr; },
      [&] {
        // After the first OK, the backup is exactly the file as it was at start-up.
        EXPECT_EQ(testing::ScratchFolder::Read(ctl + ".bak"), original);
        MeasuredPointList& measured = p.App->Measured;
        // This gives one measured point with Y -42.125. With the Y key held, "Set" takes only that
        // Y: X stays at G55's 100, and the Z typed below as 110-10 becomes 100.
        measured.Points[0] = {12.5, -42.125, 7.0};
        measured.Count = 1;
        WhenUp([&](ModelDialogWidget* d) {
          QTest::keyPress(d, Qt::Key_Y);
          QTest::mouseClick(d->Control(1281), Qt::LeftButton);  // G55's "Set"
          QTest::keyRelease(d, Qt::Key_Y);
          EXPECT_EQ(TextOf(d->Control(1295)).toStdString(), "   100.000");
          EXPECT_EQ(TextOf(d->Control(1296)).toStdString(), "   -42.125");
          Type(d->Control(1297), "110-10");
          Leave(d->Control(1297));
          // Making G55 the offset in force shows up later as SelectedWorkOffset 2, with the active
          // values equal to the new G55.
          QTest::mouseClick(d->Control(1524), Qt::LeftButton);  // G55 in force
          d->grab().save(QString::fromStdString(ScreenshotPath("dialog-work-coordinates-in-window")));
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
          workDone = true;
        });
        window.ActionOf(CommandId::kWorkCoordinates)->trigger();
        return true;
      },
      [&] { return workDone && QApplication::activeModalWidget() == nullptr; },
      [&] {
        p.SavePicture("work-coordinates-after");
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(s.Memory.Offsets.SelectedWorkOffset, 2);
  EXPECT_EQ(s.Memory.Offsets.ActiveWorkOffset, (WorkOffsetValues{100, -42.125, 100, 0, 0}));
  const std::string now = testing::ScratchFolder::Read(ctl);
  // The D offset is written with six decimals, followed by a second value of zero.
  EXPECT_NE(now.find("MEMORY D05= 3.250000,0.000000"), std::string::npos) << now;
  EXPECT_NE(now.find("MEMORY G55= (100,-42.125,100,0,0)"), std::string::npos) << now;
  const std::string backup = testing::ScratchFolder::Read(ctl + ".bak");
  // The backup already has the new D05 but the old G55. The second OK backed up the file as the
  // first OK had left it.
  EXPECT_NE(backup.find("MEMORY D05= 3.250000"), std::string::npos);
  EXPECT_NE(backup.find("MEMORY G55= (100,-50,110,0,0)"), std::string::npos);
}

// Started with no check against the table (its mesh not loaded), the
// TOOL-TABLE pair switched on in its dialog: a run that takes the tool
// into the table stops there.
TEST(OffsetCheckDialogs, APairSwitchedOnAfterStartUpFindsItsHitInARun) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  // Started again with the table unchecked.
  p.App.reset();
  {
    std::string ini = testing::ScratchFolder::Read(p.Folder / "vestan.ini");
    for (const char* key : {"TOOL-TABLE CHECK=YES", "ARBOR-TABLE CHECK=YES", "HEAD-TABLE CHECK=YES"}) {
      const size_t at = ini.find(key);
      ASSERT_NE(at, std::string::npos) << key;
      // key.size() - 3 is where "YES" starts. For "TOOL-TABLE CHECK=YES" (20 characters) this is
      // at+17, and those three characters become "NO". A missing key ends the test.
      ini.replace(at + std::string(key).size() - 3, 3, "NO");
    }
    p.Folder.Write("vestan.ini", ini);
  }
  // The program moves the tool down to Z-115 at X250 Y50.
  p.Folder.Write("table.nc",
                 "%\nO1002 (THE TOOL DOWN INTO THE TABLE, AWAY FROM THE VICE)\n"
                 "G90 G17 G21 G40 G49 G80\nT1 M6\nG54 G00 X250. Y50. S8000 M03\n"
                 "G43 H1 Z10.\nG01 Z-115. F1000\nG00 Z50.\nM05\nM30\n%\n");
  // The new Application reads the edited ini. StartUp then brings up its window.
  p.App = std::make_unique<Application>(
      LaunchArguments{"-I " + (p.Folder / "vestan.ini"), false}, p.Platform);
  StartUp(*p.App, StartUpSteps());
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  // With its checks off, the table mesh has no facets after start-up.
  EXPECT_EQ(s.Meshes.Table.FacetCount(), 0);
  std::vector<std::string> told;
  // The text of any message box that is the active modal window is recorded, and the box is
  // accepted. This way a run's messages are kept and do not hold up the waiting steps.
  const auto answerMessages = [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      told.push_back(box->text().toStdString());
      box->accept();
    }
  };
  bool switched = false;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        WhenUp([&](ModelDialogWidget* d) {
          QTest::mouseClick(d->Control(1484), Qt::LeftButton);  // TOOL vs TABLE: Yes
          d->grab().save(QString::fromStdString(ScreenshotPath("dialog-machine-checks-in-window")));
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
          switched = true;
        });
        window.ActionOf(CommandId::kMachineInterferenceCheck)->trigger();
        return true;
      },
      [&] { return switched && QApplication::activeModalWidget() == nullptr; },
      [&] {
        // Switching the pair on in the dialog loads the table mesh.
        EXPECT_GT(s.Meshes.Table.FacetCount(), 0);
        // A box stock is set up with the work-load path cleared. Automation is 1 only around
        // kLoadWork, which must report 1, and it is set back to 0 before the NC program is chosen.
        s.Defs.Settings.Stock.Box = {-50, -50, 80, 50, 50, 110};
        s.CommandLine.stockShapeKind.store(1);
        s.Defs.Paths.WorkLoad.clear();
        p.App->Dispatcher->Automation.store(1);
        EXPECT_EQ(p.App->Dispatcher->Execute(CommandId::kLoadWork, 0), 1);
        p.App->Dispatcher->Automation.store(0);
        // The program path and PathPreset are set before the selection is triggered.
        s.Defs.Paths.NcProgram = p.Folder / "table.nc";
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kSelectNcProgram)->trigger();
        return true;
      },
      [&] {
        answerMessages();
        // This waits until real cutting can be started, accepting any messages the selection
        // shows.
        return window.ActionOf(CommandId::kRealCutting)->isEnabled();
      },
      [&] {
        window.ActionOf(CommandId::kRealCutting)->trigger();
        return true;
      },
      [&] {
        answerMessages();
        // The run is over only when it is no longer active and no modal window is left.
        return !RunActive(*p.App) && QApplication::activeModalWidget() == nullptr;
      },
      [&] {
        p.SavePicture("machine-checks-table-hit");
        return true;
      },
  }, 120000);
  EXPECT_EQ(code, 0);
  std::string all = testing::ScratchFolder::Read(p.Folder / "vestan.log");
  // The interference message is looked for in the log and in every accepted message box together,
  // so either place is enough.
  for (const std::string& text : told) all += text + "\n";
  EXPECT_NE(all.find("TOOLvsTABLE interfered."), std::string::npos) << all;
}

}  // namespace
}  // namespace vestan
