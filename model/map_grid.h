#pragma once
// The house's fixed floor plan: 96 x 80 tiles of 20 world units, with
// walkability, rooms and path finding. The static plan is built once and
// never changed; a house keeps its own copy with solid furniture blocked.

#include "model/catalog.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl {

// A world point in world units (20 per tile).
struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// A tile position: x is the column, y the row.
struct TileCoord {
  int x = 0;
  int y = 0;
  friend bool operator==(const TileCoord&, const TileCoord&) = default;
};

// A rectangle of tiles: first column, first row, width, height.
struct TileRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const TileRect&, const TileRect&) = default;
};

// The sixteen room rectangles, indexed by RoomId.
inline constexpr std::array<TileRect, 16> kRooms{{
    {4, 22, 28, 20},  // gaming room
    {64, 22, 28, 9},  // kitchen
    {64, 34, 28, 8},  // study
    {34, 22, 28, 20}, // living room
    {4, 64, 88, 13},  // patio
    {4, 15, 88, 4},   // hall (upper part)
    {4, 4, 16, 8},    // bedrooms 1 to 5
    {22, 4, 16, 8},
    {40, 4, 16, 8},
    {58, 4, 16, 8},
    {76, 4, 16, 8},
    {4, 52, 14, 8}, // bedrooms 6 to 10
    {20, 52, 14, 8},
    {36, 52, 14, 8},
    {58, 52, 14, 8},
    {74, 52, 18, 8},
}};

// Neighbour offsets of the path search: E, W, S, N, SE, NE, SW, NW.
inline constexpr std::array<int, 8> kDx{1, -1, 0, 0, 1, 1, -1, -1};
inline constexpr std::array<int, 8> kDy{0, 0, 1, -1, 1, -1, 1, -1};

class MapGrid {
public:
  static constexpr int kCols = 96;
  static constexpr int kRows = 80;
  static constexpr int kTiles = kCols * kRows;
  static constexpr float kTileSize = 20.0f;
  static constexpr float kWorldW = kCols * kTileSize; // 1920
  static constexpr float kWorldH = kRows * kTileSize; // 1600

  // Values of the kind layer.
  static constexpr uint8_t kFloor = 0;
  static constexpr uint8_t kWall = 1;
  static constexpr uint8_t kDoor = 2;

  // Layers, row by row (index = column + row * 96).
  std::array<uint8_t, kTiles> tileKind{};
  std::array<uint8_t, kTiles> room{};
  std::array<uint8_t, kTiles> blocked{};

  // The one static plan, built on first use.
  static const MapGrid& instance();

  static constexpr int index(int col, int row) { return col + row * kCols; }
  static constexpr bool inside(int col, int row) {
    return col >= 0 && col < kCols && row >= 0 && row < kRows;
  }
  // The tile under a world point, clamped to the plan.
  static TileCoord worldToTile(float x, float y);
  // The rectangle of a room; a number past the bedrooms gives the living room.
  static TileRect roomTiles(int room);
  static Vec2 tileCenter(int col, int row) {
    return {(static_cast<float>(col) + 0.5f) * kTileSize, (static_cast<float>(row) + 0.5f) * kTileSize};
  }

  // Raw tile reads; the caller keeps (col, row) inside the plan.
  uint8_t kindAt(int col, int row) const { return tileKind[static_cast<size_t>(index(col, row))]; }
  uint8_t roomOfTile(int col, int row) const { return room[static_cast<size_t>(index(col, row))]; }
  bool isBlocked(int col, int row) const { return blocked[static_cast<size_t>(index(col, row))] != 0; }
  // Neither wall nor blocked.
  bool tileWalkable(int col, int row) const {
    size_t i = static_cast<size_t>(index(col, row));
    return tileKind[i] != kWall && blocked[i] == 0;
  }

  bool isPointWalkable(float x, float y) const;
  bool isFootprintWalkable(float x, float y, float r) const;
  Vec2 clampToNearestWalkable(float x, float y) const;
  RoomId roomAt(float x, float y) const;
  // Waypoints from `from` to `to`, the start left out; the last waypoint is
  // the (possibly moved) target. Never empty.
  std::vector<Vec2> findPath(Vec2 from, Vec2 to) const;

private:
  // The centre of the nearest walkable tile, or (320, 196) when there is none.
  Vec2 nearestWalkableCenter(float x, float y) const;
};

} // namespace vl
