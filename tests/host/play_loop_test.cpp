/*
 * Calls the game loop's pass directly, with times chosen by the test, and checks what it sends,
 * saves and records. A match is either built by hand and put into the server's table or created
 * through the message handler; passAfter then moves the time on, and the rig's record of sent
 * messages is read. Taking or clearing that record empties it, so checks on one ending must come
 * before the next clear. One case after another covers the lobby, the update rate, a stall, the
 * endings of each game used here and the walking bots.
 */
#include "tests/host/play_test_support.h"

#include "model/catalog.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::PlayRig;

// The name differs from the one the member joined with, "Nu1" against "Ana" for u1, which shows
// where a recorded name comes from.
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
  // Less than one step of 1/60 s, about 16.7 ms, so a single pass after 17 ms ends the match.
  m.time = 0.01f;
  m.s0 = s0;
  m.s1 = s1;
  return m;
}

struct LoopRig : PlayRig {
  int64_t now = 0;
  LoopRig() {
    start();
    // Starting from the rig's clock keeps the first pass from seeing a jump in time. From here on
    // now is moved by passAfter alone.
    now = manual.monotonicMs();
    addMember("u1", "Ana", 1);
    addMember("u2", "Beto", 2);
  }
  // Bypasses the handler: nothing is sent and nobody starts to watch. A match already stored under
  // the same id is replaced.
  void put(Match m) {
    std::lock_guard<std::mutex> l(play.matchMutex);
    play.matches[m.id] = std::move(m);
  }
  void watch(uint32_t session, int32_t id) {
    // The session is not checked against the members, so a test may let an unknown one watch.
    std::lock_guard<std::mutex> l(play.matchMutex);
    play.watchers[session] = id;
  }
  // Hands on the result of pass: true in the tests where a match is running, false where there is
  // just a lobby or no match.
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
  // 60 passes of 17 ms make 1020 ms, time enough for some twenty updates if the match were
  // running.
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
    // Each update is addressed to one session, so the two receivers can be counted apart. The
    // creator receives them without having asked to watch.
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
  // Far more than the pass can use up, so the countdown does not end and the time left shows
  // exactly how many steps were made.
  m.time = 10;
  rig.put(m);
  rig.passAfter(1000);
  // 1000 ms would be 60 steps; 15 are made, which leaves 10 - 0.25 = 9.75. The other 45 are given
  // up and not kept for later: the short pass below changes nothing.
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
  // Session 1 belongs to a player but is not watching, and put() did not add it, so it gets no
  // copy.
  EXPECT_EQ(match[0].session, 2u);
  EXPECT_EQ(match[0].json().get("match").get("phase").numberOr(0), Match::kOver);
  EXPECT_EQ(match[0].json().get("match").get("winner").numberOr(-1), 0);

