// The program with its window, in the test process: the shipped data copied
// into a scratch folder (the current one), the window platform, the
// application started on it; steps run inside the window's loop, and what
// the window shows can be saved as a picture under the build folder's
// "screenshots". Tests that need a display skip without one (run them under
// xvfb-run).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/start_up.h"
#include "automation/plugin_modules.h"
#include "shell/core/command_ids.h"
#include "dialogs/qt/dialog_platform.h"
#include "shell/qt/main_window.h"
#include "shell/qt/qt_platform.h"
#include "support/current_folder.h"
#include "support/scratch_folder.h"
#include "support/screenshot_path.h"

namespace vestan::testing {

inline bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

#define VESTAN_NEED_DISPLAY()                                                   \
  do {                                                                          \
    if (!::vestan::testing::HasDisplay()) GTEST_SKIP() << "needs a display (xvfb-run)"; \
  } while (false)

// The cursor moved over a widget as the window system reports it to this
// window only: QTest's widget overload warps the X server's one pointer,
// which another window of the same server (a test running beside this one)
// may lie under.
inline void MoveCursorOver(QWidget* widget, QPoint at) {
  QWidget* top = widget->window();
  QTest::mouseMove(top->windowHandle(), widget->mapTo(top, at));
}

struct WindowProgram {
  ScratchFolder Folder;
  bool Copied = [this] {
    for (const auto& entry : std::filesystem::directory_iterator(VESTAN_DATA_DIR))
      std::filesystem::copy(entry.path(), Folder / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
    return true;
  }();
  CurrentFolder Here{Folder.Path()};
  inline static int Argc = 1;
  inline static char Name[] = "vestan9";
  inline static char* Argv[] = {Name, nullptr};
  QtDialogPlatform Platform{&Argc, Argv};
  std::unique_ptr<Application> App;

  explicit WindowProgram(const std::string& commandLine = "") {
    App = std::make_unique<Application>(
        LaunchArguments{"-I " + (Folder / "vestan.ini") + " " + commandLine, false}, Platform);
    StartUp(*App, StartUpSteps());
  }
  MainWindow& Window() { return *Platform.Window(); }
  // The program started again without "vestan9.mes": in Japanese.
  void RestartInJapanese() {
    std::filesystem::remove(Folder / "vestan9.mes");
    App.reset();
    App = std::make_unique<Application>(LaunchArguments{"-I " + (Folder / "vestan.ini"), false},
                                        Platform);
    StartUp(*App, StartUpSteps());
  }

  // Runs the program: each step in turn inside the window's loop (a step
  // returns false to be asked again after a short while), then the program's
  // end as the window's close asks for it. Returns the exit code. A step
  // that does not end by timeoutMs fails the test, even one waiting inside
  // a dialog that nothing answers: every dialog up is then closed until
  // the program ends.
  int Run(std::vector<std::function<bool()>> steps, int timeoutMs = 60000) {
    size_t next = 0;
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(false);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      if (!late) {
        late = true;
        ADD_FAILURE() << "step " << next << " never done";
        deadline.setInterval(20);
      }
      if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
      else
        Window().close();
    });
    deadline.start(timeoutMs);
    std::function<void()> tick;
    tick = [&] {
      if (late) return;
      while (next < steps.size() && steps[next]()) {
        ++next;
        if (late) return;
      }
      if (next == steps.size()) {
        Window().close();
        return;
      }
      QTimer::singleShot(20, &Window(), tick);
    };
    QTimer::singleShot(0, &Window(), tick);
    return RunHost(*App);
  }

  // The window as it shows now, the view's OpenGL drawing put in from the
  // view's own frame buffer.
  QImage Picture() {
    MainWindow& window = Window();
    QImage image = window.grab().toImage();
    ViewWidget& view = window.View();
    QPainter painter(&image);
    const QImage frame = view.grabFramebuffer();
    painter.drawImage(QRect(view.mapTo(&window, QPoint(0, 0)), view.size()), frame);
    return image;
  }
  // The example program chosen as its menu item chooses it, the stock fitted
  // to it.
  void SelectExampleAndFitStock() {
    App->S->Defs.Paths.NcProgram = Folder / "example.nc";
    App->Shell.PathPreset = 1;
    Window().ActionOf(CommandId::kSelectNcAndFitStock)->trigger();
  }
  void SavePicture(const std::string& name) {
    const QImage image = Picture();
    EXPECT_TRUE(image.save(QString::fromStdString(ScreenshotPath(name))));
  }
};

// A test module (tests/modules, built as `built`) placed beside the
// program under the loader's name and loaded into its links as at start-up,
// into modules, which must outlive the program.
inline void LoadModuleBeside(WindowProgram& p, PluginTable& modules, const std::string& built,
                             const std::string& name) {
  std::filesystem::copy_file(std::string(VESTAN_TEST_MODULES) + "/" + built + ".so",
                             p.Folder / PluginFileName(name));
  Session& s = *p.App->S;
  LoadPluginModules(modules, p.Folder.Path() + "/", s.Modules, p.App->Host);
  MenuModel menu = MainMenu();
  AddPluginMenuItems(modules, s.Modules, menu, 1, p.App->Host);
}

// Closes the message boxes and dialogs a step opened.
inline void AnswerModals() {
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
}

// The steps that select the shipped example with its stock fitted, its
// messages answered, once the window shows.
inline std::vector<std::function<bool()>> SelectExample(WindowProgram& p) {
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  return {
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        s.Defs.Paths.NcProgram = p.Folder / "example.nc";
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kSelectNcAndFitStock)->trigger();
        return true;
      },
      [&] {
        AnswerModals();
        return s.Records.Work().WorkPresent != 0 &&
               window.ActionOf(CommandId::kRealCutting)->isEnabled();
      },
  };
}

// Runs act once on the first modal widget of type T that is up (looked for
// every 20 ms): a dialog a command is about to open.
template <typename T>
void OnceModal(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* widget = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (widget == nullptr || !widget->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(widget);
  });
  timer->start();
}

// A mouse event sent to widget at a point of its own.
inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, buttons,
                    modifiers);
  QApplication::sendEvent(&widget, &event);
}

// A key pressed and let go.
inline void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(&widget, &release);
}

// Lit pixels (not the background) of the view's own drawing.
inline int LitViewPixels(ViewWidget& view) {
  const QImage image = view.grabFramebuffer();
  int lit = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
  return lit;
}

}  // namespace vestan::testing
