// Arbitrary H.264 access units through the viewer's decoder, reopened after
// every failure as the viewer does, so damaged peer streams never crash it.
//
// The input is [width, 2 bytes][height, 2 bytes] (each taken modulo 640,
// at least 16), then records [length, 2 bytes][access unit]. Every third
// unit is decoded without being shown.

#include "media/h264_decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int width = std::max(16, le16(data) % 640);
  const int height = std::max(16, le16(data + 2) % 640);
  vl::H264Decoder decoder;
  vl::Picture picture;
  size_t at = 4;
  int index = 0;
  while (at + 2 <= size) {
    const size_t length = std::min<size_t>(le16(data + at), size - at - 2);
    const uint8_t* unit = data + at + 2;
    at += 2 + length;
    if (length == 0) continue;
    if (!decoder.isOpen() && !decoder.open(width, height)) return 0;
    decoder.show = index++ % 3 != 2;
    bool produced = false;
    vl::CodecResult r = decoder.feed(unit, length, index, 1);
    if (r == vl::CodecResult::NotAccepting && decoder.drain(picture, produced))
      r = decoder.feed(unit, length, index, 1);
    if (r != vl::CodecResult::Ok || !decoder.drain(picture, produced)) decoder.close();
    if (produced && (picture.width != width || picture.height != height ||
                     picture.bytes.size() != static_cast<size_t>(width) * height * 4))
      __builtin_trap();
  }
  return 0;
}
