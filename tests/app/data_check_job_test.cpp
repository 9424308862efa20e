// How often a command-line job checks its program: a run with its verify
// report before or after it and a workpiece fitted to the program (-X6 -V
// or -VA without -D) checks once where the report's check starts where the
// fitting's did, modules and logged lines or not; where the fit moves the
// control point, the fit asks only for the cutting extents and the report
// checks from the run's start. A check that fails still ends the job before
// the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/program_run.h"

namespace vestan {
namespace {

using testing::ExampleFolder;

// The checks of a kind ("Check Data" or "Check Min-Max") a headless job
// made: each begins with its title line.
int ChecksMade(const ExampleFolder& p, const std::string& title = "Check Data") {
  const std::string err = p.Read("err.txt");
  const std::string line = title + "\n";
  int checks = 0;
  for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1))
    if (at == 0 || err[at - 1] == '\n') ++checks;
  return checks;
}

// The report with its folder's name taken out, to compare two jobs'.
std::string ReportOf(const ExampleFolder& p) {
  std::string report = p.Read("verify.txt");
  const std::string folder = p.Folder.Path();
  for (size_t at = report.find(folder); at != std::string::npos; at = report.find(folder, at))
    report.erase(at, folder.size());
  return report;
}

// Cuts at one depth with tool 1, a subprogram call in the middle.
std::string CheckedProgram(const std::string& middle) {
  return "%\nG90 G54 G17 G21\nT1 M6\nG43 H1 G00 X10. Y10. Z5. S3000 M03\nG01 Z-1. F300\n" +
         middle + "\nX40. Y30.\nG00 Z10.\nM30\n%\n";
}

// The removed volume the report's last line gives, and the report with it
// taken out.
double TakeRemovedVolume(std::string& report) {
  const size_t at = report.rfind("removed volume ");
  if (at == std::string::npos) return -1.0;
  const double volume = std::stod(report.substr(at + 15));
  report.erase(at);
  return volume;
}

// The report before the run takes the fitting's check; so does the report
// after it (-VA), which checks from where the run started.
TEST(Vestan9, AJobFittingItsStockChecksTheProgramOnceForItsReport) {
  // The report of a check of its own from the same start.
  ExampleFolder alone;
  ASSERT_EQ(alone.Run("example.nc -V6"), 0) << alone.Read("err.txt");
  EXPECT_EQ(ChecksMade(alone), 1);
  std::string aloneReport = ReportOf(alone);
  EXPECT_EQ(TakeRemovedVolume(aloneReport), 0.0);
  for (const char* verify : {"-V", "-VA"}) {
    ExampleFolder job;
    ASSERT_EQ(job.Run(std::string("example.nc -X6 ") + verify + " -O cut.dme"), 0)
        << verify << "\n"
        << job.Read("err.txt");
    EXPECT_EQ(ChecksMade(job), 1) << verify << "\n" << job.Read("err.txt");
    EXPECT_TRUE(std::filesystem::exists(job.Folder / "cut.dme")) << verify;
    std::string report = ReportOf(job);
    const double removed = TakeRemovedVolume(report);
    if (std::string(verify) == "-VA")
      EXPECT_GT(removed, 1000.0) << verify;
    else
      EXPECT_EQ(removed, 0.0);
    EXPECT_FALSE(report.empty()) << verify;
    EXPECT_EQ(report, aloneReport) << verify;
  }
}

