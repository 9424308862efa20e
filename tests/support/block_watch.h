// What changed in a model since a mark, as a view sees it: the update blocks
// of the model's current slot whose change serial moved on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/dexel_model.h"

namespace vestan::testing {

class BlockWatch {
 public:
  explicit BlockWatch(const DexelModel& model) : model_(&model) { Mark(); }
  // From now on, only later changes count.
  void Mark() {
    const std::span<const uint64_t> changes = model_->CurrentBlockChanges();
    seen_.assign(changes.begin(), changes.end());
  }
  bool Changed(int32_t block) const {
    const std::span<const uint64_t> changes = model_->CurrentBlockChanges();
    const auto b = static_cast<size_t>(block);
    return b < changes.size() && (b >= seen_.size() || changes[b] != seen_[b]);
  }
  // Blocks changed since the mark.
  int32_t Count() const {
    int32_t n = 0;
    for (int32_t b = 0; b < model_->BlockCount; ++b) n += Changed(b) ? 1 : 0;
    return n;
  }
  bool Any() const { return Count() > 0; }

 private:
  const DexelModel* model_;
  std::vector<uint64_t> seen_;
};

}  // namespace vestan::testing
