// The link to the external text editor: the editor known by its program
// name, its command line built from the argument pattern, the jump macro
// file, the editor module's entries when one is loaded, and the programs
// that open definition files. Editors are started through the host's shell
// port with their arguments as a list: no shell reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/settings.h"
#include "platform/host.h"
#include "platform/timers.h"
#include "shell/core/working_cursor.h"

namespace vestan {

// The editor module's entries (vestan9_module.h); null when absent.
struct EditorPluginEntries {
  void* FindWindow = nullptr;
  void* ExecProgram = nullptr;
  void* ExecOption = nullptr;
  void* Top = nullptr;
  void* Down = nullptr;
  void* Down2 = nullptr;
  void* Jump = nullptr;
  void* Jump2 = nullptr;
  void* Exit = nullptr;
  bool Loaded() const { return FindWindow != nullptr; }
};

// Editor kinds.
inline constexpr int32_t kEditorOther = 0;
inline constexpr int32_t kEditorHidemaru = 1;
inline constexpr int32_t kEditorTeraPad = 2;
inline constexpr int32_t kEditorK2 = 3;
inline constexpr int32_t kEditorPlugin = 99;

struct EditorLink {
  int32_t Kind = kEditorOther;
  // The editor's window was found (by the search after the start, or by the
  // editor module).
  int32_t WindowFound = 0;
  // The window the search found (0: none), kept until it goes or the editor
  // is closed, and the NC program it was found showing.
  uint64_t Window = 0;
  // The run moves the editor along.
  int32_t Follow = 0;
  int32_t MacroCommandId = 283;
  int32_t TeraPadExitCommand = 42;
  int32_t WzEditor = 0;
  std::string ShownPath;
  EditorPluginEntries Plugin;
  // Lets the editor module go (set by the program that loaded it).
  std::function<void()> ReleasePlugin;
  // The window messages of Hidemaru, TeraPad and K2Editor have no
  // counterpart here: said once.
  bool MessagesLogged = false;
};

// The jump macro's command id from "EXEC_MACRO_NO": -1 283, below 16 n + 145,
// 16-30 n + 189, 31-80 n + 203; a larger n leaves current.
int32_t GetEditorMacroCommandId(int32_t macroNumber, int32_t current);

// What the end of the editor program's name says (without regard to case,
// with or without ".exe"): the kind it sets (none: unchanged), whether a
// loaded editor module is let go, the argument pattern that replaces a
// two-character one, and the WZ Editor flag.
struct EditorRecognition {
  int32_t Kind = -1;  // -1: unchanged
  bool ReleasesPlugin = false;
  bool HidemaruMacro = false;
  std::string ShortPattern;  // empty: the pattern stays
  bool WzEditor = false;
};
EditorRecognition RecogniseEditor(std::string_view program);

// The editor's window is looked for after the start: at once, then every
// 100 ms on the main thread's timers, 100 looks in all, so an editor whose
// window never shows is given up after 10 seconds. The window goes on
// answering meanwhile.
inline constexpr int32_t kEditorWindowPollMs = 100;
inline constexpr int32_t kEditorWindowPolls = 100;
// The search's timer, on a timer window of the editor link's own.
inline constexpr int32_t kEditorLinkTimers = 4;
inline constexpr TimerKey kEditorSearchTimer{kEditorLinkTimers, 1};

// The search for a started editor's window (Hidemaru, TeraPad, K2Editor
// without the editor module). Main thread only.
class EditorWindowSearch {
 public:
  EditorWindowSearch(TimerTable& timers, Host& host) : timers_(timers), host_(host) {}
  // Ends a search under way.
  ~EditorWindowSearch();
  EditorWindowSearch(const EditorWindowSearch&) = delete;
  EditorWindowSearch& operator=(const EditorWindowSearch&) = delete;

  // Looks for the window of link's editor, started as program on ncPath:
  // once at once, then on the timer; found, the link keeps it. A search
  // under way ends first. With no desktop to look on (not even the
  // program's own window) nothing is waited for.
  void Start(EditorLink& link, const std::string& program, const std::string& ncPath);
  bool Searching() const { return link_ != nullptr; }
  // The NC program whose editor's window is looked for; empty when none.
  const std::string& NcPath() const { return ncPath_; }
  // One look now, as the timer's (the editor asked for again).
  void LookNow();
  // The escape key: the search is given up (logged); false when none was
  // going.
  bool GiveUp();
  // A search under way ended without a word (the window goes).
  void End();

  // The window's busy cursor while the search waits, and its own cursor
  // back at every end (found, not found, given up, ended). None: no
  // window.
  WorkingCursor* Cursor = nullptr;

 private:
  void Look();

