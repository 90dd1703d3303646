// Light cycles and connect four.

#include "host/match.h"
#include "tests/host/match_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vl {
namespace {

using test::kDt;
using test::playing;

// The board is stored row after row, 64 cells to a row, so (6, 18) is index 18 * 64 + 6 = 1158.
// The reference lets a test write a cell as well as read it. Keep c within 0..63, or the index
// lands in a neighbouring row.
char& cell(Match& m, int c, int r) { return m.grid[static_cast<size_t>(r * 64 + c)]; }

// Steps until the cycles have made one cell move.
void moveOnce(Match& m) {
  // This counts on bikeAcc being 0 on entry. With time already gathered, the move would come
  // before the fifth step.
  for (int i = 0; i < 5; ++i) m.stepBikes(kDt);
}

TEST(MatchCycles, MovesEveryFifthStep) {
  Match m = playing(GameKind::Cycles, 1);
  for (int i = 0; i < 4; ++i) m.stepBikes(kDt);
  EXPECT_EQ(m.players[0].x, 6.0f);
  m.stepBikes(kDt);
  EXPECT_EQ(m.players[0].x, 7.0f);
  // Team 1 starts on column 57 and heads left, so its first move ends on 56.
  EXPECT_EQ(m.players[1].x, 56.0f);
  EXPECT_EQ(cell(m, 6, 18), 'a');
  EXPECT_EQ(cell(m, 7, 18), 'a');
  EXPECT_EQ(cell(m, 56, 18), 'b');
  // The comparison is exact because a remainder would shift the five-step rhythm that moveOnce
  // relies on.
  EXPECT_EQ(m.bikeAcc, 0.0f);
}

TEST(MatchCycles, SteeringNeverReverses) {
  struct Case {
    int keysFirst, keysThen, heading;
  };
  // Headings run 0 up, 1 left, 2 down, 3 right. The subtle case is up and then left: the cycle has
  // turned but not yet moved, so left would still send it back into its own trail and has to be
  // refused.
  for (const Case& c : {Case{Match::kLeft, 0, 3}, Case{Match::kUp | Match::kRight, 0, 3},
                        Case{Match::kUp, Match::kLeft, 0}, Case{Match::kDown, 0, 2}}) {
    Match m = playing(GameKind::Cycles, 1);  // team 0 heads right
    auto& p = m.players[0];
    p.keys = c.keysFirst;
    // Two steps are fewer than the five a move takes, so both key states fall within the same
    // cell.
    m.stepBikes(kDt);
    p.keys = c.keysThen;
    m.stepBikes(kDt);
    EXPECT_EQ(p.heading, c.heading) << c.keysFirst << "," << c.keysThen;
  }
}

// Puts player i on (c, r) heading h, moving his letter along.
void place(Match& m, size_t i, int c, int r, int h) {
  auto& p = m.players[i];
  // The old letter is wiped before x and y change, since they are what locates it.
  cell(m, static_cast<int>(p.x), static_cast<int>(p.y)) = '.';
  p.x = static_cast<float>(c);
  p.y = static_cast<float>(r);
  // lastHeading is set along with heading so that the steering rule judges the next turn from h,
  // not from the direction before the jump.
  p.heading = p.lastHeading = h;
  cell(m, c, r) = static_cast<char>('a' + i);
}

TEST(MatchCycles, CrashesIntoCellsTrailsAndEachOther) {
  Match m = playing(GameKind::Cycles, 3);  // 0-2 team 0, 3-5 team 1
  place(m, 0, 10, 5, 3);
  place(m, 3, 12, 5, 1);  // 0 and 3 enter (11, 5) together
  place(m, 1, 20, 5, 3);
  // 'e' is 'a' + 4. Player 4 no longer rides, yet his letter still blocks: rider 1 moves from
  // column 20 into 21 and crashes.
  cell(m, 21, 5) = 'e';  // the trail of 4, who is out already
  m.players[4].alive = false;
  m.players[4].hp = 0;
  moveOnce(m);
  for (size_t i : {0u, 1u, 3u}) {
    EXPECT_FALSE(m.players[i].alive) << i;
    EXPECT_EQ(m.players[i].hp, 0) << i;
  }
  // Neither rider writes his letter into the contested cell, whichever of the two is handled
  // first.
  EXPECT_EQ(cell(m, 11, 5), '.');
  EXPECT_EQ(m.players[0].x, 10.0f);  // a crashed rider stays on his last cell
  EXPECT_TRUE(m.players[2].alive);
  EXPECT_TRUE(m.players[5].alive);
  EXPECT_EQ(cell(m, 7, 26), 'c');
  // Riders 2 and 5 are still up, one for each team, so the round goes on.
  EXPECT_EQ(m.phase, Match::kPlaying);
}

TEST(MatchCycles, LastRidersCrashingTogetherReplayTheRound) {
  Match m = playing(GameKind::Cycles, 1);
  m.s0 = 1;
  place(m, 0, 10, 5, 3);
  place(m, 1, 11, 5, 1);  // head-on: each enters the other's cell
  m.matchClock = 0;
  moveOnce(m);
  EXPECT_EQ(m.s0, 1);
  EXPECT_EQ(m.s1, 0);
  EXPECT_EQ(m.phase, Match::kCountdown);
  EXPECT_EQ(m.matchClock, 100.0f);  // a point was scored: the clock goes on
  EXPECT_EQ(m.time, 3.0f);
  // The board is 64 * 35 = 2240 cells. Two taken cells mean that the trails are gone and just the
  // two starting letters are drawn.
  EXPECT_EQ(std::count(m.grid.begin(), m.grid.end(), '.'), 2240 - 2);
  EXPECT_TRUE(m.players[0].alive);
  EXPECT_EQ(m.players[0].x, 6.0f);
}

TEST(MatchCycles, EdgeCrashScoresTheRoundAndTheThirdEndsTheMatch) {
  Match m = playing(GameKind::Cycles, 2);
  m.s0 = 2;
  auto& c = m.players[2];
  auto& d = m.players[3];
  c.x = 0;  // heading left off the board
  d.x = 0;
  d.y = 30;
  moveOnce(m);
  // Both stay out, because the end of the match starts no new round that would revive them.
  EXPECT_FALSE(c.alive);
  EXPECT_FALSE(d.alive);
  EXPECT_EQ(m.s0, 3);
  EXPECT_EQ(m.winner, 0);
  EXPECT_EQ(m.phase, Match::kOver);
  // The round's point goes to both riders of the winning team, not to one of them.
  EXPECT_EQ(m.players[0].pts, 1);
  EXPECT_EQ(m.players[1].pts, 1);
  EXPECT_EQ(c.pts, 0);
}

Match four(int size = 1) { return playing(GameKind::Four, size); }

// Six rows of seven cells, top row first.
void put(Match& m, const char* rows) { m.grid.assign(rows, 42); }

TEST(MatchFour, RefusedColumnsKeepTheTurn) {
  Match m = four();
  m.turn = 0;
  m.playColumn(7);
  m.playColumn(-1);
  EXPECT_EQ(m.grid, std::string(42, '.'));
  // The two sides alternate, so column 2 fills with mixed pieces and six drops end no game.
  for (int i = 0; i < 6; ++i) m.playColumn(2);
  const std::string full = m.grid;
  const int turn = m.turn;
  m.playColumn(2);
  EXPECT_EQ(m.grid, full);
  EXPECT_EQ(m.turn, turn);
}

// The sides alternate and the members of a side take turns: players 0 and 1 are team 0, 2 and 3
// are team 1, which gives 0, 2, 1, 3 and then 0 again.
TEST(MatchFour, TurnOrderTwoAside) {
  Match m = four(2);
  m.turn = 0;
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) {
    order.push_back(m.turn);
    // Column 0 receives three pieces of team 0 and column 6 two of team 1, so the match is still
    // running at the end.
    m.playColumn(i % 2 == 0 ? 0 : 6);  // nobody gets four
  }
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1, 3, 0}));
  // An accepted move gives the next player a full 30 seconds.
  EXPECT_EQ(m.time, 30.0f);
}

