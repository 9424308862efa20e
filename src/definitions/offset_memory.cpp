#include "definitions/offset_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "definitions/controller_definition.h"
#include "foundation/number_text.h"
#include "foundation/single_precision.h"
#include "foundation/text_fields.h"
#include "platform/file_open.h"

namespace vestan {

namespace fs = std::filesystem;

namespace {

// Index just past the integer part of the number that starts at start.
size_t IntegerEnd(std::string_view line, size_t start) {
  size_t i = start;
  if (i < line.size() && line[i] == '-') ++i;
  while (i < line.size() && IsAsciiDigit(line[i])) ++i;
  return i;
}

// Index just past the number (sign, digits, point, exponent) at start.
size_t NumberEnd(std::string_view line, size_t start) {
  size_t i = start;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  while (i < line.size() && (IsAsciiDigit(line[i]) || line[i] == '.')) ++i;
  if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
    size_t j = i + 1;
    if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
    if (j < line.size() && IsAsciiDigit(line[j])) {
      while (j < line.size() && IsAsciiDigit(line[j])) ++j;
      i = j;
    }
  }
  return i;
}

// The number a letter stands for: searched from one past the letter, its
// integer part. Sets numberEnd just past its digits.
int32_t LetterNumber(std::string_view line, size_t letterEnd, size_t& numberEnd) {
  int32_t c = static_cast<int32_t>(std::min(letterEnd, line.size()));
  const int32_t number = TruncateToInt32(ParseFloat(c, line));
  numberEnd = IntegerEnd(line, static_cast<size_t>(c));
  return number;
}

struct ToolOffsetValue {
  float Geometry = 0.0f;
  float Wear = 0.0f;
};

// Where a value stands in its line: [Start, End), the text the reader took
// it from (a number and whatever the reader passes over with it); empty when
// the line has none.
struct ValueSpan {
  size_t Start = 0;
  size_t End = 0;
  bool Present() const { return End > Start; }
};

// The span of a number that starts at start, or an empty one when no number
// starts there.
ValueSpan NumberSpanAt(std::string_view line, size_t start) {
  if (start >= line.size()) return {};
  size_t consumed = 0;
  ConvertDouble(line.substr(start), consumed);
  if (consumed == 0) return {};
  return {start, std::max(start + consumed, NumberEnd(line, start))};
}

// Geometry from `from`; the wear is the number after the geometry and a
// comma, blank or tab, 0 when no number follows there. spans, when given,
// takes where the two stand.
ToolOffsetValue ReadToolOffsetValue(std::string_view line, size_t from,
                                    std::array<ValueSpan, 2>* spans = nullptr) {
  ToolOffsetValue value;
  int32_t c = static_cast<int32_t>(std::min(from, line.size()));
  value.Geometry = ParseFloat(c, line);
  if (static_cast<size_t>(c) >= line.size() || line[c] == '\n') return value;
  if (spans != nullptr) (*spans)[0] = NumberSpanAt(line, static_cast<size_t>(c));
  size_t i = NumberEnd(line, static_cast<size_t>(c));
  if (i >= line.size() || (line[i] != ',' && line[i] != ' ' && line[i] != '\t')) return value;
  bool comma = false;
  while (i < line.size() &&
         (line[i] == ' ' || line[i] == '\t' || (line[i] == ',' && !std::exchange(comma, true))))
    ++i;
  if (i < line.size() &&
      (IsAsciiDigit(line[i]) || line[i] == '-' || line[i] == '.' || line[i] == '+')) {
    value.Wear = RoundToSingle(ConvertDouble(line.substr(i)));
    if (spans != nullptr) (*spans)[1] = NumberSpanAt(line, i);
  }
  return value;
}

// The five values of a work offset line; spans, when given, takes where
// each stands.
void ReadWorkValues(std::string_view line, size_t from, WorkOffsetValues& values,
                    std::array<ValueSpan, 5>* spans = nullptr) {
  int32_t c = static_cast<int32_t>(std::min(from, line.size()));
  ValueList list(c, line);
  for (size_t k = 0; k < values.size(); ++k) {
    const int32_t before = c;
    values[k] = list.NextNumber();
    // A value not found leaves the cursor on the one before.
    if (spans != nullptr && (k == 0 || c != before))
      (*spans)[k] = NumberSpanAt(line, static_cast<size_t>(c));
  }
}

std::string OutsideNote(std::string_view what, int32_t number, int32_t low, int32_t high) {
  return std::string(what) + " number " + std::to_string(number) + " is outside " +
         std::to_string(low) + ".." + std::to_string(high) + "; the line is ignored";
}

// Which offset an offset line names.
enum class OffsetForm { kNone, kD, kH, kF, kWork };
struct OffsetLine {
  OffsetForm Form = OffsetForm::kNone;
  int32_t Number = 0;     // D/H/F number or work entry; -1 when out of range
  size_t ValueStart = 0;  // where its values are searched from
  int32_t G5Digit = 0;    // the digit of a G5x line, else 0
};

// Classifies the offset at cursor (behind "MEMORY" and its blanks and "=",
// or the start of a bare D/H/F line); out-of-range numbers give Number -1
// and a message.
OffsetLine ClassifyOffset(std::string_view line, size_t cursor, std::string* message) {
  OffsetLine offset;
  if (cursor >= line.size()) return offset;
  const auto refuse = [&](std::string text) {
    offset.Number = -1;
    if (message != nullptr) *message = std::move(text);
  };
  const char letter = ToUpperAscii(line[cursor]);
  if (letter == 'D' || letter == 'H' || letter == 'F') {
    offset.Form = letter == 'D' ? OffsetForm::kD : letter == 'H' ? OffsetForm::kH : OffsetForm::kF;
    offset.Number = LetterNumber(line, cursor + 1, offset.ValueStart);
    const int32_t low = letter == 'F' ? 0 : 1;
    if (offset.Number < low || offset.Number >= kOffsetNumbers)
      refuse(OutsideNote(std::string(1, letter), offset.Number, low, kOffsetNumbers - 1));
  } else if (MatchesKeyAt(line, cursor, "EXOFS")) {
    offset.Form = OffsetForm::kWork;
    offset.ValueStart = cursor + 5;
  } else if (MatchesKeyAt(line, cursor, "WK")) {
    offset.Form = OffsetForm::kWork;
    offset.Number = LetterNumber(line, cursor + 2, offset.ValueStart);
    if (offset.Number < 0 || offset.Number >= kWorkOffsetEntries)
      refuse(OutsideNote("WK", offset.Number, 0, kWorkOffsetEntries - 1));
  } else if (MatchesKeyAt(line, cursor, "G5")) {
    offset.Form = OffsetForm::kWork;
    const size_t digit = cursor + 2;
    // G54-G59 only: G50-G53 would name entries below the external offset.
    if (digit < line.size() && line[digit] >= '4' && line[digit] <= '9') {
      offset.G5Digit = line[digit] - '0';
      offset.Number = offset.G5Digit - 3;
      offset.ValueStart = digit + 2;
    } else {
      refuse("only G54 to G59 are work offsets; the line is ignored");
    }
  }
  return offset;
}

// The name of a work offset line: EXOFS, G54-G59 or WKn.
std::string WorkOffsetName(const OffsetLine& offset, std::string_view line, size_t cursor) {
  if (MatchesKeyAt(line, cursor, "EXOFS")) return "EXOFS";
  if (offset.G5Digit != 0) return "G5" + std::to_string(offset.G5Digit);
  return "WK" + std::to_string(offset.Number);
}

bool IsBareToolOffsetLine(std::string_view line) {
  if (line.size() < 2 || !IsAsciiDigit(line[1])) return false;
  const char letter = ToUpperAscii(line[0]);
  return letter == 'D' || letter == 'H' || letter == 'F';
}

// --- Rewriting the file ----------------------------------------------------

struct RawLine {
  std::string_view Text;  // without its line end
  std::string_view End;   // "\r\n", "\n" or "" for a last line without one
};

std::vector<RawLine> SplitRawLines(std::string_view content) {
  std::vector<RawLine> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t newline = content.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.push_back({content.substr(start), {}});
      break;
    }
    const bool cr = newline > start && content[newline - 1] == '\r';
    const size_t textEnd = cr ? newline - 1 : newline;
    lines.push_back(
        {content.substr(start, textEnd - start), content.substr(textEnd, newline + 1 - textEnd)});
    start = newline + 1;
  }
  return lines;
}

