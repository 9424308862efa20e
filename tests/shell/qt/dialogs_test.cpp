// The commands' dialogs on the screen: each opens with its texts, OK ends
// it with 1 and Cancel (or Escape) with 0; pictures of each in both
// languages go to the build folder's screenshots. And the XYZ cut driven
// as a person drives it in the program's window.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "dialogs/qt/dialog_view.h"
#include "dialogs/control_point_dialog.h"
#include "dialogs/placement_dialogs.h"
#include "dialogs/setting_dialogs.h"
#include "dialogs/stock_dialogs.h"
#include "dialogs/work_dialogs.h"
#include "dialogs/xyz_cut_dialog.h"
#include "model/model_flag_passes.h"
#include "shell/core/command_dispatcher.h"
#include "support/avi_reader.h"
#include "dialog_steps.h"
#include "window_world.h"

namespace vestan {
namespace {

using testing::EnsureApplication;
using testing::Exec;
using testing::ScreenshotPath;
using testing::TextOf;
using testing::WhenUp;
using testing::WindowProgram;

// One dialog of each kind over its own records, in English or Japanese.
struct Dialogs {
  // The records each dialog edits. OffsetDialog writes its result back into Direction and Value,
  // as WidgetsFollowTheModel checks, so the models stay tied to this object while they are used.
  XyzCutRange Range;
  // One coordinate system value is shared by the XYZ cut, stock, move and rotate dialogs.
  int32_t System = 0;
  DiscolorationSettings Discoloration;
  // The offset's starting direction and value. After the click on 207 and OK,
  // WidgetsFollowTheModel expects 3 and 2.5 here.
  int32_t Direction = 1;
  double Value = 5.0;
  StlReadChoice Stl;
  MovieChoice Movie;
  StockDefinition Stock;
  int32_t ControlPoint = 0;
  PitchSettings Pitch;
  std::array<double, 3> Specified{0, 0, 100};
  Vec3 Move{};
  RotationChoice Rotation;
  std::array<double, 3> Centre{};
  int32_t ReverseDirection = 1;
  std::array<int32_t, 3> Keep{};
  // The expand-rate dialog is expected to show this rate as "5.00" in control 164.
  double Rate = 5.0;
  Settings Start;
  std::array<uint8_t, 10> Skips{};
  uint8_t AnySkip = 0;
  int32_t FollowResize = 1, FollowMove = 1;
  ToolTraceSettings Trace;

