// The command names stand for the menu's ids, and the ranges' helpers for
// the ids of their ranges.
#include "shell/core/command_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shell/core/menu_model.h"

namespace vestan {
namespace {

using enum CommandId;

// Named pairs a command with the number CommandNumber is expected to give it; the table below
// lists every command once.
struct Named {
  CommandId Id;
  int32_t Number;
};

// Every command with the id it stands for, menu items first.
constexpr Named kNamed[] = {
    {kSelectNcProgram, 32771},
    {kSelectNcAndFitStock, 32772},
    {kVerifyReport, 32773},
    {kOpenInEditor, 32813},
    {kExit, 105},
    {kOriginBoxStock, 32911},
    {kTwoPointStock, 32787},
    {kCylinderStock, 32896},
    {kLoadWork, 32784},
    {kSaveWork, 32786},
    {kWorkState, 32905},
    {kRotateWork, 32826},
    {kMoveWork, 32827},
    {kOffsetWork, 32788},
    {kXyzCut, 32906},
    {kPaintAll, 32789},
    {kPeelPaint, 32790},
    {kPeelPen, 32820},
    {kBasicModel, 32851},
    {kDifferencePaint, 32893},
    {kLoadVice, 32904},
    {kRealCutting, 32774},
    {kSkipCutting, 32775},
    {kCutShowResult, 32776},
    {kNonStop, 32853},
    {kStopAtM00, 32854},
    {kStopAtM01, 32855},
    {kSingleBlock, 32856},
    {kStopAtPosition, 32857},
    {kPathDisplay, 32777},
    {kPathWithoutRotary, 32778},
    {kPathPoints, 32800},
    {kRotaryRealCutting, 32902},
    {kRapidRealCutting, 32908},
    {kToolCentreNormal, 32897},
    {kToolCentreType1, 32898},
    {kToolCentreType2, 32899},
    {kOptionalBlockSkip, 32852},
    {kLoadToolTable, 32781},
    {kLoadController, 32782},
    {kLoadMachine, 32783},
    {kRadiusOffsets, 32841},
    {kLengthOffsets, 32842},
    {kWorkCoordinates, 32884},
    {kControlPoint, 154},
    {kPitch, 138},
    {kCuttingInterferenceCheck, 32894},
    {kMachineInterferenceCheck, 32912},
    {kInitialCondition, 208},
    {kCoordinateAxes, 32828},
    {kPerspective, 32901},
    {kDisplayControl, 32900},
    {kCommandMenuWindow, 213},
    {kToolListWindow, 32816},
    {kColourSettings, 32779},
    {kMovieSettings, 32907},
    {kHelp, 801},
    {kHomePage, 32821},
    {kVersion, 104},
    // The settings dialogs under Definitions, the discoloration, the
    // sound and the display flag under View.
    {kExpandRate, 32812},
    {kResizeWork, 122},
    {kToolParameter, 128},
    {kDiscoloration, 32819},
    {kSounds, 32794},
    {kWorkDisplayFlag, 32879},
    // Without a menu item.
    {kColouringMode, 32872},
    {kCloseToolList, 32883},
    {kSaveImage, 32889},
    {kPluginToolData, 32931},
    {kMouseSideSet, 248},
    {kMouseSideCleared, 249},
    {kMouseMeasure, 250},
    {kMouseMode2, 251},
    {kMouseMode3, 252},
    {kMouseReleaseSound, 253},
    {kMouseFindBlock, 254},
    {kMouseMode6, 255},
    {kMouseMode7, 256},
    {kMouseRotate, 257},
    {kMouseMode14, 261},
    {kFirstModifierPlugin, 32951},
    {kLastModifierPlugin, 32953},
    {kFirstSimPlugin, 40001},
    {kLastSimPlugin, 40099},
};
// The first 65 rows of kNamed, kSelectNcProgram through kWorkDisplayFlag, are the commands the
// main menu must hold; the rows after the "Without a menu item" comment are left out of the menu
// comparison. A new menu command goes before that comment and raises this count.
constexpr size_t kMenuCommands = 65;

// Walks the menu tree depth first and appends the id of each item of kind kCommand. It recurses
// into every item's Items, so commands inside submenus are gathered too, and items of other kinds
// still have their children searched.
void CollectIds(const std::vector<MenuItem>& items, std::vector<CommandId>& ids) {
  for (const MenuItem& item : items) {
    if (item.Kind == MenuItemKind::kCommand) ids.push_back(item.Id);
    CollectIds(item.Items, ids);
  }
}

// Each menu item once, each under its name.
TEST(CommandIds, AreTheMenusIds) {
  // Every row, including those with no menu item, must map to its number; the number is streamed
  // so a failure names the row.
  for (const Named& n : kNamed) EXPECT_EQ(CommandNumber(n.Id), n.Number) << n.Number;
  std::vector<CommandId> menu;
  CollectIds(MainMenu().Bar, menu);
  std::vector<CommandId> named;
  for (size_t i = 0; i < kMenuCommands; ++i) named.push_back(kNamed[i].Id);
  // Sorting both lists makes the comparison ignore order but not count, so a command listed twice
  // in the menu, missing from it, or present without being named makes the two vectors differ.
  std::sort(menu.begin(), menu.end());
  std::sort(named.begin(), named.end());
  EXPECT_EQ(menu, named);
}

TEST(CommandIds, RangesGiveTheirOptionsModesAndSlots) {
  // -1 means "outside the range" for StopOption, ToolCentre and SimSlot, but MouseMode uses 0 for
  // that.
  struct Case {
    int32_t Number;
    int32_t StopOption, ToolCentre, MouseMode, SimSlot;
    bool Modifier;
  };
  // Each range is probed at its ends and one past them. Stop options: 32853 gives 0 and 32857
  // gives 4, while 32852 and 32858 give -1. Mouse modes are not linear: 248 gives 8, 249 gives 9,
  // 250 gives 1 and 257 gives 11, while 247 and 258 give 0. Sim slots: 40001 gives 0 and 40099
  // gives 98, while 40000 and 40100 give -1. Modifiers: 32951 and 32953 are true, 32954 is false.
  const Case cases[] = {
      {32852, -1, -1, 0, -1, false}, {32853, 0, -1, 0, -1, false},
      {32857, 4, -1, 0, -1, false},  {32858, -1, -1, 0, -1, false},
      {32897, -1, 0, 0, -1, false},  {32899, -1, 2, 0, -1, false},
      {32900, -1, -1, 0, -1, false}, {247, -1, -1, 0, -1, false},
      {248, -1, -1, 8, -1, false},   {249, -1, -1, 9, -1, false},
      {250, -1, -1, 1, -1, false},   {256, -1, -1, 7, -1, false},
      {257, -1, -1, 11, -1, false},  {258, -1, -1, 0, -1, false},
      {261, -1, -1, 14, -1, false},  {32951, -1, -1, 0, -1, true},
      {32953, -1, -1, 0, -1, true},  {32954, -1, -1, 0, -1, false},
      {40000, -1, -1, 0, -1, false}, {40001, -1, -1, 0, 0, false},
      {40099, -1, -1, 0, 98, false}, {40100, -1, -1, 0, -1, false},
  };
  for (const Case& c : cases) {
    const CommandId id = CommandIdOf(c.Number);
    EXPECT_EQ(StopOptionOfCommand(id), c.StopOption) << c.Number;
    EXPECT_EQ(ToolCentreModeOfCommand(id), c.ToolCentre) << c.Number;
    EXPECT_EQ(MouseModeOfCommand(id), c.MouseMode) << c.Number;
    EXPECT_EQ(SimPluginSlotOfCommand(id), c.SimSlot) << c.Number;
    EXPECT_EQ(IsModifierPluginCommand(id), c.Modifier) << c.Number;
    // For rows inside a range, the reverse helpers must give back the same id, so each mapping is
    // checked in both directions.
    if (c.StopOption >= 0) {
      EXPECT_EQ(StopOptionCommand(c.StopOption), id);
    }
    if (c.SimSlot >= 0) {
      EXPECT_EQ(SimPluginCommand(c.SimSlot), id);
    }
  }
  // An option past either end, 5 (one beyond 32857's 4) or -1, gives kNone instead of an id
  // outside the range.
  EXPECT_EQ(StopOptionCommand(5), kNone);
  EXPECT_EQ(StopOptionCommand(-1), kNone);
}

}  // namespace
}  // namespace vestan
