// Collision checks of the machine's moving parts against its structures at
// the current machine position: the heads HEAD, HEAD1 and HEAD2 against the
// workpiece, the vices, the tables and the base, and the tool or its arbor
// (rings of points about the tool axis) against the vices, tables and base.
// A pair is tested when its setting is 1 or more; a hit raises the pair's
// flag and the run's bookkeeping decides what it means.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "definitions/controller_definition.h"
#include "definitions/machine_definition.h"
#include "definitions/settings.h"
#include "foundation/vector_math.h"
#include "machine/part_models.h"
#include "model/interference_hits.h"
#include "model/position_state.h"
#include "model/tool_profile.h"
#include "model/work_document.h"

namespace vestan {

// Machine positions with the rotary angles (their sines and cosines) and
// the reference length of a context's position, whose linear axes lie in
// [Lo, Hi]: where a move's steps may go while its rotary axes stand still.
// TipLo..TipHi holds the tool tip at each of them (padded for rounding).
struct LinearSweep {
  Vec3 Lo{};
  Vec3 Hi{};
  Vec3 TipLo{};
  Vec3 TipHi{};
};

// What the checks read, and the hits they raise.
class StructureCheckContext {
 public:
  StructureCheckContext(const MachinePartMeshes& meshes, const MachineDefinition& machine,
                        const MachineKinematics& kinematics,
                        const ControllerDefinition& controller,
                        const InterferenceCheckSettings& checks,
                        const MachinePositionState& position, const WorkDocument& work,
                        InterferenceHits& hits)
      : Meshes(meshes),
        Machine(machine),
        Kinematics(kinematics),
        Controller(controller),
        Checks(checks),
        Position(position),
        Work(work),
        hits_(&hits) {}
  // A copy may write what its source may: none is made of a const bundle.
  StructureCheckContext(StructureCheckContext&) = default;
  StructureCheckContext(const StructureCheckContext&) = delete;
  StructureCheckContext(StructureCheckContext&&) = default;
  StructureCheckContext& operator=(const StructureCheckContext&) = delete;

  const MachinePartMeshes& Meshes;
  const MachineDefinition& Machine;  // the axes that move the table
  const MachineKinematics& Kinematics;
  const ControllerDefinition& Controller;  // rotary signs, for the tool's own tips
  const InterferenceCheckSettings& Checks;
  const MachinePositionState& Position;  // machine position, RotarySinCos, ReferenceLength
  const WorkDocument& Work;
  // Set, the checks test the whole sweep instead of the position: a pair is
  // raised when its first box comparison passes anywhere in it (each part's
  // box taken over every position of the sweep), so that a sweep raising
  // nothing is one where no check can raise anything.
  const LinearSweep* Sweep = nullptr;
  // The pairs found touching are raised here: only a non-const context
  // writes them.
  InterferenceHits& Hits() { return *hits_; }

 private:
  InterferenceHits* hits_;
};

// HEAD against WORK, VICE, TABLE2, TABLE1, TABLE and BASIC, in that order;
// HEAD1 against WORK, VICE, TABLE1, TABLE and BASIC; HEAD2 against WORK,
// VICE, TABLE and BASIC. A pair ends at its first hit; a BASIC hit ends the
// check. Nothing is tested for a head without facets. Result 0.
int32_t CheckHeadInterference(StructureCheckContext& context);
int32_t CheckHead1Interference(StructureCheckContext& context);
int32_t CheckHead2Interference(StructureCheckContext& context);

// The tool or the arbor as rings of kProfileAngleSteps points about the tool
// axis (points: ring l point j at l * 36 + j, in the tool's frame with the
// tip at the origin) from ring firstLevel to ring endLevel - 1, tested as the
// segments joining each point to the same point of the next ring. A first
// level of 0 is the tool (the TOOL pairs), a positive one the arbor (the
// ARBOR pairs), a negative one tests nothing; a single ring has no segment.
// boxMin, boxMax and corners are the tested part's box in the tool's frame;
// tip is the tool tip in the machine frame. Result 0.
struct ToolRings {
  std::span<const Vec3> Points;
  int32_t FirstLevel = 0;
  int32_t EndLevel = 0;
  Vec3 BoxMin{};
  Vec3 BoxMax{};
  std::array<Vec3, 8> Corners{};
};
// Where the tool tip stands in the table's frames at the context's position,
// worked out by the first check that needs each and kept for the next
// (the tool's, then the arbor's, at one position).
struct TableFrameTips {
  std::array<bool, 3> Made{};
  std::array<Vec3, 3> Tips{};
  std::array<Vec3, 3> Highs{};  // over a sweep: the far corner of each tip's box
};
// Over a sweep, tip is not read: the sweep's tip box stands for it.
int32_t CheckToolArborInterference(StructureCheckContext& context, const ToolRings& rings,
                                   const Vec3& tip, TableFrameTips* kept = nullptr);

// The sweep of the linear box [lo, hi] at the context's position: the tip
// box from the tips at its corners (the tip moves affinely with the linear
// axes while the rotary axes stand still).
LinearSweep SweepOver(const StructureCheckContext& context, const Vec3& lo, const Vec3& hi);

// The current tool's rings from its profile: the tool from the tip up to the
// first arbor point (as its box reaches), the arbor from there to the last
// point, so that the two share one ring.
ToolRings CutterRingsOf(const ToolProfile& profile);
ToolRings ArborRingsOf(const ToolProfile& profile);

}  // namespace vestan
