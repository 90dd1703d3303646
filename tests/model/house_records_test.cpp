/*
 * Checks the single records that make up a house: UserState, Look, ChatMessage, HouseProp,
 * SharedFile, WallPoster, HouseBot and FridgeNote. Each JSON test reads a value with fromJson,
 * writes a record with toJson, or chains the two to see what survives. The common rule is that a
 * member of the wrong kind counts as missing and a value that is not an object gives the default
 * record. Numbers that do not fit are wrapped, clamped or defaulted, depending on the field. Other
 * tests cover Look's text form, the tiles a prop stands on, and the fields a user record takes
 * over from its predecessor.
 */
#include "model/records.h"
#include "model/user_state.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

JsonValue parsed(std::string_view text) {
  JsonValue v;
  std::string err;
  EXPECT_TRUE(JsonValue::parse(text, v, &err)) << err << " in " << text;
  return v;
}

TEST(UserStateJson, DefaultRecordWritesTheAlwaysMembersOnly) {
  UserState u;
  JsonValue j = u.toJson();
  // Fixes the exact text, so a new member that is always written breaks this test. Optional
  // members such as "game", "look" and "pet" must be absent, and so must local ones such as drawX.
  EXPECT_EQ(j.dump(),
            "{\"avatarIdx\":-1,\"bubbleExpiresMs\":0,\"bubbleText\":\"\",\"color\":\"#4EA8DE\","
            "\"deafened\":false,\"facing\":0,\"hostAddr\":\"\",\"id\":\"\",\"isHost\":false,"
            "\"label\":\"En casa\",\"manual\":false,\"moving\":false,\"muted\":false,\"name\":\"Jugador\","
            "\"nowPlaying\":\"\",\"room\":\"living\",\"sessionId\":0,\"speaking\":false,"
            "\"status\":\"available\",\"x\":0,\"y\":0}");
}

TEST(UserStateJson, OptionalMembersTravelTogether) {
  UserState u;
  u.game = "Minecraft"; // gameSince 0 still goes with it
  u.bot = true;
  u.pet = "gato";
  JsonValue j = u.toJson();
  EXPECT_TRUE(j.has("game"));
  EXPECT_TRUE(j.has("gameSince"));
  EXPECT_EQ(j.get("bot"), JsonValue(true));
  EXPECT_EQ(j.get("pet").str(), "gato");
  EXPECT_FALSE(j.has("look"));

  UserState v;
  // A start time without a game is not written, because the game name decides for both members.
  v.gameSince = 5;
  JsonValue k = v.toJson();
  EXPECT_FALSE(k.has("game"));
  EXPECT_FALSE(k.has("gameSince"));
  EXPECT_FALSE(k.has("bot"));
}

TEST(UserStateJson, ReadingRules) {
  // Facing wraps modulo 4, so 6 becomes 2. The session id is 2^32 + 1 with a fraction; the
  // fraction is cut and the low 32 bits leave 1.
  UserState a = UserState::fromJson(parsed(R"({"room":"bed3","status":"ausente","facing":6,"sessionId":4294967297.9})"));
  EXPECT_EQ(a.room, static_cast<RoomId>(8));
  EXPECT_EQ(a.status, UserStatus::Away);
  EXPECT_EQ(a.facing, 2);
  EXPECT_EQ(a.sessionId, 1u); // low 32 bits

  // The room must be given by name: the number 4 is not taken as room 4 but falls back to the
  // living room. Facing -1 wraps to 3, and the number 1 is not accepted for a boolean.
  UserState b = UserState::fromJson(parsed(R"({"room":4,"facing":-1,"name":7,"x":"12","avatarIdx":3.9,"muted":1})"));
  EXPECT_EQ(b.room, RoomId::Living);
  EXPECT_EQ(b.facing, 3);
  EXPECT_EQ(b.name, "Jugador"); // wrong kind counts as missing
  EXPECT_EQ(b.x, 0.0f);
  EXPECT_EQ(b.avatarIdx, 3);
  EXPECT_FALSE(b.muted);

  // Integers saturate at the limits of their type, whereas a float that is too large falls back to
  // its default.
  UserState c = UserState::fromJson(parsed(R"({"avatarIdx":1e300,"bubbleExpiresMs":-1e300,"x":1e300})"));
  EXPECT_EQ(c.avatarIdx, INT32_MAX);
  EXPECT_EQ(c.bubbleExpiresMs, INT64_MIN);
  EXPECT_EQ(c.x, 0.0f); // beyond float range counts as missing

  // Not an object: the default record.
  UserState d = UserState::fromJson(parsed("[1,2]"));
  EXPECT_EQ(d.toJson(), UserState().toJson());
}

