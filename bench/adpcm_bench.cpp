// The voice codec against FFmpeg's IMA ADPCM (adpcm_ima_wav) on the same
// samples in the same run: one second of speech-like 16 kHz sound, coded in
// our 320-sample frames and in FFmpeg's 256-byte blocks (505 samples).
//
// Reported per benchmark: "realtime", seconds of sound per second of work,
// and the time per 320 samples. The two codecs code slightly different
// block sizes, so compare their time per sample.

#include "media/adpcm.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Times four loops, encoding and decoding with each codec, over one shared second of synthetic
// sound. The encoders work straight from the samples; the decoders first code them outside the
// timed loop and then time only the decoding. Each benchmark counts the samples it really
// processed and hands the total to report, which makes block sizes of 320 and 505 comparable.
constexpr int kRate = 16000;

// Two voices' worth of harmonics with a slow wobble and a little noise.
const std::vector<int16_t>& speech() {
  static const std::vector<int16_t> s = [] {
    std::vector<int16_t> v(kRate);
    // A fixed start and unsigned arithmetic that wraps at 32 bits give the same noise on each run.
    uint32_t noise = 12345;
    for (size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      // f swings between 110 and 170 three times a second; the loop below adds eight harmonics,
      // each weaker than the one before.
      const double f = 140 + 30 * std::sin(2 * M_PI * 3 * t);
      double x = 0;
      for (int h = 1; h <= 8; ++h) x += std::sin(2 * M_PI * f * h * t) / h;
      noise = noise * 1664525u + 1013904223u;
      // The top 16 bits, centred on zero and divided by 40, add at most about 819 either way.
      x = 5000 * x + static_cast<double>(static_cast<int32_t>(noise >> 16) - 32768) / 40;
      // Limited before the cast, because converting a double outside the int16_t range is
      // undefined.
      v[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, x)));
    }
    return v;
  }();
  return s;
}

void report(benchmark::State& state, int64_t samples) {
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(samples) / kRate, benchmark::Counter::kIsRate);
  // kInvert turns blocks per second into seconds per block. If 16000 samples took 1 ms, realtime
  // would be 1000 and per_320 would be 20 microseconds.
  state.counters["per_320"] = benchmark::Counter(static_cast<double>(samples) / 320,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OurEncode(benchmark::State& state) {
  const auto& s = speech();
  const size_t frames = s.size() / 320;
  // A coded frame takes 164 bytes: 160 for 320 four-bit codes and 4 more. The 50 frames need 8200
  // bytes.
  std::vector<uint8_t> out(frames * 164);
  int64_t samples = 0;
  for (auto _ : state) {
    // A fresh state per pass makes each pass code the same input from the same start.
    vl::adpcm::State st;
    for (size_t k = 0; k < frames; ++k) vl::adpcm::encodeFrame(s.data() + 320 * k, out.data() + 164 * k, st);
    benchmark::DoNotOptimize(out.data());
    samples += static_cast<int64_t>(frames * 320);
  }
  report(state, samples);
}

void BM_OurDecode(benchmark::State& state) {
  const auto& s = speech();
  const size_t frames = s.size() / 320;
  std::vector<uint8_t> coded(frames * 164);
  vl::adpcm::State st;
  for (size_t k = 0; k < frames; ++k) vl::adpcm::encodeFrame(s.data() + 320 * k, coded.data() + 164 * k, st);
  std::vector<int16_t> out(320);
  int64_t samples = 0;
  for (auto _ : state) {
    // decodeFrame takes no state from outside, so each frame is decoded by itself, over the
    // previous one's output.
    for (size_t k = 0; k < frames; ++k) vl::adpcm::decodeFrame(coded.data() + 164 * k, out.data());
    benchmark::DoNotOptimize(out.data());
    samples += static_cast<int64_t>(frames * 320);
  }
  report(state, samples);
}

// Owns an opened encoder and decoder with their frames and packet, and frees them at the end. It
// must not be copied, as both copies would free the same pointers.
struct Ffmpeg {
  AVCodecContext* enc = nullptr;
  AVCodecContext* dec = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* decoded = nullptr;
  AVPacket* packet = nullptr;
  int frameSize = 0;

  Ffmpeg() {
    const AVCodec* e = avcodec_find_encoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    const AVCodec* d = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    if (e == nullptr || d == nullptr) fail("no adpcm_ima_wav in this FFmpeg");
    enc = avcodec_alloc_context3(e);
    enc->sample_rate = kRate;
    enc->sample_fmt = e->sample_fmts[0];
    av_channel_layout_default(&enc->ch_layout, 1);
    // Has to come before avcodec_open2, which derives frame_size from it: 4 header bytes leave 252
    // for codes, and 252 * 2 + 1 = 505 samples.
    av_opt_set_int(enc->priv_data, "block_size", 256, 0);
    if (avcodec_open2(enc, e, nullptr) < 0) fail("encoder does not open");
    frameSize = enc->frame_size;
    dec = avcodec_alloc_context3(d);
    dec->sample_rate = kRate;
    av_channel_layout_default(&dec->ch_layout, 1);
    // The decoder cannot work out the block size from the samples' format, so it takes the
    // encoder's.
    dec->block_align = enc->block_align;
    dec->bits_per_coded_sample = 4;
    if (avcodec_open2(dec, d, nullptr) < 0) fail("decoder does not open");
    frame = av_frame_alloc();
    decoded = av_frame_alloc();
    packet = av_packet_alloc();
    // Sample count, format and layout must be set before av_frame_get_buffer, which sizes the
    // buffer from them.
    frame->nb_samples = frameSize;
    frame->format = enc->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    av_frame_get_buffer(frame, 0);
  }
  ~Ffmpeg() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&decoded);
    avcodec_free_context(&enc);
    avcodec_free_context(&dec);
  }
  static void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
  }
  // Codes one block from s; the packet holds it afterwards.
  bool encode(const int16_t* s) {
    // The encoder may still hold a reference to the last buffer; this gives the frame a new one in
    // that case. s must point to at least frameSize samples.
    av_frame_make_writable(frame);
    std::copy(s, s + frameSize, reinterpret_cast<int16_t*>(frame->data[0]));
    if (avcodec_send_frame(enc, frame) < 0) return false;
    // Expects one packet for each frame sent, so an encoder asking for more input counts as a
    // failure too.
    return avcodec_receive_packet(enc, packet) == 0;
  }
};

