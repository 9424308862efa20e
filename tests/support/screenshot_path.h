// Where the tests' pictures go: build/screenshots (VESTAN_BINARY_DIR is the
// build folder), made when the first picture of a run, or of a test run
// alone, is saved.
#pragma once

#include <filesystem>
#include <string>

namespace vestan::testing {

inline std::string ScreenshotPath(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(VESTAN_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  return (folder / (name + ".png")).string();
}

}  // namespace vestan::testing
