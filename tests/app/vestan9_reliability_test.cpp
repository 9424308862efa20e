// The built vestan9 on hostile or unattended ground: runs nobody watches,
// files that are not what their names say, saves killed half-way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/program_run.h"

namespace vestan {
namespace {

using testing::ExampleFolder;
using testing::Program;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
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
    // The macro's run starts where the tool stands, above the stock.
    std::string settings = p.Read("vestan.ini");
    const std::string boxTop = "NEW CONTROL POINT=BOX-TOP";
    ASSERT_TRUE(Has(settings, boxTop));
    settings.replace(settings.find(boxTop), boxTop.size(), "NEW CONTROL POINT=CURRENT");
    p.Folder.Write("vestan.ini", settings);
    p.Folder.Write("job.mac", "SELECT_NCDATA stop.nc\nCUT(REAL)\nEXIT\n");
    ASSERT_TRUE(Has(p.Read("hanuc.ctl"), "STOP OPTION=NORMAL"));

    EXPECT_EQ(p.Run(arguments), 0) << arguments << "\n" << p.Read("err.txt");
    const std::string log = p.Read("vestan.log");
    EXPECT_TRUE(Has(log, passed)) << arguments << "\n" << log;
    EXPECT_TRUE(Has(log, "VESTAN9 ended, exit code 0")) << arguments;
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

}  // namespace
}  // namespace vestan