// A board with its top row first, the player to move, the column he drops into, and whether that
// drop wins. The cells hold team digits.
struct FourCase {
  const char* what;
  const char* rows[6];
  int turn, col;
  bool wins;
};

TEST(MatchFour, FourInEveryDirectionWins) {
  for (const FourCase& c : {
           // The falling diagonal needs counting in both directions: the piece in column 5 lands
           // on the '1' at the bottom, in row 4, and joins (3, 2) and (4, 3) above it to (6, 5)
           // below.
           FourCase{"row, at its end",
                    {".......", ".......", ".......", ".......", ".......", "000...."}, 0, 3, true},
           FourCase{"row, into the gap",
                    {".......", ".......", ".......", ".......", ".......", ".00.0.."}, 0, 3, true},
           FourCase{"column", {".......", ".......", ".......", ".1.....", ".1.....", ".1....."}, 1, 1, true},
           FourCase{"rising diagonal",
                    {".......", ".......", ".......", "..01...", ".011...", "0111..."}, 0, 3, true},
           FourCase{"falling diagonal, in its middle",
                    {".......", ".......", "...0...", "...10..", "...11..", "...1110"}, 0, 5, true},
           FourCase{"three and another colour",
                    {".......", ".......", ".......", ".......", ".......", "00.1..."}, 0, 2, false},
           FourCase{"four of the other team's colour",
                    {".......", ".......", ".......", ".......", ".......", "111...."}, 0, 3, false},
       }) {
    Match m = four();
    m.grid.clear();
    for (const char* r : c.rows) m.grid += r;
    // A mistyped row would shift the cells after it, so the size is settled before the board is
    // played on.
    ASSERT_EQ(m.grid.size(), 42u) << c.what;
    m.turn = c.turn;
    const int team = m.players[static_cast<size_t>(c.turn)].team;
    m.playColumn(c.col);
    if (c.wins) {
      EXPECT_EQ(m.phase, Match::kOver) << c.what;
      EXPECT_EQ(m.winner, team) << c.what;
      EXPECT_EQ(team == 0 ? m.s0 : m.s1, 1) << c.what;
      EXPECT_EQ(team == 0 ? m.s1 : m.s0, 0) << c.what;
      EXPECT_EQ(m.players[static_cast<size_t>(c.turn)].pts, 1) << c.what;
      EXPECT_EQ(m.time, 0.0f) << c.what;
    } else {
      EXPECT_EQ(m.phase, Match::kPlaying) << c.what;
      EXPECT_EQ(m.winner, -1) << c.what;
    }
  }
}

