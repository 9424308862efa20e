// The colour, pen, display, difference, work state, basis point and
// version dialogs on the screen: each opens with its texts in both
// languages (pictures under the build folder's screenshots), OK and Cancel
// end it; swatches open the colour chooser, scroll bars step; and in the
// program's window a colour chosen in the dialog colours the workpiece, a
// deleted workpiece leaves the view, and the view's corner shows the basis
// point note.
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "dialogs/colour_dialogs.h"
#include "dialogs/display_dialogs.h"
#include "dialogs/qt/dialog_view.h"
#include "dialogs/state_dialogs.h"
#include "shell/core/command_dispatcher.h"
#include "support/list_watch.h"
#include "dialog_steps.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::EnsureApplication;
using testing::Exec;
using testing::OnceModal;
using testing::ScreenshotPath;
using testing::TextOf;
using testing::WindowProgram;

MemoryStatusKb FixedMemory() {
  MemoryStatusKb m;
  m.TotalPhysical = 16318812;
  m.AvailablePhysical = 2345678;
  m.TotalPageFile = 18416000;
  m.AvailablePageFile = 4442866;
  return m;
}

// One of each dialog over its own records.
struct Records {
  ColorSettings Colors;
  Settings Modes;
  DisplayListTable Lists;
  PeelPenSelection Pens;
  DifferenceSettings Difference;
  int32_t WorkState = 0;

  struct Entry {
    std::string Name;
    std::unique_ptr<DialogModel> Model;
    std::vector<std::pair<int32_t, std::string>> Texts;  // English, Japanese
  };
  std::vector<Entry> Make(bool english) {
    const auto pick = [english](const char* e, const char* j) { return english ? e : j; };
    ColourDialogMachine machine;
    machine.TableAxes = 2;
    machine.Table = machine.Vices = true;
    std::vector<Entry> entries;
    entries.push_back({"colour-settings",
                       std::make_unique<ColourSettingsDialog>(
                           ColourDialogRecords{Colors, Modes, Lists}, machine,
                           [](Colour&) { return false; }, english),
                       {{1023, pick("<- Work(&W)", "← 被切削材(&W)")},
                        {1413, pick("Top Path -> Pen Color", "パス表示をペン番号色で表示")},
                        {1091, pick("<- Head1", "← 回転ヘッド1")}}});
    entries.push_back(
        {"pen-clear",
         std::make_unique<PenClearDialog>(Pens, Colors.Live, english),
         {{1024, pick("Check All(&A)", "全て(&A)")}, {1084, pick("Pen15(&F)", "ペン15")}}});
    entries.push_back(
        {"display-control",
         std::make_unique<DisplayControlDialog>(
             DisplayControlRecords{Modes, Colors, Lists, true, true}, english),
         {{1389, pick("Work  (Always A key)", "被切削材(ワーク)の表示制御  (常時「A」キー)")},
          {1394, pick("Transparency", "半透明表示")},
          {1452, pick("High   Level   Low", "高     透明度     低")}}});
    entries.push_back({"difference",
                       std::make_unique<DifferencePaintDialog>(Difference, english),
                       {{1327, pick("Area", "塗る場所")},
                        {1419, pick("Keep Original Color", "元の同色部分は維持")},
                        {1324, "  0.1000"}}});
    entries.push_back({"work-state",
                       std::make_unique<WorkStateDialog>(WorkState, english),
                       {{1396, pick("Delete", "削除する")},
                        {1444, pick("Note: Ignore = None Cut",
                                    "※無効化すると、工具が通過しても加工されません。")}}});
    VersionSources sources;
    sources.OsName = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0";
    sources.WorkBytes = 123456789;
    sources.Memory = &FixedMemory;
    entries.push_back({"version",
                       std::make_unique<VersionDialog>(sources, english),
                       {{1275, "2,345,678"}, {1279, "120,563"}, {1278, "0"}}});
    return entries;
  }
};

TEST(SettingsDialogs, EachOpensWithItsTextsOkGivesOneCancelZero) {
  VESTAN_NEED_DISPLAY();
  EnsureApplication();
  for (bool english : {true, false}) {
    Records records;
    for (Records::Entry& e : records.Make(english)) {
      ModelDialogWidget dialog(nullptr, *e.Model);
      EXPECT_EQ(dialog.windowTitle().toStdString(), e.Model->Title()) << e.Name;
      for (const auto& [id, text] : e.Texts) {
        QWidget* widget = dialog.Control(id);
        ASSERT_NE(widget, nullptr) << e.Name << " " << id;
        EXPECT_EQ(TextOf(widget).toStdString(), text) << e.Name << " " << id;
      }
      const std::string picture = e.Name + (english ? "-english" : "-japanese");
      const int ok = Exec(dialog, [&] {
        EXPECT_TRUE(
            dialog.grab().save(QString::fromStdString(ScreenshotPath("dialog-" + picture))));
        QTest::mouseClick(dialog.Control(kIdOk), Qt::LeftButton);
      });
      EXPECT_EQ(ok, 1) << picture;
      ModelDialogWidget escaped(nullptr, *e.Model);
      EXPECT_NE(Exec(escaped, [&] { QTest::keyClick(&escaped, Qt::Key_Escape); }), 1) << picture;
    }
  }
}

