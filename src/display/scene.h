// The whole 3-D scene: the fixed display lists rebuilt where their flags say,
// then one frame drawn in a fixed order under the chain of transforms the
// machine's kinematics give (table slides and rotary tables carrying the
// vice and the workpiece, head slides and rotary heads carrying the tool),
// each group in its display mode; the screen overlay's axis triad, the
// coordinate axes, the picked point and the rotation centre.
#pragma once

#include <cstdint>
#include <optional>

#include "definitions/definitions.h"
#include "definitions/display_list_table.h"
#include "definitions/imported_tool_mesh.h"
#include "definitions/view_state.h"
#include "display/avi_recording.h"
#include "display/colour_materials.h"
#include "display/coordinate_frames.h"
#include "display/cut_path.h"
#include "display/gl_calls.h"
#include "display/picking.h"
#include "display/view_camera.h"
#include "display/view_transform.h"
#include "display/model_lists.h"
#include "model/work_document.h"
#include "platform/progress.h"
#include "nc/frame_records.h"

namespace vestan {

// When a frame is drawn: with no run; in the run's redraw handshake (the run
// thread waits for the frame, so the workpiece's lists may read the model);
// or at any other time while a run is active (an expose, a resize, an
// image), when only what was built is called and the path lists wait for
// the run to end.
enum class SceneFrameKind { kIdle, kRunRedraw, kRunBusy };

// The rubber band of a zoom drag, client pixels.
struct ZoomRectangle {
  int32_t Active = 0;
  ClientPoint From, To;
};

// What one frame draws from, all read only. The definitions give the
// machine, its part files, the tool table with its layout, the display modes
// and colours; the frame where the machine stands and the tool.
struct SceneInputs {
  const Definitions& Defs;
  const ViewState& View;
  const WorkDocument& Work;
  const ViewFrame& Frame;
  SceneFrameKind Kind = SceneFrameKind::kIdle;
  // During a run, the workpiece as the run's last handshake left it (a
  // copy the run does not touch): the workpiece is drawn from it, in busy
  // frames too. Null: the document's workpiece.
  const DexelModel* RunWorkpiece = nullptr;
  // The external offset's frame, drawn when that offset is set; the frame of
  // the composed work offset, drawn when one is selected and set.
  const CoordinateFrame* FirstWorkFrame = nullptr;
  const CoordinateFrame* CurrentWorkFrame = nullptr;
  // The tilted working plane's frame (BuildTiltedPlaneFrame) in the axes
  // list, while a plane is in force.
  const CoordinateFrame* TiltedPlaneAxes = nullptr;
  // 1 while the path display was asked for with Shift: rapids left out.
  int32_t HideRapidPath = 0;
};

// One GL context's view of the scene: how it looks (camera, materials, the
// zoom band, the picked point), what it has built there (the fixed lists'
// serials, the workpiece's lists, the tool list's spindle value, the path
// lists' program times) and the movie recorded from it. Each context has its
// own, so that a window and the offscreen image context never take each
// other's updates.
struct SceneView {
  explicit SceneView(const DisplayListTable& table) : Fixed(table) {}

