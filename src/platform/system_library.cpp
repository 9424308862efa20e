/*
 * Loads a system library on first use by trying each name in turn, then finds its entries by name
 * with dlsym. Once one load succeeds, every later Open returns true at once.
 */
#include "platform/system_library.h"

#include <dlfcn.h>

namespace vestan {

bool SystemLibrary::Open(std::initializer_list<const char*> names, std::string* error) {
  if (handle_ != nullptr) return true;
  std::string reasons;
  for (const char* name : names) {
    // Never unloaded: a dlclose is left out on purpose.
    handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ != nullptr) return true;
    const char* why = dlerror();
    if (!reasons.empty()) reasons += "; ";
    // Each failure adds dlerror's text, or the bare name when dlerror gives none, joined by "; ".
    reasons += why != nullptr ? why : name;
  }
  if (error != nullptr) *error = reasons;
  return false;
}

void* SystemLibrary::Entry(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace vestan
