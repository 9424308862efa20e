#include "app/automation_link.h"

#include <cstdio>
#include <string>

#include "app/start_up.h"
#include "automation/batch_worker.h"
#include "platform/file_open.h"
#include "platform/virtual_keys.h"

namespace vestan {

namespace {

// What the main thread no longer takes once the program is ending.
std::string RefusedLine(const std::string& what) {
  return what + " was not carried out: the program is ending.";
}

}  // namespace

int64_t AutomationLink::SendCommand(CommandId id, int64_t lParam) {
  const std::optional<int64_t> result =
      app_.Queue.SendFor([this, id, lParam] { return app_.Dispatcher->Execute(id, lParam); });
  if (!result) app_.Host.Log(RefusedLine("Command " + std::to_string(CommandNumber(id))));
  return result.value_or(0);
}

void AutomationLink::SendKey(int32_t virtualKey, bool toView) {
  OnMainThread([&] {
    if (toView && virtualKey >= vk::F(5) && virtualKey <= vk::F(9)) {
      if (const CommandId id =
              FunctionKeyCommand(virtualKey, FunctionKeyFactsOf(app_.S->Modules, app_.Shell));
          id != CommandId::kNone) {
        app_.Dispatcher->Execute(id, 0);
        return;
      }
    }
    if (!toView && app_.Runs.KeyDown(virtualKey, false)) return;
    if (!toView) {
      const ViewKeyAnswer answer =
          PressViewKey(app_, ViewKeyPress{virtualKey, false, false, ViewKeySource::kMacro, {}});
      if (answer.Handled && answer.Window == WindowKey::kNone) return;
    }
    // The help, the editors and another copy of the program are started as
    // the window's keys start them (without a desktop the host says so).
    if (app_.Dispatcher->EditorKey(virtualKey, false)) return;
    // The view's own keys (the zoom box, the clipboard) need the window.
    app_.Host.Log("Key " + std::string(VirtualKeyName(virtualKey)) +
                  " has no effect without a window.");
  });
}

void AutomationLink::SendSystemCommand(int32_t command) {
  OnMainThread([&] {
    if (!app_.Platform.SystemCommand(command))
      app_.Host.Log("Window command " + std::to_string(command) +
                    " has no effect without a window.");
  });
}

void AutomationLink::PostProgramEnd() {
  Application& app = app_;
  app.Queue.Post([&app] { EndAfterBatchWorker(app); });
}

bool AutomationLink::RunBusy() { return RunActive(app_); }

void AutomationLink::OnMainThread(const std::function<void()>& change) {
  if (app_.Queue.IsMainThread()) {
    change();
  } else if (!app_.Queue.Send(change)) {
    app_.Host.Log(RefusedLine("A change of the worker"));
  }
}

void AutomationLink::RefreshStatusBar() {
  OnMainThread([this] { UpdateWindowTexts(app_); });
}

void AutomationLink::EndLogSection() {
  OnMainThread([this] {
    if (FileStream log = OpenFileStream(app_.Host.LogPath(), "a")) std::fputs("\n", log.get());
  });
}

bool AutomationLink::RunStoppedEarly() {
  // The end message of a check or alarm was given, or an abort ended the run.
  bool early = false;
  OnMainThread([&] {
    early = app_.Shell.Run.LastResultCode >= 0 || app_.Shell.Run.Escape == PaneLook::kFlat;
  });
  return early;
}

bool AutomationLink::Stopping() { return app_.AbortWork.load() != 0; }

uint64_t AutomationLink::RunChanges() { return app_.RunChanged.Count(); }

void AutomationLink::WaitForRunChange(uint64_t seen, int32_t maxMs) {
  app_.RunChanged.WaitAfter(seen, maxMs);
}

namespace {

// Work sent through the link, the dispatcher told so while it lasts.
int32_t RunLinked(Application& app, bool unattended,
                  int32_t (*work)(AutomationContext& context)) {
  AutomationLink link(app);
  AutomationContext context{link, link, app.Ports.Automation, app.Shell, unattended, nullptr};
  link.OnMainThread([&] {
    context.ImageFile = &app.Dispatcher->ImageFile;
    app.Dispatcher->Automation = 1;
  });
  const int32_t result = work(context);
  link.OnMainThread([&] { app.Dispatcher->Automation = 0; });
  return result;
}

}  // namespace

int32_t RunBatchWork(Application& app) { return RunLinked(app, true, BatchWorkerThread); }

int32_t RunDroppedMacro(Application& app) { return RunLinked(app, false, RunMacroFile); }

}  // namespace vestan
