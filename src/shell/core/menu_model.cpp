/*
 * Builds the main menu as a tree of items with Japanese texts, and switches it to the texts of a
 * message file when the English mode is on. The message file is looked for in the current folder
 * and then in the program folder, and finding one turns the English mode on. LocalizeMenus then
 * reads the file's entries one by one, following the menu tree in order, followed by the command
 * menu heads, and closes the file. Because the entries are matched only by their order, the layout
 * of MainMenu and the order of the file's entries must agree. The other functions find items by
 * command id, or, for the run greying, by their position in the menu, and set each item's enabled
 * or checked flag.
 */
#include "shell/core/menu_model.h"

#include <optional>
#include <utility>

#include "platform/file_open.h"

namespace vestan {

namespace {

using enum CommandId;

MenuItem Command(CommandId id, std::string text) {
  MenuItem item;
  item.Id = id;
  item.Text = std::move(text);
  return item;
}

MenuItem Separator() {
  MenuItem item;
  item.Kind = MenuItemKind::kSeparator;
  return item;
}

MenuItem Submenu(std::string text, std::vector<MenuItem> items) {
  MenuItem item;
  item.Kind = MenuItemKind::kSubmenu;
  item.Text = std::move(text);
  item.Items = std::move(items);
  return item;
}

template <typename Menu, typename F>
void ForEachCommand(Menu& items, F&& f) {
  for (auto& item : items) {
    if (item.Kind == MenuItemKind::kCommand) f(item);
    if (item.Kind == MenuItemKind::kSubmenu) ForEachCommand(item.Items, f);
  }
}

template <typename Item>
Item* FindIn(std::vector<Item>& items, CommandId id) {
  for (auto& item : items) {
    if (item.Kind == MenuItemKind::kCommand && item.Id == id) return &item;
    if (item.Kind == MenuItemKind::kSubmenu) {
      if (Item* found = FindIn(item.Items, id)) return found;
    }
  }
  return nullptr;
}

// An id the menu lacks is passed over without error.
void SetChecked(MenuModel& menu, CommandId id, bool checked) {
  if (MenuItem* item = FindCommand(menu, id)) item->Checked = checked;
}

void SetEnabled(MenuModel& menu, CommandId id, bool enabled) {
  if (MenuItem* item = FindCommand(menu, id)) item->Enabled = enabled;
}

// Takes the next entry into text; text stays as it was when the file has
// none left.
void TakeEntry(MessageFile& file, std::string& text) {
  // Any kind of entry is taken, whether a title or an item; only the end of the file keeps the old
  // text.
  std::string entry;
  if (ReadMessageEntry(file, entry) != kMessageEnd) text = entry;
}

// The items a run greys, by menu and position.
void SetRunMenus(MenuModel& menu, bool enabled) {
  auto set = [&](size_t bar, size_t position) {
    // A bar or position past the end is skipped, so a shorter menu only greys less.
    if (bar >= menu.Bar.size() || position >= menu.Bar[bar].Items.size()) return;
    MenuItem& item = menu.Bar[bar].Items[position];
    item.Enabled = enabled;
    // Setting a submenu also sets every command inside it, at any depth.
    ForEachCommand(item.Items, [&](MenuItem& sub) { sub.Enabled = enabled; });
  };
  for (size_t p : {0, 1, 2}) set(0, p);
  if (menu.Bar.size() > 1) {
    // The work state too: the run reads the workpiece's state.
    for (size_t p = 0; p < menu.Bar[1].Items.size(); ++p) set(1, p);
  }
  // Positions 3 to 5 of this bar (two separators and the stop position submenu) stay as they are.
  for (size_t p : {0, 1, 2, 6, 7}) set(2, p);
  if (menu.Bar.size() > 3) {
    for (size_t p = 0; p < menu.Bar[3].Items.size(); ++p) set(3, p);
  }
  set(4, 5);
  SetEnabled(menu, kMovieSettings, enabled);
}

}  // namespace

MessageFile OpenMessageFile(AppState& app, std::string_view currentFolder,
                            std::string_view programFolder) {
  MessageFile file;
  // The current folder wins; when neither folder gives a file, the file stays closed and the
  // English mode keeps its value.
  for (std::string_view folder : {currentFolder, programFolder}) {
    std::string path = std::string(folder) + std::string(kMessageFileName);
    // Only a file is read: a folder of that name is none, and a pipe would
    // hold the start for ever.
    if (std::optional<std::string> text = ReadFileBytes(path)) {
      file.Text = std::move(*text);
      file.Open = true;
      file.Path = std::move(path);
      app.EnglishMode = 1;
      break;
    }
  }
  return file;
}

// Returns the kind of the next entry and puts its text into text, skipping blank lines and lines
// starting with "#". "[File]" gives "File" as a menu title, "  Open" gives "Open" as a submenu
// title, and any other line drops its first character: "xSave" gives "Save" as an item. Each call
// moves Cursor on, so successive calls walk through the file once.
int32_t ReadMessageEntry(MessageFile& file, std::string& text) {
  while (file.Open && file.Cursor < file.Text.size()) {
    const size_t end = file.Text.find('\n', file.Cursor);
    // next is one past the newline, or the end of the text on the last line, so a file without a
    // final newline still gives its last line.
    const size_t next = end == std::string::npos ? file.Text.size() : end + 1;
    std::string line = file.Text.substr(file.Cursor, next - file.Cursor);
    file.Cursor = next;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The cut comes before the line is classified, so a cut title line loses its last character,
    // not its "]".
    if (line.size() > kMessageLineCharacters) line.resize(kMessageLineCharacters);
    if (line.empty() || line[0] == '\r' || line[0] == '#') continue;
    if (line[0] == '[') {
      // The text between "[" and the line's last character ("]").
      text = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
      return kMessageMenuTitle;
    }
    if (line.size() >= 2 && line[0] == ' ' && line[1] == ' ') {
      text = line.substr(2);
      return kMessageSubmenuTitle;
    }
    text = line.substr(1);
    return kMessageMenuItem;
  }
  return kMessageEnd;
}

void CloseMessageFile(MessageFile& file) {
  // Later reads give kMessageEnd at once; Path is kept.
  file.Open = false;
  file.Text.clear();
  file.Cursor = 0;
}

MenuModel MainMenu() {
  // The order of items here is the order in which LocalizeMenus consumes the message file's
  // entries, and SetRunMenus relies on the positions; "&" marks each item's access key.
  MenuModel menu;
  menu.Bar = {
      Submenu("NCデータ(&N)", {Command(kSelectNcProgram, "選択（&S）"),
                               Command(kSelectNcAndFitStock, "選択して最適被切削材定義(&W)"),
                               Command(kVerifyReport, "帳票出力（&V）"), Separator(),
                               Command(kOpenInEditor, "エディター編集(&E)"), Separator(),
                               Command(kExit, "終了（&X）")}),
      Submenu(
          "被切削材(&W)",
          {Command(kOriginBoxStock, "ワーク座標原点基準定義(&W)"),
           Command(kTwoPointStock, "2点指示定義(&D)"), Command(kCylinderStock, "円柱定義(&U)"),
           Command(kLoadWork, "DME,DMF,STL,,,読み込み(&L)"),
           Command(kSaveWork, "DME,STL,,,保存(&S)"), Command(kWorkState, "削除/無効化/有効化(&N)"),
           Separator(), Command(kRotateWork, "回転(&R)"), Command(kMoveWork, "移動(&M)"),
           Command(kOffsetWork, "オフセット(&O)"), Command(kXyzCut, "XYZ値カット(&Z)"), Separator(),
           Submenu("ペンキ(&P)", {Command(kPaintAll, "ペンキの全面塗り(&A)"),
                                  Command(kPeelPaint, "ペンキをはがす(&C)"),
                                  Command(kPeelPen, "ペンの色をはがす(&E)")}),
           Command(kBasicModel, "基準形状指定(&B)"), Command(kDifferencePaint, "差分塗り(&F)"),
           Command(kLoadVice, "バイス形状(STL)読み込み(&V)")}),
      Submenu("加工(&C)",
              {Command(kRealCutting, "実加工(&R)"), Command(kSkipCutting, "スキップ加工(&S)"),
               Command(kCutShowResult, "加工して結果表示(&T or F5キー)"), Separator(),
               Submenu("停止位置(&P)",
                       {Command(kNonStop, "ノンストップ(&N)"),
                        Command(kStopAtM00, "M00停止(&M)　通常モード"),
                        Command(kStopAtM01, "M01も停止(&O) ｵﾌﾟｼｮﾅﾙｽﾄｯﾌﾟ"),
                        Command(kSingleBlock, "シングルブロック(&S)"),
                        Command(kStopAtPosition, "指定位置で停止(&D) CTLファイルで定義")}),
               Separator(), Command(kPathDisplay, "パス表示(&P or F6キー)"),
               Command(kPathWithoutRotary, "回転成分を補間しないパス表示(&D or F7)"),
               Command(kPathPoints, "パスの構成点表示(&C)"), Separator(),
               Command(kRotaryRealCutting, "回転動作実加工モード(&A)"),
               Command(kRapidRealCutting, "早送り部実加工モード(&0)"),
               Submenu("先端点制御(&T)", {Command(kToolCentreNormal, "通常(&N)"),
                                          Command(kToolCentreType1, "強制指定-タイプ1(&1)"),
                                          Command(kToolCentreType2, "強制指定-タイプ2(&2)")}),
               Command(kOptionalBlockSkip, "オプショナルブロックスキップ設定(&B)")}),
      Submenu("定義ファイル(&D)",
              {Command(kLoadToolTable, "工具設定ファイルの指定(&T) 編集:F2キー"),
               Command(kLoadController, "コントローラー定義ファイルの指定(&C) 編集:F3キー"),
               Command(kLoadMachine, "機械定義ファイルの指定(&M) 編集:F4キー"), Separator(),
               Command(kRadiusOffsets, "工具径補正値設定(&K)"),
               Command(kLengthOffsets, "工具長補正値設定(&L)"),
               Command(kWorkCoordinates, "ワーク座標系設定(&W)"),
               Command(kControlPoint, "制御点座標値設定(&X)"),
               Command(kPitch, "ピッチ（精度）指定(&P)"), Separator(),
               Command(kCuttingInterferenceCheck, "切削干渉チェックの設定(&I)"),
               Command(kMachineInterferenceCheck, "構造物干渉チェックの設定(&M)"),
               Command(kInitialCondition, "起動時の状態設定(&I)"), Separator(),
               Command(kExpandRate, "拡大／縮小率の設定(&E)"),
               Command(kResizeWork, "画面サイズ変更/移動時の設定(&R)"),
               Command(kToolParameter, "各パラメータの設定(&A)")}),
      Submenu(
          "表示(&V)",
          {Command(kCoordinateAxes, "座標軸表示(&O)"), Command(kPerspective, "遠近感(&@)"),
           Command(kDisplayControl, "表示ON/OFF/半透明制御(&P)"),
           Command(kCommandMenuWindow, "コマンドメニュー表示(&M)"),
           Command(kToolListWindow, "工具表示ダイアログ表示(&T)"),
           Command(kColourSettings, "色の設定(&W)"),
           Command(kMovieSettings, "動画保存設定(&V) - 暫定仕様"), Separator(),
           Command(kDiscoloration, "被切削材変色域の指定(&D)"), Command(kSounds, "サウンド(&S)"),
           Command(kWorkDisplayFlag, "被切削材の表示フラグ(&F)")}),
      Submenu("ヘルプ(&H)",
              {Command(kHelp, "ヘルプ(&H or F1キー)"), Command(kHomePage, "ホームページへ(&G)"),
               Command(kVersion, "バージョン/環境情報(&V)")}),
  };
  return menu;
}

MenuItem* FindCommand(MenuModel& menu, CommandId id) { return FindIn(menu.Bar, id); }
const MenuItem* FindCommand(const MenuModel& menu, CommandId id) {
  // FindIn writes nothing, so casting the constness away only serves to share the search.
  return FindIn(const_cast<MenuModel&>(menu).Bar, id);
}

// Fills the Japanese defaults; each command menu text is its head and its tail (the access key),
// joined by index.
LocalizedLabels::LocalizedLabels() {
  static constexpr std::array<std::string_view, kCommandMenuTextCount> kHeads = {
      "メニュー", "初期", "最大", "ｽﾞｰﾑ", "拡大", "縮小", "第１", "第２", "第３", "第４", "-15 ",
      "+15 ",     "後ろ", " XZ ", " YZ ", " XY ", "上側", "下側", "描画", "遠近", "戻す", "保存"};
  static constexpr std::array<std::string_view, kCommandMenuTextCount> kTails = {
      "",     "(&R)", "(&F)", "(&Z)", "(&W)", "(&S)", "(&1)", "(&2)", "(&3)", "(&4)", "(&5)",
      "(&6)", "(&7)", "(&8)", "(&9)", "(&0)", "(&U)", "(&D)", "(&P)", "(&@)", "(&C)", "(&B)"};
  static constexpr std::array<std::string_view, kToolParameterLabelCount> kLabels = {
      "直径", "角Ｒ", "Ｅ幅", "Ｆ高", "底角", "側角", "有効", "突出", "TopR",
      "Cp-w", "首下", "Tp-L", "Ｓ径", "ARad", "BRad", "Aang", "Bang", "内高",
      "上径", "    ", "厚み", "下Ｒ", "上Ｒ", "軸径", "    "};
  for (size_t i = 0; i < kCommandMenuTextCount; ++i) {
    CommandMenuHeads[i] = kHeads[i];
    CommandMenuTails[i] = kTails[i];
  }
  for (size_t i = 0; i < kToolParameterLabelCount; ++i) ToolParameterLabels[i] = kLabels[i];
}

void LocalizeMenus(MenuModel& menu, MessageFile& file, int32_t englishMode,
                   LocalizedLabels& labels) {
  // In the Japanese mode the file is neither read nor closed.
  if (englishMode == 0) return;
  for (MenuItem& bar : menu.Bar) {
    TakeEntry(file, bar.Text);
    for (MenuItem& item : bar.Items) {
      if (item.Kind == MenuItemKind::kSeparator) continue;
      // A submenu takes one entry for its title and then one for each of its direct commands; a
      // submenu nested inside it takes no entries.
      if (item.Kind == MenuItemKind::kSubmenu) {
        TakeEntry(file, item.Text);
        for (MenuItem& sub : item.Items) {
          if (sub.Kind != MenuItemKind::kCommand) continue;
          // This finds the first item with sub's id, which is sub itself unless the same id
          // appears earlier in the menu.
          MenuItem* target = FindCommand(menu, sub.Id);
          TakeEntry(file, target->Text);
        }
        continue;
      }
      TakeEntry(file, FindCommand(menu, item.Id)->Text);
    }
  }
  // The first head keeps the whole entry; the rest are cut or padded to four characters.
  TakeEntry(file, labels.CommandMenuHeads[0]);
  for (size_t i = 1; i < kCommandMenuTextCount; ++i) {
    std::string entry;
    // Heads left after the file ends keep their Japanese text; the tails are never replaced.
    if (ReadMessageEntry(file, entry) == kMessageEnd) break;
    // "Zoom In" becomes "Zoom" and "XY" becomes "XY  ".
    entry.resize(4, ' ');
    labels.CommandMenuHeads[i] = entry;
  }
  // The tool texts pick labels by these slots; the fixed ASCII ones stay.
  static constexpr std::array<std::pair<size_t, std::string_view>, 17> kEnglish = {{
      {0, "Dia "}, {1, "C-r "}, {2, "E-w "}, {3, "F-h "}, {4, "BotA"}, {5, "SidA"},
      {6, " H  "}, {7, "Len "}, {10, " Lu "}, {11, " Lt "}, {12, " Ds "}, {17, " Hi "},
      {18, " Du "}, {20, " Th "}, {21, "Crl "}, {22, "Cru "}, {23, " Ra "}}};
  // The slots not listed (8, 9, 13 to 16, 19 and 24) keep the labels LocalizedLabels set.
  for (const auto& [slot, text] : kEnglish) labels.ToolParameterLabels[slot] = text;
  CloseMessageFile(file);
}

void EnableRunMenuItems(MenuModel& menu, bool enabled, bool basicModelNamed) {
  for (CommandId id : {kWorkState, kSaveWork, kRotateWork, kMoveWork, kOffsetWork, kXyzCut,
                       kPaintAll, kPeelPaint, kPeelPen, kBasicModel}) {
    SetEnabled(menu, id, enabled);
  }
  // Difference painting needs a basic model besides.
  SetEnabled(menu, kDifferencePaint, enabled && basicModelNamed);
}

void EnableNcMenuItems(MenuModel& menu, bool enabled) {
  for (CommandId id : {kVerifyReport, kOpenInEditor, kRealCutting, kSkipCutting, kCutShowResult,
                       kPathDisplay, kPathWithoutRotary})
    SetEnabled(menu, id, enabled);
  // Plugin commands are found wherever they sit in the menu, by whether their id maps to a plugin
  // slot.
  ForEachCommand(menu.Bar, [enabled](MenuItem& item) {
    if (SimPluginSlotOfCommand(item.Id) >= 0) item.Enabled = enabled;
  });
}

void UpdateMenuChecks(MenuModel& menu, const MenuCheckFacts& f) {
  SetChecked(menu, kPathDisplay, f.PathDisplay != 0);
  SetChecked(menu, kPathWithoutRotary, f.PathWithoutRotary != 0);
  SetChecked(menu, kPathPoints, f.PathPoints != 0);
  SetChecked(menu, kCoordinateAxes, f.CoordinateAxes != 0);
  SetChecked(menu, kPerspective, f.Perspective != 0);
  SetChecked(menu, kCommandMenuWindow, f.CommandMenuShown != 0);
  SetChecked(menu, kToolListWindow, f.ToolDialogShown != 0);
  SetChecked(menu, kToolCentreNormal, f.ToolTipControlMode == 0);
  SetChecked(menu, kToolCentreType1, f.ToolTipControlMode == 1);
  // Any mode other than 0 or 1 ticks type 2, so mode 5 shows as type 2.
  SetChecked(menu, kToolCentreType2, f.ToolTipControlMode != 0 && f.ToolTipControlMode != 1);
  // The loop relies on StopOptionCommand giving kNone past the last option; it clears every tick
  // before the current one is set.
  for (int32_t option = 0; StopOptionCommand(option) != kNone; ++option)
    SetChecked(menu, StopOptionCommand(option), false);
  // A stop option without a command leaves none of the stop items ticked.
  if (const CommandId stop = StopOptionCommand(f.StopOption); stop != kNone)
    SetChecked(menu, stop, true);
  SetChecked(menu, kRotaryRealCutting, f.RotaryRealCutting != 0);
  SetChecked(menu, kRapidRealCutting, f.RapidRealCutting != 0);
  SetChecked(menu, kSounds, f.SoundOn != 0);
  SetChecked(menu, kWorkDisplayFlag, f.WorkDisplayFlag != 0);
  // Without the comment module loaded, the item keeps its tick; when it is loaded, a tick means
  // the module is off.
  if (f.CommentModuleLoaded != 0) SetChecked(menu, kPluginToolData, f.CommentModuleOff != 0);
}

// Both calls pass through the same positions, so one enables exactly what the other greyed,
// together with the movie settings item.
void DisableMenusWhileRunning(MenuModel& menu) { SetRunMenus(menu, false); }
void EnableMenusAfterRun(MenuModel& menu) { SetRunMenus(menu, true); }

}  // namespace vestan