  TimerTable& timers_;
  Host& host_;
  EditorLink* link_ = nullptr;
  std::string program_;
  std::string ncPath_;
  int32_t looks_ = 0;
  bool busy_ = false;
};

// The titles TeraPad's (kind 2) and K2Editor's (kind 3) window is looked
// for by, in the order tried; none for the other kinds.
std::vector<std::string> EditorWindowTitles(int32_t kind, std::string_view ncPath);

// Hidemaru's window (kind 1) among the top-level windows: one whose title
// begins with the NC path or its file name and a blank (or, for a path of
// 64 characters or more, whose title less the suffix ends with the file
// name) and ends with the suffix (" - Maruo" for "maruo", " - 秀丸" for
// "hidemaru"); of those, the one whose process started last. A window titled
// as the editor's frame ("Maruo", "秀丸エディタ") is no choice, nor is the
// window the frame belongs to. 0 when none is.
uint64_t FindHidemaruWindow(const std::vector<DesktopWindow>& windows, std::string_view program,
                            std::string_view ncPath);

// One look for the editor's window: kind 1 as FindHidemaruWindow, kinds 2
// and 3 the first window with each title in turn; 0 when none is there.
uint64_t FindEditorWindow(int32_t kind, const std::vector<DesktopWindow>& windows,
                          std::string_view program, std::string_view ncPath);

// TeraPad's exit command by the year its program file was written: 42
// before 2023, 31 from then on.
int32_t TeraPadExitCommandOfYear(int32_t year);
// The year (local time) a program file was last written: the name with
// ".exe" put after it when missing, else as given, each looked up on PATH
// when it names no folder. None when neither is a file.
std::optional<int32_t> ProgramFileYear(std::string_view program);

// The argument string split as a shell would split it: at blanks outside
// double quotes, the quotes removed.
std::vector<std::string> SplitEditorArguments(std::string_view arguments);

// The editor's arguments as a list, from the pattern split at its blanks
// outside its own double quotes: "%1" in a word becomes the NC path, whole
// whatever it holds (blanks, quotes, a leading "-"), "%2" the line (at
// least 1). With the WZ flag and a blank in the path, the path's word runs
// to the end of the pattern, as the quote closing there makes it.
std::vector<std::string> EditorArgumentList(std::string_view pattern, std::string_view ncPath,
                                            int32_t line, bool wzEditor);

// Where the Hidemaru jump macro goes: the name itself when it holds a
// folder, else beside the editor program.
std::string EditorMacroPath(std::string_view macroName, std::string_view program);
// Writes "moveto 0,<line - 1>;" (line 0 counts as 1) through a temporary
// file; false when it could not be written.
bool WriteEditorJumpMacro(const std::string& path, int32_t line);

// Opens the NC program in the editor. The editor's window found before and
// still there showing the same program (names compared without regard to
// case) is brought forward, and nothing is started; while search still
// looks for the window of that program's editor, it looks once more now:
// found, the window is brought forward, else nothing is started. Otherwise
// the editor is recognised, started with its arguments, and its window
// looked for: by the editor module when one is loaded, else for Hidemaru,
// TeraPad and K2Editor by search among the desktop's windows (none: not
// looked for). False when it could not be started (logged).
bool OpenInEditor(EditorLink& link, const EditorSettings& settings, Host& host,
                  const std::string& ncPath, int32_t line, EditorWindowSearch* search = nullptr);

// The editor to the line (the view's picking, a subprogram's return).
void JumpEditorToLine(EditorLink& link, Host& host, int32_t line, int32_t extra);
// The editor's cursor with the run: line 1 the top.
void StepEditorCursor(EditorLink& link, Host& host, int32_t line, int64_t linesRead);
// Asks the editor to close.
void CloseEditor(EditorLink& link, Host& host);

// Where a stand-in for a Windows editor comes from: the user's variables
// (empty when unset) and whether a program is here (a file as named, or a
// name without a folder found on PATH).
struct EditorStandIns {
  std::function<std::string(std::string_view name)> Variable;
  std::function<bool(std::string_view program)> Here;
  // This system's: the process's environment and its PATH.
  static EditorStandIns OfThisSystem();
};

// A program of Windows: a name ending in ".exe", with a "\" or a drive
// letter, or an editor known from there (Notepad, Hidemaru, Maruo, TeraPad,
// K2Editor, WZ Editor's MIW).
bool IsWindowsProgram(std::string_view program);

// The program a file is opened in for the settings' program, and the
// arguments that go before the file's.
struct EditorChoice {
  std::string Program;
  std::vector<std::string> Arguments;
  // Not the settings' program, which is a Windows program not here.
  bool StandsIn = false;
};
// The settings' program itself unless it is a Windows program that is not
// here; then the user's editor ($VISUAL, else $EDITOR, each split into its
// program and arguments, when its program is here), else the desktop's
// opener "xdg-open" when it is here. None of them here: the settings'
// program as it is.
EditorChoice ChooseEditorProgram(std::string_view program, const EditorStandIns& standIns);

// The editor settings with the NC program's editor replaced by its stand-in
// (the pattern then gives the path alone, after the stand-in's arguments);
// as they are when the settings' editor needs none.
EditorSettings WithEditorStandIn(const EditorSettings& settings, const EditorStandIns& standIns);

// Opens a definition file in a program (the tool table's, the
// controller's, ...), or in its stand-in (ChooseEditorProgram): the file is
// its one argument, whole, blanks and all (the list needs no quotes, which
// would become part of the name). A program that cannot be started is
// logged and said in a message box (English or Japanese).
bool OpenFileInProgram(Host& host, const std::string& program, const std::string& file,
                       int32_t englishMode = 0,
                       const EditorStandIns& standIns = EditorStandIns::OfThisSystem());

}  // namespace vestan
