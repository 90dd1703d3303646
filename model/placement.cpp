// Furniture placement rules and the default furnishing of a new house. The
// same answers are given on every PC, so the order of the tests is fixed.

#include "model/house_state.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vl {

namespace {

// The placement rules answer with one of these texts, or with an empty string when the piece may
// stand there. whyCannotPlace and furnishDefault test only for emptiness, so none of these may
// become empty.
constexpr const char* kNotMine = "Ese cuarto es de otra persona";
constexpr const char* kNeedsWall = "Va colgado en una pared";
constexpr const char* kNoFit = "No entra ahí";
constexpr const char* kDoor = "Taparía una puerta";
constexpr const char* kTaken = "Ya hay algo ahí";
constexpr const char* kSomeone = "Hay alguien parado ahí";

// Also the answer of footprintRoom for spots that belong to no room. The hall is not a bedroom, so
// whyCannotPlace skips the owner test and footprintProblem then refuses the spot by its own tests.
constexpr int kHall = 5;
constexpr int kBalcony = 4;

// Tile positions arrive from peers; 64-bit arithmetic keeps the footprint
// sums from overflowing.
bool inPlan(int64_t c, int64_t r) { return c >= 0 && c < MapGrid::kCols && r >= 0 && r < MapGrid::kRows; }

// Narrows to int without a check, so callers must have tested the range first. roomAt has the same
// rule.
uint8_t kindAt(int64_t c, int64_t r) {
  return MapGrid::instance().kindAt(static_cast<int>(c), static_cast<int>(r));
}
int roomAt(int64_t c, int64_t r) { return MapGrid::instance().roomOfTile(static_cast<int>(c), static_cast<int>(r)); }

// Finds the room of a piece from its top-left tile. A floor piece takes the room of that tile. A
// wall piece looks one row down for floor and then two, which also serves the upper row of a wall
// two tiles thick: at ty 20, with wall on row 21 and floor on row 22, row 22 decides.
int footprintRoom(const FurnitureDef& def, int64_t tx, int64_t ty) {
  if (def.layer != 3) return inPlan(tx, ty) ? roomAt(tx, ty) : kHall;
  // A wall piece belongs to the room in front of its wall.
  if (tx < 0 || tx >= MapGrid::kCols) return kHall;
  if (ty + 1 > MapGrid::kRows - 1) return kHall;
  if (ty + 1 >= 0 && kindAt(tx, ty + 1) == MapGrid::kFloor) return roomAt(tx, ty + 1);
  // The kind of this second row is not tested here; footprintProblem insists on floor there.
  if (ty + 2 >= 0 && ty + 2 < MapGrid::kRows) return roomAt(tx, ty + 2);
  return kHall;
}

bool isBedroom(int room) { return room >= 6 && room <= 15; }

// The largest footprint of any row, so the overlap test can pass over far
// props without looking up their rows.
TileRect largestFootprint() {
  // Computed on the first call and then kept, so both catalogues must be complete by that time. A
  // larger piece added later could be passed over by the overlap test.
  static const TileRect big = [] {
    TileRect r;
    for (const FurnitureDef& d : kFurniture()) r = {0, 0, std::max(r.w, d.w), std::max(r.h, d.h)};
    for (const FurnitureDef& d : customFurnitureDefs()) r = {0, 0, std::max(r.w, d.w), std::max(r.h, d.h)};
    return r;
  }();
  return big;
}

struct Placement {
  const char* kind;
  int tx;
  int ty;
  // Becomes the starting counter, 1 or 0, so a switchable piece starts switched on when this is
  // true.
  bool on;
};

// Order matters: furnishDefault places these one after another and leaves out a piece that clashes
// with an earlier one on its layer. Pieces can share a tile only on different layers, as termo and
// mesa_ratona must to stand at 38, 26 together. Adding or removing a piece that gets placed also
// shifts the ids of those after it.
std::vector<Placement> buildDefaultPlacements() {
  std::vector<Placement> p = {
      {"setup", 5, 23, true},         {"silla_gamer", 6, 24, false},   {"setup", 9, 23, true},
      {"silla_gamer", 10, 24, false}, {"setup", 21, 23, true},         {"silla_gamer", 22, 24, false},
      {"setup", 25, 23, true},        {"silla_gamer", 26, 24, false},  {"servidor", 13, 22, false},
      {"neon", 5, 20, true},          {"neon", 25, 20, true},          {"alfombra", 7, 27, false},
      {"sofa", 8, 30, false},         {"tele", 8, 27, true},           {"sillon", 6, 29, false},
      {"sillon", 12, 29, false},      {"pool", 21, 28, false},         {"metegol", 22, 36, false},
      {"ping_pong", 8, 36, false},    {"consola", 4, 33, true},        {"consola", 4, 35, true},
      {"consola", 4, 37, true},       {"parlante", 30, 22, true},      {"planta_alta", 31, 41, false},
      {"planta", 4, 41, false},       {"hogar", 38, 22, true},         {"cuadro", 36, 20, false},
      {"reloj", 42, 20, false},       {"ventana", 53, 20, false},      {"ventana", 57, 20, false},
      {"biblioteca", 34, 22, false},  {"biblioteca", 36, 22, false},   {"alfombra", 37, 25, false},
      {"sofa", 38, 28, false},        {"mesa_ratona", 38, 26, false},  {"termo", 38, 26, false},
      {"sillon", 36, 26, false},      {"sillon", 42, 26, false},       {"alfombra", 52, 25, false},
      {"tele", 53, 23, true},         {"sofa", 53, 28, false},         {"sofa", 53, 30, false},
      {"mesa", 38, 35, false},        {"silla", 38, 34, false},        {"silla", 40, 34, false},
      {"silla", 38, 37, false},       {"silla", 40, 37, false},        {"mesa", 54, 35, false},
      {"silla", 54, 34, false},       {"silla", 56, 34, false},        {"silla", 54, 37, false},
      {"silla", 56, 37, false},       {"pizarra", 34, 36, false},      {"pecera", 58, 22, false},
      {"lampara", 51, 22, true},      {"lampara", 60, 40, true},       {"planta_alta", 34, 41, false},
      {"planta_alta", 61, 22, false}, {"planta", 44, 41, false},       {"planta", 51, 41, false},
      {"heladera", 64, 22, false},    {"mesada", 65, 22, false},       {"cocina", 67, 22, true},
      {"mesada", 68, 22, false},      {"bacha", 70, 22, false},        {"mesada", 72, 22, false},
      {"cafetera", 72, 22, false},    {"estante", 68, 20, false},      {"isla", 66, 25, false},
      {"banqueta", 66, 26, false},    {"banqueta", 67, 26, false},     {"banqueta", 68, 26, false},
      {"banqueta", 69, 26, false},    {"termo", 67, 25, false},        {"mesa", 82, 25, false},
      {"mesa", 85, 25, false},        {"silla", 82, 24, false},        {"silla", 84, 24, false},
      {"silla", 86, 24, false},       {"silla", 82, 27, false},        {"silla", 84, 27, false},
      {"silla", 86, 27, false},       {"ventana", 83, 20, false},      {"planta", 91, 22, false},
      {"planta", 91, 30, false},      {"biblioteca", 66, 34, false},   {"biblioteca", 68, 34, false},
      {"biblioteca", 70, 34, false},  {"escritorio", 74, 35, false},   {"silla", 75, 36, false},
      {"velador", 74, 35, true},      {"escritorio", 80, 35, false},   {"silla", 81, 36, false},
      {"escritorio", 86, 35, false},  {"silla", 87, 36, false},        {"alfombra_redonda", 67, 37, false},
      {"sillon", 68, 38, false},      {"lampara", 91, 34, true},       {"cuadro", 77, 32, false},
      {"planta", 91, 41, false},
  };
  // Plants along both halls.
  for (int col : {8, 28, 40, 56, 68, 88}) {
    p.push_back({"planta", col, 15, false});
    p.push_back({"planta", col, 45, false});
  }
  for (auto [tx, ty] : {std::pair{24, 16}, std::pair{60, 16}, std::pair{24, 46}, std::pair{60, 46}})
    p.push_back({"alfombra_chica", tx, ty, false});
  // The ten bedrooms, the same nine pieces each.
  for (int b = 6; b <= 15; ++b) {
    // Everything is measured from the room's rectangle, so a bedroom that moves in kRooms takes
    // its furniture along.
    TileRect r = kRooms[static_cast<size_t>(b)];
    p.push_back({"cama", r.x, r.y, false});
    p.push_back({"mesita", r.x + 2, r.y, false});
    p.push_back({"velador", r.x + 2, r.y, true});
    // Measured from the right edge: in a room at x 10 that is 16 wide the escritorio starts at
    // column 22, and its silla stands at column 23, one row lower.
    p.push_back({"escritorio", r.x + r.w - 4, r.y, false});
    p.push_back({"silla", r.x + r.w - 3, r.y + 1, false});
    p.push_back({"ropero", r.x + 4, r.y, false});
    // Two rows above the room's first row, from where footprintRoom can look down to the bedroom.
    p.push_back({"ventana", r.x + 1, r.y - 2, false});
    // Rooms 6 to 10 get the plant in the top right corner, rooms 11 to 15 in the bottom right one.
    p.push_back({"planta", r.x + r.w - 1, b <= 10 ? r.y : r.y + r.h - 1, false});
    p.push_back({"alfombra_chica", r.x + 5, r.y + 3, false});
  }
  // The balcony.
  p.push_back({"pileta", 12, 67, false});
  for (int col : {11, 13, 15, 17}) p.push_back({"reposera", col, 72, false});
  p.push_back({"parrilla", 70, 65, true});
  p.push_back({"mesa", 74, 68, false});
  p.push_back({"mesa", 77, 68, false});
  for (auto [tx, ty] : {std::pair{74, 67}, std::pair{74, 70}, std::pair{76, 67}, std::pair{76, 70},
                        std::pair{78, 67}, std::pair{78, 70}})
    p.push_back({"silla", tx, ty, false});
  for (int col : {4, 24, 32, 40, 62, 84, 88}) p.push_back({"arbol", col, 75, false});
  for (int col : {5, 22, 44, 60, 90}) p.push_back({"planta", col, 65, false});
  return p;
}

// Built once on first use and never freed, so it stays valid even while other statics are
// destroyed at exit.
const std::vector<Placement>& defaultPlacements() {
  static const auto& list = *new std::vector<Placement>(buildDefaultPlacements());
  return list;
}

} // namespace

