// The message file "vestan9.mes": any bytes, opened from a folder as at
// start-up and taken into the menus. The file reads whole and as written;
// its entries hold no line end and at most 79 characters; the menus keep
// their shape (ids, kinds, items, states) and take the entries strictly in
// menu order, an item past the last entry keeping its own text; then come
// the command menu's texts, each head of four bytes but the first.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shell/core/menu_model.h"

using namespace vestan;

namespace {

// Every title and command item in the order the file's entries go to them.
void Slots(std::vector<MenuItem>& items, MenuModel& menu, std::vector<std::string*>& slots) {
  for (MenuItem& item : items) {
    if (item.Kind == MenuItemKind::kSeparator) continue;
    if (item.Kind == MenuItemKind::kSubmenu) {
      slots.push_back(&item.Text);
      for (MenuItem& sub : item.Items)
        if (sub.Kind == MenuItemKind::kCommand) slots.push_back(&FindCommand(menu, sub.Id)->Text);
      continue;
    }
    slots.push_back(&FindCommand(menu, item.Id)->Text);
  }
}

std::vector<std::string*> MenuSlots(MenuModel& menu) {
  std::vector<std::string*> slots;
  for (MenuItem& bar : menu.Bar) {
    slots.push_back(&bar.Text);
    Slots(bar.Items, menu, slots);
  }
  return slots;
}

void CheckShape(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
  FUZZ_CHECK(a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    FUZZ_CHECK(a[i].Kind == b[i].Kind && a[i].Id == b[i].Id);
    FUZZ_CHECK(a[i].Enabled == b[i].Enabled && a[i].Checked == b[i].Checked);
    CheckShape(a[i].Items, b[i].Items);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(fuzz::AsText(data, size));
  const std::string path = fuzz::WriteScratchFile("mes/vestan9.mes", bytes);
  AppState app;
  MessageFile file = OpenMessageFile(app, path.substr(0, path.size() - 11), "");
  FUZZ_CHECK(file.Open && app.EnglishMode == 1 && file.Text == bytes);

  // The entries, read from a copy of the file.
  MessageFile copy = file;
  std::vector<std::string> entries;
  std::string entry;
  while (const int32_t kind = ReadMessageEntry(copy, entry)) {
    FUZZ_CHECK(kind >= kMessageMenuTitle && kind <= kMessageSubmenuTitle);
    FUZZ_CHECK(entry.size() <= kMessageLineCharacters);
    FUZZ_CHECK(entry.find('\n') == std::string::npos);
    entries.push_back(entry);
  }
  FUZZ_CHECK(ReadMessageEntry(copy, entry) == kMessageEnd);

  MenuModel menu = MainMenu();
  const MenuModel japanese = MainMenu();
  MenuModel before = MainMenu();
  const std::vector<std::string*> beforeSlots = MenuSlots(before);
  LocalizedLabels labels;
  const LocalizedLabels defaults;
  LocalizeMenus(menu, file, app.EnglishMode, labels);
  FUZZ_CHECK(!file.Open);
  CheckShape(menu.Bar, japanese.Bar);

  const std::vector<std::string*> slots = MenuSlots(menu);
  FUZZ_CHECK(slots.size() == beforeSlots.size());
  for (size_t k = 0; k < slots.size(); ++k)
    FUZZ_CHECK(*slots[k] == (k < entries.size() ? entries[k] : *beforeSlots[k]));
  for (size_t i = 0; i < kCommandMenuTextCount; ++i) {
    const size_t k = slots.size() + i;
    if (k >= entries.size()) {
      FUZZ_CHECK(labels.CommandMenuHeads[i] == defaults.CommandMenuHeads[i]);
      continue;
    }
    if (i == 0) {
      FUZZ_CHECK(labels.CommandMenuHeads[0] == entries[k]);
    } else {
      std::string head = entries[k];
      head.resize(4, ' ');
      FUZZ_CHECK(labels.CommandMenuHeads[i] == head);
    }
  }
  return 0;
}
