// The menu commands that change the document: selecting the NC program (and
// fitting a box workpiece to it), the data check with its verify report, the
// definition files, loading, building and saving the workpiece, its paint,
// pens, move and rotation, difference painting and the control point. Each
// takes its file from the paths when the path is preset or the automation
// runs, else from the dialog port; under automation a message that would
// wait for a person goes to the log, and a question takes its "no".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "modelfiles/compressed_model_file.h"
#include "modelfiles/model_file_commands.h"
#include "shell/core/command_ids.h"
#include "shell/core/dialog_port.h"
#include "shell/core/shell_state.h"
#include "simulation/nc_data_check.h"
#include "simulation/session_ports.h"

namespace vestan {

// What the document commands work on.
// The workpiece steps' host and language are the ones every command
// speaks through.
struct DocumentContext {
  ShellState& Shell;
  DialogPort& Dialogs;
  CompressionApiCache& Compression;
  DefinitionFileReads Files;
  NcCheckSteps Checks;
  NcProgramSteps Program;
  WorkpieceSteps Workpiece;
  ViceRecords Vice;
  // The batch worker or the macro runner sent the command, or the program
  // runs unattended: nobody is asked.
  bool Automated = false;
  // Set by SelectNcProgram once the program is selected, whatever follows.
  bool ProgramSelected = false;
  // Where the fitting selection keeps its data check for the verify report
  // right after it, which then checks again only when its start moved; none:
  // every check is made anew.
  KeptNcCheck* KeptCheck = nullptr;
  // Where the last run started and ended: a verify report after it checks
  // from its start; none: from the session as it stands.
  const NcRunStart* LastRun = nullptr;
};

// A message box with its caption (the product's when empty), or under
// automation the log line "<text> - <caption>".
void TellUser(DocumentContext& context, const std::string& text, const std::string& caption);

// Loads the basic work's STL file name onto the workpiece's grid at the
// work pitch, with the coordinate system the command line gave with it,
// placed by the work offset frame; BasicModelLoaded says whether it came.
ModelFileOutcome LoadBasicWorkFile(WorkDocument& work, const Settings& settings,
                                   const CommandLineRequest& commandLine,
                                   const WorkOffsetFrame& frame, ProgressState& progress,
                                   const std::string& name);

// The view's next paint draws a new workpiece: status part 0 says its
// lists are being made until NoteViewPainted, then "Ready".
void NoteFacetsComing(ShellState& shell, int32_t englishMode);
// After a paint of the view: true when the note changed to "Ready".
bool NoteViewPainted(ShellState& shell);

// Command results the automation relies on.
inline constexpr int64_t kCommandDone = 1;
inline constexpr int64_t kCommandNotDone = 0;  // cancelled, refused or failed
inline constexpr int64_t kCommandNcErrors = -1;

// The stock shapes the work definition builds.
enum class StockShape {
  kOriginBox,    // "INITIAL SIZE2": sides placed about the work origin
  kTwoPointBox,  // "INITIAL SIZE": minimum and maximum corner
  kCylinder,     // "CYLINDER"
};

// Selects the NC program (kSelectNcProgram; with defineWork
// kSelectNcAndFitStock, which then fits a box workpiece to its cutting
// moves). kCommandDone when selected (also when no box could be fitted to
// it or built, the message saying why: the old workpiece is then gone and
// none stands), kCommandNotDone when not (cancelled, or the file is found
// nowhere: a box, or under automation the log line "<path> - The NC data
// does not exist."), kCommandNcErrors when selected but the data check
// found NC errors. ncErrors is set when they were reported.
int64_t SelectNcProgram(DocumentContext& context, bool defineWork, bool& ncErrors);

// The data check of the whole program and its verify report (kVerifyReport):
// kCommandDone when the report was written, kCommandNcErrors when the check
// found NC errors (reported; to the log for run modes 4 and above or under
// automation), kCommandNotDone otherwise. noOpen: the report is not opened.
int64_t WriteProgramVerifyReport(DocumentContext& context, int32_t noOpen, bool& ncErrors);

// The definition file commands (kLoadToolTable, kLoadController,
// kLoadMachine): the file chosen, then read with what depends on it.
int64_t ReadDefinitionFileCommand(DocumentContext& context, CommandId command);

// Loads the workpiece file (kLoadWork). With a stock given on the command line
// and no file named, the stock is built instead. The old workpiece stays
// when the new one cannot be had. kCommandDone when a workpiece was loaded
// or built.
int64_t LoadWorkpiece(DocumentContext& context);

// Saves the workpiece (kSaveWork): ".STL" names as STL (text, binary or
// byte-swapped binary by the command line's save kind), ".DMEZ" compressed,
// others as DME; a name without a folder goes to the work save folder.
int64_t SaveWorkpiece(DocumentContext& context);

// The stock dialogs and their tail (kOriginBoxStock, kTwoPointStock,
// kCylinderStock): the old workpiece replaced by the stock, the control
// point placed by "NEW CONTROL POINT".
int64_t DefineStockWorkpiece(DocumentContext& context, StockShape shape);

// Builds the box (minimum X, Y, Z then maximum X, Y, Z, machine
// coordinates) as the new workpiece at the chosen pitch and places the
// control point. turned: the box is placed turned with the table when the
// work frame is rotated (a box about the work origin, or one typed in work
// coordinates). False, with the old workpiece gone and the failure shown,
// when it cannot be built.
bool BuildBoxWorkpiece(DocumentContext& context, const std::array<double, 6>& box, bool turned);

// The box kSelectNcAndFitStock fits to the data check's results: the cutting moves' span
// (from each one's start to its end) in X and Y widened on each side by the
// X and Y work margins, in Z from the lowest to the highest cutting point; without cutting moves the extent of
// all moves in X and Y and, in Z, a height of 10 whose top lies 5 below the
// lowest point. False when the program has no moves at all.
bool BoxAroundProgram(const NcCheckResults& results, const Settings& settings,
                      std::array<double, 6>& box);

// Whether placing the control point on a new stock may leave it where it
// stands: "CURRENT" raises it only when it lies below the stock's top, and a
// specified point may be where it stands; the box top moves it.
bool ControlPointMayStay(const Settings& settings);

// Places the control point by "NEW CONTROL POINT" (box top, current,
// specified) from the workpiece's bounds and writes the choice back to the
// settings file.
void PlaceControlPoint(DocumentContext& context);

// One key of the settings file (its path) written at once, every other
// line kept; a value the file already holds is not written again. A failure
// is logged.
void WriteSettingsValue(Host& host, const std::string& path, std::string_view section,
                        std::string_view key, std::string_view value);

// Paint (kPaintAll), peel (kPeelPaint), the pen dialog's peel (kPeelPen),
// rotation (kRotateWork), move (kMoveWork), difference painting
// (kDifferencePaint) and the basic model (kBasicModel). Each needs a
// workpiece (the basic model too).
int64_t PaintWholeWorkpiece(DocumentContext& context, bool paint);
// The pen to peel comes with the command (1 to 16, as the automation sends
// it); without one the pen dialog chooses the pens, peeled one by one (or
// every pen's paint at once when all are ticked). Nothing ticked does
// nothing.
int64_t PeelPen(DocumentContext& context, int64_t pen);
// What the work state dialog's "Delete" asks for: the workpiece freed with
// the difference painting, the menus that need a workpiece greyed, the work
// state available again for the next workpiece.
int64_t DeleteWorkpiece(DocumentContext& context);
int64_t RotateWorkpiece(DocumentContext& context);
int64_t MoveWorkpiece(DocumentContext& context);
int64_t PaintDifference(DocumentContext& context);
// Offsets the workpiece (kOffsetWork) by the offset dialog's value along its
// direction into a grid grown to hold it; the model before the offset stays
// in its undo ring. Nothing for a value of 0.
int64_t OffsetWorkpiece(DocumentContext& context);
// Clips the workpiece (kXyzCut) to the XYZ cut dialog's box, keeping or
// removing its inside, after an undo backup.
int64_t XyzCutWorkpiece(DocumentContext& context);
int64_t LoadBasicModel(DocumentContext& context);

// Takes a vice STL file in place of the machine's vices (kLoadVice): the
// one vice from then on, at the first vice offset, kept over later reads of
// the machine definition until a machine is loaded anew. Its mesh is loaded
// for the structure checks and its list drawn again. The vices stay as they
// were when the file cannot be read.
int64_t LoadViceModel(DocumentContext& context);

}  // namespace vestan
