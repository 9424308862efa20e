// The workpiece drawn as OpenGL display lists: one list per update block of
// the dexel model and history slot, rebuilt only for the blocks a cut has
// changed; the ring of list ids that lets an undone slot show its old lists;
// each block's surface as the triangles of its cells (coloured by the tags
// of their points), its flat cell faces and the grid's flat outer faces
// merged into rectangles;
// and the point views of the mesh modes.
#pragma once

#include <array>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "definitions/color_settings.h"
#include "display/colour_materials.h"
#include "display/flat_faces.h"
#include "display/gl_calls.h"
#include "model/dexel_model.h"
#include "modelfiles/surface_cells.h"
#include "modelfiles/surface_extraction.h"
#include "platform/thread_pool.h"

namespace vestan {

// The list names' layout from a context's list base: the fixed lists 1-33,
// then for each of the 20 work models 20000 workpiece lists (20 slots of
// 1000 blocks).
inline constexpr int32_t kReservedListNames = 400034;
inline constexpr uint32_t kFirstWorkpieceList = 34;
// What a context reserves when it is made: the names up to the first
// workpiece list. The workpiece's lists are made by their numbers above
// them, as their blocks are first drawn, and so is each work model's point
// view list after all of them (PointListId): no list may take a name the
// library hands out, which could be one of theirs. Reserving all 400034 at
// once had the OpenGL library make (and at the context's end free) an empty
// list for each.
inline constexpr int32_t kReservedFixedListNames = static_cast<int32_t>(kFirstWorkpieceList);
inline constexpr uint32_t kWorkpieceListsPerModel = 20000;

// Mesh modes: 0 solid, 1 every triangle as an outline, 2-5 the dexel end
// points of the X, Y, Z or all three sets.
inline constexpr int32_t kMeshSolid = 0;
inline constexpr int32_t kMeshOutline = 1;
inline constexpr int32_t kMeshPointsX = 2;
inline constexpr int32_t kMeshPointsAll = 5;

// The cells a window's build of the workpiece's lists takes at a time
// (WorkpieceDisplayLists::SliceCells): some tens of milliseconds of work,
// after which the window serves its events before the next slice.
inline constexpr int64_t kWindowListSliceCells = 8'000'000;
// And the time one slice takes at the most (WorkpieceDisplayLists::SliceNs),
// for the window's slice while a run's cut keeps the shared threads (the
// slice finds its blocks on them between the cut's runs when it can, else
// on its own thread): short, as the build takes processors from the cut,
// yet long enough for the view to follow a cut that changes hundreds of
// blocks in a second (blocks a slice leaves wait for the run's next frame,
// built from a newer copy of the workpiece).
inline constexpr int64_t kWindowListSliceNs = 25'000'000;

// Block counts: -1 the block holds no material (it is never rebuilt, since
// material is only removed), 0 nothing drawn, above 0 triangles in its list.
inline constexpr int32_t kBlockEmpty = -1;

// What one thread draws a block's surface with: its points in view units
// and the run of triangles of one colour (three points a triangle, each with
// the triangle's normal).
struct ListEmitScratch {
  std::vector<Vec3> LoopPoints;
  std::vector<float> RunPoints, RunNormals;
  FlatFaceMerger Flat;
};

// What one thread finds and draws a block's surface with: the scan's
// scratch, the outer faces' own and the drawing's.
struct SurfaceFindScratch {
  SurfaceScanScratch Scan;
  std::vector<uint8_t> EdgeHeld, FaceU, FaceV;
  std::vector<uint16_t> FaceCells;
  ListEmitScratch Emit;
};

// The calls that draw one block's list, made on a thread without the GL
// context and made again, in the same order, on the one that has it. Only
// the calls a list's drawing makes are kept; the others do nothing.
class BlockListCalls final : public GlCalls {
 public:
  // What the drawing returned: the block's triangles or kBlockEmpty.
  int32_t Count = 0;
  // The list the calls make.
  uint32_t Id = 0;

  // Forgets every call kept.
  void Reset();
  // Makes the calls kept on gl.
  void Replay(GlCalls& gl) const;

  uint32_t GenLists(int32_t) override { return 0; }
  void NewList(uint32_t id) override;
  void EndList() override;
  bool IsList(uint32_t) override { return false; }
  void DeleteList(uint32_t) override {}
  void CallList(uint32_t) override {}
  void Begin(GlPrimitive primitive) override;
  void End() override;
  void Vertex(const Vec3& p) override;
  void Normal(const Vec3& n) override;
  void Triangles(std::span<const float> normals, std::span<const float> vertices) override;
  void Material(const GlColour& colour) override;
  void Colour(const GlColour& colour) override;
  void PointSize(float /*size*/) override {}
  void LineWidth(float /*width*/) override {}
  void LineStipple(int32_t, uint16_t) override {}
  void Enable(GlCapability) override {}
  void Disable(GlCapability) override {}
  void UseAlphaBlending() override {}
  void SetLight0(const GlLight&) override {}
  void ClearColour(const GlColour&) override {}
  void Viewport(int32_t, int32_t) override {}
  void Clear() override {}  // the frame's buffers, not the calls kept
  void LoadMatrix(GlMatrixMode, const Matrix4&) override {}
  void MultMatrix(const Matrix4&) override {}
  void ReadPixels(int32_t, int32_t, GlPixelFormat, std::span<uint8_t>) override {}

