// The window on the desktop: its file dialogs driven as a person drives
// them, files and macros dropped on it, its placement kept from one start
// to the next, the macro's window keywords, the view's popup menu and
// wheel, the deferred redraw after resizing, the sounds and the message
// boxes.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <cmath>

#include "foundation/path_text.h"
#include "model/cut_statistics.h"
#include "platform/profile_file.h"
#include "platform/sound_bank.h"
#include "shell/core/command_dispatcher.h"
#include "shell/qt/file_dialogs.h"
#include "shell/qt/info_panes.h"
#include "shell/qt/view_popup.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::ScreenshotPath;
using testing::WindowProgram;

// Acts on the modal widget of type T once it is up; lives as long as the
// step that opens it.
template <typename T>
class WhenModal {
 public:
  explicit WhenModal(std::function<void(T*)> act) : act_(std::move(act)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
        timer_.stop();
        act_(widget);
      }
    });
    timer_.start();
  }

 private:
  std::function<void(T*)> act_;
  QTimer timer_;
};

bool ListShows(QListView* list, const QString& name) {
  if (list == nullptr || list->model() == nullptr) return false;
  const QAbstractItemModel* model = list->model();
  for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
    if (model->index(row, 0, list->rootIndex()).data().toString() == name) return true;
  return false;
}

void Drop(QWidget& window, const std::vector<std::string>& files) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file));
  mime.setUrls(urls);
  QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  // Straight to the window: the application delivers a drop only inside a
  // drag of its own.
  static_cast<QObject&>(window).event(&drop);
}

