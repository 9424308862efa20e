/*
 * Opens an NC program in the configured text editor and keeps hold of that editor's window. The
 * editor is recognised from the end of its program name, which sets its kind, whether a loaded
 * plugin is released, and a short argument pattern. A pattern with %1 for the path and %2 for the
 * line is split into an argument list. After the editor starts, a loaded plugin reports its
 * window; without one, EditorWindowSearch polls the top-level windows by title on a timer, between
 * Start and End. Jumping, stepping and closing go through the plugin's entry points. A
 * Windows-looking editor that is missing here is replaced by VISUAL, EDITOR or the desktop opener.
 */
#include "shell/core/editor_link.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/text_fields.h"
#include "platform/child_process.h"
#include "platform/file_open.h"
#include "vestan9_module.h"

namespace vestan {

namespace {

// The program name without a trailing ".exe" (any case).
std::string_view WithoutExe(std::string_view program) {
  // The size check keeps substr in range. For example, "TeraPad.EXE" becomes "TeraPad", while
  // "exe" alone stays as it is.
  if (program.size() >= 4) {
    std::string tail(program.substr(program.size() - 4));
    for (char& c : tail) c = ToUpperAscii(c);
    if (tail == ".EXE") program.remove_suffix(4);
  }
  return program;
}

// The comparison ignores case through ToUpperAscii, and a text shorter than the ending never
// matches.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  const std::string_view tail = text.substr(text.size() - end.size());
  return std::equal(tail.begin(), tail.end(), end.begin(),
                    [](char a, char b) { return ToUpperAscii(a) == ToUpperAscii(b); });
}

// Window messages to Hidemaru, TeraPad and K2Editor have nothing to reach
// here: said once, then quietly nothing.
void NoWindowMessages(EditorLink& link, Host& host) {
  // MessagesLogged stays set on the link, so every later call for that link returns here without
  // logging.
  if (link.MessagesLogged) return;
  link.MessagesLogged = true;
  host.Log("The editor cannot be moved to a line or closed from here: its window messages have "
           "no counterpart on this system.");
}

// Only these three kinds count. Other editors without a plugin make the jump, step and close calls
// do nothing at all.
bool DrivenByMessages(const EditorLink& link) {
  return link.Kind == kEditorHidemaru || link.Kind == kEditorTeraPad || link.Kind == kEditorK2;
}

// Equal sizes plus a matching ending means the two whole names are equal, ignoring case.
bool SameNameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && EndsWithNoCase(a, b);
}

// The file name with its extension of a path (either separator).
std::string_view FileNameOf(std::string_view path) {
  // Either separator counts, so "C:\nc\A.NC" gives "A.NC". A path with no separator is returned
  // whole.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool StartsWith(std::string_view text, std::string_view start) {
  // substr clamps to the text, so a text shorter than start compares unequal.
  return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool WindowListed(const std::vector<DesktopWindow>& windows, uint64_t id) {
  return std::any_of(windows.begin(), windows.end(),
                     [id](const DesktopWindow& w) { return w.Id == id; });
}

// A program named without a folder, as the system's path finds it; the name
// itself otherwise (or when the path has none).
std::filesystem::path OnSearchPath(const std::string& name) {
  // A name holding a slash is returned as given and is not searched.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    // A missing colon gives the rest of the list as the last folder. An empty entry, as between
    // "::", has colon 0 and is skipped.
    const size_t colon = std::min(folders.find(':'), folders.size());
    const std::filesystem::path candidate =
        std::filesystem::path(std::string(folders.substr(0, colon))) / name;
    std::error_code ec;
    if (colon > 0 && std::filesystem::is_regular_file(candidate, ec)) return candidate;
    // The min keeps remove_prefix in range after the last folder, which ends the loop.
    folders.remove_prefix(std::min(colon + 1, folders.size()));
  }
  // When nothing is found, the bare name comes back. A caller can tell this case by the missing
  // slash.
  return name;
}

}  // namespace

