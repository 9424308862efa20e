// What the plug-in modules offer the program below their loader: the read
// modules (their file endings, names and path colours, and the one that
// reads the selected program), the NC comment module and its switch, the
// simulation modules' slots, the sync module and whether it serves the
// machine, and the editor link's following of a run. The loader fills the
// links with adapters it owns; it clears them before it lets the modules go.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/color_settings.h"
#include "definitions/offset_memory.h"
#include "foundation/vector_math.h"
#include "nc/line_reader.h"
#include "nc/plugin_interfaces.h"

namespace vestan {

// Slots per module family of three (read, simulation, load, modify, save).
inline constexpr size_t kModuleSlots = 3;

// A read module: the NC reader's entries, and the count of a program's
// records the progress takes ("VSREADTOTALBLOCK").
class ReadModule : public ReadPlugin {
 public:
  // None without the entry, or when the module's count was refused.
  virtual std::optional<uint64_t> TotalBlocks(std::string_view programPath) = 0;
};

// A triangle of a load module's model, its corners counter-clockwise seen
// from outside.
using ModuleFacet = std::array<Vec3, 3>;

// A load module: a workpiece file of its format read as a closed surface.
class LoadModule {
 public:
  virtual ~LoadModule() = default;
  // The model's triangles ("VSLOADGETWORKSIZE", then "VSLOADLOADWORK");
  // none when the module refused the file or handed back what is refused
  // (a count out of range, a corner that is not a finite number): why then
  // says what.
  virtual std::optional<std::vector<ModuleFacet>> ReadWork(std::string_view path,
                                                           std::string& why) = 0;
};

struct LoadModuleSlot {
  LoadModule* Module = nullptr;  // none: the slot is empty
  std::string Suffix;            // ".ABC" or ".ABC;.DEF"
  std::string DisplayName;
};

enum class SyncEntry : int32_t { kGetName, kGet, kPut };

// The synchronisation module: which machine it serves, and the offsets it
// gives (GET) and takes (PUT).
class SyncModule {
 public:
  virtual ~SyncModule() = default;
  virtual bool Has(SyncEntry entry) const = 0;
  // Non-zero when the module serves the machine of that name.
  virtual int32_t AskName(std::string_view machineName) = 0;
  // The module's offsets into offsets (the D and H offsets, the work
  // offsets) and its result (non-zero: success); none when what it handed
  // back was refused, offsets then as they were.
  virtual std::optional<int32_t> Get(OffsetMemory& offsets) = 0;
  // Hands the offsets to the module; its result.
  virtual int32_t Put(const OffsetMemory& offsets) = 0;
};

struct ReadModuleSlot {
  ReadModule* Module = nullptr;  // none: the slot is empty
  // The file endings the module reads (".ABC" or ".ABC;.DEF").
  std::string Suffix;
  // The format's name in the user's language.
  std::string DisplayName;
  std::vector<Colour> PathColours;  // at most 10
};

// The editor's cursor moves a run's reader records on the run thread,
// handed to the main thread, which passes them to the editor.
class EditorMoveQueue {
 public:
  // Takes the moves over (moves is left empty).
  void Push(std::vector<EditorCursorMove>& moves);
  // Every move pushed since the last call, in order.
  std::vector<EditorCursorMove> Take();

 private:
  std::mutex lock_;
  std::vector<EditorCursorMove> moves_;
};

struct ModuleLinks {
  std::array<ReadModuleSlot, kModuleSlots> Read;
  // The slot reading the selected NC program (chosen by its file ending at
  // the selection); -1: the program is read as text.
  int32_t ActiveRead = -1;
  // The workpiece formats of the load modules.
  std::array<LoadModuleSlot, kModuleSlots> Load;
  CommentPlugin* Comment = nullptr;
  // The NC comment module is switched on (its menu item unticked).
  int32_t CommentOn = 0;
  // 1 where a simulation module has its menu item (F8 and F9 the first two).
  std::array<int32_t, kModuleSlots> Simulation{};
  SyncModule* Sync = nullptr;
  // The sync module's answer for the machine definition read last.
  int32_t SyncServes = 0;
  // The editor link follows a run (and its subprograms): the run's reader
  // records the cursor moves, the main thread takes them from EditorMoves.
  std::atomic<int32_t> EditorFollowRun{0};
  std::atomic<int32_t> EditorFollowSubprograms{0};
  EditorMoveQueue EditorMoves;
};

// The read slot whose file endings (";"-separated, compared without regard
// to case) end the file name; -1 when none does.
int32_t ChooseReadModule(const ModuleLinks& links, std::string_view fileName);

// The load module whose file endings end the file name (as
// ChooseReadModule compares them); none when no module's do.
LoadModule* ChooseLoadModule(const ModuleLinks& links, std::string_view fileName);
// Every load module's file endings, one a list entry.
std::vector<std::string> LoadModuleEndings(const ModuleLinks& links);

// The module of a read slot; none for an empty or unknown slot.
ReadModule* ReadModuleOf(const ModuleLinks& links, int32_t slot);

// Every read module's path colours, slot by slot, for its pens.
std::vector<std::vector<Colour>> ReadModulePathColours(const ModuleLinks& links);

}  // namespace vestan
