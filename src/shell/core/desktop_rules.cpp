/*
 * Turns stored settings and window events into decisions for the main window: where and how it
 * first shows, what placement is saved, which show state a system command means, how many zoom
 * steps a wheel turn gives, and when a redraw held back during resizing falls due. DeferredRedraw
 * needs SizeChanged on every size change and Tick polled afterwards; it fires once the delay has
 * passed with no newer change. Dropped files are handled in the plan's order, and the plan's
 * refusal text is logged at the end.
 */
#include "shell/core/desktop_rules.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "definitions/color_settings.h"
#include "shell/core/command_dispatcher.h"
#include "shell/core/shell_state.h"
#include "simulation/session_ports.h"

namespace vestan {

namespace {

WindowShow ShowOfStored(int32_t show) {
  switch (show) {
    case kShowMaximised:
      return WindowShow::kMaximised;
    case kShowMinimised:
    case 6:   // minimise
    case 7:   // minimised, not active
    case 11:  // minimise from another thread
      return WindowShow::kMinimised;
    // Hidden (0) would leave the window unseen for ever; every other
    // command shows it as it is.
    default:
      return WindowShow::kNormal;
  }
}

}  // namespace

WindowPlacementPlan PlanMainWindowPlacement(const Settings& settings, bool rectGiven,
                                            bool batchMode) {
  WindowPlacementPlan plan;
  // The stored show state applies only when placement saving is on or a rectangle was given. The
  // rectangle is taken only when both its width and height are at least 1.
  if (settings.SavePlacement == 1 || rectGiven) {
    plan.Show = ShowOfStored(settings.WindowShow);
    if (settings.WindowWidth >= 1 && settings.WindowHeight >= 1) {
      plan.UseRect = true;
      plan.X = settings.WindowX;
      plan.Y = settings.WindowY;
      plan.Width = settings.WindowWidth;
      plan.Height = settings.WindowHeight;
    }
  }
  // A batch run always starts minimised, overriding the stored state.
  if (batchMode) plan.Show = WindowShow::kMinimised;
  return plan;
}

MainWindowPlacement PlacementToSave(int32_t x, int32_t y, int32_t width, int32_t height,
                                    bool minimised, bool maximised) {
  MainWindowPlacement placement;
  placement.Minimised = minimised;
  placement.Left = x;
  placement.Top = y;
  // Right and Bottom sit one past the last pixel: x 10 with width 100 gives Right 110.
  placement.Right = x + width;
  placement.Bottom = y + height;
  // Minimised is kept in its own flag, so ShowState is only ever normal or maximised.
  placement.ShowState = maximised ? kShowMaximised : kShowNormal;
  return placement;
}

std::optional<WindowShow> WindowShowOfSystemCommand(int32_t command) {
  switch (command) {
    case kSystemCommandMinimise:
      return WindowShow::kMinimised;
    case kSystemCommandMaximise:
      return WindowShow::kMaximised;
    case kSystemCommandRestore:
      return WindowShow::kNormal;
    default:
      return std::nullopt;
  }
}

int16_t WheelZoomSteps(int32_t delta, bool reverse) {
  if (delta == 0) return 0;
  // A small delta still gives one step. Larger ones divide and truncate: 60 gives 1, -30 gives -1,
  // 240 gives 2, 300 gives 2, and -360 gives -3.
  int32_t steps = delta >= -120 && delta <= 120 ? (delta > 0 ? 1 : -1) : delta / 120;
  if (reverse) steps = -steps;
  return static_cast<int16_t>(std::clamp<int32_t>(steps, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

bool DeferredRedraw::SizeChanged(ClockMs now) {
  LastSizeChange = now;
  // Further changes only move LastSizeChange forward. Only the change that starts a pending redraw
  // returns true.
  if (Pending) return false;
  Pending = true;
  return true;
}

bool DeferredRedraw::Tick(ClockMs now) {
  // The redraw fires only when strictly more than kDeferredRedrawDelayMs has passed since the last
  // change.
  if (!Pending || now - LastSizeChange <= kDeferredRedrawDelayMs) return false;
  Pending = false;
  return true;
}

int32_t StatusFontHeight(int32_t commandLineHeight, int32_t internalLeading) {
  // A negative height names the characters' own height: its size is taken.
  if (commandLineHeight != 0) return std::abs(std::max(commandLineHeight, -(1 << 20)));
  // With no height given, half the leading is added with integer division: a leading of 3 adds 1.
  return internalLeading > 0 ? kStatusFontHeight + internalLeading / 2 : kStatusFontHeight;
}

bool CommandShowsBusyCursor(CommandId command) { return command == CommandId::kVerifyReport; }

// Returns null for commands that take no definition file, so a drop for them does nothing.
std::string* DroppedFileTarget(DefinitionFilePaths& paths, CommandId command) {
  switch (command) {
    case CommandId::kLoadMachine:
      return &paths.Machine;
    case CommandId::kLoadController:
      return &paths.Controller;
    case CommandId::kLoadToolTable:
      return &paths.ToolTable;
    case CommandId::kLoadWork:
      return &paths.WorkLoad;
    case CommandId::kBasicModel:
      return &paths.BasicModel;
    case CommandId::kSelectNcProgram:
      return &paths.NcProgram;
    default:
      return nullptr;
  }
}

void CarryOutDrop(const DropPlan& plan, const DropRecords& r, ShellState& shell,
                  CommandDispatcher& dispatcher,
                  const std::function<bool(const std::string&)>& runMacro) {
  for (const DropAction& action : plan.Actions) {
    switch (action.Kind) {
      case DropActionKind::kCommand:
        if (std::string* target = DroppedFileTarget(r.Defs.Paths, action.Command)) {
          *target = action.Path;
          // PathPreset is raised only while the command runs with the path just stored.
          shell.PathPreset = 1;
          dispatcher.Execute(action.Command, 0);
          // A command that did not get to its file leaves no name in place.
          shell.PathPreset = 0;
        }
        break;
      case DropActionKind::kColourFile:
        // Colours are applied and a redraw requested only when the reader returns 1.
        if (ReadColorSettings(action.Path, r.Defs.Colors) == 1) {
          ApplyColorSettings(r.Defs.Colors, r.Defs.Settings, r.Display);
          r.Shell.RequestRedraw();
        } else {
          r.Shell.Log("The dropped colour file could not be read: " + action.Path);
        }
        break;
      case DropActionKind::kMacro:
        // With no callback, or when the callback refuses, the macro is only logged.
        if (!runMacro || !runMacro(action.Path))
          r.Shell.Log("A macro is not started while other work is going: " + action.Path);
        break;
    }
  }
  if (!plan.Refused.empty()) r.Shell.Log(plan.Refused);
}

}  // namespace vestan
