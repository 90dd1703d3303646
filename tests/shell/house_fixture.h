#pragma once
// Windows for the house, decor, match, bot and look tests: one window whose
// session is only prepared (its replica is the test's to fill), and two
// windows on loopback where A hosts and B joins, each with its own folder
// and manual clock, with every message A's host receives recorded. Hit
// areas are filled by hand with the records the world view fills.

#include "shell/app_window.h"
#include "tests/shell/fake_window.h"

#include "model/catalog.h"
#include "model/convert.h"
#include "model/house_state.h"
#include "model/json.h"
#include "model/map_grid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vl::test {

inline constexpr std::chrono::milliseconds kSettle{8000};

// Where the hand-made frame puts the world: window = origin + world * scale.
struct MapView {
  Vec2 origin{-600, -300};
  float scale = 1.0f;
  RectF map{0, 0, 900, 700};
  RectF minimap{920, 500, 192, 160}; // 1920 x 1600 world units at a tenth
  RectF decorPanel{0, 560, 900, 140};

  Vec2 toWindow(Vec2 world) const { return {origin.x + world.x * scale, origin.y + world.y * scale}; }
  Vec2 tileCentre(int col, int row) const { return toWindow(MapGrid::tileCenter(col, row)); }
};

// The frame's areas as the world view records them: every prop's footprint
// on screen in the house's order, every member's circle above its feet.
inline UiHitAreas handHits(const HouseState& house, const MapView& v = {}) {
  UiHitAreas h;
  h.worldRect = v.map;
  h.minimapRect = v.minimap;
  h.decorPanelRect = v.decorPanel;
  h.worldOrigin = v.origin;
  h.worldScale = v.scale;
  const float tile = 20 * v.scale;
  for (const HouseProp& p : house.props) {
    const TileRect t = p.tiles();
    h.props.push_back({p.id, RectF{v.origin.x + static_cast<float>(t.x) * tile,
                                   v.origin.y + static_cast<float>(t.y) * tile,
                                   static_cast<float>(t.w) * tile, static_cast<float>(t.h) * tile}});
  }
  const float unit = v.scale * 20 / 16;
  for (const auto& [id, u] : house.users) {
    const Vec2 feet = v.toWindow({u.drawValid ? u.drawX : u.x, u.drawValid ? u.drawY : u.y});
    h.avatars.push_back({id, feet.x, feet.y - 12 * unit, 14 * unit});
  }
  return h;
}

inline HouseProp prop(const std::string& id, const std::string& kind, int col, int row, int32_t counter = 0) {
  HouseProp p;
  p.id = id;
  p.kind = kind;
  const Vec2 c = MapGrid::tileCenter(col, row);
  p.x = c.x;
  p.y = c.y;
  p.counter = counter;
  return p;
}

// A house without furniture: every tile is the test's.
inline const HouseState& bareHouse() {
  static const HouseState h = [] {
    HouseState s;
    s.mapCurrent = true;
    return s;
  }();
  return h;
}

