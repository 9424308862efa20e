// The compressed model file framing: header fields, check byte, raw and LZMS
// chunks, round trips and damaged input.
#include "modelfiles/compressed_model_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "modelfiles/dme_file.h"
#include "modelfiles/model_file_loading.h"
#include "modelfiles/model_file_support.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::FileBytes;
using testing::ScratchFolder;

std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A header with the given fields and a correct check byte.
std::string Header(uint64_t total, uint32_t chunk, uint8_t algorithm = 5, uint16_t size = 24) {
  FileBytes b;
  for (uint8_t m : kLzmsMagic) b.Put(m);
  b.Put(size).Put(uint8_t{0}).Put(algorithm).Put(total).Put(chunk).Put(uint32_t{0});
  std::string covered = b.Data.substr(0, 6) + b.Data.substr(7);
  b.Data[6] = static_cast<char>(Crc32(AsBytes(covered)) & 0xFF);
  return b.Data;
}

std::string Chunk(std::string_view stored) {
  FileBytes b;
  b.Put(static_cast<uint32_t>(stored.size()));
  return b.Data + std::string(stored);
}

// Text that compresses well.
std::string Repetitive(size_t size) {
  std::string text;
  while (text.size() < size) text += "dexel column " + std::to_string(text.size() % 97) + "; ";
  text.resize(size);
  return text;
}

