#pragma once
// Checks of grabbed pixels against the window helper's patterns.

#include "media/picture.h"

#include "tests/support/x_pattern.h"
#include "tests/support/xvfb_fixture.h"

namespace vl::test {

// Pixels of the view's area (x, y, w, h) whose blue, green and red differ
// from pattern n placed with its origin at (x, y).
inline int patternMisses(const PictureView& v, int n, int x, int y, int w, int h) {
  if (!v.data || x < 0 || y < 0 || x + w > v.width || y + h > v.height) return w * h;
  int misses = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const uint8_t* p = v.data + static_cast<ptrdiff_t>(y + j) * v.stride + (x + i) * 4;
      const auto want = patternPixel(n, i, j);
      if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2]) ++misses;
    }
  return misses;
}

} // namespace vl::test