// The line as the reader sees it: cut at a NUL byte, ending in "\n".
std::string ReaderView(std::string_view text) {
  std::string line(text.substr(0, std::min(text.find('\0'), text.size())));
  line.push_back('\n');
  return line;
}

// The cursor behind "MEMORY" and its blanks and "=", or nothing for a line
// that is no MEMORY line.
std::optional<size_t> MemoryCursor(std::string_view line) {
  if (!MatchesKey(line, "MEMORY")) return std::nullopt;
  int32_t c = 6;
  SkipBlanksAndEquals(c, line);
  return static_cast<size_t>(c);
}

// A value the file's six decimals show as 0 is 0 there: its line would read
// back as 0 and go at the next save.
bool PrintsAsZero(double value) {
  std::string text;
  AppendFixed(text, value);
  return text == "0.000000" || text == "-0.000000";
}

bool AllZero(const WorkOffsetValues& values) {
  return std::all_of(values.begin(), values.end(), PrintsAsZero);
}

int32_t Failure(std::string* error, int32_t code, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return code;
}

std::string Reason(std::string_view what, int why) {
  return std::string(what) + ": " + std::strerror(why);
}

bool WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The controller file held for one rewrite: open, locked against every other
// rewrite of it (an advisory lock on the file itself, which a rewrite
// replaces, so a writer that waited checks that it holds the file that is
// there now), and read whole under the lock.
class LockedControllerFile {
 public:
  ~LockedControllerFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  int32_t Open(const fs::path& path, int32_t waitMs, std::string* error) {
    const std::string name = path.string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      struct stat now {};
      if (::stat(name.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
        return Failure(error, kOffsetsNotRead, "the file " + name + " cannot be read");
      if ((now.st_mode & S_IWUSR) == 0)
        return Failure(error, kOffsetsNotWritten, "the file is write-protected");
      mode_ = now.st_mode & 07777;
      fd_ = OpenRegularFile(name, O_RDWR);
      if (fd_ < 0) return Failure(error, kOffsetsNotWritten, Reason("cannot open " + name, errno));
      while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
          return Failure(error, kOffsetsNotWritten, Reason("cannot lock " + name, errno));
        if (std::chrono::steady_clock::now() >= deadline)
          return Failure(error, kOffsetsBusy,
                         "another program is writing " + name + "; nothing is saved");
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
      }
      struct stat held {}, there {};
      if (::fstat(fd_, &held) == 0 && ::stat(name.c_str(), &there) == 0 &&
          held.st_dev == there.st_dev && held.st_ino == there.st_ino)
        return Read(name, error);
      // The writer before replaced the file while this one waited.
      ::close(fd_);
      fd_ = -1;
    }
  }

