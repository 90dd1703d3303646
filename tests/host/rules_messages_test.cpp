/*
 * Runs a live host and one or more member connections in one test process and checks what the host
 * does with their messages. A test starts a RulesHost, joins or merely connects RulesMember
 * objects, sends frames and then compares three views: the frames each member recorded, the
 * HouseState copied out of the host, and the saved file. Frames arrive asynchronously, so an
 * expected frame is awaited with waitType or waitFor. An absent one is checked after sync(), a
 * round trip that ends with a PONG and so shows that the earlier messages of that connection were
 * handled.
 */
#include "tests/host/rules_fixture.h"

#include "model/map_grid.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vl {
namespace {

using test::msgOf;
using test::RulesHost;
using test::RulesMember;
namespace fs = std::filesystem;

// Scans the list because a snapshot carries its users as an array, while HouseState keeps them in
// a map keyed by id.
bool hasUser(const JsonValue& snapshot, const std::string& id) {
  for (const JsonValue& u : snapshot.get("users").asArray())
    if (u.get("id").str() == id) return true;
  return false;
}

TEST(RulesMessages, MembersAreWelcomedAndTheOthersSeeThemComeAndGo) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember a, b;
  ASSERT_TRUE(a.join(host, "aaaa", "Ana"));
  const JsonValue welcomeA = a.last("WELCOME");
  // Sessions count from 1 on a fresh host; the name peer_1 and the calls to seePeerAs(1, ...)
  // further down rely on it.
  EXPECT_EQ(welcomeA.get("sessionId").numberOr(0), 1);
  EXPECT_FALSE(welcomeA.get("snapshot").get("props").asArray().empty()); // default furniture
  EXPECT_TRUE(hasUser(welcomeA.get("snapshot"), "aaaa"));
  // WELCOME comes first; then the member's own record and its new bedroom.
  ASSERT_TRUE(a.waitType("ROOM_OWNERS"));
  EXPECT_EQ(a.types().front(), "WELCOME");
  EXPECT_EQ(a.ofType("USER_UPDATE").front().get("user").get("id").str(), "aaaa");

  ASSERT_TRUE(b.join(host, "bbbb", "Beto"));
  EXPECT_TRUE(hasUser(b.last("WELCOME").get("snapshot"), "aaaa"));
  EXPECT_TRUE(hasUser(b.last("WELCOME").get("snapshot"), "bbbb"));
  // waitType("USER_UPDATE") would return at once here, since A has already recorded the update
  // about itself. The loop therefore looks for the update that carries B's id.
  ASSERT_TRUE(test::waitFor([&] {
    for (const JsonValue& u : a.ofType("USER_UPDATE"))
      if (u.get("user").get("id").str() == "bbbb") return true;
    return false;
  }));
  {
    const HouseState s = host.house();
    EXPECT_EQ(s.hostOrder, (std::vector<std::string>{"aaaa", "bbbb"}));
    // Bedrooms are handed out in join order from room 6 up, so the second member gets 7.
    EXPECT_EQ(s.bedroomOf("aaaa"), 6);
    EXPECT_EQ(s.bedroomOf("bbbb"), 7);
    // The host is the first session when no host id is set: it is local.
    EXPECT_TRUE(s.users.at("aaaa").isHost);
    EXPECT_FALSE(s.users.at("bbbb").isHost);
    EXPECT_EQ(s.users.at("bbbb").hostAddr, "127.0.0.1");
  }

  b.client.disconnect();
  ASSERT_TRUE(a.waitType("USER_REMOVE"));
  EXPECT_EQ(a.last("USER_REMOVE").get("id").str(), "bbbb");
  // Leaving drops the user record but not the entry in roomOwners, so the two must be looked up
  // separately.
  EXPECT_EQ(host.house().users.count("bbbb"), 0u);
  // The bedroom stays with its owner across visits.
  EXPECT_EQ(host.house().bedroomOf("bbbb"), 7);
}

