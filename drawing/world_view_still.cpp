// The map's still parts kept as a picture between frames: a frame copies
// the picture, then draws the whole map again only inside the rectangles
// that something moving covers, over what was on the target before the map.
// Inside and outside those rectangles the pixels are the ones a whole
// redraw gives.

#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "drawing/world_view.h"
#include "drawing/world_view_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vl {

namespace {

template <class T>
void put(std::string& key, const T& v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void put(std::string& key, const std::string& text) {
  put(key, text.size());
  key += text;
}

void put(std::string& key, const RectF& r) {
  put(key, r.x);
  put(key, r.y);
  put(key, r.w);
  put(key, r.h);
}

// Whole device pixels, right and bottom exclusive.
struct PixelBox {
  int x0, y0, x1, y1;
  bool meets(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

int floorPixel(double v) { return static_cast<int>(std::max(-1e6, std::min(1e6, std::floor(v)))); }
int ceilPixel(double v) { return static_cast<int>(std::max(-1e6, std::min(1e6, std::ceil(v)))); }

// The rectangles on whole device pixels, clipped to the viewport, merged
// until no two share a pixel (a pixel drawn twice would be blended twice).
std::vector<PixelBox> pixelBoxes(const std::vector<RectF>& rects, const RectF& viewport, double scale) {
  const PixelBox view{floorPixel(viewport.x * scale), floorPixel(viewport.y * scale),
                      ceilPixel((viewport.x + viewport.w) * scale), ceilPixel((viewport.y + viewport.h) * scale)};
  std::vector<PixelBox> boxes;
  for (const RectF& r : rects) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) || !std::isfinite(r.h)) continue;
    PixelBox b{floorPixel(r.x * scale), floorPixel(r.y * scale), ceilPixel((r.x + r.w) * scale),
               ceilPixel((r.y + r.h) * scale)};
    b = {std::max(b.x0, view.x0), std::max(b.y0, view.y0), std::min(b.x1, view.x1), std::min(b.y1, view.y1)};
    if (b.x0 < b.x1 && b.y0 < b.y1) boxes.push_back(b);
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < boxes.size() && !merged; ++i)
      for (size_t j = i + 1; j < boxes.size() && !merged; ++j) {
        if (!boxes[i].meets(boxes[j])) continue;
        boxes[i] = {std::min(boxes[i].x0, boxes[j].x0), std::min(boxes[i].y0, boxes[j].y0),
                    std::max(boxes[i].x1, boxes[j].x1), std::max(boxes[i].y1, boxes[j].y1)};
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
  }
  return boxes;
}

} // namespace

void WorldView::dropStillLayer() {
  const uint64_t builds = still_.builds;
  still_ = StillLayer{};
  still_.builds = builds;
}

std::string WorldView::stillKey(const RenderModel& model, SpritePack& pack, const View& view,
                                const RectF& viewport, bool night, bool dusk) {
  const CanvasTarget& t = *target();
  std::string key;
  key.reserve(1024);
  put(key, t.serial);
  put(key, t.width);
  put(key, t.height);
  put(key, t.dpi);
  put(key, viewport);
  put(key, view.unit);
  put(key, view.worldScale);
  put(key, view.originX);
  put(key, view.originY);
  put(key, night);
  put(key, dusk);
  put(key, sheet);
  put(key, sheetGeneration());
  put(key, &pack);
  put(key, pack.tileset.surface());
  const HouseState& house = model.house;
  for (const HouseProp& p : house.props) {
    put(key, p.id);
    put(key, p.kind);
    put(key, p.x);
    put(key, p.y);
    put(key, p.counter);
    put(key, p.flip);
    // A member's picture shows once its file is here.
    if (findCustomFurniture(p.kind)) put(key, furnitureSprite(pack, p.kind, false).surface());
  }
  put(key, house.props.size());
  for (const WallPoster& p : house.posters) {
    put(key, p.slotId);
    put(key, p.title);
    put(key, p.subtitle);
    put(key, p.presetIdx);
  }
  put(key, house.posters.size());
  for (const auto& [room, style] : house.roomStyles) {
    put(key, room);
    put(key, style.floor);
    put(key, style.wall);
  }
  put(key, house.roomStyles.size());
  for (size_t room = 0; room < kRooms.size(); ++room) put(key, house.roomTitle(static_cast<RoomId>(room)));
  put(key, model.hoverProp);
  put(key, model.movingPropId);
  put(key, model.hoverId.rfind("poster:", 0) == 0 ? model.hoverId : std::string());
  return key;
}

