// The view keys that need the window: Delete with the cursor over one of two
// boxes removes that box (Esc held on the keyboard stops its search); Ctrl+C
// puts the view's picture on the clipboard.
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <cmath>
#include <filesystem>

#include "app/run_display.h"
#include "display/view_interaction.h"
#include "model/box_models.h"
#include "modelfiles/dme_file.h"
#include "shell/core/view_mouse.h"
#include "platform/virtual_keys.h"
#include "private_x_server.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::HeldEnvironment;
using testing::PrivateXServer;
using testing::SendKey;
using testing::WindowProgram;

// Two boxes 20 mm apart along X, 40 x 40 x 30 mm each, on the vice where
// the example's stock sits, as a DME file.
std::string TwoBoxes(const testing::ScratchFolder& folder) {
  DexelModel model;
  testing::MakeGrid(model, {-50, -20, 80}, {101, 41, 31}, 1.0);
  testing::AddBoxes(model, {{{-50, -20, 80}, {-10, 20, 110}}, {{10, -20, 80}, {50, 20, 110}}});
  const std::string path = folder / "two.dme";
  std::string error;
  EXPECT_EQ(SaveWorkModel(model, path, 0, 0, WorkOffsetFrame{}, &error), kSaveOk) << error;
  return path;
}

// The mouse cursor over a machine point of the view.
void PutCursorOver(ViewWidget& view, Session& s, const Vec3& point) {
  const ViewCamera& camera = view.View().Camera;
  const MachineDisplayFrame display = DisplayFrameOf(s.Defs, s.Records.Nc().Position, camera);
  const WindowPoint w = ModelToWindow(s.View, camera, s.Defs.Machine.MachineOrientation,
                                      MachineToDisplayCoordinates(display, point));
  const double ratio = view.devicePixelRatioF();
  QCursor::setPos(view.mapToGlobal(QPoint(static_cast<int>(std::lround(w.X / ratio)),
                                          static_cast<int>(std::lround(w.Y / ratio)))));
}

TEST(ViewKeysWindow, DeleteRemovesThePieceUnderTheCursorAndCtrlCCopiesTheView) {
  VESTAN_NEED_DISPLAY();
  testing::ScratchFolder boxes;
  WindowProgram p("-D " + TwoBoxes(boxes));
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Session& s = *p.App->S;
  int64_t paints = 0;
  // The Z columns through the middle of each box (grid indexes).
  const auto columnAt = [&](int32_t i) {
    return testing::Column(s.Records.Work().Workpiece(), kDirectionZ, i, 20);
  };
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0 && s.Records.Work().WorkPresent != 0; },
      [&] {
        EXPECT_FALSE(columnAt(20).empty());
        EXPECT_FALSE(columnAt(80).empty());
        p.SavePicture("view-two-boxes");
        // The cursor over the top of the first box.
        PutCursorOver(view, s, {-30, 0, 110});
        return true;
      },
      [&] {
        SendKey(window, Qt::Key_Delete);
        EXPECT_TRUE(columnAt(20).empty()) << "the box under the cursor is gone";
        EXPECT_FALSE(columnAt(80).empty()) << "the other box stays";
        paints = view.Paints();
        view.update();
        return true;
      },
      [&] { return view.Paints() > paints; },
      [&] {
        p.SavePicture("view-piece-deleted");
        return true;
      },
      [&] {
        // The copy is the active window's. Other tests' windows in the same
        // X server may take the focus: it is asked for again at each look.
        if (!window.isActiveWindow()) {
          window.activateWindow();
          return false;
        }
        QGuiApplication::clipboard()->clear();
        SendKey(window, Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QGuiApplication::clipboard()->image();
        const QImage drawn = view.grabFramebuffer();
        EXPECT_EQ(copied.size(), drawn.size());
        int lit = 0, pixels = 0;
        for (int y = 0; y < copied.height(); y += 2)
          for (int x = 0; x < copied.width(); x += 2, ++pixels)
            if ((copied.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
        EXPECT_GT(lit, pixels / 20) << "the copied view is black";
        EXPECT_TRUE(copied.save(QString::fromStdString(testing::ScreenshotPath("view-copied"))));
        return true;
      },
  });
  EXPECT_EQ(code, 0);
}

