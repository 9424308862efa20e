// The setting dialogs in the program's window, opened from its menu as a
// person opens them: the pitch dialog's warning keeps it open, the expand
// rate is what the view's W key zooms by, and the block skip switches
// change what a run cuts.
#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <functional>

#include "dialogs/qt/dialog_view.h"
#include "model/dexel_model.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::OnceModal;
using testing::ScreenshotPath;
using testing::WindowProgram;

// The control with this id is expected to be a QLineEdit. Selecting all first makes the typed text
// replace what the field holds instead of adding to it.
void TypeInto(ModelDialogWidget* d, int32_t id, const char* text) {
  auto* edit = qobject_cast<QLineEdit*>(d->Control(id));
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// The top of the Z column nearest machine (x, y); -1 where it is empty.
double TopNear(const DexelModel& m, double x, double y) {
  // A linear scan keeps the grid index nearest to x (and then y); a strict < keeps the earlier
  // index on a tie. For example, with GridX {-1, 0, 1} and x = 0.4, bi ends at 1.
  int32_t bi = 0, bj = 0;
  for (int32_t i = 0; i < m.CountX; ++i)
    if (std::fabs(m.GridX[i] - x) < std::fabs(m.GridX[bi] - x)) bi = i;
  for (int32_t j = 0; j < m.CountY; ++j)
    if (std::fabs(m.GridY[j] - y) < std::fabs(m.GridY[bj] - y)) bj = j;
  // The last value the column holds is taken as its top.
  const auto values = DexelColumnValues(m.ZSet(), ColumnIndexZ(m, bi, bj));
  return values.empty() ? -1.0 : values.back();
}

TEST(SettingDialogs, APitchOfZeroWarnsAtTheWindowAndTheExpandRateZoomsTheView) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Session& s = *p.App->S;
  std::string caption, warning;
  bool stayed = false;
  double zoom = 0;
  // Steps that return a condition are asked again until it holds; the first waits for the window
  // to be shown and painted once.
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0; },
      [&] {
        // The handlers are set before the dialog opens. The inner one for the warning box is set
        // before the OK click that raises it, since pitch 0 brings up that box.
        OnceModal<ModelDialogWidget>([&](ModelDialogWidget* d) {
          OnceModal<QMessageBox>([&](QMessageBox* box) {
            caption = box->windowTitle().toStdString();
            warning = box->text().toStdString();
            box->grab().save(QString::fromStdString(ScreenshotPath("dialog-pitch-warning")));
            box->accept();
          });
          TypeInto(d, 140, "0");
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
          // Read after the warning is accepted: the dialog must still be open for the later fields
          // to be typed into.
          stayed = d->isVisible();
          QTest::mouseClick(d->Control(1173), Qt::LeftButton);
          // Pitch 2 with factor 0.5 gives the move pitch of 1.0 checked below (2 × 0.5).
          TypeInto(d, 140, "2");
          TypeInto(d, 1174, "0.5");
          d->grab().save(QString::fromStdString(ScreenshotPath("dialog-pitch-in-window")));
          // A workpiece keeps its pitch, which the program tells.
          if (s.Records.Work().WorkPresent != 0)
            OnceModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
        });
        window.ActionOf(CommandId::kPitch)->trigger();
        return true;
      },
      [&] {
        OnceModal<ModelDialogWidget>([&](ModelDialogWidget* d) {
          // Field 164 takes the expand rate, here 2.
          TypeInto(d, 164, "2");
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
        });
        // No menu item opens it; the command does, as the window sends it.
        p.App->Dispatcher->Execute(CommandId::kExpandRate, 0);
        return true;
      },
      [&] {
        view.setFocus();
        // The zoom is taken before W is pressed, so the check at the end can expect it times the
        // rate of 2.
        zoom = view.View().Camera.Zoom;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
        // The key goes to the main window rather than to the view.
        QApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier);
        QApplication::sendEvent(&window, &release);
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(caption, "Warning");
  EXPECT_EQ(warning, "The pitch is 0.0 or less.");
  const PitchSettings& pitch = s.Defs.Settings.Pitch;
  EXPECT_EQ(pitch.WorkPitchSetting, 2.0);
  EXPECT_EQ(pitch.MovePitchLinked, 1);
  EXPECT_EQ(pitch.MovePitch, 1.0);
  EXPECT_EQ(pitch.MovePitchFactor, 0.5);
  EXPECT_EQ(s.Defs.Settings.ExpandRate, 2.0);
  // Compared with DOUBLE_EQ because the product 2 × zoom may differ from it in the last bits.
  EXPECT_DOUBLE_EQ(view.View().Camera.Zoom, zoom * 2.0);
}

