#pragma once
// A window record that draws nothing and remembers what it was asked, so a
// whole AppWindow runs without a display; and launch options for a session
// that hosts its own house on free loopback ports.

#include "shell/app_window.h"
#include "tests/support/test_support.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

namespace vl::test {

struct FakeWindow {
  bool createResult = true;
  std::vector<std::string> calls; // in order, window thread only
  WindowSpec spec;
  std::map<int, int> timers; // running timers and their periods
  int invalidations = 0;
  bool foreground = true;
  int dpi = 96;
  AcLine ac = AcLine::Unknown;
  std::vector<Hotkey> hotkeys;
  std::atomic<int> wakesPosted{0};
  std::atomic<bool> postSucceeds{true};
  // The desktop's services: what was put on the clipboard, the pastes still
  // waiting for their answer, the dialogs asked for and what they give,
  // what was opened, and the tray's and hotkeys' state.
  std::string clipboard;
  std::vector<std::function<void(const std::string&)>> pastes;
  std::vector<FileFilter> dialogs;
  std::string chosenFile;
  std::vector<std::string> opened; // "uri ..." or "file ..."
  bool trayEmbedded = false;
  std::set<int> heldHotkeys;

  WindowPort port() {
    WindowPort p;
    p.create = [this](const WindowSpec& s) {
      calls.push_back("create");
      spec = s;
      return createResult;
    };
    p.close = [this] { calls.push_back("close"); };
    p.invalidate = [this] { ++invalidations; };
    p.setTimer = [this](int id, int ms) {
      calls.push_back("setTimer " + std::to_string(id) + " " + std::to_string(ms));
      timers[id] = ms;
    };
    p.killTimer = [this](int id) {
      calls.push_back("killTimer " + std::to_string(id));
      timers.erase(id);
    };
    p.show = [this] { calls.push_back("show"); };
    p.hide = [this] { calls.push_back("hide"); };
    p.present = [this] { calls.push_back("present"); };
    p.isForeground = [this] { return foreground; };
    p.setFullScreen = [this](bool on) { calls.push_back(on ? "fullscreen on" : "fullscreen off"); };
    p.setTitle = [this](const std::string& t) { calls.push_back("title " + t); };
    p.dpi = [this] { return dpi; };
    p.focus = [] {};
    p.postWake = [this] {
      ++wakesPosted;
      return postSucceeds.load();
    };
    p.addTray = [this] { calls.push_back("addTray"); };
    p.removeTray = [this] { calls.push_back("removeTray"); };
    p.registerHotkeys = [this](const std::vector<Hotkey>& keys) {
      calls.push_back("registerHotkeys");
      hotkeys = keys;
    };
    p.unregisterHotkeys = [this] { calls.push_back("unregisterHotkeys"); };
    p.watchSession = [this] { calls.push_back("watchSession"); };
    p.unwatchSession = [this] { calls.push_back("unwatchSession"); };
    p.acLine = [this] { return ac; };
    p.setClipboard = [this](const std::string& t) { clipboard = t; };
    p.requestClipboard = [this](std::function<void(const std::string&)> reply) {
      pastes.push_back(std::move(reply));
    };
    p.pickFile = [this](const FileFilter& f) {
      dialogs.push_back(f);
      return chosenFile;
    };
    p.openUri = [this](const std::string& u) { opened.push_back("uri " + u); };
    p.openTextFile = [this](const std::string& f) { opened.push_back("file " + f); };
    p.keepAbove = [this](bool on) { calls.push_back(on ? "keepAbove on" : "keepAbove off"); };
    p.iconify = [this] { calls.push_back("iconify"); };
    p.trayEmbedded = [this] { return trayEmbedded; };
    p.hotkeyHeld = [this](int id) { return heldHotkeys.count(id) > 0; };
    return p;
  }

  // The calls whose text begins with prefix.
  std::vector<std::string> callsStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
};

// A sound system without devices: the voice engine runs its mixer and
// opens nothing.
inline AudioSystem noSound() {
  AudioSystem a;
  a.inputs = [] { return std::vector<std::u16string>{}; };
  a.outputs = [] { return std::vector<std::u16string>{}; };
  a.openCapture = [](int32_t, AudioFormat, size_t, CaptureCallback) { return AudioCapture{}; };
  a.openPlayback = [](int32_t, AudioFormat, int32_t, int32_t) { return AudioPlayback{}; };
  return a;
}

// Waits for the sound worker's errands (engine start, server look, device
// change) and takes its last look on this thread, as a wake would.
inline bool soundSettled(AppWindow& app) {
  const bool idle = waitFor([&] { return app.soundWork.idle(); }, std::chrono::seconds(10));
  if (app.wakePending)
    app.onWake();
  else
    app.takeSoundServer();
  return idle;
}

// The test's clock, except that a sleep waits a little real time instead of
// moving it: the voice mixer's 20 ms schedule must not run the test's time.
inline Clock heldClock(ManualClock& manual) {
  Clock c = manual.clock();
  c.sleepUntilUs = [](int64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  return c;
}

// Options for a member that hosts its own house in dir: free ports, no
// broadcast, no start wizard.
inline AppLaunchOptions ownHouseOptions(const TempDir& dir, const std::string& id,
                                        const std::string& name, uint16_t port) {
  AppLaunchOptions o;
  o.userId = id;
  o.name = name;
  o.port = port;
  o.discoveryPort = 0;
  o.discoveryAddress = "127.0.0.1";
  o.peers = {"127.0.0.1"};
  o.statePath = (dir.path() / "house_state.json").string();
  o.rulesPath = (dir.path() / "config" / "rules.json").string();
  o.profilePath = (dir.path() / "config" / "profile.json").string();
  return o;
}

} // namespace vl::test
