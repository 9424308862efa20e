// The dialogs from the window as a person opens them: the control point
// after a tool change with the panes showing the machine's position, the
// work coordinates, the workpiece file dialog's turn of an STL file, and
// the settings dialogs that only the menus open. Pictures of each go to
// the build folder's "screenshots".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "dialog_steps.h"
#include "model/dexel_model.h"
#include "model/model_flag_passes.h"
#include "shell/qt/file_dialogs.h"
#include "shell/qt/info_panes.h"
#include "simulation/session_files.h"
#include "simulation/session_tools.h"
#include "support/session_records.h"
#include "support/stl_meshes.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::OnceModal;
using testing::WhenUp;
using testing::WindowProgram;

// The dialog's picture saved as name, then OK pressed.
void PictureThenOk(ModelDialogWidget* d, const std::string& name) {
  d->grab().save(QString::fromStdString(testing::ScreenshotPath(name)));
  QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
}

// The steps after the example is selected: act (which opens a dialog
// through the menu), then the window pictured as picture.
void ThenPictured(WindowProgram& p, std::vector<std::function<bool()>>& steps,
                  std::function<void()> act, const std::string& picture) {
  steps.push_back([act] {
    act();
    return true;
  });
  steps.push_back([&p, picture] {
    p.SavePicture(picture);
    return true;
  });
}

// A tool changed at the ready box, the panes on the machine's position:
// the control point dialog opens in machine coordinates, and OK on what it
// shows leaves the tool where it stood (Z stays 80 above the work).
TEST(DialogRoutes, TheControlPointsOkMovesNothingAfterAToolChange) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  auto steps = testing::SelectExample(p);
  AxisPosition program{}, machine{};
  bool inMachine = false;
  ThenPictured(
      p, steps,
      [&] {
        s.Records.Nc().Modal.Tools.CurrentToolNumber = 7;
        ApplyToolChange(testing::CurrentToolOf(s), 7, s.Defs.Settings.Pitch.WorkPitch,
                        LengthBooking::kLengthOnly);
        testing::UpdatePositionOf(s);
        program = s.Records.Nc().Position.ProgramPosition;
        machine = s.Records.Nc().Position.MachinePosition;
        // A click on an axis label steps the panes to the machine's position.
        StatusPanes& panes = window.Panes()->Core();
        panes.Press({PaneKind::kAxisLabel, 0});
        panes.Release();
        EXPECT_EQ(panes.CoordinateDisplay(), 1);
        WhenUp([&](ModelDialogWidget* d) {
          inMachine = qobject_cast<QAbstractButton*>(d->Control(1400))->isChecked();
          PictureThenOk(d, "dialog-control-point-machine");
        });
        window.ActionOf(CommandId::kControlPoint)->trigger();
      },
      "control-point-after-ok");
  EXPECT_EQ(p.Run(steps), 0);
  EXPECT_TRUE(inMachine);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(s.Records.Nc().Position.ProgramPosition[i], program[i], 1e-9) << i;
    EXPECT_NEAR(s.Records.Nc().Position.MachinePosition[i], machine[i], 1e-9) << i;
  }
}

