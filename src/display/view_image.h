// Images of the view with no window: the offscreen context the program draws
// in when it has no display, and saving the view as a PNG image (the save
// image command, which the macro keyword SAVE_IMAGE sends).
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

// Draws the whole scene offscreen at the camera's size: kFileReplaced, or
// kImageNotDrawn with the reason in error. The frame stays in the context
// for a read-back.
int32_t DrawOffscreenView(OffscreenView& view, const SceneInputs& in, PathDrawing* path = nullptr,
                          std::string* error = nullptr);

// Saves the view: draws the whole scene offscreen at the camera's size, reads
// the frame back and writes it as a PNG image named by
// PngImageName(imageName) (into written, when given). Returns kFileReplaced,
// kImageNotDrawn or a result of WritePngImage, with the reason in error.
int32_t SaveViewImage(OffscreenView& view, const SceneInputs& in, std::string_view imageName,
                      PathDrawing* path = nullptr, std::string* error = nullptr,
                      std::string* written = nullptr);

}  // namespace vestan
