// HEIDENHAIN's words: the line and circle words (L, LP, C, CC, CP, DR+/-,
// RL/RR/R0, FMAX, PA/PR, IPA/IPR), CYCL DEF and CYCL CALL, BLK, BEGIN/END PGM,
// CALL PGM, PLANE, TOOL CALL, Q parameters, "*" and ";" comments, M99 as a
// cycle call and M126 to M129.
#include <cmath>

#include "nc/block_scan.h"
#include "nc/dialect_parsers.h"
#include "nc/nc_modal_operations.h"

namespace vestan::block_scan {

namespace {

constexpr GTable HeidenhainGTable() {
  GTable t = CommonGTable();
  Fill(t, 73, 89, GAction::kCannedCycle);
  return t;
}

bool HeidenhainKnowsG(const BlockScan& scan, int32_t code, size_t) {
  return KnownBeyondTable(scan.words_.GCodes, code, false);
}

void HeidenhainStartBlock(BlockScan& scan) {
  scan.in_.PolarGiven = 0;
  scan.EndAtSemicolon();
}

// CYCL CALL, or M99 in a line: the defined cycle at the block's end point,
// from the level the tool starts at, fed at Q206 (a Q206 never given, or
// FAUTO, leaves the feed in force rather than feeding at 0).
void CallCycle(BlockScan& scan) {
  NcModalState& modal = scan.modal_;
  InterpreterState& in = scan.in_;
  modal.CannedCycle = modal.HeidenhainCycle;
  in.RepeatCount = 1;
  in.AnyAxisGiven = 1;
  modal.LastMCode = 0;
  if (modal.HeidenhainCycle == kNoCannedCycle) return;
  // Each call drills from the level the tool stands at.
  in.CycleCalled = 1;
  in.CycleStarted = 1;
  const double feed = in.CycleParameter(206);
  if (feed > 0.0) scan.move_.Feed = feed;
}

// The only T word of the dialect is TOOL CALL; its line is its own.
bool HeidenhainTWord(BlockScan& scan) {
  const size_t letter = scan.p_;
  if (!scan.At("TOOL CALL") && !scan.At("TOOLCALL")) {
    ++scan.p_;
    return true;
  }
  scan.p_ += scan.At("TOOL CALL") ? 9 : 8;
  scan.SkipBlanks();
  if (!scan.TakeTool(scan.ReadInt(), letter)) return true;
  ParseToolCallExtras(scan.line_.substr(scan.p_, scan.end_ - scan.p_), scan.modal_);
  scan.EndBlock();
  return true;
}

void ClearWrapFlags(BlockScan& scan, int32_t on) {
  ClearRotaryWrapFlags(on, scan.ctl_, scan.r_.Defs.Limits, scan.r_.Memory().ShortestRoute);
}

bool HeidenhainMCode(BlockScan& scan, int32_t code, size_t) {
  switch (code) {
    case 2:
    case 30:
      if (scan.EndProgram() && scan.modal_.EndState == kEndHandled) ClearWrapFlags(scan, 0);
      return true;
    case 99:
      CallCycle(scan);
      return true;
    case 126:
    case 127:
      ClearWrapFlags(scan, code == 126 ? 1 : 0);
      return true;
    case 128:
      scan.StartToolCentre();
      return true;
    case 129:
      scan.CancelLengthOffset();
      return true;
    default:
      return false;
  }
}

// IPA, IPR: the polar angle or radius changed by the value.
bool HeidenhainCentreForm(BlockScan& scan) {
  if (scan.b_.HeidenhainPolar == 0 || scan.Peek(1) != 'P' ||
      (scan.Peek(2) != 'A' && scan.Peek(2) != 'R'))
    return false;
  const char which = scan.Peek(2);
  scan.p_ += 3;
  (which == 'A' ? scan.in_.PolarAngle : scan.in_.PolarRadius) += scan.ReadRaw();
  return true;
}

// The polar coordinates of the end about the pole from where the block
// stands.
void PolarFromEnd(BlockScan& scan) {
  const std::array<int32_t, 3>& axes = scan.modal_.Plane.PlaneAxes;
  const size_t a = static_cast<size_t>(axes[0]), b = static_cast<size_t>(axes[1]);
  InterpreterState& in = scan.in_;
  scan.b_.HeidenhainPolar = 1;
  in.PolarGiven = 1;
  PolarFromCartesian(scan.move_.End[a] - in.CircleCentre[a], scan.move_.End[b] - in.CircleCentre[b],
                     in.PolarRadius, in.PolarAngle);
}

bool LineWord(BlockScan& scan) {
  NcModalState& modal = scan.modal_;
  InterpreterState& in = scan.in_;
  const std::string_view line = scan.line_;
  const char ch = scan.Here();
  const char next = scan.Peek(1);
  const auto isAxisOrBlank = [](char c) {
    return c == ' ' || c == '\t' || c == 'X' || c == 'Y' || c == 'Z';
  };
  if (ch == 'L' && (isAxisOrBlank(next) || next == 'P')) {
    modal.LastGCode = 1;
    modal.MotionMode = kMotionLinear;
    modal.Length.LengthCompensationActive = 1;
    modal.CannedCycle = kNoCannedCycle;
    scan.p_ += next == 'P' ? 2 : 1;
    // M91 or M92 makes the line a move in machine coordinates, of that kind.
    for (size_t m = line.find('M', scan.p_); m < scan.end_; m = line.find('M', m + 1)) {
      size_t q = m + 1;
      const int32_t code = ParseNcWordInt(line, q);
      if (code == 91 || code == 92) modal.MachineCoordinates = code;
    }
    if (next == 'P') PolarFromEnd(scan);
    return true;
  }
  if (ch == 'C' && next == 'C') {
    scan.b_.HeidenhainCircleCentre = 1;
    in.PolarAngle = 0.0;
    scan.p_ += 2;
    return true;
  }
  if (ch == 'C' && (isAxisOrBlank(next) || next == 'P') && !scan.At("CYCL")) {
    modal.MotionMode = kMotionClockwise;
    in.CentreGiven = 1;
    modal.Length.LengthCompensationActive = 1;
    modal.CannedCycle = kNoCannedCycle;
    scan.b_.HeidenhainCircle = 1;
    if (next == 'P') PolarFromEnd(scan);
    scan.p_ += next == 'P' ? 2 : 1;
    return true;
  }
  if (ch == 'D' && next == 'R' && (scan.Peek(2) == '+' || scan.Peek(2) == '-')) {
    const bool ccw = (scan.Peek(2) == '+') != (modal.Plane.PlaneCode < 0);
    modal.MotionMode = ccw ? kMotionCounterClockwise : kMotionClockwise;
    scan.p_ += 3;
    return true;
  }
  if (ch == 'R' && (next == 'L' || next == 'R' || next == '0')) {
    in.RadiusCompensationSide = next == 'L' ? 1 : next == 'R' ? -1 : 0;
    if (modal.Plane.PlaneCode < 0) in.RadiusCompensationSide = -in.RadiusCompensationSide;
    scan.p_ += 2;
    return true;
  }
  if (ch == 'F' && (scan.At("FMAX") || scan.At("F MAX"))) {
    modal.MotionMode = kMotionRapid;
    scan.p_ += scan.At("FMAX") ? 4 : 5;
    return true;
  }
  if (ch == 'P' && (next == 'A' || next == 'R') && scan.b_.HeidenhainPolar != 0) {
    scan.p_ += 2;
    const double value = scan.ReadRaw();
    (next == 'A' ? in.PolarAngle : in.PolarRadius) = value;
    return true;
  }
  return false;
}

// Whether the text at the cursor is the keyword, written with or without
// its blank; the cursor passes it.
bool TakeKeyword(BlockScan& scan, std::string_view spaced, std::string_view joined) {
  const std::string_view taken = scan.At(spaced) ? spaced : scan.At(joined) ? joined : "";
  if (taken.empty()) return false;
  scan.p_ += taken.size();
  return true;
}

bool Keyword(BlockScan& scan) {
  NcModalState& modal = scan.modal_;
  if (TakeKeyword(scan, "CYCL DEF", "CYCLDEF")) {
    const WorkOffsetValues before = scan.offsets_.ActiveWorkOffset;
    ParseHeidenhainCycleDef(scan.p_, scan.line_, scan.c_, scan.r_);
    scan.NoteOffsetChange(before);
    scan.EndBlock();  // the rest of the line names the cycle
    return true;
  }
  if (TakeKeyword(scan, "CYCL CALL", "CYCLCALL")) {
    CallCycle(scan);
    return true;
  }
  if (scan.At("BLK")) {
    scan.EndBlock();
    return true;
  }
  if (scan.At("BEGIN PGM") || scan.At("BEGINPGM")) {
    modal.ProgramStarted = 1;
    scan.EndBlock();
    return true;
  }
  if (scan.At("END PGM") || scan.At("ENDPGM")) {
    if (scan.c_.Subprograms.Depth > 0) {
      scan.ReturnFromSubprogram();
    } else {
      modal.EndState = kEndReached;
    }
    scan.EndBlock();
    return true;
  }
  if (TakeKeyword(scan, "CALL PGM", "CALLPGM")) {
    scan.SkipBlanks();
    scan.CallSubprogram(
        {SubprogramCallKind::kByName, scan.line_.substr(scan.p_, scan.end_ - scan.p_), 0});
    return true;
  }
  if (scan.At("PLANE ")) {
    scan.p_ += 6;
    ParsePlaneSpatial(scan.p_, scan.line_, scan.c_, scan.r_);
    if (modal.LastGCode == 682) scan.b_.TiltedPlane = 1;
    scan.EndBlock();  // TURN, STAY, MB and its feed belong to the plane
    return true;
  }
  return false;
}

bool HeidenhainKeyword(BlockScan& scan) {
  if (LineWord(scan) || Keyword(scan)) return true;
  const char ch = scan.Here();
  // Q, a parameter number, "=" and a value: a cycle parameter.
  if (ch == 'Q' && scan.Peek(1) >= '0' && scan.Peek(1) <= '9') {
    ++scan.p_;
    StoreHeidenhainCycleParameter(scan.p_, scan.line_, scan.in_);
    ++scan.p_;
    ParseHeidenhainQParameter(scan.p_, scan.line_, scan.modal_, scan.ctl_.LengthDivisor);
    return true;
  }
  // The rest of the line is a comment.
  if (ch == '*') {
    scan.EndBlock();
    return true;
  }
  // A feed given in rapid makes the motion linear.
  if (ch == 'F') {
    if (scan.FWord() && scan.modal_.MotionMode == kMotionRapid)
      scan.modal_.MotionMode = kMotionLinear;
    return true;
  }
  return false;
}

// A circle's centre is the pole CC, or from I and J absolute under G90 and
// from the start under G91; a polar circle ends at its radius and angle.
bool HeidenhainArcCentre(BlockScan& scan) {
  NcMove& move = scan.move_;
  const InterpreterState& in = scan.in_;
  const std::array<int32_t, 3>& axes = scan.modal_.Plane.PlaneAxes;
  const size_t a = static_cast<size_t>(axes[0]), b = static_cast<size_t>(axes[1]);
  if (in.ArcForm == kArcByCentre) {
    for (const size_t k : {a, b})
      move.Centre[k] = scan.Incremental() ? move.Start[k] + in.CentreWords[k] : in.CentreWords[k];
  } else {
    move.Centre = in.CircleCentre;
  }
  if (in.PolarGiven != 0) {
    move.End[a] = move.Centre[a] + in.PolarRadius * std::cos(in.PolarAngle * kRadiansPerDegree);
    move.End[b] = move.Centre[b] + in.PolarRadius * std::sin(in.PolarAngle * kRadiansPerDegree);
  }
  return true;
}

void HeidenhainCompleteMove(BlockScan& scan, bool shaped) {
  NcModalState& modal = scan.modal_;
  NcMove& move = scan.move_;
  InterpreterState& in = scan.in_;
  if (!shaped && in.PolarGiven != 0) {
    // A polar line ends at its radius and angle about the pole.
    const std::array<int32_t, 3>& axes = modal.Plane.PlaneAxes;
    const size_t a = static_cast<size_t>(axes[0]), b = static_cast<size_t>(axes[1]);
    move.End[a] = in.CircleCentre[a] + in.PolarRadius * std::cos(in.PolarAngle * kRadiansPerDegree);
    move.End[b] = in.CircleCentre[b] + in.PolarRadius * std::sin(in.PolarAngle * kRadiansPerDegree);
  }
  if (scan.b_.HeidenhainCircleCentre != 0) {
    // CC names the pole; the tool stays where it is.
    in.CircleCentre = {move.End[0], move.End[1], move.End[2]};
    in.CircleCentreGiven = 1;
    move.End = move.Start;
    modal.ProgramPosition = move.Start;
    in.AxisGiven = {};
    in.AnyAxisGiven = 0;
  }
  // A line with a centre but no circle goes nowhere.
  if (modal.MotionMode == kMotionLinear && in.CentreGiven != 0 && scan.b_.HeidenhainCircle == 0)
    move.Length = 0.0;
}

}  // namespace

constinit const DialectWords kHeidenhainWords{
    .Kind = NcDialect::kHeidenhain,
    .GCodes = HeidenhainGTable(),
    .PlainFamily = false,
    .Strict = false,
    .BareAddresses = false,
    .PlaneOriginWords = true,
    .ScaleFactors = ScaleFactorWords::kUniformOnly,
    .KnowsG = HeidenhainKnowsG,
    .StartBlock = HeidenhainStartBlock,
    .LetterForm = nullptr,
    .TWord = HeidenhainTWord,
    .MCode = HeidenhainMCode,
    .ApplyG = nullptr,
    .CentreForm = HeidenhainCentreForm,
    .Keyword = HeidenhainKeyword,
    .Complete = nullptr,
    .ArcCentre = HeidenhainArcCentre,
    .CompleteMove = HeidenhainCompleteMove,
};

}  // namespace vestan::block_scan
