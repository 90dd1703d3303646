#include "model/house_state.h"
#include "model/map_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace vl {
namespace {

Vec2 centre(int col, int row) { return MapGrid::tileCenter(col, row); }

TEST(MapGrid, WorldToTileClampsToThePlan) {
  struct Case {
    float x, y;
    int col, row;
  } cases[] = {
      {-5, 2000, 0, 79}, {19.99f, 20, 0, 1}, {20, 19.99f, 1, 0}, {1919.9f, 1599.9f, 95, 79},
      {5000, -1, 95, 0}, {NAN, NAN, 0, 0},
  };
  for (const auto& c : cases) {
    TileCoord t = MapGrid::worldToTile(c.x, c.y);
    EXPECT_EQ(t.x, c.col) << c.x << "," << c.y;
    EXPECT_EQ(t.y, c.row) << c.x << "," << c.y;
  }
}

TEST(MapGrid, PlanLayersAndWalkability) {
  const MapGrid& g = MapGrid::instance();
  EXPECT_FALSE(g.isPointWalkable(1920, 10));
  EXPECT_FALSE(g.isPointWalkable(-0.1f, 500));
  EXPECT_FALSE(g.isPointWalkable(NAN, 500));
  EXPECT_FALSE(g.isPointWalkable(10, 10)); // outer wall
  // Every door tile is walkable and belongs to the hall.
  EXPECT_TRUE(g.isPointWalkable(centre(11, 12).x, centre(11, 12).y));
  EXPECT_EQ(g.kindAt(32, 30), MapGrid::kDoor);
  EXPECT_EQ(g.kindAt(33, 33), MapGrid::kDoor);
  EXPECT_EQ(g.kindAt(33, 34), MapGrid::kWall);
  EXPECT_EQ(g.roomAt(centre(32, 31).x, centre(32, 31).y), RoomId::Hall);
  EXPECT_EQ(g.roomAt(centre(53, 55).x, centre(53, 55).y), RoomId::Hall); // corridor
  EXPECT_EQ(g.roomAt(10, 10), RoomId::Hall);                             // wall
  EXPECT_EQ(g.roomAt(100, 100), static_cast<RoomId>(6));
  EXPECT_EQ(g.roomAt(-50, 1390), RoomId::Hall); // clamped to column 0: wall
  for (size_t r = 0; r < kRooms.size(); ++r) {
    const TileRect& rc = kRooms[r];
    EXPECT_EQ(static_cast<size_t>(g.roomOfTile(rc.x, rc.y)), r);
    EXPECT_EQ(static_cast<size_t>(g.roomOfTile(rc.x + rc.w - 1, rc.y + rc.h - 1)), r);
    EXPECT_EQ(MapGrid::roomTiles(static_cast<int>(r)), rc);
  }
  EXPECT_EQ(MapGrid::roomTiles(16), kRooms[3]);
  // The outer four columns and rows are wall everywhere; nothing is blocked.
  for (int row = 0; row < MapGrid::kRows; ++row)
    for (int col = 0; col < MapGrid::kCols; ++col) {
      if (col < 4 || col > 91 || row < 4 || row > 76) {
        EXPECT_EQ(g.kindAt(col, row), MapGrid::kWall) << col << "," << row;
      }
      EXPECT_FALSE(g.isBlocked(col, row));
    }
}

TEST(MapGrid, EveryFloorAndDoorTileIsReachable) {
  const MapGrid& g = MapGrid::instance();
  std::vector<uint8_t> seen(MapGrid::kTiles, 0);
  std::deque<int> q{MapGrid::index(10, 30)};
  seen[static_cast<size_t>(q.front())] = 1;
  while (!q.empty()) {
    int i = q.front();
    q.pop_front();
    int c = i % MapGrid::kCols, r = i / MapGrid::kCols;
    for (int k = 0; k < 4; ++k) {
      int nc = c + kDx[static_cast<size_t>(k)], nr = r + kDy[static_cast<size_t>(k)];
      if (!MapGrid::inside(nc, nr) || !g.tileWalkable(nc, nr)) continue;
      int ni = MapGrid::index(nc, nr);
      if (!seen[static_cast<size_t>(ni)]) {
        seen[static_cast<size_t>(ni)] = 1;
        q.push_back(ni);
      }
    }
  }
  int walkable = 0;
  for (int row = 0; row < MapGrid::kRows; ++row)
    for (int col = 0; col < MapGrid::kCols; ++col)
      if (g.tileWalkable(col, row)) {
        ++walkable;
        EXPECT_TRUE(seen[static_cast<size_t>(MapGrid::index(col, row))]) << col << "," << row;
      }
  EXPECT_GT(walkable, 3000);
}

TEST(MapGrid, FootprintTestsOnlyTheCorners) {
  const MapGrid& g = MapGrid::instance();
  Vec2 c = centre(10, 30);
  EXPECT_TRUE(g.isFootprintWalkable(c.x, c.y, 9));
  // Gaming room's left wall is column 3: a half-size that reaches it fails.
  Vec2 edge = centre(4, 30);
  EXPECT_FALSE(g.isFootprintWalkable(edge.x, edge.y, 11));
  EXPECT_TRUE(g.isFootprintWalkable(edge.x, edge.y, 9));
}

TEST(MapGrid, ClampToNearestWalkable) {
  const MapGrid& g = MapGrid::instance();
  Vec2 p = g.clampToNearestWalkable(123.5f, 611.25f);
  EXPECT_EQ(p, (Vec2{123.5f, 611.25f}));
  EXPECT_EQ(g.clampToNearestWalkable(10, 10), (Vec2{90, 90}));

  MapGrid full = g;
  full.blocked.fill(1);
  EXPECT_EQ(full.clampToNearestWalkable(500, 500), (Vec2{320, 196}));
  EXPECT_EQ(full.findPath({500, 500}, {600, 600}), (std::vector<Vec2>{{320, 196}}));
}

TEST(MapGrid, NearestFreeTileForABlockedPoint) {
  HouseState h;
  HouseProp table;
  table.id = "t";
  table.kind = "mesa"; // 3 x 2, solid
  table.x = centre(10, 30).x;
  table.y = centre(10, 30).y;
  h.props.push_back(table);
  h.rebuildNav();
  const MapGrid& g = *h.navGrid;
  EXPECT_FALSE(g.isPointWalkable(centre(11, 30).x, centre(11, 30).y));
  EXPECT_EQ(g.clampToNearestWalkable(centre(11, 30).x, centre(11, 30).y), centre(11, 29));
  // Between the table's two rows: tiles above and below are equally near; the
  // first in row order wins.
  EXPECT_EQ(g.clampToNearestWalkable(230, 620), centre(11, 29));
}

// Every leg between consecutive waypoints is a straight 8-way run over
// walkable tiles that never cuts a wall corner.
void expectWalkablePath(const MapGrid& g, Vec2 from, const std::vector<Vec2>& path) {
  Vec2 at = from;
  for (const Vec2& w : path) {
    TileCoord a = MapGrid::worldToTile(at.x, at.y);
    TileCoord b = MapGrid::worldToTile(w.x, w.y);
    int dx = (b.x > a.x) - (b.x < a.x);
    int dy = (b.y > a.y) - (b.y < a.y);
    int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    ASSERT_TRUE(dx == 0 || dy == 0 || std::abs(b.x - a.x) == std::abs(b.y - a.y)) << "leg is not 8-way";
    TileCoord t = a;
    for (int s = 0; s < steps; ++s) {
      TileCoord n{t.x + dx, t.y + dy};
      ASSERT_TRUE(g.tileWalkable(n.x, n.y)) << n.x << "," << n.y;
      if (dx != 0 && dy != 0) {
        ASSERT_TRUE(g.tileWalkable(n.x, t.y)) << "corner cut at " << n.x << "," << t.y;
        ASSERT_TRUE(g.tileWalkable(t.x, n.y)) << "corner cut at " << t.x << "," << n.y;
      }
      t = n;
    }
    at = w;
  }
}

TEST(MapGrid, FindPathFromGamingRoomToPatio) {
  const MapGrid& g = MapGrid::instance();
  Vec2 from = centre(10, 30);
  Vec2 to{1210.5f, 1400.25f}; // patio, column 60, row 70
  ASSERT_EQ(g.roomAt(to.x, to.y), RoomId::Balcony);
  auto path = g.findPath(from, to);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), to);
  EXPECT_LT(path.size(), 12u); // thinned to its turns
  expectWalkablePath(g, from, path);
  // It goes out by a lower-hall door and down the corridor.
  bool door = false, corridor = false;
  Vec2 at = from;
  for (const Vec2& w : path) {
    TileCoord a = MapGrid::worldToTile(at.x, at.y), b = MapGrid::worldToTile(w.x, w.y);
    int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int s = 0; s <= steps; ++s) {
      int c = a.x + (steps ? (b.x - a.x) * s / steps : 0);
      int r = a.y + (steps ? (b.y - a.y) * s / steps : 0);
      if (r >= 42 && r <= 44 && g.kindAt(c, r) == MapGrid::kDoor) door = true;
      if (r >= 50 && r <= 62) {
        EXPECT_TRUE(c >= 52 && c <= 55) << c << "," << r;
        corridor = true;
      }
    }
    at = w;
  }
  EXPECT_TRUE(door);
  EXPECT_TRUE(corridor);
}