std::string Random(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(CompressedFile, Crc32CheckValue) {
  EXPECT_EQ(Crc32(AsBytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
}

TEST(CompressedFile, HeaderFields) {
  const std::string plain = Repetitive(5000);
  const std::optional<std::string> packed = CompressBytes(plain);
  ASSERT_TRUE(packed);
  // Total 5000 below the block size: one chunk of 5000.
  EXPECT_EQ(packed->substr(0, 24), Header(5000, 5000));
  uint32_t stored = 0;
  std::memcpy(&stored, packed->data() + 24, 4);
  EXPECT_LT(stored, 5000u);
  EXPECT_EQ(packed->size(), 24u + 4 + stored);
}

TEST(CompressedFile, RoundTrips) {
  struct Case {
    const char* name;
    std::string plain;
    bool raw;  // stored as it is: it does not shrink
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"one byte", "x", true},
      {"random bytes", Random(3000, 1), true},
      {"repetitive text", Repetitive(100000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> packed = CompressBytes(c.plain);
    ASSERT_TRUE(packed);
    if (c.raw) {
      EXPECT_EQ(packed->substr(24), Chunk(c.plain));
    }
    const std::optional<std::string> plain = DecompressBytes(*packed);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, c.plain);
  }
}

TEST(CompressedFile, ReaderFollowsTheChunkSizeField) {
  // Three chunks of 64, 64 and 10 bytes: raw, LZMS, raw. The LZMS chunk is
  // the stream of a 64-byte compression, made with a compressor of that size.
  const std::string raw = Random(64, 7);
  const std::string equal(64, 'a');
  const std::string packedPiece = *CompressBytes(equal);
  const std::string stream = packedPiece.substr(28);
  ASSERT_LT(stream.size(), 64u);
  const std::string frame = Header(138, 64) + Chunk(raw) + Chunk(stream) + Chunk("0123456789");
  EXPECT_EQ(DecompressBytes(frame), std::optional<std::string>(raw + equal + "0123456789"));
  // Behind a raw chunk of an odd length the stream stands at an odd offset,
  // which the codec does not take as it is.
  const std::string odd = Random(65, 8);
  const std::string oddEqual(65, 'a');
  const std::string oddStream = CompressBytes(oddEqual)->substr(28);
  EXPECT_EQ(DecompressBytes(Header(130, 65) + Chunk(odd) + Chunk(oddStream)),
            std::optional<std::string>(odd + oddEqual));
  // The same frames through files.
  ScratchFolder scratch;
  const std::string packed = scratch.Write("three.DMEZ", frame);
  ASSERT_EQ(DecompressFile(packed, scratch / "three.dme"), kCompressOk);
  EXPECT_EQ(ScratchFolder::Read(scratch / "three.dme"), raw + equal + "0123456789");
}

TEST(CompressedFile, DamagedFramesAreRefused) {
  const std::string body = Chunk("0123") + Chunk("45");
  const std::string good = Header(6, 4) + body;
  ASSERT_EQ(DecompressBytes(good), std::optional<std::string>("012345"));
  std::string badMagic = good;
  badMagic[1] = 0x52;
  std::string badCheck = good;
  badCheck[6] = static_cast<char>(badCheck[6] ^ 1);
  std::string sizeChanged = good;
  sizeChanged[8] = 7;  // total 7 under the old check byte
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"magic", badMagic},
      {"check byte", badCheck},
      {"total changed after the check byte", sizeChanged},
      {"algorithm", Header(6, 4, 4) + body},
      {"header size", Header(6, 4, 5, 32) + body},
      {"total of 4 GiB", Header(1ull << 32, 1u << 30) + body},
      {"chunk size 0", Header(6, 0) + body},
      {"chunk size beyond the codec", Header(6, (1u << 30) + 1) + body},
      {"zero-length chunk", Header(6, 4) + Chunk("") + Chunk("45")},
      {"chunk larger than its plain size", Header(6, 4) + Chunk("01234") + Chunk("5")},
      {"chunk missing", Header(10, 4) + body},
      {"byte after the last chunk", good + "!"},
      {"more chunks announced than bytes", Header(4000000000ull, 1) + body},
      // A stored chunk shorter than its plain data is an LZMS stream: 16-bit
      // units, two at least.
      {"coded chunk of one byte", Header(6, 4) + Chunk("0") + Chunk("45")},
      {"coded chunk of an odd length", Header(12, 6) + Chunk("01234") + Chunk("678912")},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecompressBytes(c.bytes)) << c.name;
  for (size_t length = 0; length < good.size(); ++length)
    EXPECT_FALSE(DecompressBytes(good.substr(0, length))) << length;
}

TEST(CompressedFile, NoiseInTheStreamNeverCrashes) {
  const std::string plain = Repetitive(20000);
  const std::string packed = *CompressBytes(plain);
  for (size_t length = 0; length < packed.size(); ++length)
    ASSERT_FALSE(DecompressBytes(packed.substr(0, length))) << length;
  std::mt19937 random(104);
  for (int round = 0; round < 300; ++round) {
    std::string noisy = packed;
    for (int hit = 0; hit < 3; ++hit)
      noisy[28 + random() % (noisy.size() - 28)] = static_cast<char>(random());
    // The stream carries no check of its own: damage is refused or decodes
    // to other bytes of the same length.
    const std::optional<std::string> result = DecompressBytes(noisy);
    if (result) {
      ASSERT_EQ(result->size(), plain.size());
    }
  }
}

TEST(CompressedFile, FilesRoundTripAndFailuresKeepTheTarget) {
  ScratchFolder scratch;
  const std::string plain = Repetitive(70000);
  const std::string source = scratch.Write("plain.DME", plain);
  ASSERT_EQ(CompressFile(source, scratch / "packed.DMEZ"), kCompressOk);
  EXPECT_EQ(IsCompressedFile(scratch / "packed.DMEZ"), 1);
  ASSERT_EQ(DecompressFile(scratch / "packed.DMEZ", scratch / "back.dme"), kCompressOk);
  EXPECT_EQ(ScratchFolder::Read(scratch / "back.dme"), plain);

  std::string error;
  EXPECT_EQ(CompressFile(scratch / "missing.DME", scratch / "x.DMEZ", &error),
            kCompressSourceUnreadable);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(CompressFile(source, scratch / "no/folder/x.DMEZ"), kCompressTargetNotCreated);
  // A damaged source leaves an existing target as it was.
  std::string packed = ScratchFolder::Read(scratch / "packed.DMEZ");
  const std::string target = scratch.Write("target.dme", "previous");
  const std::string truncated = scratch.Write("cut.DMEZ", packed.substr(0, packed.size() - 1));
  EXPECT_EQ(DecompressFile(truncated, target), kCompressBadData);
  EXPECT_EQ(ScratchFolder::Read(target), "previous");
}

TEST(CompressedFile, TotalBeyondWhatTheChunksHoldIsRefusedBeforeAllocating) {
  ScratchFolder scratch;
  const std::string target = scratch.Write("target.dme", "previous");
  // A sound header of 44 bytes announcing 4 GiB - 1 in four chunks of 1 GiB,
  // each one stored byte: no chunk can hold its share.
  const std::string huge = scratch.Write("huge.DMEZ", Header(0xFFFFFFFFull, 1u << 30) + Chunk("a") +
                                                          Chunk("b") + Chunk("c") + Chunk("d"));
  std::string error;
  EXPECT_EQ(DecompressFile(huge, target, &error), kCompressBadData);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ScratchFolder::Read(target), "previous");
  // Four-byte streams may hold a gigabyte each: the caller's limit refuses
  // the total before anything is decoded.
  const std::string coded =
      scratch.Write("coded.DMEZ", Header(0xFFFFFFFFull, 1u << 30) + Chunk("abcd") + Chunk("efgh") +
                                      Chunk("ijkl") + Chunk("mnop"));
  EXPECT_EQ(DecompressFile(coded, target, &error, 256u << 20), kCompressSourceTooLarge);
  EXPECT_EQ(ScratchFolder::Read(target), "previous");
  // The limit is on the plain size: 6 bytes pass a limit of 6, not of 5.
  const std::string six = scratch.Write("six.DMEZ", Header(6, 4) + Chunk("0123") + Chunk("45"));
  EXPECT_EQ(DecompressFile(six, target, nullptr, 5), kCompressSourceTooLarge);
  EXPECT_EQ(ScratchFolder::Read(target), "previous");
  ASSERT_EQ(DecompressFile(six, target, nullptr, 6), kCompressOk);
  EXPECT_EQ(ScratchFolder::Read(target), "012345");
}