 private:
  enum class Kind : uint8_t { kNewList, kEndList, kBegin, kEnd, kVertex, kNormal, kTriangles,
                              kMaterial, kColour };
  // A call: its kind and what it takes (a list id or primitive in Value;
  // points and colours from At in their store; Size the floats of each of
  // a run's two arrays).
  struct Call {
    Kind What;
    uint32_t Value = 0;
    size_t At = 0;
    size_t Size = 0;
  };
  std::vector<Call> calls_;
  std::vector<Vec3> points_;
  std::vector<float> floats_;
  std::vector<GlColour> colours_;
};

// Block calls found by one context's build for others to take: several
// contexts that draw the same model's states by turns (a movie's threads)
// find each changed block once, also when two of them need it at once (the
// second waits for the first's calls). A block's calls are taken only for
// the same change serial, list name, style serial and mode; the two latest
// of each block are kept. Any thread.
class FoundBlockCalls {
 public:
  struct Key {
    int32_t Block = 0;
    uint64_t Serial = 0;
    uint32_t Id = 0;
    uint64_t Style = 0;
    int32_t Mode = 0;
    bool operator==(const Key&) const = default;
  };
  // Copies the calls kept under key into calls, waiting while another
  // thread finds them. False when none are kept and no other thread finds
  // them: this thread is to find them, then Keep them or, when it cannot,
  // GiveUp (another thread waiting then finds them itself).
  bool TakeOrClaim(const Key& key, BlockListCalls& calls);
  // Keeps a copy of calls under key, ending this thread's claim.
  void Keep(const Key& key, const BlockListCalls& calls);
  void GiveUp(const Key& key);

 private:
  struct Entry {
    Key At;
    std::shared_ptr<const BlockListCalls> Calls;
  };
  std::mutex lock_;
  std::condition_variable kept_;
  std::vector<std::array<Entry, 2>> blocks_;
  // The keys some thread is finding.
  std::vector<Key> claimed_;
};

// What a build works with beside the model: the outer face cells drawn as
// rectangles (each block marks its own), the scratch of finding and drawing
// the surface (one per thread), and the calls of the blocks drawn on
// several threads, in two halves: one is made on the drawing thread while
// the threads draw the next into the other. A model's lists keep theirs
// from build to build.
struct ModelRenderBuffers {
  OuterFaceCells Outer;
  std::vector<SurfaceFindScratch> Find{1};
  std::array<std::vector<BlockListCalls>, 2> Calls;
  // The threads of WorkpieceDisplayLists::OwnThreads, made when first
  // needed; joined when the buffers go.
  std::shared_ptr<ThreadPool> Pool;
};

// The list names of a slot's blocks: the ids of slot s are the model's own
// range plus s x 1000 at the most, so that a slot never overwrites a list
// another slot still shows.
inline constexpr int32_t kBlockListsPerSlot = 1000;
inline constexpr int32_t kSlotsWithOwnLists =
    static_cast<int32_t>(kWorkpieceListsPerModel) / kBlockListsPerSlot;

// The lists of one work model in one GL context. Per history slot and block
// (slot s, block b at s x kBlockListsPerSlot + b) the list's id, its block
// count and the model's change serial it was drawn from: a block whose
// serial moved on is drawn again, one whose serial another slot drew (the
// slot a history push copied) shows that slot's list.
struct WorkpieceDisplayLists {
  // The first of the names reserved at context creation.
  uint32_t ListBase = 0;
  // The model's index in WorkModels.
  int32_t WorkIndex = 0;
  // The model layout the lists stand for (its block layout's serial, its
  // blocks and slots); another layout starts them afresh.
  uint64_t Layout = 0;
  int32_t Blocks = 0;
  int32_t Slots = 0;
  std::vector<uint32_t> Ids;
  std::vector<int32_t> Counts;
  std::vector<uint64_t> Drawn;  // 0: never drawn
  // Per slot, the model's content serial the slot's counts were found under:
  // a block counted empty stays empty only while the slot's content was
  // not replaced.
  std::vector<uint64_t> Contents;
  // The workpiece style serial the lists were drawn in.
  uint64_t StyleDrawn = 0;
  // The one list of the point views (mesh modes 2-5); 0 until made. It
  // shows slot PointSlot in mode PointMode as its serials were.
  uint32_t PointList = 0;
  int32_t PointMode = -1;
  int32_t PointSlot = -1;
  std::vector<uint64_t> PointDrawn;
  ModelRenderBuffers Buffers;
  // Threads the blocks' surfaces are found on: 0 the machine's processors
  // (capped by VESTAN_SURFACE_THREADS), 1 the drawing thread alone. The
  // lists are the same whatever the count.
  int32_t Threads = 0;
  // Set while the blocks are found on threads of the lists' own rather
  // than the process's shared ones, which a cut in progress keeps to itself
  // (this thread then finds them alone): a movie's frame, drawn while the
  // run cuts on, waits for its lists.
  int32_t OwnThreads = 0;
  // Calls other contexts found, taken in place of finding a block again and
  // given the ones found here; none: each block is found.
  std::shared_ptr<FoundBlockCalls> Found;
  // Set while every build starts afresh: all lists deleted, every block
  // drawn again (a check of the block-by-block update).
  int32_t RebuildAll = 0;
  // Cells a build draws at the most (at least one block) before it leaves
  // the other stale blocks to the next build; 0 no limit. The window builds
  // a large workpiece a slice at a time and serves its events in between.
  int64_t SliceCells = 0;
  // Nanoseconds a build takes at the most (the blocks it has begun are
  // finished) before it leaves the other stale blocks to the next; 0 no
  // limit.
  int64_t SliceNs = 0;
  // Set when the last build left blocks to draw; the next slice starts at
  // ResumeBlock, so that every stale block has its turn.
  int32_t Left = 0;
  int32_t ResumeBlock = 0;

