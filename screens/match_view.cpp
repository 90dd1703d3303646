// The open match: its lobby, the scores and clock, and the five arenas.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawMatch(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*rect*/,
                           UiHitAreas& /*areas*/) {}

void Renderer2D::drawField(const RenderModel& /*model*/, SpritePack& /*pack*/, const Match& /*match*/,
                           const RectF& /*arena*/, float /*scale*/) {}

void Renderer2D::drawBikes(const RenderModel& /*model*/, const Match& /*match*/, const RectF& /*arena*/) {}

void Renderer2D::drawFour(const RenderModel& /*model*/, const Match& /*match*/, const RectF& /*arena*/,
                          UiHitAreas& /*areas*/) {}

} // namespace vl
