// The command menu and the tool list beside the main window: shown by their
// menu items and docked at the view's lower right; a command menu button
// works the view as its key does, but not at the cursor; the tool list
// turns its magazine with the arrows and the wheel and changes the tool in
// the spindle at its ready box. Pictures of both are saved.
#include <QAction>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <fstream>

#include "dialog_steps.h"
#include "nc/nc_modal_operations.h"
#include "shell/core/command_dispatcher.h"
#include "shell/qt/command_menu_widget.h"
#include "shell/qt/tool_list_widget.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::WindowProgram;

// The main window's picture with the docked windows put in where they
// stand on the screen.
void SaveWithToolWindows(WindowProgram& p, const std::string& name) {
  MainWindow& window = p.Window();
  QImage image = p.Picture();
  QPainter painter(&image);
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  for (QWidget* w : {static_cast<QWidget*>(window.CommandMenu()),
                     static_cast<QWidget*>(window.ToolList())}) {
    if (w == nullptr || !w->isVisible()) continue;
    painter.drawImage(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab().toImage());
  }
  painter.end();
  EXPECT_TRUE(image.save(QString::fromStdString(testing::ScreenshotPath(name))));
}

// The global corner one past the view's lower right.
QPoint ViewCorner(MainWindow& window) {
  ViewWidget& view = window.View();
  return view.mapToGlobal(QPoint(view.width(), view.height()));
}

// The docked command menu follows the main window's moves, unless the
// resize settings leave it where it is.
TEST(CommandMenu, FollowsTheMainWindowAsTheResizeSettingsSay) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Settings& settings = p.App->S->Defs.Settings;
  QPoint docked, before;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        window.ActionOf(CommandId::kCommandMenuWindow)->trigger();
        return true;
      },
      [&] { return window.CommandMenu()->isVisible(); },
      [&] {
        settings.PanesFollowMove = 0;
        docked = window.CommandMenu()->pos();
        before = window.pos();
        window.move(before + QPoint(30, 20));
        return true;
      },
      [&] {
        if (window.pos() == before) return false;  // the move has not come yet
        EXPECT_EQ(window.CommandMenu()->pos(), docked) << "stays where it was";
        settings.PanesFollowMove = 1;
        window.move(window.pos() + QPoint(30, 20));
        return true;
      },
      [&] { return window.CommandMenu()->frameGeometry().bottomRight() + QPoint(1, 1) == ViewCorner(window); },
  });
  EXPECT_EQ(code, 0);
}

TEST(CommandMenu, ButtonsWorkTheViewFromTheDockedWindow) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  ViewCamera* camera = nullptr;
  double zoom = 0.0;
  Vec3 centre{};
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        EXPECT_EQ(window.CommandMenu()->isVisible(), false);
        window.ActionOf(CommandId::kCommandMenuWindow)->trigger();
        return true;
      },
      [&] { return window.CommandMenu()->isVisible(); },
      [&] {
        CommandMenuWidget& menu = *window.CommandMenu();
        EXPECT_EQ(s.Defs.Settings.ViewP, 1);
        EXPECT_TRUE(window.ActionOf(CommandId::kCommandMenuWindow)->isChecked());
        // Docked at the view's lower right.
        EXPECT_EQ(menu.frameGeometry().bottomRight() + QPoint(1, 1), ViewCorner(window));
        EXPECT_EQ(menu.windowTitle().toStdString(), "Menu");
        EXPECT_EQ(menu.Button(0)->text().toStdString().substr(4), "(&R)");
        // The cursor off the view's middle: the view's own W would centre
        // there, the button's does not.
        camera = &window.View().View().Camera;
        QCursor::setPos(window.View().mapToGlobal(QPoint(window.View().width() - 20, 20)));
        zoom = camera->Zoom;
        centre = camera->Centre;
        QTest::mouseClick(menu.Button(3), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(camera->Zoom, zoom * s.Defs.Settings.ExpandRate);
        EXPECT_EQ(camera->Centre, centre);
        return true;
      },
      [&] {
        SaveWithToolWindows(p, "command-menu-docked");
        // The same key pressed in the main window with the cursor there.
        QTest::keyClick(&window, Qt::Key_W);
        EXPECT_NE(camera->Centre, centre);
        // Perspective ("@") and the initial view (R) are the view's keys.
        const int32_t perspective = s.View.Perspective;
        QTest::mouseClick(window.CommandMenu()->Button(18), Qt::LeftButton);
        EXPECT_NE(s.View.Perspective, perspective);
        QTest::mouseClick(window.CommandMenu()->Button(0), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(camera->Zoom, camera->HomeZoom);
        // The zoom box (Z) puts it aside while the box is drawn.
        QTest::keyClick(&window, Qt::Key_Z);
        EXPECT_FALSE(window.CommandMenu()->isVisible());
        ViewWidget& view = window.View();
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(&view, QPoint(200, 180));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(200, 180));
        return true;
      },
      [&] { return window.CommandMenu()->isVisible(); },
      [&] {
        // Its close box hides it as the menu item does.
        window.CommandMenu()->close();
        return true;
      },
      [&] { return !window.CommandMenu()->isVisible(); },
      [&] {
        EXPECT_EQ(s.Defs.Settings.ViewP, 0);
        return true;
      },
  });
  EXPECT_EQ(code, 0);
}