  // The fresh id of block b: the model's own range, one id per block.
  uint32_t FreshId(int32_t block) const {
    return ListBase + kFirstWorkpieceList +
           static_cast<uint32_t>(WorkIndex) * kWorkpieceListsPerModel +
           static_cast<uint32_t>(block);
  }
  // The name of the point views' list, past every work model's block lists.
  uint32_t PointListId() const {
    return ListBase + static_cast<uint32_t>(kReservedListNames) + static_cast<uint32_t>(WorkIndex);
  }
  // True when the lists stand for the model's layout.
  bool Covers(const DexelModel& model) const;
};

// How the workpiece is drawn: its colours, the pens switched off, its display
// and mesh modes, and the display scale and zoom of the view.
struct WorkpieceStyle {
  const ColourMaterials& Materials;  // Pens (slot 0 the work colour), Highlight
  const ColorSet& Colours;           // PenShown
  int32_t WorkDisplay = 1;           // 0 hidden, 1 opaque, 2 translucent
  int32_t MeshMode = kMeshSolid;
  double DisplayScale = 500.0;
  double Zoom = 1.0;
};

// The pen index of fan triangle (p0, p1, p2) of a cell loop from the tags of
// its points: the work colour (0) when p0, p1 or p2 carries none; else the
// tag that two of them share, the work colour when no two do.
int32_t LoopTriangleColour(int32_t t0, int32_t t1, int32_t t2);

// The cells of update block b.
CellRange BlockCellRange(const DexelModel& model, int32_t block);

// Takes the model's layout: every list of the old one deleted, slot 0's ids
// the fresh ones, nothing drawn. Nothing when the lists stand for it already.
void AttachModelLists(GlCalls& gl, const DexelModel& model, WorkpieceDisplayLists& lists);

// Sizes the buffers for a build of the model's lists.
void PrepareModelRenderBuffers(const DexelModel& model, ModelRenderBuffers& buffers);

// Builds list listId from the cells of range in mode kMeshSolid or
// kMeshOutline: the grid's outer faces within the range as merged
// rectangles, then the surface of every cell the surface crosses. The list is
// made only before its first triangle. Returns the triangles drawn, or
// kBlockEmpty when no cell of the range holds material.
int32_t BuildModelDisplayLists(GlCalls& gl, const DexelModel& model, ModelRenderBuffers& buffers,
                               const WorkpieceStyle& style, int32_t mode, const CellRange& range,
                               uint32_t listId);

// Brings the current slot's block lists up to date in mode kMeshSolid or
// kMeshOutline: a block drawn from its serial stays, one another slot drew
// from that serial shares that slot's list, any other is drawn again under
// an id no other slot shows and its count stored; a block found empty is
// counted kBlockEmpty and skipped from then on (material only goes). The
// blocks' surfaces are found and their calls made on lists.Threads threads,
// a batch ahead of this one, which makes them in the GL context block after
// block, as one thread would. With lists.SliceCells (or lists.SliceNs) only
// a slice of the stale blocks is drawn and lists.Left set while others
// wait. Returns the blocks drawn.
int32_t BuildWorkpieceBlockLists(GlCalls& gl, const DexelModel& model,
                                 WorkpieceDisplayLists& lists, const WorkpieceStyle& style,
                                 int32_t mode);

// Brings what the mesh mode draws up to date (nothing while the workpiece is
// hidden): the block lists in modes 0 and 1, the point view list in modes
// 2-5; style is the table's workpiece style serial. Returns the blocks drawn.
int32_t BuildWorkpieceLists(GlCalls& gl, const DexelModel& model, WorkpieceDisplayLists& lists,
                            const WorkpieceStyle& style, uint64_t styleSerial);

// Calls what the mesh mode draws: the point view list in modes 2-5, else
// the list of every block of the current slot that holds triangles.
void CallWorkpieceLists(GlCalls& gl, const DexelModel& model, WorkpieceDisplayLists& lists,
                        int32_t meshMode);

}  // namespace vestan
