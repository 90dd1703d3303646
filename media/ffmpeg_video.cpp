// Video through libavcodec: the H.264 encoders of the sender (libx264, and
// h264_vaapi where a VAAPI render device opens) and the viewer's decoder.

#include "media/h264_decoder.h"
#include "media/h264_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace vl {

namespace {

// Rate control buffer: one second of the target, but never more than this,
// so that no key frame can outgrow what the transport carries (1,024,000 bytes).
constexpr int64_t kMaxRateBuffer = 6'000'000;

// The library reports through the process's stderr otherwise; damaged input
// from a peer is normal here and already reported as a failure.
void quietLibrary() {
  // The static's initialiser runs once, even with several threads calling; the log level holds for
  // the whole process.
  static const bool done = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)done;
}

// Owns the library objects of one encoder. The free functions accept null members, so an encoder
// that was only partly set up is released correctly too. Copying is off because two owners would
// free the same pointers.
struct FfEncoder {
  const AVCodec* codec = nullptr;
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;   // the NV12 picture handed in
  AVFrame* surface = nullptr; // its upload to the hardware, for h264_vaapi
  AVPacket* packet = nullptr;

  FfEncoder() = default;
  FfEncoder(const FfEncoder&) = delete;
  FfEncoder& operator=(const FfEncoder&) = delete;
  ~FfEncoder() {
    av_frame_free(&frame);
    av_frame_free(&surface);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
  }
};

struct FfDevice {
  AVBufferRef* ref = nullptr;

  FfDevice() = default;
  FfDevice(const FfDevice&) = delete;
  FfDevice& operator=(const FfDevice&) = delete;
  ~FfDevice() { av_buffer_unref(&ref); }
};

// The cast is unchecked: transform must hold what placeEncoder put there. It gives null before
// that, which the callers test.
FfEncoder* encoderOf(H264Encoder& enc) { return static_cast<FfEncoder*>(enc.transform.get()); }

// The first VAAPI render node that opens.
std::shared_ptr<FfDevice> openVaapiDevice() {
  // Render nodes are numbered from 128. The access check skips nodes that are missing or closed to
  // this user before the costlier attempt to open a device.
  for (int node = 128; node < 192; ++node) {
    const std::string path = "/dev/dri/renderD" + std::to_string(node);
    if (access(path.c_str(), R_OK | W_OK) != 0) continue;
    auto device = std::make_shared<FfDevice>();
    if (av_hwdevice_ctx_create(&device->ref, AV_HWDEVICE_TYPE_VAAPI, path.c_str(), nullptr, 0) == 0)
      return device;
  }
  return nullptr;
}

// Fills enc only after every step has worked, so a failure leaves it as it was. A set activation
// is what marks the hardware encoder for the functions below; with libx264 it stays null.
bool placeEncoder(H264Encoder& enc, bool hardware) {
  quietLibrary();
  auto e = std::make_shared<FfEncoder>();
  e->codec = avcodec_find_encoder_by_name(hardware ? "h264_vaapi" : "libx264");
  if (e->codec == nullptr) return false;
  std::shared_ptr<FfDevice> device;
  if (hardware) {
    device = openVaapiDevice();
    if (!device) return false;
  }
  e->ctx = avcodec_alloc_context3(e->codec);
  if (e->ctx == nullptr) return false;
  enc.activation = std::move(device);
  enc.transform = std::move(e);
  return true;
}

// Maximum equal to target keeps the stream near a constant rate. At 2,000,000 bit/s the buffer is
// 2,000,000 bits, one second; at 8,000,000 it stops at 6,000,000 bits, or 750,000 bytes.
void applyRate(AVCodecContext* c, uint32_t rate) {
  c->bit_rate = rate;
  c->rc_max_rate = rate;
  c->rc_buffer_size = static_cast<int>(std::min<int64_t>(rate, kMaxRateBuffer));
}

