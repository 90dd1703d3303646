// 1080p encoding through the sender's wrapper (libavcodec's libx264) next to
// libx264 driven directly with the same settings, on the same NV12 pictures
// in the same run. Each iteration encodes one picture of a moving,
// desktop-like scene; compare the two items_per_second figures.

#include "media/h264_encoder.h"
#include "media/pixels.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <x264.h>
}

#include <cstdint>
#include <vector>

namespace {

// Both benchmarks cycle through the same thirty NV12 pictures, which scene() builds once, on its
// first call and before the timed loop, so drawing and conversion stay out of the figures. A
// running index picks the picture, gives its timestamp in units of 1/10,000,000 s and requests a
// key frame at index 0 only. The wrapper is fed and then drained for each picture, while x264
// hands back the bytes from the encode call itself. The summed bytes become a kbps counter, which
// shows whether both sides spend a similar bitrate.
constexpr int kW = 1920, kH = 1080, kFps = 30, kFrames = 30;
constexpr uint32_t kRate = 5'000'000;

// A window of text-like rows scrolling over a gradient, with a moving pointer-sized block.
const std::vector<vl::Nv12>& scene() {
  static const std::vector<vl::Nv12> frames = [] {
    std::vector<vl::Nv12> out;
    vl::Crew crew;
    vl::Picture p;
    p.width = kW;
    p.height = kH;
    p.bytes.resize(static_cast<size_t>(kW) * kH * 4);
    for (int t = 0; t < kFrames; ++t) {
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          uint8_t* o = &p.bytes[(static_cast<size_t>(y) * kW + x) * 4];
          // The text climbs 6 pixels a picture and its pattern repeats every 5 rows (90 pixels).
          // After 30 pictures it has moved 180 pixels and lines up again, so going from the last
          // picture back to the first continues the scroll; only the pointer jumps.
          const int row = (y + 6 * t) / 18, col = x / 9;
          const bool glyph = x > 200 && x < 1500 && y > 100 && (y + 6 * t) % 18 < 12 &&
                             ((row * 7919 + col * 104729) % 5 < 3) && ((x * 3 + y) % 4 != 0);
          const bool pointer = x > 300 + 20 * t && x < 330 + 20 * t && y > 500 && y < 540;
          const uint8_t g = static_cast<uint8_t>(x * 200 / kW + 30);
          o[0] = glyph ? 20 : pointer ? 0 : g;
          o[1] = glyph ? 20 : pointer ? 0 : static_cast<uint8_t>(y * 200 / kH + 20);
          o[2] = glyph ? 30 : pointer ? 255 : 200;
          o[3] = 255;
        }
      }
      vl::Nv12 n;
      vl::toNv12(vl::PictureView{p.bytes.data(), kW, kH, kW * 4}, n, crew);
      out.push_back(std::move(n));
    }
    return out;
  }();
  return frames;
}

void BM_WrapperLibx264(benchmark::State& state) {
  const auto& frames = scene();
  vl::H264Encoder enc;
  enc.width = kW;
  enc.height = kH;
  enc.fps = kFps;
  enc.bitRate = kRate;
  if (!enc.place(false) || !enc.configure()) {
    state.SkipWithError("no libx264");
    return;
  }
  const int64_t duration = 10'000'000 / kFps;
  std::vector<vl::EncodedFrame> out;
  size_t bytes = 0;
  for (auto _ : state) {
    const vl::Nv12& f = frames[enc.frameIndex % kFrames];
    if (enc.feed(f.bytes.data(), f.bytes.size(), enc.frameIndex * duration, duration, enc.frameIndex == 0) !=
        vl::CodecResult::Ok) {
      state.SkipWithError("feed failed");
      return;
    }
    ++enc.frameIndex;
    out.clear();
    // Any result but Ok ends the drain, so a picture that yields nothing adds zero bytes.
    while (enc.take(out) == vl::CodecResult::Ok) {
    }
    for (const auto& e : out) bytes += e.bytes.size();
  }
  state.SetItemsProcessed(state.iterations());
  // Bits per picture times pictures per second: 6,250,000 bytes over 300 pictures are 50,000 kbit,
  // times 30 / 300 gives 5,000 kbps, the rate asked for.
  state.counters["kbps"] = benchmark::Counter(static_cast<double>(bytes) * 8 / 1000 * kFps / state.iterations());
}

void BM_DirectX264(benchmark::State& state) {
  const auto& frames = scene();
  x264_param_t p;
  if (x264_param_default_preset(&p, "veryfast", "zerolatency") < 0) {
    state.SkipWithError("no preset");
    return;
  }
  p.i_log_level = X264_LOG_NONE;
  p.i_width = kW;
  p.i_height = kH;
  p.i_csp = X264_CSP_NV12;
  p.i_fps_num = kFps;
  p.i_fps_den = 1;
  p.i_timebase_num = 1;
  p.i_timebase_den = 10'000'000;
  // 300 pictures, the same as the fixed iteration count; with scene cuts off as well, the forced
  // IDR at index 0 is the only key frame in a run.
  p.i_keyint_max = kFps * 10;
  p.i_bframe = 0;
  p.i_scenecut_threshold = 0;
  p.b_repeat_headers = 1;
  p.b_annexb = 1;
  p.rc.i_rc_method = X264_RC_ABR;
  p.rc.i_bitrate = kRate / 1000;
  p.rc.i_vbv_max_bitrate = kRate / 1000;
  p.rc.i_vbv_buffer_size = kRate / 1000;
  p.vui.b_fullrange = 0;
  p.vui.i_colorprim = 1;
  p.vui.i_transfer = 1;
  p.vui.i_colmatrix = 1;
  x264_param_apply_profile(&p, "main");
  x264_t* h = x264_encoder_open(&p);
  if (h == nullptr) {
    state.SkipWithError("x264_encoder_open failed");
    return;
  }
  x264_picture_t in, out;
  x264_picture_init(&in);
  in.img.i_csp = X264_CSP_NV12;
  in.img.i_plane = 2;
  in.img.i_stride[0] = kW;
  in.img.i_stride[1] = kW;
  const int64_t duration = 10'000'000 / kFps;
  int64_t index = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const vl::Nv12& f = frames[index % kFrames];
    in.img.plane[0] = const_cast<uint8_t*>(f.bytes.data());
    // NV12 keeps the interleaved chroma right after the luma, here at byte 1920 * 1080 =
    // 2,073,600. Chroma has half the rows but the same row length, hence the equal strides.
    in.img.plane[1] = const_cast<uint8_t*>(f.bytes.data()) + static_cast<size_t>(kW) * kH;
    in.i_pts = index * duration;
    in.i_type = index == 0 ? X264_TYPE_IDR : X264_TYPE_AUTO;
    ++index;
    x264_nal_t* nals = nullptr;
    int count = 0;
    const int size = x264_encoder_encode(h, &nals, &count, &in, &out);
    if (size < 0) {
      // Leaves the loop instead of returning, so the encoder is still closed below.
      state.SkipWithError("encode failed");
      break;
    }
    bytes += static_cast<size_t>(size);
  }
  x264_encoder_close(h);
  state.SetItemsProcessed(state.iterations());
  state.counters["kbps"] = benchmark::Counter(static_cast<double>(bytes) * 8 / 1000 * kFps / state.iterations());
}

// Wall-clock time is used because x264 encodes on its own threads, whose work the calling thread's
// CPU time would miss.
BENCHMARK(BM_WrapperLibx264)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();
BENCHMARK(BM_DirectX264)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
