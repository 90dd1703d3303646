// The replica intake of the host's messages, fed straight into a prepared
// session (no connection).

#include "tests/session/session_fixtures.h"

#include "model/file_store.h"
#include "model/text.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

// The session is prepared but never started. Each test hands it a message and looks at the
// replica, the callbacks or the count of notifications right after, on the same thread, so the
// lists here need no lock. Time moves only when a test advances the clock.
class IntakeTest : public ::testing::Test {
protected:
  IntakeTest() : manager(clock.clock()) {
    HostConfig c = sessionConfig(dir, 7744, "me", "Yo");
    manager.prepare(c);
    notes.install(manager);
    std::lock_guard<std::mutex> lock(manager.callbacksMutex);
    manager.onChat = [this](const ChatMessage& m) { chats.push_back(m); };
    manager.onNudge = [this](const NudgeEvent& e) { nudges.push_back(e); };
  }

  void feed(const std::string& text) { manager.onWsText(text); }
  // Gives a copy, so the test can read it without holding the lock. An unknown id gives a default
  // record, not a failure.
  UserState user(const std::string& id) {
    std::lock_guard<std::mutex> lock(manager.stateMutex);
    auto it = manager.replica.users.find(id);
    return it == manager.replica.users.end() ? UserState() : it->second;
  }
  // Creates the record or moves an existing one; its other fields stay as they were. It takes
  // stateMutex, so a caller must not hold that lock already.
  void put(const std::string& id, float x, float y) {
    std::lock_guard<std::mutex> lock(manager.stateMutex);
    UserState& u = manager.replica.users[id];
    u.id = id;
    u.x = x;
    u.y = y;
  }

  TempDir dir;
  // The clock is declared before the manager because the manager is built from it and must not
  // outlive it.
  ManualClock clock;
  HostManager manager;
  Notes notes;
  std::vector<ChatMessage> chats;
  std::vector<NudgeEvent> nudges;
};

TEST_F(IntakeTest, SnapshotReplacesReplicaAndMovesOwnRecord) {
  {
    std::lock_guard<std::mutex> lock(manager.stateMutex);
    // A walk in progress, which the snapshot has to drop: the old path would lead away from the
    // new position.
    manager.replica.users["me"].path = {Vec2{1, 2}};
  }
  feed(R"({"type":"SNAPSHOT","snapshot":{"stateVersion":7,"hostOrder":["a","me"],)"
       R"("users":[{"id":"me","x":700,"y":500,"label":"Jugando","manual":true},{"id":"a","name":"Ana"}]}})");
  const HouseState s = manager.getStateCopy();
  EXPECT_EQ(s.stateVersion, 7u);
  ASSERT_EQ(s.users.size(), 2u);
  const UserState& own = s.users.at("me");
  EXPECT_TRUE(own.path.empty());
  // The drawn position jumps to the new one together with the record.
  EXPECT_TRUE(own.drawValid);
  EXPECT_EQ(own.drawX, 700);
  std::lock_guard<std::mutex> lock(manager.stateMutex);
  EXPECT_EQ(manager.localUser.x, 700);
  EXPECT_EQ(manager.localUser.y, 500);
  EXPECT_EQ(manager.localUser.label, "Jugando");
  EXPECT_TRUE(manager.localUser.manual);
  // The change stamp is wall-clock time, while typing, emotes and nudges are measured on the
  // monotonic clock.
  EXPECT_EQ(manager.changeStampMs.load(), clock.unixMs());
  EXPECT_EQ(notes.count.load(), 1);
}