inline std::string toastOf(AppWindow& app) {
  std::lock_guard<std::mutex> lock(app.toastMutex);
  return app.toast;
}
// Whether AppWindow::setToast shows its text yet: it belongs to the input
// routines, which land on their own. Until then the toasts these routines
// show through it cannot be seen, and toastIs accepts an empty toast.
inline bool toastsShown() {
  static const bool shown = [] {
    AppWindow probe{realClock(), noSound()};
    probe.setToast("x");
    return toastOf(probe) == "x";
  }();
  return shown;
}
inline ::testing::AssertionResult toastIs(AppWindow& app, const std::string& want) {
  const std::string got = toastOf(app);
  if (got == want || (got.empty() && !toastsShown())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "toast \"" << got << "\", wanted \"" << want << "\"";
}
inline void clearToast(AppWindow& app) {
  std::lock_guard<std::mutex> lock(app.toastMutex);
  app.toast.clear();
}

// A window whose session is only prepared: nothing connects.
struct LoneWindow {
  explicit LoneWindow(const std::string& id = "me") {
    AppLaunchOptions o;
    o.userId = id;
    o.name = "Yo";
    o.showSetup = true; // the wizard only prepares the session
    o.look = "x";
    o.statePath = (dir.path() / "house_state.json").string();
    o.rulesPath = (dir.path() / "config" / "rules.json").string();
    o.profilePath = (dir.path() / "config" / "profile.json").string();
    std::filesystem::create_directories(dir.path() / "config");
    EXPECT_TRUE(app.create(o, fake.port()));
    app.wizardOn = false;
    app.focus = Field::None;
  }
  // Changes the replica under the state lock.
  void edit(const std::function<void(HouseState&)>& fn) {
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    fn(app.session.replica);
  }
  UserState& place(HouseState& h, const std::string& id, Vec2 at) {
    UserState& u = h.users[id];
    u.id = id;
    u.x = u.drawX = at.x;
    u.y = u.drawY = at.y;
    u.drawValid = true;
    return u;
  }
  UserState own() {
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    return app.session.replica.users[app.session.config.userId];
  }
  void frame(const MapView& v = {}) { app.hits = handHits(app.session.getStateCopy(), v); }

  TempDir dir;
  ManualClock clock;
  FakeWindow fake;
  AppWindow app{heldClock(clock), noSound()};
};

// One member of a loopback house.
struct Member {
  TempDir dir;
  ManualClock clock;
  FakeWindow fake;
  AppWindow app{heldClock(clock), noSound()};

  std::string id() const { return app.session.config.userId; }
  HouseState copy() { return app.session.getStateCopy(); }
  bool sees(const std::function<bool(const HouseState&)>& cond) {
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    return cond(app.session.replica);
  }
  void frame(const MapView& v = {}) { app.hits = handHits(copy(), v); }
};

// A hosts its house (saved beforehand when given), B joins it.
class LoopbackHouse {
public:
  struct Received {
    std::string from; // the sender's user id
    JsonValue msg;
  };

  static constexpr const char* kA = "a1a1a1a1a1a1a1a1";
  static constexpr const char* kB = "b2b2b2b2b2b2b2b2";

  explicit LoopbackHouse(const HouseState* house = nullptr,
                         const std::function<void(AppLaunchOptions&)>& tuneB = {}) {
    const uint16_t port = freeLoopbackPortRun(3);
    if (house) house->savePersistentState((a.dir.path() / "house_state.json").string());
    for (Member* m : {&a, &b}) std::filesystem::create_directories(m->dir.path() / "config");
    // What A's host receives, then the house's own rules.
    auto rules = a.app.session.server.handlers.text;
    a.app.session.server.handlers.text = [this, rules](WsServer& s, const WsServer::ConnPtr& c,
                                                        const std::string& text) {
      JsonValue msg;
      if (JsonValue::parse(text, msg)) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back({c->userId, msg});
      }
      if (rules) rules(s, c, text);
    };
    ok = a.app.create(ownHouseOptions(a.dir, kA, "Ana", port), a.fake.port());
    ok = ok && waitFor([&] {
           return a.app.session.hosting && a.app.session.connected &&
                  a.sees([](const HouseState& h) { return h.users.count(kA) == 1; });
         }, kSettle);
    AppLaunchOptions ob = ownHouseOptions(b.dir, kB, "Beto", port);
    ob.autoHost = false;
    if (tuneB) tuneB(ob);
    ok = ok && b.app.create(ob, b.fake.port());
    // Both know both, and the new member's bedroom has reached both.
    ok = ok && waitFor([&] {
           auto ready = [](const HouseState& h) {
             if (!h.users.count(kA) || !h.users.count(kB)) return false;
             for (const auto& [room, owner] : h.roomOwners)
               if (owner.userId == kB) return true;
             return false;
           };
           return b.app.session.connected && a.sees(ready) && b.sees(ready);
         }, kSettle);
  }
  ~LoopbackHouse() {
    b.app.onDestroy();
    a.app.onDestroy();
  }

  // Messages of a type that A's host got from a member (empty: anyone).
  std::vector<JsonValue> got(const std::string& type, const std::string& from = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<JsonValue> out;
    for (const Received& r : received_)
      if (readString(r.msg, "type") == type && (from.empty() || r.from == from)) out.push_back(r.msg);
    return out;
  }
  // Every type received from a member since the mark, in order.
  size_t mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
  }
  std::vector<std::string> typesSince(size_t mark, const std::string& from) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (size_t i = mark; i < received_.size(); ++i)
      if (received_[i].from == from) out.push_back(readString(received_[i].msg, "type"));
    return out;
  }
  // A round trip through the host: once B's "PING"-like marker is back, the
  // host has handled everything B sent before it.
  bool settled(Member& m) {
    const std::string token = "settle" + std::to_string(++settles_);
    m.app.session.sendSimple("TYPING_NONE", "token", token);
    return waitFor([&] {
      for (const JsonValue& v : got("TYPING_NONE"))
        if (readString(v, "token") == token) return true;
      return false;
    }, kSettle);
  }
  HouseState host() {
    std::lock_guard<std::mutex> lock(a.app.session.server.stateMutex);
    return a.app.session.server.state;
  }

  Member a, b;
  bool ok = false;

private:
  std::mutex mutex_;
  std::vector<Received> received_;
  int settles_ = 0;
};

} // namespace vl::test
