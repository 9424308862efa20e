// Drawing the cut workpiece offscreen: the display lists of a 2-million-column
// model cut by 1,000 poses of a ball end mill built whole and, as a run does,
// only for the blocks one more pose touched; and a 1280 x 800 frame of it
// drawn and read back, and saved as PNG. Figures: lists/s and triangles/s,
// frames/s. The surface the lists hold is checked once against the model's
// material, and every frame for the workpiece at the middle of the view.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "null_gl.h"
#include "display/frame_readback.h"
#include "display/view_surface.h"
#include "model/stock.h"
#include "support/block_watch.h"
#include "support/mesh_check.h"

namespace vestan {
namespace {

// Counts what the builders emit and keeps the surface in model units for the
// volume check, forwarding nothing: the check runs once, apart from the
// timed builds.
class SurfaceCounter final : public bench::NullGl {
 public:
  std::vector<StlTriangle> Facets;
  void Triangles(std::span<const float>, std::span<const float> vertices) override {
    for (size_t t = 0; t + 9 <= vertices.size(); t += 9) {
      StlTriangle facet{};
      for (int k = 0; k < 9; ++k) facet[3 + k] = vertices[t + k] * 500.0;
      Facets.push_back(facet);
    }
  }
};

// 100 x 100 x 50 at pitch 0.1 (1.0 million Z columns, 0.5 million in each of
// X and Y, 1,000 update blocks of about 84 cells a side), ten overlapping
// passes of 100 ball poses 1 apart, 3 deep.
struct CutWorkpiece {
  std::unique_ptr<bench::KernelWorld> World =
      std::make_unique<bench::KernelWorld>(kToolBall, 10, 5);
  ViewState View;
  ColorSettings Colours;
  DisplayListTable Table;
  // The offscreen context as the program draws its images in it.
  OffscreenSurface Surface{Table};
  OffscreenView& Offscreen = Surface.Offscreen();
  WorkpieceStyle Style{Offscreen.View.Materials, Colours.Live};
  // The blocks the last pose changed.
  std::vector<int32_t> PoseBlocks;
  std::string Error;
  // The rest of the scene: a 3-axis machine without part files, no tool.
  Definitions Defs;
  ViewFrame Frame;

  DexelModel& Model() { return World->Document.Workpiece(); }
  WorkpieceDisplayLists& Lists() { return Offscreen.View.Work; }
  // Builds what the workpiece's blocks need, as a frame does: the blocks drawn.
  int32_t Build() {
    return BuildWorkpieceLists(Offscreen.Gl, Model(), Lists(), Style,
                               Table.Serial(kWorkpieceStyle));
  }

  void Cut(const Vec3& tip) {
    World->HoldAt(tip);
    CutToolPoseIntoModel(World->Cut, Model(), tip, {0, 0, 1});
  }

