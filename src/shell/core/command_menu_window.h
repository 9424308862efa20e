// The command menu window as data: its column of buttons, each the view key
// it sends and where the key says it comes from, and the texts it shows.
// The buttons do nothing of their own; the view's keys do the work. Main
// thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/core/menu_model.h"
#include "shell/core/view_keys.h"

namespace vestan {

inline constexpr size_t kCommandMenuButtonCount = 21;

struct CommandMenuButton {
  int32_t Id = 0;   // the control's id
  int32_t Key = 0;  // the view key it sends
  // False for undo and save, whose keys go as the view's own: the others
  // say they come from the command window, so the view is not centred at
  // the cursor (which lies on the button, not on the view).
  bool FromCommandWindow = true;
  // A separator line stands above this button.
  bool LineAbove = false;
};

// The buttons top to bottom; button i shows the command menu text i + 1.
const std::array<CommandMenuButton, kCommandMenuButtonCount>& CommandMenuButtons();

// The key press a button sends to the view: no cursor, no Shift or Ctrl.
ViewKeyPress CommandMenuKeyPress(const CommandMenuButton& button);

// The window's title and button i's text (UTF-8): the Japanese defaults,
// or the message file's heads with the buttons' own mnemonics.
std::string CommandMenuTitle(const LocalizedLabels& labels);
std::string CommandMenuButtonText(const LocalizedLabels& labels, size_t button);

}  // namespace vestan
