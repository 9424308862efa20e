// The plain G-code dialect's words, which MAZAK and SIEMENS read too: its G
// codes and their decimal forms, G10 offset input, G52, G53, the work
// offsets, G68 and G68.2, the programmable mirror, NURBS and the M98/M198
// calls by number and by name.
#include <algorithm>

#include "foundation/text_fields.h"
#include "nc/block_scan.h"
#include "nc/coordinate_transforms.h"

namespace vestan::block_scan {

namespace {

// G codes a controller of the plain dialect knows that change nothing here
// (units, modes of feed, spindle, stops and smoothing, threading, skips and
// measuring, offsets increased or decreased).
constexpr std::array<int32_t, 41> kPlainCodesWithoutEffect{
    5,  8,  9,  11, 15, 16, 20, 21, 22, 23, 25, 26, 29, 31, 32,  33,  34,  35,  36,  37, 38,
    45, 46, 47, 48, 60, 61, 62, 63, 64, 70, 71, 72, 93, 94, 95, 96, 97, 110, 111, 112};

// The G codes with a decimal suffix the plain dialect knows (the code, the
// digit after its point); MAZAK adds its own.
struct DecimalGCode {
  int32_t Code;
  int32_t Digit;
};
constexpr std::array<DecimalGCode, 17> kPlainDecimalCodes{{{5, 1},
                                                           {5, 4},
                                                           {6, 2},
                                                           {7, 1},
                                                           {12, 1},
                                                           {13, 1},
                                                           {31, 1},
                                                           {31, 2},
                                                           {31, 3},
                                                           {31, 4},
                                                           {43, 4},
                                                           {43, 5},
                                                           {50, 1},
                                                           {51, 1},
                                                           {53, 1},
                                                           {54, 1},
                                                           {68, 2}}};
constexpr std::array<DecimalGCode, 3> kMazakDecimalCodes{{{10, 9}, {122, 1}, {123, 1}}};

// Whether the plain dialect knows the G word as written (its letter
// included): a whole number, the same with ".0", or one of the decimal
// codes.
bool KnownPlainGWord(std::string_view word, int32_t code, bool mazak) {
  const size_t point = word.find('.');
  if (point == std::string_view::npos) return true;
  const std::string_view after = word.substr(point + 1);
  if (after.size() != 1 || after[0] < '0' || after[0] > '9') return false;
  const int32_t digit = after[0] - '0';
  if (digit == 0) return true;
  const auto is = [&](const DecimalGCode& d) { return d.Code == code && d.Digit == digit; };
  return std::any_of(kPlainDecimalCodes.begin(), kPlainDecimalCodes.end(), is) ||
         (mazak && std::any_of(kMazakDecimalCodes.begin(), kMazakDecimalCodes.end(), is));
}

bool DefaultKnowsG(const BlockScan& scan, int32_t code, size_t letter) {
  return PlainKnowsG(scan, code, letter, false);
}

// G51.1 mirrors each axis it names about the value given (scaled like the
// axis words); G50.1 ends the mirror of each axis it names, or of all when it
// names none. Neither moves the tool: an axis whose mirror changes has its
// end and programmed position taken over into the new frame.
void SetMirrorImage(BlockScan& scan) {
  NcModalState& modal = scan.modal_;
  NcMove& move = scan.move_;
  const BlockCodes& b = scan.b_;
  MirrorImageState& mirror = scan.c_.BlockEnd.Mirror;
  const bool anyGiven = b.MirrorGiven[0] != 0 || b.MirrorGiven[1] != 0 || b.MirrorGiven[2] != 0;
  for (size_t i = 0; i < 3; ++i) {
    const int32_t axis = static_cast<int32_t>(i);
    const bool was = mirror.Mirrored[i] != 0;
    double centre = mirror.Centre[i];
    bool now = was;
    if (modal.LastGCode == 511 && b.MirrorGiven[i] != 0) {
      now = true;
      centre = b.MirrorCentre[i];
      ApplyScalingToAxis(modal.Scaling, axis, centre);
    } else if (modal.LastGCode == 501 && (b.MirrorGiven[i] != 0 || !anyGiven)) {
      now = false;
    }
    double rawOld = mirror.Centre[i], rawNew = centre;
    UnscaleAxis(modal.Scaling, axis, rawOld);
    UnscaleAxis(modal.Scaling, axis, rawNew);
    const auto carry = [&](double& value, double oldCentre, double newCentre) {
      const double seen = was ? 2.0 * oldCentre - value : value;
      value = now ? 2.0 * newCentre - seen : seen;
    };
    if (was != now || (now && centre != mirror.Centre[i])) {
      carry(move.End[i], mirror.Centre[i], centre);
      carry(modal.ProgramPosition[i], rawOld, rawNew);
      move.Start[i] = move.End[i];
    }
    mirror.Mirrored[i] = now ? 1 : 0;
    if (now) mirror.Centre[i] = centre;
  }
  mirror.On = mirror.Mirrored[0] != 0 || mirror.Mirrored[1] != 0 || mirror.Mirrored[2] != 0;
}

}  // namespace

// The plain dialect knows its table and the codes without effect above, as
// whole numbers or one of its decimal forms.
bool PlainKnowsG(const BlockScan& scan, int32_t code, size_t letter, bool mazakCodes) {
  if (code < 0 || code >= kGCodeLimit) return false;
  const GTable& table = scan.words_.GCodes;
  const bool inTable = static_cast<size_t>(code) < table.size() &&
                       table[static_cast<size_t>(code)] != GAction::kNone;
  const bool known =
      inTable || std::find(kPlainCodesWithoutEffect.begin(), kPlainCodesWithoutEffect.end(),
                           code) != kPlainCodesWithoutEffect.end();
  return known && KnownPlainGWord(scan.TrimmedWord(letter), code, mazakCodes);
}

bool PlainFamilyApplyG(BlockScan& scan, int32_t code, int32_t suffix, GAction action) {
  NcModalState& modal = scan.modal_;
  BlockCodes& b = scan.b_;
  switch (action) {
    case GAction::kNurbs:
    case GAction::kNurbsQ:
      if (action == GAction::kNurbs && suffix != 2) return true;
      modal.MotionMode = kMotionNurbs;
      if (scan.Hooks() != nullptr && scan.Hooks()->ReadNurbsBlocks)
        scan.Hooks()->ReadNurbsBlocks(scan.c_, scan.r_, scan.p_,
                                      action == GAction::kNurbs ? 'K' : 'Q');
      scan.EndBlock();
      return true;
    case GAction::kOffsetInput:
      if (suffix == 9) return true;  // MAZAK's diameter input
      b.G10 = 1;
      if (scan.ctl_.offsetMemoryType > 0) b.OffsetInput = 1;
      return true;
    case GAction::kPolarInterpolation:
      if (suffix == 1) modal.Polar.On = code == 12 ? 1 : 0;
      return true;
    case GAction::kLocalShift:
      b.LocalShift = 1;
      return true;
    case GAction::kMachineCoordinates:
      if (suffix == 1) {
        modal.LastGCode = 531;
        return true;
      }
      modal.MachineCoordinates = 1;
      return true;
    case GAction::kWorkOffset:
      if (code == 54 && suffix == 1) {
        b.WorkOffsetExtended = 1;
        scan.SelectWorkOffsetEntry(7);
        return true;
      }
      scan.SelectWorkOffsetEntry(code - 53);
      return true;
    case GAction::kMazakDiameter:
      return true;
    case GAction::kScalingOff:
      if (suffix != 1) return false;
      modal.LastGCode = 501;
      b.Mirror = 1;
      return true;
    case GAction::kScalingOn:
      if (suffix == 1) {
        modal.LastGCode = 511;
        b.Mirror = 1;
        return true;
      }
      // Factors per axis from I, J, K until a P word gives one for all.
      modal.Scaling.On = 1;
      modal.Scaling.Centre = {scan.move_.End[0], scan.move_.End[1], scan.move_.End[2]};
      modal.Scaling.Uniform = 0;
      b.Scaling = 1;
      return true;
    case GAction::kRotation:
      if (suffix == 2) {
        modal.LastGCode = 682;
        modal.TiltedPlane.State = 1;
        // Its I, J, K are Euler angles, whatever form G254 or CYCLE800 left;
        // its X, Y, Z the plane's origin.
        modal.TiltedPlane.Form = kTiltedEuler;
        modal.TiltedPlane.Origin = {};
        b.TiltedPlane = 1;
        return true;
      }
      scan.ApplyCommonG(code, suffix, action);
      b.RotationAxisWords = 1;
      return true;
    default:
      return false;
  }
}

// M98 and M198 call a subprogram by the block's P word, or by the name in
// angle brackets after the code.
bool PlainFamilyMCode(BlockScan& scan, int32_t code, size_t afterCode) {
  if (code != 98 && code != 198) return false;
  const std::string_view line = scan.line_;
  if (afterCode < scan.end_ && line[afterCode] == '<') {
    const size_t open = afterCode;
    const size_t close = line.find('>', open);
    if (close != std::string_view::npos && close < scan.end_ && open + 1 < close &&
        IsAsciiLetter(line[open + 1])) {
      scan.b_.CallName = line.substr(open + 1, close - open - 1);
      scan.p_ = close + 1;
    }
    return true;
  }
  scan.b_.SubprogramCall = code;
  return true;
}

void PlainFamilyComplete(BlockScan& scan) {
  if (scan.b_.Mirror != 0) SetMirrorImage(scan);
}

constinit const DialectWords kDefaultWords{
    .Kind = NcDialect::kDefault,
    .GCodes = PlainFamilyGTable(),
    .PlainFamily = true,
    .Strict = true,
    .BareAddresses = false,
    .PlaneOriginWords = true,
    .ScaleFactors = ScaleFactorWords::kDivided,
    .KnowsG = DefaultKnowsG,
    .StartBlock = nullptr,
    .LetterForm = nullptr,
    .TWord = nullptr,
    .MCode = PlainFamilyMCode,
    .ApplyG = PlainFamilyApplyG,
    .CentreForm = nullptr,
    .Keyword = nullptr,
    .Complete = PlainFamilyComplete,
    .ArcCentre = nullptr,
    .CompleteMove = nullptr,
};

}  // namespace vestan::block_scan
