// The FFmpeg side of audio import. Only the "file" protocol and a fixed list
// of container formats are allowed, so a playlist, a concatenation script or
// a network address inside a file never opens anything else.

#include "media/sounds_import.h"

#include "model/text.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace vl::sounds {

namespace {

constexpr const char* kFormats = "wav,mp3,ogg,flac,mov,mp4,m4a,aac,asf";
// 33554432 values. The cap matters for wide streams: 12 s of 64 channels at 48 kHz would be
// 36864000.
constexpr uint64_t kMaxValues = (64ull << 20) / sizeof(int16_t);

// These deleters let unique_ptr release FFmpeg objects on every return path. The library calls
// take the pointer's address because they also null it; here that is the deleter's own copy.
struct FormatCloser {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecCloser {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct FrameFree {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
  void operator()(SwrContext* p) const { swr_free(&p); }
};

// Converts decoded frames to interleaved 16-bit at the stream's own rate and
// channels, rebuilding the converter when a frame's format changes.
class Converter {
public:
  Converter(int64_t rate, int32_t channels) : rate_(rate) {
    av_channel_layout_default(&outLayout_, channels);
  }
  // A channel layout can own a heap-allocated map, so both need an explicit uninit; swr_ frees
  // itself.
  ~Converter() {
    av_channel_layout_uninit(&outLayout_);
    av_channel_layout_uninit(&inLayout_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Appends one frame's samples to out and trims the total to need. On failure out keeps the
  // length it had before the call.
  bool add(const AVFrame* frame, std::vector<int16_t>& out, uint64_t need) {
    if (!configure(frame)) return false;
    // The converter may still hold input from earlier calls, so that delay counts towards the
    // room. With nothing held, 1024 samples at 44100 Hz going to 48000 Hz need 1114.56 frames,
    // rounded up to 1115.
    const int64_t delay = swr_get_delay(swr_.get(), frame->sample_rate);
    const int64_t room = av_rescale_rnd(delay + frame->nb_samples, rate_, frame->sample_rate, AV_ROUND_UP);
    // The upper limit, 4194304 frames for one decoded frame, also keeps the cast of room to int in
    // range.
    if (room <= 0 || room > (1 << 22)) return false;
    const size_t channels = static_cast<size_t>(outLayout_.nb_channels);
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(room) * channels);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    const int got = swr_convert(swr_.get(), &dst, static_cast<int>(room),
                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got < 0) {
      out.resize(at);
      return false;
    }
    // The room was an upper estimate, so the unused tail is cut off; otherwise it would stay in
    // the clip as zeros.
    out.resize(at + static_cast<size_t>(got) * channels);
    if (out.size() > need) out.resize(static_cast<size_t>(need));
    return true;
  }

private:
  // Makes swr_ fit the frame, keeping the present converter when rate, sample format and layout
  // all match. A frame with a channel count but no layout gets the default layout for that count.
  bool configure(const AVFrame* frame) {
    AVChannelLayout in{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0) {
      if (frame->ch_layout.nb_channels <= 0) return false;
      av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
      return false;
    }
    const bool same = swr_ && inRate_ == frame->sample_rate && inFormat_ == frame->format &&
                      av_channel_layout_compare(&in, &inLayout_) == 0;
    if (same) {
      av_channel_layout_uninit(&in);
      return true;
    }
    SwrContext* s = nullptr;
    // The new converter is built beside the old one and replaces it only once swr_init succeeds,
    // so a failure leaves swr_ and the remembered input format in agreement.
    if (frame->sample_rate <= 0 ||
        swr_alloc_set_opts2(&s, &outLayout_, AV_SAMPLE_FMT_S16, static_cast<int>(rate_), &in,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(s) < 0) {
      swr_free(&s);
      av_channel_layout_uninit(&in);
      return false;
    }
    swr_.reset(s);
    av_channel_layout_uninit(&inLayout_);
    // A plain struct copy hands any map that in owns over to inLayout_, so in must not be
    // uninitialized after this.
    inLayout_ = in;
    inRate_ = frame->sample_rate;
    inFormat_ = frame->format;
    return true;
  }

  int64_t rate_;
  AVChannelLayout outLayout_{};
  AVChannelLayout inLayout_{};
  int inRate_ = 0;
  int inFormat_ = -1;
  std::unique_ptr<SwrContext, SwrFree> swr_;
};

} // namespace

bool decodeAudioFile(const std::filesystem::path& path, DecodedAudio& out) {
  // Cleared first, so each false return leaves an empty result.
  out = DecodedAudio{};
  // The library's own notes ("detected only with low score" ...) are no news
  // for the user; its errors still reach stderr.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(std::min(av_log_get_level(), AV_LOG_ERROR)); });
  // Opened here first, so a pipe or a device in the file's place never makes
  // the import wait; the library then opens the same file through it.
  const int fd = openRegularFile(path);
  if (fd < 0) return false;
  // The descriptor has to stay open until the library has opened the /proc path below, which stops
  // resolving once fd is closed.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  av_dict_set(&opts, "format_whitelist", kFormats, 0);
  AVFormatContext* raw = nullptr;
  const std::string url = "file:/proc/self/fd/" + std::to_string(fd);
  const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &opts);
  av_dict_free(&opts);
  // A failed avformat_open_input leaves no context behind, so fmt takes ownership only after this
  // check.
  if (opened < 0) return false;
  std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
  if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return false;