// Runs once after placeEncoder: a context that is already open is refused. The settings have to be
// in place before avcodec_open2, and the frames that feedEncoder fills are allocated only after
// it.
bool configureEncoder(H264Encoder& enc) {
  FfEncoder* e = encoderOf(enc);
  if (e == nullptr || e->ctx == nullptr || avcodec_is_open(e->ctx)) return false;
  // NV12 keeps one chroma pair for each 2 by 2 block of pixels, so odd sizes are refused.
  if (enc.width < 2 || enc.height < 2 || (enc.width & 1) || (enc.height & 1)) return false;
  const int fps = std::max(1, enc.fps);
  AVCodecContext* c = e->ctx;
  c->width = enc.width;
  c->height = enc.height;
  // Picture times count in units of 100 ns; at 30 fps consecutive pictures lie about 333,333
  // apart.
  c->time_base = AVRational{1, 10'000'000};
  c->framerate = AVRational{fps, 1};
  c->sample_aspect_ratio = AVRational{1, 1};
  // A key frame at least every ten seconds: 300 pictures at 30 fps.
  c->gop_size = fps * 10;
  // B-frames refer to later pictures, so the encoder would have to hold pictures back.
  c->max_b_frames = 0;
  c->profile = FF_PROFILE_H264_MAIN;
  applyRate(c, enc.bitRate);
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;

  if (enc.activation) {
    auto* device = static_cast<FfDevice*>(enc.activation.get());
    c->pix_fmt = AV_PIX_FMT_VAAPI;
    AVBufferRef* frames = av_hwframe_ctx_alloc(device->ref);
    if (frames == nullptr) return false;
    auto* fc = reinterpret_cast<AVHWFramesContext*>(frames->data);
    fc->format = AV_PIX_FMT_VAAPI;
    fc->sw_format = AV_PIX_FMT_NV12;
    fc->width = enc.width;
    fc->height = enc.height;
    fc->initial_pool_size = 8;
    if (av_hwframe_ctx_init(frames) < 0) {
      av_buffer_unref(&frames);
      return false;
    }
    // The context now owns this reference and releases it when it is freed, so there is no unref
    // on the later failure paths.
    c->hw_frames_ctx = frames;
    av_opt_set(c->priv_data, "rc_mode", "CBR", 0);
  } else {
    c->pix_fmt = AV_PIX_FMT_NV12;
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    av_opt_set(c->priv_data, "profile", "main", 0);
    av_opt_set_int(c->priv_data, "forced-idr", 1, 0);
    // Key frames come with the period and when asked for, never on a
    // scene change of their own: each is a burst the stream must carry.
    av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
  }
  // No global header: SPS and PPS travel in band before every IDR.
  if (avcodec_open2(c, e->codec, nullptr) < 0) return false;

  e->packet = av_packet_alloc();
  e->frame = av_frame_alloc();
  if (e->packet == nullptr || e->frame == nullptr) return false;
  e->frame->format = AV_PIX_FMT_NV12;
  e->frame->width = enc.width;
  e->frame->height = enc.height;
  // Alignment 0 lets the library choose, so rows may be longer than the picture is wide.
  if (av_frame_get_buffer(e->frame, 0) < 0) return false;
  if (enc.activation) {
    e->surface = av_frame_alloc();
    if (e->surface == nullptr) return false;
  }
  enc.async = false;
  return true;
}

