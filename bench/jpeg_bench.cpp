// jpeg::encode and jpeg::decode at 1080p against bare TurboJPEG calls with
// the same settings (BGRX, 4:2:0, quality 60; BGRA out with the same flags)
// in the same run.

#include "media/jpeg.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
#include <vector>

namespace {

// Both encode benchmarks and the input of both decode benchmarks come from here, and the pixels
// depend on x and y alone, so separate calls give identical bytes.
vl::Picture screenPicture() {
  const int32_t w = 1920, h = 1080;
  vl::Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* o = p.bytes.data() + (static_cast<size_t>(y) * w + x) * 4;
      // Cells are 7 by 13 pixels: x=35, y=65 gives 5 ^ 5 = 0, a dark cell, while x=7, y=0 gives 1
      // and takes the gradient.
      const bool text = ((x / 7) ^ (y / 13)) % 5 == 0;
      o[0] = static_cast<uint8_t>(text ? 20 : x * 255 / w);
      o[1] = static_cast<uint8_t>(text ? 20 : y * 255 / h);
      o[2] = static_cast<uint8_t>(text ? 20 : 220);
      o[3] = 255;
    }
  return p;
}

void BM_JpegEncode_1080p(benchmark::State& state) {
  const vl::Picture p = screenPicture();
  size_t bytes = 0;
  for (auto _ : state) {
    // The encoded buffer is created and freed inside each pass, so that cost is part of the
    // figure.
    auto file = vl::jpeg::encode(p, 0.6f);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_JpegEncode_1080p)->Unit(benchmark::kMillisecond);

void BM_BareTjCompress2_1080p(benchmark::State& state) {
  const vl::Picture p = screenPicture();
  tjhandle h = tjInitCompress();
  // A null buffer makes TurboJPEG allocate one on the first pass; later passes reuse it or let it
  // grow, and tjFree must release it.
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  for (auto _ : state) {
    tjCompress2(h, p.bytes.data(), 1920, 1920 * 4, 1080, TJPF_BGRX, &buf, &size, TJSAMP_420, 60, 0);
    benchmark::DoNotOptimize(buf);
  }
  state.counters["bytes"] = static_cast<double>(size);
  tjFree(buf);
  tjDestroy(h);
}
BENCHMARK(BM_BareTjCompress2_1080p)->Unit(benchmark::kMillisecond);

void BM_JpegDecode_1080p(benchmark::State& state) {
  const auto file = vl::jpeg::encode(screenPicture(), 0.6f);
  vl::Picture out;
  for (auto _ : state) {
    vl::jpeg::decode(file, out);
    benchmark::DoNotOptimize(out.bytes.data());
  }
}
BENCHMARK(BM_JpegDecode_1080p)->Unit(benchmark::kMillisecond);

void BM_BareTjDecompress2_1080p(benchmark::State& state) {
  const auto file = vl::jpeg::encode(screenPicture(), 0.6f);
  tjhandle h = tjInitDecompress();
  // Sized for 1080p, while the decoder writes as many rows and columns as the header reports, so
  // the two must change together with screenPicture.
  std::vector<uint8_t> out(1920 * 1080 * 4);
  for (auto _ : state) {
    int w = 0, hh = 0, ss = 0, cs = 0;
    // The header is read in every pass because its width and height feed the decompress call.
    tjDecompressHeader3(h, file.data(), file.size(), &w, &hh, &ss, &cs);
    tjDecompress2(h, file.data(), file.size(), out.data(), w, w * 4, hh, TJPF_BGRA,
                  TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS);
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(h);
}
BENCHMARK(BM_BareTjDecompress2_1080p)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
