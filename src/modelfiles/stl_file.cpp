/*
 * Reads STL files, binary in either byte order or ASCII, into triangles that are moved by an
 * offset and optionally turned by an angle head while a bounding box grows around them. It also
 * writes STL facets. DetectStlKind looks at the first 256 bytes and the file size, and the kind it
 * returns then drives counting and reading. Writers share one StlWriterState. BeginStlFile or
 * OpenStlExport starts it, and WriteStlFacet or WriteStlTriangle append facets. Pieces from
 * StlPieceWriter are joined in order by AppendStlPiece. FinishStlFile (whole buffer) or
 * CloseStlExport (streamed) then writes the true count and puts the file in place.
 */
#include "modelfiles/stl_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/geometry.h"
#include "foundation/number_text.h"
#include "foundation/single_precision.h"
#include "modelfiles/stl_parsing.h"
#include "platform/file_open.h"

namespace vestan {

namespace {

using detail::StlKeyword;

// The unit-vector clean-up of a stored normal, exact comparisons in this order.
void CleanNormal(double& nx, double& ny, double& nz) {
  // Zeroing runs top to bottom, so (1, -1, 0) becomes (1, 0, 0): once ny is zeroed, the second
  // test no longer fires.
  if (std::fabs(nx) == 1.0) ny = nz = 0.0;
  if (std::fabs(ny) == 1.0) nx = nz = 0.0;
  if (std::fabs(nz) == 1.0) nx = ny = 0.0;
}

void RotateByAngleHead(const AngleHeadAngles& head, double& x, double& y, double& z) {
  TurnByAngleHead(head.A, head.B, head.C, x, y, z);
}

// Where read facets go: the offset and the angle head's turn are applied to
// each stored coordinate, and the box widens by each stored vertex.
struct FacetSink {
  // Held by reference: the offset must outlive the sink, and the box updates land directly in the
  // caller's boxMin and boxMax.
  const Vec3& offset;
  const AngleHeadAngles* angleHead;
  Vec3& boxMin;
  Vec3& boxMax;

