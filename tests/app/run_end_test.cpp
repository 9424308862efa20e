// How the built vestan9 ends and leaves what it writes when bad luck or
// someone else meets it: SIGTERM at any moment of a job, a pipe standing at
// the log's name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(took * t.Part));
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

}  // namespace
}  // namespace vestan
