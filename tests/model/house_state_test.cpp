/*
 * Checks the parts of HouseState that work without documents: default posters, the navigation
 * grid, note ids, the chat limit and bedroom names. The tests change the public fields directly
 * and then call the method that restores order, as rebuildNav must be called after props change.
 * Copies of a house share one grid, and a rebuild replaces the pointer instead of writing into the
 * shared grid.
 */
#include "model/house_state.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

HouseProp prop(std::string id, std::string kind, int tx, int ty) {
  HouseProp p;
  p.id = std::move(id);
  p.kind = std::move(kind);
  // Puts the prop in the middle of its tile, so tile 10 gives 210 and no result hangs on rounding
  // at a tile edge.
  p.x = (static_cast<float>(tx) + 0.5f) * 20;
  p.y = (static_cast<float>(ty) + 0.5f) * 20;
  p.owner = "Casa";
  return p;
}

ChatMessage msg(uint64_t id, std::string channel) {
  ChatMessage m;
  m.id = id;
  m.channel = std::move(channel);
  return m;
}

int blockedCount(const MapGrid& g) {
  int n = 0;
  // Works as a count because a blocked cell holds 1 and a free one 0.
  for (uint8_t b : g.blocked) n += b;
  return n;
}

TEST(HouseState, FreshHouse) {
  HouseState h;
  ASSERT_EQ(h.posters.size(), 2u);
  EXPECT_EQ(h.posters[0].toJson(), (WallPoster{"gaming", "GG EZ", "No tiltearse hoy", 0, "Casa"}.toJson()));
  EXPECT_EQ(h.posters[1].toJson(), (WallPoster{"living", "CLUB DEL MATE", "Agua a 80°C", 1, "Casa"}.toJson()));
  EXPECT_EQ(h.stateVersion, 1u);
  EXPECT_EQ(h.savedAt, 0);
  EXPECT_FALSE(h.mapCurrent);
  // Until the first rebuild a house has no grid of its own and uses the shared base map.
  EXPECT_EQ(h.navGrid.get(), &MapGrid::instance());
  EXPECT_TRUE(h.users.empty());
  EXPECT_TRUE(h.props.empty());
}

TEST(HouseState, EnsureDefaultPostersOnlyAppends) {
  HouseState h;
  h.posters = {WallPoster{"living", "mine", "", 3, "yo"}};
  h.ensureDefaultPosters();
  ASSERT_EQ(h.posters.size(), 2u);
  EXPECT_EQ(h.posters[0].title, "mine");
  EXPECT_EQ(h.posters[1].slotId, "gaming");

  // Two posters in the same slot are both kept; only the missing slot is filled.
  h.posters = {WallPoster{"gaming", "a", "", 0, ""}, WallPoster{"gaming", "b", "", 0, ""}};
  h.ensureDefaultPosters();
  ASSERT_EQ(h.posters.size(), 3u);
  EXPECT_EQ(h.posters[2].slotId, "living");
}

TEST(HouseState, CopiesShareTheGridAndRebuildPublishesANewOne) {
  HouseState a;
  a.props.push_back(prop("t", "mesa", 10, 30));
  a.rebuildNav();
  // Holding a second pointer keeps the grid alive and gives the later checks a fixed address to
  // compare with.
  auto gridA = a.navGrid;
  EXPECT_NE(gridA.get(), &MapGrid::instance());
  EXPECT_EQ(blockedCount(*gridA), 6);

  HouseState b = a;
  EXPECT_EQ(b.navGrid.get(), gridA.get());
  b.props.clear();
  b.rebuildNav();
  EXPECT_EQ(blockedCount(*b.navGrid), 0);
  EXPECT_EQ(a.navGrid.get(), gridA.get());
  EXPECT_EQ(blockedCount(*a.navGrid), 6);
  // The base map is shared by every new house, so a rebuild must never mark furniture in it.
  EXPECT_EQ(blockedCount(MapGrid::instance()), 0);

  HouseState c;
  c = std::move(a);
  EXPECT_EQ(c.navGrid.get(), gridA.get());
  EXPECT_EQ(c.props.size(), 1u);
}

TEST(HouseState, RebuildNavMarksSolidFootprints) {
  HouseState h;
  // A 3 x 2 solid prop at tile (94, 0): only columns 94 and 95 of rows 0 and 1.
  h.props = {prop("a", "mesa", 94, 0)};
  h.rebuildNav();
  EXPECT_EQ(blockedCount(*h.navGrid), 4);
  for (auto [c, r] : {std::pair{94, 0}, std::pair{95, 0}, std::pair{94, 1}, std::pair{95, 1}})
    EXPECT_TRUE(h.navGrid->isBlocked(c, r));

  h.props = {prop("b", "alfombra", 10, 30), prop("c", "silla", 10, 30)}; // not solid
  h.rebuildNav();
  EXPECT_EQ(blockedCount(*h.navGrid), 0);

  h.props = {prop("d", "nave_espacial", 10, 30)}; // unknown kind: the plant's 1 x 1
  h.rebuildNav();
  EXPECT_EQ(blockedCount(*h.navGrid), 1);
  EXPECT_TRUE(h.navGrid->isBlocked(10, 30));

  HouseProp neg = prop("e", "mesa", 0, 0);
  // Overwrites the helper's position with one outside the map. The tile is clamped to 0, 0 and the
  // full 3 x 2 table is blocked there, with nothing cut off.
  neg.x = -100;
  neg.y = -3;
  h.props = {neg};
  h.rebuildNav();
  EXPECT_EQ(blockedCount(*h.navGrid), 6);
  EXPECT_TRUE(h.navGrid->isBlocked(0, 0));
  EXPECT_TRUE(h.navGrid->isBlocked(2, 1));

  // Without props the rebuilt grid must equal the base map, which shows that no marks remain from
  // the table before.
  h.props.clear();
  h.rebuildNav();
  EXPECT_EQ(h.navGrid->blocked, MapGrid::instance().blocked);
  EXPECT_EQ(h.navGrid->tileKind, MapGrid::instance().tileKind);
}