// For example, -1 gives 283, 3 gives 148 (any other number below 16, negatives included, also adds
// 145), 20 gives 209 and 40 gives 243. Above 80, current is kept.
int32_t GetEditorMacroCommandId(int32_t macroNumber, int32_t current) {
  if (macroNumber == -1) return 283;
  if (macroNumber < 16) return macroNumber + 145;
  if (macroNumber <= 30) return macroNumber + 189;
  if (macroNumber <= 80) return macroNumber + 203;
  return current;
}

// Matching is on the name's ending, ignoring case, after ".exe" is cut. The first match wins.
// "MIW" only sets WzEditor and leaves Kind at its default, and an unrecognised name changes
// nothing.
EditorRecognition RecogniseEditor(std::string_view program) {
  const std::string_view name = WithoutExe(program);
  EditorRecognition r;
  if (EndsWithNoCase(name, "maruo") || EndsWithNoCase(name, "hidemaru")) {
    r.Kind = kEditorHidemaru;
    r.ReleasesPlugin = true;
    r.HidemaruMacro = true;
    r.ShortPattern = "/j%2 %1";
  } else if (EndsWithNoCase(name, "terapad")) {
    r.Kind = kEditorTeraPad;
    r.ReleasesPlugin = true;
    r.ShortPattern = "/j=%2 %1";
  } else if (EndsWithNoCase(name, "K2editor")) {
    r.Kind = kEditorK2;
    r.ReleasesPlugin = true;
    r.ShortPattern = "/j%2 %1";
  } else if (EndsWithNoCase(name, "MIW")) {
    r.WzEditor = true;
  } else if (EndsWithNoCase(name, "notepad")) {
    r.Kind = kEditorOther;
    r.ReleasesPlugin = true;
  }
  return r;
}

// The titles are tried in this order: full path first, then file name, with the " * " forms
// covering a modified file. Any other kind gives no titles, so the search finds nothing.
std::vector<std::string> EditorWindowTitles(int32_t kind, std::string_view ncPath) {
  const std::string path(ncPath), file(FileNameOf(ncPath));
  if (kind == kEditorTeraPad)
    return {path + " - TeraPad", path + " * - TeraPad", file + " - TeraPad", file + " * - TeraPad"};
  if (kind == kEditorK2)
    return {"[" + file + "] - K2Editor", path + " - K2Editor", file + " - K2Editor",
            "[変更][" + file + "] - K2Editor"};
  return {};
}

// A window qualifies when its title ends with the suffix and starts with the path or file name
// followed by a blank. For a path of 64 characters or more, it is enough that the title ends with
// the file name just before the suffix. The window whose process started last wins.
uint64_t FindHidemaruWindow(const std::vector<DesktopWindow>& windows, std::string_view program,
                            std::string_view ncPath) {
  const bool maruo = EndsWithNoCase(WithoutExe(program), "maruo");
  // The whole suffix is compared: Hidemaru's titles end with it.
  const std::string_view suffix = maruo ? " - Maruo" : " - 秀丸";
  const std::string_view mainTitle = maruo ? "Maruo" : "秀丸エディタ";
  const std::string_view file = FileNameOf(ncPath);
  const std::string starts[] = {std::string(ncPath) + " ", std::string(file) + " "};
  const DesktopWindow* frame = nullptr;
  const DesktopWindow* chosen = nullptr;
  for (const DesktopWindow& w : windows) {
    const std::string_view title = w.Title;
    if (title.empty()) continue;
    if (title == mainTitle) {
      frame = &w;
      continue;
    }
    if (!EndsWith(title, suffix)) continue;
    const bool begins = StartsWith(title, starts[0]) || StartsWith(title, starts[1]);
    const bool longPath =
        ncPath.size() >= 64 && EndsWith(title.substr(0, title.size() - suffix.size()), file);
    if (!begins && !longPath) continue;
    // On equal start times, the window listed first is kept.
    if (chosen == nullptr || w.ProcessStart > chosen->ProcessStart) chosen = &w;
  }
  // No window is reported when the window titled exactly mainTitle owns the chosen window.
  if (chosen == nullptr || (frame != nullptr && frame->Owner == chosen->Id)) return 0;
  return chosen->Id;
}

