/*
 * Checks the log file and the report writers beside it. A LogFile is opened on a folder, where
 * vestan.log is created or appended to, and an unopened log writes nothing. WriteLogLine starts an
 * entry stamped with the local time and AppendLogText continues that entry. OpenOutputFile and
 * OpenOutputReport open a report at a path, making at most one missing folder level, and on
 * failure show a host message chosen by the english flag. A ReportStream leaves the old report
 * whole until Commit, and when appending copies only a regular file's old lines.
 */
#include "platform/log_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "platform/file_open.h"
#include "support/recording_host.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::ScratchFolder;

TEST(LogFile, EntryStartsWithLocalTimeAndFullwidthColon) {
  std::tm time{};
  // tm_year counts from 1900 and tm_mon from zero, so these fields give 2024/03/02.
  time.tm_year = 2024 - 1900;
  time.tm_mon = 2;
  time.tm_mday = 2;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 3;
  // Each field is zero-padded to two digits, and the colon is the two bytes 0x81 0x46.
  EXPECT_EQ(FormatLogEntry(time, "prog.nc"), "2024/03/02 09:05:03\x81\x46prog.nc");
}

TEST(LogFile, OpensInMissingLogFolderAndAppendsEntries) {
  ScratchFolder scratch;
  const std::string folder = scratch / "logs";
  LogFile log;
  // The logs folder does not exist yet: opening makes it and creates vestan.log inside.
  OpenLogFile(log, folder);
  ASSERT_TRUE(log.Stream);
  WriteLogLine(log, "a.nc");
  // AppendLogText continues the same entry, so a.nc and the message end up on one line.
  AppendLogText(log, " - The Work data does not exist.\n");
  CloseLogFile(log);
  // A trailing slash names the same file, and reopening appends rather than truncating.
  OpenLogFile(log, folder + "/");
  WriteLogLine(log, "b.nc");
  AppendLogText(log, "\n");
  CloseLogFile(log);

  const std::string text = ScratchFolder::Read(folder + "/vestan.log");
  const size_t first = text.find('\n');
  ASSERT_NE(first, std::string::npos);
  // "yyyy/mm/dd hh:mm:ss" is 19 characters, then the two-byte colon.
  EXPECT_EQ(text.substr(19, 2), "\x81\x46");
  // The first entry's text runs from byte 21, that is 19 time characters plus 2 colon bytes, to
  // its line end.
  EXPECT_EQ(text.substr(21, first - 21), "a.nc - The Work data does not exist.");
  // The second entry starts after the first newline, and its text begins 21 bytes further on.
  EXPECT_EQ(text.substr(first + 1 + 21), "b.nc\n");
}

TEST(LogFile, ClosedLogWritesNothing) {
  ScratchFolder scratch;
  LogFile log;
  OpenLogFile(log, scratch / "missing/twice");  // two levels: cannot be made
  EXPECT_FALSE(log.Stream);
  WriteLogLine(log, "ignored");
  AppendLogText(log, "ignored\n");
  CloseLogFile(log);
  // Writing and closing a log that never opened do nothing, and no folder is left behind.
  EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));
}

TEST(OutputFile, CreatesOneMissingFolderLevel) {
  ScratchFolder scratch;
  RecordingHost host;
  const std::string folder = scratch / "reports";
  // false creates the file, and the missing reports folder one level up is made on the way.
  FileStream stream = OpenOutputFile(false, folder + "/length.txt", folder, &host, 1);
  ASSERT_TRUE(stream);
  std::fputs("first\n", stream.get());
  stream.reset();
  // true appends, so the earlier line stays ahead of the new one.
  stream = OpenOutputFile(true, folder + "/length.txt", folder, &host, 1);
  ASSERT_TRUE(stream);
  std::fputs("second\n", stream.get());
  stream.reset();
  EXPECT_EQ(ScratchFolder::Read(folder + "/length.txt"), "first\nsecond\n");
  // Success shows the host no message.
  EXPECT_TRUE(host.Messages.empty());
}

TEST(OutputFile, TwoMissingLevelsFailWithWarning) {
  ScratchFolder scratch;
  const std::string folder = scratch / "a/b";
  const std::string path = folder + "/verify.txt";
  // Both language flags are tried: 1 gives the English text and 0 the Japanese one.
  for (const int32_t english : {1, 0}) {
    RecordingHost host;
    EXPECT_FALSE(OpenOutputFile(false, path, folder, &host, english));
    ASSERT_EQ(host.Messages.size(), 1u);
    // The caption is the path that failed, and the message is shown topmost.
    EXPECT_EQ(host.Messages[0].Caption, path);
    EXPECT_EQ(host.Messages[0].Text, english ? "Write protect" : "書き込み保護されています");
    EXPECT_TRUE(host.Messages[0].Topmost);
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "a"));
  // Without a host nothing is shown.
  EXPECT_FALSE(OpenOutputFile(false, path, folder, nullptr, 1));
}

TEST(OutputFile, EmptyFolderCreatesNothing) {
  ScratchFolder scratch;
  RecordingHost host;
  // With an empty folder argument no folder is made, so the missing parent fails with one warning.
  EXPECT_FALSE(OpenOutputFile(false, scratch / "new/out.txt", "", &host, 1));
  EXPECT_FALSE(std::filesystem::exists(scratch / "new"));
  EXPECT_EQ(host.Messages.size(), 1u);
}

