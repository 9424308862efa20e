// The window at 1024 x 768: the title names the workpiece file until a
// stock replaces it.
// The geometry is checked, and each place pictured.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "shell/qt/file_dialogs.h"
#include "dialog_steps.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::AnswerModals;
using testing::ScreenshotPath;
using testing::WhenUp;
using testing::WindowProgram;

// The dialog a step opened answered with OK, a message box accepted.
void AnswerWithOk() {
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* d = dynamic_cast<ModelDialogWidget*>(modal))
    QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
  else if (auto* box = qobject_cast<QMessageBox*>(modal))
    box->accept();
}

// The step that sends a file command with its file name in place (as a
// drop does, no file dialog).
std::function<bool()> FileCommand(WindowProgram& p, CommandId command, std::string& slot,
                                  const std::string& path) {
  return [&p, command, &slot, path] {
    slot = path;
    p.App->Shell.PathPreset = 1;
    p.Window().ActionOf(command)->trigger();
    return true;
  };
}

// The steps that save the workpiece as a DME file at path.
void SaveWorkAs(WindowProgram& p, std::vector<std::function<bool()>>& steps,
                const std::string& path) {
  steps.push_back(FileCommand(p, CommandId::kSaveWork, p.App->S->Defs.Paths.WorkSave, path));
  steps.push_back([path] {
    AnswerWithOk();
    return std::filesystem::exists(path);
  });
}

// The window's picture with its title written above it (the server has no
// window manager to draw one).
void SaveWithTitle(WindowProgram& p, const std::string& name) {
  const QImage window = p.Picture();
  QImage image(window.width(), window.height() + 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.drawImage(0, 24, window);
  painter.drawText(QRect(4, 0, window.width() - 8, 24), Qt::AlignVCenter | Qt::AlignLeft,
                   p.Window().windowTitle());
  painter.end();
  EXPECT_TRUE(image.save(QString::fromStdString(ScreenshotPath(name))));
}

// A workpiece loaded from a file is named in the title; Work > Define by
// Two Points replaces it with a box, and the title names the file no more.
TEST(Layout1024, TheTitleForgetsTheWorkFileOnceTwoPointsDefineTheWorkpiece) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string dme = p.Folder / "part.dme";
  std::string loadedTitle, definedTitle;
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  SaveWorkAs(p, steps, dme);
  steps.push_back(FileCommand(p, CommandId::kLoadWork, s.Defs.Paths.WorkLoad, dme));
  steps.push_back([&] {
    AnswerWithOk();
    return window.windowTitle().contains("/part.dme");
  });
  steps.push_back([&] {
    loadedTitle = window.windowTitle().toStdString();
    SaveWithTitle(p, "layout-title-loaded");
    WhenUp([](ModelDialogWidget* d) { QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton); });
    window.ActionOf(CommandId::kTwoPointStock)->trigger();
    return true;
  });
  steps.push_back([&] {
    AnswerWithOk();
    return !window.windowTitle().contains("part.dme") && !window.View().BuildingLists();
  });
  steps.push_back([&] {
    definedTitle = window.windowTitle().toStdString();
    SaveWithTitle(p, "layout-title-two-points");
    return true;
  });
  EXPECT_EQ(p.Run(steps), 0);
  EXPECT_NE(loadedTitle.find("example.nc/part.dme("), std::string::npos) << loadedTitle;
  EXPECT_EQ(definedTitle.find("part.dme"), std::string::npos) << definedTitle;
  EXPECT_NE(definedTitle.find("example.nc("), std::string::npos) << definedTitle;
  EXPECT_EQ(s.Records.Work().WorkPresent, 1);
}

}  // namespace
}  // namespace vestan
