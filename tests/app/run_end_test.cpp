// How the built vestan9 ends and leaves what it writes when bad luck or
// someone else meets it: SIGTERM at any moment of a job, a pipe standing at
// the log's name, a run killed while it writes its reports, a link standing
// at a report's name, text quoting control characters.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program_run.h"

namespace vestan {
namespace {

namespace fs = std::filesystem;
using testing::ExampleFolder;
using testing::FilesWhere;
using testing::KillWhenAFileAppears;
using testing::Program;
using testing::StartInFolder;
using testing::Wait;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What /proc shows of a process: whether it still runs (neither gone nor a
// zombie) and whether it has a handler for the signal (its "SigCgt" mask).
struct Seen {
  bool Running = false;
  bool Catches = false;
};
Seen Look(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  Seen seen;
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("State:\t") && line.size() > 7)
      seen.Running = line[7] != 'Z' && line[7] != 'X';
    if (line.starts_with("SigCgt:"))
      seen.Catches = ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
  }
  return seen;
}

// Whether the child has ended (and is reaped, its status in status).
bool Reaped(pid_t child, int& status) { return ::waitpid(child, &status, WNOHANG) == child; }

// SIGTERM at any moment of a short job ends the process with the job's own
// code or 143, never by the signal itself: as soon as its handler is in
// place, at moments across the job, and right after the log's last line.
// Watched to its end, the process has the handler from the moment it is
// seen there until it is gone.
TEST(RunEnd, SigtermAtAnyMomentOfAJobEndsItWithItsCode) {
  ExampleFolder p;
  const std::vector<std::string> job = {"example.nc", "-V6"};
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(StartInFolder(p, job)).Code, 0) << p.Read("err.txt");
  const auto took = std::chrono::steady_clock::now() - started;

  enum class When { kAtStart, kAcross, kAfterTheLastLine, kWatchedToTheEnd };
  struct Try {
    When At;
    double Part;  // of the job's time, for kAcross
  };
  std::vector<Try> tries;
  for (int i = 0; i < 4; ++i) tries.push_back({When::kAtStart, 0});
  for (const double part : {0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95, 1.1})
    tries.push_back({When::kAcross, part});
  for (int i = 0; i < 4; ++i) tries.push_back({When::kAfterTheLastLine, 0});
  for (int i = 0; i < 2; ++i) tries.push_back({When::kWatchedToTheEnd, 0});
  for (const Try& t : tries) {
    const std::string what = std::to_string(static_cast<int>(t.At)) + " " + std::to_string(t.Part);
    fs::remove(p.Folder / "vestan.log");
    const pid_t child = StartInFolder(p, job);
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The handler is the program's first step: a signal before it would meet
    // the loader, which no program can take.
    while (!(ended = Reaped(child, status)) && !Look(child, SIGTERM).Catches &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    if (t.At == When::kAcross)
      std::this_thread::sleep_for(
          std::chrono::duration_cast<std::chrono::microseconds>(took * t.Part));
    if (t.At == When::kAfterTheLastLine) {
      while (!ended && !Has(p.Read("vestan.log"), "VESTAN9 ended") &&
             std::chrono::steady_clock::now() < deadline)
        ended = Reaped(child, status);
    }
    if (t.At == When::kWatchedToTheEnd) {
      for (Seen seen; !ended && std::chrono::steady_clock::now() < deadline;
           ended = Reaped(child, status)) {
        seen = Look(child, SIGTERM);
        EXPECT_TRUE(seen.Catches || !seen.Running) << what << ": no handler while it runs";
      }
    }
    if (!ended) {
      ::kill(child, SIGTERM);
      ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status)) << what << ": ended by signal " << WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == 143) << what << ": " << code;
  }
}

// A pipe standing at the log's name is no log: the program says so once on
// stderr, in its language, and does its job without waiting for a reader.
TEST(RunEnd, APipeAtTheLogsNameIsSaidOnceAndPassedOver) {
  for (const bool english : {true, false}) {
    ExampleFolder p;
    if (!english) fs::remove(p.Folder / "vestan9.mes");
    ASSERT_EQ(::mkfifo((p.Folder / "vestan.log").c_str(), 0600), 0);
    EXPECT_EQ(p.Run("example.nc -V6"), 0) << p.Read("err.txt");
    const std::string said =
        english ? "vestan9: the log vestan.log is not written: it is a pipe, not a file\n"
                : "vestan9: ログ vestan.log は書き込まれません: ファイルではなくパイプです\n";
    EXPECT_EQ(Count(p.Read("err.txt"), said), 1u) << p.Read("err.txt");
    EXPECT_EQ(fs::status(p.Folder / "vestan.log").type(), fs::file_type::fifo);
  }
}

// The collision example's set-up (its first eight lines: tool 1 beside the
// stock, over the vice), then the blocks given.
std::string BesideTheVice(const ExampleFolder& p, const std::string& blocks) {
  const std::string example = p.Read("collision.nc");
  size_t at = 0;
  for (int line = 0; line < 8; ++line) at = example.find('\n', at) + 1;
  return example.substr(0, at) + blocks + "M30\n%\n";
}