  // The order is part of the check: the match, then the ranking, then the list. The ranking
  // carries session 0, not that of a player.
  const auto sent = rig.take();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].type(), "STATS");
  EXPECT_EQ(sent[1].session, 0u);
  EXPECT_EQ(sent[2].type(), "MATCHES");
  const JsonValue stats = sent[1].json().get("stats");
  EXPECT_EQ(stats.get("u1").get("games").get("fulbo"), JsonValue(JsonValue::Array{1, 0}));
  EXPECT_EQ(stats.get("u2").get("games").get("fulbo"), JsonValue(JsonValue::Array{0, 1}));
  // Taken from the seat in the match, not from the member, who is called Ana.
  EXPECT_EQ(stats.get("u1").get("name").str(), "Nu1");
  EXPECT_EQ(rig.saves, 1);

  // 204 ms, about four update periods, in which a repeated message would show.
  for (int i = 0; i < 12; ++i) rig.passAfter(17);
  EXPECT_EQ(rig.count("MATCH"), 0u) << "a match that has ended is sent only once";
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayLoop, DrawOrBotSideGivesNoStatisticsButTheList) {
  struct Case {
    const char* what;
    Match m;
  };
  // The second match has a clear winner at 3:1, so there the bot alone is the reason that nothing
  // is recorded.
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

// A one-a-side match between u1 (team 0) and u2 (team 1), playing.
Match playing(GameKind kind) {
  Match m;
  m.id = 1;
  m.kind = kind;
  m.owner = "u1";
  m.players = {player("u1", 0), player("u2", 1)};
  m.players[0].x = 100;
  m.players[1].x = 700;
  m.players[0].y = m.players[1].y = 220;
  m.phase = Match::kPlaying;
  m.time = 100;
  return m;
}

// A drawn connect-four board, row 0 at the top, with its last cell (column 5
// of the top row, a team-1 piece) still free.
constexpr const char* kDrawnBoardButOne =
    "10100.0"
    "0001110"
    "1110001"
    "0001110"
    "0111001"
    "0011011";

TEST(PlayLoop, EveryEndingIsSentRecordedAndListedOnce) {
  struct Case {
    const char* what;
    Match m;
    const char* drop; // a member's MATCH_COL ends it instead of the step
    int32_t winner;
  };
  std::vector<Case> cases;
  {
    // Team 0 is one goal short of five, and the ball is placed so that the next step scores it.
    Match m = playing(GameKind::Football);
    m.s0 = 4;
    m.bx = 805;
    m.bvx = 600;
    m.lastKicker = "u1";
    cases.push_back({"fifth goal", m, nullptr, 0});
  }
  {
    // Team 1 is one short of ten, and u2's shot starts at 110, 220, right beside u1 at 100, 220.
    Match m = playing(GameKind::Balloons);
    m.s1 = 9;
    m.players[0].hp = 1;
    m.shots.push_back({110, 220, 0, 0, 1, "u2"});
    cases.push_back({"tenth knock-out", m, nullptr, 1});
  }
  {
    // Team 0 has two rounds. The new places decide the third in its favour within the first step.
    Match m = playing(GameKind::Sumo);
    m.s0 = 2;
    m.players[0].x = 300;
    m.players[1].x = 650;
    cases.push_back({"third sumo round", m, nullptr, 0});
  }
  {
    Match m = playing(GameKind::Cycles);
    m.s0 = 2;
    m.grid.assign(Match::kCycleCells, '.');
    // A step adds about 0.017 to this, which is enough for the bikes to move in the very first
    // pass. Positions are grid cells in this game, so those set by playing() are replaced.
    m.bikeAcc = 0.07f;
    m.players[0].x = 6;
    m.players[1].x = 63;
    m.players[0].y = m.players[1].y = 17;
    m.players[0].heading = m.players[1].heading = 3;
    cases.push_back({"third cycles round", m, nullptr, 0});
  }
  {
    Match m = playing(GameKind::Four);
    m.time = 30;
    m.grid.assign(Match::kFourCells, '.');
    // The grid is stored row by row from the top, index row * 7 + column. Rows 3 to 5 of column 0
    // are cells 21, 28 and 35, so a drop there lands on row 2 and completes four.
    for (int row = 3; row <= 5; ++row) {
      m.grid[static_cast<size_t>(row * 7)] = '0';
      m.grid[static_cast<size_t>(row * 7 + 1)] = '1';
    }
    m.turn = 0;
    cases.push_back({"winning drop", m, R"({"id":1,"col":0})", 0});
  }
  {
    Match m = playing(GameKind::Four);
    m.time = 30;
    // The free cell is index 5 in the top row. The drop fills the board without a four, hence the
    // winner -1.
    m.grid = kDrawnBoardButOne;
    m.turn = 1;
    cases.push_back({"board-filling drop", m, R"({"id":1,"col":5})", -1});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopRig rig;
    rig.put(c.m);
    rig.watch(1, 1);
    rig.watch(2, 1);
    rig.watch(3, 1);
    if (c.drop) {
      const Match& m = rig.play.matches[1];
      // The sender follows from turn, so a case needs to set nothing but the turn and the column.
      // Session numbers match the members added by LoopRig.
      const std::string mover = m.players[static_cast<size_t>(m.turn)].id;
      rig.play.onMatch(mover == "u1" ? 1 : 2, mover, "MATCH_COL", PlayRig::msg(c.drop));
      // The handler decides the ending by itself; sending, recording and listing are left to the
      // pass.
      EXPECT_EQ(rig.play.matches[1].phase, Match::kOver);
      EXPECT_TRUE(rig.take().empty()) << "the handler itself sends nothing";
      // Less than a step of time: the next pass finishes the drop anyway.
      rig.passAfter(1);
    } else {
      rig.passAfter(17);
    }

    std::vector<uint32_t> told;
    for (const auto& s : rig.ofType("MATCH")) {
      const JsonValue match = s.json().get("match");
      EXPECT_EQ(match.get("phase").numberOr(0), Match::kOver);
      EXPECT_EQ(match.get("winner").numberOr(-2), c.winner);
      told.push_back(s.session);
    }
    // Comparing the full list also rules out a second copy to anybody.
    EXPECT_EQ(told, (std::vector<uint32_t>{1, 2, 3})) << "both players and the watcher";
    EXPECT_EQ(rig.count("MATCHES"), 1u);
    const auto stats = rig.ofType("STATS");
    ASSERT_EQ(stats.size(), c.winner >= 0 ? 1u : 0u);
    EXPECT_EQ(rig.saves, c.winner >= 0 ? 1 : 0);
    if (c.winner >= 0) {
      // The kind is used as an index, so the catalog has to keep the order of the GameKind values.
      const std::string game(kGames()[static_cast<size_t>(c.m.kind)].id);
      const JsonValue s = stats[0].json().get("stats");
      const int w = c.winner;
      // With w = 1, u1 gets 0 wins and 1 loss here and u2 the reverse below.
      EXPECT_EQ(s.get("u1").get("games").get(game), JsonValue(JsonValue::Array{w == 0 ? 1 : 0, w == 0 ? 0 : 1}));
      EXPECT_EQ(s.get("u2").get("games").get(game), JsonValue(JsonValue::Array{w == 1 ? 1 : 0, w == 1 ? 0 : 1}));
    }

    rig.clear();
    for (int i = 0; i < 12; ++i) rig.passAfter(17);
    EXPECT_EQ(rig.count("MATCH"), 0u) << "an ended match goes out once";
    EXPECT_EQ(rig.count("STATS") + rig.count("MATCHES"), 0u);
    EXPECT_EQ(rig.saves, c.winner >= 0 ? 1 : 0);
    EXPECT_EQ(rig.violations, 0);
  }
}

// A drop that ends the match and a rematch before the next pass: the ended
// match still goes out and counts, and the rematch carries on.
TEST(PlayLoop, DropEndingFollowedByRematchBeforeThePass) {
  LoopRig rig;
  Match m = playing(GameKind::Four);
  m.time = 30;
  m.grid.assign(Match::kFourCells, '.');
  // Three '1' pieces lie on the bottom row with '0' pieces on top. Column 3 is empty, so u2's drop
  // falls to the bottom, cell 38, and completes four.
  for (int col = 0; col < 3; ++col) {
    m.grid[static_cast<size_t>(5 * 7 + col)] = '1';
    m.grid[static_cast<size_t>(4 * 7 + col)] = '0';
  }
  m.turn = 1;
  rig.put(m);
  rig.watch(1, 1);
  rig.play.onMatch(2, "u2", "MATCH_COL", PlayRig::msg(R"({"id":1,"col":3})"));
  // The rematch reuses the same match entry, so by the time of the pass that entry no longer shows
  // the ending.
  rig.play.onMatch(1, "u1", "MATCH_START", PlayRig::msg(R"({"id":1})"));
  // Discards what the handlers sent, so the messages read below come from the pass.
  rig.clear();
  rig.passAfter(17);
  const auto match = rig.ofType("MATCH");
  ASSERT_EQ(match.size(), 1u);
  EXPECT_EQ(match[0].json().get("match").get("phase").numberOr(0), Match::kOver);
  EXPECT_EQ(match[0].json().get("match").get("winner").numberOr(-1), 1);
  ASSERT_EQ(rig.count("STATS"), 1u);
  EXPECT_EQ(rig.house.stats["u2"].games["cuatro"], std::make_pair(1, 0));
  EXPECT_EQ(rig.play.matches[1].phase, Match::kCountdown);
  rig.clear();
  // 51 ms, one update period at twenty a second, so the rematch is due to be sent.
  for (int i = 0; i < 3; ++i) rig.passAfter(17);
  ASSERT_FALSE(rig.ofType("MATCH").empty());
  EXPECT_EQ(rig.ofType("MATCH").back().json().get("match").get("phase").numberOr(0), Match::kCountdown);
  EXPECT_EQ(rig.violations, 0);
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
  // 50 ms in total is too early for a walk; the second pass reaches 100 ms.
  EXPECT_TRUE(rig.play.brains.empty());
  EXPECT_FALSE(rig.passAfter(50));
  EXPECT_TRUE(rig.play.brains.count("bot:w"));
  EXPECT_EQ(rig.violations, 0);
}

} // namespace
} // namespace vl