  const std::string& Content() const { return content_; }
  uint32_t Mode() const { return mode_; }

 private:
  static constexpr int32_t kLockPollMs = 20;

  int32_t Read(const std::string& name, std::string* error) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Failure(error, kOffsetsNotRead, Reason("cannot read " + name, errno));
      if (n == 0) return kOffsetsSaved;
      content_.append(buffer, static_cast<size_t>(n));
    }
  }

  int fd_ = -1;
  uint32_t mode_ = 0;
  std::string content_;
};

// Writes content as path + ".new", keeps the file as it is as ".bak" (a hard
// link, else a copy) and renames ".new" over it: the file is whole at every
// moment, the old one or the new one. The caller holds the file locked.
int32_t ReplaceThroughBackup(const fs::path& path, const LockedControllerFile& old,
                             std::string_view content, std::string* error) {
  const std::string target = path.string();
  const std::string fresh = target + ".new";
  const std::string backup = target + ".bak";
  // Whatever stands under the name must be a file to write (a pipe would
  // hold the save up).
  const int out = OpenRegularFile(fresh, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0) return Failure(error, kOffsetsNotWritten, Reason("cannot create " + fresh, errno));
  bool written = WriteWhole(out, content) && ::fchmod(out, old.Mode()) == 0 && ::fsync(out) == 0;
  const int why = errno;
  written = ::close(out) == 0 && written;
  if (!written) {
    ::unlink(fresh.c_str());
    return Failure(error, kOffsetsNotWritten, Reason("cannot write " + fresh, why));
  }
  // The backup is the file as it stands; a link where the folder allows
  // one, else a copy of what was read under the lock.
  ::unlink(backup.c_str());
  if (::link(target.c_str(), backup.c_str()) != 0) {
    const int copy = OpenRegularFile(backup, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool copied = copy >= 0 && WriteWhole(copy, old.Content()) &&
                        ::fchmod(copy, old.Mode()) == 0 && ::fsync(copy) == 0;
    const int reason = errno;
    if (copy >= 0) ::close(copy);
    if (!copied) {
      ::unlink(fresh.c_str());
      return Failure(error, kOffsetsNotReplaced, Reason("cannot keep the file as " + backup, reason));
    }
  }
  if (::rename(fresh.c_str(), target.c_str()) != 0) {
    const int reason = errno;
    ::unlink(fresh.c_str());
    return Failure(error, kOffsetsNotReplaced, Reason("cannot rename " + fresh, reason));
  }
  return kOffsetsSaved;
}

// The file to rewrite: the definition's path, or the file a link points at.
fs::path RewriteTarget(std::string_view fileName) {
  fs::path path = ResolveDefinitionPath(fileName);
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path target = fs::canonical(path, ec);
    if (!ec) path = target;
  }
  return path;
}

