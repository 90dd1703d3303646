/*
 * Carves the fixed floor plan out of solid wall and answers questions about it: which tile or room
 * a point lies in, whether it is walkable, and how to get from one point to another. Conversion
 * from world to tile clamps to the plan, so the walkability test checks the bounds itself first.
 * The path search moves both ends to walkable ground, floods outward over tiles and then keeps
 * only the turning points.
 */
#include "model/map_grid.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Tiles outside the plan are skipped; a later call overwrites both layers of an earlier one.
void fillRect(MapGrid& g, const TileRect& r, uint8_t kind, uint8_t roomId) {
  for (int row = r.y; row < r.y + r.h; ++row) {
    for (int col = r.x; col < r.x + r.w; ++col) {
      if (!MapGrid::inside(col, row)) continue;
      size_t i = static_cast<size_t>(MapGrid::index(col, row));
      g.tileKind[i] = kind;
      g.room[i] = roomId;
    }
  }
}

// Equals the upper hall's index in kRooms, so the lower hall, corridor, doors and walls all report
// that same room.
constexpr uint8_t kHall = 5;

MapGrid buildPlan() {
  MapGrid g;
  g.tileKind.fill(MapGrid::kWall);
  g.room.fill(kHall);
  g.blocked.fill(0);
  for (size_t r = 0; r < kRooms.size(); ++r) fillRect(g, kRooms[r], MapGrid::kFloor, static_cast<uint8_t>(r));
  fillRect(g, {4, 45, 88, 4}, MapGrid::kFloor, kHall);  // lower hall
  fillRect(g, {52, 49, 4, 15}, MapGrid::kFloor, kHall); // corridor to the patio
  // Each door bridges the wall between two areas: {11, 12, 2, 3} covers rows 12 to 14, between a
  // bedroom ending at row 11 and the hall starting at row 15.
  static constexpr TileRect kDoors[] = {
      {11, 12, 2, 3}, {29, 12, 2, 3}, {47, 12, 2, 3}, {65, 12, 2, 3}, {83, 12, 2, 3},
      {16, 19, 4, 3}, {46, 19, 4, 3}, {76, 19, 4, 3}, {62, 26, 2, 3}, {32, 30, 2, 4},
      {62, 37, 2, 3}, {16, 42, 4, 3}, {46, 42, 4, 3}, {76, 42, 4, 3}, {10, 49, 2, 3},
      {26, 49, 2, 3}, {42, 49, 2, 3}, {64, 49, 2, 3}, {82, 49, 2, 3},
  };
  for (const TileRect& d : kDoors) fillRect(g, d, MapGrid::kDoor, kHall);
  return g;
}

int clampTile(double v, int max) {
  // The limits are tested on the double, since casting NaN or an out-of-range value to int is
  // undefined. With max 95, 1925 / 20 floors to 96 and gives 95.
  double f = std::floor(v / static_cast<double>(MapGrid::kTileSize));
  if (!(f >= 0.0)) return 0; // negative or NaN
  if (f > static_cast<double>(max)) return max;
  return static_cast<int>(f);
}

} // namespace

const MapGrid& MapGrid::instance() {
  // Never deleted, so the reference stays valid while other statics are destroyed at exit.
  static const MapGrid& plan = *new MapGrid(buildPlan());
  return plan;
}

TileCoord MapGrid::worldToTile(float x, float y) {
  return {clampTile(static_cast<double>(x), kCols - 1), clampTile(static_cast<double>(y), kRows - 1)};
}

TileRect MapGrid::roomTiles(int roomId) {
  if (roomId < 0 || roomId >= static_cast<int>(kRooms.size())) return kRooms[3];
  return kRooms[static_cast<size_t>(roomId)];
}

bool MapGrid::isPointWalkable(float x, float y) const {
  // Written so that NaN is not walkable either.
  if (!(x >= 0.0f && x < kWorldW && y >= 0.0f && y < kWorldH)) return false;
  TileCoord t = worldToTile(x, y);
  return tileWalkable(t.x, t.y);
}

// Tests only the corners of a square with half-side r, which reach every tile it touches as long
// as r is at most 10, half a tile.
bool MapGrid::isFootprintWalkable(float x, float y, float r) const {
  return isPointWalkable(x - r, y - r) && isPointWalkable(x + r, y - r) && isPointWalkable(x - r, y + r) &&
         isPointWalkable(x + r, y + r);
}

