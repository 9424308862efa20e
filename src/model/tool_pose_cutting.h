// Cutting one tool pose into the work model: the cutting part, the tool body
// and the arbor, or the clearance searches of the length check.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "foundation/vector_math.h"
#include "model/cut_grid_context.h"

namespace vestan {

// Removes from the model everything the current tool occupies with its tip
// at tip and its axis along axis (work coordinates; the axis need not be
// exactly unit): the cutting part (the general cutter, or the mesh-tool
// cutter for an imported mesh), then the tool body and the arbor, which cut
// or only search for their clear lengths as ARBOR CHECK says.
//
// Nothing happens while NC cutting is off, no workpiece exists, the work
// state forbids cutting or the current tool is not defined, nor for a tip or
// axis that is not finite or an axis of length 0. A tool that only touches
// the material (all of it on the far side of the plane through its tip
// across its axis, or in that plane: a flat bottom lying in a top face on
// the grid's outer lines) removes nothing: a touch is no cut. Otherwise the run's
// PoseRemovedVolume is the pose's removed volume (0 when nothing was cut),
// and MoveCutFlag, the current process's cut flag and the body and arbor hit
// flags are set as material goes.
void CutToolPoseIntoModel(CutContext& cut, DexelModel& model, const Vec3& tip, const Vec3& axis);

// A tip and an axis to cut, in work coordinates, with the face flags and
// attributes the faces it cuts carry (the run's CutFaceFlags and
// CutFaceAttributes at its step).
struct PoseToCut {
  Vec3 Tip{};
  Vec3 Axis{};
  std::array<uint8_t, 2> FaceFlags{};
  std::array<int32_t, 2> FaceAttributes{};
  // The caller found already that the holder cannot meet the material at
  // the pose (PoseHolderMissesMaterial) in the model as these poses find it
  // or with more material: the test is not made again.
  bool HolderMisses = false;
};

// Whether CutToolPosesIntoModel cuts the poses of a move together, on the
// context's threads: only the general cutter's main pass and a holder that
// cuts run (no mesh tool, no body pass, no clearance search, no height or
// chip-width check), the context has threads, and the work and the tool may
// be cut (the NC cutting switch is the move's).
bool PosesCutTogether(const CutContext& cut, const DexelModel& model);

// Whether the current tool's holder, where ARBOR CHECK has it cut, cannot
// meet the material at the pose (true for a pose without such a pass): the
// poses cut together then book its pass without visiting its lines. The run
// cuts a pose whose holder may meet the material on its own, where a hit
// can stop it. The contexts' pose and ranges are left for the next cut to
// set.
bool PoseHolderMissesMaterial(CutContext& cut, DexelModel& model, const Vec3& tip,
                              const Vec3& axis);

// CutToolPoseIntoModel for each pose in order, each starting from its own
// face flags and attributes (as every step sets them); removed[k] is pose
// k's PoseRemovedVolume (0 for one that cuts nothing).
// Where PosesCutTogether holds, the poses' main passes are cut together on
// the threads; the model, the removed volumes, the run's flags and the
// contexts' sums are those of the poses cut one after another, bit for bit.
void CutToolPosesIntoModel(CutContext& cut, DexelModel& model, std::span<const PoseToCut> poses,
                           std::span<double> removed);

}  // namespace vestan
