// The share dialog, and the watched stream: full screen, its picture and its control bar.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawShare(const RenderModel& /*model*/, float /*W*/, float /*H*/, UiHitAreas& /*areas*/) {}

void Renderer2D::drawFullScreen(const RenderModel& /*model*/, const RectF& /*window*/, UiHitAreas& /*areas*/) {}

void Renderer2D::drawPicture(const RenderModel& /*model*/, const RectF& /*rect*/) {}

void Renderer2D::screenBar(const RenderModel& /*model*/, const UserState& /*member*/, const RectF& /*bar*/,
                           UiHitAreas& /*areas*/) {}

} // namespace vl
