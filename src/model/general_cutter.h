// The general cutter: the current tool's outline (its cutter kind's tip
// shape, corner, taper, body and neck step) cut out of one dexel direction
// at one pose, line by line, and the reach of that outline.
#pragma once

#include <cstdint>
#include <memory>

#include "model/cut_grid_context.h"

namespace vestan {

// Cuts the current tool's outline at the pose (PosePoints 0-5, PoseAxis)
// from the columns of the context's range, for every cutter kind but the
// imported mesh. Per dexel line it unites up to five solids (tip shape,
// corner torus, taper cone, body, neck step) into at most two intervals and
// removes them, stamping the faces and feeding the height and chip-width
// checks. A RADIUS tool under CHIP-W CHECK OUTPUT raises CentreHeight with
// its chip probe, which changes no column. Always returns 0.
int32_t CutDexelGrid3(CutContext& cut, CutGridContext& grid);

// CutDexelGrid3's cut of the context's current range without refreshing the
// grid (the caller did, for a batch); whether it set the move's face flags.
bool CutGeneralRange(CutContext& cut, CutGridContext& grid);

// The general cutter set up once for a pass on one context and run over
// parts of its range: a thread that cuts a pass's rows in groups sets it up
// at its first group. Its room is kept from pass to pass.
class GeneralPassCutter {
 public:
  GeneralPassCutter();
  ~GeneralPassCutter();
  GeneralPassCutter(const GeneralPassCutter&) = delete;
  GeneralPassCutter& operator=(const GeneralPassCutter&) = delete;

  // Sets the cutter up for the pass at the context's pose and tool.
  void Start(CutContext& cut, CutGridContext& grid);
  // Forgets the pass; Started is false until the next Start.
  void Stop();
  bool Started() const;
  // Cuts the lines of the context's current range (after Start); whether
  // the cut set the move's face flags.
  bool Run();

 private:
  struct Cutter;
  std::unique_ptr<Cutter> cutter_;
};

// Where the solids of the current tool's outline lie at the pose (for the
// cutters to skip dexel lines beyond): a distance from the axis none
// reaches, and an axis parameter from the tip none lies below. Unknown when
// the outline has no such bound (the chip probe of a RADIUS tool grows) or
// has lengths below 0.
PassReach GeneralCutReach(const CutContext& cut);

}  // namespace vestan
