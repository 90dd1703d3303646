#pragma once
// The screen viewer's H.264 decoder over libavcodec: low delay, one packet in
// and its picture out, converted to BGRA on the decoder's own crew. Damaged
// input counts as a failure (the library would otherwise hide it), and only
// 4:2:0 8-bit pictures of at least the stream's size are shown.

#include "media/crew.h"
#include "media/h264_encoder.h"
#include "media/picture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vl {

// The largest picture a peer's stream may decode to.
inline constexpr int32_t kMaxDecodeWidth = 2560;
inline constexpr int32_t kMaxDecodeHeight = 1440;

class H264Decoder {
public:
  H264Decoder() = default;
  ~H264Decoder() = default;
  H264Decoder(const H264Decoder&) = delete;
  H264Decoder& operator=(const H264Decoder&) = delete;

  // The open decoder; null while closed. Declared first so that the crew's
  // workers stop before it goes.
  std::shared_ptr<void> transform;
  Crew crew;
  // The stream's size as opened; every picture produced has this size.
  int32_t width = 0;
  int32_t height = 0;
  // Convert outputs into the picture; when false they are decoded and dropped.
  bool show = true;
  // Geometry of the last output frame.
  uint64_t frameWidth = 0;
  uint64_t frameHeight = 0;
  uint64_t stride = 0;

  // Closes any open decoder, records the size and opens a new one.
  bool open(int32_t width, int32_t height);
  // One access unit; time and duration in 100 ns. NotAccepting: drain first.
  CodecResult feed(const uint8_t* data, size_t size, int64_t time, int64_t duration);
  // Takes every ready output; produced becomes true when a picture was
  // written. True when the decoder wants more input, false on an error
  // (damaged data included).
  bool drain(Picture& picture, bool& produced);
  void close() { transform.reset(); }
  bool isOpen() const { return transform != nullptr; }
};

// BGRA from planar 4:2:0 with the arithmetic of fromNv12: the chroma planes
// have half the width and height (rounded up), rows of each plane stride
// bytes apart. height rows run on the crew.
void fromYuv420(const uint8_t* y, size_t yStride, const uint8_t* u, size_t uStride, const uint8_t* v,
                size_t vStride, int width, int height, Picture& picture, Crew& crew);

} // namespace vl
