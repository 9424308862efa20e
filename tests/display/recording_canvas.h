// A canvas that keeps what is drawn on it as a list of primitives, with the
// pen and brush each was drawn in, for the figure and panel tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "display/canvas.h"

namespace vestan::testing {

// Kinds of recorded call. kClip and kClipOff log SetClip and ClearClip in sequence, so tests can
// check which drawing fell inside a clip.
enum class Drawn { kPolyline, kPolygon, kFillRect, kArc, kPixel, kText, kClip, kClipOff };

struct Primitive {
  Drawn Kind = Drawn::kPolyline;
  Colour PenColour = 0;
  PenStyle Pen = PenStyle::kSolid;
  Colour BrushColour = 0;
  std::vector<CanvasPoint> Points;  // arcs: start and end
  CanvasRect Rect;                  // fills, arcs' bounds, text boxes, clips
  Colour Colour_ = 0;               // fills, pixels and texts
  std::string Text;
  TextAlign Align = TextAlign::kLeft;
};

// Each drawing call appends one Primitive to Drawing, stamped with the pen, style and brush set at
// that moment. SetPen and SetBrush record nothing themselves.
class RecordingCanvas : public Canvas {
 public:
  // Every text line 12 pixels high, every character 6 wide.
  static constexpr int32_t kLine = 12;
  static constexpr int32_t kCharWidth = 6;

  std::vector<Primitive> Drawing;

  void SetPen(Colour colour, PenStyle style) override {
    pen_ = colour;
    style_ = style;
  }
  void SetBrush(Colour colour) override { brush_ = colour; }
  void Polyline(std::span<const CanvasPoint> points) override {
    // A polyline of fewer than two points leaves no record. Polygon keeps any point count, even
    // zero.
    if (points.size() >= 2) Add(Drawn::kPolyline).Points.assign(points.begin(), points.end());
  }
  void Polygon(std::span<const CanvasPoint> points) override {
    Add(Drawn::kPolygon).Points.assign(points.begin(), points.end());
  }
  void FillRect(const CanvasRect& rect, Colour colour) override {
    Primitive& p = Add(Drawn::kFillRect);
    p.Rect = rect;
    p.Colour_ = colour;
  }
  void Arc(const CanvasRect& bounds, CanvasPoint start, CanvasPoint end) override {
    Primitive& p = Add(Drawn::kArc);
    p.Rect = bounds;
    p.Points = {start, end};
  }
  void SetPixel(CanvasPoint point, Colour colour) override {
    Primitive& p = Add(Drawn::kPixel);
    p.Points = {point};
    p.Colour_ = colour;
  }
  void Text(const CanvasRect& box, std::string_view text, Colour colour, TextAlign align) override {
    Primitive& p = Add(Drawn::kText);
    p.Rect = box;
    p.Text = std::string(text);
    p.Colour_ = colour;
    p.Align = align;
  }
  void SetClip(const CanvasRect& rect) override { Add(Drawn::kClip).Rect = rect; }
  void ClearClip() override { Add(Drawn::kClipOff); }
  int32_t LineHeight() const override { return kLine; }
  // Counts bytes, not glyphs: "T12" measures 18, and a multibyte UTF-8 character counts once per
  // byte.
  int32_t TextWidth(std::string_view text) const override {
    return kCharWidth * static_cast<int32_t>(text.size());
  }

  // Pointers into Drawing, in drawing order. Any later drawing call may reallocate Drawing and
  // leave them dangling.
  std::vector<const Primitive*> Of(Drawn kind) const {
    std::vector<const Primitive*> out;
    for (const Primitive& p : Drawing)
      if (p.Kind == kind) out.push_back(&p);
    return out;
  }
  // The texts' strings in the order drawn, copied, so they outlive further drawing.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Primitive* p : Of(Drawn::kText)) out.push_back(p->Text);
    return out;
  }

 private:
  // The returned reference is valid only until the next Add, since emplace_back can reallocate
  // Drawing.
  Primitive& Add(Drawn kind) {
    Primitive& p = Drawing.emplace_back();
    p.Kind = kind;
    p.PenColour = pen_;
    p.Pen = style_;
    p.BrushColour = brush_;
    return p;
  }
  // Primitives drawn before any SetPen or SetBrush carry colour 0 and a solid pen.
  Colour pen_ = 0;
  PenStyle style_ = PenStyle::kSolid;
  Colour brush_ = 0;
};

}  // namespace vestan::testing
