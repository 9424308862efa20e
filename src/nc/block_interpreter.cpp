#include "nc/block_interpreter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "foundation/text_fields.h"
#include "nc/block_end.h"
#include "nc/block_scan.h"
#include "nc/comment_commands.h"
#include "nc/coordinate_transforms.h"
#include "nc/dialect_parsers.h"
#include "nc/nc_modal_operations.h"
#include "nc/position_update.h"
#include "nc/tool_length_offset.h"

namespace vestan {

namespace block_scan {

namespace {

// The dialects' tables by the controller's dialect.
const DialectWords& WordsOf(NcDialect dialect) {
  switch (dialect) {
    case NcDialect::kMazak: return kMazakWords;
    case NcDialect::kSiemens: return kSiemensWords;
    case NcDialect::kOsp: return kOspWords;
    case NcDialect::kHeidenhain: return kHeidenhainWords;
    case NcDialect::kDefault: break;
  }
  return kDefaultWords;
}

// Characters a block of a strict dialect may hold outside its comments
// besides letters and digits: blanks, signs and points, the block skip and
// program marks, macro and bracket forms, the corner words' comma, ISO's
// ":" program number, the end of block.
bool PlainBlockCharacter(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return true;
  constexpr std::string_view kOthers = " \t.+-()/%#[]=*,:;<>\r\n";
  return kOthers.find(c) != std::string_view::npos;
}

// What one of the controller's own codes sets; a flag of none is the cutting
// switch.
struct UserCode {
  int32_t* Flag = nullptr;
  int32_t Value = 0;
};

// The codes in the order they are tried.
UserCode UserCodeAt(InterpreterState& in, size_t i) {
  switch (i) {
    case 0: return {&in.LatheModes[0], 1};
    case 1: return {&in.LatheModes[1], 1};
    case 2: return {&in.LatheModes[0], 0};
    case 3: return {&in.LatheModes[1], 0};
    case 4: return {nullptr, 1};
    case 5: return {nullptr, 0};
    case 6: return {&in.RotaryLocked[0], 1};
    case 7: return {&in.RotaryLocked[0], 0};
    case 8: return {&in.RotaryLocked[1], 1};
    default: return {&in.RotaryLocked[1], 0};
  }
}

}  // namespace

bool KnownBeyondTable(const GTable& table, int32_t code, bool fixedPointApproach) {
  if (code < 0 || code >= kGCodeLimit) return false;
  if (static_cast<size_t>(code) < table.size() &&
      table[static_cast<size_t>(code)] != GAction::kNone)
    return true;
  const bool noCycle = code == 75 || code == 77 || code == 78 || code == 79;
  return !noCycle || (fixedPointApproach && code == 75);
}

BlockScan::BlockScan(NcContext& context, NcPassRecords& records)
    : c_(context),
      r_(records),
      modal_(context.Modal),
      in_(context.Modal.Interp),
      move_(context.Move),
      ctl_(records.Defs.Controller),
      offsets_(records.Memory().Offsets),
      words_(WordsOf(records.Defs.Controller.Dialect)),
      line_(context.Line.View()) {}

bool BlockScan::Osp() const { return words_.Kind == NcDialect::kOsp; }
bool BlockScan::Heidenhain() const { return words_.Kind == NcDialect::kHeidenhain; }

void BlockScan::Log(const std::string& text) { r_.Shell().Log(text); }

void BlockScan::RecordCode(std::array<uint8_t, kCodeTableSize>& table, int32_t code) const {
  // Codes of 200 and above exist (G254, G353) but the tables hold 0-199.
  if (ctl_.CodeCheck != 0 && code >= 0 && code < kCodeTableSize)
    table[static_cast<size_t>(code)] = 1;
}

void BlockScan::StartBlock() {
  move_.Start = move_.End;
  // No arc until the block makes one; blocks read ahead by compensation
  // must not keep the sweep of the block before them.
  move_.ArcAngle = 0.0;
  move_.Length = 0.0;
  in_.TiltAngleAtStart = modal_.TiltAngle;
  in_.TiltKindAtStart = in_.TiltKind;
  in_.CentreWords = {};
  in_.CentreGiven = 0;
  in_.ArcForm = 0;
  in_.RadiusMismatch = 0;
  move_.Feed = in_.FeedCopy;
  in_.ToolSeen = 0;
  in_.AxisGiven = {};
  in_.AnyAxisGiven = 0;
  in_.ReferenceReturnMode = kReferenceNone;
  in_.DwellFlag = 0;
  in_.CycleCalled = 0;
  in_.CycleStarted = 0;
  in_.CutStateChanged = 0;
  programAtStart_ = modal_.ProgramPosition;
  move_.EndsRotation = 0;
  move_.EndsRotationWords = 0;
  move_.LongRotaryMovesTold = 0;
  // A move restored from the look-ahead may carry an older switch.
  move_.CuttingEnabled = modal_.CuttingEnabled;
  modal_.MoveExists = 0;
  modal_.MachineCoordinates = 0;
  end_ = line_.size();
  if (end_ > 0 && line_[end_ - 1] == '\n') --end_;
  if (words_.StartBlock != nullptr) words_.StartBlock(*this);
}

void BlockScan::EndAtSemicolon() {
  const size_t semicolon = line_.find(';');
  if (semicolon != std::string_view::npos && semicolon < end_) end_ = semicolon;
  if (const std::optional<std::string_view> text = SemicolonCommentText(line_))
    ParseCommentCommand(*text, {modal_.Tools.CurrentToolNumber, r_.Defs.Paths.NcProgram},
                        c_.Snapshots);
}

// The codes' texts, and which the controller defines, gathered once a block
// so that each word tries only those; most controllers define none.
void BlockScan::GatherUserCodes() {
  const ControllerTables& t = ctl_.Tables;
  userTexts_ = {&t.Lathe[0].On,
                &t.Lathe[1].On,
                &t.Lathe[0].Off,
                &t.Lathe[1].Off,
                &t.CutOnCode,
                &t.CutOffCode,
                &t.RotaryLockCodes[kRotary1Lock],
                &t.RotaryLockCodes[kRotary1Unlock],
                &t.RotaryLockCodes[kRotary2Lock],
                &t.RotaryLockCodes[kRotary2Unlock]};
  userCodes_ = 0;
  for (size_t i = 0; i < kUserCodes; ++i)
    if (!userTexts_[i]->empty()) userCodes_ |= 1u << i;
}

bool BlockScan::UserCodes() {
  for (uint32_t rest = userCodes_; rest != 0; rest &= rest - 1) {
    const size_t i = static_cast<size_t>(std::countr_zero(rest));
    const std::string& text = *userTexts_[i];
    if (line_[p_] != text[0] || !At(text)) continue;
    p_ += text.size();
    const UserCode code = UserCodeAt(in_, i);
    if (code.Flag == nullptr) {
      modal_.CuttingEnabled = code.Value;
      move_.CuttingEnabled = code.Value;
      in_.CutStateChanged = 1;
      if (ctl_.TclVectorInterpolation != 0) modal_.ToolAxisInterpolation = 0;
    } else {
      *code.Flag = code.Value;
      modal_.LatheMode = in_.LatheModes[0] != 0 || in_.LatheModes[1] != 0 ? 1 : 0;
    }
    return true;
  }
  return false;
}

void BlockScan::Run() {
  StartBlock();
  GatherUserCodes();
  while (p_ < end_ && !ended_) {
    if (userCodes_ != 0 && UserCodes()) continue;
    Dispatch();
  }
  Complete();
  MakeBlockCall();
}

std::string_view BlockScan::TrimmedWord(size_t letter) const {
  const size_t stop = TrimTrailingBlanks(line_, std::min(p_, end_));
  return line_.substr(letter, stop > letter ? stop - letter : 1);
}

void BlockScan::Refuse(int32_t alarm, std::string_view text) {
  RaiseNcAlarm(c_, alarm, text);
  refused_ = true;
  EndBlock();
}

// Every capital of a strict dialect is an address and takes a number; the
// dialects with keyword syntax (OSP, HEIDENHAIN) refuse only an address with
// nothing after it, SIEMENS (declarations, "X=R1") none. A number beyond
// what a number holds is refused in every dialect.
bool BlockScan::WordWellFormed() {
  const char ch = line_[p_];
  if (ch < 'A' || ch > 'Z') return true;
  if (words_.LetterForm != nullptr && words_.LetterForm(*this)) return true;
  // The tilt words of vector programming are letters followed by letters.
  if (ch == 'Q' && modal_.ToolAxisMode == kToolAxisVector && IsAsciiLetter(Peek(1))) return true;
  checked_ = CheckNcWord(line_, p_, end_);
  checkedLetter_ = p_;
  const NcWordCheck& word = checked_;
  const bool strict = words_.Strict;
  if (word.Form == NcWordForm::kNumber) {
    // A number's text runs to the next word: a stray character in it is no
    // part of the number ("X5.@").
    if (strict)
      for (size_t q = p_ + 1; q < std::min(word.End, end_); ++q)
        if (!PlainBlockCharacter(line_[q])) {
          Refuse(kAlarmNoNcCharacter, line_.substr(q, 1));
          return false;
        }
    return true;
  }
  const std::string_view text = line_.substr(p_, std::min<size_t>(word.End - p_, 40));
  switch (word.Form) {
    case NcWordForm::kNumber:
      return true;
    case NcWordForm::kOutOfRange:
      Refuse(kAlarmNumberRange, text);
      return false;
    case NcWordForm::kNothing:
      if (words_.BareAddresses) return true;
      Refuse(kAlarmNoNumber, line_.substr(p_, 1));
      return false;
    case NcWordForm::kLetters:
      if (!strict) return true;
      Refuse(kAlarmNoWord, text);
      return false;
    case NcWordForm::kWordFollows:
    case NcWordForm::kNotANumber:
      if (!strict) return true;
      Refuse(kAlarmNoNumber, line_.substr(p_, 1));
      return false;
    case NcWordForm::kExponent: {
      if (!strict) return true;
      // The letters after the digits are no word of the program.
      const size_t e = line_.find('e', p_);
      Refuse(kAlarmNoWord, line_.substr(e, word.End - e));
      return false;
    }
  }
  return true;
}

void BlockScan::Dispatch() {
  if (!WordWellFormed()) return;
  const char ch = line_[p_];
  if (ch >= 'a' && ch <= 'z') {
    // An address is upper case: a lower-case word is refused, never read
    // past as if it were not there (OSP and HEIDENHAIN write names in lower
    // case; an address letter there is one followed by its number).
    const char next = Peek(1);
    const bool number = (next >= '0' && next <= '9') || next == '.' || next == '-' || next == '+';
    if (words_.Strict || number) {
      const size_t letter = p_;
      ++p_;
      while (p_ < end_ && !IsAsciiLetter(line_[p_]) && line_[p_] != '(' && line_[p_] != ' ') ++p_;
      Refuse(kAlarmLowerCase, TrimmedWord(letter));
      return;
    }
  }
  if (words_.Strict && !PlainBlockCharacter(ch)) {
    Refuse(kAlarmNoNcCharacter, line_.substr(p_, 1));
    return;
  }
  if (ch == 'G') return GWord();
  if (ch == 'T') return TWord();
  if (ch == 'M') return MWord();
  for (size_t axis = 0; axis < 3; ++axis) {
    if (ch == ctl_.ProgramLetters[axis]) return AxisWord(axis);
  }
  if (ch == 'K' && TakesCallRepeats()) {
    ++p_;
    b_.CallRepeats = ReadInt();
    b_.CallRepeatsGiven = 1;
    return;
  }
  if (ch == 'K' && InCycle() && modal_.ToolAxisMode == kToolAxisOff && !Osp()) {
    ++p_;
    int32_t count = ReadInt();
    if (count == 0 && ctl_.CycleK0Ignore != 0) count = 1;
    if (Heidenhain()) count = 1;
    in_.RepeatCount = count;
    return;
  }
  for (size_t k = 0; k < 3; ++k) {
    if (ch == ctl_.ArcLetters[k]) return CentreWord(k);
  }
  if (words_.Keyword != nullptr && words_.Keyword(*this)) return;
  switch (ch) {
    case 'R':
      return RWord();
    case 'P':
      return PWord();
    case 'Q':
      return QWord();
    case 'L':
      return LWord();
    case 'D':
      return DWord();
    case 'H':
      return HWord();
    case 'F':
      FWord();
      return;
    case 'S':
      return SWord();
    case 'N':
      ++p_;
      in_.SequenceNumber = ReadInt();
      return;
    case 'O':
      ++p_;
      in_.ProgramNumber = ReadInt();
      return;
    case 'W':
      ++p_;
      in_.OspTargetWorkOffset = ReadInt();
      return;
    case '(':
      return Comment();
    case 'A':
      if (ctl_.TclVectorInterpolation != 0) {
        ++p_;
        const double degrees = ReadDivided(ctl_.AngleDivisor);
        modal_.TiltAngle = degrees * kRadiansPerDegree;
        in_.TiltKind = 1;
        modal_.ToolAxisInterpolation = 0;
        return;
      }
      break;
    default:
      break;
  }
  for (size_t k = 0; k < 2; ++k) {
    if (ctl_.Rotary[k].Letter != ' ' && ch == ctl_.Rotary[k].Letter) return RotaryWord(k);
  }
  ++p_;
}

void BlockScan::Comment() {
  ++p_;
  const size_t close = line_.find(')', p_);
  const size_t stop = close == std::string_view::npos || close > end_ ? end_ : close;
  const std::string_view text = line_.substr(p_, stop - p_);
  if (r_.ActiveReadPlugin < 0 && Hooks() != nullptr && Hooks()->SeeComment)
    Hooks()->SeeComment(c_, r_, text);
  ParseCommentCommand(text, {modal_.Tools.CurrentToolNumber, r_.Defs.Paths.NcProgram},
                      c_.Snapshots);
  p_ = stop < end_ ? stop + 1 : end_;
}

void BlockScan::CallSubprogram(const SubprogramCall& call) {
  EndBlock();
  if (c_.Subprograms.Depth >= kMaxSubprogramLevels) {
    Log(NumberNote("subprogram call beyond ", kMaxSubprogramLevels, " levels ignored"));
    return;
  }
  if (Hooks() != nullptr && Hooks()->CallSubprogram) Hooks()->CallSubprogram(c_, r_, call);
}

// An M98 or M198 block (of the plain family, whose M codes make them): its L
// or K word counts the runs of the called program.
bool BlockScan::TakesCallRepeats() const {
  return b_.SubprogramCall != 0 || !b_.CallName.empty();
}

// The block's M98/M198 call, made after its words: a P of more than four
// digits carries the repeat count before the program number (P42100 runs
// O2100 four times); an L or K word counts the runs instead.
void BlockScan::MakeBlockCall() {
  if (refused_) return;
  SubprogramCall call;
  if (!b_.CallName.empty()) {
    call = {SubprogramCallKind::kByName, b_.CallName, 0};
  } else if (b_.SubprogramCall != 0 && b_.CallNumberGiven != 0) {
    call.Kind = b_.SubprogramCall == 98 ? SubprogramCallKind::kByNumberMemory
                                        : SubprogramCallKind::kByNumberFile;
    call.Number = b_.CallNumber;
    if (call.Number > 9999) {
      call.Repeats = call.Number / 10000;
      call.Number %= 10000;
    }
  } else {
    return;
  }
  if (b_.CallRepeatsGiven != 0) call.Repeats = b_.CallRepeats;
  call.Repeats = std::max(call.Repeats, 1);
  CallSubprogram(call);
}

void BlockScan::ReturnFromSubprogram() {
  if (c_.Subprograms.Depth <= 0) return;
  if (Hooks() != nullptr && Hooks()->ReturnFromSubprogram) Hooks()->ReturnFromSubprogram(c_, r_);
  EndBlock();
}

void BlockScan::GWord() {
  const size_t letter = p_;
  ++p_;
  const int32_t code = ReadInt();
  const int32_t suffix = DecimalSuffixDigit(line_, p_);
  if (!words_.KnowsG(*this, code, letter)) {
    Refuse(kAlarmUnknownGCode, TrimmedWord(letter));
    return;
  }
  modal_.LastGCode = code;
  RecordCode(in_.GCodeUsed, code);
  const GTable& table = words_.GCodes;
  const GAction action = code >= 0 && static_cast<size_t>(code) < table.size()
                             ? table[static_cast<size_t>(code)]
                             : GAction::kNone;
  if (words_.ApplyG != nullptr && words_.ApplyG(*this, code, suffix, action)) return;
  ApplyCommonG(code, suffix, action);
}

void BlockScan::StartToolCentre() {
  modal_.ToolAxisMode =
      ctl_.ToolCenterControl[0] != 0 ? ctl_.ToolCenterControl[0] : kToolAxisAngles;
  modal_.Length.LengthCompensationActive = 1;
  ApplyToolLengthOffset(modal_, r_);
}

// G49 and its kin end a tool-centre mode too; OSP G53 cancels the length
// offset alone.
void BlockScan::CancelLengthOffset(bool endToolCentre) {
  const bool toolCentre = endToolCentre && modal_.ToolAxisMode != kToolAxisOff;
  modal_.Length.LengthCompensationActive = 0;
  modal_.Length.PreviousToolLength = 0.0;
  modal_.ToolLengthCopy = 0.0;
  if (!endToolCentre) return;
  modal_.ToolAxisMode = kToolAxisOff;
  if (toolCentre) ResyncProgramPosition(c_, r_);
}

// The composed work offset changed from before without a move: under
// compensation the moves read ahead of this block still belong to the old
// offset, and the motion driver takes the new one into force.
void BlockScan::NoteOffsetChange(const WorkOffsetValues& before) {
  if (in_.CompensationStart == 0 || offsets_.ActiveWorkOffset == before) return;
  CompensatedOffsetChange& change = in_.OffsetChange;
  if (change.Pending == 0) change.Old = before;
  change.New = offsets_.ActiveWorkOffset;
  change.Pending = 1;
}

void BlockScan::SelectWorkOffsetEntry(int32_t entry) {
  const WorkOffsetValues before = offsets_.ActiveWorkOffset;
  if (!SelectWorkOffset(entry, c_, r_)) return;
  NoteOffsetChange(before);
  if (r_.Control().CuttingMode.load() > kCuttingIdle)
    r_.Shell().RequestShellUpdate(ShellUpdate::kStatusBar);
}

// A changed entry or shift of the offset in force (G10 L2, G52): the tool
// stays where it is, and the next absolute move goes to the new coordinates.
void BlockScan::RecomposeKeepingMachine() {
  const WorkOffsetValues before = offsets_.ActiveWorkOffset;
  RecomposeWorkOffset(c_, r_);
  NoteOffsetChange(before);
}

void BlockScan::ApplyCommonG(int32_t code, int32_t suffix, GAction action) {
  switch (action) {
    case GAction::kMotion: {
      int32_t motion = code;
      if (modal_.Plane.PlaneCode < 0 && (motion == 2 || motion == 3)) motion = 5 - motion;
      if (motion == 2 || motion == 3) in_.ArcSeen = 1;
      modal_.MotionMode = motion;
      b_.Motion = 1;
      // A motion code ends a canned cycle, as G80 does.
      modal_.CannedCycle = kNoCannedCycle;
      return;
    }
    case GAction::kDwell:
      in_.DwellFlag = 1;
      b_.Dwell = 1;
      return;
    case GAction::kCylindrical:
      if (code == 7 && suffix != 1) return;
      modal_.Cylindrical.On = 1;
      b_.CylinderRadius = 1;
      SelectPlaneAxes(ctl_.Planes, modal_.Plane);
      return;
    case GAction::kPlane:
      modal_.Plane.PlaneCode = code;
      SelectPlaneAxes(ctl_.Planes, modal_.Plane);
      SelectToolLengthAxis(ctl_, modal_.Plane);
      return;
    case GAction::kReferenceCheck:
      in_.ReferenceReturnMode = kReferenceCheck;
      b_.Reference = 1;
      in_.IntermediateGiven = {};
      return;
    case GAction::kReferenceReturn:
      in_.ReferenceReturnMode = kReferenceReturn;
      b_.Reference = 1;
      b_.G30 = code == 30 ? 1 : 0;
      in_.ReferencePointNumber = code == 30 ? 1 : 0;  // G30 alone: the second point
      in_.IntermediateGiven = {};
      return;
    case GAction::kCornerArc:
      in_.CornerArc = 1;
      return;
    case GAction::kCompensation: {
      int32_t side = code == 41 ? 1 : code == 42 ? -1 : 0;
      if (modal_.Plane.PlaneCode < 0) side = -side;
      in_.RadiusCompensationSide = side;
      in_.CompensationStart = side != 0 ? 1 : 0;
      b_.CompensationOn = side != 0 ? 1 : 0;
      if (side == 0) modal_.RadiusOffset = 0.0;
      return;
    }
    case GAction::kLengthOffset:
      if (code == 43 && (suffix == 4 || suffix == 5)) {
        // Tool-tip control turns the tool by the rotary axes; without any
        // the block is a plain G43.
        if (r_.Defs.Kinematics.RotaryType != kRotaryNone)
          modal_.ToolAxisMode = suffix == 4 ? kToolAxisAngles : kToolAxisVector;
        else
          Log(NumberNote("G43.", suffix, ": the machine has no rotary axes; taken as G43"));
      } else if (code == 49) {
        CancelLengthOffset();
        return;
      }
      modal_.Length.LengthCompensationActive = code == 44 ? -1 : 1;
      return;
    case GAction::kScalingOff:
      modal_.Scaling.On = 0;
      return;
    case GAction::kScalingOn:
      // One factor for every axis until a P word gives it; the plain family
      // reads factors per axis.
      modal_.Scaling.On = 1;
      modal_.Scaling.Centre = {move_.End[0], move_.End[1], move_.End[2]};
      modal_.Scaling.Uniform = 1;
      modal_.Scaling.UniformFactor = 1.0;
      b_.Scaling = 1;
      return;
    case GAction::kMacroCall:
      EndBlock();
      return;
    case GAction::kRotation:
      b_.Rotation = 1;
      if (modal_.Rotation.Count >= 0 &&
          modal_.Rotation.Count < static_cast<int32_t>(kRotationSlots))
        modal_.Rotation.Slots[static_cast<size_t>(modal_.Rotation.Count)] = RotationSlot{};
      return;
    case GAction::kRotationOff:
      EndCoordinateRotation();
      modal_.TiltedPlane.State = 0;
      modal_.TiltedPlane.Active = 0;
      modal_.TransformState = 0;
      return;
    case GAction::kCannedCycle: {
      // Only the first cycle code after the mode was off (G80, a motion code,
      // a reset) starts it; later ones keep its initial level.
      const bool wasOff = modal_.CannedCycle == kNoCannedCycle;
      modal_.CannedCycle = code;
      in_.CyclePositioningMode = modal_.PositioningMode;
      if (code != kNoCannedCycle) {
        in_.CycleCalled = 1;
        if (wasOff) in_.CycleStarted = 1;
      }
      return;
    }
    case GAction::kPositioning:
      modal_.PositioningMode = code == 91 ? 1 : 0;
      return;
    case GAction::kCoordinateSetting:
      b_.CoordinateSetting = 1;
      b_.SetGiven = {};
      return;
    case GAction::kReturnLevel:
      modal_.ReturnLevel = code == 98 ? 1 : 0;
      return;
    case GAction::kTiltFromRotary:
      if (code == 254) {
        modal_.TiltedPlane.State = 1;
        modal_.TiltedPlane.Form = kTiltedFromRotaryAxes;
        modal_.TiltedPlane.Angles = {move_.End[3], move_.End[4], 0.0};
        b_.TiltedPlane = 1;
      } else {
        modal_.TiltedPlane.State = 0;
        modal_.TiltedPlane.Active = 0;
      }
      return;
    default:
      // A dialect's own action its table holds and its words carry out.
      return;
  }
}

// M02, M30: in the main program the end of the program whatever its source:
// the programs after it in the file are called, never run on into. A
// subprogram file read from its file ends only with the file.
bool BlockScan::EndProgram() {
  if (ctl_.Tables.MemoryRun == 0 && c_.Subprograms.Depth != 0) return false;
  modal_.EndState = modal_.CycleMoveCount > 0 ? kEndReached : kEndHandled;
  EndBlock();
  return true;
}

void BlockScan::MWord() {
  ++p_;
  size_t afterCode = p_;
  while (afterCode < end_ && line_[afterCode] >= '0' && line_[afterCode] <= '9') ++afterCode;
  while (afterCode < end_ && (line_[afterCode] == ' ' || line_[afterCode] == '\t')) ++afterCode;
  const int32_t code = ReadInt();
  modal_.LastMCode = code;
  RecordCode(in_.MCodeUsed, code);
  if (words_.MCode != nullptr && words_.MCode(*this, code, afterCode)) return;
  switch (code) {
    case 2:
    case 30:
      EndProgram();
      return;
    case 3:
      modal_.SpindleState = 1;
      return;
    case 4:
      modal_.SpindleState = -1;
      return;
    case 5:
      modal_.SpindleState = 0;
      return;
    case 6:
      if (r_.Defs.Machine.Route.StepCount > 0) StartToolChangeRoute(c_, r_, ToolChangeWord::kM06);
      return;
    case 29:
      in_.RigidTapping = 1;
      return;
    case 99:
      ReturnFromSubprogram();
      return;
    default:
      return;
  }
}

// A tool number other than 0 (no tool) must name a tool of the tool table.
bool BlockScan::ToolDefined(int32_t tool) const {
  const ToolTable& tools = r_.Defs.Tools;
  return tool == 0 || (tool > 0 && tool <= tools.MaxToolNumber && tools.InRange(tool) &&
                       tools.Defined[static_cast<size_t>(tool)] != 0);
}

bool BlockScan::TakeTool(int32_t tool, size_t letter) {
  if (!ToolDefined(tool)) {
    Refuse(kAlarmUndefinedTool, TrimmedWord(letter));
    return false;
  }
  modal_.BlockTool = tool;
  in_.ToolSeen = 1;
  if (tool >= 0) modal_.Tools.NextToolNumber = tool;
  return true;
}

void BlockScan::TWord() {
  if (words_.TWord != nullptr && words_.TWord(*this)) return;
  const size_t letter = p_;
  ++p_;
  if (!TakeTool(ReadInt(), letter)) return;
  if (r_.Defs.Machine.Route.StepCount > 0) StartToolChangeRoute(c_, r_, ToolChangeWord::kT);
}

}  // namespace block_scan

void InterpretNcBlock(NcContext& context, NcPassRecords& records) {
  const BlockInterpreterHooks* hooks = records.BlockHooks;
  if (records.ActiveReadPlugin >= 0) {
    context.Move.Start = context.Move.End;
    context.Move.LongRotaryMovesTold = 0;
    context.Modal.MoveExists = 0;
    PluginPathRecord record;
    if (hooks != nullptr && hooks->NextPluginRecord && hooks->NextPluginRecord(context, record))
      ApplyPluginPathRecord(record, context, records);
    return;
  }
  block_scan::BlockScan scan(context, records);
  scan.Run();
}

void ApplyPluginPathRecord(const PluginPathRecord& record, NcContext& context,
                           NcPassRecords& records) {
  NcModalState& modal = context.Modal;
  if (record.Type >= kPluginToolChangeType) {
    const int32_t tool = record.Type - kPluginToolChangeType;
    modal.BlockTool = tool;
    if (tool >= 0) modal.Tools.NextToolNumber = tool;
    return;
  }
  NcMove& move = context.Move;
  move.End = record.End;
  context.Modal.MotionMode = record.Type;
  move.MotionMode = record.Type;
  move.Centre = record.Centre;
  move.Feed = record.Feed;
  // A kind that names no plane keeps the one in force.
  if (record.Kind == 17 || record.Kind == 18 || record.Kind == 19) {
    modal.Plane.PlaneCode = record.Kind;
    SelectPlaneAxes(records.Defs.Controller.Planes, modal.Plane);
    SelectToolLengthAxis(records.Defs.Controller, modal.Plane);
  }
  if (VectorLength(record.ToolAxis) > 0.0) {
    const RotaryModalInputs inputs = MakeRotaryModalInputs(context, records);
    const RotaryAngles angles =
        SolveRotaryAnglesFromVector(records.Defs.Kinematics, records.Defs.Controller, inputs,
                                    records.Defs.Limits, record.ToolAxis);
    move.End[3] = angles[0];
    move.End[4] = angles[1];
    modal.ToolAxisMode = kToolAxisVector;
    modal.Length.LengthCompensationActive = 1;
    modal.Length.PreviousToolLength = context.Position.ToolLength;
    if (records.Control().CuttingMode.load() > kCuttingIdle)
      records.Shell().RequestShellUpdate(ShellUpdate::kStatusBar);
  }
  if (IsArcMotion(record.Type)) {
    if (ComputeArcSweep(move, modal.Plane.PlaneAxes, records.Defs.Controller.RTolerance))
      modal.Interp.RadiusMismatch = 1;
  }
  // A record that goes somewhere is a move, a full circle too.
  if (move.End != move.Start || (IsArcMotion(record.Type) && move.Length > 0.0))
    modal.MoveExists = 1;
}

}  // namespace vestan
