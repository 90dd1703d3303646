// The games view's glue: which state of the open match is drawn (gliding
// between the host's last two full states), the held keys and the aim sent
// to the host, and leaving the match view. The host simulates; this only
// draws and asks.
#include "shell/app_window.h"

#include <algorithm>
#include <cmath>

namespace vl {
namespace {

constexpr int64_t kSmoothMaxMs = 400;
constexpr float kSnapUnits = 90; // a jump this long is a teleport (a goal, a respawn)
constexpr int64_t kInputEveryMs = 50;
constexpr float kArenaWidth = 800;

// One axis of the drawn state, u of the way from the previous to the current value.
float glide(float previous, float current, float u) {
  return std::fabs(current - previous) > kSnapUnits ? current : previous + (current - previous) * u;
}

} // namespace

Match AppWindow::currentMatch() {
  Match listed, current, previous;
  int64_t currentMs = 0, previousMs = 0;
  {
    std::lock_guard<std::mutex> lock(session.matchesMutex);
    auto it = std::find_if(session.matches.begin(), session.matches.end(),
                           [&](const Match& m) { return m.id == openMatchId; });
    if (it == session.matches.end()) return Match{};
    listed = *it;
    current = session.currentMatch;
    previous = session.previousMatch;
    currentMs = session.currentMatchMs;
    previousMs = session.previousMatchMs;
  }
  if (current.id != listed.id || listed.phase == Match::kLobby ||
      (listed.phase == Match::kOver && current.phase != Match::kOver))
    return listed;

  const int64_t dt = currentMs - previousMs;
  const bool smooth = previous.id == current.id && previous.players.size() == current.players.size() &&
                      dt >= 1 && dt <= kSmoothMaxMs && current.kind != GameKind::Cycles &&
                      current.kind != GameKind::Four;
  if (!smooth) return current;

  const float span = static_cast<float>(dt);
  const float u = std::min(1.0f, static_cast<float>(clock.steadyNow() - currentMs) / span);
  for (size_t i = 0; i < current.players.size(); ++i) {
    Match::Player& p = current.players[i];
    const Match::Player& was = previous.players[i];
    p.vx = (p.x - was.x) * 1000 / span;
    p.vy = (p.y - was.y) * 1000 / span;
    p.x = glide(was.x, p.x, u);
    p.y = glide(was.y, p.y, u);
  }
  current.bx = glide(previous.bx, current.bx, u);
  current.by = glide(previous.by, current.by, u);
  return current;
}

void AppWindow::sendMatchInput(bool force) {
  if (view != MainView::Games || openMatchId == 0 || modal != ModalKind::None) return;
  const int64_t now = clock.steadyNow();
  if (!force && now - matchKeysSentMs < kInputEveryMs) return;

  bool playing = false;
  bool balloons = false;
  float px = 0, py = 0;
  {
    std::lock_guard<std::mutex> lock(session.matchesMutex);
    const Match& m = session.currentMatch;
    for (const Match::Player& p : m.players) {
      if (p.id != session.config.userId) continue;
      playing = true;
      px = p.x;
      py = p.y;
      break;
    }
    balloons = m.kind == GameKind::Balloons;
  }
  if (!playing) return; // a spectator has no keys

  float ax = 0, ay = 0;
  const RectF& arena = hits.arenaRect;
  if (balloons && arena.w > 0) {
    const float scale = arena.w / kArenaWidth;
    ax = (mousePos.x - arena.x) / scale - px;
    ay = (mousePos.y - arena.y) / scale - py;
  }
  matchKeysSentMs = now;
  session.sendKeys(matchKeys, ax, ay);
}

void AppWindow::leaveMatchView(bool playing) {
  if (openMatchId == 0) return;
  if (playing)
    session.matchAction("MATCH_LEAVE", openMatchId, nullptr, 0);
  else
    session.matchAction("MATCH_WATCH", 0, nullptr, 0);
  openMatchId = 0;
  matchKeys = 0;
}

} // namespace vl
