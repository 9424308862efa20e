#include "display/cut_path.h"

#include <algorithm>

namespace vestan {

namespace {

Vec3 DisplayPoint(const Vec3& tip, double scale) {
  return {tip[0] / scale, tip[1] / scale, tip[2] / scale};
}

// One move's line strip: its colour, whether it shows, and the construction
// point at its start.
void DrawMove(GlCalls& gl, const ToolPath& path, const ToolPathMove& move, const PathLook& look,
              int32_t hideRapid, double scale, CutPathResult& result) {
  if (move.Rapid && hideRapid == 0) {
    gl.Enable(GlCapability::kLineStipple);
  } else {
    gl.Disable(GlCapability::kLineStipple);
  }
  const Settings& o = look.Options;
  const int32_t penIndex = std::clamp(move.Pen, 0, kPenColourCount - 1);
  const bool penColours = o.TopPathColorMode == 0;
  const bool shown =
      !(move.Rapid && hideRapid != 0) &&
      !(penColours && look.Colours.Live.PenPathFlag[static_cast<size_t>(penIndex)] == 0);
  if (!shown || move.Count == 0) return;
  const ColourMaterials& m = look.Materials;
  const GlColour colour = path.Chords  ? m.SecondPath
                          : penColours ? m.Pens[static_cast<size_t>(penIndex)]
                                       : m.TopPath;
  const Vec3 start = DisplayPoint(path.Tips[move.First], scale);
  if (o.ConstructionPoint != 0) {
    gl.Begin(GlPrimitive::kPoints);
    gl.Colour(m.Construction);
    gl.Vertex(start);
    gl.End();
  }
  gl.Begin(GlPrimitive::kLineStrip);
  gl.Colour(colour);
  gl.Vertex(start);
  for (size_t i = 1; i < move.Count; ++i)
    gl.Vertex(DisplayPoint(path.Tips[move.First + i], scale));
  gl.End();
  result.Vertices += static_cast<int64_t>(move.Count);
  ++result.Moves;
}

}  // namespace

CutPathResult DrawCutPath(GlCalls& gl, const ToolPath& path, const PathLook& look,
                          int32_t hideRapid) {
  CutPathResult result;
  result.ProgramTime = path.ProgramTime;
  result.Aborted = path.Aborted;
  if (!path.Traced) return result;
  const double scale = look.Scale > 0.0 ? look.Scale : 500.0;
  if (look.Options.ConstructionPoint != 0) gl.PointSize(kConstructionPointSize);
  for (const ToolPathMove& move : path.Moves)
    DrawMove(gl, path, move, look, hideRapid, scale, result);
  gl.Disable(GlCapability::kLineStipple);
  return result;
}

CutPathResult BuildPathList(GlCalls& gl, const ToolPaths& paths, const PathLook& look,
                            bool second, int32_t hideRapid, FixedListState& flags) {
  const DisplayList list = second ? kListPath2 : kListPath;
  const ToolPath& path = second ? paths.Chords : paths.Full;
  const ColourMaterials& materials = look.Materials;
  const int32_t pen = std::clamp(path.Pen, 0, kPenColourCount - 1);
  const GlColour& material = second ? materials.SecondPath
                             : look.Options.TopPathColorMode == 0
                                 ? materials.Pens[static_cast<size_t>(pen)]
                                 : materials.TopPath;
  flags.ClearRebuild(list);
  const auto id = static_cast<uint32_t>(list);
  if (gl.IsList(id)) gl.DeleteList(id);
  // The dash pattern is the context's, set here and nowhere else, not
  // compiled into the list: Mesa 22.3's display lists overrun a block by
  // four bytes when an 8-byte aligned entry (a batch of vertices) starts on
  // its last odd slot, which only a three-slot glLineStipple between the
  // two-slot glEnable/glDisable of each move can bring about here.
  gl.LineStipple(1, kRapidStipple);
  gl.NewList(id);
  gl.Material(material);
  const CutPathResult result = DrawCutPath(gl, path, look, hideRapid);
  gl.EndList();
  return result;
}

}  // namespace vestan