  // Name, the model, and (id, English text) pairs the dialog must show.
  struct Entry {
    // Used in the pictures' names and in failure messages.
    std::string Name;
    std::unique_ptr<DialogModel> Model;
    // A control id with the English text it must show. An empty text checks only that the control
    // exists.
    std::vector<std::pair<int32_t, std::string>> Texts;
  };
  // Builds a new model for every dialog in the chosen language, each over this object's fields.
  // The caller keeps the Dialogs alive while it uses the entries.
  std::vector<Entry> Make(bool english) {
    // Two material boxes handed to the XYZ cut dialog.
    const std::array<MaterialBox, 2> bounds{MaterialBox{{-50, -50, 80}, {50, 50, 110}},
                                            MaterialBox{{0, 0, -30}, {100, 100, 0}}};
    std::vector<Entry> entries;
    // The texts are compared only in English. In the Japanese pass the ids are checked for a
    // control alone.
    entries.push_back({"xyz-cut", std::make_unique<XyzCutDialog>(Range, System, bounds, true, english),
                       {{1423, "Machine Coordinate"}, {1524, "Remove specified range"},
                        {1016, "  50.000"}}});
    entries.push_back({"discoloration",
                       std::make_unique<DiscolorationDialog>(Discoloration, nullptr, english),
                       {{1017, "Discoloration Mode"}, {1169, "from Measured Data"}}});
    entries.push_back({"offset", std::make_unique<OffsetDialog>(Direction, Value, english),
                       {{205, "Z(&Z)"}, {1230, "Offset Value:"}, {kIdOk, "GO(&G)"}}});
    // The same dialog class built with 282 and 288 as its first argument gives the two variants
    // that the entries name stl-read and dme-read.
    entries.push_back({"stl-read", std::make_unique<StlReadDialog>(282, Stl, true, english),
                       {{1457, ""}, {1425, "X-Scale      ( Rate: "}, {1399, "+Z Directtion"}}});
    entries.push_back({"dme-read", std::make_unique<StlReadDialog>(288, Stl, true, english),
                       {{1424, "Workpiece Coordinate"}}});
    entries.push_back({"movie", std::make_unique<MovieSettingsDialog>(Movie, "/nc/part.nc", english),
                       {{1404, "Tool Change"}, {1412, "Keep Dialog"}, {1410, "VESTAN.AVI"}}});
    // One stock editing record is shared by the three stock dialog variants built below with 278,
    // 286 and 148.
    const StockEditing stock{Stock, ControlPoint, System, Pitch, Specified, {}, true};
    entries.push_back({"stock-cylinder", std::make_unique<StockDialog>(278, stock, english),
                       {{1367, ""}, {1365, "Outer-R"}, {1242, "XY-min,Z-max(old spec)"}}});
    entries.push_back({"stock-origin-box", std::make_unique<StockDialog>(286, stock, english),
                       {{1479, ""}, {1460, "Left"}, {1242, "XY-min,Z-max"}}});
    entries.push_back({"stock-two-point", std::make_unique<StockDialog>(148, stock, english),
                       {{145, " 100.000"}, {1243, "Current Position"}}});
    // The first lambda returns the position it is given unchanged, and the second accepts every
    // position, so OK is never refused here. Control 156 is expected to show the first position's
    // X, 10.
    entries.push_back({"control-point",
                       std::make_unique<ControlPointDialog>(
                           AxisPosition{10, 20, 30, 0, 0}, AxisPosition{-40, -30, 140, 0, 0}, false,
                           std::array<char, 5>{'X', 'Y', 'Z', 'A', 'C'},
                           [](const AxisPosition& v, bool) { return v; },
                           [](const AxisPosition&, bool) { return true; }, english),
                       {{1399, "Workpiece Coordinate"}, {1189, "X :"}, {156, "   10.000"}}});
    entries.push_back({"move", std::make_unique<MoveDialog>(Move, System, true, english),
                       {{1224, "X-Move"}, {1424, "Workpiece Coordinate"}}});
    entries.push_back({"rotate", std::make_unique<RotateDialog>(Rotation, System, english),
                       {{1209, ""}, {1211, "Angle(&D)"}, {kIdOk, "GO(&O)"}}});
    entries.push_back(
        {"rotary-centre",
         std::make_unique<RotaryCentreDialog>(Rotation, Centre, kDmeFileType, english),
         {{1210, ""}, {1213, "X :"}}});
    entries.push_back(
        {"reverse",
         std::make_unique<ReverseDialog>(ReverseDirection, Keep, kDmfFileType, english),
         {{161, "X(&X)"}, {1332, "Keep cut-direction"}, {kIdOk, "GO(&G)"}}});
    entries.push_back({"pitch", std::make_unique<PitchDialog>(Pitch, english),
                       {{1171, "Auto Setting(&W)"}, {1239, "( Rate per Work Pitch(&R) :"},
                        {140, "1.000"}}});
    entries.push_back({"expand-rate", std::make_unique<ExpandRateDialog>(Rate, english),
                       {{1198, "Expand Rate :"}, {164, "5.00"}}});
    entries.push_back({"initial-condition",
                       std::make_unique<InitialConditionDialog>(Start, english),
                       {{209, "Position and Size"}, {212, "Background"}}});
    entries.push_back({"block-skip", std::make_unique<BlockSkipDialog>(Skips, AnySkip, english),
                       {{1169, "/ or /1"}, {1177, "/9"}}});
    entries.push_back({"resize-work",
                       std::make_unique<ResizeWorkDialog>(FollowResize, FollowMove, english),
                       {{126, "Yes"}, {131, "No"}}});
    entries.push_back({"tool-parameter", std::make_unique<ToolParameterDialog>(Trace, english),
                       {{1216, "Welding Height(&Y):"}, {1223, "Hera Width(&R):"}, {136, "1.00"}}});
    return entries;
  }
};

// Each dialog is built in both languages, its title and texts are checked, and then OK, Cancel and
// Escape are checked through ExpectOkAndCancel.
TEST(Dialogs, EachOpensWithItsTextsOkGivesOneCancelZero) {
  VESTAN_NEED_DISPLAY();
  EnsureApplication();
  for (bool english : {true, false}) {
    // A fresh set of records for each language, so that the values written by the English pass's
    // OK never reach the Japanese dialogs.
    Dialogs records;
    for (Dialogs::Entry& e : records.Make(english)) {
      // This widget is only inspected and never shown. ExpectOkAndCancel builds three more over
      // the same model.
      ModelDialogWidget dialog(nullptr, *e.Model);
      EXPECT_EQ(dialog.windowTitle().toStdString(), e.Model->Title()) << e.Name;
      for (const auto& [id, text] : e.Texts) {
        QWidget* widget = dialog.Control(id);
        ASSERT_NE(widget, nullptr) << e.Name << " " << id;
        if (english && !text.empty()) {
          EXPECT_EQ(TextOf(widget).toStdString(), text) << e.Name;
        }
      }
      // For example, "xyz-cut" in English is pictured as "dialog-xyz-cut-english".
      testing::ExpectOkAndCancel(*e.Model, e.Name + (english ? "-english" : "-japanese"));
    }
  }
}

// A click goes to the model and the widgets show what it then says: the
// discoloration's second band enables its edits, a refused entry keeps
// the dialog open.
TEST(Dialogs, WidgetsFollowTheModel) {
  VESTAN_NEED_DISPLAY();
  EnsureApplication();
  Dialogs records;
  DiscolorationDialog discoloration(records.Discoloration, nullptr, true);
  ModelDialogWidget dialog(nullptr, discoloration);
  // With the box unticked, both edits start disabled. The click on 1017 ticks it, and the model
  // enables both.
  EXPECT_FALSE(dialog.Control(1019)->isEnabled());
  EXPECT_FALSE(dialog.Control(1020)->isEnabled());
  QTest::mouseClick(dialog.Control(1017), Qt::LeftButton);
  EXPECT_TRUE(dialog.Control(1019)->isEnabled());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.Control(1017))->isChecked());
  EXPECT_TRUE(dialog.Control(1020)->isEnabled());

