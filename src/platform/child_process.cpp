/*
 * Turns a command text into argument strings, then starts the program with posix_spawnp and no
 * shell and blocks until it ends. The child's environment is this process's entries, minus any
 * whose name appears in the given list, followed by that list.
 */
#include "platform/child_process.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace vestan {

std::vector<std::string> SplitCommandArguments(std::string_view text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at >= text.size()) break;
    std::string part;
    bool quoted = false;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      // Quotes only toggle grouping and are never copied, so a"b c"d gives the single part ab cd,
      // and "" alone gives an empty part.
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      } else {
        part += c;
      }
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

ChildResult RunChildProcess(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment) {
  ChildResult result;
  if (arguments.empty() || arguments[0].empty()) {
    result.Error = "no program named";
    return result;
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // posix_spawnp takes non-const pointers; the strings outlive the call, since arguments is held
  // for its whole span.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The inherited entries but those environment names anew, then those.
  std::vector<char*> envp;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view inherited(*entry);
    const std::string_view name = inherited.substr(0, inherited.find('='));
    // Names are compared up to '=', so PATH=/x given here drops the inherited PATH entry.
    const bool replaced = std::any_of(
        environment.begin(), environment.end(),
        [&](const std::string& e) { return std::string_view(e).substr(0, e.find('=')) == name; });
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data());
  if (spawned != 0) {
    result.Error = std::strerror(spawned);
    return result;
  }
  result.Started = true;
  int status = 0;
  // A wait cut short by a signal is retried; another failure leaves Started true with ExitStatus
  // -1.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      result.Error = std::strerror(errno);
      result.ExitStatus = -1;
      return result;
    }
  }
  if (WIFEXITED(status)) {
    result.ExitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // For example, a child ended by signal 9 reports 137.
    result.ExitStatus = 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace vestan
