// What changed in the fixed display lists since a mark, as a view sees it:
// the lists whose serial in the table moved on.
#pragma once

#include "definitions/display_list_table.h"

namespace vestan::testing {

class ListWatch {
 public:
  explicit ListWatch(const DisplayListTable& table) : state_(table) { Mark(); }
  void Mark() {
    for (int list = 1; list < kFixedListCount; ++list) state_.ClearRebuild(list);
  }
  bool Changed(int list) const { return state_.NeedsRebuild(list); }

 private:
  FixedListState state_;
};

}  // namespace vestan::testing
