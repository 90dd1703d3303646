// Whole matches played by bots from a fixed seed: they end, they replay
// identically, and the games' invariants hold in every step.

#include "host/match.h"
#include "tests/host/match_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace vl {
namespace {

using test::kDt;

// The %a form writes a float exactly in hexadecimal, so two different values cannot print alike as
// they could when rounded to decimals. The comma keeps neighbouring values from running together.
void addFloat(std::string& s, float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%a,", static_cast<double>(f));
  s += buf;
}

// Every field, floats to the bit.
std::string fullState(const Match& m) {
  // The JSON form goes first and the fields are then added straight from the match, so that a
  // difference shows here even if the JSON rounds or omits it. The random state is included: two
  // matches that look alike but would draw different numbers later are not equal.
  std::string s = m.toJson().dump();
  addFloat(s, m.time);
  addFloat(s, m.bx);
  addFloat(s, m.by);
  addFloat(s, m.bvx);
  addFloat(s, m.bvy);
  addFloat(s, m.matchClock);
  addFloat(s, m.bikeAcc);
  s += std::to_string(m.rng) + "," + m.lastKicker + "," + m.grid + ",";
  for (const auto& p : m.players) {
    for (float f : {p.x, p.y, p.vx, p.vy, p.ax, p.ay, p.cooldown, p.respawn, p.thinkTimer}) addFloat(s, f);
    s += std::to_string(p.keys) + "," + std::to_string(p.heading) + "," + std::to_string(p.lastHeading) + ",";
  }
  for (const auto& sh : m.shots) {
    for (float f : {sh.x, sh.y, sh.vx, sh.vy}) addFloat(s, f);
    s += sh.thrower + ",";
  }
  return s;
}

// No player is seated before start, so all 2 * size places go to bots. The same kind, size and
// seed must give the same match each time, which the replay test relies on.
Match allBots(GameKind kind, int size, uint32_t seed) {
  Match m;
  m.id = 1;
  m.kind = kind;
  m.size = size;
  m.start(seed);
  return m;
}

// The starting winner of -2 and phase of -1 are values no match takes (a draw is -1), so a run cut
// short by a failure cannot pass for a finished one.
struct PlayResult {
  int steps = 0;
  int32_t s0 = 0, s1 = 0, winner = -2, phase = -1;
  uint64_t trace = 1469598103934665603ull;  // FNV-1a over every state
};

// The football step as the match composes it, with a look at the players
// right after the edge clamp.
void probeFootball(Match& m, float dt) {
  // The order has to be that of the match's own step, because the outcome is compared bit for bit:
  // clock, cooldowns and thoughts, movement, separation, ball. Bots draw random numbers while
  // thinking, so even the order of players matters.
  m.time -= dt;
  for (auto& p : m.players) {
    p.cooldown = std::max(p.cooldown - dt, 0.0f);
    if (p.bot) m.think(p, dt);
  }
  m.footballMove(dt);
  for (const auto& p : m.players) {
    ASSERT_TRUE(p.x >= 15 && p.x <= 785 && p.y >= 15 && p.y <= 425) << p.id << " " << p.x << "," << p.y;
  }
  m.separate(0.2f);
  m.footballBall(dt);
  // The ball's move can end or interrupt play with a goal, so running out of time counts only
  // while the phase is still playing.
  if (m.phase == Match::kPlaying && m.time <= 0) {
    m.winner = m.s0 > m.s1 ? 0 : (m.s1 > m.s0 ? 1 : -1);
    m.phase = Match::kOver;
    m.time = 0;
  }
}

// Checks one step from the states before and after it. A failed ASSERT leaves only this function,
// so callers must look at HasFatalFailure themselves to stop.
void checkStep(const Match& before, const Match& m) {
  ASSERT_GE(m.s0, 0);
  ASSERT_GE(m.s1, 0);
  ASSERT_LE(std::max(m.s0, m.s1), Match::target(m.kind));
  ASSERT_EQ(m.players.size(), static_cast<size_t>(2 * m.size));
  switch (m.kind) {
  case GameKind::Football: {
    // The probe composes a step of play only; countdown steps have nothing to compare.
    if (before.phase != Match::kPlaying) break;
    // The copy carries the random state along, so its bots make the same decisions as those of the
    // real step.
    Match probe = before;
    probeFootball(probe, kDt);
    ASSERT_EQ(fullState(probe), fullState(m)) << "the parts compose the step";
    break;
  }
  case GameKind::Balloons:
    for (const auto& p : m.players) {
      ASSERT_GE(p.hp, 0);
      ASSERT_LE(p.hp, 3);
      ASSERT_EQ(p.alive, p.hp > 0);
    }
    for (const auto& s : m.shots) ASSERT_TRUE(s.team == 0 || s.team == 1);
    break;
  case GameKind::Sumo:
    break;
  case GameKind::Cycles: {
    ASSERT_EQ(m.grid.size(), 2240u);
    // Going from play back to the countdown starts a new round with a fresh grid, so the trails of
    // the last one are not expected to remain.
    const bool newRound = before.phase == Match::kPlaying && m.phase == Match::kCountdown;
    if (newRound) break;
    for (size_t c = 0; c < 2240; ++c) {
      if (before.grid[c] != '.') {
        ASSERT_EQ(m.grid[c], before.grid[c]) << "cell " << c;
      }
    }
    // The grid is stored row by row, 64 cells wide. Player 2 at x 10.5, y 3.5 is in cell 3 * 64 +
    // 10 = 202, which must hold 'c'.
    for (size_t i = 0; i < m.players.size(); ++i) {
      const auto& p = m.players[i];
      const int cell = static_cast<int>(p.y) * 64 + static_cast<int>(p.x);
      ASSERT_EQ(m.grid[static_cast<size_t>(cell)], static_cast<char>('a' + i));
    }
    break;
  }
  case GameKind::Four: {
    ASSERT_EQ(m.grid.size(), 42u);
    int changed = 0;
    for (int c = 0; c < 42; ++c) {
      if (m.grid[c] == before.grid[c]) continue;
      ++changed;
      ASSERT_EQ(before.grid[c], '.');
      ASSERT_EQ(before.phase, Match::kPlaying);
      // The mover is read from the state before the step, since the turn may already have passed
      // to the other side afterwards.
      ASSERT_EQ(m.grid[c], static_cast<char>('0' + before.players[before.turn].team));
      // Rows are 7 wide and the top one comes first, so c + 7 is the cell below and 35 to 41 are
      // the bottom row. A disc at 24 needs one at 31.
      ASSERT_TRUE(c >= 35 || m.grid[c + 7] != '.') << "a disc floats at " << c;
    }
    ASSERT_LE(changed, 1);
    break;
  }
  }
}

PlayResult play(GameKind kind, uint32_t seed, int maxSteps) {
  PlayResult r;
  Match m = allBots(kind, 4, seed);
  while (r.steps < maxSteps && m.phase != Match::kOver) {
    const Match before = m;
    const bool ended = m.step(kDt);
    ++r.steps;
    // The step returns true exactly when it ends the match, which is also when this loop stops.
    EXPECT_EQ(ended, m.phase == Match::kOver);
    checkStep(before, m);
    if (::testing::Test::HasFatalFailure()) return r;
    // Each state is folded into the hash as it comes, so two runs that part ways midway and finish
    // with the same score still differ in their trace.
    for (unsigned char ch : fullState(m)) r.trace = (r.trace ^ ch) * 1099511628211ull;
  }
  r.s0 = m.s0;
  r.s1 = m.s1;
  r.winner = m.winner;
  r.phase = m.phase;
  return r;
}

TEST(MatchGames, EveryGameEndsAndReplaysIdentically) {
  struct Case {
    GameKind kind;
    uint32_t seed;
    int maxSteps;
  };
  // The step limits make a game that never ends fail on its phase instead of hanging the test.
  for (const Case& c : {Case{GameKind::Football, 11, 20000}, Case{GameKind::Balloons, 12, 20000},
                        Case{GameKind::Sumo, 13, 200000}, Case{GameKind::Cycles, 14, 200000},
                        Case{GameKind::Four, 15, 5000}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const PlayResult a = play(c.kind, c.seed, c.maxSteps);
    ASSERT_FALSE(HasFatalFailure());
    const PlayResult b = play(c.kind, c.seed, c.maxSteps);
    EXPECT_EQ(a.phase, Match::kOver) << "within " << c.maxSteps << " steps";
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.s0, b.s0);
    EXPECT_EQ(a.s1, b.s1);
    EXPECT_EQ(a.winner, b.winner);
    EXPECT_EQ(a.trace, b.trace);
    std::printf("kind %d seed %u: %d steps, %d-%d, winner %d\n", static_cast<int>(c.kind), c.seed, a.steps, a.s0,
                a.s1, a.winner);
  }
}

TEST(MatchGames, OneAsideGamesAlsoEnd) {
  for (int kind = 0; kind < 5; ++kind) {
    Match m = allBots(static_cast<GameKind>(kind), 1, 1000 + kind);
    int steps = 0;
    while (m.phase != Match::kOver && steps < 300000) {
      const Match before = m;
      m.step(kDt);
      ++steps;
      checkStep(before, m);
      ASSERT_FALSE(HasFatalFailure()) << kind;
    }
    EXPECT_EQ(m.phase, Match::kOver) << kind;
  }
}

TEST(MatchGames, CountdownThenClockThenEndOfTime) {
  Match m = allBots(GameKind::Football, 1, 5);
  int steps = 0;
  while (m.phase == Match::kCountdown) {
    m.step(kDt);
    ++steps;
  }
  // Three seconds at 60 steps a second are 180 steps. One more is allowed because repeated
  // subtraction of a rounded step can leave a sliver of time above zero.
  EXPECT_GE(steps, 180);
  EXPECT_LE(steps, 181);
  // Exactly 180: the clock is set afresh, without carrying over what the countdown overshot.
  EXPECT_EQ(m.time, 180.0f);
  EXPECT_EQ(m.players[0].x, 100.0f);  // nothing moved in the step that ended the countdown

  struct Case {
    int s0, s1, winner;
  };
  for (const Case& c : {Case{2, 2, -1}, Case{3, 2, 0}, Case{0, 1, 1}}) {
    Match e = allBots(GameKind::Sumo, 1, 5);
    e.phase = Match::kPlaying;
    // Less than one step, so the single step below crosses zero and the score decides, with -1 for
    // a draw. The clock must then read zero, not a negative rest.
    e.time = 0.01f;
    e.s0 = c.s0;
    e.s1 = c.s1;
    EXPECT_TRUE(e.step(kDt));
    EXPECT_EQ(e.phase, Match::kOver);
    EXPECT_EQ(e.winner, c.winner);
    EXPECT_EQ(e.time, 0.0f);
  }

  Match four = allBots(GameKind::Four, 1, 5);
  while (four.phase == Match::kCountdown) four.step(kDt);
  EXPECT_EQ(four.time, 30.0f);
  // With both bots off nobody chooses a column, so the one disc found below was dropped by the
  // expired turn itself. The next turn gets its full 30 seconds, with no deduction for the 5
  // overrun.
  four.players[0].bot = four.players[1].bot = false;
  four.time = -5;  // a member's turn ran out, but the game goes on
  four.step(kDt);
  EXPECT_EQ(four.phase, Match::kPlaying);
  EXPECT_EQ(std::count(four.grid.begin(), four.grid.end(), '.'), 41);
  EXPECT_EQ(four.time, 30.0f);
}

TEST(MatchGames, LobbyAndFinishedMatchesAreNotStepped) {
  for (int phase : {0, 3}) {
    Match m = allBots(GameKind::Balloons, 2, 8);
    m.phase = phase;
    // The full state takes in the random state and the bots' timers, so even a thought or a draw
    // without visible effect would show.
    const std::string before = fullState(m);
    EXPECT_FALSE(m.step(kDt));
    EXPECT_EQ(fullState(m), before);
  }
}

TEST(MatchGames, CooldownsFallToZeroAndBotsThinkBeforeTheStep) {
  Match m = allBots(GameKind::Sumo, 1, 8);
  m.phase = Match::kPlaying;
  m.time = 100;
  // Shorter than a step, so a plain subtraction would go below zero; the check wants exactly zero.
  m.players[0].cooldown = 0.01f;
  m.players[1].thinkTimer = 0;
  m.step(kDt);
  EXPECT_EQ(m.players[0].cooldown, 0.0f);
  // A timer at zero makes the bot decide in this step. The new delay, at least 0.1, is still whole
  // afterwards, so the step that draws it does not also count it down.
  EXPECT_GE(m.players[1].thinkTimer, 0.1f);
  EXPECT_LT(m.players[1].thinkTimer, 0.2f);
  EXPECT_FLOAT_EQ(m.time, 100 - kDt);
}

} // namespace
} // namespace vl
