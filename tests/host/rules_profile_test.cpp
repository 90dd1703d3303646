/*
 * Checks how the host corrects, relays or refuses what members tell it about themselves, their
 * position and the house. Profile rules are tested without a host, by calling the static
 * applyProfile on a plain UserState. Position rules use two live members, one that moves and one
 * that records what reaches the others. The AdoptTest cases share a fixture in which A and B own
 * bedrooms 6 and 7: A offers a house as JSON, and the outcome is read from B's SNAPSHOT, the
 * host's state and the saved file, which must agree.
 */
#include "tests/host/rules_fixture.h"

#include "model/map_grid.h"

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vl {
namespace {

using test::msgOf;
using test::RulesHost;
using test::RulesMember;

JsonValue parsed(const std::string& text) {
  JsonValue v;
  // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a function
  // that returns one.
  EXPECT_TRUE(JsonValue::parse(text, v)) << text;
  return v;
}

TEST(RulesProfile, ProfileKeys) {
  struct Case {
    std::string msg;
    std::function<void(const UserState&)> check;
  };
  // The fields start out filled, so that a case can tell a value left alone from one that was
  // cleared.
  UserState base;
  base.name = "Ana";
  base.pet = "gato";
  base.game = "Truco";
  base.gameSince = 5;
  base.look = "x";
  const std::string longName(43, 'n');
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "é"; // 40 bytes
  // Bad input has two outcomes. A blank name keeps the old one, since a member must have a name,
  // while an unknown or wrongly typed pet, look or banner is cleared to an empty string. Texts
  // that are too long are cut: 43 letters of name become 32.
  const std::vector<Case> cases = {
      {R"({"name":"   "})", [](const UserState& u) { EXPECT_EQ(u.name, "Ana"); }},
      {R"({"name":")" + longName + R"("})",
       [](const UserState& u) { EXPECT_EQ(u.name, std::string(32, 'n')); }},
      {R"({"pet":"perro"})", [](const UserState& u) { EXPECT_EQ(u.pet, "perro"); }},
      {R"({"pet":"Perro"})", [](const UserState& u) { EXPECT_EQ(u.pet, ""); }},
      {R"({"pet":7})", [](const UserState& u) { EXPECT_EQ(u.pet, ""); }},
      {R"({"game":""})", [](const UserState& u) {
         EXPECT_EQ(u.game, "");
         // Leaving a game also resets its start time, so no stale time stays behind.
         EXPECT_EQ(u.gameSince, 0);
       }},
      {R"({"game":"Celeste","gameSince":123.9})", [](const UserState& u) {
         EXPECT_EQ(u.game, "Celeste");
         // Fractions are cut off, not rounded: 123.9 gives 123.
         EXPECT_EQ(u.gameSince, 123);
       }},
      {R"({"gameSince":99})", [](const UserState& u) {
         EXPECT_EQ(u.game, "Truco");
         // A start time without a game in the same message is ignored, so the running game keeps
         // its 5.
         EXPECT_EQ(u.gameSince, 5);
       }},
      {R"({"look":"no es un look"})", [](const UserState& u) { EXPECT_EQ(u.look, ""); }},
      {R"({"color":"#112233445566","banner":5,"bio":"  hola  "})", [](const UserState& u) {
         // The colour is cut to nine characters, the # and eight digits.
         EXPECT_EQ(u.color, "#11223344");
         EXPECT_EQ(u.banner, "");
         EXPECT_EQ(u.bio, "hola");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    // Each case works on a fresh copy, so no case sees the changes of the one before.
    UserState u = base;
    WsServer::applyProfile(u, parsed(c.msg));
    c.check(u);
  }
  // Multi-byte names are never cut inside a character.
  UserState u = base;
  JsonValue m;
  m["name"] = "a" + wide;
  WsServer::applyProfile(u, m);
  // The name is 41 bytes long: one for the "a" and two for each "é". A cut at 32 would split the
  // sixteenth "é", so the result stops at 31 bytes, the "a" and fifteen whole characters.
  EXPECT_EQ(u.name, "a" + wide.substr(0, 30));
  // A valid look is stored in its canonical form.
  Look look;
  const std::string canonical = look.toString();
  // Starts from an empty message again; otherwise the long name would be applied a second time.
  m = JsonValue();
  m["look"] = canonical;
  WsServer::applyProfile(u, m);
  EXPECT_EQ(u.look, canonical);
}

// A walkable point of the plan in the given room, and the first one of
// another row of the plan.
Vec2 pointIn(RoomId room, int skip = 0) {
  const MapGrid& plan = MapGrid::instance();
  // The rectangle limits the search; roomAt is still asked for each tile, so the point returned
  // belongs to the room by the plan's own answer.
  const TileRect r = MapGrid::roomTiles(static_cast<int>(room));
  for (int row = r.y; row < r.y + r.h; ++row)
    for (int col = r.x; col < r.x + r.w; ++col) {
      const Vec2 c = MapGrid::tileCenter(col, row);
      // The skip test stands last, so only matching tiles count down. With skip = 3, three matches
      // are passed over and the fourth is returned.
      if (plan.tileWalkable(col, row) && plan.roomAt(c.x, c.y) == room && skip-- <= 0) return c;
    }
  // Stands for "nothing found"; a caller can tell by the negative x.
  return {-1, -1};
}

JsonValue pos(Vec2 at, JsonValue facing = JsonValue(), bool moving = true) {
  JsonValue m = msgOf("POS");
  m["x"] = at.x;
  m["y"] = at.y;
  // A null facing leaves the key out altogether, which lets a test send a move without one.
  if (!facing.isNull()) m["facing"] = facing;
  m["moving"] = moving;
  return m;
}

TEST(RulesProfile, PositionsGoToTheOthersAndRoomChangesToEverybody) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember a, b;
  ASSERT_TRUE(a.join(host, "a", "Ana"));
  ASSERT_TRUE(b.join(host, "b", "Beto"));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(b.sync());
  a.clear();
  b.clear();
  const uint64_t version = host.house().stateVersion;

  const Vec2 living = pointIn(RoomId::Living, 3);
  ASSERT_GE(living.x, 0);
  ASSERT_TRUE(a.send(pos(living, 6)));
  ASSERT_TRUE(b.waitType("POS"));
  JsonValue p = b.last("POS");
  EXPECT_EQ(p.get("id").str(), "a");
  EXPECT_EQ(p.get("x").numberOr(0), living.x);
  // A facing outside the range is neither refused nor clamped to the nearest end: 6 arrives as 2,
  // its remainder by four.
  EXPECT_EQ(p.get("facing").numberOr(-1), 2);
  EXPECT_TRUE(p.get("moving").boolOr(false));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(b.sync());
  // The sender gets no echo of its own move.
  EXPECT_EQ(a.count("POS"), 0u);
  EXPECT_EQ(b.count("USER_UPDATE"), 0u); // same room

  const Vec2 kitchen = pointIn(RoomId::Kitchen);
  ASSERT_TRUE(a.send(pos(kitchen)));
  ASSERT_TRUE(b.waitType("USER_UPDATE"));
  ASSERT_TRUE(a.waitType("USER_UPDATE"));
  const auto types = b.types();
  // The order matters to a receiver: the move itself comes first, then the record with the new
  // room. The living room POS awaited above ensures that there are at least two entries to look
  // at.
  EXPECT_EQ(std::vector<std::string>(types.end() - 2, types.end()),
            (std::vector<std::string>{"POS", "USER_UPDATE"}));
  EXPECT_EQ(b.last("USER_UPDATE").get("user").get("room").str(), "kitchen");
  // The first move left the facing at 2. This one carried none, and a missing facing counts as 0,
  // not as "unchanged".
  EXPECT_EQ(host.user("a").facing, 0);

  // A wall, a missing coordinate or a stranger's position change nothing.
  Vec2 wall{-1, -1};
  for (int col = 0; col < MapGrid::kCols && wall.x < 0; ++col)
    if (MapGrid::instance().kindAt(col, 10) == MapGrid::kWall) wall = MapGrid::tileCenter(col, 10);
  ASSERT_TRUE(a.send(pos(wall)));
  JsonValue noX = pos(living);
  // Removes the key itself, so the host meets a missing coordinate and not a zero.
  noX.asObjectMut().erase("x");
  ASSERT_TRUE(a.send(noX));
  RulesMember stranger;
  ASSERT_TRUE(stranger.connect(host));
  ASSERT_TRUE(stranger.send(pos(living)));
  ASSERT_TRUE(stranger.sync());
  ASSERT_TRUE(a.sync());
  // B's round trip comes after those of both senders, so a wrongly relayed position would already
  // have been recorded.
  ASSERT_TRUE(b.sync());
  // Two from before, the living room and the kitchen; the three bad positions added none.
  EXPECT_EQ(b.count("POS"), 2u);
  EXPECT_EQ(host.user("a").x, kitchen.x);
  // Presence: no version, no save.
  EXPECT_EQ(host.house().stateVersion, version);

  // Unlike the welcome, a move checks the fixed plan only: furniture does
  // not stop it.
  const HouseState house = host.house();
  Vec2 onFurniture{-1, -1};
  for (int row = 0; row < MapGrid::kRows && onFurniture.x < 0; ++row)
    for (int col = 0; col < MapGrid::kCols && onFurniture.x < 0; ++col)
      if (MapGrid::instance().tileWalkable(col, row) && !house.navGrid->tileWalkable(col, row))
        onFurniture = MapGrid::tileCenter(col, row);
  ASSERT_GE(onFurniture.x, 0);
  ASSERT_TRUE(a.send(pos(onFurniture)));
  ASSERT_TRUE(b.waitType("POS", 3));
  EXPECT_EQ(host.user("a").x, onFurniture.x);
}

// The content of a saved house, as a member's PC offers it.
JsonValue offeredHouse(int64_t savedAt) {
  JsonValue h;
  // JSON numbers are doubles here; a time in milliseconds is far below 2^53, so it survives the
  // conversion exactly.
  h["savedAt"] = static_cast<double>(savedAt);
  h["mapVersion"] = 2;
  h["stateVersion"] = 5;
  // Asking for the array creates the key with an empty list. An offer without props is refused,
  // while one with an empty list counts as a house without furniture.
  h["props"].asArrayMut();
  return h;
}

// The googletest framework builds a new fixture for each TEST_F, so each one starts its own host.
// The joins must keep their order, since it decides who gets room 6 and who gets 7.
struct AdoptTest : ::testing::Test {
  RulesHost host;
  RulesMember a, b;
  void SetUp() override {
    ASSERT_TRUE(host.start());
    ASSERT_TRUE(a.join(host, "a", "Ana"));  // owns bedroom 6
    ASSERT_TRUE(b.join(host, "b", "Beto")); // owns bedroom 7
    ASSERT_TRUE(a.sync());
    ASSERT_TRUE(b.sync());
  }
  bool offer(RulesMember& m, const JsonValue& house) {
    JsonValue msg = msgOf("HOUSE_OFFER");
    msg["house"] = house;
    // A true result means that the host has handled the offer, not that it was adopted. Other
    // members may receive the SNAPSHOT later and need a wait of their own.
    return m.send(msg) && m.sync();
  }
};

TEST_F(AdoptTest, RefusedOffers) {
  const int64_t now = host.manual.unixMs();
  const int64_t current = host.house().savedAt;
  RulesMember c, stranger;
  ASSERT_TRUE(c.join(host, "c", "Caro"));
  // C joined third and was given room 8. Taking it away leaves a member without a bedroom, who has
  // no right to offer a house.
  ASSERT_TRUE(host.server.editHouse([](HouseState& s) { return s.roomOwners.erase(8) > 0; }));
  ASSERT_TRUE(stranger.connect(host));
  struct Case {
    const char* name;
    RulesMember* who;
    JsonValue house;
  };
  // An offer may run ahead of the host's clock by a limited time: 60001 ms is refused here, while
  // the next test gets 30000 ms accepted.
  JsonValue v1 = offeredHouse(now + 1000), noProps = offeredHouse(now + 1000), same = offeredHouse(current),
            future = offeredHouse(now + 60001);
  v1["mapVersion"] = 1;
  noProps.asObjectMut().erase("props");
  // Each row breaks one condition and is otherwise like an offer that would be adopted, so a
  // refusal can be traced to that condition.
  const std::vector<Case> cases = {
      {"owns no room", &c, offeredHouse(now + 1000)},
      {"not a member", &stranger, offeredHouse(now + 1000)},
      {"same savedAt", &a, same},
      {"too far ahead", &a, future},
      {"map version 1", &a, v1},
      {"no props", &a, noProps},
      {"not an object", &a, JsonValue("casa")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(offer(*k.who, k.house));
  }
  ASSERT_TRUE(b.sync());
  // B is the witness: an adopted house would have reached it as a SNAPSHOT.
  EXPECT_EQ(b.count("SNAPSHOT"), 0u);
  EXPECT_EQ(host.house().savedAt, current);

  // While offers are ignored even a good one is.
  host.server.stop();
  host.server.ignoreHouseOffers = true;
  ASSERT_TRUE(host.start());
  RulesMember again;
  // Joining as "a" gives this connection a bedroom, so the flag alone stands in the way of the
  // offer.
  ASSERT_TRUE(again.join(host, "a", "Ana"));
  ASSERT_TRUE(offer(again, offeredHouse(now + 1000)));
  EXPECT_EQ(again.count("SNAPSHOT"), 0u);
}

TEST_F(AdoptTest, AnOfferIsAdoptedWithItsOwnersCarriedOver) {
  const int64_t now = host.manual.unixMs();
  JsonValue house = offeredHouse(now + 30000);
  JsonValue& owners = house["roomOwners"];
  JsonValue o;
  o["room"] = "bed1"; // taken over by the offer: A's claim is not carried
  o["userId"] = "z";
  o["name"] = "Zoe";
  owners.push(o);
  o["room"] = "bed4";
  o["userId"] = "a"; // A owns another room there
  o["name"] = "Ana";
  owners.push(o);
  JsonValue bot;
  bot["id"] = "bot:keep";
  bot["name"] = "Robi";
  house["bots"].push(bot);
  JsonValue chat;
  chat["id"] = 40;
  chat["channel"] = "general";
  chat["text"] = "viejo";
  house["chat"].push(chat);

  // A bot record that the offer does not list disappears.
  {
    // The record is put straight into the live state, which other threads of the server use too,
    // hence the lock.
    std::lock_guard<std::mutex> l(host.server.stateMutex);
    UserState gone;
    gone.id = "bot:gone";
    gone.bot = true;
    host.server.state.users[gone.id] = gone;
  }
  // Read after the direct insertion and just before the offer, because the adoption must raise it
  // by exactly one.
  const uint64_t version = host.house().stateVersion;
  ASSERT_TRUE(offer(a, house));
  ASSERT_TRUE(b.waitType("SNAPSHOT"));
  const HouseState s = host.house();
  EXPECT_EQ(s.savedAt, now + 30000);
  EXPECT_EQ(s.stateVersion, version + 1);
  EXPECT_EQ(s.roomOwners.at(6).userId, "z");
  // "bed1" is room 6, so "bed4" is room 9. A already owns that one in the offer and therefore gets
  // no second room.
  EXPECT_EQ(s.roomOwners.at(9).userId, "a");
  EXPECT_EQ(s.roomOwners.at(7).userId, "b"); // nobody owned 7 there: carried over
  EXPECT_EQ(s.roomOwners.size(), 3u);
  EXPECT_EQ(s.users.count("bot:gone"), 0u);
  // Connected members are not part of an offered house, so adopting one must not drop them.
  EXPECT_EQ(s.users.count("a"), 1u);
  // The highest line id in the offer is 40, and the counter has to move past it so that new lines
  // get unused ids.
  EXPECT_EQ(host.server.nextChatId, 41u);
  // The offer's empty list replaces the furniture the house started with.
  EXPECT_TRUE(s.props.empty());
  const JsonValue file = host.savedFile();
  EXPECT_EQ(file.get("savedAt").numberOr(0), static_cast<double>(now + 30000));
  EXPECT_EQ(file.get("stateVersion").numberOr(0), static_cast<double>(version + 1));
  // State, file and SNAPSHOT must show the same version.
  EXPECT_EQ(b.last("SNAPSHOT").get("snapshot").get("stateVersion").numberOr(0),
            static_cast<double>(version + 1));
}

// Two hosts of one house number their lines and notes apart. Whichever side
// the rule keeps for the rest, the lines and notes of both stay, in time
// order and with ids of their own; a piece both hold stands where it was
// placed last, the rest of the furniture follows the offer rule.
TEST_F(AdoptTest, LinesAndNotesOfBothSidesAreKept) {
  auto chat = [](uint64_t id, int64_t ts, const char* author, const char* text) {
    ChatMessage m;
    m.id = id;
    m.channel = "general";
    m.authorId = author;
    m.text = text;
    m.ts = ts;
    return m;
  };
  auto note = [](const char* id, int64_t ms, const char* text) {
    FridgeNote n;
    n.id = id;
    n.timestampMs = ms;
    n.text = text;
    return n;
  };
  // Both sides use the id "p1", which makes the two records one and the same piece of furniture.
  auto sofa = [](float x, int64_t movedAt) {
    HouseProp p;
    p.id = "p1";
    p.kind = "sofa";
    p.x = x;
    p.y = 780;
    p.movedAt = movedAt;
    return p;
  };
  // The house moved its sofa to 1000 at 500; the copy has it at 760.
  struct Case {
    const char* name;
    int64_t offeredAfterHouse;
    int64_t copyMovedAt;
    float sofaX;
  };
  // The four rows cross the age of the copy with the time of its move. Only the move decides: 400
  // is before the house's 500, so x stays 1000, and 600 is after it, so x becomes 760, whichever
  // house is newer.
  for (const Case& c : {Case{"older copy, moved before", -1000, 400, 1000},
                        Case{"older copy, moved later", -1000, 600, 760},
                        Case{"newer copy, moved before", 1000, 400, 1000},
                        Case{"newer copy, moved later", 1000, 600, 760}}) {
    SCOPED_TRACE(c.name);
    // Resets the house in each round, as the round before left the merged lines and notes in it.
    ASSERT_TRUE(host.server.editHouse([&](HouseState& h) {
      h.chat = {chat(1, 100, "a", "antes"), chat(2, 300, "b", "aquí")};
      h.fridgeNotes = {note("n1", 50, "compartida"), note("n2", 250, "nota de aquí")};
      h.props = {sofa(1000, 500)};
      return true;
    }));
    // Read after the edit, which may itself have changed savedAt; the offsets of the copy count
    // from this value.
    const int64_t houseSavedAt = host.house().savedAt;
    HouseState copy;
    copy.chat = {chat(1, 100, "a", "antes"), chat(2, 200, "a", "allá")};
    copy.fridgeNotes = {note("n1", 50, "compartida"), note("n2", 150, "nota de allá")};
    copy.props = {sofa(760, c.copyMovedAt)};
    copy.savedAt = houseSavedAt + c.offeredAfterHouse;
    // Snapshots of earlier rounds are still recorded, so the wait has to ask for one more than the
    // present count.
    const size_t snapshots = b.count("SNAPSHOT");
    ASSERT_TRUE(offer(a, copy.savedJson()));
    ASSERT_TRUE(b.waitType("SNAPSHOT", snapshots + 1));

    const HouseState s = host.house();
    std::vector<std::string> lines;
    std::set<uint64_t> ids;
    for (const ChatMessage& m : s.chat) {
      lines.push_back(m.text);
      ids.insert(m.id);
    }
    // Sorted by ts: 100, 200 from the copy, then 300 from the house.
    EXPECT_EQ(lines, (std::vector<std::string>{"antes", "allá", "aquí"}));
    // A set drops duplicates, so three entries prove that no two lines share an id.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_GT(host.server.nextChatId, *ids.rbegin());
    std::vector<std::string> notes;
    std::set<std::string> noteIds;
    for (const FridgeNote& n : s.fridgeNotes) {
      notes.push_back(n.text);
      noteIds.insert(n.id);
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"compartida", "nota de allá", "nota de aquí"}));
    EXPECT_EQ(noteIds.size(), 3u);
    ASSERT_EQ(s.props.size(), 1u);
    EXPECT_EQ(s.props[0].x, c.sofaX);
    EXPECT_EQ(host.savedFile().get("chat").asArray().size(), 3u);
    EXPECT_EQ(b.last("SNAPSHOT").get("snapshot").get("chat").asArray().size(), 3u);
  }
}

TEST_F(AdoptTest, AnOfferOverTheLimitsIsAdoptedClamped) {
  const int64_t now = host.manual.unixMs();
  JsonValue house = offeredHouse(now + 1);
  // Over every limit, yet the whole offer fits in one message.
  const std::string longText(520, 'x');
  for (int i = 0; i < 900; ++i) {
    JsonValue p;
    p["id"] = "q" + std::to_string(i);
    p["kind"] = "planta";
    p["x"] = 10;
    p["y"] = 10;
    // Three long owners are enough to show the cut to 32 bytes; long ones on the other 897 pieces
    // would add over 460 kB to the single message.
    p["owner"] = i < 3 ? longText : std::string("Ana");
    house["props"].push(p);
  }
  for (int i = 0; i < 40; ++i) {
    JsonValue n;
    n["id"] = "n" + std::to_string(i + 1);
    n["text"] = longText;
    n["author"] = longText;
    house["fridgeNotes"].push(n);
  }
  for (int i = 0; i < 250; ++i)
    for (const char* ch : {"general", "memes"}) {
      JsonValue m;
      // Ids run from 1 to 500 across both channels, taking turns: odd ones in general, even ones
      // in memes.
      m["id"] = static_cast<double>(house["chat"].asArray().size() + 1);
      m["channel"] = ch;
      m["text"] = longText;
      house["chat"].push(m);
    }
  for (int i = 0; i < 130; ++i)
    for (const char* kind : {"sound", "image"}) {
      JsonValue f;
      char hash[33];
      // Gives each of the 260 files its own hash, with even numbers for images and odd ones for
      // sounds. The buffer of 33 holds 32 hex digits and the closing zero.
      std::snprintf(hash, sizeof hash, "%032x", i * 2 + (kind[0] == 's'));
      f["hash"] = std::string(hash);
      f["kind"] = kind;
      f["name"] = longText;
      house["library"].push(f);
    }
  for (int i = 0; i < 8; ++i) {
    JsonValue bot;
    bot["id"] = "bot:" + std::to_string(i);
    bot["name"] = longText;
    bot["greeting"] = longText;
    // The number at the front keeps the triggers distinct even after they are cut to 24 bytes;
    // otherwise they would merge into fewer than 30 replies.
    for (int r = 0; r < 31; ++r) bot["replies"]["t" + std::to_string(r) + longText] = longText;
    house["bots"].push(bot);
  }
  JsonValue poster;
  poster["slotId"] = "gaming";
  poster["title"] = longText;
  poster["subtitle"] = longText;
  house["posters"].push(poster);

  ASSERT_TRUE(offer(a, house));
  ASSERT_TRUE(b.waitType("SNAPSHOT"));
  const HouseState s = host.house();
  ASSERT_EQ(s.props.size(), 800u);
  // Furniture keeps the front of the list: q0 to q799 stay and the last hundred go. Notes and chat
  // do the opposite and keep the newest.
  EXPECT_EQ(s.props.back().id, "q799");
  EXPECT_EQ(s.props.front().owner.size(), 32u);
  ASSERT_EQ(s.fridgeNotes.size(), 30u);
  // Of n1 to n40 the first ten are dropped.
  EXPECT_EQ(s.fridgeNotes.front().id, "n11"); // the newest 30
  EXPECT_EQ(s.fridgeNotes.front().text.size(), 120u);
  size_t general = 0;
  for (const ChatMessage& m : s.chat) {
    // Adds the comparison as 0 or 1, which counts the lines of one channel.
    general += m.channel == "general";
    EXPECT_EQ(m.text.size(), 500u);
  }
  EXPECT_EQ(general, 200u);
  // The limit applies per channel: 250 lines in each become 200, so 400 remain and the last still
  // has id 500.
  EXPECT_EQ(s.chat.size(), 400u);
  EXPECT_EQ(s.chat.back().id, 500u);
  EXPECT_EQ(s.library.size(), 240u);
  EXPECT_EQ(s.library.front().name.size(), 32u);
  ASSERT_EQ(s.bots.size(), 6u);
  for (const HouseBot& bot : s.bots) {
    EXPECT_EQ(bot.name.size(), 24u);
    EXPECT_EQ(bot.greeting.size(), 200u);
    EXPECT_EQ(bot.replies.size(), 30u);
    for (const auto& [trigger, reply] : bot.replies) {
      EXPECT_LE(trigger.size(), 24u);
      EXPECT_EQ(reply.size(), 400u);
      EXPECT_EQ(reply, longText.substr(0, 400));
    }
  }
  // Searches by slot, as the list may hold posters for other slots too.
  for (const WallPoster& p : s.posters)
    if (p.slotId == "gaming") {
      EXPECT_EQ(p.title.size(), 36u);
      EXPECT_EQ(p.subtitle.size(), 48u);
    }
  // The file holds the clamped house.
  const JsonValue file = host.savedFile();
  EXPECT_EQ(file.get("props").asArray().size(), 800u);
  EXPECT_EQ(file.get("bots").asArray().size(), 6u);
}

} // namespace
} // namespace vl
