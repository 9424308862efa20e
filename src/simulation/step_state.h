// The run's per-step state that lives from move to move, the ways a move
// ends the run, and what the run asks of the display.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "model/position_state.h"

namespace vestan {

struct Session;

// The most interpolation steps one move (or one NURBS span, or one turning
// revolution) may take; a move needing more ends the run with
// kAlarmMoveSteps.
inline constexpr int64_t kMaxStepsPerMove = 100'000'000;

// Why the run ends after a move; kNone: the next move follows.
enum class MoveEnd {
  kNone,
  kAlarm,        // the interpreter's alarm code (rotary lock, step count, NURBS data)
  kOverStroke,   // MoveStepState::OverStrokeAxis passed its stroke
  kStopHit,      // a stop-class interference broke the run off
  kCuttingLoad,  // a cutting-load limit of kind 1 or 2 was exceeded
  kAbort,        // the shell's abort
};

// What lives from move to move within one pass of the run.
struct MoveStepState {
  // The rotary radii at the start and at the end of the move: the end radii
  // of one move are the start radii of the next.
  std::array<double, 2> StartRadii{1.0, 1.0};
  std::array<double, 2> EndRadii{1.0, 1.0};
  // Where the machine stood when the move began.
  AxisPosition MachineStart{};
  // The line counter at the last redraw of skip cutting.
  int64_t LastSkipRedrawLine = 0;
  // The earliest time of the next frame a window is given between moves
  // (the skip-cutting and interference handshakes): such frames take at
  // most a quarter of the run's time.
  std::chrono::steady_clock::time_point NextPacedFrame{};

  // What the last move found.
  int64_t Steps = 0;  // of the move (NURBS: of the last span)
  int32_t OverStrokeAxis = -1;
  char OverStrokeLetter = ' ';
  int32_t CuttingLoadAlarm = 0;
  int32_t BlockAlarm = 0;  // a step of the block raised an alarm
  MoveEnd End = MoveEnd::kNone;

  // Tests read the poses here: per step "%.4f" tip X Y Z, axis X Y Z and
  // StepStatus; none: nothing is written.
  std::string* PoseTrace = nullptr;
};

// What the run shows: while someone watches (a window, a movie), the run
// publishes its frames and waits at its redraw handshakes; with no one,
// nothing is published and no redraw is waited for.
struct RunViewHooks {
  // Set by the main thread while a window shows the run or a movie records.
  std::atomic<int32_t> Window{0};
  // Set by the main thread from giving a window a frame to paint until the
  // window has shown it, while no movie records: a frame the run would
  // show meanwhile is published without its handshake, so that a window
  // slower than the run never holds the run up (it shows the latest frame
  // when it catches up). A frame asked for once (an image) still waits.
  std::atomic<int32_t> WindowBehind{0};
  // After a handshake the window rests (steady clock, nanoseconds since its
  // epoch) for three times as long as the handshake held the run, and at
  // least until its frame time is up: until then frames are published
  // without their handshake too, so that the window's handshakes take at
  // most a quarter of the run's time.
  std::atomic<int64_t> WindowRestsUntil{0};
  // Set by the main thread while a movie records: every frame is waited for.
  std::atomic<int32_t> EveryFrame{0};
  int32_t MultiProgram = 0;  // several programs in one run
};

}  // namespace vestan
