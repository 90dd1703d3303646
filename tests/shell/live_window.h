#pragma once
// A real window on the test desktop: a DesktopWindow with an AppWindow,
// the events it reports counted and recorded, the main loop pumped by the
// test, and a second X connection to look at the window from outside.

#include "shell/app_window.h"
#include "shell/gtk_window.h"
#include "tests/shell/fake_window.h"
#include "tests/support/test_desktop.h"

#include "tests/shell/x_look.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vl::test {

struct LiveWindow {
  struct Recorded {
    std::vector<int32_t> keyDown, keyUp;
    std::u16string chars;
    std::vector<int> buttons; // down: +n, up: -n
    std::vector<int> wheel;
    std::vector<int> hotkeys;
    std::vector<int> dpis;
    std::vector<bool> locks, sleeps;
  };

  explicit LiveWindow(Clock clock = realClock()) : app(std::move(clock), noSound()) {}

  // The event, noted first, then handled as the window would.
  template <typename... A, typename Note>
  static std::function<void(A...)> tap(std::function<void(A...)> handle, Note note) {
    return [handle = std::move(handle), note = std::move(note)](A... a) {
      note(a...);
      if (handle) handle(a...);
    };
  }
  ~LiveWindow() = default;

  // Creates the window with options; holdFrameTimer keeps timer 1 from
  // running, so only wakes and the window system ask for paints.
  bool open(const AppLaunchOptions& options, bool holdFrameTimer = false) {
    WindowEvents ev = app.events();
    ev.paint = [this, paint = ev.paint](void* cr, int w, int h) {
      ++paints;
      return paint(cr, w, h);
    };
    ev.wake = tap(ev.wake, [this] { ++wakes; });
    ev.destroy = tap(ev.destroy, [this] { destroyed = true; });
    ev.keyDown = tap(ev.keyDown, [this](int32_t vk, bool, bool) { got.keyDown.push_back(vk); });
    ev.keyUp = tap(ev.keyUp, [this](int32_t vk) { got.keyUp.push_back(vk); });
    ev.character = tap(ev.character, [this](char16_t u) { got.chars.push_back(u); });
    ev.buttonDown = tap(ev.buttonDown, [this](int b, int, int) { got.buttons.push_back(b); });
    ev.buttonUp = tap(ev.buttonUp, [this](int b, int, int) { got.buttons.push_back(-b); });
    ev.wheel = tap(ev.wheel, [this](int d) { got.wheel.push_back(d); });
    ev.hotkey = tap(ev.hotkey, [this](int id) { got.hotkeys.push_back(id); });
    ev.dpiChanged = tap(ev.dpiChanged, [this](int d) { got.dpis.push_back(d); });
    ev.sessionLock = tap(ev.sessionLock, [this](bool l) { got.locks.push_back(l); });
    ev.sleep = tap(ev.sleep, [this](bool s) { got.sleeps.push_back(s); });
    port = desktop.port(std::move(ev));
    WindowPort given = port;
    if (holdFrameTimer) {
      auto set = given.setTimer;
      given.setTimer = [set](int id, int ms) {
        if (id != kFrameTimer) set(id, ms);
      };
    }
    title = "Velmora \xC2\xB7 " + options.name;
    return app.create(options, given);
  }

  // Pumps the main loop until cond holds or the deadline passes.
  bool pumpUntil(const std::function<bool()>& cond,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      desktop.pump();
      if (cond()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Runs a program on the test desktop (xdotool and the like) while the
  // loop keeps running, as a user's input arrives; its exit code.
  int runTool(const std::vector<std::string>& argv) {
    ChildProcess p;
    if (!p.start(argv)) return -1;
    int code = -2;
    (void)pumpUntil([&] { return (code = p.wait(std::chrono::milliseconds(0))) != -2; },
                    std::chrono::seconds(20));
    return code;
  }
  // Pumps for a while whatever happens.
  void pumpFor(std::chrono::milliseconds span) {
    (void)pumpUntil([] { return false; }, span);
  }

  unsigned long xwindow() const { return look.find(title); }
  bool mapped() const { return look.viewable(xwindow()); }

  DesktopWindow desktop;
  AppWindow app;
  WindowPort port; // the window's own record, without the test's changes
  std::string title;
  XLook look;
  std::atomic<int> paints{0};
  std::atomic<int> wakes{0};
  bool destroyed = false;
  Recorded got;
};

} // namespace vl::test
