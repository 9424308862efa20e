// Every command of the main window by name: the menu's items, the keys, the
// command menu window's buttons, drops, the plug-ins' items and what the
// batch worker and the macro runner send. The values are the menu's ids,
// which the message file's order, the menus and the plug-ins' items keep;
// a number only becomes a command through CommandIdOf.
#pragma once

#include <cstdint>

namespace vestan {

enum class CommandId : int32_t {
  kNone = 0,  // no command: a separator, a submenu, a key that sends none

  // The NC data menu.
  kSelectNcProgram = 32771,
  kSelectNcAndFitStock = 32772,  // selects, then boxes the workpiece around its cutting moves
  kVerifyReport = 32773,         // the whole program's data check and its verify report
  kOpenInEditor = 32813,
  kExit = 105,

  // The workpiece menu.
  kOriginBoxStock = 32911,  // a box workpiece placed about the work origin
  kTwoPointStock = 32787,   // a box workpiece from its minimum and maximum corners
  kCylinderStock = 32896,
  kLoadWork = 32784,
  kSaveWork = 32786,
  kWorkState = 32905,  // deletes, disables or enables the workpiece
  kRotateWork = 32826,
  kMoveWork = 32827,
  kOffsetWork = 32788,
  kXyzCut = 32906,  // clips the workpiece at X, Y and Z values
  kPaintAll = 32789,
  kPeelPaint = 32790,
  kPeelPen = 32820,     // peels one pen's colour, or every pen's
  kBasicModel = 32851,  // the basic model difference painting compares with
  kDifferencePaint = 32893,
  kLoadVice = 32904,

  // The cutting menu.
  kRealCutting = 32774,
  kSkipCutting = 32775,
  kCutShowResult = 32776,  // cuts, showing only the result
  // The stop options, StopOption 0 to 4 in this order.
  kNonStop = 32853,
  kStopAtM00 = 32854,
  kStopAtM01 = 32855,  // at M00 and at M01
  kSingleBlock = 32856,
  kStopAtPosition = 32857,  // at the position the controller definition names
  kPathDisplay = 32777,
  kPathWithoutRotary = 32778,  // the path drawn without rotary interpolation
  kPathPoints = 32800,         // the path's construction points
  kRotaryRealCutting = 32902,
  kRapidRealCutting = 32908,
  // The tool centre point control modes 0 to 2 in this order.
  kToolCentreNormal = 32897,
  kToolCentreType1 = 32898,
  kToolCentreType2 = 32899,
  kOptionalBlockSkip = 32852,

  // The definition files menu.
  kLoadToolTable = 32781,
  kLoadController = 32782,
  kLoadMachine = 32783,
  kRadiusOffsets = 32841,  // the D offsets
  kLengthOffsets = 32842,  // the H offsets
  kWorkCoordinates = 32884,
  kControlPoint = 154,
  kPitch = 138,
  kCuttingInterferenceCheck = 32894,
  kMachineInterferenceCheck = 32912,
  kInitialCondition = 208,  // the state the program starts in

  // The view menu.
  kCoordinateAxes = 32828,
  kPerspective = 32901,
  kDisplayControl = 32900,   // each part shown, hidden or translucent
  kCommandMenuWindow = 213,  // shows or hides the command menu window
  kToolListWindow = 32816,   // shows or closes the tool list window
  kColourSettings = 32779,
  kMovieSettings = 32907,

  // The help menu.
  kHelp = 801,
  kHomePage = 32821,
  kVersion = 104,  // the version and environment dialog

  // Commands without a menu item.
  kSounds = 32794,  // sounds on or off
  kExpandRate = 32812,
  kDiscoloration = 32819,
  kColouringMode = 32872,    // steps the workpiece's colouring mode 0 to 5
  kWorkDisplayFlag = 32879,  // switches the scene's display flag of the workpiece
  kCloseToolList = 32883,
  kSaveImage = 32889,  // the view as a PNG file
  kResizeWork = 122,
  kToolParameter = 128,
  // The NC comment module's item: the tool data from the tool plug-in, on or off.
  kPluginToolData = 32931,

