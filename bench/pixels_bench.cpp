// BGRA to NV12 at 1080p on a crew of 0 to 3 workers, against libswscale's
// BGRA to NV12 in the same run; and a 4K screen scaled to 1080p plus the
// conversion on the default crew.

#include "media/crew.h"
#include "media/pixels.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

namespace {

// A screen-like picture: smooth areas, edges and some noise.
vl::Picture screenPicture(int32_t w, int32_t h) {
  // Widening before the multiplication keeps the whole product in size_t; a 4K picture takes 3840
  // * 2160 * 4 = 33,177,600 bytes.
  vl::Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  uint32_t s = 2463534242u;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The noise advances for every pixel, dark ones included, from a fixed seed, so equal sizes
      // give equal pictures.
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      uint8_t* o = p.bytes.data() + (static_cast<size_t>(y) * w + x) * 4;
      const bool text = ((x / 7) ^ (y / 13)) % 5 == 0;
      o[0] = static_cast<uint8_t>(text ? 20 : x * 255 / w);
      o[1] = static_cast<uint8_t>(text ? 20 : y * 255 / h);
      // The low four bits of noise give 200 to 215.
      o[2] = static_cast<uint8_t>(text ? 20 : (s & 15) + 200);
      o[3] = 255;
    }
  return p;
}

// Hardware threads that give k workers.
unsigned threadsFor(int workers) {
  // Indexed by the benchmark argument, so DenseRange(0, 3) must stay within these four entries.
  // The "workers" counter reports what the crew really has.
  const unsigned table[] = {1, 4, 6, 8};
  return table[workers];
}

void BM_ToNv12_1080p(benchmark::State& state) {
  const vl::Picture p = screenPicture(1920, 1080);
  // The crew is built before the loop, so starting it is not timed.
  vl::Crew crew(threadsFor(static_cast<int>(state.range(0))));
  vl::Nv12 out;
  for (auto _ : state) {
    vl::toNv12(vl::viewOf(p), out, crew);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  state.counters["workers"] = crew.workerCount();
}
// Wall time is the measure, because CPU time of the calling thread would miss work done by the
// crew.
BENCHMARK(BM_ToNv12_1080p)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwscaleBgraToNv12_1080p(benchmark::State& state) {
  const vl::Picture p = screenPicture(1920, 1080);
  SwsContext* ctx = sws_getContext(1920, 1080, AV_PIX_FMT_BGRA, 1920, 1080, AV_PIX_FMT_NV12,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  // BT.709 on both sides, limited range for the output, brightness unchanged, and contrast and
  // saturation at 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(ctx, bt709, 0, bt709, 0, 0, 1 << 16, 1 << 16);
  // NV12 needs a full luma plane and half as much chroma: 2,073,600 + 1,036,800 bytes.
  std::vector<uint8_t> out(1920 * 1080 * 3 / 2);
  const uint8_t* src[] = {p.bytes.data()};
  const int srcStride[] = {1920 * 4};
  uint8_t* dst[] = {out.data(), out.data() + 1920 * 1080};
  // The chroma rows are 1920 bytes as well: 960 pairs of two bytes.
  const int dstStride[] = {1920, 1920};
  for (auto _ : state) {
    sws_scale(ctx, src, srcStride, 0, 1080, dst, dstStride);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(ctx);
}
BENCHMARK(BM_SwscaleBgraToNv12_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScaleTo_4kTo1080pAndNv12(benchmark::State& state) {
  const vl::Picture p = screenPicture(3840, 2160);
  vl::Crew crew;
  vl::Picture scaled;
  vl::Nv12 out;
  for (auto _ : state) {
    // Both steps are timed together, and the conversion reads what the scaling has just written.
    vl::scaleTo(vl::viewOf(p), 1920, 1080, scaled, crew);
    vl::toNv12(vl::viewOf(scaled), out, crew);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  state.counters["workers"] = crew.workerCount();
}
BENCHMARK(BM_ScaleTo_4kTo1080pAndNv12)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
