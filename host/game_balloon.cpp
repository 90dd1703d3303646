// Balloon fight: five walls, water balloons, three hits knock a player out.

#include "host/match.h"

#include <algorithm>
#include <cmath>

namespace vl {

// Advances the balloon game by dt seconds: stepBalloons() revives, moves and arms the players,
// then flies the shots, settles hits and score, and removes spent shots. blocked() serves both
// passes, with radius 15 for players and 4 for shots; it grows each wall by the radius, so corners
// count as square. A shot with team -1 is spent and stays in the list until the final erase, which
// keeps the loop over shots valid.
bool Match::blocked(float x, float y, float r) {
  if (x < r || x > 800.0f - r || y < r || y > 440.0f - r) return true;
  for (const Wall& w : kWallsAt) {
    if (w.x - r < x && x < w.x + w.w + r && w.y - r < y && y < w.y + w.h + r) return true;
  }
  return false;
}

void Match::stepBalloons(float dt) {
  // Exponential damping makes the slowdown over a second independent of the step length.
  const float damp = std::exp(-6.0f * dt);
  const float sz = static_cast<float>(size);
  for (size_t i = 0; i < players.size(); ++i) {
    Player& p = players[i];
    const bool t0 = p.team == 0;
    if (!p.alive) {
      p.respawn -= dt;
      if (p.respawn > 0) continue;
      p.hp = 3;
      p.alive = true;
      p.vx = p.vy = 0;
      p.ax = t0 ? 1.0f : -1.0f;
      p.ay = 0;
      // Picks one of size evenly spaced rows; max() prevents a modulo by zero. With size 3, k = 0
      // gives y = 110 and k = 2 gives y = 330.
      const uint32_t k = nextRandom() % static_cast<uint32_t>(std::max(size, 1));
      p.x = t0 ? 100.0f : 700.0f;
      p.y = (static_cast<float>(k) + 1.0f) * 440.0f / (sz + 1.0f);
    }
    float dx = static_cast<float>(((p.keys & kRight) ? 1 : 0) - ((p.keys & kLeft) ? 1 : 0));
    float dy = static_cast<float>(((p.keys & kDown) ? 1 : 0) - ((p.keys & kUp) ? 1 : 0));
    if (dx != 0 && dy != 0) {
      dx *= 0.7071f;
      dy *= 0.7071f;
    }
    p.vx = p.vx * damp + dx * 1300.0f * dt;
    p.vy = p.vy * damp + dy * 1300.0f * dt;
    const float wx = p.x + p.vx * dt;
    const float wy = p.y + p.vy * dt;
    // x first, then y: a player slides along a wall.
    if (blocked(wx, p.y, 15.0f)) p.vx = 0;
    else p.x = wx;
    if (blocked(p.x, wy, 15.0f)) p.vy = 0;
    else p.y = wy;
    if ((p.keys & kAction) && p.cooldown <= 0) {
      p.cooldown = 0.45f;
      Shot s;
      s.x = p.x + p.ax * 18.0f;
      s.y = p.y + p.ay * 18.0f;
      s.vx = p.ax * 430.0f;
      s.vy = p.ay * 430.0f;
      s.team = p.team;
      s.thrower = p.id;
      shots.push_back(std::move(s));
    }
  }

  for (Shot& s : shots) {
    s.x += s.vx * dt;
    s.y += s.vy * dt;
    // The wall test comes first, so a shot that reaches a wall cannot hit a player in the same
    // step.
    if (blocked(s.x, s.y, 4.0f)) {
      s.team = -1;
      continue;
    }
    for (Player& p : players) {
      if (!p.alive || p.team == s.team) continue;
      const float ddx = p.x - s.x, ddy = p.y - s.y;
      // 441 is 21 squared, which saves the square root.
      if (ddx * ddx + ddy * ddy > 441.0f) continue;
      // Kept aside because s.team is overwritten next and the score still needs it.
      const int team = s.team;
      s.team = -1;
      p.vx += s.vx * 0.4f;
      p.vy += s.vy * 0.4f;
      p.hp -= 1;
      if (p.hp <= 0) {
        p.alive = false;
        p.respawn = 2.5f;
        // The thrower may have left since; his seat is now a bot with another id.
        auto th = std::find_if(players.begin(), players.end(), [&](const Player& q) { return q.id == s.thrower; });
        if (th != players.end()) th->pts += 1;
        int32_t& score = team == 0 ? s0 : s1;
        score += 1;
        if (score >= target(GameKind::Balloons)) {
          winner = team;
          phase = kOver;
          time = 0;
        }
      }
      break;
    }
  }
  std::erase_if(shots, [](const Shot& s) { return s.team == -1; });
}

} // namespace vl
