// An X server of the test's own (Xvfb on a free display), apart from the
// display the other tests share, so that its windows, its input focus and
// the keys it presses disturb no one else; and what a test does on it
// through a connection of its own: windows made and named as a program
// names them, keys pressed, events awaited (for at most a bound, never a
// fixed time), the screen saved as a picture.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vestan::testing {

// Waits until done() holds, asking again every few milliseconds, for at
// most timeoutMs; whether it came.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// An environment variable set for the object's life.
class HeldEnvironment {
 public:
  HeldEnvironment(const char* name, const std::string& value) : name_(name) {
    const char* was = std::getenv(name);
    had_ = was != nullptr;
    if (had_) was_ = was;
    setenv(name, value.c_str(), 1);
  }
  ~HeldEnvironment() {
    if (had_)
      setenv(name_, was_.c_str(), 1);
    else
      unsetenv(name_);
  }
  HeldEnvironment(const HeldEnvironment&) = delete;
  HeldEnvironment& operator=(const HeldEnvironment&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string was_;
};

// A child process started with its arguments as a list, ended (and
// reaped) with the object.
class ChildProgram {
 public:
  // environment: "NAME=value" entries put before the test's own.
  ChildProgram(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {},
               posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const std::string& mine : environment)
        replaced =
            replaced || entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
      if (!replaced) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  }
  ~ChildProgram() { End(); }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }
  // Asked to end; made to, if it has not after a while.
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!WaitUntil([this] { return waitpid(pid_, &status_, WNOHANG) != 0; }, 10000)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

class PrivateXServer {
 public:
  PrivateXServer() {
    // A display number of its own, far above those of desktops and of
    // xvfb-run: a server given its number checks that number's lock alone,
    // and touches no other server's sockets (as a search for a free one
    // from 0 may).
    for (int n = 600; n < 700 && display_.empty(); ++n) {
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      Start(n);
    }
    if (display_.empty()) return;
    connection_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_) != 0) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~PrivateXServer() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
  }

  // ":N"; empty when the server did not start.
  const std::string& Display() const { return display_; }
  bool Up() const { return connection_ != nullptr && xcb_connection_has_error(connection_) == 0; }
  xcb_connection_t* Connection() const { return connection_; }
  uint32_t Root() const { return root_; }

  uint32_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const uint32_t atom = reply != nullptr ? reply->atom : 0;
    std::free(reply);
    return atom;
  }
  // Every request sent so far has been carried out by the server.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  // A top-level window, white, at x, y of size w x h; shown when mapped.
  uint32_t MakeWindow(int16_t x, int16_t y, uint16_t w, uint16_t h, bool mapped = true) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const uint32_t window = xcb_generate_id(connection_);
    const uint32_t white = screen->white_pixel;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, x, y, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      &white);
    if (mapped) xcb_map_window(connection_, window);
    Sync();
    return window;
  }
  void SetText(uint32_t window, uint32_t property, uint32_t type, const std::string& text) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<uint32_t>(text.size()), text.data());
    Sync();
  }
  void SetLongs(uint32_t window, uint32_t property, uint32_t type,
                const std::vector<uint32_t>& values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
    Sync();
  }

  // The keycode of a keysym on the server's keyboard; 0 when it has none.
  uint8_t Keycode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const uint8_t first = setup->min_keycode;
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    auto* map = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr);
    uint8_t code = 0;
    if (map != nullptr) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
      const int n = xcb_get_keyboard_mapping_keysyms_length(map);
      for (int i = 0; i < n && code == 0; ++i)
        if (syms[i] == keysym) code = static_cast<uint8_t>(first + i / map->keysyms_per_keycode);
    }
    std::free(map);
    return code;
  }
  // A key pressed (or let go) on the server's keyboard, as a person does it.
  void Key(uint8_t keycode, bool down) {
    xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync();
  }

  // Waits for an event of this connection that matches, for at most
  // timeoutMs; whether one came.
  bool WaitForEvent(const std::function<bool(const xcb_generic_event_t&)>& matches,
                    int timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool found = matches(*event);
        std::free(event);
        if (found) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    }
  }

  // The window that has the input.
  uint32_t Focus() {
    auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const uint32_t window = reply != nullptr ? reply->focus : 0;
    std::free(reply);
    return window;
  }
  // Whether an event is the request to a window manager to activate
  // window (_NET_ACTIVE_WINDOW), as an application sends it. The root's
  // substructure is watched from here on.
  std::function<bool(const xcb_generic_event_t&)> ActivationOf(uint32_t window) {
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    Sync();
    return [activate = Atom("_NET_ACTIVE_WINDOW"), window](const xcb_generic_event_t& event) {
      if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
      const auto& m = reinterpret_cast<const xcb_client_message_event_t&>(event);
      return m.type == activate && m.window == window && m.data.data32[0] == 1;
    };
  }

  // The screen as a picture.
  QImage Screen() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    auto* image =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0,
                                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
                            nullptr);
    if (image == nullptr) return {};
    const QImage view(xcb_get_image_data(image), screen->width_in_pixels, screen->height_in_pixels,
                      QImage::Format_RGB32);
    QImage copy = view.copy();
    std::free(image);
    return copy;
  }

 private:
  // Starts the server on display n; display_ is set once it takes
  // connections (it writes its number then), else the server is gone.
  void Start(int n) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    server_ = std::make_unique<ChildProgram>(
        std::vector<std::string>{"Xvfb", ":" + std::to_string(n), "-displayfd",
                                 std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                                 "1024x768x24"},
        std::vector<std::string>{}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 30000) > 0) {
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number == std::to_string(n))
      display_ = ":" + number;
    else
      server_.reset();
  }

  std::unique_ptr<ChildProgram> server_;
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  uint32_t root_ = 0;
};

}  // namespace vestan::testing
