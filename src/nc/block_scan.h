// The scan of one NC block, shared by the block interpreter's common words
// and the dialects' own: the cursor, the records a block changes, what its
// G codes ask of the words after them, and the table of a dialect's words.
// Internal to the block interpreter (block_*.cpp and the *_words.cpp files).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nc/block_interpreter.h"
#include "nc/nc_words.h"

namespace vestan::block_scan {

inline constexpr int32_t kCodeNone = -1;

// What a G code does; each dialect's table maps codes onto these. The
// common ones first; the rest mean something in one dialect (family) only
// and are carried out by its own words.
enum class GAction : uint8_t {
  kNone,
  kMotion,
  kDwell,
  kCylindrical,
  kPlane,
  kReferenceCheck,
  kReferenceReturn,
  kCornerArc,
  kCompensation,
  kLengthOffset,
  kScalingOff,
  kScalingOn,
  kMacroCall,
  kRotation,
  kRotationOff,
  kCannedCycle,
  kPositioning,
  kCoordinateSetting,
  kReturnLevel,
  kTiltFromRotary,
  // The plain G-code family's (MAZAK and SIEMENS read its table).
  kNurbs,
  kNurbsQ,
  kOffsetInput,
  kPolarInterpolation,
  kLocalShift,
  kMachineCoordinates,
  kWorkOffset,
  kMazakDiameter,
  // OSP's.
  kOspPlaneRotationEnd,
  kOspPlaneRotationStart,
  kOspWorkOffsetSelect,
  kOspAxisConvert,
  kOspLengthCancel,
  kOspLengthOn,
  kOspMotion,
  kOspCylindrical,
  kOspRotationAboutY,
  kOspArc,
  kOspPolar,
  kOspToolCentre,
  kOspLengthVector,
  kOspTilt,
};

inline constexpr size_t kGTableSize = 470;
using GTable = std::array<GAction, kGTableSize>;

constexpr void Fill(GTable& t, size_t from, size_t to, GAction a) {
  for (size_t c = from; c <= to; ++c) t[c] = a;
}

// The codes every dialect's table holds.
constexpr GTable CommonGTable() {
  GTable t{};
  Fill(t, 0, 3, GAction::kMotion);
  t[7] = GAction::kCylindrical;
  t[107] = GAction::kCylindrical;
  Fill(t, 17, 19, GAction::kPlane);
  t[27] = GAction::kReferenceCheck;
  t[28] = GAction::kReferenceReturn;
  t[30] = GAction::kReferenceReturn;
  t[39] = GAction::kCornerArc;
  Fill(t, 40, 42, GAction::kCompensation);
  Fill(t, 43, 44, GAction::kLengthOffset);
  t[49] = GAction::kLengthOffset;
  t[50] = GAction::kScalingOff;
  t[51] = GAction::kScalingOn;
  Fill(t, 65, 67, GAction::kMacroCall);
  // G75, G77, G78 and G79 name no drilling cycle.
  Fill(t, 73, 74, GAction::kCannedCycle);
  t[76] = GAction::kCannedCycle;
  Fill(t, 80, 89, GAction::kCannedCycle);
  Fill(t, 90, 91, GAction::kPositioning);
  t[92] = GAction::kCoordinateSetting;
  Fill(t, 98, 99, GAction::kReturnLevel);
  Fill(t, 254, 255, GAction::kTiltFromRotary);
  return t;
}

// Codes beyond any dialect's.
inline constexpr int32_t kGCodeLimit = 1000;

// Whether a dialect whose code set is wider than its table (every code
// below 1000) knows the code: all but the cycle numbers that name no
// drilling cycle, G75 among them unless `fixedPointApproach` (SIEMENS G75
// approaches a fixed point).
bool KnownBeyondTable(const GTable& table, int32_t code, bool fixedPointApproach);

// What the G codes of a block ask of the words that follow them.
struct BlockCodes {
  int32_t Dwell = 0;
  int32_t OffsetInput = 0;  // G10 with an offset memory
  int32_t G10 = 0;
  int32_t G10L = 0;  // 2 or 20: work-offset input; 10-13 data kind
  int32_t G10P = kCodeNone;
  int32_t G10PGiven = 0;
  int32_t G10PValue = 0;  // as written, before L decides what it numbers
  int32_t Reference = 0;  // G28 or G30
  int32_t G30 = 0;
  int32_t Scaling = 0;  // G51
  int32_t Mirror = 0;   // G50.1, G51.1
  std::array<int32_t, 3> MirrorGiven{};
  Vec3 MirrorCentre{};
  int32_t LocalShift = 0;
  int32_t Rotation = 0;           // G68
  int32_t RotationAxisWords = 0;  // its I, J or K names the axis, R the angle
  int32_t TiltedPlane = 0;        // G68.2, G254, CYCLE800, PLANE
  int32_t CoordinateSetting = 0;
  AxisPosition SetValues{};
  std::array<int32_t, 5> SetGiven{};
  int32_t CylinderRadius = 0;      // G7.1, G107
  int32_t WorkOffsetExtended = 0;  // G54.1
  int32_t SubprogramCall = 0;      // 98 or 198
  // The call the block makes once its words are read: by number (P) or by
  // name (M98 <NAME>), with the repeat count of its L or K word.
  int32_t CallNumberGiven = 0;
  int32_t CallNumber = 0;
  std::string_view CallName;
  int32_t CallRepeatsGiven = 0;
  int32_t CallRepeats = 1;
  int32_t Motion = 0;  // a motion code in the block
  int32_t OspG127 = 0;
  int32_t OspG137 = 0;
  int32_t OspG16 = 0;
  int32_t OspCallOo88 = 0;
  int32_t HeidenhainCircleCentre = 0;  // CC
  int32_t HeidenhainCircle = 0;
  int32_t HeidenhainPolar = 0;
  int32_t Orientation = 0;         // SIEMENS A2= ... C3=
  Vec3 RotationCentre{};           // G68's X, Y, Z by program axis
  int32_t MazakDiameterInput = 0;  // G10.9
  int32_t CompensationOn = 0;      // G41, G42
  int32_t OffsetWord = 0;          // a D word
};

struct DialectWords;
inline constexpr size_t kUserCodes = 10;

// One block's scan. The common words are its methods; a dialect's own words
// are functions of its file over the scan's state, reached through its
// table (`Words`).
class BlockScan {
 public:
  BlockScan(NcContext& context, NcPassRecords& records);

