/*
 * Checks how a HouseState turns into JSON documents and back: the saved file, the snapshot, and
 * the ten content members they share. Some tests build a house with furnishDefault or filledHouse,
 * write it, read it into a second house and compare the two documents. Others feed hand-written
 * JSON to one reader to pin down what it keeps, drops or replaces by a default. The two full
 * readers differ: the saved file decides mapCurrent and leaves stateVersion alone, while the
 * snapshot sets stateVersion, users and hostOrder and leaves mapCurrent alone.
 */
#include "model/house_state.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

JsonValue parsed(std::string_view text) {
  JsonValue v;
  std::string err;
  // An expectation and not an assertion, because the ASSERT macros need a function that returns
  // void. After a failed parse the test goes on with whatever v holds.
  EXPECT_TRUE(JsonValue::parse(text, v, &err)) << err << " in " << text;
  return v;
}

// A house with something in every part.
HouseState filledHouse() {
  HouseState h;
  // Supplies the props and the matching navigation grid that SnapshotRoundTrip compares.
  h.furnishDefault();
  UserState a;
  a.id = "aaaa";
  a.name = "Ana";
  a.x = 100;
  a.y = 600;
  UserState b;
  b.id = "bbbb";
  b.bot = true;
  b.look = "1,2,3,4,5,6,7,8,0,1";
  h.users[a.id] = a;
  h.users[b.id] = b;
  // The time in milliseconds needs more than 32 bits, so a reader that narrowed it would break the
  // round trips.
  h.fridgeNotes.push_back({"n1", "Ana", "comprar yerba", 1700000000000});
  h.posters.push_back({"study", "Silencio", "", 3, "Ana"});
  ChatMessage m;
  m.id = 7;
  m.channel = "memes";
  m.authorId = "aaaa";
  m.author = "Ana";
  // The quotes, the non-ASCII letter and the line break make the text pass through escaping on the
  // way out and back.
  m.text = "jaja \"ñ\"\n";
  m.ts = 1700000000001;
  m.edited = true;
  h.chat.push_back(m);
  // Styles are keyed by room number: 4 is written as "balcony" and 8 as "bed3". A wall of -1 is
  // also what a missing wall reads as.
  h.roomStyles[4] = {2, -1};
  h.roomStyles[8] = {15, 10};
  h.roomOwners[8] = {"aaaa", "Ana"};
  h.library.push_back({std::string(32, 'c'), "prop", "Cuadro", "Ana", 2, 3, true});
  h.library.push_back({std::string(32, 'd'), "sound", "Risa", "Ana", 1, 1, false});
  HouseBot bot;
  bot.id = "bot1";
  bot.owner = "aaaa";
  bot.replies["!hola"] = "buenas";
  h.bots.push_back(bot);
  h.stats["aaaa"].name = "Ana";
  h.stats["aaaa"].games["fulbo"] = {3, 1};
  // An entry with no name and no games must still be written, as SnapshotRoundTrip checks in the
  // exact stats text.
  h.stats["bbbb"].name = "";
  h.savedAt = 1767225600000;
  h.hostOrder = {"aaaa", "bbbb"};
  h.stateVersion = 42;
  return h;
}

