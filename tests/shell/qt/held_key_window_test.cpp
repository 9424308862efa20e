// The work coordinates' "Set" at the program's window, on an X server of
// the test's own: X held on the keyboard since before the dialog opened
// (while no window had the input) takes only the measured point's X.
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <string>

#include "dialog_steps.h"
#include "private_x_server.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::HeldEnvironment;
using testing::PrivateXServer;
using testing::TextOf;
using testing::WhenUp;
using testing::WindowProgram;

TEST(HeldKeyWindow, SetTakesTheAxisOfAKeyHeldBeforeTheDialogOpened) {
  // The window's toolkit takes its display once a process: this test needs
  // a process of its own (as ctest runs each).
  if (QApplication::instance() != nullptr) GTEST_SKIP() << "needs a process of its own";
  PrivateXServer x;
  ASSERT_TRUE(x.Up()) << "Xvfb did not start";
  const uint8_t xKey = x.Keycode('x');
  ASSERT_NE(xKey, 0);
  // Held without a repeat, and with no window to take it (X alone at the
  // main window would start another copy of the program).
  const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
  xcb_change_keyboard_control(x.Connection(), XCB_KB_AUTO_REPEAT_MODE, &off);
  HeldEnvironment display("DISPLAY", x.Display());
  HeldEnvironment platform("QT_QPA_PLATFORM", "xcb");
  WindowProgram p;
  MainWindow& window = p.Window();
  std::string shown[3];
  const int code = p.Run({
      [&] { return window.isVisible(); },
      [&] {
        MeasuredPointList& measured = p.App->Measured;
        measured.Points[0] = {12.5, -42.125, 7.0};
        measured.Count = 1;
        xcb_set_input_focus(x.Connection(), XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        x.Key(xKey, true);
        WhenUp([&](ModelDialogWidget* d) {
          QTest::mouseClick(d->Control(1280), Qt::LeftButton);  // G54's "Set"
          for (int k = 0; k < 3; ++k) shown[k] = TextOf(d->Control(1290 + k)).toStdString();
          x.Key(xKey, false);
          QTest::mouseClick(d->Control(kIdCancel), Qt::LeftButton);
        });
        window.ActionOf(CommandId::kWorkCoordinates)->trigger();
        return true;
      },
  });
  x.Key(xKey, false);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown[0], "    12.500");
  EXPECT_EQ(shown[1], "   -50.000");
  EXPECT_EQ(shown[2], "   110.000");
}

}  // namespace
}  // namespace vestan
