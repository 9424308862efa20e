// The STL export of a dexel model's surface as it stood before the surface
// was extracted in boxes of cells on several threads (the reference of the
// export's tests).
#pragma once

#include <cstdint>

#include "model/dexel_model.h"
#include "modelfiles/stl_file.h"

namespace vestan::reference {

// BuildModelTriangleMesh as it was, without progress.
int32_t BuildModelTriangleMesh(const DexelModel& model, StlWriterState& writer,
                               uint32_t& facetCount);

}  // namespace vestan::reference