TEST(RulesMessages, HelloRules) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  // Without an id the member is named after its session.
  RulesMember anon;
  ASSERT_TRUE(anon.connect(host));
  ASSERT_TRUE(anon.send(msgOf("HELLO")));
  ASSERT_TRUE(anon.waitType("WELCOME"));
  // This is the host's first connection, session 1, which gives the id peer_1.
  EXPECT_EQ(host.house().users.count("peer_1"), 1u);

  // A welcomed connection cannot become someone else; the same id again is
  // welcomed again.
  RulesMember a;
  ASSERT_TRUE(a.join(host, "a", "Ana"));
  JsonValue other = msgOf("HELLO");
  other["id"] = "b";
  ASSERT_TRUE(a.send(other));
  // The refused HELLO causes no frame to wait for. After the round trip, a WELCOME count still at
  // 1 shows it was turned down and not just late.
  ASSERT_TRUE(a.sync());
  EXPECT_EQ(a.count("WELCOME"), 1u);
  EXPECT_EQ(host.house().users.count("b"), 0u);
  JsonValue again = msgOf("HELLO");
  again["id"] = "a";
  ASSERT_TRUE(a.send(again));
  // The count of 2 matters: the first WELCOME is already recorded and would satisfy a plain wait.
  ASSERT_TRUE(a.waitType("WELCOME", 2));

  // Positions: free floor is kept, a wall or solid furniture is not.
  const HouseState s = host.house();
  // A negative x means "not found yet" and keeps the first match of each kind.
  Vec2 wall{-1, -1}, floor{-1, -1}, furniture{-1, -1};
  const MapGrid& plan = MapGrid::instance();
  for (int row = 0; row < MapGrid::kRows; ++row)
    for (int col = 0; col < MapGrid::kCols; ++col) {
      const Vec2 c = MapGrid::tileCenter(col, row);
      // The wall has to be picked before the next line, which skips the tiles the plan does not
      // let anyone walk on.
      if (wall.x < 0 && plan.kindAt(col, row) == MapGrid::kWall) wall = c;
      if (!plan.tileWalkable(col, row)) continue;
      // The plan knows the fixed building, while navGrid also takes the furniture into account. A
      // tile that is free in the plan but blocked in navGrid therefore lies under a piece of
      // furniture.
      if (s.navGrid->tileWalkable(col, row)) {
        // The floor tile must not be in the living room: refused positions end up there, so a
        // kitchen tile tells "kept" apart from "replaced".
        if (floor.x < 0 && plan.roomAt(c.x, c.y) == RoomId::Kitchen) floor = c;
      } else if (furniture.x < 0) {
        furniture = c;
      }
    }
  ASSERT_GE(floor.x, 0);
  ASSERT_GE(furniture.x, 0);
  struct Case {
    const char* id;
    Vec2 at;
    bool kept;
  };
  for (const Case& c : {Case{"on-floor", floor, true}, Case{"in-wall", wall, false},
                        Case{"on-sofa", furniture, false}}) {
    SCOPED_TRACE(c.id);
    RulesMember m;
    JsonValue extra;
    extra["x"] = c.at.x;
    extra["y"] = c.at.y;
    ASSERT_TRUE(m.join(host, c.id, "X", extra));
    const UserState u = host.user(c.id);
    if (c.kept) {
      EXPECT_EQ(u.x, c.at.x);
      EXPECT_EQ(u.room, RoomId::Kitchen);
    } else {
      // A refused position does not refuse the member: the join succeeds and the host picks a
      // walkable point in the living room instead.
      EXPECT_EQ(u.room, RoomId::Living);
      EXPECT_TRUE(s.navGrid->isPointWalkable(u.x, u.y));
    }
  }

  // A bot gets no bedroom and no place in the host order.
  RulesMember bot;
  JsonValue flag;
  flag["bot"] = true;
  ASSERT_TRUE(bot.join(host, "bot:1", "Robi", flag));
  const HouseState after = host.house();
  EXPECT_EQ(after.bedroomOf("bot:1"), -1);
  EXPECT_EQ(std::count(after.hostOrder.begin(), after.hostOrder.end(), "bot:1"), 0);
}

