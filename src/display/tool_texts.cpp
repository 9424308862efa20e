#include "display/tool_texts.h"

#include "simulation/session.h"

namespace vestan {

std::string GetToolTypeName(const ToolRecord&, bool english) {
  return english ? "No Tool" : "工具無し";
}

ToolParameterFacts ToolParameterFactsOf(const Session& session,
                                        std::span<const std::string> labels) {
  ToolParameterFacts facts;
  facts.Labels = labels;
  facts.English = session.App.EnglishMode != 0;
  facts.TemporaryTool = session.Plugins.ToolFromPlugin;
  facts.ToolTablePath = session.Defs.Paths.ToolTable;
  return facts;
}

ToolParameterTexts FormatToolParameters(const CanvasRect&, int32_t, int32_t, const ToolRecord&,
                                        const ToolShankRecord&, const ArborRecord&,
                                        const ToolParameterFacts&) {
  return {};
}

void DrawToolParameters(Canvas&, const ToolParameterTexts&, Colour, Colour) {}

}  // namespace vestan
