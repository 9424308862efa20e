// Opening the program's files: one routine for every data file, output files
// in a folder that may not exist yet, whole-file reads, and replacing a file
// so that a failed write never destroys the previous one.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vestan {

class Host;

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};
// An open C stdio stream, closed when it goes.
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// Opens name with a C stdio mode ("r", "w", "a", "rb", "wb+" ...); empty when
// it cannot be opened or is no regular file (a folder, a pipe, a device:
// judged on the opened descriptor, which a pipe never blocks). Reports
// nothing. "\" in the name separates folders.
FileStream OpenFileStream(std::string_view name, const char* mode);

// open(2) of name with flags (O_CREAT makes it with mode less the umask),
// kept only when it is a regular file, checked on the descriptor itself:
// opened without blocking, then fstat. The descriptor (close on exec,
// blocking again) or -1 with errno set (EINVAL for a file that is not
// regular).
int OpenRegularFile(std::string_view name, int flags, unsigned mode = 0666);

// The size of an open stream's file; nothing when it cannot be told.
std::optional<uint64_t> StreamSize(std::FILE* stream);

// Opens a report or output file for writing ("a" when append, else "w").
// When the path's folder is missing and folder is not empty, creates that one
// folder level and tries once more. On failure, when warnHost is given,
// shows "Write protect" (Japanese unless englishMode) with the path as
// caption. Returns the stream or empty.
FileStream OpenOutputFile(bool append, std::string_view path, std::string_view folder,
                          Host* warnHost, int32_t englishMode);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(std::string_view path);

// True when path names a readable regular file.
bool CanOpenForReading(std::string_view path);

// Removes what writers of this program killed half-way left in folder: the
// files whose names begin with prefix, then the number of a process that is
// no more, then "_" or "-" (a replacement's temporary file is
// "<target>.tmp<process>_<n>"). A file that a process still writes (one of
// this machine by its number, any by its lock) is left alone, and so is
// anything that is not a plain file.
void RemoveStaleTemporaries(std::string_view folder, std::string_view prefix);

inline constexpr int32_t kFileReplaced = 1;
inline constexpr int32_t kFileTempNotCreated = -1;
inline constexpr int32_t kFileNotWritten = -2;
inline constexpr int32_t kFileNotRenamed = -3;

// Writes content to a temporary file beside path and renames it into place,
// keeping the old file's permissions (a symbolic link keeps pointing at the
// replaced file). On failure the old file is untouched, the temporary file
// removed, a negative code returned and, when error is given, the reason
// stored there.
int32_t ReplaceFileContents(std::string_view path, std::string_view content,
                            std::string* error = nullptr);

// Whether a replacement reaches the disk before it takes the old file's
// place: a user's file does; a working copy that is read back at once and
// removed (a decompressed model) need not wait for the disk.
enum class ReplacementSync { kBeforeRename, kNone };

// What a replacement does with a symbolic link standing at its name: a
// user's save replaces the file the link points at (the link stays); a
// report the program names itself in a shared folder replaces the link, so
// that no other file is written through it.
enum class LinkAtName { kFollow, kReplace };

// A file too large to build in memory, written piece by piece into a
// temporary file beside its target and renamed into place by Commit, as
// ReplaceFileContents does in one go. The target is untouched until then; the
// temporary file is removed when the object goes without a successful Commit,
// and, when the process was killed first, by the next replacement of the
// same target (RemoveStaleTemporaries), the file being locked while written.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file: kFileReplaced when it is open, else
  // kFileTempNotCreated (also when something other than a file or a link
  // stands at the name: a folder, a pipe), or kFileNotWritten for a
  // write-protected target.
  int32_t Open(std::string_view path, std::string* error = nullptr,
               ReplacementSync sync = ReplacementSync::kBeforeRename,
               LinkAtName link = LinkAtName::kFollow);
  // Appends bytes. False once any write has failed; later writes do nothing
  // and Commit reports the failure.
  bool Write(std::string_view bytes);
  // Overwrites bytes already written, from offset on.
  bool WriteAt(uint64_t offset, std::string_view bytes);
  // Sends the bytes written so far to the disk and waits for them (a file
  // synced before its rename): a file written a piece at a time over a long
  // while, a movie, then leaves its last pieces alone for Commit to wait
  // for. It may run on another thread than the writes, while they go on,
  // but not beside Open, Commit or the object's end; a failure is reported
  // by Commit. False when it failed.
  bool SyncWritten();
  // Flushes the file to disk, gives it the old file's permissions and renames
  // it into place: kFileReplaced, or kFileNotWritten / kFileNotRenamed with
  // the temporary file removed.
  int32_t Commit(std::string* error = nullptr);
  bool IsOpen() const { return fd_ >= 0; }

 private:
  void Discard();

  int fd_ = -1;
  std::string temp_;
  std::string target_;
  bool existed_ = false;
  uint32_t mode_ = 0;
  int failure_ = 0;  // errno of the first failed write
  std::atomic<int> syncFailure_{0};  // errno of a failed SyncWritten
  ReplacementSync sync_ = ReplacementSync::kBeforeRename;
  // Bytes appended, and how far the disk writes were started.
  uint64_t written_ = 0;
  uint64_t startedWriteback_ = 0;
  static constexpr uint64_t kWritebackBytes = uint64_t{8} << 20;
};

// A report written as a run goes, a line at a time, and put in place whole:
// its bytes go to a temporary file beside its name (a ReplacementFile whose
// link at the name is replaced) and take the name at Commit. Until then the
// name keeps the last report, so a run killed half-way leaves that one, and
// its temporary file, which the next report of the same name removes.
// Buffered: the bytes reach the file in pieces.
class ReportStream {
 public:
  // Creates the temporary file: kFileReplaced, or the code of
  // ReplacementFile::Open with the reason in error.
  int32_t Open(std::string_view path, std::string* error = nullptr);
  void Write(std::string_view bytes);
  // Puts the report in place and closes it: kFileReplaced, or the code of
  // ReplacementFile::Commit (the last report then stays).
  int32_t Commit(std::string* error = nullptr);
  bool IsOpen() const { return file_.IsOpen(); }
  explicit operator bool() const { return IsOpen(); }

 private:
  ReplacementFile file_;
  std::string pending_;
  static constexpr size_t kPieceBytes = 64 * 1024;
};

// Opens a report that is put in place whole at its Commit, as
// OpenOutputFile opens a file: when the path's folder is missing and folder
// is not empty, creates that one folder level and tries once more; on
// failure, when warnHost is given, shows "Write protect" (Japanese unless
// englishMode) with the path as caption. When append, the report starts
// with what the file at path holds. False when it could not be opened,
// with the reason in error.
bool OpenOutputReport(ReportStream& report, bool append, std::string_view path,
                      std::string_view folder, Host* warnHost, int32_t englishMode,
                      std::string* error = nullptr);

}  // namespace vestan
