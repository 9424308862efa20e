/*
 * Builds a detached NC pass over its own copies of the controller memory, the work offset frame
 * and the tool table, and seeds its NC state from the run's. The constructor connects the pass's
 * reader to the active read module when there is one, and routes plug-in tools into the copied
 * table. Reset then restarts the pass, and LoadTool changes tools only in the pass's own tool
 * records.
 */
#include "simulation/detached_pass.h"

#include "nc/nc_modal_operations.h"
#include "nc/plugin_path.h"

namespace vestan {

// Members are built in declaration order (Copy, Nc, Control, Flags, Tool, Profile, Pass). Pass is
// built last, so the references it takes to Copy, Nc, Flags, Tool, Profile and Control already
// point at constructed members. Moving Pass above any of them in the header would hand it unbuilt
// objects.
DetachedNcPass::DetachedNcPass(const DetachedPassRecords& records)
    : Copy{records.Memory, records.Frame, records.Defs.Tools},
      Tool(records.Run.Tool()),
      Profile(records.Run.Profile()),
      Pass(Nc, records.Program,
           {records.Defs, Copy.Memory, Copy.Tools, records.StartPosition, Copy.Frame, Flags, Tool,
            Profile, Control, records.Shell}) {
  // A program of a module's format is read through its module.
  const ModuleLinks& modules = records.Modules;
  if (ReadModule* module = ReadModuleOf(modules, modules.ActiveRead)) {
    Pass.Records.ActiveReadPlugin = modules.ActiveRead;
    Pass.Reader.Plugin = module;
  }
  Pass.Reader.EnglishMode = records.App.EnglishMode;
  Pass.Reader.Progress = &records.Progress;
  Pass.Driver.Options.DataCheck = 1;
  // A plug-in's tool goes into the pass's own table; its start point is the
  // settings' start position.
  Pass.Reader.StorePluginTool = [this](const PluginToolEntry& entry) {
    // The lambda holds this, so a copied pass would still write into the original's table; this is
    // one reason copying stays deleted.
    StorePluginToolEntry(Copy.Tools, entry);
  };
  AxisPosition& startPosition = records.StartPosition;
  Pass.Reader.TakePluginStartPoint = [&startPosition](const AxisPosition& start) {
    startPosition = start;
  };
  // Only the position, the tool modal state and the length compensation come from the run; the
  // rest of Nc keeps its default values.
  const NcContext& run = records.Run.Nc();
  Nc.Position = run.Position;
  Nc.Modal.Tools = run.Modal.Tools;
  Nc.Modal.Length = run.Modal.Length;
}

void DetachedNcPass::Reset() {
  // The no-tool entry is cleared before the NC state is reset.
  ClearNoToolEntry(Copy.Tools, Nc);
  Pass.Reset();
}

void DetachedNcPass::LoadTool(const Definitions& defs, int32_t tool) {
  PutToolInSpindle(Nc, tool);
  ToolChangeRecords change{Copy.Tools,      Tool,            Profile,
                           Nc.Position,     Nc.Modal.Length, Flags,
                           defs.Machine,    defs.Kinematics, defs.Controller,
                           defs.Checks,     defs.Settings.Pitch};
  SetCurrentTool(tool, 0.0, change);
}

}  // namespace vestan
