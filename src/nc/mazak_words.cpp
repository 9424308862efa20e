// MAZAK's words on top of the plain dialect: the rotary forms "AB=", "AC="
// and "AT=", G10.9 diameter input, G122.1/G123.1, its decimal codes and a
// second T word of 0.
#include "foundation/text_fields.h"
#include "nc/block_scan.h"

namespace vestan::block_scan {

namespace {

bool MazakKnowsG(const BlockScan& scan, int32_t code, size_t letter) {
  return PlainKnowsG(scan, code, letter, true);
}

// "AB=", "AC=" (and "AT=") are letters followed by letters.
bool MazakLetterForm(const BlockScan& scan) { return scan.Here() == 'A' && scan.Peek(2) == '='; }

// A second T word of 0 in a block that named its tool changes nothing.
bool MazakTWord(BlockScan& scan) {
  if (scan.in_.ToolSeen == 0) return false;
  size_t q = scan.p_ + 1;
  if (ParseNcWordInt(scan.line_, q) != 0) return false;
  scan.p_ = q;
  return true;
}

bool MazakApplyG(BlockScan& scan, int32_t code, int32_t suffix, GAction action) {
  if (action == GAction::kOffsetInput && suffix == 9) {
    scan.b_.MazakDiameterInput = 1;
    return true;
  }
  if (action == GAction::kMazakDiameter) {
    if (suffix == 1) scan.in_.DiameterMode = code == 123 ? 1 : 0;
    return true;
  }
  return PlainFamilyApplyG(scan, code, suffix, action);
}

// "AB=" and "AC=" give the B or C rotary position as written; "AT=" is
// read and left.
bool MazakKeyword(BlockScan& scan) {
  const char letter = scan.Peek(1);
  if (scan.Here() != 'A' || scan.Peek(2) != '=' ||
      (letter != 'B' && letter != 'C' && letter != 'T'))
    return false;
  scan.p_ += 3;
  const double value = scan.ReadDivided(1);
  for (size_t k = 0; k < 2 && letter != 'T'; ++k) {
    if (ToUpperAscii(scan.ctl_.Rotary[k].Letter) == letter) {
      scan.RotaryValue(k, value);
      break;
    }
  }
  return true;
}

}  // namespace

constinit const DialectWords kMazakWords{
    .Kind = NcDialect::kMazak,
    .GCodes = PlainFamilyGTable(),
    .PlainFamily = true,
    .Strict = true,
    .BareAddresses = false,
    .PlaneOriginWords = true,
    .ScaleFactors = ScaleFactorWords::kDivided,
    .KnowsG = MazakKnowsG,
    .StartBlock = nullptr,
    .LetterForm = MazakLetterForm,
    .TWord = MazakTWord,
    .MCode = PlainFamilyMCode,
    .ApplyG = MazakApplyG,
    .CentreForm = nullptr,
    .Keyword = MazakKeyword,
    .Complete = PlainFamilyComplete,
    .ArcCentre = nullptr,
    .CompleteMove = nullptr,
};

}  // namespace vestan::block_scan
