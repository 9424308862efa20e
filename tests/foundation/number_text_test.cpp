#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "foundation/single_precision.h"
#include "foundation/text_fields.h"

namespace vestan {
namespace {

std::string Single(float value, int minDecimals = 6) {
  std::string text;
  AppendSingleFixed(text, value, minDecimals);
  return text;
}

TEST(NumberText, SingleValuesTakeTheFewestDigitsThatReadBack) {
  struct Case {
    float Value;
    const char* Text;
  };
  const Case cases[] = {
      {95.6f, "95.600000"},  // "%f" gives 95.599998
      {100.0f, "100.000000"},
      {0.01f, "0.010000"},
      {-0.02f, "-0.020000"},
      {110.25f, "110.250000"},
      {0.0f, "0.000000"},
      {-0.0f, "-0.000000"},
      {1234.567f, "1234.567000"},  // "%f" gives 1234.567017
      {1e-7f, "0.0000001"},        // more decimals where the value needs them
      {0.1234567f, "0.1234567"},
      {16777216.0f, "16777216.000000"},
      {1e20f, "100000002004087734272.000000"},  // the integer part whole
      {std::numeric_limits<float>::infinity(), "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Single(c.Value), c.Text) << c.Text;
  // The one float (with its negative) whose shortest text reads back as its
  // neighbour through a double: its digits are the double's.
  EXPECT_EQ(Single(std::bit_cast<float>(0x15AE43FDu)),
            "0.00000000000000000000000007038530691851209");
  EXPECT_EQ(Single(std::bit_cast<float>(0x95AE43FDu)),
            "-0.00000000000000000000000007038530691851209");
  EXPECT_EQ(Single(95.6f, 0), "95.6");
  EXPECT_EQ(Single(95.0f, 0), "95");
  EXPECT_EQ(Single(95.6f, 2), "95.60");
}

// Read back as the definition readers read a float (the text to a double,
// that to a float), every value is itself; never longer than "%f" where
// "%f" reads back too.
TEST(NumberText, EverySingleValueReadsBackAsItself) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<uint32_t> bits(0, 0x7F7FFFFFu);
  for (int i = 0; i < 200000; ++i) {
    const float value = std::bit_cast<float>(bits(random) | (i % 2 == 0 ? 0u : 0x80000000u));
    const std::string text = Single(value);
    ASSERT_EQ(RoundToSingle(ConvertDouble(text)), value) << text;
    const size_t point = text.find('.');
    ASSERT_NE(point, std::string::npos) << text;
    ASSERT_GE(text.size() - point - 1, 6u) << text;
    std::string fixed;
    AppendFixed(fixed, value);
    if (RoundToSingle(ConvertDouble(fixed)) == value) ASSERT_LE(text.size(), fixed.size()) << text;
  }
}

}  // namespace
}  // namespace vestan
