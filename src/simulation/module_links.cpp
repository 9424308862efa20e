/*
 * Finds the plug-in module that serves a file by its ending, lists the load modules' endings and
 * path colours, and passes editor cursor moves between threads. Ending lists are ";"-separated.
 * Read and load slots are scanned in slot order, and the first filled slot whose list matches
 * wins. EditorMoveQueue guards its vector with a mutex: the run thread pushes and the main thread
 * takes.
 */
#include "simulation/module_links.h"

#include "modelfiles/dme_file.h"

namespace vestan {

// An empty batch returns before taking the lock, so the run thread does not contend for nothing.
void EditorMoveQueue::Push(std::vector<EditorCursorMove>& moves) {
  if (moves.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  moves_.insert(moves_.end(), moves.begin(), moves.end());
  // Cleared while the lock is held, so the caller can reuse its vector for the next step's moves.
  moves.clear();
}

std::vector<EditorCursorMove> EditorMoveQueue::Take() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<EditorCursorMove> taken;
  // The swap hands over the whole buffer and leaves the queue empty, so each move is taken exactly
  // once and in push order.
  taken.swap(moves_);
  return taken;
}

namespace {

// One of the ";"-separated endings of list ends the file name.
bool EndsWithOneOf(std::string_view fileName, std::string_view list) {
  // Example: ".NC;;.TXT" tries ".NC", skips the empty middle entry, then tries ".TXT".
  while (!list.empty()) {
    const size_t semicolon = list.find(';');
    const std::string_view entry = list.substr(0, semicolon);
    if (!entry.empty() && HasFileEnding(fileName, entry)) return true;
    // The last entry has no ";", so the loop stops after it.
    if (semicolon == std::string_view::npos) break;
    list.remove_prefix(semicolon + 1);
  }
  return false;
}

}  // namespace

// Empty slots are passed over, even if a suffix is still set for them.
int32_t ChooseReadModule(const ModuleLinks& links, std::string_view fileName) {
  for (size_t slot = 0; slot < links.Read.size(); ++slot) {
    const ReadModuleSlot& read = links.Read[slot];
    if (read.Module != nullptr && EndsWithOneOf(fileName, read.Suffix))
      return static_cast<int32_t>(slot);
  }
  return -1;
}

// When several load modules claim the same ending, the lowest slot wins.
LoadModule* ChooseLoadModule(const ModuleLinks& links, std::string_view fileName) {
  for (const LoadModuleSlot& load : links.Load)
    if (load.Module != nullptr && EndsWithOneOf(fileName, load.Suffix)) return load.Module;
  return nullptr;
}

std::vector<std::string> LoadModuleEndings(const ModuleLinks& links) {
  std::vector<std::string> endings;
  for (const LoadModuleSlot& load : links.Load) {
    if (load.Module == nullptr) continue;
    std::string_view list = load.Suffix;
    while (!list.empty()) {
      const size_t semicolon = list.find(';');
      // A leading ";" gives an empty entry, and that entry is not listed.
      if (semicolon != 0) endings.emplace_back(list.substr(0, semicolon));
      if (semicolon == std::string_view::npos) break;
      list.remove_prefix(semicolon + 1);
    }
  }
  return endings;
}

ReadModule* ReadModuleOf(const ModuleLinks& links, int32_t slot) {
  // A negative slot, or one from 3 upwards, is refused before indexing. A slot in range may still
  // hold no module.
  if (slot < 0 || static_cast<size_t>(slot) >= links.Read.size()) return nullptr;
  return links.Read[static_cast<size_t>(slot)].Module;
}

// Empty slots are skipped, so an index into the result counts filled slots, not slot numbers. For
// example, with slots 0 and 2 filled, entry 1 belongs to slot 2.
std::vector<std::vector<Colour>> ReadModulePathColours(const ModuleLinks& links) {
  std::vector<std::vector<Colour>> colours;
  for (const ReadModuleSlot& read : links.Read) {
    if (read.Module != nullptr) colours.push_back(read.PathColours);
  }
  return colours;
}

}  // namespace vestan
