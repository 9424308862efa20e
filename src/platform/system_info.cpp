/*
 * Gathers what the program reports about the machine: the system's name and version code, memory
 * in KB, processor count and kind, other desktop windows and process start times. The Get
 * functions read /etc and /proc files and call uname, sysconf and getrlimit, keeping defaults when
 * a source fails. The parsers OsReleaseName, ProcKilobytes, ParseCpuInfo and StatStartTicks work
 * on text alone. They share TrimInfo, ForEachInfoLine and LeadingInteger, so tests can feed them
 * strings.
 */
#include "platform/system_info.h"

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/file_open.h"

namespace vestan {

namespace {

// The usual user address space of a 64-bit process: 128 TiB.
constexpr double kAddressSpaceBytes = 140737488355328.0;

// A trailing \r is trimmed so CRLF lines parse; only blanks and tabs are trimmed at the front.
std::string_view TrimInfo(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Calls f(line) for every line of text until f returns false.
template <class F>
void ForEachInfoLine(std::string_view text, F f) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline is still passed; a trailing newline adds no empty line, so
    // "a\nb\n" gives "a" and "b".
    if (!f(line) || end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// A shell-style value of os-release: quotes removed, backslash escapes taken.
std::string Unquote(std::string_view value) {
  value = TrimInfo(value);
  // The quotes are stripped only when the same quote opens and closes the value; a lone quote
  // character stays.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash drops itself and keeps the next character: x \"y\" becomes x "y". A backslash at
    // the end is kept.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out.push_back(value[i]);
  }
  return out;
}

// from_chars stops at the first non-digit, so "1234 kB" gives 1234; text without leading digits,
// or with a leading '+', gives -1.
int64_t LeadingInteger(std::string_view text) {
  text = TrimInfo(text);
  int64_t value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : -1;
}

std::optional<std::string> ReadSystemFile(const char* path) { return ReadFileBytes(path); }

}  // namespace

// For example, 80 gives 280, 150 gives 250, 0 or less gives 200, and 250 stays 250.
int32_t StoredOsVersionCode(int32_t code) {
  if (code >= 200) return code;
  if (code >= 100) return code + 100;
  if (code <= 0) return kOsCodeUnrecognised;
  return code + 200;
}

// wide only adds 100, and StoredOsVersionCode maps both 80 and 180 to 280.
int32_t GetOsVersionNumbers(int32_t wide, int32_t& build) {
  build = 0;
  return kOsBaseCodeLaterClient + (wide == 1 ? 100 : 0);
}

OsVersion GetOsName() {
  OsVersion version;
  version.Code = StoredOsVersionCode(GetOsVersionNumbers(0, version.Build));
  std::optional<std::string> release = ReadSystemFile("/etc/os-release");
  if (!release) release = ReadSystemFile("/usr/lib/os-release");
  if (release) version.Name = OsReleaseName(*release);
  utsname system{};
  if (::uname(&system) == 0) {
    // Without os-release, the name is only the kernel's sysname and release; without uname, only
    // the distribution's name.
    if (!version.Name.empty()) version.Name += ", ";
    version.Name += std::string(system.sysname) + " " + system.release;
  }
  return version;
}

MemoryStatusKb GetMemoryStatusKb() {
  MemoryStatusKb memory;
  if (const std::optional<std::string> info = ReadSystemFile("/proc/meminfo")) {
    const int64_t total = ProcKilobytes(*info, "MemTotal");
    int64_t available = ProcKilobytes(*info, "MemAvailable");
    // When there is no MemAvailable line, MemFree stands in.
    if (available < 0) available = ProcKilobytes(*info, "MemFree");
    const int64_t swapTotal = ProcKilobytes(*info, "SwapTotal");
    const int64_t swapFree = ProcKilobytes(*info, "SwapFree");
    if (total >= 0) memory.TotalPhysical = static_cast<double>(total);
    if (available >= 0) memory.AvailablePhysical = static_cast<double>(available);
    // Absent swap (-1) counts as 0. A missing MemTotal leaves TotalPhysical at 0, so the page file
    // total is then swap alone.
    memory.TotalPageFile =
        memory.TotalPhysical + static_cast<double>(swapTotal > 0 ? swapTotal : 0);
    memory.AvailablePageFile =
        memory.AvailablePhysical + static_cast<double>(swapFree > 0 ? swapFree : 0);
  }
  double addressSpace = kAddressSpaceBytes;
  rlimit limit{};
  // Only a finite address-space limit below 128 TiB lowers the figure. A 4 GiB limit gives 4194304
  // KB.
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<double>(limit.rlim_cur) < addressSpace)
    addressSpace = static_cast<double>(limit.rlim_cur);
  memory.TotalVirtual = addressSpace / 1024.0;
  memory.AvailableVirtual = memory.TotalVirtual;
  if (const std::optional<std::string> status = ReadSystemFile("/proc/self/status")) {
    const int64_t used = ProcKilobytes(*status, "VmSize");
    // VmSize is in kB like TotalVirtual. When it is absent or not below the total, the available
    // figure stays at the total.
    if (used > 0 && static_cast<double>(used) < memory.TotalVirtual)
      memory.AvailableVirtual = memory.TotalVirtual - static_cast<double>(used);
  }
  return memory;
}

ProcessorInfo GetProcessorInfo() {
  ProcessorInfo info;
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  // When sysconf fails, the count is 1.
  info.Count = online > 0 ? static_cast<int32_t>(online) : 1;
  utsname system{};
  // When uname fails, machine is empty: Type is 0 and /proc/cpuinfo is not read.
  const std::string_view machine = ::uname(&system) == 0 ? system.machine : "";
  const bool x86 = machine == "x86_64" || machine == "i386" || machine == "i486" ||
                   machine == "i586" || machine == "i686";
  info.Type = machine == "x86_64" ? 8664 : (x86 ? 586 : 0);
  if (x86) {
    if (const std::optional<std::string> cpuinfo = ReadSystemFile("/proc/cpuinfo")) {
      const CpuIdentity cpu = ParseCpuInfo(*cpuinfo);
      // A missing family (-1) gives a level of 0.
      info.Level = cpu.Family > 0 ? cpu.Family : 0;
      // A 16-bit revision, as the original platform gives it.
      if (cpu.Model >= 0 && cpu.Stepping >= 0)
        info.Revision = ((cpu.Model & 0xFF) << 8) | (cpu.Stepping & 0xFF);
    }
  }
  return info;
}

int32_t CountOtherWindows(ProcessServices& services, bool list) {
  const uint64_t own = services.OwnWindow();
  std::string text;
  int32_t count = 0;
  for (const DesktopWindow& window : services.TopLevelWindows()) {
    // Only the program's own main window is excluded, matched by id.
    if (window.Id == own) continue;
    ++count;
    if (list) text += "\"" + window.Title + "\" " + window.ClassName + "\n";
  }
  if (!list) return count;
  const std::string path = "otherwin.txt";
  std::string error;
  // The file is written even with no other windows, and then it is empty. On failure the count is
  // still returned and the reason is logged.
  if (ReplaceFileContents(path, text, &error) != kFileReplaced) {
    services.Log(path + ": " + error);
    return count;
  }
  if (!services.OpenWithDesktop(path)) services.Log(path + ": it could not be opened.");
  return count;
}

// The token for field 22 must be all digits up to its end, else 0. A text without ")" also gives
// 0.
uint64_t StatStartTicks(std::string_view stat) {
  // The command name in parentheses may hold blanks and parentheses itself:
  // the fields are counted after its last ")" (field 3 is the first there).
  const size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return 0;
  std::string_view rest = stat.substr(close + 1);
  for (int field = 3; field <= 22; ++field) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // find returns npos for the last field, and min turns that into the remaining length.
    const size_t end = std::min(rest.find(' '), rest.size());
    if (field == 22) {
      uint64_t ticks = 0;
      const auto [next, ec] = std::from_chars(rest.data(), rest.data() + end, ticks);
      return ec == std::errc() && next == rest.data() + end ? ticks : 0;
    }
    rest.remove_prefix(end);
  }
  return 0;
}

