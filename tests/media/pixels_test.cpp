/*
 * Checks picture conversion, scaling and size fitting against slow per-pixel references or values
 * worked out by hand. The tests build a source picture from a fixed seed or a formula, run the
 * conversion with a Crew and compare the bytes. The references use fixed integer rounding, so a
 * byte that is off by one fails; only the gradient round trip allows loss, which psnr measures.
 * Pixels are four bytes in the order blue, green, red, alpha.
 */
#include "media/pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace vl {
namespace {

// A picture with rows padded to stride bytes, as a grab hands them.
struct Padded {
  int32_t width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bytes;
  // The view points into bytes, so it holds only while this object lives and bytes is not resized.
  PictureView view() const { return {bytes.data(), width, height, stride}; }
  const uint8_t* px(int32_t x, int32_t y) const { return bytes.data() + y * stride + x * 4; }
};

// The same seed gives the same picture on every run. The padding is filled with noise too, so code
// that reads it as pixels gives a wrong result instead of passing on zeros.
Padded noise(int32_t w, int32_t h, int32_t pad, uint32_t seed) {
  Padded p{w, h, w * 4 + pad, {}};
  p.bytes.resize(static_cast<size_t>(p.stride) * h);
  std::mt19937 rng(seed);
  for (auto& b : p.bytes) b = static_cast<uint8_t>(rng());
  return p;
}

Padded filled(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
  Padded p{w, h, w * 4, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (size_t i = 0; i < p.bytes.size(); i += 4) {
    p.bytes[i] = b;
    p.bytes[i + 1] = g;
    p.bytes[i + 2] = r;
    p.bytes[i + 3] = 255;
  }
  return p;
}

// Smooth horizontal, vertical and diagonal ramps in the three channels.
Padded gradient(int32_t w, int32_t h) {
  Padded p{w, h, w * 4, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* o = p.bytes.data() + (y * w + x) * 4;
      // Each ramp runs from 0 at the first pixel to 255 at the last. The divisors need w and h of
      // at least 2.
      o[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      o[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      o[2] = static_cast<uint8_t>((x + y) * 255 / (w + h - 2));
      o[3] = 255;
    }
  return p;
}

// The conversions written out pixel by pixel.
Nv12 referenceNv12(const Padded& p) {
  // Clearing the lowest bit rounds odd sides down: 5x3 becomes 4x2, with 8 luma bytes and 4 chroma
  // bytes, 12 in all.
  Nv12 n{p.width & ~1, p.height & ~1, {}};
  n.bytes.resize(static_cast<size_t>(n.width) * n.height * 3 / 2);
  for (int32_t y = 0; y < n.height; ++y)
    for (int32_t x = 0; x < n.width; ++x) {
      const uint8_t* q = p.px(x, y);
      // 4224 is 16 * 256 plus 128 for rounding. White gives (220 * 255 + 4224) >> 8 = 235 and
      // black gives 4224 >> 8 = 16.
      n.bytes[y * n.width + x] = static_cast<uint8_t>((47 * q[2] + 157 * q[1] + 16 * q[0] + 4224) >> 8);
    }
  uint8_t* uv = n.bytes.data() + n.width * n.height;
  for (int32_t y = 0; y < n.height; y += 2)
    for (int32_t x = 0; x < n.width; x += 2) {
      int s[3] = {0, 0, 0};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          for (int c = 0; c < 3; ++c) s[c] += p.px(x + dx, y + dy)[c];
      // The sums cover four pixels, hence a shift of 10 instead of 8. The weights add up to 0, so
      // any grey gives 131584 >> 10 = 128; the extremes are 16 and 240, so no clamp is needed.
      uv[(y / 2) * n.width + x] = static_cast<uint8_t>((112 * s[0] - 86 * s[1] - 26 * s[2] + 131584) >> 10);
      uv[(y / 2) * n.width + x + 1] = static_cast<uint8_t>((112 * s[2] - 102 * s[1] - 10 * s[0] + 131584) >> 10);
    }
  return n;
}

// Needed because arbitrary NV12 bytes leave the range: with neutral chroma, luma 0 gives -4640 >>
// 8 = -19, and luma 255 gives 71350 >> 8 = 278.
uint8_t clampRef(int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }

Picture referenceBgra(const std::vector<uint8_t>& d, int32_t stride, int32_t rows, int32_t w, int32_t h) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // 4640 is 298 * 16 less 128 for rounding, so luma 16 gives 128 >> 8 = 0 and luma 235 gives
      // 65390 >> 8 = 255.
      const int c = 298 * d[y * stride + x] - 4640;
      // Chroma starts after all the stored rows, not after the h visible ones. A 2x2 block shares
      // one pair: columns 2 and 3 both read bytes 2 and 3 of their chroma row.
      const int cb = d[rows * stride + (y / 2) * stride + (x & ~1)] - 128;
      const int cr = d[rows * stride + (y / 2) * stride + (x & ~1) + 1] - 128;
      uint8_t* o = p.bytes.data() + (y * w + x) * 4;
      o[0] = clampRef((c + 541 * cb) >> 8);
      o[1] = clampRef((c - 55 * cb - 136 * cr) >> 8);
      o[2] = clampRef((c + 459 * cr) >> 8);
      o[3] = 255;
    }
  return p;
}

// Bilinear with the position rule in 64 bits, for one output index.
void tapRef(int64_t i, int64_t out, int64_t in, int& i0, int& i1, int& f) {
  // The position is in 1/256 of a source pixel and lines up pixel centres. For 4 pixels into 2,
  // index 0 gives 256 - 128 = 128, halfway between pixels 0 and 1.
  int64_t pos = ((2 * i + 1) * in * 128) / out - 128;
  // Enlarging puts the outer centres beyond the source. For 2 pixels into 4, index 0 gives -64 and
  // becomes 0, while index 3 gives 320 and becomes 256, which is pixel 1 with no blend.
  pos = std::max<int64_t>(0, std::min<int64_t>(pos, (in - 1) * 256));
  i0 = static_cast<int>(pos >> 8);
  i1 = static_cast<int>(std::min<int64_t>(i0 + 1, in - 1));
  f = static_cast<int>(pos & 255);
}

Picture referenceBilinear(const PictureView& v, int32_t w, int32_t h) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int32_t j = 0; j < h; ++j) {
    int y0, y1, fy;
    tapRef(j, h, v.height, y0, y1, fy);
    for (int32_t i = 0; i < w; ++i) {
      int x0, x1, fx;
      tapRef(i, w, v.width, x0, x1, fx);
      for (int c = 0; c < 4; ++c) {
        const int a = v.data[y0 * v.stride + x0 * 4 + c], b = v.data[y0 * v.stride + x1 * 4 + c];
        const int cc = v.data[y1 * v.stride + x0 * 4 + c], d = v.data[y1 * v.stride + x1 * 4 + c];
        // Columns are blended first, then rows, and each step drops its fraction. The other order
        // could change the last bit and break the exact comparison.
        const int top = (a * (256 - fx) + b * fx) >> 8, bottom = (cc * (256 - fx) + d * fx) >> 8;
        p.bytes[(j * w + i) * 4 + c] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy) >> 8);
      }
    }
  }
  return p;
}

