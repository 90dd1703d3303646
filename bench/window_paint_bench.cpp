// The paint of the house screen in the real window on a private Xvfb (the
// replica copied, the model built, drawScene on the window's context, the
// frame flushed to the X server) against drawScene of the same model into
// an image surface, in the same run. 8 members in the living room, the
// default furniture, 4 x 200 messages, a client area of 1120 x 740. The
// walking frame moves one member a step before every paint.

#include "shell/app_window.h"
#include "shell/gtk_window.h"
#include "tests/shell/fake_window.h"
#include "tests/support/test_desktop.h"

#include <benchmark/benchmark.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

// The members, messages and furniture of the frame.
void fillHouse(vl::HostManager& session, const std::string& ownId) {
  std::lock_guard<std::mutex> lock(session.stateMutex);
  vl::HouseState& h = session.replica;
  for (int i = 0; i < 8; ++i) {
    const std::string id = i == 0 ? ownId : "m" + std::to_string(i);
    vl::UserState& u = h.users[id];
    u.id = id;
    u.name = i == 0 ? "Ana" : "Miembro " + std::to_string(i);
    u.sessionId = static_cast<uint32_t>(10 + i);
    u.look = std::to_string(i % 5) + ",2,3,4,5,6,7," + std::to_string(i % 8) + ",0,1";
    const vl::Vec2 spot = h.freeSpot(static_cast<int>(vl::RoomId::Living), id);
    u.x = u.drawX = spot.x;
    u.y = u.drawY = spot.y;
    u.drawValid = true;
    u.room = vl::RoomId::Living;
  }
  const char* channels[] = {"general", "buscar-grupo", "clips", "memes"};
  uint64_t next = 1;
  for (const char* c : channels)
    for (int i = 0; i < 200; ++i) {
      vl::ChatMessage m;
      m.id = next++;
      m.channel = c;
      m.authorId = "m" + std::to_string(1 + i % 7);
      m.author = "Miembro " + std::to_string(1 + i % 7);
      m.text = "Mensaje número " + std::to_string(i) + " de la sala, con algo de texto para leer";
      m.ts = 1767225600000 + i;
      h.addChat(std::move(m));
    }
}

struct Rig {
  vl::test::TempDir dir;
  vl::DesktopWindow desktop;
  vl::AppWindow app{vl::realClock(), vl::test::noSound()};
  vl::WindowPort port;
  Steady::time_point paintStart;
  Steady::time_point paintEnd;
  int paints = 0;
  bool ok = false;

  Rig() {
    if (!vl::test::TestDesktop::shared().ok()) return;
    vl::AppLaunchOptions o =
        vl::test::ownHouseOptions(dir, "u-ana", "Ana", vl::test::freeLoopbackPortRun(3));
    o.showSetup = true; // prepared only: no network
    o.look = "1,2,3,4,5,6,7,8,0,1";
    vl::WindowEvents ev = app.events();
    ev.paint = [this, paint = ev.paint](void* cr, int w, int h) {
      paintStart = Steady::now();
      const bool drawn = paint(cr, w, h);
      paintEnd = Steady::now();
      ++paints;
      return drawn;
    };
    port = desktop.port(std::move(ev));
    vl::WindowPort held = port;
    // Only the benchmark asks for paints.
    held.setTimer = [set = port.setTimer](int id, int ms) {
      if (id != vl::kFrameTimer) set(id, ms);
    };
#ifdef VL_ASSET_HOME
    app.renderer.assetHome = VL_ASSET_HOME;
#endif
    if (!app.create(o, held)) return;
    app.wizardOn = false;
    app.focus = vl::Field::None;
    fillHouse(app.session, "u-ana");
    ok = pumpUntil([&] { return paints > 0 && app.clientWidth == 1120; });
  }

