// Football and sumo: discs pushed about the 800 x 440 arena.

#include "host/match.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Moves the discs of football and sumo from the held keys, then lets separate() push overlapping
// ones apart. Football goes on to the ball and its goals, sumo to the question whether a team is
// out. A point goes through scoreOf() into s0 or s1; reaching the target sets the winner and ends
// the match, otherwise newRound() follows. endRoundWhenOneTeamStands() also settles the light
// cycle rounds.
constexpr float kDiag = 0.7071f;

// Movement wanted from the held keys, diagonals shortened.
void keyAxes(int32_t keys, float& dx, float& dy) {
  dx = static_cast<float>(((keys & Match::kRight) ? 1 : 0) - ((keys & Match::kLeft) ? 1 : 0));
  dy = static_cast<float>(((keys & Match::kDown) ? 1 : 0) - ((keys & Match::kUp) ? 1 : 0));
  if (dx != 0 && dy != 0) {
    dx *= kDiag;
    dy *= kDiag;
  }
}

int32_t& scoreOf(Match& m, int team) { return team == 0 ? m.s0 : m.s1; }

} // namespace

// Handles each pair of living discs once, as equal masses of radius 15. e is the bounce: closing
// at 100 with e = 0.2, each gets an impulse of 60 and they part at 20; with e = 1 they part at
// 100.
void Match::separate(float e) {
  const size_t n = players.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      Player& a = players[i];
      Player& b = players[j];
      if (!a.alive || !b.alive) continue;
      const float dx = b.x - a.x, dy = b.y - a.y;
      const float dist = std::sqrt(dx * dx + dy * dy);
      if (dist >= 30.0f) continue;
      // Discs on the same spot have no direction between them, so the x axis stands in and nothing
      // is divided by zero.
      float nx = 1.0f, ny = 0.0f;
      if (dist >= 0.01f) {
        nx = dx / dist;
        ny = dy / dist;
      }
      const float push = (30.0f - dist) * 0.5f;
      a.x -= nx * push;
      a.y -= ny * push;
      b.x += nx * push;
      b.y += ny * push;
      const float rel = (b.vx - a.vx) * nx + (b.vy - a.vy) * ny;
      // Discs already moving apart are left alone, or the impulse would pull them together.
      if (rel < 0) {
        const float impulse = -rel * (1.0f + e) * 0.5f;
        a.vx -= nx * impulse;
        a.vy -= ny * impulse;
        b.vx += nx * impulse;
        b.vy += ny * impulse;
      }
    }
  }
}

void Match::footballMove(float dt) {
  const float damp = std::exp(-5.5f * dt);
  for (Player& p : players) {
    float dx, dy;
    keyAxes(p.keys, dx, dy);
    p.vx = p.vx * damp + dx * 1100.0f * dt;
    p.vy = p.vy * damp + dy * 1100.0f * dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    if (dx != 0 || dy != 0) {
      p.ax = dx;
      p.ay = dy;
    }
    p.x = std::clamp(p.x, 15.0f, 785.0f);
    p.y = std::clamp(p.y, 15.0f, 425.0f);
  }
}

