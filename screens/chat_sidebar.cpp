// The chat view's left column: the channels, the rooms with who talks in each, and the voice panel.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawSidebar(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*rect*/,
                             UiHitAreas& /*areas*/) {}

void Renderer2D::drawVoiceButtons(const RenderModel& /*model*/, UiHitAreas& /*areas*/, std::string_view /*scope*/,
                                  float /*x*/, float /*y*/, float /*width*/) {}

} // namespace vl
