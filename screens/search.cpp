// The search box and the rows it lists, which Enter also runs.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

std::vector<SearchRow> Renderer2D::searchRows(const RenderModel& /*model*/) const { return {}; }

void Renderer2D::drawSearch(const RenderModel& /*model*/, float /*W*/, float /*H*/, UiHitAreas& /*areas*/) {}

} // namespace vl
