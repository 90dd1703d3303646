#pragma once
// Members of one house on loopback for the window tests: each an AppWindow
// with a fake window and its own folder; the first hosts, the others join.

#include "shell/app_window.h"
#include "tests/shell/fake_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace vl::test {

inline constexpr std::chrono::milliseconds kHouseDeadline{10000};

struct Member {
  explicit Member(Clock clock = realClock(), AudioSystem audio = noSound())
      : app(std::move(clock), std::move(audio)) {}
  ~Member() { app.onDestroy(); }

  // Creates the window on options made for this member's folder; change
  // sets anything else before the window starts.
  bool open(const std::string& id, const std::string& name, uint16_t port,
            const std::function<void(AppLaunchOptions&)>& change = {}) {
    AppLaunchOptions o = ownHouseOptions(dir, id, name, port);
    if (change) change(o);
    return app.create(o, fake.port());
  }
  // The session is connected with its session id and sees every member.
  bool sees(std::initializer_list<const char*> ids) {
    return waitFor([&] {
      if (!app.session.connected || app.session.sessionId == 0) return false;
      std::lock_guard<std::mutex> lock(app.session.stateMutex);
      for (const char* id : ids)
        if (!app.session.replica.users.count(id)) return false;
      return true;
    }, kHouseDeadline);
  }
  std::string toast() {
    std::lock_guard<std::mutex> lock(app.toastMutex);
    return app.toast;
  }
  UserState user(const std::string& id) {
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    auto it = app.session.replica.users.find(id);
    return it == app.session.replica.users.end() ? UserState{} : it->second;
  }
  std::vector<SharedFile> library() {
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    return app.session.replica.library;
  }

  TempDir dir;
  FakeWindow fake;
  AppWindow app;
};

// A member whose session is only prepared: nothing connects, and the
// voice engine is stopped so clips stay where a test sees them.
struct Offline {
  explicit Offline(const std::function<void(AppLaunchOptions&)>& change = {}) : app(heldClock(clock), noSound()) {
    AppLaunchOptions o;
    o.userId = "me";
    o.showSetup = true;
    o.look = "x";
    o.statePath = (dir.path() / "house_state.json").string();
    o.rulesPath = (dir.path() / "config" / "rules.json").string();
    o.profilePath = (dir.path() / "config" / "profile.json").string();
    if (change) change(o);
    std::filesystem::create_directories(dir.path() / "config");
    EXPECT_TRUE(app.create(o, fake.port()));
    app.wizardOn = false; // the wizard only kept the session from starting
    EXPECT_TRUE(soundSettled(app));
    app.voice.stop();
  }
  ~Offline() { app.onDestroy(); }
  std::string toast() {
    std::lock_guard<std::mutex> lock(app.toastMutex);
    return app.toast;
  }
  TempDir dir;
  ManualClock clock;
  FakeWindow fake;
  AppWindow app;
};

// Ana ("aaaa") hosts, Beto ("bbbb") joins; both see each other.
struct House {
  explicit House(Clock clockA = realClock(), AudioSystem audioA = noSound(), AudioSystem audioB = noSound(),
                 const std::function<void(AppLaunchOptions&)>& changeA = {},
                 const std::function<void(AppLaunchOptions&)>& changeB = {})
      : a(std::move(clockA), std::move(audioA)), b(realClock(), std::move(audioB)) {
    port = freeLoopbackPortRun(3);
    if (!a.open("aaaa", "Ana", port, changeA) || !a.sees({"aaaa"}) || !a.app.session.hosting) return;
    if (!b.open("bbbb", "Beto", port, changeB) || !b.sees({"aaaa", "bbbb"}) || !a.sees({"aaaa", "bbbb"})) return;
    ok = true;
  }
  Member a;
  Member b;
  uint16_t port = 0;
  bool ok = false;
};

} // namespace vl::test