  void Run();

  // The cursor and the block.
  bool At(std::string_view text) const { return line_.substr(p_).starts_with(text); }
  char Peek(size_t ahead) const { return p_ + ahead < end_ ? line_[p_ + ahead] : '\0'; }
  char Here() const { return line_[p_]; }
  void SkipBlanks() {
    while (p_ < end_ && (line_[p_] == ' ' || line_[p_] == '\t')) ++p_;
  }
  void EndBlock() { ended_ = true; }
  // The block is refused at its line: the rest is not read.
  void Refuse(int32_t alarm, std::string_view text);
  // The word from its letter to the cursor, as written.
  std::string_view TrimmedWord(size_t letter) const;
  // The block ends at its first ";"; the text after it is a comment whose
  // commands are carried out.
  void EndAtSemicolon();
  void Log(const std::string& text);

  // Reading numbers at the cursor.
  // A coordinate or rotary value in unitScale (ParseNcWordValue).
  double ReadValue(int32_t unitScale);
  int32_t ReadInt() { return ParseNcWordInt(line_, p_); }
  double ReadRaw() { return ParseNcWordRaw(line_, p_); }
  void SkipNumber();
  double ReadDivided(int32_t divisor);
  void ReadDwellTime();

  // Modes.
  bool Incremental() const { return modal_.PositioningMode == 1; }
  bool InCycle() const { return modal_.CannedCycle != kNoCannedCycle; }
  bool ArcMotion() const { return IsArcMotion(modal_.MotionMode); }

  // Steps the dialects share.
  bool ToolDefined(int32_t tool) const;
  // Takes the tool of a T word the tool table defines, else refuses the
  // block; false when refused.
  bool TakeTool(int32_t tool, size_t letter);
  void StartToolCentre();
  void CancelLengthOffset(bool endToolCentre = true);
  void NoteOffsetChange(const WorkOffsetValues& before);
  void SelectWorkOffsetEntry(int32_t entry);
  void RecomposeKeepingMachine();
  void CallSubprogram(const SubprogramCall& call);
  void ReturnFromSubprogram();
  // M02, M30: whether they end the program here.
  bool EndProgram();
  void EndCoordinateRotation();
  void StartCoordinateRotationOfBlock(const NcPlaneState& plane);
  // The common meaning of a G code's action.
  void ApplyCommonG(int32_t code, int32_t suffix, GAction action);
  // Whether the F word was a feed (not a dwell or a tapping pitch).
  bool FWord();
  void RotaryValue(size_t k, double value);
  const BlockInterpreterHooks* Hooks() const { return r_.BlockHooks; }

  NcContext& c_;
  NcPassRecords& r_;
  NcModalState& modal_;
  InterpreterState& in_;
  NcMove& move_;
  const ControllerDefinition& ctl_;
  OffsetMemory& offsets_;
  const DialectWords& words_;
  std::string_view line_;
  std::string upper_;  // the block in upper case, where the dialect reads it so
  size_t p_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool refused_ = false;  // the block is refused: it calls nothing
  BlockCodes b_;
  // The last word checked and its letter's position.
  NcWordCheck checked_;
  size_t checkedLetter_ = std::string_view::npos;
  // Where the program stood before this block's words.
  AxisPosition programAtStart_{};
  // The controller's own codes (GatherUserCodes): texts, and bit i for each
  // defined.
  std::array<const std::string*, kUserCodes> userTexts_{};
  uint32_t userCodes_ = 0;

