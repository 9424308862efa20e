/*
 * Opens and saves workpiece model files and turns each result into a ModelFileOutcome carrying the
 * message box to show. Which loader runs is chosen by the name's ending and the file's content. A
 * compressed DME or DMF file is unpacked chunk by chunk through CompressedModelStream straight
 * into the model. A plain DME file goes by its header letter. A triangle surface is written to a
 * temporary binary STL file and read back through the same open path. A ".DMEZ" save writes a
 * plain DME image to a TemporaryFile and then compresses that file onto the target.
 */
#include "modelfiles/model_file_commands.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include "modelfiles/dme_file.h"
#include "modelfiles/placement_matrix_file.h"
#include "modelfiles/stl_file.h"
#include "modelfiles/stl_model_loading.h"
#include "platform/file_open.h"

namespace vestan {

namespace {

// Unrotated placement with zero translation, given to the DMF and general loaders so a file's own
// placement is not turned further.
constexpr Placement kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Shared by every working copy, so RemoveStaleTemporaries can find the leftovers of earlier
// processes by this prefix alone.
constexpr std::string_view kWorkingCopyPrefix = "vestan-model-";

// A fresh, uniquely named file in the system's temporary folder, removed
// when it goes: the plain image a compressed save is made from. ending is
// kept at the end of the name. The name carries the process's number: the
// working copies of a process killed while it saved are removed by the next
// one made.
class TemporaryFile {
 public:
  // Old working copies are cleared before the new one is made. For ending ".dme" the pattern is
  // "<temp>/vestan-model-<pid>-XXXXXX.dme", and mkstemps gets the suffix length 4 so the six X's
  // before the ending are what it replaces.
  explicit TemporaryFile(std::string_view ending) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    RemoveStaleTemporaries(folder.string(), kWorkingCopyPrefix);
    std::string pattern = (folder / kWorkingCopyPrefix).string();
    pattern.append(std::to_string(::getpid())).append("-XXXXXX").append(ending);
    // mkstemps creates the file under a name no other file has. The descriptor is closed at once
    // because callers reopen the file by its path.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(ending.size()));
    if (fd < 0) return;
    ::close(fd);
    path_ = pattern;
  }
  // Only a file this object created is unlinked. A failed constructor leaves path_ empty, so
  // nothing is removed.
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // Copying is barred so that two objects can never unlink the same path.
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Created() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

ModelFileOutcome Outcome(int32_t result, std::string text = {}, std::string caption = {},
                         std::string reason = {}) {
  return ModelFileOutcome{result, std::move(text), std::move(caption), std::move(reason)};
}

// kModelBadGrid is reported as damaged data. Any other negative code, kCompressSourceTooLarge
// included, is reported as lack of memory, with a default reason when the loader gave none.
// Success brings no message.
ModelFileOutcome LoadOutcome(int32_t result, std::string reason = {}) {
  if (result == kModelBadGrid)
    return Outcome(result, "Data Destroyed!", "Data error", std::move(reason));
  if (result < 0) {
    if (reason.empty()) reason = "the model would take more memory than is available";
    return Outcome(result, "Memory over!", "Data size error", std::move(reason));
  }
  return Outcome(result);
}

// An unknown header letter goes to the general loader, which takes both the "V1.0" layout and the
// older one without a placement. A known letter goes to LoadDmeFile in the ImportChoice mode.
int32_t LoadPlainDme(DexelModel& model, const std::string& plain, ModelLoadSettings& settings,
                     const WorkOffsetFrame& frame, std::string& why) {
  const int32_t variant = GetDmeVariant(plain);
  if (variant == kDmeVariantNone)
    return LoadModelFileAs(ModelFileKind::kDme, model, plain, kIdentity, settings, frame, nullptr,
                           &why);
  return LoadDmeFile(model, plain, settings.ImportChoice, frame, settings.MemoryLimit, &why);
}

// A compressed DME or DMF file unpacked straight into the model as it is
// read: the data may hold no more than the header's grid can.
ModelFileOutcome LoadCompressed(DexelModel& model, std::string_view path, bool dme,
                                ModelLoadSettings& settings, const WorkOffsetFrame& frame) {
  // MemoryLimit also bounds how much the stream may hold while it unpacks chunks.
  CompressedModelStream stream;
  switch (stream.Open(path, settings.MemoryLimit)) {
    case kCompressOk:
      break;
    case kCompressSourceTooLarge:
      return LoadOutcome(kCompressSourceTooLarge, "no memory to unpack its chunks");
    default:
      return Outcome(kCompressBadData, "Broken Data?", "Warning", "the compressed data is damaged");
  }
  std::string why;
  int32_t loaded = kModelBadGrid;
  if (dme) {
    // The tag is consumed here so its letter can pick the reader; LoadDmeBody expects the stream
    // to start just past it.
    char tag[kDmeTagBytes];
    if (stream.ReadBytes(tag, sizeof tag)) {
      const int32_t variant = DmeVariantOfHeader({tag, sizeof tag});
      loaded = variant == kDmeVariantNone
                   ? LoadDmeAnyLayout(model, stream, {tag, sizeof tag}, settings.MemoryLimit, &why)
                   : LoadDmeBody(model, stream, settings.ImportChoice, frame, settings.MemoryLimit,
                                 &why);
    } else {
      // The model is left absent here just as a loader leaves it on any failure, so callers see
      // the same state for a short header.
      detail::RefuseModel(model, kModelBadGrid);
      why = "the data end within its header";
    }
  } else {
    // With exact set to true, DMF data running past the end its header declares are refused.
    loaded = LoadDmfData(model, stream, kIdentity, settings, frame, true);
  }
  // A chunk that does not unpack is damage of the compressed file, not of
  // the model it holds.
  if (loaded != kModelOk && stream.Failure() == kCompressBadData)
    return Outcome(kCompressBadData, "Broken Data?", "Warning", "the compressed data is damaged");
  if (loaded == kModelOk && dme) WriteMatrixDebug(model.Placement, settings.CheckMatrix);
  return LoadOutcome(loaded, why);
}

ModelFileOutcome SaveFailure(int32_t result, std::string_view path, const std::string& reason) {
  return Outcome(result, "Cannot save " + std::string(path) + ": " + reason, "Save error");
}

}  // namespace

// A plain file's header is read directly. A compressed one needs the codec, and when the codec is
// missing the result is kDmeVariantNone rather than an error.
int32_t DmeHeaderVariant(std::string_view path, CompressionApiCache& api) {
  if (IsCompressedFile(path) == 0) return GetDmeVariant(path);
  if (IsCompressionApiAvailable(api) == 0) return kDmeVariantNone;
  // Only the first chunk is unpacked, into memory.
  CompressedModelStream stream;
  if (stream.Open(path, kLzmsMaxPlainBytes) != kCompressOk) return kDmeVariantNone;
  char tag[kDmeTagBytes];
  if (!stream.ReadBytes(tag, sizeof tag)) return kDmeVariantNone;
  return DmeVariantOfHeader({tag, sizeof tag});
}

ModelFileOutcome OpenSurfaceModel(DexelModel& model, std::span<const std::array<Vec3, 3>> facets,
                                  std::string_view name, ModelLoadSettings& settings,
                                  const WorkOffsetFrame& frame, CompressionApiCache& api,
                                  ProgressState* progress) {
  // When the surface is loaded, this object goes out of scope after OpenWorkModelFile returns,
  // which removes the temporary STL.
  TemporaryFile surface(".stl");
  std::string reason;
  if (surface.Created()) {
    bool saved = false;
    // The writer's bytes are let go before the model is read from them.
    try {
      StlWriterState writer;
      writer.BinaryMode = kStlWriteBinary;
      BeginStlFile(writer);
      uint32_t written = 0;
      for (const std::array<Vec3, 3>& facet : facets)
        WriteStlTriangle(writer, written, facet[0], facet[1], facet[2]);
      // Only a file that FinishStlFile reports as replaced counts as written. Any other result
      // leaves reason set for the message.
      saved = FinishStlFile(writer, surface.Path(), &reason) == kFileReplaced;
    } catch (const std::bad_alloc&) {
      reason = "needs more memory than there is";
    }
    // The ".stl" ending sends the temporary file past the DME and DMF branches to
    // LoadModelFileIdentity, which slices it.
    if (saved) return OpenWorkModelFile(model, surface.Path(), settings, frame, api, progress);
  } else {
    reason = "no temporary file can be made";
  }
  return Outcome(kModelBadGrid, std::string(name), "Data error", "its surface " + reason);
}

ModelFileOutcome OpenWorkModelFile(DexelModel& model, std::string_view path,
                                   ModelLoadSettings& settings, const WorkOffsetFrame& frame,
                                   CompressionApiCache& api, ProgressState* progress) {
  const bool dmeKind = HasFileEnding(path, ".DME") || HasFileEnding(path, ".DMEZ");
  const bool dmfKind = HasFileEnding(path, ".DMF") || HasFileEnding(path, ".DMFZ");
  if (!dmeKind && !dmfKind)
    return LoadOutcome(LoadModelFileIdentity(model, path, settings, frame, progress));

  // Compression is detected from the content, so a compressed file named ".DME" is unpacked as
  // well.
  if (IsCompressedFile(path) != 0) {
    if (IsCompressionApiAvailable(api) == 0)
      return Outcome(kCompressNoCodec, "Please run on Windows 8 or later.",
                     dmeKind ? "Compressed DME?" : "Compressed DMF?");
    return LoadCompressed(model, path, dmeKind, settings, frame);
  }
  if (dmeKind && HasFileEnding(path, ".DMEZ"))
    return Outcome(kCompressBadData, "Broken Data?", "Warning", "it is not compressed");
  const std::string plain(path);
  std::string why;
  if (dmeKind) {
    const int32_t loaded = LoadPlainDme(model, plain, settings, frame, why);
    if (loaded == kModelOk) WriteMatrixDebug(model.Placement, settings.CheckMatrix);
    return LoadOutcome(loaded, why);
  }
  return LoadOutcome(
      LoadModelFileAs(ModelFileKind::kDmf, model, plain, kIdentity, settings, frame, progress));
}

// Both old models are released before loading starts. A failed load then leaves no basic model and
// no difference model built from an earlier one, and BasicModelLoaded stays 0.
ModelFileOutcome OpenBasicModelFile(WorkDocument& document, std::string_view path,
                                    ModelLoadSettings& settings, const WorkOffsetFrame& frame,
                                    ProgressState* progress) {
  FreeDexelModel(document.BasicModel);
  document.BasicModel.CountX = 0;
  FreeDexelModel(document.DifferenceModel);
  document.DifferenceModel.CountX = 0;
  document.BasicModelLoaded = 0;
  const int32_t loaded = LoadStlModelOnGrid(document.BasicModel, path, document.Workpiece(), 0,
                                            settings, frame, progress);
  if (loaded == kModelOk) {
    document.BasicModelLoaded = 1;
    // kStlGridMargin on each axis records the widening of the workpiece grid that the basic model
    // was sliced onto.
    document.ReferenceShift = {kStlGridMargin, kStlGridMargin, kStlGridMargin};
  }
  return LoadOutcome(loaded);
}

ModelFileOutcome SaveWorkModelFile(const DexelModel& model, std::string_view path, int32_t stlKind,
                                   int32_t exportCoordinate, const WorkOffsetFrame& frame,
                                   CompressionApiCache& api, ProgressState* progress) {
  std::string reason;
  if (!HasFileEnding(path, ".DMEZ")) {
    const int32_t result =
        SaveWorkModel(model, path, stlKind, exportCoordinate, frame, &reason, progress);
    return result == kSaveOk ? Outcome(result) : SaveFailure(result, path, reason);
  }
  if (IsCompressionApiAvailable(api) == 0)
    return SaveFailure(kCompressNoCodec, path, "the compressor is not available");
  // SaveWorkModel picks its format by the name's ending, so the working copy must end in ".dme";
  // any other ending would give kSaveUnknownKind.
  TemporaryFile temporary(".dme");
  if (!temporary.Created())
    return SaveFailure(kSaveTempNotCreated, path, "no temporary file can be made");
  // No progress is passed, since a DME image builds no STL surface.
  const int32_t saved =
      SaveWorkModel(model, temporary.Path(), stlKind, exportCoordinate, frame, &reason);
  if (saved != kSaveOk) return SaveFailure(saved, path, reason);
  // The temporary file is removed when temporary goes out of scope, whether or not compression
  // succeeds.
  const int32_t packed = CompressFile(temporary.Path(), path, &reason);
  return packed == kCompressOk ? Outcome(kSaveOk) : SaveFailure(packed, path, reason);
}

}  // namespace vestan
