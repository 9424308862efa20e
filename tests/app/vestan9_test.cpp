// The built vestan9 executable run in a folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/program_run.h"
#include "display/gl_test_support.h"
#include "model/dexel_model.h"
#include "modelfiles/compressed_model_file.h"
#include "modelfiles/dme_file.h"
#include "modelfiles/stl_file.h"
#include "support/avi_reader.h"
#include "support/stl_meshes.h"

namespace vestan {
namespace {

using testing::ExampleFolder;
using testing::Program;

TEST(Vestan9, StartsAndEndsInAnEmptyFolder) {
  Program p;
  EXPECT_EQ(p.Run("", "VESTAN_TRACE=1"), 0);
  EXPECT_TRUE(std::filesystem::exists(p.Folder / "vestan.log"));
  EXPECT_NE(p.Read("vestan.log").find("VESTAN9 ended, exit code 0"), std::string::npos);
  const std::string err = p.Read("err.txt");
  EXPECT_NE(err.find("title:  - NCデータ未選択(atc,hanuc,oguma) 干渉チェック-YNNN\n"), std::string::npos) << err;
  EXPECT_NE(err.find("status 6: 通常加工モード\n"), std::string::npos) << err;
  // The settings are written at the end, with defaults where there was no file.
  EXPECT_TRUE(std::filesystem::exists(p.Folder / "vestan.ini"));
}

TEST(Vestan9, EnglishWithTheMessageFileBesideIt) {
  Program p;
  std::filesystem::copy_file(std::string(VESTAN_DATA_DIR) + "/vestan9.mes",
                             p.Folder / "vestan9.mes");
  EXPECT_EQ(p.Run("", "VESTAN_TRACE=1"), 0);
  const std::string err = p.Read("err.txt");
  EXPECT_NE(err.find("title:  - Not Selected(atc,hanuc,oguma)Check-YNNN\n"), std::string::npos) << err;
  EXPECT_NE(err.find("status 5: Workpiece(G54)\n"), std::string::npos) << err;
}

// Unattended work that fails ends the program with the failure's code and
// the log says why; a batch run leaves the settings file alone.
TEST(Vestan9, UnattendedFailuresEndWithTheirCodes) {
  struct Case {
    std::string Arguments;
    int Code;
    std::string LogLine;
  };
  const Case cases[] = {
      {"-Dmissing.dme prog.nc -X6", 2, "The workpiece was not loaded."},
      {"missing.mac", 4, "Macro missing.mac could not be opened; nothing was run."},
      {"bad.mac", 3, "bad.mac:1: the NC program was not selected"},
  };
  for (const Case& c : cases) {
    Program p;
    p.Folder.Write("prog.nc", "G0X0\n");
    p.Folder.Write("bad.mac", "SELECT_NCDATA nowhere.nc\nEXIT\n");
    EXPECT_EQ(p.Run(c.Arguments), c.Code) << c.Arguments;
    const std::string log = p.Read("vestan.log");
    EXPECT_NE(log.find(c.LogLine), std::string::npos) << c.Arguments << "\n" << log;
    EXPECT_NE(log.find("VESTAN9 ended, exit code " + std::to_string(c.Code)), std::string::npos)
        << c.Arguments;
  }
  Program p;
  p.Run("-Dmissing.dme prog.nc -X6");
  EXPECT_FALSE(std::filesystem::exists(p.Folder / "vestan.ini"));
}

// Without a window, a macro's program that is found nowhere is said on
// stderr with the path looked for, and the macro ends there with its code.
TEST(Vestan9, AMacrosMissingProgramIsSaidOnStderr) {
  Program p;
  p.Folder.Write("prog.nc", "G0X0\n");
  p.Folder.Write("two.mac", "SELECT_NCDATA prog.nc\nSELECT_NCDATA nowhere.nc\nVERIFY\nEXIT\n");
  EXPECT_EQ(p.Run("two.mac"), 3);
  const std::string err = p.Read("err.txt");
  EXPECT_NE(err.find(p.Folder / "nowhere.nc - "), std::string::npos)
      << err;
  EXPECT_NE(err.find("two.mac:2: the NC program was not selected"), std::string::npos) << err;
  EXPECT_EQ(err.find("two.mac(3): VERIFY"), std::string::npos) << err;
}

// Work after which a window would stay open (a select-only run, a macro
// without EXIT) ends the headless program once the worker has ended. A
// window keyword of the macro says that it has no window to act on.
TEST(Vestan9, WorkThatLeavesTheWindowOpenEndsTheProgramWithoutAWindow) {
  for (const std::string arguments : {"prog.nc -X1", "open.mac"}) {
    Program p;
    p.Folder.Write("prog.nc", "G0X0\n");
    p.Folder.Write("open.mac", "SELECT_NCDATA prog.nc\nMINIMIZE_WINDOW\n");
    EXPECT_EQ(p.Run(arguments), 0) << arguments << p.Read("err.txt");
    const std::string log = p.Read("vestan.log");
    EXPECT_NE(log.find("VESTAN9 ended, exit code 0"), std::string::npos);
    EXPECT_EQ(log.find("Window command 61472 has no effect without a window.") != std::string::npos,
              arguments == "open.mac");
  }
}

// Material volume of a model's Z columns, each cell weighted as the grid
// point's share of the area (halved at the edges).
double ZVolume(const DexelModel& model) {
  const DexelSet& z = model.Slots[model.CurrentSlot].Z;
  double volume = 0.0;
  for (int32_t column = 0; column < model.ColumnsZ; ++column) {
    const int32_t ix = column % model.CountX, iy = column / model.CountX;
    const double wx = ix == 0 || ix == model.CountX - 1 ? 0.5 : 1.0;
    const double wy = iy == 0 || iy == model.CountY - 1 ? 0.5 : 1.0;
    const std::span<const double> values = DexelColumnValues(z, column);
    for (size_t i = 0; i + 1 < values.size(); i += 2) volume += (values[i + 1] - values[i]) * wx * wy;
  }
  return volume * model.Pitch * model.Pitch;
}

// The removed volume of the example (face, pocket, holes) lies in this
// range on any stock that holds the whole program at work pitch 1.
constexpr double kExampleRemovedLow = 16000.0, kExampleRemovedHigh = 30000.0;

// The main job from the command line: the stock fitted to the program, its
// verify report, the run, the cut model saved, the program ended.
TEST(Vestan9, ACommandLineRunVerifiesCutsAndSaves) {
  ExampleFolder p;
  // A conversion run saves the fitted stock uncut, to weigh the cut against.
  ASSERT_EQ(p.Run("example.nc -O stock.dme"), 0) << p.Read("err.txt");
  ASSERT_EQ(p.Run("example.nc -X6 -V -O cut.dme"), 0) << p.Read("err.txt");

  const std::string log = p.Read("vestan.log");
  for (const std::string line : {"NC program: " + p.Folder / "example.nc",
                                 std::string("VESTAN9 ended, exit code 0")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_NE(p.Read("verify.txt").find("Verify report of " + p.Folder / "example.nc"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(p.Folder / "interference.txt"));  // nothing hit
  EXPECT_FALSE(std::filesystem::exists(p.Folder / "vestan.ini.new"));

  DexelModel stock, cut;
  ASSERT_EQ(LoadDmeFile(stock, p.Folder / "stock.dme", 0, WorkOffsetFrame{}), kModelOk);
  ASSERT_EQ(LoadDmeFile(cut, p.Folder / "cut.dme", 0, WorkOffsetFrame{}), kModelOk);
  const double removed = ZVolume(stock) - ZVolume(cut);
  EXPECT_GT(removed, kExampleRemovedLow);
  EXPECT_LT(removed, kExampleRemovedHigh);
}

// Settings that start the run on the fitted stock's top corner (the tool's
// tip on the top face, "BOX-TOP"). The verify pass before the run ends elsewhere;
// the run's first line, the "%", must not carry the tool from there to the
// start point as a rapid, which at a pitch that puts a dexel layer on the top
// face grazed that face and stopped the run with a rapid-cut alarm.
TEST(Vestan9, ARunFromTheBoxTopStartPointCutsAtEveryPitch) {
  for (const std::string pitch : {"0.1", "0.2", "0.25", "0.3"}) {
    ExampleFolder p;
    p.Setting("NEW CONTROL POINT=CURRENT", "NEW CONTROL POINT=BOX-TOP");
    p.Folder.Write("raster.nc",
                   "%\nG00 Z50.\nG00 X0 Y0\nG01 Z-1. F1000\nX10.\nY1.\nX0.\nG00 Z10.\n%\n");
    const std::string pitches = "\"-P(" + pitch + "," + pitch + ")\" raster.nc";
    ASSERT_EQ(p.Run(pitches + " -O stock.dme"), 0) << pitch << p.Read("err.txt");
    EXPECT_EQ(p.Run(pitches + " -X6 -V -O cut.dme"), 0) << pitch << p.Read("vestan.log");
    const std::string log = p.Read("vestan.log");
    EXPECT_EQ(log.find("G00 interference"), std::string::npos) << pitch << "\n" << log;
    EXPECT_FALSE(std::filesystem::exists(p.Folder / "interference.txt")) << pitch;

    DexelModel stock, cut;
    ASSERT_EQ(LoadDmeFile(stock, p.Folder / "stock.dme", 0, WorkOffsetFrame{}), kModelOk);
    ASSERT_EQ(LoadDmeFile(cut, p.Folder / "cut.dme", 0, WorkOffsetFrame{}), kModelOk);
    // The stock is fitted to the cutting extents: the tool sweeps nearly all of it.
    EXPECT_GT(ZVolume(stock) - ZVolume(cut), 0.9 * ZVolume(stock)) << pitch;
  }
}

// A macro over the stock of the command line, silent (-V6): the program
// selected, its verify report, the run, the work saved as DME and binary
// STL, the view as PNG.
TEST(Vestan9, AMacroSelectsVerifiesCutsAndSaves) {
  ExampleFolder p;
  p.Folder.Write("job.mac",
                 "# the example, unattended\n"
                 "SELECT_NCDATA example.nc\n"
                 "VERIFY\n"
                 "CUT(REAL)\n"
                 "SAVE_WORK out.dme\n"
                 "SAVE_WORK \"out b.stl\",b\n"
                 "SAVE_IMAGE view\n"
                 "EXIT\n");
  ASSERT_EQ(p.Run("\"-D(-50,-50,80,50,50,110)\" -V6 job.mac"), 0) << p.Read("err.txt");

  const std::string log = p.Read("vestan.log");
  for (const char* line : {"job.mac(2): SELECT_NCDATA example.nc", "job.mac(4): CUT(REAL)",
                           "job.mac(8): EXIT", "Macro job.mac complete.",
                           "VESTAN9 ended, exit code 0"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_NE(p.Read("verify.txt").find("Verify report of " + p.Folder / "example.nc"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(p.Folder / "view.PNG"));

  DexelModel model;
  ASSERT_EQ(LoadDmeFile(model, p.Folder / "out.dme", 0, WorkOffsetFrame{}), kModelOk);
  const double removed = 100.0 * 100.0 * 30.0 - ZVolume(model);
  EXPECT_GT(removed, kExampleRemovedLow);
  EXPECT_LT(removed, kExampleRemovedHigh);
  EXPECT_EQ(DetectStlKind(p.Folder / "out b.stl"), kStlBinary);
  EXPECT_GT(CountStlFacets(kStlBinary, p.Folder / "out b.stl"), 1000);
}

// Undo and the view keys from a macro, with no window: the workpiece after
// CUT and UNDO is the one before the run, byte for byte; a second UNDO
// comes round the history ring (two slots) to the cut state, a third back
// to the one before; so it is after the restored workpiece is cut again; a
// view turned by KEY saves another image.
TEST(Vestan9, AMacroUndoesACutAndTurnsTheView) {
  ExampleFolder p;
  p.Folder.Write("job.mac",
                 "SELECT_NCDATA example.nc\n"
                 "SAVE_WORK before.dme\n"
                 "CUT(REAL)\n"
                 "SAVE_WORK cut.dme\n"
                 "UNDO\n"
                 "SAVE_WORK undone.dme\n"
                 "UNDO\n"
                 "SAVE_WORK twice.dme\n"
                 "UNDO\n"
                 "SAVE_WORK thrice.dme\n"
                 "CUT(REAL)\n"
                 "SAVE_WORK recut.dme\n"
                 "UNDO\n"
                 "SAVE_WORK undone2.dme\n"
                 "SAVE_IMAGE home\n"
                 "KEY 8\n"
                 "SAVE_IMAGE down\n"
                 "EXIT\n");
  ASSERT_EQ(p.Run("\"-D(-50,-50,80,50,50,110)\" -V6 job.mac"), 0) << p.Read("vestan.log");
  const std::string log = p.Read("vestan.log");
  EXPECT_EQ(log.find("has no effect without a window"), std::string::npos) << log;
  const std::string before = p.Read("before.dme");
  ASSERT_FALSE(before.empty());
  EXPECT_NE(p.Read("cut.dme"), before);
  EXPECT_EQ(p.Read("undone.dme"), before);
  EXPECT_EQ(p.Read("twice.dme"), p.Read("cut.dme")) << "round the ring to the newest";
  EXPECT_EQ(p.Read("thrice.dme"), before);
  EXPECT_EQ(p.Read("recut.dme").size(), p.Read("cut.dme").size());
  EXPECT_TRUE(p.Read("undone2.dme") == before);

  const testing::PngRead home = testing::ReadPng(p.Folder / "home.PNG");
  const testing::PngRead down = testing::ReadPng(p.Folder / "down.PNG");
  ASSERT_TRUE(home.Ok && down.Ok) << home.Error << down.Error;
  ASSERT_EQ(home.Pixels.size(), down.Pixels.size());
  size_t differing = 0;
  for (size_t i = 0; i < home.Pixels.size(); i += 3)
    if (home.Pixels[i] != down.Pixels[i] || home.Pixels[i + 1] != down.Pixels[i + 1] ||
        home.Pixels[i + 2] != down.Pixels[i + 2])
      ++differing;
  EXPECT_GT(differing, home.Pixels.size() / 3 / 20) << "the turned view looks the same";
}

// The help, editor and new-copy keys from a macro go where the window's
// keys go: without a desktop the log says what would have been started.
TEST(Vestan9, AMacrosEditorKeysStartTheEditors) {
  ExampleFolder p;
  p.Folder.Write("keys.mac", "KEY F2\nKEY F4\nKEY X\nEXIT\n");
  ASSERT_EQ(p.Run("keys.mac"), 0) << p.Read("vestan.log");
  const std::string log = p.Read("vestan.log");
  EXPECT_EQ(log.find("has no effect without a window"), std::string::npos) << log;
  // The settings' "notepad", or what stands in for it on this system.
  EXPECT_NE(log.find("Not started (no desktop): "), std::string::npos) << log;
  EXPECT_NE(log.find("atc.ttl"), std::string::npos) << log;
  EXPECT_NE(log.find("oguma.mtl"), std::string::npos) << log;
  // Another copy with the settings' options ("EXEC_OPTION").
  EXPECT_NE(log.find("vestan9 -X2"), std::string::npos) << log;
}

// After a run whose rapid went into the vice (the check set to go on), J
// puts the machine where the hit was kept (the tool is drawn down there)
// and J again puts it back; I after a run that ended normally swaps with
// where it ended, which is where the machine stands: nothing moves.
TEST(Vestan9, JAndIKeysSwapWithTheKeptPositions) {
  ExampleFolder p;
  p.Setting("TOOL-VICE CHECK=YES", "TOOL-VICE CHECK=STOP");
  p.Folder.Write("interference2.txt", "");
  p.Folder.Write("swap.mac",
                 "SELECT_NCDATA collision.nc\n"
                 "CUT(REAL)\n"
                 "SAVE_IMAGE ended\n"
                 "KEY I\n"
                 "SAVE_IMAGE same\n"
                 "KEY J\n"
                 "SAVE_IMAGE hit\n"
                 "KEY J\n"
                 "SAVE_IMAGE back\n"
                 "EXIT\n");
  p.Run("-I vestan.ini \"-D(-50,-50,80,50,50,110)\" swap.mac");
  std::map<std::string, testing::PngRead> images;
  for (const std::string name : {"ended", "same", "hit", "back"}) {
    images[name] = testing::ReadPng(p.Folder / (name + ".PNG"));
    ASSERT_TRUE(images[name].Ok) << name << images[name].Error << p.Read("vestan.log");
  }
  EXPECT_EQ(images["same"].Pixels, images["ended"].Pixels);
  EXPECT_NE(images["hit"].Pixels, images["ended"].Pixels) << "the tool stands where it ended";
  EXPECT_EQ(images["back"].Pixels, images["ended"].Pixels);
}

// ^ with a basic work named (SELECT_BASIC_MODEL) but not loaded yet loads
// it (hidden, as the shipped settings' "BASE DISPLAY" is off); ^ again
// shows it translucent around the stock.
TEST(Vestan9, TheCaretKeyLoadsTheBasicWork) {
  ExampleFolder p;
  p.Folder.Write("basic.stl", testing::AsciiStl(testing::BoxMesh({-70, -70, 80}, {70, 70, 125})));
  p.Folder.Write("caret.mac",
                 "SELECT_BASIC_MODEL basic.stl\nSAVE_IMAGE plain\nKEY ^\nSAVE_IMAGE loaded\n"
                 "KEY ^\nSAVE_IMAGE shown\nEXIT\n");
  ASSERT_EQ(p.Run("-I vestan.ini \"-D(-50,-50,80,50,50,110)\" caret.mac"), 0)
      << p.Read("vestan.log");
  EXPECT_EQ(p.Read("vestan.log").find("was not loaded"), std::string::npos) << p.Read("vestan.log");
  std::map<std::string, testing::PngRead> images;
  for (const std::string name : {"plain", "loaded", "shown"}) {
    images[name] = testing::ReadPng(p.Folder / (name + ".PNG"));
    ASSERT_TRUE(images[name].Ok) << name << images[name].Error;
  }
  EXPECT_EQ(images["loaded"].Pixels, images["plain"].Pixels);
  EXPECT_NE(images["shown"].Pixels, images["plain"].Pixels) << "the basic work is not drawn";
}

// The H key steps the workpiece's mesh mode (solid, outline, the X, Y and Z
// end points, all of them) and back to solid: each image differs from the
// one before, and the last is the first again.
TEST(Vestan9, TheMeshModesChangeTheImage) {
  ExampleFolder p;
  std::string macro = "SAVE_IMAGE mesh0\n";
  for (int mode = 1; mode <= 6; ++mode)
    macro += "KEY H\nSAVE_IMAGE mesh" + std::to_string(mode) + "\n";
  p.Folder.Write("mesh.mac", macro + "EXIT\n");
  p.Setting("MACHINE DISPLAY=ON", "MACHINE DISPLAY=OFF");
  p.Setting("FULL VIEW=ALL", "FULL VIEW=WORK");
  ASSERT_EQ(p.Run("-I vestan.ini \"-D(-50,-50,80,50,50,110)\" mesh.mac"), 0)
      << p.Read("vestan.log");
  std::vector<testing::PngRead> images;
  for (int mode = 0; mode <= 6; ++mode) {
    images.push_back(testing::ReadPng(p.Folder / ("mesh" + std::to_string(mode) + ".PNG")));
    ASSERT_TRUE(images.back().Ok) << mode << images.back().Error;
  }
  for (int mode = 1; mode <= 6; ++mode)
    EXPECT_NE(images[mode].Pixels, images[mode - 1].Pixels) << "mode " << mode % 6;
  EXPECT_EQ(images[6].Pixels, images[0].Pixels);
}

// After a run that a check stopped, the macro goes no further: its break is
// shown and logged, and the program ends with the macro's failure.
TEST(Vestan9, AMacroBreaksOffAfterARunThatStoppedEarly) {
  ExampleFolder p;
  // The collision example's rapid move into the vice ends the run.
  p.Folder.Write("job.mac", "SELECT_NCDATA collision.nc\nCUT(REAL)\nSAVE_WORK out.dme\nEXIT\n");
  EXPECT_EQ(p.Run("\"-D(-50,-50,80,50,50,110)\" job.mac"), 4) << p.Read("err.txt");
  const std::string log = p.Read("vestan.log");
  EXPECT_NE(log.find("job.mac(3): the run before stopped early; the macro ends here"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Macro job.mac broken off."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(p.Folder / "out.dme"));
}

}  // namespace
}  // namespace vestan

namespace vestan {
namespace {

// The main job's command line (scripts/run-example.sh) on the shipped data.
const std::string kMainJob =
    "-I vestan.ini -T atc.ttl -C hanuc.ctl -M oguma.mtl \"-D(-50,-50,80,50,50,110)\" ";

// The volume a closed STL surface wound outward holds.
double StlVolume(const std::string& path) {
  const int32_t kind = DetectStlKind(path);
  std::vector<StlTriangle> triangles;
  Vec3 low, high;
  ReadStlTriangles(kind, CountStlFacets(kind, path), path, Vec3{}, low, high, triangles);
  double volume = 0.0;
  for (const StlTriangle& t : triangles) {
    const Vec3 a{t[3], t[4], t[5]}, b{t[6], t[7], t[8]}, c{t[9], t[10], t[11]};
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0])) /
              6.0;
  }
  return volume;
}

bool PlainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The README's main job with the program's data beside it: English, the
// verify report from its template after the run, the 100 x 100 x 30 part cut
// and saved, no note, exit 0; its removed volume is the STL's within a
// layer of cells round the cut.
TEST(Vestan9, TheMainJobVerifiesTheExampleOnItsOwnStock) {
  ExampleFolder p;
  struct stat settingsBefore {};
  ASSERT_EQ(stat((p.Folder / "vestan.ini").c_str(), &settingsBefore), 0);
  ASSERT_EQ(p.Run(kMainJob + "example.nc -X6 -VA -O example_cut.stl,b"), 0) << p.Read("err.txt");
  // The settings file it was given is not written again (the same file, not
  // a new one of the same bytes).
  struct stat settingsAfter {};
  ASSERT_EQ(stat((p.Folder / "vestan.ini").c_str(), &settingsAfter), 0);
  EXPECT_EQ(settingsAfter.st_ino, settingsBefore.st_ino);
  EXPECT_EQ(settingsAfter.st_mtim.tv_nsec, settingsBefore.st_mtim.tv_nsec);
  const std::string log = p.Read("vestan.log");
  EXPECT_TRUE(PlainAscii(log)) << log;
  for (const char* absent : {"not found as written", "warning", "Warning", "interfered"})
    EXPECT_EQ(log.find(absent), std::string::npos) << absent << "\n" << log;
  EXPECT_FALSE(std::filesystem::exists(p.Folder / "interference.txt"));
  const std::string verify = p.Read("verify.txt");
  EXPECT_TRUE(PlainAscii(verify));
  EXPECT_NE(verify.find("Verify report of " + p.Folder / "example.nc"), std::string::npos);
  // One process per tool the program changes to, none for the tool left in
  // the spindle by the run.
  EXPECT_NE(verify.find("  1 | T01  |"), std::string::npos) << verify;
  EXPECT_NE(verify.find("  3 | T07  |"), std::string::npos) << verify;
  EXPECT_EQ(verify.find("  4 |"), std::string::npos) << verify;
  const size_t at = verify.find("removed volume ");
  ASSERT_NE(at, std::string::npos);
  const double reported = std::stod(verify.substr(at + 15));
  const double part = StlVolume(p.Folder / "example_cut.stl");
  EXPECT_GT(part, 100.0 * 100.0 * 30.0 - 30000.0);
  EXPECT_LT(part, 100.0 * 100.0 * 30.0 - 16000.0);
  // Face 100 x 100 x 0.5, pocket 60 x 40 x 5, 16 holes: the cut's outline
  // runs some 700 mm; a layer of cells (pitch 1) along it, 5 deep, bounds
  // the difference.
  EXPECT_NEAR(reported, 100.0 * 100.0 * 30.0 - part, 0.05 * reported) << verify;
}

// The undo backup keeps the model's slot and nothing else that shows in a
// job's outputs: with UNDO=1 (the shipped setting, a backup before each
// run) and with UNDO=0 (none), the main job, and the collision example cut
// to a DME file with its detailed interference report, write the same
// files byte for byte (but for the folders they name) and end with the same
// code.
TEST(Vestan9, AJobWritesTheSameFilesWithAndWithoutTheUndoBackup) {
  struct Job {
    std::string Arguments;
    std::vector<std::string> Files;
    int Code;
  };
  const Job jobs[] = {
      {kMainJob + "example.nc -X6 -VA -O example_cut.stl,b", {"verify.txt", "example_cut.stl"}, 0},
      {kMainJob + "collision.nc -X6 -O cut.dme", {"cut.dme", "interference2.txt"}, 6},
  };
  for (const Job& job : jobs) {
    std::vector<std::string> written[2];
    for (const int undo : {1, 0}) {
      ExampleFolder p;
      p.Setting("TOOL-VICE CHECK=YES", "TOOL-VICE CHECK=STOP");
      if (undo == 0) p.Setting("UNDO=1", "UNDO=0");
      p.Folder.Write("interference2.txt", "");
      EXPECT_EQ(p.Run(job.Arguments), job.Code) << job.Arguments << " UNDO=" << undo;
      for (const std::string& file : job.Files) {
        std::string bytes = p.Read(file);
        EXPECT_FALSE(bytes.empty()) << file << " UNDO=" << undo;
        for (size_t at; (at = bytes.find(p.Folder.Path())) != std::string::npos;)
          bytes.replace(at, p.Folder.Path().size(), "<folder>");
        written[undo].push_back(bytes);
      }
    }
    for (size_t f = 0; f < job.Files.size(); ++f)
      EXPECT_TRUE(written[0][f] == written[1][f]) << job.Files[f] << " differs";
  }
}

// The steps of a move cut together on every core, and the steps of
// consecutive moves gathered together, change nothing a job writes: the
// main job (T1's cutting-load limit checked step by step), a run broken off
// by an over-stroke in the middle of a cutting move, one broken off where a
// cutting move runs the tool into the vice, and a raster of short moves
// with T2 (no load limit) at a fine pitch, whole, broken off by an
// over-stroke in the middle of the moves gathered, and with the shipped
// holders' check, and a short ball's ramp whose holder meets the stock in
// the middle of the moves gathered (the run stops there), write the same
// files (the cut model carries the line of the move that cut each value)
// and end with the same code on one thread (the steps cut one by one) and
// on eight. The holders' check is off but in the last two jobs.
TEST(Vestan9, StepsCutTogetherOnEveryCoreWriteWhatOneThreadWrites) {
  struct Job {
    std::string Arguments;
    std::vector<std::string> Files;
    int Code;
    std::string LogLine;
    // X stops at machine 0, the stock's middle.
    bool Stroke = false;
    bool HolderCheck = false;
  };
  const Job jobs[] = {
      {kMainJob + "example.nc -X6 -VA -O example_cut.stl,b", {"verify.txt", "example_cut.stl"}, 0,
       ""},
      {kMainJob + "example.nc -X6 -O cut.dme", {"cut.dme"}, 255, "(11) - Over Stroke of X-axis!",
       true},
      {kMainJob + "vice.nc -X6 -O cut.dme", {"cut.dme"}, 255,
       // Halfway down the move.
       "The run stopped at 7:X10. Z-40. with the tool tip at machine X-20.444"},
      {kMainJob + "raster.nc -X6 -O cut.dme", {"cut.dme"}, 0, ""},
      {kMainJob + "raster.nc -X6 -O cut.dme", {"cut.dme"}, 255, "Over Stroke of X-axis!", true},
      {kMainJob + "raster.nc -X6 -O cut.dme", {"cut.dme"}, 0, "", false, true},
      {kMainJob + "ramp.nc -X6 -O cut.dme", {"cut.dme"}, 255,
       "(28) - Arbor interfered.", false, true},
  };
  // T2 along X in 2 mm moves over the stock's middle, two rows 1.5 mm apart.
  std::string raster = "%\nG90 G17 G21 G40 G49 G80\nT2 M6\nG54 G00 X20. Y30. S8000 M03\n"
                       "G43 H2 Z10.\nG01 Z-1. F1000\n";
  for (int x = 22; x <= 80; x += 2) raster += "X" + std::to_string(x) + ".\n";
  raster += "Y31.5\n";
  for (int x = 78; x >= 20; x -= 2) raster += "X" + std::to_string(x) + ". Z-1.2\n";
  raster += "G00 Z50.\nM30\n%\n";
  // T13, a ball 12 out of its holder, down 0.5 per 2 mm move: the holder
  // reaches the stock's top at Z-12.
  std::string ramp = "%\nG90 G17 G21 G40 G49 G80\nT13 M6\nG54 G00 X20. Y30. S8000 M03\n"
                     "G43 H13 Z10.\nG01 Z-1. F1000\n";
  for (int x = 22, k = 1; x <= 80; x += 2, ++k) {
    char z[16];
    std::snprintf(z, sizeof z, "%.1f", -1.0 - 0.5 * k);
    ramp += "X" + std::to_string(x) + ". Z" + z + "\n";
  }
  ramp += "G00 Z50.\nM30\n%\n";
  for (size_t j = 0; j < std::size(jobs); ++j) {
    const Job& job = jobs[j];
    std::vector<std::string> written[2];
    for (const int threads : {1, 8}) {
      ExampleFolder p;
      if (!job.HolderCheck) p.Setting("ARBOR CHECK=YES", "ARBOR CHECK=NO");
      if (job.Arguments.find("raster") != std::string::npos ||
          job.Arguments.find("ramp") != std::string::npos) {
        p.Setting("PITCH(WORK)=1.0", "PITCH(WORK)=0.25");
        p.Setting("PITCH(MOVE)=1.0", "PITCH(MOVE)=0.5");
      }
      if (job.Stroke) {
        std::string machine = p.Read("oguma.mtl");
        const std::string stroke = "STROKE RANGE(X)=-280,280";
        ASSERT_NE(machine.find(stroke), std::string::npos);
        machine.replace(machine.find(stroke), stroke.size(), "STROKE RANGE(X)=-280,0");
        p.Folder.Write("oguma.mtl", machine);
      }
      // Down through the stock into the vice under it.
      p.Folder.Write("vice.nc",
                     "%\nG90 G17 G21 G40 G49 G80\nT1 M6\nG54 G00 X50. Y50. S8000 M03\n"
                     "G43 H1 Z10.\nG01 Z-20. F1000\nX10. Z-40.\nG00 Z50.\nM30\n%\n");
      p.Folder.Write("raster.nc", raster);
      p.Folder.Write("ramp.nc", ramp);
      p.Folder.Write("atc.ttl", p.Read("atc.ttl") + "MAGAZINE 13 BALL 6,10 \"SHORT BALL R3\"\n"
                                                     "LENGTH 12\nPEN 2\n");
      const std::string where = job.Arguments + " (job " + std::to_string(j) + ") on " +
                                std::to_string(threads) + " threads";
      EXPECT_EQ(p.Run(job.Arguments, "VESTAN_CUT_THREADS=" + std::to_string(threads)), job.Code)
          << where << "\n" << p.Read("vestan.log");
      if (!job.LogLine.empty())
        EXPECT_NE(p.Read("vestan.log").find(job.LogLine), std::string::npos)
            << where << "\n" << p.Read("vestan.log");
      for (const std::string& file : job.Files) {
        std::string bytes = p.Read(file);
        EXPECT_FALSE(bytes.empty()) << file << " " << where;
        for (size_t at; (at = bytes.find(p.Folder.Path())) != std::string::npos;)
          bytes.replace(at, p.Folder.Path().size(), "<folder>");
        written[threads == 1 ? 0 : 1].push_back(bytes);
      }
    }
    for (size_t f = 0; f < job.Files.size(); ++f)
      EXPECT_TRUE(written[0][f] == written[1][f])
          << job.Files[f] << " of " << job.Arguments << " (job " << j << ")";
  }
}

// The cut model's files keep their bytes whatever the model's storage or
// the way the files are written: the main job with its undo backup saves a
// DME and a binary STL whose sizes and CRC-32 were taken from an earlier
// build of the program (the DME's since every cut value carries the line of
// the move that cut it), taken again when the example's chamfer was made to
// reach the holes' edge.
TEST(Vestan9, AJobsModelFilesKeepTheirBytes) {
  struct Job {
    std::string Output;
    uint64_t Size;
    uint32_t Crc;
  };
  const Job jobs[] = {
      {"cut.dme", 561122, 0x7097b4fau},
      {"cut.stl,b", 1613184, 0x37947ee8u},
  };
  for (const Job& job : jobs) {
    ExampleFolder p;
    ASSERT_EQ(p.Run(kMainJob + "example.nc -X6 -O " + job.Output), 0) << job.Output;
    const std::string bytes = p.Read(job.Output.substr(0, job.Output.find(',')));
    EXPECT_EQ(bytes.size(), job.Size) << job.Output;
    EXPECT_EQ(Crc32({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}), job.Crc)
        << job.Output;
  }
}

// A start point given on the command line with the stock: in program
// coordinates (-S) or in machine coordinates (-SM, here the same point over
// G54 at machine -50, -50, 110) the run cuts the example to its end.
TEST(Vestan9, AGivenStartPointWorksWithAGivenStock) {
  for (const std::string start : {"\"-S(0,0,80)\"", "\"-SM(-50,-50,190)\""}) {
    ExampleFolder p;
    EXPECT_EQ(p.Run(kMainJob + start + " example.nc -X6 -O cut.dme"), 0)
        << start << "\n" << p.Read("vestan.log");
    EXPECT_EQ(p.Read("vestan.log").find("Over Stroke"), std::string::npos) << start;
    DexelModel cut;
    ASSERT_EQ(LoadDmeFile(cut, p.Folder / "cut.dme", 0, WorkOffsetFrame{}), kModelOk) << start;
    const double removed = 100.0 * 100.0 * 30.0 - ZVolume(cut);
    EXPECT_GT(removed, kExampleRemovedLow) << start;
    EXPECT_LT(removed, kExampleRemovedHigh) << start;
  }
}

// The collision example: with the shipped settings the rapid move into the
// vice breaks the run off (255), and the log says which check, at which
// line and where; with the check set to stop the run goes on past it, lists
// it in interference.txt (and interference2.txt from its first step) and
// ends with 6.
TEST(Vestan9, TheCollisionExampleEndsWithItsCodeAndSaysWhere) {
  {
    ExampleFolder p;
    EXPECT_EQ(p.Run(kMainJob + "collision.nc -X6 -VA"), 255) << p.Read("err.txt");
    const std::string log = p.Read("vestan.log");
    EXPECT_NE(log.find("(10) - TOOLvsVICE interfered."), std::string::npos) << log;
    EXPECT_NE(log.find("The run stopped at 10:G00 Z-40. with the tool tip at machine X-62.000 "
                       "Y0.000 Z80.000"),
              std::string::npos)
        << log;
  }
  ExampleFolder p;
  p.Setting("TOOL-VICE CHECK=YES", "TOOL-VICE CHECK=STOP");
  p.Folder.Write("interference2.txt", "");
  EXPECT_EQ(p.Run(kMainJob + "collision.nc -X6 -O cut.dme"), 6) << p.Read("err.txt");
  EXPECT_TRUE(std::filesystem::exists(p.Folder / "cut.dme"));
  const std::string detailed = p.Read("interference2.txt");
  // The step that opened it is its first line.
  EXPECT_NE(detailed.find("10:G00 Z-40.\nVICE:40/50:X-62.000000Y0.000000Z80.000000"),
            std::string::npos)
      << detailed;
  p.Folder.Write("interference2.txt", "x");
  std::filesystem::remove(p.Folder / "interference2.txt");
  EXPECT_EQ(p.Run(kMainJob + "collision.nc -X6"), 6) << p.Read("err.txt");
  const std::string report = p.Read("interference.txt");
  EXPECT_NE(report.find("VICE\n10:G00 Z-40.\n"), std::string::npos) << report;
  EXPECT_NE(p.Read("vestan.log").find("VESTAN9 ended, exit code 6"), std::string::npos);
}

// A macro's run that is not silent runs past hits of checks set to stop
// (no one is there to resume it): the macro goes on, and the program ends
// with 6.
TEST(Vestan9, AMacroRunsOnPastStopClassHits) {
  ExampleFolder p;
  p.Setting("TOOL-VICE CHECK=YES", "TOOL-VICE CHECK=STOP");
  // The hit, then long moves in the air: the run is still going when the
  // stop it asks for comes.
  std::string program = "%\nG90 G54 G00 X-12. Y50. Z10. S8000 M03\nZ-40.\nZ50.\nG01 F5000\n";
  for (int i = 0; i < 100; ++i) program += i % 2 == 0 ? "X200.\n" : "X-100.\n";
  p.Folder.Write("long.nc", program + "M30\n%\n");
  p.Folder.Write("job.mac", "SELECT_NCDATA long.nc\nCUT(REAL)\nSAVE_WORK out.dme\nEXIT\n");
  EXPECT_EQ(p.Run("\"-D(-50,-50,80,50,50,110)\" job.mac"), 6) << p.Read("vestan.log");
  EXPECT_TRUE(std::filesystem::exists(p.Folder / "out.dme"));
  EXPECT_NE(p.Read("interference.txt").find("VICE\n3:Z-40.\n"), std::string::npos)
      << p.Read("interference.txt");
  EXPECT_NE(p.Read("vestan.log").find("passed (unattended run)"), std::string::npos)
      << p.Read("vestan.log");
}

// What the command line names and cannot be had ends the program with 5
// (or a macro with 4) before anything is done, with a line naming it.
TEST(Vestan9, WhatCannotBeHadEndsWithItsCode) {
  struct Case {
    std::string Arguments;
    int Code;
    std::string LogLine;
  };
  const Case cases[] = {
      {"-T nosuch.ttl example.nc -X6 -O cut.dme", 5, "nosuch.ttl: the tool table named"},
      {"-C nosuch.ctl example.nc -X6 -O cut.dme", 5, "nosuch.ctl: the controller definition"},
      {"-M nosuch.mtl example.nc -X6 -O cut.dme", 5, "nosuch.mtl: the machine definition"},
      {"-I nosuch.ini example.nc -X6 -O cut.dme", 5, "nosuch.ini: the settings file"},
      {"-IC nosuch.ctc example.nc -X6 -O cut.dme", 5, "nosuch.ctc: the colour file"},
      {"job.mac", 4, "job.mac:2: \"CUT(RAEL)\" is no macro keyword"},
      {"words.mac", 4, "words.mac:2: \"SAVE_WORKPIECE\" is no macro keyword"},
      // Saves that were asked for and refused.
      {"example.nc -X1 -O cut.dme", 5, "nothing is saved"},
      {"example.nc -V6 -O cut.dme", 5, "-O with -V5 or -V6"},
      {"example.nc -V5 -O cut.dme", 5, "-O with -V5 or -V6"},
      {"\"-XM(1,2,3)\" -O cut.dme", 5, "the job is dropped"},
  };
  for (const Case& c : cases) {
    ExampleFolder p;
    p.Folder.Write("job.mac", "SELECT_NCDATA example.nc\nCUT(RAEL)\nSAVE_WORK cut.dme\n");
    p.Folder.Write("words.mac", "SELECT_NCDATA example.nc\nSAVE_WORKPIECE cut.dme\n");
    EXPECT_EQ(p.Run(c.Arguments), c.Code) << c.Arguments << "\n" << p.Read("vestan.log");
    EXPECT_NE(p.Read("vestan.log").find(c.LogLine), std::string::npos)
        << c.Arguments << "\n" << p.Read("vestan.log");
    EXPECT_FALSE(std::filesystem::exists(p.Folder / "cut.dme")) << c.Arguments;
  }
}

// The documented model jobs on a saved workpiece: a pen colour peeled
// (-XP1C, -XPAC), the difference against a design model (-K design.stl
// -XD+0.2), a move and a turn, each of which writes "matrix.txt" when asked
// (the load of the DME file writes it first).
TEST(Vestan9, TheModelJobsOnASavedWorkpieceWork) {
  ExampleFolder p;
  ASSERT_EQ(p.Run(kMainJob + "example.nc -X6 -O part.dme"), 0) << p.Read("err.txt");
  ASSERT_EQ(p.Run(kMainJob + "example.nc -X6 -O design.stl,b"), 0) << p.Read("err.txt");
  p.Setting("EXPAND RATE=5.0", "EXPAND RATE=5.0\nCHECK MATRIX=YES");
  const std::string jobs[] = {"-XP1C", "-XPAC", "-K design.stl -XD+0.2", "\"-XM(1,2,3)\"",
                              "-XRZ90"};
  std::string loaded;
  for (const std::string& job : jobs) {
    std::filesystem::remove(p.Folder / "out.dme");
    EXPECT_EQ(p.Run("part.dme " + job + " -O out.dme"), 0) << job << "\n" << p.Read("vestan.log");
    EXPECT_TRUE(std::filesystem::exists(p.Folder / "out.dme")) << job;
    const std::string matrix = p.Read("matrix.txt");
    if (loaded.empty()) loaded = matrix;
    // Only the move and the turn change the placement the load wrote.
    EXPECT_EQ(matrix != loaded, job.find("-XM") != std::string::npos || job == "-XRZ90")
        << job << "\n" << matrix;
  }
}

// Values that cannot be are refused with a message, never guessed: a tool
// line's word where a number stands (noted once, though the table is read
// twice at start), a negative drill, a pitch beyond the stock, a box whose
// minimum exceeds its maximum, a single plunge to fit a stock to.
TEST(Vestan9, BadValuesAreRefusedNotGuessed) {
  struct Case {
    std::string Arguments;
    int Code;
    std::string LogLine;
  };
  const Case cases[] = {
      // The tools the refused lines leave undefined are NC errors of the
      // program that calls them.
      {"-T bad.ttl example.nc -X1", 3, "bad.ttl:2: FLAT of tool 1: the field \"abc\" is no number"},
      {"-T bad.ttl example.nc -X1", 3, "bad.ttl:3: DRILL of tool 6: the size -8.5 is not above 0"},
      {kMainJob + "\"-P(1e9,1e9)\" example.nc -X6 -O cut.stl", 2,
       "The work pitch 1e+09 is larger than the stock's X size 100: no stock is built."},
      {"\"-D(50,-50,80,-50,50,110)\" example.nc -X6 -O cut.stl", 2,
       "The maximum and the minimum of X value are reversed."},
      {"plunge.nc -X6 -O cut.stl", 2, "The cutting moves have no width in X or Y"},
      // The stock fitted to the program, not built: no stock, as above.
      {"\"-P(1e9,1e9)\" example.nc -X6 -O cut.stl", 2,
       "The work pitch 1e+09 is larger than the stock's X size"},
  };
  for (const Case& c : cases) {
    ExampleFolder p;
    p.Folder.Write("bad.ttl", "I 1\nMAGAZINE 1 FLAT abc,30\nMAGAZINE 6 DRILL -8.5,118,40\n"
                              "MAGAZINE 7 FLAT 1e999,30\n");
    p.Folder.Write("plunge.nc", "%\nG90 G54 G00 X10. Y10. Z10.\nG01 Z-5. F300\nG00 Z10.\nM30\n%\n");
    EXPECT_EQ(p.Run(c.Arguments), c.Code) << c.Arguments << "\n" << p.Read("vestan.log");
    const std::string log = p.Read("vestan.log");
    const size_t at = log.find(c.LogLine);
    EXPECT_NE(at, std::string::npos) << c.Arguments << "\n" << log;
    if (at != std::string::npos) EXPECT_EQ(log.find(c.LogLine, at + 1), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(p.Folder / "cut.stl")) << c.Arguments;
    if (c.Arguments.find("bad.ttl") != std::string::npos) {
      const size_t huge = log.find("FLAT of tool 7: a value is not a finite number");
      EXPECT_NE(huge, std::string::npos) << log;
      EXPECT_EQ(log.find("FLAT of tool 7", huge + 1), std::string::npos) << log;
    }
  }
}

// An NC program that does not open is named by its path; an arc without
// its centre is reported at its line.
TEST(Vestan9, NcFailuresNameTheFileAndTheLine) {
  ExampleFolder p;
  p.Folder.Write("arc.nc", "%\nG90 G54 G00 X0 Y0 Z10.\nG01 Z-1. F300\nG02 X20. Y0\nM30\n%\n");
  EXPECT_EQ(p.Run("nosuch.nc -X6"), 3);
  EXPECT_NE(p.Read("vestan.log").find(p.Folder / "nosuch.nc - The NC data does not exist."),
            std::string::npos)
      << p.Read("vestan.log");
  EXPECT_EQ(p.Run("arc.nc -X6"), 3);
  EXPECT_NE(p.Read("vestan.log").find("(4) - G02/G03 IJK Error"), std::string::npos)
      << p.Read("vestan.log");
}

// The built program (not a copy) finds its data beside itself: settings,
// definitions, message file and verify template, run from a folder that
// holds only the NC program.
TEST(Vestan9, TheBuiltProgramFindsItsDataBesideIt) {
  testing::ScratchFolder folder;
  std::filesystem::copy_file(std::string(VESTAN_DATA_DIR) + "/example.nc", folder / "example.nc");
  // Headless, as the other tests here: the window's face finds the same data.
  const std::string command = "cd '" + folder.Path() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 " + VESTAN9_EXECUTABLE +
                              " \"-D(-50,-50,80,50,50,110)\" example.nc -X6 -VA >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << testing::ScratchFolder::Read(folder / "err.txt");
  EXPECT_NE(testing::ScratchFolder::Read(folder / "verify.txt").find("Verify report of "),
            std::string::npos);
  EXPECT_TRUE(PlainAscii(testing::ScratchFolder::Read(folder / "vestan.log")));
}

// The 5-axis machine under its controller changes the example's tools
// within its strokes.
TEST(Vestan9, TheFiveAxisMachineChangesTools) {
  ExampleFolder p;
  EXPECT_EQ(p.Run("-I vestan.ini -T atc.ttl -C hanuc5x.ctl -M oguma5x.mtl example.nc -X6"), 0)
      << p.Read("vestan.log");
  EXPECT_EQ(p.Read("vestan.log").find("Over Stroke"), std::string::npos);
}

// The box round what an image shows besides its black background, the axis
// mark in the lower left corner left out; how many pixels are not black.
struct Shown {
  uint32_t Left = UINT32_MAX, Right = 0, Top = UINT32_MAX, Bottom = 0;
  size_t Lit = 0;
};
Shown ShownPart(const testing::PngRead& png) {
  Shown s;
  for (uint32_t y = 0; y < png.Height; ++y)
    for (uint32_t x = 0; x < png.Width; ++x) {
      const uint8_t* p = png.At(x, y);
      if (p[0] + p[1] + p[2] == 0 || (x < 80 && y + 80 > png.Height)) continue;
      ++s.Lit;
      s.Left = std::min(s.Left, x);
      s.Right = std::max(s.Right, x);
      s.Top = std::min(s.Top, y);
      s.Bottom = std::max(s.Bottom, y);
    }
  return s;
}

// Images taken unattended: the window size the command line gives, the
// whole workpiece filling the view with "FULL VIEW" "WORK" and a small part
// of it without, and the difference painting drawn by an image taken right
// after it. The machine is hidden, so what is not black is the workpiece.
TEST(Vestan9, ImagesTakeTheGivenSizeAndTheViewTheSettingsChoose) {
  struct Case {
    const char* FullView;
    double LeastShare, MostShare;  // of the view's width or height, whichever the part fills more
  };
  for (const Case c : {Case{"ALL", 0.05, 0.35}, Case{"WORK", 0.75, 0.95}}) {
    ExampleFolder p;
    p.Setting("MACHINE DISPLAY=ON", "MACHINE DISPLAY=OFF");
    p.Setting("TOOL DISPLAY=ON", "TOOL DISPLAY=OFF");
    p.Setting("BASIC AXIS=YES", "BASIC AXIS=NO");
    p.Setting("FULL VIEW=ALL", std::string("FULL VIEW=") + c.FullView);
    // The design: a smaller box inside the stock.
    ASSERT_EQ(p.Run("-I vestan.ini \"-D(-40,-40,80,40,40,100)\" -O design.stl,b"), 0)
        << p.Read("vestan.log");
    p.Folder.Write("images.mac", "SAVE_IMAGE stock.png\nSELECT_BASIC_MODEL design.stl\n"
                                 "DIFF +0.2\nSAVE_IMAGE diff.png\nEXIT\n");
    ASSERT_EQ(p.Run("-I vestan.ini -T atc.ttl -C hanuc.ctl -M oguma.mtl \"-(10,20,400,300)\" "
                    "\"-D(-50,-50,80,50,50,110)\" images.mac"),
              0)
        << p.Read("vestan.log");
    const testing::PngRead stock = testing::ReadPng(p.Folder / "stock.png");
    const testing::PngRead diff = testing::ReadPng(p.Folder / "diff.png");
    ASSERT_TRUE(stock.Ok && diff.Ok) << stock.Error << diff.Error << p.Read("vestan.log");
    EXPECT_EQ(stock.Width, 400u);
    EXPECT_EQ(stock.Height, 300u);
    const Shown shown = ShownPart(stock);
    ASSERT_GT(shown.Lit, 0u) << c.FullView;
    const double share = std::max((shown.Right - shown.Left + 1) / 400.0,
                                  (shown.Bottom - shown.Top + 1) / 300.0);
    EXPECT_GT(share, c.LeastShare) << c.FullView;
    EXPECT_LT(share, c.MostShare) << c.FullView;
    // The same workpiece in the difference's colours.
    const Shown painted = ShownPart(diff);
    EXPECT_EQ(painted.Left, shown.Left);
    EXPECT_EQ(painted.Bottom, shown.Bottom);
    size_t recoloured = 0;
    for (size_t i = 0; i < stock.Pixels.size(); i += 3)
      if (std::abs(stock.Pixels[i] - diff.Pixels[i]) + std::abs(stock.Pixels[i + 1] - diff.Pixels[i + 1]) +
              std::abs(stock.Pixels[i + 2] - diff.Pixels[i + 2]) > 60)
        ++recoloured;
    EXPECT_GT(recoloured, shown.Lit / 2) << c.FullView;
  }
}

// A movie recorded unattended: the settings' "TIMING" with a run that shows
// its steps (-X4); one frame a block at the given size, which an outside
// reader decodes. A batch run (-X6) records none.
TEST(Vestan9, AMovieIsRecordedUnattended) {
  const std::string program = "%\nG90 G54 G00 X10. Y10. Z10.\nG01 Z-2. F1000\nX90.\nY90.\nX10.\nY10.\nG00 Z10.\nM30\n%\n";
  for (const char* mode : {"-X4", "-X6"}) {
    ExampleFolder p;
    p.Setting("[Video]\n", "[Video]\nTIMING=BLOCK\n");
    p.Folder.Write("square.nc", program);
    ASSERT_EQ(p.Run(kMainJob + "\"-(0,0,160,120)\" square.nc " + mode), 0) << p.Read("vestan.log");
    const std::string movie = p.Folder / "VESTAN.AVI";
    if (std::string(mode) == "-X6") {
      EXPECT_FALSE(std::filesystem::exists(movie));
      continue;
    }
    const testing::AviRead read = testing::ReadAvi(movie);
    ASSERT_TRUE(read.Ok) << read.Error << p.Read("vestan.log");
    EXPECT_EQ(read.Width, 160u);
    EXPECT_EQ(read.Height, 120u);
    // One frame for each block the run showed: more than the moves, fewer
    // than a frame per step.
    EXPECT_GE(read.Frames.size(), 7u);
    EXPECT_LE(read.Frames.size(), 12u);
    EXPECT_TRUE(read.Frames.front() != read.Frames.back()) << "the cut shows";
    if (std::system("ffprobe -version > /dev/null 2>&1") != 0) {
      ADD_FAILURE() << "ffprobe is not installed (scripts/install-deps.sh installs it)";
      continue;
    }
    const std::string probe = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=width,height,nb_read_frames -of csv=p=0 '" + movie +
                              "' > '" + (p.Folder / "probe.txt") + "'";
    ASSERT_EQ(std::system(probe.c_str()), 0);
    EXPECT_EQ(p.Read("probe.txt"), "160,120," + std::to_string(read.Frames.size()) + "\n");
  }
}

// A movie's frames update only the blocks each step changed: frame for
// frame they are the frames of lists drawn anew at every frame
// (VESTAN_REBUILD_LISTS=1), through a facing, a pocket and a drilled hole.
TEST(Vestan9, AMoviesFramesAreTheFramesOfAWholeRebuild) {
  const std::string program =
      "%\nG90 G54 G00 X-8. Y-3. Z10. S8000 M03\nG01 Z-0.5 F1500\nX108.\nY5.\nX-8.\nY13.\n"
      "X108.\nG00 Z10.\nX30. Y30.\nG01 Z-5.\nX70.\nY60.\nX30.\nY30.\nG00 Z10.\n"
      "X50. Y80.\nG01 Z-12.\nG00 Z10.\nM30\n%\n";
  std::vector<std::string> movies[2];
  for (const int rebuild : {0, 1}) {
    ExampleFolder p;
    p.Setting("[Video]\n", "[Video]\nTIMING=BLOCK\n");
    p.Folder.Write("face.nc", program);
    ASSERT_EQ(p.Run(kMainJob + "\"-P(0.5,0.5)\" \"-(0,0,200,150)\" face.nc -X4",
                    rebuild != 0 ? "VESTAN_REBUILD_LISTS=1" : ""),
              0)
        << p.Read("vestan.log");
    const testing::AviRead read = testing::ReadAvi(p.Folder / "VESTAN.AVI");
    ASSERT_TRUE(read.Ok) << read.Error << p.Read("vestan.log");
    movies[rebuild] = read.Frames;
  }
  ASSERT_EQ(movies[0].size(), movies[1].size());
  ASSERT_GE(movies[0].size(), 15u);
  EXPECT_TRUE(movies[0].front() != movies[0].back()) << "the cut shows";
  for (size_t f = 0; f < movies[0].size(); ++f)
    EXPECT_TRUE(movies[0][f] == movies[1][f]) << "frame " << f;
}

// The log folder of the settings is made when it is missing; without the
// message file the log is Japanese (cp932 with the fullwidth colon).
TEST(Vestan9, TheLogGoesToItsFolderInItsLanguage) {
  ExampleFolder p;
  p.Setting("[OUTPUTdata]\n", "[OUTPUTdata]\nTarget_LOGdir=logs\n");
  std::filesystem::remove(p.Folder / "vestan9.mes");
  ASSERT_EQ(p.Run(kMainJob + "example.nc -X6"), 0) << p.Read("err.txt");
  const std::string log = p.Read("logs/vestan.log");
  EXPECT_NE(log.find("\x81\x46VESTAN9 ended, exit code 0"), std::string::npos) << log;
}

}  // namespace
}  // namespace vestan

namespace vestan {
namespace {

// A read module placed beside the program: a program in its format is
// verified and cut through it, as the same path written as G-code is. The
// two models hold the same material; each value cut carries the line of
// the move that cut it, one more in the G-code (its first line is "%").
TEST(Vestan9, AReadModuleBesideTheProgramReadsItsFormat) {
  ExampleFolder p;
  std::filesystem::copy_file(std::string(VESTAN_TEST_MODULES) + "/read_plain.so",
                             p.Folder / "vsread.so");
  p.Folder.Write("raster.nc", "%\nG00 X0 Y0 Z50.\nG01 Z-1. F1000\nX10.\nY5.\nX0.\nG00 Z10.\n%\n");
  p.Folder.Write("raster.vsp",
                 "0 0 0 50\n1 0 0 -1 1000\n1 10 0 -1 1000\n1 10 5 -1 1000\n1 0 5 -1 1000\n"
                 "0 0 5 10\n");
  const std::string options = kMainJob + "\"-P(0.5,0.5)\" ";
  for (const std::string name : {"raster.nc", "raster.vsp"})
    ASSERT_EQ(p.Run(options + name + " -X6 -V -O " + name + ".dme"), 0)
        << name << p.Read("vestan.log");
  const std::string log = p.Read("vestan.log");
  EXPECT_NE(log.find("vsread.so loaded."), std::string::npos) << log;
  EXPECT_NE(p.Read("verify.txt").find("raster.vsp"), std::string::npos);
  // Its data check and its run count the module's records to the whole and
  // no further.
  const std::string shown = p.Read("err.txt");
  EXPECT_NE(shown.find("Check Data:100.0%\n"), std::string::npos) << shown;
  for (size_t at = shown.find('%'); at != std::string::npos; at = shown.find('%', at + 1)) {
    size_t begin = at;
    while (begin > 0 && (std::isdigit(static_cast<unsigned char>(shown[begin - 1])) != 0 ||
                         shown[begin - 1] == '.'))
      --begin;
    if (begin < at) EXPECT_LE(std::stod(shown.substr(begin, at - begin)), 100.0) << shown;
  }

  DexelModel fromNc, fromModule;
  ASSERT_EQ(LoadDmeFile(fromNc, p.Folder / "raster.nc.dme", 0, WorkOffsetFrame{}), kModelOk);
  ASSERT_EQ(LoadDmeFile(fromModule, p.Folder / "raster.vsp.dme", 0, WorkOffsetFrame{}), kModelOk);
  EXPECT_GT(ZVolume(fromNc), 0.0);
  EXPECT_LT(ZVolume(fromNc), 100.0 * 100.0 * 30.0 - 10.0) << "the program cut nothing";
  EXPECT_EQ(p.Read("raster.nc.dme").size(), p.Read("raster.vsp.dme").size());
  std::map<int32_t, int64_t> lines;
  for (int direction : {kDirectionZ, kDirectionY, kDirectionX}) {
    const DexelSet& a = fromNc.SetByDirection(direction);
    const DexelSet& b = fromModule.SetByDirection(direction);
    ASSERT_EQ(a.Columns, b.Columns);
    for (int32_t c = 0; c < a.Columns; ++c) {
      const auto va = DexelColumnValues(a, c), vb = DexelColumnValues(b, c);
      const auto fa = DexelColumnFlags(a, c), fb = DexelColumnFlags(b, c);
      ASSERT_TRUE(std::equal(va.begin(), va.end(), vb.begin(), vb.end())) << direction << " " << c;
      ASSERT_TRUE(std::equal(fa.begin(), fa.end(), fb.begin(), fb.end())) << direction << " " << c;
      const auto aa = DexelColumnAttributes(a, c), ab = DexelColumnAttributes(b, c);
      for (size_t v = 0; v < aa.size(); ++v) {
        ASSERT_EQ(aa[v], ab[v] == 0 ? 0 : ab[v] + 1) << direction << " " << c;
        ++lines[aa[v]];
      }
    }
  }
  // The stock's own faces (0) and the faces of the feed moves, lines 3 to 6.
  for (const auto& [line, count] : lines)
    EXPECT_TRUE(line == 0 || (line >= 3 && line <= 6)) << line << " on " << count << " values";
  EXPECT_GT(lines.size(), 2u);
}

}  // namespace
}  // namespace vestan

namespace vestan {
namespace {

// In a folder whose G54 is (-50,-50,110) a DME file is read in the
// coordinates its header letter gives, unless the command line says ",W" or
// ",M", which is taken in place of the header: work and machine differ.
TEST(Vestan9, ADmeFileIsReadInTheCoordinatesItsHeaderOrTheCommandLineGives) {
  ExampleFolder p;
  const std::string box = "\"-D(-50,-50,80,50,50,110)\" \"-P(2,2)\" ";
  ASSERT_EQ(p.Run(box + "-O machine.dme"), 0) << p.Read("vestan.log");
  p.Setting("EXPORT COORDINATE=MACHINE", "EXPORT COORDINATE=WORK");
  ASSERT_EQ(p.Run(box + "-O work.dme"), 0) << p.Read("vestan.log");
  p.Setting("EXPORT COORDINATE=WORK", "EXPORT COORDINATE=MACHINE");
  ASSERT_EQ(p.Read("machine.dme").substr(0, 5), "V1.0M");
  ASSERT_EQ(p.Read("work.dme").substr(0, 5), "V1.0W");
  struct Case {
    const char* File;
    const char* Option;
    const char* Out;
  };
  const std::vector<Case> cases{{"machine.dme", "", "mc.stl"},   {"machine.dme", ",W", "mW.stl"},
                                {"machine.dme", ",M", "mM.stl"}, {"work.dme", "", "wc.stl"},
                                {"work.dme", ",W", "wW.stl"},    {"work.dme", ",M", "wM.stl"}};
  for (const Case& c : cases)
    ASSERT_EQ(p.Run("-D \"" + std::string(c.File) + c.Option + "\" -O " + c.Out), 0)
        << c.File << c.Option << "\n"
        << p.Read("vestan.log");
  EXPECT_NE(p.Read("mW.stl"), p.Read("mM.stl"));
  EXPECT_NE(p.Read("wW.stl"), p.Read("wM.stl"));
  EXPECT_EQ(p.Read("mc.stl"), p.Read("mM.stl"));
  EXPECT_EQ(p.Read("wc.stl"), p.Read("wW.stl"));
}

// A load module placed beside the program: a workpiece file of its format
// named with -D is read through it and saved as the box it describes.
TEST(Vestan9, ALoadModuleBesideTheProgramReadsItsWorkpieceFormat) {
  ExampleFolder p;
  std::filesystem::copy_file(std::string(VESTAN_TEST_MODULES) + "/load_plain.so",
                             p.Folder / "vsload.so");
  p.Folder.Write("block.tlw", "-40 -30 80 40 30 110\n");
  ASSERT_EQ(p.Run("-I vestan.ini -T atc.ttl -C hanuc.ctl -M oguma.mtl -D block.tlw -X6 -O cut.dme"),
            0)
      << p.Read("vestan.log");
  DexelModel saved;
  ASSERT_EQ(LoadDmeFile(saved, p.Folder / "cut.dme", 0, WorkOffsetFrame{}), kModelOk);
  EXPECT_NEAR(ZVolume(saved), 80.0 * 60.0 * 30.0, 1e-6 * 80.0 * 60.0 * 30.0);
  const Vec3 low = saved.MinCorner(), high = saved.MaxCorner();
  EXPECT_EQ(low, (Vec3{-40, -30, 80}));
  EXPECT_EQ(high, (Vec3{40, 30, 110}));
}

}  // namespace
}  // namespace vestan
