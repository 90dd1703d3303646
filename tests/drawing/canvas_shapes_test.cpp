// Styled boxes, plain shapes, transforms, clips, bitmaps and the PNG of a
// target.

#include "tests/drawing/canvas_fixture.h"
#include "tests/support/test_support.h"

#include <cmath>
#include <limits>

namespace vl::test {
namespace {

// A 2 x 2 bitmap: red, green / blue, half-transparent white.
Picture checker() {
  Picture p;
  p.width = 2;
  p.height = 2;
  p.bytes = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 128, 128, 128, 128};
  return p;
}

TEST_F(CanvasTest, BoxesThatDrawNothing) {
  struct Case {
    RectF rect;
    const char* key;
  };
  const Case cases[] = {
      {{10, 10, 0, 20}, ".fill"},
      {{10, 10, 20, 0}, ".fill"},
      {{10, 10, -5, 20}, ".fill"},
      {{10, 10, 20, 20}, ".gone"},
      {{10, 10, std::numeric_limits<float>::quiet_NaN(), 20}, ".fill"},
  };
  for (const Case& c : cases) {
    frame(40, 40);
    canvas.box(c.rect, c.key);
    EXPECT_TRUE(ops.empty()) << c.key;
    for (int y = 0; y < 40; y += 3)
      for (int x = 0; x < 40; x += 3) ASSERT_EQ(at(x, y).a, 0) << c.key << " " << x << "," << y;
  }
}

TEST_F(CanvasTest, BoxFillsThenStrokesItsBorderInside) {
  frame(60, 40);
  canvas.box({10, 10, 40, 20}, ".round");
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, DrawKind::Box);
  EXPECT_EQ(ops[0].key, ".round");
  EXPECT_EQ(ops[1].kind, DrawKind::FillRoundRect);
  EXPECT_EQ(ops[2].kind, DrawKind::DrawRoundRect);
  expectRect(ops[2].rect, {11, 11, 38, 18}); // inset by half the border
  // Radius 30 is cut to half the height: the corner pixel stays empty,
  // the middle of the left edge is border blue, the centre green.
  EXPECT_EQ(at(10, 10).a, 0);
  const Rgba edge = at(10, 20), centre = at(30, 20);
  EXPECT_GT(edge.b, 200);
  EXPECT_GE(edge.a, 250);
  EXPECT_GT(centre.g, 250);
  EXPECT_EQ(centre.a, 255);
}

TEST_F(CanvasTest, BoxPiecesFollowTheStyle) {
  // A transparent background fills nothing but the border is drawn; a
  // gradient fills even when both its colours are transparent.
  frame(40, 40);
  canvas.box({0, 0, 40, 40}, ".outline");
  EXPECT_TRUE(opsOf(DrawKind::FillRoundRect).empty());
  EXPECT_EQ(opsOf(DrawKind::DrawRoundRect).size(), 1u);
  frame(40, 40);
  canvas.box({0, 0, 40, 40}, ".clear-grad");
  EXPECT_EQ(opsOf(DrawKind::Gradient).size(), 1u);
  // The gradient always runs top to bottom.
  frame(40, 40);
  canvas.box({0, 0, 40, 40}, ".grad");
  const Rgba top = at(20, 0), bottom = at(20, 39);
  EXPECT_GT(top.r, 240);
  EXPECT_LT(top.b, 15);
  EXPECT_GT(bottom.b, 240);
  EXPECT_LT(bottom.r, 15);
}

