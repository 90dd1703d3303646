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

  explicit LiveWindow(Clock clock = realClock()) : app(std::move(clock)) {}
  ~LiveWindow() = default;

  // Creates the window with options; holdFrameTimer keeps timer 1 from
  // running, so only wakes and the window system ask for paints.
  bool open(const AppLaunchOptions& options, bool holdFrameTimer = false) {
    WindowEvents ev = app.events();
    auto paint = ev.paint;
    ev.paint = [this, paint](void* cr, int w, int h) {
      ++paints;
      return paint(cr, w, h);
    };
    auto wake = ev.wake;
    ev.wake = [this, wake] {
      ++wakes;
      wake();
    };
    auto keyDown = ev.keyDown;
    ev.keyDown = [this, keyDown](int32_t vk) {
      got.keyDown.push_back(vk);
      keyDown(vk);
    };
    auto keyUp = ev.keyUp;
    ev.keyUp = [this, keyUp](int32_t vk) {
      got.keyUp.push_back(vk);
      keyUp(vk);
    };
    auto character = ev.character;
    ev.character = [this, character](char16_t u) {
      got.chars.push_back(u);
      character(u);
    };
    auto down = ev.buttonDown;
    ev.buttonDown = [this, down](int b, int x, int y) {
      got.buttons.push_back(b);
      down(b, x, y);
    };
    auto up = ev.buttonUp;
    ev.buttonUp = [this, up](int b, int x, int y) {
      got.buttons.push_back(-b);
      up(b, x, y);
    };
    auto wheel = ev.wheel;
    ev.wheel = [this, wheel](int d) {
      got.wheel.push_back(d);
      wheel(d);
    };
    auto hotkey = ev.hotkey;
    ev.hotkey = [this, hotkey](int id) {
      got.hotkeys.push_back(id);
      hotkey(id);
    };
    auto dpi = ev.dpiChanged;
    ev.dpiChanged = [this, dpi](int d) {
      got.dpis.push_back(d);
      dpi(d);
    };
    auto lock = ev.sessionLock;
    ev.sessionLock = [this, lock](bool l) {
      got.locks.push_back(l);
      lock(l);
    };
    auto sleep = ev.sleep;
    ev.sleep = [this, sleep](bool s) {
      got.sleeps.push_back(s);
      sleep(s);
    };
    auto destroy = ev.destroy;
    ev.destroy = [this, destroy] {
      destroyed = true;
      destroy();
    };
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