// The note on the origin, in both languages: shown at a point without
// waiting, gone at the release of the button that opened it.
TEST(SettingsDialogs, TheBasisPointNoteShowsUntilAClick) {
  VESTAN_NEED_DISPLAY();
  EnsureApplication();
  for (bool english : {true, false}) {
    BasisPointDialog note({-250.0, 12.5, 0.0006}, english);
    ModelNoteWidget shown(nullptr, note);
    shown.move(100, 120);
    shown.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
    EXPECT_EQ(TextOf(shown.Control(1049)).toStdString(),
              english ? "different from Machine One." : "下記のようにズレがあります");
    EXPECT_EQ(TextOf(shown.Control(1052)).toStdString(), "    0.001");
    EXPECT_TRUE(shown.grab().save(QString::fromStdString(
        ScreenshotPath(std::string("dialog-basis-point-") + (english ? "english" : "japanese")))));
    QTest::mouseRelease(&shown, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(shown.isVisible());
    EXPECT_EQ(shown.result(), 0);
  }
}

// A swatch opens the chooser; the colour chosen shows in the swatch and,
// on OK, is the colour in use.
TEST(SettingsDialogs, ASwatchOpensTheColourChooser) {
  VESTAN_NEED_DISPLAY();
  EnsureApplication();
  Records r;
  std::array<uint32_t, 16> custom{};
  custom[0] = MakeColour(1, 2, 3);
  ColourSettingsDialog model(
      {r.Colors, r.Modes, r.Lists}, ColourDialogMachine{},
      [&](Colour& colour) {
        return ChooseColourOver(QApplication::activeModalWidget(), colour, custom);
      },
      true);
  ModelDialogWidget dialog(nullptr, model);
  QColor swatchColour;
  const int ok = Exec(dialog, [&] {
    OnceModal<QColorDialog>([](QColorDialog* chooser) {
      chooser->setCurrentColor(QColor(10, 200, 30));
      chooser->accept();
    });
    QTest::mouseClick(dialog.Control(1032), Qt::LeftButton);  // pen 3's swatch
    swatchColour = dialog.Control(1032)->palette().color(QPalette::Window);
    QTest::mouseClick(dialog.Control(kIdOk), Qt::LeftButton);
  });
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(swatchColour, QColor(10, 200, 30));
  EXPECT_EQ(r.Colors.Live.Pens[3], MakeColour(10, 200, 30));
  // The chooser had the custom colours kept for the run, and gave them back.
  EXPECT_EQ(QColorDialog::customColor(0), QColor(1, 2, 3));
  EXPECT_EQ(custom[0], MakeColour(1, 2, 3));
}

// The bar's arrows and trough step it by one; the thumb counts when let go.
TEST(SettingsDialogs, ScrollBarsFollowTheModel) {
  VESTAN_NEED_DISPLAY();
  EnsureApplication();
  Records r;
  r.Colors.ToolAlpha = 0.5f;
  DisplayControlDialog model({r.Modes, r.Colors, r.Lists, true, true}, true);
  ModelDialogWidget dialog(nullptr, model);
  const int ok = Exec(dialog, [&] {
    auto* bar = qobject_cast<QScrollBar*>(dialog.Control(1399));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 5);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 6);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(bar->value(), 4);
    EXPECT_EQ(model.Find(1399)->Value, 4);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);  // not a move the box knows
    EXPECT_EQ(bar->value(), 4);
    QTest::mouseClick(dialog.Control(1398), Qt::LeftButton);  // the tool translucent
    QTest::mouseClick(dialog.Control(kIdOk), Qt::LeftButton);
  });
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(r.Colors.ToolAlpha, 0.4f);
  EXPECT_EQ(r.Modes.ToolDisplay, 2);
}

// Pixels of the view that are clearly red.
int RedPixels(ViewWidget& view) {
  const QImage image = view.grabFramebuffer();
  int red = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > c.green() + 60 && c.red() > c.blue() + 60) ++red;
    }
  return red;
}

// A 100 x 100 x 30 box workpiece as the automation makes it, and a frame
// drawn after it asked for (paints: the count before).
void MakeBoxWorkpiece(WindowProgram& p, int64_t& paints) {
  Session& s = *p.App->S;
  s.Defs.Settings.Stock.Box = {-50, -50, 80, 50, 50, 110};
  s.CommandLine.stockShapeKind.store(1);
  s.Defs.Paths.WorkLoad.clear();
  p.App->Dispatcher->Automation.store(1);
  EXPECT_EQ(p.App->Dispatcher->Execute(CommandId::kLoadWork, 0), 1);
  p.App->Dispatcher->Automation.store(0);
  paints = p.Window().View().Paints();
  p.Window().View().update();
}

