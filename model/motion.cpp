// Per-frame avatar motion on the drawing PC: the own walk along its path,
// the glide of the others toward the host's positions, bubbles, emotes and
// pets. Only UserState records change.

#include "model/house_state.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

constexpr float kWalkSpeed = 150.0f;  // world units per second
constexpr float kGlideRate = 7.0f;    // fraction of the remaining distance per second
constexpr float kGlideJump = 160.0f;  // farther than this is shown at once
constexpr float kPetJump = 220.0f;
constexpr float kPetStand = 26.0f;
// Must stay below kPetStand, so that the distance left to walk is positive whenever the pet moves.
constexpr float kPetKeep = 22.0f;

float length(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }

// Spends one frame's walking distance along the path, carrying the rest past a waypoint: at 0.1 s
// the budget is 15, so a waypoint 10 away leaves 5 for the next.
void walkOwnPath(UserState& u, float dt) {
  float px = u.drawX;
  float py = u.drawY;
  float budget = kWalkSpeed * dt;
  size_t passed = 0; // waypoints reached this frame, erased once at the end
  while (budget > 0.0f && passed < u.path.size()) {
    const Vec2 target = u.path[passed];
    float dx = target.x - px;
    float dy = target.y - py;
    float n = length(dx, dy);
    if (n > 0.5f) {
      if (std::fabs(dx) < std::fabs(dy))
        u.facing = dy < 0.0f ? 3 : 0;
      else
        u.facing = dx >= 0.0f ? 2 : 1;
    }
    // Here n exceeds a positive budget, so the division cannot meet zero.
    if (budget < n) {
      px += dx / n * budget;
      py += dy / n * budget;
      budget = 0.0f;
    } else {
      px = target.x;
      py = target.y;
      ++passed;
      budget -= n;
    }
    u.drawX = px;
    u.drawY = py;
    u.moving = passed < u.path.size();
  }
  if (passed > 0) u.path.erase(u.path.begin(), u.path.begin() + static_cast<std::ptrdiff_t>(passed));
  // For the own avatar the drawn position sets the real one; the others glide the opposite way.
  u.x = px;
  u.y = py;
  u.room = MapGrid::instance().roomAt(px, py);
}

void glide(UserState& u, float dt) {
  float dx = u.x - u.drawX;
  float dy = u.y - u.drawY;
  float n = length(dx, dy);
  float step;
  bool jump;
  // Beyond about 21.4 units the speed grows with the distance; nearer, it stays at walking speed
  // so that the avatar arrives instead of creeping ever slower.
  if (kGlideRate * n > kWalkSpeed) {
    step = kGlideRate * n * dt;
    jump = step >= n || n > kGlideJump;
  } else {
    step = kWalkSpeed * dt;
    jump = step >= n || n <= 0.0f;
  }
  if (jump) {
    u.drawX = u.x;
    u.drawY = u.y;
  } else {
    u.drawX += dx / n * step;
    u.drawY += dy / n * step;
  }
}

void movePet(UserState& u, float dt) {
  float dx = u.drawX - u.petX;
  float dy = u.drawY - u.petY;
  float n = length(dx, dy);
  if (n > kPetJump) {
    u.petX = u.drawX - 18.0f;
    u.petY = u.drawY;
  } else if (n <= kPetStand) {
    u.petPhase = 0.0f;
  } else {
    // The second bound stops the pet 22 units short of its owner: at n = 100 and dt = 0.5, 160 is
    // cut to 78.
    float step = std::min(3.2f * n * dt, n - kPetKeep);
    u.petX += dx / n * step;
    u.petY += dy / n * step;
    if (std::fabs(dx) > 3.0f) u.petFacing = dx < 0.0f ? 1 : 0;
    u.petPhase += 7.0f * dt;
  }
}

} // namespace

void HouseState::updateAnimations(float dt, int64_t now, std::string_view ownId, const Clock& clock) {
  int64_t monoNow = 0;
  bool haveMono = false;
  for (auto& [id, u] : users) {
    // An expiry of 0 means the bubble does not time out here.
    if (!u.bubbleText.empty() && u.bubbleExpiresMs > 0 && u.bubbleExpiresMs < now) {
      u.bubbleText.clear();
      u.bubbleExpiresMs = 0;
    }
    // Must come before the move, which starts from the drawn position.
    if (!u.drawValid) {
      u.drawX = u.x;
      u.drawY = u.y;
      u.drawValid = true;
    }
    if (id == ownId)
      walkOwnPath(u, dt);
    else
      glide(u, dt);

    bool walking = u.moving || std::fabs(u.x - u.drawX) + std::fabs(u.y - u.drawY) > 1.0f;
    u.walkPhase = walking ? u.walkPhase + 8.0f * dt : 0.0f;

    if (!u.emote.empty()) {
      const EmoteDef* e = findEmote(u.emote);
      bool over = false;
      if (e && !walking && !e->loops) {
        // The clock is read only when a timed emote needs it, and at most once per call, so all
        // users are measured against the same moment.
        if (!haveMono) {
          monoNow = clock.monotonicMs();
          haveMono = true;
        }
        double elapsed = (static_cast<double>(monoNow) - static_cast<double>(u.emoteStartMs)) / 1000.0;
        over = elapsed > static_cast<double>(e->seconds);
      }
      // A looping emote ends here only by walking; an unknown one is dropped at once.
      if (!e || walking || over) u.emote.clear();
    }

    // Runs after the owner has moved, so the pet follows this frame's drawn position.
    if (!u.pet.empty()) movePet(u, dt);
  }
}

} // namespace vl