TEST(MatchFour, FullBoardIsADraw) {
  Match m = four();
  m.turn = 0;
  // Columns alternate in pairs of rows so no line of four forms.
  put(m, ".110011"
         "0001100"
         "1110011"
         "0001100"
         "1110011"
         "0001100");
  // The one empty cell must not complete a line, or the result below would be a win instead of a
  // draw.
  ASSERT_FALSE(m.fourAt(0, 0, '0'));
  m.playColumn(0);
  EXPECT_EQ(m.phase, Match::kOver);
  EXPECT_EQ(m.winner, -1);
  EXPECT_EQ(m.time, 0.0f);
}

TEST(MatchFour, HostPlaysForALateMemberAndBotsAfterOneSecond) {
  Match m = four();
  m.turn = 0;
  // stepFour takes no step length, so the test sets the remaining time by hand. At 0.5 the member
  // still has his turn; at 0 the host drops a piece for him.
  m.time = 0.5f;
  m.stepFour();
  EXPECT_EQ(m.grid, std::string(42, '.'));
  m.time = 0;
  m.stepFour();
  EXPECT_EQ(std::count(m.grid.begin(), m.grid.end(), '0'), 1);
  EXPECT_EQ(m.turn, 1);

  m.players[1].bot = true;
  // A bot waits until one of its 30 seconds has gone: 29.5 is too early, exactly 29 is enough.
  m.time = 29.5f;
  m.stepFour();
  EXPECT_EQ(std::count(m.grid.begin(), m.grid.end(), '1'), 0);
  m.time = 29.0f;
  m.stepFour();
  EXPECT_EQ(std::count(m.grid.begin(), m.grid.end(), '1'), 1);
}

} // namespace
} // namespace vl
