/*
 * Answers pointer queries by linear scans over the areas one frame recorded; resolveHover tries
 * actions, then avatars, then placed items, and stops at the first hit. The queries change
 * nothing. The pointers they return lead into the vectors themselves, so a later add() can
 * invalidate one from actionAt.
 */
#include "drawing/hit_areas.h"

#include <string_view>

namespace vl {

void UiHitAreas::add(std::string id, const RectF& rect) { actions.push_back({std::move(id), rect}); }

const HitArea* UiHitAreas::actionAt(Vec2 p) const {
  for (auto it = actions.rbegin(); it != actions.rend(); ++it)
    if (it->rect.contains(p.x, p.y)) return &*it;
  return nullptr;
}

const AvatarArea* UiHitAreas::avatarAt(Vec2 p) const {
  for (const AvatarArea& a : avatars) {
    const float dx = p.x - a.x, dy = p.y - a.y;
    if (dx * dx + dy * dy <= a.r * a.r) return &a;
  }
  return nullptr;
}

const PropArea* UiHitAreas::propAt(Vec2 p) const {
  for (auto it = props.rbegin(); it != props.rend(); ++it)
    if (it->rect.contains(p.x, p.y)) return &*it;
  return nullptr;
}

Vec2 UiHitAreas::toWorld(Vec2 p) const {
  // Division undoes the scale, so worldScale must not be zero: with origin 100 and scale 2, window
  // 140 gives world 20.
  return {(p.x - worldOrigin.x) / worldScale, (p.y - worldOrigin.y) / worldScale};
}

Hover resolveHover(const UiHitAreas& areas, Vec2 p, bool overWorld) {
  Hover h;
  if (const HitArea* a = areas.actionAt(p)) {
    h.action = a->id;
    constexpr std::string_view kUser = "user:";
    if (h.action.starts_with(kUser)) h.user = h.action.substr(kUser.size());
    return h;
  }
  if (!overWorld) return h;
  if (const AvatarArea* a = areas.avatarAt(p)) {
    h.user = a->userId;
    return h;
  }
  if (const PropArea* pr = areas.propAt(p)) h.prop = pr->propId;
  return h;
}

} // namespace vl
