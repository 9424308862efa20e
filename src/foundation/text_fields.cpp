/*
 * Reads decimal text as doubles and 32-bit integers without the locale, and takes the fields of a
 * line through an index cursor. Each Parse function searches from the cursor, first for a comma or
 * semicolon where its name says so and then for a number start. It moves the cursor onto what it
 * found and converts the rest of the line with ConvertDouble or ConvertInteger. ConvertDouble
 * computes short plain decimals through ExactDecimal and passes any other number to from_chars.
 * ASCII key matching and the line splitting the readers use sit beside them.
 */
#include "foundation/text_fields.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "foundation/single_precision.h"

namespace vestan {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The powers of ten up to 1e22 are exact doubles.
constexpr double kExactPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
static_assert(std::size(kExactPowers) == kExactDecimalDigits + 1);

// The newline counts as a start so that a search stops at the end of a line from SplitLines;
// ConvertDouble skips it as a blank, finds no digit and gives 0. A '+' starts no number here,
// though both converters accept one.
bool IsNumberStart(char c) { return IsDigit(c) || c == '-' || c == '.' || c == '\n'; }

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int32_t Find(std::string_view line, char c, int32_t from) {
  if (from < 0) from = 0;
  if (static_cast<size_t>(from) >= line.size()) return -1;
  const size_t pos = line.find(c, static_cast<size_t>(from));
  return pos == std::string_view::npos ? -1 : static_cast<int32_t>(pos);
}

int32_t FindBlank(std::string_view line, int32_t from) {
  if (from < 0) from = 0;
  if (static_cast<size_t>(from) >= line.size()) return -1;
  const size_t pos = line.find_first_of(" \t", static_cast<size_t>(from));
  return pos == std::string_view::npos ? -1 : static_cast<int32_t>(pos);
}

std::string_view From(std::string_view line, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < line.size() ? line.substr(index)
                                                                : std::string_view{};
}

}  // namespace

double ConvertDouble(std::string_view s) {
  size_t consumed = 0;
  return ConvertDouble(s, consumed);
}

double ConvertDouble(std::string_view s, size_t& consumed) {
  consumed = 0;
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  const size_t start = i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // Decimal order of the first significant digit, to tell overflow from
  // underflow when the value is out of range.
  int64_t order = 0;
  bool significant = false;
  size_t digits = 0;
  // order counts integer digits from the first non-zero one, and each zero after the point that
  // comes before it lowers order: '120.5' gives 3, '0.004' gives -2. digits counts every digit and
  // decides the fast path.
  while (i < s.size() && IsDigit(s[i])) {
    if (s[i] != '0') significant = true;
    if (significant) ++order;
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      if (!significant) {
        if (s[i] != '0')
          significant = true;
        else
          --order;
      }
      ++i;
      ++digits;
    }
  }
  // '-', '.' or 'e5' hold no digit: the result is 0 with consumed 0.
  if (digits == 0) return 0.0;
  consumed = i;
  const size_t mantissaEnd = i;
  int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) expNegative = s[j++] == '-';
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) {
        if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
        ++j;
      }
      if (expNegative) exponent = -exponent;
      i = j;
    }
  }
  consumed = i;
  // Most NC numbers have few digits and no exponent: their value is a
  // quotient of two exact doubles, rounded once as from_chars rounds it.
  if (i == mantissaEnd && digits <= kExactDecimalDigits) {
    uint64_t mantissa = 0;
    size_t fraction = 0;
    bool point = false;
    for (size_t k = start; k < mantissaEnd; ++k) {
      const char c = s[k];
      if (c == '.') {
        point = true;
      } else if (IsDigit(c)) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        if (point) ++fraction;
      }
    }
    return ExactDecimal(mantissa, fraction, negative);
  }
  // from_chars takes '-' but not '+', so a '+' is stepped over. The text ends at i, so an exponent
  // letter left unread is never passed.
  const char* first = s.data() + start + ((s[start] == '+') ? 1 : 0);
  double value = 0.0;
  const auto result = std::from_chars(first, s.data() + i, value);
  // from_chars leaves value unchanged here, so the sign of order + exponent decides: '1e400' gives
  // 1 + 400, infinity, and '1e-400' gives -399, zero, each with the text's sign.
  if (result.ec == std::errc::result_out_of_range) {
    const bool overflow = significant && order + exponent > 0;
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
  }
  if (result.ec != std::errc()) return 0.0;
  return value;
}

double ExactDecimal(uint64_t digits, size_t fraction, bool negative) {
  // One rounding, as from_chars rounds the same text.
  const double value = static_cast<double>(digits) / kExactPowers[fraction];
  return negative ? -value : value;
}

