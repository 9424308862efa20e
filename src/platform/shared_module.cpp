#include "platform/shared_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_open.h"

namespace vestan {

SharedModule::SharedModule(SharedModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedModule& SharedModule::operator=(SharedModule&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool SharedModule::Open(const std::string& path, std::string* error) {
  Close();
  // Only a regular file: the loader's own open would wait for ever on a
  // pipe standing where a module is looked for.
  const int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) {
    if (error != nullptr) *error = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    return false;
  }
  ::close(fd);
  // Its own symbols stay its own: two modules may name an entry alike.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr && error != nullptr) {
    const char* why = dlerror();
    *error = why != nullptr ? why : "the module could not be loaded";
  }
  return handle_ != nullptr;
}

void* SharedModule::Entry(std::string_view name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, std::string(name).c_str());
}

bool SharedModule::IsFunction(void* entry) {
  if (entry == nullptr) return false;
  Dl_info info{};
  void* found = nullptr;
  if (dladdr1(entry, &info, &found, RTLD_DL_SYMENT) == 0 || found == nullptr) return false;
  const auto* symbol = static_cast<const ElfW(Sym)*>(found);
  const unsigned type = ELF64_ST_TYPE(symbol->st_info);
  return type == STT_FUNC || type == STT_GNU_IFUNC;
}

void SharedModule::Close() {
  if (handle_ != nullptr) dlclose(std::exchange(handle_, nullptr));
}

}  // namespace vestan
