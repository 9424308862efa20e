// The display control dialog (279), which shows, hides or makes translucent
// the workpiece, the basic work, the tool and the machine, and the
// difference painting dialog (271) over the settings of the painting.
#pragma once

#include <array>
#include <cstdint>

#include "definitions/color_settings.h"
#include "definitions/settings.h"
#include "dialogs/dialog_model.h"

namespace vestan {

// The records the display control changes on OK, and whether the workpiece
// and the basic work exist (only then are their lists flagged).
struct DisplayControlRecords {
  Settings& Modes;        // "WORK DISPLAY" ... "MACHINE DISPLAY"
  ColorSettings& Alphas;  // "WORK ALPHA" ... "MACHINE ALPHA"
  DisplayListTable& Lists;
  bool WorkModel = false;
  bool BaseModel = false;
};

class DisplayControlDialog : public DialogModel {
 public:
  // Each object's mode (0 off, 1 on, 2 translucent) and its translucency
  // in tenths (0-10 on the scroll bar: the alpha x 10, rounded). OK takes
  // over each object that changed and flags exactly the lists that show
  // it; an object left as it was changes nothing.
  DisplayControlDialog(const DisplayControlRecords& records, bool english);
  int32_t Command(int32_t id) override;

 protected:
  void OnScroll(int32_t id, ScrollAction action, int32_t position) override;

 private:
  void ShowModes();
  void Apply();

  DisplayControlRecords r_;
  std::array<int32_t, 4> modes_;
  std::array<int32_t, 4> positions_;
};

class DifferencePaintDialog : public DialogModel {
 public:
  // OK stores the side, margin, colour (PENKI or a pen 1-15), whether the
  // paint already in that colour is cleared, and the emphasis width; a pen
  // number outside 1-15 with "Pen" chosen keeps the dialog open.
  DifferencePaintDialog(DifferenceSettings& settings, bool english);
  int32_t Command(int32_t id) override;

 private:
  void ShowChoices();

  DifferenceSettings& settings_;
  int32_t side_;
  int32_t colourKind_;
  int32_t clearSame_;
};

}  // namespace vestan
