// Bot decisions.

#include "host/match.h"
#include "tests/host/match_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vl {
namespace {

using test::kDt;

Match botsPlaying(GameKind kind, int size, uint32_t seed) {
  Match m;
  m.kind = kind;
  m.size = size;
  m.start(seed);
  m.phase = Match::kPlaying;
  m.time = 100;
  return m;
}

std::string board(std::initializer_list<const char*> rows) {
  std::string g;
  for (const char* r : rows) g += r;
  return g;
}

TEST(MatchBots, FourTakesItsOwnWinBeforeBlocking) {
  Match m = botsPlaying(GameKind::Four, 1, 3);
  // Team 0 wins in column 3, team 1 in column 6.
  m.grid = board({".......", ".......", ".......", "......1", "......1", "000...1"});
  EXPECT_EQ(m.fourChoice(0), 3);
  EXPECT_EQ(m.fourChoice(1), 6);
  m.grid = board({".......", ".......", ".......", ".......", ".......", ".111..."});
  EXPECT_EQ(m.fourChoice(0), 0);  // the first blocking column
}

TEST(MatchBots, FourAvoidsGivingAWinOnTop) {
  // Team 1 would win at (3,4) once somebody fills (3,5): a team-0 bot keeps
  // out of column 3 (for the first 25 attempts), whatever the seed.
  const std::string g = board({".......", ".......", ".......", ".......", "111....", "010...."});
  Match m = botsPlaying(GameKind::Four, 1, 3);
  m.grid = g;
  ASSERT_TRUE(m.fourAt(3, 4, '1'));
  ASSERT_FALSE(m.fourAt(3, 5, '1'));
  ASSERT_FALSE(m.fourAt(3, 5, '0'));
  std::set<int> chosen;
  for (uint32_t seed = 1; seed < 200; ++seed) {
    m.rng = seed * 2654435761u | 1u;
    const int c = m.fourChoice(0);
    EXPECT_NE(c, 3);
    chosen.insert(c);
  }
  EXPECT_GT(chosen.size(), 3u);
  m.grid = std::string(42, '0');  // a full board has no column
  EXPECT_EQ(m.fourChoice(0), -1);
}

TEST(MatchBots, BikeGoesStraightOrTurnsToTheFreerSide) {
  Match m = botsPlaying(GameKind::Cycles, 1, 3);
  auto& p = m.players[0];
  // A clear road: straight on, unless the 1-in-260 draw asks to reconsider.
  for (uint32_t seed = 1; seed < 100; ++seed) {
    m.rng = seed;
    Match probe = m;
    const bool reconsider = probe.nextRandom() % 260 == 0;
    p.heading = 0;
    m.thinkBike(p);
    if (!reconsider) {
      EXPECT_EQ(p.heading, 3);
    }
  }
  // Against the right edge at row 10: 10 free cells up, 24 (the cap) down.
  p.x = 62;
  p.y = 10;
  m.thinkBike(p);
  EXPECT_EQ(p.heading, 2);
  // Equal sides: either, at random, but never back.
  std::set<int> seen;
  p.y = 17;
  for (uint32_t seed = 1; seed < 60; ++seed) {
    m.rng = seed * 2654435761u | 1u;
    m.thinkBike(p);
    seen.insert(p.heading);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 2}));
}

TEST(MatchBots, FootballKeeperAndStriker) {
  Match m = botsPlaying(GameKind::Football, 2, 3);  // 0 striker, 1 keeper of team 0
  auto& keeper = m.players[1];
  keeper.x = 100;
  keeper.y = 220;
  m.bx = 400;
  m.by = 400;
  m.think(keeper, kDt);
  EXPECT_EQ(keeper.keys, Match::kDown);  // follows the ball's height up to 280
  keeper.thinkTimer = 0;
  keeper.y = 280;
  m.bx = 120;
  m.by = 280;
  m.think(keeper, kDt);
  EXPECT_EQ(keeper.keys, Match::kAction);  // kicks from anywhere when goal-side

  auto& striker = m.players[0];
  striker.x = 500;
  striker.y = 220;
  m.bx = 480;
  m.by = 220;
  m.think(striker, kDt);
  EXPECT_EQ(striker.keys, Match::kLeft | Match::kDown);  // round the ball, no kick
  striker.thinkTimer = 0;
  striker.x = 460;
  m.think(striker, kDt);
  EXPECT_EQ(striker.keys & Match::kAction, Match::kAction);  // behind the ball and within 420 of the goal line
}