// How often text stands in the program's log.
int LogCount(WindowProgram& p, const std::string& text) {
  const std::string log =
      testing::ScratchFolder::Read(PathFrom(p.Folder.Path(), p.Platform.GetHost().LogPath()));
  int count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

std::string WithoutSlash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

// The NC program chosen in its dialog as a person chooses it: the list
// shows the program under the user's pattern whatever the case of its
// name, the path is typed and taken; the dialog's folder is kept. A
// cancelled save dialog changes nothing.
TEST(Desktop, TheFileDialogOpensTheExample) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string example = p.Folder / "example.nc";
  std::string title, firstFilter, boxText;
  bool listed = false, focused = false;
  int64_t saved = -1;
  const int code = p.Run({
      [&] { return window.isVisible(); },
      [&] {
        WhenModal<QFileDialog> dialog([&](QFileDialog* d) {
          title = d->windowTitle().toStdString();
          firstFilter = d->findChild<QComboBox*>("fileTypeCombo")->itemText(0).toStdString();
          listed = QTest::qWaitFor(
              [&] { return ListShows(d->findChild<QListView*>("listView"), "example.nc"); }, 5000);
          d->grab().save(QString::fromStdString(ScreenshotPath("file-dialog-nc")));
          // The program's name typed over the pattern in the name field, as
          // a person types it there (the field has the focus: what the
          // dialog chose as the user typed is then let go).
          auto* name = d->findChild<QLineEdit*>("fileNameEdit");
          QApplication::setActiveWindow(d);
          name->setFocus();
          focused = QTest::qWaitFor([&] { return name->hasFocus(); }, 2000);
          name->selectAll();
          QTest::keyClicks(name, "example.nc");
          // The completion list that typing opens would take the return key.
          if (name->completer() != nullptr) name->completer()->popup()->hide();
          auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
          for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
              QTest::mouseClick(button, Qt::LeftButton);
          // Never left open: the test fails on what it finds instead.
          if (d->isVisible()) d->reject();
        });
        window.ActionOf(CommandId::kSelectNcProgram)->trigger();
        return true;
      },
      [&] {
        WhenModal<QFileDialog> dialog([&](QFileDialog* d) {
          auto* box = d->findChild<QCheckBox*>(kCoordinateBoxObjectName);
          boxText = box != nullptr ? box->text().toStdString() : "";
          QTest::qWait(200);
          d->grab().save(QString::fromStdString(ScreenshotPath("file-dialog-save-image")));
          d->reject();
        });
        saved = p.App->Dispatcher->Execute(CommandId::kSaveImage, 0);
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(title, "NC DATA FILE");
  EXPECT_EQ(firstFilter, "user specified files(*.NC)");
  EXPECT_TRUE(listed) << "example.nc is listed under *.NC";
  EXPECT_TRUE(focused);
  EXPECT_EQ(s.Defs.Paths.NcProgram, example);
  EXPECT_EQ(p.App->Shell.NcSelected, 1);
  EXPECT_EQ(s.Defs.Paths.NcFolder, WithoutSlash(p.Folder.Path()));
  EXPECT_EQ(boxText, "Workpiece Coordinate");
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(p.App->Dispatcher->ImageFile, "");
}

// A dropped NC program is selected; a dropped macro runs on the macro
// thread: it selects another program and verifies it, and says so in the
// log.
TEST(Desktop, ADroppedProgramAndADroppedMacro) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string example = p.Folder / "example.nc";
  const std::string second = p.Folder.Write("second.nc", testing::ScratchFolder::Read(example));
  const std::string macro =
      p.Folder.Write("check.mac", "SELECT_NCDATA " + second + "\nVERIFY SILENT\n");
  std::string selectedByDrop;
  const int code = p.Run({
      [&] { return window.isVisible(); },
      [&] {
        Drop(window, {example});
        selectedByDrop = s.Defs.Paths.NcProgram;
        Drop(window, {macro});
        return true;
      },
      [&] { return !p.App->MacroThread.Running() && LogCount(p, "Macro check.mac") > 0; },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(selectedByDrop, example);
  EXPECT_EQ(s.Defs.Paths.NcProgram, second);
  EXPECT_EQ(p.App->Shell.NcSelected, 1);
  EXPECT_EQ(LogCount(p, "check.mac(1): SELECT_NCDATA " + second), 1);
  EXPECT_EQ(LogCount(p, "check.mac(2): VERIFY SILENT"), 1);
  EXPECT_EQ(LogCount(p, "Macro check.mac complete."), 1);
}

// A dropped macro whose SELECT_NCDATA names a file found nowhere leaves the
// program selected before whole (its path, the title, the NC pane, the
// program the macro's run then cuts) and says so in a box at the window
// that does not hold the macro.
TEST(Desktop, ADroppedMacrosMissingProgramKeepsTheSelectionAndSaysSo) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string example = p.Folder / "example.nc";
  const std::string macro = p.Folder.Write("missing.mac", "SELECT_NCDATA nowhere.nc\nCUT(RESULT)\n");
  QMessageBox* note = nullptr;
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  steps.push_back([&] {
    Drop(window, {macro});
    return true;
  });
  steps.push_back([&] {
    if (p.App->MacroThread.Running() || LogCount(p, "Macro missing.mac") == 0) return false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (box != nullptr && box->objectName() == kNoteBoxName && box->isVisible()) note = box;
    }
    return note != nullptr;
  });
  steps.push_back([&] {
    EXPECT_EQ(note->text().toStdString(), "The NC data does not exist.");
    EXPECT_TRUE(note->informativeText().endsWith("nowhere.nc"))
        << note->informativeText().toStdString();
    EXPECT_FALSE(note->isModal());
    EXPECT_TRUE(note->grab().save(QString::fromStdString(ScreenshotPath("macro-missing-nc-note"))));
    EXPECT_EQ(s.Defs.Paths.NcProgram, example);
    EXPECT_NE(window.windowTitle().toStdString().find("example.nc"), std::string::npos);
    EXPECT_EQ(window.Panes()->Widget({PaneKind::kNcText, 0})->Shown().Text, example);
    p.SavePicture("macro-missing-nc");
    note->close();
    return true;
  });
  const int code = p.Run(steps);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(p.App->Shell.NcSelected, 1);
  EXPECT_EQ(LogCount(p, "nowhere.nc - The NC data does not exist."), 1);
  EXPECT_EQ(LogCount(p, "missing.mac:1: the NC program was not selected"), 1);
  // The macro went on and cut the program kept.
  EXPECT_EQ(LogCount(p, "missing.mac(2): CUT(RESULT)"), 1);
  EXPECT_EQ(LogCount(p, "Cannot open the NC program"), 0);
  EXPECT_LT(ComputeCutAmountStats(s.Records.Work().Workpiece()), 0.0);
}

// A load module beside the program: a file of its format dropped on the
// window is the workpiece, read through the module and laid on the grid
// (not taken for an NC program); a file the module refuses leaves the
// workpiece as it was.
TEST(Desktop, ADroppedFileOfALoadModulesFormatIsTheWorkpiece) {
  VESTAN_NEED_DISPLAY();
  // The modules outlive the program that calls them.
  PluginTable modules;
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  testing::LoadModuleBeside(p, modules, "load_plain", "vsload");
  const std::string box = p.Folder.Write("block.TLW", "-40 -30 80 40 30 110\n");
  const std::string empty = p.Folder.Write("empty.tlw", "no box here\n");
  Vec3 low{}, high{};
  std::string refusal;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        Drop(window, {box});
        return true;
      },
      [&] { return s.Records.Work().WorkPresent != 0; },
      [&] {
        low = s.Records.Work().Workpiece().MinCorner();
        high = s.Records.Work().Workpiece().MaxCorner();
        window.View().update();
        return true;
      },
      [&] {
        p.SavePicture("drop-load-module-work");
        testing::OnceModal<QMessageBox>([&](QMessageBox* box) {
          refusal = box->windowTitle().toStdString();
          box->accept();
        });
        Drop(window, {empty});
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  const Vec3 wantLow{-40, -30, 80}, wantHigh{40, 30, 110};
  for (size_t a = 0; a < 3; ++a) {
    EXPECT_NEAR(low[a], wantLow[a], 1e-3) << a;
    EXPECT_NEAR(high[a], wantHigh[a], 1e-3) << a;
  }
  // The refused file left the workpiece as it was.
  EXPECT_GT(s.Records.Work().WorkPresent, 0);
  EXPECT_EQ(s.Records.Work().Workpiece().MinCorner(), low);
  EXPECT_EQ(s.Records.Work().Workpiece().MaxCorner(), high);
  EXPECT_EQ(p.App->Shell.NcSelected, 0);
  EXPECT_EQ(LogCount(p, "vsload.so refused the file"), 1);
  EXPECT_EQ(refusal, "Data error");
}

// Where the window stood is written at its end and taken at the next
// start; the command line's rectangle wins over the settings, and -N and
// -F shape the window.
TEST(Desktop, ThePlacementIsKeptFromOneStartToTheNext) {
  VESTAN_NEED_DISPLAY();
  std::string saved;
  int defaultFont = 0;
  {
    WindowProgram p;
    p.Run({
        [&] { return p.Window().isVisible(); },
        [&] {
          p.Window().setGeometry(50, 60, 1000, 700);
          return p.Window().geometry() == QRect(50, 60, 1000, 700);
        },
    });
    ProfileFile ini;
    ASSERT_EQ(LoadProfileFile(p.Folder / "vestan.ini", ini), kProfileLoaded);
    EXPECT_EQ(ini.GetInt("Save", "X", 0), 50);
    EXPECT_EQ(ini.GetInt("Save", "Y", 0), 60);
    EXPECT_EQ(ini.GetInt("Save", "WIDE", 0), 1000);
    EXPECT_EQ(ini.GetInt("Save", "HEIGHT", 0), 700);
    EXPECT_EQ(ini.GetInt("Save", "SHOW", 0), 1);
    saved = testing::ScratchFolder::Read(p.Folder / "vestan.ini");
    defaultFont = p.Window().StatusFont().pixelSize();
  }
  // A program started over the settings written, with options.
  const auto startOver = [&](WindowProgram& p, const std::string& options) {
    p.App.reset();
    p.Folder.Write("vestan.ini", saved);
    p.App = std::make_unique<Application>(
        LaunchArguments{"-I " + (p.Folder / "vestan.ini") + " " + options, false}, p.Platform);
    StartUp(*p.App, StartUpSteps());
  };
  QRect again;
  {
    WindowProgram p;
    startOver(p, "");
    p.Run({[&] {
      again = p.Window().geometry();
      return p.Window().isVisible();
    }});
  }
  EXPECT_EQ(again, QRect(50, 60, 1000, 700));

  bool menuShown = true;
  int font = 0;
  {
    WindowProgram p;
    startOver(p, "-(20,30,1100,760) -N -F 24");
    p.Run({[&] {
      again = p.Window().geometry();
      menuShown = p.Window().menuBar()->isVisible();
      font = p.Window().StatusFont().pixelSize();
      return p.Window().isVisible();
    }});
  }
  EXPECT_EQ(again, QRect(20, 30, 1100, 760));
  EXPECT_FALSE(menuShown);
  EXPECT_GT(font, defaultFont);
}

// MINIMIZE_WINDOW, MAXIMIZE_WINDOW and RESTORE_WINDOW of a macro act on
// the window.
TEST(Desktop, TheMacrosWindowKeywords) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  const std::string macro = p.Folder.Write(
      "window.mac", "MINIMIZE_WINDOW\nSLEEP 400\nMAXIMIZE_WINDOW\nSLEEP 400\nRESTORE_WINDOW\n");
  bool minimised = false, maximised = false;
  p.Run({
      [&] { return window.isVisible(); },
      [&] {
        Drop(window, {macro});
        return true;
      },
      [&] {
        minimised = minimised || window.isMinimized();
        maximised = maximised || window.isMaximized();
        return !p.App->MacroThread.Running() && LogCount(p, "Macro window.mac complete.") == 1;
      },
  });
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(maximised);
  EXPECT_FALSE(window.isMinimized());
  EXPECT_FALSE(window.isMaximized());
  EXPECT_EQ(LogCount(p, "has no effect without a window"), 0);
}

// A macro run with the window shown saves the view as an image: the
// offscreen drawing cannot take the thread while the window's compose holds
// its context current on it (the save failed and broke the macro off), and
// the window paints on afterwards.
TEST(Desktop, AMacroSavesTheViewAsAnImageWithTheWindowShown) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  const std::string macro =
      p.Folder.Write("image.mac", "CUT(RESULT)\nSAVE_IMAGE cut\nSAVE_IMAGE again\n");
  int64_t paintsAfter = -1;
  int lit = 0;
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  steps.insert(steps.end(), {
      [&] {
        Drop(window, {macro});
        return true;
      },
      [&] {
        testing::AnswerModals();
        return !p.App->MacroThread.Running() && LogCount(p, "Macro image.mac") > 0;
      },
      [&] {
        paintsAfter = view.Paints();
        view.update();
        return true;
      },
      [&] {
        if (view.Paints() <= paintsAfter) return false;
        lit = testing::LitViewPixels(view);
        p.SavePicture("after-macro-image");
        return true;
      },
  });
  p.Run(steps);
  EXPECT_EQ(LogCount(p, "Macro image.mac complete."), 1);
  EXPECT_EQ(LogCount(p, "could not be saved"), 0);
  for (const char* name : {"cut.PNG", "again.PNG"}) {
    const QImage image(QString::fromStdString(p.Folder / name));
    ASSERT_FALSE(image.isNull()) << name;
    // The image is the window's view, drawn: not one colour.
    EXPECT_EQ(image.size(), view.size() * view.devicePixelRatio()) << name;
    int differing = 0;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4)
        if (image.pixel(x, y) != image.pixel(0, 0)) ++differing;
    EXPECT_GT(differing, 100) << name;
  }
  EXPECT_GT(lit, 0);
  std::filesystem::copy_file(p.Folder / "cut.PNG", ScreenshotPath("macro-saved-image"),
                             std::filesystem::copy_options::overwrite_existing);
}

