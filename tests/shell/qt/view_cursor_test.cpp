// The view's cursor in the window: each mouse mode's own when it is chosen
// (from the popup, a command, the Z key), its drag and press states while
// the mouse is down, the one at rest after the release, the arrow again
// when the zoom box ends with no mouse mode chosen; the busy cursor while a
// run works.
#include <QMenu>
#include <QMouseEvent>

#include "app/run_display.h"
#include "shell/core/command_dispatcher.h"
#include "shell/core/view_mouse.h"
#include "shell/qt/view_popup.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::SendKey;
using testing::SendMouse;
using testing::WindowProgram;

// The cursor the view shows: its id and the Qt shape it is drawn with.
struct Shown {
  int32_t Id;
  Qt::CursorShape Shape;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << "cursor " << s.Id << " shape " << static_cast<int>(s.Shape);
}

Shown ShownBy(const ViewWidget& view) { return {view.CursorId(), view.cursor().shape()}; }

TEST(ViewCursor, FollowsTheMouseModesAndComesBackToTheArrow) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  const auto choose = [&](CommandId id) {
    QAction* item = window.ViewPopup()->findChild<QAction*>(PopupItemName(id));
    ASSERT_NE(item, nullptr);
    item->trigger();
  };
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0; },
      [&] {
        EXPECT_EQ(ShownBy(view), (Shown{kCursorArrow, Qt::ArrowCursor})) << "no mode yet";
        // Z: the zoom box's cursor, then the way the box grows, then the
        // arrow again once the box has zoomed.
        view.setFocus();
        SendKey(window, Qt::Key_Z);
        EXPECT_EQ(ShownBy(view), (Shown{kCursorZoomBox, Qt::BitmapCursor}));
        view.cursor().pixmap().save(
            QString::fromStdString(testing::ScreenshotPath("cursor-zoom-box")));
        const QPoint corner(view.width() / 2, view.height() / 2);
        SendMouse(view, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseMove, corner + QPoint(60, 50), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(ShownBy(view), (Shown{kCursorBoxDownRight, Qt::SizeFDiagCursor}));
        SendMouse(view, QEvent::MouseMove, corner + QPoint(60, -50), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(ShownBy(view), (Shown{kCursorBoxUpRight, Qt::SizeBDiagCursor}));
        SendMouse(view, QEvent::MouseButtonRelease, corner + QPoint(-60, -50), Qt::LeftButton,
                  Qt::NoButton);
        EXPECT_EQ(p.App->ViewKeys.ZoomBox, 0) << "the box zoomed";
        EXPECT_EQ(ShownBy(view), (Shown{kCursorArrow, Qt::ArrowCursor}));

        // The rotation from the popup: its hand; a Ctrl drag zooms with the
        // magnifier; at rest the open hand.
        choose(CommandId::kMouseRotate);
        EXPECT_EQ(ShownBy(view), (Shown{kCursorTurn, Qt::ClosedHandCursor}));
        SendMouse(view, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(&window, &ctrl);
        EXPECT_EQ(view.CursorId(), kCursorZoom) << "Ctrl down before a move";
        SendMouse(view, QEvent::MouseMove, corner + QPoint(0, 40), Qt::NoButton, Qt::LeftButton,
                  Qt::ControlModifier);
        EXPECT_EQ(ShownBy(view), (Shown{kCursorZoom, Qt::BitmapCursor}));
        view.cursor().pixmap().save(QString::fromStdString(testing::ScreenshotPath("cursor-zoom")));
        SendMouse(view, QEvent::MouseButtonRelease, corner + QPoint(0, 40), Qt::LeftButton,
                  Qt::NoButton);
        QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(&window, &ctrlUp);
        EXPECT_EQ(ShownBy(view), (Shown{kCursorTurnIdle, Qt::OpenHandCursor}));

        // Measuring: its cross, kept at rest.
        choose(CommandId::kMouseMeasure);
        EXPECT_EQ(ShownBy(view), (Shown{kCursorMeasure, Qt::CrossCursor}));
        SendMouse(view, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(ShownBy(view), (Shown{kCursorToolIdle, Qt::CrossCursor}));

        // Mode 8 by its command: held down, the right button swaps the
        // press state and opens no popup.
        p.App->Dispatcher->Execute(CommandId::kMouseSideSet, 0);
        EXPECT_EQ(ShownBy(view), (Shown{kCursorPick, Qt::PointingHandCursor}));
        SendMouse(view, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(view.CursorId(), kCursorPressState1);
        SendMouse(view, QEvent::MouseButtonPress, corner, Qt::RightButton,
                  Qt::LeftButton | Qt::RightButton);
        EXPECT_EQ(view.CursorId(), kCursorPressState2);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, corner, view.mapToGlobal(corner));
        QApplication::sendEvent(&view, &menu);
        EXPECT_FALSE(window.ViewPopup()->isVisible());
        SendMouse(view, QEvent::MouseButtonRelease, corner, Qt::RightButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(view.CursorId(), kCursorToolIdle);

        // The rotation again, then a view key: the cursor at rest.
        choose(CommandId::kMouseRotate);
        SendKey(window, Qt::Key_8);
        EXPECT_EQ(view.CursorId(), kCursorTurnIdle);
        return true;
      },
  });
  EXPECT_EQ(code, 0);
}

// A run shows the view's busy cursor while its thread works; the arrow comes
// back when it ends.
TEST(ViewCursor, BusyWhileARunWorks) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Shown duringRun{0, Qt::ArrowCursor}, afterRun{0, Qt::ArrowCursor};
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  steps.push_back([&] {
    EXPECT_EQ(view.CursorId(), kCursorArrow);
    window.ActionOf(CommandId::kRealCutting)->trigger();
    duringRun = ShownBy(view);
    return true;
  });
  steps.push_back([&] {
    testing::AnswerModals();
    return !RunActive(*p.App);
  });
  steps.push_back([&] {
    testing::AnswerModals();
    if (QApplication::overrideCursor() != nullptr) return false;
    afterRun = ShownBy(view);
    return true;
  });
  const int code = p.Run(steps);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(duringRun, (Shown{kCursorWait, Qt::BusyCursor}));
  EXPECT_EQ(afterRun, (Shown{kCursorArrow, Qt::ArrowCursor}));
}

}  // namespace
}  // namespace vestan
