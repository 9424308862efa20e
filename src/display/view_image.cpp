#include "display/view_image.h"

#include <vector>

#include "display/frame_readback.h"
#include "display/png_image.h"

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

int32_t DrawOffscreenView(OffscreenView& view, const SceneInputs& in, PathDrawing* path,
                          std::string* error) {
  const ViewCamera& camera = view.View.Camera;
  const FrameGeometry frame = MakeFrameGeometry(camera.Width, camera.Height);
  if (frame.ImageBytes == 0) {
    if (error != nullptr) *error = "the view has no size to draw";
    return kImageNotDrawn;
  }
  if (!PrepareOffscreenView(view, frame.Width, frame.Height, error)) return kImageNotDrawn;
  DrawScene(view.Gl, view.View, in, path);
  return kFileReplaced;
}

int32_t SaveViewImage(OffscreenView& view, const SceneInputs& in, std::string_view imageName,
                      PathDrawing* path, std::string* error, std::string* written) {
  const int32_t drawn = DrawOffscreenView(view, in, path, error);
  if (drawn != kFileReplaced) return drawn;
  const FrameGeometry frame = MakeFrameGeometry(view.View.Camera.Width, view.View.Camera.Height);
  std::vector<uint8_t> pixels;
  ReadFrameBuffer(view.Gl, frame, GlPixelFormat::kRgb, pixels);
  const std::string file = PngImageName(imageName);
  if (written != nullptr) *written = file;
  return WritePngImage(file, pixels, frame.RowBytes, frame.Width, frame.Height, error);
}

}  // namespace vestan
