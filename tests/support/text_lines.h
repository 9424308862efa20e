// A text split at its line feeds, for tests and fuzz targets that read a
// file as lines without any reader's own rules.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace vestan::testing {

// The lines without their line feeds; a last line without one counts.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace vestan::testing
