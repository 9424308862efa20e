/*
 * Builds the bundles that lower folders take from the run's records and the definitions given.
 * Each record is reached through the RunRecords accessors, so in builds with thread checks, making
 * a bundle ends the program if the calling thread does not hold the records.
 */
#include "simulation/run_records.h"

namespace vestan {

CutRecords CutRecordsOf(RunRecords& records, const InterferenceCheckSettings& checks) {
  CutRecords cut{records.Tool(), records.Lengths(), checks, records.Run(), records.Work()};
  // The bundle points into the records for the tool's mesh and the machine position, so it must
  // not outlive them.
  cut.Mesh = &records.ToolMesh();
  cut.Position = &records.Nc().Position;
  return cut;
}

ToolChangeRecords ToolChangeOf(RunRecords& records, ToolTable& tools, const Definitions& defs,
                               DisplayListTable& display) {
  return {tools,
          records.Tool(),
          records.Profile(),
          records.Nc().Position,
          records.Nc().Modal.Length,
          display,
          defs.Machine,
          defs.Kinematics,
          defs.Controller,
          defs.Checks,
          defs.Settings.Pitch};
}

StructureCheckContext StructureChecksOf(RunRecords& records, const MachinePartMeshes& meshes,
                                        const Definitions& defs) {
  return {meshes,      defs.Machine,          defs.Kinematics, defs.Controller,
          defs.Checks, records.Nc().Position, records.Work(),  records.Run().Hits};
}

WorkpiecePlacement WorkPlacementOf(const RunRecords& records) {
  return PlacementOf(records.Work().Workpiece());
}

}  // namespace vestan
