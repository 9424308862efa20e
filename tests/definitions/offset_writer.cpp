// A program that rewrites the offsets of one controller file again and
// again, for the test of several processes writing the same file:
//   offset_writer FILE WRITER ROUNDS
// Each round reads the file afresh, sets D1-D20 and G54-G59 to the values of
// writer WRITER (OffsetWriterValue) and saves the D lines (even rounds) or
// the work offsets (odd rounds). Exit 0, or 2 with the reason on stderr.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "definition_test_support.h"
#include "definitions/offset_memory.h"
#include "offset_writer.h"

int main(int argc, char* argv[]) {
  using namespace vestan;
  if (argc != 4) {
    std::fprintf(stderr, "usage: offset_writer FILE WRITER ROUNDS\n");
    return 2;
  }
  const std::string file = argv[1];
  const int writer = std::atoi(argv[2]);
  const int rounds = std::atoi(argv[3]);
  for (int round = 0; round < rounds; ++round) {
    vestan::testing::ControllerHarness h;
    if (h.Read(file).State != kFileRead) {
      std::fprintf(stderr, "writer %d, round %d: %s cannot be read\n", writer, round, file.c_str());
      return 2;
    }
    for (int n = 1; n <= vestan::testing::kWrittenOffsets; ++n)
      h.Offsets.DGeometry[n] = vestan::testing::OffsetWriterValue(writer, n);
    for (int entry = 1; entry <= 6; ++entry)
      h.Offsets.WorkOffsets[entry] = {vestan::testing::OffsetWriterValue(writer, entry), 1, 2, 3, 4};
    std::string error;
    const int32_t saved =
        round % 2 == 0
            ? SaveToolOffsetMemory(ToolOffsetKind::kRadius, file, h.Offsets, h.Controller, h.File,
                                   &error)
            : SaveWorkOffsetMemory(file, h.Offsets, h.Controller, h.File, &error);
    if (saved != kOffsetsSaved) {
      std::fprintf(stderr, "writer %d, round %d: %d %s\n", writer, round, saved, error.c_str());
      return 2;
    }
  }
  return 0;
}