Picture referenceHalve(const PictureView& v) {
  Picture p{v.width / 2, v.height / 2, {}};
  p.bytes.resize(static_cast<size_t>(p.width) * p.height * 4);
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      for (int c = 0; c < 4; ++c) {
        // Reads the current channel c at a source position; the stride skips any row padding.
        auto at = [&](int xx, int yy) { return v.data[yy * v.stride + xx * 4 + c]; };
        p.bytes[(y * p.width + x) * 4 + c] = static_cast<uint8_t>(
            (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) >> 2);
      }
  return p;
}

double psnr(const PictureView& a, const Picture& b) {
  double se = 0;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c) {
        // Alpha is left out. Both pictures must have the same size, and b has no row padding.
        const double d = a.data[y * a.stride + x * 4 + c] - b.bytes[(y * b.width + x) * 4 + c];
        se += d * d;
      }
  const double mse = se / (3.0 * a.width * a.height);
  // Equal pictures would divide by zero, so they get a fixed 99. The 40 dB asked for below
  // corresponds to a mean squared error of about 6.5.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(Nv12, AnOddLastColumnAndRowAreLeftOut) {
  Crew crew(1);
  Nv12 n;
  const Padded p = noise(5, 3, 0, 1);
  toNv12(p.view(), n, crew);
  EXPECT_EQ(n.width, 4);
  EXPECT_EQ(n.height, 2);
  EXPECT_EQ(n.bytes.size(), 12u);
  EXPECT_EQ(n.bytes, referenceNv12(p).bytes);
}

