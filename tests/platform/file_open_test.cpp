#include "platform/file_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::ScratchFolder;

TEST(FileOpen, BackslashesSeparateFolders) {
  ScratchFolder scratch;
  scratch.Write("sub/a.txt", "x");
  EXPECT_TRUE(OpenFileStream(scratch.Path() + "sub\\a.txt", "r"));
  EXPECT_FALSE(OpenFileStream("", "r"));
  EXPECT_FALSE(CanOpenForReading(scratch / "sub"));  // a folder is no file
  EXPECT_EQ(ReadFileBytes(scratch / "sub/a.txt"), "x");
  EXPECT_FALSE(ReadFileBytes(scratch / "none.txt"));
}

// Every byte, NULs included, of files empty, small and larger than one read.
TEST(FileOpen, ReadFileBytesReadsTheWholeFile) {
  ScratchFolder scratch;
  std::string large(200000, 'a');
  for (size_t i = 0; i < large.size(); i += 97) large[i] = static_cast<char>(i % 251);
  for (const std::string& bytes : {std::string(), std::string("a\0b", 3), large}) {
    const std::string file = scratch.Write("bytes.bin", bytes);
    EXPECT_EQ(ReadFileBytes(file), bytes) << bytes.size();
  }
}

TEST(FileOpen, ReplaceKeepsModeAndLeavesNoTemporaryFile) {
  ScratchFolder scratch;
  const std::string file = scratch.Write("vestan.ini", "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  EXPECT_EQ(ReplaceFileContents(file, "new"), kFileReplaced);
  EXPECT_EQ(ScratchFolder::Read(file), "new");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 1);
}

TEST(FileOpen, ReplaceThroughLinkKeepsLink) {
  ScratchFolder scratch;
  const std::string target = scratch.Write("real.ini", "old");
  std::filesystem::create_symlink(target, scratch / "link.ini");
  EXPECT_EQ(ReplaceFileContents(scratch / "link.ini", "new"), kFileReplaced);
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "link.ini"));
  EXPECT_EQ(ScratchFolder::Read(target), "new");
}

TEST(FileOpen, FailedReplaceReportsAndLeavesOldState) {
  ScratchFolder scratch;
  std::string error;
  EXPECT_EQ(ReplaceFileContents(scratch / "missing/x.ini", "new", &error), kFileTempNotCreated);
  EXPECT_FALSE(error.empty());
  // A folder in the way: the rename fails, the folder and its file stay.
  scratch.Write("taken/keep.txt", "keep");
  error.clear();
  EXPECT_EQ(ReplaceFileContents(scratch / "taken", "new", &error), kFileNotRenamed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ScratchFolder::Read(scratch / "taken/keep.txt"), "keep");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 1);
}

TEST(FileOpen, WriteProtectedFileIsNotReplaced) {
  ScratchFolder scratch;
  const std::string file = scratch.Write("vestan.ini", "pinned");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  std::string error;
  EXPECT_EQ(ReplaceFileContents(file, "new", &error), kFileNotWritten);
  EXPECT_NE(error.find("write-protected"), std::string::npos);
  EXPECT_EQ(ScratchFolder::Read(file), "pinned");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 1);
}

// A file written in pieces: the target keeps its old content until the
// commit, and a file abandoned before it leaves nothing behind.
TEST(FileOpen, ReplacementFileInPieces) {
  ScratchFolder scratch;
  const std::string file = scratch.Write("part.stl", "old");
  const auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(scratch.Path()),
                         std::filesystem::directory_iterator());
  };
  {
    ReplacementFile out;
    ASSERT_EQ(out.Open(file), kFileReplaced);
    EXPECT_TRUE(out.Write("0123"));
    EXPECT_TRUE(out.Write("456789"));
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(ScratchFolder::Read(file), "old");
  }
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(ScratchFolder::Read(file), "old");

  ReplacementFile out;
  ASSERT_EQ(out.Open(file), kFileReplaced);
  EXPECT_TRUE(out.Write("0123456789"));
  EXPECT_TRUE(out.WriteAt(2, "ab"));
  EXPECT_EQ(out.Commit(), kFileReplaced);
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(ScratchFolder::Read(file), "01ab456789");
  EXPECT_EQ(entries(), 1);
  std::string error;
  EXPECT_EQ(out.Commit(&error), kFileNotWritten);  // nothing open any more
  EXPECT_FALSE(out.Write("x"));

  // A folder that does not exist: nothing is written, and the reason is given.
  ReplacementFile nowhere;
  EXPECT_EQ(nowhere.Open(scratch / "missing/x.dme", &error), kFileTempNotCreated);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(nowhere.Write("x"));
  EXPECT_EQ(nowhere.Commit(), kFileNotWritten);
}

