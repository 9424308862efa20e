#include "simulation/detached_pass.h"

#include "nc/nc_modal_operations.h"

namespace vestan {

DetachedNcPass::DetachedNcPass(Session& session)
    : Copy(CopyForPass(session)),
      Tool(session.Tool),
      Profile(session.Profile),
      Pass(Nc, session.Program,
           {session.Defs, Copy.Memory,  Copy.Tools,         session.Defs.Settings.ControlPoint,
            Copy.Frame,   Flags,        Tool,               Profile,
            Control,      session.Shell}) {
  Pass.Reader.EnglishMode = session.App.EnglishMode;
  Pass.Reader.Progress = &session.Progress;
  Pass.Driver.Options.DataCheck = 1;
  Nc.Position = session.Nc.Position;
  Nc.Modal.Tools = session.Nc.Modal.Tools;
  Nc.Modal.Length = session.Nc.Modal.Length;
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