TEST(MatchBots, DecisionsComeEveryTenthToFifthOfASecond) {
  Match m = botsPlaying(GameKind::Sumo, 1, 9);
  auto& p = m.players[0];
  int decisions = 0;
  float sinceLast = 0;
  for (int i = 0; i < 600; ++i) {
    const uint32_t rng = m.rng;
    m.think(p, kDt);
    sinceLast += kDt;
    if (m.rng != rng) {
      ++decisions;
      EXPECT_GE(p.thinkTimer, 0.1f);
      EXPECT_LT(p.thinkTimer, 0.2f);
      if (decisions > 1) {
        EXPECT_GE(sinceLast, 0.1f - 1e-4f);
        EXPECT_LE(sinceLast, 0.2f + kDt);
      }
      sinceLast = 0;
    }
  }
  EXPECT_GE(decisions, 46);  // ten seconds
  EXPECT_LE(decisions, 101);
}

TEST(MatchBots, BalloonBotBacksOffAndThrowsOnlyInRange) {
  Match m = botsPlaying(GameKind::Balloons, 1, 4);
  auto& p = m.players[0];
  auto& t = m.players[1];
  p.x = 300;
  p.y = 220;
  t.x = 400;  // 100 away: back off
  t.y = 220;
  int throws = 0;
  for (int i = 0; i < 30; ++i) {
    p.thinkTimer = 0;
    m.think(p, kDt);
    EXPECT_TRUE(p.keys & Match::kLeft);
    EXPECT_GT(p.ax, 0.9f);
    if (p.keys & Match::kAction) ++throws;
  }
  EXPECT_GT(throws, 10);
  EXPECT_LT(throws, 30);
  t.x = 740;  // 440 away: no throw, close in
  for (int i = 0; i < 30; ++i) {
    p.thinkTimer = 0;
    m.think(p, kDt);
    EXPECT_FALSE(p.keys & Match::kAction);
    EXPECT_TRUE(p.keys & Match::kRight);
  }
  t.alive = false;  // nobody to fight
  p.thinkTimer = 0;
  const float ax = p.ax;
  m.think(p, kDt);
  EXPECT_EQ(p.keys, 0);
  EXPECT_EQ(p.ax, ax);
}

TEST(MatchBots, SumoBotReturnsToTheRingFirst) {
  Match m = botsPlaying(GameKind::Sumo, 1, 4);
  auto& p = m.players[0];
  p.x = 400 + 150;
  p.y = 220;
  m.players[1].x = 590;  // the target is outward
  m.players[1].y = 220;
  m.think(p, kDt);
  EXPECT_EQ(p.keys, Match::kLeft);
  p.thinkTimer = 0;
  p.x = 400 + 100;
  m.think(p, kDt);
  EXPECT_EQ(p.keys & ~Match::kAction, Match::kRight);
}

TEST(MatchBots, NoThoughtsForTheKnockedOutOrInConnectFour) {
  Match m = botsPlaying(GameKind::Balloons, 1, 4);
  m.players[0].alive = false;
  const uint32_t rng = m.rng;
  m.think(m.players[0], kDt);
  EXPECT_EQ(m.rng, rng);
  Match f = botsPlaying(GameKind::Four, 1, 4);
  const uint32_t frng = f.rng;
  f.think(f.players[0], kDt);
  EXPECT_EQ(f.rng, frng);
  EXPECT_EQ(f.players[0].thinkTimer, 0.0f);
}

} // namespace
} // namespace vl