RoomId HouseState::roomOfFootprint(const FurnitureDef& def, int tx, int ty) {
  return static_cast<RoomId>(footprintRoom(def, tx, ty));
}

// Tests the tiles of the footprint row by row, then the pieces already placed; owners and people
// are left to whyCannotPlace. The first failed test decides the answer, and an empty string means
// that the piece fits. roomId should come from roomOfFootprint for the same spot, since each tile
// is compared with it.
std::string HouseState::footprintProblem(const FurnitureDef& def, int tx, int ty, RoomId roomId,
                                         std::string_view ignoreId) const {
  const int room = static_cast<int>(roomId);
  const bool onWall = def.layer == 3;
  const int64_t x0 = tx, y0 = ty;
  for (int64_t r = y0; r < y0 + def.h; ++r) {
    if (r < 0 || r >= MapGrid::kRows) return onWall ? kNeedsWall : kNoFit;
    for (int64_t c = x0; c < x0 + def.w; ++c) {
      if (!onWall) {
        if (c < 0 || c >= MapGrid::kCols) return kNoFit;
        uint8_t k = kindAt(c, r);
        // Doors are tested before the room, so that covering one gets its own answer instead of
        // the general one.
        if (k == MapGrid::kDoor) return kDoor;
        if (k == MapGrid::kWall) return kNoFit;
        if (roomAt(c, r) != room) return kNoFit;
        continue;
      }
      // The column range comes first because kindAt needs a tile inside the plan. The last row is
      // refused as nothing lies below it, which also makes r + 1 valid in the tests that follow.
      if (c < 0 || c >= MapGrid::kCols || kindAt(c, r) != MapGrid::kWall || r == MapGrid::kRows - 1)
        return kNeedsWall;
      // Without floor directly below, there must be floor two rows down, and it may not be the
      // balcony's.
      if (kindAt(c, r + 1) != MapGrid::kFloor) {
        if (r == MapGrid::kRows - 2 || kindAt(c, r + 2) != MapGrid::kFloor || roomAt(c, r + 2) == kBalcony)
          return kNeedsWall;
      } else {
        // Floor directly below is enough, unless it or the floor one row further down belongs to
        // the balcony.
        if (roomAt(c, r + 1) == kBalcony) return kNeedsWall;
        if (r != MapGrid::kRows - 2 && kindAt(c, r + 2) == MapGrid::kFloor && roomAt(c, r + 2) == kBalcony)
          return kNeedsWall;
      }
      // A wide piece may not hang across two rooms: each of its tiles must face the same one.
      if (footprintRoom(def, c, r) != room) return kNoFit;
    }
  }
  const TileRect big = largestFootprint();
  for (const HouseProp& p : props) {
    // Lets a piece that is being moved overlap its own old place.
    if (p.id == ignoreId) continue;
    TileCoord at = MapGrid::worldToTile(p.x, p.y);
    // A cheap first test with the largest size. If that is 4 wide, a prop at column 10 reaches
    // column 13 at most, so for a footprint starting at 14 the test 10 + 4 <= 14 skips it.
    if (int64_t{at.x} + big.w <= x0 || at.x >= x0 + def.w || int64_t{at.y} + big.h <= y0 || at.y >= y0 + def.h)
      continue;
    TileRect t = p.tiles();
    // The far edges are exclusive, so pieces that only touch do not overlap: one at column 5 that
    // is 2 wide leaves column 7 free.
    bool overlap = int64_t{t.x} < x0 + def.w && x0 < int64_t{t.x} + t.w && int64_t{t.y} < y0 + def.h &&
                   y0 < int64_t{t.y} + t.h;
    if (overlap && p.def().layer == def.layer) return kTaken;
  }
  return {};
}