// Machine Z 1000 typed, OK: "Over Stroke of Z-axis!" is shown and
// dismissed, then Cancel: the tool tip stands where it stood before the
// dialog (the view and the panes with it).
TEST(DialogRoutes, TheControlPointsCancelAfterAnOverStrokeLeavesTheMachine) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  auto steps = testing::SelectExample(p);
  MachinePositionState before{};
  double refusedZ = 0.0;
  std::string caption;
  bool cancelled = false;
  steps.push_back([&] {
    before = s.Records.Nc().Position;
    WhenUp([&](ModelDialogWidget* d) {
      QTest::mouseClick(d->Control(1400), Qt::LeftButton);  // machine coordinates
      auto* z = qobject_cast<QLineEdit*>(d->Control(158));
      z->selectAll();
      QTest::keyClicks(z, "1000");
      d->grab().save(QString::fromStdString(testing::ScreenshotPath("dialog-control-point-z1000")));
      OnceModal<QMessageBox>([&](QMessageBox* box) {
        caption = box->windowTitle().toStdString() + " " + box->text().toStdString();
        refusedZ = s.Records.Nc().Position.MachinePosition[2];
        box->grab().save(
            QString::fromStdString(testing::ScreenshotPath("control-point-over-stroke")));
        box->accept();
      });
      QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
      EXPECT_TRUE(d->isVisible());  // the dialog stays for a correction
      QTest::mouseClick(d->Control(kIdCancel), Qt::LeftButton);
      cancelled = true;
    });
    window.ActionOf(CommandId::kControlPoint)->trigger();
    return true;
  });
  steps.push_back([&] { return cancelled && QApplication::activeModalWidget() == nullptr; });
  steps.push_back([&] {
    p.SavePicture("control-point-after-cancel");
    return true;
  });
  EXPECT_EQ(p.Run(steps), 0);
  EXPECT_NE(caption.find("Over Stroke of Z-axis!"), std::string::npos) << caption;
  EXPECT_EQ(refusedZ, 1000.0);
  const MachinePositionState& now = s.Records.Nc().Position;
  EXPECT_EQ(now.MachinePosition, before.MachinePosition);
  EXPECT_EQ(now.ProgramPosition, before.ProgramPosition);
  EXPECT_EQ(now.ToolTip, before.ToolTip);
}

// G54 X from -50 to -40 in the work coordinates: the machine stays, the
// program position reads 10 less.
TEST(DialogRoutes, TheWorkCoordinatesKeepTheMachineWhereItStands) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  auto steps = testing::SelectExample(p);
  AxisPosition program{}, machine{};
  ThenPictured(
      p, steps,
      [&] {
        program = s.Records.Nc().Position.ProgramPosition;
        machine = s.Records.Nc().Position.MachinePosition;
        WhenUp([&](ModelDialogWidget* d) {
          auto* x = qobject_cast<QLineEdit*>(d->Control(1290));
          x->selectAll();
          QTest::keyClicks(x, "-40");
          PictureThenOk(d, "dialog-work-coordinates");
        });
        window.ActionOf(CommandId::kWorkCoordinates)->trigger();
      },
      "work-coordinates-after-ok");
  EXPECT_EQ(p.Run(steps), 0);
  EXPECT_EQ(s.Memory.Offsets.ActiveWorkOffset[0], -40.0);
  EXPECT_NEAR(s.Records.Nc().Position.ProgramPosition[0], program[0] - 10.0, 1e-9);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_NEAR(s.Records.Nc().Position.MachinePosition[i], machine[i], 1e-9);
}

