// The main window's title and the texts of its status bar, built as plain
// texts from what they show; the window (or the headless host) only puts
// them up. Texts are UTF-8, English or Japanese by EnglishMode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "simulation/session_ports.h"
#include "simulation/view_frame.h"

namespace vestan {

// The status bar's parts; this module writes parts 2 to 9.
inline constexpr size_t kStatusBarParts = 10;
using StatusBarTexts = std::array<std::string, kStatusBarParts>;

// Where parts 2 to 8 end, in client pixels: past part 1's edge the width
// left is shared in eighths (rounded), and part 9 takes the rest up to the
// right edge.
std::array<int32_t, 7> StatusPartEdges(int32_t clientWidth, int32_t part1Edge);

// The macro runner's state as the status bar reports it. Broken and
// completed are reported once, then cleared.
struct MacroStatus {
  int32_t Running = 0;
  int32_t Broken = 0;
  int32_t Completed = 0;
  std::string Name;
};

// What the title shows.
struct TitleFacts {
  int32_t EnglishMode = 0;
  // Display suspended (window minimised): no title while a run or a
  // progress is active.
  int32_t DisplaySuspended = 0;
  int32_t ProgressActive = 0;
  std::string MachineName;
  std::string NcProgram;  // empty: none selected
  std::string WorkFile;   // the loaded workpiece file, empty when none
  // False while a run holds the workpiece: WorkFile was not read.
  bool WorkFileRead = true;
  std::string ToolTable;
  std::string Controller;
  std::string Machine;
  int32_t CuttingMode = 0;
  int32_t SkipView = 0;
  int32_t SkipBlock = 0;
  std::string ProgressLabel;
  // "INTERFERENCE", "ARBOR CHECK", "HEIGHT CHECK", "CHIP-W CHECK".
  std::array<int32_t, 4> Checks{};
};

// The machining mode part 6 names.
enum class MachiningMode {
  kNormal,
  kToolCentreType1,
  kToolCentreType2,
  kWorkPlane,
  kAngleCorrection,  // OSP only
  kCoordinateRotation,
  kPolar,
  kCylindrical,
};

// What the status bar shows.
struct StatusFacts {
  int32_t EnglishMode = 0;
  int32_t DisplaySuspended = 0;
  // Held at a stop block (line pending), and why.
  int32_t HeldAtStop = 0;
  int32_t RadiusOffsetAlarm = 0;
  std::string InterferenceStopText;  // empty unless an interference asked for the stop
  int32_t StopBlinkOn = 0;
  // Part 7.
  std::string BasicModelTitle;  // empty: none
  int32_t DifferencePaintMode = 0;
  // Part 8: the scene's three display flags and its view layout.
  std::array<int32_t, 3> DisplayFlags{};
  int32_t ViewLayout = 0;
  int32_t Perspective = 0;
  // Part 5.
  int32_t ProductCode = 0;
  int32_t WorkCoordinate = 0;
  // Part 6.
  int32_t ToolCentreType = 0;  // 0 off, 1, 2
  int32_t Siemens = 0;
  int32_t Osp = 0;
  // The SIEMENS orientation form: 0 none (vector), 1 Euler, 2 RPY, 3 RPY2.
  int32_t OrientationForm = 0;
  int32_t WorkPlane = 0;
  int32_t AngleCorrection = 0;
  int32_t CoordinateRotation = 0;
  int32_t Polar = 0;
  int32_t Cylindrical = 0;
  int32_t PlaneCode = 17;
};

// The title; none while display is suspended and a run or a progress is
// active (the title then stays as it was).
std::optional<std::string> UpdateWindowTitle(const TitleFacts& facts);

// Parts 2 to 9 of the status bar (parts 0 and 1 stay empty: they belong to
// the progress). Clears the macro's one-shot flags it reports.
StatusBarTexts UpdateStatusBar(const StatusFacts& facts, MacroStatus& macro);

// The four check letters of the title.
std::string CheckLetters(const std::array<int32_t, 4>& checks);
// Part 5's text for a work coordinate number.
std::string WorkCoordinateText(int32_t number, int32_t productCode, int32_t englishMode);
// Part 6's text for a machining mode.
std::string MachiningModeText(const StatusFacts& facts);

// The facts as the session holds them; what the session does not hold (the
// scene's flags, the macro, the stop reason) stays at its default for the
// caller to fill.
// The NC state's part comes from modal: during a run the latest frame's,
// never the records the run thread writes.
TitleFacts TitleFactsOf(const WindowRecords& records);
StatusFacts StatusFactsOf(const WindowRecords& records, const FrameModalStates& modal);

// Drops the basic model of difference painting and its difference model,
// clears the paint mode and the basic model's name, and returns the warning
// to show when warn is set (empty otherwise). The caller greys the
// difference painting command and updates the status bar.
std::string ResetDifferencePaint(WorkDocument& work, Definitions& defs, int32_t englishMode,
                                 int32_t& differencePaintMode, bool warn);

}  // namespace vestan
