#pragma once
// What one frame left clickable: action areas, the avatars and placed items
// on the house map, and the geometry the shell needs for pointer input.
// Every position is in window DIPs; a point on a rectangle's edge is inside.

#include "drawing/geometry.h"
#include "model/map_grid.h"

#include <string>
#include <vector>

namespace vl {

struct HitArea {
  std::string id; // the action id
  RectF rect;
};

struct PropArea {
  std::string propId;
  RectF rect; // the item's sprite on screen
};

struct AvatarArea {
  std::string userId;
  float x = 0; // centre and radius of the hit circle
  float y = 0;
  float r = 0;
};

struct UiHitAreas {
  RectF worldRect;
  RectF minimapRect;
  RectF chatListRect;
  RectF sidebarListRect;
  RectF decorPanelRect;
  RectF arenaRect;
  Vec2 worldOrigin; // window = worldOrigin + world * worldScale
  float worldScale = 1;
  float chatMaxScroll = 0;
  float sidebarMaxScroll = 0;
  std::vector<HitArea> actions;    // in drawing order
  std::vector<PropArea> props;     // back to front
  std::vector<AvatarArea> avatars; // in drawing order

  void add(std::string id, const RectF& rect);

  // The action drawn last (on top) that holds the point, or null.
  const HitArea* actionAt(Vec2 p) const;
  // The first avatar whose circle holds the point, or null.
  const AvatarArea* avatarAt(Vec2 p) const;
  // The item drawn last that holds the point, or null.
  const PropArea* propAt(Vec2 p) const;
  // The world point under a window point.
  Vec2 toWorld(Vec2 p) const;
};

// What the pointer is over: an action id, a member, a placed item.
struct Hover {
  std::string action;
  std::string user;
  std::string prop;
  friend bool operator==(const Hover&, const Hover&) = default;
};

// An action wins; "user:<id>" also names the member. Only when no action is
// hit and the point is over the open house map (overWorld, the shell's rule)
// do the avatars count, then the placed items.
Hover resolveHover(const UiHitAreas& areas, Vec2 p, bool overWorld);

} // namespace vl
