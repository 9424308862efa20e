// The controller's offset memory: tool radius (D) and length (H) offsets,
// the F table, reference points and work offsets; its "MEMORY" lines in the
// controller definition file, composing the active work offset, and writing
// the offsets back into that file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/definition_file.h"

namespace vestan {

struct ControllerDefinition;

inline constexpr int32_t kOffsetNumbers = 1000;     // D, H and F numbers index 0..999
inline constexpr int32_t kWorkOffsetEntries = 201;  // EXOFS, G54-G59, WK7-WK200
inline constexpr int32_t kReferencePointCount = 4;

// X, Y, Z, rotary 1, rotary 2.
using WorkOffsetValues = std::array<double, 5>;

struct ReferencePoint {
  int32_t Given = 0;
  std::array<float, 5> Values{};

  friend bool operator==(const ReferencePoint&, const ReferencePoint&) = default;
};

struct OffsetMemory {
  // Indexed by the D or H number 1-999 (0 unused) and the F number 0-999.
  std::vector<float> DGeometry = std::vector<float>(kOffsetNumbers, 0.0f);
  std::vector<float> DWear = std::vector<float>(kOffsetNumbers, 0.0f);
  std::vector<float> HGeometry = std::vector<float>(kOffsetNumbers, 0.0f);
  std::vector<float> HWear = std::vector<float>(kOffsetNumbers, 0.0f);
  std::vector<float> FTable = std::vector<float>(kOffsetNumbers, 0.0f);
  // By H number: its values were given by the controller file's line, by a
  // person in the offset dialog or by the sync module. A tool's length
  // booked from the tool table never replaces them: only an edit or the
  // program's own G10 does.
  std::vector<uint8_t> HGiven = std::vector<uint8_t>(kOffsetNumbers, 0);
  std::array<ReferencePoint, kReferencePointCount> ReferencePoints{};
  // Entry 0 the external offset, 1-6 G54-G59, 7-200 the extended offsets.
  std::vector<WorkOffsetValues> WorkOffsets =
      std::vector<WorkOffsetValues>(kWorkOffsetEntries, WorkOffsetValues{});
  // 0 none, 1-6 G54-G59, otherwise the extended number.
  int32_t SelectedWorkOffset = 1;
  WorkOffsetValues ActiveWorkOffset{};

  friend bool operator==(const OffsetMemory&, const OffsetMemory&) = default;
};

// What a controller definition read clears: the D and H offsets (and which
// were given), every work offset and the reference points' given flags;
// G54 is selected again. The F table keeps its values.
void ClearOffsetMemoryForRead(OffsetMemory& memory);

// Reads one offset line from `cursor`: behind "MEMORY" and its blanks and
// "=", or at the start of a line that begins with D, H or F and a digit.
// Numbers outside their table are refused with a message in refused; a line
// of no known form changes nothing. Returns false for such a line.
bool ReadOffsetMemoryLine(std::string_view line, size_t cursor, OffsetMemory& memory,
                          std::vector<std::string>& refused);

// Recomputes the active work offset: the external offset plus the selected
// one (the external offset alone when none is selected or the selection is
// outside the table), and returns it. The work offset frame follows it in
// the caller, which has the machine's kinematics (UpdateWorkOffsetFrame).
const WorkOffsetValues& ComposeWorkOffset(OffsetMemory& memory);

// Appends "(x,y,z,r1,r2)" with each value printed to six decimals and then
// trimmed of trailing zeros (and of the point when nothing follows it),
// then the line end.
void WriteOffsetValues(std::string& out, const WorkOffsetValues& values, std::string_view lineEnd);

// Results of the writers.
inline constexpr int32_t kOffsetsSaved = 1;
inline constexpr int32_t kOffsetsNotRead = -1;      // the file could not be read
inline constexpr int32_t kOffsetsNotWritten = -2;   // ".new" could not be written whole
inline constexpr int32_t kOffsetsNotReplaced = -3;  // a rename failed; the file is as before
inline constexpr int32_t kOffsetsNotFinite = -4;    // a value is no finite number; nothing written
inline constexpr int32_t kOffsetsBusy = -5;         // another program kept writing the file
// How long a writer waits for another one writing the same file.
inline constexpr int32_t kOffsetWriteWaitMs = 10000;

enum class ToolOffsetKind : int32_t { kRadius = 0, kLength = 1 };

// The values of an offset a rewrite writes, one bit each: a D or H number's
// geometry and wear; a work offset's axis k (0-4) is bit 1 << k.
inline constexpr uint8_t kGeometryField = 1;
inline constexpr uint8_t kWearField = 2;
inline constexpr uint8_t kAllOffsetFields = 0x1F;

// Rewrite the offset lines of the controller definition file fileName: the
// D (kind 0) or H (kind 1) lines, or the work offset lines. Every other line
// stays as it was, in its place and with its line ending; a line whose
// offset is now zero is dropped and offsets not yet in the file are added at
// the end. A D or H value is written with the fewest digits that read back
// as it (AppendSingleFixed), a work offset's with "%f" trimmed; a work
// offset whose values print as 0 counts as zero. An offset that is not a
// finite number would not read back: the writer then saves nothing
// (kOffsetsNotFinite). The file is read, rewritten and replaced under an
// advisory lock on it: a second writer, here or in another process, waits
// up to waitMs for the first and then works on the file the first left
// (else kOffsetsBusy, nothing written). The new text goes to fileName +
// ".new", the file as it was is kept as fileName + ".bak" (a hard link, else
// a copy), and ".new" is renamed over the file, so the file is never absent
// nor part-written; the stored time is then refreshed so the change check
// does not read the file again. On failure the file and the stored time stay
// as they were, and error (when given) says why.
// Without only every offset's line is written whole. only, when given,
// names by number (work offset entry) the values to write (the bits above):
// a line of the file then takes the new text of those values in their
// places and keeps every other byte, its other values as the file has them;
// the lines of numbers with no bit set stay as they are, and a number the
// file has no line of gets a whole new one.
int32_t SaveToolOffsetMemory(ToolOffsetKind kind, std::string_view fileName,
                             const OffsetMemory& memory, const ControllerDefinition& controller,
                             WatchedFile& watch, std::string* error = nullptr,
                             int32_t waitMs = kOffsetWriteWaitMs,
                             const std::vector<uint8_t>* only = nullptr);
int32_t SaveWorkOffsetMemory(std::string_view fileName, const OffsetMemory& memory,
                             const ControllerDefinition& controller, WatchedFile& watch,
                             std::string* error = nullptr, int32_t waitMs = kOffsetWriteWaitMs,
                             const std::vector<uint8_t>* only = nullptr);

}  // namespace vestan
