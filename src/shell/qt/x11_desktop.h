// The X desktop as other programs see it, through xcb on a connection of
// its own: the top-level windows (the window manager's client list, else
// the root's children) with their titles, classes and processes, bringing
// one forward, and the keys down on the keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ports.h"

struct xcb_connection_t;

namespace vestan {

class X11Desktop {
 public:
  // display: the X display to ask (empty: the one DISPLAY names); the
  // connection is made at the first question and kept.
  explicit X11Desktop(std::string display = {});
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // None when the display does not answer.
  std::vector<DesktopWindow> TopLevelWindows();
  // Asks the window manager to activate the window (_NET_ACTIVE_WINDOW);
  // without one that would, maps, raises and focuses it itself. False when
  // there is no such window.
  bool BringForward(uint64_t window);
  // A key by its virtual-key code: the letters, the digits, Shift, Ctrl,
  // Alt, and the keys the abort key may be (Esc, Break, Pause); false for
  // others.
  bool KeyDown(int32_t virtualKey);

 private:
  // Each an interned atom's name.
  enum Atom { kClientList, kWmPid, kNetWmName, kUtf8String, kActiveWindow, kSupported, kAtomCount };
  // The connection, made when missing; null when the display does not
  // answer. The lock is held.
  xcb_connection_t* Connection();
  bool ManagerActivates();
  std::vector<uint8_t> KeycodesOf(int32_t virtualKey);

  std::mutex mutex_;
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
  std::array<uint32_t, kAtomCount> atoms_{};
  // The keyboard's keysyms per keycode, read once.
  uint8_t firstKeycode_ = 0;
  uint8_t keysymsPerKeycode_ = 0;
  std::vector<uint32_t> keysyms_;
};

}  // namespace vestan
