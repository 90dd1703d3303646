/*
 * Checks the rules that decide whether a piece of furniture may go on a tile, and what builds on
 * them: the room a footprint belongs to, a free spot for a person, and the default furnishing. The
 * tests fill a fresh HouseState directly with props, users and room owners, then compare the text
 * it returns. An empty text means the piece may be placed; otherwise it is the reason shown for
 * the refusal. Tiles are 20 units wide, and the helpers put props and people at tile centres.
 */
#include "model/house_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vl {
namespace {

// The kind must exist in the furniture table, since the entry found is dereferenced and returned
// by reference.
const FurnitureDef& row(const char* kind) {
  const FurnitureDef* d = findFurniture(kind);
  EXPECT_NE(d, nullptr) << kind;
  return *d;
}

// The tile is the top left one of the footprint, and the position is that tile's centre: (10, 30)
// gives (210, 610).
HouseProp prop(std::string id, std::string kind, int tx, int ty) {
  HouseProp p;
  p.id = std::move(id);
  p.kind = std::move(kind);
  p.x = (static_cast<float>(tx) + 0.5f) * 20;
  p.y = (static_cast<float>(ty) + 0.5f) * 20;
  return p;
}

UserState standing(std::string id, int tx, int ty) {
  UserState u;
  u.id = std::move(id);
  u.x = (static_cast<float>(tx) + 0.5f) * 20;
  u.y = (static_cast<float>(ty) + 0.5f) * 20;
  return u;
}

// One question to whyCannotPlace: setup prepares the house, ignoreId names a prop to leave out of
// the overlap check (the one being moved), and answer is empty when the placement is allowed.
struct Fixture {
  const char* what;
  std::function<void(HouseState&)> setup;
  const char* kind;
  int tx, ty;
  const char* ignoreId;
  const char* answer;
};

// Some cases break more than one rule and so fix the order of the checks. The bed that also lies
// over a wall is refused for its owner, so ownership comes before fit. The two tables at row 41
// show that the first obstacle met in the footprint, wall or door, picks the message.
TEST(Placement, EachRefusalHasAFixtureThatTriggersExactlyIt) {
  auto none = [](HouseState&) {};
  // A table is 3 by 2 tiles, so this one covers columns 10 to 12 and rows 30 to 31. A second at
  // (11, 31) shares two tiles with it, and a person at (11, 31) would stand under it.
  auto tableAt10x30 = [](HouseState& h) { h.props.push_back(prop("t1", "mesa", 10, 30)); };
  // Room 6 is the bedroom whose floor starts at tile (4, 4). The owner's id must equal the "me"
  // that asks.
  auto ownsBed1 = [](HouseState& h) { h.roomOwners[6] = {"me", "Yo"}; };
  const Fixture cases[] = {
      {"bed in a bedroom nobody owns", none, "cama", 5, 5, "", "Ese cuarto es de otra persona"},
      {"bed in someone else's bedroom, over a wall too",
       [](HouseState& h) { h.roomOwners[6] = {"other", "Otro"}; }, "cama", 19, 10, "",
       "Ese cuarto es de otra persona"},
      {"picture on the floor", none, "cuadro", 10, 30, "", "Va colgado en una pared"},
      {"picture on the wall above the balcony", none, "cuadro", 30, 63, "", "Va colgado en una pared"},
      {"picture at the bottom row", none, "cuadro", 30, 79, "", "Va colgado en una pared"},
      {"picture at a negative row", none, "cuadro", 30, -1, "", "Va colgado en una pared"},
      {"sofa into the side wall", none, "sofa", 30, 25, "", "No entra ahí"},
      {"rug starting in the outer wall at row 79", none, "alfombra", 10, 79, "", "No entra ahí"},
      {"table at a negative row", none, "mesa", 10, -1, "", "No entra ahí"},
      {"table past the right edge", none, "mesa", 94, 30, "", "No entra ahí"},
      {"table across two rooms' wall first", none, "mesa", 14, 41, "", "No entra ahí"},
      {"table reaching a door before a wall", none, "mesa", 18, 41, "", "Taparía una puerta"},
      {"second table over the first", tableAt10x30, "mesa", 11, 31, "", "Ya hay algo ahí"},
      {"someone stands under a solid piece", [](HouseState& h) { h.users["u"] = standing("u", 11, 31); }, "mesa",
       10, 30, "", "Hay alguien parado ahí"},
      // Allowed.
      {"own bedroom, free floor", ownsBed1, "cama", 5, 5, "", ""},
      {"picture two rows above bedroom 1", ownsBed1, "cuadro", 4, 2, "", ""},
      {"rug under a table", tableAt10x30, "alfombra", 9, 29, "", ""},
      {"moving a table onto itself", tableAt10x30, "mesa", 11, 31, "t1", ""},
      {"chair where someone stands", [](HouseState& h) { h.users["u"] = standing("u", 10, 30); }, "silla", 10,
       30, "", ""},
      {"lamp on a table", tableAt10x30, "velador", 10, 30, "", ""},
  };
  for (const Fixture& c : cases) {
    // A new house for each case keeps props and people of one fixture out of the next.
    HouseState h;
    c.setup(h);
    EXPECT_EQ(h.whyCannotPlace("me", row(c.kind), c.tx, c.ty, c.ignoreId), c.answer) << c.what;
  }
}

TEST(Placement, ExtremeTilesNeverReadOutsideThePlan) {
  HouseState h;
  h.props.push_back(prop("t1", "mesa", 10, 30));
  // 95 is the last column and 96 the first one outside. Near INT32_MAX, adding a footprint's size
  // to the tile could overflow, so such values have to be refused without relying on that sum.
  for (int v : {INT32_MIN, -1000, -3, 95, 96, 1000, INT32_MAX - 1, INT32_MAX}) {
    for (const char* kind : {"mesa", "cuadro", "ventana", "pantalla_gigante", "alfombra"}) {
      // Only the refusal matters here, not which reason is given, for an extreme column, an
      // extreme row and both together.
      EXPECT_FALSE(h.whyCannotPlace("me", row(kind), v, 30, "").empty());
      EXPECT_FALSE(h.whyCannotPlace("me", row(kind), 30, v, "").empty());
      EXPECT_FALSE(h.whyCannotPlace("me", row(kind), v, v, "").empty());
    }
  }
}

// Furnishing skips the owner and the people standing there but keeps the rules about fit, overlap
// and walls. The same bed on the same tile is therefore accepted by whyFurnishFails and refused by
// whyCannotPlace.
TEST(Placement, FurnishingIgnoresOwnersAndPeople) {
  HouseState h;
  h.users["u"] = standing("u", 5, 5);
  h.roomOwners[6] = {"other", "Otro"};
  EXPECT_EQ(h.whyFurnishFails(row("cama"), 5, 5), "");
  EXPECT_EQ(h.whyCannotPlace("me", row("cama"), 5, 5, ""), "Ese cuarto es de otra persona");
  h.props.push_back(prop("c1", "cama", 5, 5));
  EXPECT_EQ(h.whyFurnishFails(row("cama"), 5, 5), "Ya hay algo ahí");
  EXPECT_EQ(h.whyFurnishFails(row("cuadro"), 10, 30), "Va colgado en una pared");
}

// Wall tiles count as Hall, so a hung piece takes its room from the floor one or two rows below
// it. With no such floor, or outside the plan, the answer is Hall.
TEST(Placement, RoomOfFootprint) {
  EXPECT_EQ(HouseState::roomOfFootprint(row("cuadro"), 70, 21), RoomId::Kitchen); // floor right below
  EXPECT_EQ(HouseState::roomOfFootprint(row("cuadro"), 4, 2), static_cast<RoomId>(6)); // two rows down
  EXPECT_EQ(HouseState::roomOfFootprint(row("cuadro"), 4, 79), RoomId::Hall);
  EXPECT_EQ(HouseState::roomOfFootprint(row("cuadro"), 96, 20), RoomId::Hall);
  EXPECT_EQ(HouseState::roomOfFootprint(row("cuadro"), 10, -2), RoomId::Hall);
  EXPECT_EQ(HouseState::roomOfFootprint(row("mesa"), 96, 30), RoomId::Hall);
  EXPECT_EQ(HouseState::roomOfFootprint(row("mesa"), 10, 30), RoomId::Gaming);
  EXPECT_EQ(HouseState::roomOfFootprint(row("mesa"), 10, -1), RoomId::Hall);
}

TEST(Placement, FreeSpot) {
  HouseState h;
  TileRect gaming = kRooms[0];
  // The centre falls where four tiles meet, each with its own centre 10 units away on both axes, a
  // distance of sqrt(200). The tie goes to the first in row order, (17, 31).
  Vec2 c{(gaming.x + gaming.w * 0.5f) * 20, (gaming.y + gaming.h * 0.5f) * 20}; // (360, 640), a tile corner
  Vec2 first = h.freeSpot(0, "me");
  EXPECT_EQ(first, MapGrid::tileCenter(17, 31)); // first of the four equally near tiles
  EXPECT_NEAR(std::hypot(first.x - c.x, first.y - c.y), std::sqrt(200.0f), 1e-3);

  h.users["other"] = standing("other", 17, 31);
  Vec2 second = h.freeSpot(0, "me");
  // The member stands at (350, 630). Tile (18, 31) is only 20 units away and (18, 32) about 28,
  // both under 36, while (19, 31) is 40 away. Other tiles are equally near the centre, but they
  // come later in row order.
  EXPECT_EQ(second, MapGrid::tileCenter(19, 31)); // nearest tile clear of the member by 36 units
  EXPECT_EQ(h.freeSpot(0, "other"), first); // the member itself is ignored

  EXPECT_EQ(HouseState().freeSpot(16, "me"), HouseState().freeSpot(3, "me"));
  EXPECT_EQ(MapGrid::worldToTile(HouseState().freeSpot(99, "").x, HouseState().freeSpot(99, "").y).x, 47);

  // A room whose every tile is blocked: its centre.
  HouseState full;
  // Blocks a copy, because the plan from instance() is shared with the other tests.
  auto grid = std::make_shared<MapGrid>(MapGrid::instance());
  grid->blocked.fill(1);
  full.navGrid = grid;
  TileRect bed = kRooms[6];
  EXPECT_EQ(full.freeSpot(6, ""), (Vec2{(bed.x + bed.w * 0.5f) * 20, (bed.y + bed.h * 0.5f) * 20}));
}

TEST(Placement, FurnishDefaultPlacesAllPieces) {
  HouseState h;
  // This earlier prop must be gone afterwards: the list starts again at d1 with a different kind.
  h.props.push_back(prop("old", "mesa", 10, 30));
  h.furnishDefault();
  // Has to stop the test on a wrong count, as the lookups below index up to the last piece.
  ASSERT_EQ(h.props.size(), 232u);
  for (size_t i = 0; i < h.props.size(); ++i) {
    EXPECT_EQ(h.props[i].id, "d" + std::to_string(i + 1));
    EXPECT_EQ(h.props[i].owner, "Casa");
    EXPECT_FALSE(h.props[i].flip);
    EXPECT_NE(findFurniture(h.props[i].kind), nullptr);
  }
  // A few fixed placements.
  auto at = [&](size_t n) { return h.props[n - 1]; };
  // at counts from 1 to match the ids, so at(117) is the prop "d117".
  EXPECT_EQ(at(1).kind, "setup");
  EXPECT_EQ(at(1).counter, 1);
  // Tile (5, 23): (5 + 0.5) * 20 = 110 and (23 + 0.5) * 20 = 470.
  EXPECT_EQ(at(1).x, 110);
  EXPECT_EQ(at(1).y, 470);
  EXPECT_EQ(at(2).counter, 0);
  EXPECT_EQ(at(117).kind, "cama");
  EXPECT_EQ(MapGrid::worldToTile(at(117).x, at(117).y), (TileCoord{4, 4}));
  EXPECT_EQ(at(119).kind, "velador");
  EXPECT_EQ(at(119).counter, 1);
  EXPECT_EQ(at(205).kind, "planta");
  EXPECT_EQ(MapGrid::worldToTile(at(205).x, at(205).y), (TileCoord{91, 59}));
  EXPECT_EQ(MapGrid::worldToTile(at(206).x, at(206).y), (TileCoord{79, 55}));
  EXPECT_EQ(at(207).kind, "pileta");
  EXPECT_EQ(at(212).kind, "parrilla");
  EXPECT_EQ(at(212).counter, 1);
  EXPECT_EQ(at(232).kind, "planta");
  EXPECT_EQ(MapGrid::worldToTile(at(232).x, at(232).y), (TileCoord{90, 65}));
  int lit = 0;
  for (const auto& p : h.props) lit += p.counter;
  EXPECT_EQ(lit, 18 + 10 + 1); // marked pieces of the first hundred, the bedroom lamps, the grill

  // The grid follows; running it again gives the same props.
  EXPECT_NE(h.navGrid.get(), &MapGrid::instance());
  // Comparing the arrays as JSON checks the order of the props as well as each field that toJson
  // writes.
  JsonValue first;
  for (const auto& p : h.props) first.push(p.toJson());
  h.furnishDefault();
  JsonValue second;
  for (const auto& p : h.props) second.push(p.toJson());
  EXPECT_EQ(first, second);
}

} // namespace
} // namespace vl
