// The values the offset writer program puts into a controller file, which
// the test of several writers expects to find there.
#pragma once

namespace vestan::testing {

// D1 to D20 and G54 to G59 are written.
inline constexpr int kWrittenOffsets = 20;

// The value writer w gives to offset n: whole numbers, exact as floats.
inline float OffsetWriterValue(int writer, int n) { return static_cast<float>(writer * 100 + n); }

}  // namespace vestan::testing