TEST_F(IntakeTest, UserUpdateOfOwnRecordKeepsLocalPosition) {
  put("me", 100, 120);
  {
    std::lock_guard<std::mutex> lock(manager.stateMutex);
    manager.localUser.nowPlaying = "Tema nuevo"; // decided after the echoed message went out
  }
  // Every field differs from the local one, so each check below shows whether the host's value or
  // the local one won.
  feed(R"({"type":"USER_UPDATE","user":{"id":"me","x":900,"y":900,"room":"kitchen","facing":3,)"
       R"("moving":true,"label":"AFK","muted":true,"avatarIdx":4,"status":"dnd","nowPlaying":"x","name":"Otro"}})");
  const UserState own = user("me");
  EXPECT_EQ(own.x, 100);
  EXPECT_EQ(own.y, 120);
  // Position, facing, movement and room belong to this PC, so the echoed 3, true and "kitchen" are
  // all left aside.
  EXPECT_EQ(own.facing, 0);
  EXPECT_FALSE(own.moving);
  EXPECT_EQ(own.room, RoomId::Living);
  std::lock_guard<std::mutex> lock(manager.stateMutex);
  EXPECT_EQ(manager.localUser.label, "AFK");
  EXPECT_TRUE(manager.localUser.muted);
  EXPECT_EQ(manager.localUser.avatarIdx, 4);
  EXPECT_EQ(manager.localUser.status, UserStatus::Dnd);
  EXPECT_EQ(manager.localUser.name, "Yo"); // names are not taken
  // Nor the music, which this PC alone decides: the echo may be older, and
  // the next presence message carries the local one.
  EXPECT_EQ(manager.localUser.nowPlaying, "Tema nuevo");
}

TEST_F(IntakeTest, HostOrderGrowsOncePerMemberAndNeverForBots) {
  feed(R"({"type":"USER_UPDATE","user":{"id":"b"}})");
  feed(R"({"type":"USER_UPDATE","user":{"id":"b","label":"otra vez"}})");
  feed(R"({"type":"USER_UPDATE","user":{"id":"bot1","bot":true}})");
  feed(R"({"type":"USER_UPDATE","user":{"name":"sin id"}})");
  EXPECT_EQ(manager.getStateCopy().hostOrder, std::vector<std::string>{"b"});
  // Four messages but three notifications: the record without an id is dropped before anything is
  // told.
  EXPECT_EQ(notes.count.load(), 3);
  feed(R"({"type":"USER_REMOVE","id":"b"})");
  const HouseState s = manager.getStateCopy();
  EXPECT_TRUE(s.hostOrder.empty());
  EXPECT_EQ(s.users.count("b"), 0u);
  feed(R"({"type":"USER_REMOVE","id":"nadie"})");
  // Removing an unknown id still notifies: three before, one for "b" and one for "nadie".
  EXPECT_EQ(notes.count.load(), 5);
}

TEST_F(IntakeTest, PositionsOfOthersOnly) {
  put("a", 10, 10);
  {
    std::lock_guard<std::mutex> lock(manager.stateMutex);
    manager.replica.users["a"].facing = 2;
    manager.replica.users["a"].moving = true;
  }
  // A missing coordinate keeps its old value, but a missing facing or movement goes back to 0 and
  // false.
  feed(R"({"type":"POS","id":"a","y":55})");
  UserState a = user("a");
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 55);
  EXPECT_EQ(a.facing, 0);
  EXPECT_FALSE(a.moving);
  feed(R"({"type":"POS","id":"a","x":1,"facing":7,"moving":true})");
  a = user("a");
  // A facing of 7 is out of range and comes out as 3.
  EXPECT_EQ(a.facing, 3);
  EXPECT_TRUE(a.moving);
  const int before = notes.count.load();
  // The own position is decided here and an unknown id creates no record, so neither message
  // notifies.
  feed(R"({"type":"POS","id":"me","x":999})");
  feed(R"({"type":"POS","id":"ghost","x":999})");
  EXPECT_EQ(notes.count.load(), before);
  EXPECT_NE(user("me").x, 999);
}

TEST_F(IntakeTest, FurnitureSetReplaceAndDelete) {
  feed(R"({"type":"PROP_SET","prop":{"id":"p1","kind":"sofa","x":100,"y":100}})");
  // The same id replaces the piece in its place; the list doesn't grow.
  feed(R"({"type":"PROP_SET","prop":{"id":"p1","kind":"sofa","x":140,"y":100,"counter":1}})");
  feed(R"({"type":"PROP_SET","prop":{"kind":"sofa"}})"); // no id: not added
  HouseState s = manager.getStateCopy();
  ASSERT_EQ(s.props.size(), 1u);
  EXPECT_EQ(s.props[0].x, 140);
  EXPECT_EQ(s.props[0].counter, 1);
  feed(R"({"type":"PROP_DEL","propId":"zz"})");
  EXPECT_EQ(manager.getStateCopy().props.size(), 1u);
  feed(R"({"type":"PROP_DEL","propId":"p1"})");
  EXPECT_TRUE(manager.getStateCopy().props.empty());
  // Each of the five messages notified, also the piece without an id and the removal of an unknown
  // one.
  EXPECT_EQ(notes.count.load(), 5);
}