// A batch job's window stays minimised through the job and draws nothing:
// no list is built for a picture no one sees.
TEST(Desktop, ABatchJobsMinimisedWindowDrawsNothing) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p("-P(0.2,0.2) -D(-50,-50,80,50,50,110) example.nc -X6 -O cut.stl,b");
  MainWindow& window = p.Window();
  int64_t paints = -1;
  bool minimised = false;
  // The job ends the program.
  const int code = p.Run({[&] {
    paints = window.View().Paints();
    minimised = minimised || window.isMinimized();
    return false;
  }});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(std::filesystem::exists(p.Folder / "cut.stl"));
  EXPECT_EQ(paints, 0);
}

// Minimised, the window paints nothing; restored, it paints at once.
TEST(Desktop, AMinimisedWindowPaintsOnceRestored) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  int64_t paintsWhenMinimised = -1;
  int32_t asked = 0;
  p.Run({
      [&] { return window.isVisible() && view.Paints() > 0; },
      [&] {
        window.showMinimized();
        return window.isMinimized();
      },
      [&] {
        if (paintsWhenMinimised < 0) paintsWhenMinimised = view.Paints();
        view.update();
        return ++asked == 20;
      },
      [&] {
        EXPECT_EQ(view.Paints(), paintsWhenMinimised);
        window.showNormal();
        return true;
      },
      [&] { return !window.isMinimized() && view.Paints() > paintsWhenMinimised; },
  });
  EXPECT_GT(view.Paints(), paintsWhenMinimised);
}

