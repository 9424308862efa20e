// The view's mouse and keys in the window: a drag of half the view's height
// turns the view 90 degrees, a quick release flicks on until the next
// press, a wheel notch zooms one step, the view keys reach the view; in the
// measure mode a click picks the workpiece point under it, the panes show
// it in work coordinates, and two points show their distance.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <filesystem>
#include <map>

#include "app/run_display.h"
#include "display/work_extents.h"
#include "shell/core/block_blink.h"
#include "shell/core/command_dispatcher.h"
#include "shell/core/view_mouse.h"
#include "shell/qt/info_panes.h"
#include "dialogs/qt/dialog_view.h"
#include "shell/qt/view_popup.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::SendKey;
using testing::SendMouse;
using testing::WindowProgram;
using enum PaneKind;

double Distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Waits ms from the first call, then true.
struct Pause {
  int Ms;
  std::chrono::steady_clock::time_point Since{};
  bool operator()() {
    const auto now = std::chrono::steady_clock::now();
    if (Since == std::chrono::steady_clock::time_point{}) Since = now;
    return now - Since >= std::chrono::milliseconds(Ms);
  }
};

// Where a point of the machine shows in the view, in the widget's pixels.
QPoint ViewPixelOf(WindowProgram& p, const Vec3& machinePoint) {
  Session& s = *p.App->S;
  ViewWidget& view = p.Window().View();
  const ViewCamera& camera = view.View().Camera;
  const MachineDisplayFrame display = DisplayFrameOf(s.Defs, s.Records.Nc().Position, camera);
  const WindowPoint w = ModelToWindow(s.View, camera, s.Defs.Machine.MachineOrientation,
                                      MachineToDisplayCoordinates(display, machinePoint));
  const double ratio = view.devicePixelRatioF();
  return QPoint(static_cast<int>(std::lround(w.X / ratio)),
                static_cast<int>(std::lround(w.Y / ratio)));
}

// A click in the block search mode on a point of the machine.
void FindBlockAt(WindowProgram& p, const Vec3& machinePoint) {
  EXPECT_EQ(p.App->Dispatcher->Execute(CommandId::kMouseFindBlock, 0), 1);
  ViewWidget& view = p.Window().View();
  const QPoint at = ViewPixelOf(p, machinePoint);
  SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// The found block's blink has ended (its timer's steps may come late).
bool BlinkEnded(WindowProgram& p) { return !p.App->Queue.Timers().IsSet(kBlockBlinkTimer); }

// The message box up, if any, accepted.
void AcceptMessage() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
}

