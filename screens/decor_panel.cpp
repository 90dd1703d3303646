// The decor panel that takes the dock's place in decor mode.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawDecorPanel(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*area*/,
                                UiHitAreas& /*areas*/) {}

} // namespace vl
