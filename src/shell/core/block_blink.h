// The NC data panes blink once a picked point's block is found: the block,
// a blank, the block again (twice over for a line a positive attribute
// names), one step each 100 ms on the main thread's timers, with the
// search's sound while sound is on.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host.h"
#include "platform/timers.h"
#include "shell/core/shell_state.h"
#include "shell/core/view_mouse.h"

namespace vestan {

// The blink's own timer on the view window (no timer of the window's own
// runs under this id).
inline constexpr TimerKey kBlockBlinkTimer{kViewWindowTimers, 9};
inline constexpr int32_t kBlockBlinkStepMs = 100;

// One 100 ms step: the NC pane's state (an NcInfoState) and whether the
// search's sound plays as it starts.
struct BlinkStep {
  int32_t State = 0;
  bool Sound = false;
  friend bool operator==(const BlinkStep&, const BlinkStep&) = default;
};

// The steps after the block is first shown; a negative attribute (a rapid
// line) holds the block one step longer and blinks once, a positive one
// blinks twice.
std::vector<BlinkStep> BlockBlinkSteps(int32_t attribute);

// Shows the found block and blinks it; the sound ("pi.wav") when soundOn.
// A blink under way is cut short by the next one.
void StartBlockBlink(ShellState& shell, Host& host, TimerTable& timers, int32_t attribute,
                     bool soundOn);

}  // namespace vestan