// The shipped settings with the tool's check against the vice set to stop:
// every rapid move into the vice is an entry of "interference.txt".
void StopAtTheVice(ExampleFolder& p) { p.Setting("TOOL-VICE CHECK=YES", "TOOL-VICE CHECK=STOP"); }

// A run killed (SIGKILL) while it writes "interference.txt" leaves the last
// report whole: at the moment its report's temporary file appears, and at
// moments across the run. The next run removes what the killed ones left
// and writes its report whole; one ended by SIGTERM puts in place what it
// found. A link standing at the report's name is replaced by the report;
// the file it pointed at is left as it was.
TEST(RunEnd, AKilledRunLeavesTheLastReportAndALinkAtItsNameIsReplaced) {
  ExampleFolder p;
  StopAtTheVice(p);
  std::string moves;
  for (int i = 0; i < 300; ++i) moves += "G00 Z-40.\nG00 Z50.\nG01 X-12.5 F200\nG01 X-12. F200\n";
  p.Folder.Write("repeat.nc", BesideTheVice(p, moves));
  const std::vector<std::string> job = {"-D(-50,-50,80,50,50,110)", "-P(0.5,0.1)", "repeat.nc",
                                        "-X6"};
  const std::string report = p.Folder / "interference.txt";
  const std::string precious = p.Folder.Write("precious.txt", "not a report\n");
  fs::create_symlink("precious.txt", report);

  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(StartInFolder(p, job)).Code, 6) << p.Read("err.txt");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(fs::is_symlink(report));
  EXPECT_EQ(p.Read("precious.txt"), "not a report\n");
  const std::string whole = p.Read("interference.txt");
  EXPECT_TRUE(whole.starts_with("<<< INTERFERENCE INFORMATION >>>\n--------------\nVICE\n"));
  EXPECT_EQ(Count(whole, "VICE\n"), 600u);
  EXPECT_GT(whole.size(), 8192u);

  const std::string last = "the last run's report\n";
  const auto temporary = [](const std::string& name) {
    return name.starts_with("interference.txt.tmp");
  };
  for (int kill = 0; kill < 2; ++kill) {
    p.Folder.Write("interference.txt", last);
    const std::vector<std::string> before = FilesWhere(p, temporary);
    ASSERT_TRUE(KillWhenAFileAppears(p, job, [&](const std::string& name) {
      return temporary(name) && std::find(before.begin(), before.end(), name) == before.end();
    }));
    EXPECT_EQ(p.Read("interference.txt"), last);
    // Its own is left; the one a run killed before left, this one removed.
    EXPECT_EQ(FilesWhere(p, temporary).size(), 1u);
  }
  for (const double part : {0.3, 0.6, 0.9, 1.2}) {
    p.Folder.Write("interference.txt", last);
    const pid_t child = StartInFolder(p, job);
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::milliseconds>(took * part));
    ::kill(child, SIGKILL);
    Wait(child);
    const std::string left = p.Read("interference.txt");
    EXPECT_TRUE(left == last || left == whole) << part << ": " << left.size() << " bytes";
  }

  ASSERT_EQ(Wait(StartInFolder(p, job)).Code, 6) << p.Read("err.txt");
  EXPECT_EQ(p.Read("interference.txt"), whole);
  EXPECT_TRUE(FilesWhere(p, temporary).empty());

  // Ended by SIGTERM once it has written an entry, the run puts its report
  // in place as it stands: an entry for each hit the log lists.
  p.Folder.Write("interference.txt", last);
  fs::remove(p.Folder / "vestan.log");
  const pid_t child = StartInFolder(p, job);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (FilesWhere(p, temporary).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(child, SIGTERM);
  EXPECT_EQ(Wait(child).Code, 143);
  const std::string stopped = p.Read("interference.txt");
  EXPECT_TRUE(stopped.starts_with("<<< INTERFERENCE INFORMATION >>>\n--------------\nVICE\n"));
  EXPECT_EQ(Count(stopped, "VICE\n"), Count(p.Read("vestan.log"), "Check set to stop: TOOLvsVICE"));
  EXPECT_TRUE(stopped.ends_with(".\n")) << stopped;
  EXPECT_TRUE(FilesWhere(p, temporary).empty());
}

// The line of the last progress line on stderr ("Cut: line 120, ..."); 0
// before the first.
int LastProgressLine(const std::string& err) {
  const size_t at = err.rfind("Cut: line ");
  return at == std::string::npos ? 0 : std::atoi(err.c_str() + at + 10);
}

