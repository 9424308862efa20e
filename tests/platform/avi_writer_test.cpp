/*
 * Tests the AVI writer by writing movies into a scratch folder and reading them back with the test
 * AVI reader and, where installed, with ffprobe and ffmpeg. A movie is opened with a stream format
 * of width, height, frame rate and name, and is fed frames of exactly FrameBytes each. It appears
 * at its path only when Close succeeds. A writer dropped without a close leaves an existing file
 * as it was and no other file behind.
 */
#include "platform/avi_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/avi_reader.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::AviRead;
using testing::ReadAvi;
using testing::ScratchFolder;

// A frame whose every byte tells the frame and its place.
std::vector<uint8_t> Frame(size_t bytes, int frame) {
  // Byte i of frame f is i·7 + f·31 modulo 256, so frames differ from each other and a byte out of
  // place shows.
  std::vector<uint8_t> f(bytes);
  for (size_t i = 0; i < bytes; ++i) f[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(frame) * 31);
  return f;
}

TEST(AviWriter, WritesKeyFramesWithHeadersAndIndex) {
  ScratchFolder dir;
  const std::string path = dir / "cut.avi";
  AviWriter avi;
  // 5 pixels make 15 bytes a row, padded to 16.
  ASSERT_EQ(avi.Open(path, {5, 3, 5, "Cutting Simulation"}), kFileReplaced);
  // Three rows of 16 bytes.
  EXPECT_EQ(avi.FrameBytes(), 48u);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the movie appears only when it is closed";
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(Frame(avi.FrameBytes(), i));
    ASSERT_TRUE(avi.AddFrame(frames.back()));
  }
  std::string error;
  ASSERT_EQ(avi.Close(&error), kFileReplaced) << error;
  EXPECT_FALSE(avi.IsOpen());

  const AviRead r = ReadAvi(path);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.RiffSize, r.FileSize - 8);
  // A rate of 5 frames a second gives 1 000 000 / 5 = 200 000 microseconds a frame.
  EXPECT_EQ(r.MicroSecPerFrame, 200000u);
  EXPECT_EQ(r.Flags & 0x10u, 0x10u) << "AVIF_HASINDEX";
  EXPECT_EQ(r.TotalFrames, 3u);
  EXPECT_EQ(r.Streams, 1u);
  EXPECT_EQ(r.Width, 5u);
  EXPECT_EQ(r.Height, 3u);
  EXPECT_EQ(r.Type, "vids");
  EXPECT_EQ(r.Scale, 1u);
  EXPECT_EQ(r.Rate, 5u);
  EXPECT_EQ(r.Length, 3u);
  EXPECT_EQ(r.Quality, 0xFFFFFFFFu);
  EXPECT_EQ(r.Rect[2], 5);
  EXPECT_EQ(r.Rect[3], 3);
  EXPECT_EQ(r.HeaderSize, 40u);
  EXPECT_EQ(r.BitmapWidth, 5u);
  EXPECT_EQ(r.BitmapHeight, 3u) << "positive: bottom-up rows";
  EXPECT_EQ(r.Planes, 1);
  EXPECT_EQ(r.BitCount, 24);
  EXPECT_EQ(r.Compression, 0u);
  EXPECT_EQ(r.ImageSize, 48u);
  EXPECT_EQ(r.Name, "Cutting Simulation");
  ASSERT_EQ(r.Frames.size(), 3u);
  ASSERT_EQ(r.Index.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.Frames[i], std::string(frames[i].begin(), frames[i].end())) << "frame " << i;
    EXPECT_EQ(r.Index[i].Id, "00db");
    EXPECT_EQ(r.Index[i].Flags, 0x10u) << "every frame is a key frame";
    // Each index entry must point where the reader found that frame's data.
    EXPECT_EQ(r.Index[i].Offset, r.FrameOffsets[i]) << "frame " << i;
    EXPECT_EQ(r.Index[i].Size, 48u);
  }
  // Nothing but the movie is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A movie longer than the bytes after which its frames are sent to the disk
// (here twice over and a part) reads back whole, and appears only when it
// is closed.
TEST(AviWriter, ALongMovieSentToTheDiskAlongTheWayReadsBackWhole) {
  ScratchFolder dir;
  const std::string path = dir / "long.avi";
  AviWriter avi;
  ASSERT_EQ(avi.Open(path, {640, 480, 25, "x"}), kFileReplaced);
  // The count is one more than the number of frames that fit in two and a half times kSyncBytes,
  // so frames are sent to the disk at least twice.
  const int count = static_cast<int>(5 * AviWriter::kSyncBytes / 2 / avi.FrameBytes()) + 1;
  for (int i = 0; i < count; ++i) ASSERT_TRUE(avi.AddFrame(Frame(avi.FrameBytes(), i))) << i;
  // The frames already sent to the disk are not at the path yet.
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(avi.Close(), kFileReplaced);
  const AviRead r = ReadAvi(path);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.TotalFrames, static_cast<uint32_t>(count));
  ASSERT_EQ(r.Frames.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> frame = Frame(avi.FrameBytes(), i);
    EXPECT_EQ(r.Frames[static_cast<size_t>(i)], std::string(frame.begin(), frame.end())) << i;
  }
}

