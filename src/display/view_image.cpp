#include "display/view_image.h"

namespace vestan {

bool PrepareOffscreenView(OffscreenView& view, int32_t width, int32_t height, std::string* error) {
  SceneView& scene = view.View;
  if (view.Context.IsOpen()) {
    // The overlay's triad sits at pixel distances from the corner.
    if (width != view.Context.Width() || height != view.Context.Height())
      scene.Fixed.RequestRebuild(kListOverlay);
    return view.Context.Resize(width, height, error);
  }
  if (!view.Context.Open(width, height, error)) return false;
  // A new context holds no lists: every list must be made again.
  const uint32_t base = view.Gl.GenLists(kReservedFixedListNames);
  scene.Fixed.RequestAll();
  scene.Work = WorkpieceDisplayLists{};
  scene.Work.ListBase = base;
  scene.ToolInSpindleBuilt = -1;
  scene.PathProgramTime.reset();
  scene.Path2ProgramTime.reset();
  if (base == 0) {
    if (error != nullptr) *error = "no display list names could be reserved";
    view.Context.Close();
    return false;
  }
  return true;
}

}  // namespace vestan
