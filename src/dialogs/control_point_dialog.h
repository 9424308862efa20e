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

  // machineChoice: 1 machine coordinates, 0 work; written on OK. letters:
  // X, Y, Z and the two rotary axes' address letters.
  ControlPointDialog(const AxisPosition& program, const AxisPosition& machine,
                     int32_t& machineChoice, const AxisPosition& workOffset,
                     const std::array<char, 5>& letters, Apply apply, bool english);

 protected:
  int32_t Command(int32_t id) override;

 private:
  AxisPosition Read() const;
  void Show(const AxisPosition& values);

  int32_t& machineChoice_;
  AxisPosition offset_;
  Apply apply_;
  bool english_;
  int32_t machine_;
};

}  // namespace vestan