// The length report is put in place whole when the run ends: a run killed
// while it cuts leaves the last report as it was; one ended by SIGTERM
// keeps the line of the tool it was cutting with.
TEST(RunEnd, TheLengthReportIsKeptByAKilledRunAndWrittenAtSigterm) {
  ExampleFolder p;
  p.Setting("NAMING MODE(LENGTH)=NO", "NAMING MODE(LENGTH)=AUTO");
  p.Setting("ARBOR CHECK=YES", "ARBOR CHECK=OUTPUT");
  const std::string last = "the last run's length report\n";
  p.Folder.Write("example_length.txt", last);
  for (const int signal : {SIGKILL, SIGTERM}) {
    fs::remove(p.Folder / "err.txt");
    const pid_t child =
        StartInFolder(p, {"-D(-50,-50,80,50,50,110)", "-P(0.2,0.01)", "example.nc", "-X6"});
    // Past the first tool's first cuts (lines 10 and 11), so that it has a
    // line to write however slowly the run started: a tool that has not cut
    // has none.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (LastProgressLine(p.Read("err.txt")) <= 11 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, signal);
    const int code = Wait(child).Code;
    const std::string report = p.Read("example_length.txt");
    if (signal == SIGKILL) {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(report, last);
    } else {
      ASSERT_EQ(code, 143) << p.Read("err.txt");
      EXPECT_TRUE(
          report.starts_with(std::string(p.Folder / "example.nc") + "\nT01:FLAT END MILL D10:"))
          << report;
    }
  }
}

// Whether any of the bytes is in the text.
bool HasAnyOf(const std::string& text, const std::string& bytes) {
  return text.find_first_of(bytes) != std::string::npos;
}

// A comment quoting control characters (C0 and C1, as UTF-8 and as a raw
// byte) reaches the log, stderr and the report escaped; in Japanese a cp932
// character whose trail byte lies among the C1 controls stays whole.
TEST(RunEnd, ControlCharactersOfACommentAreEscapedWhereverTheLineGoes) {
  struct Case {
    bool English;
    std::string Comment, Shown, Raw;
  };
  const Case cases[] = {
      {true,
       "(\xc2\x9b"
       "2J \x9b"
       "2J \x1b]0;t\x07)",
       "(\\xc2\\x9b2J \\x9b2J \\x1b]0;t\\x07)", "\x1b\x07\x9b\xc2"},
      {false, "(\x81\x9b \x1b[2J)", "(\x81\x9b \\x1b[2J)", "\x1b"},
  };
  for (const Case& c : cases) {
    ExampleFolder p;
    StopAtTheVice(p);
    if (!c.English) fs::remove(p.Folder / "vestan9.mes");
    p.Folder.Write("comment.nc", BesideTheVice(p, "G00 Z-40. " + c.Comment + "\nG00 Z50.\n"));
    EXPECT_EQ(p.Run("\"-D(-50,-50,80,50,50,110)\" comment.nc -X6"), 6) << p.Read("err.txt");
    const std::string line = "Check set to stop: TOOLvsVICE at 9:G00 Z-40. " + c.Shown;
    for (const std::string name : {"vestan.log", "err.txt"}) {
      const std::string text = p.Read(name);
      EXPECT_TRUE(Has(text, line)) << c.English << " " << name << "\n" << text;
      EXPECT_FALSE(HasAnyOf(text, c.Raw)) << c.English << " " << name;
    }
    EXPECT_TRUE(Has(p.Read("interference.txt"), "\n9:G00 Z-40. " + c.Shown + "\n"))
        << p.Read("interference.txt");
  }
}

// A program named with ESC, BEL and a line feed: the verify report's first
// line (from the template's "$NC", or the fixed report's), the log and
// stderr show them escaped.
TEST(RunEnd, AProgramNamedWithControlCharactersIsShownEscaped) {
  for (const bool templated : {true, false}) {
    ExampleFolder p;
    if (!templated) fs::remove(p.Folder / "verify_form.def");
    const std::string name =
        "a\x1b]0;x\x07"
        "b\nc.nc";
    p.Folder.Write(name, "%\nG90 G54\nG00 X10.\nM30\n%\n");
    ASSERT_EQ(testing::Wait(StartInFolder(p, {name, "-V6"})).Code, 0) << p.Read("err.txt");
    const std::string shownName = "a\\x1b]0;x\\x07b\\x0ac.nc";
    const std::string shown = p.Folder / shownName;
    const std::string report = p.Read("verify.txt");
    const std::string first = report.substr(0, report.find('\n') + 1);
    EXPECT_EQ(first, templated ? "Verify report of " + shown + "\n"
                               : "<<< \"" + shown + "\" Cutting Information >>>\n")
        << report;
    EXPECT_FALSE(HasAnyOf(report, "\x1b\x07"));
    for (const std::string output : {"vestan.log", "err.txt"}) {
      EXPECT_TRUE(Has(p.Read(output), shownName)) << output << "\n" << p.Read(output);
      EXPECT_FALSE(HasAnyOf(p.Read(output), "\x1b\x07")) << output;
    }
  }
}

}  // namespace
}  // namespace vestan
