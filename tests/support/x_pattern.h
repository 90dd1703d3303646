#pragma once
// The pixels the window helper paints: pattern n at window pixel (x, y), in
// blue, green, red order. Tests compare captures against it.

#include <array>
#include <cstdint>

namespace vl::test {

inline std::array<uint8_t, 3> patternPixel(int n, int x, int y) {
  return {static_cast<uint8_t>(x * 3 + n * 40), static_cast<uint8_t>(y * 2 + n * 70),
          static_cast<uint8_t>(((x / 8) ^ (y / 8)) * 16 + n * 100)};
}

} // namespace vl::test
