/*
 * Finds the target path stored in a shell link file's bytes. ReadShortcutTarget checks the fixed
 * header and class id, skips the optional item id list, then enters the link info block and joins
 * its local base path with its common path suffix. It prefers the UTF-16 strings when the link
 * info header is long enough, and otherwise uses the code-page strings. LinkBytes reads
 * little-endian values from a byte view, and the block's size bounds every string read.
 * ResolveShortcut reads a file of limited size and replaces the path only when a target is found.
 */
#include "platform/shortcut_file.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "foundation/path_text.h"
#include "foundation/text_encoding.h"
#include "platform/file_open.h"

namespace vestan {

namespace {

// The shell link header: its size, then the shell link class id.
constexpr uint32_t kHeaderSize = 0x4C;
// Compared byte for byte with the 16 bytes after the header size; the explicit length keeps the
// embedded NULs inside the view.
constexpr std::string_view kLinkClassId{
    "\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16};
// Link flags.
constexpr uint32_t kHasTargetIdList = 0x1;
constexpr uint32_t kHasLinkInfo = 0x2;
// When this flag is set, the link info is ignored even if kHasLinkInfo is set, and no target is
// found.
constexpr uint32_t kForceNoLinkInfo = 0x100;
// Link info: the flag of a volume id and local base path, the smallest
// header, and the header that also has the Unicode offsets.
constexpr uint32_t kHasLocalBasePath = 0x1;
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
// Only a header of at least this size holds the Unicode base path offset at 28 and the suffix
// offset at 32, so they are read only then.
constexpr uint32_t kLinkInfoUnicodeHeaderSize = 0x24;

// Has is the only bounds check here; U16, U32 and View trust the caller to have checked.
class LinkBytes {
 public:
  explicit LinkBytes(std::string_view data) : data_(data) {}
  bool Has(size_t at, size_t count) const {
    // Testing count against size - at, after at <= size, cannot overflow: with 10 bytes, at 8 and
    // count 4 give 4 <= 2, which is false.
    return at <= data_.size() && count <= data_.size() - at;
  }
  // Little-endian: the bytes 0x4C 0x00 give 0x004C.
  uint32_t U16(size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
  std::string_view View(size_t at, size_t count) const { return data_.substr(at, count); }

 private:
  // The cast to unsigned char keeps bytes of 0x80 or more from sign-extending into the high bits.
  uint32_t Byte(size_t at) const { return static_cast<unsigned char>(data_[at]); }
  std::string_view data_;
};

// Encodes one code point as 1 to 4 UTF-8 bytes; for example, U+00E9 gives 0xC3 (0xC0 | 3) and 0xA9
// (0x80 | 0x29).
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | code >> 18));
    out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// A NUL-ended string of the code page at offset within block; none when no
// NUL ends it inside the block.
std::optional<std::string> AnsiString(const LinkBytes& block, size_t size, size_t offset) {
  // size is the block's length; an offset at or past it gives none.
  if (offset >= size) return std::nullopt;
  const std::string_view text = block.View(offset, size - offset);
  const size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  return Cp932ToUtf8(text.substr(0, end));
}

// A NUL-ended UTF-16LE string at offset within block, as UTF-8; unpaired
// surrogates become U+FFFD.
std::optional<std::string> UnicodeString(const LinkBytes& block, size_t size, size_t offset) {
  std::string out;
  // at + 1 < size keeps both bytes of a unit inside the block; running out before a zero unit ends
  // in none.
  for (size_t at = offset; at + 1 < size; at += 2) {
    uint32_t unit = block.U16(at);
    if (unit == 0) return out;
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < size) {
      const uint32_t low = block.U16(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    // A lone high or low surrogate, or a high surrogate at the block's end, becomes U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
    AppendUtf8(out, unit);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadShortcutTarget(std::string_view data) {
  const LinkBytes bytes(data);
  if (!bytes.Has(0, kHeaderSize) || bytes.U32(0) != kHeaderSize ||
      bytes.View(4, kLinkClassId.size()) != kLinkClassId)
    return std::nullopt;
  // The link flags are at offset 20 of the header.
  const uint32_t flags = bytes.U32(20);
  size_t at = kHeaderSize;
  if ((flags & kHasTargetIdList) != 0) {
    if (!bytes.Has(at, 2)) return std::nullopt;
    // The id list is a 2-byte size followed by that many bytes; a size of 0x100 moves at to 0x4C +
    // 2 + 256 = 334. An overrun is caught by the Has check that follows.
    at += 2 + bytes.U16(at);
  }
  if ((flags & kHasLinkInfo) == 0 || (flags & kForceNoLinkInfo) != 0) return std::nullopt;
  if (!bytes.Has(at, kLinkInfoHeaderSize)) return std::nullopt;
  const uint32_t size = bytes.U32(at);
  const uint32_t headerSize = bytes.U32(at + 4);
  // The block's size must cover its header, the header must be at least the smallest one, and the
  // whole block must lie inside the data.
  if (headerSize < kLinkInfoHeaderSize || size < headerSize || !bytes.Has(at, size))
    return std::nullopt;
  if ((bytes.U32(at + 8) & kHasLocalBasePath) == 0) return std::nullopt;
  // Re-based at the block's start, so the offsets stored in the link info index this view
  // directly.
  const LinkBytes info(bytes.View(at, size));

  std::optional<std::string> base, suffix;
  if (headerSize >= kLinkInfoUnicodeHeaderSize) {
    const uint32_t baseOffset = info.U32(28);
    const uint32_t suffixOffset = info.U32(32);
    if (baseOffset != 0) base = UnicodeString(info, size, baseOffset);
    // The Unicode suffix is taken only alongside a Unicode base offset.
    if (baseOffset != 0 && suffixOffset != 0) suffix = UnicodeString(info, size, suffixOffset);
  }
  // The Unicode base may be absent or may have failed; the code-page base at 16 is used then. A
  // suffix offset of 0 gives an empty suffix, not none.
  if (!base) {
    base = AnsiString(info, size, info.U32(16));
    const uint32_t suffixOffset = info.U32(24);
    suffix = suffixOffset != 0 ? AnsiString(info, size, suffixOffset) : std::string();
  }
  if (!base || base->empty()) return std::nullopt;
  std::string target = *base;
  if (suffix && !suffix->empty()) {
    // A backslash is added only when the base lacks an ending separator, so "C:\dir" and "a.txt"
    // give "C:\dir\a.txt".
    if (!EndsWithPathSeparator(target)) target.push_back('\\');
    target += *suffix;
  }
  return ToNativePath(target);
}

bool ResolveShortcut(std::string& path) {
  std::error_code ec;
  // The size is checked before reading, so a large file is never read whole.
  const uintmax_t size = std::filesystem::file_size(ToNativePath(path), ec);
  if (ec || size > kMaxShortcutBytes) return false;
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return false;
  std::optional<std::string> target = ReadShortcutTarget(*bytes);
  if (!target) return false;
  // path changes only on success; on every false return it stays as given.
  path = std::move(*target);
  return true;
}

}  // namespace vestan
