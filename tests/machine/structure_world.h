// The records the structure checks read and the hits they raise, owned
// here, for the checks' tests and benchmark.
#pragma once

#include "definitions/controller_definition.h"
#include "definitions/machine_definition.h"
#include "definitions/settings.h"
#include "machine/part_models.h"
#include "machine/structure_interference.h"
#include "model/interference_hits.h"
#include "model/position_state.h"
#include "model/work_document.h"

namespace vestan::testing {

struct StructureRecords {
  MachinePartMeshes Meshes;
  MachineDefinition Machine;
  MachineKinematics Kinematics;
  ControllerDefinition Controller;
  InterferenceCheckSettings Checks;
  MachinePositionState Position;
  WorkDocument Work;
  InterferenceHits Hits;

  StructureCheckContext Context() {
    return {Meshes, Machine, Kinematics, Controller, Checks, Position, Work, Hits};
  }
};

}  // namespace vestan::testing
