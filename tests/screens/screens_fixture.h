#pragma once
// The frame's tests draw the world view's fixture house ("u_norte" hosting
// it, a few members like the screenshot dump's and a bot), by day, at
// midday of a fixed date in UTC, with the built-in sheet, the generated art
// and a manual clock.

#include "tests/drawing/canvas_fixture.h"
#include "tests/drawing/world_house.h"
#include "tests/support/screens/frame_seam.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace vl::test {

// 2026-01-15 12:00:00 UTC, and the monotonic clock's reading then.
inline constexpr int64_t kMidday = 1'768'478'400'000;
inline constexpr int64_t kSteady = 1'000'000;

// The world view's fixture house, as the frame sees it: hosted here and
// connected, by day, the microphone at 0.6, two unread messages.
inline RenderModel houseModel(int64_t unixNow = kMidday, int64_t steadyNow = kSteady) {
  RenderModel m = fixtureHouse(unixNow, steadyNow);
  m.hosting = true;
  m.connected = true;
  m.hasHouseKey = true;
  m.micLevel = 0.6f;
  m.lightMode = 1; // day
  m.unread = {0, 2, 0, 0};
  return m;
}

// The box, in DIPs, of the device pixels inside region (DIPs) in which two
// pictures drawn at dpi differ; w 0 when none do.
inline RectF inkBetween(const Picture& a, const Picture& b, float dpi, const RectF& region) {
  const float k = dpi / 96;
  const int fx = std::max(0, int(region.x * k)), tx = std::min(a.width, int(std::ceil((region.x + region.w) * k)));
  const int fy = std::max(0, int(region.y * k)), ty = std::min(a.height, int(std::ceil((region.y + region.h) * k)));
  int x0 = tx, y0 = ty, x1 = -1, y1 = -1;
  for (int y = fy; y < ty && b.height == a.height; ++y)
    for (int x = fx; x < tx && b.width == a.width; ++x) {
      const size_t i = (size_t(y) * size_t(a.width) + size_t(x)) * 4;
      if (std::equal(&a.bytes[i], &a.bytes[i + 4], &b.bytes[i])) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  if (x1 < 0) return {};
  return {x0 / k, y0 / k, (x1 + 1 - x0) / k, (y1 + 1 - y0) / k};
}

class ScreenTest : public ::testing::Test {
protected:
  ScreenTest() : clock(kSteady, kMidday) {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void SetUp() override {
    ASSERT_TRUE(renderer.ready());
    ASSERT_FALSE(artHome().empty()) << "the generated art is not known to this build";
  }

  Shot shot(const RenderModel& model, int32_t w = 1120, int32_t h = 740, float dpi = 96) {
    return shoot(*renderer, model, w, h, dpi);
  }

  ManualClock clock;
  ScreenRenderer renderer{clock.clock()};
};

} // namespace vl::test
