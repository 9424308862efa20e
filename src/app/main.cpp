// The vestan9 executable: the command line handed to the start-up, its exit
// code returned to the shell (-1 shows as 255). With a display the program
// opens its window (the window's face, a module beside the program); without
// one, or when the module cannot start, it runs headless.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/headless_platform.h"
#include "app/start_up.h"
#include "automation/command_line.h"
#include "foundation/text_encoding.h"
#include "platform/process_paths.h"
#include "platform/shared_module.h"
#include "platform/termination_signals.h"

namespace {

bool DisplayThere() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The window's platform, or none (the reason on stderr).
std::unique_ptr<vestan::ShellPlatform> WindowPlatform(vestan::SharedModule& module, int* argc,
                                                      char** argv) {
  std::string folder = vestan::ProgramFile();
  folder.erase(folder.find_last_of('/') + 1);
  std::string error;
  if (!module.Open(folder + vestan::kWindowModuleName, &error)) {
    std::fprintf(stderr, "vestan9: no window (%s); running without one\n",
                 vestan::EscapeControlCharacters(error, vestan::TextCoding::kUtf8).c_str());
    return nullptr;
  }
  const auto make =
      reinterpret_cast<vestan::MakeWindowPlatform>(module.Entry(vestan::kWindowModuleEntry));
  vestan::ShellPlatform* platform = make != nullptr ? make(argc, argv, &error) : nullptr;
  if (platform == nullptr) {
    if (make == nullptr) error = "the window module has no entry";
    std::fprintf(stderr, "vestan9: no window (%s); running without one\n",
                 vestan::EscapeControlCharacters(error, vestan::TextCoding::kUtf8).c_str());
  }
  return std::unique_ptr<vestan::ShellPlatform>(platform);
}

}  // namespace

int main(int argc, char* argv[]) {
  // First: a SIGTERM or SIGINT from here to the process's end asks it to end
  // rather than killing it: while the job runs it ends with 143 or 130 (one
  // taken before the job's watcher is there is answered when it comes), and
  // once the job has ended (after the log's last line) the job's own code
  // stands.
  vestan::InstallTerminationHandler();
  // Images and movies without a window are drawn by Mesa, whose shader cache
  // would otherwise go into the user's cache folder: a headless job leaves
  // nothing outside the files it was asked for. Set before any thread runs.
  const bool display = DisplayThere();
  if (!display) ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  vestan::LaunchArguments arguments;
  arguments.CommandLine = vestan::JoinCommandLine(argc, argv);
  // "--help", or an option it does not know: the usage, and nothing started.
  const vestan::CommandLineUsageCheck usage = vestan::CheckCommandLineUsage(arguments.CommandLine);
  if (usage.HelpAsked) {
    std::printf("%s\n", std::string(vestan::CommandLineUsage()).c_str());
    return 0;
  }
  if (usage.Refused) {
    // The notes quote the arguments; the language is not known yet.
    for (const std::string& note : usage.Notes)
      std::fprintf(stderr, "%s\n",
                   vestan::EscapeControlCharacters(note, vestan::TextCoding::kUtf8).c_str());
    std::fprintf(stderr, "%s\n", std::string(vestan::CommandLineUsage()).c_str());
    return 2;
  }
  const char* trace = std::getenv("VESTAN_TRACE");
  arguments.Trace = trace != nullptr && std::string_view(trace) == "1";
  const char* rebuild = std::getenv("VESTAN_REBUILD_LISTS");
  arguments.RebuildLists = rebuild != nullptr && std::string_view(rebuild) == "1";
  // The module outlives the platform it made.
  vestan::SharedModule module;
  std::unique_ptr<vestan::ShellPlatform> platform;
  if (display) platform = WindowPlatform(module, &argc, argv);
  if (!platform) platform = std::make_unique<vestan::HeadlessPlatform>();
  const int32_t code = vestan::RunVestan9(std::move(arguments), *platform);
  platform.reset();
  return code;
}
