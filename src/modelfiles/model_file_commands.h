// The open and save commands for workpiece model files: the compressed forms
// go through a unique temporary plain file, the plain forms straight to the
// loaders and savers; a failure comes back with the message to show.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "definitions/work_offset_frame.h"
#include "model/dexel_model.h"
#include "model/work_document.h"
#include "modelfiles/compressed_model_file.h"
#include "modelfiles/model_file_loading.h"
#include "platform/progress.h"

namespace vestan {

struct ModelFileOutcome {
  // kModelOk / kSaveOk on success; else the loader's, saver's or compression
  // code.
  int32_t Result = 0;
  // The message box to show; empty Text when there is none.
  std::string Text;
  std::string Caption;
  // Why a file was refused, for the log line that names it; empty when
  // the loader said so itself.
  std::string Reason;
};

// Opens a workpiece file by its ending. ".DME" and ".DMEZ": a compressed file
// (recognised by its header whatever the name) is unpacked as it is read,
// straight into the model, never into a file, and refused ("Data
// Destroyed!") as soon as it holds more than its grid can; a damaged one
// with "Broken Data?"; a ".DMEZ" that is not compressed is refused ("Broken
// Data?"). A DME file without a known header letter is read by the general
// loader, any other by LoadDmeFile in the mode settings.ImportChoice gives
// (the caller presets it from the letter, DmeHeaderVariant).
// ".DMF" and ".DMFZ" likewise, a plain file being read as it is. Other names
// go to the general loader, which slices an ".STL" file onto a grid around
// it. settings.MemoryLimit bounds the model: beyond it the file is refused
// with "Memory over!". A file that
// cannot be decompressed, or a name the loaders do not know, leaves the
// model untouched; a damaged plain file or a model too large leaves it
// absent. After a DME file, "matrix.txt" shows the placement when
// settings.CheckMatrix is on. progress shows the long passes.
// The header letter of a DME file, plain or compressed (the plain head alone
// decoded): kDmeVariantMachine, kDmeVariantWork, kDmeVariantWorkPlain, or
// kDmeVariantNone for another letter or a file that cannot be read.
int32_t DmeHeaderVariant(std::string_view path, CompressionApiCache& api);

ModelFileOutcome OpenWorkModelFile(DexelModel& model, std::string_view path,
                                   ModelLoadSettings& settings, const WorkOffsetFrame& frame,
                                   CompressionApiCache& api, ProgressState* progress = nullptr);

// A closed surface of triangles (a load module's model, named name for
// the messages) opened as an ".STL" file is by OpenWorkModelFile: written
// into a temporary binary STL file, which is sliced and goes. A surface
// that cannot be written is refused with "Data error".
ModelFileOutcome OpenSurfaceModel(DexelModel& model, std::span<const std::array<Vec3, 3>> facets,
                                  std::string_view name, ModelLoadSettings& settings,
                                  const WorkOffsetFrame& frame, CompressionApiCache& api,
                                  ProgressState* progress = nullptr);

// Loads the basic model of the difference check from an STL file onto the
// workpiece's grid widened by kStlGridMargin cells (LoadStlModelOnGrid,
// sliced along all three directions). The old basic model and the
// difference model built from it go first; BasicModelLoaded tells whether a
// new one came. Refusals as for the workpiece ("Data Destroyed!", "Memory
// over!").
ModelFileOutcome OpenBasicModelFile(WorkDocument& document, std::string_view path,
                                    ModelLoadSettings& settings, const WorkOffsetFrame& frame,
                                    ProgressState* progress = nullptr);

// Saves the model by the ending of path: ".DMEZ" as a DME image compressed
// whole, anything else through SaveWorkModel. exportCoordinate is the EXPORT
// COORDINATE setting (1 work coordinates). No previous file is ever replaced
// by a partial one. progress, when given, advances while an STL surface is
// built.
ModelFileOutcome SaveWorkModelFile(const DexelModel& model, std::string_view path, int32_t stlKind,
                                   int32_t exportCoordinate, const WorkOffsetFrame& frame,
                                   CompressionApiCache& api, ProgressState* progress = nullptr);

}  // namespace vestan
