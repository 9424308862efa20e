// A system library that only some jobs need (drawing, images, compressed
// model files): loaded when a job first asks for it, not when the program
// starts, and kept for the rest of the process (a driver is never unloaded
// under what it made). Its functions are found by name.
#pragma once

#include <initializer_list>
#include <string>
#include <type_traits>

namespace vestan {

class SystemLibrary {
 public:
  // Loads the first of names that loads; false, with the loader's reason in
  // error when given, when none does.
  bool Open(std::initializer_list<const char*> names, std::string* error = nullptr);
  bool IsOpen() const { return handle_ != nullptr; }
  // The entry named so; null when the library has none or is not open.
  void* Entry(const char* name) const;
  // Sets function to the entry named so; false (function untouched) when
  // there is none.
  template <typename F>
  bool Find(F*& function, const char* name) const {
    static_assert(std::is_function_v<F>);
    void* entry = Entry(name);
    if (entry == nullptr) return false;
    function = reinterpret_cast<F*>(entry);
    return true;
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace vestan