constexpr char kKindsTable[] = R"(I 1
MAGAZINE 1 FLAT 10,30 "FLAT D10"
LENGTH 60
MAGAZINE 2 BALL 6,12 "BALL R3"
LENGTH2 50,20,5,6
MAGAZINE 3 BULL 12,1,25 "BULL D12 R1"
LENGTH 55;11.5
MAGAZINE 4 TAPERBALL 1,3;8,40 "TAPER BALL R1"
LENGTH3 70,45,5,3,10,8
MAGAZINE 5 DRILL 8.5,31,45 "DRILL D8.5"
LENGTH 95
MAGAZINE 6 T-THROW 20,3,0.5,0.5,8 "T-SLOT D20"
LENGTH 70
MAGAZINE 7 RADIUS 20,5,10 "CORNER R5"
LENGTH 50
MAGAZINE 8 OVAL 16,4,8,30 "OVAL D16"
LENGTH 60
MAGAZINE 9 VERTICAL 12,2,30 "VERTICAL D12"
LENGTH 60
MAGAZINE 10 SPHERE 6,3 "LOLLIPOP D6"
MAGAZINE 12 FLAT 50,6 "FACE MILL D50"
LENGTH 45
ARBOR 40,30,63,50
)";

// Lit (not face-grey) pixels of the tool list's panel inside a rectangle.
int LitPixels(const QImage& image, const ToolListRect& r) {
  int lit = 0;
  for (int y = r.Top + 1; y < r.Bottom; ++y)
    for (int x = r.Left + 1; x < r.Right; ++x)
      if (image.pixel(x, y) != image.pixel(1, 1)) ++lit;
  return lit;
}

