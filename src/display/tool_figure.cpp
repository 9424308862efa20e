#include "display/tool_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "display/tool_texts.h"
#include "foundation/vector_math.h"
#include "model/tool_profile.h"

namespace vestan {
namespace {

// The stock white pen of the outlines.
constexpr PenSpec kWhitePen{MakeColour(255, 255, 255), PenStyle::kSolid, 1};
// The standard pens: light grey, grey and dotted grey.
constexpr const PenSpec& kLightGreyPen = kStandardPens[1];
constexpr const PenSpec& kGreyPen = kStandardPens[2];
constexpr const PenSpec& kDottedPen = kStandardPens[3];
constexpr Colour kGreyBrush = MakeColour(128, 128, 128);

// A point of the outline: radius from the axis and height above the tip.
struct ProfilePoint {
  double R = 0.0;
  double H = 0.0;
};

// One run of the right side's outline in one pen, mirrored on the left.
struct Stroke {
  std::vector<ProfilePoint> Points;
  bool Dotted = false;
};

// The right side of a figure, built in model units.
class Outline {
 public:
  void Start(double r, double h, bool dotted = false) { strokes_.push_back({{{r, h}}, dotted}); }
  void To(double r, double h) { strokes_.back().Points.push_back({r, h}); }
  void Add(const std::vector<ProfilePoint>& points) {
    if (points.empty()) return;
    strokes_.push_back({points, false});
  }
  std::vector<Stroke>& Strokes() { return strokes_; }

 private:
  std::vector<Stroke> strokes_;
};

// Pixel mapping: origin at the axis, 5 pixels above the rectangle's bottom.
struct FigureFrame {
  int32_t X0 = 0;
  int32_t Y0 = 0;
  double Scale = 0.0;

