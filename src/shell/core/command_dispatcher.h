// Every command of the main window by its id, as one entry point: the menu,
// the accelerators, the command menu window, drops, the batch worker and the
// macro runner all come through Execute. The run commands go to the run
// control, the image to the display, the end of the program to the app;
// dialogs to the dialog port. Runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "modelfiles/compressed_model_file.h"
#include "shell/core/command_ids.h"
#include "shell/core/command_ports.h"
#include "shell/core/dialog_port.h"
#include "shell/core/document_commands.h"
#include "shell/core/editor_link.h"
#include "shell/core/main_window_rules.h"
#include "shell/core/shell_state.h"
#include "simulation/session_ports.h"

namespace vestan {

// The result of an id nobody dispatches.
inline constexpr int64_t kCommandUnknown = 0;

// The display switches the commands own, shown as the menu's check marks.
struct CommandToggles {
  // The scene's display flag of the workpiece. (The axes and the mesh mode
  // are the settings' "BASIC AXIS" and "MESH MODE", which the scene reads.)
  int32_t WorkDisplayFlag = 0;
  // Shift was held when the path display was switched.
  int32_t PathShift = 0;
  int32_t CommandMenuShown = 0;
  int32_t ToolDialogShown = 0;
  // The view's mouse mode and its side flag.
  int32_t MouseMode = 0;
  int32_t MouseSide = 0;
};

// What the function keys look at: a selected program, the simulation
// modules of the first two slots (F8, F9).
FunctionKeyFacts FunctionKeyFactsOf(const ModuleLinks& modules, const ShellState& shell);

class CommandDispatcher {
 public:
  // records are what the commands read and switch themselves, document the
  // ports the document commands take.
  CommandDispatcher(const CommandRecords& records, const DocumentPorts& document, ShellState& shell,
                    DialogPort& dialogs);

  // Carries out command id with its argument. Results: 1 done, 0 cancelled
  // or refused (and any id nobody dispatches), -1 when the NC data check of
  // kSelectNcAndFitStock or kVerifyReport found errors. While a run is
  // going, the commands that change what it reads (the files, the
  // workpiece, the tool centre mode) are refused.
  int64_t Execute(CommandId id, int64_t lParam);
  // The dialogs the commands open (the view's basis point note too).
  DialogPort& Dialogs() { return dialogs_; }
  // The view's editor keys (virtual-key codes): E the NC program in the
  // editor; F1 the help; F2 the tool (and arbor) table, F3 the controller,
  // F4 the machine definition, each in its editor program; with Ctrl, F1 the
  // settings file, F2 the verify template and F3 the macro file named last
  // (in "EXEC_PROGRAM", unless a macro runs); X another copy of the
  // program. False for any other key.
  bool EditorKey(int32_t virtualKey, bool ctrl);

  // The run control; none: the run commands are refused.
  void SetRunPort(RunCommandPort* port) { run_ = port; }
  // Where a started editor's window is looked for; none: it is not.
  void SetEditorSearch(EditorWindowSearch* search) { editorSearch_ = search; }
  // Saves the view as a PNG file under the name given; returns 1 when
  // written. None: the image command is refused.
  std::function<int32_t(const std::string& path)> SaveImage;
  // Ends the program (the window's end); none: the exit command does nothing.
  std::function<void()> Exit;
  // Whether Shift is held (the path display remembers it); none: never.
  std::function<bool()> ShiftHeld;
  // Sound was switched on: the sounds are loaded (once); none: nothing.
  std::function<void()> SoundsOn;
  // A picking mouse mode (248-256) was chosen: the measured points start
  // again (unless Ctrl is held); none: nothing.
  std::function<void()> PickModeChosen;
  // A mouse mode was chosen (by its command): the view shows its cursor;
  // none: nothing.
  std::function<void(int32_t mode)> MouseModeChosen;

  // Set while the batch worker or the macro runner sends commands: nobody
  // is asked, messages go to the log.
  std::atomic<int32_t> Automation{0};
  // Set when the program's end begins: from then on every command is
  // refused (a menu run command met during the shut-down's waits starts no
  // run).
  std::atomic<int32_t> Ending{0};
  // The last data check found NC errors and reported them; the batch worker
  // reads it.
  std::atomic<int32_t> NcErrorReported{0};
  // Nothing but the commands changes the session between two of them (no
  // window, no person): under automation the data check of a fitting
  // selection then serves the verify report sent right after it, or after
  // the run sent right after it.
  bool KeepsChecks = false;

  // Where a Windows editor the settings name, which is not here, finds its
  // stand-in.
  EditorStandIns StandIns = EditorStandIns::OfThisSystem();

  CommandToggles Toggles;
  // Whether the model files' compression can be used, asked once.
  CompressionApiCache Compression;
  // The image file of the image command (the path preset names it).
  std::string ImageFile;

  // The check marks brought up to date from the toggles and the records.
  void UpdateChecks();
  MenuCheckFacts CheckFacts() const;

 private:
  bool Automated() const;
  bool RunBusy() const;
  DocumentContext Context();
  // What is left to the command after a dialog's OK.
  void AfterDialog(CommandId id, DocumentContext& context);
  int64_t RunCommand(CommandId id);
  int64_t TogglePath(CommandId id);
  int64_t SaveViewImageCommand();
  int64_t ToggleCommand(CommandId id);
  int64_t WindowCommand(CommandId id);

  CommandRecords r_;
  DocumentPorts document_;
  ShellState& shell_;
  DialogPort& dialogs_;
  int64_t SwitchCommentModule();
  int64_t OpenNcInEditor();
  bool OpenDefinitionFile(const std::string& program, const std::string& file);

  RunCommandPort* run_ = nullptr;
  EditorWindowSearch* editorSearch_ = nullptr;
  KeptNcCheck keptCheck_;
  // The NC file's time when it was selected: a run redraws the path only
  // while it is unchanged.
  std::filesystem::file_time_type ncFileTime_{};
};

}  // namespace vestan