  void StoreNormal(double* n) const {
    if (angleHead != nullptr) RotateByAngleHead(*angleHead, n[0], n[1], n[2]);
  }
  void StoreVertex(double* p, const std::array<double, 3>& read) const {
    // The offset is added before the turn, so the box is measured in the turned frame.
    for (size_t a = 0; a < 3; ++a) p[a] = read[a] + offset[a];
    if (angleHead != nullptr) RotateByAngleHead(*angleHead, p[0], p[1], p[2]);
    for (size_t a = 0; a < 3; ++a) {
      boxMin[a] = std::min(boxMin[a], p[a]);
      boxMax[a] = std::max(boxMax[a], p[a]);
    }
  }
};

void ReadBinary(bool swapped, int32_t facetCount, const std::filesystem::path& path,
                const FacetSink& sink, std::vector<StlTriangle>& triangles) {
  // A negative facetCount is taken as 0 before it reaches the facet reader.
  detail::BinaryStlFacets facets(path, swapped, static_cast<uint64_t>(std::max(facetCount, 0)));
  triangles.reserve(facets.Count());
  std::array<float, 12> v;
  while (facets.Next(v)) {
    double n[3] = {v[0], v[1], v[2]};
    // An all-zero stored normal is replaced by the unit cross product (v2 - v1) x (v3 - v1). For
    // vertices (0,0,0), (1,0,0), (0,1,0) that is a=(1,0,0), b=(0,1,0), n=(0,0,1). A degenerate
    // triangle keeps the zero normal.
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) {
      const float a[3] = {v[6] - v[3], v[7] - v[4], v[8] - v[5]};
      const float b[3] = {v[9] - v[3], v[10] - v[4], v[11] - v[5]};
      const Vec3 cross = VectorCross({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
      const double length = VectorLength(cross);
      if (length != 0.0)
        for (size_t k = 0; k < 3; ++k) n[k] = cross[k] / length;
    }
    CleanNormal(n[0], n[1], n[2]);
    StlTriangle t;
    // A triangle holds the normal in slots 0 to 2 and the three vertices in slots 3 to 11.
    for (size_t k = 0; k < 3; ++k) t[k] = n[k];
    sink.StoreNormal(&t[0]);
    for (size_t p = 1; p < 4; ++p)
      sink.StoreVertex(&t[3 * p], {v[3 * p], v[3 * p + 1], v[3 * p + 2]});
    triangles.push_back(t);
  }
}

void ReadAscii(int32_t facetCount, const std::filesystem::path& path, const FacetSink& sink,
               std::vector<StlTriangle>& triangles) {
  // Slots are made up front from the counted facets and filled by the endfacet counter, so facets
  // past the count are dropped.
  triangles.assign(static_cast<size_t>(std::max(facetCount, 0)), StlTriangle{});
  detail::StlTextLines lines(path);
  size_t facet = 0;
  size_t vertex = 0;
  std::string line;
  while (lines.Next(line)) {
    const detail::StlKeywordAt k = detail::FindStlKeyword(line);
    if (k.keyword == StlKeyword::kEndSolid) break;
    // Facets beyond the counted ones have no slot: they are ignored.
    const bool inRange = facet < triangles.size();
    switch (k.keyword) {
      case StlKeyword::kFacet:
        if (inRange) {
          const std::array<double, 3> n = detail::ParseStlTriple(line, k.start);
          StlTriangle& t = triangles[facet];
          t[0] = n[0];
          t[1] = n[1];
          t[2] = n[2];
          CleanNormal(t[0], t[1], t[2]);
          sink.StoreNormal(&t[0]);
        }
        break;
      case StlKeyword::kOuter:
        // Each outer loop restarts the vertex index, so the vertices of every facet go to slots 3,
        // 6 and 9.
        vertex = 0;
        break;
      case StlKeyword::kVertex:
        // A fourth vertex in one loop has no slot: it is ignored.
        if (inRange && vertex < 3)
          sink.StoreVertex(&triangles[facet][3 + 3 * vertex],
                           detail::ParseStlTriple(line, k.start));
        ++vertex;
        break;
      case StlKeyword::kEndFacet:
        ++facet;
        break;
      default:
        break;
    }
  }
  // Slots never closed by an endfacet are trimmed away. A facet with missing vertex lines keeps
  // zero coordinates in them.
  triangles.resize(std::min(facet, triangles.size()));
}

// The point in the frame the export writes in.
Vec3 ExportPoint(const StlWriterState& state, const Vec3& p) {
  // The work offset is subtracted first and the rotation applied after. With offset (10,0,0) and
  // no rotation, (12,1,1) becomes (2,1,1).
  if (state.ToWorkpiece == 0) return p;
  const Vec3 moved = VectorSub(p, state.WorkOffset);
  return state.Rotate != 0 ? MultiplyMatrixVector(state.WorkRotation, moved) : moved;
}

void AppendWord(std::string& bytes, uint32_t word, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    // Big-endian puts the high byte first. For 0x01020304 that gives 01 02 03 04, against 04 03 02
    // 01 otherwise.
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    bytes.push_back(static_cast<char>((word >> shift) & 0xFFu));
  }
}

void AppendTripleLine(std::string& text, std::string_view lead, const Vec3& v) {
  text += lead;
  for (size_t a = 0; a < 3; ++a) {
    if (a > 0) text += ' ';
    AppendFixed(text, v[a]);
  }
  text += '\n';
}

// An export streamed into its file hands its bytes over in pieces this large.
constexpr size_t kStreamChunkBytes = size_t{1} << 20;

// Hands the bytes gathered so far to the export's file once there are at
// least atLeast of them (a write failure stays with the file until Close).
void FlushStlBytes(StlWriterState& state, size_t atLeast) {
  // Without an Output, the bytes stay in the buffer until FinishStlFile. An atLeast of 0 hands
  // over whatever is left.
  if (!state.Output || state.Bytes.size() < atLeast) return;
  state.Output->Write(state.Bytes);
  state.Bytes.clear();
}

// The count field of a binary file.
std::string CountBytes(const StlWriterState& state) {
  std::string count;
  AppendWord(count, state.FacetsWritten, state.BinaryMode == kStlWriteSwapped);
  return count;
}

// One facet in the file's form; the points are already in the export frame.
void AppendFacet(StlWriterState& state, const Vec3& n, const std::array<Vec3, 3>& p) {
  std::string& out = state.Bytes;
  // FacetsWritten counts every appended facet on its own, apart from any counter the caller keeps;
  // the count field is taken from it.
  ++state.FacetsWritten;
  if (state.BinaryMode == kStlWriteAscii) {
    AppendTripleLine(out, "  facet normal ", n);
    out += "    outer loop\n";
    for (const Vec3& v : p) AppendTripleLine(out, "      vertex ", v);
    out += "    endloop\n";
    out += "  endfacet\n";
    FlushStlBytes(state, kStreamChunkBytes);
    return;
  }
  const bool big = state.BinaryMode == kStlWriteSwapped;
  // The record is put together whole and appended at once.
  char record[50];
  size_t at = 0;
  const auto put = [&](double value) {
    // The value is rounded to single precision and its bit pattern sent out in the same byte order
    // AppendWord uses.
    const uint32_t word = std::bit_cast<uint32_t>(RoundToSingle(value));
    for (int i = 0; i < 4; ++i)
      record[at++] = static_cast<char>((word >> (big ? 24 - 8 * i : 8 * i)) & 0xFFu);
  };
  for (size_t a = 0; a < 3; ++a) put(n[a]);
  for (const Vec3& v : p)
    for (size_t a = 0; a < 3; ++a) put(v[a]);
  // The attribute goes low byte first in both binary modes.
  record[at++] = static_cast<char>(state.Attribute & 0xFFu);
  record[at++] = static_cast<char>(state.Attribute >> 8);
  out.append(record, at);
  FlushStlBytes(state, kStreamChunkBytes);
}

// Points are compared as the floats a binary file would store, so points that differ only in
// double precision count as equal.
bool SameAsFloats(const Vec3& a, const Vec3& b) {
  for (size_t i = 0; i < 3; ++i)
    if (RoundToSingle(a[i]) != RoundToSingle(b[i])) return false;
  return true;
}

}  // namespace

int32_t DetectStlKind(const std::filesystem::path& path) {
  const FileStream in = detail::OpenStlFile(path);
  if (!in) return kStlUnreadable;
  unsigned char head[256];
  const size_t got = std::fread(head, 1, sizeof head, in.get());
  const std::optional<uint64_t> size = StreamSize(in.get());
  // A file whose size cannot be found, or that is empty, is unreadable.
  if (!size || *size == 0) return kStlUnreadable;
  const uint64_t expected = detail::StlFacetCapacity(*size);
  // The count word exists only when the header was read whole.
  const bool haveCount = got >= static_cast<size_t>(detail::kStlHeaderBytes);
  const uint32_t count = haveCount ? detail::StlWord(head + detail::kStlCountOffset, false) : 0;
  // A count matching the room the size gives decides binary first, even when the header happens to
  // contain the text "facet".
  if (haveCount && count == expected) return kStlBinary;
  if (haveCount && detail::ReverseBytes(count) == expected) return kStlBinarySwapped;
  const std::string_view bytes(reinterpret_cast<const char*>(head), got);
  const size_t facet = bytes.find("facet");
  // Without a matching count, the word "facet" starting within the first 250 bytes marks ASCII.
  if (facet != std::string_view::npos && facet <= 249) return kStlAscii;
  // Last fallback: a nonzero count that fits inside the file's room is still taken as
  // little-endian binary.
  if (haveCount && count != 0 && expected != 0 && count <= expected) return kStlBinary;
  return kStlUnreadable;
}

int32_t CountStlFacets(int32_t kind, const std::filesystem::path& path) {
  if (kind == kStlBinary || kind == kStlBinarySwapped) {
    const detail::BinaryStlFacets facets(path, kind == kStlBinarySwapped, UINT64_MAX);
    // The facet count is capped at INT32_MAX to fit the return type.
    return static_cast<int32_t>(std::min<uint64_t>(facets.Count(), INT32_MAX));
  }
  if (kind != kStlAscii) return 0;
  detail::StlTextLines lines(path);
  int32_t facets = 0;
  std::string line;
  while (lines.Next(line)) {
    const StlKeyword k = detail::FindStlKeyword(line).keyword;
    if (k == StlKeyword::kEndSolid) break;
    // ASCII facets are counted by their endfacet lines up to the first endsolid.
    if (k == StlKeyword::kEndFacet && facets < INT32_MAX) ++facets;
  }
  return facets;
}

int32_t ReadStlTriangles(int32_t kind, int32_t facetCount, const std::filesystem::path& path,
                         const Vec3& offset, Vec3& boxMin, Vec3& boxMax,
                         std::vector<StlTriangle>& triangles) {
  return ReadToolStl(kind, facetCount, path, offset, boxMin, boxMax, triangles, nullptr);
}

int32_t ReadToolStl(int32_t kind, int32_t facetCount, const std::filesystem::path& path,
                    const Vec3& offset, Vec3& boxMin, Vec3& boxMax,
                    std::vector<StlTriangle>& triangles, const AngleHeadAngles* angleHead) {
  triangles.clear();
  // The box starts inverted, so the first stored vertex sets both corners. With no triangles it
  // stays inverted.
  boxMin = {1e11, 1e11, 1e11};
  boxMax = {-1e11, -1e11, -1e11};
  const FacetSink sink{offset, angleHead, boxMin, boxMax};
  if (kind == kStlBinary || kind == kStlBinarySwapped)
    ReadBinary(kind == kStlBinarySwapped, facetCount, path, sink, triangles);
  else if (kind == kStlAscii)
    ReadAscii(facetCount, path, sink, triangles);
  // An unknown kind reads nothing and returns 0.
  return static_cast<int32_t>(triangles.size());
}

void BeginStlFile(StlWriterState& state) {
  state.Bytes.clear();
  state.FacetsWritten = 0;
  if (state.BinaryMode == kStlWriteAscii) {
    state.Bytes = "solid\n";
    return;
  }
  // The header is filled with spaces up to the count offset, followed by a zero count that gets
  // overwritten when the file is finished.
  state.Bytes.assign(detail::kStlCountOffset, ' ');
  AppendWord(state.Bytes, 0, false);
}

void WriteStlFacet(StlWriterState& state, const Vec3& normal, const Vec3& p1, const Vec3& p2,
                   const Vec3& p3) {
  // The normal is only turned, never moved, and only when the export is in work coordinates with
  // rotation on.
  const bool turned = state.ToWorkpiece != 0 && state.Rotate != 0;
  const Vec3 n = turned ? MultiplyMatrixVector(state.WorkRotation, normal) : normal;
  AppendFacet(state, n, {ExportPoint(state, p1), ExportPoint(state, p2), ExportPoint(state, p3)});
}

void WriteStlTriangle(StlWriterState& state, uint32_t& facetCounter, const Vec3& p1, const Vec3& p2,
                      const Vec3& p3) {
  const std::array<Vec3, 3> p{ExportPoint(state, p1), ExportPoint(state, p2),
                              ExportPoint(state, p3)};
  // Facets whose corners coincide as floats, or whose area is zero, are skipped, and facetCounter
  // is left unchanged for them.
  if (SameAsFloats(p[0], p[1]) || SameAsFloats(p[1], p[2]) || SameAsFloats(p[0], p[2])) return;
  // The normal follows the winding p0, p1, p2 and is computed in the export frame, so it needs no
  // further turn.
  const Vec3 n = VectorCross(VectorSub(p[1], p[0]), VectorSub(p[2], p[0]));
  const double length = VectorLength(n);
  if (length == 0.0) return;
  AppendFacet(state, {n[0] / length, n[1] / length, n[2] / length}, p);
  ++facetCounter;
}

StlWriterState StlPieceWriter(const StlWriterState& state) {
  // The piece copies only the frame and format settings, with no bytes, count or output, so pieces
  // can be filled apart and joined in order.
  StlWriterState piece;
  piece.BinaryMode = state.BinaryMode;
  piece.ToWorkpiece = state.ToWorkpiece;
  piece.Rotate = state.Rotate;
  piece.WorkOffset = state.WorkOffset;
  piece.WorkRotation = state.WorkRotation;
  piece.Attribute = state.Attribute;
  return piece;
}

void AppendStlPiece(StlWriterState& state, StlWriterState& piece) {
  state.Bytes += piece.Bytes;
  state.FacetsWritten += piece.FacetsWritten;
  // The piece is emptied so it can be filled again for the next batch.
  piece.Bytes.clear();
  piece.FacetsWritten = 0;
  FlushStlBytes(state, kStreamChunkBytes);
}

int32_t FinishStlFile(StlWriterState& state, std::string_view path, std::string* error) {
  if (state.BinaryMode == kStlWriteAscii) {
    state.Bytes += "endsolid\n";
  } else if (state.Bytes.size() >= static_cast<size_t>(detail::kStlHeaderBytes)) {
    // The count says what the file holds, whatever the callers counted.
    state.Bytes.replace(detail::kStlCountOffset, 4, CountBytes(state));
  }
  const int32_t result = ReplaceFileContents(path, state.Bytes, error);
  // Assigning an empty string also releases the buffer's memory.
  state.Bytes = {};
  return result;
}

int32_t OpenStlExport(StlWriterState& state, std::string_view path, std::string* error) {
  state.Output = std::make_unique<ReplacementFile>();
  const int32_t opened = state.Output->Open(path, error);
  if (opened != kFileReplaced) {
    // Dropping the output on failure makes a later CloseStlExport report that the export was not
    // opened.
    state.Output.reset();
    return opened;
  }
  BeginStlFile(state);
  return kFileReplaced;
}

int32_t CloseStlExport(StlWriterState& state, std::string* error) {
  if (!state.Output) {
    if (error != nullptr) *error = "the export was not opened";
    return kFileNotWritten;
  }
  if (state.BinaryMode == kStlWriteAscii) state.Bytes += "endsolid\n";
  // Everything left is handed over before the count goes in, because the header was already
  // streamed and can only be patched in place.
  FlushStlBytes(state, 0);
  // The count says what the file holds, whatever the callers counted.
  if (state.BinaryMode != kStlWriteAscii)
    state.Output->WriteAt(static_cast<uint64_t>(detail::kStlCountOffset), CountBytes(state));
  // Commit decides whether the target is replaced; the output is dropped either way.
  const int32_t result = state.Output->Commit(error);
  state.Output.reset();
  state.Bytes = {};
  return result;
}

}  // namespace vestan