// Asks for bedroom ownership first, then geometry, then people in the way. A bedroom without an
// owner is closed to everyone, since a missing entry counts the same as another person's.
std::string HouseState::whyCannotPlace(std::string_view userId, const FurnitureDef& def, int tx, int ty,
                                       std::string_view ignoreId) const {
  RoomId room = roomOfFootprint(def, tx, ty);
  if (isBedroom(static_cast<int>(room))) {
    auto it = roomOwners.find(static_cast<int32_t>(room));
    if (it == roomOwners.end() || it->second.userId != userId) return kNotMine;
  }
  std::string why = footprintProblem(def, tx, ty, room, ignoreId);
  if (!why.empty()) return why;
  // Only a solid piece minds people, and no user is exempt, not even the one who places it.
  if (def.solid) {
    const int64_t x0 = tx, y0 = ty;
    for (const auto& entry : users) {
      TileCoord t = MapGrid::worldToTile(entry.second.x, entry.second.y);
      if (t.x >= x0 && t.x < x0 + def.w && t.y >= y0 && t.y < y0 + def.h) return kSomeone;
    }
  }
  return {};
}

std::string HouseState::whyFurnishFails(const FurnitureDef& def, int tx, int ty) const {
  // As if the house owned every bedroom and nobody stood anywhere.
  return footprintProblem(def, tx, ty, roomOfFootprint(def, tx, ty), {});
}

