// Menu commands driven in the window as a person drives them: the workpiece
// saved as binary or text STL by the type chosen in the save dialog, a vice
// file chosen in its dialog drawn and checked in a run, the menu states a
// load, a basic model and a run leave with the status bar's "Ready", and
// help opened with the desktop's opener (or a box saying it could not be).
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "platform/file_open.h"
#include "shell/core/desktop_rules.h"
#include "shell/qt/qt_platform.h"
#include "support/stl_meshes.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::AnswerModals;
using testing::OnceModal;
using testing::ScreenshotPath;
using testing::SelectExample;
using testing::WindowProgram;

// Chooses the file type shown as name in the dialog's type list, as the
// keys would, then types the file name and presses the accepting button.
void ChooseTypeAndName(QFileDialog* d, const QString& type, const QString& name) {
  QApplication::setActiveWindow(d);
  auto* types = d->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  const int wanted = types->findText(type);
  ASSERT_GE(wanted, 0) << type.toStdString();
  types->setFocus();
  while (types->currentIndex() < wanted) QTest::keyClick(types, Qt::Key_Down);
  while (types->currentIndex() > wanted) QTest::keyClick(types, Qt::Key_Up);
  auto* field = d->findChild<QLineEdit*>("fileNameEdit");
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, name);
  if (field->completer() != nullptr) field->completer()->popup()->hide();
  auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
  for (QAbstractButton* button : buttons->buttons())
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
      QTest::mouseClick(button, Qt::LeftButton);
  // Never left open: the test fails on what it finds instead.
  if (d->isVisible()) d->reject();
}

// Work > Save with each STL type: the type decides the form, whatever the
// name; a name without an ending takes the type's.
TEST(MenuCommands, TheSaveDialogsTypeDecidesTheStlForm) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  struct Case {
    QString Type, Name;
    std::string File;
    bool Binary;
  };
  const Case cases[] = {
      {"STL Format/Binary/Intel(*.STL)", "cut.stl", "cut.stl", true},
      {"STL Format/Text(*.STL)", "text.stl", "text.stl", false},
      {"STL Format/Binary/Intel(*.STL)", "bare", "bare.STL", true},
  };
  std::vector<std::function<bool()>> steps = SelectExample(p);
  // The dialog adds the ending itself, so that its overwrite question sees
  // the name that is written.
  std::vector<QString> suffixes;
  for (const Case& c : cases) {
    steps.push_back([&] {
      OnceModal<QFileDialog>([&](QFileDialog* d) {
        ChooseTypeAndName(d, c.Type, c.Name);
        suffixes.push_back(d->defaultSuffix());
      });
      window.ActionOf(CommandId::kSaveWork)->trigger();
      return true;
    });
  }
  EXPECT_EQ(p.Run(steps), 0);
  EXPECT_EQ(suffixes, std::vector<QString>(std::size(cases), "STL"));
  for (const Case& c : cases) {
    const std::string bytes = testing::ScratchFolder::Read(p.Folder / c.File);
    ASSERT_GT(bytes.size(), 84u) << c.File;
    if (!c.Binary) {
      EXPECT_EQ(bytes.rfind("solid", 0), 0u) << c.File;
      continue;
    }
    uint32_t count = 0;
    for (size_t i = 0; i < 4; ++i)
      count |= uint32_t{static_cast<uint8_t>(bytes[80 + i])} << (8 * i);
    EXPECT_EQ(bytes.size(), 84u + 50u * count) << c.File << " is binary STL";
  }
}

// Work > Load Vice (STL): the dialog of the vice files; the chosen vice is
// drawn, and the collision example, which hits the shipped vice, runs past
// where it stood once the vice stands elsewhere.
TEST(MenuCommands, AViceChosenInItsDialogIsDrawnAndChecked) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  // A tall block behind the table's far end, clear of the example's moves.
  const std::string vice = p.Folder.Write(
      "far vice.stl", testing::AsciiStl(testing::BoxMesh({-40, 120, 0}, {40, 160, 150})));
  std::string title, firstType;
  std::vector<std::string> messages;
  uint64_t paints = 0, frames = 0;
  int32_t facets = 0;
  const auto answerMessages = [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      messages.push_back(box->text().toStdString());
      box->accept();
    }
  };
  const int code = p.Run(
      {
          [&] { return window.isVisible() && window.View().Paints() > 0; },
          [&] {
            OnceModal<QFileDialog>([&](QFileDialog* d) {
              title = d->windowTitle().toStdString();
              firstType = d->findChild<QComboBox*>("fileTypeCombo")->itemText(0).toStdString();
              ChooseTypeAndName(d, "VICE(*.STL)", QString::fromStdString(vice));
            });
            paints = window.View().Paints();
            window.ActionOf(CommandId::kLoadVice)->trigger();
            return true;
          },
          [&] { return s.Defs.Parts.ViceKept != 0 && window.View().Paints() > paints; },
          [&] {
            facets = s.Meshes.Vices[0].FacetCount();
            p.SavePicture("vice-chosen");
            // The collision example chosen and cut from the menus.
            s.Defs.Paths.NcProgram = p.Folder / "collision.nc";
            p.App->Shell.PathPreset = 1;
            window.ActionOf(CommandId::kSelectNcProgram)->trigger();
            return true;
          },
          [&] {
            // The program's messages (its editor's) answered, it is cut.
            answerMessages();
            QAction* cut = window.ActionOf(CommandId::kRealCutting);
            if (!cut->isEnabled()) return false;
            messages.clear();
            frames = s.Frames.Published.Count();
            cut->trigger();
            return true;
          },
          [&] {
            answerMessages();
            return !RunActive(*p.App) && QApplication::activeModalWidget() == nullptr;
          },
      },
      120000);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(title, "VICE");
  EXPECT_EQ(firstType, "VICE(*.STL)");
  EXPECT_EQ(s.Defs.Parts.ViceNames, std::vector<std::string>{vice});
  EXPECT_EQ(facets, 12);
  EXPECT_GT(s.Frames.Published.Count(), frames) << "the program was cut";
  // The shipped vice would have stopped it with "TOOLvsVICE".
  for (const std::string& message : messages)
    EXPECT_EQ(message.find("VICE"), std::string::npos) << message;
}