  ViewCamera Camera;
  ColourMaterials Materials;
  ZoomRectangle Zoom;
  // The picked point and its indicator (2 asks for its list, set to 1 once
  // built).
  PickState Pick;
  FixedListState Fixed;
  WorkpieceDisplayLists Work;
  // The spindle value list 4 was built for; -1 before the first build.
  int32_t ToolInSpindleBuilt = -1;
  // The NC program's last-write time when lists 31 and 32 were drawn: the
  // shell shows a list again without a rebuild only while the file has it.
  std::optional<FileTime> PathProgramTime;
  std::optional<FileTime> Path2ProgramTime;
  // Workpiece blocks drawn by the last frame.
  int32_t BlocksDrawn = 0;
  // The table's view-centre serial this view was last placed at.
  uint64_t ViewCentreSeen = 0;
  AviRecording Movie;
  // The turning table's spin while a run cuts on it (0-35, ten degrees a
  // step); the window's timer advances it.
  int32_t AnimationPhase = 0;
  // Long builds (a part's STL file) show their progress here; none: none.
  ProgressState* Progress = nullptr;
};

// Light 0, a white directional light whose direction (in eye space) suits
// the way the machine lies in the view.
GlLight SceneLight(int32_t orientation);

// The model-view matrices of one frame, view units: where the tables carry
// the table side (the table and its slides, the rotary tables, the vice and
// the workpiece) and where the heads carry the tool.
struct SceneFrames {
  Matrix4 View{};                 // after the follow-table and fixed-table options
  std::array<Matrix4, 3> TableSlides{};  // each by its own axis's shift
  Matrix4 Table{};                // by the whole table shift: list 21
  Matrix4 RotaryTable1{};         // list 25
  Matrix4 Work{};                 // lists 26, 27, the workpiece and the axes
  std::array<Matrix4, 3> HeadSlides{};
  std::array<Matrix4, 3> SecondSlides{};  // 15 under X, 16 under Y, 17 under Z
  Matrix4 Head{};                 // list 11
  Matrix4 Head1{};                // list 18
  Matrix4 Tool{};                 // lists 19 and 4
  // Shifts of the frame, model units.
  Vec3 TableShift{};
  Vec3 HeadShift{};
};

// animationPhase turns the spinning table (AnimatedRotaryAxis) on by ten
// degrees a phase.
SceneFrames ComputeSceneFrames(const SceneInputs& in, const ViewCamera& camera,
                               int32_t animationPhase = 0);

// The rotary axis a turning set-up spins (1 or 2), 0 for none: on a mixed
// machine its table axis (2); on a TABLE machine the first table when it is
// a lathe table or the first lathe flag is on, else the second when it is
// or its flag is.
int32_t AnimatedRotaryAxis(const MachineKinematics& k, const std::array<int32_t, 2>& latheModes);

// The screen direction (right, up) of machine axis k (0 X, 1 Y, 2 Z) in the
// view, the angles snapped within 0.1 degree of a quarter turn.
std::array<double, 2> OverlayAxisDirection(const ViewState& view, int32_t orientation, int32_t k);

// List 1: the axis triad 40 pixels in from the lower-left corner, at z = -1 of
// the normalised device coordinates.
void BuildOverlayList(GlCalls& gl, const ViewState& view, const ViewCamera& camera,
                      int32_t orientation, FixedListState& lists);
// List 2: the machine origin's axes, the external offset's and the current
// work frame.
void BuildCoordinateAxesList(GlCalls& gl, const SceneInputs& in, SceneView& view);
// List 28: the picked point; the indicator becomes 1.
void BuildPickPointList(GlCalls& gl, const SceneInputs& in, SceneView& view);
// List 30: the view centre.
void BuildRotationCentreList(GlCalls& gl, SceneView& view);
// List 33: the base workpiece in the base colour, from its whole grid.
void BuildExtraModelList(GlCalls& gl, const SceneInputs& in, SceneView& view);
// The zoom drag's rectangle in red over the frame (not a list).
void DrawZoomRectangle(GlCalls& gl, const ViewCamera& camera, const ZoomRectangle& zoom);

// Rebuilds the lists whose data moved on (as DrawScene does), drawing
// nothing: a window's lists brought up to date inside the run's handshake.
void BuildSceneLists(GlCalls& gl, SceneView& view, const SceneInputs& in,
                     const ToolPaths* paths = nullptr);

// Rebuilds the lists whose data moved on (the workpiece's and the paths' as
// the frame's kind allows; the path lists from paths, when given) and draws
// one frame into the current context.
void DrawScene(GlCalls& gl, SceneView& view, const SceneInputs& in,
               const ToolPaths* paths = nullptr);

}  // namespace vestan
