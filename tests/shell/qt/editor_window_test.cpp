// The editor link at the window. The built program on an X server of the
// test's own: the NC program given on the command line opens in "TeraPad"
// (a script here that notes each start), whose window the program finds
// among the desktop's; E then brings that window forward instead of
// starting a second editor. The window in the test's process: it answers
// while the editor's window is looked for, under the wait cursor, and the
// escape key gives the search up.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>

#include <QCursor>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/path_text.h"
#include "private_x_server.h"
#include "shell/qt/x11_desktop.h"
#include "support/scratch_folder.h"
#include "support/screenshot_path.h"
#include "support/text_lines.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::PrivateXServer;
using testing::WaitUntil;

TEST(EditorWindow, TheEditorComesForwardInsteadOfStartingAgain) {
  PrivateXServer x;
  ASSERT_TRUE(x.Up()) << "Xvfb did not start";
  testing::ScratchFolder folder;
  std::filesystem::copy_file(VESTAN9_EXECUTABLE, folder / "vestan9");
  std::filesystem::copy_file(VESTAN9_WINDOW_MODULE, folder / "libvestan9_qt.so");
  for (const auto& entry : std::filesystem::directory_iterator(VESTAN_DATA_DIR))
    std::filesystem::copy(entry.path(), folder / entry.path().filename().string(),
                          std::filesystem::copy_options::recursive);
  const std::string starts = folder / "starts.txt";
  const std::string editor =
      folder.Write("terapad", "#!/bin/sh\necho \"$*\" >> '" + starts + "'\n");
  chmod(editor.c_str(), 0755);
  const std::string ini = testing::ScratchFolder::Read(folder / "vestan.ini");
  folder.Write("vestan.ini",
               ini + "\n[ExecEditor]\nEXEC_PROGRAM=" + editor + "\nSELECT OPEN=YES\n");
  const std::string program = folder / "example.nc";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "out.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "err.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  testing::ChildProgram vestan9({folder / "vestan9", "example.nc"},
                                {"DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb"}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_GT(vestan9.Pid(), 0);
  const auto startLines = [&starts] {
    return testing::LinesOf(testing::ScratchFolder::Read(starts));
  };

  // Selected at start, the program opens in the editor, with TeraPad's
  // line-jump form.
  ASSERT_TRUE(WaitUntil([&] { return !startLines().empty() || !vestan9.Running(); }))
      << testing::ScratchFolder::Read(folder / "err.txt");
  ASSERT_EQ(startLines(), std::vector<std::string>{"/j=1 " + program})
      << testing::ScratchFolder::Read(folder / "vestan.log");
  // The editor's window shows the program.
  const uint32_t shown = x.MakeWindow(560, 380, 400, 300);
  x.SetText(shown, x.Atom("_NET_WM_NAME"), x.Atom("UTF8_STRING"), program + " - TeraPad");

  // The program's main window given the keyboard, E pressed there.
  X11Desktop desktop(x.Display());
  uint64_t main = 0;
  std::string titles;
  ASSERT_TRUE(WaitUntil([&] {
    titles.clear();
    for (const DesktopWindow& w : desktop.TopLevelWindows()) {
      titles += "\"" + w.Title + "\" ";
      if (w.Process == vestan9.Pid() && w.Title.find("example.nc") != std::string::npos)
        main = w.Id;
    }
    return main != 0;
  })) << titles;
  const auto shownForward = x.ActivationOf(shown);
  ASSERT_TRUE(desktop.BringForward(main));
  const uint8_t e = x.Keycode('e');
  x.Key(e, true);
  x.Key(e, false);

  EXPECT_TRUE(x.WaitForEvent(shownForward)) << "the editor's window was not brought forward";
  EXPECT_TRUE(WaitUntil([&] { return x.Focus() == shown; }));
  EXPECT_EQ(startLines().size(), 1u);
  EXPECT_TRUE(
      x.Screen().save(QString::fromStdString(testing::ScreenshotPath("editor-brought-forward"))));
  EXPECT_TRUE(vestan9.Running()) << testing::ScratchFolder::Read(folder / "err.txt");
}

// At the window, E starts the editor, whose window is then looked for
// while the window goes on answering (the next step runs meanwhile), under
// the wait cursor. The editor's window showing ends the search and brings
// the cursor back; E then brings that window forward and starts nothing.
// A search for a window that never shows is given up with the escape key.
TEST(EditorWindow, TheWindowAnswersWhileTheEditorsWindowIsLookedFor) {
  VESTAN_NEED_DISPLAY();
  testing::WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const EditorWindowSearch& search = p.App->EditorSearch;
  const EditorLink& link = p.App->Shell.Editor;
  const std::string starts = p.Folder / "starts.txt";
  const std::string editor =
      p.Folder.Write("terapad", "#!/bin/sh\necho \"$*\" >> '" + starts + "'\n");
  chmod(editor.c_str(), 0755);
  const auto startCount = [&starts] {
    return testing::LinesOf(testing::ScratchFolder::Read(starts)).size();
  };
  const auto waitCursor = [] {
    return QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  };
  std::unique_ptr<QWidget> shown;
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  steps.insert(steps.end(), {
      [&] {
        s.Defs.Settings.Editor.ExecProgram = editor;
        testing::SendKey(window, Qt::Key_E);
        return true;
      },
      [&] {
        // The loop goes on while the search looks.
        if (!search.Searching()) return false;
        EXPECT_TRUE(waitCursor());
        p.SavePicture("editor-window-looked-for");
        shown = std::make_unique<QWidget>();
        shown->setWindowTitle(QString::fromStdString(s.Defs.Paths.NcProgram + " - TeraPad"));
        shown->resize(320, 200);
        shown->show();
        return true;
      },
      [&] { return !search.Searching(); },
      [&] {
        EXPECT_EQ(link.WindowFound, 1);
        EXPECT_NE(link.Window, 0u);
        EXPECT_FALSE(waitCursor());
        if (startCount() < 1) return false;
        testing::SendKey(window, Qt::Key_E);
        EXPECT_FALSE(search.Searching()) << "brought forward, not started again";
        return true;
      },
      [&] {
        // The editor's window gone, E starts it again; nothing shows now.
        shown.reset();
        testing::SendKey(window, Qt::Key_E);
        return true;
      },
      [&] {
        if (!search.Searching()) return false;
        EXPECT_TRUE(waitCursor());
        testing::SendKey(window, Qt::Key_Escape);
        EXPECT_FALSE(search.Searching());
        EXPECT_FALSE(waitCursor());
        return true;
      },
      [&] { return startCount() >= 2; },
  });
  const int code = p.Run(steps);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(startCount(), 2u);
  const std::string log =
      testing::ScratchFolder::Read(PathFrom(p.Folder.Path(), p.Platform.GetHost().LogPath()));
  EXPECT_NE(log.find("the search for the editor's window was given up"), std::string::npos) << log;
  EXPECT_EQ(log.find("the editor's window was not found"), std::string::npos) << log;
}

}  // namespace
}  // namespace vestan
