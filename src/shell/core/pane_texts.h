// The texts of the main window's information panes: the coordinate labels
// (the status text table and its row), the coordinate mode, the minimum and
// maximum labels, the axis labels of the measured point, the stop-mode
// panes, the NC data panes and the information pane's labels. Plain texts
// (UTF-8, English or Japanese by EnglishMode) with how each pane is drawn;
// a leading tab centres a text, two right-align it. The window paints them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "definitions/controller_definition.h"
#include "shell/core/shell_state.h"

namespace vestan {

// The coordinate panes: X, Y, Z and the two rotary axes.
inline constexpr size_t kCoordinatePanes = 5;
inline constexpr size_t kStatusTextRows = 11;

// The coordinate display choice of the position panes.
inline constexpr int32_t kDisplayControlPoint = 0;
inline constexpr int32_t kDisplayMachineControlPoint = 1;
inline constexpr int32_t kDisplayMachineToolPoint = 2;

// The text colour of a pane; the picked line's number is yellow or red.
enum class PaneColour { kNormal, kYellow, kRed };

// One pane as the window paints it.
struct Pane {
  std::string Text;
  PaneLook Look = PaneLook::kSunken;
  PaneColour Colour = PaneColour::kNormal;
  bool Shown = true;

  friend bool operator==(const Pane&, const Pane&) = default;
};

// The coordinate labels by row: a tab and a label of up to 4 bytes per slot.
struct StatusTextTable {
  std::array<std::array<std::string, kCoordinatePanes>, kStatusTextRows> Rows;
};

// The table from the five axis letters (each "\t" and the letter) and the
// controller's product code (1: the polar row's second pane is "Y(p)").
StatusTextTable InitStatusTextTable(const StatusAxisLabels& letters, int32_t productCode);

// What chooses the row of the coordinate labels.
struct StatusRowFacts {
  int32_t CoordinateDisplay = kDisplayControlPoint;
  int32_t ToolTipControl = 0;
  int32_t InclinedPlane = 0;
  int32_t RotationCorrection = 0;
  int32_t CoordinateRotation = 0;
  int32_t Polar = 0;
  int32_t Cylindrical = 0;
  int32_t PlaneCode = 17;
};

// The row, the first match winning: the machine displays (1, 2), tool-tip
// control (3), the inclined plane (4), rotation correction (10 with a
// coordinate rotation, else 9), coordinate rotation (5), polar (6),
// cylindrical (7 in plane +-18, else 8), otherwise 0.
int32_t StatusTextRow(const StatusRowFacts& facts);

// The labels of the coordinate panes: the chosen row's slots.
std::array<std::string, kCoordinatePanes> DrawStatusTexts(const StatusTextTable& table,
                                                          const StatusRowFacts& facts);

// The coordinate mode pane of a display choice (raised: it is clicked).
std::string FormatCoordinateLabels(int32_t display, int32_t englishMode);

// The six min/max labels, maximum X, Y, Z then minimum X, Y, Z, in work
// ("w") or machine ("m") coordinates.
std::array<std::string, 6> FormatMinMaxLabels(bool workCoordinates);
// The three labels of the measured point's cells.
std::array<std::string, 3> DrawAxisLabels(bool workCoordinates);

// The stop options of the four stop-mode panes, in their order: M01,
// single block, the defined stop strings, non-stop.
inline constexpr std::array<int32_t, 4> kStopModePaneOptions = {2, 3, 4, 0};

struct StopModeFacts {
  int32_t EnglishMode = 0;
  int32_t StopOption = 0;
  // A run is going; held at a stop block; the blink's "on" phase there.
  int32_t RunActive = 0;
  int32_t HeldAtStop = 0;
  int32_t BlinkOn = 0;
  // How the run control left the two panes (a pressed pane is flat).
  PaneLook Stop = PaneLook::kRaised;
  PaneLook Escape = PaneLook::kRaised;
};

struct StopModePanes {
  std::array<Pane, 4> Modes;
  Pane Stop;
  Pane Escape;
};

// The four stop-mode panes, the current option's sunken, the others
// raised; then STOP and ESC: sunken with no run, raised during a run, and
// at a stop "\tGO" and "\tESC" while the blink is on, two empty panes
// while it is off.
StopModePanes FormatStopModeLabels(const StopModeFacts& facts);

// What the NC data panes show.
enum class NcInfoState {
  kNoProgram = 0,
  kSelected = 1,
  kRunning = 2,
  kNotCut = 3,  // a picked point the program did not cut
  kDash = 4,
  kEmpty = 5,
  kPicked = 6,  // a picked point of the path
};

struct NcInfoFacts {
  NcInfoState State = NcInfoState::kNoProgram;
  int32_t EnglishMode = 0;
  std::string ProgramPath;
  // The block running: its line, the subprogram it is read from (empty in
  // the main program) and its text.
  int32_t Line = 0;
  std::string Subprogram;
  std::string BlockText;
  // The picked path point's line (0 or negative: shown by its size, in
  // yellow) and block.
  int32_t PickedLine = 0;
  std::string PickedText;
};

struct NcInfoPanes {
  Pane Label;
  Pane Text;
};

NcInfoPanes FormatNcInfo(const NcInfoFacts& facts);

struct InfoPaneFacts {
  int32_t EnglishMode = 0;
  // The sync module answers and offers its GET and PUT entries.
  int32_t SyncGet = 0;
  int32_t SyncPut = 0;
  double WorkPitch = 0.0;
};

// The information pane's labels; GET and PUT empty when not offered.
struct InfoPaneLabels {
  std::string DCode;
  std::string HCode;
  std::string Workpiece;
  std::string Get;
  std::string Put;
  std::string MeasuredData;
  std::string Count;
  // Delta-X, Delta-Y, Delta-Z, Dis, R(2D-X), R(2D-Y), R(2D-Z), R(3D).
  std::array<std::string, 8> Results;
  std::string WorkLine;
  std::string Pitch;
};

InfoPaneLabels DrawInfoPane(const InfoPaneFacts& facts);

// The two measurement message cells after a pick in the measure mode: a
// pick on empty space says it cannot be measured there, a point found (pick
// display state 2) says so; otherwise both are empty.
std::array<std::string, 2> MeasureMessageTexts(bool picked, int32_t pickState, int32_t englishMode);

}  // namespace vestan
