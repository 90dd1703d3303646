/*
 * Covers a match from its lobby to its rounds: who may join and on which team, what leaving does
 * in each phase, how start fills the seats, and where the players stand in each game. A match is
 * set up first, then joined, then started; start adds bots and orders players by team, so later
 * checks depend on vector positions. Phases and scores are often set by hand to reach a state
 * without playing to it.
 */
#include "host/match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vl {
namespace {

// Size and kind come first because join counts seats against the size and start places players by
// kind. The owner is named although nobody has joined yet.
Match lobby(int size, GameKind kind = GameKind::Football) {
  Match m;
  m.id = 1;
  m.kind = kind;
  m.size = size;
  m.owner = "u1";
  return m;
}

// Writes the players as "id/team" in vector order, so one comparison covers membership, team and
// position.
std::vector<std::string> ids(const Match& m) {
  std::vector<std::string> out;
  for (const auto& p : m.players) out.push_back(p.id + "/" + std::to_string(p.team));
  return out;
}

// At 0-0 a goes to team 0, b to the emptier team 1, c meets a tie at 1-1 and goes to 0, and d
// fills up team 1.
TEST(MatchLobby, JoinChoosesTheSmallerTeamAndTieGoesToTeamZero) {
  Match m = lobby(3);
  EXPECT_TRUE(m.join("a", "A", -1));
  EXPECT_TRUE(m.join("b", "B", -1));
  EXPECT_TRUE(m.join("c", "C", -1));
  EXPECT_TRUE(m.join("d", "D", 7));  // not a team: chosen
  EXPECT_EQ(ids(m), (std::vector<std::string>{"a/0", "b/1", "c/0", "d/1"}));
}

TEST(MatchLobby, SeatLimitsAndChangingIntoAFullTeam) {
  Match m = lobby(1);
  EXPECT_TRUE(m.join("a", "A", 0));
  EXPECT_TRUE(m.join("b", "B", 1));
  EXPECT_FALSE(m.join("c", "C", -1));
  EXPECT_FALSE(m.join("c", "C", 0));
  EXPECT_EQ(ids(m), (std::vector<std::string>{"a/0", "b/1"}));
  // Asking for the full team takes the member out of his own.
  EXPECT_FALSE(m.join("a", "A", 1));
  EXPECT_EQ(ids(m), (std::vector<std::string>{"b/1"}));
}

TEST(MatchLobby, JoiningAgainReplacesTheEntryAtTheEnd) {
  Match m = lobby(2);
  ASSERT_TRUE(m.join("a", "A", 0));
  ASSERT_TRUE(m.join("b", "B", 0));
  m.players[0].pts = 4;
  // Team 0 is full with a and b, yet a gets in again: his old entry is removed before the seats
  // are counted. The new entry starts without his 4 points.
  ASSERT_TRUE(m.join("a", "Ana", 0));
  ASSERT_EQ(m.players.size(), 2u);
  EXPECT_EQ(m.players[1].id, "a");
  EXPECT_EQ(m.players[1].name, "Ana");
  EXPECT_EQ(m.players[1].pts, 0);
}

TEST(MatchLobby, JoinOutsideTheLobbyIsRefused) {
  // Phase 0 is the lobby, so these are the others: countdown, playing and over.
  for (int phase : {1, 2, 3}) {
    Match m = lobby(2);
    m.phase = phase;
    EXPECT_FALSE(m.join("a", "A", 0)) << phase;
    EXPECT_TRUE(m.players.empty());
  }
}

TEST(MatchLobby, LeaveWhilePlayingLeavesABotInTheSamePlace) {
  Match m = lobby(2);
  m.owner = "u1";
  ASSERT_TRUE(m.join("u1", "Ana", 0));
  ASSERT_TRUE(m.join("u2", "Beto", 1));
  m.start(42);
  m.phase = Match::kPlaying;
  const auto before = m.players;
  // start adds bots and reorders the players, so u1 is looked up by id instead of assuming an
  // index.
  size_t at = 0;
  while (m.players[at].id != "u1") ++at;
  m.players[at].keys = 9;
  m.players[at].pts = 2;
  m.leave("u1");
  ASSERT_EQ(m.players.size(), before.size());
  EXPECT_EQ(m.players[at].id, "bot-u1");
  EXPECT_EQ(m.players[at].name, "Ana (bot)");
  EXPECT_TRUE(m.players[at].bot);
  // Keys held by the member must not go on steering the bot that takes his place.
  EXPECT_EQ(m.players[at].keys, 0);
  EXPECT_EQ(m.players[at].pts, 2);
  EXPECT_EQ(m.players[at].team, before[at].team);
  EXPECT_EQ(m.players[at].x, before[at].x);
  // The match passes to the remaining human. Once he leaves too, the owner is empty: a bot does
  // not inherit it.
  EXPECT_EQ(m.owner, "u2");
  m.leave("u2");
  EXPECT_EQ(m.owner, "");
  EXPECT_EQ(m.players.size(), before.size());
}

TEST(MatchLobby, LeaveInTheLobbyOrAfterTheEndRemoves) {
  for (int phase : {0, 3}) {
    Match m = lobby(2);
    ASSERT_TRUE(m.join("u1", "Ana", 0));
    ASSERT_TRUE(m.join("u2", "Beto", 0));
    m.phase = phase;
    m.leave("u1");
    EXPECT_EQ(ids(m), (std::vector<std::string>{"u2/0"}));
    EXPECT_EQ(m.owner, "u2");
    // An unknown id changes neither the players nor the owner.
    m.leave("nobody");
    EXPECT_EQ(m.owner, "u2");
    EXPECT_EQ(m.players.size(), 1u);
  }
}

TEST(MatchLobby, StartFillsWithBotsSortsAndBeginsTheCountdown) {
  Match m = lobby(2);
  ASSERT_TRUE(m.join("u1", "Ana", 1));
  ASSERT_TRUE(m.join("bot-1", "Impostor", 0));  // a used bot number is skipped
  m.start(6);
  ASSERT_EQ(m.players.size(), 4u);
  // Within a team the order of arrival is kept: the impostor came before bot-0, and u1 before
  // bot-2.
  EXPECT_EQ(ids(m), (std::vector<std::string>{"bot-1/0", "bot-0/0", "u1/1", "bot-2/1"}));
  EXPECT_EQ(m.players[1].name, "Tostadora");
  // The name follows the bot's number, not how many were added: with number 1 taken, the second
  // bot is number 2 and is called Pixel.
  EXPECT_EQ(m.players[3].name, "Pixel");
  EXPECT_TRUE(m.players[3].bot);
  EXPECT_EQ(m.phase, Match::kCountdown);
  EXPECT_FLOAT_EQ(m.time, 3.0f);
  EXPECT_EQ(m.matchClock, 180.0f);
  EXPECT_EQ(m.winner, -1);
  // rng = 7, then one draw for the first turn.
  uint32_t r = 7;
  r ^= r << 13;
  r ^= r >> 17;
  r ^= r << 5;
  EXPECT_EQ(m.rng, r);
  // The low bit of the draw picks the side, and 2 is the first player of team 1 in a sorted
  // two-a-side. From 7 the draw gives 1892583, which is odd, so team 1 begins.
  EXPECT_EQ(m.turn, (r & 1u) ? 2 : 0);
}

TEST(MatchLobby, StartOfATwoAsideWithOneHumanNamesTheBotsInOrder) {
  Match m = lobby(2);
  ASSERT_TRUE(m.join("u1", "Ana", 0));
  m.start(1);
  EXPECT_EQ(ids(m), (std::vector<std::string>{"u1/0", "bot-0/0", "bot-1/1", "bot-2/1"}));
  EXPECT_EQ(m.players[1].name, "Tostadora");
  EXPECT_EQ(m.players[2].name, "Lagarto");
  EXPECT_EQ(m.players[3].name, "Pixel");
}

TEST(MatchLobby, StartWhileRunningDoesNothingAndRematchResetsScores) {
  Match m = lobby(1);
  ASSERT_TRUE(m.join("u1", "Ana", 0));
  m.start(5);
  m.phase = Match::kPlaying;
  m.s0 = 2;
  const uint32_t rng = m.rng;
  // Starting during play must leave the score and the random state alone, whatever the seed.
  m.start(99);
  EXPECT_EQ(m.s0, 2);
  EXPECT_EQ(m.rng, rng);
  m.phase = Match::kOver;
  m.winner = 0;
  m.players[0].pts = 3;
  m.matchClock = 12;
  m.start(99);
  // The bot from the first start keeps its seat, so the rematch adds nobody.
  EXPECT_EQ(m.players.size(), 2u);
  EXPECT_EQ(m.s0, 0);
  EXPECT_EQ(m.winner, -1);
  EXPECT_EQ(m.players[0].pts, 0);
  EXPECT_EQ(m.matchClock, 180.0f);
  EXPECT_EQ(m.phase, Match::kCountdown);
}

TEST(MatchLobby, StartPlacesPerGame) {
  struct Case {
    GameKind kind;
    float x0, x1, ya, yb;
  };
  // Two a side stand at thirds of the height: 440 / 3 = 146.67 and 293.33. Sumo starts 110 either
  // side of the centre at 400. Cycles use cells instead, so 35 rows give 12 and 23 after rounding.
  for (const Case& c : {Case{GameKind::Football, 100, 700, 146.666672f, 293.333344f},
                        Case{GameKind::Balloons, 100, 700, 146.666672f, 293.333344f},
                        Case{GameKind::Four, 100, 700, 146.666672f, 293.333344f},
                        Case{GameKind::Sumo, 290, 510, 197.5f, 242.5f},
                        Case{GameKind::Cycles, 6, 57, 12, 23}}) {
    Match m = lobby(2, c.kind);
    // Nobody has joined, so all four seats go to bots.
    m.start(3);
    ASSERT_EQ(m.players.size(), 4u);
    EXPECT_FLOAT_EQ(m.players[0].x, c.x0);
    EXPECT_FLOAT_EQ(m.players[2].x, c.x1);
    EXPECT_FLOAT_EQ(m.players[0].y, c.ya);
    EXPECT_FLOAT_EQ(m.players[1].y, c.yb);
    EXPECT_FLOAT_EQ(m.players[2].y, c.ya);
    EXPECT_FLOAT_EQ(m.players[3].y, c.yb);
    EXPECT_EQ(m.players[0].ax, 1.0f);
    EXPECT_EQ(m.players[2].ax, -1.0f);
  }
  Match bikes = lobby(2, GameKind::Cycles);
  bikes.start(3);
  ASSERT_EQ(bikes.grid.size(), 2240u);
  // The board already carries the starting letters, in vector order: 'a' and 'b' for team 0, 'c'
  // and 'd' for team 1.
  EXPECT_EQ(bikes.grid[12 * 64 + 6], 'a');
  EXPECT_EQ(bikes.grid[23 * 64 + 6], 'b');
  EXPECT_EQ(bikes.grid[12 * 64 + 57], 'c');
  EXPECT_EQ(bikes.grid[23 * 64 + 57], 'd');
  EXPECT_EQ(bikes.players[0].heading, 3);
  EXPECT_EQ(bikes.players[2].heading, 1);
  // lastHeading must match from the start, as steering is judged against it before the first move.
  EXPECT_EQ(bikes.players[2].lastHeading, 1);
  Match four = lobby(1, GameKind::Four);
  four.start(3);
  EXPECT_EQ(four.grid, std::string(42, '.'));
}

TEST(MatchLobby, NewRoundKeepsTheClockOnceAPointIsScored) {
  Match m = lobby(1, GameKind::Sumo);
  m.start(3);
  m.matchClock = 100;
  m.newRound();
  EXPECT_EQ(m.matchClock, 180.0f);  // nobody has scored: three minutes again
  // A point for either team is enough to keep the clock running on.
  m.s1 = 1;
  m.matchClock = 100;
  m.shots.push_back({});
  m.players[0].alive = false;
  m.players[0].hp = 0;
  m.newRound();
  EXPECT_EQ(m.matchClock, 100.0f);
  EXPECT_TRUE(m.shots.empty());
  EXPECT_TRUE(m.players[0].alive);
  EXPECT_EQ(m.players[0].hp, 3);
}

TEST(MatchLobby, XorshiftSequence) {
  Match m;
  // A new match starts from state 1: 1 ^ (1 << 13) is 8193, the right shift adds nothing, and 8193
  // ^ (8193 << 5) is 270369. The state must not be 0, from which xorshift never gets away.
  EXPECT_EQ(m.nextRandom(), 270369u);
  EXPECT_EQ(m.nextRandom(), 67634689u);
  EXPECT_EQ(m.rng, 67634689u);
}

} // namespace
} // namespace vl
