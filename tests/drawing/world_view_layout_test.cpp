// The arithmetic of the house map, without drawing: device-pixel grid,
// camera, tile choice, depth order, ghost footprints, emote poses, tag and
// minimap sizes, light of the hour.

#include "drawing/world_view.h"
#include "tests/drawing/world_house.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace vl::test {
namespace {

TEST(WorldLayout, UnitKeepsArtPixelsOnWholeDevicePixels) {
  struct Case {
    int32_t zoom;
    float dpi;
    float unit;
  };
  const Case cases[] = {
      {2, 96, 2},    {2, 120, 2.4f}, {2, 144, 2},  // 2 x 1.25 = 2.5 rounds away from zero to 3
      {1, 96, 1},    {1, 120, 0.8f}, {1, 144, 4.0f / 3}, {3, 144, 10.0f / 3}, // 4.5 -> 5
      {0, 96, 1},    {-2, 96, 1},    // never below one device pixel
  };
  for (const Case& c : cases) {
    const float scale = c.dpi / 96;
    const float unit = world::unitFor(c.zoom, scale);
    EXPECT_NEAR(unit, c.unit, 1e-5) << "zoom " << c.zoom << " at " << c.dpi;
    const WorldView::View v = WorldView::viewFor({0, 0, 800, 600}, scale, c.zoom, {960, 640});
    EXPECT_NEAR(v.tile(), c.unit * 16, 1e-4);
    // A tile is a whole number of device pixels.
    const float px = v.tile() * scale;
    EXPECT_NEAR(px, std::round(px), 1e-3);
  }
  // A target that reports no dpi counts as 96.
  EXPECT_EQ(world::unitFor(2, 0), 2);
}

TEST(WorldLayout, SnapMovesOntoDevicePixelsAndForgivesRoundingError) {
  EXPECT_EQ(world::snap(10.3f, 1), 10);
  EXPECT_EQ(world::snap(9.995f, 1), 10); // a hair below a pixel counts as on it
  EXPECT_EQ(world::snap(-0.5f, 1), -1);
  EXPECT_NEAR(world::snap(10.3f, 1.5f), 10, 1e-6);      // 15.45 -> 15 device pixels
  EXPECT_NEAR(world::snap(10.7f, 1.5f), 16 / 1.5f, 1e-5);
  EXPECT_NEAR(world::snap(10.3f, 1.25f), 12 / 1.25f, 1e-5);
}

TEST(WorldLayout, CameraCentresAWideViewAndFollowsTheTargetInsideTheMap) {
  struct Case {
    const char* what;
    RectF viewport;
    Vec2 target;
    float originX, originY;
  };
  // zoom 2 at 96 dpi: the world is 3072 x 2560 DIPs.
  const Case cases[] = {
      {"centred on the target", {60, 0, 1000, 740}, {960, 640}, 560 - 1536, 370 - 1024},
      {"left and top edges", {60, 0, 1000, 740}, {10, 10}, 60, 0},
      {"right and bottom edges", {60, 0, 1000, 740}, {1910, 1590}, 1060 - 3072, 740 - 2560},
      {"wider and taller than the world", {0, 0, 4000, 3000}, {10, 10}, 464, 220},
      {"odd offsets snap", {60.4f, 0.6f, 1000, 740}, {960.3f, 640}, 560 - 1536, 370 - 1024},
  };
  for (const Case& c : cases) {
    const WorldView::View v = WorldView::viewFor(c.viewport, 1, 2, c.target);
    EXPECT_FLOAT_EQ(v.originX, c.originX) << c.what;
    EXPECT_FLOAT_EQ(v.originY, c.originY) << c.what;
    EXPECT_FLOAT_EQ(v.worldScale, 1.6f);
  }
  // At 120 dpi the origin lands on a device pixel.
  const WorldView::View v = WorldView::viewFor({60, 0, 1000, 740}, 1.25f, 2, {953.7f, 611.1f});
  EXPECT_NEAR(v.originX * 1.25f, std::round(v.originX * 1.25f), 1e-3);
  EXPECT_NEAR(v.originY * 1.25f, std::round(v.originY * 1.25f), 1e-3);
}

// A plan of walls with a few floor tiles set by the test.
std::unique_ptr<MapGrid> walls() {
  auto g = std::make_unique<MapGrid>();
  g->tileKind.fill(MapGrid::kWall);
  g->room.fill(3);
  return g;
}

void put(MapGrid& g, int col, int row, uint8_t kind, uint8_t room) {
  g.tileKind[static_cast<size_t>(MapGrid::index(col, row))] = kind;
  g.room[static_cast<size_t>(MapGrid::index(col, row))] = room;
}

TEST(WorldLayout, TileIndexFollowsThePlanAndTheRoomStyles) {
  auto g = walls();
  // Column 0: wall top, wall face, gaming floor. Column 1 the same over a
  // kitchen floor. Column 2: a door. Column 3: a wall with no floor near.
  put(*g, 0, 12, MapGrid::kFloor, 0);
  put(*g, 1, 12, MapGrid::kFloor, 1);
  put(*g, 2, 12, MapGrid::kDoor, 1);
  // The patio's rows: deck up to 65, grass below.
  for (int row = 64; row < 80; ++row) put(*g, 5, row, MapGrid::kFloor, 4);
  // A wall on the last row, floor just above the bottom edge.
  put(*g, 6, 79, MapGrid::kWall, 3);
  put(*g, 7, 79, MapGrid::kFloor, 9);
  const std::map<int32_t, RoomStyle> none;
  struct Case {
    int col, row, want;
  };
  const Case defaults[] = {
      {0, 10, 13}, {0, 11, 14}, {0, 12, 2}, // gaming room wall top, face, floor
      {1, 10, 10}, {1, 11, 11}, {1, 12, 3}, // kitchen
      {2, 12, 9},  {3, 30, 12},             // door; wall far from any floor
      {5, 65, 8},  {6, 79, 12},             // deck; nothing below the last row
      {7, 78, 11}, {7, 77, 10}, {7, 79, 5}, // any other room: the bedroom floor
  };
  for (const Case& c : defaults) EXPECT_EQ(world::tileIndex(*g, none, c.col, c.row), c.want) << c.col << "," << c.row;
  // Grass below row 65, the variant where 13 row + 7 col is a multiple of 11.
  for (int row = 66; row < 80; ++row) {
    const int want = (13 * row + 7 * 5) % 11 == 0 ? 7 : 6;
    EXPECT_EQ(world::tileIndex(*g, none, 5, row), want) << row;
  }
  EXPECT_EQ(world::tileIndex(*g, none, 5, 76), 7); // 13 x 76 + 35 = 1023 = 11 x 93
  EXPECT_EQ(world::tileIndex(*g, none, 5, 75), 6);
  // Styles: a floor and wall row replace the defaults; an index outside its
  // table, or -1, keeps them.
  const std::map<int32_t, RoomStyle> styled{{0, {13, 2}}, {1, {16, 11}}, {4, {0, -1}}};
  const Case withStyles[] = {
      {0, 10, 23}, {0, 11, 24}, {0, 12, 20}, // "Azul" walls, "Grilla neón" floor
      {1, 10, 10}, {1, 11, 11}, {1, 12, 3},  // both indexes one past their tables
      {5, 70, 0},                            // a styled patio has no grass
  };
  for (const Case& c : withStyles) EXPECT_EQ(world::tileIndex(*g, styled, c.col, c.row), c.want) << c.col << "," << c.row;
  const std::map<int32_t, RoomStyle> negative{{0, {-5, -1}}, {1, {-1, 0}}};
  EXPECT_EQ(world::tileIndex(*g, negative, 0, 12), 2);
  EXPECT_EQ(world::tileIndex(*g, negative, 0, 11), 14);
  EXPECT_EQ(world::tileIndex(*g, negative, 1, 11), 11); // "Crema": 10 + 1
}

TEST(WorldLayout, TheRealPlanUsesOnlyCellsOfTheStrip) {
  const MapGrid& g = MapGrid::instance();
  int doors = 0, grass = 0;
  for (int row = 0; row < MapGrid::kRows; ++row)
    for (int col = 0; col < MapGrid::kCols; ++col) {
      const int i = world::tileIndex(g, {}, col, row);
      EXPECT_TRUE(i >= 0 && i <= 14) << col << "," << row << " -> " << i;
      doors += i == 9;
      grass += i == 6 || i == 7;
    }
  EXPECT_GT(doors, 0);
  EXPECT_GT(grass, 0);
  // The middle of the living room and of the gaming room.
  EXPECT_EQ(world::tileIndex(g, {}, 48, 32), 0);
  EXPECT_EQ(world::tileIndex(g, {}, 18, 32), 2);
}

TEST(WorldLayout, GhostFootprintHasTheCursorAtItsBottomMiddle) {
  struct Case {
    int w, h, col, row;
    TileRect want;
  };
  const Case cases[] = {
      {3, 2, 10, 20, {9, 19, 3, 2}},  {2, 1, 10, 20, {10, 20, 2, 1}}, {1, 1, 10, 20, {10, 20, 1, 1}},
      {4, 3, 10, 20, {9, 18, 4, 3}},  {3, 1, 0, 0, {-1, 0, 3, 1}}, // may reach past the map
      {2, 2, -1, 5, {-1, 4, 2, 2}},   // toward zero, not floor: -1 - 0
  };
  for (const Case& c : cases) {
    FurnitureDef def;
    def.w = c.w;
    def.h = c.h;
    EXPECT_EQ(world::ghostFootprint(def, c.col, c.row), c.want) << c.w << "x" << c.h;
  }
}

std::vector<std::string> order(const std::vector<world::Entity>& es) {
  std::vector<std::string> out;
  for (const auto& e : es) out.push_back(e.user ? "@" + e.user->id : e.prop->id);
  return out;
}

TEST(WorldLayout, DepthOrderSortsItemsAndMembersWithSurfacesLiftingWhatStandsOnThem) {
  HouseState h;
  h.props = {
      placed("rug", "alfombra", 10, 10),            // flat: drawn before, not sorted
      placed("table", "mesa", 10, 10),              // 3 x 2 solid: key 240
      placed("lamp", "lampara_lava", 11, 11),       // on the table
      placed("side", "mesita", 20, 10),             // 1 x 1 solid: key 220
      placed("lava2", "lampara_lava", 20, 10),      // on the side table
      placed("chair", "silla", 5, 11),              // standing, not solid: 222
      placed("neon", "neon", 3, 3),                 // on a wall: flat
      placed("loose", "lampara_lava", 40, 40),      // on the floor, no surface: 802
  };
  UserState a;
  a.id = "a";
  a.drawY = 240; // exactly at the table's key: after it
  UserState b;
  b.id = "b";
  b.drawY = 221;
  h.users = {{"a", a}, {"b", b}};
  const auto es = world::depthOrder(h);
  EXPECT_EQ(order(es),
            (std::vector<std::string>{"side", "lava2", "@b", "chair", "table", "@a", "lamp", "loose"}));
  for (const auto& e : es) {
    if (!e.prop) continue;
    if (e.prop->id == "lamp") {
      EXPECT_EQ(e.lift, 4);
      EXPECT_FLOAT_EQ(e.key, 240.1f);
    } else if (e.prop->id == "lava2") {
      EXPECT_EQ(e.lift, 13);
      EXPECT_FLOAT_EQ(e.key, 220.1f);
    } else {
      EXPECT_EQ(e.lift, 0) << e.prop->id;
    }
  }
  // Of two surfaces under an item, the later one in the list wins.
  h.props = {placed("low", "mesita", 11, 11), placed("big", "mesa", 10, 10), placed("top", "trofeo", 11, 11)};
  h.users.clear();
  auto two = world::depthOrder(h);
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(two[2].prop->id, "top");
  EXPECT_EQ(two[2].lift, 4);
  EXPECT_FLOAT_EQ(two[2].key, 240.1f);
  std::swap(h.props[0], h.props[1]);
  two = world::depthOrder(h);
  EXPECT_EQ(two.back().lift, 13);
  EXPECT_FLOAT_EQ(two.back().key, 240.1f); // the side table's bottom is row 12 too
}

TEST(WorldLayout, SwitchedOnMeansAnOddCounterOfASwitchableKind) {
  FurnitureDef lamp;
  lamp.switchable = true;
  FurnitureDef plain;
  for (int32_t c : {1, 3, -1, -3, 2147483647}) EXPECT_TRUE(world::isOn(placed("p", "x", 0, 0, c), lamp)) << c;
  for (int32_t c : {0, 2, -2, -2147483647 - 1}) EXPECT_FALSE(world::isOn(placed("p", "x", 0, 0, c), lamp)) << c;
  EXPECT_FALSE(world::isOn(placed("p", "x", 0, 0, 1), plain));
}

TEST(WorldLayout, EmotePosesAtSampleTimes) {
  struct Case {
    const char* id;
    float t;
    float dx, dy, angle, scaleY;
    int facing, frame;
  };
  const Case cases[] = {
      {"moonwalk", 0, 8, 0, 0, 1, 2, 0},
      {"moonwalk", 1.25f, 0.5f, 0, 0, 1, 2, 3},   // 6t = 7.5
      {"moonwalk", 2.6f, -7.6f, 0, 0, 1, 2, 3},   // slid almost to -8
      {"moonwalk", 2.7f, 7.8f, 0, 0, 1, 2, 0},    // and jumped back
      {"no", 0, 0, 0, 0, 1, 2, -1},
      {"no", 0.25f, 0, 0, 0, 1, 1, -1},
      {"no", 0.45f, 0, 0, 0, 1, 2, -1},
      {"desmayo", 0.1f, -2.9f, -1.4f, 26, 1, 0, -1},
      {"desmayo", 0.35f, -10, -4.9f, 90, 1, 0, -1},
      {"desmayo", 5, -10, -5, 90, 1, 0, -1},
      {"sentado", 3, 0, 2, 0, 0.82f, -1, -1},
      {"susto", 0.175f, 0, -10, 0, 1.15f, -1, -1},
      {"susto", 0.5f, 0, 0, 0, 0.94f, -1, -1},
      {"breakdance", 0.5f, 0, -9, 250, 0.85f, 0, -1},
      {"robot", 0.6f, 0, 0, 8, 1, 0, 1},          // k = 1
      {"robot", 1.6f, 2, 0, 8, 1, 2, 1},          // k = 3, int(t) odd
      {"dormir", 0, -10, -5, 90, 1, 0, -1},
      {"desconocido", 1, 0, 0, 0, 1, -1, -1},
  };
  for (const Case& c : cases) {
    const Pose p = emotePose(c.id, c.t);
    const std::string at = std::string(c.id) + " at " + std::to_string(c.t);
    EXPECT_NEAR(p.dx, c.dx, 1e-3) << at;
    EXPECT_NEAR(p.dy, c.dy, 1e-3) << at;
    EXPECT_NEAR(p.angle, c.angle, 1e-3) << at;
    EXPECT_NEAR(p.scaleY, c.scaleY, 1e-4) << at;
    EXPECT_EQ(p.scaleX, 1) << at;
    EXPECT_EQ(p.facing, c.facing) << at;
    EXPECT_EQ(p.frame, c.frame) << at;
  }
}

TEST(WorldLayout, EmotesStartedAheadOfTheClockStillTurnThroughTheTable) {
  // The turns read a table of four facings; a start ahead of the clock gives
  // negative counters, which must wrap instead of reading outside it.
  EXPECT_EQ(emotePose("rave", -0.5f).facing, 2);  // int(-1.5) = -1 -> the last turn
  EXPECT_EQ(emotePose("giro", -0.1f).facing, 2);  // int(-1.2) = -1
  EXPECT_EQ(emotePose("giro", -0.2f).facing, 3);  // int(-2.4) = -2
  EXPECT_EQ(emotePose("robot", -1.2f).facing, 2); // int(-1.2) odd
  EXPECT_EQ(emotePose("robot", -0.2f).facing, 0);
  // And every emote keeps a valid facing at any time.
  for (const EmoteDef& e : kEmotes())
    for (float t = -7.0f; t < 7.0f; t += 0.013f) {
      const Pose p = emotePose(e.id, t);
      EXPECT_TRUE(p.facing >= -1 && p.facing <= 3) << e.id << " at " << t;
      EXPECT_TRUE(std::isfinite(p.dx) && std::isfinite(p.dy) && std::isfinite(p.angle)) << e.id;
    }
  // Far from any start, nothing overflows.
  const Pose far = emotePose("giro", 1e30f);
  EXPECT_TRUE(far.facing >= 0 && far.facing <= 3);
}

TEST(WorldLayout, TagWidthIsCappedAndWidenedOnlyForAMutedPerson) {
  UserState u;
  EXPECT_EQ(world::tagWidth(40, u), 64);
  EXPECT_EQ(world::tagWidth(400, u), 170);
  u.muted = true;
  EXPECT_EQ(world::tagWidth(400, u), 187);
  EXPECT_EQ(world::tagWidth(40, u), 81);
  u.muted = false;
  u.deafened = true;
  EXPECT_EQ(world::tagWidth(400, u), 187);
  u.bot = true;
  u.muted = true;
  EXPECT_EQ(world::tagWidth(400, u), 170); // a bot has no microphone to show
}

TEST(WorldLayout, MinimapSizeFollowsTheViewportWithinItsLimits) {
  struct Case {
    RectF viewport;
    RectF want;
  };
  const Case cases[] = {
      {{60, 0, 1000, 740}, {60 + 1000 - 130 - 18, 18, 130, 108.333f}},
      {{0, 10, 500, 400}, {500 - 84 - 18, 28, 84, 70}},
      {{60, 0, 1400, 900}, {60 + 1400 - 150 - 18, 18, 150, 125}},
  };
  for (const Case& c : cases) {
    const RectF r = world::minimapRect(c.viewport);
    EXPECT_NEAR(r.x, c.want.x, 1e-3);
    EXPECT_NEAR(r.y, c.want.y, 1e-3);
    EXPECT_NEAR(r.w, c.want.w, 1e-3);
    EXPECT_NEAR(r.h, c.want.h, 1e-3);
  }
}

TEST(WorldLayout, LightOfTheHour) {
  struct Case {
    int32_t mode;
    int hour;
    LightFlags want;
  };
  const Case cases[] = {
      {0, 5, {true, false}},  {0, 6, {false, true}},  {0, 7, {false, true}}, {0, 8, {false, false}},
      {0, 17, {false, false}}, {0, 18, {false, true}}, {0, 19, {false, true}}, {0, 20, {true, false}},
      {0, 23, {true, false}}, {0, 0, {true, false}},  {1, 2, {false, false}}, {1, 18, {false, false}},
      {2, 12, {true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(lightFlags(c.mode, c.hour), c.want) << c.mode << " " << c.hour;
}

} // namespace
} // namespace vl::test
