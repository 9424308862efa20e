/*
 * Reads the HEIDENHAIN Q parameters, cycle definitions and PLANE words, the CYCLE800 arguments and
 * the OSP OO88 call arguments into the modal state, the interpreter state and the offset memory.
 * Work-offset changes take one of two paths: RecomposeWorkOffset (through SelectWorkOffset), or
 * the direct datum-shift branch of ParseHeidenhainCycleDef. Both move the program positions by the
 * change through KeepMachine and then refresh the frame, so the tool keeps its machine position.
 * An entry outside the table is logged and leaves the selection as it was. ParseOspCallArgs writes
 * a turned offset into its target entry and then selects that entry.
 */
#include "nc/dialect_parsers.h"

#include <string>

#include "foundation/text_fields.h"
#include "machine/composed_work_frame.h"
#include "nc/coordinate_transforms.h"
#include "nc/nc_words.h"

namespace vestan {

namespace {

// The canned cycles under which Q3 to Q5 take their peck meanings in ParseHeidenhainQParameter.
constexpr int32_t kPeckChipBreak = 73;
constexpr int32_t kPeckDeep = 83;

// A position at the line end gives an empty rest, so only an empty text matches there; a position
// past the end never matches.
bool At(std::string_view line, size_t position, std::string_view text) {
  return position <= line.size() && line.substr(position).starts_with(text);
}

void SkipBlanks(std::string_view line, size_t& position) {
  while (position < line.size() && (line[position] == ' ' || line[position] == '\t')) ++position;
}

// Entries run from 0 to kWorkOffsetEntries - 1; negative numbers from the program fail here.
bool InWorkOffsetTable(int32_t entry) { return entry >= 0 && entry < kWorkOffsetEntries; }

// Needed after any change to ActiveWorkOffset, because the frame and the display are derived from
// it.
void RefreshFrame(NcPassRecords& records) {
  const Definitions& defs = records.Defs;
  UpdateWorkOffsetFrame(records.Memory().Offsets.ActiveWorkOffset, defs.Kinematics, defs.Controller,
                        records.Frame(), records.Display());
}

// Integer at an int cursor of the text-field parsers.
int32_t CursorOf(size_t position) { return static_cast<int32_t>(position); }

// The cursor moved past the number it stands on: up to the next letter, ",",
// ")" or the line end.
void SkipNumber(std::string_view line, int32_t& cursor) {
  // The cursor must not be negative, since it is turned into an index.
  size_t c = static_cast<size_t>(cursor);
  while (c < line.size() && !IsAsciiLetter(line[c]) && line[c] != ',' && line[c] != ')' &&
         line[c] != '\n')
    ++c;
  cursor = static_cast<int32_t>(c);
}

// The program positions (interpreter, live start and end) moved by what the
// composed offset moved, so that the machine stays where it is.
void KeepMachine(const WorkOffsetValues& before, const WorkOffsetValues& after,
                 NcContext& context) {
  // Machine = program + offset, so the program shifts by the opposite of the offset: an offset
  // going from X 100 to 120 gives d = -20, and program X 50 becomes 30 (still machine 150).
  for (size_t i = 0; i < before.size(); ++i) {
    const double d = before[i] - after[i];
    context.Modal.ProgramPosition[i] += d;
    context.Move.Start[i] += d;
    context.Move.End[i] += d;
  }
}

}  // namespace

// For example ("work offset ", 60, " is outside…") gives "work offset 60 is outside…"; 24 spare
// characters cover any int64 with its sign.
std::string NumberNote(std::string_view before, int64_t n, std::string_view after) {
  std::string note;
  note.reserve(before.size() + after.size() + 24);
  note.append(before);
  note.append(std::to_string(n));
  note.append(after);
  return note;
}

// The copy is taken before composing so that KeepMachine sees old against new; the G92 and local
// shifts are added afterwards, so they remain part of the active offset.
void RecomposeWorkOffset(NcContext& context, NcPassRecords& records) {
  OffsetMemory& offsets = records.Memory().Offsets;
  const WorkOffsetValues before = offsets.ActiveWorkOffset;
  ComposeWorkOffset(offsets);
  const InterpreterState& interp = context.Modal.Interp;
  for (size_t i = 0; i < before.size(); ++i)
    offsets.ActiveWorkOffset[i] += interp.G92Shift[i] + interp.LocalShift[i];
  KeepMachine(before, offsets.ActiveWorkOffset, context);
  context.Modal.WorkCoordinateDisplay = 1;
  RefreshFrame(records);
}

// On failure the note is logged and nothing is recomposed.
bool SelectWorkOffset(int32_t entry, NcContext& context, NcPassRecords& records) {
  if (!InWorkOffsetTable(entry)) {
    records.Shell().Log(NumberNote("work offset ", entry, " is outside the table; ignored"));
    return false;
  }
  records.Memory().Offsets.SelectedWorkOffset = entry;
  RecomposeWorkOffset(context, records);
  return true;
}

// Only the single character after an optional leading 0 picks the slot, so Q03 reads as Q3. Q1
// goes to slot 3 in per-1000 mode, and Q2 goes to slot 4 and marks the cycle block. Without a peck
// cycle, Q3 goes to slot 1 per 1000 and Q4 raw to slot 5. Under a peck cycle, Q3 goes to slot 2,
// Q4 to slot 1 and Q5 to slot 5. Any other digit stops after the "=".
void ParseHeidenhainQParameter(size_t& position, std::string_view line, NcModalState& modal,
                               int32_t unitScale) {
  if (position < line.size() && line[position] == '0') ++position;
  if (position >= line.size()) return;
  const char digit = line[position++];
  SkipBlanks(line, position);
  if (position < line.size() && line[position] == '=') ++position;
  InterpreterState& interp = modal.Interp;
  std::array<double, 6>& slot = interp.CycleSlots;
  const bool peck = modal.CannedCycle == kPeckChipBreak || modal.CannedCycle == kPeckDeep;
  double value = 0.0;
  switch (digit) {
    case '1':
      ParseNcWordPer1000Mode(line, position, modal.DecimalPointMode, value);
      slot[3] = value;
      break;
    case '2':
      ParseNcWordValue(line, position, unitScale, modal.DecimalPointMode, slot[4]);
      interp.CycleBlockFlag = 1;
      break;
    case '3':
      if (peck) {
        ParseNcWordValue(line, position, unitScale, modal.DecimalPointMode, slot[2]);
      } else {
        ParseNcWordPer1000(line, position, value);
        slot[1] = value;
      }
      break;
    case '4':
      if (peck) {
        ParseNcWordPer1000(line, position, value);
        slot[1] = value;
      } else {
        slot[5] = ParseNcWordRaw(line, position);
      }
      break;
    case '5':
      if (peck) slot[5] = ParseNcWordRaw(line, position);
      break;
    default:
      break;
  }
}

void StoreHeidenhainCycleParameter(size_t position, std::string_view line,
                                   InterpreterState& interp) {
  // Only the first nine digits are accumulated, so the number cannot overflow, yet every digit is
  // still counted. The position is a copy, so the caller's cursor does not move.
  int64_t number = 0;
  size_t digits = 0;
  for (; position < line.size() && line[position] >= '0' && line[position] <= '9'; ++position)
    if (++digits <= 9) number = number * 10 + (line[position] - '0');
  const int64_t index = number - kFirstCycleParameter;
  // With no digits, or a number outside the parameter array, nothing is stored.
  if (digits == 0 || index < 0 || index >= static_cast<int64_t>(interp.CycleParameters.size()))
    return;
  SkipBlanks(line, position);
  if (position < line.size() && line[position] == '=') ++position;
  interp.CycleParameters[static_cast<size_t>(index)] = ParseNcWordToBlank(line, position);
}

void ParseHeidenhainCycleDef(size_t& position, std::string_view line, NcContext& context,
                             NcPassRecords& records) {
  OffsetMemory& offsets = records.Memory().Offsets;
  SkipBlanks(line, position);
  // Cycle 7.0 is only stepped over.
  if (At(line, position, "7.0")) {
    position += 3;
    return;
  }
  // The digit after "7." picks the axis: 7.1 is X, 7.2 Y, 7.3 Z.
  if (At(line, position, "7.1") || At(line, position, "7.2") || At(line, position, "7.3")) {
    const size_t axis = static_cast<size_t>(line[position + 2] - '1');
    position += 3;
    SkipBlanks(line, position);
    // Only 7.1 accepts "#n", which selects work offset n instead of a shift.
    if (axis == 0 && position < line.size() && line[position] == '#') {
      ++position;
      const int32_t datum = ParseNcWordInt(line, position);
      SelectWorkOffset(datum, context, records);
      return;
    }
    ++position;  // the axis letter
    double value = 0.0;
    ParseNcWordValue(line, position, records.Defs.Controller.LengthDivisor,
                     context.Modal.DecimalPointMode, value);
    const WorkOffsetValues before = offsets.ActiveWorkOffset;
    // The shift is kept in entry 1 and added to entry 0, so 7.2 Y+10 over an entry-0 Y of 5 gives
    // an active Y of 15.
    offsets.WorkOffsets[1][axis] = value;
    offsets.ActiveWorkOffset[axis] = offsets.WorkOffsets[0][axis] + value;
    // A datum shift moves the coordinates, not the tool.
    KeepMachine(before, offsets.ActiveWorkOffset, context);
    context.Modal.WorkCoordinateDisplay = 1;
    RefreshFrame(records);
    return;
  }
  // Steps over the cycle number and two fixed-width words of five and seven characters, each
  // followed by blanks, then needs Q339 to give the work offset to select.
  if (At(line, position, "247")) {
    for (const size_t word : {3, 5, 7}) {
      position += word;
      SkipBlanks(line, position);
    }
    if (!At(line, position, "Q339")) return;
    position += 4;
    SkipBlanks(line, position);
    if (position < line.size() && line[position] == '=') ++position;
    const int32_t datum = ParseNcWordInt(line, position);
    SelectWorkOffset(datum, context, records);
    return;
  }
  // "20" followed by a digit d sets cycle 200 + d, so "203" gives 203.
  if (At(line, position, "20") && position + 2 < line.size() && line[position + 2] >= '0' &&
      line[position + 2] <= '9') {
    context.Modal.HeidenhainCycle = 200 + (line[position + 2] - '0');
    position += 3;
  }
}

void ParsePlaneSpatial(size_t& position, std::string_view line, NcContext& context,
                       NcPassRecords& records) {
  NcModalState& modal = context.Modal;
  TiltedPlaneState& plane = modal.TiltedPlane;
  // RESET ends the plane as G69 does. It clears the angles, returns X, Y and Z of the active
  // offset to entry 0, and zeroes the move's two rotary ends.
  if (At(line, position, "RESET")) {
    position += 5;
    modal.LastGCode = 69;
    plane.Angles = {};
    OffsetMemory& offsets = records.Memory().Offsets;
    for (size_t i = 0; i < 3; ++i) offsets.ActiveWorkOffset[i] = offsets.WorkOffsets[0][i];
    plane.Form = 0;
    // The plane ends here, as with G69.
    plane.State = 0;
    plane.Active = 0;
    context.Move.End[3] = 0.0;
    context.Move.End[4] = 0.0;
    return;
  }
  if (!At(line, position, "SPATIAL")) return;
  position += 7;
  constexpr std::array<std::string_view, 3> kAngles{"SPA", "SPB", "SPC"};
  // SPA, SPB and SPC are searched in that order, each after the previous one; the first that is
  // missing stops the search and leaves the later angles as they were.
  for (size_t i = 0; i < kAngles.size(); ++i) {
    const size_t found = line.find(kAngles[i], position);
    if (found == std::string_view::npos) break;
    position = found + kAngles[i].size();
    plane.Angles[i] = ParseNcWordRaw(line, position);
  }
  const size_t seq = line.find("SEQ", position);
  if (seq != std::string_view::npos) {
    position = seq + 3;
    const char sign = position < line.size() ? line[position] : '\0';
    // SEQ+ gives 1, SEQ- gives -1, and anything else gives 0; the sign character is consumed
    // whatever it is.
    plane.SolutionSign = sign == '+' ? 1 : sign == '-' ? -1 : 0;
    if (position < line.size()) ++position;
  }
  // Only marks the block as a spatial G68.2-style plane; the matrix is not built here.
  modal.LastGCode = 682;
  plane.Form = kTiltedSpatial;
}

int32_t ParseCycle800(size_t& position, std::string_view line, Cycle800Record& record) {
  // Cleared first, so every early return leaves no carrier name.
  record.CarrierName.clear();
  // Returns 0 on the ,"0" form, at the line end or at ")", without reading a record.
  if (At(line, position, ",\"0\"")) {
    position += 4;
    return 0;
  }
  if (position >= line.size() || line[position] == '\n') return 0;
  if (line[position] == ')') {
    ++position;
    return 0;
  }
  int32_t cursor = CursorOf(position);
  // An empty first field reads as retract mode 0.
  if (line[position] == ',') {
    record.RetractMode = 0;
  } else {
    record.RetractMode = ParseInteger(cursor, line);
  }
  // The carrier name: the next quoted text; "" names none.
  const size_t open = line.find('"', static_cast<size_t>(cursor));
  if (open != std::string_view::npos) {
    const size_t close = line.find('"', open + 1);
    if (close != std::string_view::npos) {
      record.CarrierName.assign(line.substr(open + 1, close - open - 1));
      cursor = static_cast<int32_t>(close + 1);
    }
  }
  // The digits of the word's size: wide enough that the lowest integer
  // has one too.
  int64_t word = ParseIntegerAfterComma(cursor, line);
  if (word < 0) word = -word;
  // The word's digits are stored right-aligned with the sign dropped: 57 into three digits gives
  // 0, 5, 7, and higher digits that do not fit are lost.
  for (size_t i = record.SwivelDigits.size(); i-- > 0;) {
    record.SwivelDigits[i] = static_cast<int32_t>(word % 10);
    word /= 10;
  }
  record.Mode = ParseIntegerAfterComma(cursor, line);
  // Mode 0 ends the record before its values, and the function returns 0; otherwise the values,
  // the direction and the last integer follow, and it returns 1.
  if (record.Mode == 0) {
    position = static_cast<size_t>(cursor);
    return 0;
  }
  for (double& value : record.Values) value = ParseNumberAfterComma(cursor, line);
  record.Direction = ParseIntegerAfterComma(cursor, line);
  record.LastInteger = ParseIntegerAfterComma(cursor, line);
  position = static_cast<size_t>(cursor);
  return 1;
}

void ParseOspCallArgs(size_t& position, std::string_view line, NcContext& context,
                      NcPassRecords& records) {
  OffsetMemory& offsets = records.Memory().Offsets;
  OspCallArgs args;
  // The target defaults to the offset already selected when there is no PP word.
  args.Target = offsets.SelectedWorkOffset;
  int32_t cursor = CursorOf(position);
  while (static_cast<size_t>(cursor) < line.size()) {
    const size_t c = static_cast<size_t>(cursor);
    // Only a P followed by a letter starts a word; any other character is passed over one at a
    // time.
    if (line[c] != 'P' || c + 1 >= line.size() || !IsAsciiLetter(line[c + 1])) {
      ++cursor;
      continue;
    }
    const char name = line[c + 1];
    const char second = c + 2 < line.size() ? line[c + 2] : '\0';
    cursor += 2;
    // PCA, PCB and PCC have one more letter to pass than PC; a plain PC (second character not A, B
    // or C) sets TargetC.
    if (name == 'C' && (second == 'A' || second == 'B' || second == 'C')) ++cursor;
    const double value = ParseNumber(cursor, line);
    switch (name) {
      case 'H':
        args.Source = TruncateToInt32(value);
        break;
      case 'P':
        args.Target = TruncateToInt32(value);
        break;
      case 'A':
        args.AngleA = value;
        break;
      case 'B':
        args.AngleB = value;
        break;
      case 'C':
        if (second == 'A') {
          args.TargetRotary1 = value;
        } else if (second == 'B') {
          args.TargetRotary2 = value;
        } else if (second == 'C') {
          args.TargetThird = value;
        } else {
          args.TargetC = value;
        }
        break;
      case 'X':
      case 'Y':
      case 'Z':
        args.Shift[static_cast<size_t>(name - 'X')] = value;
        break;
      default:
        break;
    }
    SkipNumber(line, cursor);
  }
  position = static_cast<size_t>(cursor);
  // The arguments are stored even when the entries turn out to be invalid below.
  context.Modal.Interp.OspCall = args;
  if (!InWorkOffsetTable(args.Source) || !InWorkOffsetTable(args.Target)) {
    // Names the source when it is the bad one, otherwise the target.
    const int32_t bad = InWorkOffsetTable(args.Source) ? args.Target : args.Source;
    records.Shell().Log(NumberNote("OO88: work offset ", bad, " is outside the table; ignored"));
    return;
  }
  const WorkOffsetValues& source = offsets.WorkOffsets[static_cast<size_t>(args.Source)];
  const MachineKinematics& kinematics = records.Defs.Kinematics;
  const ControllerDefinition& controller = records.Defs.Controller;
  // The source point plus the programmed shift is turned about the second table by PB and then
  // about the first table by PA.
  Vec3 p{source[0] + args.Shift[0], source[1] + args.Shift[1], source[2] + args.Shift[2]};
  // The second table rides on the first: turn through it first.
  p = TurnAboutRotary(kinematics, controller, 1, args.AngleB, kinematics.SecondTableCentre, p);
  p = TurnAboutRotary(kinematics, controller, 0, args.AngleA, kinematics.TablePosition, p);
  WorkOffsetValues target{p[0], p[1], p[2], args.TargetRotary1, args.TargetRotary2};
  for (size_t k = 0; k < 2; ++k) {
    // A rotary axis lettered C, in either case, takes a nonzero PC value over its CA or CB value.
    if (ToUpperAscii(controller.Rotary[k].Letter) == 'C' && args.TargetC != 0.0)
      target[3 + k] = args.TargetC;
  }
  offsets.WorkOffsets[static_cast<size_t>(args.Target)] = target;
  SelectWorkOffset(args.Target, context, records);
  // The status bar is refreshed only while cutting is active.
  if (records.Control().CuttingMode.load() > kCuttingIdle)
    records.Shell().RequestShellUpdate(ShellUpdate::kStatusBar);
}

}  // namespace vestan