TEST(RulesMessages, ANewConnectionTakesTheMemberOver) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember watcher, first, second;
  ASSERT_TRUE(watcher.join(host, "w", "Watcher"));
  ASSERT_TRUE(first.join(host, "m", "Mia"));
  ASSERT_TRUE(second.join(host, "m", "Mia"));
  // The host itself closes the older connection once a second one says HELLO with the same id.
  ASSERT_TRUE(test::waitFor([&] { return !first.client.isConnected(); }));
  // Checked after the first connection is gone: its end must not remove the member, whose record
  // by then belongs to the newer session.
  ASSERT_TRUE(watcher.sync());
  EXPECT_EQ(watcher.count("USER_REMOVE"), 0u);
  EXPECT_EQ(host.user("m").sessionId, second.session);
}

TEST(RulesMessages, HostRightsFollowTheConnectionNotTheClaimedId) {
  {
    SCOPED_TRACE("host id set");
    RulesHost host;
    ASSERT_TRUE(host.start("boss"));
    // Makes session 1 appear to come from another machine. It has to be set before the member
    // connects, because the address decides whether the connection counts as local.
    host.seePeerAs(1, "192.168.1.50");
    RulesMember remote;
    ASSERT_TRUE(remote.connect(host));
    JsonValue hello = msgOf("HELLO");
    hello["id"] = "boss";
    ASSERT_TRUE(remote.send(hello));
    ASSERT_TRUE(remote.sync());
    // The host id is reserved for local connections, so this HELLO gets no WELCOME and leaves no
    // user record. The connection stays open and may try again with another id.
    EXPECT_EQ(remote.count("WELCOME"), 0u);
    EXPECT_EQ(host.house().users.count("boss"), 0u);
    // Under another id the same connection is an ordinary member.
    hello["id"] = "visita";
    ASSERT_TRUE(remote.send(hello));
    ASSERT_TRUE(remote.waitType("WELCOME"));
    EXPECT_FALSE(host.user("visita").isHost);
    EXPECT_EQ(host.user("visita").hostAddr, "192.168.1.50");

    RulesMember local;
    ASSERT_TRUE(local.join(host, "boss", "Jefa"));
    // Same id as the refused attempt, but this connection is local, so it is both welcomed and
    // given host rights.
    EXPECT_TRUE(host.user("boss").isHost);
  }
  {
    SCOPED_TRACE("no host id: the first session counts only when local");
    RulesHost host;
    ASSERT_TRUE(host.start());
    host.seePeerAs(1, "10.0.0.7");
    RulesMember remote, local;
    ASSERT_TRUE(remote.join(host, "r", "Remota"));
    ASSERT_TRUE(local.join(host, "l", "Local"));
    // Each member meets one half of the rule: "r" is session 1 but not local, "l" is local but
    // session 2. Neither becomes host.
    EXPECT_FALSE(host.user("r").isHost);
    EXPECT_FALSE(host.user("l").isHost); // not session 1
  }
}

