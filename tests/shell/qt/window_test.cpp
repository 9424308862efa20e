// The program with its window: it opens on the shipped data with English
// menus and the machine drawn, runs the example from its menu with the
// progress moving and the view following the run, and ends cleanly when
// its window is closed during a run; the collision example's run ends
// with its message. The status bar's parts share its width.
#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "shell/core/command_dispatcher.h"
#include "shell/core/window_texts.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::WindowProgram;

TEST(Window, OpensOnTheShippedDataWithEnglishMenusAndDrawsTheMachine) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  int lit = 0;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        lit = testing::LitViewPixels(window.View());
        p.SavePicture("idle-english");
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  const QList<QAction*> menus = window.menuBar()->actions();
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(menus.front()->text().toStdString(), "NC Data(&N)");
  EXPECT_NE(window.windowTitle().toStdString().find("(atc,hanuc,oguma)"), std::string::npos);
  // The table, the head and the tool fill much of the view.
  EXPECT_GT(lit, 5000);
  EXPECT_EQ(p.App->SettingsSaved, 1);
}

TEST(Window, JapaneseMenusWithoutTheMessageFile) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  p.RestartInJapanese();
  MainWindow& window = p.Window();
  p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        p.SavePicture("idle-japanese");
        return true;
      },
  });
  EXPECT_EQ(window.menuBar()->actions().front()->text().toStdString(), "NCデータ(&N)");
}

// A program named with ESC and BEL (an xterm's title sequence): the window's
// title shows them escaped.
TEST(Window, TheTitleShowsControlCharactersOfAFileNameEscaped) {
  VESTAN_NEED_DISPLAY();
  testing::ScratchFolder programs;
  const std::string program =
      programs.Write("a\x1b]0;x\x07" "b.nc", "%\nG90 G54\nG00 X10. Y10. Z10.\nM30\n%\n");
  WindowProgram p(program);
  MainWindow& window = p.Window();
  std::string title;
  p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        title = window.windowTitle().toStdString();
        p.SavePicture("control-character-name");
        return true;
      },
  });
  EXPECT_NE(title.find(" - a\\x1b]0;x\\x07b.nc(atc,hanuc,oguma)"), std::string::npos) << title;
  EXPECT_EQ(title.find_first_of("\x1b\x07"), std::string::npos) << title;
}

// The status bar at the default width of 1024 pixels, and narrowed: parts 2
// to 8 an eighth each of the width past part 1, part 9 the rest; the work
// coordinate's part reads "Workpiece(G54)" whole.
TEST(Window, StatusPartsTakeAnEighthEachPastPartOne) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  QStatusBar& bar = *window.statusBar();
  const auto part = [&](int32_t i) { return window.StatusPart(i); };
  // Each part's share: from its left to the next part's left, the last to
  // the bar's right edge.
  const auto laidOut = [&] {
    const int32_t part1Edge = part(1)->geometry().right() + 1;
    const int32_t gap = part(2)->x() - part1Edge;
    const std::array<int32_t, 7> edges = StatusPartEdges(bar.width(), part1Edge);
    for (int32_t k = 2; k <= 8; ++k)
      if (part(k)->geometry().right() + 1 != edges[static_cast<size_t>(k - 2)] ||
          part(k + 1)->x() != edges[static_cast<size_t>(k - 2)] + gap)
        return false;
    return part(9)->geometry().right() > bar.width() - 30;
  };
  std::string shownPart5;
  int32_t textWidth = 0, roomWidth = 0;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        if (window.width() != 1024) window.resize(1024, window.height());
        return true;
      },
      [&] { return window.width() == 1024 && laidOut(); },
      [&] {
        shownPart5 = part(5)->text().toStdString();
        textWidth = part(5)->fontMetrics().horizontalAdvance(part(5)->text());
        roomWidth = part(5)->contentsRect().width() - part(5)->indent();

        EXPECT_TRUE(bar.grab().save(
            QString::fromStdString(testing::ScreenshotPath("status-bar-1024"))));
        p.SavePicture("status-bar-window-1024");
        window.resize(960, window.height());
        return true;
      },
      [&] { return window.width() == 960 && laidOut(); },
      [&] {
        EXPECT_TRUE(bar.grab().save(
            QString::fromStdString(testing::ScreenshotPath("status-bar-960"))));
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shownPart5, "Workpiece(G54)");
  EXPECT_LE(textWidth, roomWidth) << "part 5 shows its text whole";
}

