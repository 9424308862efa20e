// The command menu window's buttons: the keys they send to the view, where
// the keys say they come from, and their texts in both languages.
#include "shell/core/command_menu_window.h"

#include <gtest/gtest.h>

#include "display/view_interaction.h"
#include "platform/virtual_keys.h"
#include "simulation/session_runs.h"

namespace vestan {
namespace {

TEST(CommandMenuWindow, ButtonsSendTheViewKeys) {
  std::string keys;
  std::vector<int32_t> ids;
  for (const CommandMenuButton& b : CommandMenuButtons()) {
    keys += b.Key == vk::kOemAt ? '@' : static_cast<char>(b.Key);
    ids.push_back(b.Id);
  }
  EXPECT_EQ(keys, "RFZWS1234567890UDP@CB");
  EXPECT_EQ(ids, (std::vector<int32_t>{165, 184, 223, 218, 222, 175, 176, 177, 178, 217, 214,
                                       215, 216, 219, 224, 182, 183, 185, 186, 221, 220}));
  // W (and every other) from the command window; undo and save as the
  // view's own keys; a line above undo.
  const auto& buttons = CommandMenuButtons();
  EXPECT_EQ(CommandMenuKeyPress(buttons[3]).Source, ViewKeySource::kCommandWindow);
  EXPECT_EQ(CommandMenuKeyPress(buttons[19]).Source, ViewKeySource::kWindow);
  EXPECT_EQ(CommandMenuKeyPress(buttons[20]).Source, ViewKeySource::kWindow);
  EXPECT_TRUE(buttons[19].LineAbove);
  EXPECT_FALSE(CommandMenuKeyPress(buttons[3]).Cursor.has_value());
}

TEST(CommandMenuWindow, TextsInBothLanguages) {
  LocalizedLabels labels;
  EXPECT_EQ(CommandMenuTitle(labels), "メニュー");
  EXPECT_EQ(CommandMenuButtonText(labels, 0), "初期(&R)");
  EXPECT_EQ(CommandMenuButtonText(labels, 18), "遠近(&@)");
  EXPECT_EQ(CommandMenuButtonText(labels, 21), "");
  // The message file's words keep each button's own mnemonic.
  labels.CommandMenuHeads[0] = "Menu";
  labels.CommandMenuHeads[1] = "Init";
  EXPECT_EQ(CommandMenuTitle(labels), "Menu");
  EXPECT_EQ(CommandMenuButtonText(labels, 0), "Init(&R)");
}

// A key from the command window does not centre the view at the cursor;
// the same key from the view does. Every button's key is one of the view's.
TEST(CommandMenuWindow, KeysFromItAreNotCentredAtTheCursor) {
  testing::FolderSession f;
  SceneView view{f.S.Display};
  SetViewSize(view.Camera, 800, 600);
  MachineDisplayFrame display;
  ViewKeyFlags flags;
  ViewKeyWorld world{f.Ports.ViewKeys, view, f.S.Meshes.Vices, display, false, false};
  const CommandMenuButton& enlarge = CommandMenuButtons()[3];
  for (ViewKeySource source : {ViewKeySource::kCommandWindow, ViewKeySource::kWindow}) {
    view.Camera.Centre = {0, 0, 0};
    ViewKeyPress press = CommandMenuKeyPress(enlarge);
    press.Source = source;
    press.Cursor = ClientPoint{700, 100};
    EXPECT_TRUE(ViewKeyDown(world, flags, press).Handled);
    const bool moved = view.Camera.Centre != Vec3{0, 0, 0};
    EXPECT_EQ(moved, source == ViewKeySource::kWindow);
  }
  for (const CommandMenuButton& b : CommandMenuButtons())
    EXPECT_TRUE(ViewKeyDown(world, flags, CommandMenuKeyPress(b)).Handled) << b.Id;
}

}  // namespace
}  // namespace vestan
