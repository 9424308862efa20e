// The view's keys as data: angles, zoom and centre, the display modes of the
// tool, the machine, the workpiece and the basic work, the undo backup and
// undo, the piece separation at the cursor. The window, the command menu
// window and the macro runner all come through ViewKeyDown; every key that
// needs no cursor works without a window. The keys that open editors, the
// help, the clipboard, the PNG file, the zoom box and another instance are
// the window's: they come back as WindowKey. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "display/measuring.h"
#include "display/scene.h"
#include "display/view_mapping.h"
#include "machine/part_models.h"
#include "shell/core/command_ids.h"
#include "shell/core/shell_state.h"
#include "simulation/session_ports.h"

namespace vestan {

// The view's own key flags, kept from one key to the next.
struct ViewKeyFlags {
  // Ctrl went down and has not come up: an angle key then also resets the
  // zoom.
  int32_t CtrlHeld = 0;
  // The window's zoom box is armed (Z) or a drag is going: keys are ignored.
  int32_t ZoomBox = 0;
  int32_t DragActive = 0;
};

// Where a key comes from: the command menu window and the macro runner do
// not centre the view at the cursor.
enum class ViewKeySource { kWindow, kCommandWindow, kMacro };

struct ViewKeyPress {
  int32_t Key = 0;  // virtual key
  bool Shift = false;
  // Ctrl held with the key (Ctrl+C, Ctrl+P).
  bool Ctrl = false;
  ViewKeySource Source = ViewKeySource::kWindow;
  // The cursor in the view's client pixels while it lies in the view; none
  // without a window.
  std::optional<ClientPoint> Cursor;
};

// What the keys read and change: the records (angles, display modes, the
// workpiece, the lists' serials), the view that is shown (zoom, centre, the
// picked point), the vices to pick on and where the table stands.
struct ViewKeyWorld {
  ViewKeyRecords Records;
  SceneView& View;
  std::span<const StructureMesh> Vices;
  const MachineDisplayFrame& Display;
  // A cutting run is going (its thread may work on the workpiece).
  bool RunActive = false;
  // Unattended (batch mode): Ctrl+C and Ctrl+P are not taken.
  bool Batch = false;
  // Whether the abort key ("ESCAPE KEY") is down with the window in front:
  // the piece separation's search stops. Empty: never.
  std::function<bool()> AbortKeyDown{};
  // The window's standing status note: a separated piece is "Generating
  // Facets" until painted, then "Ready"; a stopped search leaves none.
  // Null: no window.
  ShellState* Notes = nullptr;
  // While a run goes on: the workpiece as the run's last handshake left it
  // (the display's copy; null: none), whether one stands, and whether the
  // run holds the workpiece now. While it does, the keys read the copy,
  // never the workpiece the run is cutting.
  const DexelModel* RunWorkpiece = nullptr;
  bool RunWorkPresent = false;
  bool RunHoldsWork = false;
};

// The workpiece the view's keys and picks see. While the run holds the
// records, the copy its last handshake left (the one the view draws; none
// before the first), never the workpiece being cut; else the session's.
struct SeenWork {
  const DexelModel& Model;
  int32_t Present = 0;
  bool Exists() const { return Present != 0 && Model.Allocated(); }
};
SeenWork WorkSeen(bool runHoldsWork, const DexelModel* runCopy, bool runCopyPresent,
                  const RunRecord<WorkDocument>& work);

// Keys only a window carries out.
enum class WindowKey {
  kNone,
  kZoomBox,     // Z
  kHelp,        // F1
  kEditor,      // F2-F4, Ctrl+F1-F3
  kNewInstance, // X
  kCopyView,    // Ctrl+C
  kSaveView,    // Ctrl+P
};

struct ViewKeyAnswer {
  // The key is one of the view's.
  bool Handled = false;
  // The view is to be painted again.
  bool Redraw = false;
  // A command to carry out for the key (E, H); kNone: none.
  CommandId Command = CommandId::kNone;
  WindowKey Window = WindowKey::kNone;
};

// Ctrl going down (outside mode 14) and coming up.
void ViewCtrlDown(ViewKeyFlags& flags);
void ViewCtrlUp(ViewKeyFlags& flags);

// One key of the view. The run's keys (Tab, Left, Right, G, the abort key)
// and F5-F9 are not handled here.
ViewKeyAnswer ViewKeyDown(ViewKeyWorld& world, ViewKeyFlags& flags, const ViewKeyPress& press);

// The display-mode cycle of T, Q, A and ^: 1, 0, 2, 1 ... with a
// translucency in use, 1, 0, 1 ... without. Tool: translucency 0 hides.
int32_t NextDisplayMode(int32_t mode, double alpha, bool tool);

// The undo backup of the workpiece (B, and before a piece separation): a
// push of its history while "UNDO" allows one; false when it does not.
bool PushWorkBackup(const ViewKeyRecords& records);
// Undo (C): back one slot of the history ring, from the oldest state round
// to the newest; false before any backup (or during a run).
bool UndoWorkBackup(const ViewKeyRecords& records, PickState& pick, bool runActive);

// The piece separation at a cursor (Delete; Shift keeps the picked piece).
// Returns the trace's result (kSeparateBody when the model changed,
// kTraceAborted when the abort key stopped the search: the model stays as
// it was), or 0 when nothing was picked.
int32_t SeparatePieceAt(ViewKeyWorld& world, ViewKeyFlags& flags, ClientPoint cursor, bool keep);

// The attribute a cut leaves on a face the program did not cut.
inline constexpr int32_t kNoBlockAttribute = -99999999;
// The NC block that cut a picked point, from its attribute: the line of
// that number read from the program file into a buffer of its own (never
// the run's), at most 255 characters. The NC data panes' state (3 not cut,
// 4 a dash for a face of no block, 6 the line found) goes to pick. A line
// found is shown in the editor too while the editor follows the program.
// A program a read module reads is no text file: moduleBlock gives the
// text of its record of that line (empty when there is none).
void FindPickedBlock(const std::string& program, int32_t attribute, ShellState& shell, Host& host,
                     const std::function<std::string(int64_t line)>& moduleBlock = {});

// Ctrl+P's file: the view's pixels (rows bottom first, RGB) into "tmp.png"
// of folder, else the first of "tmp1.png" to "tmp9.png" that can be
// written; a write-protected file is left as it is. The path written, or
// empty when none could be.
std::string SaveViewPngFile(const std::string& folder, std::span<const uint8_t> pixels,
                            size_t bytesPerRow, int32_t width, int32_t height);

}  // namespace vestan
