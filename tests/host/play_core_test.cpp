/*
 * Checks the state that the play server keeps for itself while it hosts: the random sequence, the
 * greeting times, and the matches, screens and watchers. The tests call its entry points directly
 * and then read its fields, the house and the recorded messages. Starting builds on the house as
 * it stands, so saved bots are put in before it; stopping and starting again empties the running
 * state while the match numbering goes on. Members are known by user id in some tables and by
 * session in others, and a leave has to clear both.
 */
#include "tests/host/play_test_support.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::PlayRig;

TEST(PlayCore, RandomFollowsXorshiftFromTheOddSeed) {
  PlayRig rig;
  rig.start(0);
  // The seed's lowest bit is set, so 0 becomes 1 and, further down, 6 becomes 7. The state can
  // then never begin at zero, which xorshift could not leave.
  EXPECT_EQ(rig.play.rngState, 1u);
  // A bound of 0 gives 0 instead of dividing by it, but still takes a draw, as the next state
  // shows.
  EXPECT_EQ(rig.play.random(0), 0u);
  EXPECT_EQ(rig.play.rngState, 270369u);
  // The new state is 67634689, and its remainder by 1000 is 689.
  EXPECT_EQ(rig.play.random(1000), 689u);
  EXPECT_EQ(rig.play.rngState, 67634689u);
  const uint32_t before = rig.play.rngState;
  EXPECT_EQ(rig.play.random(1), 0u);
  EXPECT_NE(rig.play.rngState, before);

  rig.play.start(rig.hooks(), rig.dir.path(), 6);
  EXPECT_EQ(rig.play.rngState, 7u);
}

TEST(PlayCore, GreetingsFollowTheBotListAndTenMinutes) {
  PlayRig rig;
  HouseBot a;
  a.id = "bot:a";
  a.greeting = "Hola {nombre}, {nombre}!";
  HouseBot quiet;
  quiet.id = "bot:q";
  // This bot has no greeting and says nothing, which is why three bots give two chats.
  HouseBot b;
  b.id = "bot:b";
  b.greeting = "Che {nombre}";
  rig.house.bots = {a, quiet, b};
  rig.start();

  // A name that itself holds the mark is inserted unchanged.
  rig.play.onJoin("u1", "{nombre}Ana");
  ASSERT_EQ(rig.chats.size(), 2u);
  EXPECT_EQ(rig.chats[0], std::make_tuple(std::string("bot:a"), std::string("general"),
                                          std::string("Hola {nombre}Ana, {nombre}Ana!")));
  EXPECT_EQ(rig.chats[1], std::make_tuple(std::string("bot:b"), std::string("general"),
                                          std::string("Che {nombre}Ana")));
  EXPECT_EQ(rig.saves, 0);

  // One millisecond short of ten minutes (600000 ms) nobody greets, although the name has changed:
  // the time is kept by user id. The refused join does not restart the wait, or the one a
  // millisecond later would fail too.
  rig.manual.advance(599999);
  rig.play.onJoin("u1", "Ana");
  EXPECT_EQ(rig.chats.size(), 2u);
  rig.manual.advance(1);
  rig.play.onJoin("u1", "Ana");
  EXPECT_EQ(rig.chats.size(), 4u);
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayCore, GreetingTimeIsTakenEvenWithoutGreetingBots) {
  PlayRig rig;
  rig.start();
  // Nobody can greet yet, but this join already starts u1's ten minutes, so the bot added a second
  // later stays silent.
  rig.play.onJoin("u1", "Ana");
  {
    std::lock_guard<std::mutex> l(rig.stateMutex);
    HouseBot b;
    b.id = "bot:late";
    b.greeting = "Hola";
    rig.house.bots.push_back(b);
  }
  rig.manual.advance(1000);
  rig.play.onJoin("u1", "Ana");
  EXPECT_TRUE(rig.chats.empty());
}