// A large file synced before its rename has its first pieces sent to the
// disk while the rest is written: it arrives whole all the same.
TEST(FileOpen, ALargeReplacementFileArrivesWhole) {
  ScratchFolder scratch;
  const std::string file = scratch.Write("cut.dme", "old");
  std::string expected;
  ReplacementFile out;
  ASSERT_EQ(out.Open(file), kFileReplaced);
  for (int piece = 0; piece < 20; ++piece) {
    const std::string bytes(size_t{1} << 20, static_cast<char>('a' + piece));
    EXPECT_TRUE(out.Write(bytes));
    expected += bytes;
  }
  EXPECT_EQ(out.Commit(), kFileReplaced);
  EXPECT_TRUE(ScratchFolder::Read(file) == expected);
}

// A report written as it goes keeps the name's last report until it is
// committed, and then takes the name itself: a link standing there is
// replaced (its target untouched), a file keeps its permissions. Anything
// else at the name (a folder, a pipe) and a write-protected report are
// refused, left as they are.
TEST(FileOpen, AReportTakesItsNameWholeWhenCommitted) {
  ScratchFolder scratch;
  const std::string old = scratch.Write("report.txt", "last report\n");
  ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
  const std::string target = scratch.Write("target.txt", "not a report\n");
  std::filesystem::create_symlink(target, scratch / "linked.txt");
  std::filesystem::create_symlink(scratch / "nowhere", scratch / "dangling.txt");
  const auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(scratch.Path()),
                         std::filesystem::directory_iterator());
  };
  for (const std::string name : {"report.txt", "linked.txt", "dangling.txt"}) {
    ReportStream report;
    ASSERT_EQ(report.Open(scratch / name), kFileReplaced) << name;
    report.Write("<<< REPORT >>>\n");
    // More than a buffered piece, so that some of it is in the file.
    const std::string lines(100000, 'x');
    report.Write(lines);
    EXPECT_EQ(entries(), 5) << name << ": the report's temporary file beside the others";
    if (std::string(name) == "report.txt") EXPECT_EQ(ScratchFolder::Read(old), "last report\n");
    EXPECT_EQ(report.Commit(), kFileReplaced) << name;
    EXPECT_FALSE(report.IsOpen());
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / name)) << name;
    EXPECT_EQ(ScratchFolder::Read(scratch / name), "<<< REPORT >>>\n" + lines) << name;
    EXPECT_EQ(entries(), 4) << name;
  }
  EXPECT_EQ(ScratchFolder::Read(target), "not a report\n");
  struct stat info {};
  ASSERT_EQ(::stat(old.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  ASSERT_EQ(::mkfifo((scratch / "pipe.txt").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch / "folder.txt");
  const std::string pinned = scratch.Write("pinned.txt", "pinned\n");
  ASSERT_EQ(::chmod(pinned.c_str(), 0444), 0);
  for (const std::string name : {"pipe.txt", "folder.txt", "pinned.txt"}) {
    ReportStream report;
    std::string error;
    EXPECT_LT(report.Open(scratch / name, &error), 0) << name;
    EXPECT_FALSE(error.empty()) << name;
    EXPECT_FALSE(report.IsOpen()) << name;
    report.Write("lost");
    EXPECT_LT(report.Commit(), 0) << name;
  }
  EXPECT_EQ(std::filesystem::status(scratch / "pipe.txt").type(),
            std::filesystem::file_type::fifo);
  EXPECT_EQ(ScratchFolder::Read(pinned), "pinned\n");
  EXPECT_EQ(entries(), 7);
}

// A process that has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// A save removes what saves of the same file killed half-way left beside it,
// and nothing else: not the temporary files of live processes (of this
// machine by number, of any by their lock), of other files, nor anything
// that is not a plain file.
TEST(FileOpen, ASaveRemovesTheStaleTemporaryFilesOfItsTarget) {
  ScratchFolder scratch;
  const std::string dead = std::to_string(EndedProcess());
  const std::string stale = scratch.Write("out.dme.tmp" + dead + "_0", "killed");
  const std::vector<std::string> kept = {
      scratch.Write("out.dme.tmp" + std::to_string(::getpid()) + "_7", "this process"),
      scratch.Write("out.dme.tmp" + std::to_string(::getppid()) + "_0", "a live process"),
      scratch.Write("out.dme.tmp" + dead + "_1", "locked elsewhere"),
      scratch.Write("other.dme.tmp" + dead + "_0", "another file"),
      scratch.Write("out.dme.tmp" + dead + "x", "no separator"),
      scratch.Write("out.dme.tmp" + dead + "_9/inside", "a folder"),
  };
  std::filesystem::create_symlink(scratch / "other.dme.tmp" + dead + "_0",
                                  scratch / "out.dme.tmp" + dead + "_5");
  const int locked = ::open(kept[2].c_str(), O_RDONLY);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);
  EXPECT_EQ(ReplaceFileContents(scratch / "out.dme", "saved"), kFileReplaced);
  ::close(locked);
  EXPECT_FALSE(std::filesystem::exists(stale));
  for (const std::string& file : kept) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "out.dme.tmp" + dead + "_5"));
  EXPECT_EQ(ScratchFolder::Read(scratch / "out.dme"), "saved");
}