// Paint Difference stays grey until a basic model is given, and goes grey
// again when a new workpiece is loaded; a load says "Generating Facets",
// then "Ready" once the view has painted; the work state greys during a
// run and comes back after it.
TEST(MenuCommands, MenuStatesFollowTheWorkpieceAndTheRun) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string part = p.Folder.Write(
      "part.stl", testing::AsciiStl(testing::BoxMesh({-40, -30, 80}, {40, 30, 110})));
  const auto enabled = [&](CommandId id) { return window.ActionOf(id)->isEnabled(); };
  bool paintAtStart = true, paintWithBasic = false, paintAfterLoad = true;
  bool stateInRun = true, stateAfterRun = false;
  std::string afterLoad, afterPaint;
  std::vector<std::function<bool()>> steps = SelectExample(p);
  steps.insert(steps.end(), {
      [&] {
        paintAtStart = enabled(CommandId::kDifferencePaint);
        s.Defs.Paths.BasicModel = part;
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kBasicModel)->trigger();
        paintWithBasic = enabled(CommandId::kDifferencePaint);
        s.Defs.Settings.StlSelect = 0;  // no read settings to answer
        s.Defs.Paths.WorkLoad = part;
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kLoadWork)->trigger();
        // Said until the view has painted the new workpiece.
        afterLoad = window.StatusPart(0)->text().toStdString();
        paintAfterLoad = enabled(CommandId::kDifferencePaint);
        return true;
      },
      [&] {
        AnswerModals();
        afterPaint = window.StatusPart(0)->text().toStdString();
        return afterPaint == "Ready";
      },
      [&] {
        p.SavePicture("status-ready-after-load");
        s.Defs.Settings.Pitch.MovePitchLinked = 0;
        s.Defs.Settings.Pitch.MovePitch = 0.01;
        window.ActionOf(CommandId::kRealCutting)->trigger();
        stateInRun = enabled(CommandId::kWorkState);
        return true;
      },
      [&] {
        AnswerModals();
        if (RunActive(*p.App)) return false;
        window.Mirror();
        stateAfterRun = enabled(CommandId::kWorkState);
        return true;
      },
  });
  // The run at a 0.01 move pitch takes about 100 s under the sanitizers on a
  // busy machine.
  EXPECT_EQ(p.Run(steps, 300000), 0);
  EXPECT_FALSE(paintAtStart);
  EXPECT_TRUE(paintWithBasic);
  EXPECT_FALSE(paintAfterLoad);
  EXPECT_EQ(afterLoad, "Generating Facets");
  EXPECT_EQ(afterPaint, "Ready");
  EXPECT_FALSE(stateInRun);
  EXPECT_TRUE(stateAfterRun);
}

// F1 and Help > Help hand the shipped help page to the desktop's opener
// (here a stand-in on PATH that notes its arguments), with no shell; with
// no opener on PATH, or one that fails, the user is told in a box that does
// not hold the program.
TEST(MenuCommands, HelpOpensWithTheDesktopsOpener) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string bin = p.Folder / "bin";
  std::filesystem::create_directories(bin);
  const std::string noted = p.Folder / "opened.txt";
  p.Folder.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + noted + "'\n");
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
  std::vector<std::string> boxes;
  const auto failureBoxes = [&boxes] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (box == nullptr || box->objectName() != kDesktopFailureBoxName || !box->isVisible())
        continue;
      boxes.push_back(box->informativeText().toStdString());
      if (boxes.size() == 1)
        EXPECT_TRUE(box->grab().save(QString::fromStdString(ScreenshotPath("help-not-opened"))));
      box->close();
    }
    return boxes.size();
  };
  const int code = p.Run({
      [&] { return window.isVisible(); },
      [&] {
        ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        QTest::keyClick(&window.View(), Qt::Key_F1);
        window.ActionOf(CommandId::kHelp)->trigger();
        return true;
      },
      [&] { return CanOpenForReading(noted) && testing::ScratchFolder::Read(noted).size() > 40; },
      [&] {
        ::setenv("PATH", "/nowhere", 1);
        window.ActionOf(CommandId::kHelp)->trigger();
        ::setenv("PATH", oldPath.c_str(), 1);
        return true;
      },
      [&] { return failureBoxes() == 1; },
      [&] {
        // An opener that fails says so when it ends.
        p.Folder.Write("bin/xdg-open", "#!/bin/sh\nexit 4\n");
        ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        window.ActionOf(CommandId::kHomePage)->trigger();
        ::setenv("PATH", oldPath.c_str(), 1);
        return true;
      },
      [&] { return failureBoxes() == 2; },
  });
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(code, 0);
  const std::string page = s.Defs.Paths.HelpFile;
  EXPECT_TRUE(std::filesystem::path(page).is_absolute() || CanOpenForReading(page)) << page;
  const std::string absolute = std::filesystem::absolute(page).string();
  EXPECT_EQ(testing::ScratchFolder::Read(noted), "1\n" + absolute + "\n1\n" + absolute + "\n");
  EXPECT_NE(testing::ScratchFolder::Read(absolute).find("<h2>Running vestan9</h2>"),
            std::string::npos);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("xdg-open, is not on this system"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[1], std::string(kProductHomePage) + "\n(xdg-open ended with 4)");
}

}  // namespace
}  // namespace vestan