TEST(HouseDocuments, FurnishedHouseSavesAndReloadsByteForByte) {
  HouseState h;
  h.furnishDefault();
  std::string text = h.savedJson().dump(true, 0);

  HouseState back;
  back.applySavedJson(parsed(text));
  EXPECT_TRUE(back.mapCurrent);
  // Stops the test here on a wrong count, since front() and back() on an empty list would be
  // undefined.
  ASSERT_EQ(back.props.size(), 232u);
  EXPECT_EQ(back.props.front().id, "d1");
  EXPECT_EQ(back.props.back().id, "d232");
  EXPECT_EQ(back.savedJson().dump(true, 0), text);

  // The pretty form and its key order.
  EXPECT_EQ(text.rfind("{\n  \"bots\": [],\n  \"chat\": [],\n", 0), 0u);
  EXPECT_EQ(text.back(), '}');
  std::vector<size_t> at;
  for (const char* key : {"bots", "chat", "fridgeNotes", "library", "mapVersion", "posters", "props", "roomOwners",
                          "roomStyles", "savedAt", "stateVersion", "stats"}) {
    // The line break and the two-space indent tie the search to top-level members; the same key
    // inside a record sits deeper and does not match.
    at.push_back(text.find("\n  \"" + std::string(key) + "\": "));
    // Has to stop the test: npos is the largest size_t, so a missing last key would still look
    // sorted below.
    ASSERT_NE(at.back(), std::string::npos) << key;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  EXPECT_NE(text.find("\"mapVersion\": 2,"), std::string::npos);
  EXPECT_EQ(text.find("users"), std::string::npos);
  EXPECT_EQ(text.find("hostOrder"), std::string::npos);
}

TEST(HouseDocuments, FreshHouseDocuments) {
  HouseState h;
  HouseState back;
  // The value goes straight from writer to reader, without text in between. The unfurnished house
  // still writes an empty "props" list, and that is enough for mapCurrent to become true.
  back.applySavedJson(h.savedJson());
  EXPECT_EQ(back.posters.size(), 2u);
  EXPECT_EQ(back.savedAt, 0);
  EXPECT_TRUE(back.mapCurrent);
  EXPECT_TRUE(back.props.empty());

  JsonValue snap = h.toSnapshotJson();
  // Empty lists are written as empty arrays and not left out.
  EXPECT_EQ(snap.get("users"), JsonValue(JsonValue::Array{}));
  EXPECT_EQ(snap.get("hostOrder"), JsonValue(JsonValue::Array{}));
  EXPECT_EQ(snap.get("stateVersion"), JsonValue(1));
  EXPECT_FALSE(snap.has("mapVersion"));
  EXPECT_EQ(snap.get("roomOwners"), JsonValue(JsonValue::Array{}));
  // Styles are an object keyed by room name, while the owners above are an array of records.
  EXPECT_EQ(snap.get("roomStyles"), JsonValue(JsonValue::Object{}));
}

TEST(HouseDocuments, SnapshotRoundTrip) {
  HouseState h = filledHouse();
  JsonValue snap = h.toSnapshotJson();
  HouseState back;
  // Going through text also covers number formatting and string escapes, which passing the value
  // directly would skip.
  back.applySnapshotJson(parsed(snap.dump()));
  EXPECT_EQ(back.toSnapshotJson(), snap);
  EXPECT_EQ(back.stateVersion, 42u);

  // Members nobody knows are ignored, at the top and inside records.
  JsonValue extra = snap;
  extra["type"] = "WELCOME";
  extra["zzz"] = JsonValue(JsonValue::Array{1, 2});
  extra["users"].asArrayMut()[0]["nuevo"] = true;
  extra["props"].asArrayMut()[0]["peso"] = 3;
  extra["chat"].asArrayMut()[0]["reacciones"] = JsonValue(JsonValue::Object{});
  HouseState other;
  other.applySnapshotJson(extra);
  EXPECT_EQ(other.toSnapshotJson(), snap);
  // These compare the structures themselves, because a loss in both the reader and the writer
  // could leave the documents equal.
  EXPECT_EQ(back.hostOrder, h.hostOrder);
  EXPECT_EQ(back.users.size(), 2u);
  EXPECT_EQ(back.roomOwners, h.roomOwners);
  EXPECT_EQ(back.roomStyles, h.roomStyles);
  EXPECT_EQ(back.stats, h.stats);
  EXPECT_FALSE(back.mapCurrent); // the snapshot reader leaves it alone
  // The grid follows the furniture.
  EXPECT_NE(back.navGrid.get(), &MapGrid::instance());
  EXPECT_EQ(back.navGrid->blocked, h.navGrid->blocked);

  // Exact forms of the three documents.
  EXPECT_EQ(snap.get("roomOwners").dump(), R"([{"name":"Ana","room":"bed3","userId":"aaaa"}])");
  EXPECT_EQ(snap.get("roomStyles").dump(), R"({"balcony":{"floor":2,"wall":-1},"bed3":{"floor":15,"wall":10}})");
  EXPECT_EQ(snap.get("stats").dump(), R"({"aaaa":{"games":{"fulbo":[3,1]},"name":"Ana"},"bbbb":{"games":{},"name":""}})");
}

TEST(HouseDocuments, SavedFileRoundTripAndContentKeys) {
  HouseState h = filledHouse();
  JsonValue saved = h.savedJson();
  EXPECT_FALSE(saved.has("users"));
  EXPECT_EQ(saved.get("stateVersion"), JsonValue(42));
  HouseState back;
  // A value different from both the default 1 and the file's 42, so that either one leaking in
  // would show.
  back.stateVersion = 5;
  back.applySavedJson(parsed(saved.dump(true)));
  EXPECT_EQ(back.stateVersion, 5u); // not read from the file
  EXPECT_TRUE(back.users.empty());
  // The writer does put stateVersion in the file, so it has to match before the two documents can
  // be compared.
  back.stateVersion = 42;
  EXPECT_EQ(back.savedJson(), saved);

  // contentToJson leaves other members alone and turns a non-object into one.
  JsonValue out = parsed(R"({"type":"WELCOME"})");
  h.contentToJson(out);
  EXPECT_EQ(out.get("type").str(), "WELCOME");
  // The ten content members plus the "type" that was already there.
  EXPECT_EQ(out.asObject().size(), 11u);
  JsonValue arr = parsed("[1]");
  h.contentToJson(arr);
  EXPECT_EQ(arr.asObject().size(), 10u);
}

TEST(HouseDocuments, SavePersistentStateWritesThePrettyFile) {
  test::TempDir dir;
  HouseState h = filledHouse();
  std::string path = (dir / "house_state.json").string();
  h.savePersistentState(path);
  // The file holds exactly the dumped text, with no line break added at the end.
  EXPECT_EQ(test::readFile(path), h.savedJson().dump(true, 0));
  // A folder that does not exist: nothing is written, nothing fails.
  h.savePersistentState((dir / "missing" / "house_state.json").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(HouseDocuments, MapVersionDecidesWhetherFurnitureStays) {
  // Furniture stays only if the file has a "props" member and a numeric mapVersion that is
  // accepted: 2 and 2.5 pass, while 1, -2, the text "2" and a missing member do not. Notes, chat
  // and posters are kept in every row.
  struct Case {
    const char* mapVersion; // JSON text of the member, or null for none
    bool withProps;
    bool current;
  } cases[] = {{"2", true, true},      {"2.5", true, true},  {"1", true, false}, {nullptr, true, false},
               {"\"2\"", true, false}, {"2", false, false}, {"-2", true, false}};
  for (const auto& c : cases) {
    std::string doc = R"({"fridgeNotes":[{"id":"n1"}],"chat":[{"text":"hola"}],"posters":[{"slotId":"x"}])";
    if (c.withProps) doc += R"(,"props":[{"id":"p1","kind":"mesa"}])";
    if (c.mapVersion) doc += std::string(",\"mapVersion\":") + c.mapVersion;
    doc += "}";
    HouseState h;
    h.applySavedJson(parsed(doc));
    EXPECT_EQ(h.mapCurrent, c.current) << doc;
    EXPECT_EQ(h.props.size(), c.current ? 1u : 0u) << doc;
    EXPECT_EQ(h.fridgeNotes.size(), 1u);
    EXPECT_EQ(h.chat.size(), 1u);
    // The poster for slot "x" plus the two defaults, "gaming" and "living", which are added
    // because the file has neither.
    EXPECT_EQ(h.posters.size(), 3u);
  }
}

TEST(HouseDocuments, ContentReaderReplacesKeepsAndDrops) {
  HouseState h = filledHouse();
  h.posters[0].title = "cambiado";
  // No "posters": the house's posters stay; every other part is emptied.
  h.applyContentJson(parsed("{}"));
  EXPECT_EQ(h.posters.size(), 3u);
  EXPECT_EQ(h.posters[0].title, "cambiado");
  EXPECT_TRUE(h.chat.empty());
  EXPECT_TRUE(h.props.empty());
  EXPECT_TRUE(h.fridgeNotes.empty());
  EXPECT_TRUE(h.library.empty());
  EXPECT_TRUE(h.bots.empty());
  EXPECT_TRUE(h.stats.empty());
  EXPECT_TRUE(h.roomOwners.empty());
  EXPECT_TRUE(h.roomStyles.empty());
  EXPECT_EQ(h.savedAt, 0);
  EXPECT_EQ(h.users.size(), 2u); // untouched
  EXPECT_EQ(h.hostOrder.size(), 2u);
  EXPECT_EQ(h.stateVersion, 42u);

  // An empty list is not the same as a missing one: it replaces the house's posters, and the two
  // defaults then fill the gap.
  h.applyContentJson(parsed(R"({"posters":[]})"));
  ASSERT_EQ(h.posters.size(), 2u);
  EXPECT_EQ(h.posters[0].slotId, "gaming");
  // The posters without a slotId or with an empty one are dropped. "living" stays first and the
  // missing "gaming" is appended after it.
  h.applyContentJson(parsed(R"({"posters":[{"title":"sin lugar"},{"slotId":"","title":"vacio"},{"slotId":"living","title":"L"}]})"));
  ASSERT_EQ(h.posters.size(), 2u);
  EXPECT_EQ(h.posters[0].title, "L");
  EXPECT_EQ(h.posters[1].slotId, "gaming");
  // A member of the wrong kind counts as an empty list and not as a missing one, so the "living"
  // poster from the step before is lost and the defaults come back in their own order.
  h.applyContentJson(parsed(R"({"posters":"no"})"));
  EXPECT_EQ(h.posters.size(), 2u);
  EXPECT_EQ(h.posters[0].slotId, "gaming");

  // Empty ids are dropped; chat messages never are, and the chat is not capped.
  std::string doc = R"({"fridgeNotes":[{"id":""},{"text":"x"},{"id":"n2"}],)"
                    R"("props":[{"kind":"mesa"},{"id":"","kind":"mesa"},{"id":"p","kind":"mesa"}],)"
                    R"("bots":[{"name":"b"},{"id":"b1"},{"id":"b1"}],"chat":[)";
  // 300 messages in one channel go past the 200 that addChat allows, which shows that the reader
  // does not use that cap.
  for (int i = 0; i < 300; ++i) doc += std::string(i ? "," : "") + R"({"channel":"general"})";
  doc += R"(,{},5,"x"],"savedAt":1234.9})";
  h.applyContentJson(parsed(doc));
  EXPECT_EQ(h.fridgeNotes.size(), 1u);
  EXPECT_EQ(h.props.size(), 1u);
  // Both records with the id "b1" stay: the reader drops empty ids but does not remove duplicates.
  EXPECT_EQ(h.bots.size(), 2u);
  // The 300 messages plus {}, 5 and "x", each of which becomes a default message.
  EXPECT_EQ(h.chat.size(), 303u);
  EXPECT_EQ(h.chat.back().author, "Anon");
  EXPECT_EQ(h.savedAt, 1234);
  h.applyContentJson(parsed(R"({"savedAt":"1234"})"));
  EXPECT_EQ(h.savedAt, 0);
  h.applyContentJson(parsed(R"({"savedAt":-1234.9})"));
  // Fractions are cut toward zero; rounding down would give -1235.
  EXPECT_EQ(h.savedAt, -1234);
}

TEST(HouseDocuments, SnapshotMembersAndHostOrder) {
  HouseState h;
  UserState ana;
  ana.id = "ana";
  // Drawing position, path and emote exist only on this side. The reader must carry them over from
  // the old record with the same id when it replaces the user.
  ana.drawX = 33;
  ana.drawY = 44;
  ana.drawValid = true;
  ana.path = {{1, 1}, {2, 2}};
  ana.emote = "cumbia";
  h.users["ana"] = ana;
  UserState gone;
  gone.id = "gone";
  h.users["gone"] = gone;
  h.mapCurrent = true;

  // Entries without a usable id are dropped, and of the two "bob" records the later one wins.
  // hostOrder keeps only its non-empty strings, in order.
  h.applySnapshotJson(parsed(R"({"stateVersion":9.7,
    "users":[{"id":"ana","name":"Ana","x":500},{"id":"","name":"nadie"},{"name":"sin id"},
             {"id":"bob","name":"Bob 1"},{"id":"bob","name":"Bob 2"},7],
    "hostOrder":["ana",5,"","bob",null]})"));
  EXPECT_EQ(h.stateVersion, 9u);
  ASSERT_EQ(h.users.size(), 2u);
  const UserState& a = h.users.at("ana");
  EXPECT_EQ(a.name, "Ana");
  EXPECT_EQ(a.x, 500);
  EXPECT_EQ(a.drawX, 33);
  EXPECT_EQ(a.drawY, 44);
  EXPECT_TRUE(a.drawValid);
  EXPECT_EQ(a.path.size(), 2u);
  EXPECT_EQ(a.emote, "cumbia");
  EXPECT_EQ(h.users.at("bob").name, "Bob 2");
  // Users missing from the new list are removed, not merged.
  EXPECT_EQ(h.users.count("gone"), 0u);
  EXPECT_EQ(h.hostOrder, (std::vector<std::string>{"ana", "bob"}));
  EXPECT_TRUE(h.mapCurrent);

  // Not an object: everything it replaces is emptied; posters complete.
  h.chat.push_back({});
  h.applySnapshotJson(parsed("[]"));
  EXPECT_TRUE(h.users.empty());
  EXPECT_TRUE(h.hostOrder.empty());
  EXPECT_TRUE(h.chat.empty());
  EXPECT_EQ(h.stateVersion, 1u);
  EXPECT_EQ(h.posters.size(), 2u);
  // A version given as text falls back to 1, and an object where the users array belongs gives no
  // users.
  h.applySnapshotJson(parsed(R"({"stateVersion":"7","users":{"id":"x"}})"));
  EXPECT_EQ(h.stateVersion, 1u);
  EXPECT_TRUE(h.users.empty());
}

TEST(HouseDocuments, RoomOwnersReader) {
  HouseState h;
  // Only bedrooms can have owners, and a later entry for the same room replaces the earlier one:
  // "bed3" ends with u3. Bedroom n has number n + 5, so "bed10" is 15. A name of the wrong kind
  // becomes empty but does not cost the entry.
  h.applyRoomOwnersJson(parsed(R"([{"room":"bed3","userId":"u1","name":"Uno"},
    {"room":"kitchen","userId":"u2"},{"room":"bed3","userId":"u3","name":"Tres"},
    {"userId":"u4"},{"room":5,"userId":"u5"},{"room":"bed10","userId":"u6","name":7},
    {"room":"bed1","userId":"","name":"Vacio"},{"room":"bed2","name":"Sin id"}])"));
  ASSERT_EQ(h.roomOwners.size(), 2u);
  EXPECT_EQ(h.roomOwners.at(8), (RoomOwner{"u3", "Tres"}));
  EXPECT_EQ(h.roomOwners.at(15), (RoomOwner{"u6", ""}));
  // An owner without an id is skipped, so it never matches an unnamed connection.
  EXPECT_EQ(h.bedroomOf(""), -1);
  EXPECT_EQ(h.roomOwners.count(6), 0u);

  h.applyRoomOwnersJson(parsed(R"({"room":"bed1"})"));
  // A value that is not an array clears the owners instead of keeping the old ones.
  EXPECT_TRUE(h.roomOwners.empty());
}

TEST(HouseDocuments, RoomStylesReader) {
  HouseState h;
  h.applyRoomStylesJson(parsed(R"({"bed2":{"floor":16,"wall":3},"patio":{"floor":2.9},
    "sotano":{"floor":1,"wall":1},"living":{"floor":5,"wall":11},"study":{"floor":-2,"wall":"3"},
    "kitchen":7})"));
  // Floor 16 is out of range and becomes -1, while the valid wall beside it stays. Each half is
  // judged on its own.
  EXPECT_EQ(h.roomStyles.at(7), (RoomStyle{-1, 3}));
  EXPECT_EQ(h.roomStyles.at(4), (RoomStyle{2, -1}));
  // "living" and "sotano" both name the living room: the later key wins.
  EXPECT_EQ(h.roomStyles.at(3), (RoomStyle{1, 1}));
  EXPECT_EQ(h.roomStyles.at(2), (RoomStyle{-1, -1}));
  // The entry for "kitchen" is the number 7; it still creates a style, with both halves at -1.
  EXPECT_EQ(h.roomStyles.at(1), (RoomStyle{-1, -1}));
  EXPECT_EQ(h.roomStyles.size(), 5u);
  h.applyRoomStylesJson(parsed("[1]"));
  EXPECT_TRUE(h.roomStyles.empty());
}

TEST(HouseDocuments, StatsAndLibraryReaders) {
  HouseState h;
  // A game needs an array of exactly two elements. So "sumo" with one, "motos" with three and
  // "cuatro" as an object are dropped, while "fulbo" stays with its bad second element read as 0.
  h.applyStatsJson(parsed(R"({"u1":{"name":"Ana","games":{"fulbo":[2,"x"],"sumo":[1],"motos":[1,2,3],
    "otro":[4.9,-1],"cuatro":{"a":1}}},"u2":{"games":[]},"u3":5})"));
  ASSERT_EQ(h.stats.size(), 3u);
  const PlayerStats& s = h.stats.at("u1");
  EXPECT_EQ(s.name, "Ana");
  ASSERT_EQ(s.games.size(), 2u);
  EXPECT_EQ(s.games.at("fulbo"), std::make_pair(2, 0));
  EXPECT_EQ(s.games.at("otro"), std::make_pair(4, -1));
  EXPECT_TRUE(h.stats.at("u2").games.empty());
  // A player whose value is not an object is kept as a default entry.
  EXPECT_EQ(h.stats.at("u3").name, "");

  std::string good(32, 'a');
  // A hash must be 32 lowercase hex digits. The entries with 31 characters, an uppercase "A" and a
  // "g" are dropped; the repeated good hash and its unknown kind both pass.
  std::string doc = "[{\"hash\":\"" + good + "\",\"kind\":\"sound\"},{\"hash\":\"" + good.substr(1) +
                    "\"},{\"hash\":\"" + std::string(31, 'a') + "A\"},{\"hash\":\"" + std::string(31, 'a') +
                    "g\"},{\"hash\":\"" + good + "\",\"kind\":\"raro\"}]";
  h.applyLibraryJson(parsed(doc));
  ASSERT_EQ(h.library.size(), 2u);
  EXPECT_EQ(h.library[1].kind, "raro");
  h.applyBotsJson(parsed(R"([{"id":"b"},{"id":""}])"));
  EXPECT_EQ(h.bots.size(), 1u);
}

TEST(HouseDocuments, InfiniteNumbersCountAsMissing) {
  // 1e400 reads as an infinity; every reader takes its default instead of
  // converting it.
  HouseState h;
  h.applySnapshotJson(parsed(R"({"stateVersion":1e400,"savedAt":-1e400,
    "users":[{"id":"a","avatarIdx":1e400,"x":1e400,"y":-1e400,"facing":1e400,"sessionId":1e400}],
    "props":[{"id":"p","kind":"mesa","x":1e400,"counter":-1e400}],
    "chat":[{"id":1e400,"ts":-1e400}],"posters":[{"slotId":"s","presetIdx":1e400}],
    "library":[{"hash":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","kind":"prop","w":1e400,"h":-1e400}],
    "roomStyles":{"bed1":{"floor":1e400,"wall":-1e400}},
    "stats":{"u":{"games":{"fulbo":[1e400,-1e400]}}}})"));
  EXPECT_EQ(h.stateVersion, 1u);
  EXPECT_EQ(h.savedAt, 0);
  const UserState& u = h.users.at("a");
  // The default differs by field: -1 here, 0 for positions and ids, 1 for the library sizes below.
  EXPECT_EQ(u.avatarIdx, -1);
  EXPECT_EQ(u.x, 0.0f);
  EXPECT_EQ(u.y, 0.0f);
  EXPECT_EQ(u.facing, 0);
  EXPECT_EQ(u.sessionId, 0u);
  ASSERT_EQ(h.props.size(), 1u);
  EXPECT_EQ(h.props[0].x, 0.0f);
  EXPECT_EQ(h.props[0].counter, 0);
  ASSERT_EQ(h.chat.size(), 1u);
  EXPECT_EQ(h.chat[0].id, 0u);
  EXPECT_EQ(h.chat[0].ts, 0);
  EXPECT_EQ(h.posters[0].presetIdx, 0);
  ASSERT_EQ(h.library.size(), 1u);
  EXPECT_EQ(h.library[0].w, 1);
  EXPECT_EQ(h.library[0].h, 1);
  EXPECT_EQ(h.roomStyles.at(6), (RoomStyle{-1, -1}));
  EXPECT_EQ(h.stats.at("u").games.at("fulbo"), std::make_pair(0, 0));

  HouseState saved;
  saved.applySavedJson(parsed(R"({"mapVersion":1e400,"props":[{"id":"p"}]})"));
  // An infinite mapVersion acts like a missing one, so the furniture goes too.
  EXPECT_FALSE(saved.mapCurrent);
  EXPECT_TRUE(saved.props.empty());
}

} // namespace
} // namespace vl
