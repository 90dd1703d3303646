/*
 * Checks JPEG encoding and decoding on generated pictures, mainly noise, which compresses badly,
 * and gradients, which compress well. The result of encode is compared byte for byte with encodeAt
 * at a fixed quality, so the tests rely on equal input giving equal output. The decoder is fed
 * files from these encoders, whole, too large or damaged.
 */
#include "media/jpeg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vl {
namespace {

Picture noisePicture(int32_t w, int32_t h, uint32_t seed) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  std::mt19937 rng(seed);
  for (auto& b : p.bytes) b = static_cast<uint8_t>(rng());
  return p;
}

Picture gradientPicture(int32_t w, int32_t h, uint8_t alpha = 255) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* o = p.bytes.data() + (static_cast<size_t>(y) * w + x) * 4;
      // With w = 64, x = 63 gives 63 * 255 / 63 = 255. The max keeps a picture one pixel wide or
      // high from dividing by zero.
      o[0] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
      o[1] = static_cast<uint8_t>(y * 255 / std::max(h - 1, 1));
      // At most 127 + 127 is taken off, so the value never falls below 1.
      o[2] = static_cast<uint8_t>(255 - o[0] / 2 - o[1] / 2);
      o[3] = alpha;
    }
  return p;
}

double psnr(const Picture& a, const Picture& b) {
  double se = 0;
  // Both pictures must have the same size, as `b` is read at the indices of `a`. Alpha is skipped,
  // hence the three quarters below.
  for (size_t i = 0; i < a.bytes.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = double(a.bytes[i]) - double(b.bytes[i]);
    se += d * d;
  }
  const double mse = se / (a.bytes.size() * 3.0 / 4.0);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Noise stays too large at 0.6 and 0.4, so the third attempt, at 0.2, is
// what comes back, oversized or not.
TEST(Jpeg, AnOversizedPictureGetsThreeAttempts) {
  const Picture p = noisePicture(1920, 1080, 5);
  // If either attempt fitted, encode could stop there and the last check would no longer show the
  // third one.
  ASSERT_GT(jpeg::encodeAt(p, 60).size(), jpeg::kMaxBytes);
  ASSERT_GT(jpeg::encodeAt(p, 40).size(), jpeg::kMaxBytes);
  const auto third = jpeg::encodeAt(p, 20);
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(jpeg::encode(p, 0.6f), third);
}

TEST(Jpeg, APictureThatFitsIsEncodedOnce) {
  const Picture p = gradientPicture(640, 360);
  const auto once = jpeg::encodeAt(p, 60);
  ASSERT_LE(once.size(), jpeg::kMaxBytes);
  EXPECT_EQ(jpeg::encode(p, 0.6f), once);
}

TEST(Jpeg, NoEncodingAtOrBelowTheLowestQualityOrOfABadPicture) {
  const Picture p = gradientPicture(64, 64);
  for (float q : {0.15f, 0.1f, 0.0f, -1.0f}) EXPECT_TRUE(jpeg::encode(p, q).empty()) << q;
  EXPECT_FALSE(jpeg::encode(p, 0.16f).empty());
  // One row short: 16,128 bytes where 64 x 64 needs 16,384.
  const Picture shortBytes{64, 64, std::vector<uint8_t>(64 * 63 * 4)};
  EXPECT_TRUE(jpeg::encode(shortBytes, 0.6f).empty());
  EXPECT_TRUE(jpeg::encode(Picture{}, 0.6f).empty());
}

TEST(Jpeg, TheInputAlphaIsIgnored) {
  EXPECT_EQ(jpeg::encode(gradientPicture(96, 64, 0), 0.6f),
            jpeg::encode(gradientPicture(96, 64, 255), 0.6f));
}

TEST(Jpeg, AGradientSurvivesTheRoundTrip) {
  const Picture p = gradientPicture(1280, 720);
  Picture back;
  ASSERT_TRUE(jpeg::decode(jpeg::encode(p, 0.6f), back));
  ASSERT_EQ(back.width, 1280);
  ASSERT_EQ(back.height, 720);
  // 30 dB is a mean squared error of about 65, or roughly 8 levels a channel.
  EXPECT_GE(psnr(p, back), 30.0);
  for (size_t i = 3; i < back.bytes.size(); i += 4) ASSERT_EQ(back.bytes[i], 255);
}

TEST(Jpeg, DecodingChecksTheSizeBeforeAllocating) {
  // The limit is 4096 a side, not an area: 5000 x 100 is refused though far smaller than 4096 x
  // 4096.
  struct Case {
    int32_t w, h;
    bool ok;
  } cases[] = {{5000, 100, false}, {100, 4097, false}, {4096, 4096, true}, {1, 1, true}};
  for (const Case& c : cases) {
    Picture p{c.w, c.h, std::vector<uint8_t>(static_cast<size_t>(c.w) * c.h * 4, 90)};
    const auto file = jpeg::encodeAt(p, 50);
    ASSERT_FALSE(file.empty());
    Picture out;
    EXPECT_EQ(jpeg::decode(file, out), c.ok) << c.w << "x" << c.h;
    if (c.ok) {
      EXPECT_EQ(out.width, c.w);
      EXPECT_EQ(out.height, c.h);
    }
  }
}

// Bytes from a peer: a truncated or damaged file is refused; one whose
// header already fails leaves the picture as it was.
TEST(Jpeg, TruncatedOrDamagedFilesAreRefused) {
  const auto file = jpeg::encode(gradientPicture(320, 240), 0.6f);
  ASSERT_GT(file.size(), 100u);
  // Where headerFails is false only the refusal is checked, as the picture may already have been
  // changed by then.
  struct Case {
    std::vector<uint8_t> bytes;
    bool headerFails;
  } cases[] = {
      {std::vector<uint8_t>(file.begin(), file.begin() + file.size() / 2), false},
      {std::vector<uint8_t>(file.begin(), file.end() - 2), false},
      {std::vector<uint8_t>(file.begin(), file.begin() + 10), true},
      {{}, true},
      {std::vector<uint8_t>(500, 0xFF), true},
  };
  const Picture before{1, 1, {9, 8, 7, 6}};
  for (const Case& c : cases) {
    Picture p = before;
    EXPECT_FALSE(jpeg::decode(c.bytes, p)) << c.bytes.size();
    if (c.headerFails) {
      EXPECT_EQ(p.bytes, before.bytes) << c.bytes.size();
    }
  }
  // The whole file still decodes, so the refusals above come from the damage.
  Picture ok;
  EXPECT_TRUE(jpeg::decode(file, ok));
}

} // namespace
} // namespace vl