// A read or comment module asked by the check, or a check that logged what
// it met, changes nothing of that: the fitting's check is the job's one,
// and its report is that of a check of its own.
TEST(Vestan9, AJobChecksOnceAlsoWithModulesOrALoggedLine) {
  struct Case {
    const char* Name;
    std::string Program;
    const char* Module;  // copied beside the program under its loader's name
    const char* ModuleName;
  };
  const std::string modules = VESTAN_TEST_MODULES;
  const Case cases[] = {
      {"read module", "raster.vsp", "read_plain.so", "vsread.so"},
      {"comment module", "example.nc", "nccom_plain.so", "vsnccom.so"},
      {"a check that logged a line", "sub.nc", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string reports[2];
    for (int job = 0; job < 2; ++job) {
      ExampleFolder p;
      if (c.Module != nullptr)
        std::filesystem::copy_file(modules + "/" + c.Module, p.Folder / c.ModuleName);
      p.Folder.Write("raster.vsp",
                     "0 0 0 50\n1 0 0 -1 1000\n1 10 0 -1 1000\n1 10 5 -1 1000\n1 0 5 -1 1000\n"
                     "0 0 5 10\n");
      p.Folder.Write("sub.nc", CheckedProgram("G10 L2 P999 X0."));
      // The report of a check of its own, then the job's.
      p.Run("\"-P(0.5,0.5)\" " + c.Program + (job == 0 ? " -V6" : " -X6 -V -O cut.dme"));
      EXPECT_EQ(ChecksMade(p), 1) << c.Name << " job " << job << "\n" << p.Read("err.txt");
      reports[job] = ReportOf(p);
      if (c.ModuleName != nullptr)
        EXPECT_NE(p.Read("vestan.log").find(std::string(c.ModuleName) + " loaded."),
                  std::string::npos)
            << c.Name;
    }
    EXPECT_FALSE(reports[1].empty()) << c.Name;
    EXPECT_EQ(reports[1], reports[0]) << c.Name;
  }
}

// A fitting that moves the control point onto the stock (the box top, or a
// point specified elsewhere) asks only for the cutting extents: the report
// checks from where the run starts, the job's one data check, before the
// run or after it. A program that cuts nothing is fitted to all its moves,
// which only a data check gives.
TEST(Vestan9, AFitThatMovesTheControlPointLeavesTheReportsCheckTheOnlyDataCheck) {
  ExampleFolder still;
  ASSERT_EQ(still.Run("\"-P(0.5,0.5)\" example.nc -X6 -V -O cut.dme"), 0) << still.Read("err.txt");
  const std::string stillReport = ReportOf(still);
  struct Case {
    const char* Name;
    const char* Setting;
    const char* Program;
    bool Cuts;
    int DataChecks;
  };
  const Case cases[] = {
      {"box top", "NEW CONTROL POINT=BOX-TOP", "example.nc", true, 1},
      {"specified point", "NEW CONTROL POINT=SPECIFY\nSPECIFIED POINT=(5.0,5.0,100.0)",
       "example.nc", true, 1},
      {"nothing cut", "NEW CONTROL POINT=BOX-TOP", "rapids.nc", false, 2},
  };
  for (const Case& k : cases) {
    std::string reports[2];
    for (int after = 0; after < 2; ++after) {
      ExampleFolder p;
      p.Setting("NEW CONTROL POINT=CURRENT", k.Setting);
      p.Folder.Write("rapids.nc", "%\nG90 G54 G00 X10. Y10. Z5.\nX40. Y30.\nZ10.\nM30\n%\n");
      const std::string verify = after == 0 ? " -V" : " -VA";
      ASSERT_EQ(
          p.Run(std::string("\"-P(0.5,0.5)\" ") + k.Program + " -X6" + verify + " -O cut.dme"), 0)
          << k.Name << verify << "\n"
          << p.Read("err.txt");
      const std::string err = p.Read("err.txt");
      EXPECT_EQ(ChecksMade(p), k.DataChecks) << k.Name << verify << "\n" << err;
      EXPECT_EQ(ChecksMade(p, "Check Min-Max"), 1) << k.Name << verify << "\n" << err;
      // The stock fitted from the cutting extents alone is the one a data
      // check fits: the moves from the start above it cut the same model.
      if (k.Cuts)
        EXPECT_TRUE(p.Read("cut.dme") == still.Read("cut.dme")) << k.Name << verify;
      else
        EXPECT_TRUE(std::filesystem::exists(p.Folder / "cut.dme")) << k.Name << verify;
      reports[after] = ReportOf(p);
      TakeRemovedVolume(reports[after]);
    }
    EXPECT_FALSE(reports[0].empty()) << k.Name;
    EXPECT_EQ(reports[1], reports[0]) << k.Name;
    // Checked from the moved point: the first move runs from elsewhere.
    if (k.Cuts) EXPECT_NE(reports[0], stillReport) << k.Name;
  }
}

// A check that finds an error ends the job before the run, as it did, the
// fit's check of the cutting extents too.
TEST(Vestan9, AFailingCheckOfAFittingJobStillStopsTheRun) {
  for (const char* point : {"CURRENT", "BOX-TOP"}) {
    ExampleFolder p;
    p.Setting("NEW CONTROL POINT=CURRENT", std::string("NEW CONTROL POINT=") + point);
    p.Folder.Write("bad.nc", CheckedProgram("G77 X1."));
    EXPECT_EQ(p.Run("bad.nc -X6 -V -O cut.dme"), 3) << point;
    const bool current = std::string(point) == "CURRENT";
    EXPECT_EQ(ChecksMade(p), current ? 1 : 0) << point;
    EXPECT_EQ(ChecksMade(p, "Check Min-Max"), current ? 0 : 1) << point;
    const std::string log = p.Read("vestan.log");
    EXPECT_NE(log.find("Unknown G code \"G77\""), std::string::npos) << point << "\n" << log;
    EXPECT_EQ(p.Read("err.txt").find("Cut"), std::string::npos) << point << "\n"
                                                                << p.Read("err.txt");
    EXPECT_FALSE(std::filesystem::exists(p.Folder / "verify.txt")) << point;
    EXPECT_FALSE(std::filesystem::exists(p.Folder / "cut.dme")) << point;
  }
}

}  // namespace
}  // namespace vestan