TEST(ToolList, TurnsTheMagazineAndChangesTheToolInTheSpindle) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  ToolListWidget* list = nullptr;
  int64_t paintsBefore = 0;
  const auto centreOf = [](const ToolListRect& r) {
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        EXPECT_EQ(window.ToolList(), nullptr);
        window.ActionOf(CommandId::kCommandMenuWindow)->trigger();
        window.ActionOf(CommandId::kToolListWindow)->trigger();
        return true;
      },
      [&] { return window.ToolList() != nullptr && window.ToolList()->isVisible(); },
      [&] {
        list = window.ToolList();
        EXPECT_EQ(s.Defs.Settings.ViewT, 1);
        // "Change" reads the table the file dialog would give.
        s.Defs.Paths.ToolTable = p.Folder.Write("kinds.ttl", kKindsTable);
        p.App->Shell.PathPreset = 1;
        QTest::mouseClick(list->Button(kChangeButton), Qt::LeftButton);
        EXPECT_NE(window.windowTitle().toStdString().find("kinds"), std::string::npos);
        // Left of the command menu, bottoms level with the view's.
        EXPECT_EQ(list->frameGeometry().right() + 1, window.CommandMenu()->frameGeometry().left());
        EXPECT_EQ(list->frameGeometry().bottom() + 1, ViewCorner(window).y());
        EXPECT_EQ(list->Core().MagazineSize(), 12);
        EXPECT_EQ(list->Button(kFirstToolButton)->text().toStdString(), "1-st");
        // Each defined tool's pocket has a figure; the ready 1 is in the
        // spindle ("Used"), tool 11 is not defined.
        const QImage& panel = list->Picture();
        const ToolListLayout& l = list->Core().Layout();
        EXPECT_GT(LitPixels(panel, l.Figure), 200);
        EXPECT_GT(LitPixels(panel, l.Pockets[6]), 50);  // tool 2
        SaveWithToolWindows(p, "tool-list-kinds");
        list->Picture().save(QString::fromStdString(testing::ScreenshotPath("tool-list-panel")));

        // ">>" pressed and let go at once: one step.
        const QPoint forward = centreOf(l.Forward);
        QTest::mousePress(list, Qt::LeftButton, {}, forward);
        QTest::mouseRelease(list, Qt::LeftButton, {}, forward);
        EXPECT_EQ(list->Core().ReadyTool(), 2);
        // The wheel: a notch on.
        QWheelEvent wheel(QPointF(forward), QPointF(list->mapToGlobal(forward)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
        EXPECT_EQ(list->Core().ReadyTool(), 3);
        EXPECT_EQ(s.Records.Nc().Modal.Tools.NextToolNumber, 3);
        // The ready box: tool 3 into the spindle.
        paintsBefore = window.View().Paints();
        QTest::mouseClick(list, Qt::LeftButton, {}, centreOf(l.Pockets[kReadyPocket]));
        EXPECT_EQ(ToolInSpindle(s.Records.Nc()), 3);
        EXPECT_EQ(s.Records.Tool().Tool.Kind, kToolBull);
        return true;
      },
      [&] { return window.View().Paints() > paintsBefore; },
      [&] {
        // The view draws the new tool.
        const std::shared_ptr<const ViewFrame> frame = p.App->Painter.ShownFrame();
        EXPECT_EQ(frame->ToolNumber, 3);
        EXPECT_TRUE(frame->Tool != nullptr && frame->Tool->Tool.Tool.Diameter == 12.0f);
        SaveWithToolWindows(p, "tool-list-changed");
        // Closed by its close box: gone, its setting cleared.
        list->close();
        return true;
      },
      [&] { return window.ToolList() == nullptr; },
      [&] {
        EXPECT_EQ(s.Defs.Settings.ViewT, 0);
        EXPECT_FALSE(window.ActionOf(CommandId::kToolListWindow)->isChecked());
        return true;
      },
  });
  EXPECT_EQ(code, 0);
}

// The cursor coming into the tool list window gives it the keyboard; moved
// back over the view, the view takes it again.
TEST(ToolList, TakesTheKeyboardWhenTheCursorComesIn) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  bool listHadIt = false;
  int moves = 0;
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0; },
      [&] {
        window.ActionOf(CommandId::kToolListWindow)->trigger();
        return true;
      },
      [&] { return window.ToolList() != nullptr && window.ToolList()->isVisible(); },
      [&] {
        // Each window's own focus: another program's window in the same X
        // server may take the keyboard from both meanwhile.
        // Out over the view first, so that each try comes into the list anew.
        testing::MoveCursorOver(&view, QPoint(10, 10));
        testing::MoveCursorOver(window.ToolList(), window.ToolList()->rect().center());
        return window.ToolList()->focusWidget() == window.ToolList();
      },
      [&] {
        listHadIt = true;
        window.menuBar()->setFocus();
        return true;
      },
      [&] {
        // A move each time it is asked (the same place again moves nothing),
        // to a place of the view the tool list does not cover: where the
        // window system put the two windows decides which places those are.
        const QRect list = window.ToolList()->frameGeometry();
        QPoint at(10 + moves++ % 8, 10);
        for (int y = 10; y < view.height(); y += 20) {
          const QPoint candidate(at.x(), y);
          if (!list.contains(view.mapToGlobal(candidate))) {
            at = candidate;
            break;
          }
        }
        testing::MoveCursorOver(&view, at);
        return window.focusWidget() == &view;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(listHadIt);
}

