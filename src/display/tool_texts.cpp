/*
 * Builds the lines of text beside the spindle tool's figure and the window title that sums the
 * tool up. FormatToolParameters stacks "label=value" lines in a text column beginning at y = 5. It
 * uses the cutter's kind and the shank record, then adds a holder column to the right for arbor
 * steps. All boxes go into one shared vector, which DrawToolParameters paints after clearing the
 * area from ToolParameterArea. Widths scale by ColumnWidth / 80.
 */
#include "display/tool_texts.h"

#include <cstdio>

#include "display/tool_figure.h"

namespace vestan {
namespace {

// Label index of each value shown.
enum ToolLabel : size_t {
  // Positions in the localized label table (ToolParameterFacts::Labels). Indexes missing here are
  // not used by this code.
  kLabelDiameter = 0,
  kLabelCornerRadius = 1,
  kLabelFHeight = 3,
  kLabelBottomAngle = 4,
  kLabelSideAngle = 5,
  kLabelEffective = 6,
  kLabelProtrusion = 7,
  kLabelUnderNeck = 10,
  kLabelShankDiameter = 12,
  kLabelInnerHeight = 17,
  kLabelUpperDiameter = 18,
  kLabelThickness = 20,
  kLabelLowerCorner = 21,
  kLabelUpperCorner = 22,
  kLabelShaft = 23,
};

// Width of the holder column, and the cleared width, in pixels at scale 1
// (the text column's: kToolParameterColumnWidth).
constexpr int32_t kHolderColumnWidth = 70;
constexpr int32_t kClearedWidth = 150;

// A column of lines, each one line height below the one before.
class Column {
 public:
  Column(CanvasRect first, int32_t lineHeight, std::vector<ToolParameterLine>& lines)
      : box_(first), lineHeight_(lineHeight), lines_(lines) {}

  void Add(std::string text) {
    // The first line keeps the box it was given, and each later line moves down one line height.
    // So Top() is the last line's top, or the starting top while the column is empty.
    if (count_ > 0) {
      box_.Top += lineHeight_;
      box_.Bottom += lineHeight_;
    }
    ++count_;
    lines_.push_back({box_, std::move(text)});
  }
  // A label of exactly four characters' width and its value.
  void Value(std::string_view label, double value) {
    // For example, a value of 3.5 gives the label followed by "=  3.50", with the number padded to
    // six characters.
    Add(std::string(label) + FormatNumber("=%6.2f", value));
  }
  int32_t Top() const { return box_.Top; }
  const CanvasRect& Box() const { return box_; }