TEST(FileOpen, PipesAreNotReadAsFiles) {
  ScratchFolder scratch;
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(CanOpenForReading(scratch / "pipe"));  // would block
  EXPECT_FALSE(ReadFileBytes(scratch / "pipe"));
}

// Only regular files open, in every mode, judged on what was opened: a pipe
// (one with a reader at its other end too), a folder, a device, a link to
// a pipe. Before, a pipe standing where the log or a report goes held the
// program up for ever.
TEST(FileOpen, OnlyRegularFilesOpenInAnyMode) {
  ScratchFolder scratch;
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch / "folder");
  std::filesystem::create_symlink(scratch / "pipe", scratch / "link");
  std::string file;
  // A reader waiting on a second pipe: a writer's open would not block.
  ASSERT_EQ(::mkfifo((scratch / "read").c_str(), 0600), 0);
  const int reader = ::open((scratch / "read").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const char* mode : {"r", "rb", "r+", "w", "wb+", "a", "a+"}) {
    for (const std::string& other : {scratch / "pipe", scratch / "read", scratch / "folder",
                                     std::string("/dev/null"), scratch / "link"}) {
      EXPECT_FALSE(OpenFileStream(other, mode)) << other << " " << mode;
    }
    file = scratch.Write("file.txt", "text");
    const FileStream opened = OpenFileStream(file, mode);
    ASSERT_TRUE(opened) << mode;
    EXPECT_EQ(StreamSize(opened.get()), mode[0] == 'w' ? 0u : 4u) << mode;
  }
  ::close(reader);
  EXPECT_EQ(OpenRegularFile(scratch / "pipe", O_RDONLY), -1);
  EXPECT_EQ(errno, EINVAL);
  const int fd = OpenRegularFile(file, O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads block again, as for any file";
  ::close(fd);
  EXPECT_FALSE(OpenFileStream(scratch / "missing/x.txt", "w"));
  EXPECT_EQ(errno, ENOENT) << "a missing folder still says so";
}

}  // namespace
}  // namespace vestan
