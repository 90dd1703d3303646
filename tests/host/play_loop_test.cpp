#include "tests/host/play_test_support.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::PlayRig;

Match::Player player(const std::string& id, int team, bool bot = false) {
  Match::Player p;
  p.id = id;
  p.name = "N" + id;
  p.team = team;
  p.bot = bot;
  return p;
}

// A one-a-side football match about to run out of time at s0 : s1.
Match endingMatch(int32_t id, int32_t s0, int32_t s1, bool botOnTeam1 = false) {
  Match m;
  m.id = id;
  m.kind = GameKind::Football;
  m.owner = "u1";
  m.players = {player("u1", 0), player(botOnTeam1 ? "bot-0" : "u2", 1, botOnTeam1)};
  m.phase = Match::kPlaying;
  m.time = 0.01f;
  m.s0 = s0;
  m.s1 = s1;
  return m;
}

struct LoopRig : PlayRig {
  int64_t now = 0;
  LoopRig() {
    start();
    now = manual.monotonicMs();
    addMember("u1", "Ana", 1);
    addMember("u2", "Beto", 2);
  }
  void put(Match m) {
    std::lock_guard<std::mutex> l(play.matchMutex);
    play.matches[m.id] = std::move(m);
  }
  void watch(uint32_t session, int32_t id) {
    std::lock_guard<std::mutex> l(play.matchMutex);
    play.watchers[session] = id;
  }
  bool passAfter(int64_t ms) {
    now += ms;
    return play.pass(now);
  }
  size_t count(const std::string& type) { return ofType(type).size(); }
};

TEST(PlayLoop, LobbyMatchIsNeitherSteppedNorSent) {
  LoopRig rig;
  rig.play.onMatch(1, "u1", "MATCH_NEW", PlayRig::msg(R"({"kind":"fulbo"})"));
  rig.clear();
  for (int i = 0; i < 60; ++i) EXPECT_FALSE(rig.passAfter(17));
  EXPECT_EQ(rig.count("MATCH"), 0u);
  EXPECT_EQ(rig.play.matches[1].phase, Match::kLobby);
}

TEST(PlayLoop, WatcherGetsAboutTwentyUpdatesASecond) {
  LoopRig rig;
  rig.play.onMatch(1, "u1", "MATCH_NEW", PlayRig::msg(R"({"kind":"fulbo","size":2})"));
  rig.play.onMatch(1, "u1", "MATCH_START", PlayRig::msg(R"({"id":1})"));
  rig.play.onMatch(2, "u2", "MATCH_WATCH", PlayRig::msg(R"({"id":1})"));
  rig.clear();
  // Passes 5 ms apart, as the thread sleeps while a match runs.
  for (int i = 0; i < 200; ++i) EXPECT_TRUE(rig.passAfter(5));
  size_t toCreator = 0, toWatcher = 0;
  for (const auto& s : rig.ofType("MATCH")) {
    EXPECT_EQ(s.json().get("match").get("id").numberOr(0), 1);
    (s.session == 1 ? toCreator : toWatcher)++;
  }
  EXPECT_GE(toWatcher, 18u);
  EXPECT_LE(toWatcher, 21u);
  EXPECT_EQ(toCreator, toWatcher);
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayLoop, StallIsCaughtUpByFifteenStepsAtMost) {
  LoopRig rig;
  Match m = endingMatch(1, 0, 0);
  m.phase = Match::kCountdown;
  m.time = 10;
  rig.put(m);
  rig.passAfter(1000);
  EXPECT_NEAR(rig.play.matches[1].time, 10 - 15.0f / 60, 1e-4);
  // Less than a step of time makes no step.
  rig.passAfter(10);
  EXPECT_NEAR(rig.play.matches[1].time, 10 - 15.0f / 60, 1e-4);
}

TEST(PlayLoop, WonMatchBetweenMembersIsSentOnceAndRecorded) {
  LoopRig rig;
  rig.put(endingMatch(1, 3, 2));
  rig.watch(2, 1);
  rig.passAfter(17);

  const auto match = rig.ofType("MATCH");
  ASSERT_EQ(match.size(), 1u) << "an ended match goes out at once";
  EXPECT_EQ(match[0].session, 2u);
  EXPECT_EQ(match[0].json().get("match").get("phase").numberOr(0), Match::kOver);
  EXPECT_EQ(match[0].json().get("match").get("winner").numberOr(-1), 0);

  const auto sent = rig.take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].type(), "STATS");
  EXPECT_EQ(sent[1].session, 0u);
  EXPECT_EQ(sent[2].type(), "MATCHES");
  const JsonValue stats = sent[1].json().get("stats");
  EXPECT_EQ(stats.get("u1").get("games").get("fulbo"), JsonValue(JsonValue::Array{1, 0}));
  EXPECT_EQ(stats.get("u2").get("games").get("fulbo"), JsonValue(JsonValue::Array{0, 1}));
  EXPECT_EQ(stats.get("u1").get("name").str(), "Nu1");
  EXPECT_EQ(rig.saves, 1);

  for (int i = 0; i < 12; ++i) rig.passAfter(17);
  EXPECT_EQ(rig.count("MATCH"), 0u) << "a match that has ended is sent only once";
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayLoop, DrawOrBotSideGivesNoStatisticsButTheList) {
  struct Case {
    const char* what;
    Match m;
  };
  const Case cases[] = {{"draw", endingMatch(1, 2, 2)}, {"bot side", endingMatch(1, 3, 1, true)}};
  for (const Case& c : cases) {
    LoopRig rig;
    rig.put(c.m);
    rig.passAfter(17);
    EXPECT_EQ(rig.count("STATS"), 0u) << c.what;
    EXPECT_EQ(rig.count("MATCHES"), 1u) << c.what;
    EXPECT_EQ(rig.saves, 0) << c.what;
    EXPECT_TRUE(rig.house.stats.empty()) << c.what;
  }
}

TEST(PlayLoop, IdleLoopWalksBotsEveryHundredMilliseconds) {
  LoopRig rig;
  HouseBot bot;
  bot.id = "bot:w";
  {
    std::lock_guard<std::mutex> l(rig.stateMutex);
    rig.house.bots.push_back(bot);
    PlayServer::spawnBot(rig.house, bot);
  }
  // The bots' brains appear at their first walk.
  EXPECT_FALSE(rig.passAfter(50));
  EXPECT_TRUE(rig.play.brains.empty());
  EXPECT_FALSE(rig.passAfter(50));
  EXPECT_TRUE(rig.play.brains.count("bot:w"));
  EXPECT_EQ(rig.violations, 0);
}

} // namespace
} // namespace vl
