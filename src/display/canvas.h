// A small 2-D drawing surface in pixels for the tool figure and the tool
// magazine panel: a pen and a brush by colour, lines, filled polygons,
// arcs, single pixels and one-line texts, clipped to a rectangle. The window
// draws it with a painter; the tests record what is drawn.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "definitions/color_settings.h"
#include "display/colour_materials.h"

namespace vestan {

struct CanvasPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};

// Right and bottom are outside the rectangle, as in window client rectangles.
struct CanvasRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};

enum class TextAlign : int32_t { kLeft = 0, kCenter = 1, kRight = 2 };

// Colours are 0x00BBGGRR (MakeColour).
class Canvas {
 public:
  virtual ~Canvas() = default;

  // One-pixel pen for lines and outlines (PenStyle of the 2-D drawings'
  // pens; kNull draws no lines).
  virtual void SetPen(Colour colour, PenStyle style) = 0;
  // Fill of the polygons.
  virtual void SetBrush(Colour colour) = 0;
  // Open line from point to point with the pen; fewer than two points draw nothing.
  virtual void Polyline(std::span<const CanvasPoint> points) = 0;
  // Closed polygon filled with the brush and outlined with the pen.
  virtual void Polygon(std::span<const CanvasPoint> points) = 0;
  virtual void FillRect(const CanvasRect& rect, Colour colour) = 0;
  // The arc of the ellipse inscribed in bounds, counter-clockwise on the
  // screen from the ray through start to the ray through end, with the pen.
  virtual void Arc(const CanvasRect& bounds, CanvasPoint start, CanvasPoint end) = 0;
  virtual void SetPixel(CanvasPoint point, Colour colour) = 0;
  // One line of UTF-8 text at the top of box, aligned in its width.
  virtual void Text(const CanvasRect& box, std::string_view text, Colour colour,
                    TextAlign align) = 0;
  // Drawing outside rect is cut off until ClearClip.
  virtual void SetClip(const CanvasRect& rect) = 0;
  virtual void ClearClip() = 0;
  // Height of a text line and width of a text in the canvas's font, in pixels.
  virtual int32_t LineHeight() const = 0;
  virtual int32_t TextWidth(std::string_view text) const = 0;
};

inline void SetPen(Canvas& canvas, const PenSpec& pen) { canvas.SetPen(pen.Rgb, pen.Style); }

// Straight line from a to b with the pen.
inline void DrawLine(Canvas& canvas, CanvasPoint a, CanvasPoint b) {
  const CanvasPoint points[2] = {a, b};
  canvas.Polyline(points);
}

}  // namespace vestan
