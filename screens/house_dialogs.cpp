// The house's dialogs: the fridge, the poster editor, the own item and the user card.
// Drawn by later work; the frame already calls these.

#include "screens/renderer.h"

namespace vl {

void Renderer2D::drawFridge(const RenderModel& /*model*/, float /*W*/, float /*H*/, UiHitAreas& /*areas*/) {}

void Renderer2D::drawPosterEditor(const RenderModel& /*model*/, float /*W*/, float /*H*/, UiHitAreas& /*areas*/) {}

void Renderer2D::drawAddItem(const RenderModel& /*model*/, SpritePack& /*pack*/, float /*W*/, float /*H*/,
                             UiHitAreas& /*areas*/) {}

void Renderer2D::drawCard(const RenderModel& /*model*/, SpritePack& /*pack*/, float /*W*/, float /*H*/,
                          UiHitAreas& /*areas*/) {}

} // namespace vl
