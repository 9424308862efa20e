#include "display/tool_magazine.h"

namespace vestan {

std::array<int32_t, kMagazinePockets> MagazinePocketTools(int32_t, int32_t) { return {}; }

std::string DrawToolMagazine(Canvas&, const ToolMagazineLayout&, int32_t,
                             const ToolMagazineState&, const ToolFigureSources&,
                             const ToolParameterFacts&) {
  return {};
}

}  // namespace vestan