TEST(ViewMouse, DragTurnsWheelZoomsAndKeysTurn) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Session& s = *p.App->S;
  const TimerTable& timers = p.App->Queue.Timers();
  double elevation = 0, zoom = 0;
  QPoint middle;
  Pause settle{150}, flickRuns{100};
  double flickFrom = 0;
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0; },
      [&] {
        // Straight down, half the view's height, then held still.
        elevation = s.View.Elevation;
        middle = QPoint(view.width() / 2, view.height() / 4);
        SendMouse(view, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseMove, middle + QPoint(0, view.height() / 2), Qt::NoButton,
                  Qt::LeftButton);
        return true;
      },
      [&] { return settle(); },
      [&] {
        SendMouse(view, QEvent::MouseButtonRelease, middle + QPoint(0, view.height() / 2),
                  Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(timers.IsSet(kFlickTimer)) << "a slow release does not flick";
        // Down turns the elevation back by 90 degrees.
        EXPECT_DOUBLE_EQ(s.View.Elevation, std::fmod(elevation - 90.0 + 360.0, 360.0));
        p.SavePicture("view-dragged");
        // A quick sideways flick goes on turning until the next press.
        SendMouse(view, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseMove, middle + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, middle + QPoint(40, 0), Qt::LeftButton,
                  Qt::NoButton);
        EXPECT_TRUE(timers.IsSet(kFlickTimer));
        flickFrom = s.View.Azimuth;
        return true;
      },
      [&] { return flickRuns(); },
      [&] {
        EXPECT_NE(s.View.Azimuth, flickFrom) << "the flick turns on";
        SendMouse(view, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(timers.IsSet(kFlickTimer));
        // One wheel notch: one zoom step. (A wheel event the view leaves
        // goes on to the window; one sent, not made by the system, does not,
        // so it is sent there.)
        zoom = view.View().Camera.Zoom;
        const QPoint over = view.mapTo(&window, middle);
        QWheelEvent wheel(QPointF(over), window.mapToGlobal(QPointF(over)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(&window, &wheel);
        EXPECT_DOUBLE_EQ(view.View().Camera.Zoom, zoom * 1.1);
        // The view keys: 8 looks down, Ctrl+8 brings the zoom home too.
        view.setFocus();
        SendKey(window, Qt::Key_8);
        EXPECT_EQ(s.View.Azimuth, 0.0);
        EXPECT_EQ(s.View.Elevation, 90.0);
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(&window, &ctrl);
        SendKey(window, Qt::Key_8, Qt::ControlModifier);
        QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(&window, &ctrlUp);
        EXPECT_EQ(view.View().Camera.Zoom, view.View().Camera.HomeZoom);
        // Z arms the zoom box: a box of 4 pixels zooms nothing and leaves it
        // armed, a quarter of the view each way zooms 4 times.
        zoom = view.View().Camera.Zoom;
        SendKey(window, Qt::Key_Z);
        const QPoint corner(view.width() / 4, view.height() / 4);
        SendMouse(view, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, corner + QPoint(4, 4), Qt::LeftButton,
                  Qt::NoButton);
        EXPECT_EQ(view.View().Camera.Zoom, zoom);
        SendMouse(view, QEvent::MouseMove, corner + QPoint(view.width() / 4, view.height() / 4),
                  Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(view.View().Zoom.Active, 1);
        EXPECT_EQ(view.CursorId(), kCursorBoxDownRight) << "the box grows down and right";
        p.SavePicture("view-zoom-box");
        SendMouse(view, QEvent::MouseButtonRelease,
                  corner + QPoint(view.width() / 4, view.height() / 4), Qt::LeftButton,
                  Qt::NoButton);
        EXPECT_DOUBLE_EQ(view.View().Camera.Zoom, zoom * 4);
        EXPECT_EQ(p.App->ViewKeys.ZoomBox, 0);
        return true;
      },
  });
  EXPECT_EQ(code, 0);
}

// The example's stock measured in the measure mode: two points of its top
// picked by clicks, their work coordinates in the point cells, the distance
// between them in the "Dis" cell.
TEST(ViewMouse, PicksAndMeasuresOnTheWorkpiece) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Session& s = *p.App->S;
  int64_t paints = 0;
  std::array<Vec3, 2> aimed{}, picked{};
  std::array<QPoint, 2> clicks{};
  Pause shown{300}, shownAgain{300}, missed{300};
  const auto cell = [&](PaneKind kind, int32_t index) {
    return window.Panes()->Widget({kind, index})->Shown().Text;
  };
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0; },
      [&] {
        p.SelectExampleAndFitStock();
        return true;
      },
      [&] {
        AcceptMessage();
        if (s.Records.Work().WorkPresent == 0) return false;
        paints = view.Paints();
        view.update();
        return true;
      },
      [&] {
        // A message the selection gives may come late; the view is asked
        // again until it has painted the new stock.
        AcceptMessage();
        if (view.Paints() > paints + 1) return true;
        view.update();
        return false;
      },
      [&] {
        EXPECT_EQ(p.App->Dispatcher->Execute(CommandId::kMouseMeasure, 0), 1);
        // The point cells in work coordinates (the count pane switches them).
        window.Panes()->Core().Press({kCount});
        window.Panes()->Core().Release();
        EXPECT_TRUE(window.Panes()->Core().WorkCoordinates());
        // Two grid points of the stock's top, a quarter of its width apart.
        const DexelModel& model = s.Records.Work().Workpiece();
        const double top = model.Slots[model.CurrentSlot].MaxCorner[2];
        const size_t i = model.GridX.size() / 2, j = model.GridY.size() / 2;
        const size_t k = model.GridX.size() / 4;
        aimed = {Vec3{model.GridX[i], model.GridY[j], top},
                 Vec3{model.GridX[i + k], model.GridY[j], top}};
        clicks = {ViewPixelOf(p, aimed[0]), ViewPixelOf(p, aimed[1])};
        SendMouse(view, QEvent::MouseButtonPress, clicks[0], Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, clicks[0], Qt::LeftButton, Qt::NoButton);
        picked[0] = view.View().Pick.Point;
        EXPECT_EQ(p.App->Measured.Count, 1);
        return true;
      },
      [&] { return shown(); },
      [&] {
        // The point in work coordinates (G54 of the shipped controller).
        // A point of the top near the one aimed at (the pick prefers the
        // candidates nearest the eye), shown in work coordinates (G54 of
        // the shipped controller).
        EXPECT_EQ(picked[0][2], aimed[0][2]);
        EXPECT_LT(Distance(picked[0], aimed[0]), 8.0);
        const Vec3 work = ModelToWorkCoordinates(s.Frame, picked[0]);
        EXPECT_NE(work, picked[0]);
        const int32_t unit = s.Defs.Controller.LengthDivisor;
        for (int32_t axis = 0; axis < 3; ++axis)
          EXPECT_EQ(cell(kPoint, axis), FormatUnitNumber(unit, work[axis])) << axis;
        p.SavePicture("view-picked");
        SendMouse(view, QEvent::MouseButtonPress, clicks[1], Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, clicks[1], Qt::LeftButton, Qt::NoButton);
        picked[1] = view.View().Pick.Point;
        EXPECT_EQ(picked[1][2], aimed[1][2]);
        EXPECT_LT(Distance(picked[1], aimed[1]), 8.0);
        return true;
      },
      [&] { return shownAgain(); },
      [&] {
        const int32_t unit = s.Defs.Controller.LengthDivisor;
        const double distance = Distance(picked[1], picked[0]);
        EXPECT_EQ(p.App->Measured.Count, 2);
        EXPECT_EQ(cell(kResult, 3), FormatUnitNumber(unit, distance));
        EXPECT_GT(distance, 15.0);
        EXPECT_EQ(cell(kMeasureMessage, 1), "Measured OK") << "in English, as the window is";
        p.SavePicture("view-measured");
        // Off the workpiece nothing is measured, and the cell says so.
        SendMouse(view, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(p.App->Measured.Count, 2);
        return true;
      },
      [&] { return missed(); },
      [&] {
        EXPECT_EQ(cell(kMeasureMessage, 1), "Cannot measure there");
        p.SavePicture("view-measure-missed");
        // A right click at the view's top-left corner opens the basis-point
        // note (G54 of the shipped controller is not the machine's origin).
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 4), view.mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(&view, &menu);
        return true;
      },
      [&] {
        QWidget* note = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == kModelNoteObjectName && w->isVisible()) note = w;
        if (note == nullptr) return false;
        const auto* x = qobject_cast<QLabel*>(static_cast<ModelNoteWidget*>(note)->Control(1050));
        if (x == nullptr) {
          ADD_FAILURE() << "the note has no X value";
          return true;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%9.3f", s.Memory.Offsets.ActiveWorkOffset[0]);
        EXPECT_EQ(x->text().toStdString(), text);
        EXPECT_TRUE(note->grab().save(QString::fromStdString(testing::ScreenshotPath("basis-point-note"))));
        // The note goes with the button's release.
        SendMouse(*note, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::RightButton, Qt::NoButton);
        return true;
      },
  });
  EXPECT_EQ(code, 0);
}