TEST(RulesMessages, OpenTypesWorkBeforeHelloAndWelcomedOnlyOnesFallThrough) {
  RulesHost host;
  // The handler may run on a thread other than the test's, so both sides take this mutex before
  // they touch the list.
  std::mutex m;
  std::vector<std::string> play;
  host.server.handlers.playMessage = [&](WsServer&, const WsServer::ConnPtr&, const std::string& type,
                                         const JsonValue&) {
    std::lock_guard<std::mutex> l(m);
    play.push_back(type);
  };
  ASSERT_TRUE(host.start());
  RulesMember stranger;
  ASSERT_TRUE(stranger.connect(host));
  JsonValue ping = msgOf("PING");
  ping["ts"] = 77;
  ASSERT_TRUE(stranger.send(ping));
  ASSERT_TRUE(stranger.send(msgOf("PING")));
  // Only a number comes back: a member's text is never echoed.
  ASSERT_TRUE(stranger.send(std::string(R"({"type":"PING","ts":"77"})")));
  ASSERT_TRUE(stranger.send(std::string(R"({"type":"PING","ts":{"a":[1,2]}})")));
  // Each of the four PINGs is answered, even those whose ts is missing, a string or an object; for
  // these three ts comes back null.
  ASSERT_TRUE(stranger.waitType("PONG", 4));
  const auto pongs = stranger.ofType("PONG");
  EXPECT_EQ(pongs[0].get("ts").numberOr(0), 77);
  for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(pongs[i].get("ts").isNull()) << i;

  for (const char* t : {"EMOTE", "SOUND", "FILE_GET", "MATCH_NEW", "STREAM_WATCH", "BOT_SET",
                        "BOT_DEL"})
    ASSERT_TRUE(stranger.send(msgOf(t)));
  // Garbage never ends the connection.
  for (const char* t : {"no es json", "[1,2]", "{\"type\":5}", "{\"type\":\"NADA\"}"})
    ASSERT_TRUE(stranger.send(std::string(t)));
  // Besides waiting for the messages above, the round trip proves that the connection outlived the
  // garbage.
  ASSERT_TRUE(stranger.sync());
  {
    // The inner block releases the mutex before the second round; held any longer, it would block
    // the handler that has to record those messages.
    std::lock_guard<std::mutex> l(m);
    EXPECT_TRUE(play.empty());
  }
  JsonValue hello = msgOf("HELLO");
  hello["id"] = "s";
  // No wait for WELCOME is needed, since the messages of one connection are handled in the order
  // they were sent.
  ASSERT_TRUE(stranger.send(hello));
  for (const char* t : {"EMOTE", "SOUND", "FILE_GET", "MATCH_NEW", "STREAM_WATCH", "BOT_SET",
                        "BOT_DEL"})
    ASSERT_TRUE(stranger.send(msgOf(t)));
  ASSERT_TRUE(stranger.sync());
  std::lock_guard<std::mutex> l(m);
  // Exactly seven entries in sending order: the seven sent before the HELLO were dropped, not
  // queued for later.
  EXPECT_EQ(play, (std::vector<std::string>{"EMOTE", "SOUND", "FILE_GET", "MATCH_NEW",
                                            "STREAM_WATCH", "BOT_SET", "BOT_DEL"}));
}

TEST(RulesMessages, PresenceTypingAndNudges) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember a, b, stranger;
  ASSERT_TRUE(a.join(host, "a", "Ana"));
  ASSERT_TRUE(b.join(host, "b", "Beto"));
  ASSERT_TRUE(stranger.connect(host));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(b.sync());
  // Clearing comes after both sync() calls, so that frames caused by the joins cannot slip into
  // the counts below.
  a.clear();
  b.clear();

  // Presence raises the version but never writes the file.
  const std::string fileBefore = host.savedText();
  const uint64_t version = host.house().stateVersion;
  JsonValue muted = msgOf("PRESENCE_DELTA");
  muted["muted"] = true;
  ASSERT_TRUE(a.send(muted));
  ASSERT_TRUE(b.waitType("USER_UPDATE"));
  EXPECT_TRUE(b.last("USER_UPDATE").get("user").get("muted").boolOr(false));
  EXPECT_EQ(host.house().stateVersion, version + 1);
  EXPECT_EQ(host.savedText(), fileBefore);
  const UserState ana = host.user("a");
  // A delta changes just the keys it carries: label and deafened keep their values when only muted
  // is sent.
  EXPECT_EQ(ana.label, "En casa");
  EXPECT_FALSE(ana.deafened);

  // A new name follows into the bedroom's owner entry.
  JsonValue rename = msgOf("PRESENCE_DELTA");
  rename["name"] = "Anita";
  rename["status"] = "dnd";
  ASSERT_TRUE(a.send(rename));
  ASSERT_TRUE(b.waitType("ROOM_OWNERS"));
  // Room 6 is A's bedroom, as A joined first. The owner entry holds its own copy of the name,
  // which must be updated along with the user record.
  EXPECT_EQ(host.house().roomOwners.at(6).name, "Anita");
  EXPECT_EQ(host.user("a").status, UserStatus::Dnd);

  struct Typing {
    JsonValue channel;
    int expect;
  };
  // The channel is brought into 0 to 3 and never refused: 9 becomes 3, -2 becomes 0, text becomes
  // 0 and 2.7 is cut to 2.
  for (const Typing& t : {Typing{9, 3}, Typing{-2, 0}, Typing{"memes", 0}, Typing{2.7, 2}}) {
    JsonValue typing = msgOf("TYPING");
    typing["channel"] = t.channel;
    ASSERT_TRUE(a.send(typing));
  }
  ASSERT_TRUE(a.sync());
  // Typing marks are open to any connection.
  ASSERT_TRUE(stranger.send(msgOf("TYPING")));
  ASSERT_TRUE(stranger.sync());
  // B goes last: both senders have finished their round trips by now, so the five marks are
  // already on their way ahead of B's PONG.
  ASSERT_TRUE(b.sync());
  const auto typings = b.ofType("TYPING");
  ASSERT_EQ(typings.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(typings[i].get("id").str(), "a");
    EXPECT_EQ(typings[i].get("channel").numberOr(-1), (std::vector<int>{3, 0, 0, 2})[i]);
  }
  // The stranger never said HELLO, so its mark goes out with an empty id.
  EXPECT_EQ(typings[4].get("id").str(), "");
  EXPECT_EQ(a.count("TYPING"), 1u); // the stranger's, never its own

  JsonValue nudge = msgOf("NUDGE");
  nudge["targetId"] = "b";
  ASSERT_TRUE(stranger.send(nudge)); // dropped: not a member
  // Makes sure the stranger's nudge is dealt with before A sends the same message, so the count of
  // 1 at the end can only be A's.
  ASSERT_TRUE(stranger.sync());
  ASSERT_TRUE(a.send(nudge));
  ASSERT_TRUE(a.waitType("NUDGE"));
  ASSERT_TRUE(b.waitType("NUDGE"));
  const JsonValue n = b.last("NUDGE");
  EXPECT_EQ(n.get("fromId").str(), "a");
  EXPECT_EQ(n.get("fromName").str(), "Anita");
  EXPECT_EQ(n.get("toId").str(), "b");
  // The request names no kind; "mate" is filled in by the host.
  EXPECT_EQ(n.get("kind").str(), "mate");
  ASSERT_TRUE(b.sync());
  EXPECT_EQ(b.count("NUDGE"), 1u);
}

