// The main window's information panes as data: every pane's text and look
// from the frame shown now (the run's latest while its thread works), the
// session's definitions and the panes' own switches; what a click on each
// pane does; and the jog on the position panes' halves with timer 1.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/measuring.h"
#include "platform/main_thread_queue.h"
#include "shell/core/command_ids.h"
#include "shell/core/cutting_run_control.h"
#include "shell/core/pane_texts.h"
#include "shell/core/status_cells.h"
#include "simulation/session_ports.h"
#include "simulation/view_frame.h"

namespace vestan {

// The jog's timer on the main window: 1 ms, its step growing by half each
// tick while below kJogStepLimit. It starts repeating only once the button
// has been held kJogHoldMs: a click steps once.
inline constexpr int32_t kJogTimerId = 1;
inline constexpr int32_t kJogTimerMs = 1;
inline constexpr int32_t kJogHoldMs = 400;
inline constexpr double kJogStepGrowth = 1.5;
inline constexpr double kJogStepLimit = 1000.0;

enum class PaneKind : int32_t {
  kNcLabel,
  kNcText,  // the program's name, or the block running
  kControllerName,
  kCoordinateMode,
  kAxisLabel,  // index 0-4: X, Y, Z and the rotary axes
  kPosition,
  kJogMinus,
  kJogPlus,
  kWorkLabel,
  kPitchValue,
  kMinMaxLabel,  // index 0-5: maximum X, Y, Z, minimum X, Y, Z
  kMinMax,
  kStopMode,  // index 0-3: as kStopModePaneOptions
  kStop,
  kEscape,
  kDCode,
  kDValue,
  kHCode,
  kHValue,
  kWorkpiece,
  kWorkpieceValue,
  kGet,
  kPut,
  kMeasuredData,
  kCountLabel,
  kCount,
  kPointLabel,  // index 0-2
  kPoint,
  kResultLabel,  // index 0-7
  kResult,
  kMeasureMessage,  // index 0-1
};

struct PaneKey {
  PaneKind Kind = PaneKind::kNcLabel;
  int32_t Index = 0;
  friend auto operator<=>(const PaneKey&, const PaneKey&) = default;
};

// Every pane of the window.
struct PaneBoard {
  Pane NcLabel, NcText, ControllerName;
  // The controller name's text and background colours, red, green, blue.
  std::array<int32_t, 6> ControllerColours{};
  Pane CoordinateMode;
  std::array<Pane, kCoordinatePanes> AxisLabels, Positions, JogMinus, JogPlus;
  Pane WorkLabel, Pitch;
  std::array<Pane, 6> MinMaxLabels, MinMax;
  std::array<Pane, 4> StopModes;
  Pane Stop, Escape;
  Pane DCode, DValue, HCode, HValue, Workpiece, WorkpieceValue, Get, Put;
  Pane MeasuredData, CountLabel, Count;
  std::array<Pane, 3> PointLabels, Points;
  std::array<Pane, 8> ResultLabels, Results;
  std::array<Pane, 2> MeasureMessages;

  // The pane of a key; null for an index out of its family.
  const Pane* Find(PaneKey key) const;
  Pane* Find(PaneKey key) { return const_cast<Pane*>(std::as_const(*this).Find(key)); }
  // Every key of the board, in board order.
  static std::vector<PaneKey> Keys();
};

enum class PaneActionKind {
  kNone,
  kCommand,  // the command is posted as its menu item would be
  kCoordinateCycle,
  kBlockDisplayToggle,
  // A point label: that axis's pick lock on or off (the others off).
  kPickAxisLock,
  kStop,
  kEscape,
  kJog,
  // The controller definition in the external editor, and the sync module's
  // GET and PUT (refused during a run: they change the offsets it reads).
  kEditController,
  kSyncGet,
  kSyncPut,
};

struct PaneAction {
  PaneActionKind Kind = PaneActionKind::kNone;
  CommandId Command = CommandId::kNone;
  int32_t Axis = 0;
  int32_t Direction = 0;  // the jog's: -1 or +1
  friend bool operator==(const PaneAction&, const PaneAction&) = default;
};

struct PaneClickFacts {
  int32_t RunActive = 0;
  int32_t StopOption = 0;
};

// What a click on a pane does: the stop modes switch between non-stop and
// their own option, the coordinate mode opens the control point dialog
// outside a run, the jog halves jog outside a run.
PaneAction PaneClickAction(PaneKey key, const PaneClickFacts& facts);

class StatusPanes {
 public:
  StatusPanes(const StatusPanesPort& port, ShellState& shell, CuttingRunControl& runs,
              MainThreadQueue& queue);
  // Kills the jog's timer.
  ~StatusPanes();
  StatusPanes(const StatusPanes&) = delete;
  StatusPanes& operator=(const StatusPanes&) = delete;

  // The position panes' display: 0 control point, 1 machine (control
  // point), 2 machine (tool point).
  int32_t CoordinateDisplay() const { return coordinateDisplay_; }
  // The measured point and the min/max shown in work coordinates.
  bool WorkCoordinates() const { return workCoordinates_; }

  // Every pane from frame (the run's latest while its thread works, else
  // one made from the session), the measured points (none: no cells) and
  // the view's mouse mode. The workpiece's extents are taken again only
  // while no run thread works on it and when it or the frame changed.
  PaneBoard Board(const ViewFrame& frame, const MeasuredPointList* measured, int32_t mouseMode);

  // The panes painted: the first paint plays the start sound while sound is
  // on, and waits for it; later paints play nothing. Unattended the panes
  // are not drawn, and nothing plays.
  void Painted();

  // A press on a pane: drawn flat until released; the coordinate cycle, the
  // block display, STOP, ESC and the jog are carried out here, a command is
  // returned for the window to post.
  PaneAction Press(PaneKey key);
  // Whether the pressed button is over the pressed pane: a held jog steps
  // only while it is.
  void HoldOver(bool over);
  // The button released: the jog ends, the pane is raised again.
  void Release();
  bool Jogging() const;
  std::optional<PaneKey> Pressed() const { return pressed_; }

 private:
  struct ExtentsKey {
    bool Present = false;
    bool Work = false;
    uint64_t Layout = 0;
    int32_t Slot = 0;
    std::vector<uint64_t> Serials;
    Placement Place{};
    Vec3 Origin{};
    Matrix3 Matrix{};
    friend bool operator==(const ExtentsKey&, const ExtentsKey&) = default;
  };
  void TakeExtents();
  void StartJog(int32_t axis, int32_t direction);
  void JogTick();
  // Moves the jogged axis by steps units (degrees on a rotary axis).
  void JogBy(double steps);
  void EndJog();
  TimerKey JogKey() const { return {kMainWindowTimers, kJogTimerId}; }

  StatusPanesPort port_;
  ShellState& shell_;
  CuttingRunControl& runs_;
  MainThreadQueue& queue_;

  int32_t coordinateDisplay_ = kDisplayControlPoint;
  bool workCoordinates_ = false;
  std::optional<PaneKey> pressed_;
  bool over_ = false;
  bool painted_ = false;
  int32_t jogAxis_ = 0;
  int32_t jogDirection_ = 0;
  double jogStep_ = 1.0;
  bool jogHeld_ = false;

  // The work offset's frame as last seen with no run thread working (the
  // interpreter moves it during a run).
  WorkOffsetFrame workFrame_;
  std::optional<ExtentsKey> extentsKey_;
  Vec3 min_{};
  Vec3 max_{};
};

}  // namespace vestan