TEST(Nv12, WhiteAndBlackAreExactBothWays) {
  Crew crew(1);
  struct Case {
    uint8_t in, y, out;
  } cases[] = {{255, 235, 255}, {0, 16, 0}};
  for (const Case& c : cases) {
    const Padded p = filled(34, 4, c.in, c.in, c.in);
    Nv12 n;
    toNv12(p.view(), n, crew);
    for (int i = 0; i < 34 * 4; ++i) ASSERT_EQ(n.bytes[i], c.y) << int(c.in);
    // The bytes after the 34 * 4 luma values are chroma, which is neutral for any grey.
    for (size_t i = 34 * 4; i < n.bytes.size(); ++i) ASSERT_EQ(n.bytes[i], 128) << int(c.in);
    Picture back;
    fromNv12(n.bytes.data(), 34, 4, 34, 4, back, crew);
    for (size_t i = 0; i < back.bytes.size(); ++i)
      ASSERT_EQ(back.bytes[i], i % 4 == 3 ? 255 : c.out) << int(c.in) << " " << i;
  }
}

// The vectorised columns and the scalar tail give the formula's values for
// every width, with padded rows, on any crew.
TEST(Nv12, ConversionsMatchThePixelFormulaAtEveryWidth) {
  Crew one(1), four(8);
  for (int32_t w : {2, 6, 16, 18, 31, 32, 47, 100}) {
    for (int32_t h : {2, 5, 8}) {
      const Padded p = noise(w, h, 12, static_cast<uint32_t>(w * 100 + h));
      const Nv12 want = referenceNv12(p);
      for (Crew* crew : {&one, &four}) {
        Nv12 got;
        toNv12(p.view(), got, *crew);
        ASSERT_EQ(got.bytes, want.bytes) << w << "x" << h;
      }
      // Any NV12 bytes, so clamping is exercised; rows beyond the height and
      // padded strides, as a decoder hands them.
      const int32_t stride = w + 10, rows = h + 3;
      // Half as many chroma rows, rounded up, follow the stored luma rows: for h = 5 there are 8
      // luma rows and 4 chroma rows.
      std::vector<uint8_t> d(static_cast<size_t>(stride) * (rows + (rows + 1) / 2));
      std::mt19937 rng(static_cast<uint32_t>(w * 7 + h));
      for (auto& b : d) b = static_cast<uint8_t>(rng());
      const Picture ref = referenceBgra(d, stride, rows, w, h);
      for (Crew* crew : {&one, &four}) {
        Picture got;
        // Unlike toNv12, this direction keeps an odd width or height: the last column or row takes
        // its chroma from a pair it does not share.
        fromNv12(d.data(), stride, rows, w, h, got, *crew);
        ASSERT_EQ(got.bytes, ref.bytes) << w << "x" << h;
      }
    }
  }
}

TEST(Nv12, SmoothGradientsSurviveTheRoundTrip) {
  Crew crew(8);
  // Both sides are even, so the round trip keeps the size and psnr can compare every pixel.
  const Padded p = gradient(320, 180);
  Nv12 n;
  toNv12(p.view(), n, crew);
  Picture back;
  fromNv12(n.bytes.data(), n.width, n.height, n.width, n.height, back, crew);
  EXPECT_GE(psnr(p.view(), back), 40.0);
}

TEST(ScaleTo, CopiesBilinearOrHalvesFirst) {
  Crew crew(8);
  struct Case {
    int32_t vw, vh, w, h;
    int halvings;
  } cases[] = {
      {40, 30, 40, 30, 0},    // same size: a copy of padded rows
      {40, 30, 25, 20, 0},    // less than twice as large: bilinear
      {40, 30, 20, 16, 0},    // twice as wide, not twice as high: bilinear
      {7, 5, 19, 11, 0},      // enlarging
      {3840, 2160, 1920, 1080, 1}, // one halving, then a copy
      {3840, 2160, 1280, 720, 1},  // one halving, then bilinear
      {400, 300, 90, 70, 2},
  };
  for (const Case& c : cases) {
    const Padded p = noise(c.vw, c.vh, 8, static_cast<uint32_t>(c.vw + c.w));
    Picture want;
    PictureView v = p.view();
    // Declared outside the loop because v points into its bytes. On a second pass referenceHalve
    // finishes reading the old bytes before the assignment replaces them.
    Picture step;
    // 400x300 into 90x70 halves to 200x150 and then 100x75. That is less than twice the target, so
    // bilinear does the rest.
    for (int i = 0; i < c.halvings; ++i) {
      step = referenceHalve(v);
      v = viewOf(step);
    }
    if (v.width == c.w && v.height == c.h) {
      want.width = c.w;
      want.height = c.h;
      // Copies only the pixels of each row, as the expected picture has no padding.
      for (int32_t y = 0; y < c.h; ++y)
        want.bytes.insert(want.bytes.end(), v.data + y * v.stride, v.data + y * v.stride + c.w * 4);
    } else {
      want = referenceBilinear(v, c.w, c.h);
    }
    Picture got;
    scaleTo(p.view(), c.w, c.h, got, crew);
    EXPECT_EQ(got.width, c.w);
    EXPECT_EQ(got.height, c.h);
    EXPECT_TRUE(got.bytes == want.bytes) << c.vw << "x" << c.vh << " to " << c.w << "x" << c.h;
  }
}

