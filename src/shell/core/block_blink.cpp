/*
 * Shows a found block in the NC panes, then plays a list of pane states, one on each tick of a
 * repeating timer. The timer callback shares the step list and a counter, and it kills its own
 * timer after the last step.
 */
#include "shell/core/block_blink.h"

#include <memory>

#include "shell/core/pane_texts.h"

namespace vestan {

namespace {

constexpr int32_t kShown = static_cast<int32_t>(NcInfoState::kPicked);
constexpr int32_t kBlank = static_cast<int32_t>(NcInfoState::kEmpty);

void ShowState(ShellState& shell, Host& host, int32_t state) {
  shell.NcPick.State = state;
  host.RequestShellUpdate(ShellUpdate::kNcInfo);
}

}  // namespace

// Attribute 0 gives blank, shown; -1 gives shown, blank, shown; 1 gives blank, shown, blank,
// shown. Only the blank steps play the sound.
std::vector<BlinkStep> BlockBlinkSteps(int32_t attribute) {
  std::vector<BlinkStep> steps;
  if (attribute < 0) steps.push_back({kShown, false});
  steps.push_back({kBlank, true});
  steps.push_back({kShown, false});
  if (attribute > 0) {
    steps.push_back({kBlank, true});
    steps.push_back({kShown, false});
  }
  return steps;
}

void StartBlockBlink(ShellState& shell, Host& host, TimerTable& timers, int32_t attribute,
                     bool soundOn) {
  if (soundOn) host.PlaySound("pi.wav");
  ShowState(shell, host, kShown);
  auto steps = std::make_shared<const std::vector<BlinkStep>>(BlockBlinkSteps(attribute));
  auto next = std::make_shared<size_t>(0);
  // The callback captures shell, host and timers by reference, so they must outlive the timer.
  timers.Set(kBlockBlinkTimer, kBlockBlinkStepMs, [&shell, &host, &timers, soundOn, steps, next] {
    const BlinkStep& step = (*steps)[*next];
    // Another pick's block may have replaced this one's meanwhile.
    if (shell.NcPick.State == kShown || shell.NcPick.State == kBlank)
      ShowState(shell, host, step.State);
    if (step.Sound && soundOn) host.PlaySound("pi.wav");
    if (++*next == steps->size()) timers.Kill(kBlockBlinkTimer);
  });
}

}  // namespace vestan