void Match::footballBall(float dt) {
  for (Player& p : players) {
    const float dx = bx - p.x, dy = by - p.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const float div = dist > 0.01f ? dist : 0.01f;
    const float nx = dx / div, ny = dy / div;
    // A kick reaches 33, beyond the contact distance of 24, and replaces the ball's velocity
    // instead of adding to it.
    if ((p.keys & kAction) && p.cooldown <= 0 && dist < 33.0f) {
      bvx = p.vx * 0.4f + nx * 470.0f;
      bvy = p.vy * 0.4f + ny * 470.0f;
      p.cooldown = 0.35f;
      lastKicker = p.id;
    }
    if (dist < 24.0f) {
      bx = p.x + nx * 24.0f;
      by = p.y + ny * 24.0f;
      // Only an approaching ball bounces: closing at 100, it leaves at 40 relative to the player.
      const float rel = (bvx - p.vx) * nx + (bvy - p.vy) * ny;
      if (rel < 0) {
        bvx -= nx * rel * 1.4f;
        bvy -= ny * rel * 1.4f;
      }
      lastKicker = p.id;
    }
  }

  const float damp = std::exp(-0.9f * dt);
  bvx *= damp;
  bvy *= damp;
  bx += bvx * dt;
  by += bvy * dt;

  int goalFor = -1;
  bool walls = true;
  if (by < 9.0f) {
    by = 9.0f;
    // fabs() fixes the direction away from the wall, whatever sign the speed had.
    bvy = std::fabs(bvy) * 0.8f;
  } else if (by > 431.0f) {
    by = 431.0f;
    bvy = -std::fabs(bvy) * 0.8f;
  } else if (std::fabs(by - 220.0f) < 70.0f) {
    // The goal mouth has no side wall, so the ball can enter the goal.
    walls = false;
    // The ball has radius 9, so it must be wholly over the line to count.
    if (bx < -9.0f) goalFor = 1;
    else if (bx > 809.0f) goalFor = 0;
  }
  if (walls) {
    // Also catches a ball that leaves the mouth's height behind the line: at x = -5, y = 291 it is
    // put back to x = 9.
    if (bx < 9.0f) {
      bx = 9.0f;
      bvx = std::fabs(bvx) * 0.8f;
    } else if (bx > 791.0f) {
      bx = 791.0f;
      bvx = -std::fabs(bvx) * 0.8f;
    }
  }
  if (goalFor < 0) return;

  // Looked up by id, since the kicker may have left; the team scores even then.
  auto kicker = std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == lastKicker; });
  if (kicker != players.end() && kicker->team == goalFor) kicker->pts += 1;  // an own goal credits nobody
  int32_t& score = scoreOf(*this, goalFor);
  score += 1;
  matchClock = time;
  if (score >= target(GameKind::Football)) {
    winner = goalFor;
    phase = kOver;
    time = 0;
  } else {
    newRound();
  }
}

// The ball comes last so that it meets the players where separate() left them.
void Match::stepFootball(float dt) {
  footballMove(dt);
  separate(0.2f);
  footballBall(dt);
}

void Match::stepSumo(float dt) {
  const float damp = std::exp(-2.6f * dt);
  for (Player& p : players) {
    if (!p.alive) continue;
    if ((p.keys & kAction) && p.cooldown <= 0) {
      p.vx += p.ax * 420.0f;
      p.vy += p.ay * 420.0f;
      p.cooldown = 1.4f;
    }
    float dx, dy;
    keyAxes(p.keys, dx, dy);
    p.vx = p.vx * damp + dx * 620.0f * dt;
    p.vy = p.vy * damp + dy * 620.0f * dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    // The last direction is kept when no key is held, so a dash from standstill still has one.
    if (dx != 0 || dy != 0) {
      p.ax = dx;
      p.ay = dy;
    }
    const float ox = p.x - 400.0f, oy = p.y - 220.0f;
    // The ring has radius 200 and the disc's centre decides. A shove by separate() below is
    // noticed on the next step.
    if (ox * ox + oy * oy > 40000.0f) p.alive = false;
  }
  separate(1.0f);
  endRoundWhenOneTeamStands();
}

void Match::endRoundWhenOneTeamStands() {
  bool t0 = false, t1 = false;
  for (const Player& p : players) {
    if (!p.alive) continue;
    if (p.team == 0) t0 = true;
    if (p.team == 1) t1 = true;
  }
  if (t0 && t1) return;
  // Both teams out in the same step is a draw: nobody scores and the round is played again.
  if (!t0 && !t1) {
    matchClock = time;
    newRound();
    return;
  }
  const int w = t0 ? 0 : 1;
  for (Player& p : players)
    if (p.alive) p.pts += 1;
  int32_t& score = scoreOf(*this, w);
  score += 1;
  // Taken before a win sets time to 0.
  matchClock = time;
  if (score >= target(kind)) {
    winner = w;
    phase = kOver;
    time = 0;
  } else {
    newRound();
  }
}

} // namespace vl
