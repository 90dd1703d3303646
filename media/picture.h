#pragma once
// Pictures of 32-bit BGRA pixels, owned or viewed.

#include <cstdint>
#include <vector>

namespace vl {

// Rows of width * 4 bytes, top row first, bytes blue, green, red, alpha.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;
};

// BGRA pixels owned elsewhere; stride is at least width * 4. Empty: no data.
struct PictureView {
  const uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

} // namespace vl
