/*
 * Drives a real house server through messages from two joined members and from connections that
 * never said "HELLO", and checks which edits to furniture, fridge notes, posters, room styles and
 * bedrooms it accepts. An accepted edit is awaited as a broadcast, then compared with the server's
 * state and in places with the saved file. A refused edit is shown by a message count that has not
 * moved after a sync round, so the sync must come before the count is read. Counts add up within a
 * test, so a later total depends on the steps before it.
 */
#include "tests/host/rules_fixture.h"

#include "model/catalog.h"
#include "model/map_grid.h"

#include <limits>
#include <string>
#include <vector>

namespace vl {
namespace {

using test::msgOf;
using test::RulesHost;
using test::RulesMember;

// Without a propId the message asks for a new piece; with one it moves the piece that has that id.
// The field is left out when empty, not sent as an empty string.
JsonValue place(const std::string& kind, Vec2 at, const std::string& propId = "") {
  JsonValue m = msgOf("PROP_PLACE");
  m["kind"] = kind;
  m["x"] = at.x;
  m["y"] = at.y;
  if (!propId.empty()) m["propId"] = propId;
  return m;
}

JsonValue withProp(const std::string& type, const std::string& propId) {
  JsonValue m = msgOf(type);
  m["propId"] = propId;
  return m;
}

// A tile of the room where a one-tile plant may stand.
Vec2 freeTileIn(const HouseState& s, RoomId room, int skip = 0) {
  // The definition is dereferenced unchecked, so "planta" must stay in the catalog.
  const FurnitureDef& def = *findFurniture("planta");
  const TileRect r = MapGrid::roomTiles(static_cast<int>(room));
  for (int row = r.y; row < r.y + r.h; ++row)
    for (int col = r.x; col < r.x + r.w; ++col) {
      // The room is judged by the footprint, since the room's rectangle may hold tiles that do not
      // count as this room.
      if (HouseState::roomOfFootprint(def, col, row) != room) continue;
      // The house's furnishing rule, with the owner's right taken for granted.
      if (!s.whyFurnishFails(def, col, row).empty()) continue;
      // A user standing on the tile also rules it out, which is tested here apart from the
      // furnishing rule.
      bool standing = false;
      for (const auto& [id, u] : s.users) {
        const TileCoord t = MapGrid::worldToTile(u.x, u.y);
        standing |= t.x == col && t.y == row;
      }
      // skip goes down only on tiles that passed every test, because the || stops at standing.
      // With skip = 3 the first three usable tiles are passed over and the fourth is returned, so
      // two calls on one state with different skips give different tiles.
      if (standing || skip-- > 0) continue;
      return MapGrid::tileCenter(col, row);
    }
  // No tile left. Real tile centres are not negative, so callers test x >= 0.
  return {-1, -1};
}

// The members are declared after the host, so they are destroyed first and disconnect while the
// server still runs. SetUp clears what the joins caused, so counts in the tests start from zero.
struct EditsTest : ::testing::Test {
  RulesHost host;
  RulesMember a, b;
  void SetUp() override {
    ASSERT_TRUE(host.start());
    ASSERT_TRUE(a.join(host, "a", "Ana")); // bedroom 6
    ASSERT_TRUE(b.join(host, "b", "Beto")); // bedroom 7
    settle();
    a.clear();
    b.clear();
  }
  // Everything either member sent has been handled and each has received
  // what it caused: a sync answers after the member's own earlier messages,
  // so a second round on a catches what b's messages broadcast to it.
  void settle() {
    ASSERT_TRUE(a.sync());
    ASSERT_TRUE(b.sync());
    ASSERT_TRUE(a.sync());
  }
  // The result points into s. With the temporary from host.house() it is valid only until the end
  // of that full expression, so use it there and do not store it.
  const HouseProp* find(const HouseState& s, const std::string& id) {
    for (const HouseProp& p : s.props)
      if (p.id == id) return &p;
    return nullptr;
  }
};

TEST_F(EditsTest, FurnitureFollowsTheBedroomRules) {
  // All the spots come from this one copy, taken before any piece is placed, so they must differ
  // by room or by skip.
  const HouseState s0 = host.house();
  const Vec2 inA = freeTileIn(s0, RoomId::Bed1);
  const Vec2 inA2 = freeTileIn(s0, RoomId::Bed1, 3);
  const Vec2 living = freeTileIn(s0, RoomId::Living);
  const Vec2 kitchen = freeTileIn(s0, RoomId::Kitchen);
  // Only bedrooms 6 and 7 have been given out at this point, so room 10 has no owner.
  const Vec2 unowned = freeTileIn(s0, static_cast<RoomId>(10));
  ASSERT_GE(inA.x, 0);
  ASSERT_GE(inA2.x, 0);
  ASSERT_GE(living.x, 0);
  ASSERT_GE(kitchen.x, 0);
  ASSERT_GE(unowned.x, 0);

  // B cannot furnish A's bedroom, nor anybody a bedroom without owner.
  ASSERT_TRUE(b.send(place("planta", inA)));
  ASSERT_TRUE(a.send(place("planta", unowned)));
  settle();
  // Both members are counted because an accepted piece would be broadcast to either of them.
  EXPECT_EQ(a.count("PROP_SET") + b.count("PROP_SET"), 0u);

  // A can; both see the piece, stored at the centre of its tile.
  ASSERT_TRUE(a.send(place(" PLANTA ", {inA.x + 7, inA.y - 6})));
  ASSERT_TRUE(b.waitType("PROP_SET"));
  const JsonValue set = b.last("PROP_SET").get("prop");
  const std::string id = set.get("id").str();
  // The request was 7 units right of and 6 above the centre, and the exact centre comes back. The
  // kind was sent as " PLANTA ", so it is trimmed and lowercased too.
  EXPECT_EQ(set.get("x").numberOr(0), inA.x);
  EXPECT_EQ(set.get("y").numberOr(0), inA.y);
  EXPECT_EQ(set.get("owner").str(), "Ana");
  EXPECT_EQ(set.get("kind").str(), "planta");
  const uint64_t version = host.house().stateVersion;
  // The id carries the version from before the placing: if the state is now at version 5, it
  // starts with "p4_". Searching backwards from position 0 can match only at the start, which
  // makes this a prefix test.
  EXPECT_EQ(id.rfind("p" + std::to_string(version - 1) + "_", 0), 0u) << id;
  bool inFile = false;
  const JsonValue file = host.savedFile();
  for (const JsonValue& p : file.get("props").asArray()) inFile |= p.get("id").str() == id;
  EXPECT_TRUE(inFile);

  // Moving and removing a piece in A's bedroom: A only.
  ASSERT_TRUE(b.send(place("planta", living, id)));
  ASSERT_TRUE(b.send(withProp("PROP_REMOVE", id)));
  settle();
  // The one PROP_SET is A's placing. B asked to move the piece into the living room, so the
  // refusal comes from the bedroom it stands in, not from the target.
  EXPECT_EQ(b.count("PROP_SET"), 1u);
  EXPECT_EQ(b.count("PROP_DEL"), 0u);
  ASSERT_TRUE(a.send(place("lampara", inA2, id))); // the kind of a move is the piece's own
  ASSERT_TRUE(b.waitType("PROP_SET", 2));
  EXPECT_EQ(find(host.house(), id)->x, inA2.x);
  EXPECT_EQ(find(host.house(), id)->kind, "planta");
  ASSERT_TRUE(a.send(place("planta", living, id)));
  ASSERT_TRUE(b.waitType("PROP_SET", 3));
  // Now in the living room: anyone may remove it, even before "HELLO".
  RulesMember stranger;
  ASSERT_TRUE(stranger.connect(host));
  ASSERT_TRUE(stranger.send(place("planta", kitchen)));  // placing needs a member
  ASSERT_TRUE(stranger.send(withProp("PROP_REMOVE", id)));
  // The stranger's sync makes sure that both of its requests were handled before the results are
  // looked at.
  ASSERT_TRUE(stranger.sync());
  ASSERT_TRUE(b.waitType("PROP_DEL"));
  EXPECT_EQ(b.last("PROP_DEL").get("propId").str(), id);
  EXPECT_EQ(find(host.house(), id), nullptr);
  settle();
  // Three are A's placing and its two moves; the stranger's plant in the kitchen added none.
  EXPECT_EQ(b.count("PROP_SET"), 3u);

  // Outside the area.
  for (Vec2 out : {Vec2{1920, 100}, Vec2{100, 1600}, Vec2{-1, 100}})
    ASSERT_TRUE(a.send(place("planta", out)));
  settle();
  EXPECT_EQ(b.count("PROP_SET"), 3u);
}

TEST_F(EditsTest, SwitchingCountersAndTheFurnitureCap) {
  const HouseState s0 = host.house();
  const Vec2 spot = freeTileIn(s0, RoomId::Kitchen);
  // Skip 4 gives the fifth usable tile, away from the one the lamp takes.
  const Vec2 spot2 = freeTileIn(s0, RoomId::Kitchen, 4);
  const TileCoord t = MapGrid::worldToTile(spot.x, spot.y);
  const FurnitureDef* lamp = nullptr;
  // A switchable piece may have a larger footprint than the plant that found the spot, so each
  // candidate is checked there with its own definition.
  for (const FurnitureDef& d : kFurniture())
    if (d.switchable && s0.whyCannotPlace("a", d, t.x, t.y, "").empty()) {
      lamp = &d;
      break;
    }
  ASSERT_NE(lamp, nullptr);
  ASSERT_TRUE(a.send(place(std::string(lamp->kind), spot)));
  ASSERT_TRUE(b.waitType("PROP_SET"));
  const std::string id = b.last("PROP_SET").get("prop").get("id").str();
  // A switchable piece starts at 1, so the first interaction below gives 0 and the second gives 1
  // again.
  EXPECT_EQ(b.last("PROP_SET").get("prop").get("counter").numberOr(-1), 1);
  RulesMember stranger; // switching is open to any connection
  ASSERT_TRUE(stranger.connect(host));
  for (int expect : {0, 1}) {
    ASSERT_TRUE(stranger.send(withProp("PROP_INTERACT", id)));
    // The stranger's sync proves the switch was handled; only then does settle() guarantee that b
    // has its broadcast.
    ASSERT_TRUE(stranger.sync());
    settle();
    EXPECT_EQ(b.last("PROP_SET").get("prop").get("counter").numberOr(-1), expect);
  }

  // A use counter wraps at 1000, computed in 64 bits even from the top of
  // its range (a file can set it).
  ASSERT_TRUE(host.server.editHouse([&](HouseState& s) {
    // Pieces pushed straight into the state skip the placing rules, so x1 and x2 can share a tile.
    // push_back copies p, which lets it be changed and pushed again.
    HouseProp p;
    p.id = "x1";
    p.kind = "planta";
    p.x = spot2.x;
    p.y = spot2.y;
    p.counter = std::numeric_limits<int32_t>::max();
    s.props.push_back(p);
    p.id = "x2";
    p.counter = 999;
    s.props.push_back(p);
    return true;
  }));
  ASSERT_TRUE(a.send(withProp("PROP_INTERACT", "x1")));
  ASSERT_TRUE(a.send(withProp("PROP_INTERACT", "x2")));
  ASSERT_TRUE(a.send(withProp("PROP_INTERACT", "nada")));
  settle();
  EXPECT_EQ(find(host.house(), "x1")->counter, 648); // (2^31 - 1 + 1) mod 1000
  // 999 + 1 = 1000, which wraps to 0. The unknown id "nada" was sent as well and must not disturb
  // the others.
  EXPECT_EQ(find(host.house(), "x2")->counter, 0);

  // With 800 pieces a new one is refused while a move still works.
  ASSERT_TRUE(host.server.editHouse([&](HouseState& s) {
    while (s.props.size() < 800) {
      HouseProp p;
      // The size before the push names the piece, so no two fillers share an id.
      p.id = "fill" + std::to_string(s.props.size());
      p.kind = "planta";
      p.x = 10;
      p.y = 10;
      s.props.push_back(p);
    }
    return true;
  }));
  // Taken after the fillers, which went in without a PROP_SET being waited for, so the move below
  // is measured from here.
  const size_t sets = b.count("PROP_SET");
  const Vec2 other = freeTileIn(host.house(), RoomId::Study);
  ASSERT_TRUE(a.send(place("planta", other)));
  settle();
  EXPECT_EQ(host.house().props.size(), 800u);
  // The move goes to the very spot where the new piece was refused, so the cap was the reason and
  // not the place.
  ASSERT_TRUE(a.send(place("planta", other, "x2")));
  ASSERT_TRUE(b.waitType("PROP_SET", sets + 1));
  EXPECT_EQ(find(host.house(), "x2")->x, other.x);
}

TEST_F(EditsTest, FridgeNotesAndPostersReachEverybody) {
  RulesMember stranger;
  ASSERT_TRUE(stranger.connect(host));
  JsonValue note = msgOf("FRIDGE_ADD");
  // Spaces are trimmed before the text is cut to 120: cutting first would keep the two leading
  // spaces and leave only 118 letters.
  note["text"] = "  " + std::string(130, 'n') + " ";
  ASSERT_TRUE(a.send(note));
  ASSERT_TRUE(b.waitType("FRIDGE_SYNC"));
  ASSERT_TRUE(a.waitType("FRIDGE_SYNC"));
  JsonValue first = b.last("FRIDGE_SYNC").get("fridgeNotes").asArray().at(0);
  EXPECT_EQ(first.get("text").str(), std::string(120, 'n'));
  EXPECT_EQ(first.get("author").str(), "Ana");
  const std::string firstId = first.get("id").str();

  note["text"] = "anónima";
  ASSERT_TRUE(stranger.send(note));
  // Waiting here fixes the order of the notes, since the next ones travel over another connection.
  ASSERT_TRUE(b.waitType("FRIDGE_SYNC", 2));
  EXPECT_EQ(b.last("FRIDGE_SYNC").get("fridgeNotes").asArray().at(1).get("author").str(), "Anon");
  // The 31st note pushes out the oldest.
  for (int i = 0; i < 29; ++i) {
    note["text"] = "n" + std::to_string(i);
    ASSERT_TRUE(a.send(note));
  }
  // Two notes so far plus 29 make 31 broadcasts, while the list stays at 30.
  ASSERT_TRUE(b.waitType("FRIDGE_SYNC", 31));
  const auto notes = b.last("FRIDGE_SYNC").get("fridgeNotes").asArray();
  ASSERT_EQ(notes.size(), 30u);
  EXPECT_NE(notes[0].get("id").str(), firstId);
  // Removing: anyone; an unknown id sends nothing.
  JsonValue remove = msgOf("FRIDGE_REMOVE");
  remove["noteId"] = "n999";
  ASSERT_TRUE(stranger.send(remove));
  remove["noteId"] = notes[0].get("id").str();
  ASSERT_TRUE(stranger.send(remove));
  ASSERT_TRUE(stranger.sync());
  settle();
  // 31 from adding and one from the removal that found its note.
  EXPECT_EQ(b.count("FRIDGE_SYNC"), 32u);
  EXPECT_EQ(host.house().fridgeNotes.size(), 29u);
  EXPECT_EQ(host.savedFile().get("fridgeNotes").asArray().size(), 29u);

  // slot, title and preset are what is sent; slotSet and presetSet are what must come back.
  // Presets wrap into 0 to 4: -1 becomes 4 and 7 becomes 2.
  struct Poster {
    const char* slot;
    const char* title;
    int preset;
    const char* slotSet;
    int presetSet;
  };
  for (const Poster& p : {Poster{"Living ", "Cine", -1, "living", 4}, Poster{"bed1", "Gaming", 7, "gaming", 2}}) {
    SCOPED_TRACE(p.slot);
    JsonValue poster = msgOf("POSTER_SET");
    poster["slotId"] = p.slot;
    poster["title"] = p.title;
    poster["subtitle"] = std::string(60, 's');
    poster["presetIdx"] = p.preset;
    // One count serves both members, because each round waits until both have received its
    // broadcast.
    const size_t before = a.count("POSTER_SYNC");
    ASSERT_TRUE(stranger.send(poster));
    ASSERT_TRUE(a.waitType("POSTER_SYNC", before + 1));
    ASSERT_TRUE(b.waitType("POSTER_SYNC", before + 1));
    bool found = false;
    const JsonValue sync = a.last("POSTER_SYNC");
    for (const JsonValue& w : sync.get("posters").asArray()) {
      if (w.get("slotId").str() != p.slotSet) continue;
      found = true;
      EXPECT_EQ(w.get("title").str(), p.title);
      EXPECT_EQ(w.get("subtitle").str(), std::string(48, 's'));
      EXPECT_EQ(w.get("presetIdx").numberOr(-1), p.presetSet);
      // A poster from a connection without a name is signed "Casa", where a fridge note gets
      // "Anon".
      EXPECT_EQ(w.get("author").str(), "Casa");
    }
    EXPECT_TRUE(found);
  }
  JsonValue empty = msgOf("POSTER_SET");
  empty["title"] = "   ";
  ASSERT_TRUE(a.send(empty));
  settle();
  // Still the two broadcasts from the loop; the blank title caused none.
  EXPECT_EQ(b.count("POSTER_SYNC"), 2u);
}

TEST_F(EditsTest, RoomStyles) {
  // The stored values are read only when sent is true. An index out of range is stored as -1
  // without spoiling the other one: floor 16 with wall 3 gives -1 and 3, and floor 4 with wall 11
  // gives 4 and -1.
  struct Case {
    RulesMember* who;
    const char* room;
    int floor, wall;
    bool sent;
    int storedFloor, storedWall;
  };
  const std::vector<Case> cases = {
      {&a, "patio", 2, 2, false, 0, 0},
      {&a, "kitchen", 16, 3, true, -1, 3},
      {&b, "bed1", 1, 1, false, 0, 0}, // A's bedroom
      {&a, "bed1", 4, 11, true, 4, -1},
      {&a, "bed5", 4, 4, false, 0, 0}, // nobody's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    JsonValue m = msgOf("ROOM_STYLE");
    m["room"] = c.room;
    m["floor"] = c.floor;
    m["wall"] = c.wall;
    const size_t before = a.count("ROOM_STYLES");
    ASSERT_TRUE(c.who->send(m));
    settle();
    ASSERT_EQ(a.count("ROOM_STYLES"), before + (c.sent ? 1 : 0));
    if (!c.sent) continue;
    const JsonValue style = a.last("ROOM_STYLES").get("roomStyles").get(c.room);
    // The fallback is -9 so that a missing field cannot pass for a stored -1.
    EXPECT_EQ(style.get("floor").numberOr(-9), c.storedFloor);
    EXPECT_EQ(style.get("wall").numberOr(-9), c.storedWall);
  }
  // A stranger styles nothing.
  RulesMember stranger;
  ASSERT_TRUE(stranger.connect(host));
  JsonValue m = msgOf("ROOM_STYLE");
  m["room"] = "study";
  m["floor"] = 1;
  ASSERT_TRUE(stranger.send(m));
  ASSERT_TRUE(stranger.sync());
  settle();
  // The two are the accepted kitchen and bed1 cases.
  EXPECT_EQ(a.count("ROOM_STYLES"), 2u);
}

TEST(RulesEdits, BedroomsRunOutAfterTen) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  // Held by pointer because a member cannot be moved: it owns a mutex and its callbacks capture
  // this.
  std::vector<std::unique_ptr<RulesMember>> members;
  for (int i = 0; i < 11; ++i) {
    members.push_back(std::make_unique<RulesMember>());
    ASSERT_TRUE(members.back()->join(host, "m" + std::to_string(i), "M" + std::to_string(i)));
  }
  // The order matters: once the last member's join is fully handled, the first member's sync
  // collects anything it broadcast.
  ASSERT_TRUE(members.back()->sync());
  ASSERT_TRUE(members.front()->sync());
  EXPECT_EQ(host.house().roomOwners.size(), 10u);
  EXPECT_EQ(host.house().bedroomOf("m10"), -1);
  // Ten ROOM_OWNERS broadcasts, none for the eleventh.
  EXPECT_EQ(members.front()->count("ROOM_OWNERS"), 10u);
}

TEST(RulesEdits, AnEmptyIdOwnsNothing) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember a;
  ASSERT_TRUE(a.join(host, "a", "Ana"));
  // A bedroom whose owner entry has an empty id, as a broken replica could
  // leave it; a connection that never said "HELLO" has the empty id too.
  Vec2 spot{-1, -1};
  ASSERT_TRUE(host.server.editHouse([&](HouseState& s) {
    s.roomOwners[9] = RoomOwner{"", "nadie"};
    // The tile is looked up before the piece is added, as the piece would then occupy it.
    spot = freeTileIn(s, static_cast<RoomId>(9));
    HouseProp p;
    p.id = "bedpiece";
    p.kind = "planta";
    p.x = spot.x;
    p.y = spot.y;
    s.props.push_back(p);
    return true;
  }));
  ASSERT_GE(spot.x, 0);
  RulesMember stranger;
  ASSERT_TRUE(stranger.connect(host));
  ASSERT_TRUE(stranger.send(withProp("PROP_REMOVE", "bedpiece")));
  JsonValue offer = msgOf("HOUSE_OFFER");
  // The offer carries the host's current time and an empty list of pieces, so taking it over would
  // lose "bedpiece".
  offer["house"]["savedAt"] = static_cast<double>(host.manual.unixMs());
  offer["house"]["mapVersion"] = 2;
  offer["house"]["props"].asArrayMut();
  ASSERT_TRUE(stranger.send(offer));
  ASSERT_TRUE(stranger.sync());
  ASSERT_TRUE(a.sync());
  EXPECT_EQ(a.count("PROP_DEL"), 0u);
  // a was not cleared after joining, so this zero covers the join as well.
  EXPECT_EQ(a.count("SNAPSHOT"), 0u);
  bool still = false;
  for (const HouseProp& p : host.house().props) still |= p.id == "bedpiece";
  EXPECT_TRUE(still);
}

} // namespace
} // namespace vl