// A last line without a line end gets one before lines are added after it.
void EndLastLine(std::string& text, std::string_view lineEnd) {
  if (!text.empty() && text.back() != '\n') text.append(lineEnd);
}

// An offset line of the file as the rewrite finds it: its own bytes, the
// line as the reader sees it, and the cursor behind "MEMORY" (0 for a bare
// line).
struct FileOffsetLine {
  std::string_view Raw;
  std::string_view Reader;
  size_t Cursor = 0;
};

// A value of a line written anew: where it stands and its new text.
struct NewValueText {
  ValueSpan At;
  std::string Text;
};

// The line with each value's text put in its place (an empty place is an
// insertion there); every other byte as it was. The values stand in order.
std::string SpliceValues(std::string_view raw, const std::vector<NewValueText>& values) {
  std::string out;
  size_t copied = 0;
  for (const NewValueText& value : values) {
    out.append(raw.substr(copied, value.At.Start - copied));
    out.append(value.Text);
    copied = value.At.End;
  }
  out.append(raw.substr(copied));
  return out;
}

// How one writer rewrites its kind of offset line.
struct OffsetRewrite {
  OffsetForm Form = OffsetForm::kNone;
  int32_t Count = 0;       // numbers or entries of the table
  bool BareLines = false;  // lines of the form without the word MEMORY count too
  // The values written by number (null: every value, each line written
  // whole); the lines of numbers with none stay as they are.
  const std::vector<uint8_t>* Only = nullptr;
  // The name of a number whose values are not all finite, else nothing.
  std::function<std::optional<std::string>(size_t number)> Unwritable;
  // Appends the line of a number: over a line of the file (given) or, with
  // none, as a new one; nothing when the values it would hold are zero.
  // fields: the values written (kAllOffsetFields with whole, which writes
  // the line whole in the written form; else only those values' texts are
  // put in the file's line).
  std::function<void(std::string& text, const OffsetLine& offset, const FileOffsetLine* line,
                     uint8_t fields, bool whole, std::string_view lineEnd)>
      AppendLine;
};