  CutWorkpiece() {
    if (CreateBoxModel(Model(), {0, 0, 0, 100, 100, 50}, 0.1) != kModelOk) {
      Error = "model creation failed";
      return;
    }
    BindCutGrids(World->Cut.Grids, Model());
    for (int pass = 0; pass < 10; ++pass)
      for (int k = 0; k < 100; ++k) Cut({k + 0.5, 10 + 8.0 * pass, 47});
    // One more pose, 1 deeper in the middle of the cut: the blocks it marks.
    const testing::BlockWatch pose(Model());
    Cut({50.25, 50.25, 46});
    for (int32_t b = 0; b < Model().BlockCount; ++b)
      if (pose.Changed(b)) PoseBlocks.push_back(b);
    SceneView& view = Offscreen.View;
    CreateColourMaterials(Colours, {}, view.Materials);
    UpdateViewAngleTrig(View);
    SetViewSize(view.Camera, 1280, 800);
    view.Camera.Zoom = 2.5;
    view.Camera.Centre = {0.1, 0.1, 0.05};
    Defs.Colors = Colours;
    Frame.Tool = std::make_shared<ToolDrawing>();
    World->Document.WorkPresent = 1;
    PrepareOffscreenView(Offscreen, 1280, 800, &Error);
  }
  SceneInputs Inputs() const {
    return {Defs, View, World->Document, Frame, SceneFrameKind::kIdle};
  }
};

CutWorkpiece& Workpiece() {
  static CutWorkpiece w;
  return w;
}

// The triangles of the current slot's block lists.
int64_t Triangles(const DexelModel& m, const WorkpieceDisplayLists& lists) {
  int64_t sum = 0;
  const size_t base = static_cast<size_t>(m.CurrentSlot) * kBlockListsPerSlot;
  for (int32_t b = 0; b < m.BlockCount; ++b) sum += std::max(lists.Counts[base + b], 0);
  return sum;
}

// The lists' surface against the material, once: the cut faces lie within a
// cell of the true surface.
bool SurfaceHoldsTheMaterial(CutWorkpiece& w, std::string& why) {
  SurfaceCounter counter;
  DexelModel& m = w.Model();
  WorkpieceDisplayLists lists;
  lists.ListBase = 1;
  BuildWorkpieceLists(counter, m, lists, w.Style, 0);
  double volume = 0, area = 0;
  for (const StlTriangle& t : counter.Facets) testing::AddVolumeAndArea(t, volume, area);
  const double material = bench::MaterialVolume(m);
  why = "enclosed volume " + std::to_string(volume) + " against material " +
        std::to_string(material);
  return !counter.Facets.empty() && std::fabs(volume - material) < area * m.Pitch;
}

// The workpiece's context made current; false, the benchmark skipped, when
// the workpiece could not be made.
bool ReadyToBuild(benchmark::State& state, CutWorkpiece& w) {
  if (!w.Error.empty()) {
    state.SkipWithError(w.Error.c_str());
    return false;
  }
  w.Offscreen.Context.MakeCurrent();
  return true;
}

void BM_BuildAllWorkpieceLists(benchmark::State& state) {
  CutWorkpiece& w = Workpiece();
  std::string why;
  if (!w.Error.empty() || !SurfaceHoldsTheMaterial(w, why)) {
    state.SkipWithError((w.Error.empty() ? why : w.Error).c_str());
    return;
  }
  DexelModel& m = w.Model();
  w.Offscreen.Context.MakeCurrent();
  int64_t lists = 0, triangles = 0;
  for (auto _ : state) {
    MarkAllBlocksChanged(m);
    lists += w.Build();
    triangles += Triangles(m, w.Lists());
  }
  state.counters["lists/s"] =
      benchmark::Counter(static_cast<double>(lists), benchmark::Counter::kIsRate);
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
  state.counters["triangles"] = static_cast<double>(Triangles(m, w.Lists()));
}

// One more pose in the middle of the cut marks the blocks around it; only
// those are built again, as on each frame of a run.
void BM_BuildCutBlocks(benchmark::State& state) {
  CutWorkpiece& w = Workpiece();
  if (!ReadyToBuild(state, w)) return;
  DexelModel& m = w.Model();
  w.Build();
  const std::span<uint64_t> changes = m.CurrentBlockChanges();
  const size_t base = static_cast<size_t>(m.CurrentSlot) * kBlockListsPerSlot;
  int64_t lists = 0, triangles = 0;
  for (auto _ : state) {
    // The pose's marks again, as a cut makes them: one new serial.
    const uint64_t serial = NewBlockChangeSerial();
    for (const int32_t b : w.PoseBlocks) changes[static_cast<size_t>(b)] = serial;
    const int32_t drawn = w.Build();
    if (drawn != static_cast<int32_t>(w.PoseBlocks.size())) {
      state.SkipWithError("the build drew other blocks than the pose's");
      return;
    }
    lists += drawn;
    for (const int32_t b : w.PoseBlocks)
      triangles += std::max(w.Lists().Counts[base + static_cast<size_t>(b)], 0);
  }
  if (lists == 0) state.SkipWithError("the pose marked no block");
  state.counters["lists/s"] =
      benchmark::Counter(static_cast<double>(lists), benchmark::Counter::kIsRate);
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
}

// One slice of a whole build as the window makes it between its events:
// the lists of the first blocks up to the window's slice of cells.
void BM_BuildWindowListSlice(benchmark::State& state) {
  CutWorkpiece& w = Workpiece();
  if (!ReadyToBuild(state, w)) return;
  DexelModel& m = w.Model();
  WorkpieceDisplayLists& lists = w.Lists();
  int64_t drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MarkAllBlocksChanged(m);
    lists.ResumeBlock = 0;
    lists.SliceCells = kWindowListSliceCells;
    state.ResumeTiming();
    drawn += w.Build();
    if (lists.Left == 0) {
      state.SkipWithError("one slice built the whole model");
      return;
    }
  }
  lists.SliceCells = 0;
  state.counters["lists/slice"] =
      static_cast<double>(drawn) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

// A frame drawn from the built lists and read back; the middle of the view
// shows the workpiece.
void BM_DrawAndReadFrame(benchmark::State& state) {
  CutWorkpiece& w = Workpiece();
  if (!w.Error.empty()) {
    state.SkipWithError(w.Error.c_str());
    return;
  }
  w.Offscreen.Context.MakeCurrent();
  const FrameGeometry frame = MakeFrameGeometry(1280, 800);
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    DrawScene(w.Offscreen.Gl, w.Offscreen.View, w.Inputs());
    ReadFrameBuffer(w.Offscreen.Gl, frame, GlPixelFormat::kRgb, pixels);
    const uint8_t* middle = &pixels[400 * frame.RowBytes + 3 * 640];
    if (middle[0] + middle[1] + middle[2] == 0) {
      state.SkipWithError("the middle of the frame is background");
      return;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// The save image command: a frame drawn, read back and written as PNG.
void BM_SaveViewImage(benchmark::State& state) {
  CutWorkpiece& w = Workpiece();
  if (!w.Error.empty()) {
    state.SkipWithError(w.Error.c_str());
    return;
  }
  bench::BenchFolder folder;
  std::string error;
  for (auto _ : state) {
    if (SaveSurfaceImage(w.Surface, w.Inputs(), folder.path + "view.png", nullptr, &error) !=
        kFileReplaced) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BuildAllWorkpieceLists)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BuildCutBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildWindowListSlice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawAndReadFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveViewImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vestan
