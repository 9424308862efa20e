// The ports to the desktop: asking the user (message boxes and questions),
// playing the program's sounds, opening documents or starting programs, and
// the desktop's windows and keyboard. The Host (host.h) serves them all; a
// part that needs only one takes that port. None of them may keep the
// caller waiting on another program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vestan {

enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

inline constexpr std::string_view kProductCaption = "VESTAN9";

// One message box. Texts are UTF-8.
struct HostMessage {
  std::string Caption{kProductCaption};
  std::string Text;
  MessageButtons Buttons = MessageButtons::kOk;
  MessageIcon Icon = MessageIcon::kNone;
  bool Topmost = false;
  // What a run without a person answers; a headless host returns it.
  MessageAnswer UnattendedAnswer = MessageAnswer::kOk;
};

class PromptPort {
 public:
  virtual ~PromptPort() = default;
  // Shows a message box owned by the main window and returns the answer;
  // with no one to ask, the message's unattended answer.
  virtual MessageAnswer ShowMessage(const HostMessage& message) = 0;
  // Tells the person at the window without waiting for an answer, also
  // while the automation sends commands (which log what they say): a box
  // that does not hold the program. Nobody there (no window, a batch job):
  // nothing, the caller's log line says it.
  virtual void ShowNote(const HostMessage&) {}
};

enum class SoundWait {
  kNo,           // starts the sound and returns (event sounds)
  kUntilPlayed,  // returns when the sound has played
};

class SoundPort {
 public:
  virtual ~SoundPort() = default;
  // Plays a sound of the sound bank by its file name ("toolchg.wav"), or
  // the system's error sound for "SystemHand". A sound whose file was not
  // found, or a port without audio, plays nothing.
  virtual void PlaySound(std::string_view name, SoundWait wait = SoundWait::kNo) = 0;
  // Stops the sound that is playing, if any.
  virtual void StopSound() {}
};

// A program to start: the program (a path, or a name searched on the
// system's path), its arguments one by one, and the folder it starts in
// (empty: the program's current folder).
struct ProgramStart {
  std::string Program;
  std::vector<std::string> Arguments;
  std::string WorkingFolder;
};

// The desktop's opener: it opens a file or an address with the application
// the desktop has for it.
inline constexpr std::string_view kDesktopOpener = "xdg-open";

class ShellPort {
 public:
  virtual ~ShellPort() = default;
  // Opens a file (a report, a help page) with the desktop's application for
  // it. False when nothing could open it (the file is not there, or no
  // opener is); a failure, also one the opener reports later, is logged and
  // said to the person at the window. Returns without waiting for the
  // application.
  virtual bool OpenWithDesktop(std::string_view path) = 0;
  // Starts a program (an editor, another copy of this program) and returns
  // at once. False when it could not be started.
  virtual bool StartProgram(const ProgramStart& start) = 0;
};

// One top-level window of the desktop.
struct DesktopWindow {
  uint64_t Id = 0;
  std::string Title;      // UTF-8
  std::string ClassName;  // the window class its program gave it
  int64_t Process = 0;    // the process that shows it; 0: not told
  // When that process started, in the system's clock ticks since boot
  // (later processes have larger values); 0: not known.
  uint64_t ProcessStart = 0;
  uint64_t Owner = 0;  // the window it belongs to (a dialog's main window); 0: none
};

// The desktop's windows and keyboard as other programs see them. Without a
// desktop (an unattended run) there are no windows and no key is down.
class DesktopPort {
 public:
  virtual ~DesktopPort() = default;
  // Every top-level window of the desktop, the program's own among them.
  virtual std::vector<DesktopWindow> TopLevelWindows() { return {}; }
  // The program's main window among them; 0 when it has none.
  virtual uint64_t OwnWindow() { return 0; }
  // Brings a window to the front and gives it the keyboard; false when
  // there is no such window.
  virtual bool BringWindowForward(uint64_t) { return false; }
  // Whether a key (a virtual-key code: a capital letter, a digit, a
  // modifier, the abort key) is down on the keyboard now, whichever window
  // has the input.
  virtual bool KeyDownNow(int32_t) { return false; }
};

}  // namespace vestan