std::vector<std::string> noteIds(const HouseState& h) {
  std::vector<std::string> out;
  for (const auto& n : h.fridgeNotes) out.push_back(n.id);
  return out;
}

TEST(HouseState, RepairNoteIds) {
  auto notes = [](std::initializer_list<const char*> ids) {
    HouseState h;
    for (const char* id : ids) h.fridgeNotes.push_back(FridgeNote{id, "a", "t", 0});
    return h;
  };
  // The highest number is 3, so replacements start at n4. The second "n3" becomes n4, the second
  // "n1" becomes n5, and the result 6 is the next free number. "x" has no number and stays.
  HouseState a = notes({"n1", "n3", "n3", "x", "n1"});
  EXPECT_EQ(a.repairNoteIds(), 6u);
  EXPECT_EQ(noteIds(a), (std::vector<std::string>{"n1", "n3", "n4", "x", "n5"}));

  HouseState empty;
  EXPECT_EQ(empty.repairNoteIds(), 1u);

  HouseState b = notes({"n7", "n7"});
  EXPECT_EQ(b.repairNoteIds(), 9u);
  EXPECT_EQ(noteIds(b), (std::vector<std::string>{"n7", "n8"}));

  // "n" without digits does not count as a numbered id.
  HouseState c = notes({"n"});
  EXPECT_EQ(c.repairNoteIds(), 1u);

  // The largest value's successor wraps and changes nothing; a huge value saturates.
  HouseState d = notes({"n18446744073709551615", "n99999999999999999999999", "n2"});
  EXPECT_EQ(d.repairNoteIds(), 3u);
}

TEST(HouseState, AddChatCapsEachChannel) {
  HouseState h;
  // Fills the channel exactly to its limit of 200, so nothing is removed yet.
  for (uint64_t i = 1; i <= 200; ++i) h.addChat(msg(i, "general"));
  for (uint64_t i = 1; i <= 5; ++i) h.addChat(msg(1000 + i, "memes"));
  EXPECT_EQ(h.chat.size(), 205u);
  // The limit applies per channel: message 201 pushes out "general" 1, and the five "memes" stay
  // although they share the list.
  h.addChat(msg(201, "general"));
  ASSERT_EQ(h.chat.size(), 205u);
  EXPECT_EQ(h.chat.front().id, 2u); // the oldest "general" went
  EXPECT_EQ(h.chat.back().id, 201u);
  size_t memes = 0;
  for (const auto& m : h.chat) memes += m.channel == "memes";
  EXPECT_EQ(memes, 5u);

  // A list read as it was is not trimmed; one more only removes one.
  HouseState big;
  for (uint64_t i = 1; i <= 300; ++i) big.chat.push_back(msg(i, "general"));
  big.addChat(msg(301, "general"));
  EXPECT_EQ(big.chat.size(), 300u);
  EXPECT_EQ(big.chat.front().id, 2u);
}

TEST(HouseState, BedroomOfAndRoomTitle) {
  HouseState h;
  // Entered in descending order on purpose: bedroomOf must return the lowest room, 7, whatever the
  // order of entry.
  h.roomOwners[9] = {"u1", "Ana"};
  h.roomOwners[7] = {"u1", "Ana"};
  h.roomOwners[12] = {"u2", ""};
  EXPECT_EQ(h.bedroomOf("u1"), 7);
  EXPECT_EQ(h.bedroomOf("u3"), -1);
  EXPECT_EQ(h.bedroomOf(""), -1);

  EXPECT_EQ(h.roomTitle(static_cast<RoomId>(9)), "Cuarto de Ana");
  // An owner entry with an empty name still counts as owned, so the title does not fall back to
  // the number.
  EXPECT_EQ(h.roomTitle(static_cast<RoomId>(12)), "Cuarto de ");
  // Unowned bedrooms show their number minus 5, so 13 is "Cuarto 8".
  EXPECT_EQ(h.roomTitle(static_cast<RoomId>(13)), "Cuarto 8");
  EXPECT_EQ(HouseState().roomTitle(static_cast<RoomId>(12)), "Cuarto 7");
  const char* names[] = {"Gaming Room", "Cocina", "Estudio", "Living", "Patio", "Pasillo"};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(h.roomTitle(static_cast<RoomId>(r)), names[r]);
  EXPECT_EQ(h.roomTitle(static_cast<RoomId>(6)), "Cuarto 1");
  EXPECT_EQ(h.roomTitle(static_cast<RoomId>(15)), "Cuarto 10");
}

} // namespace
} // namespace vl