  // The first audio stream of the file.
  int first = -1;
  for (unsigned i = 0; i < fmt->nb_streams && first < 0; ++i)
    if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) first = static_cast<int>(i);
  if (first < 0) return false;
  const AVCodecParameters* par = fmt->streams[first]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (codec == nullptr) return false;
  std::unique_ptr<AVCodecContext, CodecCloser> dec(avcodec_alloc_context3(codec));
  if (!dec || avcodec_parameters_to_context(dec.get(), par) < 0 ||
      avcodec_open2(dec.get(), codec, nullptr) < 0)
    return false;

  const int64_t rate = par->sample_rate;
  const int32_t channels = par->ch_layout.nb_channels;
  if (rate <= 0 || channels <= 0 || channels > 64) return false;
  // Counted in values, not frames: stereo at 44100 Hz needs 1058400. The cap is lowered to a
  // multiple of the channel count, for three channels 33554430, so trimming to need never splits a
  // frame.
  const uint64_t need = std::min<uint64_t>(static_cast<uint64_t>(rate) * static_cast<uint64_t>(channels) * 12,
                                           kMaxValues - kMaxValues % static_cast<uint64_t>(channels));

  Converter convert(rate, channels);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return false;
  std::vector<int16_t> samples;
  bool failed = false;
  // Takes out each frame the decoder has ready. True means it wants more input, has reached its
  // end or need is met; false means decoding or conversion failed.
  auto drain = [&] {
    for (;;) {
      const int r = avcodec_receive_frame(dec.get(), frame.get());
      if (r < 0) return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
      const bool ok = convert.add(frame.get(), samples, need);
      av_frame_unref(frame.get());
      if (!ok) return false;
      if (samples.size() >= need) return true;
    }
  };
  bool ended = false;
  while (samples.size() < need && !failed && !ended) {
    const int r = av_read_frame(fmt.get(), packet.get());
    if (r < 0) {
      ended = true;
      // A null packet tells the decoder that the input is over, so it releases the frames it was
      // holding back; without it the end of a short sound could be missing.
      if (avcodec_send_packet(dec.get(), nullptr) >= 0) failed = !drain();
      break;
    }
    if (packet->stream_index == first) {
      const int sent = avcodec_send_packet(dec.get(), packet.get());
      // A damaged packet ends the read, keeping what came before it.
      if (sent < 0 && sent != AVERROR(EAGAIN)) failed = true;
      else failed = !drain();
    }
    // The packet is reused for each read, so its data is released here, also for packets of other
    // streams.
    av_packet_unref(packet.get());
  }
  // Success depends on the samples alone: a read that failed halfway still returns what was
  // decoded before.
  if (samples.empty()) return false;
  out.samples = std::move(samples);
  out.rate = rate;
  out.channels = channels;
  return true;
}

} // namespace vl::sounds