// False when the picture shows this frame only, or could not be drawn (then
// none is kept).
bool WorldView::buildStill(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                           bool dusk) {
  const CanvasTarget& t = *target();
  if (!still_.picture.valid() || still_.picture.width != t.width || still_.picture.height != t.height ||
      still_.picture.dpi != t.dpi) {
    still_.under = makeImageTarget(t.width, t.height, t.dpi);
    still_.picture = makeImageTarget(t.width, t.height, t.dpi);
    if (!still_.under.valid() || !still_.picture.valid()) {
      still_.under = {};
      still_.picture = {};
      return false;
    }
  }
  copyPixelsInto(still_.under);
  const uint64_t misses = imageMisses_;
  drawInto(still_.picture, [&] {
    copyPixels(still_.under);
    UiHitAreas scratch;
    Pass stillOnly;
    stillOnly.moving = false;
    stillOnly.region = viewport;
    stillOnly.areas = &scratch;
    drawWorldPass(model, pack, viewport, night, dusk, stillOnly);
  });
  ++still_.builds;
  if (!targetOk(still_.picture) || !targetOk(still_.under)) {
    still_.under = {};
    still_.picture = {};
    return false;
  }
  // Drawn without a picture that is still on its way: good for this frame
  // only.
  return imageMisses_ == misses;
}

bool WorldView::drawWorldKept(const RenderModel& model, SpritePack& pack, const RectF& viewport, bool night,
                              bool dusk, UiHitAreas& areas) {
  const View v = cameraOf(model, viewport);
  std::string key = stillKey(model, pack, v, viewport, night, dusk);
  if (still_.key.empty() || key != still_.key) {
    // Only what stayed the same since the last frame is worth keeping: a
    // camera that follows a walk changes it at every frame. Nor while a
    // picture is still missing: the picture would be drawn again each frame.
    const bool steady = key == still_.lastKey && !still_.wholeMissed;
    still_.lastKey = key;
    still_.key.clear();
    if (!steady) return false;
    const bool complete = buildStill(model, pack, viewport, night, dusk);
    if (!still_.picture.valid()) return false;
    if (complete) still_.key = std::move(key);
  }

  // The areas of the whole map, and what the moving things cover.
  std::vector<RectF> moving;
  Pass record;
  record.still = false;
  record.moving = false;
  record.region = viewport;
  record.areas = &areas;
  record.movingBounds = &moving;
  drawWorldPass(model, pack, viewport, night, dusk, record);

  pushClip(viewport);
  copyPixels(still_.picture);
  popClip();
  const double scale = target()->dpi > 0 && std::isfinite(target()->dpi) ? target()->dpi / 96.0 : 1.0;
  UiHitAreas scratch;
  for (const PixelBox& b : pixelBoxes(moving, viewport, scale)) {
    const RectF r{static_cast<float>(b.x0 / scale), static_cast<float>(b.y0 / scale),
                  static_cast<float>((b.x1 - b.x0) / scale), static_cast<float>((b.y1 - b.y0) / scale)};
    pushClip(r);
    copyPixels(still_.under);
    Pass all;
    all.region = r;
    all.areas = &scratch;
    drawWorldPass(model, pack, viewport, night, dusk, all);
    popClip();
  }
  return true;
}

} // namespace vl
