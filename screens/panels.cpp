// The floating panels over the content: status, rooms, emotes and sounds.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawPanel(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*content*/,
                           UiHitAreas& /*areas*/) {}

void Renderer2D::drawEmotes(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*panel*/,
                            UiHitAreas& /*areas*/) {}

void Renderer2D::drawSounds(const RenderModel& /*model*/, const RectF& /*panel*/, UiHitAreas& /*areas*/) {}

} // namespace vl
