// How much material the last cut changed: each direction's columns against the
// history slot saved before the cut, integrated over the grid cells.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/dexel_model.h"

namespace vestan {

// One direction: rowCount rows of rowLength columns (column index = row *
// rowLength + position) of the saved and the current set. Every column whose
// material length differs (a NaN counts as different) adds 1 to
// changedColumns and (after - before) * weight to amount, the weight being
// cellArea halved in the first and last row and halved again at the first
// and last position of a row. Removed material gives a negative amount. Rows
// beyond either set's columns are not read.
void ComputeCutAmount(const DexelSet& saved, const DexelSet& current, int32_t rowLength,
                      int32_t rowCount, double cellArea, int32_t& changedColumns, double& amount);

// What a cut that keeps no history slot (no undo) is measured against: the
// material length of every column of the current slot's three sets, taken
// before the cut, with the serials that tell whether the model is still the
// one it was taken of.
struct CutBaseline {
  uint64_t Layout = 0;   // the model's block layout; 0: none taken
  uint64_t Content = 0;  // the current slot's content serial
  int32_t Slot = -1;
  std::array<std::vector<double>, 3> Lengths;  // the X, Y and Z sets' columns
};

// Takes the baseline of the model's current slot (an absent model gives none).
void TakeCutBaseline(const DexelModel& model, CutBaseline& baseline);

// True when the baseline was taken of the model's current slot as it still
// stands but for cuts: no whole-model change or other layout since.
bool CutBaselineFits(const DexelModel& model, const CutBaseline& baseline);

// The cut amount of the model against the slot before the current one (the
// highest used slot when the current one is 0), or against baseline when one
// is given that fits the model: the amount of the direction with the most
// changed columns, ties going to Z, then X, then Y. 0 for a model without
// data.
double ComputeCutAmountStats(const DexelModel& model, const CutBaseline* baseline = nullptr);

}  // namespace vestan
