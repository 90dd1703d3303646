// The message list of the current channel and the composer under it.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawMessages(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*rect*/,
                              UiHitAreas& /*areas*/) {}

} // namespace vl
