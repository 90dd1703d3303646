// The games view: the games to start, the open matches and the rankings.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawGames(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*rect*/,
                           UiHitAreas& /*areas*/) {}

} // namespace vl
