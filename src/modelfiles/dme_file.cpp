#include "modelfiles/dme_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "foundation/text_fields.h"
#include "model/column_ranges.h"
#include "model/stock.h"
#include "modelfiles/model_triangulation.h"
#include "platform/file_open.h"
#include "platform/thread_pool.h"

namespace vestan {

namespace {

constexpr double kNoHighest = -99999999999.0;
constexpr double kNoLowest = 99999999999.0;

// A save hands the file its bytes in pieces this large: a model's image can
// be larger than the model itself.
constexpr size_t kDmeChunkBytes = size_t{1} << 20;

// Where a DME image goes: gathered whole in Bytes, or, with a file, handed to
// it whenever a piece is gathered (a failed write stays with the file until
// its commit).
struct DmeOutput {
  std::string Bytes;
  ReplacementFile* File = nullptr;

  template <typename T>
  void Put(const T* values, size_t count) {
    Bytes.append(reinterpret_cast<const char*>(values), count * sizeof(T));
    if (File != nullptr && Bytes.size() >= kDmeChunkBytes) Flush();
  }
  template <typename T>
  void PutOne(T value) {
    Put(&value, 1);
  }
  void Flush() {
    if (File != nullptr) File->Write(Bytes);
    Bytes.clear();
  }
};

// The bytes column c's record takes in the image: its count, then 13 bytes
// a value (a column's arrays are as long as its count).
size_t ColumnRecordBytes(const DexelSet& set, int32_t c) {
  return sizeof(int32_t) + size_t{13} * static_cast<size_t>(std::max(set.Counts[c], 0));
}

// Puts the records of columns [first, end) at to, which has room for them.
void EncodeSetRecords(const DexelSet& set, int32_t first, int32_t end, char* to) {
  const auto put = [&to](const auto& values) {
    std::memcpy(to, values.data(), values.size_bytes());
    to += values.size_bytes();
  };
  for (int32_t c = first; c < end; ++c) {
    const int32_t count = DexelColumnCount(set, c);
    std::memcpy(to, &count, sizeof count);
    to += sizeof count;
    if (count <= 0) continue;
    put(DexelColumnValues(set, c));
    put(DexelColumnFlags(set, c));
    put(DexelColumnAttributes(set, c));
  }
}

void WriteSetRecords(const DexelSet& set, DmeOutput& out) {
  int32_t first = 0;
  while (first < set.Columns) {
    // With a file, about a chunk at a time, handed to it as it goes.
    size_t bytes = 0;
    int32_t end = first;
    while (end < set.Columns && (out.File == nullptr || bytes < kDmeChunkBytes))
      bytes += ColumnRecordBytes(set, end++);
    const size_t at = out.Bytes.size();
    out.Bytes.resize(at + bytes);
    EncodeSetRecords(set, first, end, out.Bytes.data() + at);
    if (out.File != nullptr && out.Bytes.size() >= kDmeChunkBytes) out.Flush();
    first = end;
  }
}

// WriteSetRecords into a file: with a pool, the records are laid out in
// pieces of about kDmeChunkBytes / 2, a round of pieces (one a thread) at a
// time laid out side by side and then handed to the file in order. Laying
// out the bytes costs several times their writing.
void WriteSetRecordsToFile(const DexelSet& set, ThreadPool* pool, DmeOutput& out) {
  out.Flush();
  if (pool == nullptr) {
    WriteSetRecords(set, out);
    out.Flush();
    return;
  }
  constexpr size_t kPieceBytes = kDmeChunkBytes / 2;
  std::vector<std::string> pieces(static_cast<size_t>(pool->Threads()));
  std::vector<int32_t> starts;  // the round's pieces' first columns, then its end
  int32_t column = 0;
  while (column < set.Columns) {
    starts.assign(1, column);
    for (std::string& piece : pieces) {
      size_t bytes = 0;
      while (column < set.Columns && bytes < kPieceBytes) bytes += ColumnRecordBytes(set, column++);
      piece.resize(bytes);
      starts.push_back(column);
      if (column == set.Columns) break;
    }
    const int32_t count = static_cast<int32_t>(starts.size()) - 1;
    const std::function<void(int32_t, int32_t)> encode = [&](int32_t p, int32_t) {
      EncodeSetRecords(set, starts[static_cast<size_t>(p)], starts[static_cast<size_t>(p) + 1],
                       pieces[static_cast<size_t>(p)].data());
    };
    // A pool busy with another owner's run leaves the pieces to this thread.
    if (!pool->TryRun(count, encode))
      for (int32_t p = 0; p < count; ++p) encode(p, 0);
    for (int32_t p = 0; p < count; ++p) out.File->Write(pieces[static_cast<size_t>(p)]);
  }
}

uint64_t SetRecordBytes(const DexelSet& set) {
  uint64_t bytes = 0;
  for (int32_t c = 0; c < set.Columns; ++c) bytes += ColumnRecordBytes(set, c);
  return bytes;
}

// The header letter and the placement a save stores.
std::pair<char, Placement> StoredPlacement(const DexelModel& model, int32_t inWorkCoordinates,
                                           const WorkOffsetFrame& frame) {
  if (inWorkCoordinates == 0) return {'M', model.Placement};
  if (frame.Origin == Vec3{0, 0, 0} && frame.FrameRotated == 0) return {'N', model.Placement};
  Placement stored = model.Placement;
  Vec3 t{model.Placement[9] - frame.Origin[0], model.Placement[10] - frame.Origin[1],
         model.Placement[11] - frame.Origin[2]};
  if (frame.FrameRotated != 0) {
    const Matrix3 rotation = MultiplyMatrix3(PlacementMatrix(model.Placement), frame.InverseMatrix);
    std::copy(rotation.begin(), rotation.end(), stored.begin());
    t = MultiplyMatrixVector(frame.InverseMatrix, t);
  }
  std::copy(t.begin(), t.end(), stored.begin() + 9);
  return {'W', stored};
}

// Takes a placement stored in the work frame back into machine space:
// rotation first, then the origin (the inverse of a "W" save).
void ApplyLoadFrame(Placement& placement, const WorkOffsetFrame& frame) {
  Vec3 t{placement[9], placement[10], placement[11]};
  if (frame.FrameRotated != 0) {
    const Matrix3 rotation = MultiplyMatrix3(PlacementMatrix(placement), frame.Matrix);
    std::copy(rotation.begin(), rotation.end(), placement.begin());
    t = MultiplyMatrixVector(frame.Matrix, t);
  }
  for (int k = 0; k < 3; ++k) placement[9 + k] = t[k] + frame.Origin[k];
}

}  // namespace

namespace {

enum class SetRead { kRead, kDamaged, kTooLong };

SetRead ReadSetRecords(ModelByteSource& in, DexelSet& set, double lowBound, double highBound,
                       double& lowestValue, double& highestValue, uint8_t& lowFlag,
                       uint8_t& highFlag, uint64_t columnsAfter) {
  highestValue = kNoHighest;
  lowestValue = kNoLowest;
  lowFlag = highFlag = 0;
  std::vector<double> values;
  std::vector<uint8_t> flags;
  std::vector<int32_t> attributes;
  for (int32_t c = 0; c < set.Columns; ++c) {
    // No more bytes than the columns to come can hold: data that go on past
    // that are refused before they are read.
    const uint64_t columnsLeft = static_cast<uint64_t>(set.Columns - c) + columnsAfter;
    if (in.Left() > columnsLeft * kDmeColumnRecordMost) return SetRead::kTooLong;
    int32_t count = 0;
    if (!in.ReadI32(count) || count < 0 || count > kMaxColumnValues ||
        static_cast<uint64_t>(count) * 13 > in.Left())
      return SetRead::kDamaged;
    if (count == 0) {
      SetDexelColumn(set, c, {}, {}, {});
      continue;
    }
    values.resize(count);
    flags.resize(count);
    attributes.resize(count);
    if (!in.ReadBytes(values.data(), count * sizeof(double)) ||
        !in.ReadBytes(flags.data(), count) ||
        !in.ReadBytes(attributes.data(), count * sizeof(int32_t)) ||
        !detail::AllFinite(values.data(), values.size()))
      return SetRead::kDamaged;
    // Column values ascend; descending ones are damage the cutting code must
    // never see.
    if (!std::is_sorted(values.begin(), values.end())) return SetRead::kDamaged;
    double& first = values.front();
    double& last = values.back();
    lowestValue = std::min(lowestValue, first);
    highestValue = std::max(highestValue, last);
    // Values beyond the grid are clamped to it; clamping every one, not only
    // the ends, keeps a column that lies past a bound ascending (else its
    // save would not load again).
    for (double& value : values) value = std::clamp(value, lowBound, highBound);
    if (first > lowBound) lowFlag = 1;
    if (last < highBound) highFlag = 1;
    SetDexelColumn(set, c, values, flags, attributes);
  }
  return SetRead::kRead;
}

}  // namespace

namespace detail {

int32_t RefuseModel(DexelModel& model, int32_t code) {
  FreeDexelModel(model);
  model.CountX = 0;
  return code;
}

bool AllFinite(const double* values, size_t count) {
  return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

bool GridLinesFinite(const DexelModel& model) {
  return std::isfinite(model.OriginX + (model.CountX - 1) * model.Pitch) &&
         std::isfinite(model.OriginY + (model.CountY - 1) * model.Pitch) &&
         std::isfinite(model.OriginZ + (model.CountZ - 1) * model.Pitch);
}

bool FitsMemory(const DexelModel& model, uint64_t longBytes, uint64_t memoryLimit) {
  const int64_t slots = std::max(model.SlotCount, 1);
  const uint64_t slotBytes = DexelModelBytes(slots, model.CountX, model.CountY, model.CountZ);
  return slotBytes <= memoryLimit && longBytes <= memoryLimit - slotBytes;
}

int32_t AllocLoadedModel(DexelModel& model, uint64_t longBytes, uint64_t memoryLimit) {
  if (!IsUsableGrid(model.CountX, model.CountY, model.CountZ, model.Pitch) ||
      !GridLinesFinite(model))
    return RefuseModel(model, kModelBadGrid);
  // A few header bytes can declare a grid of any size: refuse one that
  // cannot fit before trying to allocate it.
  if (!FitsMemory(model, longBytes, memoryLimit)) return RefuseModel(model, kModelNoMemory);
  if (const int code = InitDexelGrids(model); code != kModelOk) return RefuseModel(model, code);
  if (const int code = AllocDexelModel(model); code != kModelOk) return RefuseModel(model, code);
  return kModelOk;
}

int32_t ReadDmeGrid(ModelByteSource& in, DexelModel& model, uint64_t memoryLimit,
                    std::string* why) {
  const auto refuse = [&](int32_t code, const char* reason) {
    if (why != nullptr) *why = reason;
    return RefuseModel(model, code);
  };
  std::array<int32_t, 3> counts{};
  double pitch = 0.0;
  std::array<double, 3> origin{};
  // A rotation without an inverse (a lost axis) would turn every tool pose
  // taken into model coordinates into NaN.
  const Matrix3 inverse = InvertMatrix3(PlacementMatrix(model.Placement));
  if (!in.ReadBytes(counts.data(), sizeof counts) || !in.ReadF64(pitch) ||
      !in.ReadBytes(origin.data(), sizeof origin))
    return refuse(kModelBadGrid, "the file ends within its header");
  if (!AllFinite(origin.data(), 3) || !AllFinite(model.Placement.data(), model.Placement.size()) ||
      !AllFinite(inverse.data(), inverse.size()) ||
      !IsUsableGrid(counts[0], counts[1], counts[2], pitch))
    return refuse(kModelBadGrid, "its grid or placement is unusable");
  // Every column record is at least its count: a file too short for that
  // is refused before anything is allocated; and at most its count and
  // kMaxColumnValues values: a longer one holds more than its grid can.
  const int64_t nx = counts[0], ny = counts[1], nz = counts[2];
  const uint64_t columns = static_cast<uint64_t>(nx * ny + nx * nz + ny * nz);
  const uint64_t countBytes = columns * 4;
  if (countBytes > in.Left()) return refuse(kModelBadGrid, "the file ends within its columns");
  if (in.Left() > columns * kDmeColumnRecordMost)
    return refuse(kModelBadGrid, "it holds more bytes than its grid can");

  model.CountX = counts[0];
  model.CountY = counts[1];
  model.CountZ = counts[2];
  model.Pitch = pitch;
  model.OriginX = origin[0];
  model.OriginY = origin[1];
  model.OriginZ = origin[2];
  // A value takes 13 bytes in the file, and every column's count 4 more:
  // what is left of the file bounds the values of the long columns, and so
  // their memory.
  if (const int32_t code =
          AllocLoadedModel(model, LongColumnBytesWithin(in.Left() - countBytes), memoryLimit);
      code != kModelOk) {
    if (why != nullptr)
      *why = code == kModelNoMemory ? "the model would take more memory than is available"
                                    : "its grid is unusable";
    return code;
  }

  Vec3& low = model.MinCorner();
  Vec3& high = model.MaxCorner();
  std::array<uint8_t, 6>& sides = model.SideFlags();
  // The columns of the sets still to come after each, for the bound of
  // what the rest of the file may hold.
  const uint64_t xColumns = static_cast<uint64_t>(ny * nz);
  const uint64_t yColumns = static_cast<uint64_t>(nx * nz);
  SetRead read = ReadSetRecords(in, model.ZSet(), model.GridZ.front(), model.GridZ.back(), low[2],
                                high[2], sides[4], sides[5], yColumns + xColumns);
  if (read == SetRead::kRead)
    read = ReadSetRecords(in, model.YSet(), model.GridY.front(), model.GridY.back(), low[1],
                          high[1], sides[2], sides[3], xColumns);
  if (read == SetRead::kRead)
    read = ReadSetRecords(in, model.XSet(), model.GridX.front(), model.GridX.back(), low[0],
                          high[0], sides[0], sides[1], 0);
  if (read == SetRead::kTooLong)
    return refuse(kModelBadGrid, "it holds more bytes than its grid can");
  if (read != SetRead::kRead)
    return refuse(kModelBadGrid, "a column is damaged or the file ends within one");
  // Bytes behind the last column are no part of the model: a file that has
  // them is not the file it claims to be.
  if (in.Left() != 0) return refuse(kModelBadGrid, "bytes follow its last column");
  ComputeModelBounds(model, low, high);
  MarkWholeGridChanged(model);
  FinishModelPlacement(model);
  return kModelOk;
}

}  // namespace detail

bool HasFileEnding(std::string_view path, std::string_view ending) {
  return path.size() >= ending.size() &&
         EqualsIgnoringAsciiCase(path.substr(path.size() - ending.size()), ending);
}

namespace {

// The image's tag, placement and grid, ahead of the sets' records.
void WriteDmeHeader(const DexelModel& model, int32_t inWorkCoordinates,
                    const WorkOffsetFrame& frame, DmeOutput& out) {
  const auto [letter, placement] = StoredPlacement(model, inWorkCoordinates, frame);
  char tag[kDmeTagBytes];
  std::memcpy(tag, "V1.0", 4);
  tag[4] = letter;
  std::fill(tag + 5, tag + kDmeTagBytes, ' ');
  out.Put(tag, kDmeTagBytes);
  out.Put(placement.data(), placement.size());
  out.PutOne(model.CountX);
  out.PutOne(model.CountY);
  out.PutOne(model.CountZ);
  out.PutOne(model.Pitch);
  out.PutOne(model.OriginX);
  out.PutOne(model.OriginY);
  out.PutOne(model.OriginZ);
}

void WriteDmeImage(const DexelModel& model, int32_t inWorkCoordinates,
                   const WorkOffsetFrame& frame, DmeOutput& out) {
  WriteDmeHeader(model, inWorkCoordinates, frame, out);
  WriteSetRecords(model.ZSet(), out);
  WriteSetRecords(model.YSet(), out);
  WriteSetRecords(model.XSet(), out);
}

// Streams the image into a temporary file beside path that replaces it once
// whole: a result of ReplaceFileContents.
int32_t WriteDmeFile(const DexelModel& model, std::string_view path, int32_t inWorkCoordinates,
                     const WorkOffsetFrame& frame, std::string* error) {
  ReplacementFile file;
  if (const int32_t opened = file.Open(path, error); opened != kFileReplaced) return opened;
  DmeOutput out;
  out.File = &file;
  out.Bytes.reserve(kDmeChunkBytes + kMaxColumnValues * 13);
  WriteDmeHeader(model, inWorkCoordinates, frame, out);
  const int32_t threads = ColumnRangeCount(
      int64_t{model.ZSet().Columns} + model.YSet().Columns + model.XSet().Columns,
      model.LayoutThreads);
  const std::shared_ptr<ThreadPool> pool = threads > 1 ? ThreadPool::Shared(threads) : nullptr;
  for (const DexelSet* set : {&model.ZSet(), &model.YSet(), &model.XSet()})
    WriteSetRecordsToFile(*set, pool.get(), out);
  out.Flush();
  return file.Commit(error);
}

}  // namespace

std::string BuildDmeImage(const DexelModel& model, int32_t inWorkCoordinates,
                          const WorkOffsetFrame& frame) {
  DmeOutput out;
  out.Bytes.reserve(kDmeHeaderBytes + SetRecordBytes(model.ZSet()) + SetRecordBytes(model.YSet()) +
                    SetRecordBytes(model.XSet()));
  WriteDmeImage(model, inWorkCoordinates, frame, out);
  return std::move(out.Bytes);
}

int32_t SaveWorkModel(const DexelModel& model, std::string_view path, int32_t stlKind,
                      int32_t inWorkCoordinates, const WorkOffsetFrame& frame, std::string* error,
                      ProgressState* progress) {
  const auto fail = [error](int32_t code, const char* reason) {
    if (error != nullptr) *error = reason;
    return code;
  };
  const bool stl = HasFileEnding(path, ".STL");
  if (!stl && !HasFileEnding(path, ".DME"))
    return fail(kSaveUnknownKind, "the name ends in neither .DME nor .STL");
  if (model.CountX == 0 || !model.Allocated()) return fail(kSaveNoModel, "there is no model");

  int32_t written = kFileNotWritten;
  try {
    if (stl) {
      written = SaveModelStl(model, path, stlKind, inWorkCoordinates, frame, error, progress);
    } else {
      written = WriteDmeFile(model, path, inWorkCoordinates, frame, error);
    }
  } catch (const std::bad_alloc&) {
    return fail(kSaveNotWritten, "not enough memory for the file");
  }
  switch (written) {
    case kFileReplaced:
      return kSaveOk;
    case kFileTempNotCreated:
      return kSaveTempNotCreated;
    case kFileNotRenamed:
      return kSaveNotRenamed;
    default:
      return kSaveNotWritten;
  }
}

bool ReadDexelSet(ModelByteSource& in, DexelSet& set, double lowBound, double highBound,
                  double& lowestValue, double& highestValue, uint8_t& lowFlag, uint8_t& highFlag,
                  uint64_t columnsAfter) {
  return ReadSetRecords(in, set, lowBound, highBound, lowestValue, highestValue, lowFlag, highFlag,
                        columnsAfter) == SetRead::kRead;
}

void ComputeModelBounds(const DexelModel& model, Vec3& low, Vec3& high) {
  const Vec3 a = low, b = high;
  low = {1e11, 1e11, 1e11};
  high = {-1e11, -1e11, -1e11};
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 p{(corner & 1) ? b[0] : a[0], (corner & 2) ? b[1] : a[1],
                 (corner & 4) ? b[2] : a[2]};
    const Vec3 w = TransformPointAffine(model.Placement, p);
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], w[k]);
      high[k] = std::max(high[k], w[k]);
    }
  }
}

