/*
 * Reads a model file through a C stream, keeping the position against the size measured when it
 * was opened, so a read or skip past the end fails before the stream is touched.
 */
#include "modelfiles/model_file_reader.h"

#include <bit>
#include <optional>
#include <utility>

namespace vestan {

// The files are little-endian and are read by copying bytes.
static_assert(std::endian::native == std::endian::little);

ModelFileReader::ModelFileReader(std::string_view path) {
  FileStream stream = OpenFileStream(path, "rb");
  const std::optional<uint64_t> size = StreamSize(stream.get());
  // A file whose size cannot be measured stays closed: stream_ stays null and Opened() is false.
  if (!size) return;
  stream_ = std::move(stream);
  size_ = *size;
}

bool ModelFileReader::ReadBytes(void* out, size_t count) {
  // Checked before reading: a short file fails without partial reads.
  if (!stream_ || count > Left()) return false;
  if (count == 0) return true;
  if (std::fread(out, 1, count, stream_.get()) != count) {
    position_ = size_;  // a failing stream reads nothing more
    return false;
  }
  position_ += count;
  return true;
}

bool ModelFileReader::Skip(uint64_t count) {
  if (count > Left()) return false;
  return Seek(position_ + count);
}

bool ModelFileReader::Seek(uint64_t position) {
  if (!stream_ || position > size_) return false;
  if (std::fseek(stream_.get(), static_cast<long>(position), SEEK_SET) != 0) return false;
  // The position moves only once the stream has moved.
  position_ = position;
  return true;
}

}  // namespace vestan
