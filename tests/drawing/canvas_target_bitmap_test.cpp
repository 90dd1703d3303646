// Bitmaps of a target's own kind and bitmaps over borrowed rows: the fourth
// byte is ignored, a target drawing on something other than an image (a
// display server's surface, here a recording surface) gets its bitmap
// painted rather than copied, and refilling replaces every pixel.

#include "tests/drawing/canvas_fixture.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

namespace vl::test {
namespace {

std::vector<uint8_t> rows(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < out.size(); i += 4) {
    out[i] = b;
    out[i + 1] = g;
    out[i + 2] = r;
    out[i + 3] = a;
  }
  return out;
}

class TargetBitmapTest : public CanvasTest {};

TEST_F(TargetBitmapTest, OpaqueOnEveryKindOfTarget) {
  const std::vector<uint8_t> first = rows(8, 4, 200, 40, 10, 0), second = rows(8, 4, 5, 90, 220, 17);
  const cairo_rectangle_t extents{0, 0, 64, 64};
  Ref<cairo_surface_t> recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  Ref<cairo_t> recordingCr(cairo_create(recording.get()));
  CanvasTarget image = makeImageTarget(64, 64, 96);
  const CanvasTarget elsewhere = contextTarget(recordingCr.get(), 64, 64, 96);
  struct Case {
    const char* what;
    const CanvasTarget* on;
  };
  for (const Case& c : {Case{"an image target", &image}, Case{"a recording target", &elsewhere}}) {
    SCOPED_TRACE(c.what);
    const uint64_t before = bitmapsMade();
    Bitmap b = targetBitmap(*c.on, first.data(), 8, 4, 32);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(bitmapsMade(), before + 1);
    EXPECT_EQ(b.width(), 8);
    EXPECT_EQ(b.height(), 4);
    frame(32, 16);
    canvas.drawBitmap(b, {0, 0, 32, 16}, 1, Filter::Nearest);
    Rgba p = at(20, 10);
    EXPECT_EQ(p.a, 255);
    EXPECT_EQ(p.r, 10);
    EXPECT_EQ(p.g, 40);
    EXPECT_EQ(p.b, 200);
    ASSERT_TRUE(refillBitmap(b, second.data(), 32));
    frame(32, 16);
    canvas.drawBitmap(b, {0, 0, 32, 16}, 1, Filter::Nearest);
    p = at(3, 3);
    EXPECT_EQ(p.a, 255);
    EXPECT_EQ(p.r, 220);
    EXPECT_EQ(p.g, 90);
    EXPECT_EQ(p.b, 5);
  }

  // Rows that cannot be a picture, or a target without a context: nothing.
  EXPECT_TRUE(targetBitmap(image, first.data(), 0, 4, 32).empty());
  EXPECT_TRUE(targetBitmap(image, first.data(), 8, 4, 16).empty());
  EXPECT_TRUE(targetBitmap(image, nullptr, 8, 4, 32).empty());
  EXPECT_TRUE(targetBitmap(makeWindowTarget(64, 64, 96), first.data(), 8, 4, 32).empty());
}

TEST_F(TargetBitmapTest, WrappedRowsAreDrawnAsTheyStandNow) {
  std::vector<uint8_t> bytes = rows(4, 4, 0, 0, 250, 0);
  const Bitmap b = wrapBgra(bytes.data(), 4, 4, 16);
  ASSERT_FALSE(b.empty());
  frame(8, 8);
  canvas.drawBitmap(b, {0, 0, 8, 8}, 1, Filter::Nearest);
  EXPECT_EQ(at(4, 4).r, 250);
  EXPECT_EQ(at(4, 4).a, 255);
  // Nothing was copied: the rows as they are when drawn.
  const std::vector<uint8_t> green = rows(4, 4, 0, 250, 0, 0);
  std::copy(green.begin(), green.end(), bytes.begin());
  frame(8, 8);
  canvas.drawBitmap(b, {0, 0, 8, 8}, 1, Filter::Nearest);
  EXPECT_EQ(at(4, 4).r, 0);
  EXPECT_EQ(at(4, 4).g, 250);
  EXPECT_TRUE(wrapBgra(bytes.data(), 4, 4, 10).empty()); // not whole pixels
  EXPECT_TRUE(wrapBgra(bytes.data(), 0, 4, 16).empty());
}

} // namespace
} // namespace vl::test