  // The view's mouse modes, from the command menu window's buttons and the
  // view's popup menu (the mode each sets in MouseModeOfCommand).
  kMouseSideSet = 248,      // mode 8, its side flag set
  kMouseSideCleared = 249,  // mode 9, the side flag cleared
  kMouseMeasure = 250,      // mode 1: a press adds a measured point
  kMouseMode2 = 251,
  kMouseMode3 = 252,
  kMouseReleaseSound = 253,  // mode 4: a press arms the release sound
  kMouseFindBlock = 254,     // mode 5: a picked point finds the NC block that cut it
  kMouseMode6 = 255,
  kMouseMode7 = 256,
  kMouseRotate = 257,  // mode 11: a drag turns the view
  kMouseMode14 = 261,

  // The ranges.
  kFirstStopOption = kNonStop,
  kLastStopOption = kStopAtPosition,
  kFirstToolCentreMode = kToolCentreNormal,
  kLastToolCentreMode = kToolCentreType2,
  kFirstMouseMode = kMouseSideSet,
  kLastMouseMode = kMouseMode14,  // the ids between kMouseRotate and it are no commands
  // The modifier plug-ins' items, one per slot; they act in the plug-ins alone.
  kFirstModifierPlugin = 32951,
  kLastModifierPlugin = 32953,
  // The simulation plug-ins' items have ids of their own, above the menu's,
  // so that none is taken for kPerspective or kRotaryRealCutting: the item
  // of slot k is kFirstSimPlugin + k, and F8 and F9 send the first two.
  kFirstSimPlugin = 40001,
  kLastSimPlugin = 40099,
};

// A command id that came as a number (a window's menu item, a plug-in's
// item). Any number is taken: one nobody dispatches is refused there.
constexpr CommandId CommandIdOf(int32_t number) { return static_cast<CommandId>(number); }
// The number of a command, as menus, messages and the log carry it.
constexpr int32_t CommandNumber(CommandId id) { return static_cast<int32_t>(id); }

namespace detail {
// The place of id in the range first..last (0 for first); -1 outside it.
constexpr int32_t PlaceInRange(CommandId id, CommandId first, CommandId last) {
  const int32_t number = CommandNumber(id);
  return number >= CommandNumber(first) && number <= CommandNumber(last)
             ? number - CommandNumber(first)
             : -1;
}
}  // namespace detail

// The StopOption (0-4) a stop option command sets; -1 for any other command.
constexpr int32_t StopOptionOfCommand(CommandId id) {
  return detail::PlaceInRange(id, CommandId::kFirstStopOption, CommandId::kLastStopOption);
}
// The command of StopOption (0-4); kNone for any other value.
constexpr CommandId StopOptionCommand(int32_t option) {
  const int32_t count =
      CommandNumber(CommandId::kLastStopOption) - CommandNumber(CommandId::kFirstStopOption) + 1;
  return option >= 0 && option < count
             ? CommandIdOf(CommandNumber(CommandId::kFirstStopOption) + option)
             : CommandId::kNone;
}

// The tool centre point control mode (0-2) a command sets; -1 for any other.
constexpr int32_t ToolCentreModeOfCommand(CommandId id) {
  return detail::PlaceInRange(id, CommandId::kFirstToolCentreMode, CommandId::kLastToolCentreMode);
}

// The view's mouse mode a command sets; 0 for any other command.
constexpr int32_t MouseModeOfCommand(CommandId id) {
  switch (id) {
    case CommandId::kMouseMeasure:
      return 1;
    case CommandId::kMouseMode2:
      return 2;
    case CommandId::kMouseMode3:
      return 3;
    case CommandId::kMouseReleaseSound:
      return 4;
    case CommandId::kMouseFindBlock:
      return 5;
    case CommandId::kMouseMode6:
      return 6;
    case CommandId::kMouseMode7:
      return 7;
    case CommandId::kMouseSideSet:
      return 8;
    case CommandId::kMouseSideCleared:
      return 9;
    case CommandId::kMouseRotate:
      return 11;
    case CommandId::kMouseMode14:
      return 14;
    default:
      return 0;
  }
}

constexpr bool IsModifierPluginCommand(CommandId id) {
  return detail::PlaceInRange(id, CommandId::kFirstModifierPlugin,
                              CommandId::kLastModifierPlugin) >= 0;
}

// The item of simulation plug-in slot k (0-98).
constexpr CommandId SimPluginCommand(int32_t slot) {
  return CommandIdOf(CommandNumber(CommandId::kFirstSimPlugin) + slot);
}
// The simulation plug-in slot of a command; -1 for any other command.
constexpr int32_t SimPluginSlotOfCommand(CommandId id) {
  return detail::PlaceInRange(id, CommandId::kFirstSimPlugin, CommandId::kLastSimPlugin);
}

}  // namespace vestan
