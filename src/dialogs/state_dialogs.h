// The work state dialog (281: delete, ignore or make available the
// workpiece), the basis point note (225: where the control coordinates'
// origin lies against the machine's) and the version and environment box
// (103: the edition, the system, its memory refreshed every second, the
// processors and the memory the workpiece takes).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/dialog_model.h"
#include "platform/system_info.h"

namespace vestan {

class WorkStateDialog : public DialogModel {
 public:
  // workState: 0 available, 1 ignored, 2 delete requested; written on OK.
  WorkStateDialog(int32_t& workState, bool english);
  int32_t Command(int32_t id) override;

 private:
  void ShowChoice();

  int32_t& workState_;
  int32_t working_;
};

class BasisPointDialog : public DialogModel {
 public:
  // offset: the active work offset's X, Y and Z in machine coordinates.
  // OK (Enter) ends it with 1; Cancel (Escape), any other command and a
  // click on it with 0.
  BasisPointDialog(const std::array<double, 3>& offset, bool english);
  int32_t Command(int32_t id) override;
};

// Where the version box takes its figures from: the system's by default; a
// test gives its own.
struct VersionSources {
  std::string OsName;  // as start-up found it
  // The workpiece's memory in bytes; 0 without a workpiece.
  uint64_t WorkBytes = 0;
  MemoryStatusKb (*Memory)() = &GetMemoryStatusKb;
  // The other top-level windows (the desktop's, filled by the program); none
  // without a desktop.
  std::function<int32_t(bool list)> OtherWindows = [](bool) { return 0; };
  ProcessorInfo (*Processors)() = &GetProcessorInfo;
};

class VersionDialog : public DialogModel {
 public:
  VersionDialog(const VersionSources& sources, bool english);
  // OK or Cancel end it with the button's id.
  int32_t Command(int32_t id) override;
  // Every second: the free memory and the window count again.
  int32_t TimerMs() const override { return 1000; }
  void Tick() override;

 private:
  // The free memory and the other windows' count.
  void ShowFree(const MemoryStatusKb& memory);

  VersionSources sources_;
};

}  // namespace vestan
