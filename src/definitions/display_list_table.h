// The display lists' change serials and the path display switches: whoever
// changes the data a list shows raises its serial; each GL context's view
// keeps the serials it built its lists from (FixedListState), so two views
// never take each other's updates.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vestan {

// Fixed display list numbers.
enum DisplayList : int {
  kListOverlay = 1,
  kListCoordinateAxes = 2,
  kListBaseModels = 3,
  kListTool = 4,
  kListHeadCarrier = 11,
  kListHeadSlideX = 12,
  kListHeadSlideY = 13,
  kListHeadSlideZ = 14,
  kListHeadSlideXY = 15,
  kListHeadSlideYZ = 16,
  kListHeadSlideZX = 17,
  kListHead1 = 18,
  kListHead2 = 19,
  kListTable = 21,
  kListTableSlideX = 22,
  kListTableSlideY = 23,
  kListTableSlideZ = 24,
  kListRotaryTable1 = 25,
  kListRotaryTable2 = 26,
  kListVice = 27,
  kListPickPoint = 28,
  kListRotationCentre = 30,
  kListPath = 31,
  kListPath2 = 32,
  kListExtraModel = 33,
};

// The workpiece's drawing as a whole (its colours, pens and mesh mode): not a
// list of its own but a serial beside the fixed lists'.
inline constexpr int kWorkpieceStyle = 34;
inline constexpr int kFixedListCount = 35;  // lists 1..33 and the workpiece style; 0 unused

struct DisplayListTable {
  // One serial per fixed list, raised by every change of what it shows.
  // Written by any thread (a tool change on the run's), read by the views.
  std::array<std::atomic<uint64_t>, kFixedListCount> Changes{};
  // Tool-path display switches (on/off).
  std::atomic<int32_t> PathDisplay{0};
  std::atomic<int32_t> PathDisplay2{0};
  // Raised when the view centre (and with "FULL VIEW" "WORK" the zoom) is
  // to be chosen again: a new workpiece, a new machine. Each view follows
  // when it next draws.
  std::atomic<uint64_t> ViewCentreChanges{0};

  void RequestRebuild(int list) { Changes[list].fetch_add(1, std::memory_order_relaxed); }
  template <std::size_t N>
  void RequestRebuild(const std::array<DisplayList, N>& lists) {
    for (DisplayList list : lists) RequestRebuild(list);
  }
  uint64_t Serial(int list) const { return Changes[list].load(std::memory_order_relaxed); }
  void RequestViewCentre() { ViewCentreChanges.fetch_add(1, std::memory_order_relaxed); }
};

// What one GL context built its fixed lists from: per list the table's
// serial at the build. A list is rebuilt when the table's serial moved on,
// or when the view itself asks (its size, a pick).
class FixedListState {
 public:
  explicit FixedListState(const DisplayListTable& table) : table_(&table) { built_.fill(kNever); }

  bool NeedsRebuild(int list) const { return built_[list] != table_->Serial(list); }
  // The list is built from the data as they are now.
  void ClearRebuild(int list) { built_[list] = table_->Serial(list); }
  // Built from data as they were at the table's serial (a frame's tool,
  // taken before a later change): a later change still shows.
  void SetBuilt(int list, uint64_t serial) { built_[list] = serial; }
  // This view's own reason to build the list again.
  void RequestRebuild(int list) { built_[list] = kNever; }
  template <std::size_t N>
  void RequestRebuild(const std::array<DisplayList, N>& lists) {
    for (DisplayList list : lists) RequestRebuild(list);
  }
  // A new GL context holds no lists.
  void RequestAll() { built_.fill(kNever); }
  const DisplayListTable& Table() const { return *table_; }

 private:
  static constexpr uint64_t kNever = ~uint64_t{0};
  const DisplayListTable* table_;
  std::array<uint64_t, kFixedListCount> built_{};
};

// The slide lists and both head lists: what a new tool profile changes.
inline constexpr std::array<DisplayList, 9> kSlideAndHeadLists = {
    kListHeadCarrier, kListHeadSlideX,  kListHeadSlideY, kListHeadSlideZ, kListHeadSlideXY,
    kListHeadSlideYZ, kListHeadSlideZX, kListHead1,      kListHead2};

// Every list built from the machine definition.
inline constexpr std::array<DisplayList, 20> kMachineLists = {
    kListOverlay,     kListCoordinateAxes, kListBaseModels,   kListHeadCarrier, kListHeadSlideX,
    kListHeadSlideY,  kListHeadSlideZ,     kListHeadSlideXY,  kListHeadSlideYZ, kListHeadSlideZX,
    kListHead1,       kListHead2,          kListTable,        kListTableSlideX, kListTableSlideY,
    kListTableSlideZ, kListRotaryTable1,   kListRotaryTable2, kListVice,        kListPickPoint};

}  // namespace vestan
