// SIEMENS's words on top of the plain dialect: blocks read in either case,
// ";" comments, the orientation words A2= to C3= with ORIEULER and ORIRPY,
// CYCLE800, TRAORI and TRAFOOF, tools by T= number or name, and S UPA.
#include "nc/block_scan.h"
#include "nc/coordinate_transforms.h"
#include "nc/dialect_parsers.h"

namespace vestan::block_scan {

namespace {

bool SiemensKnowsG(const BlockScan& scan, int32_t code, size_t) {
  return KnownBeyondTable(scan.words_.GCodes, code, true);
}

// Words are read in either case: the block is read in upper case but for
// its quoted texts (tool names, messages), its comment and a number's
// exponent ("1e999" stays a number, refused as one).
void ReadInUpperCase(BlockScan& scan) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto raised = [&](std::string_view text, size_t i, bool quoted) {
    const char c = text[i];
    if (quoted || c < 'a' || c > 'z') return false;
    const bool exponent = c == 'e' && i > 0 && (digit(text[i - 1]) || text[i - 1] == '.') &&
                          i + 1 < text.size() &&
                          (digit(text[i + 1]) || text[i + 1] == '+' || text[i + 1] == '-');
    return !exponent;
  };
  const std::string_view line = scan.line_;
  bool quoted = false;
  bool any = false;
  for (size_t i = 0; i < line.size() && line[i] != ';' && !any; ++i) {
    if (line[i] == '"') quoted = !quoted;
    any = raised(line, i, quoted);
  }
  if (!any) return;
  std::string& upper = scan.upper_;
  upper.assign(line);
  quoted = false;
  for (size_t i = 0; i < upper.size() && upper[i] != ';'; ++i) {
    if (upper[i] == '"') quoted = !quoted;
    if (raised(upper, i, quoted)) upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
  }
  scan.line_ = upper;
}

void SiemensStartBlock(BlockScan& scan) {
  ReadInUpperCase(scan);
  scan.EndAtSemicolon();
}

bool SiemensTWord(BlockScan& scan) {
  if (scan.At("TRAORI")) {
    scan.p_ += 6;
    scan.StartToolCentre();
    return true;
  }
  if (scan.At("TRAFOOF")) {
    scan.p_ += 7;
    scan.CancelLengthOffset();
    return true;
  }
  if (scan.Peek(1) != '=') return false;
  // T="name" takes the tool of that name, T=n tool n; neither starts the
  // tool-change route.
  const size_t letter = scan.p_;
  scan.p_ += 2;
  const std::string_view line = scan.line_;
  int32_t tool = 0;
  const bool byName = scan.Peek(0) == '"';
  if (byName) {
    const size_t from = scan.p_;
    const size_t close = line.find('"', from + 1);
    const size_t stop = close == std::string_view::npos || close > scan.end_ ? scan.end_ : close;
    tool = FindToolByName(scan.r_.Defs.Tools, line.substr(from + 1, stop - from - 1));
    scan.p_ = stop < scan.end_ ? stop + 1 : scan.end_;
  } else {
    tool = scan.ReadInt();
  }
  // A name no tool has finds none.
  if (byName && tool == 0) {
    scan.Refuse(kAlarmUndefinedTool, scan.TrimmedWord(letter));
    return true;
  }
  scan.TakeTool(tool, letter);
  return true;
}

// A2=, B2=, C2= (Euler or RPY angles) and A3=, B3=, C3= (a vector) orient
// the tool; A4= to C5= are read and ignored.
bool Orientation(BlockScan& scan) {
  const char letter = scan.Here();
  const char form = scan.Peek(1);
  if (letter < 'A' || letter > 'C' || form < '2' || form > '5' || scan.Peek(2) != '=') return false;
  scan.p_ += 3;
  double value = scan.ReadRaw();
  if (form > '3') return true;
  InterpreterState& in = scan.in_;
  const size_t k = static_cast<size_t>(letter - 'A');
  const int32_t kind = form == '2' ? 1 : 2;
  if (kind == 2 && scan.ctl_.ProgramReverse[k] != 0) value = -value;
  if (in.OrientationForm != kind && scan.r_.Control().CuttingMode.load() > kCuttingIdle)
    scan.r_.Shell().RequestShellUpdate(ShellUpdate::kStatusBar);
  if (in.OrientationForm != kind) in.OrientationValues = {};
  in.OrientationForm = kind;
  in.OrientationValues[k] = value;
  scan.modal_.ToolAxisMode = kToolAxisVector;
  scan.b_.Orientation = 1;
  return true;
}

// CYCLE800 with a full parameter set swivels the plane; without, it ends
// the swivel and the length compensation.
void Cycle800(BlockScan& scan) {
  NcModalState& modal = scan.modal_;
  const int32_t full = ParseCycle800(scan.p_, scan.line_, scan.in_.Cycle800);
  TiltedPlaneState& plane = modal.TiltedPlane;
  if (full != 0) {
    const Cycle800Record& rec = scan.in_.Cycle800;
    TiltedPlaneParams& params = modal.Swivel;
    params.Additive = rec.SwivelDigits[5] == 1 ? 1 : 0;
    params.OrderCode = rec.Mode;
    params.Angles = {rec.Values[3], rec.Values[4], rec.Values[5]};
    params.ShiftBefore = {rec.Values[0], rec.Values[1], rec.Values[2]};
    params.ShiftAfter = {rec.Values[6], rec.Values[7], rec.Values[8]};
    plane.State = 1;
    plane.Form = kTiltedSwivel;
    modal.LastGCode = 682;
    scan.b_.TiltedPlane = 1;
  } else {
    plane.State = 0;
    plane.Active = 0;
    modal.LastGCode = 69;
    modal.Length.LengthCompensationActive = 0;
  }
}

bool SiemensKeyword(BlockScan& scan) {
  if (Orientation(scan)) return true;
  if (scan.At("CYCLE800(")) {
    scan.p_ += 9;
    Cycle800(scan);
    return true;
  }
  InterpreterState& in = scan.in_;
  if (scan.At("ORIEULER")) {
    in.OrientationConvention = kOrientEuler;
    scan.p_ += 8;
    return true;
  }
  if (scan.At("ORIRPY")) {
    scan.p_ += 6;
    in.OrientationConvention = kOrientRpy;
    if (scan.Peek(0) == '2') {
      in.OrientationConvention = kOrientRpy2;
      ++scan.p_;
    }
    return true;
  }
  // S UPA: the block's positions are machine positions, as G53.
  if (scan.Here() == 'S' && scan.line_.substr(scan.p_ + 1).starts_with("UPA")) {
    scan.p_ += 4;
    scan.modal_.MachineCoordinates = 1;
    return true;
  }
  return false;
}

}  // namespace

constinit const DialectWords kSiemensWords{
    .Kind = NcDialect::kSiemens,
    .GCodes = PlainFamilyGTable(),
    .PlainFamily = true,
    .Strict = false,
    .BareAddresses = true,
    .PlaneOriginWords = false,
    .ScaleFactors = ScaleFactorWords::kDivided,
    .KnowsG = SiemensKnowsG,
    .StartBlock = SiemensStartBlock,
    .LetterForm = nullptr,
    .TWord = SiemensTWord,
    .MCode = PlainFamilyMCode,
    .ApplyG = PlainFamilyApplyG,
    .CentreForm = nullptr,
    .Keyword = SiemensKeyword,
    .Complete = PlainFamilyComplete,
    .ArcCentre = nullptr,
    .CompleteMove = nullptr,
};

}  // namespace vestan::block_scan