// The steps that show the tool list, select the example with its stock
// fitted, and start its real cut once the list is up.
std::vector<std::function<bool()>> CutExampleWithToolList(WindowProgram& p) {
  MainWindow& window = p.Window();
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  steps.insert(steps.begin() + 1, [&window] {
    window.ActionOf(CommandId::kToolListWindow)->trigger();
    return true;
  });
  steps.push_back([&window] {
    if (window.ToolList() == nullptr || !window.ToolList()->isVisible()) return false;
    window.ActionOf(CommandId::kRealCutting)->trigger();
    return true;
  });
  return steps;
}

// The example run with the tool list shown: during the run it takes no
// input and its panel stands; after it, the magazine stands at the run's
// last tool, the one in the spindle.
TEST(ToolList, StandsDuringARunAndFollowsItAfter) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  QImage before;
  const auto answerMessages = testing::AnswerModals;
  std::vector<std::function<bool()>> steps = CutExampleWithToolList(p);
  steps.insert(steps.end(), {
      [&] {
        answerMessages();
        if (!RunActive(*p.App)) return false;
        ToolListWidget& list = *window.ToolList();
        before = list.Picture().copy();
        const ToolListRect forward = list.Core().Layout().Forward;
        const QPoint at((forward.Left + forward.Right) / 2, (forward.Top + forward.Bottom) / 2);
        QTest::mouseClick(&list, Qt::LeftButton, {}, at);
        EXPECT_EQ(list.Core().ReadyTool(), 1);
        EXPECT_EQ(list.Picture(), before);
        return true;
      },
      [&] {
        answerMessages();
        return !RunActive(*p.App);
      },
      [&] {
        answerMessages();
        return window.ToolList()->Picture() != before;
      },
      [&] {
        EXPECT_EQ(window.ToolList()->Core().ReadyTool(), 7);
        EXPECT_EQ(ToolInSpindle(s.Records.Nc()), 7);
        SaveWithToolWindows(p, "tool-list-after-run");
        return true;
      },
  });
  EXPECT_EQ(p.Run(steps), 0);
}

// The example cut to its end leaves G43 H7 in force; tool 1 then turned to
// the ready box and changed there books no length: the H dialog shows the
// controller file's 100 for H01, and a wear typed there is all its OK
// writes into the file.
TEST(ToolList, AToolChangedAfterARunLeavesTheFilesLengthOffsets) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string ctl = s.Defs.Paths.Controller;
  const std::string original = testing::ScratchFolder::Read(ctl);
  const auto answerMessages = testing::AnswerModals;
  bool typed = false;
  std::vector<std::function<bool()>> steps = CutExampleWithToolList(p);
  steps.insert(steps.end(), {
      [&] {
        // The run ends with tool 7 in the spindle, the magazine at it.
        answerMessages();
        return !RunActive(*p.App) && window.ToolList()->Core().ReadyTool() == 7 &&
               ToolInSpindle(s.Records.Nc()) == 7;
      },
      [&] {
        EXPECT_NE(s.Records.Nc().Modal.Length.LengthCompensationActive, 0);
        ToolListWidget& list = *window.ToolList();
        // Six notches back: tool 1 at the ready box, then into the spindle.
        const ToolListRect ready = list.Core().Layout().Pockets[kReadyPocket];
        const QPoint at((ready.Left + ready.Right) / 2, (ready.Top + ready.Bottom) / 2);
        QWheelEvent wheel(QPointF(at), QPointF(list.mapToGlobal(at)), QPoint(), QPoint(0, -720),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&list, &wheel);
        EXPECT_EQ(list.Core().ReadyTool(), 1);
        QTest::mouseClick(&list, Qt::LeftButton, {}, at);
        EXPECT_EQ(ToolInSpindle(s.Records.Nc()), 1);
        const OffsetMemory& m = s.Memory.Offsets;
        EXPECT_EQ(m.HGeometry[1], 100.0f);
        EXPECT_EQ(m.HGeometry[6], 95.0f);
        EXPECT_EQ(m.HGeometry[7], 50.0f);
        SaveWithToolWindows(p, "tool-list-tool-1-after-run");
        testing::WhenUp([&](ModelDialogWidget* d) {
          EXPECT_EQ(testing::TextOf(d->Control(1091)).toStdString(), "  100.000");  // H01
          EXPECT_EQ(testing::TextOf(d->Control(1092)).toStdString(), "   95.500");  // H02
          auto* wear = qobject_cast<QLineEdit*>(d->Control(1111));
          wear->selectAll();
          QTest::keyClicks(wear, "0.01");
          d->grab().save(
              QString::fromStdString(testing::ScreenshotPath("dialog-h-offsets-after-run")));
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
          typed = true;
        });
        window.ActionOf(CommandId::kLengthOffsets)->trigger();
        return true;
      },
      [&] { return typed && QApplication::activeModalWidget() == nullptr; },
  });
  EXPECT_EQ(p.Run(steps, 180000), 0);
  std::string expected = original;
  const std::string h01 = "MEMORY H01= 100.000000,0.000000";
  ASSERT_NE(expected.find(h01), std::string::npos);
  expected.replace(expected.find(h01), h01.size(), "MEMORY H01= 100.000000,0.010000");
  EXPECT_EQ(testing::ScratchFolder::Read(ctl), expected);
}