TEST(UserStateJson, RoundTripKeepsTravellingMembers) {
  // x and y are binary fractions that a float holds exactly, so the whole documents can be
  // compared. 0.1 below is not such a value.
  JsonValue in = parsed(R"({"id":"abc","sessionId":42,"name":"Ana","color":"#112233","avatarIdx":4,
    "room":"kitchen","label":"Jugando","manual":true,"muted":true,"deafened":true,"speaking":true,
    "isHost":true,"hostAddr":"10.0.0.2","bubbleText":"hola","bubbleExpiresMs":1767225600123,
    "nowPlaying":"Tango","game":"Doom","gameSince":1700000000000,"look":"1,2,3","pet":"pato",
    "bio":"ñandú","banner":"#7c5cff,#2b1a66","stream":"s1","bot":true,"status":"dnd",
    "x":100.5,"y":200.25,"facing":1,"moving":true})");
  EXPECT_EQ(UserState::fromJson(in).toJson(), in);

  // Normalised on the way back.
  JsonValue odd = parsed(R"({"facing":7,"room":"sotano","status":"ocupado","gameSince":9,"x":0.1})");
  JsonValue back = UserState::fromJson(odd).toJson();
  EXPECT_EQ(back.get("facing"), JsonValue(3));
  EXPECT_EQ(back.get("room").str(), "living");
  EXPECT_EQ(back.get("status").str(), "busy");
  EXPECT_FALSE(back.has("gameSince"));
  // The position was stored as a float, so it comes back as the double nearest to 0.1f and not as
  // 0.1.
  EXPECT_EQ(back.get("x").numberOr(0), static_cast<double>(0.1f));
}

TEST(UserStateJson, KeepAnimationFromCarriesOnlyLocalFields) {
  UserState old;
  old.name = "Viejo";
  // The reported position differs from the drawn one, to show that x and y stay with the new
  // record while drawX and drawY move over.
  old.x = 5;
  old.drawX = 11;
  old.drawY = 12;
  old.drawValid = true;
  old.walkPhase = 3;
  old.path = {{1, 2}, {3, 4}};
  old.emote = "saludo";
  old.emoteStartMs = 77;
  old.petX = 8;
  old.petY = 9;
  old.petPhase = 0.5f;
  old.petFacing = 1;
  old.typingUntilMs = 99;
  old.typingChannel = 2;

  UserState fresh;
  fresh.name = "Nuevo";
  fresh.x = 50;
  fresh.y = 60;
  fresh.keepAnimationFrom(old);
  EXPECT_EQ(fresh.name, "Nuevo");
  EXPECT_EQ(fresh.x, 50);
  EXPECT_EQ(fresh.y, 60);
  EXPECT_EQ(fresh.drawX, 11);
  EXPECT_EQ(fresh.drawY, 12);
  EXPECT_TRUE(fresh.drawValid);
  EXPECT_EQ(fresh.walkPhase, 3);
  EXPECT_EQ(fresh.path, old.path);
  EXPECT_EQ(fresh.emote, "saludo");
  EXPECT_EQ(fresh.emoteStartMs, 77);
  EXPECT_EQ(fresh.petX, 8);
  EXPECT_EQ(fresh.petY, 9);
  EXPECT_EQ(fresh.petPhase, 0.5f);
  EXPECT_EQ(fresh.petFacing, 1);
  EXPECT_EQ(fresh.typingUntilMs, 99);
  EXPECT_EQ(fresh.typingChannel, 2);

  // Passing the record itself must not empty its path or emote.
  fresh.keepAnimationFrom(fresh);
  EXPECT_EQ(fresh.path, old.path);
}

