#include "simulation/detached_pass.h"

#include "nc/nc_modal_operations.h"
#include "nc/plugin_path.h"

namespace vestan {

DetachedNcPass::DetachedNcPass(Session& session)
    : Copy{session.Memory, session.Frame, session.Defs.Tools},
      Tool(session.Records.Tool()),
      Profile(session.Records.Profile()),
      Pass(Nc, session.Program,
           {session.Defs, Copy.Memory, Copy.Tools, session.Defs.Settings.ControlPoint, Copy.Frame,
            Flags, Tool, Profile, Control, session.Shell}) {
  // A program of a module's format is read through its module.
  const ModuleLinks& modules = session.Modules;
  if (ReadModule* module = ReadModuleOf(modules, modules.ActiveRead)) {
    Pass.Records.ActiveReadPlugin = modules.ActiveRead;
    Pass.Reader.Plugin = module;
  }
  Pass.Reader.EnglishMode = session.App.EnglishMode;
  Pass.Reader.Progress = &session.Progress;
  Pass.Driver.Options.DataCheck = 1;
  // A plug-in's tool goes into the pass's own table; its start point is the
  // settings' start position.
  Pass.Reader.StorePluginTool = [this](const PluginToolEntry& entry) {
    StorePluginToolEntry(Copy.Tools, entry);
  };
  Pass.Reader.TakePluginStartPoint = [&session](const AxisPosition& start) {
    session.Defs.Settings.ControlPoint = start;
  };
  Nc.Position = session.Records.Nc().Position;
  Nc.Modal.Tools = session.Records.Nc().Modal.Tools;
  Nc.Modal.Length = session.Records.Nc().Modal.Length;
}

void DetachedNcPass::Reset() {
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