// Reads the file, replaces or drops its lines of the rewrite's kind, adds
// the offsets it lacks, and replaces the file.
int32_t RewriteOffsetLines(std::string_view fileName, WatchedFile& watch, std::string* error,
                           int32_t waitMs, const OffsetRewrite& rewrite) {
  const auto fieldsOf = [&rewrite](size_t n) -> uint8_t {
    if (rewrite.Only == nullptr) return kAllOffsetFields;
    return n < rewrite.Only->size() ? (*rewrite.Only)[n] : 0;
  };
  const bool whole = rewrite.Only == nullptr;
  // A value beyond any number cannot be written so that it reads back.
  for (size_t n = 0; n < static_cast<size_t>(rewrite.Count); ++n) {
    if (fieldsOf(n) == 0) continue;
    if (const std::optional<std::string> name = rewrite.Unwritable(n)) {
      if (error != nullptr) *error = *name + " is not a finite number; nothing is saved";
      return kOffsetsNotFinite;
    }
  }
  const fs::path path = RewriteTarget(fileName);
  // Read, rewritten and replaced under one lock: a second writer waits, and
  // never mixes its lines with these.
  LockedControllerFile file;
  if (const int32_t opened = file.Open(path, waitMs, error); opened != kOffsetsSaved)
    return opened;
  const std::string& content = file.Content();
  const std::vector<RawLine> lines = SplitRawLines(content);
  // New lines take the file's own line end.
  const std::string_view lineEnd =
      !lines.empty() && lines.front().End == "\r\n" ? std::string_view("\r\n") : "\n";
  std::string text;
  text.reserve(content.size() + 1024);
  std::vector<uint8_t> seen(static_cast<size_t>(rewrite.Count), 0);
  for (const RawLine& raw : lines) {
    const std::string line = ReaderView(raw.Text);
    const std::optional<size_t> cursor =
        rewrite.BareLines && IsBareToolOffsetLine(line) ? 0 : MemoryCursor(line);
    const OffsetLine offset = cursor ? ClassifyOffset(line, *cursor, nullptr) : OffsetLine{};
    if (offset.Form != rewrite.Form || offset.Number < 0 ||
        fieldsOf(static_cast<size_t>(offset.Number)) == 0) {
      text.append(raw.Text).append(raw.End);
      continue;
    }
    const size_t n = static_cast<size_t>(offset.Number);
    seen[n] = 1;
    const FileOffsetLine found{raw.Text, line, *cursor};
    rewrite.AppendLine(text, offset, &found, fieldsOf(n), whole,
                       raw.End.empty() ? lineEnd : raw.End);
  }
  for (size_t n = 0; n < seen.size(); ++n) {
    if (seen[n] != 0 || fieldsOf(n) == 0) continue;
    OffsetLine offset;
    offset.Form = rewrite.Form;
    offset.Number = static_cast<int32_t>(n);
    std::string added;
    rewrite.AppendLine(added, offset, nullptr, fieldsOf(n), whole, lineEnd);
    if (added.empty()) continue;
    EndLastLine(text, lineEnd);
    text.append(added);
  }
  const int32_t result = ReplaceThroughBackup(path, file, text, error);
  if (result == kOffsetsSaved) {
    if (const std::optional<FileTime> time = LastWriteTime(path)) watch.Time = *time;
  }
  return result;
}

// A work offset value in the written form: "%f", then trailing zeros and a
// point with nothing behind it trimmed.
void AppendTrimmed(std::string& out, double value) {
  std::string number;
  AppendFixed(number, value);
  if (number.find('.') != std::string::npos) {
    while (!number.empty() && number.back() == '0') number.pop_back();
    if (!number.empty() && number.back() == '.') number.pop_back();
  }
  out.append(number);
}

}  // namespace

void ClearOffsetMemoryForRead(OffsetMemory& memory) {
  for (std::vector<float>* table :
       {&memory.DGeometry, &memory.DWear, &memory.HGeometry, &memory.HWear})
    std::fill(table->begin(), table->end(), 0.0f);
  std::fill(memory.HGiven.begin(), memory.HGiven.end(), 0);
  std::fill(memory.WorkOffsets.begin(), memory.WorkOffsets.end(), WorkOffsetValues{});
  for (ReferencePoint& point : memory.ReferencePoints) point.Given = 0;
  memory.SelectedWorkOffset = 1;
}

