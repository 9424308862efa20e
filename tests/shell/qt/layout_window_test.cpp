// The window at 1024 x 768, in English and in Japanese: the status bar's
// parts keep their places and part 5 its text whole while a run is held
// with its percentage showing; the tool list's parameter lines stand left
// of its magazine and its buttons hold their texts; the pitch and offset
// dialogs show every text whole and are no wider than the window; the title
// names the workpiece file until a stock replaces it; the workpiece file
// dialog offers its turn only for the files read turned. The geometry is
// checked, and each place pictured.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <string>
#include <vector>

#include "display/tool_figure.h"
#include "display/tool_texts.h"
#include "shell/qt/file_dialogs.h"
#include "shell/qt/qt_canvas.h"
#include "shell/qt/tool_list_widget.h"
#include "dialog_steps.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::AnswerModals;
using testing::ScreenshotPath;
using testing::WhenUp;
using testing::WindowProgram;

constexpr int kScreenWidth = 1024;

// A program in English or, started again without the message file, in
// Japanese.
std::unique_ptr<WindowProgram> ProgramIn(bool english) {
  auto p = std::make_unique<WindowProgram>();
  if (!english) p->RestartInJapanese();
  return p;
}

std::string Language(bool english) { return english ? "english" : "japanese"; }

// A text as a control shows it: a mnemonic's "&" is not drawn.
QString Shown(QString text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '&') text.remove(i, 1);
  return text;
}

// What of top's controls is not shown whole: a text wider than its
// control's room, a control reaching out of top. Empty when all is.
std::vector<std::string> CutTexts(QWidget& top) {
  std::vector<std::string> cut;
  const auto note = [&cut](const QString& text, int needs, int has) {
    cut.push_back(text.toStdString() + " needs " + std::to_string(needs) + ", has " +
                  std::to_string(has));
  };
  for (QWidget* w : top.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&top)) continue;
    const QRect placed(w->mapTo(&top, QPoint(0, 0)), w->size());
    if (!top.rect().contains(placed) && qobject_cast<QLineEdit*>(w->parentWidget()) == nullptr)
      cut.push_back(w->objectName().toStdString() + " reaches out of the window");
    const QFontMetrics metrics = w->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->wordWrap()) {
      const QString text = Shown(label->text());
      const int room = label->contentsRect().width() - 2 * label->margin();
      if (metrics.horizontalAdvance(text) > room) note(text, metrics.horizontalAdvance(text), room);
    } else if (qobject_cast<QCheckBox*>(w) != nullptr ||
               qobject_cast<QRadioButton*>(w) != nullptr) {
      // The box or circle and the text: as wide as the style asks.
      if (w->sizeHint().width() > w->width())
        note(Shown(static_cast<QAbstractButton*>(w)->text()), w->sizeHint().width(), w->width());
    } else if (auto* push = qobject_cast<QPushButton*>(w)) {
      const QString text = Shown(push->text());
      if (metrics.horizontalAdvance(text) + 4 > push->width())
        note(text, metrics.horizontalAdvance(text) + 4, push->width());
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      const QString text = Shown(group->title());
      if (metrics.horizontalAdvance(text) > group->width())
        note(text, metrics.horizontalAdvance(text), group->width());
    }
  }
  return cut;
}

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

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Status part 5 names the work coordinate whole, and parts 0 and 1 keep
// their widths, while a run is held at its first block with the backup
// note in part 0 and its percentage in part 1.
TEST(Layout1024, StatusPartsStayWholeWhileARunIsHeldWithItsPercentage) {
  VESTAN_NEED_DISPLAY();
  for (const bool english : {true, false}) {
    std::unique_ptr<WindowProgram> p = ProgramIn(english);
    MainWindow& window = p->Window();
    std::array<int, 2> idleWidths{}, heldWidths{};
    QString part0, part1, part5;
    int textWidth = 0, room = 0;
    bool barShown = false;
    std::vector<std::function<bool()>> steps = testing::SelectExample(*p);
    steps.push_back([&] {
      EXPECT_EQ(window.width(), kScreenWidth);
      idleWidths = {window.StatusPart(0)->width(), window.StatusPart(1)->width()};
      window.ActionOf(CommandId::kSingleBlock)->trigger();
      window.ActionOf(CommandId::kRealCutting)->trigger();
      return true;
    });
    steps.push_back([&] {
      AnswerModals();
      // Held at the first block: "STOP" in part 3, the percentage shown.
      return !window.StatusPart(3)->text().isEmpty() && !window.StatusPart(1)->text().isEmpty();
    });
    steps.push_back([&] {
      QLabel* shown = window.StatusPart(5);
      part0 = window.StatusPart(0)->text();
      part1 = window.StatusPart(1)->text();
      part5 = shown->text();
      textWidth = shown->fontMetrics().horizontalAdvance(part5);
      room = shown->contentsRect().width() - shown->indent();
      heldWidths = {window.StatusPart(0)->width(), window.StatusPart(1)->width()};
      barShown = window.Progress(ProgressBar::kMain)->isVisible();
      EXPECT_TRUE(window.statusBar()->grab().save(
          QString::fromStdString(ScreenshotPath("layout-status-held-" + Language(english)))));
      p->SavePicture("layout-window-held-" + Language(english));
      QTest::keyClick(&window, Qt::Key_Escape);
      return true;
    });
    steps.push_back([&] {
      AnswerModals();
      return !RunActive(*p->App);
    });
    EXPECT_EQ(p->Run(steps), 0);
    EXPECT_EQ(part0.toStdString(), english ? "Backup(C-Key=UNDO)" : "バックアップ中(C-Key=UNDO)");
    EXPECT_TRUE(part1.endsWith('%')) << part1.toStdString();
    EXPECT_TRUE(barShown);
    EXPECT_EQ(part5.toStdString(), english ? "Workpiece(G54)" : "座標系(G54)");
    EXPECT_LE(textWidth, room) << "part 5 shows its text whole";
    EXPECT_EQ(heldWidths, idleWidths) << "parts 0 and 1 keep their widths";
  }
}

