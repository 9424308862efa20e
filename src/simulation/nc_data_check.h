// The NC data check: the whole program run through the interpreter and the
// motion driver without cutting, collecting the tool tip's extents, the path
// lengths and machining times (with a trapezoidal acceleration model), the
// feed and spindle ranges, the codes used and the tools per process, for the
// verify report and the shell's check result.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "definitions/definitions.h"
#include "definitions/pitch_settings.h"
#include "definitions/work_offset_frame.h"
#include "foundation/vector_math.h"
#include "model/current_tool.h"
#include "model/length_compensation.h"
#include "model/position_state.h"
#include "model/tool_profile.h"
#include "nc/interpreter_state.h"
#include "nc/nc_context.h"
#include "nc/nc_records.h"
#include "simulation/detached_pass.h"

namespace vestan {

inline constexpr double kExtentMinSentinel = 9999999.0;
inline constexpr double kExtentMaxSentinel = -9999999.0;
inline constexpr int32_t kMaxCheckProcesses = 200;
inline constexpr int32_t kCheckCodes = 1000;  // D and H codes 1-999

// Check modes: everything, or only the cutting extents.
inline constexpr int32_t kCheckData = 1;
inline constexpr int32_t kCheckMinMax = 2;

struct CheckExtents {
  Vec3 Min{kExtentMinSentinel, kExtentMinSentinel, kExtentMinSentinel};
  Vec3 Max{kExtentMaxSentinel, kExtentMaxSentinel, kExtentMaxSentinel};
  void Add(const Vec3& p) {
    for (size_t i = 0; i < 3; ++i) {
      Min[i] = std::min(Min[i], p[i]);
      Max[i] = std::max(Max[i], p[i]);
    }
  }
  // Whether a point was added.
  bool HoldsPoints() const { return Min[0] <= Max[0]; }
};

// Feed moves gathered into one segment while they go on at one feed within
// the smooth angle.
struct PendingFeedSegment {
  int32_t Mode = 0;
  double Length = 0.0;
  double StartSpeed = 0.0;  // mm/min
  double Feed = 0.0;
  Vec3 Start{}, End{}, Direction{};
  int32_t Count = 0;
};

struct CheckProcess {
  int32_t Tool = 0;
  double Time = 0.0;
};

struct NcCheckResults {
  CheckExtents Work, Machine, CuttingWork, CuttingMachine;
  // The cutting moves from their starts to their ends, machine coordinates:
  // a plunge's start counts here, not in the cutting extents of the report.
  CheckExtents CuttingSpan;
  // Path lengths.
  double RapidLength = 0.0;         // G00
  double FeedLength = 0.0;          // G01-G03 and NURBS
  double RapidSpeedLength = 0.0;    // G00 and feeds at or above the rapid feed limit
  double CuttingFeedLength = 0.0;   // feeds below it
  // Times, seconds.
  double RapidTime = 0.0;  // G00 and tool changes
  double FeedTime = 0.0;
  double RapidSpeedTime = 0.0;
  double CuttingFeedTime = 0.0;
  double MaxFeed = kExtentMaxSentinel;
  double MaxCuttingFeed = kExtentMaxSentinel;
  double MinFeed = kExtentMinSentinel;
  double MaxSpindleSpeed = kExtentMaxSentinel;
  std::array<uint8_t, kCheckCodes> DCodes{};
  std::array<uint8_t, kCheckCodes> HCodes{};
  std::vector<uint8_t> ToolCodes;  // 0 to the highest tool number
  std::array<uint8_t, kCodeTableSize> GCodes{};
  std::array<uint8_t, kCodeTableSize> MCodes{};
  // Processes 1 to ProcessCount; a program with more tool changes than the
  // table holds keeps booking into the last one.
  std::array<CheckProcess, kMaxCheckProcesses + 1> Processes{};
  int32_t ProcessCount = 1;
  int32_t ProcessOverflowNoted = 0;
  PendingFeedSegment Pending;
  int32_t LineCount = 0;
  // The last check could read its program; a verify report needs one.
  int32_t ProgramRead = 0;
};

// What the time model reads: the rapid feed limit, the smooth angle and the
// machine's cutting accelerations.
struct TimeModel {
  double RapidFeedLimit = 999999999.0;
  double SmoothAngle = 2.0;
  std::array<double, 3> CuttingAcceleration{0.3, 0.3, 0.3};
  // Cosines of angles safely within and beyond the smooth angle
  // (SetSmoothAngle), good while SmoothAngle is SmoothBoundsAngle: most
  // corners are decided without an arc cosine.
  double SmoothBoundsAngle = std::numeric_limits<double>::quiet_NaN();
  double CosWithin = 2.0;
  double CosBeyond = -2.0;
};

// Sets the smooth angle and the cosines that decide most corners.
void SetSmoothAngle(TimeModel& model, double angle);
// Whether the angle of the cosine (in degrees) is at most the smooth angle.
bool WithinSmoothAngle(const TimeModel& model, double cosine);

// Seconds to travel length from startSpeed through maxSpeed to endSpeed
// (mm/s) at acceleration (units of 9800 mm/s^2); a speed of exactly 0 counts
// as 10. An acceleration of 0 or less (or not finite) gives length / maxSpeed.
double ComputeAccelMoveTime(double length, double startSpeed, double maxSpeed, double endSpeed,
                            double acceleration);

// Books the pending segment's time (feeds in mm/min) into the results.
void AccumulateMachiningTime(NcCheckResults& r, const TimeModel& model, int32_t mode, double length,
                             double startFeed, double feed, double endFeed);

// One feed move of length from start to end at feed: merged into the pending
// segment, or the pending one booked and this one begins a new segment. A
// zero direction (arcs, NURBS) never merges.
void ComputeMoveTime(NcCheckResults& r, const TimeModel& model, int32_t mode, double length,
                     double feed, const Vec3& start, const Vec3& end, const Vec3& direction);

// Books the pending segment ending at speed 0 and empties it.
void FlushMoveTime(NcCheckResults& r, const TimeModel& model);

// The coordinate rotations in force (the last given first) and the mirror
// image applied to the control points of the current NURBS curve, as the
// block end applies them to a move's end: the curve's points where the tool
// goes.
void UnwindTransformStack(NcContext& nc);

// Results of CheckNcData.
inline constexpr int32_t kCheckDone = 1;
inline constexpr int32_t kCheckNotOpened = -1;  // the program could not be read

// Runs the check of the NC program in mode (kCheckData or kCheckMinMax)
// into results, with the progress ("Check Data" or "Check Min-Max") over
// the program's bytes. The check is a pass of its own (DetachedNcPass),
// started as a run would start (the tool in the spindle, where the machine
// stands) over copies of what the program changes: the records are left as
// they were, but for the run's alarm code and place, which take the check's
// alarm (3 when the program-start character was never met) for the shell to
// report. A program that cannot be opened is reported (name and reason) and
// gives kCheckNotOpened with ProgramRead 0.
int32_t CheckNcData(const DetachedPassRecords& records, int32_t mode, NcCheckResults& results);

// What a check starts from that a command between two checks may change:
// where the machine stands, the tool in the spindle with its set-up and
// length compensation, the controller memory and its frame, the pitch, the
// control point, the workpiece's placement, and the program file's size
// and time.
struct NcCheckStart {
  MachinePositionState Position;
  NcToolNumbers Tools;
  LengthCompensationState Length;
  ControllerMemory Memory;
  WorkOffsetFrame Frame;
  CurrentTool Tool;
  ToolProfile Profile;
  PitchSettings Pitch;
  std::array<double, 5> ControlPoint{};
  int32_t ControlPointMachine = 0;
  int32_t Placed = 0;
  Matrix3 Placement{}, InversePlacement{};
  Vec3 Translation{};
  std::string Program;
  int64_t ProgramSize = -1;  // -1: the file could not be looked at
  std::filesystem::file_time_type ProgramTime{};
};

// Where the last run started and where it left the records. A check made
// while they still stand where the run left them starts where the run
// started (the tool, the position, the memory as the run found them), as a
// check before the run would have: the report after a run is the program's,
// not that of a program started with the run's last tool.
struct NcRunStart {
  bool Held = false;  // both are kept: the run has ended
  NcCheckStart Start;
  NcCheckStart End;
};

// What a check would start from now.
NcCheckStart NcCheckStartOf(const DetachedPassRecords& records);
// The run's start kept (its end not yet: nothing is held), and its end.
void KeepRunStart(const DetachedPassRecords& records, NcRunStart& run);
void KeepRunEnd(const DetachedPassRecords& records, NcRunStart& run);

// CheckNcData, from the start of the last run (run) when the records still
// stand where that run ended; else from the records as they stand.
int32_t CheckNcDataAfterRun(const DetachedPassRecords& records, int32_t mode,
                            NcCheckResults& results, const NcRunStart* run);

// A mode-1 check kept for the next command of the same job, with the start
// it was made from and the alarm it left in the run's NC state.
struct KeptNcCheck {
  bool Held = false;
  NcCheckStart Start;
  NcCheckResults Results;
  int32_t AlarmCode = 0;
  NcAlarmPlace AlarmPlace;
};

// A mode-1 check as CheckNcData makes it, kept in kept for a later check of
// the same job from the same start when it found no alarm: the job checks
// its program once, the answers of a read or comment module and the lines it
// logged included.
int32_t CheckNcDataToKeep(const DetachedPassRecords& records, NcCheckResults& results,
                          KeptNcCheck& kept);

// The kept check's results and alarm, given to the run's NC state as a
// check would give them, when CheckNcDataAfterRun (with run) would now
// start where that check started: from the records as they stand, or, while
// they stand where the last run ended, from where that run started (a run
// sent between the selection and the report, from the kept check's start);
// false otherwise. Either way the kept check is used up.
bool TakeKeptCheck(const DetachedPassRecords& records, KeptNcCheck& kept, NcCheckResults& results,
                   const NcRunStart* run = nullptr);

}  // namespace vestan
