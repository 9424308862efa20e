// A large workpiece's lists in the window: built a slice at a time, the
// window serving its events (a key too) between slices with the busy cursor
// up, then the whole workpiece drawn and the cursor back.
#include <QCursor>
#include <QKeyEvent>

#include "app/run_display.h"
#include "display/model_lists.h"
#include "display/view_probes.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::WindowProgram;

// Counts the Escape presses the window gets and whether its view was still
// building its lists then.
class EscapeWatch : public QObject {
 public:
  EscapeWatch(QWidget& window, ViewWidget& view) : view_(view) { window.installEventFilter(this); }
  int Presses = 0;
  int WhileBuilding = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      ++Presses;
      if (view_.BuildingLists()) ++WhileBuilding;
    }
    return false;
  }

 private:
  ViewWidget& view_;
};

TEST(ViewListsWindow, ALargeWorkpieceIsBuiltBetweenTheWindowsEvents) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Session& s = *p.App->S;
  // The example's stock at a fine pitch: tens of millions of cells.
  s.Defs.Settings.Pitch.WorkPitchSetting = 0.15;
  EscapeWatch escape(window, view);
  // Looks at the window every time its loop comes round.
  int servedWhileBuilding = 0, busyCursorWhileBuilding = 0;
  bool keyPosted = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!view.BuildingLists()) return;
    ++servedWhileBuilding;
    if (QApplication::overrideCursor() != nullptr &&
        QApplication::overrideCursor()->shape() == Qt::WaitCursor)
      ++busyCursorWhileBuilding;
    if (!keyPosted) {
      QCoreApplication::postEvent(&window,
                                  new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      keyPosted = true;
    }
  });
  bool stale = true, cursorBack = false;
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  steps.insert(steps.begin() + 1, [&] {
    watch.start();
    return true;
  });
  steps.push_back([&] {
    testing::AnswerModals();
    return servedWhileBuilding > 0 && !view.BuildingLists();
  });
  steps.push_back([&] {
    // The busy cursor goes once the window is idle again.
    if (QApplication::overrideCursor() != nullptr) return false;
    cursorBack = true;
    const DexelModel& model = s.Records.Work().Workpiece();
    stale = WorkpieceListsStale(model, view.View().Work, s.Display.Serial(kWorkpieceStyle));
    p.SavePicture("large-workpiece-built");
    return true;
  });
  EXPECT_EQ(p.Run(steps), 0);
  watch.stop();
  const DexelModel& model = s.Records.Work().Workpiece();
  EXPECT_GT(int64_t{model.CountX - 1} * (model.CountY - 1) * (model.CountZ - 1),
            3 * kWindowListSliceCells);
  EXPECT_GT(servedWhileBuilding, 0) << "the window served its events while the lists were built";
  EXPECT_GT(busyCursorWhileBuilding, 0);
  EXPECT_EQ(escape.Presses, 1);
  EXPECT_EQ(escape.WhileBuilding, 1) << "the key was taken before the lists were done";
  EXPECT_FALSE(stale) << "every block built in the end";
  EXPECT_TRUE(cursorBack);
}

// The window closed while slices are left: the program ends as a close
// ends it, the slices with it.
TEST(ViewListsWindow, ClosedWhileTheListsAreBuiltEndsCleanly) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  p.App->S->Defs.Settings.Pitch.WorkPitchSetting = 0.15;
  bool closed = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (closed || !view.BuildingLists()) return;
    closed = true;
    window.close();
  });
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  steps.insert(steps.begin() + 1, [&] {
    watch.start();
    return true;
  });
  steps.push_back([&] { return closed; });
  EXPECT_EQ(p.Run(steps), 0);
  EXPECT_TRUE(closed);
}

// A run started as the whole workpiece is to be drawn again: the window
// builds the lists from the run's copy of the workpiece a slice at a time,
// the run going on meanwhile, and takes the escape key in between: the run
// is aborted.
TEST(ViewListsWindow, ARunDrawsALargeChangeOverItsRedrawsAndEscapeAbortsIt) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Application& app = *p.App;
  Session& s = *app.S;
  s.Defs.Settings.Pitch.WorkPitchSetting = 0.15;
  EscapeWatch escape(window, view);
  int slicesLeft = 0;
  // Looks at the window every time its loop comes round.
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!RunActive(app) || view.View().Work.Left == 0 || slicesLeft++ > 0) return;
    QCoreApplication::postEvent(&window,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  steps.push_back([&] { return !view.BuildingLists(); });
  uint64_t framesAtStart = 0;
  steps.push_back([&] {
    // New colours: every block is drawn again, by the run's redraws.
    s.Display.RequestRebuild(kWorkpieceStyle);
    framesAtStart = s.Frames.Published.Count();
    window.ActionOf(CommandId::kRealCutting)->trigger();
    watch.start();
    return true;
  });
  steps.push_back([&] {
    // The run has started (it published a frame) and ended.
    testing::AnswerModals();
    return s.Frames.Published.Count() > framesAtStart && !RunActive(app);
  });
  steps.push_back([&] {
    testing::AnswerModals();
    return !view.BuildingLists() && QApplication::overrideCursor() == nullptr;
  });
  steps.push_back([&] {
    p.SavePicture("large-workpiece-after-abort");
    return true;
  });
  EXPECT_EQ(p.Run(steps), 0);
  watch.stop();
  EXPECT_GT(slicesLeft, 0) << "a paint left blocks for the next slice";
  EXPECT_EQ(escape.Presses, 1);
  EXPECT_EQ(app.Shell.Run.Escape, PaneLook::kFlat) << "the run was aborted";
  EXPECT_FALSE(WorkpieceListsStale(s.Records.Work().Workpiece(), view.View().Work,
                                   s.Display.Serial(kWorkpieceStyle)));
}

}  // namespace
}  // namespace vestan
