// Glass to glass at 1080p30 on loopback. Session A hosts a house and shares
// a private Xvfb screen, with the shell's share callbacks over A's stream
// state; session B watches it with a ScreenViewer and acknowledges every
// packet as the shell does. The painter draws a counter as large black and
// white blocks and reports when the X server holds each new value (after a
// round trip); B's pictures are read back. Figures: the time from the X
// server holding a value to B's onPicture showing it, over 300 changes, on
// the one monotonic clock, through the host's relay and with A's packets
// handed straight to B's viewer; and with two main windows, A sharing
// through its own share callbacks and B watching through its own watch,
// intake and acknowledgements, both building their frame models: once up
// to B's viewer, once more up to the picture B's frame hands its renderer.

#include "media/grabber.h"
#include "media/screen_share.h"
#include "media/screen_viewer.h"
#include "media/stream_packet.h"
#include "platform/x11_display.h"
#include "session/host_manager.h"
#include "shell/app_window.h"
#include "tests/shell/fake_window.h"
#include "tests/media/painter.h"
#include "tests/support/pulse_server.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kChanges = 300;
// Not a multiple of the 33.3 ms tick, so the changes fall at every point of
// it in turn instead of always at the same one.
constexpr int kPeriodMs = 101;

int64_t nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now().time_since_epoch()).count();
}

// The counter in a picture of the screen: 16 blocks of 64 x 64 at (64, 64).
bool readCounter(const vl::Picture& p, uint32_t& value) {
  if (p.width < 64 + 64 * 16 || p.height < 128) return false;
  value = 0;
  for (int bit = 0; bit < 16; ++bit) {
    const uint8_t* px = &p.bytes[(static_cast<size_t>(96) * p.width + 96 + 64 * bit) * 4];
    const int level = (px[0] + px[1] + px[2]) / 3;
    if (level > 40 && level < 215) return false; // not a clean block: no counter here
    value = value << 1 | (level >= 128 ? 1u : 0u);
  }
  return true;
}

// When the painter's X server held each value, read from its output.
class Held {
public:
  explicit Held(vl::test::Painter& painter) : thread_([this, &painter] {
      while (!stop_) {
        const std::string line = painter.nextLine(std::chrono::milliseconds(200));
        unsigned value = 0;
        long long at = 0;
        if (std::sscanf(line.c_str(), "%u %lld", &value, &at) == 2) {
          std::lock_guard<std::mutex> lock(mutex_);
          times_[value] = at;
        }
      }
    }) {}
  ~Held() {
    stop_ = true;
    thread_.join();
  }
  std::map<uint32_t, int64_t> times() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
  }

private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<uint32_t, int64_t> times_;
  std::thread thread_;
};

// The viewer's side: the first time each value showed.
struct Shown {
  std::mutex mutex;
  std::map<uint32_t, int64_t> times;
  uint32_t last = 0;

  std::function<void()> onPicture(vl::ScreenViewer& viewer) {
    return [this, &viewer] {
      const int64_t at = nowUs();
      uint32_t value = 0;
      bool ok = false;
      {
        std::lock_guard<std::mutex> lock(viewer.mutex);
        ok = readCounter(viewer.picture, value);
      }
      if (ok) record(value, at);
    };
  }
  void record(uint32_t value, int64_t at) {
    std::lock_guard<std::mutex> lock(mutex);
    if (times.emplace(value, at).second) last = value;
  }
  uint32_t newest() {
    std::lock_guard<std::mutex> lock(mutex);
    return last;
  }
};

// Acknowledgement counting as the shell's share callbacks do it.
struct InFlight {
  std::mutex* mutex;
  std::deque<uint64_t>* sizes;
  uint64_t* bytes;
  int64_t* lastNextMs;