int32_t LoadDmeBody(DexelModel& model, ModelByteSource& in, int32_t loadMode,
                    const WorkOffsetFrame& frame, uint64_t memoryLimit, std::string* why) {
  if (!in.ReadBytes(model.Placement.data(), sizeof model.Placement)) {
    if (why != nullptr) *why = "the file ends within its header";
    return detail::RefuseModel(model, kModelBadGrid);
  }
  if (loadMode != 0) ApplyLoadFrame(model.Placement, frame);
  return detail::ReadDmeGrid(in, model, memoryLimit, why);
}

int32_t LoadDmeFile(DexelModel& model, std::string_view path, int32_t loadMode,
                    const WorkOffsetFrame& frame, uint64_t memoryLimit, std::string* why) {
  ModelFileReader in(path);
  char tag[kDmeTagBytes];
  if (!in.Opened() || !in.ReadBytes(tag, sizeof tag)) {
    if (why != nullptr)
      *why = in.Opened() ? "the file ends within its header" : "it cannot be read";
    return detail::RefuseModel(model, kModelBadGrid);
  }
  return LoadDmeBody(model, in, loadMode, frame, memoryLimit, why);
}

int32_t GetDmeVariant(std::string_view path) {
  ModelFileReader in(path);
  char tag[kDmeTagBytes];
  if (!in.Opened() || !in.ReadBytes(tag, sizeof tag)) return kDmeVariantNone;
  return DmeVariantOfHeader(std::string_view(tag, sizeof tag));
}

int32_t DmeVariantOfHeader(std::string_view head) {
  if (head.size() < kDmeTagBytes) return kDmeVariantNone;
  switch (head[4]) {
    case 'M':
      return kDmeVariantMachine;
    case 'W':
      return kDmeVariantWork;
    case 'N':
      return kDmeVariantWorkPlain;
    default:
      return kDmeVariantNone;
  }
}

}  // namespace vestan