// Esc down on the keyboard (of an X server of the test's own) while Delete
// searches the piece under the cursor: the search stops, both boxes stay
// and no backup is taken. Let go, Delete removes the box.
TEST(ViewKeysWindow, EscStopsThePieceSeparation) {
  // The window's toolkit takes its display once a process: this test needs
  // a process of its own (as ctest runs each).
  if (QApplication::instance() != nullptr) GTEST_SKIP() << "needs a process of its own";
  PrivateXServer x;
  ASSERT_TRUE(x.Up()) << "Xvfb did not start";
  const uint8_t esc = x.Keycode(0xff1b);
  ASSERT_NE(esc, 0);
  const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
  xcb_change_keyboard_control(x.Connection(), XCB_KB_AUTO_REPEAT_MODE, &off);
  HeldEnvironment display("DISPLAY", x.Display());
  HeldEnvironment platform("QT_QPA_PLATFORM", "xcb");
  testing::ScratchFolder boxes;
  WindowProgram p("-D " + TwoBoxes(boxes));
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Session& s = *p.App->S;
  const DexelModel& model = s.Records.Work().Workpiece();
  const auto columnAt = [&](int32_t i) {
    return testing::Column(model, kDirectionZ, i, 20);
  };
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0 && s.Records.Work().WorkPresent != 0; },
      [&] {
        // The abort key counts only while the window is in front.
        if (!window.isActiveWindow()) {
          window.activateWindow();
          return false;
        }
        PutCursorOver(view, s, {-30, 0, 110});
        return true;
      },
      [&] {
        x.Key(esc, true);
        // The search clears the pick display once it has picked a piece.
        view.View().Pick.IndicatorState = 1;
        SendKey(window, Qt::Key_Delete);
        EXPECT_EQ(view.View().Pick.IndicatorState, 0) << "a piece was picked and searched";
        EXPECT_FALSE(columnAt(20).empty()) << "the search was stopped: the box stays";
        EXPECT_FALSE(columnAt(80).empty());
        EXPECT_EQ(model.CurrentSlot, 0) << "no backup";
        EXPECT_TRUE(window.StatusPart(0)->text().isEmpty()) << "the search text is gone: " << window.StatusPart(0)->text().toStdString();
        x.Key(esc, false);
        return true;
      },
      [&] { return !p.App->Keys.IsDown(vk::kEscape); },
      [&] {
        SendKey(window, Qt::Key_Delete);
        EXPECT_TRUE(columnAt(20).empty()) << "without Esc the box under the cursor goes";
        EXPECT_FALSE(columnAt(80).empty());
        return true;
      },
  });
  x.Key(esc, false);
  EXPECT_EQ(code, 0);
}

// The window must be the active one for keys to reach its focus; other
// tests' windows in the same X server may take it: asked for again at
// each look.
bool Activated(QWidget& window) {
  if (window.isActiveWindow()) return true;
  window.activateWindow();
  return false;
}

// The view takes the keyboard as the cursor moves over it: after a menu
// opened with Alt+W closes with Escape, the menu bar holds the keyboard and
// W would open the Work menu again; once the cursor has moved over the
// view, W zooms the view and C is the view's undo, and no menu opens. The
// tool list window takes the keyboard as the cursor comes into it.
TEST(ViewKeysWindow, TheViewTakesTheKeyboardWhenTheCursorMovesOverIt) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  QWidget* barFocus = nullptr;
  QWidget* viewFocus = nullptr;
  double zoom = 0.0;
  bool menuAfterW = true, menuAfterC = true;
  int moves = 0;
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0; },
      [&] { return Activated(window); },
      [&] {
        QTest::keyClick(&window, Qt::Key_W, Qt::AltModifier);
        return QApplication::activePopupWidget() != nullptr;
      },
      [&] {
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        return QApplication::activePopupWidget() == nullptr;
      },
      [&] {
        // The window's own focus: another program's window in the same X
        // server may take the keyboard from the whole window meanwhile.
        if (barFocus == nullptr) barFocus = window.focusWidget();
        // A move each time it is asked: the same place again moves nothing.
        testing::MoveCursorOver(&view, QPoint(view.width() / 2 + moves++ % 8, view.height() / 2));
        return window.focusWidget() == &view;
      },
      [&] {
        viewFocus = window.focusWidget();
        zoom = view.View().Camera.Zoom;
        QTest::keyClick(window.focusWidget(), Qt::Key_W);
        menuAfterW = QApplication::activePopupWidget() != nullptr;
        QTest::keyClick(window.focusWidget(), Qt::Key_C);
        menuAfterC = QApplication::activePopupWidget() != nullptr;
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(barFocus, window.menuBar()) << "the menu bar held the keyboard after Escape";
  EXPECT_EQ(viewFocus, &view);
  EXPECT_FALSE(menuAfterW);
  EXPECT_FALSE(menuAfterC);
  EXPECT_NEAR(view.View().Camera.Zoom, zoom * p.App->S->Defs.Settings.ExpandRate, 1e-9 * zoom);
}