// The example selected (its stock fitted) and cut from the menu: the
// progress bar shows and moves, the run publishes frames the view draws,
// and the cut shows afterwards.
TEST(Window, RunsTheExampleFromTheMenu) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  int maxProgress = -1, progressShown = 0, litBefore = 0;
  uint64_t framesAtStart = 0;
  QImage cutShown, cutRebuilt;
  int32_t blocksRebuilt = 0;
  const auto answerMessages = [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  };
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        s.Defs.Paths.NcProgram = p.Folder / "example.nc";
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kSelectNcAndFitStock)->trigger();
        return true;
      },
      [&] {
        answerMessages();
        return s.Records.Work().WorkPresent != 0 &&
               window.ActionOf(CommandId::kRealCutting)->isEnabled();
      },
      [&] {
        litBefore = testing::LitViewPixels(window.View());
        framesAtStart = s.Frames.Published.Count();
        // Every value the bar takes, not only those a step happens to see:
        // a short run may move it between two looks.
        QProgressBar* bar = window.Progress(ProgressBar::kMain);
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&maxProgress, bar](int value) {
          if (bar->isVisible()) maxProgress = std::max(maxProgress, value);
        });
        window.ActionOf(CommandId::kRealCutting)->trigger();
        return true;
      },
      [&] {
        answerMessages();
        QProgressBar* bar = window.Progress(ProgressBar::kMain);
        if (bar->isVisible()) {
          progressShown = 1;
          maxProgress = std::max(maxProgress, bar->value());
        }
        if (s.Frames.Published.Count() > framesAtStart + 50) {
          p.SavePicture("mid-run");
          return true;
        }
        return !RunActive(*p.App);
      },
      [&] {
        answerMessages();
        QProgressBar* bar = window.Progress(ProgressBar::kMain);
        if (bar->isVisible()) maxProgress = std::max(maxProgress, bar->value());
        return !RunActive(*p.App);
      },
      [&] {
        answerMessages();
        window.View().update();
        return true;
      },
      // The lists are built a slice at a time between the window's events.
      [&] { return !window.View().BuildingLists(); },
      [&] {
        p.SavePicture("after-run");
        // The workpiece as the run's frames left its lists, then with every
        // list built again from the model: the same picture.
        cutShown = window.View().grabFramebuffer();
        s.Display.RequestRebuild(kWorkpieceStyle);
        window.View().grabFramebuffer();
        blocksRebuilt = window.View().View().BlocksDrawn;
        return true;
      },
      [&] { return !window.View().BuildingLists(); },
      [&] {
        cutRebuilt = window.View().grabFramebuffer();
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(cutShown.isNull());
  EXPECT_TRUE(cutShown == cutRebuilt) << "the lists the run left show the cut as built anew";
  EXPECT_GT(blocksRebuilt, 0) << "the lists were built again";
  EXPECT_GT(maxProgress, 0);
  EXPECT_GT(s.Frames.Published.Count(), framesAtStart + 50) << "the view followed the run";
  EXPECT_GT(litBefore, 0);
  EXPECT_FALSE(p.App->RunThread.Exists());
}

// The path asked for from the menu shows in the view: traced after the
// paint that asked for it, outside any paint, then drawn from its list.
TEST(Window, ThePathFromTheMenuShowsInTheView) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  const DisplayListTable& lists = p.App->S->Display;
  QImage before, shown;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        p.SelectExampleAndFitStock();
        before = window.View().grabFramebuffer();
        window.ActionOf(CommandId::kPathDisplay)->trigger();
        return true;
      },
      [&] { return p.App->PathTraces.Serials[0] == lists.Serial(kListPath); },
      [&] {
        shown = window.View().grabFramebuffer();
        p.SavePicture("path-display");
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(shown.isNull());
  EXPECT_FALSE(shown == before) << "the path shows";
  EXPECT_GT(p.App->PathTraces.Paths.Full.Moves.size(), 100u) << "the example's moves";
}

// The window closed while the run cuts: the program ends, its threads
// joined, its settings written.
TEST(Window, ClosedDuringARunEndsCleanly) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const int code = p.Run({
      [&] { return window.isVisible(); },
      [&] {
        s.Defs.Paths.NcProgram = p.Folder / "example.nc";
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kSelectNcAndFitStock)->trigger();
        window.ActionOf(CommandId::kRealCutting)->trigger();
        return true;
      },
      [&] { return p.App->Runs.ThreadWorking(); },
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(p.App->RunThread.Exists());
  EXPECT_EQ(p.App->SettingsSaved, 1);
}