// With the bound of the plain file's own header, what cannot be a model file
// of that size is refused before a byte of it is written: four streams of
// four bytes claiming 4 GiB of a file whose head is no DME header, and a DME
// of an empty 3 x 3 x 3 grid followed by more than its columns can hold.
TEST(CompressedFile, APlainSizeBeyondWhatItsHeaderAllowsIsRefusedBeforeWriting) {
  ScratchFolder scratch;
  const std::string target = scratch.Write("target.dme", "previous");
  const PlainSizeBound dme = [](std::string_view head) {
    return PlainModelFileBound(ModelFileKind::kDme, head);
  };
  std::string frame = Header(0xFFFFFFFFull, 1u << 30);
  for (int i = 0; i < 4; ++i) frame += Chunk(std::string(4, '\0'));
  const std::string claim = scratch.Write("claim.DMEZ", frame);
  ASSERT_EQ(frame.size(), 56u);
  std::string error;
  EXPECT_EQ(DecompressFile(claim, target, &error, kLzmsMaxPlainBytes, dme), kCompressBadData);
  EXPECT_NE(error.find("larger than its own header allows"), std::string::npos) << error;
  EXPECT_EQ(ScratchFolder::Read(target), "previous");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 2);

  testing::FileBytes empty;
  empty.Text("V1.0M       ");
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}) empty.Put(v);
  empty.Put(int32_t{3}).Put(int32_t{3}).Put(int32_t{3}).Put(1.0).Put(0.0).Put(0.0).Put(0.0);
  for (int c = 0; c < 27; ++c) empty.Put(int32_t{0});
  const uint64_t bound = dme(empty.Data);
  ASSERT_EQ(bound, kDmeHeaderBytes + 27 * (4 + 13 * kMaxColumnValues));
  for (const uint64_t tail : {uint64_t{100000}, bound}) {
    const std::string plain = empty.Data + Repetitive(tail);
    const std::string packed = scratch.Write("tail.DMEZ", *CompressBytes(plain));
    const bool fits = plain.size() <= bound;
    EXPECT_EQ(DecompressFile(packed, target, nullptr, kLzmsMaxPlainBytes, dme),
              fits ? kCompressOk : kCompressBadData)
        << tail;
    EXPECT_EQ(ScratchFolder::Read(target), fits ? plain : "previous") << tail;
    scratch.Write("target.dme", "previous");
  }
  // Chunks shorter than the header: the first of them are read together
  // before anything is written.
  std::string small = Header(empty.Data.size(), 100);
  for (size_t at = 0; at < empty.Data.size(); at += 100) small += Chunk(empty.Data.substr(at, 100));
  const std::string chunked = scratch.Write("small.DMEZ", small);
  ASSERT_EQ(DecompressFile(chunked, target, nullptr, kLzmsMaxPlainBytes, dme), kCompressOk);
  EXPECT_EQ(ScratchFolder::Read(target), empty.Data);
  std::string none = Header(4000, 100);
  for (int i = 0; i < 40; ++i) none += Chunk(std::string(100, 'x'));
  EXPECT_EQ(DecompressFile(scratch.Write("none.DMEZ", none), target, nullptr, kLzmsMaxPlainBytes,
                           dme),
            kCompressBadData);
  EXPECT_EQ(ScratchFolder::Read(target), empty.Data);
}

// The peak resident size of the process, in bytes.
uint64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

