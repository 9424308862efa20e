// The built program with a display: it loads its window module, runs an
// unattended job with its window minimised, and writes what the same job
// writes without a display, byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_folder.h"
#include "window_world.h"

namespace vestan {
namespace {

struct ProgramFolder {
  testing::ScratchFolder Folder;
  ProgramFolder() {
    std::filesystem::copy_file(VESTAN9_EXECUTABLE, Folder / "vestan9");
    std::filesystem::copy_file(VESTAN9_WINDOW_MODULE, Folder / "libvestan9_qt.so");
    for (const auto& entry : std::filesystem::directory_iterator(VESTAN_DATA_DIR))
      std::filesystem::copy(entry.path(), Folder / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
  }
  // Runs the program with the display of the test (or none); the exit code.
  int Run(const std::string& arguments, bool display) {
    const std::string command = "cd '" + Folder.Path() + "' && " +
                                (display ? "" : "env -u DISPLAY -u WAYLAND_DISPLAY ") +
                                "timeout 120 ./vestan9 " + arguments + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const std::string& name) const {
    return testing::ScratchFolder::Read(Folder / name);
  }
};

TEST(Program, AJobWithADisplayWritesWhatItWritesWithout) {
  VESTAN_NEED_DISPLAY();
  const std::string job = "example.nc -X6 -V -O cut.stl,b";
  ProgramFolder window, headless;
  EXPECT_EQ(window.Run(job, true), 0) << window.Read("err.txt");
  EXPECT_EQ(headless.Run(job, false), 0) << headless.Read("err.txt");
  EXPECT_EQ(window.Read("err.txt").find("no window"), std::string::npos) << window.Read("err.txt");
  const std::string cut = window.Read("cut.stl");
  EXPECT_GT(cut.size(), 10000u);
  EXPECT_TRUE(cut == headless.Read("cut.stl"));
  EXPECT_NE(window.Read("vestan.log").find("VESTAN9 ended, exit code 0"), std::string::npos);
}

// A read module beside the program: with the window as without, a program
// in its format is verified and cut through it, to the same model.
TEST(Program, AReadModulesProgramIsCutWithTheWindowAsWithout) {
  VESTAN_NEED_DISPLAY();
  const std::string job =
      "-I vestan.ini -T atc.ttl -C hanuc.ctl -M oguma.mtl \"-D(-50,-50,80,50,50,110)\" "
      "\"-P(0.5,0.5)\" raster.vsp -X6 -V -O cut.dme";
  ProgramFolder window, headless;
  for (ProgramFolder* p : {&window, &headless}) {
    std::filesystem::copy_file(std::string(VESTAN_TEST_MODULES) + "/read_plain.so",
                               p->Folder / "vsread.so");
    p->Folder.Write("raster.vsp", "0 0 0 50\n1 0 0 -1 1000\n1 10 0 -1 1000\n1 10 5 -1 1000\n");
  }
  EXPECT_EQ(window.Run(job, true), 0) << window.Read("vestan.log");
  EXPECT_EQ(headless.Run(job, false), 0) << headless.Read("vestan.log");
  EXPECT_EQ(window.Read("err.txt").find("no window"), std::string::npos) << window.Read("err.txt");
  EXPECT_NE(window.Read("vestan.log").find("vsread.so loaded."), std::string::npos);
  EXPECT_NE(window.Read("verify.txt").find("raster.vsp"), std::string::npos);
  EXPECT_GT(window.Read("cut.dme").size(), 1000u);
  EXPECT_TRUE(window.Read("cut.dme") == headless.Read("cut.dme"));
}

// A display that does not answer leaves the program without a window, not
// without a job.
TEST(Program, ADisplayThatDoesNotAnswerRunsTheJobWithoutAWindow) {
  ProgramFolder p;
  const std::string command = "cd '" + p.Folder.Path() +
                              "' && DISPLAY=:99999 timeout 120 ./vestan9 example.nc -X6 -V "
                              "-O cut.stl,b >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << p.Read("err.txt");
  EXPECT_NE(p.Read("err.txt").find("no window (the X display does not answer)"), std::string::npos)
      << p.Read("err.txt");
  EXPECT_TRUE(std::filesystem::exists(p.Folder / "cut.stl"));
}

}  // namespace
}  // namespace vestan
