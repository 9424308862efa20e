// The one of a text's two forms the interface shows: English when the
// English mode is on, Japanese otherwise.
#pragma once

#include <cstdint>
#include <string_view>

namespace vestan {

inline std::string_view InLanguage(int32_t english, std::string_view en, std::string_view ja) {
  return english != 0 ? en : ja;
}

}  // namespace vestan