// The view's popup menu offers the rotation, the measuring and the block
// search, each setting its mouse mode; the wheel zooms by its steps.
TEST(Desktop, TheViewsPopupMenuAndWheel) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  std::vector<std::string> items;
  double zoomed = 0.0;
  p.Run({
      [&] { return window.isVisible() && view.Paints() > 0; },
      [&] {
        window.ShowViewPopup(view.mapToGlobal(view.rect().center()));
        return window.ViewPopup()->isVisible();
      },
      [&] {
        QMenu* popup = window.ViewPopup();
        for (QAction* action : popup->actions())
          items.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
        popup->grab().save(QString::fromStdString(ScreenshotPath("view-popup")));
        popup->findChild<QAction*>(PopupItemName(CommandId::kMouseMeasure))->trigger();
        popup->close();
        return true;
      },
      [&] {
        const double before = view.View().Camera.Zoom;
        for (int delta : {240, -60}) {
          QWheelEvent wheel(QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), QPoint(),
                            QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                            false);
          // To the window, as a wheel turned over the view reaches it (a
          // sent wheel event is not passed on to the view's parent).
          QApplication::sendEvent(&window, &wheel);
        }
        zoomed = view.View().Camera.Zoom / before;
        return true;
      },
  });
  EXPECT_EQ(items, (std::vector<std::string>{"popup257", "-", "popup250", "-", "popup254"}));
  EXPECT_EQ(p.App->Dispatcher->Toggles.MouseMode, 1);
  // Two steps in, one out.
  EXPECT_NEAR(zoomed, 1.1, 1e-12);
}

