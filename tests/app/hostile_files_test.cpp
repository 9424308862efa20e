// Hostile and careless files through the built vestan9, each run as a user
// would start it, in a folder of its own: the exit code and the log line
// that names what was refused; a guard of CPU seconds and wall seconds that
// ends a run taking longer than a few seconds (a killed run fails its
// case); the files it leaves, which lie in its own folder only (its
// temporary folder and the user's cache folder stay empty).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/program_run.h"
#include "modelfiles/compressed_model_file.h"
#include "support/compressed_frames.h"

namespace vestan {
namespace {

namespace fs = std::filesystem;
using testing::ExampleFolder;

bool HasText(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

struct GuardedRun {
  int Code = -1;  // -1: a signal ended it (a guard among them)
  uint64_t PeakBytes = 0;
};

// Runs the program in p's folder with the arguments (one word each): its
// temporary folder and home are folders of their own; CPU time is limited
// to 20 s and the wall time to 60 s (their signals end it); a file may
// grow to 64 MB at most.
GuardedRun RunGuarded(const ExampleFolder& p, const std::vector<std::string>& words,
                      const std::string& temporary, const std::string& home) {
  testing::StartOptions options;
  options.FileSizeLimit = 64u << 20;
  options.CpuSeconds = 20;
  options.WallSeconds = 60;
  options.TemporaryFolder = temporary;
  options.Home = home;
  const pid_t child = testing::StartInFolder(p, words, options);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          static_cast<uint64_t>(usage.ru_maxrss) * 1024};
}

// A stock of 10 x 10 x 10 saved as DME by the program itself.
std::string ProgramStockDme(ExampleFolder& p) {
  EXPECT_EQ(p.Run("\"-D(0,0,0,10,10,10)\" -O stock.dme"), 0) << p.Read("err.txt");
  const std::string stock = p.Read("stock.dme");
  fs::remove(p.Folder / "stock.dme");
  fs::remove(p.Folder / "vestan.log");
  return stock;
}

// A small model, then zeros up to 4 GiB in chunks of 1 MiB: about 70 kB
// declaring 4 GiB, which the program once unpacked whole into a temporary
// file and memory before loading the model and passing the rest over.
std::string GigabyteBomb(const std::string& model) {
  constexpr uint32_t kChunk = 1u << 20;
  constexpr uint64_t kTotal = 0xFFFFFFFFull;
  std::string first = model;
  first.resize(kChunk, '\0');
  std::vector<std::string> stored{testing::StoredChunk(first)};
  stored.resize(kTotal / kChunk, testing::StoredChunk(std::string(kChunk, '\0')));
  stored.push_back(testing::StoredChunk(std::string(kTotal % kChunk, '\0')));
  return testing::CompressedFrame(kTotal, kChunk, stored);
}

struct HostileCase {
  std::string Name;
  // Writes the case's files into the folder (the shipped data and the
  // program are there).
  std::function<void(ExampleFolder&)> Setup;
  std::vector<std::string> Words;
  int Code;
  std::vector<std::string> Logged;  // in the log ("vestan.log"), each
  std::vector<std::string> Made;    // files it may leave besides its log
};

const std::vector<std::string> kHostileJob = {"-I", "vestan.ini", "-T", "atc.ttl",
                                              "-C", "hanuc.ctl",  "-M", "oguma.mtl"};

std::vector<std::string> HostileJob(std::vector<std::string> more) {
  std::vector<std::string> words = kHostileJob;
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

TEST(HostileFiles, AreRefusedQuicklyNamingTheFileAndWritingNothingElsewhere) {
  const std::string stock = "-D(-50,-50,80,50,50,110)";
  const std::vector<HostileCase> cases = {
      {"a compressed model of 4 GiB behind a small one, opened",
       [](ExampleFolder& p) { p.Folder.Write("bomb.DMEZ", GigabyteBomb(ProgramStockDme(p))); },
       HostileJob({"-Dbomb.DMEZ", "-O", "out.dme"}),
       2,
       {"bomb.DMEZ: not loaded, it holds more bytes than its grid can.", "Data Destroyed!",
        "The workpiece was not loaded."},
       {}},
      {"the same through LOAD_WORK",
       [](ExampleFolder& p) {
         p.Folder.Write("bomb.DMEZ", GigabyteBomb(ProgramStockDme(p)));
         p.Folder.Write("load.mac", "LOAD_WORK bomb.DMEZ\nSAVE_WORK out.dme\nEXIT\n");
       },
       HostileJob({"load.mac"}),
       2,
       {"bomb.DMEZ: not loaded, it holds more bytes than its grid can.",
        "load.mac:1: the workpiece was not loaded"},
       {}},
      {"a DME with 1 MB behind its last column",
       [](ExampleFolder& p) {
         p.Folder.Write("junk.dme", ProgramStockDme(p) + std::string(1 << 20, 'j'));
       },
       HostileJob({"-Djunk.dme", "-O", "out.dme"}),
       2,
       {"junk.dme: not loaded, it holds more bytes than its grid can."},
       {}},
      {"a compressed DME with one byte behind its last column",
       [](ExampleFolder& p) {
         p.Folder.Write("one.DMEZ", *CompressBytes(ProgramStockDme(p) + "x"));
       },
       HostileJob({"-Done.DMEZ", "-O", "out.dme"}),
       2,
       {"one.DMEZ: not loaded, bytes follow its last column."},
       {}},
      {"a pipe where the log goes",
       [](ExampleFolder& p) { ASSERT_EQ(::mkfifo((p.Folder / "vestan.log").c_str(), 0600), 0); },
       HostileJob({stock, "example.nc", "-V6"}),
       0,
       {},
       {"verify.txt"}},
      {"a pipe where a module is looked for",
       [](ExampleFolder& p) { ASSERT_EQ(::mkfifo((p.Folder / "vsread.so").c_str(), 0600), 0); },
       HostileJob({stock, "example.nc", "-V6"}),
       0,
       {"vsread.so could not be loaded (not a regular file); it is ignored."},
       {"verify.txt"}},
      {"a module whose entry is a variable",
       [](ExampleFolder& p) {
         fs::copy_file(std::string(VESTAN_TEST_MODULES) + "/read_data_entry.so",
                       p.Folder / "vsread.so");
       },
       HostileJob({stock, "example.nc", "-V6"}),
       0,
       {"vsread.so has VSREADSUFFIX, which is no function; it is ignored."},
       {"verify.txt"}},
      {"a read module's path record that is not a number",
       [](ExampleFolder& p) {
         fs::copy_file(std::string(VESTAN_TEST_MODULES) + "/read_plain.so", p.Folder / "vsread.so");
         p.Folder.Write("bad.vsp", "0 0 0 50\n1 0 0 -1 1000\n1 nan 0 -1 1000\n1 10 5 -1 1000\n");
       },
       HostileJob({stock, "bad.vsp", "-X6", "-V"}),
       3,
       {"vsread.so handed back a path record that is not a number (line 3)",
        "The verify report found NC errors."},
       {}},
      {"an ASCII STL workpiece with a vertex spelled nan",
       [](ExampleFolder& p) {
         p.Folder.Write("nan.stl",
                        "solid x\nfacet normal 0 0 1\nouter loop\nvertex -nan 0 0\nvertex 10 0 0\n"
                        "vertex 0 10 0\nendloop\nendfacet\nfacet normal 0 0 1\nouter loop\n"
                        "vertex 0 0 10\nvertex 10 0 inf\nvertex 0 10 10\nendloop\nendfacet\n"
                        "endsolid\n");
       },
       HostileJob({"-Dnan.stl", "example.nc", "-X6", "-O", "cut.stl"}),
       2,
       {"nan.stl: no facets, or a vertex that is not a finite number",
        "The workpiece was not loaded."},
       {}},
      {"an NC line of terminal escapes and NUL bytes",
       [](ExampleFolder& p) {
         p.Folder.Write("ctl.nc",
                        "%\nG90 G54\nG00 X1. Y1. Z50.\nG01 X2. F100 (\x1b]0;owned\x07\x1b[2J" +
                            std::string(1022, '\0') + ")\nM30\n%\n");
       },
       HostileJob({stock, "ctl.nc", "-X6"}),
       255,
       {"(\\x1b]0;owned\\x07\\x1b[2J\\x00\\x00"},
       {}},
      {"an NC program named with a quote and a blank",
       [](ExampleFolder& p) { p.Folder.Write("q\"uo te.nc", p.Read("example.nc")); },
       HostileJob({stock, "q\"uo te.nc", "-V6"}),
       0,
       {"VESTAN9 started: ", "q\"uo te.nc"},
       {"verify.txt"}},
      {"an image of the view made without a window",
       [](ExampleFolder& p) { p.Folder.Write("img.mac", "SAVE_IMAGE view.png\nEXIT\n"); },
       HostileJob({stock, "img.mac"}),
       0,
       {"img.mac(1): SAVE_IMAGE view.png"},
       {"view.png"}},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExampleFolder p;
    testing::ScratchFolder temporary, home;
    c.Setup(p);
    const std::set<std::string> before = FolderNames(p.Folder.Path());
    const GuardedRun ran = RunGuarded(p, c.Words, temporary.Path(), home.Path());
    EXPECT_EQ(ran.Code, c.Code) << p.Read("err.txt");
    // A pipe where the log goes is passed over: it is no log to read.
    const bool logFile = fs::is_regular_file(p.Folder / "vestan.log");
    const std::string log = logFile ? p.Read("vestan.log") : std::string();
    for (const std::string& line : c.Logged) EXPECT_TRUE(HasText(log, line)) << line << "\n" << log;
    // An aborted run's -1 shows as 255.
    const int logged = c.Code == 255 ? -1 : c.Code;
    EXPECT_TRUE(!logFile || HasText(log, "VESTAN9 ended, exit code " + std::to_string(logged)))
        << log;
    // Nothing a terminal or the log would act on, whatever the input held.
    for (const std::string& name : {std::string("err.txt"), std::string("out.txt")})
      for (const char ch : p.Read(name))
        ASSERT_TRUE(ch == '\n' || ch == '\t' || static_cast<unsigned char>(ch) >= 0x20) << name;
    for (const char ch : log) ASSERT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20);
    // The files it left: its log, its output, what the case makes.
    std::set<std::string> allowed = before;
    allowed.insert({"vestan.log", "out.txt", "err.txt"});
    allowed.insert(c.Made.begin(), c.Made.end());
    for (const std::string& name : FolderNames(p.Folder.Path()))
      EXPECT_TRUE(allowed.count(name) != 0) << "left " << name;
    for (const std::string& name : c.Made) EXPECT_TRUE(fs::exists(p.Folder / name)) << name;
    EXPECT_TRUE(fs::is_empty(temporary.Path())) << "a temporary file stayed";
    EXPECT_TRUE(fs::is_empty(home.Path())) << "something went to the user's folders";
    // The bomb unpacked at most a chunk; a model of 4 GiB took 5 GiB before.
    EXPECT_LT(ran.PeakBytes, 1ull << 30);
  }
}

// A single line as long as its file takes no more memory than a file of
// many lines of that size: the program holds the file once, and of the line
// only what its buffer can use (before, three times the line).
TEST(HostileFiles, ALongLineTakesNoMoreThanItsFile) {
  constexpr size_t kBytes = 20u << 20;
  const auto peak = [&](bool oneLine) {
    ExampleFolder p;
    testing::ScratchFolder temporary, home;
    // Written by a child of its own: a child's peak counts what it shares
    // with this process when forked, which then stays as small for both.
    const pid_t writer = ::fork();
    if (writer == 0) {
      std::string program = "%\nG90 G54\n";
      if (oneLine) {
        program += "G01 X1. F100 (" + std::string(kBytes, 'A') + ")\n";
      } else {
        while (program.size() < kBytes) program += "(" + std::string(70, 'A') + ")\n";
        // Refused at a line too, at the end: both are read whole.
        program += "G01 X1. F1e999\n";
      }
      p.Folder.Write("p.nc", program + "M30\n%\n");
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    const GuardedRun ran = RunGuarded(p, HostileJob({"-D(-50,-50,80,50,50,110)", "p.nc", "-V6"}),
                                      temporary.Path(), home.Path());
    EXPECT_EQ(ran.Code, 3) << p.Read("err.txt");
    return ran.PeakBytes;
  };
  const uint64_t manyLines = peak(false);
  const uint64_t oneLine = peak(true);
  EXPECT_LT(oneLine, manyLines + kBytes / 4) << "one line " << oneLine << ", many " << manyLines;
}

}  // namespace
}  // namespace vestan