  bool pumpUntil(const std::function<bool()>& cond) {
    const auto deadline = Steady::now() + std::chrono::seconds(10);
    while (!cond()) {
      desktop.pump();
      if (Steady::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
};

Rig* rig = nullptr;

void percentiles(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

void BM_WindowPaint(benchmark::State& state) {
  if (!rig->ok) {
    state.SkipWithError("no window");
    return;
  }
  std::vector<double> ms;
  double inPaint = 0;
  for (auto _ : state) {
    const int before = rig->paints;
    rig->port.invalidate();
    if (!rig->pumpUntil([&] { return rig->paints > before; })) {
      state.SkipWithError("no paint");
      return;
    }
    gdk_display_sync(gdk_display_get_default()); // the frame has reached the X server
    const double t = std::chrono::duration<double>(Steady::now() - rig->paintStart).count();
    state.SetIterationTime(t);
    ms.push_back(t * 1000);
    inPaint += std::chrono::duration<double, std::milli>(rig->paintEnd - rig->paintStart).count();
  }
  percentiles(state, ms);
  // Copy, model and drawScene alone, before GTK puts the frame on the window.
  if (!ms.empty()) state.counters["in_paint_ms"] = inPaint / static_cast<double>(ms.size());
}
BENCHMARK(BM_WindowPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// A member walks across the living room at the walking period: its drawn
// position moves every frame. Arg 0: another member walks (the camera stays),
// arg 1: the own avatar walks (the camera follows it).
void BM_WindowPaintWalking(benchmark::State& state) {
  if (!rig->ok) {
    state.SkipWithError("no window");
    return;
  }
  const std::string id = state.range(0) == 1 ? "u-ana" : "m3";
  float start = 0;
  {
    std::lock_guard<std::mutex> lock(rig->app.session.stateMutex);
    start = rig->app.session.replica.users[id].drawX;
  }
  std::vector<double> ms;
  int step = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(rig->app.session.stateMutex);
      vl::UserState& u = rig->app.session.replica.users[id];
      // 150 units a second over 15 ms, back and forth over 120 units.
      u.drawX = start + 2.25f * static_cast<float>(step % 54 < 27 ? step % 54 : 54 - step % 54);
      u.x = u.drawX;
      u.moving = true;
      u.walkPhase += 0.2f;
      ++step;
    }
    const int before = rig->paints;
    rig->port.invalidate();
    if (!rig->pumpUntil([&] { return rig->paints > before; })) {
      state.SkipWithError("no paint");
      return;
    }
    gdk_display_sync(gdk_display_get_default());
    const double t = std::chrono::duration<double>(Steady::now() - rig->paintStart).count();
    state.SetIterationTime(t);
    ms.push_back(t * 1000);
  }
  {
    std::lock_guard<std::mutex> lock(rig->app.session.stateMutex);
    vl::UserState& u = rig->app.session.replica.users[id];
    u.x = u.drawX = start;
    u.moving = false;
  }
  percentiles(state, ms);
}
BENCHMARK(BM_WindowPaintWalking)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("own")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// The same frame into an image, drawn whole (kept 0) or with the house's
// still parts kept between frames, as the window's frames are drawn (kept 1).
void BM_ImageSurfaceDrawScene(benchmark::State& state) {
  if (!rig->ok) {
    state.SkipWithError("no window");
    return;
  }
  const vl::RenderModel model = rig->app.buildModel();
  vl::CanvasTarget target = vl::makeImageTarget(1120, 740, 96);
  vl::Renderer2D::SpritePack pack;
  vl::Renderer2D& r = rig->app.renderer;
  r.loadSprites(pack);
  const bool kept = state.range(0) == 1;
  const uint64_t windowSerial = r.stillTarget;
  if (kept) r.stillTarget = target.serial;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Steady::now();
    vl::UiHitAreas areas;
    r.drawScene(target, pack, model, 1120, 740, areas);
    benchmark::DoNotOptimize(areas.actions.data());
    const double t = std::chrono::duration<double>(Steady::now() - t0).count();
    state.SetIterationTime(t);
    ms.push_back(t * 1000);
  }
  if (kept) {
    r.stillTarget = windowSerial;
    r.dropStillLayer();
  }
  percentiles(state, ms);
}
BENCHMARK(BM_ImageSurfaceDrawScene)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("kept")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rig = new Rig();
  if (!rig->ok) std::fputs("window_paint_bench: the window did not open on the private Xvfb\n", stderr);
  benchmark::RunSpecifiedBenchmarks();
  rig->port.close();
  delete rig;
  benchmark::Shutdown();
  return 0;
}
