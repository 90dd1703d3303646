// The banner painter on a small image: each fallback of a banner text read
// as the colours in two corners, a shared picture in cover scale through the
// picture resolver, the rounded corners, and sizes it cannot draw.

#include "tests/screens/settings_fixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace vl::test {
namespace {

bool near(const Rgba& got, int r, int g, int b, int tol = 8) {
  return got.a == 255 && std::abs(got.r - r) <= tol && std::abs(got.g - g) <= tol && std::abs(got.b - b) <= tol;
}

std::string str(const Rgba& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

class BannerTest : public SettingsTest {
protected:
  // The banner over a 100 x 100 image, square corners unless said.
  Shot banner(std::string_view text, float radius = 0, RectF r = {0, 0, 100, 100}) {
    return page([&](Renderer2D& rr, WorldView::SpritePack& pack, UiHitAreas&) { rr.drawBanner(pack, text, r, radius); },
                100, 100);
  }
};

TEST_F(BannerTest, GradientFallbacksFromCornerToCorner) {
  struct Case {
    std::string text;
    int from[3];
    int to[3];
  };
  const Case cases[] = {
      {"#ff0000,#0000ff", {255, 0, 0}, {0, 0, 255}},
      {"", {0x7c, 0x5c, 0xff}, {0x2b, 0x1a, 0x66}},
      {"#00ff00", {0, 255, 0}, {0, 255, 0}},
      {"rojo,#0000ff", {0x7c, 0x5c, 0xff}, {0, 0, 255}},
      {"#00ff00,azul", {0, 255, 0}, {0, 255, 0}},
      {"0123456789ABCDEF0123456789ABCDEF", {0x7c, 0x5c, 0xff}, {0x7c, 0x5c, 0xff}},
      // A picture hash the resolver does not know: the default banner.
      {"ffffffffffffffffffffffffffffffff", {0x7c, 0x5c, 0xff}, {0x2b, 0x1a, 0x66}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Shot s = banner(c.text);
    ASSERT_TRUE(targetOk(s.target));
    ASSERT_EQ(s.opsOf(DrawKind::Gradient).size(), 1u);
    EXPECT_TRUE(s.opsOf(DrawKind::PictureRoundRect).empty());
    const Picture p = s.pixels();
    const Rgba tl = pixelAt(p, 0, 0), br = pixelAt(p, 99, 99), mid = pixelAt(p, 50, 50);
    EXPECT_TRUE(near(tl, c.from[0], c.from[1], c.from[2])) << str(tl);
    EXPECT_TRUE(near(br, c.to[0], c.to[1], c.to[2])) << str(br);
    // Along the diagonal, not from top to bottom: the other two corners are
    // alike and half way.
    EXPECT_TRUE(near(pixelAt(p, 99, 0), mid.r, mid.g, mid.b, 6)) << str(pixelAt(p, 99, 0));
    EXPECT_TRUE(near(pixelAt(p, 0, 99), mid.r, mid.g, mid.b, 6));
  }
}

TEST_F(BannerTest, SharedPictureCoversTheRectangle) {
  // 40 x 20 stripes green, red, blue, white over a square: scaled by 5 and
  // centred, only red (left half) and blue (right half) show.
  const Shot s = banner(kPictureHash);
  ASSERT_TRUE(targetOk(s.target));
  ASSERT_EQ(s.opsOf(DrawKind::PictureRoundRect).size(), 1u);
  EXPECT_TRUE(s.opsOf(DrawKind::Gradient).empty());
  const Picture p = s.pixels();
  for (const int y : {0, 50, 99}) {
    SCOPED_TRACE(y);
    EXPECT_TRUE(near(pixelAt(p, 2, y), 255, 0, 0)) << str(pixelAt(p, 2, y));
    EXPECT_TRUE(near(pixelAt(p, 45, y), 255, 0, 0)) << str(pixelAt(p, 45, y));
    EXPECT_TRUE(near(pixelAt(p, 55, y), 0, 0, 255)) << str(pixelAt(p, 55, y));
    EXPECT_TRUE(near(pixelAt(p, 97, y), 0, 0, 255)) << str(pixelAt(p, 97, y));
  }
  // A wide rectangle: scaled by 2.5 to 100 x 50, all four stripes.
  const Shot wide = banner(kPictureHash, 0, {0, 25, 100, 50});
  const Picture q = wide.pixels();
  EXPECT_TRUE(near(pixelAt(q, 5, 50), 0, 255, 0)) << str(pixelAt(q, 5, 50));
  EXPECT_TRUE(near(pixelAt(q, 95, 50), 255, 255, 255)) << str(pixelAt(q, 95, 50));
  EXPECT_EQ(pixelAt(q, 50, 10).a, 0);
}

TEST_F(BannerTest, RoundedCornersStayClear) {
  for (const std::string_view text : {std::string_view("#ff0000,#0000ff"), kPictureHash}) {
    SCOPED_TRACE(text);
    const Picture p = banner(text, 20).pixels();
    EXPECT_EQ(pixelAt(p, 0, 0).a, 0);
    EXPECT_EQ(pixelAt(p, 99, 99).a, 0);
    EXPECT_EQ(pixelAt(p, 50, 0).a, 255);
    EXPECT_EQ(pixelAt(p, 0, 50).a, 255);
  }
}

TEST_F(BannerTest, SizesThatCannotBeDrawnDrawNothingAndKeepTheFrame) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const RectF rects[] = {{0, 0, 0, 50}, {0, 0, 50, 0}, {0, 0, -5, 50}, {0, 0, nan, 50}, {inf, 0, 50, 50}};
  for (const RectF& r : rects) {
    for (const std::string_view text : {std::string_view("#ff0000"), kPictureHash}) {
      const Shot s = banner(text, 6, r);
      EXPECT_TRUE(targetOk(s.target));
      EXPECT_TRUE(s.opsOf(DrawKind::Gradient).empty());
      EXPECT_TRUE(s.opsOf(DrawKind::PictureRoundRect).empty());
    }
  }
  EXPECT_TRUE(targetOk(banner("#ff0000", nan).target));
}

// The member card of "u_5" paints its picture banner through the renderer's
// resolver, in the card's banner rectangle.
TEST_F(BannerTest, ProfileCardPaintsAMembersPictureBanner) {
  RenderModel m = model();
  const UserState& u5 = m.house.users.at("u_5");
  const Shot s = page([&](Renderer2D& r, WorldView::SpritePack& pack, UiHitAreas&) {
    r.drawProfileCard(m, pack, u5, {10, 10, 236, 330});
  });
  const auto pics = s.opsOf(DrawKind::PictureRoundRect);
  ASSERT_EQ(pics.size(), 1u);
  expectRect(pics.front()->rect, {16, 16, 224, 120});
}

} // namespace
} // namespace vl::test