// The tool list in the main window's lower right: the spindle tool's
// parameter lines meet no pocket, arrow or button nor each other; the
// buttons hold their texts; all within the window, and the window docked
// within the main window.
TEST(Layout1024, ToolListTextsStandApartAndItsButtonsHoldTheirTexts) {
  VESTAN_NEED_DISPLAY();
  for (const bool english : {true, false}) {
    std::unique_ptr<WindowProgram> p = ProgramIn(english);
    MainWindow& window = p->Window();
    std::vector<std::string> problems;
    int lines = 0;
    const int code = p->Run({
        [&] { return window.isVisible() && window.View().Paints() > 0; },
        [&] {
          window.ActionOf(CommandId::kToolListWindow)->trigger();
          return true;
        },
        [&] { return window.ToolList() != nullptr && window.ToolList()->isVisible(); },
        [&] {
          ToolListWidget& list = *window.ToolList();
          const ToolListWindow& core = list.Core();
          const ToolListLayout& l = core.Layout();
          // The lines as the panel lays them out, in its font.
          QImage scratch(1, 1, QImage::Format_RGB32);
          QPainter painter(&scratch);
          painter.setFont(list.font());
          const QtCanvas canvas(painter);
          const ToolListPort& port = core.Port();
          const ToolPanelFacts panel = core.PanelFacts();
          ToolParameterFacts facts = ToolParameterFactsOf(port.Window.Defs, panel,
                                                          p->App->Shell.Labels.ToolParameterLabels);
          facts.ColumnWidth = core.Enlargement().FigureSize;
          const ToolTable& table = ToolFigureSourcesOf(port.Window.Defs, panel).SetUp.Table;
          const int32_t tool = port.Steps.SpindleTool();
          const size_t t = table.InRange(tool) ? static_cast<size_t>(tool) : 0;
          const ToolParameterTexts texts = FormatToolParameters(
              {l.Figure.Left, l.Figure.Top, l.Figure.Right, l.Figure.Bottom}, canvas.LineHeight(),
              tool, table.Records[t], table.Shanks[t], table.Arbors[t], facts);
          std::vector<QRect> drawn;
          for (const ToolParameterLine& line : texts.Lines)
            drawn.emplace_back(line.Box.Left, line.Box.Top, canvas.TextWidth(line.Text),
                               canvas.LineHeight());
          lines = static_cast<int>(drawn.size());
          std::vector<std::pair<std::string, QRect>> parts;
          for (size_t i = 0; i < l.Pockets.size(); ++i) {
            const ToolListRect& r = l.Pockets[i];
            parts.emplace_back("pocket " + std::to_string(i),
                               QRect(r.Left, r.Top, r.Width(), r.Height()));
          }
          for (ToolListButton b : {kFirstToolButton, kEditorButton, kChangeButton}) {
            QPushButton* button = list.Button(b);
            parts.emplace_back(button->text().toStdString(), button->geometry());
            const int needs = button->fontMetrics().horizontalAdvance(button->text()) + 4;
            if (needs > button->width())
              problems.push_back(button->text().toStdString() + " needs " + std::to_string(needs) +
                                 ", has " + std::to_string(button->width()));
            if (!list.rect().contains(button->geometry()))
              problems.push_back(button->text().toStdString() + " reaches out of the window");
          }
          for (size_t i = 0; i < drawn.size(); ++i) {
            const std::string& text = texts.Lines[i].Text;
            if (!list.rect().contains(drawn[i])) problems.push_back(text + " reaches out");
            for (const auto& [name, rect] : parts)
              if (drawn[i].intersects(rect)) problems.push_back(text + " meets " + name);
            for (size_t j = i + 1; j < drawn.size(); ++j)
              if (drawn[i].intersects(drawn[j]))
                problems.push_back(text + " meets " + texts.Lines[j].Text);
          }
          // Docked left of the command menu over the view, within the
          // main window.
          if (list.frameGeometry().left() < window.frameGeometry().left())
            problems.push_back("the window reaches left of the main window");
          const QImage picture = list.grab().toImage();
          EXPECT_TRUE(picture.save(
              QString::fromStdString(ScreenshotPath("layout-tool-list-" + Language(english)))));
          EXPECT_TRUE(picture.scaled(picture.size() * 2)
                          .save(QString::fromStdString(
                              ScreenshotPath("layout-tool-list-twice-" + Language(english)))));
          return true;
        },
    });
    EXPECT_EQ(code, 0);
    EXPECT_GT(lines, 3) << "the spindle tool's lines were laid out";
    EXPECT_TRUE(problems.empty()) << Language(english) << ":\n" << Joined(problems);
  }
}