// The secure-link behaviours that need real members.

TEST(RulesMessages, BroadcastsReachOnlyWelcomedConnectionsAndStopHandsOff) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember a, b, keyedOnly;
  ASSERT_TRUE(a.join(host, "a", "Ana"));
  ASSERT_TRUE(b.join(host, "b", "Beto"));
  ASSERT_TRUE(keyedOnly.connect(host));
  JsonValue chat = msgOf("CHAT_SEND");
  chat["channel"] = "memes";
  chat["text"] = "hola";
  ASSERT_TRUE(a.send(chat));
  ASSERT_TRUE(a.waitType("CHAT_MSG"));
  ASSERT_TRUE(b.waitType("CHAT_MSG"));
  ASSERT_TRUE(keyedOnly.sync());
  // The PONG from its own sync() is the one frame it has seen: neither the chat line nor the joins
  // reached a connection without a HELLO.
  EXPECT_EQ(keyedOnly.types(), std::vector<std::string>{"PONG"});

  host.server.stop();
  for (RulesMember* m : {&a, &b}) {
    // Waiting for the close first makes the count final, because the handoff is sent before the
    // connection ends.
    ASSERT_TRUE(test::waitFor([&] { return !m->client.isConnected(); }));
    EXPECT_EQ(m->count("HOST_HANDOFF"), 1u);
    // One key means that the frame holds its type and nothing else.
    EXPECT_EQ(m->last("HOST_HANDOFF").asObject().size(), 1u);
  }
  ASSERT_TRUE(test::waitFor([&] { return !keyedOnly.client.isConnected(); }));
  EXPECT_EQ(keyedOnly.count("HOST_HANDOFF"), 0u);
}

