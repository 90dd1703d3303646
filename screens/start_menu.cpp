// The start wizard that replaces the whole frame on a first run, and its room choice.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawStartMenu(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*window*/,
                               UiHitAreas& /*areas*/) {}

void Renderer2D::drawJoin(const RenderModel& /*model*/, const RectF& /*page*/, UiHitAreas& /*areas*/) {}

} // namespace vl