TEST(MapGrid, FindPathEnds) {
  const MapGrid& g = MapGrid::instance();
  // Same tile: the target alone.
  EXPECT_EQ(g.findPath({201, 601}, {215, 615}), (std::vector<Vec2>{{215, 615}}));
  // A straight run: the target alone.
  EXPECT_EQ(g.findPath(centre(5, 30), centre(25, 30)), (std::vector<Vec2>{centre(25, 30)}));
  // A target inside a wall ends at the nearest walkable tile centre.
  auto p = g.findPath(centre(10, 30), {10, 610}); // column 0, row 30
  EXPECT_EQ(p.back(), centre(4, 30));
  // A start inside a wall starts from its nearest tile.
  auto q = g.findPath({10, 610}, centre(20, 30));
  EXPECT_EQ(q, (std::vector<Vec2>{centre(20, 30)}));
  // A walkable but enclosed target: the target alone.
  MapGrid closed = g;
  for (int row = 28; row <= 32; ++row)
    for (int col = 18; col <= 22; ++col)
      if (row == 28 || row == 32 || col == 18 || col == 22) closed.blocked[static_cast<size_t>(MapGrid::index(col, row))] = 1;
  EXPECT_EQ(closed.findPath(centre(5, 25), centre(20, 30)), (std::vector<Vec2>{centre(20, 30)}));
}

TEST(MapGrid, FindPathTurnsAtCorners) {
  // An L-shaped corridor on a custom grid: one waypoint at the corner tile.
  MapGrid g = MapGrid::instance();
  g.tileKind.fill(MapGrid::kWall);
  for (int col = 10; col <= 20; ++col) g.tileKind[static_cast<size_t>(MapGrid::index(col, 10))] = MapGrid::kFloor;
  for (int row = 10; row <= 20; ++row) g.tileKind[static_cast<size_t>(MapGrid::index(20, row))] = MapGrid::kFloor;
  auto path = g.findPath(centre(10, 10), {415, 412});
  EXPECT_EQ(path, (std::vector<Vec2>{centre(20, 10), {415, 412}}));
}

} // namespace
} // namespace vl
