// The view's keys without a window: angles, zoom, display modes, the undo
// backup and undo.
#include "shell/core/view_keys.h"
#include "shell/core/pane_texts.h"
#include "shell/core/view_mouse.h"

#include <gtest/gtest.h>

#include "display/view_interaction.h"
#include "display/view_mapping.h"
#include "model/box_models.h"
#include "model/model_history.h"
#include "nc/run_control.h"
#include "platform/virtual_keys.h"
#include "simulation/session_runs.h"
#include "support/stl_meshes.h"

namespace vestan {
namespace {

struct KeyFixture : testing::FolderSession {
  SceneView View{S.Display};
  MachineDisplayFrame Display;
  ViewKeyFlags Flags;
  bool RunActive = false;

  KeyFixture() {
    S.App.EnglishMode = 1;
    SetViewSize(View.Camera, 800, 600);
  }
  ViewKeyAnswer Key(int32_t key, bool shift = false) {
    ViewKeyWorld world{Ports.ViewKeys, View, S.Meshes.Vices, Display, RunActive, false};
    return ViewKeyDown(world, Flags, ViewKeyPress{key, shift, false, ViewKeySource::kMacro, {}});
  }
  void Angles(double azimuth, double elevation) {
    S.View.Azimuth = azimuth;
    S.View.Elevation = elevation;
    UpdateViewAngleTrig(S.View);
  }
};

TEST(ViewKeys, AngleKeysTurnTheView) {
  struct Case {
    double Azimuth, Elevation;
    int32_t Key;
    bool Shift;
    double WantAzimuth, WantElevation;
  };
  const Case cases[] = {
      {10, 45, '5', false, 355, 45},
      {10, 200, '5', false, 25, 200},  // seen from below the turn goes the other way
      {350, 45, vk::Numpad(6), false, 5, 45},
      {10, 45, '1', false, 225, 45},
      {10, 45, '4', false, 315, 45},
      {270, 200, '7', true, 90, 20},
      {10, 355, 'D', false, 10, 5},
      {10, 5, 'U', false, 10, 355},
      {10, 45, '9', false, 270, 90},
      {10, 45, vk::Numpad(0), false, 0, 0},
  };
  for (const Case& c : cases) {
    KeyFixture f;
    f.Angles(c.Azimuth, c.Elevation);
    const ViewKeyAnswer answer = f.Key(c.Key, c.Shift);
    EXPECT_TRUE(answer.Handled && answer.Redraw);
    EXPECT_DOUBLE_EQ(f.S.View.Azimuth, c.WantAzimuth) << c.Key << " at " << c.Azimuth;
    EXPECT_DOUBLE_EQ(f.S.View.Elevation, c.WantElevation) << c.Key << " at " << c.Elevation;
    // The cache follows, exact at the quarter turns.
    if (c.WantElevation == 90) EXPECT_EQ(f.S.View.ElevationCos, 0.0);
  }
}

// Key 8 twice: the second press finds the view looking down already and
// changes nothing (not even the overlay); with Ctrl held before it, it
// brings the zoom home and Ctrl is then spent.
TEST(ViewKeys, KeyEightTwiceAndWithCtrl) {
  KeyFixture f;
  f.View.Camera.Zoom = 3.0;
  f.View.Camera.HomeZoom = 1.5;
  f.Key('8');
  EXPECT_EQ(f.S.View.Azimuth, 0.0);
  EXPECT_EQ(f.S.View.Elevation, 90.0);
  const uint64_t overlay = f.S.Display.Serial(kListOverlay);
  f.Key('8');
  EXPECT_EQ(f.S.Display.Serial(kListOverlay), overlay);
  EXPECT_EQ(f.View.Camera.Zoom, 3.0);

  f.Key(vk::kControl);
  f.Key('8');
  EXPECT_EQ(f.View.Camera.Zoom, 1.5);
  EXPECT_GT(f.S.Display.Serial(kListOverlay), overlay);
  EXPECT_EQ(f.Flags.CtrlHeld, 0);
  f.View.Camera.Zoom = 3.0;
  f.Key('8');
  EXPECT_EQ(f.View.Camera.Zoom, 3.0);
}

TEST(ViewKeys, ZoomKeysAndHome) {
  KeyFixture f;
  f.S.Defs.Settings.ExpandRate = 5.0;
  f.View.Camera.HomeZoom = 2.0;
  f.Key('W');
  EXPECT_DOUBLE_EQ(f.View.Camera.Zoom, 5.0);
  f.Key('S');
  f.Key('S');
  EXPECT_DOUBLE_EQ(f.View.Camera.Zoom, 0.2);
  f.Angles(100, 100);
  f.Key('R');
  EXPECT_EQ(f.View.Camera.Zoom, 2.0);
  EXPECT_EQ(f.S.View.Azimuth, f.S.View.HomeAzimuth);
  EXPECT_EQ(f.S.View.Elevation, f.S.View.HomeElevation);
  // A zero rate would lose the zoom for good: the keys leave it.
  f.S.Defs.Settings.ExpandRate = 0.0;
  f.Key('S');
  EXPECT_EQ(f.View.Camera.Zoom, 2.0);
}

// While a run holds the workpiece the keys read the copy its last handshake
// left, never the workpiece being cut (a build with thread checks ends the
// program at such a read): F centres on the copy, and the keys that would
// read the run's kept positions or cut a piece away do nothing.
TEST(ViewKeys, DuringARunTheKeysReadTheHandshakesCopy) {
  KeyFixture f;
  ASSERT_EQ(CreateBoxModel(f.S.Records.Work().Workpiece(), {0, 0, 0, 20, 20, 10}, 1.0), kModelOk);
  f.S.Records.Work().WorkPresent = 1;
  DexelModel copy;
  ASSERT_EQ(CreateBoxModel(copy, {100, 0, 0, 140, 20, 10}, 1.0), kModelOk);
  ViewCamera want = f.View.Camera;
  UpdateViewCentre(f.S.Defs, f.S.Memory.Offsets, f.S.View, 1, copy, f.Display, want);

  f.S.Control.Records.HandOver();
  ViewKeyWorld world{f.Ports.ViewKeys,
                     f.View,
                     f.S.Meshes.Vices,
                     f.Display,
                     true,
                     false,
                     {},
                     nullptr,
                     &copy,
                     true,
                     true};
  const ClientPoint cursor{400, 300};
  for (const int32_t key : {int32_t{'F'}, int32_t{'R'}, int32_t{'W'}, int32_t{'A'}, int32_t{'P'},
                            int32_t{'I'}, int32_t{'J'}, int32_t{vk::kDelete}})
    EXPECT_TRUE(
        ViewKeyDown(world, f.Flags, ViewKeyPress{key, false, false, ViewKeySource::kWindow, cursor})
            .Handled)
        << key;
  f.S.Control.Records.Lend();
  ViewKeyDown(world, f.Flags, ViewKeyPress{'F', false, false, ViewKeySource::kMacro, {}});
  EXPECT_EQ(f.View.Camera.Centre, want.Centre);
}

TEST(ViewKeys, DisplayModesCycle) {
  EXPECT_EQ(NextDisplayMode(1, 0.5, true), 0);
  EXPECT_EQ(NextDisplayMode(0, 0.5, true), 2);
  EXPECT_EQ(NextDisplayMode(2, 0.5, true), 1);
  EXPECT_EQ(NextDisplayMode(0, 1.0, true), 1);
  EXPECT_EQ(NextDisplayMode(0, 0.0, true), 0);
  EXPECT_EQ(NextDisplayMode(0, 0.0, false), 1);

  // T through the keys at alpha 0.5: 1, 0, 2, 1; the tool list is built
  // again when it shows.
  KeyFixture f;
  f.S.Defs.Colors.ToolAlpha = 0.5f;
  f.S.Defs.Settings.ToolDisplay = 1;
  std::vector<int32_t> seen;
  const uint64_t tool = f.S.Display.Serial(kListTool);
  for (int i = 0; i < 3; ++i) {
    f.Key('T');
    seen.push_back(f.S.Defs.Settings.ToolDisplay);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(f.S.Display.Serial(kListTool), tool + 2);
  // A at 1.0 without a workpiece: nothing; Q at 1.0: 1, 0, 1, the machine
  // built again when it shows again (its colours may have changed hidden).
  f.S.Defs.Colors.MachineAlpha = 1.0f;
  const uint64_t vice = f.S.Display.Serial(kListVice);
  const uint64_t head2 = f.S.Display.Serial(kListHead2);
  f.Key('Q');
  EXPECT_EQ(f.S.Display.Serial(kListVice), vice);
  f.Key('Q');
  EXPECT_EQ(f.S.Defs.Settings.MachineDisplay, 1);
  EXPECT_EQ(f.S.Display.Serial(kListVice), vice + 1);
  EXPECT_EQ(f.S.Display.Serial(kListHead2), head2 + 1);
  f.Key('A');
  EXPECT_EQ(f.S.Defs.Settings.WorkDisplay, 1);
}

// B takes a backup, C steps back one: past the oldest state it comes round
// the ring to the newest (3 slots: backups make slots 1 and 2 current, undo
// then visits 1, 0, 2, 1). Undo before any backup changes nothing; neither
// works during a run.
TEST(ViewKeys, BackupAndUndoWalkTheRing) {
  KeyFixture f;
  DexelModel& model = f.S.Records.Work().Workpiece();
  model.CountX = 11;
  model.CountY = 3;
  model.CountZ = 3;
  model.Pitch = 1;
  model.SlotCount = 3;
  ASSERT_EQ(InitDexelGrids(model), kModelOk);
  ASSERT_EQ(AllocDexelModel(model), kModelOk);
  f.S.Records.Work().WorkPresent = 1;
  f.S.Defs.Settings.UndoDepth = 3;
  // Each state a longer bar along X, so that a state shows which it is.
  const auto grow = [&](double length) { testing::AddBoxes(model, {{{0, 0, 0}, {length, 2, 2}}}); };
  const auto length = [&] { return testing::Column(model, kDirectionX, 1, 1).at(1); };
  grow(4);
  f.Key('C');
  EXPECT_EQ(model.CurrentSlot, 0) << "no backup yet";
  f.Key('B');
  grow(6);
  f.Key('B');
  grow(8);
  ASSERT_EQ(model.CurrentSlot, 2);

  f.View.Pick.IndicatorState = 1;
  struct Step {
    int32_t Slot;
    double Length;
  };
  for (const Step want : {Step{1, 6}, Step{0, 4}, Step{2, 8}, Step{1, 6}}) {
    f.Key('C');
    EXPECT_EQ(model.CurrentSlot, want.Slot);
    EXPECT_EQ(length(), want.Length) << "slot " << want.Slot;
  }
  EXPECT_EQ(f.View.Pick.IndicatorState, 0);

  f.RunActive = true;
  f.Key('B');
  f.Key('C');
  EXPECT_EQ(model.CurrentSlot, 1) << "refused during a run";

  // "UNDO" 0 (one slot): no backup is taken.
  f.RunActive = false;
  f.S.Defs.Settings.UndoDepth = 1;
  f.Key('B');
  EXPECT_EQ(model.CurrentSlot, 1);
}

// I swaps the machine's position with the one the last run ended at, J with
// the one kept at an alarm; a second press swaps back. Nothing kept, the
// tool hidden or a run going: nothing moves.
TEST(ViewKeys, PositionSwapKeys) {
  KeyFixture f;
  AxisPosition& machine = f.S.Records.Nc().Position.MachinePosition;
  machine = {1, 2, 3, 0, 0};
  f.Key('I');
  f.Key('J');
  EXPECT_EQ(machine, (AxisPosition{1, 2, 3, 0, 0})) << "nothing kept yet";

  f.S.Records.RunEndPosition().BlockNumber = 12;
  f.S.Records.RunEndPosition().MachinePosition = {10, 20, 30, 0, 0};
  f.S.Records.Nc().Position.Saved.BlockNumber = 4;
  f.S.Records.Nc().Position.Saved.MachinePosition = {7, 8, 9, 0, 0};
  f.RunActive = true;
  f.Key('I');
  EXPECT_EQ(machine, (AxisPosition{1, 2, 3, 0, 0})) << "refused during a run";
  f.RunActive = false;
  f.S.Defs.Settings.ToolDisplay = 0;
  f.Key('I');
  EXPECT_EQ(machine, (AxisPosition{1, 2, 3, 0, 0})) << "the tool is hidden";
  f.S.Defs.Settings.ToolDisplay = 1;

  EXPECT_TRUE(f.Key('I').Redraw);
  EXPECT_EQ(machine, (AxisPosition{10, 20, 30, 0, 0}));
  f.Key('J');
  EXPECT_EQ(machine, (AxisPosition{7, 8, 9, 0, 0}));
  EXPECT_EQ(f.S.Records.RunEndPosition().MachinePosition, (AxisPosition{1, 2, 3, 0, 0}));
  f.Key('J');
  f.Key('I');
  EXPECT_EQ(machine, (AxisPosition{1, 2, 3, 0, 0}));
}

// ^ before the basic work is there loads its STL file onto the workpiece's
// grid (and no more once it is there: then it cycles the basic work's
// display); with no file named, or during a run, nothing is loaded.
TEST(ViewKeys, CaretLoadsTheBasicWorkThenCyclesIt) {
  KeyFixture f;
  ASSERT_EQ(CreateBoxModel(f.S.Records.Work().Workpiece(), {0, 0, 0, 20, 20, 10}, 1.0), kModelOk);
  f.S.Records.Work().WorkPresent = 1;
  f.S.Defs.Settings.Pitch.WorkPitch = 1.0;
  f.Key(vk::kOemCaret);
  EXPECT_EQ(f.S.Records.Work().BasicModelLoaded, 0) << "no file named";
  f.S.Defs.Paths.BasicModel =
      f.Folder.Write("basic.stl", testing::AsciiStl(testing::BoxMesh({2, 2, 0}, {18, 18, 8})));
  f.RunActive = true;
  f.Key(vk::kOemCaret);
  EXPECT_EQ(f.S.Records.Work().BasicModelLoaded, 0) << "refused during a run";
  f.RunActive = false;
  f.S.Defs.Settings.BaseDisplay = 1;
  f.Key(vk::kOemCaret);
  ASSERT_EQ(f.S.Records.Work().BasicModelLoaded, 1);
  EXPECT_TRUE(f.S.Records.Work().BasicModel.Allocated());
  EXPECT_EQ(f.S.Defs.Settings.BaseDisplay, 1);
  f.Key(vk::kOemCaret);
  EXPECT_EQ(f.S.Defs.Settings.BaseDisplay, 0);
}

TEST(ViewKeys, WindowKeysAndCommandsComeBack) {
  KeyFixture f;
  EXPECT_EQ(f.Key('Z').Window, WindowKey::kZoomBox);
  EXPECT_EQ(f.Key(vk::F(2)).Window, WindowKey::kEditor);
  EXPECT_EQ(f.Key('H').Command, CommandId::kColouringMode);
  EXPECT_EQ(f.Key('E').Command, CommandId::kOpenInEditor);
  EXPECT_EQ(f.Key(vk::kOemAt).Command, CommandId::kPerspective);
  EXPECT_FALSE(f.Key('K').Handled);
  // While a drag or the zoom box is on, every key is swallowed.
  f.Flags.DragActive = 1;
  f.Angles(10, 45);
  EXPECT_TRUE(f.Key('5').Handled);
  EXPECT_EQ(f.S.View.Azimuth, 10.0);
}

// Delete at the cursor on two boxes one pitch apart: the picked box goes
// (with a backup that undo brings back); Shift keeps it and the other
// goes; on one box Shift+Delete says the whole is kept and changes nothing.
// The abort key pressed during the search stops it: nothing changes, no
// backup is taken and nothing is said.
TEST(ViewKeys, DeleteSeparatesThePieceUnderTheCursor) {
  const auto separate = [](bool twoBoxes, bool shift, auto check,
                           std::function<bool()> abortKeyDown = nullptr) {
    KeyFixture f;
    DexelModel& model = f.S.Records.Work().Workpiece();
    model.CountX = 8;
    model.CountY = 3;
    model.CountZ = 3;
    model.Pitch = 1;
    model.SlotCount = 2;
    ASSERT_EQ(InitDexelGrids(model), kModelOk);
    ASSERT_EQ(AllocDexelModel(model), kModelOk);
    if (twoBoxes)
      testing::AddBoxes(model, {{{0, 0, 0}, {3, 2, 2}}, {{4, 0, 0}, {7, 2, 2}}});
    else
      testing::AddBoxes(model, {{{0, 0, 0}, {7, 2, 2}}});
    f.S.Records.Work().WorkPresent = 1;
    f.S.Defs.Settings.UndoDepth = 2;
    // Looking down on the middle, the boxes filling most of the view.
    f.Angles(0, 90);
    f.View.Camera.Centre = {3.5 / 500, 1.0 / 500, 1.0 / 500};
    f.View.Camera.Zoom = 50.0;
    f.View.Camera.HomeZoom = 50.0;
    const WindowPoint at = ModelToWindow(f.S.View, f.View.Camera, 0, Vec3{1, 1, 2});
    ViewKeyWorld world{f.Ports.ViewKeys, f.View, f.S.Meshes.Vices, f.Display, false, false,
                       abortKeyDown};
    ViewKeyPress press{vk::kDelete, shift, false, ViewKeySource::kWindow,
                       ClientPoint{static_cast<int32_t>(std::lround(at.X)),
                                   static_cast<int32_t>(std::lround(at.Y))}};
    EXPECT_TRUE(ViewKeyDown(world, f.Flags, press).Redraw);
    check(f, model);
  };
  for (const bool shift : {false, true}) {
    separate(true, shift, [shift](KeyFixture& f, DexelModel& model) {
      const std::vector<double> kept =
          shift ? std::vector<double>{0, 3} : std::vector<double>{4, 7};
      EXPECT_EQ(testing::Column(model, kDirectionX, 1, 1), kept) << shift;
      EXPECT_EQ(model.CurrentSlot, 1) << "a backup was taken first";
      f.Key('C');
      EXPECT_EQ(testing::Column(model, kDirectionX, 1, 1), (std::vector<double>{0, 3, 4, 7}));
    });
  }
  separate(false, true, [](KeyFixture& f, DexelModel& model) {
    EXPECT_EQ(testing::Column(model, kDirectionX, 1, 1), (std::vector<double>{0, 7}));
    EXPECT_EQ(model.CurrentSlot, 0);
    const auto messages = f.Host.Texts(RecordingHost::Call::kMessage);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The Whole is selected for used part"), std::string::npos)
        << messages[0];
  });
  // The key goes down at the search's third segment.
  int32_t polls = 0;
  separate(
      true, false,
      [&polls](KeyFixture& f, DexelModel& model) {
        EXPECT_EQ(polls, 3) << "the search stopped at once";
        EXPECT_EQ(testing::Column(model, kDirectionX, 1, 1), (std::vector<double>{0, 3, 4, 7}));
        EXPECT_EQ(model.CurrentSlot, 0) << "no backup";
        EXPECT_TRUE(f.Host.Texts(RecordingHost::Call::kMessage).empty());
      },
      [&polls] { return ++polls >= 3; });
}

// Ctrl+P's file: "tmp.png", and with that one write-protected the first
// numbered one; a protected file keeps its bytes.
TEST(ViewKeys, TheViewsPngFilePassesAProtectedOne) {
  testing::ScratchFolder folder;
  const std::vector<uint8_t> pixels(4 * 2 * 3, 200);
  EXPECT_EQ(SaveViewPngFile(folder.Path(), pixels, 12, 4, 2), folder / "tmp.png");
  folder.Write("tmp.png", "kept");
  std::filesystem::permissions(folder / "tmp.png", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read);
  EXPECT_EQ(SaveViewPngFile(folder.Path(), pixels, 12, 4, 2), folder / "tmp1.png");
  EXPECT_EQ(testing::ScratchFolder::Read(folder / "tmp.png"), "kept");
  EXPECT_TRUE(std::filesystem::exists(folder / "tmp1.png"));
  EXPECT_EQ(SaveViewPngFile(folder.Path() + "/missing", pixels, 12, 4, 2), "");
}

// The block search reads the line the point's attribute names from the
// program file (either sign; a CR of the line end dropped); a point no
// block cut, or a face of no block, says so.
// The editor module's jump entry, as a module gives it.
int32_t jumpedTo = 0;
extern "C" void RecordJump(int32_t* line, int32_t, int32_t) { jumpedTo = *line; }

TEST(ViewKeys, TheBlockThatCutAPickedPoint) {
  testing::ScratchFolder folder;
  // Line 4 is longer than a line buffer: it is cut, and the lines after it
  // are still counted right.
  const std::string longLine = "(" + std::string(3000, 'L') + ")";
  folder.Write("p.nc", "%\nG90 G54\r\nG01 X10. F300\n" + longLine + "\nM30\n");
  const std::string program = folder / "p.nc";
  const std::string shownOfLong = longLine.substr(0, 255);
  struct Case {
    int32_t Attribute;
    NcInfoState State;
    const char* Text;
  };
  for (const Case& c : {Case{3, NcInfoState::kPicked, "G01 X10. F300"},
                        Case{-2, NcInfoState::kPicked, "G90 G54"},
                        Case{5, NcInfoState::kPicked, "M30"},
                        Case{4, NcInfoState::kPicked, shownOfLong.c_str()},
                        Case{9, NcInfoState::kPicked, ""},
                        Case{0, NcInfoState::kNotCut, ""},
                        Case{kNoBlockAttribute, NcInfoState::kDash, ""}}) {
    ShellState shell;
    RecordingHost host;
    FindPickedBlock(program, c.Attribute, shell, host);
    EXPECT_EQ(shell.NcPick.State, static_cast<int32_t>(c.State)) << c.Attribute;
    EXPECT_EQ(shell.NcPick.Text, c.Text) << c.Attribute;
    EXPECT_EQ(shell.NcPick.Line, c.Attribute);
  }
  // A program a read module reads takes its block from the module's record
  // of that line, never from the file.
  ShellState module;
  RecordingHost moduleHost;
  int64_t asked = 0;
  FindPickedBlock(program, -3, module, moduleHost, [&](int64_t line) {
    asked = line;
    return std::string("LINE         1.000,    2.000,    3.000");
  });
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(module.NcPick.State, static_cast<int32_t>(NcInfoState::kPicked));
  EXPECT_EQ(module.NcPick.Text, "LINE         1.000,    2.000,    3.000");
  // An editor that follows the program is moved to the line found; one
  // that does not is left alone.
  for (const int32_t follow : {1, 0}) {
    ShellState shell;
    RecordingHost host;
    shell.Editor.Follow = follow;
    shell.Editor.Plugin.Jump = reinterpret_cast<void*>(&RecordJump);
    jumpedTo = 0;
    FindPickedBlock(program, -2, shell, host);
    EXPECT_EQ(jumpedTo, follow != 0 ? 2 : 0);
  }
}

TEST(ViewMouseRules, ZoomBoxAndDragModes) {
  struct Case {
    ClientPoint A, B;
    int32_t Factor;
  };
  for (const Case& c : {Case{{10, 10}, {14, 100}, 0},   // 4 pixels wide: ignored
                        Case{{10, 10}, {210, 60}, 4},   // 800 / 200 beats 600 / 50
                        Case{{300, 300}, {250, 200}, 6},  // drawn backwards: 600 / 100 beats 800 / 50
                        Case{{-500, 0}, {900, 700}, 1}}) {  // beyond the view
    EXPECT_EQ(ZoomBoxFactor(800, 600, c.A, c.B), c.Factor) << c.A.X << "," << c.B.X;
  }
  EXPECT_EQ(ChooseDragMode(kDragRotate, {true, false, true}), kDragZoom);
  EXPECT_EQ(ChooseDragMode(kDragRotate, {false, true, true}), kDragPan);
  EXPECT_EQ(ChooseDragMode(kDragZoom, {false, false, false}), kDragRotate);
  EXPECT_EQ(ChooseDragMode(kDragPan, {false, false, false}), kDragPan);
  EXPECT_EQ(RightClickDragMode(kDragRotate), kDragPan);

  // A flick: only within 75 ms of a turn step; it turns the azimuth the
  // other way when seen from below.
  ViewDrag drag{4, 1, 1000, 0, 0};
  EXPECT_TRUE(StartsFlick(drag, 1074));
  EXPECT_FALSE(StartsFlick(drag, 1075));
  ViewState view;
  view.Azimuth = 5;
  view.Elevation = 200;
  FlickStep(view, drag);
  EXPECT_DOUBLE_EQ(view.Azimuth, 355);
  drag.LastTime = 0;  // a zoom or pan move
  EXPECT_FALSE(StartsFlick(drag, 10));
}

// Timer 7 runs only while a real cutting run turns a table: a lathe table,
// or a lathe flag, on a TABLE or mixed machine; its phase goes round 0-35.
TEST(ViewMouseRules, TheTableSpinsOnlyWhileARealRunTurnsIt) {
  MachineKinematics k;
  k.RotaryType = kRotaryTable;
  const std::array<int32_t, 2> none{}, first{1, 0};
  EXPECT_FALSE(RotaryAnimationRuns(kCuttingReal, k, none));
  EXPECT_TRUE(RotaryAnimationRuns(kCuttingReal, k, first));
  EXPECT_FALSE(RotaryAnimationRuns(kCuttingIdle, k, first));
  EXPECT_FALSE(RotaryAnimationRuns(kCuttingReal + 1, k, first)) << "skip cutting";
  k.SecondTableType = kTableLathe;
  EXPECT_TRUE(RotaryAnimationRuns(kCuttingReal, k, none));
  k.RotaryType = kRotaryHead;
  EXPECT_FALSE(RotaryAnimationRuns(kCuttingReal, k, first));
  EXPECT_EQ(NextAnimationPhase(0), 1);
  EXPECT_EQ(NextAnimationPhase(35), 0);
}

// Which cursor each mouse mode shows when chosen, on a press, and at rest
// (after a drag or a tool's release); the zoom box's points its way.
TEST(ViewMouseRules, TheCursorOfEachModeAndState) {
  struct Case {
    int32_t Mode, Chosen, Pressed, AtRest;
  };
  for (const Case& c : {Case{0, kCursorArrow, 0, kCursorArrow},
                        Case{1, 248, 248, 258}, Case{2, 249, 0, 258}, Case{3, 241, 0, 258},
                        Case{4, 246, 246, 258}, Case{5, 240, 240, 258}, Case{6, 240, 0, 258},
                        Case{7, 240, 0, 258}, Case{8, 240, 265, 258}, Case{9, 240, 266, 258},
                        Case{11, 247, 247, 238}, Case{12, 243, 243, 258},
                        Case{13, 245, 245, 258}, Case{14, 257, 257, 258}}) {
    EXPECT_EQ(CursorOfMouseMode(c.Mode), c.Chosen) << c.Mode;
    EXPECT_EQ(PressCursor(c.Mode), c.Pressed) << c.Mode;
    EXPECT_EQ(RestoreViewCursor(c.Mode), c.AtRest) << c.Mode;
  }
  const ClientPoint from{100, 100};
  EXPECT_EQ(ZoomBoxCursor(from, {150, 150}), 252);  // right and down
  EXPECT_EQ(ZoomBoxCursor(from, {150, 50}), 253);   // right and up
  EXPECT_EQ(ZoomBoxCursor(from, {150, 100}), 253);  // right, level
  EXPECT_EQ(ZoomBoxCursor(from, {50, 50}), 251);    // left and up
  EXPECT_EQ(ZoomBoxCursor(from, {100, 100}), 251);  // where it started
  EXPECT_EQ(ZoomBoxCursor(from, {50, 150}), 254);   // left and down
  EXPECT_EQ(PressStateCursor(1), 265);
  EXPECT_EQ(PressStateCursor(2), 266);
}

// The basis-point note opens for a right click this near the view's corner.
TEST(ViewMouseRules, TheBasisPointCorner) {
  EXPECT_TRUE(NearBasisCorner({10, 10}));
  EXPECT_FALSE(NearBasisCorner({10, 11}));
}

}  // namespace
}  // namespace vestan