Vec2 MapGrid::nearestWalkableCenter(float x, float y) const {
  double best = 1e9;
  Vec2 out{320.0f, 196.0f};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      if (!tileWalkable(col, row)) continue;
      Vec2 c = tileCenter(col, row);
      double dx = static_cast<double>(c.x) - static_cast<double>(x);
      double dy = static_cast<double>(c.y) - static_cast<double>(y);
      double d = dx * dx + dy * dy;
      // The strict comparison keeps the first of equally near tiles, lowest row first, then lowest
      // column. A NaN coordinate never passes it, so the starting value of out is returned.
      if (d < best) {
        best = d;
        out = c;
      }
    }
  }
  return out;
}

Vec2 MapGrid::clampToNearestWalkable(float x, float y) const {
  if (isPointWalkable(x, y)) return {x, y};
  return nearestWalkableCenter(x, y);
}

RoomId MapGrid::roomAt(float x, float y) const {
  TileCoord t = worldToTile(x, y);
  return static_cast<RoomId>(roomOfTile(t.x, t.y));
}

// Breadth-first search where a diagonal step counts the same as a straight one, so the path has
// the fewest steps, not necessarily the shortest length.
std::vector<Vec2> MapGrid::findPath(Vec2 from, Vec2 to) const {
  if (!isPointWalkable(from.x, from.y)) from = nearestWalkableCenter(from.x, from.y);
  if (!isPointWalkable(to.x, to.y)) to = nearestWalkableCenter(to.x, to.y);
  TileCoord s = worldToTile(from.x, from.y);
  TileCoord t = worldToTile(to.x, to.y);
  if (s == t) return {to};

  const int start = index(s.x, s.y);
  const int goal = index(t.x, t.y);
  std::vector<uint8_t> visited(kTiles, 0);
  std::vector<int16_t> parent(kTiles, -1);
  std::vector<int16_t> queue;
  queue.reserve(kTiles);
  queue.push_back(static_cast<int16_t>(start));
  visited[static_cast<size_t>(start)] = 1;
  bool found = false;
  for (size_t head = 0; head < queue.size(); ++head) {
    int cur = queue[head];
    if (cur == goal) {
      found = true;
      break;
    }
    int cx = cur % kCols;
    int cy = cur / kCols;
    for (size_t k = 0; k < kDx.size(); ++k) {
      int nx = cx + kDx[k];
      int ny = cy + kDy[k];
      if (!inside(nx, ny) || !tileWalkable(nx, ny)) continue;
      int ni = index(nx, ny);
      if (visited[static_cast<size_t>(ni)]) continue;
      // No cutting a wall's corner: both tiles beside a diagonal step must be free.
      if (kDx[k] != 0 && kDy[k] != 0 && (!tileWalkable(nx, cy) || !tileWalkable(cx, ny))) continue;
      // Marked when queued, not when taken out, so each tile enters the queue at most once and its
      // parent is never overwritten.
      visited[static_cast<size_t>(ni)] = 1;
      parent[static_cast<size_t>(ni)] = static_cast<int16_t>(cur);
      queue.push_back(static_cast<int16_t>(ni));
    }
  }
  if (!found) return {to};

  std::vector<int> tiles;
  for (int i = goal; i != start && i >= 0; i = parent[static_cast<size_t>(i)]) tiles.push_back(i);
  std::reverse(tiles.begin(), tiles.end());

  std::vector<Vec2> out;
  int prev = start;
  int prevDx = 0, prevDy = 0;
  for (size_t i = 0; i < tiles.size(); ++i) {
    int dx = tiles[i] % kCols - prev % kCols;
    int dy = tiles[i] / kCols - prev / kCols;
    // A waypoint is kept only where the direction changes: steps (1,0), (1,0), (1,1) from tile
    // (10,10) keep the centre of (12,10).
    if (i > 0 && (dx != prevDx || dy != prevDy)) out.push_back(tileCenter(prev % kCols, prev / kCols));
    prevDx = dx;
    prevDy = dy;
    prev = tiles[i];
  }
  out.push_back(to);
  return out;
}

} // namespace vl
