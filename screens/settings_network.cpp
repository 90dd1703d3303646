// The bots page and the room and connection page of the settings.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawBots(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*content*/,
                          UiHitAreas& /*areas*/) {}

void Renderer2D::drawNetwork(const RenderModel& /*model*/, const RectF& /*content*/, UiHitAreas& /*areas*/) {}

} // namespace vl
