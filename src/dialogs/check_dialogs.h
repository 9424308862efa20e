// The interference check dialogs: the tool's checks against the program
// (272: rapid-feed cutting, arbor/taper, available height, chip width) and
// the 25 machine structure pairs (287), each over a working copy written
// back on OK; after the pairs change, the part meshes the checks now need
// are loaded.
#pragma once

#include <array>
#include <cstdint>

#include "definitions/settings.h"
#include "dialogs/dialog_model.h"
#include "dialogs/model_dialogs.h"
#include "simulation/session_ports.h"

namespace vestan {

class CuttingCheckDialog : public DialogModel {
 public:
  CuttingCheckDialog(InterferenceCheckSettings& checks, bool english);
  int32_t Command(int32_t id) override;

 private:
  void Tick();

  InterferenceCheckSettings& checks_;
  // Rapid-feed cutting, arbor/taper, available height, chip width.
  std::array<int32_t, 4> working_;
};

class MachineCheckDialog : public DialogModel {
 public:
  // rotaryType: the machine's (0 none, 1 head, 2 table, 3 mixed); the pairs
  // it cannot have are greyed and keep their values.
  MachineCheckDialog(InterferenceCheckSettings& checks, int32_t rotaryType, bool english);
  int32_t Command(int32_t id) override;

 private:
  void Tick();

  InterferenceCheckSettings& checks_;
  std::array<int32_t, InterferenceCheckSettings::kPairCount> working_;
};

// The commands 32894 and 32912 at the window: the dialog shown; after OK of
// the pairs the part meshes are built for the checks now on. True on OK.
bool ShowCuttingChecks(Definitions& defs, DialogView& view, bool english);
bool ShowMachineChecks(Definitions& defs, const DialogSteps& steps, DialogView& view, bool english);

}  // namespace vestan
