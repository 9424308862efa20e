// The link to the external text editor: the editor known by its program
// name, its command line built from the argument pattern, the jump macro
// file, the editor module's entries when one is loaded, and the programs
// that open definition files. Editors are started through the host's shell
// port with their arguments as a list: no shell reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/settings.h"
#include "platform/host.h"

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
  // The editor's window was found (by the editor module).
  int32_t WindowFound = 0;
  // The run moves the editor along.
  int32_t Follow = 0;
  int32_t MacroCommandId = 283;
  int32_t TeraPadExitCommand = 42;
  int32_t WzEditor = 0;
  // The NC program the editor was opened on.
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

// Opens the NC program in the editor: recognises it, starts it with its
// arguments, asks the editor module for its window. False when it could not
// be started (logged).
bool OpenInEditor(EditorLink& link, const EditorSettings& settings, Host& host,
                  const std::string& ncPath, int32_t line);

// The editor to the line (the view's picking, a subprogram's return).
void JumpEditorToLine(EditorLink& link, Host& host, int32_t line, int32_t extra);
// The editor's cursor with the run: line 1 the top.
void StepEditorCursor(EditorLink& link, Host& host, int32_t line, int64_t linesRead);
// Asks the editor to close.
void CloseEditor(EditorLink& link, Host& host);

// Opens a definition file in a program (the tool table's, the
// controller's, ...): the file is its one argument, whole, blanks and all
// (the list needs no quotes, which would become part of the name).
bool OpenFileInProgram(Host& host, const std::string& program, const std::string& file);

}  // namespace vestan
