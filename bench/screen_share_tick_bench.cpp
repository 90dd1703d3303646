// The sender's tick on a private Xvfb covered by the painter scrolling a
// detailed page (a fresh picture every tick, as a page or a moving window):
// grab, fit, convert to NV12 and encode with libx264, every iteration one
// tick's work, next to the tick's budget (1000 / fps ms). 1080p30 on a
// 1920 x 1080 screen, 1440p60 on a 2560 x 1440 one. Then the sender itself
// for five seconds at each: the pictures a second it kept up and the bits
// of each picture.

#include "media/grabber.h"
#include "media/h264_encoder.h"
#include "media/pixels.h"
#include "media/screen_share.h"
#include "platform/x11_display.h"
#include "tests/media/painter.h"
#include "tests/support/x_display.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A private screen of 1920 x 1080 (2560 x 1440 for height 1440) under the scrolling painter.
struct Screen {
  explicit Screen(int height)
      : x(height == 1440 ? std::vector<std::string>{"-screen", "0", "2560x1440x24"} : std::vector<std::string>{}),
        painter(x.display(), {"scroll"}) {}
  bool ok() const { return x.ok() && painter.ok(); }
  vl::test::XServer x;
  vl::test::Painter painter;
};

vl::ShareSource firstMonitor(const std::string& display) {
  auto monitors = vl::Grabber::monitors(vl::desktopOn(vl::x11::Display::open(display)));
  return monitors.empty() ? vl::ShareSource{} : monitors[0];
}

void BM_Tick(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const int fps = static_cast<int>(state.range(1));
  Screen screen(height);
  if (!screen.ok()) {
    state.SkipWithError("no Xvfb or painter");
    return;
  }
  const std::string& display = screen.x.display();
  vl::Grabber grabber(display);
  grabber.open(firstMonitor(display));
  vl::Crew crew;
  vl::PictureView view;
  vl::Nv12 nv12;
  vl::Picture scaled;
  if (grabber.grab(view) != 1) {
    state.SkipWithError("no first picture");
    return;
  }
  const vl::PictureSize box = vl::shareBox(height);
  const vl::PictureSize out = vl::fitInside(view.width, view.height, box.width, box.height);
  vl::H264Encoder enc;
  enc.width = out.width;
  enc.height = out.height;
  enc.fps = fps;
  enc.bitRate = vl::shareMaxRate(out.width, out.height, fps);
  if (!enc.place(false) || !enc.configure()) {
    state.SkipWithError("no libx264");
    return;
  }
  const int64_t duration = 10'000'000 / fps;
  std::vector<vl::EncodedFrame> frames;
  double grabMs = 0, convertMs = 0, encodeMs = 0;
  int fresh = 0;
  for (auto _ : state) {
    const auto t0 = Steady::now();
    fresh += grabber.grab(view) == 1;
    const auto t1 = Steady::now();
    if (out.width == view.width && out.height == view.height) {
      vl::toNv12(view, nv12, crew);
    } else {
      vl::scaleTo(view, out.width, out.height, scaled, crew);
      vl::toNv12(vl::viewOf(scaled), nv12, crew);
    }
    const auto t2 = Steady::now();
    if (enc.feed(nv12.bytes.data(), nv12.bytes.size(), enc.frameIndex * duration, duration, enc.frameIndex == 0) !=
        vl::CodecResult::Ok) {
      state.SkipWithError("feed failed");
      return;
    }
    ++enc.frameIndex;
    frames.clear();
    while (enc.take(frames) == vl::CodecResult::Ok) {
    }
    const auto t3 = Steady::now();
    grabMs += ms(t1 - t0);
    convertMs += ms(t2 - t1);
    encodeMs += ms(t3 - t2);
    // Ticks come at the frame rate; a fresh screen each time needs the painter's pace.
    std::this_thread::sleep_until(t0 + std::chrono::microseconds(1'000'000 / fps));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["budget_ms"] = 1000.0 / fps;
  state.counters["tick_ms"] = (grabMs + convertMs + encodeMs) / n;
  state.counters["grab_ms"] = grabMs / n;
  state.counters["convert_ms"] = convertMs / n;
  state.counters["encode_ms"] = encodeMs / n;
  state.counters["fresh_share"] = fresh / n;
}

void BM_Sender(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const int fps = static_cast<int>(state.range(1));
  Screen screen(height);
  if (!screen.ok()) {
    state.SkipWithError("no Xvfb or painter");
    return;
  }
  const std::string& display = screen.x.display();
  vl::ShareStats stats;
  for (auto _ : state) {
    vl::ScreenShare share;
    share.display = display;
    vl::ScreenShare::Network n;
    n.watched = [] { return true; };
    n.canSend = [] { return true; };
    n.keyRequested = [] { return false; };
    n.slowCount = [] { return 0; };
    n.send = [](const std::vector<uint8_t>&) {};
    vl::ShareOptions o;
    o.height = height;
    o.fps = fps;
    o.audio = false;
    o.hardware = false;
    share.start(firstMonitor(display), o, n, [] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(5200));
    stats = share.currentStats();
    share.stop();
  }
  state.counters["fps"] = stats.fps;
  state.counters["Mbps"] = stats.bitsPerSecond / 1e6;
  state.counters["kbit_per_picture"] = stats.fps > 0 ? stats.bitsPerSecond / 1000.0 / stats.fps : 0;
  state.counters["kbit_budget"] = vl::shareMaxRate(stats.width, stats.height, fps) / 1000.0 / fps;
}

BENCHMARK(BM_Tick)->Args({1080, 30})->Args({1440, 60})->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sender)->Args({1080, 30})->Args({1440, 60})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
