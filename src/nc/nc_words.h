// The numbers that follow an address letter in an NC block (X12.5, G01,
// P1500): how far each parser reads, how numbers without a decimal point are
// scaled to program units, and the text helpers the block interpreter uses
// around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vestan {

// A number ends at the first of these: every letter, "(" and the line feed.
// Blanks, tabs, signs, digits, "." and "=" do not end it.
inline constexpr std::string_view kWordTerminators =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz(\n";

// 1 for a character of kWordTerminators. Every word of every block is
// scanned with it: a test per character, not a search of the set.
inline bool IsWordTerminator(char c) {
  const auto u = static_cast<unsigned char>(c);
  return static_cast<unsigned char>((u | 0x20u) - 'a') < 26u || c == '(' || c == '\n';
}

// Index of the first terminator at or after from, or npos: as
// line.find_first_of(kWordTerminators, from).
inline size_t FindWordTerminator(std::string_view line, size_t from) {
  for (size_t i = from; i < line.size(); ++i)
    if (IsWordTerminator(line[i])) return i;
  return std::string_view::npos;
}

// Characters of one number that are converted; the rest of a longer word is
// skipped unread.
inline constexpr size_t kMaxNumberCharacters = 79;

// Decimal-point modes: the last scaled word had no decimal point (1) or had
// one (2); NORMAL (3) takes every number as written.
inline constexpr int32_t kDecimalPointAbsent = 1;
inline constexpr int32_t kDecimalPointPresent = 2;
inline constexpr int32_t kDecimalPointNormal = 3;

// Results of the scaled parsers.
inline constexpr int32_t kWordDivided = 1;    // no decimal point: divided
inline constexpr int32_t kWordAsWritten = 2;  // taken as written

// Every parser reads the number that starts at `position` in `line` (the
// caller has stepped over the address letter). A position at or past the end
// reads an empty number, which is 0. Text that is no number converts to 0
// (the standard conversion: leading blanks skipped, stopping at the first
// character that cannot continue the number); no parser reports an error.

// Coordinates and most values: without a decimal point and outside NORMAL
// mode the number is divided by unitScale and decimalPointMode becomes 1;
// with one it is taken as written and the mode becomes 2; in NORMAL mode it
// is taken as written and the mode stays. Advances the position past the
// number. Returns kWordDivided or kWordAsWritten.
int32_t ParseNcWordValue(std::string_view line, size_t& position, int32_t unitScale,
                         int32_t& decimalPointMode, double& value);

// Feeds, spindle values and angles: taken as written; advances the position.
double ParseNcWordRaw(std::string_view line, size_t& position);

// Dwell times: without a decimal point divided by 1000. The position stays
// (the interpreter's scan steps over the number's characters itself).
int32_t ParseNcWordPer1000(std::string_view line, size_t position, double& value);

// The same, but NORMAL mode takes every number as written; the mode is not
// changed.
int32_t ParseNcWordPer1000Mode(std::string_view line, size_t position, int32_t decimalPointMode,
                               double& value);

// Scale factors, rotation angles and rotary positions: without a decimal
// point divided by divisor (a divisor of 0 takes the number as written). The
// position stays.
int32_t ParseNcWordDivided(std::string_view line, size_t position, int32_t divisor, double& value);

// HEIDENHAIN Q-parameter values: the number runs to the first blank or tab
// at or after the position (even past a letter); without one to the first
// ";"; without one to the next terminator; else to the end of the line. Taken
// as written; advances the position by the length read.
double ParseNcWordToBlank(std::string_view line, size_t& position);

// G, M, T, D, H, L, K, N, W, O and P numbers: the integer at the position
// (6.2 gives 6; a value beyond 32 bits saturates). The position moves to the
// next terminator; when the word has no number at all (the terminator is at
// the position itself) or no terminator follows, to the end of the line,
// which ends the block.
int32_t ParseNcWordInt(std::string_view line, size_t& position);

// What follows an address letter in a block.
enum class NcWordForm {
  kNumber,          // a number (blanks and a sign may come first)
  kLetters,         // more letters right after it: "QQQ", "XYZ"
  kNothing,         // nothing but blanks up to the block's end or a comment
  kWordFollows,     // blanks, then the next letter
  kNotANumber,      // something that starts no number ("#1", "=", a lone sign)
  kOutOfRange,      // more characters than a number holds, or beyond a double
  kExponent,        // a number written with an exponent ("1.5e-05")
};

struct NcWordCheck {
  NcWordForm Form = NcWordForm::kNumber;
  size_t End = 0;  // where the word's text ends (the letters, or the number)
  // A plain number (a sign, digits with one point at most, blanks, then the
  // next word) read in the same scan: its value as the parsers convert it,
  // and whether it has a decimal point.
  bool HasValue = false;
  bool Point = false;
  double Value = 0.0;
};

// Looks at the word whose address letter stands at letter in line, whose
// block ends at end (before the line feed or a ";" comment). A number ends
// at the next terminator; a lower-case "e" right after its digits, with
// digits after it, makes it one number in exponent form.
NcWordCheck CheckNcWord(std::string_view line, size_t letter, size_t end);

// ParseNcWordValue for the word just checked at the position's letter, from
// the value the check read (word.HasValue): the same value, result, mode
// and position, without reading the number again.
int32_t TakeNcWordValue(const NcWordCheck& word, size_t& position, int32_t unitScale,
                        int32_t& decimalPointMode, double& value);

// The position moved back over the blanks and tabs just before it.
size_t TrimTrailingBlanks(std::string_view line, size_t position);

// The digit d when the two characters before the position (after the
// trimming above) are "." and d, as in G54.1 or G43.4; -1 otherwise.
int32_t DecimalSuffixDigit(std::string_view line, size_t position);

// value * unitScale in input increments, rounded half away from zero; a
// product beyond 32 bits saturates, a product that is not a number gives 0.
int32_t ToUnitInt(double value, int32_t unitScale);

}  // namespace vestan