 private:
  CanvasRect box_;
  int32_t lineHeight_;
  // The column shares the caller's vector, which must outlive the Column.
  std::vector<ToolParameterLine>& lines_;
  int32_t count_ = 0;
};

}  // namespace

std::string FormatNumber(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string GetToolTypeName(const ToolRecord& tool, bool english) {
  if (tool.Defined == 0) return english ? "No Tool" : "工具無し";
  // A name text from the table takes precedence over the kind's generic name.
  if (tool.Name && !tool.Name->empty()) return *tool.Name;
  switch (tool.Kind) {
    case kToolBall:
      return english ? "Ball End mill" : "ボールエンドミル";
    case kToolFlat:
      return english ? "Flat End mill" : "フラットエンドミル";
    case kToolBull:
      return english ? "Bull End mill" : "ブルエンドミル";
    case kToolTaperBall:
      return english ? "Taper Ball End mill" : "テーパーボールエンドミル";
    case kToolVertical:
      return english ? "Vertical Mill" : "バーティカルミル";
    case kToolOval:
      // An oval whose corner centre radius exceeds half its diameter is named as the compound
      // oval.
      if (tool.CornerCentreRadius > tool.Diameter / 2.0f)
        return english ? "Oval-R Mill" : "複合楕円ミル";
      return english ? "Oval Mill" : "オーバルミル";
    case kToolTThrow:
      return english ? "T-Throw" : "Tスロー";
    case kToolRadius:
      return english ? "Radius Mill" : "ラジアスミル";
    case kToolKegaki:
      return english ? "Kegaki Tool" : "ケガキ工具";
    case kToolImportedProfile:
      // Both imported kinds give the same text in either language.
      return "Import Dxf";
    case kToolImportedMesh:
      return "Import Tool";
    default:
      return english ? "Other Tool" : "その他の工具";
  }
}

ToolParameterFacts ToolParameterFactsOf(const Definitions& defs, const ToolPanelFacts& panel,
                                        std::span<const std::string> labels) {
  ToolParameterFacts facts;
  facts.Labels = labels;
  facts.English = panel.EnglishMode != 0;
  facts.TemporaryTool = panel.TemporaryTool;
  facts.ToolTablePath = defs.Paths.ToolTable;
  facts.MovePitch = defs.Settings.Pitch.MovePitch;
  facts.NcCommentModule = panel.NcCommentModule;
  facts.Batch = panel.Batch;
  // ColumnWidth is not taken from the definitions and keeps its default of 80.
  return facts;
}

CanvasRect ToolParameterArea(const CanvasRect& figure, int32_t columnWidth) {
  // With columnWidth 120, scale is 1.5. The area then spans from figure.Right + 4 to figure.Right
  // + 6 + 225, one pixel above the figure and two below it.
  const double scale = columnWidth / static_cast<double>(kToolParameterColumnWidth);
  return {figure.Right + 4, figure.Top - 1,
          figure.Right + 6 + static_cast<int32_t>(kClearedWidth * scale + 0.5), figure.Bottom + 2};
}

ToolParameterTexts FormatToolParameters(const CanvasRect& figure, int32_t lineHeight, int32_t tool,
                                        const ToolRecord& t, const ToolShankRecord& shank,
                                        const ArborRecord& arbor, const ToolParameterFacts& facts) {
  (void)tool;
  ToolParameterTexts out;
  if (facts.Batch) return out;
  const double scale = facts.ColumnWidth / static_cast<double>(kToolParameterColumnWidth);
  const auto scaled = [scale](int32_t pixels) {
    // Rounds half up for positive widths: 70 at scale 1.5 gives 105.
    return static_cast<int32_t>(pixels * scale + 0.5);
  };
  const auto label = [&facts](size_t index) -> std::string_view {
    // A table shorter than it should be gives blanks rather than a read past it.
    return index < facts.Labels.size() ? std::string_view(facts.Labels[index]) : "    ";
  };
  const int32_t h = lineHeight;
  out.Cleared = ToolParameterArea(figure, facts.ColumnWidth);
  const int32_t left = figure.Right + 5;
  // The first line's box is one line high at y = 5. The column sits one pixel right of where the
  // cleared area starts.
  Column column({left, 5, left + facts.ColumnWidth, h + 5}, h, out.Lines);

  if (t.Defined != 0) {
    const int32_t kind = t.Kind;
    if (kind == kToolImportedProfile) column.Add("Import Dxf");
    // A taper ball shows its top radius in place of a diameter.
    if (kind != kToolTaperBall) column.Value(label(kLabelDiameter), t.Diameter);
    switch (kind) {
      case kToolBall:
      case kToolFlat:
      case kToolKegaki:
      case kToolImportedMesh:
        break;
      case kToolBull:
        column.Value(label(kLabelCornerRadius), t.CornerRadius);
        break;
      case kToolTaperBall:
        column.Value("TopR", t.CornerRadius);
        column.Value(label(kLabelSideAngle), t.TaperAngle);
        if (t.TaperWidth != 0.0f) column.Value(label(kLabelUpperDiameter), t.TaperWidth);
        break;
      case kToolVertical:
        column.Value("Cp-w", t.SideParam);
        break;
      case kToolOval:
        column.Value("ARad", t.TipHeight);
        column.Value("BRad", t.CornerCentreRadius);
        if (t.CornerCentreRadius > t.Diameter / 2.0f)
          column.Value(label(kLabelCornerRadius), t.CornerRadius);
        break;
      case kToolTThrow:
        if (t.TaperWidth != 0.0f && t.TaperWidth != t.Diameter)
          column.Value(label(kLabelUpperDiameter), t.TaperWidth);
        column.Value(label(kLabelThickness), t.BladeWidth);
        column.Value(label(kLabelLowerCorner), t.CornerRadius);
        // The second corner value of a T-THROW is its upper corner.
        column.Value(label(kLabelUpperCorner), t.LowerCornerRadius);
        column.Value(label(kLabelShaft), t.NeckDiameter);
        break;
      case kToolRadius:
        column.Value(label(kLabelCornerRadius), t.CornerRadius);
        column.Value(label(kLabelInnerHeight), t.TipHeight);
        break;
      case kToolImportedProfile:
        break;
      default:
        // A negative corner radius with a positive tip height also gets the tip height line.
        if (t.CornerRadius != 0.0f) column.Value(label(kLabelCornerRadius), t.CornerRadius);
        if (t.CornerRadius < 0.0f && t.TipHeight > 0.0f)
          column.Value(label(kLabelFHeight), t.TipHeight);
        if (t.BottomAngle > 0.0f) column.Value(label(kLabelBottomAngle), t.BottomAngle);
        if (t.TaperAngle > 0.0f) {
          column.Value(label(kLabelSideAngle), t.TaperAngle);
          if (t.TaperWidth != 0.0f) column.Value(label(kLabelUpperDiameter), t.TaperWidth);
        }
        break;
    }
    // T-THROW and radius mills have no effective-length line.
    if (kind != kToolTThrow && kind != kToolRadius)
      column.Value(label(kLabelEffective), t.CuttingLength);
    // An imported profile with no length record shows its own shank, protrusion and first holder
    // step in the cutter column.
    if (kind == kToolImportedProfile && shank.Kind == kShankNone) {
      column.Value(label(kLabelShankDiameter), shank.ShankDiameter);
      column.Value(label(kLabelProtrusion), shank.ProtrusionLength);
      if (arbor.StepDiameter[0] > 0.0f) {
        column.Add(FormatNumber("D=%6.2f", arbor.StepDiameter[0]));
        column.Add(FormatNumber("H=%6.2f", arbor.StepLength[0]));
      }
    }
  }

  // The length record's lines as far as the column has room below the
  // cutter's lines.
  if (shank.Kind > kShankNone) {
    // Captured once, so every threshold below tests where the cutter's lines ended, not the lines
    // added here. For example, with h = 16, a ball mill ends at top 21. That passes every test,
    // the "Bang" test (21 <= 21) included, so all applicable shank lines appear.
    const int32_t top = column.Top();
    // Only the kinds that compare above kShankLength have neck, transition and shank-diameter
    // values. The length kind shows protrusion alone.
    if (shank.Kind > kShankLength) {
      if (top <= 5 * (h + 1)) column.Value(label(kLabelUnderNeck), shank.NeckLength);
      if (top <= 4 * h + 5) column.Value("Tp-L", shank.TransitionLength);
      if (shank.Kind == kShankAngled || shank.Kind == kShankAngledCutting) {
        if (top <= 2 * h + 5) {
          column.Value("Aang", shank.NeckAngle);
          if (top <= h + 5) column.Value("Bang", shank.ShankAngle);
        }
      }
      if (top <= 3 * h + 5) column.Value(label(kLabelShankDiameter), shank.ShankDiameter);
    }
    if (top <= 6 * h + 5) column.Value(label(kLabelProtrusion), shank.ProtrusionLength);
  }

  std::string title = GetToolTypeName(t, facts.English);
  if (arbor.Present != 1) {
    title += facts.English ? "(None Arbor)" : "(保持具定義無し)";
  } else {
    const int32_t holderLeft = left + facts.ColumnWidth;
    Column holder({holderLeft, 5, holderLeft + scaled(kHolderColumnWidth), h + 5}, h, out.Lines);
    for (size_t step = 0; step < 4; ++step) {
      // Step 1 always prints. A later step prints only with a positive diameter, and an empty step
      // is skipped without ending the loop, so a step after it can still show.
      if (step > 0 && !(arbor.StepDiameter[step] > 0.0f)) continue;
      const std::string n = std::to_string(step + 1);
      // Each printed step adds a D and an H line, numbered 1..4, so the holder column holds two to
      // eight lines.
      holder.Add(FormatNumber(("D" + n + "=%6.2f").c_str(), arbor.StepDiameter[step]));
      holder.Add(FormatNumber(("H" + n + "=%6.2f").c_str(), arbor.StepLength[step]));
    }
    title += facts.English ? "(Arbor Exists)" : "(保持具定義有り)";
  }
  // A temporary tool does not come from the table file, so its path is left out of the title.
  if (facts.TemporaryTool == 0) title += " in " + facts.ToolTablePath;
  title += FormatNumber(facts.English ? " Move Pitch=%2.2f" : " 移動ピッチ=%2.2f", facts.MovePitch);
  // The trailing mark shows that a comment module is loaded.
  if (facts.NcCommentModule) title += " *";
  out.Title = std::move(title);
  return out;
}

void DrawToolParameters(Canvas& canvas, const ToolParameterTexts& texts, Colour colour,
                        Colour background) {
  // Clearing the whole area first removes the lines of a previous, longer listing.
  canvas.FillRect(texts.Cleared, background);
  for (const ToolParameterLine& line : texts.Lines)
    canvas.Text(line.Box, line.Text, colour, TextAlign::kLeft);
}

}  // namespace vestan