uint64_t FindEditorWindow(int32_t kind, const std::vector<DesktopWindow>& windows,
                          std::string_view program, std::string_view ncPath) {
  if (kind == kEditorHidemaru) return FindHidemaruWindow(windows, program, ncPath);
  for (const std::string& title : EditorWindowTitles(kind, ncPath))
    for (const DesktopWindow& w : windows)
      if (w.Title == title) return w.Id;
  return 0;
}

// For example, a file year of 2022 gives 42, and 2023 or later gives 31.
int32_t TeraPadExitCommandOfYear(int32_t year) { return year < 2023 ? 42 : 31; }

// The year of the program file's last write, in local time, from the first candidate that is a
// regular file with a readable write time. nullopt when there is none.
std::optional<int32_t> ProgramFileYear(std::string_view program) {
  std::string named(program);
  std::vector<std::string> names;
  // An unchanged size means there was no ".exe" ending, so "terapad" tries "terapad.exe" first and
  // then "terapad".
  if (WithoutExe(named).size() == named.size()) names.push_back(named + ".exe");
  names.push_back(named);
  for (const std::string& name : names) {
    std::error_code ec;
    const std::filesystem::path file = OnSearchPath(name);
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec) continue;
    // The file clock is converted to the system clock to get a time_t for localtime_r.
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(written)));
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) continue;
    return local.tm_year + 1900;
  }
  return std::nullopt;
}

namespace {

// The words of text split at blanks outside double quotes, the quotes
// removed. expand(text, i, word), when it takes the sequence at i, appends
// what stands for it to the word, moves i onto its last character and
// returns true; with toTheEnd set by it, the word then runs to the end.
template <typename Expand>
std::vector<std::string> SplitWords(std::string_view text, Expand expand) {
  // The quote characters are dropped. any lets an empty quoted word count, so `a "b c" ""` gives
  // "a", "b c" and "".
  std::vector<std::string> list;
  std::string current;
  bool quoted = false, any = false, toTheEnd = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // expand is tried before the quote and blank tests, so its sequences are taken even inside
    // quotes.
    if (expand(text, i, current, toTheEnd)) {
      any = true;
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted && !toTheEnd) {
      if (any) list.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) list.push_back(current);
  return list;
}

}  // namespace

// No sequences are expanded. For example, `-n "my file"` gives "-n" and "my file".
std::vector<std::string> SplitEditorArguments(std::string_view arguments) {
  return SplitWords(arguments, [](std::string_view, size_t, std::string&, bool&) { return false; });
}

std::vector<std::string> EditorArgumentList(std::string_view pattern, std::string_view ncPath,
                                            int32_t line, bool wzEditor) {
  // The line's number, at least 1.
  const std::string number =
      std::to_string(std::max<int64_t>(1, std::llabs(static_cast<int64_t>(line))));
  // For a WZ editor and a path with a blank, everything after %1 stays in the path's word, blanks
  // included.
  const bool pathToTheEnd = wzEditor && ncPath.find(' ') != std::string_view::npos;
  return SplitWords(
      pattern, [&](std::string_view text, size_t& i, std::string& word, bool& toTheEnd) {
        // A % not followed by 1 or 2 is kept as plain text.
        if (text[i] != '%' || i + 1 >= text.size() || (text[i + 1] != '1' && text[i + 1] != '2'))
          return false;
        // The pre-increment leaves i on the digit, so the loop's own ++i steps past it.
        const bool path = text[++i] == '1';
        word += path ? std::string(ncPath) : number;
        toTheEnd = toTheEnd || (path && pathToTheEnd);
        return true;
      });
}

// A macro name with either separator is used as given. Otherwise the name is appended to the
// program path, with a trailing "hidemaru" or "maruo" (any case) cut first. For example,
// "/opt/Hidemaru.exe" and "jump.mac" give "/opt/jump.mac".
std::string EditorMacroPath(std::string_view macroName, std::string_view program) {
  if (macroName.find('/') != std::string_view::npos ||
      macroName.find('\\') != std::string_view::npos)
    return std::string(macroName);
  std::string_view folder = WithoutExe(program);
  for (std::string_view end : {"hidemaru", "maruo"}) {
    if (EndsWithNoCase(folder, end)) {
      folder.remove_suffix(end.size());
      break;
    }
  }
  return std::string(folder) + std::string(macroName);
}

