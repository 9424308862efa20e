// The main window's state as data: its menu, texts and the flags the
// commands share (a program selected, a file name already in place). The
// headless host keeps it; the Qt window mirrors it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shell/core/editor_link.h"
#include "shell/core/menu_model.h"
#include "shell/core/window_texts.h"

namespace vestan {

// How a pane is drawn: raised (a button to press), flat (pressed), or
// sunken (a plain field; the current one of a choice).
enum class PaneLook { kRaised, kFlat, kSunken };

// The run's panes and block as data: the run control writes them on the
// main thread, the window paints them.
struct RunPanes {
  // The STOP pane's text, raised while running and flat at a stop; the ESC
  // pane flat once an abort ended the run.
  std::string StopText = "\tSTOP";
  PaneLook Stop = PaneLook::kRaised;
  PaneLook Escape = PaneLook::kRaised;
  // The blink state of the stop labels while held at a stop.
  int32_t StopBlinkOn = 0;
  // Why the run stopped: the kind of the interference that asked for it.
  std::string StopReason;
  // The block shown in the NC information pane.
  int32_t ShownLine = 0;
  std::string CurrentBlockText;
  // The subprogram the shown block is read from; empty in the main program.
  std::string ShownSubprogram;
  // The result code of the last run's end message; -1 none.
  int32_t LastResultCode = -1;
  // The window's facts the run reads: minimised (nothing is drawn) and in
  // the foreground (the stop key counts).
  int32_t DisplaySuspended = 0;
  int32_t Foreground = 1;
};

// The workpiece file dialog's two ticks and the values of the dialogs they
// open; the values keep from one load to the next.
struct WorkLoadOptions {
  // Ticked: the reverse settings, the rotary centre follow the file dialog.
  int32_t Reverse = 0;
  int32_t Rotate = 0;
  // The file type the dialog was left on, counted from 1 in its list (DME,
  // DMF, STL, all workpiece files, the load modules' formats).
  int32_t FileType = 1;
  int32_t ReverseDirection = 1;          // 1 X, 2 Y
  std::array<int32_t, 3> ReverseKeep{};  // keep the paint, the pen colours, the cut direction
  // The rotary centre: its axis (0 X, 1 Y, 2 Z), centre and angle (degrees),
  // the angle stored with its sine and cosine.
  int32_t RotaryAxis = 0;
  std::array<double, 3> RotaryCentre{};
  double RotaryAngle = 90.0;
  double RotarySin = 1.0;
  double RotaryCos = 0.0;
};

// What the window shows, kept as texts: the headless host has no window,
// the Qt window mirrors them.
struct ShellState {
  MenuModel Menu = MainMenu();
  // The external editor the NC program was opened in.
  EditorLink Editor;
  LocalizedLabels Labels;
  MessageFile Messages;
  MacroStatus Macro;
  std::string Title;
  // The workpiece file the title named when it last could read the
  // workpiece: while a run holds it, the title names this one.
  std::string TitleWorkFile;
  StatusBarTexts Status;
  // What status part 0 says while no run or progress speaks there: that the
  // view's lists of a new workpiece are being made, then that they are
  // ready. ReadyAfterPaint: the view's next paint makes it "Ready".
  std::string ViewNote;
  int32_t ReadyAfterPaint = 0;
  int32_t DifferencePaintMode = 0;
  // What the NC data panes show of the block found at a picked point, while
  // no run shows its own (state 0: nothing found, the program shown).
  struct {
    int32_t State = 0;  // an NcInfoState
    int32_t Line = 0;   // the point's attribute: the signed line
    std::string Text;
    std::string Program;  // shown only while this program is selected
    // Found while the run was held at a stop: shown in place of the run's
    // block until the run goes on or ends, then dropped.
    int32_t AtStop = 0;
  } NcPick;
  // An NC program has been selected, and its path as the selection found
  // it: a selection that fails puts it back in place of the name it was
  // given.
  int32_t NcSelected = 0;
  std::string SelectedNcProgram;
  // The two measure message cells: what the last measuring pick found.
  std::array<std::string, 2> MeasureMessages;
  // The pick's axis locks (X, Y, Z; at most one on): a locked axis admits
  // only points on the last picked point's coordinate.
  std::array<int32_t, 3> PickAxisLocks{};
  // A file name is already in place for the next file command.
  int32_t PathPreset = 0;
  // The definition file check waits for the run to end.
  int32_t DefinitionCheckDeferred = 0;
  WorkLoadOptions WorkLoad;
  // The workpiece dialogs' choices kept for the program's run: the XYZ
  // cut removes the inside of its box (1) or the outside (0); the offset's
  // direction (1 normal, 2 Z, 3 horizontal).
  int32_t XyzCutRemoveInside = 0;
  int32_t OffsetDirection = 1;
  // The host is running (the window's first paint has happened).
  int32_t Shown = 0;
  RunPanes Run;
};

}  // namespace vestan
