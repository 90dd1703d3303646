// The voice and audio, activity and appearance pages of the settings.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawVoice(const RenderModel& /*model*/, const RectF& /*content*/, UiHitAreas& /*areas*/) {}

void Renderer2D::drawActivity(const RenderModel& /*model*/, const RectF& /*content*/, UiHitAreas& /*areas*/) {}

void Renderer2D::drawAppearance(const RenderModel& /*model*/, const RectF& /*content*/, UiHitAreas& /*areas*/) {}

} // namespace vl
