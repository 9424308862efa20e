// Bounded little-endian reading of a binary model file: every read is checked
// against the bytes the data really has, so a count read from the file can be
// weighed against what is left before anything is allocated for it. The
// bytes come from a plain file or, unpacked as they are read, from a
// compressed one.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_open.h"

namespace vestan {

// Model data read front to back.
class ModelByteSource {
 public:
  virtual ~ModelByteSource() = default;
  // All the bytes the data has (a compressed file: as its header says).
  virtual uint64_t Size() const = 0;
  virtual uint64_t Position() const = 0;
  uint64_t Left() const { return Size() - Position(); }

  // Each read fails (false, nothing more read) when fewer bytes are left or
  // the data cannot be had; the output is then unspecified.
  virtual bool ReadBytes(void* out, size_t count) = 0;
  bool ReadI32(int32_t& value) { return ReadBytes(&value, sizeof value); }
  bool ReadF32(float& value) { return ReadBytes(&value, sizeof value); }
  bool ReadF64(double& value) { return ReadBytes(&value, sizeof value); }
  // Passes count bytes over.
  virtual bool Skip(uint64_t count) = 0;
};

class ModelFileReader final : public ModelByteSource {
 public:
  // Opens path for reading; Opened() tells whether it worked. Only regular
  // files are read.
  explicit ModelFileReader(std::string_view path);

  bool Opened() const { return stream_ != nullptr; }
  uint64_t Size() const override { return size_; }
  uint64_t Position() const override { return position_; }

  bool ReadBytes(void* out, size_t count) override;
  bool Skip(uint64_t count) override;
  bool Seek(uint64_t position);

 private:
  FileStream stream_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

}  // namespace vestan
