// The built vestan9 executable, copied into a folder of its own (so that
// folder is both its current and its program folder) and run there; and a
// folder holding the shipped definitions and example program beside it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_folder.h"

namespace vestan::testing {

struct Program {
  ScratchFolder Folder;
  Program() { std::filesystem::copy_file(VESTAN9_EXECUTABLE, Folder / "vestan9"); }
  // Runs it with the arguments; returns its exit status as the shell sees
  // it. A guard ends a program that hangs.
  int Run(const std::string& arguments, const std::string& environment = "") {
    // Without a display, whatever the test run has: these are the headless
    // program's tests.
    const std::string command = "cd '" + Folder.Path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                environment + " timeout 60 ./vestan9 " + arguments +
                                " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const std::string& name) const { return ScratchFolder::Read(Folder / name); }
};

struct ExampleFolder : Program {
  ExampleFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(VESTAN_DATA_DIR))
      std::filesystem::copy_file(entry.path(), Folder / entry.path().filename().string());
  }
  // Replaces a settings line of the shipped vestan.ini.
  void Setting(const std::string& from, const std::string& to) {
    std::string settings = Read("vestan.ini");
    ASSERT_NE(settings.find(from), std::string::npos) << from;
    settings.replace(settings.find(from), from.size(), to);
    Folder.Write("vestan.ini", settings);
  }
};

}  // namespace vestan::testing