TEST(RulesMessages, AChangeSavesThePrettyDocumentAtomically) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember a;
  ASSERT_TRUE(a.join(host, "a", "Ana"));
  JsonValue note = msgOf("FRIDGE_ADD");
  note["text"] = "comprar pan";
  ASSERT_TRUE(a.send(note));
  ASSERT_TRUE(a.waitType("FRIDGE_SYNC"));
  std::string expected;
  {
    // This reads the live state directly, not the copy from house(), so the lock must be held
    // while the document is built.
    std::lock_guard<std::mutex> l(host.server.stateMutex);
    expected = host.server.state.savedJson().dump(true);
  }
  EXPECT_EQ(host.savedText(), expected);
  EXPECT_FALSE(fs::exists(host.savePath().string() + ".tmp"));
  // A line break in the text shows that the indented form is in use, the one dump(true) gives.
  EXPECT_NE(expected.find('\n'), std::string::npos);
  const JsonValue doc = host.savedFile();
  EXPECT_EQ(doc.get("fridgeNotes").asArray().size(), 1u);
  EXPECT_EQ(doc.get("mapVersion").numberOr(0), 2);
  // Members are presence: never saved.
  EXPECT_FALSE(doc.has("users"));
}

// Saves run on their own writer, one copy per write, coalescing changes
// that come faster than the disk; the file after stop() is the final state.
TEST(RulesMessages, StopLeavesTheFinalStateOfABurstOnDisk) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  std::vector<std::unique_ptr<RulesMember>> members;
  for (int i = 0; i < 4; ++i) {
    members.push_back(std::make_unique<RulesMember>());
    ASSERT_TRUE(members.back()->join(host, "m" + std::to_string(i), "M" + std::to_string(i)));
  }
  // Taken after the joins, whose bedroom assignments may already have caused writes of their own.
  const uint64_t writesBefore = host.server.saveWrites;
  constexpr int kLines = 60;
  std::vector<std::thread> burst;
  for (int i = 0; i < 4; ++i)
    burst.emplace_back([&, i] {
      // Each thread uses its own member and its own channel, so no RulesMember is shared between
      // threads while the burst runs.
      RulesMember& m = *members[static_cast<size_t>(i)];
      for (int k = 0; k < kLines; ++k) {
        JsonValue chat = msgOf("CHAT_SEND");
        chat["channel"] = std::string(kChatChannels()[static_cast<size_t>(i)]);
        chat["text"] = "m" + std::to_string(i) + " " + std::to_string(k);
        EXPECT_TRUE(m.send(chat));
        // True for k = 0, 10, 20, 30, 40 and 50: six notes per member, 24 in all, which stays
        // under the 30 notes a house keeps.
        if (k % 10 == 0) {
          JsonValue note = msgOf("FRIDGE_ADD");
          note["text"] = "nota " + std::to_string(i) + " " + std::to_string(k);
          EXPECT_TRUE(m.send(note));
        }
      }
    });
  for (std::thread& t : burst) t.join();
  // Half of what was sent is in; the rest may be handled or not by the stop.
  ASSERT_TRUE(members[0]->waitType("CHAT_MSG", 2 * kLines));
  host.server.stop();
  const HouseState after = host.house();
  // The members' leaving raised the version without a save; everything
  // else is the final state.
  JsonValue file;
  ASSERT_TRUE(JsonValue::parse(test::readFile(host.savePath()), file));
  JsonValue last = after.savedJson();
  EXPECT_LE(file.get("stateVersion").numberOr(0), last.get("stateVersion").numberOr(0));
  // With both versions set to 0, the comparison covers every other part of the document.
  file["stateVersion"] = 0;
  last["stateVersion"] = 0;
  EXPECT_TRUE(file == last) << "the file is not the final state";
  // Member 0 saw 120 lines broadcast, so at least these must have survived the stop.
  EXPECT_GE(after.chat.size(), 2u * kLines);
  const uint64_t writes = host.server.saveWrites - writesBefore;
  std::printf("%zu changes on disk in %llu writes (%llu bytes in all)\n", after.chat.size(),
              static_cast<unsigned long long>(writes),
              static_cast<unsigned long long>(host.server.saveBytes.load()));
  // The number of writes depends on timing, as changes may share one, so just the lower bound can
  // be tested.
  EXPECT_GE(writes, 1u);
  EXPECT_FALSE(fs::exists(host.savePath().string() + ".tmp"));
}

} // namespace
} // namespace vl