  bool canSend() const {
    std::lock_guard<std::mutex> lock(*mutex);
    if (!sizes->empty() && nowUs() / 1000 - *lastNextMs > 5000) {
      sizes->clear();
      *bytes = 0;
    }
    const size_t n = sizes->size();
    return n < 2 || (*bytes < 614'400 && n < 40);
  }
  // The transport's bounds, then the count; false for a packet it drops.
  bool count(const std::vector<uint8_t>& p) const {
    vl::StreamPacket sp;
    if (p.size() < 11 || p.size() > vl::kMaxStreamPacketSize || !vl::readStreamPacket(p.data(), p.size(), sp) ||
        sp.kind > 3)
      return false;
    if (sp.kind == 3) return true;
    if (sp.width < 16 || sp.width > 2560 || sp.height < 16 || sp.height > 1440) return false;
    std::lock_guard<std::mutex> lock(*mutex);
    if (sizes->empty()) *lastNextMs = nowUs() / 1000;
    sizes->push_back(p.size());
    *bytes += p.size();
    return true;
  }
  void ack() const {
    std::lock_guard<std::mutex> lock(*mutex);
    *lastNextMs = nowUs() / 1000;
    if (sizes->empty()) return;
    *bytes -= std::min(*bytes, sizes->front());
    sizes->pop_front();
  }
};

// A private 1920 x 1080 screen with the painter's counter, and the times it
// held each value. The viewer's speaker plays on a private sound server,
// never on a real device.
struct Screen {
  Screen() : painter(x.display(), {"counter", std::to_string(kPeriodMs)}) {}
  bool ok() const { return x.ok() && painter.ok(); }
  vl::test::PulseServer pulse;
  vl::test::XServer x;
  vl::test::Painter painter;
};

vl::ShareOptions options1080() {
  vl::ShareOptions o;
  o.height = 1080;
  o.fps = 30;
  o.audio = false;
  o.hardware = false;
  return o;
}

vl::ShareSource screenOf(const std::string& display) {
  auto monitors = vl::Grabber::monitors(vl::desktopOn(vl::x11::Display::open(display)));
  return monitors.empty() ? vl::ShareSource{} : monitors[0];
}

void report(benchmark::State& state, const std::map<uint32_t, int64_t>& held, const std::map<uint32_t, int64_t>& shown,
            uint32_t from) {
  std::vector<double> ms;
  int missing = 0;
  for (uint32_t v = from; v < from + kChanges; ++v) {
    auto h = held.find(v);
    auto s = shown.find(v);
    if (h == held.end() || s == shown.end()) {
      ++missing;
      continue;
    }
    ms.push_back(static_cast<double>(s->second - h->second) / 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) {
    state.SkipWithError("no change reached the viewer");
    return;
  }
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  state.counters["worst_ms"] = ms.back();
  state.counters["best_ms"] = ms.front();
  state.counters["changes"] = static_cast<double>(ms.size());
  state.counters["missed"] = missing;
}

// Waits until the viewer shows the newest value the painter drew past `from + kChanges`.
bool runChanges(Held& held, Shown& shown, uint32_t& from) {
  // Start counting at the next value drawn after the stream is flowing.
  if (!vl::test::waitFor([&] { return shown.newest() > 0; }, std::chrono::seconds(20))) return false;
  from = shown.newest() + 2;
  return vl::test::waitFor([&] {
    auto t = held.times();
    return !t.empty() && t.rbegin()->first >= from + kChanges && shown.newest() >= from + kChanges;
  }, std::chrono::seconds(kChanges * kPeriodMs / 1000 + 30));
}

void BM_GlassToGlassThroughHost(benchmark::State& state) {
  Screen screen;
  if (!screen.ok()) {
    state.SkipWithError("no Xvfb or painter");
    return;
  }
  Held held(screen.painter);
  vl::test::TempDir dirA, dirB;
  const uint16_t port = vl::test::freeLoopbackPortRun(3);
  auto config = [&](const vl::test::TempDir& dir, const std::string& id) {
    vl::HostConfig c;
    c.userId = id;
    c.name = id;
    c.port = port;
    c.discoveryPort = static_cast<uint16_t>(port + 1);
    c.discoveryAddress = "127.0.0.1";
    c.statePath = (dir.path() / "house_state.json").string();
    return c;
  };
  vl::HostManager a, b;
  a.start(config(dirA, "aaaa"));
  if (!vl::test::waitFor([&] { return a.hosting && a.connected && a.sessionId != 0; }, std::chrono::seconds(10))) {
    state.SkipWithError("A never hosted");
    return;
  }
  b.start(config(dirB, "bbbb"));
  if (!vl::test::waitFor([&] { return b.connected && b.sessionId != 0; }, std::chrono::seconds(10))) {
    state.SkipWithError("B never joined");
    return;
  }

  for (auto _ : state) {
    // B watches A: the viewer for A's session, its acknowledgements to the host.
    vl::ScreenViewer viewer;
    Shown shown;
    viewer.start(a.sessionId, u"", shown.onPicture(viewer), [&b](bool keyNeeded) {
      b.client.sendText(R"({"type":"STREAM_ACK"})");
      if (keyNeeded) b.sendSimple("STREAM_WATCH", "id", "aaaa");
    });
    {
      std::lock_guard<std::mutex> lock(b.callbacksMutex);
      b.onStreamPacket = [&viewer](const std::vector<uint8_t>& p) {
        vl::StreamPacket sp;
        if (!viewer.running || !vl::readStreamPacket(p.data(), p.size(), sp) || sp.owner != viewer.ownerId) return;
        if (sp.kind != 3) viewer.queuePacket(p);
      };
    }

    // A shares with the shell's callbacks over its stream state.
    a.shareScreen("Pantalla 1");
    if (!vl::test::waitFor([&] { return b.getStateCopy().users["aaaa"].stream == "Pantalla 1"; },
                           std::chrono::seconds(10))) {
      state.SkipWithError("A's share never showed at B");
      break;
    }
    InFlight flight{&a.streamMutex, &a.inFlightSizes, &a.inFlightBytes, &a.lastStreamNextMs};
    vl::ScreenShare::Network n;
    n.watched = [&a] {
      std::lock_guard<std::mutex> lock(a.streamMutex);
      return a.connected && !a.streamViewers.empty();
    };
    n.canSend = [flight] { return flight.canSend(); };
    n.keyRequested = [&a] { return a.streamKeyRequested.exchange(false); };
    n.slowCount = [&a] { return a.streamSlowLevel.exchange(0); };
    n.send = [&a, flight](const std::vector<uint8_t>& p) {
      if (flight.count(p)) a.client.send(2, p.data(), p.size());
    };
    vl::ScreenShare share;
    share.display = screen.x.display();
    share.start(screenOf(screen.x.display()), options1080(), n, [] {});
    b.sendSimple("STREAM_WATCH", "id", "aaaa");

    uint32_t from = 0;
    const bool done = runChanges(held, shown, from);
    share.stop();
    a.shareScreen("");
    viewer.stop();
    {
      std::lock_guard<std::mutex> lock(b.callbacksMutex);
      b.onStreamPacket = nullptr;
    }
    if (!done) {
      state.SkipWithError("the changes did not all arrive");
      break;
    }
    std::lock_guard<std::mutex> lock(shown.mutex);
    report(state, held.times(), shown.times, from);
  }
  b.stop();
  a.stop();
}

void BM_GlassToGlassDirect(benchmark::State& state) {
  Screen screen;
  if (!screen.ok()) {
    state.SkipWithError("no Xvfb or painter");
    return;
  }
  Held held(screen.painter);
  for (auto _ : state) {
    std::mutex mutex;
    std::deque<uint64_t> sizes;
    uint64_t bytes = 0;
    int64_t lastNextMs = 0;
    InFlight flight{&mutex, &sizes, &bytes, &lastNextMs};
    std::atomic<bool> keyWanted{false};
    vl::ScreenViewer viewer;
    Shown shown;
    viewer.start(0, u"", shown.onPicture(viewer), [flight, &keyWanted](bool keyNeeded) {
      flight.ack();
      if (keyNeeded) keyWanted = true;
    });
    vl::ScreenShare::Network n;
    n.watched = [] { return true; };
    n.canSend = [flight] { return flight.canSend(); };
    n.keyRequested = [&keyWanted] { return keyWanted.exchange(false); };
    n.slowCount = [] { return 0; };
    n.send = [flight, &viewer](const std::vector<uint8_t>& p) {
      if (flight.count(p)) viewer.queuePacket(p);
    };
    vl::ScreenShare share;
    share.display = screen.x.display();
    share.start(screenOf(screen.x.display()), options1080(), n, [] {});
    uint32_t from = 0;
    const bool done = runChanges(held, shown, from);
    share.stop();
    viewer.stop();
    if (!done) {
      state.SkipWithError("the changes did not all arrive");
      break;
    }
    std::lock_guard<std::mutex> lock(shown.mutex);
    report(state, held.times(), shown.times, from);
  }
}

// Two main windows. With paintB, B's glass is the picture its frame hands
// to its renderer, on every wake; without, it is the picture B's viewer
// published, as in the two above, so only the callbacks differ from them.
void glassToGlassWindows(benchmark::State& state, bool paintB) {
  Screen screen;
  if (!screen.ok()) {
    state.SkipWithError("no Xvfb or painter");
    return;
  }
  Held held(screen.painter);
  // The picker lists this screen's monitors.
  vl::test::ScopedEnv display("DISPLAY", screen.x.display());
  vl::test::TempDir dirA, dirB;
  const uint16_t port = vl::test::freeLoopbackPortRun(3);
  vl::test::FakeWindow fakeA, fakeB;
  vl::AppWindow a{vl::realClock(), vl::test::noSound()};
  vl::AppWindow b{vl::realClock(), vl::test::noSound()};
  Shown shown;
  // B's wakes (its viewer's pictures among them) start B's paint at once,
  // as the window thread's wake does; none stays queued, so the next
  // picture wakes again.
  std::mutex wakeMutex;
  std::condition_variable woken;
  bool wake = false;
  vl::WindowPort portB = fakeB.port();
  const std::function<void()> look = shown.onPicture(b.viewer);
  portB.postWake = [&] {
    if (!paintB) {
      look();
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(wakeMutex);
      wake = true;
    }
    woken.notify_one();
    return false;
  };
  if (!a.create(vl::test::ownHouseOptions(dirA, "aaaa", "Ana", port), fakeA.port()) ||
      !vl::test::waitFor([&] { return a.session.hosting && a.session.connected && a.session.sessionId != 0; },
                         std::chrono::seconds(10))) {
    state.SkipWithError("A never hosted");
    return;
  }
  if (!b.create(vl::test::ownHouseOptions(dirB, "bbbb", "Beto", port), portB) ||
      !vl::test::waitFor([&] { return b.session.connected && b.session.getStateCopy().users.count("aaaa"); },
                         std::chrono::seconds(10))) {
    state.SkipWithError("B never joined");
    return;
  }

  for (auto _ : state) {
    a.options.share = options1080();
    a.openShare();
    a.shareAction("go", 0);
    if (!a.screenShare.running ||
        !vl::test::waitFor([&] { return !b.session.getStateCopy().users["aaaa"].stream.empty(); },
                           std::chrono::seconds(10))) {
      state.SkipWithError("A's share never showed at B");
      break;
    }
    b.watch("aaaa");
    // Each window builds its frame models on a thread of its own, as its
    // window thread would: A with the tick, B on every wake too.
    std::atomic<bool> painting{true};
    std::thread paintA([&] {
      while (painting) {
        (void)a.buildModel();
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
      }
    });
    std::thread paint([&] {
      while (paintB && painting) {
        {
          std::unique_lock<std::mutex> lock(wakeMutex);
          woken.wait_for(lock, std::chrono::milliseconds(33), [&] { return wake; });
          wake = false;
        }
        (void)b.buildModel();
        vl::Renderer2D& r = b.renderer;
        if (!r.frameDirty) continue;
        r.frameDirty = false;
        const int64_t at = nowUs();
        vl::Picture frame;
        frame.width = r.frameWidth;
        frame.height = r.frameHeight;
        frame.bytes.swap(r.framePixels);
        uint32_t value = 0;
        const bool ok = readCounter(frame, value);
        frame.bytes.swap(r.framePixels);
        if (ok) shown.record(value, at);
      }
    });
    uint32_t from = 0;
    const bool done = runChanges(held, shown, from);
    painting = false;
    woken.notify_one();
    paint.join();
    paintA.join();
    a.stopShare("Dejaste de transmitir");
    b.watch("");
    if (!done) {
      state.SkipWithError("the changes did not all arrive");
      break;
    }
    std::lock_guard<std::mutex> lock(shown.mutex);
    report(state, held.times(), shown.times, from);
  }
  b.onDestroy();
  a.onDestroy();
}

} // namespace

// All in turn, round after round, so that each round meets the
// machine's load alike: compare the figures of one round.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  constexpr int kRounds = 2;
  const std::pair<const char*, void (*)(benchmark::State&)> kinds[] = {
      {"BM_GlassToGlassThroughHost", BM_GlassToGlassThroughHost},
      {"BM_GlassToGlassDirect", BM_GlassToGlassDirect},
      {"BM_GlassToGlassWindows", [](benchmark::State& s) { glassToGlassWindows(s, false); }},
      {"BM_GlassToGlassWindowsPainted", [](benchmark::State& s) { glassToGlassWindows(s, true); }}};
  for (int round = 1; round <= kRounds; ++round)
    for (const auto& [name, fn] : kinds)
      benchmark::RegisterBenchmark((std::string(name) + "/round:" + std::to_string(round)).c_str(), fn)
          ->Iterations(1)
          ->Unit(benchmark::kSecond)
          ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