CodecResult feedEncoder(H264Encoder& enc, const uint8_t* nv12, size_t size, int64_t time,
                        int64_t /*duration*/, bool key) {
  FfEncoder* e = encoderOf(enc);
  if (e == nullptr || e->frame == nullptr) return CodecResult::Failed;
  const size_t w = static_cast<size_t>(enc.width);
  const size_t h = static_cast<size_t>(enc.height);
  // Luma takes w * h bytes and chroma half as many: a 1280 by 720 picture needs 1,382,400 bytes.
  if (nv12 == nullptr || size < w * h * 3 / 2) return CodecResult::Failed;
  AVFrame* f = e->frame;
  // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
  // new one in that case, so the copy below cannot change a picture in use.
  if (av_frame_make_writable(f) < 0) return CodecResult::Failed;
  // Copied row by row because linesize can exceed the width.
  for (size_t r = 0; r < h; ++r) std::memcpy(f->data[0] + r * f->linesize[0], nv12 + r * w, w);
  const uint8_t* chroma = nv12 + w * h;
  // Chroma has half the rows, but each is still w bytes, since U and V bytes alternate.
  for (size_t r = 0; r < h / 2; ++r) std::memcpy(f->data[1] + r * f->linesize[1], chroma + r * w, w);
  f->pts = time;
  // NONE leaves the choice of picture type to the encoder.
  f->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;

  AVFrame* in = f;
  if (e->surface != nullptr) {
    // Gives up the previous surface before taking another from the pool; the encoder keeps its own
    // reference for as long as it needs one.
    av_frame_unref(e->surface);
    if (av_hwframe_get_buffer(e->ctx->hw_frames_ctx, e->surface, 0) < 0 ||
        av_hwframe_transfer_data(e->surface, f, 0) < 0)
      return CodecResult::Failed;
    e->surface->pts = f->pts;
    e->surface->pict_type = f->pict_type;
    in = e->surface;
  }
  const int ret = avcodec_send_frame(e->ctx, in);
  // Output is waiting: the picture was not taken, and has to be fed again after takeEncoded has
  // made room.
  if (ret == AVERROR(EAGAIN)) return CodecResult::NotAccepting;
  return ret < 0 ? CodecResult::Failed : CodecResult::Ok;
}

CodecResult takeEncoded(H264Encoder& enc, std::vector<uint8_t>& unit) {
  FfEncoder* e = encoderOf(enc);
  if (e == nullptr || e->packet == nullptr) return CodecResult::Failed;
  const int ret = avcodec_receive_packet(e->ctx, e->packet);
  // End of stream, reached after closeEncoder and the last packet, is reported like an encoder
  // that has nothing ready.
  if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return CodecResult::NeedMoreInput;
  if (ret < 0) return CodecResult::Failed;
  // The bytes are copied out, so unit stays valid after the packet is released.
  unit.assign(e->packet->data, e->packet->data + e->packet->size);
  av_packet_unref(e->packet);
  return CodecResult::Ok;
}

bool setEncoderRate(H264Encoder& enc, uint32_t rate) {
  // libx264 takes a new rate before its next picture; h264_vaapi keeps the
  // one it was opened with.
  FfEncoder* e = encoderOf(enc);
  if (e == nullptr || e->ctx == nullptr || enc.activation) return false;
  applyRate(e->ctx, rate);
  return true;
}

std::vector<uint8_t> encoderHeader(H264Encoder& enc) {
  FfEncoder* e = encoderOf(enc);
  // Missing extradata gives an empty header, which is no error as the parameter sets travel in
  // band.
  if (e == nullptr || e->ctx == nullptr || e->ctx->extradata == nullptr) return {};
  return std::vector<uint8_t>(e->ctx->extradata, e->ctx->extradata + e->ctx->extradata_size);
}

void closeEncoder(H264Encoder& enc) {
  FfEncoder* e = encoderOf(enc);
  // A null picture starts the flush: takeEncoded can still fetch what the encoder holds, but later
  // pictures are refused. The objects themselves are freed with transform.
  if (e != nullptr && e->ctx != nullptr && avcodec_is_open(e->ctx)) avcodec_send_frame(e->ctx, nullptr);
}

// Owns one decoder's library objects in the same way as FfEncoder; H264Decoder keeps it in
// transform.
struct FfDecoder {
  AVCodecContext* ctx = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;

  FfDecoder() = default;
  FfDecoder(const FfDecoder&) = delete;
  FfDecoder& operator=(const FfDecoder&) = delete;
  ~FfDecoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
  }
};

} // namespace

EncoderEngine libavcodecEncoder() {
  EncoderEngine e;
  e.place = &placeEncoder;
  e.configure = &configureEncoder;
  e.feed = &feedEncoder;
  e.take = &takeEncoded;
  // Output is fetched by calling take, in line with the async = false set by configureEncoder.
  e.nextEvent = [](H264Encoder&) { return EncoderEvent::NoEvents; };
  e.setRate = &setEncoderRate;
  e.sequenceHeader = &encoderHeader;
  e.close = &closeEncoder;
  return e;
}

