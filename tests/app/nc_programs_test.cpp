// NC programs as machinists write them, through the built vestan9 on the
// shipped definitions: subprograms after M30 and in files of their own with
// their repeat counts, tilted planes placed at their origin, a compensation
// cancelled at the point the program stands at, each cut compared with the
// volume worked out by hand from the slots' widths, depths and lengths; the
// verify report after a run against the report of a check alone; the rotary
// warning report; exit codes that say why; the example as a macro.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_run.h"
#include "support/mesh_check.h"

namespace vestan {
namespace {

using testing::ExampleFolder;

// The stock the programs are written for: 100 x 100 x 30 on the vice, G54
// at its top left front corner (work X 0..100, Y 0..100, Z -30..0).
const std::string kSlotStock = "\"-D(-50,-50,80,50,50,110)\" ";
constexpr double kSlotStockVolume = 100.0 * 100.0 * 30.0;
constexpr double kSlotPi = std::numbers::pi;

// The shipped controller with lines added, as "c.ctl"; the job cut with it,
// the cut part saved as binary STL: its exit code.
int CutSlots(ExampleFolder& f, const std::string& controllerLines, const std::string& program,
             const std::string& more = "") {
  f.Folder.Write("c.ctl", f.Read("hanuc.ctl") + "\n" + controllerLines);
  return f.Run("-I vestan.ini -T atc.ttl -C c.ctl -M oguma.mtl " + kSlotStock + program +
               " -X6 -O cut.stl,b " + more);
}

double SlotsRemoved(const ExampleFolder& f) {
  return kSlotStockVolume - testing::CheckMesh(testing::ReadMesh(f.Folder / "cut.stl")).Volume;
}

// Tool 1 (a flat end mill D10) over the stock's left front corner; each
// slot is 10 wide, 2 deep and crosses the stock's 100 along X: 2000 mm3.
const std::string kSlotStart =
    "%\nO1000\nG90 G17 G54 G40 G49 G80\nT1 M6\nG00 X-10. Y10. S3000 M03\n"
    "G43 H1 Z10.\n";
// One slot, then the next 20 further in Y, returning at M99.
const std::string kSlotLines = "G00 X-10.\nG01 Z-2. F500\nX110.\nG00 Z10.\nG91 G00 Y20.\nG90\n";
constexpr double kSlot = 10.0 * 2.0 * 100.0;

// A call in the main program, its subprogram after M30 in the same file.
std::string MainCallingSlot(const std::string& call) {
  return kSlotStart + call + "\nG00 Z50.\nM30\nO2100\n" + kSlotLines + "M99\n%\n";
}

// Subprograms where machinists put them: after M30 in the same file (read
// from the file or held in memory), in files of their own (by name and by
// number); their repeat counts (L, K, the P's leading digits); OSP's and
// HEIDENHAIN's own calls.
TEST(NcPrograms, SubprogramsCutWhatTheyCallAsOftenAsAsked) {
  struct File {
    const char* Name;
    std::string Text;
  };
  struct Case {
    const char* Name;
    std::string Controller;
    std::string Program;
    std::vector<File> Files;
    double Volume;
  };
  const std::string memory = "RUN TYPE=MEMORY\n";
  const std::string osp = "PRODUCT=OSP\n";
  // OSP starts in machine coordinates (no work offset selected): the same
  // slots at machine Y -40, -20, along X -60..60, 2 below the top.
  const std::string ospStart =
      "%\nO1000\nG90 G17\nT1 M6\nG00 X-60. Y-40. S3000 M03\nG56 H1 Z120.\n";
  const std::string ospSlot =
      "G00 X-60.\nG01 Z108. F500\nX60.\nG00 Z120.\nG91 G00 Y20.\nG90\nRTS\n";
  const std::string heidenhainSlot =
      "L X-10 R0 FMAX\nL Z-2 F500\nL X+110\nL Z+10 FMAX\nEND PGM SLOT MM\n";
  const Case cases[] = {
      {"after M30, from the file", "", MainCallingSlot("M98 P2100"), {}, kSlot},
      {"after M30, held in memory", memory, MainCallingSlot("M98 P2100"), {}, kSlot},
      {"L4, from the file", "", MainCallingSlot("M98 P2100 L4"), {}, 4 * kSlot},
      {"L4, held in memory", memory, MainCallingSlot("M98 P2100 L4"), {}, 4 * kSlot},
      {"K3, from the file", "", MainCallingSlot("M98 P2100 K3"), {}, 3 * kSlot},
      {"K3, held in memory", memory, MainCallingSlot("M98 P2100 K3"), {}, 3 * kSlot},
      {"P42100, from the file", "", MainCallingSlot("M98 P42100"), {}, 4 * kSlot},
      {"P42100, held in memory", memory, MainCallingSlot("M98 P42100"), {}, 4 * kSlot},
      {"files by name and number",
       "",
       kSlotStart + "M98 <SLOT.NC> L2\nM198 P3100\nG00 Z50.\nM30\n%\n",
       {{"SLOT.NC", kSlotLines + "M99\n"}, {"O3100", kSlotLines + "M99\n"}},
       3 * kSlot},
      {"a file's repeats run to its end without M99",
       "",
       kSlotStart + "M98 <SLOT.NC> L3\nG00 Z50.\nM30\n%\n",
       {{"SLOT.NC", kSlotLines}},
       3 * kSlot},
      {"OSP, held in memory",
       osp + memory,
       ospStart + "CALL O2100\nCALL O2100\nG00 Z150.\nM02\nO2100\n" + ospSlot + "%\n",
       {},
       2 * kSlot},
      {"OSP, a file",
       osp,
       ospStart + "CALL OSLOT\nG00 Z150.\nM02\n%\n",
       {{"OSLOT", ospSlot}},
       kSlot},
      {"HEIDENHAIN, a file",
       "PRODUCT=HEIDENHAIN\n",
       "BEGIN PGM MAIN MM\nTOOL CALL 1 Z S3000\nL X-10 Y+10 Z+10 R0 FMAX M3\nCALL PGM SLOT.H\n"
       "L Y+30 FMAX\nCALL PGM SLOT.H\nL Z+50 FMAX\nEND PGM MAIN MM\n",
       {{"SLOT.H", heidenhainSlot}},
       2 * kSlot},
  };
  for (const Case& c : cases) {
    ExampleFolder f;
    f.Folder.Write("prog.nc", c.Program);
    for (const File& file : c.Files) f.Folder.Write(file.Name, file.Text);
    ASSERT_EQ(CutSlots(f, c.Controller, "prog.nc"), 0) << c.Name << "\n" << f.Read("err.txt");
    EXPECT_NEAR(SlotsRemoved(f), c.Volume, 1e-3 * c.Volume) << c.Name;
  }
}

// A subprogram found nowhere is an NC error at its call in every dialect:
// the job is refused (exit 3), naming the file, the line and the program.
TEST(NcPrograms, ASubprogramFoundNowhereRefusesTheJob) {
  struct Case {
    const char* Name;
    std::string Controller;
    std::string Program;
    std::string Logged;
  };
  const Case cases[] = {
      {"M98 P, from the file", "", MainCallingSlot("M98 P2200"),
       "prog.nc:7: subprogram O2200 not found"},
      {"M98 P, held in memory", "RUN TYPE=MEMORY\n", MainCallingSlot("M98 P2200"),
       "prog.nc:7: subprogram O2200 not found"},
      {"M198 P", "", MainCallingSlot("M198 P12"), "prog.nc:7: subprogram O0012 not found"},
      {"HEIDENHAIN CALL PGM", "PRODUCT=HEIDENHAIN\n",
       "BEGIN PGM MAIN MM\nTOOL CALL 1 Z S3000\nCALL PGM NONE.H\nEND PGM MAIN MM\n",
       "prog.nc:3: subprogram NONE.H not found"},
  };
  for (const Case& c : cases) {
    ExampleFolder f;
    f.Folder.Write("prog.nc", c.Program);
    f.Folder.Write("c.ctl", f.Read("hanuc.ctl") + "\n" + c.Controller);
    EXPECT_EQ(f.Run("-C c.ctl " + kSlotStock + "prog.nc -V6"), 3) << c.Name;
    EXPECT_NE(f.Read("err.txt").find(c.Logged), std::string::npos) << c.Name << "\n"
                                                                   << f.Read("err.txt");
  }
}

// The area below the stock's top (work Z 0) that a flat end mill of radius
// r tilted by theta about the sweep direction covers with its tip depth
// below the top: the tool's section, a band of width 2r across its axis
// from the tip up, cut by the top.
double TiltedSlotSection(double r, double theta, double depth) {
  const double s = std::sin(theta), c = std::cos(theta);
  const double upper = std::min(r, depth / s);
  // The integral of (depth - u sin) / cos over u from -r to upper.
  return (depth * (upper + r) - 0.5 * s * (upper * upper - r * r)) / c;
}

// A tilted working plane is placed at its origin, in each dialect's form:
// G68.2's X Y Z, CYCLE800's shift, HEIDENHAIN's datum shift. A plane turned
// 30 degrees about Z through the stock's centre takes a slot of width 10
// and depth 2 across the stock at 30 degrees: 10 / cos 30 x 100 x 2. A plane
// tilted 30 degrees about X, its origin at Y 50 on the top, takes the slot
// along its X at depth 2 in the plane with the tool along the plane's axis.
TEST(NcPrograms, TiltedPlanesAreSetAtTheirOrigin) {
  const double across = 10.0 / std::cos(kSlotPi / 6) * 100.0 * 2.0;
  const double tilted = 100.0 * TiltedSlotSection(5.0, kSlotPi / 6, 2.0 * std::cos(kSlotPi / 6));
  const std::string slot = "G00 X-80. Y0 Z10.\nG01 Z-2. F500\nX80.\nG00 Z10.\n";
  struct Case {
    const char* Name;
    std::string Controller;
    std::string Program;
    double Volume;
  };
  const Case cases[] = {
      {"G68.2 about Z, from the file", "",
       kSlotStart + "G68.2 X50. Y50. Z0 I30. J0 K0\n" + slot + "G69\nG00 Z50.\nM30\n%\n", across},
      {"G68.2 about Z, held in memory", "RUN TYPE=MEMORY\n",
       kSlotStart + "G68.2 X50. Y50. Z0 I30. J0 K0\n" + slot + "G69\nG00 Z50.\nM30\n%\n", across},
      {"G68.2 tilted about X", "",
       kSlotStart +
           "G68.2 X0 Y50. Z0 I0 J30. K0\nG00 X-10. Y0 Z10.\nG01 Z-2. F500\nX110.\nG00 Z10.\n"
           "G69\nG00 Z50.\nM30\n%\n",
       tilted},
      {"CYCLE800's shift", "PRODUCT=SIEMENS\n",
       kSlotStart + "CYCLE800(1,\"\",0,57,50.,50.,0,0,0,30.,0,0,0,0,0)\n" + slot +
           "CYCLE800()\nG00 Z50.\nM30\n%\n",
       across},
      {"HEIDENHAIN's datum shift", "PRODUCT=HEIDENHAIN\n",
       "BEGIN PGM HH MM\nTOOL CALL 1 Z S3000\nL Z+10 R0 FMAX M3\nCYCL DEF 7.0 DATUM SHIFT\n"
       "CYCL DEF 7.1 X+0\nCYCL DEF 7.2 Y+0\nCYCL DEF 7.3 Z+110\n"
       "PLANE SPATIAL SPA+0 SPB+0 SPC+30 TURN FMAX\nL X-80 Y+0 Z+10 R0 FMAX\nL Z-2 F500\n"
       "L X+80\nL Z+10 FMAX\nPLANE RESET STAY\nEND PGM HH MM\n",
       across},
  };
  for (const Case& c : cases) {
    ExampleFolder f;
    f.Folder.Write("prog.nc", c.Program);
    ASSERT_EQ(CutSlots(f, c.Controller, "prog.nc"), 0) << c.Name << "\n" << f.Read("err.txt");
    // The slanting walls stand between grid lines (pitch 1).
    EXPECT_NEAR(SlotsRemoved(f), c.Volume, 5e-3 * c.Volume) << c.Name;
  }
}

// After a lone G40, the block that names the point the program stands at
// (X0 Y50, on the stock's left face) cancels: the plunge after the retract
// takes half a disc of radius 5, 4 deep, not the whole disc at the offset
// point 5 inside. The contour before it runs above the stock.
TEST(NcPrograms, ALoneCancelEndsAtThePointTheProgramStandsAt) {
  ExampleFolder f;
  f.Folder.Write("prog.nc",
                 "%\nG90 G54 G17\nT1 M6\nG00 X-20. Y80. S3000 M03\nG43 H1 Z10.\nG01 Z1. F500\n"
                 "G41 D1 G01 X0 Y80.\nY50.\nG40\nG00 X0 Y50.\nG00 Z10.\nG01 Z-4. F300\n"
                 "G00 Z50.\nM30\n%\n");
  ASSERT_EQ(CutSlots(f, "", "prog.nc"), 0) << f.Read("err.txt");
  const double halfDisc = kSlotPi * 25.0 * 4.0 / 2.0;
  EXPECT_NEAR(SlotsRemoved(f), halfDisc, 0.02 * halfDisc);
}

// The lines of a text file.
std::vector<std::string> ReportLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The verify report after a run checks from where the run started: field
// by field the report of a check alone, but for the volume the run removed
// (the example ends with tool 7, starts with tool 1). The processes follow
// every tool change after time, rapids included.
TEST(NcPrograms, TheReportAfterARunIsTheReportOfTheProgram) {
  const std::string changes =
      "%\nG90 G54\nT2 M06\nG00 X10.\nT3 M06\nG00 X0\nT2 M06\n"
      "G01 X10. F500\nM30\n%\n";
  for (const std::string program : {"example.nc", "changes.nc"}) {
    ExampleFolder afterRun, alone;
    for (ExampleFolder* f : {&afterRun, &alone}) f->Folder.Write("changes.nc", changes);
    ASSERT_EQ(afterRun.Run(kSlotStock + program + " -X6 -VA"), 0) << afterRun.Read("err.txt");
    ASSERT_EQ(alone.Run(kSlotStock + program + " -V6"), 0) << alone.Read("err.txt");
    const std::vector<std::string> a = ReportLines(afterRun.Read("verify.txt"));
    const std::vector<std::string> b = ReportLines(alone.Read("verify.txt"));
    ASSERT_EQ(a.size(), b.size()) << program;
    for (size_t i = 0; i < a.size(); ++i) {
      const std::string& line = b[i];
      const size_t volume = line.find("removed volume ");
      if (volume == std::string::npos) {
        // The report names its folder's program: the same in both.
        std::string mine = a[i];
        for (size_t at; (at = mine.find(afterRun.Folder.Path())) != std::string::npos;)
          mine.replace(at, afterRun.Folder.Path().size(), alone.Folder.Path());
        EXPECT_EQ(mine, line) << program << " line " << i + 1;
        continue;
      }
      EXPECT_EQ(a[i].substr(0, volume), line.substr(0, volume)) << program;
      EXPECT_EQ(line.substr(volume), "removed volume 0.000 mm3") << program;
      if (program == "example.nc") EXPECT_GT(std::stod(a[i].substr(volume + 15)), 20000.0);
    }
    if (program == "changes.nc") {
      const std::string report = alone.Read("verify.txt");
      for (const char* process : {"  1 | T02  |", "  2 | T03  |", "  3 | T02  |"})
        EXPECT_NE(report.find(process), std::string::npos) << process << "\n" << report;
      EXPECT_EQ(report.find("  4 |"), std::string::npos) << report;
    }
  }
}

// A NURBS curve that ends a subprogram file: the subprogram running out
// without M99 returns as M99 does, and the curve is run and reported once
// (it was stepped a second time from its end, and its length and time
// counted twice).
TEST(NcPrograms, ACurveEndingASubprogramIsRunOnce) {
  const std::string main =
      "%\nG90 G54 G00 X0 Y0 Z10.\nT1 M6\nG43 H1 Z10.\nM98 P2100\nG00 Z50.\nM30\n%\n";
  const std::string curve =
      "G01 Z-2. F500\nG6.2 P3 K0 X0 Y0 Z-2. R1. F500\nK0 X20.\nK0 X40.\nK1. X60.\n"
      "K1. X80. Y20.\nK2.\nK2.\nK2.\n";
  ExampleFolder withReturn, without;
  withReturn.Folder.Write("O2100", curve + "M99\n");
  without.Folder.Write("O2100", curve);
  for (ExampleFolder* f : {&withReturn, &without}) {
    f->Folder.Write("c.nc", main);
    ASSERT_EQ(f->Run(kSlotStock + "c.nc -X6 -V -O cut.stl,b"), 0) << f->Read("err.txt");
  }
  std::string mine = without.Read("verify.txt");
  for (size_t at; (at = mine.find(without.Folder.Path())) != std::string::npos;)
    mine.replace(at, without.Folder.Path().size(), withReturn.Folder.Path());
  EXPECT_EQ(mine, withReturn.Read("verify.txt"));
  EXPECT_EQ(without.Read("cut.stl"), withReturn.Read("cut.stl"));
}

// The rotary warning report of a run on the shipped 5-axis pair (hanuc5x.ctl
// with oguma5x.mtl). The tilted program leans the tool 25 degrees toward -Y
// (A25 C0: A atan(0.423 / 0.906)), then 35 (atan(0.574 / 0.819)): A35 lies
// past its stroke's end (30), and the only solution left, A-35, turns C by
// half a turn. Upright again (A0, C kept at -180) and leaning 25 toward +Y,
// A25 C-180 is nearer than A-25 C0; at 35 the turn comes once more. Each
// turn is listed once, also with a data check before the run or a verify
// report after it.
TEST(NcPrograms, TheRotaryWarningReportListsEachTurnOnce) {
  const std::string expected =
      "<<< WARNING INFORMATION >>>\n-----------\n"
      "10:X5. I0 J-0.574 K0.819\n* Long movement of rotary axis *\n"
      "( 25.027279 , 0.000000 ) -> ( -35.024873 , -180.000000 )\n\n"
      "13:X20. I0 J0.574 K0.819\n* Long movement of rotary axis *\n"
      "( 25.027279 , -180.000000 ) -> ( -35.024873 , 0.000000 )\n\n";
  const std::string program = testing::ScratchFolder::Read(std::string(VESTAN_FIXTURES_DIR) +
                                                           "/nc/tool_vector/tilted_flips.nc");
  for (const char* options : {"-X6", "-V -X6", "-X6 -VA"}) {
    ExampleFolder f;
    f.Folder.Write("tilted_flips.nc", program);
    ASSERT_EQ(f.Run("-I vestan.ini -T atc.ttl -C hanuc5x.ctl -M oguma5x.mtl " + kSlotStock +
                    "tilted_flips.nc " + options),
              0)
        << options << "\n"
        << f.Read("err.txt");
    EXPECT_EQ(f.Read("tilted_flips_warning.txt"), expected) << options;
  }
}

// WARNING LEVEL 0 writes no warning report, nor does a rapid move that turns
// C by half a turn.
TEST(NcPrograms, NoWarningReportAtLevelZeroNorForARapid) {
  struct Case {
    const char* Name;
    const char* Level;
    const char* Motion;
  };
  const Case cases[] = {{"level 0", "WARNING LEVEL=0\n", "G01"}, {"a rapid", "", "G00"}};
  for (const Case& c : cases) {
    ExampleFolder f;
    f.Folder.Write("flip.nc", std::string("%\nG90 G54 G17\nT1 M6\nG00 X0 Y0 Z20. S3000 M03\n"
                                          "G43.5 H1\nG01 X0 Y0 Z10. I0 J-0.423 K0.906 F1000\n") +
                                  c.Motion + " X5. I0 J-0.574 K0.819\nG49\nG00 Z100.\nM30\n%\n");
    f.Folder.Write("c.ctl", f.Read("hanuc5x.ctl") + "\n" + c.Level);
    ASSERT_EQ(f.Run("-C c.ctl -M oguma5x.mtl " + kSlotStock + "flip.nc -X6"), 0)
        << c.Name << "\n"
        << f.Read("err.txt");
    EXPECT_FALSE(std::filesystem::exists(f.Folder / "flip_warning.txt")) << c.Name;
  }
}

// A touch is no cut: a rapid down onto the top of the stock (on the grid's
// outer lines) passes a rapid check set to stop; 0.5 into it the check
// registers the hit, which the log names with its block and tool (exit 6).
TEST(NcPrograms, ATouchOfTheTopIsNoCut) {
  struct Case {
    const char* Depth;
    int Exit;
  };
  for (const Case& c : {Case{"Z0.", 0}, Case{"Z-0.5", 6}}) {
    ExampleFolder f;
    f.Setting("INTERFERENCE=YES", "INTERFERENCE=STOP");
    f.Folder.Write("touch.nc", std::string("%\nG90 G54 T1 M6\nG00 X50. Y50. S1000 M03\n"
                                           "G43 H1 Z10.\nG00 ") +
                                   c.Depth + "\nG00 Z10.\nM30\n%\n");
    EXPECT_EQ(f.Run(kSlotStock + "touch.nc -X6"), c.Exit) << c.Depth << "\n" << f.Read("err.txt");
    EXPECT_EQ(std::filesystem::exists(f.Folder / "interference.txt"), c.Exit == 6) << c.Depth;
    const bool logged =
        f.Read("err.txt").find(std::string("Check set to stop: RAPID(G00) at 5:G00 ") + c.Depth +
                               ", tool T01") != std::string::npos;
    EXPECT_EQ(logged, c.Exit == 6) << c.Depth << "\n" << f.Read("err.txt");
  }
}

// The command line says what it takes: an option it does not know refuses
// it with the usage line (exit 2), "--help" prints the usage (exit 0);
// nothing is carried out, nothing logged.
TEST(NcPrograms, AnUnknownOptionGivesTheUsage) {
  struct Case {
    const char* Arguments;
    int Exit;
    const char* Output;  // where the usage goes
  };
  const Case cases[] = {
      {"-h", 2, "err.txt"}, {"-X7 example.nc", 2, "err.txt"}, {"--help", 0, "out.txt"}};
  for (const Case& c : cases) {
    ExampleFolder f;
    EXPECT_EQ(f.Run(c.Arguments), c.Exit) << c.Arguments;
    EXPECT_NE(f.Read(c.Output).find("usage: vestan9 [-I settings.ini]"), std::string::npos)
        << c.Arguments << "\n"
        << f.Read(c.Output);
    if (c.Exit != 0)
      EXPECT_NE(f.Read("err.txt").find("Command line: "), std::string::npos) << c.Arguments;
    EXPECT_FALSE(std::filesystem::exists(f.Folder / "vestan.log")) << c.Arguments;
  }
}

// The log goes where the settings put it from its first line; a small
// program's data check shows its progress to its end.
TEST(NcPrograms, TheLogFromItsFirstLineAndTheCheckToItsEnd) {
  ExampleFolder f;
  f.Setting("[OUTPUTdata]\n", "[OUTPUTdata]\nTarget_LOGdir=" + f.Folder / "logs" + "\n");
  f.Folder.Write("small.nc", "%\nG90 G54\nG00 X10. Y10. Z5.\nG01 Z-1. F300\nM30\n%\n");
  ASSERT_EQ(f.Run(kSlotStock + "small.nc -V6"), 0) << f.Read("err.txt");
  EXPECT_FALSE(std::filesystem::exists(f.Folder / "vestan.log"));
  const std::string log = f.Read("logs/vestan.log");
  EXPECT_NE(log.find("VESTAN9 started: "), std::string::npos) << log;
  EXPECT_NE(f.Read("err.txt").find("Check Data:100.0%\n"), std::string::npos) << f.Read("err.txt");
}

// data/example.mac is the README's main job as a macro: the shipped checks,
// the verify report after the cut, the part saved; its report is the
// command line job's.
TEST(NcPrograms, TheExampleMacroIsTheMainJob) {
  ExampleFolder macro, job;
  ASSERT_EQ(macro.Run(kSlotStock + "example.mac"), 0) << macro.Read("err.txt");
  ASSERT_EQ(job.Run(kSlotStock + "example.nc -X6 -VA -O example_cut.stl,b"), 0)
      << job.Read("err.txt");
  EXPECT_TRUE(std::filesystem::exists(macro.Folder / "example_cut.stl"));
  std::string report = macro.Read("verify.txt");
  ASSERT_FALSE(report.empty());
  for (size_t at; (at = report.find(macro.Folder.Path())) != std::string::npos;)
    report.replace(at, macro.Folder.Path().size(), job.Folder.Path());
  EXPECT_EQ(report, job.Read("verify.txt"));
}

}  // namespace
}  // namespace vestan