TEST(CompressedFile, LargePlainDataIsDecodedChunkByChunk) {
  // A file of 16 KiB declaring 128 MiB in chunks of 64 KiB, each a stream of
  // four bytes that the codec expands to a whole chunk: the plain data goes
  // to the target chunk by chunk, never whole into memory.
  constexpr uint32_t kChunk = 64u << 10;
  constexpr uint64_t kTotal = 128ull << 20;
  std::string frame = Header(kTotal, kChunk);
  for (uint64_t i = 0; i < kTotal / kChunk; ++i) frame += Chunk(std::string(4, '\0'));
  ScratchFolder scratch;
  const std::string packed = scratch.Write("large.DMEZ", frame);
  const uint64_t before = PeakResidentBytes();
  ASSERT_EQ(DecompressFile(packed, scratch / "large.dme"), kCompressOk);
  EXPECT_LT(PeakResidentBytes() - before, 32ull << 20);
  EXPECT_EQ(std::filesystem::file_size(scratch / "large.dme"), kTotal);
}

// Bytes like machine code, whose calls (0xE8) the codec's x86 filter
// rewrites: what a stretch unpacked short of its chunk's end may get wrong
// near the cut.
std::string CodeLike(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes;
  while (bytes.size() < size) {
    switch (random() % 4) {
      case 0:
        bytes += '\xE8';
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(random() % 16);
        break;
      case 1:
        bytes += "\x48\x8B\x45";
        break;
      default:
        bytes += static_cast<char>(random() % 64);
    }
  }
  bytes.resize(size);
  return bytes;
}

// A frame of chunks of the given size, each compressed on its own.
std::string FrameOf(std::string_view plain, uint32_t chunk) {
  std::string frame = Header(plain.size(), chunk);
  for (size_t at = 0; at < plain.size(); at += chunk) {
    const std::string piece(plain.substr(at, chunk));
    frame += Chunk(CompressBytes(piece)->substr(28));
  }
  return frame;
}

// Read as it is unpacked, a compressed file gives its plain bytes whatever
// the pieces it is read in, across chunks and skips, and unpacks no chunk
// before a read reaches it.
TEST(CompressedFile, AStreamReadsThePlainBytesAndUnpacksOnlyWhatIsRead) {
  ScratchFolder scratch;
  constexpr uint32_t kChunk = 256u << 10;
  const std::string plain = CodeLike(2 * kChunk + 12345, 11);
  const std::string frame = FrameOf(plain, kChunk);
  const std::string path = scratch.Write("code.DMEZ", frame);
  for (const size_t piece : {size_t{1} << 20, size_t{65537}, size_t{4093}}) {
    CompressedModelStream stream;
    ASSERT_EQ(stream.Open(path), kCompressOk);
    EXPECT_EQ(stream.Size(), plain.size());
    std::string read;
    std::string buffer(piece, '\0');
    while (stream.Left() > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(piece, stream.Left()));
      ASSERT_TRUE(stream.ReadBytes(buffer.data(), n)) << piece << " at " << read.size();
      read.append(buffer, 0, n);
    }
    EXPECT_TRUE(read == plain) << piece;
    EXPECT_FALSE(stream.ReadBytes(buffer.data(), 1)) << "past the end";
    EXPECT_EQ(stream.Failure(), kCompressOk) << "asking past the end is no damage";
  }
  CompressedModelStream stream;
  ASSERT_EQ(stream.Open(path), kCompressOk);
  std::string head(100, '\0');
  ASSERT_TRUE(stream.ReadBytes(head.data(), head.size()));
  EXPECT_EQ(head, plain.substr(0, 100));
  EXPECT_LE(stream.Unpacked(), kChunk) << "the first chunk only";
  ASSERT_TRUE(stream.Skip(kChunk + 5 - 100));
  ASSERT_TRUE(stream.ReadBytes(head.data(), head.size()));
  EXPECT_EQ(head, plain.substr(kChunk + 5, 100));
  EXPECT_LE(stream.Unpacked(), 2 * kChunk);
  // A damaged second chunk is damage, found when it is reached.
  std::string broken = frame;
  broken[broken.size() / 2] ^= 0x5A;
  broken[broken.size() / 2 + 1] ^= 0xA5;
  CompressedModelStream damaged;
  ASSERT_EQ(damaged.Open(scratch.Write("damaged.DMEZ", broken)), kCompressOk);
  bool whole = true;
  for (uint64_t at = 0; whole && damaged.Left() > 0; at += 4096)
    whole = damaged.Skip(std::min<uint64_t>(4096, damaged.Left()));
  if (!whole) EXPECT_EQ(damaged.Failure(), kCompressBadData);
  // The buffers of a chunk count against the caller's limit when opened.
  CompressedModelStream limited;
  EXPECT_EQ(limited.Open(path, kChunk), kCompressSourceTooLarge);
}