int32_t ConvertInteger(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t value = 0;
  // Holding the sum at 2^31 keeps long digit runs from overflowing and still lets '-2147483648'
  // negate to the int32 minimum; '99999999999' gives the maximum and its negative the minimum.
  // Reading stops at a non-digit, so '12.9' gives 12.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (i < s.size() && IsDigit(s[i])) {
    value = value * 10 + (s[i] - '0');
    if (value > kLimit) value = kLimit;
    ++i;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

int32_t TruncateToInt32(double value) {
  // The range checks come before the cast, since converting an out-of-range double to int32_t is
  // undefined; infinities saturate. The cast truncates: -3.9 gives -3.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t FindNumberStart(std::string_view line, int32_t from) {
  if (from < 0) from = 0;
  for (size_t i = static_cast<size_t>(from); i < line.size(); ++i)
    if (IsNumberStart(line[i])) return static_cast<int32_t>(i);
  return -1;
}

double ParseNumber(int32_t& cursor, std::string_view line) {
  const int32_t start = FindNumberStart(line, cursor);
  if (start < 0) return 0.0;
  cursor = start;
  return ConvertDouble(From(line, start));
}

double ParseNumberAfterComma(int32_t& cursor, std::string_view line) {
  const int32_t comma = Find(line, ',', cursor);
  if (comma < 0) return 0.0;
  cursor = comma;
  return ParseNumber(cursor, line);
}

float ParseFloat(int32_t& cursor, std::string_view line) {
  return RoundToSingle(ParseNumber(cursor, line));
}

float ParseFloatAfterComma(int32_t& cursor, std::string_view line) {
  return RoundToSingle(ParseNumberAfterComma(cursor, line));
}

int32_t ParseInteger(int32_t& cursor, std::string_view line) {
  const int32_t start = FindNumberStart(line, cursor);
  if (start < 0) return 0;
  cursor = start;
  return ConvertInteger(From(line, start));
}

int32_t ParseIntegerAfterComma(int32_t& cursor, std::string_view line) {
  const int32_t comma = Find(line, ',', cursor);
  if (comma < 0) return 0;
  cursor = comma;
  return ParseInteger(cursor, line);
}

// The comma search starts at the cursor, so a comma before the number, even one before the
// semicolon, rejects it: from the start of '1,2;3' the result is -1. The cursor moves only on
// success, which ValueList::FloatAfterSemicolon tests.
float ParseFloatAfterSemicolon(int32_t& cursor, std::string_view line) {
  const int32_t semicolon = Find(line, ';', cursor);
  if (semicolon < 0) return -1.0f;
  const int32_t number = FindNumberStart(line, semicolon);
  if (number < 0) return -1.0f;
  const int32_t comma = Find(line, ',', cursor);
  if (comma >= 0 && comma < number) return -1.0f;
  cursor = number;
  return RoundToSingle(ConvertDouble(From(line, number)));
}

void SkipBlanksAndEquals(int32_t& cursor, std::string_view line) {
  if (cursor < 0) return;
  while (static_cast<size_t>(cursor) < line.size() && (line[cursor] == ' ' || line[cursor] == '='))
    ++cursor;
}

void ParseQuotedField(int32_t& cursor, std::string_view line, std::optional<std::string>& slot) {
  slot.reset();
  const auto toBlankOrEnd = [&line](int32_t from) {
    const int32_t blank = FindBlank(line, from);
    return blank >= 0 ? blank : static_cast<int32_t>(line.size());
  };
  const int32_t open = Find(line, '"', cursor);
  if (open < 0) {
    cursor = toBlankOrEnd(cursor);
    return;
  }
  cursor = open + 1;
  const int32_t close = Find(line, '"', cursor);
  if (close < 0) {
    cursor = toBlankOrEnd(cursor);
    return;
  }
  slot = std::string(line.substr(cursor, close - cursor));
  cursor = close;
}

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && MatchesKey(a, b);
}

bool MatchesKeyAt(std::string_view line, size_t pos, std::string_view key) {
  // Comparing the remaining length avoids wrapping pos + key.size(); an empty key matches at any
  // pos up to the line's size.
  if (pos > line.size() || line.size() - pos < key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (ToUpperAscii(line[pos + i]) != ToUpperAscii(key[i])) return false;
  return true;
}

bool MatchesKey(std::string_view line, std::string_view key) { return MatchesKeyAt(line, 0, key); }

// Content ending in '\n' gives no trailing empty line, and empty content gives no lines at all;
// 'a\r\nb' gives 'a\n' and 'b\n'. A NUL drops the rest of its own line only.
std::vector<std::string> SplitLines(std::string_view content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t nul = line.find('\0');
    if (nul != std::string_view::npos) line = line.substr(0, nul);
    std::string text(line);
    text.push_back('\n');
    lines.push_back(std::move(text));
    start = end + 1;
  }
  return lines;
}

}  // namespace vestan
