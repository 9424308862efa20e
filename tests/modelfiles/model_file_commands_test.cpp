// The open and save commands around the compressed forms: what is loaded,
// what is refused with which message, and what stays untouched.
#include "modelfiles/model_file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "modelfiles/dme_file.h"
#include "modelfiles/model_file_support.h"
#include "support/scratch_folder.h"

namespace vestan {
namespace {

using testing::FileBytes;
using testing::ScratchFolder;

// Each test gets a fresh scratch folder, default load settings, frame and compression cache, and
// SetUp refills Saved with the sample model before every test. Tests change Settings or Frame
// before calling Open or Save to steer them.
struct Commands : ::testing::Test {
  ScratchFolder Scratch;
  ModelLoadSettings Settings;
  WorkOffsetFrame Frame;
  CompressionApiCache Api;
  DexelModel Saved;
  void SetUp() override { testing::MakeSampleModel(Saved, true); }

  ModelFileOutcome Open(DexelModel& model, const std::string& path) {
    return OpenWorkModelFile(model, path, Settings, Frame, Api);
  }
  // Save always writes Saved. The header checks below show that exportCoordinate 1 gives the work
  // letter and 0 the machine letter.
  ModelFileOutcome Save(const std::string& path, int32_t exportCoordinate = 0) {
    return SaveWorkModelFile(Saved, path, 0, exportCoordinate, Frame, Api);
  }
};

// A count of 1 entry in the scratch folder shows the compressed save and open leave no side files
// next to the target.
TEST_F(Commands, CompressedSaveAndOpenRoundTrip) {
  const std::string path = Scratch / "work.DMEZ";
  ASSERT_EQ(Save(path).Result, kSaveOk);
  EXPECT_EQ(IsCompressedFile(path), 1);
  DexelModel loaded;
  const ModelFileOutcome opened = Open(loaded, path);
  ASSERT_EQ(opened.Result, kModelOk);
  EXPECT_TRUE(opened.Text.empty());
  testing::ExpectSameModel(Saved, loaded);
  // Nothing but the target is left in its folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch.Path()), {}), 1);
}

// Points the system's temporary folder at another folder while it lives.
class TemporaryFolderOverride {
 public:
  // The old TMPDIR is kept, if there was one, so the destructor can restore it or unset the
  // variable when it was absent.
  explicit TemporaryFolderOverride(const std::string& folder) {
    if (const char* value = std::getenv("TMPDIR")) previous_ = value;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderOverride() {
    if (previous_)
      ::setenv("TMPDIR", previous_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> previous_;
};

// Two successes and two failures run with TMPDIR on an empty folder. If any path left an
// intermediate file behind, the folder would not be empty at the end.
TEST_F(Commands, CompressedFormsLeaveNoTemporaryFiles) {
  const std::string temporary = Scratch / "temporary";
  std::filesystem::create_directory(temporary);
  {
    const TemporaryFolderOverride override(temporary);
    ASSERT_EQ(Save(Scratch / "a.DMEZ").Result, kSaveOk);
    DexelModel loaded;
    EXPECT_EQ(Open(loaded, Scratch / "a.DMEZ").Result, kModelOk);
    const std::string packed = ScratchFolder::Read(Scratch / "a.DMEZ");
    // Dropping the last 3 bytes truncates the compressed stream, so the open must fail.
    const std::string cut = Scratch.Write("cut.DMEZ", packed.substr(0, packed.size() - 3));
    EXPECT_LT(Open(loaded, cut).Result, 0);
    // The folder no/folder does not exist under the scratch folder, so this save fails.
    EXPECT_LT(Save(Scratch / "no/folder/b.DMEZ").Result, 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

// The compressed form is recognised by content, not by ending: the same bytes under a .dme name
// still load.
TEST_F(Commands, CompressedFileNamedDmeIsDetected) {
  ASSERT_EQ(Save(Scratch / "a.DMEZ").Result, kSaveOk);
  std::filesystem::rename(Scratch / "a.DMEZ", Scratch / "a.dme");
  DexelModel loaded;
  ASSERT_EQ(Open(loaded, Scratch / "a.dme").Result, kModelOk);
  testing::ExpectSameModel(Saved, loaded);
}

// Each case preloads the sample model, and after the refusal it must equal a freshly built one.
TEST_F(Commands, RefusedFilesLeaveTheModelUntouched) {
  ASSERT_EQ(Save(Scratch / "plain.DME").Result, kSaveOk);
  ASSERT_EQ(Save(Scratch / "good.DMEZ").Result, kSaveOk);
  const std::string packed = ScratchFolder::Read(Scratch / "good.DMEZ");
  std::string badCheck = packed;
  // Flips bit 0x40 of byte 6 of a good compressed image, the case the table below names the header
  // check byte.
  badCheck[6] = static_cast<char>(badCheck[6] ^ 0x40);
  std::filesystem::rename(Scratch / "plain.DME", Scratch / "plain.DMEZ");
  struct Case {
    const char* name;
    std::string path;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"plain file named .DMEZ", Scratch / "plain.DMEZ", "Broken Data?"},
      {"header check byte", Scratch.Write("check.DMEZ", badCheck), "Broken Data?"},
      {"truncated chunk", Scratch.Write("cut.DMEZ", packed.substr(0, packed.size() - 3)),
       "Broken Data?"},
      {"unknown ending", Scratch / "good.txt", "Data Destroyed!"},
  };
  // The copy is made after the case table is built, since the path only has to exist when it is
  // opened.
  std::filesystem::copy_file(Scratch / "good.DMEZ", Scratch / "good.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DexelModel model;
    testing::MakeSampleModel(model, false);
    const ModelFileOutcome outcome = Open(model, c.path);
    EXPECT_LT(outcome.Result, 0);
    EXPECT_EQ(outcome.Text, c.text);
    // Only a kModelBadGrid result carries the caption "Data error". Every other refusal here is
    // captioned "Warning".
    EXPECT_EQ(outcome.Caption, outcome.Result == kModelBadGrid ? "Data error" : "Warning");
    DexelModel reference;
    testing::MakeSampleModel(reference, false);
    testing::ExpectSameModel(reference, model);
  }
}

// Unlike the compressed refusals above, a damaged plain file does reach the loader, which empties
// the model (CountX 0).
TEST_F(Commands, DamagedPlainFileIsDataDestroyed) {
  DexelModel model;
  testing::MakeSampleModel(model, false);
  const ModelFileOutcome outcome = Open(model, Scratch.Write("bad.DME", "V1.0M   short"));
  EXPECT_EQ(outcome.Result, kModelBadGrid);
  EXPECT_EQ(outcome.Text, "Data Destroyed!");
  EXPECT_EQ(outcome.Caption, "Data error");
  EXPECT_EQ(model.CountX, 0);
}

TEST_F(Commands, ModelOrPlainFileBeyondTheMemoryLimitIsMemoryOver) {
  ASSERT_EQ(Save(Scratch / "s.DME").Result, kSaveOk);
  ASSERT_EQ(Save(Scratch / "s.DMEZ").Result, kSaveOk);
  const uint64_t plainBytes = std::filesystem::file_size(Scratch / "s.DME");
  // The sample's 5 x 4 x 3 grid in one slot (47 columns, 12 grid lines), and
  // for the values the file stores (its records without the counts, 13
  // bytes a value) long columns of 9, 232 bytes for every 117 begun.
  const uint64_t values = plainBytes - 152 - 47 * 4;
  // The estimate is 174 bytes of slot bookkeeping, 108 per column, 8 per grid line, plus 232 for
  // every 117 value bytes begun. For example, 117 value bytes give (117+116)/117 = 1 block, and
  // 118 give 2.
  const uint64_t modelBytes = 174 + 47 * 108 + 12 * 8 + (values + 116) / 117 * 232;
  // With the file smaller than the model, a limit of plainBytes - 1 stops the decompression
  // itself. A limit of modelBytes - 1 lets decompression pass and fails in the loader.
  ASSERT_LT(plainBytes, modelBytes);
  struct Case {
    const char* name;
    std::string path;
    uint64_t limit;
    bool keepsTheModel;  // refused before the loader runs
  };
  const std::vector<Case> cases = {
      {"plain model", Scratch / "s.DME", modelBytes - 1, false},
      {"decompressed model", Scratch / "s.DMEZ", modelBytes - 1, false},
      {"decompressed file", Scratch / "s.DMEZ", plainBytes - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings.MemoryLimit = c.limit;
    DexelModel model;
    testing::MakeSampleModel(model, false);
    const ModelFileOutcome outcome = Open(model, c.path);
    // Refused before loading gives kCompressSourceTooLarge and keeps the model. Refused by the
    // loader gives kModelNoMemory and frees it. Both show the same text and caption.
    EXPECT_EQ(outcome.Result, c.keepsTheModel ? kCompressSourceTooLarge : kModelNoMemory);
    EXPECT_EQ(outcome.Text, "Memory over!");
    EXPECT_EQ(outcome.Caption, "Data size error");
    if (c.keepsTheModel) {
      DexelModel reference;
      testing::MakeSampleModel(reference, false);
      testing::ExpectSameModel(reference, model);
    } else {
      EXPECT_EQ(model.CountX, 0);
      EXPECT_FALSE(model.Allocated());
    }
  }
  // The limit is inclusive: exactly modelBytes is enough to open.
  Settings.MemoryLimit = modelBytes;
  DexelModel model;
  ASSERT_EQ(Open(model, Scratch / "s.DMEZ").Result, kModelOk);
  testing::ExpectSameModel(Saved, model);
}

// The header letter, of a plain or a compressed file, is what the caller
// presets the coordinates from; the open reads in the coordinates given.
TEST_F(Commands, TheHeaderLetterIsReadAndTheOpenTakesTheCoordinatesGiven) {
  Frame.Origin = {10, 20, 30};
  Frame.FrameOffset = 1;
  // The origin (10, 20, 30) with FrameOffset 1 is subtracted from the placement when saving with
  // exportCoordinate 1.
  ASSERT_EQ(Save(Scratch / "w.DME", 1).Result, kSaveOk);
  ASSERT_EQ(Save(Scratch / "m.DME", 0).Result, kSaveOk);
  ASSERT_EQ(Save(Scratch / "w.DMEZ", 1).Result, kSaveOk);
  std::string image = BuildDmeImage(Saved, 0, Frame);
  // Byte 4 holds the header letter. 'Q' is not a known one, so the variant reads as none, the same
  // as for a missing file.
  image[4] = 'Q';
  const std::string other = Scratch.Write("q.DME", image);
  EXPECT_EQ(DmeHeaderVariant(Scratch / "w.DME", Api), kDmeVariantWork);
  EXPECT_EQ(DmeHeaderVariant(Scratch / "m.DME", Api), kDmeVariantMachine);
  EXPECT_EQ(DmeHeaderVariant(Scratch / "w.DMEZ", Api), kDmeVariantWork);
  EXPECT_EQ(DmeHeaderVariant(other, Api), kDmeVariantNone);
  EXPECT_EQ(DmeHeaderVariant(Scratch / "none.DME", Api), kDmeVariantNone);

  DexelModel model;
  // ImportChoice 1 reads in work coordinates, adding the frame offset back, so the placement
  // returns to Saved's.
  Settings.ImportChoice = 1;
  ASSERT_EQ(Open(model, Scratch / "w.DME").Result, kModelOk);
  // The offset is subtracted on saving and added back on loading.
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(model.Placement[k], Saved.Placement[k], 1e-12) << k;
  // Read in machine coordinates, the work file stays where it was saved.
  Settings.ImportChoice = 0;
  ASSERT_EQ(Open(model, Scratch / "w.DME").Result, kModelOk);
  EXPECT_EQ(Settings.ImportChoice, 0);
  // Placement[9] ends 10 short of Saved's, which is the x origin the save subtracted, because
  // machine coordinates add nothing back.
  EXPECT_NEAR(model.Placement[9], Saved.Placement[9] - 10, 1e-12);
  ASSERT_EQ(Open(model, Scratch / "m.DME").Result, kModelOk);
  testing::ExpectSameModel(Saved, model);
}

// An unknown header letter does not refuse the file; the general loader reads it as usual.
TEST_F(Commands, HeaderWithoutLetterGoesToTheGeneralLoader) {
  std::string image = BuildDmeImage(Saved, 0, Frame);
  image[4] = 'Q';
  DexelModel model;
  ASSERT_EQ(Open(model, Scratch.Write("q.DME", image)).Result, kModelOk);
  testing::ExpectSameModel(Saved, model);
}

TEST_F(Commands, DmfCompressedOrPlainUnderEitherName) {
  FileBytes dmf;
  // The layout follows the loading test's Dmf: a 16-byte text, an identity matrix with zero
  // translation, then nx 2, ny 2, pitch 1, scale 0, tag level 0, not uniform, four float heights,
  // two zero words and base 0.
  dmf.Text("DMF HEADER 16 B.");
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}) dmf.Put(v);
  dmf.Put(int32_t{2}).Put(int32_t{2}).Put(int32_t{0}).Put(1.0).Put(0.0).Put(0.0);
  dmf.Put(int32_t{0}).Put(int32_t{0});
  for (float h : {1.0f, 2.0f, 3.0f, 4.0f}) dmf.Put(h);
  dmf.Put(int32_t{0}).Put(int32_t{0}).Put(0.0f);
  const std::string plain = Scratch.Write("h.DMF", dmf.Data);
  ASSERT_EQ(CompressFile(plain, Scratch / "h.DMFZ"), kCompressOk);
  for (const std::string& path : {plain, Scratch / "h.DMFZ", Scratch.Write("p.DMFZ", dmf.Data)}) {
    DexelModel model;
    ASSERT_EQ(Open(model, path).Result, kModelOk) << path;
    // The highest height is 4 over base 0 at pitch 1, so nz = ceil(4 / 1) + 1 = 5.
    EXPECT_EQ(model.CountZ, 5) << path;  // ceil(4 / 1) + 1
  }
  // Compressed, it holds no more than its layout: bytes behind it are
  // refused; a plain file (from other programs) may carry them.
  const std::string longer = Scratch.Write("l.DMF", dmf.Data + "tail");
  ASSERT_EQ(CompressFile(longer, Scratch / "l.DMFZ"), kCompressOk);
  DexelModel model;
  // Trailing bytes make the compressed form fail with "Data Destroyed!", and nothing stays
  // allocated. The same bytes as a plain file load.
  EXPECT_EQ(Open(model, Scratch / "l.DMFZ").Text, "Data Destroyed!");
  EXPECT_FALSE(model.Allocated());
  EXPECT_EQ(Open(model, longer).Result, kModelOk);
}

TEST_F(Commands, FailedSaveKeepsThePreviousFileAndSaysWhy) {
  const std::string previous = Scratch.Write("old.DMEZ", "previous");
  ::chmod(previous.c_str(), 0444);
  const ModelFileOutcome outcome = Save(previous);
  EXPECT_LT(outcome.Result, 0);
  EXPECT_NE(outcome.Text.find("old.DMEZ"), std::string::npos);
  EXPECT_EQ(ScratchFolder::Read(previous), "previous");
  // Saving under a .DMFZ name is refused and must not create the file.
  EXPECT_LT(Save(Scratch / "work.DMFZ").Result, 0);  // nothing writes a DMF
  EXPECT_FALSE(std::filesystem::exists(Scratch / "work.DMFZ"));
}

}  // namespace
}  // namespace vestan
