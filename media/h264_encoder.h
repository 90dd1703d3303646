#pragma once
// One H.264 encoder of the screen-share sender: NV12 pictures in, Annex-B
// access units out, each flagged when it holds an IDR slice. The library work
// goes through an EncoderEngine, a handful of calls: by default libavcodec
// (libx264, or h264_vaapi where a VAAPI render device opens); tests plug in
// engines that fail, stall or answer asynchronously.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vl {

// One access unit (NAL units with start codes) and whether it holds an IDR slice.
struct EncodedFrame {
  std::vector<uint8_t> bytes;
  bool key = false;
};

// Answers of the codec calls. NeedMoreInput: nothing ready to take;
// NotAccepting: take outputs before feeding again.
enum class CodecResult { Ok, NeedMoreInput, NotAccepting, Failed };

// What an asynchronous encoder has to say; NoEvents when nothing is queued.
enum class EncoderEvent { NoEvents, NeedInput, HaveOutput, Error, Other, Failed };

class H264Encoder;

struct EncoderEngine {
  // Places an encoder in transform (hardware: its device in activation);
  // false when there is none of that kind.
  std::function<bool(H264Encoder&, bool hardware)> place;
  // Opens the placed encoder for width, height, fps and bitRate; sets async.
  std::function<bool(H264Encoder&)> configure;
  // One NV12 picture, packed; time and duration in 100 ns; key forces an IDR.
  std::function<CodecResult(H264Encoder&, const uint8_t* nv12, size_t size, int64_t time,
                            int64_t duration, bool key)>
      feed;
  // One output access unit into unit (left empty for an empty output).
  std::function<CodecResult(H264Encoder&, std::vector<uint8_t>& unit)> take;
  // The next queued event of an asynchronous encoder, without waiting.
  std::function<EncoderEvent(H264Encoder&)> nextEvent;
  // A new mean rate for the running encoder; false when it cannot change it
  // until its next configuration.
  std::function<bool(H264Encoder&, uint32_t bitRate)> setRate;
  // SPS and PPS with start codes when the encoder keeps them out of band.
  std::function<std::vector<uint8_t>(H264Encoder&)> sequenceHeader;
  // Ends the stream; the wrapper then drops transform and activation.
  std::function<void(H264Encoder&)> close;
};

// The real engine over libavcodec.
EncoderEngine libavcodecEncoder();

// True when some NAL unit of the bytes has the type (a start code 00 00 01
// followed by a byte whose low five bits are the type).
bool hasNalUnit(const uint8_t* bytes, size_t size, uint8_t type);

class H264Encoder {
public:
  explicit H264Encoder(EncoderEngine engine = libavcodecEncoder());
  ~H264Encoder();
  H264Encoder(const H264Encoder&) = delete;
  H264Encoder& operator=(const H264Encoder&) = delete;

  // The hardware device of a hardware encoder; null for the software one.
  std::shared_ptr<void> activation;
  // The codec context; null while closed.
  std::shared_ptr<void> transform;
  // Set by the owner before configure; close keeps them.
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 30;
  uint32_t bitRate = 0;
  bool async = false;
  // Input requests of an asynchronous encoder not yet served; the owner
  // lowers it after each picture it feeds.
  int32_t inputRequests = 0;
  // Pictures fed since the last output: the owner raises it, take clears it.
  int32_t pending = 0;
  // Pictures fed since configuration; the owner raises it.
  int64_t frameIndex = 0;
  EncoderEngine engine;

  bool place(bool hardware);
  bool configure();
  CodecResult feed(const uint8_t* nv12, size_t size, int64_t time, int64_t duration, bool key);
  // Takes one output; appends at most one frame. A key frame without its SPS
  // gets the out-of-band sequence header in front, when there is one.
  CodecResult take(std::vector<EncodedFrame>& frames);
  // Asynchronous encoders: handles every queued event; false on an error.
  bool pump(std::vector<EncodedFrame>& frames);
  // Asks the running encoder for a new mean rate; false when it keeps its rate.
  bool setRate(uint32_t rate);
  void close();

  bool isOpen() const { return transform != nullptr; }
  bool hardware() const { return activation != nullptr; }
};

} // namespace vl
