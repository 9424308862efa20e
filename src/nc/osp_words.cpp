// OSP's words: its G codes (G10/G11 plane rotation, G15/G16, G53/G56,
// G68/G69 exchanged, G100-G103, G119, G126/G127, G132/G133, G136-G138,
// G169/G170, G353/G354, G468/G469), CALL and CALL OO88, RTS, HA and DA, N
// CYL, the B angle under G127, H under G15, F as a dwell time, M52, M54 and
// M109.
#include "nc/block_scan.h"
#include "nc/coordinate_transforms.h"
#include "nc/dialect_parsers.h"

namespace vestan::block_scan {

namespace {

constexpr GTable OspGTable() {
  GTable t = CommonGTable();
  t[4] = GAction::kDwell;
  t[10] = GAction::kOspPlaneRotationEnd;
  t[11] = GAction::kOspPlaneRotationStart;
  t[15] = GAction::kOspWorkOffsetSelect;
  t[16] = GAction::kOspAxisConvert;
  t[53] = GAction::kOspLengthCancel;
  t[56] = GAction::kOspLengthOn;
  // OSP exchanges the meanings of G68 and G69.
  t[69] = GAction::kRotation;
  t[68] = GAction::kRotationOff;
  Fill(t, 100, 103, GAction::kOspMotion);
  t[119] = GAction::kOspCylindrical;
  Fill(t, 126, 127, GAction::kOspRotationAboutY);
  Fill(t, 132, 133, GAction::kOspArc);
  Fill(t, 136, 138, GAction::kOspPolar);
  Fill(t, 169, 170, GAction::kOspToolCentre);
  Fill(t, 353, 354, GAction::kOspLengthVector);
  Fill(t, 468, 469, GAction::kOspTilt);
  return t;
}

bool OspKnowsG(const BlockScan& scan, int32_t code, size_t) {
  return KnownBeyondTable(scan.words_.GCodes, code, false);
}

// G126 ends an active rotation; G127 starts one about Y on the cylinder,
// with no rotation or polar interpolation in force (its B word the angle).
void RotationAboutY(BlockScan& scan, int32_t code) {
  NcModalState& modal = scan.modal_;
  if (code == 127) {
    if (scan.in_.OspCylinder != 0 && modal.Rotation.State != kRotationActive &&
        modal.Polar.On == 0) {
      scan.b_.OspG127 = 1;
      modal.Rotation = CoordinateRotation{};
      modal.Rotation.Slots[0].AxisWord = kRotationAxisJ;
    }
  } else if (modal.Rotation.State == kRotationActive) {
    scan.EndCoordinateRotation();
    modal.TransformState = 0;
  }
}

// G136 ends polar interpolation and the cylinder, G137 starts polar
// interpolation, G138 sets the cylinder.
void Polar(BlockScan& scan, int32_t code) {
  NcModalState& modal = scan.modal_;
  InterpreterState& in = scan.in_;
  if (code == 137) {
    modal.Polar.On = 1;
    scan.b_.OspG137 = 1;
  } else if (code == 136) {
    modal.Polar.On = 0;
    in.OspCylinder = 0;
    // Leaving polar interpolation takes Y back to 0, as a move.
    if (scan.move_.End[1] != 0.0) {
      scan.move_.End[1] = 0.0;
      modal.ProgramPosition[1] = 0.0;
      in.AxisGiven[1] = 1;
      in.AnyAxisGiven = 1;
    }
  } else {
    in.OspCylinder = 1;
  }
  if (code != 137 && modal.Cylindrical.On != 0) {
    modal.Plane.PlaneCode = 18;
    SelectPlaneAxes(scan.ctl_.Planes, modal.Plane);
  }
}

bool OspApplyG(BlockScan& scan, int32_t code, int32_t suffix, GAction action) {
  NcModalState& modal = scan.modal_;
  InterpreterState& in = scan.in_;
  switch (action) {
    case GAction::kOspMotion:
      scan.ApplyCommonG(code - 100, suffix, GAction::kMotion);
      return true;
    case GAction::kOspArc:
      scan.ApplyCommonG(code - 130, suffix, GAction::kMotion);
      return true;
    case GAction::kOspPlaneRotationEnd:
      in.OspPlaneRotation = 0;
      return true;
    case GAction::kOspPlaneRotationStart:
      in.OspPlaneRotation = 1;
      in.OspRotationPlaneAxes = modal.Plane.PlaneAxes;
      return true;
    case GAction::kOspWorkOffsetSelect:
      in.OspG15Selection = 1;
      return true;
    case GAction::kOspAxisConvert:
      // The H word selects as under G15; the block's end then takes entry 0.
      in.OspG15Selection = 1;
      scan.b_.OspG16 = 1;
      return true;
    case GAction::kOspLengthCancel:
      // The length offset alone; a tool-centre mode stays (G170 ends it).
      scan.CancelLengthOffset(false);
      return true;
    case GAction::kOspLengthOn:
      modal.Length.LengthCompensationActive = 1;
      return true;
    case GAction::kRotation:
      // The rotation starts where the tool stands.
      scan.ApplyCommonG(code, suffix, action);
      scan.move_.End = scan.move_.Start;
      return true;
    case GAction::kOspCylindrical:
      modal.Cylindrical.On = 1;
      return true;
    case GAction::kOspRotationAboutY:
      RotationAboutY(scan, code);
      return true;
    case GAction::kOspPolar:
      Polar(scan, code);
      return true;
    case GAction::kOspToolCentre:
      if (code == 169) {
        scan.StartToolCentre();
      } else {
        scan.CancelLengthOffset();
      }
      return true;
    case GAction::kOspLengthVector:
      return true;
    case GAction::kOspTilt:
      modal.TiltedPlane.State = code == 469 ? 1 : 0;
      if (code == 468) modal.TiltedPlane.Active = 0;
      return true;
    default:
      return false;
  }
}

bool OspMCode(BlockScan& scan, int32_t code, size_t) {
  switch (code) {
    case 52:
    case 54:
      scan.modal_.ReturnLevel = code == 52 ? 1 : 0;
      return true;
    case 109:
      scan.modal_.Cylindrical.On = 0;
      return true;
    default:
      return false;
  }
}

// CALL OO88 computes a work offset; CALL Onnnn runs a program held in memory,
// CALL with a name the program of that file.
void Call(BlockScan& scan) {
  scan.p_ += 4;
  scan.SkipBlanks();
  if (scan.At("OO88")) {
    scan.p_ += 4;
    const WorkOffsetValues before = scan.offsets_.ActiveWorkOffset;
    ParseOspCallArgs(scan.p_, scan.line_, scan.c_, scan.r_);
    scan.NoteOffsetChange(before);
    scan.modal_.LastGCode = 8110;
    scan.b_.OspCallOo88 = 1;
    scan.EndBlock();
    return;
  }
  const bool byNumber = scan.Peek(0) == 'O' && scan.ctl_.Tables.MemoryRun != 0;
  size_t q = scan.p_ + 1;
  scan.CallSubprogram(
      byNumber ? SubprogramCall{SubprogramCallKind::kByNumberMemory, {},
                                ParseNcWordInt(scan.line_, q)}
               : SubprogramCall{SubprogramCallKind::kByName,
                                scan.line_.substr(scan.p_, scan.end_ - scan.p_), 0});
}

bool OspKeyword(BlockScan& scan) {
  const char ch = scan.Here();
  if (ch == 'C' && scan.At("CALL")) {
    Call(scan);
    return true;
  }
  if (ch == 'R' && scan.At("RTS") && scan.c_.Subprograms.Depth > 0) {
    scan.p_ += 3;
    scan.ReturnFromSubprogram();
    return true;
  }
  // HA and DA: the offsets of the current tool's number.
  if (scan.At("HA") || scan.At("DA")) {
    const int32_t tool = scan.modal_.Tools.CurrentToolNumber;
    if (ch == 'H') {
      scan.modal_.LengthOffsetNumber = tool;
    } else {
      scan.in_.RadiusOffsetNumber = tool;
    }
    scan.p_ += 2;
    return true;
  }
  // Under G15 or G16 an H word selects the work offset.
  if (ch == 'H' && scan.in_.OspG15Selection != 0) {
    ++scan.p_;
    scan.SelectWorkOffsetEntry(scan.ReadInt());
    return true;
  }
  if (ch == 'F' && scan.b_.Dwell != 0) {
    ++scan.p_;
    scan.ReadDwellTime();
    return true;
  }
  if (ch == 'N' && scan.line_.substr(scan.p_ + 1).starts_with("CYL")) {
    scan.in_.OspCylinder = 1;
    scan.p_ += 4;
    return true;
  }
  if (ch == 'B' && scan.b_.OspG127 != 0) {
    ++scan.p_;
    scan.modal_.Rotation.Slots[0].Angle = scan.ReadDivided(scan.ctl_.AngleDivisor);
    return true;
  }
  return false;
}

// CALL OO88 with a W word also writes the rotated work offset of that code
// from the block's end; the tool stays where it was.
void CompleteWorkOffsetCall(BlockScan& scan) {
  OffsetMemory& offsets = scan.offsets_;
  NcMove& move = scan.move_;
  const int32_t code = scan.in_.OspTargetWorkOffset;
  if (code != 0) {
    const int32_t selected = offsets.SelectedWorkOffset;
    const bool inTable = selected >= 0 && selected < kWorkOffsetEntries;
    const WorkOffsetValues inForce =
        inTable ? offsets.WorkOffsets[static_cast<size_t>(selected)] : WorkOffsetValues{};
    if (!ComputeRotatedWorkOffset(scan.c_, scan.r_, move.End, code)) {
      scan.Log(NumberNote("OO88: W", code, " names no work offset; nothing written"));
    } else if (inTable && offsets.WorkOffsets[static_cast<size_t>(selected)] != inForce) {
      scan.RecomposeKeepingMachine();
    }
  }
  move.End = move.Start;
  scan.modal_.ProgramPosition = move.Start;
}

void OspComplete(BlockScan& scan) {
  if (scan.b_.OspCallOo88 != 0) CompleteWorkOffsetCall(scan);
  if (scan.b_.OspG127 != 0) {
    NcModalState& modal = scan.modal_;
    StartCoordinateRotation(modal.Rotation, modal.Plane, 0.0);
    modal.TransformState = modal.Rotation.State == kRotationActive ? 1 : 0;
    scan.move_.End = scan.move_.Start;
  }
}

}  // namespace

constinit const DialectWords kOspWords{
    .Kind = NcDialect::kOsp,
    .GCodes = OspGTable(),
    .PlainFamily = false,
    .Strict = false,
    .BareAddresses = false,
    .PlaneOriginWords = true,
    .ScaleFactors = ScaleFactorWords::kAsWritten,
    .KnowsG = OspKnowsG,
    .StartBlock = nullptr,
    .LetterForm = nullptr,
    .TWord = nullptr,
    .MCode = OspMCode,
    .ApplyG = OspApplyG,
    .CentreForm = nullptr,
    .Keyword = OspKeyword,
    .Complete = OspComplete,
    .ArcCentre = nullptr,
    .CompleteMove = nullptr,
};

}  // namespace vestan::block_scan
