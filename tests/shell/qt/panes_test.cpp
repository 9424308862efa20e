// The information panes in the window: a click on each kind of pane posts
// its command as the menu item would, the labels cycle and toggle, a jog
// click moves the program position one unit and a held one repeats; during
// a run of the example the position panes follow the run's frames, STOP
// holds the run at a block and ESC ends it. Pictures of the panes idle, mid
// run and held, in English and Japanese; in English no text is Japanese.
#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <set>

#include "shell/core/command_dispatcher.h"
#include "shell/core/window_texts.h"
#include "shell/qt/info_panes.h"
#include "shell/qt/tool_list_widget.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::AnswerModals;
using testing::SelectExample;
using testing::WindowProgram;
using enum PaneKind;

PaneWidget& PaneOf(WindowProgram& p, PaneKey key) {
  PaneWidget* pane = p.Window().Panes()->Widget(key);
  EXPECT_NE(pane, nullptr);
  return *pane;
}

std::string Painted(WindowProgram& p, PaneKey key) {
  return PaneOf(p, key).PaintedText().toStdString();
}

void Click(WindowProgram& p, PaneKey key) {
  QTest::mouseClick(&PaneOf(p, key), Qt::LeftButton);
}

TEST(Panes, AClickOnEachPanePostsItsCommand) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  struct Case {
    PaneKey Key;
    CommandId Command;
  };
  const Case cases[] = {
      {{kNcText}, CommandId::kOpenInEditor},       {{kCoordinateMode}, CommandId::kControlPoint},
      {{kWorkLabel}, CommandId::kTwoPointStock},   {{kPitchValue}, CommandId::kPitch},
      {{kDCode}, CommandId::kRadiusOffsets},       {{kHValue}, CommandId::kLengthOffsets},
      {{kWorkpiece}, CommandId::kWorkCoordinates}, {{kStopMode, 1}, CommandId::kSingleBlock},
      {{kStopMode, 1}, CommandId::kNonStop},  // the same pane again: back to non-stop
      {{kStopMode, 0}, CommandId::kStopAtM01},
  };
  std::vector<std::function<bool()>> steps = SelectExample(p);
  // Whatever a command opens is closed again.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] { AnswerModals(); });
  answer.start(20);
  steps.push_back([&] {
    s.Defs.Controller.StopOption = 0;
    for (const Case& c : cases) {
      QAction* action = window.ActionOf(c.Command);
      EXPECT_NE(action, nullptr) << CommandNumber(c.Command);
      if (action == nullptr) continue;
      EXPECT_TRUE(action->isEnabled()) << CommandNumber(c.Command);
      QSignalSpy spy(action, &QAction::triggered);
      Click(p, c.Key);
      EXPECT_EQ(spy.count(), 1) << CommandNumber(c.Command);
    }
    EXPECT_EQ(s.Defs.Controller.StopOption, 2) << "M01";
    EXPECT_EQ(PaneOf(p, {kStopMode, 0}).Shown().Look, PaneLook::kSunken);
    // The labels' own clicks: the coordinate display and the block display.
    Click(p, {kPosition, 0});
    EXPECT_EQ(Painted(p, {kCoordinateMode}), "Machine(Ctrl-Pt)");
    EXPECT_EQ(Painted(p, {kAxisLabel, 0}), "Xm");
    Click(p, {kCount});
    EXPECT_EQ(Painted(p, {kMinMaxLabel, 0}), "MaxXw");
    EXPECT_NE(Painted(p, {kMinMax, 0}), "undefined") << "the fitted stock";
    return true;
  });
  EXPECT_EQ(p.Run(steps), 0);
}

