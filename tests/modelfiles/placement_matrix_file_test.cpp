// The STL placement read from a matrix file, and the placement written to
// "matrix.txt" for inspection.
#include "modelfiles/placement_matrix_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "definitions/settings.h"
#include "modelfiles/dme_file.h"
#include "modelfiles/model_file_commands.h"
#include "modelfiles/model_file_support.h"
#include "modelfiles/stl_model_loading.h"
#include "platform/file_open.h"
#include "support/recording_host.h"
#include "support/current_folder.h"
#include "support/scratch_folder.h"
#include "support/stl_meshes.h"

namespace vestan {
namespace {

using testing::ScratchFolder;

// An identity rotation with translation 7, 8, 9: each test starts from it so that the entries a
// read does not reach can be told from the ones it sets.
const Placement kGiven{1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9};

TEST(PlacementMatrixFile, TwelveLinesFillThePlacementInOrder) {
  ScratchFolder scratch;
  // Thirteen lines: only the first twelve are taken; "12.5 mm" reads as 12.5, and the CR and
  // leading spaces are tolerated.
  const std::string path =
      scratch.Write("matrix.dat", "0\n1\n0\n-1\n0\n0\n0\n0\n1\n12.5 mm\r\n-3.25\n  0.1\nignored\n");
  Placement placement = kGiven;
  const PlacementMatrixRead read = ReadPlacementMatrix(path, placement);
  EXPECT_TRUE(read.Opened);
  EXPECT_EQ(read.Lines, 12);
  EXPECT_TRUE(read.Error.empty());
  // The file fills the placement in order: values 1 to 9 become entries 0 to 8, and values 10 to
  // 12 become the translation in entries 9 to 11.
  EXPECT_EQ(placement, (Placement{0, 1, 0, -1, 0, 0, 0, 0, 1, 12.5, -3.25, 0.1}));
}

TEST(PlacementMatrixFile, ShortFilesKeepTheGivenValuesAndOddLinesReadAsTheyCan) {
  ScratchFolder scratch;
  Placement placement = kGiven;
  // Seven lines: a line without a number gives 0; a long line is one line.
  const std::string longLine = "2" + std::string(100, ' ') + "5\n";
  const std::string path = scratch.Write("seven.txt", "0\n1\nnone\n" + longLine + "0.5\n-0\n3\n");
  const PlacementMatrixRead read = ReadPlacementMatrix(path, placement);
  EXPECT_EQ(read.Lines, 7);
  // Traced: "none" gives entry 2 the value 0, the long line gives 2, and "-0" compares equal to 0;
  // entries 7 to 11 keep kGiven's 0, 1, 7, 8, 9.
  EXPECT_EQ(placement, (Placement{0, 1, 0, 2, 0.5, 0, 3, 0, 1, 7, 8, 9}));

  // No file named, or one that does not open: nothing changes.
  placement = kGiven;
  EXPECT_FALSE(ReadPlacementMatrix("", placement).Opened);
  EXPECT_FALSE(ReadPlacementMatrix(scratch / "missing.txt", placement).Opened);
  EXPECT_EQ(placement, kGiven);

  // A value beyond any double is named and not taken.
  const PlacementMatrixRead huge =
      ReadPlacementMatrix(scratch.Write("huge.txt", "1\n1e999\n"), placement);
  // The error names the line, counting from 1; after it, the placement still equals kGiven.
  EXPECT_EQ(huge.Error, "line 2 is not a finite number");
  EXPECT_EQ(placement, kGiven);

  // A NUL byte ends no line: the line after it is still the next value.
  const PlacementMatrixRead nul = ReadPlacementMatrix(
      scratch.Write("nul.txt", std::string("4\0junk\n5\n6", 11)), placement);
  // The NUL byte sits inside the first line, so "5" is the second value; the last line counts even
  // though no newline ends it.
  EXPECT_EQ(nul.Lines, 3);
  EXPECT_EQ(placement, (Placement{4, 5, 6, 0, 1, 0, 0, 0, 1, 7, 8, 9}));

  // A folder or a pipe of that name is no file: not opened, nothing waits.
  placement = kGiven;
  // A named pipe with no writer would block an ordinary read-open; the test needs
  // ReadPlacementMatrix to return without opening it.
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(ReadPlacementMatrix(scratch / "pipe", placement).Opened);
  EXPECT_FALSE(ReadPlacementMatrix(scratch.Path(), placement).Opened);
  EXPECT_EQ(placement, kGiven);
}

TEST(PlacementMatrixFile, TheStlLoadTakesItInMachineCoordinatesOnly) {
  ScratchFolder scratch;
  ModelLoadSettings settings;
  settings.Pitch = 1;
  settings.StlMatrixFile =
      scratch.Write("turn.txt", "0\n1\n0\n-1\n0\n0\n0\n0\n1\n20.00001\n0\n0\n");
  const std::string stl =
      scratch.Write("part.stl", testing::BinaryStl(testing::BoxMesh({0, 0, 0}, {2, 2, 2})));
  DexelModel model;
  ASSERT_EQ(LoadModelFileIdentity(model, stl, settings, {}), kModelOk);
  // Snapped: the near-whole translation is kept, the rotation is exact.
  EXPECT_EQ(model.Placement, (Placement{0, 1, 0, -1, 0, 0, 0, 0, 1, 20.00001, 0, 0}));
  // Placed records that the matrix was applied; with ImportChoice 1, the next load leaves it at 0.
  EXPECT_EQ(model.Placed, 1);
  settings.ImportChoice = 1;
  ASSERT_EQ(LoadModelFileIdentity(model, stl, settings, {}), kModelOk);
  EXPECT_EQ(model.Placed, 0);

  // A matrix that cannot be used refuses the load, and says where.
  settings.ImportChoice = 0;
  RecordingHost host;
  ProgressState progress;
  progress.ShowOn(&host);
  // An all-zero rotation has determinant 0, so the load fails with kModelBadGrid, logs "cannot be
  // inverted" and leaves the model unallocated.
  settings.StlMatrixFile = scratch.Write("flat.txt", "0\n0\n0\n0\n0\n0\n0\n0\n0\n");
  EXPECT_EQ(LoadModelFileIdentity(model, stl, settings, {}, &progress), kModelBadGrid);
  EXPECT_FALSE(model.Allocated());
  settings.StlMatrixFile = scratch.Write("inf.txt", "1\n0\n0\n0\n1e999\n");
  EXPECT_EQ(LoadModelFileIdentity(model, stl, settings, {}, &progress), kModelBadGrid);
  const std::vector<std::string> logs = host.Texts(RecordingHost::Call::kLog);
  // Each refused load logs exactly one entry through the progress host, in load order.
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_NE(logs[0].find("cannot be inverted"), std::string::npos);
  EXPECT_NE(logs[1].find("inf.txt: line 5 is not a finite number"), std::string::npos);
}

TEST(PlacementMatrixFile, OpeningADmeFileShowsItsPlacementWhenAsked) {
  ScratchFolder scratch;
  // The working folder becomes the scratch folder, so the relative names "work.dme" and
  // "matrix.txt" resolve inside it.
  const testing::CurrentFolder current(scratch.Path());
  DexelModel saved;
  testing::MakeSampleModel(saved, true);
  CompressionApiCache api;
  ASSERT_EQ(SaveWorkModelFile(saved, "work.dme", 0, 0, {}, api).Result, kSaveOk);
  ModelLoadSettings settings;
  DexelModel model;
  ASSERT_EQ(OpenWorkModelFile(model, "work.dme", settings, {}, api).Result, kModelOk);
  // With CheckMatrix left at 0, opening the file writes no debug matrix.
  EXPECT_FALSE(std::filesystem::exists("matrix.txt"));
  settings.CheckMatrix = 1;
  ASSERT_EQ(OpenWorkModelFile(model, "work.dme", settings, {}, api).Result, kModelOk);
  // Twelve values, one per line, each with six decimals, in the same order the reader takes them.
  EXPECT_EQ(ScratchFolder::Read("matrix.txt"),
            "0.000000\n1.000000\n0.000000\n-1.000000\n0.000000\n0.000000\n0.000000\n0.000000\n"
            "1.000000\n12.500000\n-3.250000\n0.100000\n");
}

TEST(PlacementMatrixFile, TheSettingsNameTheFileAndTheDebugOutput) {
  Settings settings;
  settings.StlAxis = -2;
  settings.ImportInWork = 1;
  settings.StlFilter = 1;
  settings.StlMatrix = "placement.txt";
  settings.CheckMatrix = 1;
  // The second argument supplies Pitch; the Settings fields map one to one under new names, such
  // as ImportInWork to ImportChoice.
  const ModelLoadSettings load = ModelLoadSettingsFrom(settings, 0.25);
  EXPECT_EQ(load.Pitch, 0.25);
  EXPECT_EQ(load.StlAxis, -2);
  EXPECT_EQ(load.ImportChoice, 1);
  EXPECT_EQ(load.StlFilter, 1);
  EXPECT_EQ(load.StlMatrixFile, "placement.txt");
  EXPECT_EQ(load.CheckMatrix, 1);
  // ImportOverride is not taken from Settings and stays at -1.
  EXPECT_EQ(load.ImportOverride, -1);
}

TEST(PlacementMatrixFile, DebugOutputWritesTwelveFixedLines) {
  ScratchFolder scratch;
  const Placement placement{0, 1, 0, -1, 0, 0, 0, 0, 1, 12.5, -3.25, 1.0 / 3};
  // A flag of 0 writes nothing and returns 0; a flag of 1 writes the file and returns
  // kFileReplaced.
  EXPECT_EQ(WriteMatrixDebug(placement, 0, scratch.Path()), 0);
  EXPECT_FALSE(std::filesystem::exists(scratch / "matrix.txt"));
  EXPECT_EQ(WriteMatrixDebug(placement, 1, scratch.Path()), kFileReplaced);
  // 1/3 prints rounded to six decimals, as 0.333333.
  EXPECT_EQ(ScratchFolder::Read(scratch / "matrix.txt"),
            "0.000000\n1.000000\n0.000000\n-1.000000\n0.000000\n0.000000\n0.000000\n0.000000\n"
            "1.000000\n12.500000\n-3.250000\n0.333333\n");
}

}  // namespace
}  // namespace vestan