void BM_FfmpegEncode(benchmark::State& state) {
  Ffmpeg f;
  const auto& s = speech();
  // Whole blocks only: 31 blocks of 505 make 15655 samples, and the remaining 345 are not coded.
  const size_t blocks = s.size() / static_cast<size_t>(f.frameSize);
  int64_t samples = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < blocks; ++k) {
      if (!f.encode(s.data() + k * static_cast<size_t>(f.frameSize))) Ffmpeg::fail("encode failed");
      av_packet_unref(f.packet);
    }
    samples += static_cast<int64_t>(blocks) * f.frameSize;
  }
  report(state, samples);
}

void BM_FfmpegDecode(benchmark::State& state) {
  Ffmpeg f;
  const auto& s = speech();
  const size_t blocks = s.size() / static_cast<size_t>(f.frameSize);
  std::vector<AVPacket*> coded;
  for (size_t k = 0; k < blocks; ++k) {
    if (!f.encode(s.data() + k * static_cast<size_t>(f.frameSize))) Ffmpeg::fail("encode failed");
    // The clone keeps its own reference to the data, so the shared packet can be released and
    // reused.
    coded.push_back(av_packet_clone(f.packet));
    av_packet_unref(f.packet);
  }
  int64_t samples = 0;
  for (auto _ : state) {
    for (AVPacket* p : coded) {
      if (avcodec_send_packet(f.dec, p) < 0 || avcodec_receive_frame(f.dec, f.decoded) < 0)
        Ffmpeg::fail("decode failed");
      // Counts what the decoder returned, not what was expected of it.
      samples += f.decoded->nb_samples;
      av_frame_unref(f.decoded);
    }
  }
  for (AVPacket*& p : coded) av_packet_free(&p);
  report(state, samples);
}

// Registered in pairs so that each codec's result is printed beside its counterpart's.
BENCHMARK(BM_OurEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FfmpegEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OurDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FfmpegDecode)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