bool ReadOffsetMemoryLine(std::string_view line, size_t cursor, OffsetMemory& memory,
                          std::vector<std::string>& refused) {
  // A value beyond any float or double would read as infinity, and written
  // back it would shift the values behind it: the line changes nothing.
  const auto finite = [&](std::string_view name, std::span<const double> values) {
    const std::optional<std::string> why = BrokenNumberRule(values, NumberRule::kFinite);
    if (why) {
      // Built by appending: g++ 12 warns falsely on operator+ here.
      std::string key(cursor > 0 ? "MEMORY " : "");
      key.append(name);
      refused.push_back(RefusedKeyNote(key, *why));
    }
    return !why;
  };
  const auto numbered = [](char letter, size_t number) {
    std::string name(1, letter);
    name.append(std::to_string(number));
    return name;
  };
  if (MatchesKeyAt(line, cursor, "REF-PT")) {
    size_t c = cursor + 6;
    size_t point = 0;
    if (c < line.size() && line[c] >= '1' && line[c] <= '4')
      point = static_cast<size_t>(line[c++] - '1');
    int32_t pc = static_cast<int32_t>(c);
    ValueList values(pc, line);
    std::array<double, 5> read{};
    for (double& value : read) value = values.NextFloat();
    if (!finite(std::string("REF-PT").append(std::to_string(point + 1)), read)) return true;
    ReferencePoint& ref = memory.ReferencePoints[point];
    ref.Given = 1;
    for (size_t k = 0; k < read.size(); ++k) ref.Values[k] = RoundToSingle(read[k]);
    return true;
  }
  std::string message;
  const OffsetLine offset = ClassifyOffset(line, cursor, &message);
  if (offset.Form == OffsetForm::kNone) return false;
  if (offset.Number < 0) {
    refused.push_back(std::move(message));
    return true;
  }
  const size_t n = static_cast<size_t>(offset.Number);
  switch (offset.Form) {
    case OffsetForm::kD:
    case OffsetForm::kH: {
      const ToolOffsetValue value = ReadToolOffsetValue(line, offset.ValueStart);
      const bool d = offset.Form == OffsetForm::kD;
      const double both[] = {value.Geometry, value.Wear};
      if (!finite(numbered(d ? 'D' : 'H', n), both)) break;
      (d ? memory.DGeometry : memory.HGeometry)[n] = value.Geometry;
      (d ? memory.DWear : memory.HWear)[n] = value.Wear;
      if (!d) memory.HGiven[n] = 1;
      break;
    }
    case OffsetForm::kF: {
      int32_t c = static_cast<int32_t>(std::min(offset.ValueStart, line.size()));
      const float value = ParseFloat(c, line);
      const double read[] = {value};
      if (finite(numbered('F', n), read)) memory.FTable[n] = value;
      break;
    }
    case OffsetForm::kWork: {
      WorkOffsetValues values{};
      ReadWorkValues(line, offset.ValueStart, values);
      if (finite(WorkOffsetName(offset, line, cursor), values)) memory.WorkOffsets[n] = values;
      break;
    }
    case OffsetForm::kNone:
      break;
  }
  return true;
}

const WorkOffsetValues& ComposeWorkOffset(OffsetMemory& memory) {
  const int32_t selected = memory.SelectedWorkOffset;
  memory.ActiveWorkOffset = memory.WorkOffsets[0];
  if (selected > 0 && selected < kWorkOffsetEntries) {
    const WorkOffsetValues& entry = memory.WorkOffsets[static_cast<size_t>(selected)];
    for (size_t i = 0; i < entry.size(); ++i) memory.ActiveWorkOffset[i] += entry[i];
  }
  return memory.ActiveWorkOffset;
}

void WriteOffsetValues(std::string& out, const WorkOffsetValues& values, std::string_view lineEnd) {
  out.push_back('(');
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendTrimmed(out, values[i]);
  }
  out.push_back(')');
  out.append(lineEnd);
}

int32_t SaveToolOffsetMemory(ToolOffsetKind kind, std::string_view fileName,
                             const OffsetMemory& memory, const ControllerDefinition& controller,
                             WatchedFile& watch, std::string* error, int32_t waitMs,
                             const std::vector<uint8_t>* only) {
  const bool radius = kind == ToolOffsetKind::kRadius;
  const std::vector<float>& geometry = radius ? memory.DGeometry : memory.HGeometry;
  const std::vector<float>& wear = radius ? memory.DWear : memory.HWear;
  const bool twoValues = controller.offsetMemoryType >= 2;
  OffsetRewrite rewrite;
  rewrite.Form = radius ? OffsetForm::kD : OffsetForm::kH;
  rewrite.Count = kOffsetNumbers;
  rewrite.Only = only;
  // A bare D or H line is an offset line as well: left alone it would bring
  // back a value cleared since.
  rewrite.BareLines = true;
  rewrite.Unwritable = [&](size_t n) -> std::optional<std::string> {
    if (n == 0 || (std::isfinite(geometry[n]) && std::isfinite(wear[n]))) return std::nullopt;
    return std::string(radius ? "D" : "H").append(std::to_string(n));
  };
  rewrite.AppendLine = [&](std::string& text, const OffsetLine& offset, const FileOffsetLine* line,
                           uint8_t fields, bool whole, std::string_view lineEnd) {
    // Number 0 is none.
    const size_t n = static_cast<size_t>(offset.Number);
    if (n == 0) return;
    const bool writeGeometry = (fields & kGeometryField) != 0;
    const bool writeWear = twoValues && (fields & kWearField) != 0;
    ToolOffsetValue value{geometry[n], wear[n]};
    std::array<ValueSpan, 2> spans{};
    if (line != nullptr && !whole) {
      // The values not written are the file's own.
      const ToolOffsetValue kept = ReadToolOffsetValue(line->Reader, offset.ValueStart, &spans);
      if (!writeGeometry) value.Geometry = kept.Geometry;
      if (!writeWear) value.Wear = kept.Wear;
    }
    if (value.Geometry == 0.0f && (!twoValues || value.Wear == 0.0f)) return;
    if (line != nullptr && !whole) {
      // In place: each value written stands where the file's stood, a wear
      // the line lacks right behind its geometry.
      std::vector<NewValueText> texts;
      bool placed = true;
      if (writeGeometry) {
        placed = spans[0].Present();
        if (placed)
          AppendSingleFixed(texts.emplace_back(NewValueText{spans[0], {}}).Text, value.Geometry);
      }
      if (writeWear && placed) {
        NewValueText& w = texts.emplace_back();
        if (spans[1].Present()) {
          w.At = spans[1];
        } else {
          placed = spans[0].Present();
          w.At = {spans[0].End, spans[0].End};
          w.Text.push_back(',');
        }
        AppendSingleFixed(w.Text, value.Wear);
      }
      if (placed) {
        text.append(SpliceValues(line->Raw, texts)).append(lineEnd);
        return;
      }
    }
    char head[32];
    std::snprintf(head, sizeof head, "%c%02d= ", radius ? 'D' : 'H', offset.Number);
    if (line == nullptr || line->Cursor != 0) text.append("MEMORY ");
    text.append(head);
    AppendSingleFixed(text, value.Geometry);
    if (twoValues) {
      text.push_back(',');
      AppendSingleFixed(text, value.Wear);
    }
    text.append(lineEnd);
  };
  return RewriteOffsetLines(fileName, watch, error, waitMs, rewrite);
}