// A 3840-pixel side into 2560: (2i + 1) * 3840 * 128 passes 2^31, in both
// the column table and the row rule.
TEST(ScaleTo, A4kSideInto2560MatchesA64BitReference) {
  Crew crew(8);
  // One picture is long in x and the other in y, so each axis meets the large products: the last
  // index gives 5119 * 3840 * 128 = 2516090880, above 2^31 = 2147483648.
  const Padded wide = noise(3840, 4, 0, 11);
  const Padded tall = noise(4, 3840, 0, 12);
  Picture got;
  scaleTo(wide.view(), 2560, 3, got, crew);
  EXPECT_TRUE(got.bytes == referenceBilinear(wide.view(), 2560, 3).bytes);
  scaleTo(tall.view(), 3, 2560, got, crew);
  EXPECT_TRUE(got.bytes == referenceBilinear(tall.view(), 3, 2560).bytes);
}

TEST(ScaleTo, NothingHappensForAnEmptyViewOrSize) {
  Crew crew(1);
  const Padded p = noise(8, 8, 0, 3);
  // Starts with nonzero bytes, so clearing, resizing or overwriting the output would show.
  const Picture before{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  const PictureView cases[] = {{}, {p.bytes.data(), 0, 8, 32}, {p.bytes.data(), 8, -1, 32}};
  for (const PictureView& v : cases) {
    Picture pic = before;
    scaleTo(v, 4, 4, pic, crew);
    EXPECT_EQ(pic.bytes, before.bytes);
  }
  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, -2}}) {
    Picture pic = before;
    scaleTo(p.view(), w, h, pic, crew);
    EXPECT_EQ(pic.bytes, before.bytes);
  }
}

TEST(Halve, RoundsTheMeanOfEachBlockAndDropsOddEdges) {
  Crew crew(8);
  // A side of 1 halves to 0: 1x9 becomes 0x4 with no bytes.
  for (auto [w, h] : {std::pair{5, 3}, std::pair{13, 7}, std::pair{64, 2}, std::pair{1, 9}}) {
    const Padded p = noise(w, h, 4, static_cast<uint32_t>(w * h));
    Picture got;
    halve(p.view(), got, crew);
    EXPECT_EQ(got.width, w / 2);
    EXPECT_EQ(got.height, h / 2);
    EXPECT_EQ(got.bytes, referenceHalve(p.view()).bytes) << w << "x" << h;
  }
  // (1 + 1 + 1 + 0 + 2) >> 2 = 1 and (1 + 0 + 0 + 0 + 2) >> 2 = 0.
  const uint8_t px[] = {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1};
  Picture got;
  // The stride of 8 is two pixels without padding. The fourth channel is 1 in all four pixels: (4
  // + 2) >> 2 = 1.
  halve(PictureView{px, 2, 2, 8}, got, crew);
  EXPECT_EQ(got.bytes, (std::vector<uint8_t>{1, 0, 0, 1}));
}

// The tighter side sets the scale: 1000x3000 in 1280x720 shrinks by 720 / 3000 to 240x720. In the
// last case the height limits, the width comes to about 2559.2, and rounding down to even gives
// 2558. The minimum of 16 applies to each side, even when the source is smaller or empty.
TEST(FitInside, KeepsTheShapeEvenAndAtLeast16) {
  struct Case {
    int32_t w, h, bw, bh;
    PictureSize want;
  } cases[] = {
      {3840, 2160, 1920, 1080, {1920, 1080}},
      {1000, 3000, 1280, 720, {240, 720}},
      {7, 5, 1280, 720, {16, 16}},
      {0, 0, 1280, 720, {16, 16}},
      {1279, 719, 1280, 720, {1278, 718}}, // never enlarged, rounded down to even
      {1920, 1200, 320, 180, {288, 180}},
      {2561, 1441, 2560, 1440, {2558, 1440}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fitInside(c.w, c.h, c.bw, c.bh), c.want) << c.w << "x" << c.h;
}

} // namespace
} // namespace vl
