// A 1920 x 1080 screen grab with its pointer (MIT-SHM, Damage, the cursor
// composited) against plain GetImage of the same area, on a private Xvfb.
// Between grabs the pointer moves (untimed), so every grab has a new picture.
// Then a picker thumbnail of a 1280 x 720 window wholly under another: the
// plain grab against a redirection made, read and dropped every time.

#include "media/crew.h"
#include "media/grabber.h"
#include "media/pixels.h"
#include "platform/x11_capture.h"
#include "platform/x11_display.h"

#include "tests/support/x_display.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

vl::test::XServer* server = nullptr;
vl::test::XWindows* helper = nullptr;
uint32_t covered = 0;

void BM_ScreenGrabWithPointer_1080p(benchmark::State& state) {
  vl::Grabber g(server->display());
  g.open(vl::Grabber::monitors(vl::desktopOn(vl::x11::Display::open(server->display())))[0]);
  vl::PictureView v;
  int x = 100, news = 0;
  for (auto _ : state) {
    state.PauseTiming();
    x = x == 100 ? 900 : 100;
    helper->command("warp " + std::to_string(x) + " 500");
    state.ResumeTiming();
    news += g.grab(v) == 1;
    benchmark::DoNotOptimize(v.data);
  }
  state.counters["new"] = news;
  state.SetLabel(g.path() == vl::Grabber::Path::Duplicating ? "shm+damage" : "fallback");
}
BENCHMARK(BM_ScreenGrabWithPointer_1080p)->Unit(benchmark::kMillisecond);

void BM_PlainGetImage_1080p(benchmark::State& state) {
  auto d = vl::x11::Display::open(server->display());
  std::vector<uint8_t> buf(1920 * 1080 * 4);
  for (auto _ : state) {
    d->getImage(d->root(), {0, 0, 1920, 1080}, buf.data(), 1920 * 4);
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(BM_PlainGetImage_1080p)->Unit(benchmark::kMillisecond);

void thumbnail(benchmark::State& state, bool redirected) {
  auto d = vl::x11::Display::open(server->display());
  vl::Picture p;
  int read = 0;
  for (auto _ : state) {
    vl::Grabber g(d);
    vl::Crew crew;
    vl::PictureView v;
    bool ok = false;
    if (redirected) {
      auto r = vl::x11::Redirect::window(d, covered);
      ok = r && g.grabWindowRedirected(covered, *r, v);
    } else {
      ok = g.grabWindowPlain(covered, v);
    }
    if (ok) vl::scaleTo(v, 320, 180, p, crew);
    read += ok;
    benchmark::DoNotOptimize(p.bytes.data());
  }
  state.counters["read"] = read;
}
void BM_ThumbnailPlain_720p(benchmark::State& state) { thumbnail(state, false); }
void BM_ThumbnailRedirected_720p(benchmark::State& state) { thumbnail(state, true); }
BENCHMARK(BM_ThumbnailPlain_720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailRedirected_720p)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  vl::test::XServer xvfb;
  if (!xvfb.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  vl::test::XWindows windows(xvfb.display());
  covered = windows.create("x=100 y=100 w=1280 h=720 pattern=2 title=Covered");
  windows.create("x=0 y=0 w=1920 h=1080 pattern=1 title=Full");
  server = &xvfb;
  helper = &windows;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
