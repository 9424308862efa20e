/*
 * Holds the command menu window's fixed button table, turns a button into the view key press it
 * sends, and maps a button's place to its label in the command menu texts.
 */
#include "shell/core/command_menu_window.h"

#include "platform/virtual_keys.h"

namespace vestan {

// The table is built on the first call and the same array is returned to every later caller.
const std::array<CommandMenuButton, kCommandMenuButtonCount>& CommandMenuButtons() {
  // The perspective button sends the view's "@" key: the code of the
  // character itself (0x40) is no key the view knows.
  static const std::array<CommandMenuButton, kCommandMenuButtonCount> kButtons = {{
      {165, 'R'}, {184, 'F'}, {223, 'Z'}, {218, 'W'}, {222, 'S'},
      {175, '1'}, {176, '2'}, {177, '3'}, {178, '4'}, {217, '5'},
      {214, '6'}, {215, '7'}, {216, '8'}, {219, '9'}, {224, '0'},
      {182, 'U'}, {183, 'D'}, {185, 'P'}, {186, vk::kOemAt},
      {221, 'C', false, true}, {220, 'B', false},
  }};
  return kButtons;
}

ViewKeyPress CommandMenuKeyPress(const CommandMenuButton& button) {
  ViewKeyPress press;
  press.Key = button.Key;
  press.Source = button.FromCommandWindow ? ViewKeySource::kCommandWindow : ViewKeySource::kWindow;
  return press;
}

std::string CommandMenuTitle(const LocalizedLabels& labels) { return labels.CommandMenuText(0); }

std::string CommandMenuButtonText(const LocalizedLabels& labels, size_t button) {
  // A place past the last button gives an empty text instead of reading another label.
  if (button >= kCommandMenuButtonCount) return {};
  // Text 0 is the title, so button 0 shows text 1 and button 20 shows text 21.
  return labels.CommandMenuText(button + 1);
}

}  // namespace vestan
