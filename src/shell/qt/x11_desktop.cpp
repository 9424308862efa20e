/*
 * Queries the X server over a connection of its own, which Connection opens lazily and reopens
 * after an error. Each public call takes the mutex, gets the connection and only then asks.
 * TopLevelWindows sends every property request before it reads any reply. BringForward sends
 * _NET_ACTIVE_WINDOW and falls back to mapping, raising and focusing the window itself. KeyDown
 * maps a virtual-key code to keycodes through a keyboard mapping cached per connection, then tests
 * those keycodes in the server's keymap.
 */
#include "shell/qt/x11_desktop.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/system_info.h"

namespace vestan {

namespace {

// Interned in this order, so the Atom enum indexes atoms_: atoms_[kClientList] holds
// _NET_CLIENT_LIST, and so on; the array size must equal kAtomCount.
constexpr std::array<const char*, 6> kAtomNames{"_NET_CLIENT_LIST",   "_NET_WM_PID",
                                                "_NET_WM_NAME",       "UTF8_STRING",
                                                "_NET_ACTIVE_WINDOW", "_NET_SUPPORTED"};

// A reply of xcb, freed with free() as xcb asks.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;
// The reply is freed on every return path; a null reply stays null and compares equal to nullptr.
template <typename T>
XcbReply<T> Owned(T* reply) {
  return XcbReply<T>(reply, &std::free);
}

// Long enough for any title or list a desktop holds (in 32-bit units).
constexpr uint32_t kPropertyLongs = 1 << 16;

xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, uint32_t window, uint32_t property,
                                      uint32_t type = XCB_GET_PROPERTY_TYPE_ANY) {
  // An offset of 0 with the delete flag 0: the property is read from its start and left on the
  // window.
  return xcb_get_property(c, 0, window, property, type, 0, kPropertyLongs);
}

// The property's bytes; empty when it is missing or of another type.
std::string PropertyText(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  const auto reply = Owned(xcb_get_property_reply(c, cookie, nullptr));
  // A null reply (an error) or data that is not 8-bit gives empty text.
  if (reply == nullptr || reply->format != 8) return {};
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  // The length is in bytes here, and the text may hold embedded NULs, as WM_CLASS does.
  return std::string(bytes, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

// The property's 32-bit values.
std::vector<uint32_t> PropertyLongs(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  const auto reply = Owned(xcb_get_property_reply(c, cookie, nullptr));
  if (reply == nullptr || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes, so dividing by 4 gives the number of values: a 12-byte reply holds 3.
  return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// The class name of a WM_CLASS value: the second of its two strings.
std::string ClassOf(const std::string& wmClass) {
  // "xterm\0XTerm\0" gives a NUL at 5 and then "XTerm\0"; the resize at the next NUL leaves
  // "XTerm". Text with no NUL is taken whole.
  const size_t end = wmClass.find('\0');
  if (end == std::string::npos) return wmClass;
  std::string name = wmClass.substr(end + 1);
  if (const size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  return name;
}

// The keysyms a virtual-key code stands for.
std::vector<uint32_t> KeysymsOf(int32_t virtualKey) {
  // A letter matches both its upper-case and lower-case keysym, because a keyboard map may list
  // either: 'A' (65) asks for 65 and 97.
  if (virtualKey >= 'A' && virtualKey <= 'Z')
    return {static_cast<uint32_t>(virtualKey), static_cast<uint32_t>(virtualKey - 'A' + 'a')};
  if (virtualKey >= '0' && virtualKey <= '9') return {static_cast<uint32_t>(virtualKey)};
  switch (virtualKey) {
    case 0x10:  // Shift
      return {0xffe1, 0xffe2};
    case 0x11:  // Ctrl
      return {0xffe3, 0xffe4};
    case 0x12:  // Alt
      return {0xffe9, 0xffea};
    case 0x03:  // Break
      return {0xff6b};
    case 0x13:  // Pause
      return {0xff13};
    case 0x1b:  // Esc
      return {0xff1b};
    default:
      // Any other code has no keysyms, so KeycodesOf finds no keycode and KeyDown answers false.
      return {};
  }
}

}  // namespace

X11Desktop::X11Desktop(std::string display) : display_(std::move(display)) {}

X11Desktop::~X11Desktop() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

xcb_connection_t* X11Desktop::Connection() {
  // A connection in an error state is dropped and remade, and the cached keyboard mapping is
  // dropped with it.
  if (connection_ != nullptr && xcb_connection_has_error(connection_) == 0) return connection_;
  if (connection_ != nullptr) xcb_disconnect(connection_);
  connection_ = nullptr;
  keysyms_.clear();
  int screen = 0;
  // An empty display name passes null, so xcb uses DISPLAY; screen receives the screen number that
  // the name chooses.
  xcb_connection_t* c = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screen);
  if (c == nullptr || xcb_connection_has_error(c) != 0) {
    if (c != nullptr) xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps the roots iterator to the chosen screen; if rem reaches 0 first, no such screen exists.
  for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) {
    xcb_disconnect(c);
    return nullptr;
  }
  root_ = it.data->root;
  // Every intern request goes out before any reply is read.
  std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
  for (size_t i = 0; i < kAtomCount; ++i)
    cookies[i] =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
  for (size_t i = 0; i < kAtomCount; ++i) {
    const auto reply = Owned(xcb_intern_atom_reply(c, cookies[i], nullptr));
    // An atom that fails to intern is XCB_ATOM_NONE, and property asks made with it get no value.
    atoms_[i] = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
  }
  // The connection is stored only after the root and the atoms are set, so a half-made connection
  // is never kept.
  connection_ = c;
  return c;
}

std::vector<DesktopWindow> X11Desktop::TopLevelWindows() {
  std::lock_guard lock(mutex_);
  xcb_connection_t* c = Connection();
  if (c == nullptr) return {};
  // The window manager's list of the windows it manages; without one, every
  // child of the root (as a system without one lists its top-level windows,
  // hidden ones too).
  std::vector<uint32_t> ids =
      PropertyLongs(c, AskProperty(c, root_, atoms_[kClientList], XCB_ATOM_WINDOW));
  // An empty list, whether the manager has no _NET_CLIENT_LIST or the read failed, falls back to
  // the root's children.
  if (ids.empty()) {
    const auto tree = Owned(xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr));
    if (tree == nullptr) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    ids.assign(children, children + xcb_query_tree_children_length(tree.get()));
  }
  // Every question asked before the first answer is read: one round trip.
  struct Asked {
    // One cookie per property, in the same order as ids.
    xcb_get_property_cookie_t NetName, Name, Class, Pid, Owner;
  };
  std::vector<Asked> asked;
  asked.reserve(ids.size());
  for (const uint32_t id : ids)
    asked.push_back({AskProperty(c, id, atoms_[kNetWmName], atoms_[kUtf8String]),
                     AskProperty(c, id, XCB_ATOM_WM_NAME),
                     AskProperty(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                     AskProperty(c, id, atoms_[kWmPid], XCB_ATOM_CARDINAL),
                     AskProperty(c, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW)});
  std::vector<DesktopWindow> windows;
  windows.reserve(ids.size());
  // Every cookie is read here, the ones whose value goes unused too, so no reply is left pending
  // on the connection.
  for (size_t i = 0; i < ids.size(); ++i) {
    DesktopWindow w;
    w.Id = ids[i];
    const std::string netName = PropertyText(c, asked[i].NetName);
    const std::string name = PropertyText(c, asked[i].Name);
    // The UTF-8 _NET_WM_NAME wins; WM_NAME is used only when it is missing or empty.
    w.Title = netName.empty() ? name : netName;
    w.ClassName = ClassOf(PropertyText(c, asked[i].Class));
    const std::vector<uint32_t> pid = PropertyLongs(c, asked[i].Pid);
    if (!pid.empty()) {
      w.Process = pid[0];
      w.ProcessStart = ProcessStartTicks(w.Process);
    }
    const std::vector<uint32_t> owner = PropertyLongs(c, asked[i].Owner);
    // The first WM_TRANSIENT_FOR value is kept as the owner window.
    if (!owner.empty()) w.Owner = owner[0];
    windows.push_back(std::move(w));
  }
  return windows;
}

// Runs from BringForward with the lock held and a live connection, since it uses connection_
// directly. It answers true only when the root's _NET_SUPPORTED list names _NET_ACTIVE_WINDOW; a
// missing list answers false.
bool X11Desktop::ManagerActivates() {
  const std::vector<uint32_t> supported = PropertyLongs(
      connection_, AskProperty(connection_, root_, atoms_[kSupported], XCB_ATOM_ATOM));
  for (const uint32_t atom : supported)
    if (atom == atoms_[kActiveWindow]) return true;
  return false;
}

bool X11Desktop::BringForward(uint64_t window) {
  std::lock_guard lock(mutex_);
  xcb_connection_t* c = Connection();
  // X window ids are 32 bits and 0 names no window, so such values are refused before any request
  // is made.
  if (c == nullptr || window == 0 || window > UINT32_MAX) return false;
  const auto id = static_cast<xcb_window_t>(window);
  const auto attributes =
      Owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
  // The attribute read proves the window exists: an unknown id answers false before any message is
  // sent.
  if (attributes == nullptr) return false;
  // The window manager's request: from an application, no time, no window
  // of ours active.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = atoms_[kActiveWindow];
  message.data.data32[0] = 1;
  // Errors are read as each request is checked, none left in the queue.
  std::vector<xcb_void_cookie_t> asked{xcb_send_event_checked(
      c, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
      reinterpret_cast<const char*>(&message))};
  // The message is always sent; mapping, raising and focusing follow only when the manager does
  // not advertise _NET_ACTIVE_WINDOW.
  if (!ManagerActivates()) {
    // No window manager to do it: the window shown, on top, with the input
    // (which a window its parent keeps unviewable refuses).
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED)
      asked.push_back(xcb_map_window_checked(c, id));
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // Stack mode Above puts the window over its siblings.
    asked.push_back(xcb_configure_window_checked(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &above));
    asked.push_back(
        xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME));
  }
  // Each check waits for its request, and the error it returns is freed unread, so the answer
  // stays true once the window exists.
  for (const xcb_void_cookie_t cookie : asked) std::free(xcb_request_check(c, cookie));
  xcb_flush(c);
  return true;
}

// Runs from KeyDown with the lock held. Each keycode has keysymsPerKeycode_ entries, so entry i
// belongs to keycode firstKeycode_ + i / keysymsPerKeycode_: with a first keycode of 8 and 4 per
// keycode, entry 10 belongs to keycode 10.
std::vector<uint8_t> X11Desktop::KeycodesOf(int32_t virtualKey) {
  xcb_connection_t* c = connection_;
  if (keysyms_.empty()) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode;
    // The keycode range is inclusive: a minimum of 8 and a maximum of 255 give 248 keycodes, which
    // fits in uint8_t.
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    const auto mapping = Owned(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr));
    if (mapping == nullptr) return {};
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
    firstKeycode_ = first;
    keysymsPerKeycode_ = mapping->keysyms_per_keycode;
  }
  std::vector<uint8_t> codes;
  // Zero keysyms per keycode would divide by zero below, so no codes are returned then.
  if (keysymsPerKeycode_ == 0) return codes;
  const std::vector<uint32_t> wanted = KeysymsOf(virtualKey);
  for (size_t i = 0; i < keysyms_.size(); ++i) {
    for (const uint32_t sym : wanted) {
      if (keysyms_[i] != sym) continue;
      // The break stops after one match per entry, but a key carrying both 'a' and 'A' is still
      // pushed twice; one of them being down is enough for KeyDown.
      codes.push_back(static_cast<uint8_t>(firstKeycode_ + i / keysymsPerKeycode_));
      break;
    }
  }
  return codes;
}

bool X11Desktop::KeyDown(int32_t virtualKey) {
  std::lock_guard lock(mutex_);
  xcb_connection_t* c = Connection();
  if (c == nullptr) return false;
  const std::vector<uint8_t> codes = KeycodesOf(virtualKey);
  if (codes.empty()) return false;
  // The reply holds one bit per keycode, set while the key is down.
  const auto keymap = Owned(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
  if (keymap == nullptr) return false;
  for (const uint8_t code : codes)
    if ((keymap->keys[code / 8] >> (code % 8)) & 1) return true;
  return false;
}

}  // namespace vestan