// The window's X window destroyed by another X client ends the program as
// its close does (the settings written, exit 0), rather than leaving it
// running with no window. The other client unmaps it first and destroys it
// once the program has seen that, as the server's own unmap before a
// destroy would be seen: Mesa's software renderer can crash drawing an
// expose (the windows of tests beside this one send many) into a window
// already gone, and that race is not the program's.
TEST(Window, DestroyedByAnotherClientEndsTheProgramAsACloseDoes) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  xcb_connection_t* other = nullptr;
  const auto xWindow = [&window] { return static_cast<xcb_window_t>(window.winId()); };
  const int code = p.Run({
                             [&] { return window.isVisible() && window.View().Paints() > 0; },
                             [&] {
                               other = xcb_connect(nullptr, nullptr);
                               EXPECT_EQ(xcb_connection_has_error(other), 0);
                               xcb_unmap_window(other, xWindow());
                               xcb_flush(other);
                               return true;
                             },
                             [&] { return !window.windowHandle()->isExposed(); },
                             [&] {
                               xcb_destroy_window(other, xWindow());
                               xcb_flush(other);
                               return true;
                             },
                             // Only the destruction ends the program.
                             [] { return false; },
                         },
                         20000);
  if (other != nullptr) xcb_disconnect(other);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(p.App->ShutDown);
  EXPECT_EQ(p.App->SettingsSaved, 1);
}

// The shipped collision example cut from the menu: the run breaks off at
// the rapid into the vice and its end message says so.
TEST(Window, TheCollisionExampleEndsWithItsMessage) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  std::vector<std::string> messages;
  const auto answerMessages = [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      messages.push_back(box->text().toStdString());
      if (messages.size() == 1)
        EXPECT_TRUE(box->grab().save(QString::fromStdString(testing::ScreenshotPath("collision-message"))));
      box->accept();
    }
  };
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        s.Defs.Paths.NcProgram = p.Folder / "collision.nc";
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kSelectNcProgram)->trigger();
        return true;
      },
      [&] {
        answerMessages();
        return window.ActionOf(CommandId::kRealCutting)->isEnabled();
      },
      [&] {
        messages.clear();
        window.ActionOf(CommandId::kRealCutting)->trigger();
        return true;
      },
      [&] {
        answerMessages();
        return !RunActive(*p.App) && QApplication::activeModalWidget() == nullptr;
      },
      [&] {
        p.SavePicture("collision-after-run");
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("TOOLvsVICE"), std::string::npos) << messages[0];
  EXPECT_NE(p.App->Shell.Run.LastResultCode, 0);
}

// What the X server holds of the window: the window redirected (by another
// client, as a compositing manager would) keeps its contents in a pixmap of
// its own, whatever windows lie over it. The windows of tests running
// beside this one open at the same place, so the screen itself would show
// theirs as often as this one's.
class ServerContents {
 public:
  explicit ServerContents(MainWindow& window) : window_(window) {
    c_ = xcb_connect(nullptr, nullptr);
    EXPECT_EQ(xcb_connection_has_error(c_), 0);
    xcb_composite_query_version_reply_t* version = xcb_composite_query_version_reply(
        c_, xcb_composite_query_version(c_, 0, 4), nullptr);
    EXPECT_NE(version, nullptr) << "the X server has no Composite extension";
    std::free(version);
    xcb_composite_redirect_window(c_, Top(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c_);
  }
  ~ServerContents() { xcb_disconnect(c_); }
  ServerContents(const ServerContents&) = delete;
  ServerContents& operator=(const ServerContents&) = delete;

  // The server's pixels of area, in the window's coordinates.
  QImage Of(const QRect& area) {
    const xcb_window_t top = Top();
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_composite_name_window_pixmap(c_, top, pixmap);
    // The window's origin in its frame's pixmap (none without a manager).
    const QPoint at = window_.mapToGlobal(QPoint(0, 0)) - OriginOf(top) + area.topLeft();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, static_cast<int16_t>(at.x()),
                      static_cast<int16_t>(at.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr);
    xcb_free_pixmap(c_, pixmap);
    QImage image;
    if (reply != nullptr && reply->depth == 24 &&
        xcb_get_image_data_length(reply) == area.width() * area.height() * 4) {
      image = QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32)
                  .copy();
    }
    std::free(reply);
    return image;
  }