// The block skip switch /2 ticked in its dialog at the window: a run from
// the menu passes the block marked "/2", and cuts the others.
TEST(SettingDialogs, TheBlockSkipSetAtTheWindowChangesWhatARunCuts) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  // Tool 1 (diameter 10) plunges 5 at machine (-20, 0); the plunge at
  // (20, 0) is marked for skipping.
  const std::string program = p.Folder / "skip.nc";
  // In G54, X30 lands at machine x -20 and X70 at x 20, so the X offset is -50. Each Z-5 plunge
  // would leave a top of 110 − 5 = 105 in a stock whose top is at 110.
  std::ofstream(program) << "%\n"
                            "G90 G54 G00 X30. Y50. Z10.\n"
                            "G01 Z-5. F500\n"
                            "G00 Z10.\n"
                            "X70.\n"
                            "/2 G01 Z-5.\n"
                            "G00 Z10.\n"
                            "M30\n"
                            "%\n";
  // Only a modal QMessageBox is accepted; any other modal widget is left open.
  const auto answerMessages = [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  };
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        s.Defs.Paths.NcProgram = program;
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kSelectNcProgram)->trigger();
        return true;
      },
      [&] {
        answerMessages();
        // The step is repeated until no modal widget is left open.
        return QApplication::activeModalWidget() == nullptr;
      },
      [&] {
        s.Defs.Settings.Stock.Box = {-50, -50, 80, 50, 50, 110};
        s.CommandLine.stockShapeKind.store(1);
        s.Defs.Paths.WorkLoad.clear();
        // Automation is set to 1 only around this one Execute and put back to 0 right after it.
        p.App->Dispatcher->Automation.store(1);
        EXPECT_EQ(p.App->Dispatcher->Execute(CommandId::kLoadWork, 0), 1);
        p.App->Dispatcher->Automation.store(0);
        return true;
      },
      [&] { return window.ActionOf(CommandId::kOptionalBlockSkip)->isEnabled(); },
      [&] {
        OnceModal<ModelDialogWidget>([&](ModelDialogWidget* d) {
          // Control 1170 is the /2 switch; ticking it should make AnySkipLevel 1 after OK.
          QTest::mouseClick(d->Control(1170), Qt::LeftButton);
          d->grab().save(QString::fromStdString(ScreenshotPath("dialog-block-skip-in-window")));
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
        });
        window.ActionOf(CommandId::kOptionalBlockSkip)->trigger();
        return true;
      },
      [&] {
        // The run is started only once the skip level is stored, the dialog has closed and the
        // cutting command is enabled.
        return s.Defs.Controller.Tables.AnySkipLevel == 1 &&
               QApplication::activeModalWidget() == nullptr &&
               window.ActionOf(CommandId::kRealCutting)->isEnabled();
      },
      [&] {
        window.ActionOf(CommandId::kRealCutting)->trigger();
        return true;
      },
      [&] {
        answerMessages();
        // Boxes raised during the run are accepted on each try until the run has ended and nothing
        // modal is open.
        return !RunActive(*p.App) && QApplication::activeModalWidget() == nullptr;
      },
      [&] {
        p.SavePicture("block-skip-after-run");
        return true;
      },
  }, 120000);
  EXPECT_EQ(code, 0);
  const DexelModel& work = s.Records.Work().Workpiece();
  // The uncut plunge leaves 110 − 5 = 105 at (-20, 0). The skipped one leaves the stock top of 110
  // at (20, 0).
  EXPECT_NEAR(TopNear(work, -20, 0), 105.0, 1e-9);
  EXPECT_NEAR(TopNear(work, 20, 0), 110.0, 1e-9);
}

}  // namespace
}  // namespace vestan