bool WriteEditorJumpMacro(const std::string& path, int32_t line) {
  const int32_t target = line <= 0 ? 0 : line - 1;
  return ReplaceFileContents(path, "moveto 0," + std::to_string(target) + ";\n") ==
         kFileReplaced;
}

// Ending here kills the timer, so its callback cannot run after the search is gone.
EditorWindowSearch::~EditorWindowSearch() { End(); }

void EditorWindowSearch::Start(EditorLink& link, const std::string& program,
                               const std::string& ncPath) {
  // Ending first clears any earlier search's timer and restores the cursor if it was shown.
  End();
  link_ = &link;
  program_ = program;
  ncPath_ = ncPath;
  looks_ = 0;
  // The first look happens at once. If it finds the window, or the desktop is empty, End has
  // already run and no timer is set.
  Look();
  if (!Searching()) return;
  // busy_ records that the cursor was shown, so End restores it exactly once.
  timers_.Set(kEditorSearchTimer, kEditorWindowPollMs, [this] { Look(); });
  busy_ = true;
  if (Cursor != nullptr) Cursor->Show();
}

void EditorWindowSearch::LookNow() {
  if (Searching()) Look();
}

void EditorWindowSearch::Look() {
  const std::vector<DesktopWindow> windows = host_.TopLevelWindows();
  // No desktop to look on (not even the program's own window).
  if (windows.empty()) return End();
  if (const uint64_t found = FindEditorWindow(link_->Kind, windows, program_, ncPath_)) {
    link_->Window = found;
    link_->ShownPath = ncPath_;
    link_->WindowFound = 1;
    return End();
  }
  // The first look from Start counts too. After kEditorWindowPolls looks without a find, the
  // failure is logged and the search ends.
  if (++looks_ < kEditorWindowPolls) return;
  host_.Log(program_ + ": the editor's window was not found.");
  End();
}

// Returns true only when a search was running and is now ended.
bool EditorWindowSearch::GiveUp() {
  if (!Searching()) return false;
  host_.Log(program_ + ": the search for the editor's window was given up.");
  End();
  return true;
}

// The cursor is restored only after Start showed it.
void EditorWindowSearch::End() {
  timers_.Kill(kEditorSearchTimer);
  link_ = nullptr;
  ncPath_.clear();
  if (!busy_) return;
  busy_ = false;
  if (Cursor != nullptr) Cursor->Restore();
}