// A dialog opened from its menu item shows every text whole and is no
// wider than the screen, nor asks to be: the pitch dialog also with its
// automatic settings ticked (the Japanese notes then show), the offset
// dialogs with their rows of tabs.
TEST(Layout1024, ThePitchAndOffsetDialogsShowTheirTextsWholeWithinTheScreen) {
  VESTAN_NEED_DISPLAY();
  struct Route {
    CommandId Command;
    const char* Picture;
    std::vector<int32_t> Ticks;  // clicked, then looked at again
  };
  const std::vector<Route> routes{{CommandId::kPitch, "pitch", {1171, 1173}},
                                  {CommandId::kRadiusOffsets, "radius-offsets", {}},
                                  {CommandId::kLengthOffsets, "length-offsets", {}},
                                  {CommandId::kWorkCoordinates, "work-coordinates", {}}};
  for (const bool english : {true, false}) {
    std::unique_ptr<WindowProgram> p = ProgramIn(english);
    MainWindow& window = p->Window();
    std::vector<std::string> problems;
    std::vector<std::function<bool()>> steps{
        [&] { return window.isVisible() && window.View().Paints() > 0; }};
    for (const Route& route : routes) {
      steps.push_back([&, route] {
        WhenUp([&, route](ModelDialogWidget* d) {
          const std::string name = std::string(route.Picture) + "-" + Language(english);
          const auto look = [&](const std::string& when) {
            for (const std::string& cut : CutTexts(*d))
              problems.push_back(name + when + ": " + cut);
            if (d->width() > kScreenWidth || d->sizeHint().width() > kScreenWidth)
              problems.push_back(name + when + ": " + std::to_string(d->width()) + " wide, asks " +
                                 std::to_string(d->sizeHint().width()));
          };
          look("");
          EXPECT_TRUE(d->grab().save(QString::fromStdString(ScreenshotPath("layout-" + name))));
          for (int32_t tick : route.Ticks) QTest::mouseClick(d->Control(tick), Qt::LeftButton);
          if (!route.Ticks.empty()) {
            // The notes shown take their room once laid out again.
            QApplication::processEvents();
            look(" ticked");
            EXPECT_TRUE(d->grab().save(
                QString::fromStdString(ScreenshotPath("layout-" + name + "-ticked"))));
            for (int32_t tick : route.Ticks) QTest::mouseClick(d->Control(tick), Qt::LeftButton);
          }
          d->reject();
        });
        window.ActionOf(route.Command)->trigger();
        return true;
      });
    }
    EXPECT_EQ(p->Run(steps), 0);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
  }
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

// The workpiece file dialog's "Rotary Method" box: offered for an STL file
// named, and under the STL type and all workpiece files before a file is
// named; greyed and cleared for a DME file's name, picked or typed, and
// under the DME and DMF types before a file is named. The DME file then
// loads as it was saved.
TEST(Layout1024, TheWorkFileDialogOffersTheTurnOnlyForFilesReadTurned) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  const std::string dme = p.Folder / "part.dme";
  struct Seen {
    std::string Filter, File;
    bool Enabled, Checked;
  };
  std::vector<Seen> seen;
  bool tickedWithDmeName = true;
  std::array<double, 6> before{}, after{};
  const auto bounds = [&s] {
    Vec3 lo, hi;
    ComputeMaterialBounds(s.Records.Work().Workpiece(), lo, hi);
    return std::array<double, 6>{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
  };
  std::vector<std::function<bool()>> steps = testing::SelectExample(p);
  SaveWorkAs(p, steps, dme);
  steps.push_back([&] {
    before = bounds();
    testing::OnceModal<QFileDialog>([&](QFileDialog* f) {
      auto* rotate = f->findChild<QCheckBox*>(kRotateBoxObjectName);
      auto* types = f->findChild<QComboBox*>("fileTypeCombo");
      auto* name = f->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(rotate, nullptr);
      ASSERT_NE(types, nullptr);
      ASSERT_NE(name, nullptr);
      const auto choose = [&](int type, const std::string& file) {
        // As a person's choice in the list: the index, then the text
        // activated.
        types->setCurrentIndex(type);
        Q_EMIT types->activated(type);
        Q_EMIT types->textActivated(types->currentText());
        name->setText(QString::fromStdString(file));
        if (!rotate->isChecked()) rotate->click();
        seen.push_back(
            {types->currentText().toStdString(), file, rotate->isEnabled(), rotate->isChecked()});
        EXPECT_TRUE(f->grab().save(QString::fromStdString(
            ScreenshotPath("layout-work-file-dialog-" + std::to_string(seen.size())))));
      };
      choose(2, "");                               // STL
      choose(0, "");                               // DME
      choose(1, "");                               // DMF
      choose(0, "box.stl");                        // DME, an STL file named
      choose(3, "box.stl");                        // all workpiece files, an STL file
      choose(3, "part.DME");                       // all workpiece files, a DME file
      choose(3, "");                               // nothing named yet
      name->setText(QString::fromStdString(dme));  // typed after the tick
      tickedWithDmeName = rotate->isChecked();
      // The DME file's coordinates are asked in the shifted work frame.
      WhenUp([](ModelDialogWidget* d) { QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton); });
      // The names typed before left rows of the list selected: only the
      // typed name is taken.
      for (QAbstractItemView* list : f->findChildren<QAbstractItemView*>()) list->clearSelection();
      name->setText(QString::fromStdString(dme));
      static_cast<QDialog*>(f)->accept();
      EXPECT_FALSE(f->isVisible()) << "the file dialog took no file";
      if (f->isVisible()) f->reject();
    });
    window.ActionOf(CommandId::kLoadWork)->trigger();
    return true;
  });
  steps.push_back([&] {
    AnswerWithOk();
    return window.windowTitle().contains("/part.dme") && !window.View().BuildingLists();
  });
  steps.push_back([&] {
    after = bounds();
    p.SavePicture("layout-work-file-dme-loaded");
    return true;
  });
  EXPECT_EQ(p.Run(steps), 0);
  ASSERT_EQ(seen.size(), 7u);
  const bool offered[] = {true, false, false, true, true, false, true};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].Enabled, offered[i]) << seen[i].Filter << " " << seen[i].File;
    EXPECT_EQ(seen[i].Checked, offered[i]) << seen[i].Filter << " " << seen[i].File;
  }
  EXPECT_FALSE(tickedWithDmeName) << "a DME name typed clears the tick";
  EXPECT_EQ(after, before) << "the DME file loads as it was saved";
  EXPECT_EQ(p.App->Shell.WorkLoad.Rotate, 0);
}

}  // namespace
}  // namespace vestan