TEST(AviWriter, RefusesWhatCannotBeAMovie) {
  ScratchFolder dir;
  AviWriter avi;
  // Zero width, negative height, zero rate and a width of 40000 are each refused.
  for (const AviStreamFormat& bad : {AviStreamFormat{0, 3, 1, ""}, AviStreamFormat{4, -1, 1, ""},
                                     AviStreamFormat{4, 3, 0, ""}, AviStreamFormat{40000, 3, 1, ""}})
    EXPECT_EQ(avi.Open(dir / "bad.avi", bad), kAviBadFormat) << bad.Width << "x" << bad.Height;
  // After a refused open nothing is open, so frames are refused and Close reports kAviNotOpen.
  EXPECT_FALSE(avi.AddFrame(std::vector<uint8_t>(12)));
  EXPECT_EQ(avi.Close(), kAviNotOpen);

  ASSERT_EQ(avi.Open(dir / "one.avi", {4, 1, 1, "x"}), kFileReplaced);
  // 4 pixels make 12 bytes a row, so 11 bytes is refused and not counted.
  EXPECT_FALSE(avi.AddFrame(std::vector<uint8_t>(11))) << "a frame of another size";
  EXPECT_EQ(avi.FrameCount(), 0);
  ASSERT_EQ(avi.Close(), kFileReplaced);
  const AviRead r = ReadAvi(dir / "one.avi");
  ASSERT_TRUE(r.Ok) << r.Error;
  // A closed movie with no frames still reads back, with an empty index and a rate of 1 giving 1
  // 000 000 microseconds a frame.
  EXPECT_EQ(r.TotalFrames, 0u);
  EXPECT_TRUE(r.Index.empty());
  EXPECT_EQ(r.MicroSecPerFrame, 1000000u);
}

TEST(AviWriter, ReplacesAnOldMovieOnlyAtTheClose) {
  ScratchFolder dir;
  const std::string path = dir.Write("old.avi", "old movie");
  {
    AviWriter avi;
    ASSERT_EQ(avi.Open(path, {2, 2, 1, "x"}), kFileReplaced);
    ASSERT_TRUE(avi.AddFrame(Frame(avi.FrameBytes(), 0)));
    // Given up without a close: the old file stays, the temporary one goes.
  }
  EXPECT_EQ(ScratchFolder::Read(path), "old movie");
  AviWriter avi;
  ASSERT_EQ(avi.Open(path, {2, 2, 1, "x"}), kFileReplaced);
  // A close with no frames is enough to replace the old file.
  ASSERT_EQ(avi.Close(), kFileReplaced);
  EXPECT_TRUE(ReadAvi(path).Ok);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(AviWriter, FfprobeReadsTheMovie) {
  // The check needs the external ffprobe; without it the test is skipped rather than failed.
  if (std::system("ffprobe -version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffprobe is not installed here";
  ScratchFolder dir;
  const std::string path = dir / "probe.avi";
  AviWriter avi;
  ASSERT_EQ(avi.Open(path, {33, 17, 5, "Cutting Simulation"}), kFileReplaced);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(avi.AddFrame(Frame(avi.FrameBytes(), i)));
  ASSERT_EQ(avi.Close(), kFileReplaced);
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  // One line of width, height, frame rate and the number of frames ffprobe counted.
  EXPECT_EQ(out, "33,17,5/1,4\n");

  // The last frame decoded as top-down red, green, blue rows: our rows are
  // bottom-up and blue first.
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) return;
  const std::vector<uint8_t> last = Frame(avi.FrameBytes(), 3);
  const size_t row = AviRowBytes(33);
  std::string expected;
  // Rows are walked from the last stored one, y = 16, to the first, and each pixel's three bytes
  // are reversed, to match what ffmpeg gives in rgb24.
  for (int y = 16; y >= 0; --y)
    for (int x = 0; x < 33; ++x) {
      const uint8_t* p = &last[static_cast<size_t>(y) * row + 3 * static_cast<size_t>(x)];
      expected += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
    }
  // The select filter picks frame index 3, the fourth and last written, and one frame of raw rgb24
  // is written to the pipe.
  const std::string decode = "ffmpeg -v error -i '" + path +
                             "' -vf select='eq(n\\,3)' -frames:v 1 -f rawvideo -pix_fmt rgb24 -";
  pipe = popen(decode.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string decoded;
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) decoded.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(decoded, expected);
}

}  // namespace
}  // namespace vestan
