// The main window's place on the desktop as rules that draw nothing: where
// it opens and how it is shown, what is written back at its end, the
// wheel's zoom steps, the deferred redraw after resizing, the status font's
// height, the automation's window commands, what a drop of files does, the
// view's popup menu and the product's home page. The window acts on what
// they return.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "definitions/settings.h"
#include "definitions/settings_writer.h"
#include "platform/clock.h"
#include "shell/core/command_ids.h"
#include "shell/core/main_window_rules.h"

namespace vestan {

struct DropRecords;
struct ShellState;
class CommandDispatcher;

// How the window is shown.
enum class WindowShow { kNormal, kMaximised, kMinimised };

// The show commands the settings store ("SHOW").
inline constexpr int32_t kShowNormal = 1;
inline constexpr int32_t kShowMinimised = 2;
inline constexpr int32_t kShowMaximised = 3;

// Where the main window opens: at a rectangle, or (UseRect false) where the
// window system puts a new window, at its own size.
struct WindowPlacementPlan {
  bool UseRect = false;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  WindowShow Show = WindowShow::kNormal;
  bool operator==(const WindowPlacementPlan&) const = default;
};

// At the stored rectangle ("X", "Y", "WIDE", "HEIGHT" of "Save") when the
// placement is remembered ("DISPLAY" 1) or the command line gave one, shown
// as "SHOW" says; else the system's place. Batch mode shows it minimised
// whatever was stored. A rectangle without a width or height of at least
// one pixel (the shipped -1) is no place: the system's is taken.
WindowPlacementPlan PlanMainWindowPlacement(const Settings& settings, bool rectGiven,
                                            bool batchMode);

// What the end writes back: the normal rectangle (x, y, width, height) and
// the show command (maximised or normal); minimised, nothing but "DISPLAY".
MainWindowPlacement PlacementToSave(int32_t x, int32_t y, int32_t width, int32_t height,
                                    bool minimised, bool maximised);

// The automation's window commands (minimise, maximise, restore) as the
// window shows itself; none for another command.
inline constexpr int32_t kSystemCommandMinimise = 61472;
inline constexpr int32_t kSystemCommandMaximise = 61488;
inline constexpr int32_t kSystemCommandRestore = 61728;
std::optional<WindowShow> WindowShowOfSystemCommand(int32_t command);

// Zoom steps of one wheel message: one in its direction for a delta up to
// 120 either way, else delta / 120; reversed by "WHEEL ZOOM" "REVERSE".
// None for a delta of 0.
int16_t WheelZoomSteps(int32_t delta, bool reverse);

// Timer 6: the view is redrawn in full only once the size has stayed for
// more than 350 ms; the timer ticks every 50 ms until then.
inline constexpr int32_t kDeferredRedrawTimerId = 6;
inline constexpr int32_t kDeferredRedrawTickMs = 50;
inline constexpr ClockMs kDeferredRedrawDelayMs = 350;

struct DeferredRedraw {
  ClockMs LastSizeChange = 0;
  bool Pending = false;
  // The size changed at now: true when the timer is to be started (no
  // redraw was pending yet).
  bool SizeChanged(ClockMs now);
  // A tick at now: true when the redraw is due; the timer is then killed
  // and nothing is pending any more.
  bool Tick(ClockMs now);
};

// The status font's height: the command line's (-F) unchanged, else 13,
// grown by half the font's internal leading when it has one.
inline constexpr int32_t kStatusFontHeight = 13;
int32_t StatusFontHeight(int32_t commandLineHeight, int32_t internalLeading);

// The menu commands that show the busy cursor while they work (the data
// check of the verify report).
bool CommandShowsBusyCursor(CommandId command);

// The view's popup menu, in its order (separators between); none in batch
// mode.
inline constexpr std::array<CommandId, 3> kViewPopupCommands = {
    CommandId::kMouseRotate, CommandId::kMouseMeasure, CommandId::kMouseFindBlock};

// The product's web page, which command 32821 opens with the desktop.
inline constexpr std::string_view kProductHomePage = "https://vestan9.example/";

// The path a command of a drop takes its file from (the path is then
// preset); none for another command.
std::string* DroppedFileTarget(DefinitionFilePaths& paths, CommandId command);

// Carries out the plan of a drop in its order: each command with its file
// preset, the colour file read into the colours and taken over (the view
// redrawn), the macro started by runMacro (false: it was refused). Refusals
// go to the log.
void CarryOutDrop(const DropPlan& plan, const DropRecords& records, ShellState& shell,
                  CommandDispatcher& dispatcher,
                  const std::function<bool(const std::string&)>& runMacro);

}  // namespace vestan
