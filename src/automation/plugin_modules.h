// The plug-in module loader: modules found by name in the program's folder
// ("vsread.so" ... "vssync.so"), their entries looked up as written and then
// with a leading "_", each family's slots, and the adapters through which the
// rest of the program calls them (vestan9_module.h is their side). What a
// module hands back is checked before use: a text without its terminator
// within its buffer, a count out of range or a number that is not finite is
// refused and logged.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/settings.h"
#include "platform/host.h"
#include "platform/shared_module.h"
#include "shell/core/editor_link.h"
#include "shell/core/menu_model.h"
#include "simulation/module_links.h"

namespace vestan {

enum class PluginFamily : int32_t {
  kRead,
  kSimulation,
  kLoad,
  kModify,
  kSave,
  kNcComment,
  kEditor,
  kSync,
};
inline constexpr size_t kPluginFamilies = 8;

class PluginAdapter;

// One loaded module in its slot.
struct PluginSlot {
  SharedModule Handle;
  std::string Name;     // "vsread1"
  std::string Prefix;   // "" or "_": the form its entries were found in
  // The entries found, by their plain name ("VSREADPATH").
  std::map<std::string, void*, std::less<>> Entries;
  // Read, load and save: the file endings; read also its path colours.
  std::string Suffix;
  // The format's name (read, load, save) or the menu text (simulation,
  // modify), in the user's language.
  std::string DisplayName;
  std::vector<Colour> PathColours;
  // What the rest of the program calls (read, NC comment, sync).
  std::unique_ptr<PluginAdapter> Adapter;

  bool Present() const { return Handle.IsOpen(); }
  // The entry point of that plain name; null when the module lacks it.
  void* Entry(std::string_view plainName) const;
};

// Every module the program loaded, family by family: three slots for read,
// simulation, load, modify and save; one for the NC comment, editor and
// sync modules.
class PluginTable {
 public:
  PluginTable();
  ~PluginTable();
  PluginTable(const PluginTable&) = delete;
  PluginTable& operator=(const PluginTable&) = delete;

  std::vector<PluginSlot>& Slots(PluginFamily family) {
    return slots_[static_cast<size_t>(family)];
  }
  const std::vector<PluginSlot>& Slots(PluginFamily family) const {
    return slots_[static_cast<size_t>(family)];
  }
  // The slots filled.
  int32_t Count(PluginFamily family) const;
  // The editor module's entries; all null without one.
  EditorPluginEntries Editor() const;

 private:
  std::array<std::vector<PluginSlot>, kPluginFamilies> slots_;
};

// The module file of a name: "vsread1" → "vsread1.so".
std::string PluginFileName(std::string_view name);

// Start-up: the modules of every family from folder (ending in "/"), their
// file endings and path colours; the sync module is linked at once (the
// machine definition's reader asks it for its machine). Modules that lack
// their family's key entries or hand back a refused text are let go, logged.
void LoadPluginModules(PluginTable& table, const std::string& folder, ModuleLinks& links,
                       Host& host);

// The main window's creation: INIT of every module (0 lets it go), the
// format names and menu texts in the user's language, the simulation,
// modify and NC comment modules' menu items; the read and NC comment modules
// are linked for the NC reader.
void AddPluginMenuItems(PluginTable& table, ModuleLinks& links, MenuModel& menu,
                        int32_t englishMode, Host& host);

// The editor module takes the editor settings ("VSEDITOREXECPROGRAM",
// "VSEDITOREXECOPTION"); with the first the editor kind becomes 99.
void HandEditorSettings(const PluginTable& table, Settings& settings);

// The main window's end: FREE of every module; the links are cleared.
void FreePluginModules(PluginTable& table, ModuleLinks& links);
// The program's end: every module let go.
void UnloadPluginModules(PluginTable& table);
// The editor module let go (the editor link drives a known editor itself).
void DisableEditorPlugin(PluginTable& table);

}  // namespace vestan
