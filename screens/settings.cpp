// The settings dialog with its page tabs, and the profile, character and pet pages.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawSettings(const RenderModel& /*model*/, SpritePack& /*pack*/, float /*W*/, float /*H*/,
                              UiHitAreas& /*areas*/) {}

void Renderer2D::drawProfile(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*content*/,
                             UiHitAreas& /*areas*/) {}

void Renderer2D::drawCharacter(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*content*/,
                               UiHitAreas& /*areas*/) {}

void Renderer2D::drawPets(const RenderModel& /*model*/, SpritePack& /*pack*/, const RectF& /*content*/,
                          UiHitAreas& /*areas*/) {}

void Renderer2D::drawProfileCard(const RenderModel& /*model*/, SpritePack& /*pack*/, const UserState& /*member*/,
                                 const RectF& /*rect*/) {}

void Renderer2D::drawBanner(SpritePack& /*pack*/, std::string_view /*banner*/, const RectF& /*rect*/,
                            float /*radius*/) {}

} // namespace vl