// The file dialog's "Rotary Method" box, ticked once the STL file is named,
// names the button "&GO"; the rotary centre dialog follows, and the STL box 0..10 x 0..20 x 0..30 is read
// turned a quarter about X through the origin: Y -30..0, Z 0..20.
TEST(DialogRoutes, AnStlFileIsReadTurnedAsTheRotaryCentreSays) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  p.Folder.Write("box.stl", testing::BinaryStl(testing::BoxMesh({0, 0, 0}, {10, 20, 30})));
  QString acceptText;
  bool centreShown = false;
  const int code = p.Run({
      [&] { return window.isVisible(); },
      [&] {
        OnceModal<QFileDialog>([&](QFileDialog* f) {
          auto* rotate = f->findChild<QCheckBox*>(kRotateBoxObjectName);
          ASSERT_NE(rotate, nullptr);
          // The path typed into the name field: a file chosen with
          // selectFile while the field has the focus would leave it empty,
          // and the dialog would stay.
          auto* name = f->findChild<QLineEdit*>("fileNameEdit");
          ASSERT_NE(name, nullptr);
          name->setText(QString::fromStdString(p.Folder / "box.stl"));
          rotate->click();
          acceptText = f->labelText(QFileDialog::Accept);
          f->grab().save(QString::fromStdString(testing::ScreenshotPath("file-dialog-rotate")));
          // The centre dialog, then the STL read settings, follow.
          WhenUp([&](ModelDialogWidget* d) {
            centreShown = d->Control(1146) != nullptr;
            d->grab().save(QString::fromStdString(testing::ScreenshotPath("dialog-rotary-centre")));
            QTest::mouseClick(d->Control(1141), Qt::LeftButton);  // X
            QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
            WhenUp([](ModelDialogWidget* read) {
              QTest::mouseClick(read->Control(kIdOk), Qt::LeftButton);
            });
          });
          static_cast<QDialog*>(f)->accept();
          EXPECT_FALSE(f->isVisible()) << "the file dialog took no file";
          if (f->isVisible()) f->reject();
        });
        window.ActionOf(CommandId::kLoadWork)->trigger();
        return true;
      },
      [&] { return s.Records.Work().WorkPresent != 0; },
      [&] {
        p.SavePicture("stl-read-turned");
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(acceptText, s.App.EnglishMode != 0 ? "&GO" : "これを振る");
  EXPECT_TRUE(centreShown);
  Vec3 min, max;
  ComputeMaterialBounds(s.Records.Work().Workpiece(), min, max);
  const double tolerance = s.Records.Work().Workpiece().Pitch + 1e-9;
  EXPECT_NEAR(min[0], 0, tolerance);
  EXPECT_NEAR(max[0], 10, tolerance);
  EXPECT_NEAR(min[1], -30, tolerance);
  EXPECT_NEAR(max[1], 0, tolerance);
  EXPECT_NEAR(min[2], 0, tolerance);
  EXPECT_NEAR(max[2], 20, tolerance);
  EXPECT_EQ(p.App->Shell.WorkLoad.Rotate, 0);  // the turn lasts one load
}

// The settings dialogs that only the menus open: each from its menu item;
// the Definitions and View menus pictured open.
TEST(DialogRoutes, TheMenusOpenTheSettingsDialogs) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  std::vector<std::string> titles;
  const std::vector<CommandId> routes{CommandId::kExpandRate, CommandId::kResizeWork,
                                      CommandId::kToolParameter, CommandId::kDiscoloration};
  std::vector<std::function<bool()>> steps{[&] { return window.isVisible(); }};
  for (const char* name : {"定義ファイル", "Definitions", "表示", "View"}) {
    steps.push_back([&, name] {
      for (QAction* top : window.menuBar()->actions()) {
        if (!top->text().startsWith(QString::fromUtf8(name)) || top->menu() == nullptr) continue;
        QMenu* menu = top->menu();
        menu->popup(window.mapToGlobal(QPoint(20, 20)));
        QTest::qWaitForWindowExposed(menu);
        menu->grab().save(QString::fromStdString(testing::ScreenshotPath(
            std::string("menu-") + (top->text().contains("View") || top->text().startsWith("表示")
                                        ? "view"
                                        : "definitions"))));
        menu->hide();
      }
      return true;
    });
  }
  for (const CommandId id : routes) {
    steps.push_back([&, id] {
      QAction* action = window.ActionOf(id);
      EXPECT_NE(action, nullptr);
      if (action == nullptr) return true;
      EXPECT_FALSE(action->associatedObjects().isEmpty());
      WhenUp([&, id](ModelDialogWidget* d) {
        titles.push_back(d->windowTitle().toStdString());
        PictureThenOk(d, "dialog-route-" + std::to_string(CommandNumber(id)));
      });
      action->trigger();
      return true;
    });
  }
  // The sound switch and the display flag tick their items.
  steps.push_back([&] {
    const int32_t sound = s.Defs.Settings.SoundOn;
    window.ActionOf(CommandId::kSounds)->trigger();
    EXPECT_NE(s.Defs.Settings.SoundOn, sound);
    EXPECT_EQ(window.ActionOf(CommandId::kSounds)->isChecked(), s.Defs.Settings.SoundOn != 0);
    window.ActionOf(CommandId::kWorkDisplayFlag)->trigger();
    EXPECT_TRUE(window.ActionOf(CommandId::kWorkDisplayFlag)->isChecked());
    return true;
  });
  EXPECT_EQ(p.Run(steps), 0);
  ASSERT_EQ(titles.size(), routes.size());
  const bool english = s.App.EnglishMode != 0;
  EXPECT_EQ(titles[0], english ? "Expand Rate" : "拡大／縮小率の設定");
  EXPECT_EQ(titles[3], english ? "Discoloration Region in Work" : "被切削材変色域の指定");
}

}  // namespace
}  // namespace vestan
