/*
 * Runs a ViewSurface through Begin, its drawing and End. OffscreenSurface::Begin takes the
 * context's size from the camera; saving reads the pixels back while the context is still current
 * and writes the PNG only after End.
 */
#include "display/view_surface.h"

#include <vector>

#include "display/frame_readback.h"
#include "display/png_image.h"

namespace vestan {

bool OffscreenSurface::Begin(std::string* error) {
  const ViewCamera& camera = view_.View.Camera;
  const FrameGeometry frame = MakeFrameGeometry(camera.Width, camera.Height);
  // A camera with no width or height is refused before any context is made.
  if (frame.ImageBytes == 0) {
    if (error != nullptr) *error = "the view has no size to draw";
    return false;
  }
  return PrepareOffscreenView(view_, frame.Width, frame.Height, error);
}

bool BuildListsOnSurface(ViewSurface& surface, const SceneInputs& in, std::string* error) {
  if (!surface.Begin(error)) return false;
  BuildSceneLists(surface.Gl(), surface.View(), in);
  surface.End();
  return true;
}

int32_t SaveSurfaceImage(ViewSurface& surface, const SceneInputs& in, std::string_view name,
                         const ToolPaths* paths, std::string* error, std::string* written) {
  // No context gives kImageNotDrawn, and written is left untouched.
  if (!surface.Begin(error)) return kImageNotDrawn;
  DrawScene(surface.Gl(), surface.View(), in, paths);
  const ViewCamera& camera = surface.View().Camera;
  const FrameGeometry frame = MakeFrameGeometry(camera.Width, camera.Height);
  std::vector<uint8_t> pixels;
  // The read happens before End, while the frame is still in the current context.
  ReadFrameBuffer(surface.Gl(), frame, GlPixelFormat::kRgb, pixels);
  surface.End();
  const std::string file = PngImageName(name);
  // The name is handed back even when the write then fails.
  if (written != nullptr) *written = file;
  return WritePngImage(file, pixels, frame.RowBytes, frame.Width, frame.Height, error);
}

}  // namespace vestan
