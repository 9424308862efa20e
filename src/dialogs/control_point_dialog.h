// The control point dialog (155): the machine's position typed in work or
// machine coordinates and taken at once; a position past the stroke keeps
// the dialog open for a correction.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "dialogs/dialog_model.h"
#include "model/position_state.h"

namespace vestan {

class ControlPointDialog : public DialogModel {
 public:
  // Puts the machine at the values (machine coordinates when machine is
  // set); false when it went past the stroke.
  using Apply = std::function<bool(const AxisPosition& values, bool machine)>;
  // The values in the other system: into machine coordinates when
  // toMachine, else into program coordinates; the same conversion both
  // ways as the machine position is built with.
  using Convert = std::function<AxisPosition(const AxisPosition& values, bool toMachine)>;

  // Puts the machine back where the dialog found it, nothing cut.
  using PutBack = std::function<void()>;

  // machine: start in machine coordinates (the position panes show the
  // machine's). letters: X, Y, Z and the two rotary axes' address letters.
  // putBack (when given) runs at Cancel after an OK that went past the
  // stroke, which left the machine at the position refused.
  ControlPointDialog(const AxisPosition& program, const AxisPosition& machinePosition, bool machine,
                     const std::array<char, 5>& letters, Convert convert, Apply apply, bool english,
                     PutBack putBack = nullptr);

 protected:
  int32_t Command(int32_t id) override;

 private:
  AxisPosition Read() const;
  void Show(const AxisPosition& values);

  Convert convert_;
  Apply apply_;
  PutBack putBack_;
  bool english_;
  // An OK went past the stroke: the machine stands at what was refused.
  bool refused_ = false;
  int32_t machine_;
  // What the dialog opened with: values not edited are taken whole, not
  // as rounded for the fields.
  AxisPosition shown_;
};

}  // namespace vestan
