// Compressed model files made by hand: a frame's header declaring any plain
// size in chunks of any size, and the stored form of a chunk, so that a test
// can declare gigabytes in a few kilobytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "modelfiles/compressed_model_file.h"

namespace vestan::testing {

// The header declaring total plain bytes in chunks of chunk (its check byte
// right), then the stored chunks, each behind its size.
inline std::string CompressedFrame(uint64_t total, uint32_t chunk,
                                   const std::vector<std::string>& stored) {
  std::string frame(kLzmsHeaderBytes, '\0');
  std::memcpy(frame.data(), kLzmsMagic, 4);
  const uint16_t headerBytes = kLzmsHeaderBytes;
  std::memcpy(frame.data() + 4, &headerBytes, 2);
  frame[7] = static_cast<char>(kLzmsAlgorithm);
  std::memcpy(frame.data() + 8, &total, 8);
  std::memcpy(frame.data() + 16, &chunk, 4);
  const std::string covered = frame.substr(0, 6) + frame.substr(7);
  frame[6] = static_cast<char>(
      Crc32({reinterpret_cast<const uint8_t*>(covered.data()), covered.size()}) & 0xFF);
  for (const std::string& piece : stored) {
    const uint32_t size = static_cast<uint32_t>(piece.size());
    frame.append(reinterpret_cast<const char*>(&size), 4);
    frame += piece;
  }
  return frame;
}

// One chunk as stored: the LZMS stream of its plain bytes, or the bytes as
// they are when they do not shrink (or the codec is missing).
inline std::string StoredChunk(const std::string& plain) {
  const std::optional<std::string> packed = CompressBytes(plain);
  constexpr size_t kStreamAt = kLzmsHeaderBytes + 4;
  return packed && packed->size() > kStreamAt ? packed->substr(kStreamAt) : plain;
}

}  // namespace vestan::testing