TEST_F(CanvasTest, OpacityHalvesEveryColourOfTheBox) {
  frame(40, 40);
  canvas.box({0, 0, 40, 40}, ".half");
  ASSERT_EQ(opsOf(DrawKind::FillRoundRect).size(), 1u);
  EXPECT_NEAR(opsOf(DrawKind::FillRoundRect)[0].color.a, 0.5f, 1e-6);
  EXPECT_NEAR(opsOf(DrawKind::DrawRoundRect)[0].color.a, 0.5f, 1e-6);
  EXPECT_NEAR(at(20, 20).a, 128, 1);
  canvas.text(u"Hola", {0, 0, 40, 40}, ".half", Align::Left);
  ASSERT_EQ(opsOf(DrawKind::Text).size(), 1u);
  EXPECT_NEAR(opsOf(DrawKind::Text)[0].color.a, 0.5f, 1e-6);
}

TEST_F(CanvasTest, DrawsInDipsAtTheTargetsDpi) {
  for (float dpi : {96.0f, 144.0f}) {
    frame(90, 90, dpi);
    canvas.fillRect({10, 10, 20, 20}, {1, 0, 0, 1});
    const int lo = static_cast<int>(10 * dpi / 96), hi = static_cast<int>(30 * dpi / 96);
    EXPECT_EQ(at(lo, lo).a, 255) << dpi;
    EXPECT_EQ(at(hi - 1, hi - 1).a, 255) << dpi;
    EXPECT_EQ(at(lo - 1, lo).a, 0) << dpi;
    EXPECT_EQ(at(hi, lo).a, 0) << dpi;
  }
}

TEST_F(CanvasTest, DegenerateInputIsSkippedAndTheFrameGoesOn) {
  // Each of these would put a cairo context into its error state, after
  // which nothing more of the frame would be drawn.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  frame(40, 40);
  canvas.scale(0, 1);
  canvas.scale(1, nan);
  canvas.scaleAbout(0, 0, 5, 5);
  canvas.translate(inf, 0);
  canvas.rotateAbout(nan, 0, 0);
  canvas.restoreTransform(Transform{0, 0, 0, 0, 0, 0});
  canvas.fillEllipse(20, 20, 0, 5, {1, 0, 0, 1});
  canvas.drawEllipse(20, 20, 5, -1, {1, 0, 0, 1}, 1);
  canvas.icon("close", {0, 0, 40, 40}, ".icon", 0);
  canvas.icon("close", {0, 0, 40, 40}, ".icon", nan);
  canvas.drawBitmap(bitmapFromPicture({}), {0, 0, 10, 10}, 1, Filter::Linear);
  canvas.popClip(); // without a push
  canvas.line(0, 0, 10, 10, {1, 0, 0, 1}, -1);
  canvas.fillRoundRectWithBitmap({0, 0, 10, 10}, nan, bitmapFromPicture(checker()), 1);
  canvas.fillRect({0, 0, 40, 40}, {0, 0, 1, 1});
  EXPECT_EQ(at(20, 20).b, 255);
  EXPECT_EQ(at(39, 39).a, 255);
}

TEST_F(CanvasTest, TransformsApplyBeforeTheSavedOne) {
  frame(60, 60);
  const Transform saved = canvas.saveTransform();
  // A 20 x 4 bar at the top, turned 90 degrees about its left end.
  canvas.rotateAbout(90, 30, 10);
  canvas.fillRect({30, 8, 20, 4}, {1, 0, 0, 1});
  canvas.restoreTransform(saved);
  EXPECT_EQ(at(29, 25).r, 255); // now runs downwards from (30, 10)
  EXPECT_EQ(at(45, 10).a, 0);
  // Mirrored about x = 30, a box at 35..45 lands at 15..25.
  canvas.mirrorAbout(30);
  canvas.fillRect({35, 40, 10, 10}, {0, 1, 0, 1});
  canvas.restoreTransform(saved);
  EXPECT_EQ(at(20, 45).g, 255);
  EXPECT_EQ(at(40, 45).a, 0);
  // Scaled by 2 about (50, 50): a 2 x 2 box at (50, 50) covers 4 x 4.
  canvas.scaleAbout(2, 2, 50, 50);
  canvas.fillRect({50, 50, 2, 2}, {0, 0, 1, 1});
  canvas.restoreTransform(saved);
  EXPECT_EQ(at(53, 53).b, 255);
  EXPECT_EQ(at(55, 55).a, 0);
}

