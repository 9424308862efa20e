/*
 * Maps a Qt key code to the program's virtual-key code: letters, digits and F1 to F12 are counted
 * from their first key, the named keys come from a table, and any other key gives 0.
 */
#include "shell/qt/qt_keys.h"

#include <Qt>

#include "platform/virtual_keys.h"

namespace vestan {

int32_t VirtualKeyOfQtKey(int key) {
  // Qt gives each letter key a single code in one run, so Key_C gives 'A' + 2, that is 'C'.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  // The function key's number counts from 1: Key_F3 gives F(1 + 2), F(3); F13 and above fall to
  // the default.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return vk::F(1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return vk::kBack;
    // Shift+Tab comes as Backtab and still counts as the Tab key.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::kTab;
    // The keypad's Enter and the main Return give the same code.
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::kReturn;
    case Qt::Key_Shift: return vk::kShift;
    case Qt::Key_Control: return vk::kControl;
    case Qt::Key_Alt: return vk::kMenu;
    case Qt::Key_Pause: return vk::kPause;
    case Qt::Key_Escape: return vk::kEscape;
    case Qt::Key_Space: return vk::kSpace;
    case Qt::Key_PageUp: return vk::kPrior;
    case Qt::Key_PageDown: return vk::kNext;
    case Qt::Key_End: return vk::kEnd;
    case Qt::Key_Home: return vk::kHome;
    case Qt::Key_Left: return vk::kLeft;
    case Qt::Key_Up: return vk::kUp;
    case Qt::Key_Right: return vk::kRight;
    case Qt::Key_Down: return vk::kDown;
    case Qt::Key_Insert: return vk::kInsert;
    case Qt::Key_Delete: return vk::kDelete;
    case Qt::Key_Asterisk: return vk::kMultiply;
    case Qt::Key_Plus: return vk::kAdd;
    case Qt::Key_Minus: return vk::kOemMinus;
    case Qt::Key_Period: return vk::kOemPeriod;
    case Qt::Key_Comma: return vk::kOemComma;
    case Qt::Key_Slash: return vk::kOemSlash;
    case Qt::Key_Colon: return vk::kOemColon;
    case Qt::Key_Semicolon: return vk::kOemSemicolon;
    case Qt::Key_At: return vk::kOemAt;
    case Qt::Key_BracketLeft: return vk::kOemOpenBracket;
    case Qt::Key_BracketRight: return vk::kOemCloseBracket;
    case Qt::Key_AsciiCircum: return vk::kOemCaret;
    case Qt::Key_Backslash: return vk::kOemBackslash;
    case Qt::Key_yen: return vk::kOemYen;
    // Any key not listed, such as F13 or a media key, gives 0.
    default: return 0;
  }
}

}  // namespace vestan
