#pragma once
// Main windows for the input, dispatcher and chat tests, without a display:
// one whose session is only prepared (the replica is the test's to fill),
// and one whose session is connected to a scripted host that records what
// it is sent.

#include "shell/app_window.h"
#include "tests/session/session_fixtures.h"
#include "tests/shell/fake_window.h"

#include "model/convert.h"
#include "model/json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vl::test {

inline constexpr std::chrono::milliseconds kWindowDeadline{8000};

// The own member "me" with the display name Ana.
inline AppLaunchOptions windowOptions(const TempDir& dir, uint16_t port) {
  AppLaunchOptions o = ownHouseOptions(dir, "me", "Ana", port);
  o.look = "x";
  return o;
}

// Types text into the focused field as the window's character input does.
inline void typeText(AppWindow& app, std::u16string_view text) {
  for (char16_t u : text) app.onChar(u);
}

inline JsonValue readJsonFile(const std::filesystem::path& p) {
  JsonValue v;
  if (!JsonValue::parse(readFile(p), v)) return JsonValue();
  return v;
}

// A window on the fake desktop with its own folder and a held clock.
struct WindowBase {
  WindowBase() : app(heldClock(clock), noSound()) {
    std::filesystem::create_directories(dir.path() / "config");
  }
  void open(const AppLaunchOptions& o) { EXPECT_TRUE(app.create(o, fake.port())); }
  void addMember(const std::string& id, const std::string& name, Vec2 at = {1000, 800}) {
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    UserState& u = app.session.replica.users[id];
    u.id = id;
    u.name = name;
    u.x = u.drawX = at.x;
    u.y = u.drawY = at.y;
    u.drawValid = true;
  }
  void addMessage(uint64_t id, const std::string& channel, const std::string& author,
                  const std::string& text, int64_t ts = 0) {
    ChatMessage m;
    m.id = id;
    m.channel = channel;
    m.authorId = author;
    m.author = author;
    m.text = text;
    m.ts = ts;
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    app.session.replica.chat.push_back(m);
  }
  std::string toastText() {
    std::lock_guard<std::mutex> lock(app.toastMutex);
    return app.toast;
  }
  void clearToast() {
    std::lock_guard<std::mutex> lock(app.toastMutex);
    app.toast.clear();
  }
  JsonValue profile() const { return readJsonFile(app.options.profilePath); }
  std::u16string& text(int32_t field) { return app.fields[static_cast<size_t>(field)].text; }

  TempDir dir;
  ManualClock clock;
  FakeWindow fake;
  AppWindow app;
};

// The session is prepared, never started: nothing connects and nothing is
// sent, so every routine's effect is on the window and the replica.
struct PreparedWindow : WindowBase {
  explicit PreparedWindow(const std::function<void(AppLaunchOptions&)>& tweak = {}) {
    AppLaunchOptions o = windowOptions(dir, 7744);
    o.showSetup = true; // the wizard only prepares the session
    if (tweak) tweak(o);
    open(o);
    app.wizardOn = false; // the tests drive the ordinary window
    app.focus = Field::None;
  }
};

// A window whose session is welcomed by a scripted host on free loopback
// ports; sent() returns what the host got since the last call.
struct HostedWindow : WindowBase {
  explicit HostedWindow(const std::function<void(AppLaunchOptions&)>& tweak = {})
      : port(freeLoopbackPortRun(3)), host(port) {
    EXPECT_TRUE(host.started);
    AppLaunchOptions o = windowOptions(dir, port);
    o.autoHost = false; // never host itself: the scripted host answers
    if (tweak) tweak(o);
    open(o);
    EXPECT_TRUE(waitFor([&] { return app.session.connected && app.session.sessionId != 0; },
                        kWindowDeadline));
    (void)sent();
  }
  // The messages the host got since the last call, in order, without the
  // session's own traffic. A marker message fences them.
  std::vector<std::string> sent() {
    const std::string mark = std::to_string(++fences);
    app.session.sendSimple("FENCE", "n", mark);
    EXPECT_TRUE(waitFor([&] {
      for (const JsonValue& m : host.ofType("FENCE"))
        if (readString(m, "n") == mark) return true;
      return false;
    }, kWindowDeadline));
    const std::vector<JsonValue> all = host.all();
    std::vector<std::string> out;
    for (size_t i = seen; i < all.size(); ++i) {
      const std::string type = readString(all[i], "type");
      if (type == "FENCE" || type == "HELLO" || type == "PING") continue;
      out.push_back(all[i].dump());
    }
    seen = all.size();
    return out;
  }

  uint16_t port;
  ScriptedHost host;
  int fences = 0;
  size_t seen = 0;
};

} // namespace vl::test