// A report put in place whole: the missing folder level made as for a
// file; replaced, or the last one kept at its head when appended to; the
// old one whole until the commit, and after a report given up.
TEST(OutputReport, ReplacesOrAppendsWholeAndKeepsTheLastUntilCommitted) {
  ScratchFolder scratch;
  RecordingHost host;
  const std::string folder = scratch / "reports";
  const std::string path = folder + "/length.txt";
  {
    ReportStream report;
    // Opened for replacing, the report reaches the file only at Commit.
    ASSERT_TRUE(OpenOutputReport(report, false, path, folder, &host, 1));
    report.Write("first\n");
    EXPECT_EQ(report.Commit(), kFileReplaced);
  }
  {
    ReportStream report;
    ASSERT_TRUE(OpenOutputReport(report, true, path, folder, &host, 1));
    report.Write("second\n");
    // Before the commit the file still holds only the last report.
    EXPECT_EQ(ScratchFolder::Read(path), "first\n");
    EXPECT_EQ(report.Commit(), kFileReplaced);
  }
  // Appending kept the last report at the head of the new one.
  EXPECT_EQ(ScratchFolder::Read(path), "first\nsecond\n");
  {
    ReportStream report;
    ASSERT_TRUE(OpenOutputReport(report, false, path, folder, &host, 1));
    // Destroyed without Commit, the report is given up and the file stays as it was.
    report.Write("given up\n");
  }
  EXPECT_EQ(ScratchFolder::Read(path), "first\nsecond\n");
  {
    ReportStream report;
    ASSERT_TRUE(OpenOutputReport(report, false, path, folder, &host, 1));
    report.Write("third\n");
    EXPECT_EQ(report.Commit(), kFileReplaced);
  }
  // A replacing open drops the old content once committed.
  EXPECT_EQ(ScratchFolder::Read(path), "third\n");
  EXPECT_TRUE(host.Messages.empty());

  const std::string deep = scratch / "a/b";
  for (const int32_t english : {1, 0}) {
    RecordingHost warned;
    ReportStream report;
    // Two missing levels fail here as for OpenOutputFile, with one warning captioned by the path.
    EXPECT_FALSE(OpenOutputReport(report, false, deep + "/length.txt", deep, &warned, english));
    ASSERT_EQ(warned.Messages.size(), 1u);
    EXPECT_EQ(warned.Messages[0].Caption, deep + "/length.txt");
    EXPECT_EQ(warned.Messages[0].Text, english ? "Write protect" : "書き込み保護されています");
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "a"));
}

// A UNIX socket bound at path, left standing when its descriptor closes.
bool BindSocketAt(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the path and its terminating NUL, so a path filling it is refused.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Appending, the report keeps only a file's lines: a link at its name is
// replaced, not read through; a FIFO or a socket there is neither read nor
// waited on, and is refused as any other report's writer refuses it; a
// report that stands but cannot be read is refused, not replaced.
TEST(OutputReport, AppendingNeitherReadsThroughALinkNorDropsAnUnreadableReport) {
  ScratchFolder scratch;
  const std::string secret = scratch.Write("secret.txt", "private\n");
  // Each case makes a different non-file at the report's name and says whether appending should
  // replace it.
  const struct {
    const char* Name;
    std::function<bool(const std::string&)> Make;
    bool Replaced;
  } standing[] = {
      {"link", [&](const std::string& at) { return ::symlink(secret.c_str(), at.c_str()) == 0; },
       true},
      {"fifo", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600) == 0; }, false},
      {"socket", BindSocketAt, false},
  };
  for (const auto& c : standing) {
    SCOPED_TRACE(c.Name);
    RecordingHost host;
    const std::string path = scratch / (std::string(c.Name) + "_length.txt");
    ASSERT_TRUE(c.Make(path));
    ReportStream report;
    std::string why;
    // With an empty folder no folder is made: a link is replaced by a new report, while a FIFO or
    // a socket is refused.
    ASSERT_EQ(OpenOutputReport(report, true, path, "", &host, 1, &why), c.Replaced);
    // Only a refusal warns the host.
    EXPECT_EQ(host.Messages.size(), c.Replaced ? 0u : 1u);
    // A refusal says why.
    EXPECT_EQ(why.empty(), c.Replaced) << why;
    if (!c.Replaced) continue;
    report.Write("new\n");
    EXPECT_EQ(report.Commit(), kFileReplaced);
    // symlink_status looks at the name itself: the link has become a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_EQ(ScratchFolder::Read(path), "new\n");
  }
  // The link's target was neither read into the report nor changed.
  EXPECT_EQ(ScratchFolder::Read(secret), "private\n");
  if (::geteuid() != 0) {  // root reads any file
    RecordingHost host;
    const std::string path = scratch / "link_length.txt";
    // Write-only permission makes the standing report unreadable, so appending cannot keep its
    // lines.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write);
    ReportStream report;
    // Such a report is refused with one warning rather than replaced.
    EXPECT_FALSE(OpenOutputReport(report, true, path, "", &host, 1));
    EXPECT_EQ(host.Messages.size(), 1u);
    // Read permission is restored so the unchanged content can be checked.
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ScratchFolder::Read(path), "new\n");
  }
}

}  // namespace
}  // namespace vestan
