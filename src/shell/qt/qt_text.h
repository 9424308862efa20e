// The program's texts, UTF-8 bytes, as Qt's strings.
#pragma once

#include <QString>
#include <string_view>

namespace vestan {

inline QString QtText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vestan