// Picks the walkable tile nearest the room's centre, with tiles close to other people as a last
// resort. Without a walkable tile the centre itself is returned, so the result need not be
// walkable. navGrid must be set before the call.
Vec2 HouseState::freeSpot(int room, std::string_view selfId) const {
  TileRect r = MapGrid::roomTiles(room);
  const Vec2 centre{(static_cast<float>(r.x) + static_cast<float>(r.w) * 0.5f) * MapGrid::kTileSize,
                    (static_cast<float>(r.y) + static_cast<float>(r.h) * 0.5f) * MapGrid::kTileSize};
  Vec2 best = centre;
  float bestScore = 1e12f;
  const MapGrid& grid = *navGrid;
  for (int row = r.y; row < r.y + r.h; ++row) {
    for (int col = r.x; col < r.x + r.w; ++col) {
      if (!MapGrid::inside(col, row) || !grid.tileWalkable(col, row)) continue;
      Vec2 p = MapGrid::tileCenter(col, row);
      float dx = p.x - centre.x;
      float dy = p.y - centre.y;
      float score = dx * dx + dy * dy;
      for (const auto& [id, u] : users) {
        if (id == selfId) continue;
        // Each person within 36 units on both axes adds 1e9. An empty tile 300 units from the
        // centre scores 90000 and so beats a crowded one right at the centre.
        if (std::fabs(u.x - p.x) < 36.0f && std::fabs(u.y - p.y) < 36.0f) score += 1e9f;
      }
      // Strictly less, so on a tie the first tile in row order stays.
      if (score < bestScore) {
        best = p;
        bestScore = score;
      }
    }
  }
  return best;
}

// Replaces everything in props with the default list. Each piece is tested against those already
// added, and rebuildNav runs once, after the last of them.
void HouseState::furnishDefault() {
  props.clear();
  int n = 0;
  for (const Placement& pl : defaultPlacements()) {
    const FurnitureDef* def = findFurniture(pl.kind);
    // Kinds without a catalogue row and pieces that do not fit are skipped before n counts them,
    // so the ids run d1, d2, d3 without gaps.
    if (!def || !whyFurnishFails(*def, pl.tx, pl.ty).empty()) continue;
    ++n;
    HouseProp p;
    p.id = "d" + std::to_string(n);
    p.kind = pl.kind;
    // The half tile puts the position on the centre of the top-left tile, as HouseProp expects: tx
    // 5 becomes 5.5 tiles.
    p.x = (static_cast<float>(pl.tx) + 0.5f) * MapGrid::kTileSize;
    p.y = (static_cast<float>(pl.ty) + 0.5f) * MapGrid::kTileSize;
    p.owner = "Casa";
    p.counter = pl.on ? 1 : 0;
    p.flip = false;
    props.push_back(std::move(p));
  }
  rebuildNav();
}

} // namespace vl
