// The STL placement matrix file (STL MATRIX): any bytes. Reading it twice
// gives the same; it takes one value a line for at most twelve lines, each
// the leading number of the line's first 63 bytes (a NUL among them
// included) when that is finite, the given value otherwise with the first
// such line named; and an STL workpiece placed by it loads with a finite
// placement or is refused with the reason.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/text_fields.h"
#include "fuzz_support.h"
#include "modelfiles/model_file_loading.h"
#include "modelfiles/placement_matrix_file.h"
#include "support/stl_meshes.h"
#include "support/text_lines.h"

using namespace vestan;

namespace {

constexpr Placement kGiven{1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(fuzz::AsText(data, size));
  const std::string path = fuzz::WriteScratchFile("matrix.txt", bytes);
  Placement placement = kGiven;
  const PlacementMatrixRead read = ReadPlacementMatrix(path, placement);
  Placement again = kGiven;
  const PlacementMatrixRead second = ReadPlacementMatrix(path, again);
  FUZZ_CHECK(read.Opened && second.Opened);
  FUZZ_CHECK(read.Lines == second.Lines && read.Error == second.Error);
  FUZZ_CHECK(std::equal(placement.begin(), placement.end(), again.begin(),
                        [](double a, double b) { return a == b; }));

  const std::vector<std::string> lines = testing::LinesOf(bytes);
  FUZZ_CHECK(read.Lines == static_cast<int32_t>(std::min<size_t>(lines.size(), 12)));
  std::string error;
  for (size_t i = 0; i < 12; ++i) {
    if (i >= lines.size()) {
      FUZZ_CHECK(placement[i] == kGiven[i]);
      continue;
    }
    const double value = ConvertDouble(std::string_view(lines[i]).substr(0, 63));
    if (std::isfinite(value)) {
      FUZZ_CHECK(placement[i] == value);
    } else {
      FUZZ_CHECK(placement[i] == kGiven[i]);
      if (error.empty()) error = "line " + std::to_string(i + 1) + " is not a finite number";
    }
  }
  FUZZ_CHECK(read.Error == error);

  // A cube placed by the file.
  ModelLoadSettings settings;
  settings.Pitch = 1.0;
  settings.StlMatrixFile = path;
  settings.MemoryLimit = 16u << 20;
  const std::string cube =
      fuzz::WriteScratchFile("cube.stl", testing::BinaryStl(testing::BoxMesh({0, 0, 0}, {3, 3, 3})));
  DexelModel model;
  const int32_t loaded = LoadModelFileIdentity(model, cube, settings, WorkOffsetFrame{});
  if (loaded == kModelOk) {
    for (double v : model.Placement) FUZZ_CHECK(std::isfinite(v));
  } else {
    FUZZ_CHECK(!model.Allocated() && model.CountX == 0);
  }
  return 0;
}