TEST(PlayCore, RestartClearsHostingStateButKeepsMatchIds) {
  PlayRig rig;
  HouseBot bot;
  bot.id = "bot:1";
  bot.name = "Robi";
  // The bot must be in the list before the start, which is what places it among the house's users.
  rig.house.bots = {bot};
  rig.start();
  {
    std::lock_guard<std::mutex> l(rig.stateMutex);
    ASSERT_TRUE(rig.house.users.count("bot:1"));
    EXPECT_TRUE(rig.house.users["bot:1"].bot);
    EXPECT_EQ(rig.house.users["bot:1"].name, "Robi");
  }
  rig.addMember("u1", "Ana", 1);
  JsonValue m;
  m["kind"] = "fulbo";
  rig.play.onMatch(1, "u1", "MATCH_NEW", m);
  rig.play.onScreen(1, "u1", "STREAM", PlayRig::msg(R"({"title":"Mi pantalla"})"));
  (void)rig.play.moveBots(0.1f);
  // These two make sure that there is something to lose; otherwise the empty tables after the
  // restart would prove nothing.
  EXPECT_EQ(rig.play.matches.size(), 1u);
  EXPECT_FALSE(rig.play.brains.empty());

  rig.play.stop();
  {
    std::lock_guard<std::mutex> l(rig.stateMutex);
    // Taken out by hand, so that finding it again shows the start put it there and not that the
    // stop left it.
    rig.house.users.erase("bot:1");
  }
  rig.start(9);
  EXPECT_TRUE(rig.play.matches.empty());
  EXPECT_TRUE(rig.play.watchers.empty());
  EXPECT_TRUE(rig.play.screens.empty());
  EXPECT_TRUE(rig.play.brains.empty());
  {
    std::lock_guard<std::mutex> l(rig.stateMutex);
    EXPECT_TRUE(rig.house.users.count("bot:1")) << "saved bots stand in the house again";
  }
  rig.play.onMatch(1, "u1", "MATCH_NEW", m);
  ASSERT_EQ(rig.play.matches.size(), 1u);
  // The table was emptied but the count went on from match 1, so a late message that names the old
  // match cannot reach the new one.
  EXPECT_EQ(rig.play.matches.begin()->first, 2);
}

TEST(PlayCore, LeavingMemberQuitsMatchesScreensAndWatching) {
  PlayRig rig;
  rig.start();
  rig.addMember("u1", "Ana", 1);
  rig.addMember("u2", "Beto", 2);
  rig.addMember("u3", "Caro", 3);
  // Matches are numbered in order of creation: Ana's is 1 and Beto's is 2, the one Caro joins
  // below.
  rig.play.onMatch(1, "u1", "MATCH_NEW", PlayRig::msg(R"({"kind":"sumo"})"));
  rig.play.onMatch(2, "u2", "MATCH_NEW", PlayRig::msg(R"({"kind":"motos","size":2})"));
  rig.play.onMatch(3, "u3", "MATCH_JOIN", PlayRig::msg(R"({"id":2})"));
  rig.play.onScreen(1, "u1", "STREAM", PlayRig::msg(R"({"title":"a"})"));
  rig.play.onScreen(3, "u3", "STREAM", PlayRig::msg(R"({"title":"c"})"));
  rig.play.onScreen(2, "u2", "STREAM_WATCH", PlayRig::msg(R"({"id":"u3"})"));
  rig.clear();

  rig.play.onLeave(2, "u2");
  // The watchers are keyed by session, the screens by user id.
  EXPECT_FALSE(rig.play.watchers.count(2));
  EXPECT_TRUE(rig.play.screens["u3"].viewers.empty());
  ASSERT_EQ(rig.play.matches.size(), 2u) << "match 2 still has Caro";
  EXPECT_EQ(rig.play.matches[2].owner, "u3");
  auto sent = rig.take();
  ASSERT_EQ(sent.size(), 2u);
  // Only the member who shares the screen hears about its viewers, while the match list goes to
  // session 0, which means everybody.
  EXPECT_EQ(sent[0].session, 3u);
  EXPECT_EQ(sent[0].text, R"({"ids":[],"type":"STREAM_VIEWERS"})");
  EXPECT_EQ(sent[1].session, 0u);
  EXPECT_EQ(sent[1].type(), "MATCHES");

  rig.play.onLeave(1, "u1");
  EXPECT_FALSE(rig.play.screens.count("u1"));
  // Ana was alone in match 1, so it ends with her; Caro's match stays.
  EXPECT_EQ(rig.play.matches.size(), 1u);
  EXPECT_EQ(rig.violations, 0);
}

} // namespace
} // namespace vl

namespace vl {
namespace {

// A play server that was never started has no-op hooks: messages that reach it
// are dropped instead of calling an empty function.
TEST(PlayCore, UnstartedServerIgnoresMessagesInsteadOfCrashing) {
  PlayServer play;
  play.threaded = false;
  EXPECT_NO_THROW(play.onJoin("u1", "Ana"));
  PlayServer::Hooks partial;
  // An explicitly empty function in place of the default covers a caller that leaves a hook out.
  partial.sendTo = nullptr;
  test::TempDir dir;
  play.start(partial, dir.path(), 3);
  EXPECT_NO_THROW(play.onJoin("u2", "Beto"));
  play.stop();
}

} // namespace
} // namespace vl
