// The colour settings dialog (218), which edits the saved colour set with
// the colour chooser and takes it over on OK, and the pen clearing dialog
// (219), which ticks the pens whose paint the workpiece loses.
#pragma once

#include <cstdint>
#include <functional>

#include "definitions/color_settings.h"
#include "definitions/definitions.h"
#include "dialogs/dialog_model.h"
#include "shell/core/dialog_port.h"

namespace vestan {

// The colour chooser: starts from colour and writes the choice there; false
// when cancelled (the colour stays).
using ColourChooser = std::function<bool(Colour& colour)>;

// What the colour dialog shows of the machine: its rotary type, the number
// of linear axes that move the table (0-3), and which parts have a shape
// (a model file, or for a table or rotary part its built-in one).
struct ColourDialogMachine {
  int32_t RotaryType = kRotaryNone;
  int32_t TableAxes = 0;
  bool Table = false;
  bool RotaryTable1 = false;
  bool RotaryTable2 = false;
  bool RotaryHead1 = false;
  bool HeadSlides = false;        // HEAD(X), HEAD(Y) or HEAD(Z) model
  bool SecondHeadSlides = false;  // HEAD(XY), HEAD(YZ) or HEAD(ZX) model
  bool TableSlides = false;       // TABLE(X), TABLE(Y) or TABLE(Z) model
  bool BaseStructures = false;
  bool Vices = false;
};
ColourDialogMachine ColourDialogMachineOf(const Definitions& definitions);

// The records the colour dialog changes on OK.
struct ColourDialogRecords {
  ColorSettings& Colors;
  Settings& Modes;  // the pen colour modes and the tool display
  DisplayListTable& Lists;
};

class ColourSettingsDialog : public DialogModel {
 public:
  // Opening copies the colours in use into the saved set, which the chooser
  // then edits; OK takes it over (ApplyColorSettings) with the two pen
  // colour modes. Cancel leaves the edits in the saved set only.
  ColourSettingsDialog(const ColourDialogRecords& records, const ColourDialogMachine& machine,
                       ColourChooser choose, bool english);
  int32_t Command(int32_t id) override;

 private:
  // The swatches and their buttons, the two pen colour modes, OK and Cancel.
  void AddControls(bool english);
  void FitToMachine(const ColourDialogMachine& machine);
  void ShowModes();
  void ShowSwatches();

  ColourDialogRecords r_;
  ColourChooser choose_;
  int32_t pathMode_;
  int32_t toolMode_;
};

class PenClearDialog : public DialogModel {
 public:
  // Opening clears the selection; OK gives Result 16 when all 15 pens are
  // ticked. pens: the colours in use, for the swatches.
  PenClearDialog(PeelPenSelection& selection, const ColorSet& pens, bool english);
  int32_t Command(int32_t id) override;

 private:
  void ShowTicks();

  PeelPenSelection& selection_;
};

}  // namespace vestan
