/*
 * Checks the line-field parsers, which read from a line through an int32 cursor passed by
 * reference and move it as they go. A number reader leaves the cursor on the first character of
 * the number it read, so calling it again reads the same number. The After-comma and
 * After-semicolon forms first move past their separator, and return 0 or -1 when there is none.
 * Lines are expected to end in a newline: a field without digits runs the cursor onto it.
 * ConvertDouble, TruncateToInt32, key matching and SplitLines are checked on their own.
 */
#include "foundation/text_fields.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace vestan {
namespace {

// The cursor ends on the number's first character, its sign included. A line with no number runs
// the cursor onto the newline ("NONE\n" to 4), but with no newline it stays at 0. An exponent with
// no digits is left out ("1e," reads 1), 1e999 gives infinity, and "0x10" and "-inf" read as 0.
TEST(TextFields, NumberStartsAtFirstNumberCharacter) {
  struct Case {
    const char* line;
    double value;
    int32_t cursor;
  };
  const Case cases[] = {
      {"D=10\n", 10, 2},      {"X-5\n", -5, 1},
      {"+7\n", 7, 1},         {"A.5\n", 0.5, 1},
      {"L 1.5e2,\n", 150, 2}, {"R 1e,\n", 1, 2},
      {"N -.25\n", -0.25, 2}, {"N -x\n", 0, 2},
      {"N 5.\n", 5, 2},       {"NONE\n", 0, 4},
      {"NONE", 0, 0},         {"N 1e999\n", std::numeric_limits<double>::infinity(), 2},
      {"N 1e-999\n", 0, 2},   {"N 0x10\n", 0, 2},
      {"N -inf\n", 0, 2},
  };
  for (const Case& c : cases) {
    int32_t cursor = 0;
    EXPECT_EQ(ParseNumber(cursor, c.line), c.value) << c.line;
    EXPECT_EQ(cursor, c.cursor) << c.line;
  }
}

// ParseNumber leaves the cursor on the 1, so a second call reads it again. The After-comma form
// passes the empty field and stops on the 3 as the second value; with no comma left it returns 0
// and leaves the cursor where it was.
TEST(TextFields, EmptyFieldShiftsLaterValues) {
  const std::string_view line = "1,,3\n";
  int32_t cursor = 0;
  EXPECT_EQ(ParseNumber(cursor, line), 1);
  EXPECT_EQ(ParseNumber(cursor, line), 1);  // no comma between: the same number
  EXPECT_EQ(ParseNumberAfterComma(cursor, line), 3);
  EXPECT_EQ(cursor, 3);
  EXPECT_EQ(ParseNumberAfterComma(cursor, line), 0);
  EXPECT_EQ(cursor, 3);
}

// From "abc" no digits come before the newline at index 11, so the cursor lands there and later
// fields read 0 from it without moving.
TEST(TextFields, MissingDigitsStopAtNewline) {
  const std::string_view line = "KEY abc,def\n";
  int32_t cursor = 4;
  EXPECT_EQ(ParseNumber(cursor, line), 0);
  EXPECT_EQ(cursor, 11);  // on the newline
  EXPECT_EQ(ParseNumberAfterComma(cursor, line), 0);
  EXPECT_EQ(ParseIntegerAfterComma(cursor, line), 0);
  EXPECT_EQ(cursor, 11);
}

// Integers truncate toward zero and saturate at the int32 limits.
TEST(TextFields, Integers) {
  struct Case {
    const char* line;
    int32_t value;
  };
  const Case cases[] = {{".5\n", 0},
                        {"12.9\n", 12},
                        {"-3\n", -3},
                        {"99999999999\n", std::numeric_limits<int32_t>::max()},
                        {"-99999999999\n", std::numeric_limits<int32_t>::min()},
                        {"T\n", 0}};
  for (const Case& c : cases) {
    int32_t cursor = 0;
    EXPECT_EQ(ParseInteger(cursor, c.line), c.value) << c.line;
  }
  // A blank after a comma is skipped: the 9 at index 7 is read. Past the last field the float form
  // gives 0.
  int32_t cursor = 0;
  const std::string_view line = "A 4,7, 9\n";
  EXPECT_EQ(ParseInteger(cursor, line), 4);
  EXPECT_EQ(ParseIntegerAfterComma(cursor, line), 7);
  EXPECT_EQ(ParseIntegerAfterComma(cursor, line), 9);
  EXPECT_EQ(cursor, 7);
  EXPECT_EQ(ParseFloatAfterComma(cursor, line), 0.0f);
}

// consumed counts from the start of the text, a leading blank included (5 for " -2e3"). It takes a
// trailing point (2 for "5.") but not an exponent mark without digits (1 for "1e"), and it is 0
// when nothing converts.
TEST(TextFields, TheLengthOfTheNumberConverted) {
  struct Case {
    std::string_view text;
    double value;
    size_t consumed;
  };
  const Case cases[] = {{"12.5,3", 12.5, 4}, {" -2e3)", -2000, 5}, {"5.x", 5, 2}, {"1e", 1, 1},
                        {"-.5C", -0.5, 3},   {"-", 0, 0},          {"P", 0, 0},   {"", 0, 0}};
  for (const Case& c : cases) {
    // 99 catches a call that leaves consumed unset.
    size_t consumed = 99;
    EXPECT_EQ(ConvertDouble(c.text, consumed), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

// Short plain numbers take a quicker way than from_chars: the value must be
// the same to the last bit (the sign of zero too), whatever the digits.
TEST(TextFields, ShortNumbersConvertToTheSameBitsAsFromChars) {
  std::mt19937_64 random(20261212);
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "-0.000",
                                    "+0.",
                                    ".0",
                                    "-.5",
                                    "5.",
                                    "0.1",
                                    "0.3",
                                    "2.675",
                                    "999999999999999",
                                    "-999999999999999.",
                                    "0.000000000000001",
                                    "9007199254740993",
                                    "123456789012.345",
                                    "1.7976931348623157"};
  for (int i = 0; i < 20000; ++i) {
    // 1 to 18 digits. point runs from -1 to digits: -1 places no point and digits a trailing one,
    // so with 3 digits, 0 gives ".ddd" and 3 gives "ddd.".
    const int digits = static_cast<int>(random() % 18) + 1;
    std::string text = random() % 3 == 0 ? "-" : "";
    const int point = static_cast<int>(random() % static_cast<uint64_t>(digits + 2)) - 1;
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (point == digits) text += '.';
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    // 0.0 stays the expected value when from_chars reads nothing, as for "+0." with its leading
    // plus; ConvertDouble must still take all three characters and give +0.
    double expected = 0.0;
    const char* first = text.data();
    std::from_chars(first, text.data() + text.size(), expected);
    size_t consumed = 0;
    // bit_cast compares every bit, so -0 against +0 fails.
    EXPECT_EQ(std::bit_cast<uint64_t>(ConvertDouble(text, consumed)),
              std::bit_cast<uint64_t>(expected))
        << text;
    EXPECT_EQ(consumed, text.size()) << text;
  }
}

TEST(TextFields, TruncationSaturates) {
  EXPECT_EQ(TruncateToInt32(12.9), 12);
  EXPECT_EQ(TruncateToInt32(-12.9), -12);
  EXPECT_EQ(TruncateToInt32(1e30), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(TruncateToInt32(-1e30), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::infinity()),
            std::numeric_limits<int32_t>::max());
  // NaN maps to 0, while infinities saturate like finite values.
  EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(TextFields, ValueBehindSemicolon) {
  // The value after the semicolon is returned with the cursor on it. A comma before the semicolon,
  // or no semicolon at all, gives -1 and leaves the cursor unmoved. A semicolon followed by no
  // number runs the cursor to the newline and gives 0.
  int32_t cursor = 0;
  EXPECT_EQ(ParseFloatAfterSemicolon(cursor, "5;2,7\n"), 2.0f);
  EXPECT_EQ(cursor, 2);
  cursor = 0;
  EXPECT_EQ(ParseFloatAfterSemicolon(cursor, "5,7;2\n"), -1.0f);
  EXPECT_EQ(cursor, 0);
  cursor = 0;
  EXPECT_EQ(ParseFloatAfterSemicolon(cursor, "5 7\n"), -1.0f);
  EXPECT_EQ(cursor, 0);
  cursor = 0;
  EXPECT_EQ(ParseFloatAfterSemicolon(cursor, "5;x\n"), 0.0f);  // reaches the newline
  EXPECT_EQ(cursor, 3);
}

TEST(TextFields, BlanksAndEquals) {
  // Index 3 is the blank after KEY; blanks and '=' are skipped but a tab is not, so the cursor
  // stops at 7.
  int32_t cursor = 3;
  SkipBlanksAndEquals(cursor, "KEY = =\tV\n");
  EXPECT_EQ(cursor, 7);  // stops at the tab
}

TEST(TextFields, QuotedFields) {
  std::optional<std::string> slot = "old";
  int32_t cursor = 0;
  const std::string_view quoted = "NAME \"END MILL 10\" rest\n";
  // The cursor ends on the closing quote at 17. Without an opening quote the slot is emptied and
  // the cursor stops at the first blank. An unclosed quote empties it too and stops at the first
  // blank inside, or at the end when no blank follows.
  ParseQuotedField(cursor, quoted, slot);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(*slot, "END MILL 10");
  EXPECT_EQ(quoted[cursor], '"');
  EXPECT_EQ(cursor, 17);

  cursor = 0;
  ParseQuotedField(cursor, "two words\n", slot);
  EXPECT_FALSE(slot.has_value());
  EXPECT_EQ(cursor, 3);

  cursor = 0;
  ParseQuotedField(cursor, "NAME \"\"\n", slot);
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(*slot, "");

  cursor = 0;
  ParseQuotedField(cursor, "N \"open ended\n", slot);
  EXPECT_FALSE(slot.has_value());
  EXPECT_EQ(cursor, 7);

  cursor = 0;
  ParseQuotedField(cursor, "single", slot);
  EXPECT_FALSE(slot.has_value());
  EXPECT_EQ(cursor, 6);
}

// Keys match from the line's first character, without case, over the key's length only. A leading
// blank or a shorter line fails, and so does a position past the line's end.
TEST(TextFields, KeysMatchOverTheirLengthWithoutCase) {
  EXPECT_TRUE(MatchesKey("unit(scale) 1000\n", "UNIT(SCALE)"));
  EXPECT_TRUE(MatchesKey("MAGAZINE 5\n", "MAGAZINE"));
  EXPECT_FALSE(MatchesKey("MAG\n", "MAGAZINE"));
  EXPECT_FALSE(MatchesKey(" MAGAZINE\n", "MAGAZINE"));
  EXPECT_TRUE(MatchesKeyAt("T1 BALL D10\n", 3, "ball"));
  EXPECT_FALSE(MatchesKeyAt("T1\n", 9, "BALL"));
}

// CRLF lines and a missing final newline both come out as LF-ended lines. A NUL drops the rest of
// its line ("A\0B\n" gives "A\n"), empty lines count, and empty text gives no lines.
TEST(TextFields, LinesEndInNewlineWhateverTheFileUsed) {
  const auto lf = SplitLines("A 1\nB 2\n");
  const auto crlf = SplitLines("A 1\r\nB 2\r\n");
  const auto open = SplitLines("A 1\r\nB 2");
  EXPECT_EQ(lf, (std::vector<std::string>{"A 1\n", "B 2\n"}));
  EXPECT_EQ(crlf, lf);
  EXPECT_EQ(open, lf);
  EXPECT_EQ(SplitLines(std::string_view("A\0B\nC\n", 6)), (std::vector<std::string>{"A\n", "C\n"}));
  EXPECT_EQ(SplitLines("\n\n").size(), 2u);
  EXPECT_TRUE(SplitLines("").empty());
}

}  // namespace
}  // namespace vestan
