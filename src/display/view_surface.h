// A place the scene is drawn into: one OpenGL context with its view of the
// scene. The window's view widget is one; the offscreen context of images
// and movies without a window is another. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "display/gl_calls.h"
#include "display/scene.h"
#include "display/view_image.h"

namespace vestan {

class ViewSurface {
 public:
  virtual ~ViewSurface() = default;
  virtual SceneView& View() = 0;
  // Makes the context current at the view's size, ready for calls; false
  // with the reason when there is no context to draw in.
  virtual bool Begin(std::string* error = nullptr) = 0;
  // The calls into the current context (after Begin).
  virtual GlCalls& Gl() = 0;
  // Releases the context after Begin.
  virtual void End() {}
  // The surface shows a new frame at its next chance: a window repaints;
  // an offscreen surface draws only when asked.
  virtual void RequestPaint() {}
  // Someone sees what it draws now (a window that is shown).
  virtual bool Showing() const { return false; }
};

// The offscreen EGL context: made when first drawn in, at the camera's size.
class OffscreenSurface : public ViewSurface {
 public:
  explicit OffscreenSurface(const DisplayListTable& table) : view_(table) {}
  SceneView& View() override { return view_.View; }
  bool Begin(std::string* error = nullptr) override;
  GlCalls& Gl() override { return view_.Gl; }
  OffscreenView& Offscreen() { return view_; }

 private:
  OffscreenView view_;
};

// Only the lists the frame needs are brought up to date (the run's
// handshake, for a window that paints later from them): Begin, the lists,
// End. False when the surface has no context.
bool BuildListsOnSurface(ViewSurface& surface, const SceneInputs& in,
                         std::string* error = nullptr);

// Draws the frame and saves it as a PNG image named by PngImageName(name)
// (into written, when given): kFileReplaced, kImageNotDrawn or a result of
// WritePngImage, with the reason in error.
int32_t SaveSurfaceImage(ViewSurface& surface, const SceneInputs& in, std::string_view name,
                         const ToolPaths* paths = nullptr, std::string* error = nullptr,
                         std::string* written = nullptr);

}  // namespace vestan