TEST_F(CanvasTest, ClipsAreAliasedAndNest) {
  frame(40, 40);
  canvas.pushClip({5.5f, 5.5f, 20, 20});
  canvas.pushClip({15, 0, 40, 40});
  canvas.fillRect({0, 0, 40, 40}, {1, 1, 1, 1});
  canvas.popClip();
  canvas.popClip();
  // No partly covered pixels at the clip's fractional edges.
  for (int i = 0; i < 40; ++i) {
    for (int j : {5, 6, 25, 26}) {
      const int a = at(i, j).a, b = at(j, i).a;
      EXPECT_TRUE(a == 0 || a == 255) << i << "," << j;
      EXPECT_TRUE(b == 0 || b == 255) << j << "," << i;
    }
  }
  EXPECT_EQ(at(20, 20).a, 255);
  EXPECT_EQ(at(10, 20).a, 0); // outside the inner clip
  EXPECT_EQ(at(30, 20).a, 0); // outside the outer clip
  canvas.fillRect({0, 0, 4, 4}, {1, 1, 1, 1});
  EXPECT_EQ(at(1, 1).a, 255); // both clips gone
}

TEST_F(CanvasTest, BitmapsDrawFromASourceRectWithFilterAndOpacity) {
  const Bitmap b = bitmapFromPicture(checker());
  ASSERT_FALSE(b.empty());
  frame(40, 40);
  canvas.drawBitmap(b, {0, 0, 20, 20}, 1, Filter::Nearest);
  // Nearest keeps hard cells: the pixels either side of the middle differ fully.
  EXPECT_EQ(at(9, 5).r, 255);
  EXPECT_EQ(at(10, 5).g, 255);
  EXPECT_EQ(at(5, 10).b, 255);
  EXPECT_NEAR(at(15, 15).a, 128, 1);
  // Only the green cell, stretched, at half opacity.
  const RectF source{1, 0, 1, 1};
  canvas.drawBitmap(b, {20, 20, 20, 20}, 0.5f, Filter::Linear, &source);
  const Rgba g = at(30, 30);
  EXPECT_EQ(g.g, 255);
  EXPECT_NEAR(g.a, 128, 1);
  EXPECT_EQ(at(20, 20).r, 0);
}

TEST_F(CanvasTest, BgraFramesWithAlphaIgnoredDrawOpaque) {
  // Stream frames carry garbage in the fourth byte.
  const uint8_t pixels[] = {10, 20, 30, 0, 40, 50, 60, 7};
  const Bitmap b = bitmapFromBgra(pixels, 2, 1, 8, BgraAlpha::Ignored);
  ASSERT_FALSE(b.empty());
  frame(2, 1);
  canvas.drawBitmap(b, {0, 0, 2, 1}, 1, Filter::Nearest);
  const Rgba left = at(0, 0), right = at(1, 0);
  EXPECT_EQ(left.a, 255);
  EXPECT_EQ(left.r, 30);
  EXPECT_EQ(left.b, 10);
  EXPECT_EQ(right.a, 255);
  EXPECT_EQ(right.g, 50);
  // A refill of the same size replaces the pixels.
  Bitmap again = b;
  const uint8_t next[] = {0, 0, 255, 0, 0, 0, 255, 0};
  ASSERT_TRUE(refillBitmap(again, next, 8));
  canvas.drawBitmap(again, {0, 0, 2, 1}, 1, Filter::Nearest);
  EXPECT_EQ(at(1, 0).r, 255);
  EXPECT_FALSE(bitmapFromBgra(pixels, 0, 1, 8, BgraAlpha::Ignored).surface());
  EXPECT_FALSE(bitmapFromBgra(pixels, 3, 1, 8, BgraAlpha::Ignored).surface()); // stride too small
}