// A resize redraws the view in full only 350 ms after the last change; the
// busy cursor it shows, as long work shows it, goes when the work is done.
TEST(Desktop, TheFullRedrawFollowsTheLastResize) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  std::chrono::steady_clock::time_point resized;
  int64_t waitedMs = 0;
  bool pending = false, pendingWhenShown = true;
  Qt::CursorShape busyShape = Qt::ArrowCursor;
  p.Run({
      [&] { return window.isVisible(); },
      [&] {
        pendingWhenShown = window.DeferredRedrawPending();
        window.resize(window.width() - 40, window.height() - 30);
        resized = std::chrono::steady_clock::now();
        pending = window.DeferredRedrawPending();
        return true;
      },
      [&] {
        if (window.DeferredRedrawPending()) return false;
        waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - resized)
                       .count();
        return true;
      },
      // The busy cursor the redraw showed goes once the main thread is free.
      [&] { return QApplication::overrideCursor() == nullptr; },
      [&] {
        window.Busy().Show();
        busyShape = QApplication::overrideCursor()->shape();
        return true;
      },
      [&] { return QApplication::overrideCursor() == nullptr; },
  });
  EXPECT_FALSE(pendingWhenShown) << "the first paint draws the shown window in full";
  EXPECT_TRUE(pending);
  EXPECT_GT(waitedMs, 350);
  EXPECT_EQ(busyShape, Qt::WaitCursor);
}

