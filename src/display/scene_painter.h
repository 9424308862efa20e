// The one painter of the scene: what a frame draws from assembled (the
// view sized and coloured, placed anew after a new workpiece or machine,
// the frame shown, the work frames and the tilted plane's axes) and drawn,
// for the window's paint, an image, a movie frame, a pick or a view key.
// What only the program knows (the frame shown and its kind, the run's
// copy of the workpiece, the traced tool paths, who owns the run's records)
// comes through a scene source it is given once at start-up. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "definitions/color_settings.h"
#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/view_state.h"
#include "display/cut_path.h"
#include "display/scene.h"
#include "display/view_mapping.h"
#include "display/view_surface.h"
#include "model/dexel_model.h"
#include "model/work_document.h"
#include "nc/frame_records.h"
#include "nc/run_control.h"
#include "platform/progress.h"

namespace vestan {

// What the scene is assembled from besides the frame: the definitions,
// the view's angles and display modes, the workpiece's document, the offset
// memory (the view centre reads it), the display lists (their view-centre
// serial), the progress long list builds show, and who holds the run's
// records (the workpiece's lists read the model only while this thread may).
struct SceneRecords {
  const Definitions& Defs;
  const ViewState& View;
  const WorkDocument& Work;
  const OffsetMemory& Offsets;
  const DisplayListTable& Display;
  ProgressState& Progress;
  const RecordOwnership& Records;
  // Every workpiece list drawn anew at every frame (the block-by-block
  // update checked against a whole rebuild).
  bool RebuildLists = false;
};

// What the painter asks of the program and the run.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // The frame shown now: the run's latest while its thread works on its
  // records, else one made from them.
  virtual std::shared_ptr<const ViewFrame> ShownFrame() = 0;
  // What a frame drawn now may do.
  virtual SceneFrameKind FrameKind() = 0;
  // While a run goes on, the workpiece as its last handshake left it; null
  // draws the document's.
  virtual const DexelModel* RunWorkpiece() = 0;
  // The traced paths for a paint; null while the path lists wait for a
  // tracing (which the source then arranges, outside the paint).
  virtual const ToolPaths* PathsForPaint() = 0;
  // The plug-in modules' path colours, slot by slot, for their pens.
  virtual std::vector<std::vector<Colour>> PathColours() = 0;
  // 1 while the path display was asked for with Shift: rapids left out.
  virtual int32_t HideRapidPath() = 0;
  // The window has shown the frame it painted: its picture is on the
  // screen and the window is free for the next.
  virtual void Painted() = 0;
};

class ScenePainter {
 public:
  ScenePainter(const SceneRecords& records, SceneSource& source)
      : records_(records), source_(source) {}

  // Calls draw with the scene of the shown frame (shown, else the source's),
  // of kind, for the view: its materials made from the colours now, its
  // size while it has none the window size the settings give (else 640 x
  // 480), and, when idle, its centre (and zoom) chosen again after a new
  // workpiece or machine. While a run goes on, the workpiece drawn is the
  // copy its last handshake made.
  void WithScene(SceneView& view, SceneFrameKind kind,
                 const std::function<void(const SceneInputs&)>& draw,
                 std::shared_ptr<const ViewFrame> shown = nullptr);
  // The same, of the kind a frame drawn now has.
  void WithScene(SceneView& view, const std::function<void(const SceneInputs&)>& draw) {
    WithScene(view, source_.FrameKind(), draw);
  }

  // The window's paint: the shown frame drawn into the surface's current
  // context, with the traced paths when they are ready.
  void Paint(ViewSurface& surface);
  // The window has put its last paint on the screen.
  void Shown() { source_.Painted(); }
  // The shown frame's lists brought up to date with no paint: the window's
  // next slice of a long build, between its events.
  void BuildLists(ViewSurface& surface);

  std::shared_ptr<const ViewFrame> ShownFrame() { return source_.ShownFrame(); }
  SceneFrameKind FrameKind() { return source_.FrameKind(); }

 private:
  SceneRecords records_;
  SceneSource& source_;
};

// A view no window sizes (the offscreen one with no window) takes the
// window size the settings give, else 640 x 480.
void SizeView(SceneView& view, const Settings& settings);

}  // namespace vestan
