// The built vestan9 on hostile or unattended ground: runs nobody watches,
// files that are not what their names say, saves killed half-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program_run.h"
#include "modelfiles/compressed_model_file.h"
#include "modelfiles/stl_file.h"
#include "support/stl_meshes.h"

namespace vestan {
namespace {

using testing::ExampleFolder;
using testing::Ended;
using testing::FilesWhere;
using testing::KillWhenAFileAppears;
using testing::Program;
using testing::Wait;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The program started in its folder with the arguments (one word each) and
// TMPDIR set to that folder; with a file size limit, a write past it ends
// the program.
pid_t Start(const Program& p, const std::vector<std::string>& arguments,
            rlim_t fileSizeLimit = RLIM_INFINITY) {
  testing::StartOptions options;
  options.FileSizeLimit = fileSizeLimit;
  return testing::StartInFolder(p, arguments, options);
}

// A height map of n x n samples of pitch 1 whose heights jump between 1 and
// 20 from sample to sample: a small file whose surface has a great many
// facets.
std::string RoughHeightMap(int32_t n) {
  std::string bytes = "DMF HEADER 16 B.";
  const auto put = [&bytes](auto value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}) put(v);
  put(n), put(n), put(int32_t{0}), put(1.0), put(0.0), put(0.0), put(int32_t{0}), put(int32_t{0});
  std::mt19937 random(7);
  for (int32_t i = 0; i < n * n; ++i) put(static_cast<float>(1 + random() % 20));
  put(int32_t{0}), put(int32_t{0}), put(0.0f);
  return bytes;
}

// The example with a stop after its first feed move: a headless run of any
// mode, from the command line or a macro, passes the stop, logs it and ends.
TEST(Vestan9Reliability, AStopBlockIsPassedAndLoggedWhenNobodyWatches) {
  const std::string passed = "Stop at line 11 passed (unattended run): M00";
  for (const std::string arguments :
       {"stop.nc -X2", "stop.nc -X3", "stop.nc -X4", "\"-D(-50,-50,80,50,50,110)\" job.mac"}) {
    ExampleFolder p;
    std::string program = p.Read("example.nc");
    const std::string feed = "G01 Z-0.5 F1500\n";
    ASSERT_TRUE(Has(program, feed));
    program.insert(program.find(feed) + feed.size(), "M00\n");
    p.Folder.Write("stop.nc", program);
    p.Folder.Write("job.mac", "SELECT_NCDATA stop.nc\nCUT(REAL)\nEXIT\n");
    ASSERT_TRUE(Has(p.Read("hanuc.ctl"), "STOP OPTION=NORMAL"));

    EXPECT_EQ(p.Run(arguments), 0) << arguments << "\n" << p.Read("err.txt");
    const std::string log = p.Read("vestan.log");
    EXPECT_TRUE(Has(log, passed)) << arguments << "\n" << log;
    EXPECT_TRUE(Has(log, "VESTAN9 ended, exit code 0")) << arguments;
  }
}

// SIGTERM and SIGINT end the program in order, as its window's close would:
// the macro stops, the log gets its last line, and the exit code is 128 +
// the signal's number.
TEST(Vestan9Reliability, ASignalEndsTheProgramInOrder) {
  for (const int signal : {SIGTERM, SIGINT}) {
    Program p;
    p.Folder.Write("wait.mac", "SLEEP 600000\nEXIT\n");
    const pid_t child = Start(p, {"wait.mac"});
    // Sent once the macro waits, so that the signal meets a running program.
    while (!Has(p.Read("vestan.log"), "wait.mac(1): SLEEP")) {
      int status = 0;
      ASSERT_NE(::waitpid(child, &status, WNOHANG), child) << "ended before the signal";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(::kill(child, signal), 0);
    EXPECT_EQ(Wait(child).Code, 128 + signal);
    const std::string log = p.Read("vestan.log");
    EXPECT_TRUE(Has(log, signal == SIGTERM ? "Signal SIGTERM: the program ends." : "Signal SIGINT"))
        << log;
    EXPECT_TRUE(Has(log, "Macro wait.mac broken off.")) << log;
    EXPECT_TRUE(Has(log, "VESTAN9 ended, exit code " + std::to_string(128 + signal))) << log;
  }
}

// A folder or a pipe named "vestan9.mes" is no message file: the program
// starts, keeps its Japanese texts and ends.
TEST(Vestan9Reliability, AFolderOrAPipeNamedAsTheMessageFileIsPassedOver) {
  for (const bool pipe : {false, true}) {
    Program p;
    const std::string name = p.Folder / "vestan9.mes";
    ASSERT_EQ(pipe ? ::mkfifo(name.c_str(), 0600) : ::mkdir(name.c_str(), 0700), 0);
    EXPECT_EQ(p.Run("", "VESTAN_TRACE=1"), 0) << pipe << "\n" << p.Read("err.txt");
    EXPECT_TRUE(Has(p.Read("err.txt"), "status 6: 通常加工モード\n")) << pipe;
    EXPECT_TRUE(Has(p.Read("vestan.log"), "VESTAN9 ended, exit code 0")) << pipe;
  }
}

// A compressed model of 56 bytes claiming 4 GiB is refused from the header
// its first bytes unpack to: the program ends at once with the workpiece not
// loaded and the file named, within a file size limit of 4 MB, having
// written nothing.
TEST(Vestan9Reliability, ACompressedModelClaimingGigabytesIsRefusedBeforeWriting) {
  Program p;
  std::string frame(24, '\0');
  const uint8_t magic[4] = {0x0A, 0x51, 0xE5, 0xC0};
  std::memcpy(frame.data(), magic, 4);
  const uint16_t headerSize = 24;
  const uint64_t total = 0xFFFFFFFFull;
  const uint32_t chunk = 1u << 30;
  std::memcpy(frame.data() + 4, &headerSize, 2);
  frame[7] = 5;
  std::memcpy(frame.data() + 8, &total, 8);
  std::memcpy(frame.data() + 16, &chunk, 4);
  std::string covered = frame.substr(0, 6) + frame.substr(7);
  frame[6] = static_cast<char>(
      Crc32({reinterpret_cast<const uint8_t*>(covered.data()), covered.size()}) & 0xFF);
  for (int i = 0; i < 4; ++i) frame += std::string("\x04\0\0\0\0\0\0\0", 8);
  ASSERT_EQ(frame.size(), 56u);
  p.Folder.Write("claim.DMEZ", frame);
  p.Folder.Write("prog.nc", "G0X0\n");
  ASSERT_EQ(IsCompressedFile(p.Folder / "claim.DMEZ"), 1);

  EXPECT_EQ(Wait(Start(p, {"-Dclaim.DMEZ", "prog.nc", "-X6"}, 4u << 20)).Code, 2)
      << p.Read("err.txt");
  const std::string log = p.Read("vestan.log");
  EXPECT_TRUE(Has(log, p.Folder / "claim.DMEZ: not loaded, its grid or placement is unusable."))
      << log;
  EXPECT_TRUE(Has(log, "Data Destroyed!")) << log;
  EXPECT_TRUE(Has(log, "The workpiece was not loaded.")) << log;
  EXPECT_TRUE(FilesWhere(p, [](const std::string& name) { return name.starts_with("vestan-model-"); })
                  .empty());
}

// The working copy of a compressed save that was killed, and the temporary
// file of a save killed half-way, are removed by the next compressed save
// and the next save of the same file; opening a compressed model makes no
// file at all.
TEST(Vestan9Reliability, WhatAKilledOpenOrSaveLeftIsRemovedTheNextTime) {
  Program p;
  p.Folder.Write("rough.dmf", RoughHeightMap(150));
  ASSERT_EQ(p.Run("rough.dmf -O rough.dme"), 0) << p.Read("err.txt");
  ASSERT_EQ(CompressFile(p.Folder / "rough.dme", p.Folder / "rough.DMEZ"), kCompressOk);

  const auto temporary = [](const std::string& name) { return Has(name, ".stl.tmp"); };
  ASSERT_TRUE(KillWhenAFileAppears(p, {"rough.dme", "-O", "rough.stl"}, temporary));
  EXPECT_EQ(FilesWhere(p, temporary).size(), 1u);
  EXPECT_EQ(p.Run("rough.dme -O rough.stl"), 0) << p.Read("err.txt");
  EXPECT_TRUE(FilesWhere(p, temporary).empty());
  EXPECT_EQ(DetectStlKind(p.Folder / "rough.stl"), kStlAscii);

  const auto workingCopy = [](const std::string& name) { return name.starts_with("vestan-model-"); };
  ASSERT_TRUE(KillWhenAFileAppears(p, {"rough.dme", "-O", "again.DMEZ"}, workingCopy));
  EXPECT_FALSE(FilesWhere(p, workingCopy).empty());
  EXPECT_EQ(p.Run("rough.dme -O again.DMEZ", "TMPDIR='" + p.Folder.Path() + "'"), 0)
      << p.Read("err.txt");
  EXPECT_TRUE(FilesWhere(p, workingCopy).empty());
  const auto before = FilesWhere(p, [](const std::string&) { return true; });
  EXPECT_EQ(p.Run("rough.DMEZ -O again.dme", "TMPDIR='" + p.Folder.Path() + "'"), 0)
      << p.Read("err.txt");
  EXPECT_EQ(p.Read("again.dme"), p.Read("rough.dme"));
  std::vector<std::string> made = FilesWhere(p, [&before](const std::string& name) {
    return std::find(before.begin(), before.end(), name) == before.end();
  });
  EXPECT_EQ(made, std::vector<std::string>{"again.dme"});
}

// Saving a model as ASCII STL streams its facets: the program's peak is the
// model and a bounded buffer, as for the binary form a fifth its size, not
// the file it writes.
TEST(Vestan9Reliability, AnAsciiStlExportIsStreamed) {
  // Under the address sanitizer freed blocks wait in its quarantine (256 MB
  // by default) and count in the peak: the programs measured here keep none.
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string saved = options != nullptr ? options : "";
  ::setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(), 1);
  struct Restore {
    const char* Had;
    std::string Saved;
    ~Restore() {
      if (Had != nullptr)
        ::setenv("ASAN_OPTIONS", Saved.c_str(), 1);
      else
        ::unsetenv("ASAN_OPTIONS");
    }
  } restore{options, saved};
  Program p;
  p.Folder.Write("rough.dmf", RoughHeightMap(150));
  const Ended binary = Wait(Start(p, {"rough.dmf", "-O", "rough.stl,b"}));
  ASSERT_EQ(binary.Code, 0) << p.Read("err.txt");
  const Ended ascii = Wait(Start(p, {"rough.dmf", "-O", "rough.stl"}));
  ASSERT_EQ(ascii.Code, 0) << p.Read("err.txt");
  const uint64_t size = std::filesystem::file_size(p.Folder / "rough.stl");
  EXPECT_GT(size, 100u << 20);
  EXPECT_LT(ascii.PeakBytes, binary.PeakBytes + size / 8)
      << "peak " << ascii.PeakBytes << " (binary " << binary.PeakBytes << "), file " << size;
}

// A rapid move of three billion millimetres prints in the verify report as
// the largest length there is, not a negative one; and the fixed report's
// first line keeps its end whatever the program's path.
TEST(Vestan9Reliability, TheVerifyReportSaturatesAndKeepsALongPathWhole) {
  ExampleFolder p;
  std::filesystem::remove(p.Folder / "verify_form.def");
  const std::string name = std::string(150, 'p') + ".nc";
  p.Folder.Write(name, "%\nG90 G54\nG00 X3000000000.\nM30\n%\n");
  ASSERT_EQ(p.Run(name + " -V6"), 0) << p.Read("err.txt");
  const std::string report = p.Read("verify.txt");
  EXPECT_EQ(report.substr(0, report.find('\n') + 1),
            "<<< \"" + p.Folder / name + "\" Cutting Information >>>\n")
      << report;
  EXPECT_TRUE(Has(report, "Length of Rapid Path:2147483647\n")) << report;
}

// An STL workpiece that encloses nothing (facets without area, one open
// facet) is refused with its reason: the job fails with exit code 2 and
// writes no model.
TEST(Vestan9Reliability, AnStlWorkpieceEnclosingNothingIsRefused) {
  const testing::Mesh meshes[] = {
      {{{{0, 0, 0}, {40, 40, 40}, {20, 20, 20}}}, {{{10, 0, 0}, {10, 0, 0}, {10, 30, 30}}}},
      {{{{0, 0, 0}, {40, 0, 10}, {0, 40, 20}}}},
  };
  for (const testing::Mesh& mesh : meshes) {
    ExampleFolder p;
    p.Folder.Write("part.stl", testing::BinaryStl(mesh));
    EXPECT_EQ(p.Run("-Dpart.stl example.nc -X6 -O cut.stl"), 2) << p.Read("err.txt");
    const std::string log = p.Read("vestan.log");
    EXPECT_TRUE(Has(log, "encloses no material")) << log;
    EXPECT_TRUE(Has(log, "The workpiece was not loaded.")) << log;
    EXPECT_FALSE(std::filesystem::exists(p.Folder / "cut.stl"));
  }
}

}  // namespace
}  // namespace vestan
