// The XYZ cut dialog (216) over the box it leaves for the clip, and the
// discoloration dialog (217) over its three nested Z bands.
#pragma once

#include <array>
#include <cstdint>

#include "dialogs/dialog_model.h"
#include "foundation/vector_math.h"
#include "shell/core/dialog_port.h"

namespace vestan {

class XyzCutDialog : public DialogModel {
 public:
  // coordinateSystem: 0 machine, 1 work, written on OK; the two systems
  // differ when the work frame is shifted or turned (else the choice is
  // greyed).
  XyzCutDialog(XyzCutRange& range, int32_t& coordinateSystem,
               const std::array<MaterialBox, 2>& bounds, bool systemsDiffer, bool english);
  int32_t Command(int32_t id) override;

 private:
  // The bounds of the chosen system into the edits, each read back and
  // nudged by 0.001 outward where the three decimals cut into the material.
  void ShowBounds();

  XyzCutRange& range_;
  int32_t& coordinateSystem_;
  std::array<MaterialBox, 2> bounds_;
  bool english_;
  int32_t system_;
  int32_t removeInside_;
};

// Up to three nested discoloration bands along Z; Mode is the highest band
// in use (0 none).
struct DiscolorationSettings {
  std::array<int32_t, 3> Regions{};
  // Upper and lower Z of each band, single-precision values.
  std::array<double, 3> Upper{}, Lower{};
  int32_t Mode = 0;
};

class DiscolorationDialog : public DialogModel {
 public:
  // pickedZ: the Z of the point last picked on the workpiece, which the
  // "from measured" buttons write; none: they write nothing.
  DiscolorationDialog(DiscolorationSettings& settings, const double* pickedZ, bool english);
  int32_t Command(int32_t id) override;

 private:
  void ApplyNesting();
  void EnableRegion(int32_t region);

  DiscolorationSettings& settings_;
  const double* pickedZ_;
  bool english_;
  std::array<int32_t, 3> regions_;
};

}  // namespace vestan
