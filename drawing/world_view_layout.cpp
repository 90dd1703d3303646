// The arithmetic of the house map: pixel grid, camera, tiles, depth order,
// the placement ghost's footprint, emote poses, tag and minimap sizes, and
// the light of the hour. Nothing here draws.

#include "drawing/world_view.h"
#include "drawing/world_view_internal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vl {

// Turns house and window values into the numbers the drawing code works with. viewFor chains the
// camera steps: it repairs the DPI scale, takes the unit from unitFor, derives the world scale,
// then asks cameraOrigin for each axis, so a world point lands at point * worldScale + origin.
// depthOrder returns pointers into the house it was given, while the other functions return plain
// values. lightFlags lets modes 2 and 1 decide without the hour; other modes go by the hour, with
// 6, 7, 18 and 19 as the in-between state.
LightFlags lightFlags(int32_t lightMode, int hour) {
  if (lightMode == 2) return {true, false};
  if (lightMode == 1) return {false, false};
  if (hour < 6 || hour >= 20) return {true, false};
  if (hour == 6 || hour == 7 || hour == 18 || hour == 19) return {false, true};
  return {};
}

namespace world {

namespace {
// Zero, negative or non-finite scales become 1, since the callers divide by the result.
float validScale(float dpiScale) { return std::isfinite(dpiScale) && dpiScale > 0 ? dpiScale : 1.0f; }
} // namespace

float unitFor(int32_t zoom, float dpiScale) {
  const float d = validScale(dpiScale);
  // std::round takes halves away from zero.
  return std::max(std::round(static_cast<float>(zoom) * d), 1.0f) / d;
}

float snap(float v, float dpiScale) {
  const float d = validScale(dpiScale);
  // The 0.01 rescues values that float error left just under a pixel: at scale 1, 2.995 becomes 3
  // while 2.98 becomes 2.
  return std::floor(v * d + 0.01f) / d;
}

float cameraOrigin(float viewStart, float viewSize, float worldSize, float target, float worldScale,
                   float dpiScale) {
  // A world smaller than the view is centred and ignores the target: 800 in a view of 1000
  // starting at 0 gives 100.
  if (viewSize >= worldSize) return snap(viewStart + (viewSize - worldSize) * 0.5f, dpiScale);
  // Puts the target at the view's centre; the clamp below then stops at the world's edges. With a
  // view of 800 from 0, a scaled world of 1536 and scale 1, a scaled target of 768 gives -368, 0
  // gives 400 held to 0, and 1520 gives -1120 held to -736.
  const float follow = snap(viewStart + viewSize * 0.5f, dpiScale) - snap(target * worldScale, dpiScale);
  return std::min(snap(viewStart, dpiScale),
                  std::max(snap(viewStart + viewSize - worldSize, dpiScale), follow));
}

namespace {

// A style index counts only when it names a row of its table.
template <class Table>
const SurfaceDef* styleRow(const Table& table, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
  return &table[static_cast<size_t>(index)];
}

const RoomStyle* styleOfRoom(const std::map<int32_t, RoomStyle>& styles, int room) {
  auto it = styles.find(room);
  return it == styles.end() ? nullptr : &it->second;
}

int floorTile(const std::map<int32_t, RoomStyle>& styles, int room, int col, int row) {
  // A style whose floor index is out of range falls through to the room's default, so a room can
  // have a valid wall style and still keep its usual floor.
  if (const RoomStyle* s = styleOfRoom(styles, room))
    if (const SurfaceDef* f = styleRow(kFloors(), s->floor)) return f->texture;
  switch (room) {
  case 0: return 2;
  case 1: return 3;
  case 2: return 1;
  case 3: return 0;
  case 4:
    if (row <= 65) return 8;
    // The variation depends on position alone, so it stays put between frames. In row 66, column 0
    // gives 858 % 11 = 0 and tile 7, column 1 gives 7 and tile 6.
    return (13 * row + 7 * col) % 11 == 0 ? 7 : 6;
  case 5: return 4;
  default: return 5;
  }
}

// The wall over a floor tile of `room`: top row (face 0) or face row (1).
int wallTile(const std::map<int32_t, RoomStyle>& styles, int room, int face) {
  // A wall style names the first of two neighbouring tiles: the top row, then the face row.
  if (const RoomStyle* s = styleOfRoom(styles, room))
    if (const SurfaceDef* w = styleRow(kWalls(), s->wall)) return w->texture + face;
  return (room == 0 ? 13 : 10) + face;
}

bool floorAt(const MapGrid& grid, int col, int row) {
  // Callers pass row + 1 and row + 2, which can run past the last row; the column was already
  // checked by tileIndex.
  return row < MapGrid::kRows && grid.kindAt(col, row) == MapGrid::kFloor;
}

} // namespace

int tileIndex(const MapGrid& grid, const std::map<int32_t, RoomStyle>& styles, int col, int row) {
  if (!MapGrid::inside(col, row)) return 12;
  const uint8_t kind = grid.kindAt(col, row);
  if (kind == MapGrid::kDoor) return 9;
  if (kind == MapGrid::kFloor) return floorTile(styles, grid.roomOfTile(col, row), col, row);
  // The nearer floor is tested first. With floor starting at row 10, wall row 9 gets the face
  // tile, row 8 the top tile and row 7 the plain 12.
  if (floorAt(grid, col, row + 1)) return wallTile(styles, grid.roomOfTile(col, row + 1), 1);
  if (floorAt(grid, col, row + 2)) return wallTile(styles, grid.roomOfTile(col, row + 2), 0);
  return 12;
}

// The cursor's tile is in the footprint's bottom row. At column 10, width 3 covers 9 to 11 and
// width 2 covers 10 to 11, so an even width leans right.
TileRect ghostFootprint(const FurnitureDef& def, int col, int row) {
  // Integer division truncates toward zero, as the width is at least 1.
  return {col - (def.w - 1) / 2, row - (def.h - 1), def.w, def.h};
}

float tagWidth(float nameWidth, const UserState& user) {
  // The icon room is added after the cap: a name of 160 is held to 170 and becomes 187 with the
  // icon.
  const float iconRoom = (user.muted || user.deafened) && !user.bot ? 17.0f : 0.0f;
  return std::min(nameWidth + 24, 170.0f) + iconRoom;
}

RectF minimapRect(const RectF& viewport) {
  // Both sides use the same factor g, so the world's proportions hold. A viewport of 1000 gives a
  // width of 130.
  const float mw = std::clamp(0.13f * viewport.w, 84.0f, 150.0f);
  const float g = mw / MapGrid::kWorldW;
  const float mh = MapGrid::kWorldH * g;
  return {viewport.x + viewport.w - mw - 18, viewport.y + 18, mw, mh};
}

bool isOn(const HouseProp& prop, const FurnitureDef& def) {
  // An odd counter means on, such as 3; an item that cannot be switched is off whatever its
  // counter.
  return def.switchable && prop.counter % 2 != 0;
}

std::vector<Entity> depthOrder(const HouseState& house) {
  std::vector<const FurnitureDef*> defs;
  defs.reserve(house.props.size());
  for (const HouseProp& p : house.props) defs.push_back(&p.def());
  return depthOrder(house, defs);
}

// defs must run parallel to house.props, as both are read with the same index. The entities point
// into the house, so it must not change while the list is in use.
std::vector<Entity> depthOrder(const HouseState& house, const std::vector<const FurnitureDef*>& defs) {
  std::vector<Entity> out;
  out.reserve(house.props.size() + house.users.size());
  // Every surface item searches all the solid ones.
  std::vector<TileRect> surfaces;
  // Collected before the main loop because an item may come earlier in the list than the surface
  // it stands on.
  for (size_t i = 0; i < house.props.size(); ++i)
    if (defs[i]->solid) surfaces.push_back(house.props[i].tiles());
  for (size_t i = 0; i < house.props.size(); ++i) {
    const HouseProp& p = house.props[i];
    const FurnitureDef& def = *defs[i];
    // drawWorldPass paints these two layers before the standing things; listing them here would
    // paint them twice.
    if (def.layer == 0 || def.layer == 3) continue;
    const TileCoord t = MapGrid::worldToTile(p.x, p.y);
    Entity e;
    e.prop = &p;
    e.def = &def;
    // Keys are world units, 20 to a tile, comparable with a member's drawY. A solid item at row
    // 10, two tiles high, has key 240: a member at 235 is drawn behind it, one at 245 in front.
    e.key = def.solid ? static_cast<float>((t.y + def.h) * 20) : static_cast<float>(t.y * 20 + 2);
    if (def.layer == 2) {
      for (const TileRect& f : surfaces) {
        if (t.x < f.x || t.x >= f.x + f.w || t.y < f.y || t.y >= f.y + f.h) continue;
        // The last containing surface wins.
        e.lift = f.h == 1 ? 13.0f : 4.0f;
        // Just above the surface's own key of its bottom edge, so the item is painted after what
        // it stands on.
        e.key = static_cast<float>((f.y + f.h) * 20) + 0.1f;
      }
    }
    out.push_back(e);
  }
  for (const auto& [id, u] : house.users) {
    Entity e;
    e.key = u.drawY;
    e.user = &u;
    out.push_back(e);
  }
  // Stable, so equal keys keep their order of insertion: furniture in list order, then members.
  std::stable_sort(out.begin(), out.end(), [](const Entity& a, const Entity& b) { return a.key < b.key; });
  return out;
}

} // namespace world

