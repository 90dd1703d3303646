// Bot players: simple, partly random decisions from the match's own numbers.

#include "host/match.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Decides what bots do, as held keys, an aim, a heading or a connect-four column. step calls think
// for each bot; football, balloon and sumo bots decide anew every 0.1 to 0.2 seconds and hold
// their keys in between, while light-cycle bots go through thinkBike on each step. keysFor turns a
// wanted direction into keys and presses none inside a zone around zero, which keeps bots from
// shaking about their goal. Random draws come from the match's own state, so their number and
// order shape the rest of a seeded match.
int32_t keysFor(float mx, float my, float zone) {
  int32_t k = 0;
  if (mx > zone) k |= Match::kRight;
  else if (mx < -zone) k |= Match::kLeft;
  if (my > zone) k |= Match::kDown;
  else if (my < -zone) k |= Match::kUp;
  return k;
}

// The nearest alive player of the other team; the first one on equal distances.
const Match::Player* nearestOpponent(const Match& m, const Match::Player& p) {
  const Match::Player* best = nullptr;
  float bestD = 0;
  for (const Match::Player& q : m.players) {
    if (!q.alive || q.team == p.team) continue;
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float d = dx * dx + dy * dy;
    if (!best || d < bestD) {
      best = &q;
      bestD = d;
    }
  }
  return best;
}

} // namespace

void Match::think(Player& p, float dt) {
  if (kind == GameKind::Four || !p.alive) return;
  if (kind == GameKind::Cycles) {
    thinkBike(p);
    return;
  }
  p.thinkTimer -= dt;
  if (p.thinkTimer > 0) return;
  const uint32_t r1 = nextRandom();
  p.thinkTimer = static_cast<float>(r1 % 100u) / 1000.0f + 0.1f;
  // Drawn in football and sumo too, though only balloons uses it; moving it would shift the later
  // numbers there.
  const uint32_t r2 = nextRandom();
  // p must be an element of players itself, not a copy, for this subtraction to be valid.
  const size_t index = static_cast<size_t>(&p - players.data());

  if (kind == GameKind::Football) {
    const int32_t sz = size < 1 ? 1 : size;
    // The place within the team, as start sorted it: 0 goes for the ball, 1 keeps goal, 2 and 3
    // hang back above and below.
    const int32_t place = static_cast<int32_t>(index % static_cast<size_t>(sz));
    const float w = p.team == 0 ? -1.0f : 1.0f;  // toward the bot's own goal
    // True when the bot is on its own goal's side of the ball: for team 0, ball at 400 and bot at
    // 350, -1 * 50 is below 0.
    const bool behind = w * (bx - p.x) < 0;
    float tx, ty;
    bool mayKick = behind;
    if (place == 1) {
      tx = p.team == 0 ? 100.0f : 700.0f;
      ty = std::clamp(by, 160.0f, 280.0f);
    } else {
      ty = by + (by - 220.0f) * 0.06f;
      tx = bx + 20.0f * w;
      if (place == 2) {
        ty -= 70.0f;
        tx += 50.0f * w;
      } else if (place == 3) {
        ty += 70.0f;
        tx += 50.0f * w;
      }
      // From the wrong side the bot goes round the ball instead of pushing it toward its own goal.
      if (!behind) {
        ty += p.y < by ? -45.0f : 45.0f;
        tx += 35.0f * w;
      }
    }
    p.keys = keysFor(tx - p.x, ty - p.y, 6.0f);
    const float ddx = bx - p.x, ddy = by - p.y;
    const bool near = ddx * ddx + ddy * ddy <= 36.0f * 36.0f;
    const float goalX = p.team == 0 ? 800.0f : 0.0f;
    if (near && mayKick && (std::fabs(goalX - bx) <= 420.0f || place == 1)) p.keys |= kAction;
    return;
  }

  const Player* t = nearestOpponent(*this, p);
  if (kind == GameKind::Balloons) {
    if (!t) {
      p.keys = 0;
      return;
    }
    const float dx = t->x - p.x, dy = t->y - p.y;
    const float u = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
    const float jitter = static_cast<float>(static_cast<int32_t>(r2 % 41u) - 20);
    // Aims where the target will be after u / 430 seconds, with the same error of -20 to 20 on
    // both axes.
    const float vx = (t->vx * u / 430.0f + dx + jitter) / u;
    const float vy = (t->vy * u / 430.0f + dy + jitter) / u;
    const float len = std::max(std::sqrt(vx * vx + vy * vy), 0.01f);
    p.ax = vx / len;
    p.ay = vy / len;
    // Switches the circling direction every 1.7 seconds of clock. At time 3.5 the quotient is 2,
    // so index 0 circles one way and index 1 the other.
    const int64_t phaseCount = static_cast<int64_t>(index) + static_cast<int64_t>(time / 1.7f);
    const float s = (phaseCount % 2 != 0) ? 1.0f : -1.0f;
    const float a = u > 260.0f ? 1.0f : (u < 150.0f ? -1.0f : 0.0f);
    // The a part closes in beyond 260 units and backs off below 150; the s part moves at right
    // angles to the target.
    const float mx = dx / u * a - dy / u * s;
    const float my = dy / u * a + dx / u * s;
    p.keys = keysFor(mx, my, 0.35f);
    if (u < 430.0f) {
      const uint32_t r3 = nextRandom();
      if (r3 % 3u != 0) p.keys |= kAction;
    }
    return;
  }

  // Sumo.
  if (!t) {
    p.keys = 0;
    return;
  }
  const float cx = 400.0f - p.x, cy = 220.0f - p.y;
  // Getting back toward the middle comes before any chase.
  if (std::sqrt(cx * cx + cy * cy) > 144.0f) {
    p.keys = keysFor(cx, cy, 8.0f);
    return;
  }
  const float dx = t->x - p.x, dy = t->y - p.y;
  p.keys = keysFor(dx, dy, 8.0f);
  if (std::sqrt(dx * dx + dy * dy) < 95.0f) {
    const uint32_t r3 = nextRandom();
    if (r3 % 4u == 0) p.keys |= kAction;
  }
}

