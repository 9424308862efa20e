// The offscreen context the program draws its images and movies in, with or
// without a display (saving them goes through its surface, view_surface.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/gl_calls.h"
#include "display/offscreen_context.h"
#include "display/scene.h"

namespace vestan {

// An image that could not be drawn (no offscreen context of the view's
// size); beside the results of WritePngImage.
inline constexpr int32_t kImageNotDrawn = -12;

// What the program draws in without a window: the context, the calls made on
// it and its view of the scene. The context is made when first drawn in.
struct OffscreenView {
  explicit OffscreenView(const DisplayListTable& table) : View(table) {}
  OffscreenContext Context;
  OpenGlCalls Gl;
  SceneView View;
};

// Makes the view's context current at the size: the first call makes the
// context and reserves the list names (then no list exists in it yet), a
// later one only resizes. False with the reason in error.
bool PrepareOffscreenView(OffscreenView& view, int32_t width, int32_t height,
                          std::string* error = nullptr);

}  // namespace vestan
