// The member list at the chat view's right edge.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawMembers(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*rect*/,
                             UiHitAreas& /*areas*/) {}

} // namespace vl