void Match::thinkBike(Player& p) {
  static constexpr int kDc[4] = {0, -1, 0, 1};
  static constexpr int kDr[4] = {-1, 0, 1, 0};
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  const bool board = grid.size() == kCycleCells;
  // Counts empty cells ahead, up to 24, starting after the bike's own cell; a board of the wrong
  // size gives 0.
  auto freeCells = [&](int h) {
    int n = 0;
    int c = x + kDc[h], r = y + kDr[h];
    while (board && n < 24 && c >= 0 && c < kCycleCols && r >= 0 && r < kCycleRows &&
           grid[static_cast<size_t>(r * kCycleCols + c)] == '.') {
      ++n;
      c += kDc[h];
      r += kDr[h];
    }
    return n;
  };
  const int last = p.lastHeading & 3;
  const int s = freeCells(last);
  if (s > 3) {
    const uint32_t r = nextRandom();
    if (r % 260u != 0) {
      p.heading = last;
      return;
    }
  }
  int best = last;
  int bestN = s;
  // The two headings at right angles; the reverse is not tried. A random bit is drawn just for
  // equal counts.
  for (int side : {(last + 1) % 4, (last + 3) % 4}) {
    const int n = freeCells(side);
    if (n > bestN || (n == bestN && (nextRandom() & 1u))) {
      best = side;
      bestN = n;
    }
  }
  p.heading = best;
}

int Match::fourChoice(int t) {
  if (grid.size() != kFourCells) return -1;
  const char own = static_cast<char>('0' + (t & 1));
  const char other = static_cast<char>('1' - (t & 1));
  auto landing = [&](int c) {
    for (int r = kFourRows - 1; r >= 0; --r)
      if (grid[static_cast<size_t>(r * kFourCols + c)] == '.') return r;
    return -1;
  };
  // A winning column for the own team comes first, then one that blocks the other team.
  for (char piece : {own, other}) {
    for (int c = 0; c < kFourCols; ++c) {
      const int r = landing(c);
      if (r >= 0 && fourAt(c, r, piece)) return c;
    }
  }
  for (int a = 0; a < 50; ++a) {
    int c;
    if (a <= 5 && landing(3) >= 0 && (nextRandom() & 1u)) c = 3;
    else c = static_cast<int>(nextRandom() % 7u);
    const int r = landing(c);
    if (r < 0) continue;
    // Nothing can land above the top row, and r - 1 would lie off the board. From try 25 on the
    // check below is given up, so a column can be found even when each one helps the other team.
    if (r == 0 || a >= 25) return c;
    // Never hand the other team a win on top of this piece.
    if (!fourAt(c, r - 1, other)) return c;
  }
  return -1;
}

} // namespace vl
