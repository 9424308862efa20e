// The words of a block every dialect reads: the axes, the rotary axes, the
// centre words and the letters R to S, each in the meaning the block's G
// codes give it.
#include <cmath>

#include "foundation/single_precision.h"
#include "nc/block_scan.h"
#include "nc/dialect_parsers.h"
#include "nc/nc_modal_operations.h"
#include "nc/tool_length_offset.h"

namespace vestan::block_scan {

// Reads the word whose letter sits at p_ and routes its value by the block's G-code flags (b_)
// into the block's inputs (in_), the modal state that outlives the block (modal_), the move ends
// (move_) or the offset memory (offsets_). Each word method first steps p_ past its letter and
// then reads the number, so p_ must point at the letter on entry. Within a method, the order of
// the branches decides what a word means: the first flag that matches takes the value. For G10, P
// and L may come in either order; SelectG10WorkOffset runs once both are known, whichever word
// comes second.
double BlockScan::ReadValue(int32_t unitScale) {
  double value = 0.0;
  // The word's check has read a plain number already.
  if (checked_.HasValue && checkedLetter_ + 1 == p_)
    TakeNcWordValue(checked_, p_, unitScale, modal_.DecimalPointMode, value);
  else
    ParseNcWordValue(line_, p_, unitScale, modal_.DecimalPointMode, value);
  return value;
}

void BlockScan::SkipNumber() {
  const size_t next = FindWordTerminator(line_, p_);
  // When no terminator is found, or the one found lies past the block's end, p_ stops at end_ so a
  // later word never reads into the next block.
  p_ = next == std::string_view::npos || next > end_ ? end_ : next;
}

double BlockScan::ReadDivided(int32_t divisor) {
  double value = 0.0;
  // SkipNumber afterwards puts p_ at the word's terminator, wherever the parse left it.
  ParseNcWordDivided(line_, p_, divisor, value);
  SkipNumber();
  return value;
}

void BlockScan::ReadDwellTime() {
  // The dwell is parsed in per-1000 mode into in_.DwellTime and is not taken as a position.
  ParseNcWordPer1000Mode(line_, p_, modal_.DecimalPointMode, in_.DwellTime);
  SkipNumber();
}

void BlockScan::AxisWord(size_t axis) {
  ++p_;
  // On a dwell block in the plain family, X carries the dwell time, so it sets neither AxisGiven
  // nor a move end.
  if (b_.Dwell != 0 && axis == 0 && words_.PlainFamily) {
    ReadDwellTime();
    return;
  }
  double value = ReadValue(ctl_.LengthDivisor);
  // The sign of a program-reversed axis flips before any branch uses the value.
  if (ctl_.ProgramReverse[axis] != 0) value = -value;
  if (b_.TiltedPlane != 0 && modal_.LastGCode == 682 && modal_.TiltedPlane.Form == kTiltedEuler &&
      words_.PlaneOriginWords) {
    // A G68.2 block moves nothing: its X, Y, Z place the plane (SIEMENS,
    // whose own plane is CYCLE800's, goes on to them as a move).
    modal_.TiltedPlane.Origin[axis] = value;
    return;
  }
  // From here on the word counts as a given axis, even when it only feeds G10 data, a shift, a
  // centre or a setting.
  in_.AxisGiven[axis] = 1;
  in_.AnyAxisGiven = 1;
  // G10 L2/L20 writes the entry SelectG10WorkOffset chose; incremental adds to what is stored
  // (entry X 100 and X5 give 105). A P outside the table leaves every entry as it was.
  if (b_.G10L == 2 || b_.G10L == 20) {
    if (b_.G10P < 0 || b_.G10P >= kWorkOffsetEntries) return;
    WorkOffsetValues& entry = offsets_.WorkOffsets[static_cast<size_t>(b_.G10P)];
    entry[axis] = Incremental() ? entry[axis] + value : value;
    return;
  }
  if (b_.LocalShift != 0) {
    in_.LocalShift[axis] = Incremental() ? in_.LocalShift[axis] + value : value;
    return;
  }
  if (b_.Reference != 0) {
    // The intermediate point of an incremental word counts from the move's start, not from the
    // program position.
    in_.IntermediatePoint[axis] = Incremental() ? move_.Start[axis] + value : value;
    in_.IntermediateGiven[axis] = 1;
    return;
  }
  if (b_.CoordinateSetting != 0) {
    b_.SetValues[axis] = value;
    b_.SetGiven[axis] = 1;
    return;
  }
  if (b_.Mirror != 0) {
    // Only X, Y and Z take a mirror centre; a rotary word on a mirror block is read and dropped.
    if (axis < 3) {
      b_.MirrorGiven[axis] = 1;
      b_.MirrorCentre[axis] = value;
    }
    return;
  }
  // On a scaling block the axis words are read and dropped here.
  if (b_.Scaling != 0) return;
  if (b_.Rotation != 0) {
    b_.RotationCentre[axis] = value;
    return;
  }
  if (b_.MazakDiameterInput != 0 && axis == 0) {
    in_.DiameterMode = value != 0.0 ? 1 : 0;
    return;
  }
  if (modal_.MachineCoordinates != 0) {
    // The machine position less the active work offset, and less the tool length vector when
    // BAxisLength is set: X250 with offset X100 gives 150. Incremental mode, diameter halving and
    // scaling are skipped.
    double program = value - offsets_.ActiveWorkOffset[axis];
    if (modal_.Length.BAxisLength != 0) program -= modal_.Length.ToolLengthVector[axis];
    modal_.ProgramPosition[axis] = program;
    move_.End[axis] = program;
    return;
  }
  // ProgramPosition keeps the value as programmed; only move_.End gets the halving and the scaling
  // below.
  if (Incremental()) value += modal_.ProgramPosition[axis];
  modal_.ProgramPosition[axis] = value;
  const bool diameterWords = words_.Kind == NcDialect::kMazak || Osp() || ctl_.AutomaticToolOffset != 0;
  // X in diameter mode is halved for MAZAK, OSP or automatic tool offset, but not for OSP under
  // polar or cylindrical interpolation: X40 gives an end of 20 while ProgramPosition stays 40.
  if (axis == 0 && in_.DiameterMode != 0 && diameterWords &&
      !(Osp() && (modal_.Polar.On != 0 || modal_.Cylindrical.On != 0)))
    value /= 2.0;
  // Scaling comes after the halving, about the scaling centre.
  ApplyScalingToAxis(modal_.Scaling, static_cast<int32_t>(axis), value);
  move_.End[axis] = value;
}

// A rotary position follows the decimal-point mode like X, Y and Z (NORMAL
// takes it as written); without a point outside NORMAL it counts in the
// angle unit.
void BlockScan::RotaryWord(size_t k) {
  ++p_;
  RotaryValue(k, ReadValue(ctl_.AngleDivisor));
}

// MAZAK "AB=" and "AC=" give the B or C rotary position as written; "AT="
// is read and left.
void BlockScan::RotaryValue(size_t k, double value) {
  if (ctl_.Rotary[k].Reverse != 0) value = -value;
  // The rotary positions follow X, Y and Z in the position arrays: k 0 is index 3, k 1 is index 4.
  const size_t axis = 3 + k;
  // With a cylinder-radius word, C sets the cylindrical divisor instead of moving; C0 switches
  // cylindrical interpolation off. Neither this case nor the polar one below marks the axis as
  // given.
  if (k == 1 && ToUpperAscii(ctl_.Rotary[1].Letter) == 'C' && b_.CylinderRadius != 0) {
    modal_.Cylindrical.Divisor = value;
    if (value == 0.0) modal_.Cylindrical.On = 0;
    return;
  }
  if (k == 1 && ToUpperAscii(ctl_.Rotary[1].Letter) == 'C' && b_.OspG137 != 0) {
    // The C angle the polar interpolation turns from; C does not move.
    modal_.Polar.AngleOffset = value;
    return;
  }
  in_.AxisGiven[axis] = 1;
  in_.AnyAxisGiven = 1;
  // On a G68.2 block the angle becomes a plane angle and is not a move, though the axis is marked
  // given.
  if (modal_.LastGCode == 682 && b_.TiltedPlane != 0) {
    modal_.TiltedPlane.Angles[k] = value;
    return;
  }
  // Only the first rotary drops the work offset in machine coordinates, and it then ignores
  // incremental mode; the second rotary still adds in incremental mode.
  if (modal_.MachineCoordinates != 0 && k == 0) {
    value -= offsets_.ActiveWorkOffset[axis];
  } else if (Incremental()) {
    value += modal_.ProgramPosition[axis];
  }
  modal_.ProgramPosition[axis] = value;
  move_.End[axis] = value;
  // A new B angle recomputes the tool length vector that AxisWord subtracts in machine
  // coordinates.
  if (k == 0 && ToUpperAscii(ctl_.Rotary[0].Letter) == 'B' && modal_.Length.BAxisLength != 0)
    ComputeToolLengthVector(value, c_, r_);
}

void BlockScan::CentreWord(size_t k) {
  // A dialect hook can take the whole word; when it returns true nothing here runs and p_ is left
  // to the hook.
  if (words_.CentreForm != nullptr && words_.CentreForm(*this)) return;
  ++p_;
  // On a scaling block I, J and K are per-axis scale factors, either divided by ScaleDivisor or as
  // written.
  if (b_.Scaling != 0 && words_.ScaleFactors == ScaleFactorWords::kDivided) {
    const double factor = ReadDivided(ctl_.ScaleDivisor);
    modal_.Scaling.Factors[k] = factor;
    return;
  }
  if (b_.Scaling != 0 && words_.ScaleFactors == ScaleFactorWords::kAsWritten) {
    modal_.Scaling.Factors[k] = ParseNcWordRaw(line_, p_);
    return;
  }
  double value = ReadValue(ctl_.LengthDivisor);
  // On a rotation block the letter only picks the axis of the slot being filled (I 1, J 2, K 3),
  // and the value read is dropped. Count indexes that slot until StartCoordinateRotation advances
  // it.
  if (b_.RotationAxisWords != 0) {
    const int32_t count = modal_.Rotation.Count;
    if (count >= 0 && count < static_cast<int32_t>(kRotationSlots))
      modal_.Rotation.Slots[static_cast<size_t>(count)].AxisWord = static_cast<int32_t>(k) + 1;
    return;
  }
  if (ctl_.ProgramReverse[k] != 0) value = -value;
  // The centre word is multiplied by the factor with no shift about the scaling centre, unlike
  // ApplyScalingToAxis; tool-vector mode leaves it unscaled.
  if (modal_.Scaling.On != 0 && modal_.ToolAxisMode != kToolAxisVector) {
    const double factor =
        modal_.Scaling.Uniform != 0 ? modal_.Scaling.UniformFactor : modal_.Scaling.Factors[k];
    if (modal_.Scaling.Enabled[k] != 0) value *= factor;
  }
  in_.CentreWords[k] = value;
  in_.CentreGiven = 1;
  // Any centre word makes the arc a centre arc; an R word read later on an arc block switches it
  // to radius, so the later word decides.
  in_.ArcForm = kArcByCentre;
  // On a G68.2 block I, J and K also become the plane's angles, taken after reversal and scaling.
  if (b_.TiltedPlane != 0 && modal_.LastGCode == 682) modal_.TiltedPlane.Angles[k] = value;
}

void BlockScan::RWord() {
  ++p_;
  // G10 offset input with an L other than 2 or 20: R is the offset value for number P, accepted
  // from 1 to kOffsetNumbers - 1, so P0 is refused.
  if (b_.OffsetInput != 0 && b_.G10L != 2 && b_.G10L != 20) {
    const double value = ReadValue(ctl_.LengthDivisor);
    const int32_t n = b_.G10P;
    if (n <= 0 || n >= kOffsetNumbers) {
      Log(NumberNote("G10 offset number ", n, " is outside the offset memory; ignored"));
      return;
    }
    const size_t i = static_cast<size_t>(n);
    const auto store = [this](std::vector<float>& table, size_t index, double v) {
      // The tables hold floats, so each stored value is rounded to single precision; incremental
      // adds to the stored value.
      table[index] = RoundToSingle(Incremental() ? table[index] + v : v);
    };
    const int32_t kind = b_.G10L;
    // Memory type 1 or below writes H and D geometry together; type 2 writes geometry on L10 and
    // wear otherwise, again for H and D. Other types split by L: L10 H geometry, L11 or L1 H wear,
    // L12 D geometry, any other L D wear.
    if (ctl_.offsetMemoryType <= 1 || (ctl_.offsetMemoryType == 2 && kind == 10)) {
      store(offsets_.HGeometry, i, value);
      store(offsets_.DGeometry, i, value);
    } else if (ctl_.offsetMemoryType == 2) {
      store(offsets_.HWear, i, value);
      store(offsets_.DWear, i, value);
    } else if (kind == 10) {
      store(offsets_.HGeometry, i, value);
    } else if (kind == 11 || kind == 1) {
      store(offsets_.HWear, i, value);
    } else if (kind == 12) {
      store(offsets_.DGeometry, i, value);
    } else {
      store(offsets_.DWear, i, value);
    }
    return;
  }
  if (b_.RotationAxisWords != 0) {
    // On a rotation block R is the angle, divided by AngleDivisor, and goes into the slot being
    // filled.
    const double angle = ReadDivided(ctl_.AngleDivisor);
    const int32_t count = modal_.Rotation.Count;
    if (count >= 0 && count < static_cast<int32_t>(kRotationSlots))
      modal_.Rotation.Slots[static_cast<size_t>(count)].Angle = angle;
    return;
  }
  const double value = ReadValue(ctl_.LengthDivisor);
  // In a canned cycle R is the R point unless the block itself programs an arc motion; then it is
  // the arc radius.
  if (InCycle() && !(b_.Motion != 0 && ArcMotion())) {
    in_.CycleRPoint = value;
    return;
  }
  // Outside these cases R counts only on an arc and is dropped otherwise.
  if (ArcMotion()) {
    in_.ArcRadius = value;
    in_.ArcForm = kArcByRadius;
  }
}

// G10 L2 numbers the work offsets from G54, L20 the extended ones after
// G59; P may come before or after L.
void BlockScan::SelectG10WorkOffset() {
  const int32_t n = b_.G10PValue;
  // In 64 bits: a P near the integer limit must not wrap into the table.
  const int64_t entry = b_.G10L == 20 ? int64_t{n} + 6 : n;
  // L2 P3 gives entry 3 (G56); L20 P1 gives entry 7, the first after G59. A failed lookup marks
  // G10P with kCodeNone so AxisWord drops the values.
  if (entry < 0 || entry >= kWorkOffsetEntries) {
    Log(NumberNote("G10 work offset ", n, " is outside the table; ignored"));
    b_.G10P = kCodeNone;
    return;
  }
  b_.G10P = static_cast<int32_t>(entry);
}

void BlockScan::PWord() {
  ++p_;
  // On a dwell block P is the dwell time, whatever else the block holds.
  if (b_.Dwell != 0) {
    ReadDwellTime();
    return;
  }
  if (b_.G10 != 0) {
    // The raw P is kept with G10PGiven so that an L read later can still select the work offset;
    // when L2 or L20 is already known it is selected now.
    const int32_t n = ReadInt();
    b_.G10PGiven = 1;
    b_.G10PValue = n;
    if (b_.G10L == 2 || b_.G10L == 20) {
      SelectG10WorkOffset();
      return;
    }
    b_.G10P = n;
    return;
  }
  if (b_.WorkOffsetExtended != 0) {
    const int32_t n = ReadInt();
    // G54.1 Pn selects entry n + 6: P1 is entry 7, the first after G59.
    if (n < 1 || n >= kWorkOffsetEntries - 6) {
      Log(NumberNote("G54.1 P", n, " is outside the work-offset table; ignored"));
      return;
    }
    SelectWorkOffsetEntry(n + 6);
    return;
  }
  if (b_.G30 != 0) {
    const int32_t n = ReadInt();
    if (n < 1 || n > kReferencePointCount) {
      Log(NumberNote("G30 P", n, " names no reference point; ignored"));
      return;
    }
    // P1 to P kReferencePointCount are stored from zero.
    in_.ReferencePointNumber = n - 1;
    return;
  }
  if (b_.SubprogramCall != 0) {
    b_.CallNumber = ReadInt();
    b_.CallNumberGiven = 1;
    return;
  }
  if (b_.Scaling != 0) {
    double factor = 0.0;
    if (words_.ScaleFactors == ScaleFactorWords::kAsWritten) {
      factor = ParseNcWordRaw(line_, p_);
    } else {
      factor = ReadDivided(ctl_.ScaleDivisor);
    }
    // P gives one factor for every axis; Uniform makes the scaling code use it in place of the
    // per-axis factors.
    modal_.Scaling.UniformFactor = factor;
    modal_.Scaling.Uniform = 1;
    return;
  }
  // OSP's plane rotation (G11) takes its angle from P.
  if (b_.Rotation != 0 && in_.OspPlaneRotation != 0) {
    modal_.Rotation.Slots[0].Angle = ParseNcWordRaw(line_, p_);
    return;
  }
  // In a cycle P is the dwell time at the hole.
  if (InCycle()) {
    ReadDwellTime();
  }
}

void BlockScan::QWord() {
  ++p_;
  // In tool-vector mode a Q followed by a letter is a tilt: R sets kind 1, L sets -1, any other
  // letter 0, and the number, in degrees, is stored in radians.
  if (modal_.ToolAxisMode == kToolAxisVector && IsAsciiLetter(Peek(0))) {
    const char kind = line_[p_++];
    modal_.TiltAngle = ParseNcWordRaw(line_, p_) * kRadiansPerDegree;
    in_.TiltKind = kind == 'R' ? 1 : kind == 'L' ? -1 : 0;
    return;
  }
  if (b_.TiltedPlane != 0 && modal_.LastGCode == 682) {
    // On a G68.2 block Q is the plane's code as a whole number.
    modal_.TiltedPlane.Code = ReadInt();
    return;
  }
  const double value = ReadValue(ctl_.LengthDivisor);
  // HEIDENHAIN takes the cycle Q as a magnitude.
  if (InCycle()) in_.CycleQ = Heidenhain() ? std::fabs(value) : value;
}

void BlockScan::LWord() {
  ++p_;
  const int32_t n = ReadInt();
  // When the call takes repeats, L is the repeat count and nothing else.
  if (TakesCallRepeats()) {
    b_.CallRepeats = n;
    b_.CallRepeatsGiven = 1;
    return;
  }
  if (b_.G10 != 0) {
    // Only L2 and L20 are always kept; L1 and L10 to L13 are kept only with offset input. Any
    // other L leaves G10L as it was but is still read.
    if (n == 2 || n == 20 || (b_.OffsetInput != 0 && n >= 10 && n <= 13) ||
        (b_.OffsetInput != 0 && n == 1))
      b_.G10L = n;
    if ((n == 2 || n == 20) && b_.G10PGiven != 0) SelectG10WorkOffset();
    return;
  }
  // With CycleL0Ignore set, L0 repeats once.
  in_.RepeatCount = n == 0 && ctl_.CycleL0Ignore != 0 ? 1 : n;
}

void BlockScan::DWord() {
  // The letter's position is kept so that an alarm can quote the whole word.
  const size_t letter = p_;
  ++p_;
  const int32_t n = ReadInt();
  // D0 means no offset; a number beyond the memory is none the machine has.
  if (n < 0 || n >= kOffsetNumbers) {
    Refuse(kAlarmOffsetNumber, TrimmedWord(letter));
    return;
  }
  b_.OffsetWord = 1;
  const size_t i = static_cast<size_t>(n);
  // With DCodeAuto, D geometry takes the current tool's radius, its diameter halved.
  if (n > 0 && ctl_.DCodeAuto != 0) offsets_.DGeometry[i] = r_.Tool.Tool.Diameter / 2.0f;
  in_.RadiusOffsetNumber = n;
  // Geometry plus wear, zero for D0: geometry 5.0 and wear -0.1 give 4.9, which the compensation
  // side then multiplies.
  const double radius =
      n > 0 ? static_cast<double>(offsets_.DGeometry[i]) + static_cast<double>(offsets_.DWear[i])
            : 0.0;
  modal_.RadiusOffset = in_.RadiusCompensationSide * radius;
}

void BlockScan::HWord() {
  const size_t letter = p_;
  ++p_;
  int32_t n = ReadInt();
  if (n < 0 || n >= kOffsetNumbers) {
    Refuse(kAlarmOffsetNumber, TrimmedWord(letter));
    return;
  }
  // H0 cancels the length offset.
  if (n == 0) {
    // Under automatic tool offset H0 keeps the present length.
    if (ctl_.AutomaticToolOffset == 0) {
      modal_.LengthOffsetNumber = 0;
      modal_.Length.PreviousToolLength = 0.0;
      modal_.ToolLengthCopy = 0.0;
    }
    return;
  }
  modal_.LengthOffsetNumber = n;
  const size_t i = static_cast<size_t>(n);
  // With HCodeAuto, H geometry takes the current tool length.
  if (ctl_.HCodeAuto != 0) offsets_.HGeometry[i] = c_.Position.ToolLength;
  // The sum is multiplied by LengthCompensationActive, so with compensation at 0 the stored length
  // is 0.
  const double length =
      modal_.Length.LengthCompensationActive *
      (static_cast<double>(offsets_.HGeometry[i]) + static_cast<double>(offsets_.HWear[i]));
  modal_.Length.PreviousToolLength = length;
  modal_.ToolLengthCopy = length;
}

bool BlockScan::FWord() {
  ++p_;
  // In rigid tapping under G84 or G74, F is the tapping pitch; the false return tells the caller
  // no feed was set.
  if (in_.RigidTapping != 0 && (modal_.CannedCycle == 84 || modal_.CannedCycle == 74)) {
    in_.TappingPitch = ParseNcWordRaw(line_, p_);
    return false;
  }
  const double feed = ReadFeedWord(ctl_, offsets_, line_, p_);
  in_.FeedCopy = feed;
  modal_.Feed = feed;
  move_.Feed = feed;
  return true;
}

void BlockScan::SWord() {
  ++p_;
  // In rigid tapping S is the tapping speed and leaves the spindle speed as it was.
  if (in_.RigidTapping != 0) {
    in_.RigidTappingSpeed = ParseNcWordRaw(line_, p_);
    return;
  }
  in_.SpindleWord = ReadInt();
  modal_.SpindleSpeed = in_.SpindleWord;
}


}  // namespace vestan::block_scan
