// The built vestan9 executable, copied into a folder of its own (so that
// folder is both its current and its program folder) and run there; and a
// folder holding the shipped definitions and example program beside it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_folder.h"

namespace vestan::testing {

struct Program {
  ScratchFolder Folder;
  Program() { std::filesystem::copy_file(VESTAN9_EXECUTABLE, Folder / "vestan9"); }
  // Runs it with the arguments; returns its exit status as the shell sees
  // it. A guard ends a program that hangs.
  int Run(const std::string& arguments, const std::string& environment = "") {
    // Without a display, whatever the test run has: these are the headless
    // program's tests.
    const std::string command = "cd '" + Folder.Path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                environment + " timeout 60 ./vestan9 " + arguments +
                                " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const std::string& name) const { return ScratchFolder::Read(Folder / name); }
};

// How StartInFolder starts a program.
struct StartOptions {
  rlim_t FileSizeLimit = RLIM_INFINITY;  // a write past it fails
  rlim_t CpuSeconds = RLIM_INFINITY;     // beyond it a signal ends the program
  unsigned WallSeconds = 0;              // 0: no end; else a signal ends it then
  std::string TemporaryFolder;           // TMPDIR; empty: the program's folder
  std::string Home;                      // HOME and its cache folder; empty: as inherited
};

// Starts the program in its folder with the arguments (one word each), its
// output in "out.txt" and "err.txt", headless whatever display the test run
// has. Returns its process number.
inline pid_t StartInFolder(const Program& p, const std::vector<std::string>& arguments,
                           const StartOptions& options = {}) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  const rlimit size{options.FileSizeLimit, options.FileSizeLimit};
  const rlimit cpu{options.CpuSeconds, options.CpuSeconds};
  if (::chdir(p.Folder.Path().c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0 ||
      ::setrlimit(RLIMIT_CPU, &cpu) != 0)
    ::_exit(127);
  if (options.WallSeconds != 0) ::alarm(options.WallSeconds);
  const std::string temporary =
      options.TemporaryFolder.empty() ? p.Folder.Path() : options.TemporaryFolder;
  ::setenv("TMPDIR", temporary.c_str(), 1);
  if (!options.Home.empty()) {
    ::setenv("HOME", options.Home.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (options.Home + "/.cache").c_str(), 1);
  }
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(out, 1);
  ::dup2(err, 2);
  std::vector<char*> argv{const_cast<char*>("./vestan9")};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

struct Ended {
  int Code = -1;           // the exit code; -1 when a signal ended it
  uint64_t PeakBytes = 0;  // its largest resident size
};

inline Ended Wait(pid_t child) {
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          static_cast<uint64_t>(usage.ru_maxrss) * 1024};
}

// The names in the program's folder that pass the test.
inline std::vector<std::string> FilesWhere(const Program& p,
                                           const std::function<bool(const std::string&)>& test) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(p.Folder.Path()))
    if (test(entry.path().filename().string())) names.push_back(entry.path().filename().string());
  return names;
}

// Starts the program and kills it (SIGKILL) as soon as a file passing the
// test appears in its folder; false when it ended first.
inline bool KillWhenAFileAppears(const Program& p, const std::vector<std::string>& arguments,
                                 const std::function<bool(const std::string&)>& test) {
  const pid_t child = StartInFolder(p, arguments);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!FilesWhere(p, test).empty()) {
      ::kill(child, SIGKILL);
      return Wait(child).Code == -1;
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(child, SIGKILL);
  Wait(child);
  return false;
}

struct ExampleFolder : Program {
  ExampleFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(VESTAN_DATA_DIR))
      std::filesystem::copy(entry.path(), Folder / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
  }
  // Replaces a settings line of the shipped vestan.ini.
  void Setting(const std::string& from, const std::string& to) {
    std::string settings = Read("vestan.ini");
    ASSERT_NE(settings.find(from), std::string::npos) << from;
    settings.replace(settings.find(from), from.size(), to);
    Folder.Write("vestan.ini", settings);
  }
};

}  // namespace vestan::testing
