// The two wall posters members write, which also open the poster editor,
// and the minimap in the map's top-right corner.

#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "drawing/world_view.h"
#include "drawing/world_view_internal.h"
#include "model/text.h"

#include <array>
#include <string>
#include <string_view>

namespace vl {

using world::hexColor;
using world::rgb;

namespace {

// Paints the fixed wall posters and the minimap, and records the areas where they can be clicked.
// drawPosters does the poster work for both drawWallPosters, which wraps it in a full pass, and
// the map's own pass, which calls it before the standing items. Slots are in world units and go
// through the view's scale and origin, while the minimap has its own factor and is drawn by
// drawWorld after the map.
struct PosterSlot {
  std::string_view id;
  float x, y, w, h; // world units
};

// The ids are compared with the slotId of the house's posters and also form the action names, so
// all three must agree.
constexpr std::array<PosterSlot, 2> kSlots{{
    {"gaming", 180, 404, 96, 30},
    {"living", 1002, 404, 56, 30},
}};

} // namespace

css::Color WorldView::posterPresetColor(int32_t index) {
  static constexpr std::array<uint32_t, 5> kCols{0x7C3AED, 0x10B981, 0x0284C7, 0xF59E0B, 0xEF4444};
  // Any index lands in the table: 5 gives the first colour and -1 the last.
  return hexColor(kCols[static_cast<size_t>(world::wrap(index, 5))]);
}

void WorldView::drawWallPosters(const RenderModel& model, const View& view, UiHitAreas& areas) {
  Pass all;
  all.region = view.viewport;
  all.areas = &areas;
  drawPosters(model, view, all);
}

void WorldView::drawPosters(const RenderModel& model, const View& view, const Pass& pass) {
  for (const PosterSlot& slot : kSlots) {
    const RectF r{slot.x * view.worldScale + view.originX, slot.y * view.worldScale + view.originY,
                  slot.w * view.worldScale, slot.h * view.worldScale};
    if (!world::overlaps(r, view.viewport)) continue;
    const std::string action = "poster:" + std::string(slot.id);
    // Added before the paint test, since the pass that gathers areas paints nothing.
    pass.areas->add(action, r);
    if (!pass.paintsStill(r)) continue;
    // The last record of the slot is the one shown.
    WallPoster poster;
    poster.author.clear();
    for (const WallPoster& p : model.house.posters)
      if (p.slotId == slot.id) poster = p;
    fillRoundRect(r, 3, rgb(11, 17, 32, 0.95f));
    fillRect({r.x + 2, r.y + 2, r.w - 4, 3}, posterPresetColor(poster.presetIdx));
    // Height left after the strip and margins. A poster 48 high leaves 41: the title box takes
    // 22.55 and the subtitle starts at 21.32, so the two overlap slightly.
    const float band = r.h - 7;
    text(utf8ToWide(poster.title), {r.x + 3, r.y + 5, r.w - 6, 0.55f * band}, ".poster .title", Align::Center);
    text(utf8ToWide(poster.subtitle), {r.x + 3, r.y + 5 + 0.52f * band, r.w - 6, 0.4f * band},
         ".poster .subtitle", Align::Center);
    if (model.hoverId == action) box(r, ".selected");
  }
}

void WorldView::drawMinimap(const RenderModel& model, const RectF& viewport, UiHitAreas& areas) {
  // Leaves before minimapRect is written, so a hidden minimap sets no area.
  if (styleOf(".minimap").hidden) return;
  const RectF m = world::minimapRect(viewport);
  const float g = m.w / MapGrid::kWorldW; // DIPs per world unit
  // The area is the map itself, without the 5 DIP frame around it.
  areas.minimapRect = m;
  box({m.x - 5, m.y - 5, m.w + 10, m.h + 10}, ".minimap");
  static constexpr std::array<uint32_t, 6> kCols{0x5A5488, 0xE6AB86, 0x8A5140, 0xB97A4E, 0x5B9E58, 0x6B6680};
  for (size_t room = 0; room < kRooms.size(); ++room) {
    const TileRect& r = kRooms[room];
    // Rooms are in tiles of 20 world units, so this is one tile in DIPs.
    const float s = 20 * g;
    fillRect({m.x + static_cast<float>(r.x) * s, m.y + static_cast<float>(r.y) * s, static_cast<float>(r.w) * s,
              static_cast<float>(r.h) * s},
             hexColor(room < kCols.size() ? kCols[room] : 0x9C7355));
  }
  // The hall's lower band.
  fillRect({m.x + 80 * g, m.y + 900 * g, 1760 * g, 80 * g}, rgb(107, 102, 128));
  const css::Color mine = styleOf(".button.active").background;
  const css::Color speaking = styleOf(".status-available").background;
  for (const auto& [id, u] : model.house.users) {
    const float cx = m.x + u.drawX * g, cy = m.y + u.drawY * g;
    // One's own dot is tested first, so it keeps its larger size and colour even while speaking.
    // An empty id matches nobody.
    if (!model.myId.empty() && id == model.myId) fillEllipse(cx, cy, 4, 4, mine);
    else if (u.speaking) fillEllipse(cx, cy, 2.8f, 2.8f, speaking);
    else fillEllipse(cx, cy, 2.8f, 2.8f, hexColor(0xFDE047));
  }
}

} // namespace vl
