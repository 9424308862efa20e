/*
 * Reads the numbers that follow NC address letters. Each parser finds where the word ends with
 * NextTerminator, converts at most kMaxNumberCharacters of its text, and then scales it. A number
 * without a decimal point is divided by the unit scale, by 1000 or by a given divisor; a number
 * with a point is kept as written. The parsers that take position by reference move it past the
 * word. CheckNcWord sorts out what follows a letter, and its result can be handed to
 * TakeNcWordValue so the number is not parsed twice. ScaleByMode also records in decimalPointMode
 * whether the last number had a point.
 */
#include "nc/nc_words.h"

#include <algorithm>
#include <cmath>

#include "foundation/text_fields.h"
#include "foundation/vector_math.h"

namespace vestan {

namespace {

// Index of the first terminator at or after from, or the line's size.
size_t NextTerminator(std::string_view line, size_t from) {
  // A start at or past the end gives the line's size, so the substr and range tests that follow
  // stay inside the line.
  if (from >= line.size()) return line.size();
  const size_t found = FindWordTerminator(line, from);
  return found == std::string_view::npos ? line.size() : found;
}

// The number that starts at position and ends at end, as far as it is
// converted.
std::string_view NumberText(std::string_view line, size_t position, size_t end) {
  if (position >= end) return {};
  const size_t length = end - position;
  // Characters beyond kMaxNumberCharacters are cut off, so an overlong number is converted from
  // its first characters only.
  return line.substr(position, length < kMaxNumberCharacters ? length : kMaxNumberCharacters);
}

std::string_view WordText(std::string_view line, size_t position) {
  return NumberText(line, position, NextTerminator(line, position));
}

bool HasDecimalPoint(std::string_view text) { return text.find('.') != std::string_view::npos; }

// A number without a decimal point divided by divisor, one with it as
// written.
int32_t ScaleValue(double number, bool point, int32_t divisor, double& value) {
  value = number;
  if (point) return kWordAsWritten;
  // A zero divisor leaves the number undivided, yet the result is still kWordDivided.
  if (divisor != 0) value /= divisor;
  return kWordDivided;
}

int32_t ScaleNumber(std::string_view text, int32_t divisor, double& value) {
  return ScaleValue(ConvertDouble(text), HasDecimalPoint(text), divisor, value);
}

// The number scaled by the decimal-point mode, which follows it.
int32_t ScaleByMode(double number, bool point, int32_t unitScale, int32_t& decimalPointMode,
                    double& value) {
  // In normal mode every number is taken as written and the mode is left alone. In the other modes
  // the number is scaled and the mode records the last word: with unitScale 1000, "100" gives 0.1
  // and kDecimalPointAbsent, while "1.5" gives 1.5 and kDecimalPointPresent.
  if (decimalPointMode == kDecimalPointNormal) {
    value = number;
    return kWordAsWritten;
  }
  const int32_t result = ScaleValue(number, point, unitScale, value);
  decimalPointMode = result == kWordDivided ? kDecimalPointAbsent : kDecimalPointPresent;
  return result;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number from q (a sign, a digit or a point there) read in one scan when
// it is plain: a sign, up to kExactDecimalDigits digits with at most one
// point, blanks or tabs, then a terminator other than "e" (or the line's
// end), within the block and kMaxNumberCharacters. What the parsers would
// read of it is then exactly this number.
bool ReadPlainNumber(std::string_view line, size_t q, size_t end, NcWordCheck& word) {
  const size_t n = line.size();
  size_t i = q;
  // The caller has placed q on a sign, a digit or a point, so line[q] exists.
  const bool negative = line[i] == '-';
  if (line[i] == '-' || line[i] == '+') ++i;
  uint64_t digits = 0;
  const size_t whole = i;
  for (; i < n && IsDigit(line[i]); ++i)
    digits = digits * 10 + static_cast<uint64_t>(line[i] - '0');
  // Whole and fraction digits build one integer: "12.50" gives digits 1250 and fraction 2, passed
  // as ExactDecimal(1250, 2, false).
  size_t count = i - whole, fraction = 0;
  const bool point = i < n && line[i] == '.';
  if (point) {
    const size_t first = ++i;
    for (; i < n && IsDigit(line[i]); ++i)
      digits = digits * 10 + static_cast<uint64_t>(line[i] - '0');
    fraction = i - first;
    count += fraction;
  }
  // With no digits (a bare "-.") or more digits than can be held exactly, the number goes to the
  // general scan.
  if (count == 0 || count > kExactDecimalDigits) return false;
  while (i < n && IsBlankOrTab(line[i])) ++i;
  // An 'e' could start an exponent and any other non-terminator would continue the word, so both
  // are left to the general scan.
  if (i < n && (!IsWordTerminator(line[i]) || line[i] == 'e')) return false;
  if (i > end || i - q > kMaxNumberCharacters) return false;
  // End lies past any trailing blanks, so taking this word skips them as well.
  word = {NcWordForm::kNumber, i, true, point, ExactDecimal(digits, fraction, negative)};
  return true;
}

}  // namespace

int32_t ParseNcWordValue(std::string_view line, size_t& position, int32_t unitScale,
                         int32_t& decimalPointMode, double& value) {
  const size_t end = NextTerminator(line, position);
  const std::string_view text = NumberText(line, position, end);
  // Position only moves forward. An empty word leaves it where it is.
  if (position < end) position = end;
  return ScaleByMode(ConvertDouble(text), HasDecimalPoint(text), unitScale, decimalPointMode,
                     value);
}

int32_t TakeNcWordValue(const NcWordCheck& word, size_t& position, int32_t unitScale,
                        int32_t& decimalPointMode, double& value) {
  position = word.End;
  return ScaleByMode(word.Value, word.Point, unitScale, decimalPointMode, value);
}

double ParseNcWordRaw(std::string_view line, size_t& position) {
  const size_t end = NextTerminator(line, position);
  const double value = ConvertDouble(NumberText(line, position, end));
  if (position < end) position = end;
  return value;
}

int32_t ParseNcWordPer1000(std::string_view line, size_t position, double& value) {
  constexpr int32_t kPerThousand = 1000;
  return ScaleNumber(WordText(line, position), kPerThousand, value);
}

int32_t ParseNcWordPer1000Mode(std::string_view line, size_t position, int32_t decimalPointMode,
                               double& value) {
  // Outside normal mode the per-thousand rule applies; the mode itself is passed by value and
  // stays unchanged.
  if (decimalPointMode != kDecimalPointNormal) return ParseNcWordPer1000(line, position, value);
  value = ConvertDouble(WordText(line, position));
  return kWordAsWritten;
}

int32_t ParseNcWordDivided(std::string_view line, size_t position, int32_t divisor, double& value) {
  return ScaleNumber(WordText(line, position), divisor, value);
}

double ParseNcWordToBlank(std::string_view line, size_t& position) {
  if (position >= line.size()) return 0.0;
  const std::string_view rest = line.substr(position);
  // The number ends at the first blank or tab, failing that at the first ';', and failing that at
  // the next terminator. For example, "12.5 X1" reads 12.5 and leaves position on the blank.
  size_t length = rest.find_first_of(" \t");
  if (length == std::string_view::npos) length = rest.find(';');
  if (length == std::string_view::npos) length = NextTerminator(line, position) - position;
  const double value = ConvertDouble(NumberText(line, position, position + length));
  position += length;
  return value;
}

int32_t ParseNcWordInt(std::string_view line, size_t& position) {
  if (position >= line.size()) {
    position = line.size();
    return 0;
  }
  const int32_t value = ConvertInteger(line.substr(position));
  const size_t end = NextTerminator(line, position);
  // When a terminator sits right at position, the rest of the line is skipped, so the caller
  // cannot stay stuck there.
  position = end == position ? line.size() : end;
  return value;
}

NcWordCheck CheckNcWord(std::string_view line, size_t letter, size_t end) {
  if (end > line.size()) end = line.size();
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t q = letter + 1;
  // Letters right after the address make a word of letters (a keyword), and its end is past them.
  if (q < end && isLetter(line[q])) {
    while (q < end && isLetter(line[q])) ++q;
    return {NcWordForm::kLetters, q};
  }
  while (q < end && IsBlankOrTab(line[q])) ++q;
  // The end of the block, a comment or a newline means no value. Position stays just past the
  // letter.
  if (q >= end || line[q] == '(' || line[q] == '\n') return {NcWordForm::kNothing, letter + 1};
  if (isLetter(line[q])) return {NcWordForm::kWordFollows, letter + 1};
  size_t digit = q;
  if (line[digit] == '+' || line[digit] == '-') ++digit;
  if (digit >= end || !(isDigit(line[digit]) || line[digit] == '.'))
    return {NcWordForm::kNotANumber, letter + 1};
  // The one-scan path is tried only when the number touches its letter, with no blanks between
  // them.
  if (NcWordCheck plain; q == letter + 1 && ReadPlainNumber(line, q, end, plain)) return plain;
  size_t stop = std::min(NextTerminator(line, q), end);
  // A number too long to convert is reported as out of range, with its end at the terminator.
  if (stop - q > kMaxNumberCharacters) return {NcWordForm::kOutOfRange, stop};
  bool exponent = false;
  // An 'e' after a digit or point extends the number only when digits follow it. "1.5e3" ends past
  // the 3, while "1.5eX" ends at the 'e'.
  if (stop < end && line[stop] == 'e' && (isDigit(line[stop - 1]) || line[stop - 1] == '.')) {
    size_t e = stop + 1;
    if (e < end && (line[e] == '+' || line[e] == '-')) ++e;
    if (e < end && isDigit(line[e])) {
      while (e < end && isDigit(line[e])) ++e;
      stop = e;
      exponent = true;
    }
  }
  // Without an exponent at most kMaxNumberCharacters digits: always finite.
  if (exponent && !std::isfinite(ConvertDouble(line.substr(q, stop - q))))
    return {NcWordForm::kOutOfRange, stop};
  return {exponent ? NcWordForm::kExponent : NcWordForm::kNumber, stop};
}

size_t TrimTrailingBlanks(std::string_view line, size_t position) {
  if (position > line.size()) position = line.size();
  while (position > 0 && IsBlankOrTab(line[position - 1])) --position;
  return position;
}

int32_t DecimalSuffixDigit(std::string_view line, size_t position) {
  const size_t end = TrimTrailingBlanks(line, position);
  // The text, after trailing blanks are trimmed, must end in a point and one digit. "12.5  " gives
  // 5; "12.50" and "12" give -1.
  if (end < 2 || line[end - 2] != '.') return -1;
  const char digit = line[end - 1];
  return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

int32_t ToUnitInt(double value, int32_t unitScale) { return ToGridUnits(value, unitScale); }

}  // namespace vestan
