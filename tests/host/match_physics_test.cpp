// Football, sumo and the balloon fight: movement, contacts and scoring.

#include "host/match.h"
#include "tests/host/match_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vl {
namespace {

using test::kDt;
using test::playing;

TEST(MatchFootball, MovementAimAndEdges) {
  Match m = playing(GameKind::Football, 1);
  auto& p = m.players[0];
  p.keys = Match::kRight | Match::kDown;
  m.footballMove(kDt);
  // A diagonal pushes with 0.7071 on each axis, so it is no faster than a straight run. The push
  // appears in full: the drag does not touch what was added in the same step.
  const float push = 0.7071f * 1100.0f * kDt;
  EXPECT_FLOAT_EQ(p.vx, push);
  EXPECT_FLOAT_EQ(p.vy, push);
  EXPECT_FLOAT_EQ(p.ax, 0.7071f);
  EXPECT_FLOAT_EQ(p.ay, 0.7071f);
  p.keys = 0;
  m.footballMove(kDt);
  EXPECT_FLOAT_EQ(p.vx, push * std::exp(-5.5f * kDt));
  EXPECT_FLOAT_EQ(p.ax, 0.7071f);  // the last aim stays

  // One unit from the limit with a high speed upwards: the position is held at 15, the player's
  // radius, while the velocity is kept.
  p.y = 16;
  p.vy = -600;
  p.keys = Match::kUp;
  m.footballMove(kDt);
  EXPECT_EQ(p.y, 15.0f);
  EXPECT_LT(p.vy, -500.0f);  // the line does not stop him
}

TEST(MatchFootball, KickFromThirtyNotFromForty) {
  Match m = playing(GameKind::Football, 1);
  auto& p = m.players[0];
  p.x = 300;
  p.y = 200;
  p.vx = 100;
  p.vy = 0;
  p.keys = Match::kAction;
  m.bx = 300;
  m.by = 240;
  m.footballBall(0);  // dt 0: the contact alone
  EXPECT_EQ(m.bvx, 0.0f);
  EXPECT_EQ(m.lastKicker, "");

  // At 30 the ball is within reach of a kick but clear of the player, since contact begins at 15 +
  // 9 = 24. That keeps the dribble out of the result.
  m.by = 230;
  m.footballBall(0);
  // The kick adds 470 along the line from player to ball, here straight down, and 0.4 of the
  // player's own velocity: 0.4 * 100 = 40.
  EXPECT_FLOAT_EQ(m.bvx, 40.0f);
  EXPECT_FLOAT_EQ(m.bvy, 470.0f);
  EXPECT_FLOAT_EQ(p.cooldown, 0.35f);
  EXPECT_EQ(m.lastKicker, "u0");
  m.bvx = m.bvy = 0;
  // With dt 0 the cooldown does not run down, so the held key must not kick a second time.
  m.footballBall(0);
  EXPECT_EQ(m.bvy, 0.0f);  // not again until the cooldown is over
}

TEST(MatchFootball, DribblePutsTheBallInFrontAndReflectsTheClosingSpeed) {
  Match m = playing(GameKind::Football, 1);
  auto& p = m.players[0];
  p.x = 300;
  p.y = 200;
  p.vx = p.vy = 0;
  m.bx = 310;
  m.by = 200;
  m.bvx = -100;
  m.footballBall(0);
  // The ball, 10 away, is moved out to the contact distance of 15 + 9 = 24 along the line between
  // the two centres.
  EXPECT_FLOAT_EQ(m.bx, 324.0f);
  // A closing speed of 100 comes back as 40, so contact returns 0.4 of it.
  EXPECT_FLOAT_EQ(m.bvx, 40.0f);
  EXPECT_EQ(m.lastKicker, "u0");
}

TEST(MatchFootball, BallWallsAndGoalMouth) {
  Match m = playing(GameKind::Football, 1);
  m.players[0].x = m.players[1].x = 400;  // far from the ball
  m.bx = 10;
  m.by = 100;
  m.bvx = -600;
  m.bvy = 0;
  m.footballBall(kDt);
  // The ball is put back at its radius of 9 from the line.
  EXPECT_EQ(m.bx, 9.0f);
  // The drag works within the step as well, and the wall then returns 0.8 of the remaining speed.
  EXPECT_FLOAT_EQ(m.bvx, 600.0f * std::exp(-0.9f * kDt) * 0.8f);

  m.bx = 10;
  // At a height of 200 the ball meets the goal mouth, where at 100 it met the wall. Crossing the
  // line is not yet a goal: it has to go further in, which takes the second step.
  m.by = 200;
  m.bvx = -600;
  m.footballBall(kDt);
  EXPECT_LT(m.bx, 9.0f);  // inside the mouth: no wall
  EXPECT_EQ(m.s1, 0);
  m.footballBall(kDt);
  EXPECT_EQ(m.s1, 1);
  EXPECT_EQ(m.phase, Match::kCountdown);
  EXPECT_EQ(m.bx, 400.0f);
  // The score is no longer 0-0, so the new round does not put the clock back to 180.
  EXPECT_FLOAT_EQ(m.matchClock, 100.0f);

  // Bounce off the top line, then the side wall in the same step.
  m.phase = Match::kPlaying;
  m.bx = 5;
  m.by = 5;
  m.bvx = -60;
  m.bvy = -60;
  m.footballBall(kDt);
  EXPECT_EQ(m.by, 9.0f);
  EXPECT_EQ(m.bx, 9.0f);
  EXPECT_GT(m.bvy, 0.0f);
  EXPECT_GT(m.bvx, 0.0f);
}

TEST(MatchFootball, GoalsCreditTheScorerNotAnOwnGoalAndTheFifthEnds) {
  Match m = playing(GameKind::Football, 1);
  m.players[0].x = m.players[1].x = 400;
  // A goal leaves the match in its countdown, so each shot first puts it back into play and names
  // the kicker again. The ball starts just beyond the line at mid height, where one step at speed
  // 100 completes the goal.
  auto shoot = [&](float x, const char* kicker) {
    m.phase = Match::kPlaying;
    m.lastKicker = kicker;
    m.bx = x;
    m.by = 220;
    m.bvx = x > 400 ? 100.0f : -100.0f;
    m.bvy = 0;
    m.footballBall(kDt);
  };
  shoot(-8.5f, "u0");  // u0 (team 0) puts it in his own goal
  EXPECT_EQ(m.s1, 1);
  EXPECT_EQ(m.players[0].pts, 0);
  // An own goal counts for the other team, but none of its players is credited.
  EXPECT_EQ(m.players[1].pts, 0);
  for (int g = 0; g < 4; ++g) shoot(808.5f, "u0");
  EXPECT_EQ(m.s0, 4);
  EXPECT_EQ(m.players[0].pts, 4);
  EXPECT_EQ(m.phase, Match::kCountdown);
  shoot(808.5f, "u0");
  EXPECT_EQ(m.s0, 5);
  EXPECT_EQ(m.phase, Match::kOver);
  EXPECT_EQ(m.winner, 0);
  EXPECT_EQ(m.time, 0.0f);
}

TEST(MatchFootball, SeparateExchangesTheClosingSpeed) {
  Match m = playing(GameKind::Football, 1);
  auto& a = m.players[0];
  auto& b = m.players[1];
  // Two centres on the same point give no direction to push in, so the pair is split along x, 15
  // each way, until it is 30 apart.
  a.x = b.x = 200;
  a.y = b.y = 100;
  m.separate(0.2f);
  EXPECT_FLOAT_EQ(a.x, 185.0f);
  EXPECT_FLOAT_EQ(b.x, 215.0f);
  EXPECT_FLOAT_EQ(a.y, 100.0f);

  a.x = 200;
  b.x = 220;
  a.vx = 100;
  b.vx = -100;
  m.separate(1.0f);  // elastic: the speeds swap
  EXPECT_FLOAT_EQ(a.vx, -100.0f);
  EXPECT_FLOAT_EQ(b.vx, 100.0f);
  // Places and speeds are set again because the call above has already pushed the two apart and
  // swapped their speeds.
  a.x = 200;
  b.x = 220;
  a.vx = 100;
  b.vx = -100;
  // The argument is the share of the closing speed that is given back: 200 * 0.2 = 40, split
  // between two equal players as -20 and 20.
  m.separate(0.2f);
  EXPECT_FLOAT_EQ(a.vx, -20.0f);
  EXPECT_FLOAT_EQ(b.vx, 20.0f);
  // A player who is out neither pushes nor is pushed, even on the very same spot.
  b.alive = false;
  a.x = b.x = 300;
  m.separate(1.0f);
  EXPECT_EQ(a.x, 300.0f);
}

TEST(MatchSumo, RamOutAndReplayedRound) {
  Match m = playing(GameKind::Sumo, 1);
  auto& p = m.players[0];
  p.keys = Match::kAction;
  m.stepSumo(kDt);
  // The ram gives 420 along the aim, and the drag already applies to it in the same step. The
  // cooldown does not: it still reads the full 1.4.
  EXPECT_FLOAT_EQ(p.vx, 420.0f * std::exp(-2.6f * kDt));
  EXPECT_FLOAT_EQ(p.cooldown, 1.4f);
  // The action key is still held, so a speed of 0 after the next step shows that no second ram was
  // granted.
  p.vx = 0;
  m.stepSumo(kDt);
  EXPECT_EQ(p.vx, 0.0f);  // cooldown

  // Beyond 200 from the centre: out at once, and the other team takes the round.
  m.players[1].x = 400 + 199.5f;
  m.players[1].y = 220;
  m.players[1].vx = 60;
  m.players[1].keys = 0;
  m.stepSumo(kDt);
  EXPECT_EQ(m.s0, 1);
  EXPECT_EQ(m.players[0].pts, 1);
  EXPECT_EQ(m.players[1].pts, 0);
  EXPECT_EQ(m.phase, Match::kCountdown);
  // The loser is up again because the new round has already revived everyone.
  EXPECT_TRUE(m.players[1].alive);

  // Both out in the same step: replayed, nobody scores.
  Match r = playing(GameKind::Sumo, 1);
  // Both start 0.1 inside the ring and leave it in one step. Settling them one after the other
  // would hand the round to whoever is looked at last.
  r.players[0].x = 400 - 199.9f;
  r.players[0].vx = -60;
  r.players[1].x = 400 + 199.9f;
  r.players[1].vx = 60;
  r.players[0].y = r.players[1].y = 220;
  r.matchClock = 50;
  r.stepSumo(kDt);
  EXPECT_EQ(r.s0 + r.s1, 0);
  EXPECT_EQ(r.phase, Match::kCountdown);
  EXPECT_EQ(r.matchClock, 180.0f);  // nobody has scored yet: three minutes again
  EXPECT_EQ(r.players[0].x, 290.0f);
}

TEST(MatchSumo, ThirdRoundWins) {
  Match m = playing(GameKind::Sumo, 1);
  m.s1 = 2;
  // 620 is 220 from the centre, so player 0 is already out when the step begins and team 1 takes
  // its third round.
  m.players[0].x = 620;
  m.players[0].y = 220;
  m.stepSumo(kDt);
  EXPECT_EQ(m.s1, 3);
  EXPECT_EQ(m.winner, 1);
  EXPECT_EQ(m.phase, Match::kOver);
}

TEST(MatchBalloons, WallsSlideAndBlock) {
  Match m = playing(GameKind::Balloons, 1);
  auto& p = m.players[0];
  p.x = 160;
  p.y = 120;
  p.vx = 300;
  p.vy = 60;
  p.keys = Match::kRight;
  const float y0 = p.y;
  for (int i = 0; i < 30; ++i) m.stepBalloons(kDt);
  // The pillar's side is at x 180 and the radius is 15, so 165 is as far right as he gets. The two
  // axes are handled separately: being stopped in x leaves the movement in y.
  EXPECT_LE(p.x, 165.0f);
  EXPECT_GT(p.x, 160.0f);
  EXPECT_GT(p.y, y0);     // still sliding down the pillar
  EXPECT_TRUE(Match::blocked(180 - 15 + 0.01f, 120, 15));
  EXPECT_FALSE(Match::blocked(180 - 15, 120, 15));  // strictly inside only
  EXPECT_TRUE(Match::blocked(14, 200, 15));
  // The same edge rule holds at the bottom: 437 + 4 reaches past 440 and is blocked, while 436 + 4
  // just touches it and is not.
  EXPECT_TRUE(Match::blocked(400, 437, 4));
  EXPECT_FALSE(Match::blocked(400, 436, 4));
}

TEST(MatchBalloons, ABalloonAgainstAWallIsSpent) {
  Match m = playing(GameKind::Balloons, 1);
  auto& p = m.players[0];
  p.x = 140;  // pillar 0 begins at x 180: the balloon starts 22 short of it
  p.y = 120;
  p.keys = Match::kAction;
  m.stepBalloons(kDt);
  // The key is released so that the later steps cannot throw another balloon and spoil the empty
  // list expected below.
  p.keys = 0;
  ASSERT_EQ(m.shots.size(), 1u);
  // A balloon appears 18 in front of the thrower and already flies in the step that throws it, at
  // 430 a second.
  EXPECT_FLOAT_EQ(m.shots[0].x, 140 + 18 + 430 * kDt);
  for (int i = 0; i < 3; ++i) m.stepBalloons(kDt);
  EXPECT_TRUE(m.shots.empty());
  EXPECT_EQ(m.players[1].hp, 3);
}

TEST(MatchBalloons, HitsOnlyTheFirstOpponentAndNeverATeammate) {
  Match m = playing(GameKind::Balloons, 2);
  // Players are looked up by id because their order is by team: u0, u2, u1, u3. The front player
  // is returned when no id matches, so there is always something to refer to.
  auto byId = [&](const char* id) -> Match::Player& {
    for (auto& p : m.players)
      if (p.id == id) return p;
    return m.players.front();
  };
  // u0 and u2 are team 0, u1 and u3 team 1; u2 stands right on the path.
  for (auto& p : m.players) p.y = 40;
  byId("u0").x = 300;
  byId("u2").x = 300.5f;
  byId("u1").x = 301;
  byId("u3").x = 301;
  // The result below depends on u1 coming before u3, so that order is settled first.
  ASSERT_EQ(m.players[2].id, "u1");
  // With no velocity and a step of 0 nothing moves, so the contacts are exactly the ones set up
  // here. The balloon passes over its thrower and his teammate and is used up on u1, which spares
  // u3 at the same place.
  m.shots.push_back({300, 40, 0, 0, 0, "u0"});
  m.stepBalloons(0);
  EXPECT_TRUE(m.shots.empty());
  EXPECT_EQ(byId("u0").hp, 3);
  EXPECT_EQ(byId("u2").hp, 3);
  EXPECT_EQ(byId("u1").hp, 2);  // first in vector order
  EXPECT_EQ(byId("u3").hp, 3);
}

TEST(MatchBalloons, KnockOutRespawnAndTenthKnockOut) {
  Match m = playing(GameKind::Balloons, 1);
  auto& target = m.players[1];
  target.x = 500;
  target.y = 40;
  // Three balloons on the target take his 3 hp within one step. That counts as one knock-out, for
  // the thrower and for his team.
  for (int hit = 0; hit < 3; ++hit) m.shots.push_back({500, 40, 100, 0, 0, "u0"});
  m.stepBalloons(0);
  EXPECT_FALSE(target.alive);
  EXPECT_EQ(target.hp, 0);
  EXPECT_EQ(m.s0, 1);
  EXPECT_EQ(m.players[0].pts, 1);
  EXPECT_EQ(m.toJson().get("players").asArray()[1].get("out").boolOr(false), true);

  target.keys = Match::kRight | Match::kAction;
  const float x = target.x;
  m.shots.push_back({500, 40, 0, 0, 0, "u0"});
  m.stepBalloons(kDt);
  EXPECT_EQ(target.x, x);  // neither moves nor throws nor can be hit
  EXPECT_EQ(m.shots.size(), 1u);
  EXPECT_EQ(m.s0, 1);
  // The waiting balloon is removed so that nothing is in flight while he is out.
  m.shots.clear();
  target.keys = 0;
  // The step with kDt above already ran down part of the wait, so counting starts at 1. The
  // earlier step with dt 0 does not count.
  int steps = 1;
  while (!target.alive) {
    m.stepBalloons(kDt);
    ++steps;
  }
  // Two results are accepted because adding up many small float steps may end just before or just
  // after the limit.
  EXPECT_GE(steps, 150);
  EXPECT_LE(steps, 151);
  EXPECT_EQ(target.hp, 3);
  // He comes back at his team's starting place with full hp, not where he was hit.
  EXPECT_EQ(target.x, 700.0f);
  EXPECT_EQ(target.y, 220.0f);
  EXPECT_EQ(target.ax, -1.0f);

  m.s0 = 9;
  target.hp = 1;
  target.x = 500;
  target.y = 40;
  // The team is stored in the balloon itself, so team 0 still gets its tenth knock-out, while no
  // player is credited.
  m.shots.push_back({500, 40, 0, 0, 0, "gone"});  // a thrower who has left
  m.shots.push_back({200, 400, 0, 0, 0, "u0"});
  m.stepBalloons(0);
  EXPECT_EQ(m.s0, 10);
  EXPECT_EQ(m.winner, 0);
  EXPECT_EQ(m.phase, Match::kOver);
  EXPECT_EQ(m.players[0].pts, 1);
  EXPECT_EQ(m.shots.size(), 1u);  // the end leaves balloons in flight
}

} // namespace
} // namespace vl
