/*
 * Reads STL files of three kinds and hands out their facets one at a time. A binary file goes
 * through BinaryStlFacets, which trusts its count word only as far as the file size allows and
 * pulls records in blocks. An ASCII file is read in chunks of at most 255 bytes by StlTextLines;
 * FindStlKeyword classifies each chunk and ParseStlTriple turns its fields into numbers.
 * StlFacetStream picks the reader by kind and turns either into twelve doubles per facet, along
 * with the bytes consumed for progress.
 */
#include "modelfiles/stl_parsing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/text_fields.h"

namespace vestan::detail {

FileStream OpenStlFile(const std::filesystem::path& path) {
  return OpenFileStream(path.string(), "rb");
}

// Example: a 254-byte file holds (254 - 84) / 50 = 3 whole facets and the 20 trailing bytes are
// dropped. A file shorter than the 84-byte header gives 0 rather than an unsigned wrap.
uint64_t StlFacetCapacity(uint64_t size) {
  return size < static_cast<uint64_t>(kStlHeaderBytes) ? 0
                                                       : (size - kStlHeaderBytes) / kStlFacetBytes;
}

// Unswapped, p[0] is the lowest byte, so the bytes 01 00 00 00 give 1; swapped, they give
// 0x01000000.
uint32_t StlWord(const unsigned char* p, bool swapped) {
  if (swapped)
    return uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Example: 0x11223344 becomes 0x44332211; applying it twice returns the input.
uint32_t ReverseBytes(uint32_t w) {
  return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

BinaryStlFacets::BinaryStlFacets(const std::filesystem::path& path, bool swapped, uint64_t limit)
    : in_(OpenStlFile(path)), swapped_(swapped) {
  const std::optional<uint64_t> size = StreamSize(in_.get());
  unsigned char header[kStlHeaderBytes];
  // A file whose size can't be taken, or whose header is short, keeps count_ at 0, so Next hands
  // out nothing.
  if (!size || std::fread(header, 1, kStlHeaderBytes, in_.get()) != kStlHeaderBytes) return;
  // The stored count is not trusted beyond what the file can hold.
  count_ = std::min<uint64_t>(
      {StlWord(header + kStlCountOffset, swapped), StlFacetCapacity(*size), limit});
}

bool BinaryStlFacets::Next(std::array<float, 12>& values) {
  if (read_ >= count_) return false;
  if (next_ >= block_.size()) {
    // Facets are read a block at a time: one stream call per record costs
    // more than the record's own work when a large mesh is sliced.
    constexpr uint64_t kBlockFacets = 1024;
    // The block never holds more facets than are still owed, so no more than count_ records are
    // read even when the file holds more.
    block_.resize(static_cast<size_t>(std::min(kBlockFacets, count_ - read_) * kStlFacetBytes));
    const size_t got = std::fread(block_.data(), 1, block_.size(), in_.get());
    // A file that shrank since its size was taken ends the facets early.
    block_.resize(got / kStlFacetBytes * kStlFacetBytes);
    next_ = 0;
    // An empty read returns false with read_ still short of count_, so a later call tries the
    // stream again.
    if (block_.empty()) return false;
  }
  const unsigned char* record = block_.data() + next_;
  next_ += kStlFacetBytes;
  ++read_;
  // Each 50-byte record is twelve 4-byte floats followed by 2 bytes this reader never looks at;
  // each word is put in byte order, then reinterpreted bit for bit.
  for (size_t k = 0; k < 12; ++k)
    values[k] = std::bit_cast<float>(StlWord(record + 4 * k, swapped_));
  // Only the nine vertex values are flushed to zero; the normal in slots 0..2 is kept as stored.
  for (size_t k = 3; k < 12; ++k)
    if (std::fabs(static_cast<double>(values[k])) < 1e-14) values[k] = 0.0f;
  return true;
}

StlKeywordAt FindStlKeyword(std::string_view line) {
  // Only the first such letter is tried and comparison is case-sensitive, so a line starting
  // "FACET" yields kNone with start at the 'F'. A line with none of these letters yields start 0.
  const size_t start = line.find_first_of("efsovEFSOV");
  if (start == std::string_view::npos) return {};
  const std::string_view rest = line.substr(start);
  struct Entry {
    std::string_view text;
    StlKeyword keyword;
  };
  static constexpr Entry kEntries[] = {
      {"facet", StlKeyword::kFacet},        {"outer", StlKeyword::kOuter},
      {"vertex", StlKeyword::kVertex},      {"endloop", StlKeyword::kEndLoop},
      {"end loop", StlKeyword::kEndLoop},   {"endfacet", StlKeyword::kEndFacet},
      {"end facet", StlKeyword::kEndFacet}, {"endsolid", StlKeyword::kEndSolid},
      {"end solid", StlKeyword::kEndSolid},
  };
  // Entries are tried in order and the first prefix wins; both spellings of each end keyword map
  // to one value, while "solid" matches nothing and gives kNone.
  for (const Entry& e : kEntries)
    if (rest.starts_with(e.text)) return {e.keyword, start};
  return {StlKeyword::kNone, start};
}

namespace {

// Where the first word of text that spells a value that is no number ("nan",
// "-inf", "Infinity", "nan(0x1)" ...) ends; npos when none does. The number
// search passes over letters, so such a field would otherwise be read as the
// next field's number or as 0.
size_t NoNumberWordEnd(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
    std::string_view word = text.substr(at, end - at);
    while (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    for (std::string_view spelled : {"nan", "inf", "infinity"})
      if (EqualsIgnoringAsciiCase(word, spelled)) return end;
    // The size must exceed 4, so a bare "nan(" isn't taken but "nan(0x1)" is.
    if (word.size() > 4 && EqualsIgnoringAsciiCase(word.substr(0, 4), "nan(")) return end;
    // end + 1 steps over the character that stopped the word, a newline included.
    at = end + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::array<double, 3> ParseStlTriple(std::string_view line, size_t keywordStart) {
  std::array<double, 3> values{};
  // 6 is the length of "vertex"; for "facet" it lands on "normal", which the number search passes
  // over.
  int32_t cursor = static_cast<int32_t>(keywordStart + 6);
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      // For the second and third numbers the field starts at the next blank after the previous
      // number; without one, the remaining values stay 0.
      const size_t blank = static_cast<size_t>(cursor) < line.size()
                               ? line.find_first_of(" \t", static_cast<size_t>(cursor))
                               : std::string_view::npos;
      if (blank == std::string_view::npos) break;
      cursor = static_cast<int32_t>(blank);
    }
    // A negative start means no number follows cursor.
    const int32_t start = FindNumberStart(line, cursor);
    // What the field holds up to its number, and the number's own word.
    const size_t fieldEnd = start < 0 ? line.size() : static_cast<size_t>(start);
    const size_t wordEnd = std::min(line.find_first_of(" \t\n", fieldEnd), line.size());
    const size_t from = std::min(static_cast<size_t>(cursor), line.size());
    // Example "vertex 1 nan 3": the second field starts at the blank at 8, and the number search
    // would jump to "3" at 13. But " nan 3" spells "nan", ending at 4, so the value is NaN and
    // cursor becomes 12, where the third field finds 3.
    const size_t spelled = NoNumberWordEnd(line.substr(from, wordEnd - from));
    if (spelled != std::string_view::npos) {
      // The field is that word: the next one begins behind it.
      values[i] = std::numeric_limits<double>::quiet_NaN();
      cursor = static_cast<int32_t>(from + spelled);
      continue;
    }
    if (start < 0) break;
    cursor = start;
    values[i] = ConvertDouble(line.substr(static_cast<size_t>(start)));
  }
  return values;
}

StlFacetStream::StlFacetStream(int32_t kind, const std::filesystem::path& path) {
  // The kinds as stl_file.h numbers them.
  if (kind == 3 || kind == 4)
    binary_.emplace(path, kind == 4, UINT64_MAX);
  else if (kind == 2)
    text_.emplace(path);
}

bool StlFacetStream::Next(std::array<double, 12>& facet, uint64_t& bytes) {
  bytes = 0;
  if (binary_) {
    std::array<float, 12> values;
    if (!binary_->Next(values)) return false;
    std::copy(values.begin(), values.end(), facet.begin());
    // The 84 header bytes are charged to the first facet only, so the header is counted once.
    bytes = kStlFacetBytes + (first_ ? kStlHeaderBytes : 0);
    first_ = false;
    return true;
  }
  if (!text_) return false;
  std::string line;
  size_t vertex = 0;
  while (text_->Next(line)) {
    // Every chunk read counts toward bytes, whether or not it carries a keyword.
    bytes += line.size();
    const StlKeywordAt k = FindStlKeyword(line);
    switch (k.keyword) {
      case StlKeyword::kEndSolid:
        // Dropping the reader makes every later call return false at once.
        text_.reset();
        return false;
      case StlKeyword::kFacet: {
        const std::array<double, 3> n = ParseStlTriple(line, k.start);
        // The normal stays in slots 0..2 until the next facet line; the facet array isn't cleared
        // between facets.
        std::copy(n.begin(), n.end(), facet.begin());
        break;
      }
      case StlKeyword::kOuter:
        vertex = 0;
        break;
      case StlKeyword::kVertex:
        // Only the first three vertices are stored, but vertex keeps counting, so a fourth still
        // passes the check at endfacet.
        if (vertex < 3) {
          const std::array<double, 3> p = ParseStlTriple(line, k.start);
          std::copy(p.begin(), p.end(), facet.begin() + 3 + 3 * vertex);
        }
        ++vertex;
        break;
      case StlKeyword::kEndFacet:
        // vertex is reset only by an outer line or a short endfacet; a facet with fewer than three
        // vertices is dropped and reading goes on.
        if (vertex >= 3) return true;
        vertex = 0;
        break;
      default:
        break;
    }
  }
  return false;
}

bool StlTextLines::Next(std::string& chunk) {
  chunk.clear();
  if (!in_) return false;
  int c = 0;
  // getc_unlocked reads without taking the stream's lock. A line longer than 255 bytes is handed
  // out over several calls, its remainder starting the next chunk.
  while (chunk.size() < 255 && (c = ::getc_unlocked(in_.get())) != EOF) {
    chunk.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (chunk.empty()) return false;
  const size_t nul = chunk.find('\0');
  // Bytes after a NUL are dropped from this chunk, although they were already consumed from the
  // file.
  if (nul != std::string::npos) chunk.resize(nul);
  return true;
}

}  // namespace vestan::detail
