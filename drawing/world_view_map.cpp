// The house map of one frame: camera, tiles, furniture in depth order,
// lights, the placement ghost, room titles, bubbles and gesture notices.

#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "drawing/world_view.h"
#include "drawing/world_view_internal.h"
#include "model/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vl {

using world::overlaps;
using world::rgb;

namespace {

// Kinds whose light is a warm fire or bulb; other lamps glow cold and small.
bool warmLight(std::string_view kind) {
  // Matching is by the whole name, so a variant needs its own entry, as lampara_roja has beside
  // lampara.
  static constexpr std::array<std::string_view, 12> kWarm{
      "lampara", "lampara_roja", "velador", "hogar", "parrilla", "cocina",
      "fogon",   "vela",         "farol",   "guirnalda", "arbol_navidad", "calabaza"};
  return std::find(kWarm.begin(), kWarm.end(), kind) != kWarm.end();
}

// Where an item's picture goes: centred on its footprint, standing on the
// footprint's bottom edge, raised by `lift` art pixels.
RectF itemRect(const FurnitureDef& def, const Bitmap& image, int col, int row, const WorldView::View& v,
               float lift) {
  // Without a picture the size is the footprint at 16 pixels a tile, so the plain rectangle drawn
  // instead covers those tiles.
  const float pw = static_cast<float>(image.empty() ? def.w * 16 : image.width());
  const float ph = static_cast<float>(image.empty() ? def.h * 16 : image.height());
  const float tile = v.tile();
  // DIPs per picture pixel. For an item two tiles wide at unit 2, a 32 pixel picture keeps scale 2
  // and a 64 pixel one gets 1, so both are 64 DIPs wide.
  float s = v.unit;
  if (def.kind == "propio") s = static_cast<float>(def.w) * tile / pw; // spans the footprint
  else if (pw >= static_cast<float>(def.w * 32)) s = v.unit * 0.5f;    // art at 32 pixels a tile
  const float w = pw * s, h = ph * s;
  const float x = v.snap(static_cast<float>(col) * tile + v.originX + (static_cast<float>(def.w) * tile - w) / 2);
  // Measured up from the footprint's bottom, so a picture taller than its footprint rises over the
  // tiles behind it.
  const float y = v.snap(static_cast<float>(row) * tile + v.originY + static_cast<float>(def.h) * tile - h -
                         v.unit * lift);
  return {x, y, w, h};
}

// A tile index from a floored float, held to a range where ints are safe.
int tileOf(float v) {
  const float f = std::floor(v);
  // Written as a negated comparison so that a NaN ends here too, before the cast to int.
  if (!(f > -1e6f)) return -1000000;
  if (f > 1e6f) return 1000000;
  return static_cast<int>(f);
}

// One placed item with its catalogue row.
void drawItem(WorldView& w, const HouseProp& prop, const FurnitureDef& def, WorldView::SpritePack& pack,
              const RenderModel& model, const WorldView::View& view, float lift, UiHitAreas& areas,
              const WorldView::Pass& pass) {
  const TileCoord t = MapGrid::worldToTile(prop.x, prop.y);
  const Bitmap image = w.furnitureSprite(pack, prop.kind, world::isOn(prop, def));
  const RectF r = itemRect(def, image, t.x, t.y, view, lift);
  if (!overlaps(r, view.viewport)) return;
  // Recorded before the paint test, because the pass that only gathers areas paints nothing and
  // still needs them. An item outside the viewport gets no area.
  areas.props.push_back({prop.id, r});
  // Furniture counts as still even though it is sorted among the members. A redraw of a moving
  // rectangle paints both kinds, which keeps their depth right there.
  if (!pass.paintsStill(r)) return;
  // The item being moved stays at its old place, faded. An empty id means that nothing is being
  // moved.
  const float opacity = !model.movingPropId.empty() && prop.id == model.movingPropId ? 0.35f : 1.0f;
  if (!image.empty()) w.drawSprite(image, r, prop.flip, opacity);
  else w.fillRect(r, rgb(0x7A, 0x4F, 0xB0, opacity));
  if (def.kind == "pizarra")
    w.text(utf8ToWide(std::to_string(prop.counter)), {r.x, r.y + 4 * view.unit, r.w, 13 * view.unit}, ".board",
           Align::Center);
  if (!model.hoverProp.empty() && prop.id == model.hoverProp) w.box(r, ".selected");
}

} // namespace

WorldView::WorldView() : clock(realClock()) {}