// Ctrl+F3 opens the macro named last in the editor program ("EXEC_PROGRAM"),
// as the view's other editor keys open their files.
TEST(ViewKeysWindow, CtrlF3OpensTheMacroFileInTheEditor) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string opened = p.Folder / "opened.txt";
  const std::string editor =
      p.Folder.Write("editor.sh", "#!/bin/sh\necho \"$@\" > '" + opened + "'\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  const std::string macro = p.Folder.Write("job.mac", "VERIFY\n");
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        s.Defs.Settings.Editor.ExecProgram = editor;
        s.Defs.Paths.MacroFile = macro;
        SendKey(window, Qt::Key_F3, Qt::ControlModifier);
        return true;
      },
      [&] {
        return std::filesystem::exists(opened) &&
               testing::ScratchFolder::Read(opened).ends_with("\n");
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testing::ScratchFolder::Read(opened), macro + "\n");
}

// The shipped 5-axis machine with a lathe table for its C table: during a
// real cutting run the view spins it (timer 7 turns the phase), and once
// the run has ended the table is drawn at rest again.
TEST(ViewKeysWindow, ATurningTableSpinsDuringARealRun) {
  VESTAN_NEED_DISPLAY();
  testing::ScratchFolder machine;
  std::string text = testing::ScratchFolder::Read(std::string(VESTAN_DATA_DIR) + "/oguma5x.mtl");
  const size_t at = text.find("TABLE2 TYPE=CIRCLE");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 18, "TABLE2 TYPE=LATHE");
  WindowProgram p("-M " + machine.Write("lathe.mtl", text));
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Session& s = *p.App->S;
  const TimerTable& timers = p.App->Queue.Timers();
  int32_t phase = -1;
  int64_t paints = 0;
  bool spun = false;
  const auto answerMessages = [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  };
  const int code = p.Run(
      {
          [&] { return window.isVisible() && view.Paints() > 0; },
          [&] {
            EXPECT_EQ(s.Defs.Kinematics.SecondTableType, kTableLathe);
            p.SelectExampleAndFitStock();
            return true;
          },
          [&] {
            answerMessages();
            return s.Records.Work().WorkPresent != 0 &&
                   window.ActionOf(CommandId::kRealCutting)->isEnabled();
          },
          [&] {
            window.ActionOf(CommandId::kRealCutting)->trigger();
            return true;
          },
          [&] {
            answerMessages();
            if (timers.IsSet(kAnimationTimer)) {
              if (phase < 0) {
                phase = view.View().AnimationPhase;
                p.SavePicture("view-table-spinning");
              } else if (view.View().AnimationPhase != phase) {
                spun = true;
              }
            }
            return !RunActive(*p.App) && QApplication::activeModalWidget() == nullptr;
          },
          [&] {
            paints = view.Paints();
            view.update();
            return true;
          },
          [&] {
            if (view.Paints() <= paints) return false;
            EXPECT_FALSE(timers.IsSet(kAnimationTimer));
            EXPECT_EQ(view.View().AnimationPhase, 0);
            return true;
          },
      },
      120000);
  EXPECT_EQ(code, 0);
  EXPECT_GE(phase, 0) << "the table never spun";
  EXPECT_TRUE(spun) << "the phase never moved";
}

}  // namespace
}  // namespace vestan
