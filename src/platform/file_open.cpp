#include "platform/file_open.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "foundation/path_text.h"
#include "platform/host.h"

namespace vestan {

namespace fs = std::filesystem;

namespace {

std::string ErrorText(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// The file a write to path really replaces: the end of a chain of links.
std::string WriteTarget(const std::string& native) {
  std::error_code ec;
  if (!fs::is_symlink(native, ec)) return native;
  const fs::path target = fs::weakly_canonical(native, ec);
  return ec ? native : target.string();
}

bool WriteAll(int fd, std::string_view content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The number of the process that wrote a temporary file of this program
// named prefix + number + "_" or "-" + ...; none for any other name.
std::optional<pid_t> WriterOfTemporary(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  size_t at = prefix.size();
  int64_t pid = 0;
  while (at < name.size() && at - prefix.size() < 10 && name[at] >= '0' && name[at] <= '9')
    pid = pid * 10 + (name[at++] - '0');
  if (at == prefix.size() || at >= name.size() || (name[at] != '_' && name[at] != '-') ||
      pid <= 0 || pid > std::numeric_limits<pid_t>::max())
    return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string TemporaryPrefix(const std::string& target) {
  return fs::path(target).filename().string() + ".tmp";
}

}  // namespace

void RemoveStaleTemporaries(std::string_view folder, std::string_view prefix) {
  const fs::path where = folder.empty() ? fs::path(".") : fs::path(ToNativePath(folder));
  std::error_code ec;
  fs::directory_iterator it(where, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<pid_t> writer = WriterOfTemporary(name, prefix);
    if (!writer || *writer == ::getpid() || ProcessExists(*writer)) continue;
    const std::string path = it->path().string();
    // A writer elsewhere holds its file locked while it writes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

int OpenRegularFile(std::string_view name, int flags, unsigned mode) {
  if (name.empty()) {
    errno = ENOENT;
    return -1;
  }
  // Without O_NONBLOCK the open itself would wait for a pipe's other end.
  const int fd = ::open(ToNativePath(name).c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    // Something other than a file: EINVAL; a failed stat keeps its reason.
    const int error = stated ? EINVAL : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

FileStream OpenFileStream(std::string_view name, const char* mode) {
  if (name.empty() || mode == nullptr) return FileStream();
  // The open(2) flags of a stdio mode.
  const std::string_view m(mode);
  const bool plus = m.find('+') != std::string_view::npos;
  int flags = 0;
  switch (m.empty() ? '\0' : m.front()) {
    case 'r':
      flags = plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return FileStream();
  }
  if (m.find('x') != std::string_view::npos) flags |= O_EXCL;
  const int fd = OpenRegularFile(name, flags);
  if (fd < 0) return FileStream();
  std::FILE* stream = ::fdopen(fd, mode);
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return FileStream(stream);
}

std::optional<uint64_t> StreamSize(std::FILE* stream) {
  struct stat st {};
  if (stream == nullptr || ::fstat(::fileno(stream), &st) != 0 || st.st_size < 0)
    return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

namespace {

void WarnWriteProtected(Host& host, std::string_view path, int32_t englishMode) {
  HostMessage message;
  message.Caption = std::string(path);
  message.Text = englishMode != 0 ? "Write protect" : "書き込み保護されています";
  message.Icon = MessageIcon::kWarning;
  message.Topmost = true;
  host.ShowMessage(message);
}

}  // namespace

FileStream OpenOutputFile(bool append, std::string_view path, std::string_view folder,
                          Host* warnHost, int32_t englishMode) {
  const char* mode = append ? "a" : "w";
  errno = 0;
  FileStream stream = OpenFileStream(path, mode);
  if (!stream && errno == ENOENT && !folder.empty()) {
    std::error_code ec;
    fs::create_directory(ToNativePath(folder), ec);  // one level only
    stream = OpenFileStream(path, mode);
  }
  if (!stream && warnHost != nullptr) WarnWriteProtected(*warnHost, path, englishMode);
  return stream;
}

namespace {

// The bytes left in an open stream; none on a read error.
std::optional<std::string> ReadStreamBytes(const FileStream& stream) {
  std::string content;
  // Read in place, into room for the file's size (it may still grow or
  // shrink while read).
  const std::optional<uint64_t> expected = StreamSize(stream.get());
  size_t used = 0;
  content.resize(expected ? static_cast<size_t>(*expected) + 1 : 65536);
  size_t n = 0;
  while ((n = std::fread(content.data() + used, 1, content.size() - used, stream.get())) > 0) {
    used += n;
    if (used == content.size()) content.resize(content.size() * 2);
  }
  content.resize(used);
  if (std::ferror(stream.get())) return std::nullopt;
  return content;
}

}  // namespace

std::optional<std::string> ReadFileBytes(std::string_view path) {
  FileStream stream = OpenFileStream(path, "rb");
  if (!stream) return std::nullopt;
  return ReadStreamBytes(stream);
}

bool CanOpenForReading(std::string_view path) {
  // Only regular files: a folder cannot be read and a pipe or device would block.
  return static_cast<bool>(OpenFileStream(path, "r"));
}

int32_t ReplaceFileContents(std::string_view path, std::string_view content, std::string* error) {
  ReplacementFile file;
  if (const int32_t opened = file.Open(path, error); opened != kFileReplaced) return opened;
  file.Write(content);
  return file.Commit(error);
}

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
  fd_ = -1;
}

int32_t ReplacementFile::Open(std::string_view path, std::string* error, ReplacementSync sync,
                              LinkAtName link) {
  static std::atomic<unsigned> counter{0};
  Discard();
  failure_ = 0;
  syncFailure_.store(0);
  sync_ = sync;
  written_ = startedWriteback_ = 0;
  struct stat old {};
  if (link == LinkAtName::kFollow) {
    target_ = WriteTarget(ToNativePath(path));
    existed_ = ::stat(target_.c_str(), &old) == 0;
  } else {
    // The name itself: a link there is replaced like any old report, and
    // the new one is made as a new file is.
    target_ = ToNativePath(path);
    existed_ = ::lstat(target_.c_str(), &old) == 0;
    if (existed_ && S_ISLNK(old.st_mode)) {
      existed_ = false;
      old = {};
    } else if (existed_ && !S_ISREG(old.st_mode)) {
      if (error != nullptr) *error = "something other than a file stands at its name";
      return kFileTempNotCreated;
    }
  }
  mode_ = static_cast<uint32_t>(old.st_mode & 07777);
  // A write-protected file stays as it is, as it would for any other program
  // (the rename beside it would otherwise replace it, even for root).
  if (existed_ && (old.st_mode & S_IWUSR) == 0) {
    if (error != nullptr) *error = "the file is write-protected";
    return kFileNotWritten;
  }
  // What an earlier save of this file, killed half-way, left beside it.
  const std::string prefix = TemporaryPrefix(target_);
  RemoveStaleTemporaries(fs::path(target_).parent_path().string(), prefix);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = target_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    if (error != nullptr)
      *error = ErrorText("cannot create a temporary file beside the file", errno);
    return kFileTempNotCreated;
  }
  // Held while written, so that no other machine's save takes it for stale.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  return kFileReplaced;
}

bool ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0 || failure_ != 0) return false;
  if (!WriteAll(fd_, bytes)) failure_ = errno != 0 ? errno : EIO;
  written_ += bytes.size();
  // A file synced before its rename has its pages sent to the disk while
  // the rest is written: the sync then waits for the last of them only.
  if (failure_ == 0 && sync_ == ReplacementSync::kBeforeRename &&
      written_ - startedWriteback_ >= kWritebackBytes) {
    ::sync_file_range(fd_, static_cast<off_t>(startedWriteback_),
                      static_cast<off_t>(written_ - startedWriteback_), SYNC_FILE_RANGE_WRITE);
    startedWriteback_ = written_;
  }
  return failure_ == 0;
}

bool ReplacementFile::WriteAt(uint64_t offset, std::string_view bytes) {
  if (fd_ < 0 || failure_ != 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReplacementFile::SyncWritten() {
  if (fd_ < 0 || sync_ != ReplacementSync::kBeforeRename) return true;
  if (::fdatasync(fd_) == 0) return true;
  int expected = 0;
  syncFailure_.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
  return false;
}

int32_t ReplacementFile::Commit(std::string* error) {
  if (fd_ < 0) {
    if (error != nullptr) *error = "the file was not opened";
    return kFileNotWritten;
  }
  int failure = failure_ != 0 ? failure_ : syncFailure_.load();
  if (failure == 0 && existed_ && ::fchmod(fd_, mode_) != 0) failure = errno;
  if (failure == 0 && sync_ == ReplacementSync::kBeforeRename && ::fsync(fd_) != 0) failure = errno;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp_.c_str());
    if (error != nullptr) *error = ErrorText("cannot write the file", failure);
    return kFileNotWritten;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    failure = errno;
    ::unlink(temp_.c_str());
    if (error != nullptr) *error = ErrorText("cannot replace the file", failure);
    return kFileNotRenamed;
  }
  return kFileReplaced;
}

int32_t ReportStream::Open(std::string_view path, std::string* error) {
  pending_.clear();
  return file_.Open(path, error, ReplacementSync::kBeforeRename, LinkAtName::kReplace);
}

void ReportStream::Write(std::string_view bytes) {
  if (!file_.IsOpen()) return;
  pending_ += bytes;
  if (pending_.size() < kPieceBytes) return;
  file_.Write(pending_);
  pending_.clear();
}

int32_t ReportStream::Commit(std::string* error) {
  if (file_.IsOpen()) file_.Write(pending_);
  pending_.clear();
  return file_.Commit(error);
}

namespace {

// The report standing at path into kept, read in one open that follows no
// link: nothing is kept where none stands or where a link or something
// other than a file stands (the report replaces a link and refuses the
// rest); false when a report stands that cannot be read.
bool ReadKeptReport(std::string_view path, std::string& kept, std::string* error) {
  errno = 0;
  const int fd = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == EINVAL) return true;
    if (error != nullptr) *error = ErrorText("the last report cannot be read", errno);
    return false;
  }
  const FileStream stream(::fdopen(fd, "rb"));
  if (!stream) {
    if (error != nullptr) *error = ErrorText("the last report cannot be read", errno);
    ::close(fd);
    return false;
  }
  std::optional<std::string> bytes = ReadStreamBytes(stream);
  if (!bytes) {
    if (error != nullptr) *error = "the last report cannot be read";
    return false;
  }
  kept = std::move(*bytes);
  return true;
}

}  // namespace

bool OpenOutputReport(ReportStream& report, bool append, std::string_view path,
                      std::string_view folder, Host* warnHost, int32_t englishMode,
                      std::string* error) {
  // What an appended report starts with: the last one's bytes. A link at
  // the name is replaced, not read through; a report that stands but cannot
  // be read is not replaced by one that would lose it.
  std::string kept;
  if (append && !ReadKeptReport(path, kept, error)) {
    if (warnHost != nullptr) WarnWriteProtected(*warnHost, path, englishMode);
    return false;
  }
  int32_t opened = report.Open(path, error);
  if (opened != kFileReplaced && !folder.empty()) {
    std::error_code ec;
    const fs::path parent = fs::path(ToNativePath(path)).parent_path();
    if (!parent.empty() && !fs::exists(parent, ec)) {
      fs::create_directory(ToNativePath(folder), ec);  // one level only
      opened = report.Open(path, error);
    }
  }
  if (opened != kFileReplaced) {
    if (warnHost != nullptr) WarnWriteProtected(*warnHost, path, englishMode);
    return false;
  }
  report.Write(kept);
  return true;
}

}  // namespace vestan