WorldView::View WorldView::viewFor(const RectF& viewport, float dpiScale, int32_t zoom, Vec2 target) {
  View v;
  v.viewport = viewport;
  v.dpiScale = std::isfinite(dpiScale) && dpiScale > 0 ? dpiScale : 1.0f;
  v.unit = world::unitFor(zoom, v.dpiScale);
  // A tile is 16 art pixels and 20 world units. A unit of 2 gives 1.6 DIPs per world unit, and 32
  // DIPs per tile by either measure.
  v.worldScale = v.unit * 16 / 20;
  v.originX = world::cameraOrigin(viewport.x, viewport.w, MapGrid::kWorldW * v.worldScale, target.x,
                                  v.worldScale, v.dpiScale);
  v.originY = world::cameraOrigin(viewport.y, viewport.h, MapGrid::kWorldH * v.worldScale, target.y,
                                  v.worldScale, v.dpiScale);
  return v;
}

// Emote poses. t in seconds; sin and cos in radians.
Pose emotePose(std::string_view id, float seconds) {
  using world::truncInt;
  using world::wrap;
  constexpr int kSpin[4] = {0, 1, 3, 2}; // the facing order of a turn
  constexpr double pi = std::numbers::pi;
  const double t = seconds;
  const auto spin = [&](int64_t n) { return kSpin[wrap(n, 4)]; };
  const auto f = [](double v) { return static_cast<float>(v); };
  // Branches set just the fields they change; the rest, and an unknown id, keep the defaults of
  // Pose.
  Pose p;
  if (id == "cumbia") {
    p.dx = f(2.5 * std::sin(2 * pi * t));
    p.angle = f(7 * std::sin(2 * pi * t));
    p.facing = 0;
    p.frame = static_cast<int>(truncInt(4 * t) % 4);
  } else if (id == "twist") {
    p.angle = f(9 * std::sin(4 * pi * t));
    p.scaleY = f(1 - 0.06 * std::fabs(std::sin(4 * pi * t)));
    p.facing = 0;
    p.frame = static_cast<int>(truncInt(8 * t) % 4);
  } else if (id == "robot") {
    const int64_t k = truncInt(2 * t);
    p.dx = f(static_cast<double>(k % 4) - 1);
    p.angle = k % 2 != 0 ? 8.0f : -8.0f;
    // The index is 0 or 3, so the facing switches between 0 and 2 each second.
    p.facing = kSpin[3 * wrap(truncInt(t), 2)];
    p.frame = static_cast<int>(k % 2);
  } else if (id == "floss") {
    p.dx = f(3 * std::sin(4 * pi * t));
    p.angle = f(-10 * std::sin(4 * pi * t));
    p.facing = 0;
    p.frame = static_cast<int>(truncInt(8 * t) % 4);
  } else if (id == "breakdance") {
    p.dy = -9;
    p.angle = f(500 * t);
    p.scaleY = 0.85f;
    p.facing = 0;
  } else if (id == "pogo") {
    p.dy = f(-9 * std::fabs(std::sin(2.4 * pi * t)));
    p.scaleY = f(1 + 0.06 * std::sin(4.8 * pi * t));
    p.facing = 0;
  } else if (id == "ola") {
    p.dy = f(-4 * std::fabs(std::sin(0.8 * pi * t)));
    const double s = std::sin(1.6 * pi * t);
    p.scaleY = s > 0 ? f(1 + 0.12 * s) : 1.0f;
    p.facing = 0;
  } else if (id == "tango") {
    p.dx = f(5 * std::sin(0.8 * pi * t));
    p.angle = f(5 * std::sin(1.6 * pi * t));
    // The cosine has the sign of dx's rate of change, so the facing turns when the sideways
    // movement reverses.
    p.facing = std::cos(0.8 * pi * t) > 0 ? 2 : 1;
    p.frame = static_cast<int>(truncInt(6 * t) % 4);
  } else if (id == "rave") {
    p.dy = f(-4 * std::fabs(std::sin(3 * pi * t)));
    p.angle = f(12 * std::sin(3 * pi * t));
    p.facing = spin(truncInt(3 * t));
  } else if (id == "moonwalk") {
    // Slides from 8 down to -8 in about 2.7 seconds, then jumps back to 8.
    p.dx = f(8 - std::fmod(6 * t, 16.0));
    p.facing = 2;
    p.frame = static_cast<int>(truncInt(6 * t) % 4);
  } else if (id == "sentado") {
    p.dy = 2;
    p.scaleY = 0.82f;
  } else if (id == "dormir") {
    p.dx = -10;
    p.dy = f(0.4 * std::sin(0.6 * pi * t) - 5);
    p.angle = 90;
    p.facing = 0;
  } else if (id == "flexiones") {
    p.dx = -10;
    p.dy = -4;
    p.angle = f(82 - 9 * std::fabs(std::sin(1.2 * pi * t)));
    p.facing = 0;
  } else if (id == "saludo") {
    p.angle = f(10 * std::sin(5 * pi * t));
    p.facing = 0;
  } else if (id == "si") {
    p.scaleY = f(1 - 0.09 * std::fabs(std::sin(2.8 * pi * t)));
    p.facing = 0;
  } else if (id == "no") {
    p.facing = truncInt(5 * t) % 2 == 0 ? 2 : 1;
  } else if (id == "festejo") {
    p.dy = f(-10 * std::fabs(std::sin(2 * pi * t)));
    p.angle = f(8 * std::sin(4 * pi * t));
    p.facing = 0;
  } else if (id == "susto") {
    if (t < 0.35) {
      p.dy = f(-10 * std::sin(pi * t / 0.35));
      p.scaleY = 1.15f;
    } else {
      p.scaleY = 0.94f;
      if (t > 0.35) p.dx = f(std::sin(24 * pi * t));
    }
  } else if (id == "giro") {
    p.facing = spin(truncInt(12 * t));
    // One hop in the first second; the min holds the sine at its end, so the spin goes on at
    // ground level.
    p.dy = f(-7 * std::sin(pi * std::min(t, 1.0)));
  } else if (id == "bronca") {
    p.dx = f(1.5 * std::sin(18 * pi * t));
    p.dy = f(-2 * std::fabs(std::sin(5 * pi * t)));
    p.facing = 0;
  } else if (id == "reverencia") {
    // A single bow: lowest at 0.9 seconds with scale 0.7, upright again from 1.8 on.
    p.scaleY = f(1 - 0.3 * std::sin(pi * std::min(t / 1.8, 1.0)));
    p.facing = 0;
  } else if (id == "desmayo") {
    // Angle and offsets reach their limits at nearly the same moment, about 0.35 seconds, and hold
    // there.
    p.angle = f(std::min(260 * t, 90.0));
    p.dx = f(-std::min(29 * t, 10.0));
    p.dy = f(-std::min(14 * t, 5.0));
    p.facing = 0;
  }
  return p;
}

} // namespace vl