int32_t SaveWorkOffsetMemory(std::string_view fileName, const OffsetMemory& memory,
                             const ControllerDefinition& controller, WatchedFile& watch,
                             std::string* error, int32_t waitMs, const std::vector<uint8_t>* only) {
  OffsetRewrite rewrite;
  rewrite.Form = OffsetForm::kWork;
  rewrite.Count = kWorkOffsetEntries;
  rewrite.Only = only;
  rewrite.Unwritable = [&](size_t entry) -> std::optional<std::string> {
    const WorkOffsetValues& values = memory.WorkOffsets[entry];
    if (std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
      return std::nullopt;
    return entry == 0 ? std::string("EXOFS")
                      : std::string("work offset ").append(std::to_string(entry));
  };
  rewrite.AppendLine = [&](std::string& text, const OffsetLine& offset, const FileOffsetLine* line,
                           uint8_t fields, bool whole, std::string_view lineEnd) {
    const int32_t entry = offset.Number;
    WorkOffsetValues values = memory.WorkOffsets[static_cast<size_t>(entry)];
    std::array<ValueSpan, 5> spans{};
    std::vector<NewValueText> texts;
    bool inPlace = line != nullptr && !whole;
    if (inPlace) {
      // The values not written are the file's own.
      WorkOffsetValues kept{};
      ReadWorkValues(line->Reader, offset.ValueStart, kept, &spans);
      for (size_t k = 0; k < values.size(); ++k) {
        if ((fields & (1u << k)) == 0) {
          values[k] = kept[k];
        } else if (!spans[k].Present()) {
          inPlace = false;  // no place for it: the line is written whole
        } else {
          AppendTrimmed(texts.emplace_back(NewValueText{spans[k], {}}).Text, values[k]);
        }
      }
    }
    if (AllZero(values)) return;
    if (inPlace) {
      text.append(SpliceValues(line->Raw, texts)).append(lineEnd);
      return;
    }
    // A line keeps its own form and number; a new G54-G59 is a WK line for
    // the other dialects.
    const bool exofs =
        line != nullptr ? MatchesKeyAt(line->Reader, line->Cursor, "EXOFS") : entry == 0;
    const int32_t g5 = line != nullptr ? offset.G5Digit
                       : entry >= 1 && entry <= 6 && controller.productCode == kProductDefault
                           ? entry + 3
                           : 0;
    text.append(exofs     ? std::string("MEMORY EXOFS= ")
                : g5 != 0 ? "MEMORY G5" + std::to_string(g5) + "= "
                          : "MEMORY WK" + std::to_string(entry) + "= ");
    WriteOffsetValues(text, values, lineEnd);
  };
  return RewriteOffsetLines(fileName, watch, error, waitMs, rewrite);
}

}  // namespace vestan