TEST(Panes, JogClickMovesOneUnitAndAHeldJogRepeats) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  double x0 = 0.0, afterClick = 0.0, held = 0.0;
  bool jogging = true;
  std::string shown;
  std::chrono::steady_clock::time_point pressed;
  p.Run({
      [&] { return window.isVisible(); },
      [&] {
        x0 = s.Records.Nc().Position.ProgramPosition[0];
        // A click as a person makes it: the button is down a moment.
        QTest::mousePress(&PaneOf(p, {kJogPlus, 0}), Qt::LeftButton);
        QTest::qWait(150);
        QTest::mouseRelease(&PaneOf(p, {kJogPlus, 0}), Qt::LeftButton);
        afterClick = s.Records.Nc().Position.ProgramPosition[0];
        window.Mirror();
        shown = Painted(p, {kPosition, 0});
        QTest::mousePress(&PaneOf(p, {kJogMinus, 0}), Qt::LeftButton);
        pressed = std::chrono::steady_clock::now();
        return true;
      },
      // Held until it has repeated (each tick waits for the window's paint
      // under a software renderer), at most some seconds.
      [&] {
        return s.Records.Nc().Position.ProgramPosition[0] < afterClick - 0.005 ||
               std::chrono::steady_clock::now() - pressed > std::chrono::seconds(5);
      },
      [&] {
        QTest::mouseRelease(&PaneOf(p, {kJogMinus, 0}), Qt::LeftButton);
        held = s.Records.Nc().Position.ProgramPosition[0];
        jogging = window.Panes()->Core().Jogging();
        return true;
      },
  });
  EXPECT_DOUBLE_EQ(afterClick, x0 + 0.001);
  EXPECT_EQ(shown, "0.001");
  EXPECT_LT(held, afterClick - 0.005) << "the held jog repeated with a growing step";
  EXPECT_FALSE(jogging) << "released";
}

// A run of the example from the menu: the X position pane takes several
// values from the run's frames, the NC panes show the block; STOP holds the
// run at a block (the STOP and ESC panes blink GO/ESC), ESC ends it, and the
// undo backup's text leaves status part 0.
void RunStopAndEscape(WindowProgram& p, const std::string& language) {
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  std::set<std::string> xValues;
  std::string ncLabel, backupText, partZero = "unseen", coordinateMode, barText;
  bool barShown = false;
  Pane stopAfter;
  bool heldBlink = false;
  uint64_t framesAtStart = 0;
  std::vector<std::function<bool()>> steps = SelectExample(p);
  steps.insert(steps.end(), {
      [&] {
        s.Defs.Settings.UndoDepth = 3;
        // Small steps: the run, which does not wait for the window's
        // paints, is still going when the STOP click reaches it.
        s.Defs.Settings.Pitch.MovePitchLinked = 0;
        s.Defs.Settings.Pitch.MovePitch = 0.01;
        framesAtStart = s.Frames.Published.Count();
        window.ActionOf(CommandId::kRealCutting)->trigger();
        backupText = window.StatusPart(0)->text().toStdString();
        return true;
      },
      [&] {
        AnswerModals();
        if (!RunActive(*p.App)) return true;
        xValues.insert(Painted(p, {kPosition, 0}));
        if (xValues.size() < 4 || s.Frames.Published.Count() < framesAtStart + 30) return false;
        ncLabel = Painted(p, {kNcLabel});
        // The progress bar over part 0 says the part's text, which it covers.
        QProgressBar* bar = window.Progress(ProgressBar::kMain);
        barShown = bar->isVisible();
        barText = bar->text().toStdString();
        p.SavePicture("panes-mid-run-" + language);
        Click(p, {kStop});
        return true;
      },
      [&] {
        AnswerModals();
        if (!RunActive(*p.App)) return true;
        if (!p.App->Runs.BlinkTimerRunning()) return false;
        window.Mirror();
        heldBlink = Painted(p, {kStop}) == "GO" || Painted(p, {kStop}).empty();
        // Wait for the blink's "on" phase for the picture.
        if (Painted(p, {kStop}) != "GO") return false;
        p.SavePicture("panes-held-" + language);
        Click(p, {kEscape});
        return true;
      },
      [&] {
        AnswerModals();
        return !RunActive(*p.App);
      },
      [&] {
        window.Mirror();
        partZero = window.StatusPart(0)->text().toStdString();
        stopAfter = PaneOf(p, {kStop}).Shown();
        coordinateMode = Painted(p, {kCoordinateMode});
        p.SavePicture("panes-after-escape-" + language);
        return true;
      },
  });
  EXPECT_EQ(p.Run(steps, 120000), 0);
  EXPECT_GE(xValues.size(), 4u) << "the X position followed the run";
  EXPECT_TRUE(ncLabel.size() > 1 && ncLabel.back() == ':') << ncLabel;
  EXPECT_TRUE(heldBlink) << "held at a block";
  EXPECT_EQ(p.App->Shell.Run.Escape, PaneLook::kFlat) << "ended by ESC";
  EXPECT_NE(backupText.find("C-Key=UNDO"), std::string::npos) << backupText;
  EXPECT_TRUE(barShown);
  EXPECT_EQ(barText, backupText);
  EXPECT_EQ(partZero, "");
  EXPECT_EQ(stopAfter, (Pane{"\tSTOP", PaneLook::kSunken})) << "no run";
  EXPECT_EQ(coordinateMode, language == "english" ? "Control Point" : "制御点座標値");
}

