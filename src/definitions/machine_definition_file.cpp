/*
 * Reads a machine definition text file into the caller's machine, kinematics, part-model,
 * stroke-limit and controller records. MachineReader walks the lines in order and matches each
 * line's leading key against kMachineKeys. ApplyKey then hands the value to a small reader that
 * checks numbers against a rule; a refused value changes nothing and is noted once per distinct
 * message. Some results wait for the whole file: Finish places stroke ranges of rotary letters,
 * derives tilted rotary axes and the tool direction, pads vice offsets, parses the tool change
 * route and asks the display and shell to rebuild. Free helpers check readability, clear and test
 * part models, and parse a route.
 */
#include "definitions/machine_definition_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "definitions/tool_direction.h"
#include "foundation/path_text.h"
#include "foundation/single_precision.h"
#include "foundation/text_fields.h"
#include "platform/file_open.h"
#include "platform/host.h"

namespace vestan {

namespace {

// Caption used when englishMode is 0; AnnounceUnreadable takes the English one for any other
// value.
constexpr std::string_view kUnreadableCaption = "ファイルが存在しないか読めない状態です!";
constexpr std::string_view kUnreadableCaptionEnglish = "The file does not exist or cannot be read!";

// What a table line feeds; ApplyKey has one switch case per kind.
enum class MachineKeyKind {
  kName,
  kAtcType,
  kRoute,
  kToolChangePosition,
  kToolChangeTime,
  kRapid,
  kRapidAcceleration,
  kMaximumFeedrate,
  kMaximumFeedrateAll,
  kAcceleration,
  kAxisDirection,
  kRotaryType,
  kRotaryAxis,
  kAxisAngle,
  kAxisVector,
  kTableType,
  kTable2Type,
  kHeadType,
  kAngleHead,
  kToolDirection,
  kTablePosition,
  kTableOffset,
  kHeadPosition,
  kHeadOffset,
  kToolHolderOffset,
  kBasicModelOffset,
  kViceModelOffset,
  kTableModelOffset,
  kHeadModelOffset,
  kBasicModel,
  kViceModel,
  kTableModel,
  kHeadModel,
  kMove,
  kStrokeRange,
  kViewCenter,
};

// What a key stands for: its kind and the axis, rotary axis, head or table
// part.
struct MachineKeyTarget {
  MachineKeyKind Kind;
  // The axis 0 to 2 for X, Y and Z keys, the rotary 0 or 1, the head type slot (0 for HEAD, 1 for
  // HEAD1, 2 for HEAD2), or a table or head part slot for model keys; kinds that need none keep 0.
  size_t Index = 0;
};
using MachineKey = KeyEntry<MachineKeyTarget>;

// Matching order: the model OFFSET keys come before the model file keys they
// begin with, MAXIMUM FEEDRATE(X) before MAXIMUM FEEDRATE.
constexpr auto kMachineKeys = std::to_array<MachineKey>({
    {"NAME", {MachineKeyKind::kName}},
    {"ATC TYPE", {MachineKeyKind::kAtcType}},
    {"TOOL CHANGE ROUTE", {MachineKeyKind::kRoute}},
    {"TOOL CHANGE POSITION", {MachineKeyKind::kToolChangePosition}},
    {"TOOL CHANGE TIME", {MachineKeyKind::kToolChangeTime}},
    {"RAPID(X)", {MachineKeyKind::kRapid, 0}},
    {"RAPID(Y)", {MachineKeyKind::kRapid, 1}},
    {"RAPID(Z)", {MachineKeyKind::kRapid, 2}},
    {"RAPID ACCELERATION(X)", {MachineKeyKind::kRapidAcceleration, 0}},
    {"RAPID ACCELERATION(Y)", {MachineKeyKind::kRapidAcceleration, 1}},
    {"RAPID ACCELERATION(Z)", {MachineKeyKind::kRapidAcceleration, 2}},
    {"MAXIMUM FEEDRATE(X)", {MachineKeyKind::kMaximumFeedrate, 0}},
    {"MAXIMUM FEEDRATE(Y)", {MachineKeyKind::kMaximumFeedrate, 1}},
    {"MAXIMUM FEEDRATE(Z)", {MachineKeyKind::kMaximumFeedrate, 2}},
    {"MAXIMUM FEEDRATE", {MachineKeyKind::kMaximumFeedrateAll}},
    {"ACCELERATION(X)", {MachineKeyKind::kAcceleration, 0}},
    {"ACCELERATION(Y)", {MachineKeyKind::kAcceleration, 1}},
    {"ACCELERATION(Z)", {MachineKeyKind::kAcceleration, 2}},
    {"MAXIMUM ACCELERATION(X)", {MachineKeyKind::kAcceleration, 0}},
    {"MAXIMUM ACCELERATION(Y)", {MachineKeyKind::kAcceleration, 1}},
    {"MAXIMUM ACCELERATION(Z)", {MachineKeyKind::kAcceleration, 2}},
    {"AXIS DIRECTION", {MachineKeyKind::kAxisDirection}},
    {"ROTARY TYPE", {MachineKeyKind::kRotaryType}},
    {"ROTARY AXIS1", {MachineKeyKind::kRotaryAxis, 0}},
    {"ROTARY AXIS2", {MachineKeyKind::kRotaryAxis, 1}},
    {"AXIS1 ANGLE", {MachineKeyKind::kAxisAngle, 0}},
    {"AXIS2 ANGLE", {MachineKeyKind::kAxisAngle, 1}},
    {"AXIS1 VECTOR", {MachineKeyKind::kAxisVector, 0}},
    {"AXIS2 VECTOR", {MachineKeyKind::kAxisVector, 1}},
    {"TABLE1 TYPE", {MachineKeyKind::kTableType}},
    {"TABLE TYPE", {MachineKeyKind::kTableType}},
    {"TABLE2 TYPE", {MachineKeyKind::kTable2Type}},
    {"HEAD1 TYPE", {MachineKeyKind::kHeadType, 1}},
    {"HEAD2 TYPE", {MachineKeyKind::kHeadType, 2}},
    {"HEAD TYPE", {MachineKeyKind::kHeadType, 0}},
    {"ANGLE HEAD(", {MachineKeyKind::kAngleHead}},
    {"TOOL DIRECTION", {MachineKeyKind::kToolDirection}},
    {"TABLE POSITION", {MachineKeyKind::kTablePosition}},
    {"TABLE OFFSET", {MachineKeyKind::kTableOffset}},
    {"HEAD POSITION", {MachineKeyKind::kHeadPosition}},
    {"HEAD OFFSET", {MachineKeyKind::kHeadOffset}},
    {"TOOL HOLDER OFFSET", {MachineKeyKind::kToolHolderOffset}},
    {"BASIC MODEL OFFSET", {MachineKeyKind::kBasicModelOffset}},
    {"VICE MODEL OFFSET", {MachineKeyKind::kViceModelOffset}},
    {"TABLE MODEL OFFSET", {MachineKeyKind::kTableModelOffset, kTableMain}},
    {"TABLE(X) MODEL OFFSET", {MachineKeyKind::kTableModelOffset, kTableX}},
    {"TABLE(Y) MODEL OFFSET", {MachineKeyKind::kTableModelOffset, kTableY}},
    {"TABLE(Z) MODEL OFFSET", {MachineKeyKind::kTableModelOffset, kTableZ}},
    {"TABLE1 MODEL OFFSET", {MachineKeyKind::kTableModelOffset, kTable1}},
    {"TABLE2 MODEL OFFSET", {MachineKeyKind::kTableModelOffset, kTable2}},
    {"HEAD MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadMain}},
    {"HEAD(XYZ) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadMain}},
    {"HEAD(X) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadX}},
    {"HEAD(Y) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadY}},
    {"HEAD(Z) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadZ}},
    {"HEAD(XY) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadXY}},
    {"HEAD(YX) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadXY}},
    {"HEAD(YZ) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadYZ}},
    {"HEAD(ZY) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadYZ}},
    {"HEAD(ZX) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadZX}},
    {"HEAD(XZ) MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHeadZX}},
    {"HEAD1 MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHead1}},
    {"HEAD2 MODEL OFFSET", {MachineKeyKind::kHeadModelOffset, kHead2}},
    {"BASIC MODEL", {MachineKeyKind::kBasicModel}},
    {"VICE MODEL", {MachineKeyKind::kViceModel}},
    {"TABLE MODEL", {MachineKeyKind::kTableModel, kTableMain}},
    {"TABLE(X) MODEL", {MachineKeyKind::kTableModel, kTableX}},
    {"TABLE(Y) MODEL", {MachineKeyKind::kTableModel, kTableY}},
    {"TABLE(Z) MODEL", {MachineKeyKind::kTableModel, kTableZ}},
    {"TABLE1 MODEL", {MachineKeyKind::kTableModel, kTable1}},
    {"TABLE2 MODEL", {MachineKeyKind::kTableModel, kTable2}},
    {"HEAD MODEL", {MachineKeyKind::kHeadModel, kHeadMain}},
    {"HEAD(XYZ) MODEL", {MachineKeyKind::kHeadModel, kHeadMain}},
    {"HEAD(X) MODEL", {MachineKeyKind::kHeadModel, kHeadX}},
    {"HEAD(Y) MODEL", {MachineKeyKind::kHeadModel, kHeadY}},
    {"HEAD(Z) MODEL", {MachineKeyKind::kHeadModel, kHeadZ}},
    {"HEAD(XY) MODEL", {MachineKeyKind::kHeadModel, kHeadXY}},
    {"HEAD(YX) MODEL", {MachineKeyKind::kHeadModel, kHeadXY}},
    {"HEAD(YZ) MODEL", {MachineKeyKind::kHeadModel, kHeadYZ}},
    {"HEAD(ZY) MODEL", {MachineKeyKind::kHeadModel, kHeadYZ}},
    {"HEAD(ZX) MODEL", {MachineKeyKind::kHeadModel, kHeadZX}},
    {"HEAD(XZ) MODEL", {MachineKeyKind::kHeadModel, kHeadZX}},
    {"HEAD1 MODEL", {MachineKeyKind::kHeadModel, kHead1}},
    {"HEAD2 MODEL", {MachineKeyKind::kHeadModel, kHead2}},
    {"MOVE(X)", {MachineKeyKind::kMove, 0}},
    {"MOVE(Y)", {MachineKeyKind::kMove, 1}},
    {"MOVE(Z)", {MachineKeyKind::kMove, 2}},
    {"STROKE RANGE(", {MachineKeyKind::kStrokeRange}},
    {"VIEW CENTER", {MachineKeyKind::kViewCenter}},
});

// A value word and its code.
using MachineWordCode = KeyEntry<int32_t>;

// "RIGHT" names the machine axis pointing right on the screen, "BACK" the
// one pointing away from the viewer.
constexpr auto kAxisDirections = std::to_array<MachineWordCode>({{"RIGHT-Y,BACK+X", 1},
                                                                 {"RIGHT-X,BACK-Y", 2},
                                                                 {"RIGHT+Y,BACK-X", 3},
                                                                 {"RIGHT+Z,BACK+Y", 10},
                                                                 {"RIGHT+Z,BACK+X", 11},
                                                                 {"RIGHT+Z,BACK-Y", 12},
                                                                 {"RIGHT+Z,BACK-X", 13},
                                                                 {"RIGHT-Z,BACK+Y", 20},
                                                                 {"RIGHT-Z,BACK+X", 21},
                                                                 {"RIGHT-Z,BACK-Y", 22},
                                                                 {"RIGHT-Z,BACK-X", 23},
                                                                 {"RIGHT+X,BACK-Z", 30},
                                                                 {"RIGHT-Y,BACK-Z", 31},
                                                                 {"RIGHT-X,BACK-Z", 32},
                                                                 {"RIGHT+Y,BACK-Z", 33},
                                                                 {"RIGHT+X,BACK+Z", 40},
                                                                 {"RIGHT-Y,BACK+Z", 41},
                                                                 {"RIGHT-X,BACK+Z", 42},
                                                                 {"RIGHT+Y,BACK+Z", 43}});

// A table type word not in this list makes ApplyKey store kTableOther.
constexpr auto kTableTypes = std::to_array<MachineWordCode>({{"PLANE", kTablePlane},
                                                             {"CIRCLE", kTableCircle},
                                                             {"AXIS", kTableAxis},
                                                             {"LATHE", kTableLathe}});

// The letter of the key's line at column 13 of "STROKE RANGE(X)=", and where
// its two values are searched from.
constexpr size_t kStrokeLetterColumn = 13;
// The matched key "STROKE RANGE(" is 13 characters long, so its end is the letter; ")" and "="
// fill columns 14 and 15, and a line must reach past column 16 to be read at all.
constexpr size_t kStrokeValueColumn = 16;

// Machine axis a rotary axis turns about, its other two axes in cyclic order
// and the default letter.
struct RotaryAxisChoice {
  int32_t Axis;
  // Cyclic: X gives (Y, Z), Y gives (Z, X), Z gives (X, Y); DeriveTilts writes an angle's sine
  // into the first of the two.
  std::array<int32_t, 2> Others;
  char DefaultLetter;
};

// A stroke range of a letter that is no linear axis: kept until the rotary
// letters are known.
struct PendingStroke {
  char Letter;
  double Minimum, Maximum;
};

// Shows a topmost host message whose text is the file name; CheckFileReadable and ModelFile both
// use it.
void AnnounceUnreadable(std::string_view fileName, Host& host, int32_t englishMode) {
  HostMessage message;
  message.Caption = std::string(englishMode != 0 ? kUnreadableCaptionEnglish : kUnreadableCaption);
  message.Text = std::string(fileName);
  message.Topmost = true;
  host.ShowMessage(message);
}

// Holds one file's read: the current line and its number, the notes already made and the stroke
// ranges waiting for rotary letters. ReadMachineDefinition builds a fresh one for each call.
class MachineReader {
 public:
  MachineReader(std::string_view fileName, int32_t clearFlag, MachineReadRecords records,
                Host& host)
      : fileName_(fileName),
        clearFlag_(clearFlag),
        r_(records),
        host_(host),
        m_(records.Machine),
        k_(records.Kinematics) {}

  MachineReadResult Read();

 private:
  void ResetRecords();
  void ApplyKey(const MachineKeyTarget& key, size_t keyEnd);
  void Finish();
  void DeriveTilts();
  void DeriveToolDirection();
  // A message is noted once per reader, with the line where it first appears; the same text from a
  // later line is dropped because noted_ already holds it.
  void Note(std::string message, int32_t line) {
    if (noted_.insert(message).second)
      result_.Notes.push_back({std::string(fileName_), line, std::move(message)});
  }
  void Note(std::string message) { Note(std::move(message), lineNumber_); }

  // The cursor starts no further than the line's end, so a key that fills the whole line gives an
  // empty value rather than an out-of-range position.
  size_t Value(size_t keyEnd) const {
    int32_t c = static_cast<int32_t>(std::min(keyEnd, line_.size()));
    SkipBlanksAndEquals(c, line_);
    return static_cast<size_t>(c);
  }
  bool Is(size_t cursor, std::string_view word) const { return MatchesKeyAt(line_, cursor, word); }
  // Code of the first entry of words that matches at cursor, or nothing; callers then keep the
  // field as it was or fall back on a default.
  template <size_t N>
  std::optional<int32_t> WordAt(size_t cursor, const std::array<MachineWordCode, N>& words) const {
    if (const MachineWordCode* word = MatchKeyTable(words, line_, cursor)) return word->Key;
    return std::nullopt;
  }
  // The N numbers are read in order through one ValueList, so each one takes up where the last
  // stopped.
  template <size_t N>
  std::array<double, N> Numbers(size_t from) const {
    std::array<double, N> numbers{};
    int32_t c = static_cast<int32_t>(std::min(from, line_.size()));
    ValueList values(c, line_);
    for (double& number : numbers) number = values.NextNumber();
    return numbers;
  }
  double Number(size_t from) const { return Numbers<1>(from)[0]; }
  // The value is rounded to single precision here, so CheckedFloat tests the rule on the number
  // that is actually stored.
  float Float(size_t from) const { return RoundToSingle(Number(from)); }
  // The text behind the blanks and "=" up to the newline.
  std::string_view Text(size_t keyEnd) const {
    std::string_view text = line_.substr(std::min(Value(keyEnd), line_.size()));
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
  }
  // Whether the key's values keep the rule; a refused line is noted with
  // its key and changes nothing.
  bool Noted(size_t keyEnd, std::optional<std::string> why) {
    if (!why) return true;
    // For ReadStrokeRange keyEnd reaches past the letter and ")", so the note names the axis as
    // well as the key.
    std::string key(line_.substr(0, std::min(keyEnd, line_.size())));
    for (char& c : key) c = ToUpperAscii(c);
    Note(RefusedKeyNote(key, *why));
    return false;
  }
  bool Takes(size_t keyEnd, std::span<const double> values, NumberRule rule) {
    return Noted(keyEnd, BrokenNumberRule(values, rule));
  }
  // A single value is checked as a one-element span, so one rule check serves both shapes.
  bool Takes(size_t keyEnd, double value, NumberRule rule) {
    return Takes(keyEnd, std::span<const double>(&value, 1), rule);
  }
  // N numbers of the key when they keep the rule.
  template <size_t N>
  std::optional<std::array<double, N>> Checked(size_t keyEnd,
                                               NumberRule rule = NumberRule::kFinite) {
    const std::array<double, N> values = Numbers<N>(keyEnd);
    if (!Takes(keyEnd, values, rule)) return std::nullopt;
    return values;
  }
  // A float of the key when it keeps the rule.
  std::optional<float> CheckedFloat(size_t keyEnd, NumberRule rule) {
    const float value = Float(keyEnd);
    if (!Takes(keyEnd, value, rule)) return std::nullopt;
    return value;
  }
  // A model file of the line: readable, or nothing (announced and noted).
  std::optional<std::string> ModelFile(size_t keyEnd);
  bool ReadText(std::string_view text, size_t capacity, std::string_view what, std::string& field);
  void ReadAtcType(size_t keyEnd);
  void ReadRotaryAxis(size_t rotary, size_t keyEnd);
  void ReadAngleHead(size_t keyEnd);
  void ReadStrokeRange();

  // A view: the caller's name must outlive the reader. It also gives the folder ModelFile searches
  // second.
  std::string_view fileName_;
  int32_t clearFlag_;
  MachineReadRecords r_;
  Host& host_;
  MachineDefinition& m_;
  MachineKinematics& k_;
  MachineReadResult result_;
  // Views the current line in Read's vector and is cleared before Finish, so anything that reads
  // line_ must run inside the loop.
  std::string_view line_;
  int32_t lineNumber_ = 0;
  std::vector<PendingStroke> pendingStrokes_;
  std::set<std::string> noted_;
};

MachineReadResult MachineReader::Read() {
  // These defaults stand when the file yields no lines; when it does, ResetRecords replaces the
  // whole machine record.
  m_.AtcType = kAtcDirect;
  m_.AtcSubType = 0;
  m_.ToolChangePositionGiven = 0;
  m_.ToolChangePosition[3] = m_.ToolChangePosition[4] = 0.0;
  m_.ViewCentreGiven = 0;
  const std::optional<std::vector<std::string>> lines = ReadWatchedDefinition(fileName_, r_.File);
  result_.State = r_.File.State;
  // With no lines only the file state is reported; the other records keep what they held.
  if (!lines) return std::move(result_);

  ResetRecords();
  // Part models are cleared only once lines exist, with clearFlag_ deciding whether the user's
  // vices go too.
  ClearMachineModel(r_.Parts, clearFlag_);
  for (const std::string& line : *lines) {
    ++lineNumber_;
    line_ = line;
    // Keys are matched at column 0 only, taking the first entry in table order; a line that
    // matches no key, a blank one included, is skipped.
    if (const MachineKey* key = MatchKeyTable(kMachineKeys, line_, 0))
      ApplyKey(key->Key, key->Text.size());
  }
  lineNumber_ = 0;
  line_ = {};
  Finish();
  return std::move(result_);
}

void MachineReader::ResetRecords() {
  // What the file does not set stays from the previous file: the speeds and
  // the tool change time; the holders and the plug-in's name are not the
  // file's at all.
  MachineDefinition fresh;
  fresh.ToolChangeTime = m_.ToolChangeTime;
  fresh.RapidRate = m_.RapidRate;
  fresh.RapidAcceleration = m_.RapidAcceleration;
  fresh.MaximumFeedrate = m_.MaximumFeedrate;
  fresh.CuttingAcceleration = m_.CuttingAcceleration;
  fresh.Holders = std::move(m_.Holders);
  fresh.SelectedHolder = m_.SelectedHolder;
  fresh.PluginName = std::move(m_.PluginName);
  m_ = std::move(fresh);
  // Kinematics and stroke limits start from defaults for each file; unlike the speeds above,
  // nothing of them carries over.
  k_ = MachineKinematics{};
  r_.Limits = StrokeLimits{};
}

std::optional<std::string> MachineReader::ModelFile(size_t keyEnd) {
  const std::string_view written = Text(keyEnd);
  // A name over kMaxPartModelName is refused outright, with both a message to the user and a note.
  if (written.size() > kMaxPartModelName) {
    // Cut to fit, the name would name another file.
    Note("a model file name of " + std::to_string(written.size()) + " characters is longer than " +
         std::to_string(kMaxPartModelName) + "; the model is left out");
    AnnounceUnreadable(written, host_, r_.EnglishMode);
    return std::nullopt;
  }
  const auto readable = [](const std::string& name) {
    return !name.empty() && CanOpenForReading(ResolveDefinitionPath(name).string());
  };
  // The name as written, from the current folder; else beside this file,
  // where a machine's folder keeps its meshes.
  const std::string asWritten(written);
  // A name readable as written is stored as an absolute path; if making it absolute fails, the
  // resolved path is stored instead.
  if (readable(asWritten)) {
    std::error_code error;
    const std::filesystem::path found =
        std::filesystem::absolute(ResolveDefinitionPath(asWritten), error);
    return error ? ResolveDefinitionPath(asWritten).string() : found.string();
  }
  // Beside the definition is where a shipped machine keeps its meshes: no
  // note, it is the rule a user runs by.
  const std::string beside = PathFrom(FolderPart(fileName_), written);
  // The path beside the definition is the definition's folder joined with the name, and it is
  // tried only when it differs from the name already tried.
  if (beside != asWritten && readable(beside)) return ResolveDefinitionPath(beside).string();
  // Both tries failed: the user sees a message and the note records the key's line.
  AnnounceUnreadable(written, host_, r_.EnglishMode);
  Note("the model file " + asWritten +
       " cannot be read, as written or beside the machine definition; the model is left out");
  return std::nullopt;
}

bool MachineReader::ReadText(std::string_view text, size_t capacity, std::string_view what,
                             std::string& field) {
  // A text over capacity leaves field unchanged; ApplyKey's one caller ignores the returned bool.
  if (text.size() > capacity) {
    Note(std::string(what) + " of " + std::to_string(text.size()) + " characters is longer than " +
         std::to_string(capacity) + "; it is ignored");
    return false;
  }
  field = std::string(text);
  return true;
}

// Words other than DIRECT, WAIT2 and WAIT leave AtcType unchanged.
void MachineReader::ReadAtcType(size_t keyEnd) {
  const size_t cursor = Value(keyEnd);
  if (Is(cursor, "DIRECT")) {
    m_.AtcType = kAtcDirect;
    const size_t t = cursor + 7;  // "DIRECT T12,3"
    // Without the T only the type changes; with it AtcSubType becomes 4 and the example's numbers
    // 12 and 3 are stored.
    if (t < line_.size() && line_[t] == 'T') {
      m_.AtcSubType = 4;
      int32_t c = static_cast<int32_t>(t + 1);
      m_.AtcNumbers[0] = ParseInteger(c, line_);
      m_.AtcNumbers[1] = ParseIntegerAfterComma(c, line_);
    }
  } else if (Is(cursor, "WAIT2")) {
    m_.AtcType = kAtcWait2;
  } else if (Is(cursor, "WAIT")) {
    m_.AtcType = kAtcWait;
  }
}

// Example: "ROTARY AXIS2=Y" gives Axis 1, other axes Z then X, vector (0, 1, 0) and letter B if
// the controller's letter is blank. An unknown letter keeps Axis and OtherAxes but still rebuilds
// the unit vector on the kept axis.
void MachineReader::ReadRotaryAxis(size_t rotary, size_t keyEnd) {
  static constexpr std::array<RotaryAxisChoice, 3> kChoices{
      {{0, {1, 2}, 'A'}, {1, {2, 0}, 'B'}, {2, {0, 1}, 'C'}}};
  RotaryAxisGeometry& axis = k_.Rotary[rotary];
  axis.Vector = {0.0, 0.0, 0.0};
  const size_t cursor = Value(keyEnd);
  const char c = cursor < line_.size() ? ToUpperAscii(line_[cursor]) : '\0';
  const size_t choice = c == 'X' || c == 'A'   ? 0
                        : c == 'Y' || c == 'B' ? 1
                        : c == 'Z' || c == 'C' ? 2
                                               : 3;
  char& letter = r_.Controller.Rotary[rotary].Letter;
  if (choice < kChoices.size()) {
    axis.Axis = kChoices[choice].Axis;
    axis.OtherAxes = kChoices[choice].Others;
    // The controller's own letter wins; the default fills only a blank one, and the label reported
    // is whichever results, blank included.
    if (letter == ' ') letter = kChoices[choice].DefaultLetter;
  }
  axis.Vector[static_cast<size_t>(axis.Axis)] = 1.0;
  result_.RotaryLabels[rotary] = letter;
}

void MachineReader::ReadAngleHead(size_t keyEnd) {
  // keyEnd is just past "ANGLE HEAD(", so the letter sits there and the value starts past the
  // letter and ")", as in "ANGLE HEAD(A)=30".
  if (keyEnd >= line_.size()) return;
  const char c = ToUpperAscii(line_[keyEnd]);
  const double value = Number(keyEnd + 2);
  if (!Takes(keyEnd + 2, value, NumberRule::kFinite)) return;
  // A and B exclude each other: a nonzero A clears a nonzero B and the reverse, so the later line
  // wins; C is set on its own, and any other letter is checked and then dropped.
  if (c == 'A' || c == 'X') {
    k_.AngleHeadA = value;
    if (k_.AngleHeadB != 0.0 && value != 0.0) k_.AngleHeadB = 0.0;
  } else if (c == 'B' || c == 'Y') {
    k_.AngleHeadB = value;
    if (k_.AngleHeadA != 0.0 && value != 0.0) k_.AngleHeadA = 0.0;
  } else if (c == 'C' || c == 'Z') {
    k_.AngleHeadC = value;
  }
}

void MachineReader::ReadStrokeRange() {
  // Example "STROKE RANGE(X)=-500,500": letter X at column 13, the two values read from column 16.
  if (line_.size() <= kStrokeValueColumn) {
    Note("the stroke range line is too short for its axis and values; it is ignored");
    return;
  }
  const char letter = ToUpperAscii(line_[kStrokeLetterColumn]);
  const std::array<double, 2> range = Numbers<2>(kStrokeValueColumn);
  // The key with its letter and ")".
  if (!Noted(kStrokeLetterColumn + 2, BrokenRange(range[0], range[1]))) return;
  StrokeLimits& limits = r_.Limits;
  // The letter is compared with the controller's address letters of the three linear axes; the
  // first match takes the range and sets AnyLimit.
  for (size_t axis = 0; axis < 3; ++axis) {
    if (ToUpperAscii(r_.Controller.AddressLetters[axis]) != letter) continue;
    limits.Minimum[axis] = range[0];
    limits.Maximum[axis] = range[1];
    limits.Enabled[axis] = 1;
    limits.AnyLimit = 1;
    return;
  }
  // A letter of no linear axis waits; Finish puts it on a rotary axis with that letter or drops
  // it.
  pendingStrokes_.push_back({letter, range[0], range[1]});
}

void MachineReader::ApplyKey(const MachineKeyTarget& key, size_t keyEnd) {
  const size_t i = key.Index;
  MachinePartModels& parts = r_.Parts;
  switch (key.Kind) {
    case MachineKeyKind::kName:
      ReadText(Text(keyEnd), kMaxPartModelName, "the machine name", m_.Name);
      return;
    case MachineKeyKind::kAtcType:
      ReadAtcType(keyEnd);
      return;
    case MachineKeyKind::kRoute:
      // The route text is its first characters; its parser ends the route at
      // the first character that is no axis or step.
      m_.RouteText = std::string(Text(keyEnd).substr(0, kMaxRouteText));
      return;
    case MachineKeyKind::kToolChangePosition:
      // Every one of a key's numbers must keep the rule; one bad number refuses the whole line.
      if (const auto position = Checked<5>(keyEnd)) {
        m_.ToolChangePosition = *position;
        m_.ToolChangePositionGiven = 1;
      }
      return;
    case MachineKeyKind::kToolChangeTime:
      // A tool change time of 0 is kept; only a negative time is refused.
      if (const auto time = CheckedFloat(keyEnd, NumberRule::kNotNegative))
        m_.ToolChangeTime = *time;
      return;
    // A rate or acceleration of 0 would make every move take forever.
    case MachineKeyKind::kRapid:
      if (const auto rate = CheckedFloat(keyEnd, NumberRule::kPositive)) m_.RapidRate[i] = *rate;
      return;
    case MachineKeyKind::kRapidAcceleration:
      if (const auto rate = CheckedFloat(keyEnd, NumberRule::kPositive))
        m_.RapidAcceleration[i] = *rate;
      return;
    case MachineKeyKind::kMaximumFeedrate:
      if (const auto rate = CheckedFloat(keyEnd, NumberRule::kPositive))
        m_.MaximumFeedrate[i] = *rate;
      return;
    case MachineKeyKind::kMaximumFeedrateAll:
      // Sets all three axes; a later MAXIMUM FEEDRATE(X) line still overrides one axis, and
      // earlier per-axis lines are overwritten.
      if (const auto rate = CheckedFloat(keyEnd, NumberRule::kPositive))
        m_.MaximumFeedrate.fill(*rate);
      return;
    case MachineKeyKind::kAcceleration:
      if (const auto rate = CheckedFloat(keyEnd, NumberRule::kPositive))
        m_.CuttingAcceleration[i] = *rate;
      return;
    case MachineKeyKind::kAxisDirection:
      // An unknown direction word leaves the orientation unchanged.
      if (const auto code = WordAt(Value(keyEnd), kAxisDirections)) m_.MachineOrientation = *code;
      return;
    case MachineKeyKind::kRotaryType: {
      const size_t cursor = Value(keyEnd);
      const int32_t type = Is(cursor, "HEAD")    ? kRotaryHead
                           : Is(cursor, "TABLE") ? kRotaryTable
                           : Is(cursor, "MIX")   ? kRotaryMix
                                                 : kRotaryNone;
      // An unknown rotary type word leaves both the type and the tool base point as they were.
      if (type == kRotaryNone) return;
      k_.RotaryType = type;
      // The base point follows the rotary type only while the settings do not mark it as given.
      if (r_.AppSettings.ToolBasePointGiven == 0)
        r_.AppSettings.ToolBasePoint = type == kRotaryHead ? 5 : 0;  // ARBOR-TOP, else BOTTOM
      return;
    }
    case MachineKeyKind::kRotaryAxis:
      ReadRotaryAxis(i, keyEnd);
      return;
    case MachineKeyKind::kAxisAngle:
      // An angle of 0 reads as no angle in DeriveTilts.
      if (const auto angle = Checked<1>(keyEnd)) k_.Rotary[i].GivenAngle = (*angle)[0];
      return;
    case MachineKeyKind::kAxisVector: {
      const auto given = Checked<3>(keyEnd);
      if (!given) return;
      const std::array<double, 3>& v = *given;
      // s is the sum of squares: a sum that overflows to infinity refuses the line with a note,
      // and an all-zero vector is dropped without one.
      const double s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      if (!Noted(keyEnd, std::isfinite(s) ? std::nullopt
                                          : std::optional<std::string>("the vector is too long")))
        return;
      if (!(s > 0.0)) return;
      k_.Rotary[i].GivenVector = {v[0] / s, v[1] / s, v[2] / s};
      k_.Rotary[i].VectorGiven = 1;
      return;
    }
    case MachineKeyKind::kTableType:
      k_.TableType = WordAt(Value(keyEnd), kTableTypes).value_or(kTableOther);
      return;
    case MachineKeyKind::kTable2Type:
      k_.SecondTableType = WordAt(Value(keyEnd), kTableTypes).value_or(kTableOther);
      return;
    case MachineKeyKind::kHeadType:
      // Only "NO" is read, setting the slot's type to kHeadNone; any other word leaves the type as
      // it was.
      if (Is(Value(keyEnd), "NO"))
        (i == 0 ? k_.HeadType : i == 1 ? k_.Head1Type : k_.Head2Type) = kHeadNone;
      return;
    case MachineKeyKind::kAngleHead:
      ReadAngleHead(keyEnd);
      return;
    case MachineKeyKind::kToolDirection:
      if (const auto direction = Checked<3>(keyEnd)) k_.ToolDirection = *direction;
      return;
    case MachineKeyKind::kTablePosition:
      if (const auto position = Checked<3>(keyEnd)) k_.TablePosition = *position;
      return;
    case MachineKeyKind::kTableOffset:
      if (const auto offset = Checked<3>(keyEnd)) k_.TableOffset = *offset;
      return;
    case MachineKeyKind::kHeadPosition:
      if (const auto position = Checked<3>(keyEnd)) k_.HeadPosition = *position;
      return;
    case MachineKeyKind::kHeadOffset:
      if (const auto offset = Checked<3>(keyEnd)) k_.HeadOffset = *offset;
      return;
    case MachineKeyKind::kToolHolderOffset:
      if (const auto offset = Checked<1>(keyEnd)) k_.ToolHolderOffset = (*offset)[0];
      return;
    case MachineKeyKind::kBasicModelOffset:
      if (const auto offset = Checked<3>(keyEnd)) parts.BasicOffset = *offset;
      return;
    case MachineKeyKind::kViceModelOffset:
      // A vice the user chose stands in place of the machine's vices.
      if (parts.ViceKept != 0) return;
      if (parts.ViceOffsets.size() >= kMaxListedModels) {
        Note("the machine holds " + std::to_string(kMaxListedModels) +
             " vice offsets; further VICE MODEL OFFSET lines are ignored");
        return;
      }
      if (const auto offset = Checked<3>(keyEnd)) parts.ViceOffsets.push_back(*offset);
      return;
    case MachineKeyKind::kTableModelOffset:
      // Keys that share a slot overwrite each other, so the later line wins.
      if (const auto offset = Checked<3>(keyEnd)) parts.Tables[i].Offset = *offset;
      return;
    case MachineKeyKind::kHeadModelOffset:
      if (const auto offset = Checked<3>(keyEnd)) {
        parts.Heads[i].Offset = *offset;
        // Any "T" anywhere after the key sets TFlag; a line without one leaves the flag as
        // ClearMachineModel or an earlier line left it.
        if (line_.find('T', keyEnd) != std::string_view::npos) parts.Heads[i].TFlag = 1;
      }
      return;
    case MachineKeyKind::kBasicModel:
    case MachineKeyKind::kViceModel: {
      const bool basic = key.Kind == MachineKeyKind::kBasicModel;
      if (!basic && parts.ViceKept != 0) return;
      std::vector<std::string>& names = basic ? parts.BasicNames : parts.ViceNames;
      if (names.size() >= kMaxListedModels) {
        Note("the machine holds " + std::to_string(kMaxListedModels) +
             (basic ? " basic" : " vice") + " models; further ones are ignored");
        return;
      }
      // An unreadable model is left out of the list, so names and offsets can differ in count;
      // Finish pads the offsets.
      if (std::optional<std::string> name = ModelFile(keyEnd)) names.push_back(std::move(*name));
      return;
    }
    case MachineKeyKind::kTableModel:
      // An unreadable table or head model empties the slot's name, dropping a name an earlier line
      // gave that slot.
      parts.Tables[i].Name = ModelFile(keyEnd).value_or(std::string());
      return;
    case MachineKeyKind::kHeadModel:
      parts.Heads[i].Name = ModelFile(keyEnd).value_or(std::string());
      return;
    case MachineKeyKind::kMove:
      // Only TABLE sets the flag; other words leave it unchanged, and Finish counts the flags.
      if (Is(Value(keyEnd), "TABLE")) m_.TableMoves[i] = 1;
      return;
    case MachineKeyKind::kStrokeRange:
      ReadStrokeRange();
      return;
    case MachineKeyKind::kViewCenter:
      if (const auto centre = Checked<3>(keyEnd)) {
        m_.ViewCentre = *centre;
        m_.ViewCentreGiven = 1;
      }
      return;
  }
}

void MachineReader::DeriveTilts() {
  // From an angle: rotary 1's, else rotary 2's.
  for (RotaryAxisGeometry& axis : k_.Rotary) {
    if (axis.GivenAngle == 0.0) continue;
    // Example: Axis 0 with others (Y, Z) at 30 degrees gives Vector[0] = 0.866 and Vector[1] =
    // 0.5, with the turn left at cos 1, sin 0.
    const double c = std::cos(axis.GivenAngle * kRadiansPerDegree);
    const double s = std::sin(axis.GivenAngle * kRadiansPerDegree);
    axis.Vector[static_cast<size_t>(axis.Axis)] = c;
    axis.Vector[static_cast<size_t>(axis.OtherAxes[0])] = s;
    axis.Tilted = 1;
    axis.TiltCos = c;
    axis.TiltSin = s;
    axis.TurnCos = 1.0;
    axis.TurnSin = 0.0;
    break;
  }
  // From a vector: rotary 1's, else rotary 2's.
  for (size_t rotary = 0; rotary < k_.Rotary.size(); ++rotary) {
    RotaryAxisGeometry& axis = k_.Rotary[rotary];
    if (axis.VectorGiven == 0) continue;
    // The turn is taken in the plane of X and Y: an axis about Z has no
    // partner there.
    if (axis.Axis == 2) {
      Note(
          "AXIS" + std::to_string(rotary + 1) + " VECTOR is ignored: the rotary axis turns about Z",
          0);
      break;
    }
    // a is the rotary axis (X or Y) and b the other horizontal axis; t is the given vector's
    // elevation above the XY plane, and both t and u come from ratios of its components.
    const size_t a = static_cast<size_t>(axis.Axis);
    const size_t b = 1 - a;
    const Vec3& given = axis.GivenVector;
    const double r = std::hypot(given[0], given[1]);
    const double t = std::atan2(given[2], r);
    axis.Vector[a] = std::cos(t);
    axis.Vector[2] = std::sin(t);
    axis.Tilted = 1;
    axis.TiltCos = std::cos(t);
    axis.TiltSin = std::sin(t);
    double u;
    // u is the heading from axis a toward b: plus or minus a half turn when given[a] is 0, with
    // plus or minus pi added for a negative given[a]. Example: (1, 1, 0) about X gives t 0, u pi/4
    // and Vector (0.707, 0.707, 0).
    if (given[a] == 0.0)
      u = given[b] > 0.0 ? kHalfPi : -kHalfPi;
    else if (given[a] > 0.0)
      u = std::atan(given[b] / given[a]);
    else
      u = std::atan(given[b] / given[a]) + (given[b] > 0.0 ? kPi : -kPi);
    axis.TurnCos = std::cos(u);
    axis.TurnSin = std::sin(u);
    // Both old values are read first so the second assignment does not use the first one's result.
    const double oldA = axis.Vector[a];
    const double oldB = axis.Vector[b];
    axis.Vector[b] = axis.TurnCos * oldB + axis.TurnSin * oldA;
    axis.Vector[a] = axis.TurnCos * oldA - axis.TurnSin * oldB;
    break;
  }
}

void MachineReader::DeriveToolDirection() {
  // Angle-head A or B wins over a given direction; when neither is set, a TOOL DIRECTION other
  // than +Z yields A and C. With neither, ToolDirectionInUse keeps its reset value.
  if (k_.AngleHeadA != 0.0 || k_.AngleHeadB != 0.0) {
    k_.ToolDirectionInUse = 1;
    k_.ToolDirection = ComputeDirectionFromAngles(k_.AngleHeadA, k_.AngleHeadB, k_.AngleHeadC);
  } else if (k_.ToolDirection != Vec3{0.0, 0.0, 1.0}) {
    k_.ToolDirectionInUse = 1;
    ComputeDirectionAngles(k_.ToolDirection, k_.AngleHeadA, k_.AngleHeadC);
  }
}

// Runs once after the last line, for steps that need letters or values from anywhere in the file.
void MachineReader::Finish() {
  ControllerDefinition& controller = r_.Controller;
  // Stroke ranges of rotary letters, now that the letters are known.
  for (const PendingStroke& stroke : pendingStrokes_) {
    // Rotary limits take slots 3 and 4 after the three linear ones. A blank rotary letter never
    // matches, and a stroke whose letter matches neither rotary is dropped without a note.
    for (size_t rotary = 0; rotary < 2; ++rotary) {
      const char letter = controller.Rotary[rotary].Letter;
      if (letter == ' ' || ToUpperAscii(letter) != stroke.Letter) continue;
      StrokeLimits& limits = r_.Limits;
      limits.Minimum[3 + rotary] = stroke.Minimum;
      limits.Maximum[3 + rotary] = stroke.Maximum;
      limits.Enabled[3 + rotary] = 1;
      limits.AnyLimit = 1;
      break;
    }
  }
  r_.Display.RequestRebuild(kMachineLists);

  for (RotaryAxisRules& rules : controller.Rotary) {
    const char letter = ToUpperAscii(rules.Letter);
    // Only letters A to C take a reverse flag from LetterReverseAbc; any other letter keeps its
    // Reverse.
    if (letter >= 'A' && letter <= 'C')
      rules.Reverse = controller.LetterReverseAbc[static_cast<size_t>(letter - 'A')];
  }
  if (k_.RotaryType == kRotaryTable) {
    // Example: rotary 2 about Z (others X, Y), position (100, 0, 50) and offset (10, 20, 30) give
    // centre (110, 20, 50).
    k_.SecondTableCentre = k_.TablePosition;
    for (int32_t other : k_.Rotary[1].OtherAxes)
      k_.SecondTableCentre[static_cast<size_t>(other)] +=
          k_.TableOffset[static_cast<size_t>(other)];
  }
  DeriveTilts();
  DeriveToolDirection();
  // Vices beyond the offsets given take the last offset, before the loader
  // places vice i by offset i.
  MachinePartModels& parts = r_.Parts;
  // Example: three vice models and one offset give three copies of that offset; with no offset at
  // all the list stays empty.
  if (!parts.ViceOffsets.empty() && parts.ViceOffsets.size() < parts.ViceNames.size())
    parts.ViceOffsets.resize(parts.ViceNames.size(), parts.ViceOffsets.back());

  // This controller forces direct tool change whatever ATC TYPE said.
  if (controller.isHeidenhain != 0) m_.AtcType = kAtcDirect;
  // The route is parsed only when a tool change position was given, using the rotary letters as
  // they stand after ReadRotaryAxis filled blank ones.
  if (m_.ToolChangePositionGiven != 0)
    m_.Route =
        ParseAxisRoute(m_.RouteText, controller.Rotary[0].Letter, controller.Rotary[1].Letter);
  host_.RequestShellUpdate(ShellUpdate::kStatusTextTable);
  m_.TableMoveCount =
      static_cast<int32_t>(std::count(m_.TableMoves.begin(), m_.TableMoves.end(), 1));
  r_.Display.RequestRebuild(kListCoordinateAxes);
  r_.Display.RequestViewCentre();
}

}  // namespace

MachineReadResult ReadMachineDefinition(std::string_view fileName, int32_t clearFlag,
                                        MachineReadRecords records, Host& host) {
  // One reader per call; the result carries the file state and the notes.
  return MachineReader(fileName, clearFlag, records, host).Read();
}

int32_t CheckFileReadable(std::string_view fileName, Host& host, int32_t englishMode) {
  // An empty name counts as unreadable and is announced too.
  if (!fileName.empty() && CanOpenForReading(ResolveDefinitionPath(fileName).string())) return 1;
  AnnounceUnreadable(fileName, host, englishMode);
  return 0;
}

void ClearMachineModel(MachinePartModels& parts, int32_t all) {
  parts.BasicNames.clear();
  // all == 1 also drops the vices the user kept; otherwise vices survive while ViceKept is set.
  if (all == 1) parts.ViceKept = 0;
  if (all == 1 || parts.ViceKept == 0) {
    parts.ViceNames.clear();
    parts.ViceOffsets.clear();
  }
  parts.BasicOffset = {};
  for (size_t t = 0; t < parts.Tables.size(); ++t) {
    parts.Tables[t].Name.clear();
    // Only TABLE1 and TABLE2 offsets are cleared; the other table slots keep their offsets, while
    // head names, offsets and T flags are all cleared.
    if (t == kTable1 || t == kTable2) parts.Tables[t].Offset = {};
  }
  for (PartModel& head : parts.Heads) {
    head.Name.clear();
    head.Offset = {};
    head.TFlag = 0;
  }
}

int32_t HasMachinePartModels(const MachinePartModels& parts) {
  const auto named = [](const PartModel& part) { return !part.Name.empty(); };
  // 1 when any basic or vice name exists or any table or head slot is named, else 0.
  return !parts.BasicNames.empty() || !parts.ViceNames.empty() ||
                 std::any_of(parts.Tables.begin(), parts.Tables.end(), named) ||
                 std::any_of(parts.Heads.begin(), parts.Heads.end(), named)
             ? 1
             : 0;
}

ToolChangeRoute ParseAxisRoute(std::string_view text, char rotary1Letter, char rotary2Letter) {
  ToolChangeRoute route;
  // Empty text gives the fixed route: Z alone first, then X and Y together.
  if (text.empty()) {
    route.StepCount = 2;
    route.Steps[0][2] = 1;
    route.Steps[1][0] = route.Steps[1][1] = 1;
    return route;
  }
  // Letters as written: any other character, a lower-case axis letter
  // included, ends the route.
  const char r1 = rotary1Letter;
  const char r2 = rotary2Letter;
  size_t step = 0;
  for (const char c : text) {
    if (c == '-') {
      // Steps are capped at kMaxRouteSteps: a '-' that would open one more ends the route with
      // what was read.
      if (step + 1 >= static_cast<size_t>(kMaxRouteSteps)) break;
      ++step;
      continue;
    }
    // Example "Z-XY-B" with rotary 2 letter B: step 0 Z, step 1 X and Y, step 2 axis 4, StepCount
    // 3. A blank rotary letter never matches, so "Z - XY" reads only Z.
    const size_t axis = c == 'X'              ? 0
                        : c == 'Y'            ? 1
                        : c == 'Z'            ? 2
                        : c != ' ' && c == r1 ? 3
                        : c != ' ' && c == r2 ? 4
                                              : 5;
    if (axis == 5) break;
    route.Steps[step][axis] = 1;
  }
  // A trailing '-' leaves an empty last step that still counts: "Z-" gives two steps.
  route.StepCount = static_cast<int32_t>(step) + 1;
  return route;
}

}  // namespace vestan
