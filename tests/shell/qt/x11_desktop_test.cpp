// The X desktop through xcb, on an X server of the test's own: the
// top-level windows with their titles, classes, processes and owners (the
// window manager's list where there is one), a window brought forward, and
// the keys held down.
#include "shell/qt/x11_desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/system_info.h"
#include "private_x_server.h"

namespace vestan {
namespace {

using testing::PrivateXServer;

const DesktopWindow* Listed(const std::vector<DesktopWindow>& windows, uint64_t id) {
  const auto it = std::find_if(windows.begin(), windows.end(),
                               [id](const DesktopWindow& w) { return w.Id == id; });
  return it == windows.end() ? nullptr : &*it;
}

TEST(X11Desktop, ListsTheTopLevelWindowsAsTheirProgramsNamedThem) {
  PrivateXServer x;
  ASSERT_TRUE(x.Up()) << "Xvfb did not start";
  // An editor's window as a toolkit names it: UTF-8 title, class, process.
  const uint32_t editor = x.MakeWindow(10, 10, 200, 100);
  x.SetText(editor, x.Atom("_NET_WM_NAME"), x.Atom("UTF8_STRING"), "p.nc - 秀丸");
  x.SetText(editor, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "old name");
  x.SetText(editor, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("hidemaru\0Hidemaru\0", 18));
  x.SetLongs(editor, x.Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {static_cast<uint32_t>(getpid())});
  // An old program's: its title only; a dialog of the editor, hidden.
  const uint32_t old = x.MakeWindow(50, 50, 100, 100);
  x.SetText(old, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "xterm");
  const uint32_t dialog = x.MakeWindow(60, 60, 50, 50, false);
  x.SetLongs(dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, {editor});

  X11Desktop desktop(x.Display());
  const std::vector<DesktopWindow> windows = desktop.TopLevelWindows();
  const DesktopWindow* e = Listed(windows, editor);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Title, "p.nc - 秀丸");
  EXPECT_EQ(e->ClassName, "Hidemaru");
  EXPECT_EQ(e->Process, getpid());
  EXPECT_EQ(e->ProcessStart, ProcessStartTicks(getpid()));
  EXPECT_GT(e->ProcessStart, 0u);
  const DesktopWindow* o = Listed(windows, old);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Title, "xterm");
  EXPECT_EQ(o->Process, 0);
  EXPECT_EQ(o->ProcessStart, 0u);
  const DesktopWindow* d = Listed(windows, dialog);
  ASSERT_NE(d, nullptr);  // hidden, and still a top-level window
  EXPECT_EQ(d->Owner, editor);
  EXPECT_EQ(e->Owner, 0u);

  // A window manager's list of the windows it manages is the list.
  x.SetLongs(x.Root(), x.Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, {old, editor});
  const std::vector<DesktopWindow> managed = desktop.TopLevelWindows();
  ASSERT_EQ(managed.size(), 2u);
  EXPECT_EQ(managed[0].Title, "xterm");
  EXPECT_EQ(managed[1].Title, "p.nc - 秀丸");

  // A display that does not answer has none.
  X11Desktop nowhere(":99999");
  EXPECT_TRUE(nowhere.TopLevelWindows().empty());
  EXPECT_FALSE(nowhere.BringForward(editor));
  EXPECT_FALSE(nowhere.KeyDown('X'));
}

// Brought forward: the window manager is asked (_NET_ACTIVE_WINDOW to the
// root); with none that would, the window is shown, put on top and given
// the input.
TEST(X11Desktop, BringsAWindowForward) {
  PrivateXServer x;
  ASSERT_TRUE(x.Up()) << "Xvfb did not start";
  const uint32_t back = x.MakeWindow(0, 0, 300, 300);
  const uint32_t front = x.MakeWindow(100, 100, 300, 300);
  const uint32_t hidden = x.MakeWindow(200, 200, 100, 100, false);
  const auto topmost = [&x] {
    auto* tree =
        xcb_query_tree_reply(x.Connection(), xcb_query_tree(x.Connection(), x.Root()), nullptr);
    const int n = xcb_query_tree_children_length(tree);
    const uint32_t top = n > 0 ? xcb_query_tree_children(tree)[n - 1] : 0;
    std::free(tree);
    return top;
  };
  ASSERT_EQ(topmost(), hidden);

  const auto backAsked = x.ActivationOf(back), hiddenAsked = x.ActivationOf(hidden),
             frontAsked = x.ActivationOf(front);
  X11Desktop desktop(x.Display());
  ASSERT_TRUE(desktop.BringForward(back));
  EXPECT_TRUE(x.WaitForEvent(backAsked));
  x.Sync();
  EXPECT_EQ(topmost(), back);
  EXPECT_EQ(x.Focus(), back);

  ASSERT_TRUE(desktop.BringForward(hidden));
  EXPECT_TRUE(x.WaitForEvent(hiddenAsked));
  x.Sync();
  auto* attributes = xcb_get_window_attributes_reply(
      x.Connection(), xcb_get_window_attributes(x.Connection(), hidden), nullptr);
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_VIEWABLE);
  std::free(attributes);
  EXPECT_EQ(x.Focus(), hidden);
  EXPECT_EQ(topmost(), hidden);

  // A window manager that activates windows itself is only asked.
  x.SetLongs(x.Root(), x.Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, {x.Atom("_NET_ACTIVE_WINDOW")});
  ASSERT_TRUE(desktop.BringForward(front));
  EXPECT_TRUE(x.WaitForEvent(frontAsked));
  x.Sync();
  EXPECT_EQ(x.Focus(), hidden);

  // A window that is not there.
  xcb_destroy_window(x.Connection(), back);
  x.Sync();
  EXPECT_FALSE(desktop.BringForward(back));
}

// The keys down on the keyboard now, whichever window has the input: X held
// before anything asked.
TEST(X11Desktop, TellsTheKeysHeldDown) {
  PrivateXServer x;
  ASSERT_TRUE(x.Up()) << "Xvfb did not start";
  const uint8_t xKey = x.Keycode('x');
  const uint8_t shift = x.Keycode(0xffe1);
  ASSERT_NE(xKey, 0);
  ASSERT_NE(shift, 0);
  X11Desktop desktop(x.Display());
  EXPECT_FALSE(desktop.KeyDown('X'));
  x.Key(xKey, true);
  x.Key(shift, true);
  EXPECT_TRUE(desktop.KeyDown('X'));
  EXPECT_FALSE(desktop.KeyDown('Y'));
  EXPECT_TRUE(desktop.KeyDown(0x10));
  EXPECT_FALSE(desktop.KeyDown(0x70));  // F1: not asked for here
  x.Key(shift, false);
  x.Key(xKey, false);
  EXPECT_FALSE(desktop.KeyDown('X'));
  EXPECT_FALSE(desktop.KeyDown(0x10));
}

}  // namespace
}  // namespace vestan