bool OpenInEditor(EditorLink& link, const EditorSettings& settings, Host& host,
                  const std::string& ncPath, int32_t line, EditorWindowSearch* search) {
  // The file names are compared ignoring case. If the same file's editor is still being searched
  // for, looking again now may fill link.Window.
  if (search != nullptr && search->Searching() && SameNameNoCase(search->NcPath(), ncPath)) {
    // Its editor is starting: its window is looked for once more now and,
    // there, brought forward; a second editor would only stand in its way.
    search->LookNow();
    if (link.Window == 0) {
      host.Log(ncPath + ": the editor's window is still looked for; no second editor is started.");
      return true;
    }
  }
  if (link.Window != 0) {
    // The editor already shows the program: it comes forward, no second one.
    const std::vector<DesktopWindow> windows = host.TopLevelWindows();
    // A window still listed comes forward only when it shows the same file. Otherwise a new editor
    // starts and link.Window stays. A window no longer listed is forgotten.
    if (WindowListed(windows, link.Window)) {
      if (SameNameNoCase(link.ShownPath, ncPath)) {
        host.BringWindowForward(link.Window);
        return true;
      }
    } else {
      link.Window = 0;
      link.WindowFound = 0;
    }
  }
  const EditorRecognition r = RecogniseEditor(settings.ExecProgram);
  // Kind changes only for a recognised editor, and WzEditor is only ever turned on here.
  if (r.Kind >= 0) link.Kind = r.Kind;
  if (r.WzEditor) link.WzEditor = 1;
  // For recognised editors, a loaded plugin is cleared first and then released through the link's
  // callback.
  if (r.ReleasesPlugin && link.Plugin.Loaded()) {
    link.Plugin = {};
    if (link.ReleasePlugin) link.ReleasePlugin();
  }
  if (r.Kind == kEditorTeraPad) {
    // When the file's year cannot be read, the earlier exit command stays.
    if (const std::optional<int32_t> year = ProgramFileYear(settings.ExecProgram))
      link.TeraPadExitCommand = TeraPadExitCommandOfYear(*year);
  }
  std::string pattern = settings.ExecOption;
  // A two-character option is replaced by the recognised editor's short pattern.
  if (!r.ShortPattern.empty() && pattern.size() == 2) pattern = r.ShortPattern;
  if (r.HidemaruMacro) {
    link.MacroCommandId = GetEditorMacroCommandId(settings.MacroNumber, link.MacroCommandId);
    const std::string macro = EditorMacroPath(settings.MacroName, settings.ExecProgram);
    if (!WriteEditorJumpMacro(macro, 1)) host.Log(macro + ": the editor's jump macro was not written.");
  }
  ProgramStart start;
  start.Program = settings.ExecProgram;
  // The path goes as one argument whatever it holds: built as a text and
  // split again, a quote in it would have cut it.
  start.Arguments = EditorArgumentList(pattern, ncPath, line, link.WzEditor != 0);
  // On a failed start, the link is left as it was and false is returned.
  if (!host.StartProgram(start)) {
    host.Log(settings.ExecProgram + ": the editor could not be started.");
    return false;
  }
  link.Follow = 1;
  link.WindowFound = 0;
  // The plugin's FindWindow is preferred. Without it, a search is started only for message-driven
  // editors and only when one was passed in.
  if (link.Plugin.FindWindow != nullptr) {
    int32_t found = 0;
    reinterpret_cast<VsEditorFindWindow>(link.Plugin.FindWindow)(ncPath.c_str(), &found);
    link.WindowFound = found != 0 ? 1 : 0;
  } else if (DrivenByMessages(link) && search != nullptr) {
    search->Start(link, settings.ExecProgram, ncPath);
  }
  return true;
}

// Jump2 is preferred and gets extra as its in/out value; Jump gets line. Without a plugin, only
// message-driven editors react, by logging once.
void JumpEditorToLine(EditorLink& link, Host& host, int32_t line, int32_t extra) {
  if (link.Plugin.Jump2 != nullptr) {
    int32_t value = extra;
    reinterpret_cast<VsEditorJump2>(link.Plugin.Jump2)(&value, line, extra);
  } else if (link.Plugin.Jump != nullptr) {
    int32_t value = line;
    reinterpret_cast<VsEditorJump>(link.Plugin.Jump)(&value, line, extra);
  } else if (DrivenByMessages(link)) {
    NoWindowMessages(link, host);
  }
}

void StepEditorCursor(EditorLink& link, Host& host, int32_t line, int64_t linesRead) {
  if (link.Plugin.Loaded()) {
    if (line == 1 && link.Plugin.Top != nullptr) {
      reinterpret_cast<VsEditorTop>(link.Plugin.Top)(link.Kind, line);
    } else if (link.Plugin.Down2 != nullptr) {
      int64_t read = linesRead;
      reinterpret_cast<VsEditorDown2>(link.Plugin.Down2)(&read, line);
    } else if (link.Plugin.Down != nullptr) {
      int32_t value = line;
      reinterpret_cast<VsEditorDown>(link.Plugin.Down)(&value, line);
    }
  } else if (DrivenByMessages(link)) {
    NoWindowMessages(link, host);
  }
}

void CloseEditor(EditorLink& link, Host& host) {
  if (link.Plugin.Loaded()) {
    if (link.Plugin.Exit != nullptr) reinterpret_cast<VsEditorExit>(link.Plugin.Exit)(link.Kind);
  } else if (DrivenByMessages(link)) {
    NoWindowMessages(link, host);
  }
  // The window is forgotten in every case, so the next OpenInEditor starts an editor anew.
  link.WindowFound = 0;
  link.Window = 0;
}