  // Value x scale + 0.5, cut to an integer.
  int32_t Pixels(double value) const {
    const double v = value * Scale + 0.5;
    if (!(v > -1.0e6 && v < 1.0e6)) return v > 0.0 ? 1000000 : -1000000;
    return static_cast<int32_t>(v);
  }
  CanvasPoint At(double r, double h, int32_t side) const {
    return {X0 + side * Pixels(r), Y0 - Pixels(h)};
  }
};

// The points of a run in pixels, on the right (side 1) or mirrored on the
// left (side -1), without a point equal to the one before it.
std::vector<CanvasPoint> ToPixels(const FigureFrame& frame, const std::vector<ProfilePoint>& points,
                                  int32_t side) {
  std::vector<CanvasPoint> out;
  out.reserve(points.size());
  for (const ProfilePoint& p : points) {
    const CanvasPoint q = frame.At(p.R, p.H, side);
    if (out.empty() || !(out.back() == q)) out.push_back(q);
  }
  return out;
}

// The right side up, then the left side down the same run mirrored.
void DrawMirrored(Canvas& canvas, const FigureFrame& frame,
                  const std::vector<ProfilePoint>& points) {
  const std::vector<CanvasPoint> right = ToPixels(frame, points, 1);
  std::vector<CanvasPoint> left = ToPixels(frame, points, -1);
  std::reverse(left.begin(), left.end());
  canvas.Polyline(right);
  canvas.Polyline(left);
}

// Steps of an arc t0..t1 in `steps` equal parts.
template <class F>
std::vector<ProfilePoint> ArcPoints(double t0, double t1, int32_t steps, F point) {
  std::vector<ProfilePoint> out;
  for (int32_t j = 0; j <= steps; ++j) out.push_back(point(t0 + (t1 - t0) * j / steps));
  return out;
}

// The corner arc about its centre from the bottom angle up to 90 degrees less
// the side angle; RADIUS a full circle in 40 steps; none when it would not rise.
std::vector<ProfilePoint> CornerArcPoints(const CurrentTool& c, int32_t kind) {
  const double r = c.CornerRadiusAbs, cx = c.ArcCentreRadius, cy = c.FullRadiusHeight;
  const auto at = [&](double t) {
    return ProfilePoint{std::sin(t) * r + cx, cy - std::cos(t) * r};
  };
  if (kind == kToolRadius) {
    // sin(2 pi) is not quite 0: close the circle on its first point.
    std::vector<ProfilePoint> circle = ArcPoints(0.0, 2.0 * kPi, 40, at);
    circle.back() = circle.front();
    return circle;
  }
  if (kind == kToolOval) {
    if (r == 0.0) return {};
    const double s = std::clamp((c.BottomRadius - cx) / r, -1.0, 1.0);
    const double t0 = std::asin(s);
    if (!(t0 < kPi / 2.0)) return {};
    return ArcPoints(t0, kPi / 2.0, 10, at);
  }
  const double t0 = c.Tool.BottomAngle * kPi / 180.0;
  const double t1 = kPi / 2.0 - c.Tool.TaperAngle * kPi / 180.0;
  if (!(t0 < t1)) return {};
  return ArcPoints(t0, t1, 10, at);
}

// A negative corner radius -q: a quarter circle hollowed into the corner.
std::vector<ProfilePoint> ConcaveCornerPoints(const CurrentTool& c) {
  const double q = -c.Tool.CornerRadius, cx = c.ArcCentreRadius, cy = c.FullRadiusHeight;
  if (!(q > 0.0)) return {};
  return ArcPoints(0.0, kPi / 2.0, 10, [&](double t) {
    return ProfilePoint{cx + q - std::cos(t) * q, std::sin(t) * q + (cy - q)};
  });
}

// The oval's elliptic quadrant (semi-axes B across, A along the axis), up to
// where the corner arc takes over when B is beyond the radius.
std::vector<ProfilePoint> OvalArcPoints(const CurrentTool& c) {
  const double D = c.Tool.Diameter, B = c.Tool.CornerCentreRadius, A = c.Tool.TipHeight;
  double t1 = kPi / 2.0;
  if (B > D / 2.0) t1 = std::asin(std::clamp(c.BottomRadius / B, -1.0, 1.0));
  return ArcPoints(0.0, t1, 10, [&](double t) {
    return ProfilePoint{std::sin(t) * B, A - std::cos(t) * A};
  });
}

// The T-THROW's upper corner: a quarter circle of radius u below the blade's top.
std::vector<ProfilePoint> UpperCornerPoints(const CurrentTool& c, double u) {
  const double cx = c.Tool.Diameter / 2.0 - u, cy = c.Tool.BladeWidth - u;
  return ArcPoints(0.0, kPi / 2.0, 10, [&](double t) {
    return ProfilePoint{cx + std::cos(t) * u, cy + std::sin(t) * u};
  });
}

// Tip, corner and side of the cutting part; returns where the shank starts.
ProfilePoint BuildCutter(const CurrentTool& c, Outline& outline) {
  const ToolRecord& t = c.Tool;
  const int32_t kind = t.Kind;
  const double flat = c.PointFlatRadius, rb = c.BottomRadius;
  ProfilePoint start{0.0, 0.0};
  if (kind == kToolRadius) start = {0.0, t.TipHeight};
  if (kind == kToolVertical) start = {rb - t.SideParam, 0.0};
  outline.Start(start.R, start.H);
  ProfilePoint at = start;
  if (kind == kToolRadius) {
    at = {t.CornerCentreRadius, t.TipHeight};
    outline.To(at.R, at.H);
  } else if (kind != kToolOval && rb > 0.0) {
    if (flat > 0.0) outline.To(flat, 0.0);
    at = {rb, (rb - flat) * c.BottomSlope};
    outline.To(at.R, at.H);
  }

  const double rs = c.ArcTopRadius;
  if (kind == kToolOval) {
    const std::vector<ProfilePoint> quadrant = OvalArcPoints(c);
    outline.Add(quadrant);
    at = {rb, quadrant.back().H};
    if (t.CornerCentreRadius > t.Diameter / 2.0) {
      const std::vector<ProfilePoint> arc = CornerArcPoints(c, kToolOval);
      outline.Add(arc);
      at = {rs, c.FullRadiusHeight};
    }
  } else if (rs > 0.0 && rs > rb) {
    std::vector<ProfilePoint> arc;
    // A hollow corner has a negative radius; a sphere's corner is its ball
    // though its record carries no corner radius.
    if (t.CornerRadius < 0.0f) {
      const double q = -t.CornerRadius;
      outline.Start(at.R, at.H);
      outline.To(at.R, c.FullRadiusHeight - q);
      arc = ConcaveCornerPoints(c);
    } else {
      arc = CornerArcPoints(c, kind);
    }
    outline.Add(arc);
    if (!arc.empty()) at = {rs, arc.back().H};
  }

  if (kind == kToolTThrow) {
    // The second corner value of a T-THROW is its upper corner.
    const double upper = t.LowerCornerRadius, thickness = t.BladeWidth;
    if (c.BladeFlatHeight > 0.0) {
      const bool ownWidth = t.TaperWidth != 0.0f && t.TaperWidth != t.Diameter;
      outline.Start(at.R, at.H);
      at = {ownWidth ? t.TaperWidth / 2.0 : at.R, thickness - upper};
      outline.To(at.R, at.H);
    }
    if (upper > 0.0) {
      const std::vector<ProfilePoint> corner = UpperCornerPoints(c, upper);
      outline.Add(corner);
      at = corner.back();
    }
    outline.Start(at.R, at.H);
    at = {t.NeckDiameter / 2.0, at.H};
    outline.To(at.R, at.H);
    return at;
  }

  const double rf = c.EnvelopeRadius;
  if (rs < rf) {
    outline.Start(at.R, at.H);
    at = {rf, c.SideSlope * rf + c.SideOffset};
    outline.To(at.R, at.H);
  } else {
    at = {rf, c.SideSlope * rf + c.SideOffset};
  }
  return at;
}

// The shank by the length record's form. With a holder the shank closes
// across the protrusion: its runs end at the top and the caller joins them.
void BuildShank(const CurrentTool& c, ProfilePoint top, Outline& outline) {
  const ToolShankRecord& s = c.Shank;
  // A T-slot cutter's shank rises from its shaft, not from the blade's rim.
  const double rf = c.Tool.Kind == kToolTThrow ? c.CuttingRadius : c.EnvelopeRadius;
  const double rn = c.NeckRadius, len = c.Tool.CuttingLength;
  const double protrusion = c.ArborBaseHeight;
  const double ln = s.NeckLength, lt = s.TransitionLength, rsd = s.ShankDiameter / 2.0;
  const bool neckAsFlute = rn == rf, noNeck = rn == 0.0;
  const int32_t form = s.Kind;
  if (form == kShankLength) {
    if (neckAsFlute) {
      if (top.H > protrusion) return;
      outline.Start(top.R, top.H);
      outline.To(rf, protrusion);
    } else if (noNeck) {
      outline.Start(top.R, top.H);
      outline.To(rf, len);
      outline.Start(rf, len, true);
      outline.To(rf, protrusion);
    } else {
      outline.Start(top.R, top.H);
      outline.To(rf, len);
      outline.To(rn, len);
      outline.To(rn, protrusion);
    }
    return;
  }
  const bool twoTapers = form == kShankAngled || form == kShankAngledCutting;
  if (!(twoTapers || form == kShankStraight || form == kShankStraightCutting)) {
    // No length record: two open lines up to six flute-top radii.
    if (c.Tool.Kind == kToolImportedProfile) return;
    outline.Start(top.R, top.H);
    outline.To(top.R, 6.0 * rf);
    return;
  }
  outline.Start(top.R, top.H);
  if (noNeck) {
    outline.To(rf, len);
    outline.Start(rf, len, true);
    outline.To(rf, ln);
    outline.Start(rf, ln);
  } else if (!neckAsFlute) {
    outline.To(rf, len);
    outline.To(rn, len);
    outline.To(rn, ln);
  }
  outline.To(rf, ln);
  if (!twoTapers) {
    outline.To(rsd, ln + lt);
    outline.To(rsd, protrusion);
    return;
  }
  const double ri = c.NeckEndRadius;
  const double r = (neckAsFlute && rsd > rf) ? c.ShankRadius : rsd;
  outline.To(ri, ln + lt);
  outline.To(r, ln + lt + (c.ShankRadius - ri) * c.ShankTaperRatio);
  outline.To(r, protrusion);
}

// The profile of an imported outline, right side then left side, with the
// shank and the holder parts in their own pens.
void DrawImportedProfile(Canvas& canvas, const FigureFrame& frame, const ToolRecord& t) {
  const size_t count =
      std::min(t.ProfileSegments.size(), static_cast<size_t>(std::max(t.ProfileCount, 0)));
  if (count == 0) return;
  const int32_t shankStart = t.ProfileClassStart[1], holderStart = t.ProfileClassStart[2];
  for (const int32_t side : {1, -1}) {
    SetPen(canvas, kWhitePen);
    std::vector<ProfilePoint> run{{t.ProfileSegments[0].X1, t.ProfileSegments[0].Y1}};
    const auto flush = [&] {
      const std::vector<CanvasPoint> pixels = ToPixels(frame, run, side);
      canvas.Polyline(pixels);
      run = {run.back()};
    };
    for (size_t i = 0; i < count; ++i) {
      const ProfileSegment& seg = t.ProfileSegments[i];
      const int32_t index = static_cast<int32_t>(i);
      if (index == shankStart || index == holderStart) {
        flush();
        run = {{seg.X1, seg.Y1}};
        SetPen(canvas, index == shankStart ? kGreyPen : kLightGreyPen);
        if (index == holderStart)
          DrawLine(canvas, frame.At(0.0, seg.Y1, side), frame.At(seg.X1, seg.Y1, side));
      }
      if (seg.Kind == 2 || seg.Kind == 3) {
        double sweep = seg.EndAngle - seg.StartAngle;
        // Counter-clockwise arcs (3) sweep forwards, and arcs walked the other
        // way (2) backwards, each through 0 degrees where they cross it.
        if (seg.Kind == 3 && seg.StartAngle > seg.EndAngle) sweep += 360.0;
        if (seg.Kind == 2 && seg.StartAngle < seg.EndAngle) sweep -= 360.0;
        for (int32_t j = 1; j <= 9; ++j) {
          const double a = (seg.StartAngle + j * sweep / 10.0) * kPi / 180.0;
          run.push_back(
              {seg.CentreX + seg.Radius * std::cos(a), seg.CentreY + seg.Radius * std::sin(a)});
        }
      }
      run.push_back({seg.X2, seg.Y2});
    }
    flush();
  }
}

// Half width of the top of the holder: its last step, or for the triple form
// the diameter that follows a flagged last step.
double HolderTopDiameter(const ArborRecord& a) {
  const int32_t n = a.HeldSteps();
  if (n == 0) return 0.0;
  if (a.Form == kArborTriples && a.StepFlag[n - 1] != 0 && a.StepDiameter[n] > 0.0f)
    return a.StepDiameter[n];
  return a.StepDiameter[n - 1];
}

double HolderStepTop(const CurrentTool& c, int32_t i) {
  return i < 0 ? c.ArborBaseHeight : c.ArborStepTop[i];
}

void DrawHolder(Canvas& canvas, const FigureFrame& frame, const CurrentTool& c) {
  const ArborRecord& a = c.Arbor;
  const int32_t n = a.HeldSteps();
  if (a.Present != 1 || n == 0) return;
  SetPen(canvas, kLightGreyPen);
  canvas.SetBrush(kGreyBrush);
  for (int32_t i = 0; i < n; ++i) {
    const double bottom = HolderStepTop(c, i - 1), top = HolderStepTop(c, i);
    double below = a.StepDiameter[i] / 2.0, above = below;
    if (a.Form == kArborTriples) {
      if (a.StepFlag[i] != 0 && a.StepDiameter[i + 1] > 0.0f) above = a.StepDiameter[i + 1] / 2.0;
    } else if (i > 0) {
      below = a.StepDiameter[i - 1] / 2.0;
    } else {
      below = c.Shank.Kind == kShankLength ? c.EnvelopeRadius : c.Shank.ShankDiameter / 2.0;
    }
    const CanvasPoint quad[4] = {frame.At(above, top, -1), frame.At(below, bottom, -1),
                                 frame.At(below, bottom, 1), frame.At(above, top, 1)};
    canvas.Polygon(quad);
  }
  if (a.Form == kArborTriples && a.StepFlag[n - 1] == 0 && a.StepDiameter[n] > 0.0f) {
    const double top = HolderStepTop(c, n - 1), from = a.StepDiameter[n - 1] / 2.0;
    const double to = a.StepDiameter[n] / 2.0;
    for (const int32_t side : {1, -1})
      DrawLine(canvas, frame.At(from, top, side), frame.At(to, top, side));
  }
}

}  // namespace

CanvasRect NumberLabelBox(const Canvas& canvas, const CanvasRect& rect) {
  const int32_t width = canvas.TextWidth("000");
  return {rect.Right - width, rect.Bottom - canvas.LineHeight(), rect.Right, rect.Bottom};
}

void DrawToolFigure(Canvas& canvas, const CanvasRect& rect, int32_t tool,
                    const ToolFigureSources& sources) {
  const ToolTable& table = sources.SetUp.Table;
  if (sources.Batch || !table.InRange(tool)) return;
  if (table.Records[static_cast<size_t>(tool)].Defined == 0) return;

  // The figure's own set-up: the current tool stays as it is.
  CurrentTool c;
  ToolProfile profile;
  MachinePositionState lengths;
  DeriveToolSetUp(tool, 0.0, sources.SetUp, c, profile, lengths);
  const ToolRecord& t = c.Tool;
  const ToolShankRecord& s = c.Shank;
  const bool hasShank = s.Kind != kShankNone;
  const bool hasHolder = c.Arbor.Present == 1 && c.Arbor.HeldSteps() > 0;

  double W = 2.0 * std::max(c.EnvelopeRadius, c.ShankRadius);
  double H = 0.0;
  if (sources.FigureMode == 2) {
    H = W;
  } else if (sources.FigureMode == 1) {
    H = hasShank ? std::max(c.ArborBaseHeight, W) : 3.0 * W;
  } else if (t.Kind == kToolImportedProfile && !hasShank) {
    W = 2.0 * t.ProfileMax[0];
    H = t.ProfileMax[1];
  } else if (hasShank && hasHolder) {
    W = std::max(W, HolderTopDiameter(c.Arbor));
    H = HolderStepTop(c, c.Arbor.HeldSteps() - 1);
  } else if (hasShank) {
    H = std::max(c.ArborBaseHeight, W);
  } else {
    H = 3.0 * W;
  }
  // A tool without width or height has no scale to be drawn at.
  if (!(W > 0.0 && H > 0.0) || !std::isfinite(W) || !std::isfinite(H)) return;
  const double scale = std::min((rect.Height() - 10) / H, (rect.Width() - 10) / W);
  if (!(scale > 0.0)) return;
  const FigureFrame frame{(rect.Left + rect.Right) / 2, rect.Bottom - 5, scale};

  canvas.SetClip(rect);
  const bool meshTool = t.Kind == kToolImportedMesh;
  const PenSpec& outlinePen = meshTool ? kDottedPen : kWhitePen;
  Outline outline;
  size_t cutterRuns = 0;
  if (t.Kind == kToolImportedProfile) {
    DrawImportedProfile(canvas, frame, t);
    BuildShank(c, {c.EnvelopeRadius, c.SideSlope * c.EnvelopeRadius + c.SideOffset}, outline);
  } else {
    const ProfilePoint top = BuildCutter(c, outline);
    cutterRuns = outline.Strokes().size();
    BuildShank(c, top, outline);
  }
  std::vector<Stroke>& strokes = outline.Strokes();
  // With a holder the shank's last run goes up, across the top and down.
  const bool closes = hasHolder && hasShank && strokes.size() > cutterRuns;
  for (size_t i = 0; i < strokes.size(); ++i) {
    SetPen(canvas, strokes[i].Dotted ? kDottedPen : outlinePen);
    if (closes && i + 1 == strokes.size() && !strokes[i].Dotted) {
      std::vector<CanvasPoint> run = ToPixels(frame, strokes[i].Points, 1);
      std::vector<CanvasPoint> left = ToPixels(frame, strokes[i].Points, -1);
      run.insert(run.end(), left.rbegin(), left.rend());
      canvas.Polyline(run);
    } else {
      DrawMirrored(canvas, frame, strokes[i].Points);
    }
  }
  // Modes 1 and 2 show the tool without its holder.
  if (sources.FigureMode == 0) DrawHolder(canvas, frame, c);

  if (!sources.HideShiftCross) {
    const size_t t0 = static_cast<size_t>(tool);
    const int32_t pen = std::clamp(table.Pens[t0], 0, kPenColourCount - 1);
    const Colour colour = sources.Colors.Live.Pens[static_cast<size_t>(pen)];
    const CanvasPoint centre = frame.At(0.0, table.Lengths[t0], 1);
    for (const int32_t d : {-2, -1, 1, 2}) {
      canvas.SetPixel({centre.X + d, centre.Y + d}, colour);
      canvas.SetPixel({centre.X + d, centre.Y - d}, colour);
    }
    canvas.SetPixel(centre, colour);
  }

  const double diameter = t.Kind == kToolTaperBall ? t.CornerRadius : t.Diameter;
  canvas.Text(rect, FormatNumber("%5.2f", diameter), sources.Colors.DiameterValue,
              TextAlign::kCenter);
  const int32_t label = canvas.LineHeight();
  const CanvasRect lengthBox{rect.Left - 10, rect.Top + label, rect.Right + 10,
                             rect.Bottom + label};
  canvas.Text(lengthBox, FormatNumber("%5.2f", lengths.ToolLength), sources.Colors.LengthValue,
              TextAlign::kCenter);
  if (sources.TemporaryTool == 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", tool);
    canvas.Text(NumberLabelBox(canvas, rect), number, sources.Colors.MagazineNumber,
                TextAlign::kRight);
  }
  canvas.ClearClip();
}

ToolFigureSources ToolFigureSourcesOf(const Definitions& defs, const ToolPanelFacts& panel) {
  const bool arborTop = defs.Settings.ToolBasePoint == 5 && defs.Kinematics.ToolHolderOffset > 0.0;
  return {ToolSetUpSourcesOf(defs), defs.Colors, panel.FigureMode,
          panel.TemporaryTool,      arborTop,    panel.Batch};
}

}  // namespace vestan
