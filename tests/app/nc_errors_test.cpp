// Bad NC blocks through the built vestan9: the data check before a verify
// report refuses the program (exit 3), a run stops at the block (exit 255),
// and the log names what was wrong and the block's own line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_folder.h"

namespace vestan {
namespace {

// The shipped definitions, settings and message file (English) with the
// program in a folder of its own; runs start where the settings' control
// point leaves the tool, above the stock.
struct Folder {
  testing::ScratchFolder Dir;
  Folder() {
    for (const auto& entry : std::filesystem::directory_iterator(VESTAN_DATA_DIR))
      std::filesystem::copy(entry.path(), Dir / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(VESTAN9_EXECUTABLE, Dir / "vestan9");
    std::string settings = Read("vestan.ini");
    const std::string boxTop = "NEW CONTROL POINT=BOX-TOP";
    const size_t at = settings.find(boxTop);
    if (at != std::string::npos) settings.replace(at, boxTop.size(), "NEW CONTROL POINT=CURRENT");
    Dir.Write("vestan.ini", settings);
  }
  int Run(const std::string& arguments) {
    const std::string command = "cd '" + Dir.Path() + "' && timeout 60 ./vestan9 " + arguments +
                                " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const std::string& name) const {
    return testing::ScratchFolder::Read(Dir / name);
  }
};

// Tool 1 into the spindle, down into the stock, then the block at line 6.
std::string ErrorProgram(const std::string& block) {
  return "%\nG90 G54 G17 G21\nT1 M6\nG43 H1 G00 X10. Y10. Z5. S3000 M03\nG01 Z-1. F300\n" + block +
         "\nG00 Z10.\nM30\n%\n";
}

constexpr const char* kStock = "\"-D(-50,-50,80,50,50,110)\"";

TEST(NcErrors, BadBlocksAreRefusedAtTheirLine) {
  struct Case {
    std::string Block;
    std::string Logged;
  };
  const Case cases[] = {
      {"G01 X50. F", "(6) - No number after the address \"F\" (line 6)"},
      {"QQQ", "(6) - \"QQQ\" is no NC word (line 6)"},
      {"XYZ", "(6) - \"XYZ\" is no NC word (line 6)"},
      {"G01 X1e999", "(6) - Number out of range: \"X1e999\" (line 6)"},
      {"G01 X50. F0", "(6) - Zero Feedrate!"},
      {"G77 X1.", "(6) - Unknown G code \"G77\" (line 6)"},
      {"T99 M6", "(6) - The tool table does not define \"T99\" (line 6)"},
      {"G41 D99", "(6) - The offset memory holds no \"D99\" (line 6)"},
      {"M98 <SUB.NC>", "(2) - Unknown G code \"G77\" (line 2 of SUB.NC)"},
      // Never skipped: a lower-case block, a decimal suffix no G code has, a
      // character no word holds.
      {"g01 x5. y5.", "(6) - Lower-case address \"g01\" (line 6)"},
      {"G07.7", "(6) - Unknown G code \"G07.7\" (line 6)"},
      {"G99.9", "(6) - Unknown G code \"G99.9\" (line 6)"},
      {"&5", "(6) - \"&\" is no NC character (line 6)"},
  };
  for (const Case& c : cases) {
    Folder f;
    f.Dir.Write("prog.nc", ErrorProgram(c.Block));
    f.Dir.Write("SUB.NC", "G01 X20.\nG77 X1.\nM99\n");
    // The data check of the verify report.
    EXPECT_EQ(f.Run(std::string(kStock) + " prog.nc -X6 -V"), 3) << c.Block;
    std::string log = f.Read("vestan.log");
    EXPECT_NE(log.find(c.Logged), std::string::npos) << c.Block << "\n" << log;
    EXPECT_NE(log.find("The verify report found NC errors."), std::string::npos) << c.Block;
    EXPECT_FALSE(std::filesystem::exists(f.Dir / "verify.txt")) << c.Block;
    // The run, without the report, stops at the block.
    std::filesystem::remove(f.Dir / "vestan.log");
    EXPECT_EQ(f.Run(std::string(kStock) + " prog.nc -X6"), 255) << c.Block;
    log = f.Read("vestan.log");
    EXPECT_NE(log.find(c.Logged), std::string::npos) << c.Block << "\n" << log;
  }
}

// With the controller's character check on, the line reader's refusals
// name the line, the column and the character; a lower-case letter is such
// a character, listed or not (its word's point is no second one).
TEST(NcErrors, TheCharacterCheckNamesLineColumnAndCharacter) {
  struct Case {
    std::string Block;
    std::string Logged;
    bool Listed;  // the allowed characters listed
  };
  const Case cases[] = {
      {"N10 G01 X1.2.3", "(6) - 13th - Double decimal points!", true},
      {"G01 X5. $", "(6) - 9\"$\" - Invalid Character!", true},
      {"g01 x5. y5.", "(6) - 1\"g\" - Invalid Character!", false},
      {"G01 X5. y5.", "(6) - 9\"y\" - Invalid Character!", true},
  };
  for (const Case& c : cases) {
    Folder f;
    f.Dir.Write("prog.nc", ErrorProgram(c.Block));
    f.Dir.Write("check.ctl", f.Read("hanuc.ctl") + "\nCODE CHECK=YES\n" +
                                 (c.Listed ? "CHECK CHAR=\"GXYZFMTSHDN.-%() \"\n" : ""));
    EXPECT_EQ(f.Run(std::string(kStock) + " -C check.ctl prog.nc -X6 -V"), 3) << c.Block;
    EXPECT_NE(f.Read("vestan.log").find(c.Logged), std::string::npos) << c.Block << "\n"
                                                                      << f.Read("vestan.log");
  }
}

// A subprogram found nowhere is an NC error at the call: the report is
// refused (exit 3) and a run stops there (exit 255), the log naming the
// program's file, the call's line and the program called.
TEST(NcErrors, AMissingSubprogramRefusesTheProgramAtTheCall) {
  Folder f;
  f.Dir.Write("prog.nc", ErrorProgram("M98 P9999"));
  const std::string logged = "(6) - " + (f.Dir / "prog.nc") + ":6: subprogram O9999 not found";
  EXPECT_EQ(f.Run(std::string(kStock) + " prog.nc -X6 -V"), 3) << f.Read("err.txt");
  EXPECT_NE(f.Read("vestan.log").find(logged), std::string::npos) << f.Read("vestan.log");
  EXPECT_FALSE(std::filesystem::exists(f.Dir / "verify.txt"));
  std::filesystem::remove(f.Dir / "vestan.log");
  EXPECT_EQ(f.Run(std::string(kStock) + " prog.nc -X6"), 255) << f.Read("err.txt");
  EXPECT_NE(f.Read("vestan.log").find(logged), std::string::npos) << f.Read("vestan.log");
}

}  // namespace
}  // namespace vestan
