#include "platform/host.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/path_text.h"
#include "foundation/text_encoding.h"
#include "platform/file_open.h"
#include "platform/log_file.h"

namespace vestan {

namespace {

// One line, escaped already.
void WriteLineToStderr(std::string_view text) {
  const std::string line = std::string(text) + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

HeadlessHost::HeadlessHost(std::string logPath, bool echoToStderr)
    : logPath_(std::move(logPath)), echoToStderr_(echoToStderr) {}

MessageAnswer HeadlessHost::ShowMessage(const HostMessage& message) {
  Log(message.Caption + ": " + message.Text);
  return message.UnattendedAnswer;
}

void HeadlessHost::SetWindowTitle(std::string_view title) {
  if (echoToStderr_) WriteLineToStderr(Escaped(title));
}

std::string HeadlessHost::Escaped(std::string_view text) const {
  return EscapeControlCharacters(text, CodingOfLanguage(plainLog_));
}

HeadlessHost::~HeadlessHost() {
  // Held lines whose file was never set go where the log would have gone.
  if (holding_) WriteLogEntries(held_);
}

void HeadlessHost::SetLogPath(std::string logPath) {
  logPath_ = std::move(logPath);
  if (!holding_) return;
  holding_ = false;
  WriteLogEntries(held_);
  held_.clear();
}

void HeadlessHost::WriteLogEntries(const std::string& entries) const {
  if (logPath_.empty() || entries.empty()) return;
  // A log folder that does not exist yet is made (one level), as the log
  // file's own opening does.
  FileStream stream = OpenOutputFile(true, logPath_, FolderPart(logPath_), nullptr, 0);
  if (!stream) {
    SayLogNotWritten(errno);
    return;
  }
  std::fwrite(entries.data(), 1, entries.size(), stream.get());
}

void HeadlessHost::SayLogNotWritten(int error) const {
  if (logRefusalSaid_.exchange(true)) return;
  const bool english = plainLog_;
  // What stands at the name says more than the open's error (a pipe
  // without a reader gives "No such device or address").
  struct stat st {};
  std::string reason;
  if (::stat(ToNativePath(logPath_).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISFIFO(st.st_mode))
      reason = english ? "it is a pipe, not a file" : "ファイルではなくパイプです";
    else if (S_ISDIR(st.st_mode))
      reason = english ? "it is a folder, not a file" : "ファイルではなくフォルダです";
    else
      reason = english ? "it is not a regular file" : "通常のファイルではありません";
  } else {
    reason = std::strerror(error != 0 ? error : EIO);
  }
  WriteLineToStderr(Escaped(english ? "vestan9: the log " + logPath_ + " is not written: " + reason
                                    : "vestan9: ログ " + logPath_ + " は書き込まれません: " + reason));
}

void HeadlessHost::Log(std::string_view raw) {
  // Every entry is one line of text, whatever input it quotes; the line end
  // some messages carry for their box is the entry's own.
  while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.remove_suffix(1);
  // A control character of what the line quotes (a file name, an NC line)
  // is written escaped.
  const std::string text = Escaped(raw);
  if (echoToStderr_) WriteLineToStderr(text);
  const std::string entry =
      plainLog_ ? FormatLogEntry(LocalTimeNow(), text, kPlainLogSeparator) + "\n"
                : FormatLogEntry(LocalTimeNow(), Utf8ToCp932(text)) + "\n";
  if (holding_) {
    held_ += entry;
    return;
  }
  WriteLogEntries(entry);
}

bool HeadlessHost::OpenWithDesktop(std::string_view path) {
  Log("Not opened (no desktop): " + std::string(path));
  return false;
}

bool HeadlessHost::StartProgram(const ProgramStart& start) {
  std::string line = "Not started (no desktop): " + start.Program;
  for (const std::string& argument : start.Arguments) line += " " + argument;
  Log(line);
  return false;
}

}  // namespace vestan