 private:
  // The window's child of the root (its frame, under a window manager).
  xcb_window_t Top() {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    xcb_window_t top = static_cast<xcb_window_t>(window_.winId());
    for (;;) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr);
      if (tree == nullptr) return top;
      const xcb_window_t parent = tree->parent;
      std::free(tree);
      if (parent == root || parent == XCB_NONE) return top;
      top = parent;
    }
  }
  QPoint OriginOf(xcb_window_t top) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, top), nullptr);
    if (g == nullptr) return {};
    const QPoint origin(g->x + g->border_width, g->y + g->border_width);
    std::free(g);
    return origin;
  }

  MainWindow& window_;
  xcb_connection_t* c_ = nullptr;
};

// The parts of the window the run's texts and values are painted in (the
// status bar, the panes), as the X server holds them against the widgets'
// own painting now; the first that differs is named, none: "".
std::string StaleOnce(ServerContents& server, MainWindow& window, const std::string& picture) {
  // Layouts and repaints asked for and not yet done are done first (a
  // layout posts its repaint; a compose held back is not among them).
  for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents();
  std::vector<QWidget*> parts{window.statusBar()};
  for (QDockWidget* dock : window.findChildren<QDockWidget*>())
    if (dock->isVisible()) parts.push_back(dock);
  for (QWidget* part : parts) {
    const QRect area(part->mapTo(&window, QPoint(0, 0)), part->size());
    const QImage shown = server.Of(area);
    const QImage painted = part->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown != painted) {
      shown.save(QString::fromStdString(testing::ScreenshotPath(picture + "-screen")));
      painted.save(QString::fromStdString(testing::ScreenshotPath(picture + "-widgets")));
      return part->objectName().isEmpty() ? "the status bar" : part->objectName().toStdString();
    }
  }
  return "";
}

// The part of the window whose last painting the server still does not
// hold after a few frames ("" when all do): the compose reaches the X
// server a little after the window's own paint, later on a loaded machine.
std::string StaleOnScreen(ServerContents& server, MainWindow& window, const std::string& picture) {
  std::string stale;
  for (int round = 0; round < 20; ++round) {
    stale = StaleOnce(server, window, picture);
    if (stale.empty()) return stale;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return stale;
}

// While a run works, its many repaints of the status bar, the panes and the
// progress compose the window at most once a frame of the screen; at a stop
// (an M00) and at the run's end the screen shows the last texts and values.
TEST(Window, TheScreenShowsTheRunsLastValuesAtAStopAndAtItsEnd) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  std::string program;
  {
    std::ifstream in(p.Folder / "example.nc");
    program.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The stop in the middle of the program, after the pocket's feed down.
  const std::string feed = "G01 Z-5.5 F300\n";
  const size_t at = program.find(feed);
  ASSERT_NE(at, std::string::npos);
  program.insert(at + feed.size(), "M00\n");
  std::ofstream(p.Folder / "stop.nc") << program;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  std::string atStop = "not reached", atEnd = "not reached", stopPart;
  std::optional<ServerContents> server;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        server.emplace(window);
        s.Defs.Paths.NcProgram = p.Folder / "stop.nc";
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kSelectNcAndFitStock)->trigger();
        return true;
      },
      [&] {
        testing::AnswerModals();
        return s.Records.Work().WorkPresent != 0 &&
               window.ActionOf(CommandId::kRealCutting)->isEnabled();
      },
      [&] {
        window.ActionOf(CommandId::kRealCutting)->trigger();
        return true;
      },
      [&] {
        testing::AnswerModals();
        return p.App->Runs.BlinkTimerRunning() || !RunActive(*p.App);
      },
      // Held at the stop: what was held back has been composed.
      [&] { return !window.ComposeHeld(); },
      [&] {
        stopPart = window.StatusPart(3)->text().toStdString();
        atStop = StaleOnScreen(*server, window, "stop-stale");
        p.SavePicture("run-held-at-m00");
        p.App->Runs.StopPane();
        return true;
      },
      [&] {
        testing::AnswerModals();
        return !RunActive(*p.App);
      },
      [&] { return !window.ComposeHeld(); },
      [&] {
        // Part 0's backup text goes at the next mirror after the run.
        window.Mirror();
        atEnd = StaleOnScreen(*server, window, "end-stale");
        p.SavePicture("run-after-m00");
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(atStop, "") << "at the stop (" << stopPart << ")";
  EXPECT_EQ(atEnd, "") << "after the run";
  EXPECT_FALSE(window.StatusPart(0)->text().contains("UNDO"));
}

}  // namespace
}  // namespace vestan