// A DME image followed by more bytes, plain or compressed, is refused with
// its reason; compressed and declaring gigabytes, it is refused having
// unpacked no more than its first chunk, its header showing that its grid
// cannot hold that much.
TEST(CompressedFile, BytesBeyondTheModelAreRefusedBeforeTheyAreUnpacked) {
  ScratchFolder scratch;
  DexelModel sample;
  testing::MakeSampleModel(sample, true);
  const std::string image = BuildDmeImage(sample, 0, WorkOffsetFrame{});
  const WorkOffsetFrame frame{};
  struct Case {
    std::string Name, Bytes;
    std::string Why;
  };
  constexpr uint32_t kChunk = 1u << 20;
  const std::string zeroChunk = Chunk(CompressBytes(std::string(kChunk, '\0'))->substr(28));
  // The image and zeros to 4 GiB - 1 in chunks of 1 MiB.
  std::string first = image;
  first.resize(kChunk, '\0');
  std::string bomb = Header(0xFFFFFFFFull, kChunk) + Chunk(CompressBytes(first)->substr(28));
  for (uint64_t i = 1; i < 0xFFFFFFFFull / kChunk; ++i) bomb += zeroChunk;
  bomb += Chunk(CompressBytes(std::string(0xFFFFFFFFull % kChunk, '\0'))->substr(28));
  ASSERT_LT(bomb.size(), 1u << 20);
  const Case cases[] = {
      {"one.DME", image + "x", "bytes follow its last column"},
      {"junk.DME", image + Random(1 << 20, 3), "it holds more bytes than its grid can"},
      {"one.DMEZ", *CompressBytes(image + "x"), "bytes follow its last column"},
      {"bomb.DMEZ", bomb, "it holds more bytes than its grid can"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = scratch.Write(c.Name, c.Bytes);
    DexelModel model;
    std::string why;
    if (IsCompressedFile(path) == 0) {
      EXPECT_EQ(LoadDmeFile(model, path, 0, frame, 64u << 20, &why), kModelBadGrid);
    } else {
      CompressedModelStream stream;
      ASSERT_EQ(stream.Open(path), kCompressOk);
      char tag[kDmeTagBytes];
      ASSERT_TRUE(stream.ReadBytes(tag, sizeof tag));
      EXPECT_EQ(LoadDmeBody(model, stream, 0, frame, 64u << 20, &why), kModelBadGrid);
      EXPECT_EQ(stream.Failure(), kCompressOk);
      EXPECT_LE(stream.Unpacked(), kChunk);
    }
    EXPECT_EQ(why, c.Why);
    EXPECT_FALSE(model.Allocated());
  }
  // The image alone loads, from either form.
  DexelModel model;
  ASSERT_EQ(LoadDmeFile(model, scratch.Write("s.DME", image), 0, frame), kModelOk);
  testing::ExpectSameModel(sample, model);
}

TEST(CompressedFile, RecognisedByTheWholeHeader) {
  ScratchFolder scratch;
  struct Case {
    const char* name;
    std::string bytes;
    int32_t compressed;
  };
  std::string badCheck = Header(6, 4);
  badCheck[6] = static_cast<char>(badCheck[6] + 1);
  const std::vector<Case> cases = {
      {"compressed", *CompressBytes(Repetitive(1000)), 1},
      {"header alone", Header(6, 4), 1},
      {"empty", "", 0},
      {"first byte only", "\x0A plain DME file with a newline first........", 0},
      {"plain DME", "V1.0M       " + std::string(200, '\0'), 0},
      {"bad check byte", badCheck, 0},
      {"total of 4 GiB", Header(1ull << 32, 1u << 26), 0},
      {"short header", Header(6, 4).substr(0, 23), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsCompressedFile(scratch.Write("f.DMEZ", c.bytes)), c.compressed) << c.name;
  EXPECT_EQ(IsCompressedFile(scratch / "missing.DMEZ"), 0);
}

TEST(CompressedFile, AvailabilityIsAskedOnce) {
  CompressionApiCache cache;
  EXPECT_EQ(IsCompressionApiAvailable(cache), 1);
  EXPECT_EQ(cache.Available, 1);
  cache.Available = 0;  // a cached answer is not asked again
  EXPECT_EQ(IsCompressionApiAvailable(cache), 0);
}

}  // namespace
}  // namespace vestan