uint64_t ProcessStartTicks(int64_t pid) {
  // A pid of 0 or less gives 0 without reading any file.
  if (pid <= 0) return 0;
  const std::optional<std::string> stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  return stat ? StatStartTicks(*stat) : 0;
}

DwmComposition QueryDwmComposition(int32_t storedCode) {
  DwmComposition composition;
  // The 280 that GetOsName stores falls in the range, so Present is 1 here; Enabled is never set.
  composition.Present = storedCode >= 240 && storedCode <= 299 ? 1 : 0;
  return composition;
}

bool SetMainThreadIdealProcessor(int32_t idealProcessor, int32_t processorCount) {
  // Only a check: ideal 3 with 4 processors gives true, ideal 4 with 4 gives false.
  return idealProcessor >= 0 && processorCount >= 2 && processorCount > idealProcessor;
}

std::string OsReleaseName(std::string_view osRelease) {
  std::string pretty, name, version;
  // A key that appears twice keeps its last value.
  ForEachInfoLine(osRelease, [&](std::string_view line) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return true;
    const std::string_view key = TrimInfo(line.substr(0, equals));
    const std::string value = Unquote(line.substr(equals + 1));
    if (key == "PRETTY_NAME") pretty = value;
    if (key == "NAME") name = value;
    if (key == "VERSION") version = value;
    return true;
  });
  if (!pretty.empty()) return pretty;
  // NAME alone is returned when VERSION is empty.
  if (!name.empty() && !version.empty()) return name + " " + version;
  return name;
}

int64_t ProcKilobytes(std::string_view text, std::string_view key) {
  int64_t value = -1;
  ForEachInfoLine(text, [&](std::string_view line) {
    // The key must be followed directly by ':', so "MemTotal" does not match a "MemTotalX:" line.
    // The first match stops the scan.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') return true;
    value = LeadingInteger(line.substr(key.size() + 1));
    return false;
  });
  return value;
}

CpuIdentity ParseCpuInfo(std::string_view cpuinfo) {
  CpuIdentity cpu;
  bool seen = false;
  ForEachInfoLine(cpuinfo, [&](std::string_view line) {
    // Blank lines before any content are skipped; the first blank line after content ends the
    // scan.
    if (TrimInfo(line).empty()) return !seen;  // a blank line ends the first processor
    seen = true;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    const std::string_view key = TrimInfo(line.substr(0, colon));
    const int64_t value = LeadingInteger(line.substr(colon + 1));
    // A value that is missing or does not fit in int32_t becomes -1.
    const int32_t field = value >= 0 && value <= INT32_MAX ? static_cast<int32_t>(value) : -1;
    if (key == "cpu family") cpu.Family = field;
    if (key == "model") cpu.Model = field;
    if (key == "stepping") cpu.Stepping = field;
    return true;
  });
  return cpu;
}

}  // namespace vestan