// Held at a stop (M00), a click in the block search mode finds the block
// that cut the point, and the NC panes show it at once, while the run
// waits; G lets the run go on, and the found block goes with the stop.
TEST(ViewMouse, TheBlockFoundAtAStopShowsWhileTheRunWaits) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p("-D(-50,-50,80,50,50,110)");
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Session& s = *p.App->S;
  // A slot 3 deep from the stock's middle along X (G54 at its top corner),
  // then a stop; line 4 of the file cuts the slot's floor beyond X55.
  const std::string program = p.Folder.Write(
      "slot.nc", "%\nG90 G54 G00 X50. Y50. Z5.\nG01 Z-3. F1000\nX80.\nM00\nG00 Z10.\nM30\n%\n");
  int64_t paints = 0;
  std::string foundText, shownAtStop, labelAtStop;
  int32_t foundLine = 0;
  bool heldWhenShown = false;
  Pause giveUp{30000};
  const auto cell = [&window](PaneKey key) { return window.Panes()->Widget(key)->Shown(); };
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0 && s.Records.Work().WorkPresent != 0; },
      [&] {
        s.Defs.Paths.NcProgram = program;
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kSelectNcProgram)->trigger();
        window.ActionOf(CommandId::kStopAtM00)->trigger();
        return true;
      },
      [&] {
        AcceptMessage();
        if (!window.ActionOf(CommandId::kRealCutting)->isEnabled()) return false;
        window.ActionOf(CommandId::kRealCutting)->trigger();
        return true;
      },
      [&] {
        AcceptMessage();
        if (!p.App->Runs.BlinkTimerRunning()) return false;
        // Looking straight down, the machine hidden: the slot's floor is
        // seen past its walls.
        SendKey(window, Qt::Key_Q);
        SendKey(window, Qt::Key_0);
        // Closer, so that the pick's reach (a few grid cells in pixels) stays
        // inside the slot, 10 wide, whatever size the window took.
        view.View().Camera.Zoom *= 4.0;
        paints = view.Paints();
        view.update();
        return true;
      },
      [&] { return view.Paints() > paints; },
      [&] {
        // The slot's floor at program X65 Y50 Z-3, clicked again until the
        // view, turning straight down on a loaded machine, shows it there.
        FindBlockAt(p, {15, 0, 107});
        foundLine = p.App->Shell.NcPick.Line;
        foundText = p.App->Shell.NcPick.Text;
        return foundLine != 0 || giveUp();
      },
      [&] { return BlinkEnded(p); },
      [&] {
        shownAtStop = cell({kNcText, 0}).Text;
        labelAtStop = cell({kNcLabel, 0}).Text;
        heldWhenShown = p.App->Runs.BlinkTimerRunning();
        p.SavePicture("view-block-search-at-stop");
        SendKey(window, Qt::Key_G);
        return true;
      },
      // The run's end shows the program again.
      [&] {
        AcceptMessage();
        return !RunActive(*p.App) && cell({kNcText, 0}).Text == program;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(foundLine, 4);
  EXPECT_EQ(foundText, "X80.");
  EXPECT_TRUE(heldWhenShown);
  EXPECT_EQ(shownAtStop, "X80.");
  EXPECT_EQ(labelAtStop, "4: ");
  EXPECT_EQ(p.App->Shell.NcPick.State, 0);
}