TEST(LookText, ParseCases) {
  // Ten values are needed, or eight if slot 8 is still 0; nine, or a trailing comma, fail. Text
  // that is no number reads as 0 and junk after digits is ignored, so "ab" gives 0 and "1x" gives
  // 1. A value beyond its slot's options is stored as 0 and makes the parse fail, as 8 does in
  // slot 0.
  struct Case {
    const char* text;
    int slot8Before;
    bool ok;
    std::array<int32_t, 10> after;
  } cases[] = {
      {"1,2,3,4,5,6,7,8,0,1", 0, true, {1, 2, 3, 4, 5, 6, 7, 8, 0, 1}},
      {"1,2,3,4,5,6,7,8", 0, true, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
      {"1,2,3,4,5,6,7,8", 2, false, {1, 2, 3, 4, 5, 6, 7, 8, 2, 0}},
      {"1,2,3,4,5,6,7,8,0", 0, false, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
      {"1,2,3,4,5,6,7,8,0,1,", 0, false, {1, 2, 3, 4, 5, 6, 7, 8, 0, 1}},
      {"1,2,3,4,5,6,7,8,0,1x", 0, true, {1, 2, 3, 4, 5, 6, 7, 8, 0, 1}},
      {"8,0,0,0,0,0,0,0,0,0", 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1,2,99", 0, false, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"", 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {" +1,ab,0,4,0,0,16,0,8,13", 0, true, {1, 0, 0, 4, 0, 0, 16, 0, 8, 13}},
      {"-1", 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Look look;
    // Slots the text does not reach keep their old value, so the eight-value row that starts with
    // 2 here ends with 2.
    look.slots[8] = c.slot8Before;
    EXPECT_EQ(Look::parse(c.text, look), c.ok) << c.text;
    // Checked for failed parses too: false does not mean that the look was left untouched.
    EXPECT_EQ(look.slots, c.after) << c.text;
  }
}

TEST(LookText, ToStringRoundTrips) {
  Look look;
  look.slots = {3, 1, 0, 2, 5, 6, 0, 1, 0, 0};
  EXPECT_EQ(look.toString(), "3,1,0,2,5,6,0,1,0,0");
  Look back;
  EXPECT_TRUE(Look::parse(look.toString(), back));
  EXPECT_EQ(back.slots, look.slots);
  EXPECT_EQ(Look().toString(), "0,0,0,0,0,0,0,0,0,0");
  // Seventeen options allow 0 to 16, which is why 16 is accepted in slot 6 above.
  EXPECT_EQ(Look::kOptions()[6], 17);
}

TEST(HouseRecordsJson, ChatMessage) {
  ChatMessage m;
  // The result is 2^53; one more could not be held by a double and would come back as a different
  // id.
  m.id = 9007199254740993ull - 1; // exact in a double
  m.channel = "general";
  m.text = "hola";
  m.ts = 1700000000123;
  JsonValue j = m.toJson();
  EXPECT_FALSE(j.has("edited"));
  ChatMessage back = ChatMessage::fromJson(j);
  EXPECT_EQ(back.id, m.id);
  EXPECT_EQ(back.ts, m.ts);
  EXPECT_EQ(back.author, "Anon");
  m.edited = true;
  EXPECT_EQ(m.toJson().get("edited"), JsonValue(true));

  ChatMessage e = ChatMessage::fromJson(parsed("{}"));
  EXPECT_EQ(e.id, 0u);
  EXPECT_EQ(e.author, "Anon");
  EXPECT_FALSE(e.edited);
  // A negative id becomes 0 and does not wrap to a huge unsigned number.
  EXPECT_EQ(ChatMessage::fromJson(parsed(R"({"id":-5})")).id, 0u);
}

TEST(HouseRecordsJson, PropReadingAndFootprint) {
  HouseProp p = HouseProp::fromJson(parsed(R"({"id":"p1","kind":5,"x":"12","y":45.5})"));
  EXPECT_EQ(p.kind, "planta");
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 45.5f);
  EXPECT_EQ(p.owner, "Casa");
  // An older or foreign name is translated while reading, so later code sees only "lampara".
  EXPECT_EQ(HouseProp::fromJson(parsed(R"({"kind":"lamp"})")).kind, "lampara");

  HouseProp unknown;
  // A kind that is not in the furniture table is no error: def() falls back to the plant, which
  // also sets the size to 1 x 1.
  unknown.kind = "nave_espacial";
  EXPECT_EQ(unknown.def().kind, "planta");
  EXPECT_EQ(unknown.tiles().w, 1);
  EXPECT_EQ(unknown.tiles().h, 1);

  // A tile is 20 units wide and the first tile is clamped to the 96 x 80 grid: 5000 / 20 = 250
  // becomes 95, and 1700 / 20 = 85 becomes 79. The size is not cut, so a 3 x 2 table at column 95
  // reaches past the edge.
  struct Case {
    float x, y;
    int tx, ty;
  } cases[] = {{-5, 0, 0, 0}, {19.99f, 0, 0, 0}, {20, 0, 1, 0}, {5000, 1700, 95, 79}};
  for (const auto& c : cases) {
    HouseProp q;
    q.kind = "mesa";
    q.x = c.x;
    q.y = c.y;
    EXPECT_EQ(q.tiles(), (TileRect{c.tx, c.ty, 3, 2})) << c.x;
  }

  HouseProp flat;
  flat.id = "a";
  flat.kind = "mesa";
  flat.counter = 3;
  JsonValue j = flat.toJson();
  // flip is written only when set; reading must take its absence as false.
  EXPECT_FALSE(j.has("flip"));
  EXPECT_FALSE(HouseProp::fromJson(j).flip);
  EXPECT_EQ(HouseProp::fromJson(j).counter, 3);
}

TEST(HouseRecordsJson, LibraryEntry) {
  SharedFile s;
  s.hash = std::string(32, 'a');
  s.kind = "sound";
  JsonValue js = s.toJson();
  // Size and wall flag belong to props only, so a sound leaves them out.
  EXPECT_FALSE(js.has("w"));
  EXPECT_FALSE(js.has("wall"));
  s.kind = "prop";
  JsonValue jp = s.toJson();
  EXPECT_EQ(jp.get("wall"), JsonValue(false));
  EXPECT_EQ(jp.get("w"), JsonValue(1));

  // The width is cut to a whole number and then held between 1 and 4.
  struct Case {
    const char* json;
    int w;
  } cases[] = {{R"({"w":0})", 1}, {R"({"w":9})", 4}, {R"({"w":2.7})", 2}, {"{}", 1}, {R"({"w":-3})", 1}};
  for (const auto& c : cases) EXPECT_EQ(SharedFile::fromJson(parsed(c.json)).w, c.w) << c.json;

  SharedFile pic;
  pic.hash = std::string(32, 'f');
  pic.w = 2;
  pic.h = 3;
  pic.wall = true;
  // The kind name carries the size, the wall mark "w" and the hash. findFurniture can therefore
  // answer for it although nothing here adds a row first.
  EXPECT_EQ(pic.propKind(), "u2x3w:" + pic.hash);
  const FurnitureDef* row = findFurniture(pic.propKind());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->w, 2);
  EXPECT_EQ(row->h, 3);
  EXPECT_EQ(row->layer, 3);
}

// The preset wraps into 0 to 4, so -1 gives 4 and 7 gives 2. The last row shows the order of
// steps: -1e12 first saturates to -2147483648, which wraps to 2; wrapping it directly would give
// 0.
TEST(HouseRecordsJson, PosterPresetWrapsAndAuthorDefaults) {
  struct Case {
    const char* json;
    int preset;
  } cases[] = {{R"({"presetIdx":-1})", 4}, {R"({"presetIdx":7})", 2}, {R"({"presetIdx":"2"})", 0},
               {R"({"presetIdx":5})", 0},  {R"({"presetIdx":-1e12})", 2}};
  for (const auto& c : cases) {
    WallPoster p = WallPoster::fromJson(parsed(c.json));
    EXPECT_EQ(p.presetIdx, c.preset) << c.json;
    EXPECT_EQ(p.author, "Grupo");
  }
  WallPoster p{"gaming", "t", "s", 3, "yo"};
  EXPECT_EQ(WallPoster::fromJson(p.toJson()).toJson(), p.toJson());
}

TEST(HouseRecordsJson, BotReading) {
  // The text "false" is not a boolean, so wander keeps its default of true. The reply with a
  // number stays under its key, with an empty answer.
  HouseBot d = HouseBot::fromJson(parsed(R"({"wander":"false","replies":{"!hola":"buenas","!n":5}})"));
  EXPECT_TRUE(d.wander);
  EXPECT_EQ(d.name, "Bot");
  ASSERT_EQ(d.replies.size(), 2u);
  EXPECT_EQ(d.replies.at("!hola"), "buenas");
  EXPECT_EQ(d.replies.at("!n"), "");
  JsonValue j = d.toJson();
  EXPECT_EQ(j.dump(), R"({"greeting":"","id":"","look":"","name":"Bot","owner":"","pet":"","replies":{"!hola":"buenas","!n":""},"wander":true})");
  EXPECT_FALSE(HouseBot::fromJson(parsed(R"({"wander":false})")).wander);
}

TEST(HouseRecordsJson, NonObjectsGiveDefaults) {
  // An empty array, null, a number and a string, so no other JSON kind is mistaken for an object.
  for (const char* text : {"[]", "null", "5", "\"x\""}) {
    JsonValue v = parsed(text);
    EXPECT_EQ(ChatMessage::fromJson(v).toJson(), ChatMessage().toJson());
    EXPECT_EQ(HouseBot::fromJson(v).toJson(), HouseBot().toJson());
    EXPECT_EQ(WallPoster::fromJson(v).toJson(), WallPoster().toJson());
    EXPECT_EQ(SharedFile::fromJson(v).toJson(), SharedFile().toJson());
    FridgeNote n = FridgeNote::fromJson(v);
    EXPECT_EQ(n.author, "Anon");
    EXPECT_TRUE(n.id.empty());
    HouseProp p = HouseProp::fromJson(v);
    EXPECT_EQ(p.kind, "planta");
    EXPECT_EQ(p.owner, "Casa");
  }
}

} // namespace
} // namespace vl