TEST(Panes, FollowTheRunAndStopAndEscapeItInEnglish) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  RunStopAndEscape(p, "english");
}

TEST(Panes, FollowTheRunAndStopAndEscapeItInJapanese) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  p.RestartInJapanese();
  RunStopAndEscape(p, "japanese");
}

// In English the window shows no Japanese: every pane, the status bar
// (its display marks aside), the title and the tool list window, after a
// measuring click that found nothing.
TEST(Panes, EveryTextTheWindowShowsIsEnglishInEnglishMode) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  std::vector<std::pair<std::string, QString>> shown;
  std::string message;
  std::vector<std::function<bool()>> steps = SelectExample(p);
  steps.insert(steps.end(), {
      [&] {
        EXPECT_EQ(p.App->Dispatcher->Execute(CommandId::kMouseMeasure, 0), 1);
        testing::SendMouse(view, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton,
                           Qt::LeftButton);
        testing::SendMouse(view, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::LeftButton,
                           Qt::NoButton);
        window.ActionOf(CommandId::kToolListWindow)->trigger();
        return true;
      },
      [&] {
        window.Mirror();
        if (window.ToolList() == nullptr || !window.ToolList()->isVisible()) return false;
        for (const PaneKey& key : PaneBoard::Keys()) {
          shown.emplace_back("pane " + std::to_string(static_cast<int>(key.Kind)) + "/" +
                                 std::to_string(key.Index),
                             PaneOf(p, key).PaintedText());
        }
        for (int32_t i = 0; i < static_cast<int32_t>(kStatusBarParts); ++i) {
          QString text = window.StatusPart(i)->text();
          text.remove(QString::fromUtf8("◎")).remove(QString::fromUtf8("○"));
          shown.emplace_back("status part " + std::to_string(i), text);
        }
        shown.emplace_back("title", window.windowTitle());
        shown.emplace_back("tool list title", window.ToolList()->windowTitle());
        for (const QAbstractButton* button : window.ToolList()->findChildren<QAbstractButton*>())
          shown.emplace_back("tool list button", button->text());
        message = Painted(p, {kMeasureMessage, 1});
        p.SavePicture("panes-english-measure-missed");
        return true;
      },
  });
  EXPECT_EQ(p.Run(steps), 0);
  ASSERT_FALSE(shown.empty());
  for (const auto& [where, text] : shown) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    EXPECT_TRUE(ascii) << where << " reads \"" << text.toStdString() << "\"";
  }
  EXPECT_EQ(message, "Cannot measure there");
}

}  // namespace
}  // namespace vestan
