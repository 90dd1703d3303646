// Importing a sound: a 12 s 48 kHz stereo WAV made into a clip (read,
// averaged to mono at 16 kHz, normalized, coded into 600 frames) against
// only decoding and resampling the same file to 16 kHz mono with
// libavformat and libswresample, in the same run. Compare the two times.

#include "media/sounds.h"
#include "shell/app_window.h"
#include "tests/media/media_test_support.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// Twelve seconds of a chord that moves, as music would, in a file of its own.
const std::filesystem::path& wavFile() {
  // Declared before path, whose initializer writes into it. Both are static, so the file is
  // written once and the two benchmarks read the same one.
  static vl::test::TempDir dir;
  static const std::filesystem::path path = [] {
    const size_t frames = 48000 * 12;
    // Left and right samples alternate, hence two values for each of the 576000 frames.
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / 48000;
      const double l = std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * (330 + 20 * std::sin(t)) * t);
      const double r = std::sin(2 * M_PI * 277 * t) + 0.5 * std::sin(2 * M_PI * 440 * t);
      // The two sines reach at most 1 + 0.5, so the peak is 12000 and stays within the range of
      // int16_t.
      s[2 * i] = static_cast<int16_t>(8000 * l);
      s[2 * i + 1] = static_cast<int16_t>(8000 * r);
    }
    const std::filesystem::path p = dir / "musica.wav";
    vl::test::writeFile(p, vl::test::wavBytes(s, 48000, 2));
    return p;
  }();
  return path;
}

void BM_ImportIntoClip(benchmark::State& state) {
  // Fetched before the loop, so that making the file is not timed. Reading it is, in each
  // iteration.
  const std::filesystem::path& file = wavFile();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> clip = vl::encodeClip(vl::sounds::readAudioFile(file));
    bytes = clip.size();
    benchmark::DoNotOptimize(clip.data());
  }
  state.counters["clip_bytes"] = static_cast<double>(bytes);
}

// The file decoded and resampled to 16 kHz mono by FFmpeg alone.
std::vector<int16_t> ffmpegMono16k(const std::filesystem::path& file) {
  std::vector<int16_t> out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return out;
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    avformat_close_input(&fmt);
    return out;
  }
  const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  const AVCodecParameters* par = fmt->streams[stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  AVCodecContext* dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(dec, par);
  avcodec_open2(dec, codec, nullptr);
  SwrContext* swr = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, 16000, &dec->ch_layout, dec->sample_fmt, dec->sample_rate, 0,
                      nullptr);
  swr_init(swr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto take = [&] {
    while (avcodec_receive_frame(dec, frame) == 0) {
      // An upper bound on the output, counting samples the resampler still holds. out grows by it
      // first and is then cut back to what was written; an error, being negative, adds nothing.
      const int room = swr_get_out_samples(swr, frame->nb_samples);
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(room));
      // Taken after the resize, which may move the buffer.
      uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
      const int got = swr_convert(swr, &dst, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      out.resize(at + static_cast<size_t>(std::max(0, got)));
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(fmt, packet) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(dec, packet) >= 0) take();
    // Runs for packets of other streams too, as av_read_frame hands over a new reference each
    // time.
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that the input has ended, so that the last take gets the
  // frames it still holds back.
  avcodec_send_packet(dec, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  swr_free(&swr);
  avcodec_free_context(&dec);
  avformat_close_input(&fmt);
  return out;
}

void BM_FfmpegDecodeAndResample(benchmark::State& state) {
  const std::filesystem::path& file = wavFile();
  size_t samples = 0;
  for (auto _ : state) {
    const std::vector<int16_t> s = ffmpegMono16k(file);
    samples = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  // From the last iteration. 576000 frames at 48 kHz come to about 192000 at 16 kHz, a quick check
  // that the whole file was decoded.
  state.counters["samples"] = static_cast<double>(samples);
}

BENCHMARK(BM_ImportIntoClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegDecodeAndResample)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