EditorStandIns EditorStandIns::OfThisSystem() {
  EditorStandIns standIns;
  // An unset variable reads as empty, and ChooseEditorProgram then finds no words in it.
  standIns.Variable = [](std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::string(value) : std::string();
  };
  standIns.Here = [](std::string_view program) {
    if (program.empty()) return false;
    std::error_code ec;
    const std::filesystem::path found = OnSearchPath(std::string(program));
    // A name without a slash means the search path did not find it. The file must also be a
    // regular, executable file.
    if (found.string().find('/') == std::string::npos) return false;
    return std::filesystem::is_regular_file(found, ec) && ::access(found.c_str(), X_OK) == 0;
  };
  return standIns;
}

bool IsWindowsProgram(std::string_view program) {
  // A program counts as Windows when it has a backslash, a drive letter such as "C:", an ".exe"
  // ending, or a file name equal to one of the listed editors, ignoring case.
  if (program.find('\\') != std::string_view::npos) return true;
  if (program.size() >= 2 && program[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(program[0])))
    return true;
  if (EndsWithNoCase(program, ".exe")) return true;
  const std::string_view name = FileNameOf(program);
  for (std::string_view editor : {"notepad", "hidemaru", "maruo", "terapad", "k2editor", "miw"})
    if (SameNameNoCase(name, editor)) return true;
  return false;
}

EditorChoice ChooseEditorProgram(std::string_view program, const EditorStandIns& standIns) {
  EditorChoice choice;
  choice.Program = std::string(program);
  // A program that does not look like Windows, or that exists here, is kept with no arguments and
  // StandsIn false.
  if (!IsWindowsProgram(program) || standIns.Here(program)) return choice;
  // VISUAL is tried before EDITOR. For example, EDITOR="code --wait" gives the program "code" with
  // the argument "--wait", but only when "code" is found here.
  for (std::string_view variable : {"VISUAL", "EDITOR"}) {
    std::vector<std::string> words = SplitCommandArguments(standIns.Variable(variable));
    if (words.empty() || !standIns.Here(words.front())) continue;
    choice.Program = words.front();
    choice.Arguments.assign(words.begin() + 1, words.end());
    choice.StandsIn = true;
    return choice;
  }
  // When neither variable gives a program found here, the desktop opener is used if present;
  // otherwise the original program stays.
  if (standIns.Here(kDesktopOpener)) {
    choice.Program = std::string(kDesktopOpener);
    choice.StandsIn = true;
  }
  return choice;
}

EditorSettings WithEditorStandIn(const EditorSettings& settings, const EditorStandIns& standIns) {
  const EditorChoice choice = ChooseEditorProgram(settings.ExecProgram, standIns);
  if (!choice.StandsIn) return settings;
  EditorSettings standIn = settings;
  standIn.ExecProgram = choice.Program;
  // The pattern's words are split at blanks outside its quotes.
  standIn.ExecOption.clear();
  for (const std::string& argument : choice.Arguments)
    standIn.ExecOption +=
        (argument.find(' ') != std::string::npos ? "\"" + argument + "\"" : argument) + " ";
  standIn.ExecOption += "%1";
  return standIn;
}

bool OpenFileInProgram(Host& host, const std::string& program, const std::string& file,
                       int32_t englishMode, const EditorStandIns& standIns) {
  const EditorChoice choice = ChooseEditorProgram(program, standIns);
  // The configured name and the program actually started are logged, with the file appended as the
  // last argument.
  if (choice.StandsIn)
    host.Log(program + " is not on this system: " + file + " opens in " + choice.Program + ".");
  ProgramStart start;
  start.Program = choice.Program;
  start.Arguments = choice.Arguments;
  start.Arguments.push_back(file);
  if (host.StartProgram(start)) return true;
  // A failed start is logged and shown as a topmost message box, with its caption in English when
  // englishMode is nonzero.
  host.Log(choice.Program + ": it could not be started to open " + file + ".");
  HostMessage message;
  message.Caption =
      englishMode != 0 ? "The editor could not be started." : "エディターを起動できませんでした。";
  message.Text = choice.Program + " " + file;
  message.Topmost = true;
  host.ShowMessage(message);
  return false;
}

}  // namespace vestan
