#include "modelfiles/placement_matrix_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "foundation/number_text.h"
#include "foundation/text_fields.h"
#include "platform/file_open.h"

namespace vestan {

namespace {

// The leading number of a line is taken from its first 63 characters.
constexpr size_t kMatrixLineCharacters = 63;

}  // namespace

PlacementMatrixRead ReadPlacementMatrix(std::string_view fileName, Placement& placement) {
  PlacementMatrixRead read;
  // Only a file is read: a pipe of that name would hold the load for ever.
  if (fileName.empty() || !CanOpenForReading(fileName)) return read;
  const FileStream file = OpenFileStream(fileName, "rb");
  if (!file) return read;
  read.Opened = true;
  std::string line;
  while (read.Lines < static_cast<int32_t>(placement.size())) {
    // Only the start of a line counts; the rest of a longer one is passed
    // over. Every byte up to the line feed belongs to the line, a NUL too.
    line.clear();
    int c = std::fgetc(file.get());
    if (c == EOF) break;
    for (; c != EOF && c != '\n'; c = std::fgetc(file.get()))
      if (line.size() < kMatrixLineCharacters) line.push_back(static_cast<char>(c));
    const double value = ConvertDouble(line);
    if (std::isfinite(value)) {
      placement[read.Lines] = value;
    } else if (read.Error.empty()) {
      read.Error = "line " + std::to_string(read.Lines + 1) + " is not a finite number";
    }
    ++read.Lines;
  }
  return read;
}

int32_t WriteMatrixDebug(const Placement& placement, int32_t checkMatrix, std::string_view folder) {
  if (checkMatrix == 0) return 0;
  std::string text;
  for (double value : placement) {
    AppendFixed(text, value);
    text += '\n';
  }
  const std::filesystem::path path = folder.empty() ? std::filesystem::path("matrix.txt")
                                                    : std::filesystem::path(folder) / "matrix.txt";
  return ReplaceFileContents(path.string(), text);
}

}  // namespace vestan
