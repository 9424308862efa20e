/*
 * Builds two interference check dialogs from tables of control ids that drive the generic
 * DialogModel calls: one radio group for each cutting check, and a grid of machine structure pairs
 * with three radio buttons each. Each dialog copies the values it edits into working_ when
 * constructed. Radio clicks change only that copy, and Tick then re-ticks every button from it. OK
 * writes the copy back to the shared InterferenceCheckSettings and passes them to
 * UpdateMachineCheckFlag; Cancel returns 0 and leaves the settings untouched. The Show functions
 * build a dialog over the definitions' checks and report whether it closed with OK.
 */
#include "dialogs/check_dialogs.h"

namespace vestan {

namespace {

using enum ControlKind;

// One radio button: its control id, the setting value it stores when chosen, and its caption in
// each language.
struct CheckButton {
  int32_t Id;
  int32_t Value;
  const char* Japanese;
  const char* English;
};

// One framed group and the member of InterferenceCheckSettings it edits. Going through a pointer
// to member lets the constructor, Tick and Command handle all four settings in one loop.
struct CheckGroup {
  int32_t Id;
  const char* Japanese;
  const char* English;
  int32_t InterferenceCheckSettings::*Setting;
  // In screen order; unused slots have id 0.
  std::array<CheckButton, 5> Buttons;
};

// The arbor group stores 1 for its third button and 2 for its second.
constexpr std::array<CheckGroup, 4> kCheckGroups{{
    {1337, "早送り干渉チェック", "Check Rapid(G00)-Cut", &InterferenceCheckSettings::Interference,
     {{{1338, 0, "しない/強行切削", "No/Forcible Cut"},
       {1339, 1, "する/干渉時中断", "Yes/Break"},
       {1346, 2, "する/干渉時一時停止", "Yes/Stop"}}}},
    {1340, "アーバー/テーパー干渉チェック", "Check Arbor/Taper", &InterferenceCheckSettings::ArborCheck,
     {{{1341, 0, "しない/定義形状無視", "No/Ignore"},
       {1342, 2, "しない/定義形状で強行切削", "No/Forcible Cut"},
       {1343, 1, "しない/必要な突出し長算出", "No/Output necessary length"},
       {1344, 3, "する/干渉時中断", "Yes/Break"},
       {1354, 4, "する/干渉時一時停止", "Yes/Stop"}}}},
    {1345, "有効刃長チェック", "Check Available-Height", &InterferenceCheckSettings::HeightCheck,
     {{{1347, 0, "しない/強行切削", "No/Forcible Cut"},
       {1348, 1, "しない/必要な有効刃長算出", "No/Output necessary height"},
       {1349, 2, "する/干渉時中断", "Yes/Break"},
       {1355, 3, "する/干渉時一時停止", "Yes/Stop"}}}},
    {1350, "チップチェック/VERTICAL or RADIUS用", "Check Chip/VERTICAL or RADIUS Mill",
     &InterferenceCheckSettings::ChipWidthCheck,
     {{{1351, 0, "しない/強行切削", "No/Forcible Cut"},
       {1352, 1, "しない/必要チップ幅or中心高さ算出", "No/Output necessary width or height"},
       {1353, 2, "する/干渉時中断", "Yes/Break"},
       {1356, 3, "する/干渉時一時停止", "Yes/Stop"}}}},
}};

}  // namespace

// Group g of kCheckGroups pairs with working_[g], so the table's order must match the order
// documented for working_ in the header.
CuttingCheckDialog::CuttingCheckDialog(InterferenceCheckSettings& checks, bool english)
    : checks_(checks) {
  SetTitle(english ? "Check Interference" : "各種干渉チェックの設定");
  for (size_t g = 0; g < kCheckGroups.size(); ++g) {
    const CheckGroup& group = kCheckGroups[g];
    // The working copy starts from the stored setting, and until OK only working_ changes.
    working_[g] = checks.*group.Setting;
    // Each group takes row g of column 0 and spans two columns; its buttons are placed inside it
    // by group id.
    Add(group.Id, kGroup, 0, static_cast<int32_t>(g), 0, group.Japanese, group.English, english,
        2);
    // row counts only the buttons actually added. The arbor group's five buttons take rows 0-4,
    // and the other groups use rows 0-3 with no gaps.
    int32_t row = 0;
    for (const CheckButton& button : group.Buttons)
      if (button.Id != 0)
        Add(button.Id, kRadio, group.Id, row++, 0, button.Japanese, button.English, english);
  }
  // OK and Cancel go in row 4, the row after the last group.
  AddOkCancel(static_cast<int32_t>(kCheckGroups.size()), "&OK", "&OK", "&CANCEL", english);
  // Tick runs only after every control exists, because SetChecked ignores ids that have not been
  // added yet.
  Tick();
}

// Sets every radio button from working_, so a click needs no record of which button was ticked
// before.
void CuttingCheckDialog::Tick() {
  // A value no button stores shows no tick.
  for (size_t g = 0; g < kCheckGroups.size(); ++g)
    for (const CheckButton& button : kCheckGroups[g].Buttons)
      if (button.Id != 0) SetChecked(button.Id, working_[g] == button.Value);
}

// Radio ids are tried first, then OK and Cancel; any other id keeps the dialog open.
int32_t CuttingCheckDialog::Command(int32_t id) {
  for (size_t g = 0; g < kCheckGroups.size(); ++g) {
    for (const CheckButton& button : kCheckGroups[g].Buttons) {
      // Testing for id 0 keeps an id of 0 from matching the empty trailing slots of groups with
      // fewer than five buttons.
      if (button.Id == 0 || button.Id != id) continue;
      // For example, clicking 1343 sets working_[1] to 1, and Tick then ticks 1343 and clears the
      // other arbor buttons.
      working_[g] = button.Value;
      Tick();
      return kDialogStays;
    }
  }
  if (id == kIdOk) {
    // All four settings are written back through their member pointers, including ones left
    // unchanged.
    for (size_t g = 0; g < kCheckGroups.size(); ++g) checks_.*kCheckGroups[g].Setting = working_[g];
    // This call follows the write-back, so UpdateMachineCheckFlag sees the values just chosen.
    UpdateMachineCheckFlag(checks_);
    // 1 is the result that ShowCuttingChecks treats as OK.
    return 1;
  }
  // Cancel returns 0 without touching checks_, which discards working_.
  return id == kIdCancel ? 0 : kDialogStays;
}

// --- Machine structure pairs ---------------------------------------------------

namespace {

// kPairRows turns a Group into an index into rows by subtracting kToolGroup, so these five ids
// must stay consecutive and in this order.
constexpr int32_t kToolGroup = 1522;
constexpr int32_t kArborGroup = 1523;
constexpr int32_t kHead2Group = 1524;
constexpr int32_t kHead1Group = 1525;
constexpr int32_t kHeadGroup = 1526;

// One structure pair: its group, the id of its static label, a label used in both languages, and
// its three radio ids.
struct PairRow {
  int32_t Group;
  int32_t Label;
  const char* Text;
  // The buttons storing 0, 1 and 2.
  std::array<int32_t, 3> Buttons;
};

// In the order of the pairs' settings keys ("TOOL-VICE CHECK" first).
constexpr std::array<PairRow, InterferenceCheckSettings::kPairCount> kPairRows{{
    {kToolGroup, 1476, "VICE", {1467, 1468, 1469}},
    {kToolGroup, 1477, "TABLE2", {1470, 1471, 1472}},
    {kToolGroup, 1478, "TABLE1", {1473, 1474, 1475}},
    {kToolGroup, 1479, "TABLE", {1483, 1484, 1485}},
    {kToolGroup, 1480, "BASIC", {1486, 1487, 1488}},
    {kArborGroup, 1481, "VICE", {1489, 1490, 1491}},
    {kArborGroup, 1482, "TABLE2", {1492, 1493, 1494}},
    {kArborGroup, 1519, "TABLE1", {1495, 1496, 1497}},
    {kArborGroup, 1520, "TABLE", {1498, 1499, 1500}},
    {kArborGroup, 1521, "BASIC", {1501, 1502, 1503}},
    {kHead2Group, 1504, "WORK", {1534, 1535, 1536}},
    {kHead2Group, 1505, "VICE", {1537, 1538, 1539}},
    {kHead2Group, 1506, "TABLE", {1540, 1541, 1542}},
    {kHead2Group, 1507, "BASIC", {1543, 1544, 1545}},
    {kHead1Group, 1508, "WORK", {1546, 1547, 1548}},
    {kHead1Group, 1509, "VICE", {1549, 1550, 1551}},
    {kHead1Group, 1510, "TABLE1", {1552, 1553, 1554}},
    {kHead1Group, 1511, "TABLE", {1555, 1556, 1557}},
    {kHead1Group, 1512, "BASIC", {1561, 1562, 1563}},
    {kHeadGroup, 1513, "WORK", {1564, 1565, 1566}},
    {kHeadGroup, 1514, "VICE", {1567, 1568, 1569}},
    {kHeadGroup, 1515, "TABLE2", {1570, 1571, 1572}},
    {kHeadGroup, 1516, "TABLE1", {1579, 1580, 1581}},
    {kHeadGroup, 1517, "TABLE", {1582, 1583, 1584}},
    {kHeadGroup, 1518, "BASIC", {1585, 1586, 1587}},
}};

// A framed pair group's id, its caption in both languages, and its cell in the dialog grid. The
// five groups sit two to a row over rows 0-2.
struct PairGroup {
  int32_t Id;
  const char* Text;
  int32_t Row, Column;
};
constexpr std::array<PairGroup, 5> kPairGroups{{{kToolGroup, "TOOL vs", 0, 0},
                                                {kArborGroup, "ARBOR vs", 0, 1},
                                                {kHead2Group, "HEAD2 vs", 1, 0},
                                                {kHead1Group, "HEAD1 vs", 1, 1},
                                                {kHeadGroup, "HEAD vs", 2, 0}}};

// The pairs' rows by their index.
constexpr size_t kToolTable2 = 1, kToolTable1 = 2, kArborTable2 = 6, kArborTable1 = 7,
                 kHead1Table1 = 16, kHeadTable2 = 21, kHeadTable1 = 22;

}  // namespace

MachineCheckDialog::MachineCheckDialog(InterferenceCheckSettings& checks, int32_t rotaryType,
                                       bool english)
    : checks_(checks), working_(checks.Pairs) {
  SetTitle(english ? "Interference of Machine" : "構造物干渉チェックの設定(暫定仕様)");
  for (const PairGroup& group : kPairGroups)
    Add(group.Id, kGroup, 0, group.Row, group.Column, group.Text, group.Text, english);
  // rows[g] counts the rows already used in group g, so each pair's row is its position within its
  // group. For example, the kHead2Group rows are WORK 0, VICE 1, TABLE 2 and BASIC 3.
  std::array<int32_t, 5> rows{};
  for (const PairRow& pair : kPairRows) {
    // For example, kHead1Group gives 1525 - 1522 = 3.
    const size_t g = static_cast<size_t>(pair.Group - kToolGroup);
    const int32_t row = rows[g]++;
    Add(pair.Label, kStatic, pair.Group, row, 0, pair.Text, pair.Text, english);
    constexpr std::array<const char*, 3> kJapanese{"無視", "中断", "一時停止"};
    constexpr std::array<const char*, 3> kEnglish{"No", "Yes", "Stop"};
    // Button v stores value v: column 1 stores 0 (No), column 2 stores 1 (Yes) and column 3 stores
    // 2 (Stop).
    for (size_t v = 0; v < 3; ++v)
      Add(pair.Buttons[v], kRadio, pair.Group, row, 1 + static_cast<int32_t>(v), kJapanese[v],
          kEnglish[v], english);
  }
  // Row 3 lies below the three grid rows the groups occupy.
  AddOkCancel(3, "&OK", "&OK", "&CANCEL", english);
  // The pairs this machine cannot have are greyed.
  const auto greyRow = [this](size_t pair) {
    SetEnabled(kPairRows[pair].Label, false);
    for (const int32_t id : kPairRows[pair].Buttons) SetEnabled(id, false);
  };
  // Disables the group's frame and every pair row that belongs to it.
  const auto greyGroup = [&](int32_t group) {
    SetEnabled(group, false);
    for (size_t pair = 0; pair < kPairRows.size(); ++pair)
      if (kPairRows[pair].Group == group) greyRow(pair);
  };
  // A rotary head machine loses only the TABLE1 and TABLE2 rows. A rotary table machine loses the
  // HEAD2 and HEAD1 groups. Any other type loses the HEAD2 group and the TABLE2 rows.
  if (rotaryType != kRotaryHead) greyGroup(kHead2Group);
  if (rotaryType != kRotaryTable)
    for (const size_t pair : {kToolTable2, kArborTable2, kHeadTable2}) greyRow(pair);
  if (rotaryType == kRotaryHead)
    for (const size_t pair : {kToolTable1, kArborTable1, kHead1Table1, kHeadTable1}) greyRow(pair);
  if (rotaryType == kRotaryTable) greyGroup(kHead1Group);
  Tick();
}

// A pair value other than 0, 1 or 2 leaves all three of its buttons unticked.
void MachineCheckDialog::Tick() {
  for (size_t pair = 0; pair < kPairRows.size(); ++pair)
    for (size_t v = 0; v < 3; ++v)
      SetChecked(kPairRows[pair].Buttons[v], working_[pair] == static_cast<int32_t>(v));
}

int32_t MachineCheckDialog::Command(int32_t id) {
  for (size_t pair = 0; pair < kPairRows.size(); ++pair) {
    for (size_t v = 0; v < 3; ++v) {
      // The button's column index is the value stored. For example, 1538 (HEAD2 vs VICE) is index
      // 1 of pair 11, so working_[11] becomes 1.
      if (kPairRows[pair].Buttons[v] != id) continue;
      working_[pair] = static_cast<int32_t>(v);
      Tick();
      return kDialogStays;
    }
  }
  if (id == kIdOk) {
    // The whole array is copied, so greyed pairs keep the values they opened with.
    checks_.Pairs = working_;
    UpdateMachineCheckFlag(checks_);
    return 1;
  }
  return id == kIdCancel ? 0 : kDialogStays;
}

// True only when the dialog returned 1, that is, on OK.
bool ShowCuttingChecks(Definitions& defs, DialogView& view, bool english) {
  CuttingCheckDialog dialog(defs.Checks, english);
  return view.Show(dialog) == 1;
}

bool ShowMachineChecks(Definitions& defs, const DialogSteps& steps, DialogView& view,
                       bool english) {
  MachineCheckDialog dialog(defs.Checks, defs.Kinematics.RotaryType, english);
  // On Cancel, or any result other than 1, no part meshes are loaded.
  if (view.Show(dialog) != 1) return false;
  // A pair switched on needs its part's mesh, which the machine's read
  // left out while nothing checked against it.
  steps.LoadCheckedParts();
  return true;
}

}  // namespace vestan
