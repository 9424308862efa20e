// Numbers written as text the same way whatever locale the process runs in
// (a GUI toolkit may switch LC_NUMERIC to a decimal comma).
#pragma once

#include <string>

namespace vestan {

// Appends value as printf's "%.<digits>f" of the C locale.
void AppendFixed(std::string& text, double value, int digits = 6);

// Appends a single-precision value in fixed notation with at least
// minDecimals decimals (padded with zeros, as "%f" pads them), its digits
// the fewest that read back to value itself as the definition readers read
// a float (the text to the nearest double, that to the nearest float): 95.6
// typed is written "95.600000", not "%f"'s "95.599998"; a value that needs
// more decimals gets them (1e-7 is "0.0000001"). Not a number or infinite:
// "nan" or "inf" with its sign.
void AppendSingleFixed(std::string& text, float value, int minDecimals = 6);

}  // namespace vestan
