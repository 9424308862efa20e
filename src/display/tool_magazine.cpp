/*
 * Paints the tool list panel from the magazine state. For modes 1 and 3 it first draws the spindle
 * tool's large figure and hands its parameter lines to the shared text code. It then fills the
 * eleven pockets with the tools that MagazinePocketTools places around the ready tool, and draws
 * the turn arcs over everything. A set TemporaryTool greys every pocket instead, and Batch draws
 * nothing.
 */
#include "display/tool_magazine.h"

#include <cstdio>

namespace vestan {
namespace {

constexpr Colour kBlack = MakeColour(0, 0, 0);
constexpr Colour kGrey = MakeColour(128, 128, 128);
constexpr Colour kPocketRed = MakeColour(255, 0, 0);
// The panel's text colour.
constexpr Colour kCyan = MakeColour(0, 255, 255);

// Insets the box by one text line at top and bottom, so centred text sits in the pocket's middle
// band.
CanvasRect ShrunkByLine(CanvasRect rect, int32_t line) {
  rect.Top += line;
  rect.Bottom -= line;
  return rect;
}

void DrawNumber(Canvas& canvas, const CanvasRect& pocket, int32_t tool, Colour colour) {
  char number[16];
  // Zero-padded to two digits, so tool 7 prints "07"; it is right-aligned in the label box at the
  // pocket's corner.
  std::snprintf(number, sizeof number, "%02d", tool);
  canvas.Text(NumberLabelBox(canvas, pocket), number, colour, TextAlign::kRight);
}

// The magazine's turn from the upper and lower rows round to the ready
// pocket: two quarter arcs above and two below.
void DrawTurn(Canvas& canvas, const ToolMagazineLayout& layout) {
  // The arcs are centred on the left edge of pocket 4 at the ready pocket's top and bottom, with
  // radius L - x. For example, with a ready pocket spanning 100..160 (cx 130) and L = 200, the
  // radii are 74 and 66.
  const int32_t L = layout.Pockets[4].Left;
  const CanvasRect& ready = layout.Pockets[kMiddlePocket];
  const int32_t T = ready.Top, B = ready.Bottom;
  const int32_t cx = (ready.Left + ready.Right) / 2;
  canvas.SetPen(kBlack, PenStyle::kSolid);
  for (const int32_t x : {cx - 4, cx + 4}) {
    const int32_t r = L - x;
    if (r <= 0) continue;
    canvas.Arc({L - r, T - r, L + r, T + r}, {L, T - r}, {x, T});
    canvas.Arc({L - r, B - r, L + r, B + r}, {x, B}, {L, B + r});
  }
}

}  // namespace

std::array<int32_t, kMagazinePockets> MagazinePocketTools(int32_t readyTool, int32_t magazineSize) {
  std::array<int32_t, kMagazinePockets> tools{};
  if (magazineSize < 1) return tools;
  // A modulo, not a single wrap: a ready number far outside 1..N (a T word
  // beyond the magazine) still lands on a pocket of the ring.
  const int64_t n = magazineSize;
  for (int32_t i = 0; i < kMagazinePockets; ++i) {
    // The middle pocket (i = 5) gets raw = readyTool - 1, so it shows the ready tool itself. With
    // ready 1 and N 20, pocket 0 has raw -5, which becomes 15 + 1 = 16. The int64 keeps readyTool
    // - 6 from overflowing.
    const int64_t raw = static_cast<int64_t>(readyTool) - kMiddlePocket + i - 1;
    // C++ % keeps the sign of a negative raw, so adding n and reducing again brings every result
    // into 1..N.
    tools[static_cast<size_t>(i)] = static_cast<int32_t>(((raw % n) + n) % n + 1);
  }
  return tools;
}

std::string DrawToolMagazine(Canvas& canvas, const ToolMagazineLayout& layout, int32_t mode,
                             const ToolMagazineState& state, const ToolFigureSources& figures,
                             const ToolParameterFacts& texts) {
  if (figures.Batch) return {};
  const ToolTable& table = figures.SetUp.Table;
  // InRange guards the Records index. A ring number past the table's end counts as undefined and
  // only shows its number.
  const auto defined = [&table](int32_t tool) {
    return table.InRange(tool) && table.Records[static_cast<size_t>(tool)].Defined != 0;
  };
  std::string title;
  if (mode == 1 || mode == 3) {
    canvas.FillRect(layout.Figure, kBlack);
    DrawToolFigure(canvas, layout.Figure, state.SpindleTool, figures);
    const bool held = table.InRange(state.SpindleTool);
    // Index 0 is never read when the tool is outside the table; the text code then gets
    // default-constructed records.
    const size_t t = held ? static_cast<size_t>(state.SpindleTool) : 0;
    const ToolParameterTexts lines = FormatToolParameters(
        layout.Figure, canvas.LineHeight(), state.SpindleTool,
        held ? table.Records[t] : ToolRecord{}, held ? table.Shanks[t] : ToolShankRecord{},
        held ? table.Arbors[t] : ArborRecord{}, texts);
    DrawToolParameters(canvas, lines, kCyan, layout.Face);
    title = lines.Title;
  }

  const int32_t line = canvas.LineHeight();
  if (figures.TemporaryTool != 0) {
    // While a temporary tool is in use, the ring numbers are not shown at all.
    for (const CanvasRect& pocket : layout.Pockets) canvas.FillRect(pocket, kGrey);
    canvas.Text(ShrunkByLine(layout.Pockets[kMiddlePocket], line), "TMP", kPocketRed,
                TextAlign::kCenter);
  } else {
    const std::array<int32_t, kMagazinePockets> tools =
        MagazinePocketTools(state.ReadyTool, state.MagazineSize);
    const Colour numberColour = figures.Colors.MagazineNumber;
    for (int32_t i = 0; i < kMagazinePockets; ++i) {
      const CanvasRect& pocket = layout.Pockets[static_cast<size_t>(i)];
      const int32_t n = tools[static_cast<size_t>(i)];
      canvas.FillRect(pocket, kBlack);
      if (!defined(n)) {
        DrawNumber(canvas, pocket, n, numberColour);
        continue;
      }
      const bool inSpindle = n == state.SpindleTool;
      if (inSpindle) {
        // The tool now in the spindle leaves its pocket empty, so the pocket is greyed and marked
        // in place of a figure.
        canvas.FillRect(pocket, kGrey);
        DrawNumber(canvas, pocket, n, numberColour);
        canvas.Text(ShrunkByLine(pocket, line), texts.English ? "Used" : "使用中", kPocketRed,
                    TextAlign::kCenter);
      } else {
        DrawToolFigure(canvas, pocket, n, figures);
        if (i == kMiddlePocket) {
          CanvasRect box = ShrunkByLine(pocket, line);
          // Both edges move by 10 px, so the label keeps its height and sits lower in the pocket
          // than the "Used" text.
          box.Top += 10;
          box.Bottom += 10;
          canvas.Text(box, texts.English ? "Ready" : "待機中", kPocketRed, TextAlign::kCenter);
        }
      }
    }
  }
  // Drawn last so the arcs lie on top of the pocket fills.
  DrawTurn(canvas, layout);
  return title;
}

}  // namespace vestan