// Sound switched on loads the bank from the "wav" folder; a sound whose
// file is missing stays silent and is reported once, as is a desktop
// without audio.
TEST(Desktop, TheSoundsLoadWhenSwitchedOnAndAMissingOneIsReportedOnce) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  // A short silent WAV: 8-bit mono PCM at 8000 Hz.
  std::string wav = "RIFF";
  const auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + 800);
  wav += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
  wav += "data";
  u32(800);
  wav.append(800, '\x80');
  p.Folder.Write("wav/toolchg.wav", wav);
  const SoundBank& bank = p.App->Sounds;
  int32_t loadedBefore = -1, loadedAfter = -1;
  bool found = false, missing = false;
  QtHost& host = static_cast<QtHost&>(p.Platform.GetHost());
  p.Run({
      [&] { return p.Window().isVisible(); },
      [&] {
        loadedBefore = bank.Loaded;
        p.App->Dispatcher->Execute(CommandId::kSounds, 0);
        loadedAfter = bank.Loaded;
        found = FindSound(bank, "toolchg.wav") != nullptr;
        missing = FindSound(bank, "pi.wav") == nullptr;
        for (int i = 0; i < 2; ++i) {
          host.PlaySound("pi.wav");
          host.PlaySound("toolchg.wav");
        }
        return true;
      },
  });
  EXPECT_EQ(loadedBefore, 0) << "the shipped settings have the sound off";
  EXPECT_EQ(loadedAfter, 1);
  EXPECT_TRUE(found);
  EXPECT_TRUE(missing);
  EXPECT_EQ(LogCount(p, "The sound pi.wav was not found: it stays silent."), 1);
  const int noAudio = LogCount(p, "No audio output: the sounds stay silent.");
  EXPECT_LE(noAudio, 1);
  EXPECT_EQ(host.Sounds().Started(), noAudio == 1 ? 0 : 2);
  // Freed at the end.
  EXPECT_EQ(bank.Loaded, 0);
}

// Sound on in the settings: the information panes' first paint plays the
// start sound, "toolchg.wav" (not there: the log says it stays silent).
TEST(Desktop, TheFirstPaintOfThePanesPlaysTheStartSound) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  const std::string ini = p.Folder / "vestan.ini";
  std::string settings = testing::ScratchFolder::Read(ini);
  const size_t at = settings.find("SOUND=OFF");
  ASSERT_NE(at, std::string::npos);
  settings.replace(at, 9, "SOUND=ON");
  p.Folder.Write("vestan.ini", settings);
  p.App.reset();
  p.App = std::make_unique<Application>(LaunchArguments{"-I " + ini, false}, p.Platform);
  StartUp(*p.App, StartUpSteps());
  const std::string silent = "The sound toolchg.wav was not found: it stays silent.";
  bool panesShown = false;
  p.Run({
      [&] { return p.Window().isVisible() && LogCount(p, silent) == 1; },
      [&] {
        panesShown = p.Window().Panes()->Side()->isVisible();
        return true;
      },
  });
  EXPECT_TRUE(panesShown);
  EXPECT_EQ(LogCount(p, silent), 1);
}

// A box says what its caption says when the caption carries the message,
// and answers in the program's language.
TEST(Desktop, AMessageBoxInJapanese) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  p.App->S->App.EnglishMode = 0;
  std::string text, detail, yes;
  MessageAnswer answer = MessageAnswer::kYes;
  p.Run({
      [&] { return p.Window().isVisible(); },
      [&] {
        WhenModal<QMessageBox> box([&](QMessageBox* b) {
          text = b->text().toStdString();
          detail = b->informativeText().toStdString();
          yes = b->button(QMessageBox::Yes)->text().toStdString();
          b->button(QMessageBox::No)->click();
        });
        HostMessage message;
        message.Caption = "プログラム側ディレクトリのものでもよいですか？";
        message.Text = "/nc/side.nc";
        message.Buttons = MessageButtons::kYesNo;
        answer = p.Platform.GetHost().ShowMessage(message);
        return true;
      },
  });
  EXPECT_EQ(text, "プログラム側ディレクトリのものでもよいですか？");
  EXPECT_EQ(detail, "/nc/side.nc");
  EXPECT_EQ(yes, "はい(&Y)");
  EXPECT_EQ(answer, MessageAnswer::kNo);
}

}  // namespace
}  // namespace vestan