TEST_F(CanvasTest, RoundRectCoveredByAPicture) {
  // 4 x 2 picture, left half red, right half blue, into a 20 x 20 square:
  // scaled by 10 to cover, the middle 20 columns (red | blue) are shown.
  Picture p;
  p.width = 4;
  p.height = 2;
  for (int i = 0; i < 8; ++i) {
    const bool left = (i % 4) < 2;
    p.bytes.insert(p.bytes.end(), {uint8_t(left ? 0 : 255), 0, uint8_t(left ? 255 : 0), 255});
  }
  const Bitmap b = bitmapFromPicture(p);
  frame(20, 20);
  canvas.fillRoundRectWithBitmap({0, 0, 20, 20}, 6, b, 1);
  EXPECT_EQ(at(0, 0).a, 0); // rounded corner
  EXPECT_GT(at(4, 10).r, 240);
  EXPECT_GT(at(15, 10).b, 240);
  EXPECT_EQ(at(4, 10).a, 255);
}

TEST_F(CanvasTest, ImageTargetWritesAPngAtomically) {
  TempDir dir;
  frame(30, 20);
  canvas.fillRect({0, 0, 15, 20}, {1, 0, 0, 0.5f});
  canvas.endFrame();
  const auto path = dir / "frame.png";
  ASSERT_TRUE(writePng(target, path));
  EXPECT_FALSE(std::filesystem::exists(dir / "frame.png.tmp"));
  const Picture back = StyledCanvas::decode(path, 4096);
  ASSERT_EQ(back.width, 30);
  ASSERT_EQ(back.height, 20);
  EXPECT_NEAR(back.bytes[3], 128, 1);            // premultiplied again on reading
  EXPECT_NEAR(back.bytes[2], 128, 1);
  EXPECT_EQ(back.bytes[(19 * 30 + 29) * 4 + 3], 0);
  // A target over a borrowed context has no image to write.
  EXPECT_FALSE(writePng(CanvasTarget{}, dir / "none.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
  EXPECT_FALSE(makeImageTarget(0, 10, 96).valid());
}

TEST_F(CanvasTest, TargetsHaveTheirOwnSerialNumbers) {
  const CanvasTarget a = makeImageTarget(4, 4, 96), b = makeImageTarget(4, 4, 96);
  ASSERT_TRUE(a.valid() && b.valid());
  EXPECT_NE(a.serial, b.serial);
  const CanvasTarget c = contextTarget(a.cr.get(), 4, 4, 120);
  EXPECT_NE(c.serial, a.serial);
  EXPECT_FALSE(c.image);
}

TEST_F(CanvasTest, AWindowTargetKeepsItsSerialWhilePaintsLendItContexts) {
  CanvasTarget window = makeWindowTarget(0, -3, 0);
  EXPECT_EQ(window.width, 1);
  EXPECT_EQ(window.height, 1);
  EXPECT_FLOAT_EQ(window.dpi, 96);
  EXPECT_FALSE(targetOk(window)); // no paint yet
  EXPECT_NE(makeWindowTarget(10, 10, 144).serial, window.serial);
  const uint64_t serial = window.serial;
  for (int paint = 0; paint < 2; ++paint) {
    CanvasTarget surface = makeImageTarget(10, 10, 96);
    window.cr = surface.cr;
    ASSERT_TRUE(targetOk(window));
    canvas.beginFrame(window);
    canvas.fillRect({0, 0, 5, 10}, {1, 0, 0, 1});
    canvas.endFrame();
    window.cr = {};
    const Picture p = targetPixels(surface);
    EXPECT_EQ(p.bytes[2], 255);                // drawn through the lent context
    EXPECT_EQ(p.bytes[(9 * 10 + 9) * 4 + 3], 0);
    EXPECT_EQ(window.serial, serial);
  }
}

} // namespace
} // namespace vl::test
