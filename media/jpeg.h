#pragma once
// JPEG pictures for the screen-share fallback: BGRA in, a file small enough
// for the stream out, and back.

#include "media/picture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl::jpeg {

// Larger files are encoded again at a lower quality.
inline constexpr size_t kMaxBytes = 409'599;
// Decoded pictures are at most this wide and high.
inline constexpr int32_t kMaxSide = 4096;

// The JPEG file (4:2:0, alpha ignored), lowering quality by 0.2 while the
// file is larger than kMaxBytes and the quality stays above 0.15; the last
// attempt is returned whatever its size. Empty on failure or for a quality
// of 0.15 or less.
std::vector<uint8_t> encode(const Picture& picture, float quality);

// One encoding at a quality of 1..100; empty on failure.
std::vector<uint8_t> encodeAt(const Picture& picture, int quality);

// True when the picture was filled (BGRA, alpha 255). A file that is not a
// whole, valid JPEG of 1..4096 pixels a side is refused; the picture is
// left as it was when the header already fails, else its pixels are not
// to be shown.
bool decode(const uint8_t* data, size_t size, Picture& picture);
inline bool decode(const std::vector<uint8_t>& bytes, Picture& picture) {
  return decode(bytes.data(), bytes.size(), picture);
}

} // namespace vl::jpeg