bool H264Decoder::open(int32_t w, int32_t h) {
  // The old decoder goes first and the new one is stored last, so after a failed open feed returns
  // Failed and drain returns false.
  transform.reset();
  width = w;
  height = h;
  if (w < 1 || h < 1 || w > kMaxDecodeWidth || h > kMaxDecodeHeight) return false;
  quietLibrary();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (codec == nullptr) return false;
  auto d = std::make_shared<FfDecoder>();
  d->ctx = avcodec_alloc_context3(codec);
  if (d->ctx == nullptr) return false;
  AVCodecContext* c = d->ctx;
  c->flags |= AV_CODEC_FLAG_LOW_DELAY;
  // One thread: frame threads hold pictures back, and slice threads lose
  // the errors of damaged slices.
  c->thread_count = 1;
  // The stream states its own picture size, whatever w and h say; this bounds what the decoder
  // will allocate for it.
  c->max_pixels = static_cast<int64_t>(kMaxDecodeWidth) * kMaxDecodeHeight;
  // Without this the decoder conceals damage and reports success.
  c->err_recognition = AV_EF_EXPLODE;
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  d->packet = av_packet_alloc();
  d->frame = av_frame_alloc();
  if (d->packet == nullptr || d->frame == nullptr) return false;
  transform = std::move(d);
  return true;
}

CodecResult H264Decoder::feed(const uint8_t* data, size_t size, int64_t time, int64_t duration) {
  auto* d = static_cast<FfDecoder*>(transform.get());
  // An empty packet would tell the library to flush and end the stream, so it is refused here.
  // Packet sizes are int, hence the upper bound.
  if (d == nullptr || data == nullptr || size == 0 || size > INT_MAX) return CodecResult::Failed;
  // An unowned packet: the library copies it into a padded buffer of its own.
  AVPacket* p = d->packet;
  p->data = const_cast<uint8_t*>(data);
  p->size = static_cast<int>(size);
  p->pts = time;
  p->dts = AV_NOPTS_VALUE;
  p->duration = duration;
  const int ret = avcodec_send_packet(d->ctx, p);
  // The packet only borrowed the caller's bytes; clearing it leaves no pointer to them after the
  // call.
  p->data = nullptr;
  p->size = 0;
  if (ret == AVERROR(EAGAIN)) return CodecResult::NotAccepting;
  return ret < 0 ? CodecResult::Failed : CodecResult::Ok;
}

// Takes every finished picture until the decoder wants more input. If several are ready, each
// conversion writes to the same picture and the last one stays. True means no error, not that a
// picture came out; produced is only ever set, so the caller clears it beforehand.
bool H264Decoder::drain(Picture& picture, bool& produced) {
  auto* d = static_cast<FfDecoder*>(transform.get());
  if (d == nullptr) return false;
  for (;;) {
    AVFrame* f = d->frame;
    const int ret = avcodec_receive_frame(d->ctx, f);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
    if (ret < 0) return false;
    // A damaged picture ends the drain at once, before it can be shown.
    if (f->decode_error_flags != 0 || (f->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
      av_frame_unref(f);
      return false;
    }
    // Size and stride are recorded even for pictures that are not converted; values that are not
    // positive become 0.
    frameWidth = f->width > 0 ? static_cast<uint64_t>(f->width) : 0;
    frameHeight = f->height > 0 ? static_cast<uint64_t>(f->height) : 0;
    stride = f->linesize[0] > 0 ? static_cast<uint64_t>(f->linesize[0]) : 0;
    // A peer's High 10 or 4:4:4 stream decodes to layouts the conversion
    // would misread: such pictures are dropped like too small ones.
    const bool planar420 = f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P;
    // Chroma rows round up: a width of 5 needs 3 samples. A larger picture passes, with only width
    // by height of it converted.
    if (show && planar420 && f->width >= width && f->height >= height && f->linesize[0] >= width &&
        f->linesize[1] >= (width + 1) / 2 && f->linesize[2] >= (width + 1) / 2) {
      fromYuv420(f->data[0], static_cast<size_t>(f->linesize[0]), f->data[1],
                 static_cast<size_t>(f->linesize[1]), f->data[2], static_cast<size_t>(f->linesize[2]),
                 width, height, picture, crew);
      produced = true;
    }
    av_frame_unref(f);
  }
}

} // namespace vl