// Started in Japanese with both windows asked for by the settings.
TEST(ToolList, JapaneseTextsAndTheEnlargedMode) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  {
    std::ifstream in(p.Folder / "vestan.ini", std::ios::binary);
    std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* key : {"VIEW_P=0", "VIEW_T=0"}) {
      const size_t at = ini.find(key);
      ASSERT_NE(at, std::string::npos) << key;
      ini[at + 7] = '1';
    }
    p.Folder.Write("vestan.ini", ini);
  }
  p.RestartInJapanese();
  MainWindow& window = p.Window();
  int normalWidth = 0;
  p.Run({
      [&] {
        return window.isVisible() && window.View().Paints() > 0 && window.ToolList() != nullptr &&
               window.ToolList()->isVisible() && window.CommandMenu()->isVisible();
      },
      [&] {
        ToolListWidget& list = *window.ToolList();
        EXPECT_TRUE(window.ActionOf(CommandId::kToolListWindow)->isChecked());
        EXPECT_TRUE(window.ActionOf(CommandId::kCommandMenuWindow)->isChecked());
        EXPECT_EQ(list.Button(kFirstToolButton)->text().toStdString(), "先頭");
        EXPECT_EQ(list.Button(kChangeButton)->text().toStdString(), "変更");
        EXPECT_EQ(window.CommandMenu()->windowTitle().toStdString(), "メニュー");
        EXPECT_EQ(window.CommandMenu()->Button(4)->text().toStdString(), "縮小(&S)");
        SaveWithToolWindows(p, "tool-list-japanese");
        normalWidth = list.width();
        list.ToggleEnlarged();
        EXPECT_EQ(list.Core().Enlargement().Enlarged, 1);
        EXPECT_LE(list.width(), 2 * normalWidth + 1);
        EXPECT_GT(list.width(), normalWidth);
        list.Picture().save(QString::fromStdString(testing::ScreenshotPath("tool-list-enlarged")));
        // The window manager's maximise (its caption's double click) asks
        // for the same.
        list.setWindowState(Qt::WindowMaximized);
        EXPECT_EQ(list.Core().Enlargement().Enlarged, 0);
        EXPECT_FALSE(list.isMaximized());
        EXPECT_EQ(list.width(), normalWidth);
        EXPECT_EQ(list.Core().Enlargement().Scale, 1.0);
        return true;
      },
      [&] {
        EXPECT_EQ(window.ToolList()->frameGeometry().right() + 1,
                  window.CommandMenu()->frameGeometry().left());
        return true;
      },
  });
}

}  // namespace
}  // namespace vestan