// The whole program: a box workpiece, the colour settings from the menu,
// the work colour chosen red in the chooser and confirmed; exactly the
// workpiece's drawing is flagged and the view shows it red.
TEST(SettingsDialogs, AColourChosenInTheWindowColoursTheWorkpiece) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  std::unique_ptr<testing::ListWatch> watch;
  int redBefore = -1, redAfter = -1;
  int64_t paints = 0;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        MakeBoxWorkpiece(p, paints);
        return true;
      },
      [&] { return window.View().Paints() > paints; },
      [&] {
        redBefore = RedPixels(window.View());
        p.SavePicture("colour-settings-before");
        watch = std::make_unique<testing::ListWatch>(s.Display);
        OnceModal<ModelDialogWidget>([&](ModelDialogWidget* d) {
          OnceModal<QColorDialog>([&](QColorDialog* chooser) {
            chooser->grab().save(QString::fromStdString(ScreenshotPath("dialog-colour-chooser")));
            chooser->setCurrentColor(QColor(255, 0, 0));
            chooser->accept();
          });
          QTest::mouseClick(d->Control(1023), Qt::LeftButton);  // the work colour
          d->grab().save(
              QString::fromStdString(ScreenshotPath("dialog-colour-settings-in-window")));
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
        });
        window.ActionOf(CommandId::kColourSettings)->trigger();
        // A frame drawn after the dialog, whatever it drew before.
        paints = window.View().Paints();
        window.View().update();
        return true;
      },
      [&] { return window.View().Paints() > paints; },
      [&] {
        redAfter = RedPixels(window.View());
        p.SavePicture("colour-settings-after");
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(s.Defs.Colors.Live.Pens[0], MakeColour(255, 0, 0));
  ASSERT_NE(watch, nullptr);
  for (int list = 1; list < kFixedListCount; ++list)
    EXPECT_EQ(watch->Changed(list), list == kWorkpieceStyle) << "list " << list;
  EXPECT_GT(redAfter, redBefore + 1000) << redBefore << " " << redAfter;
}

// The work state dialog's "Delete" from the menu: the workpiece (red here)
// goes from the document and from the view.
TEST(SettingsDialogs, DeletingTheWorkpieceInTheWindow) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  int litBefore = -1, litAfter = -1;
  int64_t paints = 0;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        // A red workpiece, to be told from everything else in the view.
        s.Defs.Colors.Live.Pens[0] = MakeColour(255, 0, 0);
        MakeBoxWorkpiece(p, paints);
        return true;
      },
      [&] { return window.View().Paints() > paints; },
      [&] {
        litBefore = RedPixels(window.View());
        OnceModal<ModelDialogWidget>([&](ModelDialogWidget* d) {
          QTest::mouseClick(d->Control(1396), Qt::LeftButton);
          d->grab().save(QString::fromStdString(ScreenshotPath("dialog-work-state-in-window")));
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
        });
        window.ActionOf(CommandId::kWorkState)->trigger();
        paints = window.View().Paints();
        window.View().update();
        return true;
      },
      [&] { return window.View().Paints() > paints; },
      [&] {
        litAfter = RedPixels(window.View());
        p.SavePicture("work-state-deleted");
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(s.Records.Work().WorkPresent, 0);
  EXPECT_FALSE(s.Records.Work().Workpiece().Allocated());
  EXPECT_GT(litBefore, 1000);
  EXPECT_LT(litAfter, litBefore / 10) << litBefore << " " << litAfter;
  EXPECT_FALSE(window.ActionOf(CommandId::kSaveWork)->isEnabled());
}

// A right click at the view's top-left corner shows the basis point note in
// place of the popup menu.
TEST(SettingsDialogs, TheViewsCornerShowsTheBasisPointNote) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  std::string text;
  bool popup = true;
  const int code = p.Run({
      [&] { return window.isVisible() && window.View().Paints() > 0; },
      [&] {
        window.ShowViewPopup(window.View().mapToGlobal(QPoint(4, 6)));
        popup = window.ViewPopup()->isVisible();
        return true;
      },
      [&] {
        QWidget* note = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == kModelNoteObjectName && w->isVisible()) note = w;
        if (note == nullptr) return false;
        auto* shown = static_cast<ModelNoteWidget*>(note);
        text = TextOf(shown->Control(1192)).toStdString();
        shown->grab().save(QString::fromStdString(ScreenshotPath("dialog-basis-point-in-window")));
        p.SavePicture("basis-point-over-window");
        QTest::mouseRelease(shown, Qt::RightButton, {}, QPoint(2, 2));
        EXPECT_FALSE(shown->isVisible());
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(popup);
  EXPECT_EQ(text, p.App->S->App.EnglishMode != 0 ? "Control Basis Point is"
                                                 : "現在の制御座標系の原点位置は、");
}

}  // namespace
}  // namespace vestan