 private:
  bool Osp() const;
  bool Heidenhain() const;
  void StartBlock();
  void GatherUserCodes();
  bool UserCodes();
  bool WordWellFormed();
  void Dispatch();
  void GWord();
  void MWord();
  void TWord();
  void AxisWord(size_t axis);
  void RotaryWord(size_t k);
  void CentreWord(size_t k);
  void RWord();
  void PWord();
  void QWord();
  void LWord();
  void DWord();
  void HWord();
  void SWord();
  void Comment();
  bool TakesCallRepeats() const;
  void MakeBlockCall();
  void Complete();
  void CompleteArc();
  void SelectG10WorkOffset();
  void PointToolAlong(const Vec3& axis);
  void CompleteCoordinateSetting();
  void CompleteCycleBlock();
  void CheckZeroFeed();
  void CheckCompensationOffset();
  void RecordCode(std::array<uint8_t, kCodeTableSize>& table, int32_t code) const;
};

// How a dialect reads the scale factors of a G51 block: the plain family
// divides its I, J, K and P by the scale-factor unit, OSP takes them as
// written, HEIDENHAIN reads a P (divided) and leaves I, J, K to the arc.
enum class ScaleFactorWords : uint8_t { kDivided, kAsWritten, kUniformOnly };

// A dialect's words: what its G codes do and the words, keywords and steps
// it adds to the common scan, each a function of the dialect's own file. A
// step a dialect does not have is null.
struct DialectWords {
  NcDialect Kind;
  // What the codes below kGTableSize do.
  GTable GCodes;
  // The plain G-code family (the default, MAZAK, SIEMENS): G04's X is its
  // dwell time, and G92 keeps its shift apart from the work offset.
  bool PlainFamily;
  // Every capital is an address taking a number; a character outside the
  // plain set, a lower-case address or a number running into letters
  // refuses the block (the default and MAZAK).
  bool Strict;
  // An address with nothing after it is a word (SIEMENS: "X=R1").
  bool BareAddresses;
  // The X, Y, Z of a G68.2 block place the plane; SIEMENS moves to them.
  bool PlaneOriginWords;
  ScaleFactorWords ScaleFactors;
  // Whether the controller knows the G word from `letter` to the cursor.
  bool (*KnowsG)(const BlockScan& scan, int32_t code, size_t letter);
  // The block's own reading before its words.
  void (*StartBlock)(BlockScan& scan);
  // Whether the word at the cursor is a form of letters after letters the
  // dialect reads (not checked as an address).
  bool (*LetterForm)(const BlockScan& scan);
  // The dialect's T forms; false leaves the word to the common T word.
  bool (*TWord)(BlockScan& scan);
  // The dialect's M codes; false leaves the code to the common ones.
  // `afterCode` is where the word's digits and blanks end.
  bool (*MCode)(BlockScan& scan, int32_t code, size_t afterCode);
  // The dialect's meaning of a G code's action; false leaves it to the
  // common one.
  bool (*ApplyG)(BlockScan& scan, int32_t code, int32_t suffix, GAction action);
  // The dialect's forms of the centre letters (HEIDENHAIN IPA, IPR).
  bool (*CentreForm)(BlockScan& scan);
  // The dialect's keywords and letter forms, tried after the centre words
  // and before the common letters; false when the cursor is at none.
  bool (*Keyword)(BlockScan& scan);
  // The dialect's steps after the words, before the common completion.
  void (*Complete)(BlockScan& scan);
  // An arc's centre (and polar end) as the dialect gives them; false leaves
  // the arc to the common forms.
  bool (*ArcCentre)(BlockScan& scan);
  // The dialect's steps once the move's tool axis or arc is complete
  // (`shaped`: the block made one of them).
  void (*CompleteMove)(BlockScan& scan, bool shaped);
};

extern const DialectWords kDefaultWords;
extern const DialectWords kMazakWords;
extern const DialectWords kSiemensWords;
extern const DialectWords kOspWords;
extern const DialectWords kHeidenhainWords;

// The plain family's table, which MAZAK and SIEMENS read too.
constexpr GTable PlainFamilyGTable() {
  GTable t = CommonGTable();
  t[4] = GAction::kDwell;
  t[6] = GAction::kNurbs;
  t[10] = GAction::kOffsetInput;
  Fill(t, 12, 13, GAction::kPolarInterpolation);
  t[52] = GAction::kLocalShift;
  t[53] = GAction::kMachineCoordinates;
  Fill(t, 54, 59, GAction::kWorkOffset);
  t[68] = GAction::kRotation;
  t[69] = GAction::kRotationOff;
  // Known to the whole family; only MAZAK acts on them.
  Fill(t, 122, 123, GAction::kMazakDiameter);
  t[132] = GAction::kNurbsQ;
  return t;
}

// The plain family's steps MAZAK and SIEMENS share (default_words.cpp).
// Whether the plain dialect knows the G word as written (with MAZAK's own
// decimal codes when `mazakCodes`).
bool PlainKnowsG(const BlockScan& scan, int32_t code, size_t letter, bool mazakCodes);
bool PlainFamilyMCode(BlockScan& scan, int32_t code, size_t afterCode);
bool PlainFamilyApplyG(BlockScan& scan, int32_t code, int32_t suffix, GAction action);
void PlainFamilyComplete(BlockScan& scan);

}  // namespace vestan::block_scan
