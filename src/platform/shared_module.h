// A shared object loaded at run time (the window's face, plug-in modules):
// opened with dlopen, its entries found by name, closed when it goes.
#pragma once

#include <string>
#include <string_view>

namespace vestan {

class SharedModule {
 public:
  SharedModule() = default;
  ~SharedModule() { Close(); }
  SharedModule(const SharedModule&) = delete;
  SharedModule& operator=(const SharedModule&) = delete;
  SharedModule(SharedModule&& other) noexcept;
  SharedModule& operator=(SharedModule&& other) noexcept;

  // Loads the module at path; false with the loader's reason in error.
  bool Open(const std::string& path, std::string* error = nullptr);
  bool IsOpen() const { return handle_ != nullptr; }
  // The entry named so; null when the module has none.
  void* Entry(std::string_view name) const;
  // Whether an entry found here is a function's: the module's symbol table
  // gives its symbol the type of a function (a data symbol of the same name
  // would be jumped into when called).
  static bool IsFunction(void* entry);
  void Close();

 private:
  void* handle_ = nullptr;
};

}  // namespace vestan
