#include "foundation/number_text.h"

#include <charconv>
#include <cmath>

#include "foundation/single_precision.h"
#include "foundation/text_fields.h"

namespace vestan {

namespace {

// Room for the longest fixed form of a double (about 310 digits) and more.
constexpr size_t kFixedRoom = 400;

void PadDecimals(std::string& number, int minDecimals) {
  size_t point = number.find('.');
  if (point == std::string::npos) {
    if (minDecimals <= 0) return;
    point = number.size();
    number.push_back('.');
  }
  const size_t decimals = number.size() - point - 1;
  if (decimals < static_cast<size_t>(minDecimals))
    number.append(static_cast<size_t>(minDecimals) - decimals, '0');
}

}  // namespace

void AppendFixed(std::string& text, double value, int digits) {
  char buffer[kFixedRoom];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  text.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
}

void AppendSingleFixed(std::string& text, float value, int minDecimals) {
  char buffer[kFixedRoom];
  if (!std::isfinite(value)) {
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
    return;
  }
  // The shortest text that reads back as a float read directly; the readers
  // round to a double first, which on rare texts near the middle between two
  // floats lands on the other one: then the double's own shortest text,
  // which holds the float exactly.
  std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string number(buffer, r.ec == std::errc() ? r.ptr : buffer);
  PadDecimals(number, minDecimals);
  if (RoundToSingle(ConvertDouble(number)) != value) {
    r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                      std::chars_format::fixed);
    number.assign(buffer, r.ec == std::errc() ? r.ptr : buffer);
    PadDecimals(number, minDecimals);
  }
  text.append(number);
}

}  // namespace vestan
