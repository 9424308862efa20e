#include "display/scene_painter.h"

#include <algorithm>

#include "display/colour_materials.h"
#include "display/coordinate_frames.h"
#include "display/view_interaction.h"
#include "machine/position_conversion.h"

namespace vestan {

void SizeView(SceneView& view, const Settings& settings) {
  if (view.Camera.Width > 0 && view.Camera.Height > 0) return;
  // Within what an offscreen buffer holds everywhere.
  constexpr int32_t kLargest = 8192;
  const bool given = settings.WindowWidth > 0 && settings.WindowHeight > 0;
  SetViewSize(view.Camera, given ? std::min(settings.WindowWidth, kLargest) : 640,
              given ? std::min(settings.WindowHeight, kLargest) : 480);
}

void ScenePainter::WithScene(SceneView& view, SceneFrameKind kind,
                             const std::function<void(const SceneInputs&)>& draw,
                             std::shared_ptr<const ViewFrame> shown) {
  const SceneRecords& r = records_;
  SizeView(view, r.Defs.Settings);
  CreateColourMaterials(r.Defs.Colors, source_.PathColours(), view.Materials);
  view.Progress = &r.Progress;
  view.Work.RebuildAll = r.RebuildLists ? 1 : 0;
  // While the run's cut keeps the shared threads, a window's slice of the
  // lists is found on its own thread alone: it is cut short in time too.
  view.Work.SliceNs =
      kind == SceneFrameKind::kRunBusy && view.Work.SliceCells > 0 ? kWindowListSliceNs : 0;
  // The workpiece's lists read the model.
  if (kind != SceneFrameKind::kRunBusy) r.Records.Check("drawing the workpiece");
  const std::shared_ptr<const ViewFrame> frame = shown ? std::move(shown) : source_.ShownFrame();
  // A new workpiece or machine places the view anew; only while no run
  // cuts, as the workpiece's bounds are the run's then.
  const uint64_t centre = r.Display.ViewCentreChanges.load();
  if (view.ViewCentreSeen != centre && kind == SceneFrameKind::kIdle) {
    view.ViewCentreSeen = centre;
    PlaceView(r.Defs, r.Offsets, r.View, r.Work,
              DisplayFrameOf(r.Defs, frame->Position, view.Camera), view.Camera);
  }
  SceneInputs in{r.Defs, r.View, r.Work, *frame, kind};
  // While a run goes on, the workpiece as its last handshake left it.
  if (kind != SceneFrameKind::kIdle) in.RunWorkpiece = source_.RunWorkpiece();
  in.HideRapidPath = source_.HideRapidPath();
  // The tilted plane's axes while a plane is in force.
  CoordinateFrame planeAxes;
  if (frame->Modal.TiltedPlaneActive != 0) {
    planeAxes = BuildTiltedPlaneFrame(PlacementOf(r.Work.Workpiece()), frame->PlaneFrame,
                                      frame->ActiveWorkOffset);
    in.TiltedPlaneAxes = &planeAxes;
  }
  // The work offsets' frames in the axes list.
  const WorkAxesFrames workAxes = WorkAxesFramesOf(*frame, r.Defs.Kinematics, r.Defs.Controller);
  if (workAxes.First) in.FirstWorkFrame = &*workAxes.First;
  if (workAxes.Current) in.CurrentWorkFrame = &*workAxes.Current;
  draw(in);
}

void ScenePainter::Paint(ViewSurface& surface) {
  const ToolPaths* paths = source_.PathsForPaint();
  WithScene(surface.View(),
            [&](const SceneInputs& in) { DrawScene(surface.Gl(), surface.View(), in, paths); });
}

void ScenePainter::BuildLists(ViewSurface& surface) {
  WithScene(surface.View(), [&](const SceneInputs& in) { BuildListsOnSurface(surface, in); });
}

}  // namespace vestan