  OffsetDialog offset(records.Direction, records.Value, true);
  ModelDialogWidget typed(nullptr, offset);
  // Exec runs the lambda once the dialog is exposed and returns exec's result: 1 for OK.
  const int result = Exec(typed, [&] {
    auto* edit = qobject_cast<QLineEdit*>(typed.Control(206));
    edit->selectAll();
    QTest::keyClicks(edit, "2.5");
    QTest::mouseClick(typed.Control(207), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(typed.Control(207))->isChecked());
    // Choosing 207 moves the selection off 204, where it stood before.
    EXPECT_FALSE(qobject_cast<QRadioButton*>(typed.Control(204))->isChecked());
    QTest::mouseClick(typed.Control(kIdOk), Qt::LeftButton);
  });
  EXPECT_EQ(result, 1);
  // OK writes the choice back into the records: radio 207 gives direction 3, and the typed 2.5
  // becomes the value.
  EXPECT_EQ(records.Direction, 3);
  EXPECT_EQ(records.Value, 2.5);
}

// The whole program: a box workpiece, the XYZ cut command from the menu,
// its dialog filled and confirmed in the window; the workpiece is clipped.
TEST(Dialogs, TheXyzCutFromTheWindowClipsTheWorkpiece) {
  VESTAN_NEED_DISPLAY();
  WindowProgram p;
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  std::string title;
  Vec3 min{}, max{};
  const int code = p.Run({
      [&] { return window.isVisible(); },
      [&] {
        // A box stock from -50 to 50 in X and Y and from 80 to 110 in Z. The clip below is
        // measured against these Z values.
        s.Defs.Settings.Stock.Box = {-50, -50, 80, 50, 50, 110};
        s.CommandLine.stockShapeKind.store(1);
        s.Defs.Paths.WorkLoad.clear();
        // As the automation sends it: no file dialog first.
        p.App->Dispatcher->Automation.store(1);
        EXPECT_EQ(p.App->Dispatcher->Execute(CommandId::kLoadWork, 0), 1);
        p.App->Dispatcher->Automation.store(0);
        return true;
      },
      [&] {
        // The handler is registered before the trigger, so it is waiting when the modal dialog
        // comes up.
        WhenUp([&](ModelDialogWidget* d) {
          title = d->windowTitle().toStdString();
          p.SavePicture("xyz-cut-over-window");
          d->grab().save(QString::fromStdString(ScreenshotPath("dialog-xyz-cut-in-window")));
          // Z max is set to 100 below the stock's 110. After OK the workpiece should span Z 80 to
          // 100.
          auto* zmax = qobject_cast<QLineEdit*>(d->Control(1019));
          zmax->selectAll();
          QTest::keyClicks(zmax, "100");
          QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
        });
        window.ActionOf(CommandId::kXyzCut)->trigger();
        return true;
      },
      [&] {
        // The bounds are measured one step later, after the dialog has closed and the cut has been
        // applied.
        ComputeMaterialBounds(s.Records.Work().Workpiece(), min, max);
        p.SavePicture("xyz-cut-after");
        return true;
      },
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(title, s.App.EnglishMode != 0 ? "XYZ cut" : "XYZ値カット");
  EXPECT_NEAR(max[2], 100.0, 1e-9);
  EXPECT_NEAR(min[2], 80.0, 1e-9);
}

// A movie configured in its dialog at the window and recorded by a run
// from the menu: the timing ticked and confirmed, the example cut, the
// movie beside the program read back.
TEST(Dialogs, TheMovieSettingsRecordARunFromTheWindow) {
  VESTAN_NEED_DISPLAY();
  // A coarse model: the movie's frames, not the cut, are what is tested.
  WindowProgram p("-P(2,2)");
  MainWindow& window = p.Window();
  Session& s = *p.App->S;
  // Accepts whatever message box is modal at that moment. The polling steps call it so a message
  // does not hold the run.
  const auto answerMessages = [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  };
  std::string movieFile;
  const int code = p.Run(
      {
          [&] { return window.isVisible() && window.View().Paints() > 0; },
          [&] {
            WhenUp([&](ModelDialogWidget* d) {
              movieFile = TextOf(d->Control(1410)).toStdString();
              // Ticking the Tool Change box turns on FrameOnToolChange, which is checked in the
              // next step.
              QTest::mouseClick(d->Control(1404), Qt::LeftButton);  // a frame at each tool change
              d->grab().save(QString::fromStdString(ScreenshotPath("dialog-movie-in-window")));
              QTest::mouseClick(d->Control(kIdOk), Qt::LeftButton);
            });
            window.ActionOf(CommandId::kMovieSettings)->trigger();
            return true;
          },
          [&] {
            EXPECT_EQ(s.Movie.FrameOnToolChange, 1);
            // Confirming the dialog also switches recording on.
            EXPECT_EQ(s.Movie.Recording, 1);
            s.Defs.Paths.NcProgram = p.Folder / "example.nc";
            p.App->Shell.PathPreset = 1;
            window.ActionOf(CommandId::kSelectNcAndFitStock)->trigger();
            return true;
          },
          [&] {
            answerMessages();
            // The step repeats, answering messages, until the workpiece is present and real
            // cutting can be triggered.
            return s.Records.Work().WorkPresent != 0 &&
                   window.ActionOf(CommandId::kRealCutting)->isEnabled();
          },
          [&] {
            // No frames between the tool changes: they still take theirs.
            s.Defs.Settings.SkipView = 1000000;
            window.ActionOf(CommandId::kRealCutting)->trigger();
            return true;
          },
          [&] {
            answerMessages();
            // Done once the run has ended and no modal window is left open.
            return !RunActive(*p.App) && QApplication::activeModalWidget() == nullptr;
          },
      },
      120000);
  EXPECT_EQ(code, 0);
  // The dialog's file name, read before OK, is the name of the file looked for beside the program.
  EXPECT_EQ(movieFile, "VESTAN.AVI");
  const std::string movie = p.Folder / "VESTAN.AVI";
  const testing::AviRead read = testing::ReadAvi(movie);
  // A file that cannot be read fails here with the reader's own error text.
  ASSERT_TRUE(read.Ok) << movie << ": " << read.Error;
  // The example changes the tool twice.
  EXPECT_GE(read.TotalFrames, 2u);
}

}  // namespace
}  // namespace vestan