WorldView::View WorldView::cameraOf(const RenderModel& model, const RectF& viewport) const {
  // With no target or an unusable DPI, 96 is assumed, which makes the scale 1.
  const float dpi = target() && target()->dpi > 0 && std::isfinite(target()->dpi) ? target()->dpi : 96.0f;
  // The aim used when this member is not in the house; otherwise the camera follows a point 12
  // world units above the member's drawn position.
  Vec2 aim{960, 640};
  if (auto me = model.house.users.find(model.myId); me != model.house.users.end())
    aim = {me->second.drawX, me->second.drawY - 12};
  return viewFor(viewport, dpi / 96.0f, model.zoom, aim);
}

void WorldView::drawWorldPass(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                              bool dusk, const Pass& pass) {
  const HouseState& house = model.house;
  // pass.areas must be set even by a pass whose areas are thrown away, as it is dereferenced here
  // without a test.
  UiHitAreas& areas = *pass.areas;
  // 1. Camera and the areas the shell maps clicks with.
  const View v = cameraOf(model, viewport);
  const float tile = v.tile();
  areas.worldRect = viewport;
  areas.worldOrigin = {v.originX, v.originY};
  areas.worldScale = v.worldScale;
  // Both ways out of this function have to pop this clip.
  pushClip(viewport);

  // 2. Tiles inside the viewport.
  if (pass.still) {
    const MapGrid& grid = MapGrid::instance();
    const RectF& reach = pass.region;
    // Undoes the camera, turning the region's corners into tiles. The extra 2 DIPs match the
    // margin in Pass::touches, so tiles and shapes cover the same strip around the region.
    const TileCoord from =
        MapGrid::worldToTile((reach.x - 2 - v.originX) / v.worldScale, (reach.y - 2 - v.originY) / v.worldScale);
    const TileCoord to = MapGrid::worldToTile((reach.x + reach.w + 2 - v.originX) / v.worldScale,
                                              (reach.y + reach.h + 2 - v.originY) / v.worldScale);
    const Bitmap& tileset = pack.tileset;
    for (int row = from.y; row <= to.y; ++row)
      for (int col = from.x; col <= to.x; ++col) {
        const RectF r{static_cast<float>(col) * tile + v.originX, static_cast<float>(row) * tile + v.originY,
                      tile, tile};
        if (tileset.empty()) {
          fillRect(r, rgb(0x8A, 0x6A, 0x50));
          continue;
        }
        // The tileset is a single row of 16 pixel cells: index 9 is read from x 144 to 160.
        const float cell = 16.0f * static_cast<float>(world::tileIndex(grid, house.roomStyles, col, row));
        const SourceRect source{cell, 0, cell + 16, 16};
        drawSprite(tileset, r, false, 1, &source);
      }
  }

  // 3. Rugs and wall items, in the list's order. Catalogue rows are looked
  // up once a frame.
  std::vector<const FurnitureDef*> defs;
  defs.reserve(house.props.size());
  // Kept parallel to house.props; depthOrder below relies on the same indexing.
  for (const HouseProp& p : house.props) defs.push_back(&p.def());
  auto item = [&](const HouseProp& p, const FurnitureDef& def, float lift) {
    drawItem(*this, p, def, pack, model, v, lift, areas, pass);
  };
  for (size_t i = 0; i < house.props.size(); ++i) {
    const uint8_t layer = defs[i]->layer;
    // The remaining layers come through depthOrder, which leaves these two out.
    if (layer == 0 || layer == 3) item(house.props[i], *defs[i], 0);
  }
  // 4. Posters, under whoever walks past them.
  drawPosters(model, v, pass);
  // 5. Standing items and members, back to front.
  for (const world::Entity& e : world::depthOrder(house, defs)) {
    if (!e.user) {
      item(*e.prop, *e.def, e.lift);
      continue;
    }
    // The pass that builds the kept picture needs neither avatars nor their bounds, so it stops at
    // noting the member.
    if (!pass.moving && !pass.movingBounds) {
      noteAvatar(*e.user, v, areas);
      continue;
    }
    const RectF b = avatarBounds(*e.user, v);
    if (pass.paintsMoving(b)) {
      drawAvatar(*e.user, pack, model, v, areas);
    } else if (noteAvatar(*e.user, v, areas)) {
      // Not painted in this pass, but its bounds are reported when a list is given, so that
      // drawWorldKept knows which rectangle to redraw.
      pass.noteMoving(b);
    }
  }

  // 6. Evening tint and the glow of lamps that are on.
  if ((night || dusk) && pass.still) {
    // Fills the whole viewport even in a partial redraw and relies on the clip pushed by
    // drawWorldKept to stay inside the rectangle. It comes after the members, so they are tinted
    // too, while the ghost, titles, tags and bubbles below are not. Night wins if both flags are
    // set.
    fillRect(viewport, rgb(11, 10, 42, night ? 0.28f : 0.14f));
    for (size_t i = 0; i < house.props.size(); ++i) {
      const HouseProp& p = house.props[i];
      const FurnitureDef& def = *defs[i];
      if (!world::isOn(p, def)) continue;
      const TileRect f = p.tiles();
      // The glow is centred on the middle of the footprint's top edge.
      const float cx = static_cast<float>(f.x) * tile + v.originX + static_cast<float>(f.w) * tile * 0.5f;
      const float cy = static_cast<float>(f.y) * tile + v.originY;
      const bool warm = warmLight(def.kind);
      const float m = warm ? v.worldScale : v.worldScale * 0.45f;
      const css::Color glow = warm ? css::Color{1, 0.768627f, 0.419608f, 0.1f}
                                   : css::Color{0.368627f, 0.784314f, 0.847059f, 0.05f};
      // Three stacked ellipses make the centre brightest. They go from large to small around one
      // centre, so once one misses the viewport the smaller ones do too and the loop can stop.
      for (float radius : {90.0f, 60.0f, 32.0f}) {
        const float r = radius * m;
        const RectF reach{cx - r, cy - r, 2 * r, 2 * r};
        if (!overlaps(reach, viewport)) break;
        if (pass.touches(reach)) fillEllipse(cx, cy, r, 0.8f * r, glow);
      }
    }
  }

  // 7. The ghost of the item being placed.
  if (model.decorMode && model.cursorOverWorld && (pass.moving || pass.movingBounds)) {
    // An unknown kind has no footprint, so no ghost is drawn.
    if (const FurnitureDef* def = findFurniture(model.decorKind)) {
      // From DIPs to world units to tiles: cursor 500 with origin 100 and scale 1.6 is 250 units,
      // or 12.5 tiles, so column 12. Flooring puts a cursor just left of the map in column -1
      // instead of 0.
      const int col = tileOf((model.cursor.x - v.originX) / v.worldScale / 20);
      const int row = tileOf((model.cursor.y - v.originY) / v.worldScale / 20);
      const TileRect f = world::ghostFootprint(*def, col, row);
      const css::Color mark = model.placementError.empty() ? rgb(52, 211, 153) : rgb(239, 68, 68);
      const RectF area{static_cast<float>(f.x) * tile + v.originX, static_cast<float>(f.y) * tile + v.originY,
                       static_cast<float>(f.w) * tile, static_cast<float>(f.h) * tile};
      // A switchable item is previewed in its switched-on look.
      const Bitmap image = furnitureSprite(pack, model.decorKind, def->switchable);
      const RectF picture = image.empty() ? area : itemRect(*def, image, f.x, f.y, v, 0);
      // The picture can reach beyond the footprint, so the bounds hold both, and the extra 2 DIPs
      // leave room for the outline.
      const RectF bounds = world::grow(world::unite(area, picture), 2);
      if (pass.paintsMoving(bounds)) {
        fillRect(area, world::withAlpha(mark, 0.35f));
        if (!image.empty()) drawSprite(image, picture, model.ghostFlip, 0.75f);
        drawRoundRect(area, 1, mark, 1.2f);
      } else {
        pass.noteMoving(bounds);
      }
    }
  }

  // 8. Room titles above the rooms' top walls.
  for (int room = 0; room < static_cast<int>(kRooms.size()) && pass.still; ++room) {
    if (room == 5) continue; // the hall has none
    const TileRect& r = kRooms[static_cast<size_t>(room)];
    const float rx = static_cast<float>(r.x) * tile + v.originX;
    const float ry = static_cast<float>(r.y) * tile + v.originY;
    const float rw = static_cast<float>(r.w) * tile;
    if (!(rx < viewport.x + viewport.w && rx + rw > viewport.x &&
          ry - 50 * v.worldScale < viewport.y + viewport.h && ry > viewport.y))
      continue;
    // Tests the full room width before the title is measured; the card is capped at that width, so
    // it cannot stick out of the tested strip.
    if (!pass.touches({rx, ry - 40 * v.worldScale - 11, rw, 21})) continue;
    const std::u16string title = utf8ToWide(house.roomTitle(static_cast<RoomId>(room)));
    const float tw = std::min(textWidth(title, ".room-title") + 20, rw);
    const RectF card{rx + (rw - tw) / 2, ry - 40 * v.worldScale - 11, tw, 21};
    box(card, ".room-title");
    text(title, card, ".room-title", Align::Center);
  }

  // All that follows is moving content, so the still-only pass ends here.
  if (!pass.moving && !pass.movingBounds) {
    popClip();
    return;
  }

  // 9. Name tags and activity lines.
  for (const auto& [id, u] : house.users) {
    const Overlay o = overlayOf(u, model, v);
    if (!o.shown) continue;
    const RectF b = o.bounds();
    if (!pass.paintsMoving(b)) {
      // A tag that is shown but not painted still reports its bounds, like the members above.
      pass.noteMoving(b);
      continue;
    }
    paintOverlay(o, u);
  }

  // 10. Speech bubbles.
  const css::Style& bubble = styleOf(".bubble");
  for (const auto& [id, u] : house.users) {
    if (u.bubbleText.empty() || bubble.hidden) continue;
    const float ax = u.drawX * v.worldScale + v.originX;
    // Cheap rejection before the text is laid out. Text wrapped at 250 plus 20 of padding is at
    // most 270 wide, so 140 to each side covers it.
    if (!(ax - 140 < viewport.x + viewport.w && ax + 140 > viewport.x)) continue;
    const float by = u.drawY * v.worldScale + v.originY - 27 * v.unit - 16;
    if (!(by - 90 < viewport.y + viewport.h && by + 30 > viewport.y)) continue;
    const TextLayout l = layout(utf8ToWide(u.bubbleText), bubble, 250, 400, Align::Left, true, false);
    if (l.empty()) continue;
    // Twice the insets of 10 and 6 with which the text is placed below.
    const float w = l.width() + 20, h = l.height() + 12;
    // Kept inside the viewport; the left edge wins over the right.
    const float left = std::max(std::min(ax - w / 2, viewport.x + viewport.w - w - 4), viewport.x + 4);
    const float top = std::max(by - h - 5, viewport.y + 4);
    if (!pass.paintsMoving({left, top, w, h})) {
      pass.noteMoving(world::grow({left, top, w, h}, 2));
      continue;
    }
    box({left, top, w, h}, ".bubble");
    drawLayout(l, left + 10, top + 6, world::withAlpha(bubble.color, bubble.opacity));
  }

  // 11. Gesture notices rising over their target.
  const int64_t now = clock.monotonicMs();
  for (const NudgeEvent& n : model.nudges) {
    auto target = house.users.find(n.toId);
    // The target may have left the house; there is then no place to show the notice.
    if (target == house.users.end()) continue;
    // Rises 18 DIPs a second. A receive time that is not yet past gives 0, so the notice does not
    // start below its place.
    const float rise = n.receivedMs < now ? static_cast<float>(now - n.receivedMs) * 0.018f : 0.0f;
    const UserState& u = target->second;
    const RectF r{u.drawX * v.worldScale + v.originX + 12 * v.unit,
                  u.drawY * v.worldScale + v.originY - 26 * v.unit - rise, 190, 22};
    // The notice keeps rising while the frame is drawn.
    const RectF b{r.x - 2, r.y - 6, r.w + 4, r.h + 8};
    // The bounds reach 6 DIPs above the box but 2 below, room for the rise between recording and
    // painting, as each pass reads the clock anew.
    if (!pass.paintsMoving(b)) {
      pass.noteMoving(b);
      continue;
    }
    box(r, ".button.ok");
    const GestureDef* g = findGesture(n.kind);
    // A gesture missing from the catalogue still gets a line, with the fallback wording.
    const std::string line = n.fromName + " " + (g ? std::string(g->message) : std::string("te llama"));
    text(utf8ToWide(line), {r.x + 6, r.y, 178, 22}, ".button.ok", Align::Center);
  }

  popClip();
}