TEST_F(IntakeTest, ChatAnnouncesOthersOnlyAndClearsTyping) {
  put("a", 0, 0);
  feed(R"({"type":"TYPING","id":"a","channel":2})");
  // The mark is an end time on the monotonic clock, 4 s after the message, so it runs out without
  // a second message.
  EXPECT_EQ(user("a").typingUntilMs, clock.monotonicMs() + 4000);
  EXPECT_EQ(user("a").typingChannel, 2);
  // A channel out of range falls back to 0; the mark itself still holds.
  feed(R"({"type":"TYPING","id":"a","channel":99})");
  EXPECT_EQ(user("a").typingChannel, 0);
  feed(R"({"type":"CHAT_MSG","message":{"id":1,"channel":"general","authorId":"a","text":"hola"}})");
  EXPECT_EQ(user("a").typingUntilMs, 0);
  feed(R"({"type":"TYPING","id":"me"})");
  feed(R"({"type":"CHAT_MSG","message":{"id":2,"channel":"general","authorId":"me","text":"yo"}})");
  EXPECT_EQ(user("me").typingUntilMs, 0);
  // Both lines entered the replica, but the session's own is not announced, so nobody is alerted
  // to what they wrote themselves.
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0].text, "hola");
  EXPECT_EQ(manager.getStateCopy().chat.size(), 2u);

  feed(R"({"type":"CHAT_EDIT","message":{"id":1,"channel":"general","authorId":"a","text":"chau","edited":true}})");
  EXPECT_EQ(manager.getStateCopy().chat[0].text, "chau");
  feed(R"({"type":"CHAT_DEL","id":1})");
  const HouseState s = manager.getStateCopy();
  ASSERT_EQ(s.chat.size(), 1u);
  EXPECT_EQ(s.chat[0].id, 2u);
}

TEST_F(IntakeTest, ChatHistoryFollowsTheReplicaAndDeletesOutsideTheLock) {
  const std::string db = (dir.path() / "house.db").string();
  manager.history.open(db);
  // The database library may be absent from the machine. Then there is no history to check and the
  // test is skipped, not failed.
  if (!manager.history.isOpen()) GTEST_SKIP() << "libsqlite3.so.0 is not installed";
  feed(R"({"type":"CHAT_MSG","message":{"id":1,"channel":"general","authorId":"a","text":"uno","ts":10}})");
  feed(R"({"type":"CHAT_MSG","message":{"id":2,"channel":"general","authorId":"a","text":"dos","ts":20}})");
  EXPECT_EQ(manager.history.search("uno", 10).size(), 1u);
  // An edit whose message is not an object must leave both stored lines as they are.
  feed(R"({"type":"CHAT_EDIT","message":"no es objeto"})");
  feed(R"({"type":"CHAT_DEL","id":1})");
  EXPECT_TRUE(manager.history.search("uno", 10).empty());
  EXPECT_EQ(manager.history.search("dos", 10).size(), 1u);
}

TEST_F(IntakeTest, SyncsReplaceFridgeAndPosters) {
  feed(R"({"type":"FRIDGE_SYNC","stateVersion":9,"fridgeNotes":[{"id":"n1","text":"a"},{"text":"sin id"}]})");
  HouseState s = manager.getStateCopy();
  EXPECT_EQ(s.stateVersion, 9u);
  ASSERT_EQ(s.fridgeNotes.size(), 1u);
  // An empty list is a full state too and clears the notes. Without a version in the message the
  // last one, 9, stays.
  feed(R"({"type":"FRIDGE_SYNC","fridgeNotes":[]})");
  s = manager.getStateCopy();
  EXPECT_EQ(s.stateVersion, 9u);
  EXPECT_TRUE(s.fridgeNotes.empty());
  feed(R"({"type":"POSTER_SYNC","posters":[{"slotId":"gaming","title":"T"}]})");
  s = manager.getStateCopy();
  ASSERT_EQ(s.posters.size(), 2u); // the missing default comes back
}

