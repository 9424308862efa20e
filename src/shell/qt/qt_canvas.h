// The canvas of the tool figure and the magazine panel over a QPainter:
// one-pixel aliased pens, solid brushes, the painter's font.
#pragma once

#include <QPainter>

#include "display/canvas.h"

namespace vestan {

class QtCanvas : public Canvas {
 public:
  // The painter must outlive the canvas and be active on its device.
  explicit QtCanvas(QPainter& painter);

  void SetPen(Colour colour, PenStyle style) override;
  void SetBrush(Colour colour) override;
  void Polyline(std::span<const CanvasPoint> points) override;
  void Polygon(std::span<const CanvasPoint> points) override;
  void FillRect(const CanvasRect& rect, Colour colour) override;
  void Arc(const CanvasRect& bounds, CanvasPoint start, CanvasPoint end) override;
  void SetPixel(CanvasPoint point, Colour colour) override;
  void Text(const CanvasRect& box, std::string_view text, Colour colour, TextAlign align) override;
  void SetClip(const CanvasRect& rect) override;
  void ClearClip() override;
  int32_t LineHeight() const override;
  int32_t TextWidth(std::string_view text) const override;

 private:
  QPainter& painter_;
};

// Colour 0x00BBGGRR as a QColor.
QColor ToQColor(Colour colour);

}  // namespace vestan