void WorldView::drawWorld(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                          bool dusk, UiHitAreas& areas) {
  // drawWorldKept runs last, and just when the current target is the one named by stillTarget.
  // Where it returns false it has not yet written to areas, so the whole pass below does not
  // record them twice.
  const bool kept = stillTarget != 0 && target() && target()->serial == stillTarget &&
                    drawWorldKept(model, pack, viewport, night, dusk, areas);
  if (!kept) {
    const uint64_t misses = imageMisses_;
    Pass all;
    all.region = viewport;
    all.areas = &areas;
    drawWorldPass(model, pack, viewport, night, dusk, all);
    // Read on the next frame by drawWorldKept, which puts off building the kept picture while
    // images are missing.
    still_.wholeMissed = imageMisses_ != misses;
  }
  // 12. The minimap, over the map and outside its clip.
  drawMinimap(model, viewport, areas);
}

void WorldView::drawProp(const HouseProp& prop, SpritePack& pack, const RenderModel& model, const View& view,
                         float lift, UiHitAreas& areas) {
  // A default Pass paints still and moving parts alike; the region is the whole viewport, so
  // nothing visible is left out.
  Pass all;
  all.region = view.viewport;
  all.areas = &areas;
  drawItem(*this, prop, prop.def(), pack, model, view, lift, areas, all);
}

} // namespace vl