TEST_F(IntakeTest, NudgeReactionNeedsBothWithinReach) {
  struct Case {
    const char* kind;
    float distance;
    const char* emote;
  };
  // The distance has to be under 130: at 129 both show the emote, at 130 neither does. "mate" and
  // an unknown kind have no emote even from close by.
  const Case cases[] = {{"abrazo", 129, "saludo"}, {"abrazo", 130, ""}, {"mate", 10, ""},
                        {"inventado", 10, ""},     {"baile", 0, "tango"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    put("a", 100, 100);
    put("b", 100 + c.distance, 100);
    {
      // put() keeps the emotes of the case before, so they are cleared here; otherwise an old one
      // could pass for this case's.
      std::lock_guard<std::mutex> lock(manager.stateMutex);
      manager.replica.users["a"].emote.clear();
      manager.replica.users["b"].emote.clear();
    }
    const int before = notes.count.load();
    const size_t nudgesBefore = nudges.size();
    JsonValue msg;
    msg["type"] = "NUDGE";
    msg["fromId"] = "a";
    msg["toId"] = "b";
    msg["fromName"] = "Ana";
    msg["kind"] = c.kind;
    feed(msg.dump());
    EXPECT_EQ(user("a").emote, c.emote);
    EXPECT_EQ(user("b").emote, c.emote);
    // The nudge is announced in every case, whether or not it moved the two figures.
    ASSERT_EQ(nudges.size(), nudgesBefore + 1);
    EXPECT_EQ(nudges.back().kind, c.kind);
    EXPECT_EQ(nudges.back().receivedMs, clock.monotonicMs());
    // A nudge goes out by its own callback and does not count as a notification.
    EXPECT_EQ(notes.count.load(), before);
  }
  // Without a kind the nudge counts as "mate".
  feed(R"({"type":"NUDGE","fromId":"a","toId":"b"})");
  EXPECT_EQ(nudges.back().kind, "mate");
}

TEST_F(IntakeTest, HandoffWakesTheManagerWithoutNotifying) {
  // Set by hand, as there is no connection, so that the message has something to take back.
  manager.connected = true;
  feed(R"({"type":"HOST_HANDOFF"})");
  EXPECT_FALSE(manager.connected);
  EXPECT_EQ(notes.count.load(), 0);
  std::lock_guard<std::mutex> lock(manager.wakeMutex);
  EXPECT_TRUE(manager.wakeRequested);
}

TEST_F(IntakeTest, BrokenTextsChangeNothing) {
  // In turn: nothing, a cut object, a list, a bare string, an unknown type and a type that is not
  // a text.
  for (const char* text : {"", "{", "[1,2]", "\"x\"", R"({"type":"DESCONOCIDO"})", R"({"type":5})"})
    feed(text);
  EXPECT_EQ(notes.count.load(), 0);
  // The one user left is the session's own, which prepare() put there.
  EXPECT_EQ(manager.getStateCopy().users.size(), 1u);
}

TEST_F(IntakeTest, PingEmoteAndStamps) {
  const int64_t now = clock.monotonicMs();
  auto pong = [](int64_t ts) { return R"({"type":"PONG","ts":)" + std::to_string(ts) + "}"; };
  // -1 marks a message that must leave the ping alone: a time of 0, none at all, or one in the
  // future. The last two give now - now = 0 and now - (now - 40) = 40. The manual clock has to
  // start above 40 ms for this.
  const std::pair<std::string, int32_t> cases[] = {{pong(0), -1},
                                                    {R"({"type":"PONG"})", -1},
                                                    {pong(now + 1), -1},
                                                    {pong(now), 0},
                                                    {pong(now - 40), 40}};
  int32_t expected = -1;
  for (const auto& [text, ping] : cases) {
    feed(text);
    // The cases share one session, so a message without effect is checked against the last ping
    // taken.
    if (ping >= 0) expected = ping;
    EXPECT_EQ(manager.pingMs.load(), expected) << text;
  }
  // A ping every few seconds must not wake an idle window.
  EXPECT_EQ(notes.count.load(), 0);
  put("a", 0, 0);
  feed(R"({"type":"EMOTE","id":"me","emote":"cumbia"})");
  feed(R"({"type":"EMOTE","id":"a","emote":"robot"})");
  feed(R"({"type":"EMOTE","id":"ghost","emote":"robot"})");
  EXPECT_TRUE(user("me").emote.empty());
  EXPECT_EQ(user("a").emote, "robot");
  EXPECT_EQ(user("a").emoteStartMs, now);

  // Content messages stamp the change even when they change nothing.
  manager.changeStampMs = 0;
  feed(R"({"type":"BOTS","bots":[]})");
  EXPECT_EQ(manager.changeStampMs.load(), clock.unixMs());
  manager.changeStampMs = 0;
  // A movement is no content: it changes the record but leaves the stamp at 0.
  feed(R"({"type":"POS","id":"a","x":5})");
  EXPECT_EQ(manager.changeStampMs.load(), 0);
}

TEST_F(IntakeTest, StreamFlowControl) {
  {
    std::lock_guard<std::mutex> lock(manager.streamMutex);
    // Two packets on their way. The byte count must be the sum of the sizes, 100 + 50.
    manager.inFlightSizes = {100, 50};
    manager.inFlightBytes = 150;
  }
  // An entry that is not a text becomes an empty string and keeps its place in the list.
  feed(R"({"type":"STREAM_VIEWERS","ids":["a",3,"b"]})");
  // Each of these releases the oldest packet: the 100 leaves and 50 bytes remain.
  feed(R"({"type":"STREAM_NEXT"})");
  feed(R"({"type":"STREAM_KEY"})");
  // "most" counts only as a real true. The text "si" gives level 1, and the true further down
  // gives level 2.
  feed(R"({"type":"STREAM_SLOW","most":"si"})");
  {
    std::lock_guard<std::mutex> lock(manager.streamMutex);
    EXPECT_EQ(manager.streamViewers, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(manager.inFlightBytes, 50u);
    EXPECT_EQ(manager.inFlightSizes.size(), 1u);
    EXPECT_EQ(manager.lastStreamNextMs, clock.monotonicMs());
  }
  EXPECT_TRUE(manager.streamKeyRequested);
  EXPECT_EQ(manager.streamSlowLevel.load(), 1);
  feed(R"({"type":"STREAM_SLOW","most":true})");
  EXPECT_EQ(manager.streamSlowLevel.load(), 2);
  EXPECT_EQ(notes.count.load(), 5);
}

TEST_F(IntakeTest, MatchesKeepTheLastTwoStates) {
  feed(R"({"type":"MATCHES","matches":[{"id":3,"kind":"sumo"},{"id":4}]})");
  feed(R"({"type":"MATCH","match":{"id":3,"phase":2}})");
  // The two states arrive 50 ms apart, and the difference checked at the end is that of their
  // arrival times.
  clock.advance(50);
  feed(R"({"type":"MATCH","match":{"id":3,"phase":3}})");
  std::lock_guard<std::mutex> lock(manager.matchesMutex);
  ASSERT_EQ(manager.matches.size(), 2u);
  // A single match updates the list's entry with its id, so there are still two.
  EXPECT_EQ(manager.matches[0].id, 3);
  EXPECT_EQ(manager.currentMatch.phase, 3);
  EXPECT_EQ(manager.previousMatch.phase, 2);
  EXPECT_EQ(manager.currentMatchMs - manager.previousMatchMs, 50);
}

// A tag of four bytes and whole blocks of 164: clip(2) has 332 bytes. The values wrap around at
// 256.
std::vector<uint8_t> clip(int blocks) {
  std::vector<uint8_t> b{'V', 'L', 'S', '1'};
  for (int i = 0; i < blocks * 164; ++i) b.push_back(static_cast<uint8_t>(i * 7));
  return b;
}

TEST_F(IntakeTest, FileDataStoredOnlyWhenValidAndMatching) {
  const std::vector<uint8_t> good = clip(2);
  const std::string hash = FileStore::hashOf(good);
  auto fileData = [](const std::vector<uint8_t>& bytes, const std::string& h) {
    JsonValue m;
    m["type"] = "FILE_DATA";
    m["hash"] = h;
    m["data"] = base64Encode(bytes.data(), bytes.size());
    return m.dump();
  };
  // Valid bytes under the hash of another clip: the hash is worked out again from the data and
  // must agree.
  feed(fileData(good, FileStore::hashOf(clip(3))));
  EXPECT_FALSE(manager.fileStore.has(hash));
  std::vector<uint8_t> bad = good;
  bad.push_back(0);
  // Here the hash is right, but 333 bytes are not a whole number of blocks, so the format alone
  // refuses them.
  feed(fileData(bad, FileStore::hashOf(bad)));
  EXPECT_FALSE(manager.fileStore.has(FileStore::hashOf(bad)));
  feed(fileData(good, hash));
  EXPECT_TRUE(manager.fileStore.has(hash));
  EXPECT_EQ(manager.sharedFile(hash), manager.fileStore.pathOf(hash));
}

TEST_F(IntakeTest, BinaryMessagesChecked) {
  std::vector<std::vector<uint8_t>> streams;
  std::vector<VoicePacket> voices;
  {
    std::lock_guard<std::mutex> lock(manager.callbacksMutex);
    // The handlers hold local vectors by reference. They run inside the onWsBinary calls below,
    // while those vectors exist.
    manager.onStreamPacket = [&](const std::vector<uint8_t>& b) { streams.push_back(b); };
    manager.onVoice = [&](const VoicePacket& p) { voices.push_back(p); };
  }
  // The kind is at byte 5, then width and height in two bytes each, low byte first: 2560 is
  // 0x0A00, so byte 6 is 0x00 and byte 7 is 0x0A.
  auto stream = [](uint8_t kind, uint16_t w, uint16_t h) {
    std::vector<uint8_t> b(20, 0);
    b[0] = 'S';
    b[5] = kind;
    b[6] = static_cast<uint8_t>(w);
    b[7] = static_cast<uint8_t>(w >> 8);
    b[8] = static_cast<uint8_t>(h);
    b[9] = static_cast<uint8_t>(h >> 8);
    return b;
  };
  struct Case {
    std::vector<uint8_t> bytes;
    bool passes;
  };
  // The cases sit at the limits: 2560 by 1440 passes, a width of 2561 or a height of 15 doesn't.
  // Kind 3 passes even with a size of 0 by 0, kind 4 is unknown, and the last message ends before
  // its size fields.
  const Case cases[] = {{stream(1, 2560, 1440), true}, {stream(1, 2561, 100), false},
                        {stream(0, 100, 15), false},   {stream(3, 0, 0), true},
                        {stream(4, 100, 100), false},  {std::vector<uint8_t>{'S', 0, 0, 0, 0, 3}, false}};
  size_t expected = 0;
  for (const Case& c : cases) {
    manager.onWsBinary(c.bytes);
    if (c.passes) ++expected;
    EXPECT_EQ(streams.size(), expected);
  }
  VoicePacket p;
  p.flags = 1;
  // The number and the sender have different bytes throughout, so a swapped byte order would show.
  p.seq = 0x1234;
  p.sender = 0xA0B0C0D0;
  p.room = 6;
  p.frame[163] = 9;
  const auto wire = p.serialize();
  std::vector<uint8_t> v(wire.begin(), wire.end());
  // The length must be exact: one byte less or one more and the packet is dropped.
  manager.onWsBinary(std::vector<uint8_t>(v.begin(), v.end() - 1));
  std::vector<uint8_t> longer = v;
  longer.push_back(0);
  manager.onWsBinary(longer);
  EXPECT_TRUE(voices.empty());
  manager.onWsBinary(v);
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].seq, 0x1234);
  EXPECT_EQ(voices[0].sender, 0xA0B0C0D0u);
  EXPECT_EQ(voices[0].room, 6);
  EXPECT_EQ(voices[0].frame[163], 9);
}

} // namespace
} // namespace vl::test