// A program a read module reads, cut and then searched in the view: a
// click on the floor of the slot finds the record that cut it through the
// module, and the NC panes show its move (the record's line in red, the
// move's kind and end point).
TEST(ViewMouse, TheBlockSearchFindsAReadModulesRecord) {
  VESTAN_NEED_DISPLAY();
  // The modules outlive the program that calls them.
  PluginTable modules;
  WindowProgram p("-D(-50,-50,80,50,50,110)");
  MainWindow& window = p.Window();
  ViewWidget& view = window.View();
  Session& s = *p.App->S;
  testing::LoadModuleBeside(p, modules, "read_plain", "vsread");
  // A pocket 3 deep in the middle of the stock (G54 at its top corner),
  // cut line by line back and forth; the move each line of the file makes.
  std::vector<std::array<double, 2>> path = {{30, 30}};
  for (int k = 0; k <= 20; ++k) {
    const double y = 30 + 2 * k;
    path.push_back({k % 2 == 0 ? 80.0 : 30.0, y});
    if (k < 20) path.push_back({k % 2 == 0 ? 80.0 : 30.0, y + 2});
  }
  std::string text = "0 30 30 50\n";
  std::map<int32_t, std::string> moves;
  char move[96];
  for (size_t i = 0; i < path.size(); ++i) {
    text += "1 " + std::to_string(path[i][0]) + " " + std::to_string(path[i][1]) + " -3 1000\n";
    std::snprintf(move, sizeof move, "LINE     %9.3f,%9.3f,%9.3f", path[i][0], path[i][1], -3.0);
    moves[static_cast<int32_t>(i) + 2] = move;
  }
  const std::string program = p.Folder.Write("pocket.vsp", text);
  int32_t line = 0;
  std::string found;
  int64_t paints = 0;
  const int code = p.Run({
      [&] { return window.isVisible() && view.Paints() > 0 && s.Records.Work().WorkPresent != 0; },
      [&] {
        s.Defs.Paths.NcProgram = program;
        p.App->Shell.PathPreset = 1;
        window.ActionOf(CommandId::kSelectNcProgram)->trigger();
        return true;
      },
      [&] {
        AcceptMessage();
        if (s.Modules.ActiveRead != 0 || !window.ActionOf(CommandId::kCutShowResult)->isEnabled())
          return false;
        window.ActionOf(CommandId::kCutShowResult)->trigger();
        return true;
      },
      [&] {
        AcceptMessage();
        if (RunActive(*p.App) || QApplication::activeModalWidget() != nullptr) return false;
        paints = view.Paints();
        view.update();
        return true;
      },
      // The view placed and painted as it stands after the run: the point
      // aimed at is where the pick looks.
      [&] { return view.Paints() > paints; },
      [&] {
        // The pocket's floor in its middle (program X55 Y50 Z-3).
        FindBlockAt(p, {5, 0, 107});
        line = p.App->Shell.NcPick.Line;
        found = p.App->Shell.NcPick.Text;
        return true;
      },
      [&] { return BlinkEnded(p); },
      [&] {
        p.SavePicture("view-block-search-module");
        EXPECT_EQ(window.Panes()->Widget({kNcText, 0})->Shown().Text, found);
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_GT(line, 2) << "a line of the pocket's floor";
  EXPECT_EQ(found, moves.count(line) != 0 ? moves.at(line) : std::string("?"));
}

}  // namespace
}  // namespace vestan
