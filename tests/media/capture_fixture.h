#pragma once
// Shared by the capture tests: a private Xvfb for the suite and checks of
// grabbed pixels against the window helper's patterns.

#include "media/picture.h"

#include "tests/support/x_display.h"
#include "tests/support/x_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace vl::test {

class OnXvfb : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server = new XServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server->ok()) << "Xvfb did not start"; }
  static const std::string& display() { return server->display(); }
  static inline XServer* server = nullptr;
};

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
