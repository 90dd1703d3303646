/*
 * Tests the conversion of decoded planes to BGRA and the H.264 decoder that uses such pictures.
 * The conversion is compared with fromNv12 on identical samples, so the two must agree byte for
 * byte. Decoder tests open a decoder for a stream size and then feed it whole units. Two results
 * are kept apart: the return value says whether the stream is still usable, and produced says
 * whether a picture was written. A hidden or unsuitable picture gives true without a picture, a
 * broken stream gives false.
 */
#include "media/h264_decoder.h"

#include "tests/media/video_fixtures.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vl {
namespace {

using Bytes = std::vector<uint8_t>;

// A xorshift generator: the same seed repeats the same bytes on each run. The seed must not be 0,
// which would stay 0 and yield only zeros.
Bytes noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& v : b) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    v = static_cast<uint8_t>(seed);
  }
  return b;
}

// The planes of an NV12 buffer of `rows` luma rows, each plane with its own
// padded stride, as the decoder hands them out.
struct Planes {
  size_t yStride, cStride;
  Bytes y, u, v;
};

Planes planesOf(const Bytes& nv12, size_t stride, int rows, int width, size_t pad) {
  Planes p;
  p.yStride = stride + pad;
  // The padding is added after halving, so the chroma stride is not half the luma stride: stride
  // 40 with pad 24 gives 64 and 44.
  p.cStride = stride / 2 + pad;
  const int chromaRows = rows / 2;
  // Bytes beyond the width keep 0xEE, so a converter that steps by the width instead of the stride
  // picks up wrong samples.
  p.y.assign(p.yStride * rows, 0xEE);
  p.u.assign(p.cStride * chromaRows, 0xEE);
  p.v.assign(p.cStride * chromaRows, 0xEE);
  for (int r = 0; r < rows; ++r) std::memcpy(&p.y[r * p.yStride], &nv12[r * stride], width);
  // Chroma starts after all buffer rows, not after the visible ones: for 1080p in 1088 rows that
  // is byte 1088 * 1920 = 2088960.
  const uint8_t* chroma = nv12.data() + static_cast<size_t>(rows) * stride;
  for (int r = 0; r < chromaRows; ++r)
    for (int x = 0; x < width / 2; ++x) {
      // NV12 interleaves chroma, with U in the even bytes and V in the odd ones.
      p.u[r * p.cStride + x] = chroma[r * stride + 2 * x];
      p.v[r * p.cStride + x] = chroma[r * stride + 2 * x + 1];
    }
  return p;
}

TEST(PlanarToBgra, GivesWhatFromNv12GivesForTheSameSamples) {
  struct Case {
    int width, height, rows;
    size_t stride, pad;
  };
  // The last case is a 1080p stream in frames of 1088 rows: the picture
  // stops at row 1080 and the chroma comes from below row 1088.
  const Case cases[] = {{2, 2, 2, 2, 0}, {16, 16, 16, 16, 0}, {34, 18, 18, 40, 24}, {640, 2, 2, 640, 32},
                        {1920, 1080, 1088, 1920, 64}};
  Crew crew;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.rows << " rows");
    const Bytes nv12 = noise(c.stride * c.rows * 3 / 2, 0x9E3779B9u + c.width);
    const Planes p = planesOf(nv12, c.stride, c.rows, c.width, c.pad);
    Picture expected, got;
    fromNv12(nv12.data(), c.stride, c.rows, c.width, c.height, expected, crew);
    fromYuv420(p.y.data(), p.yStride, p.u.data(), p.cStride, p.v.data(), p.cStride, c.width, c.height, got, crew);
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.height, c.height);
    EXPECT_TRUE(got.bytes == expected.bytes);
  }
}

TEST(PlanarToBgra, LimitedRangeExtremesBecomeFullBlackAndWhite) {
  // Limited-range luma runs from 16 to 235, and chroma 128 means no colour. One chroma sample
  // serves the whole 2 x 2 picture.
  const uint8_t white[] = {235, 235, 235, 235}, black[] = {16, 16, 16, 16}, mid[] = {128};
  Crew crew;
  Picture p;
  fromYuv420(white, 2, mid, 1, mid, 1, 2, 2, p, crew);
  EXPECT_EQ(p.bytes, Bytes(16, 255));
  fromYuv420(black, 2, mid, 1, mid, 1, 2, 2, p, crew);
  EXPECT_EQ(p.bytes, (Bytes{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST(H264Decoder, DecodesToTheStreamSizeOnlyWhileShown) {
  const auto frames = test::encodedStream(320, 180, 3);
  ASSERT_EQ(frames.size(), 3u);
  H264Decoder dec;
  ASSERT_TRUE(dec.open(320, 180));
  Picture picture;
  bool produced = false;
  ASSERT_TRUE(test::decodeUnit(dec, frames[0].bytes, picture, produced));
  EXPECT_TRUE(produced);
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 180);
  EXPECT_EQ(picture.bytes.size(), 320u * 180 * 4);
  EXPECT_EQ(dec.frameWidth, 320u);
  EXPECT_EQ(dec.frameHeight, 180u);
  EXPECT_GE(dec.stride, 320u);

  // Hidden: the picture is decoded (the next delta still needs it) but not converted.
  dec.show = false;
  Picture untouched;
  // A marker value: it survives only if the decoder leaves the picture alone.
  untouched.width = 7;
  produced = false;
  ASSERT_TRUE(test::decodeUnit(dec, frames[1].bytes, untouched, produced));
  EXPECT_FALSE(produced);
  EXPECT_EQ(untouched.width, 7);
  EXPECT_TRUE(untouched.bytes.empty());
  dec.show = true;
  ASSERT_TRUE(test::decodeUnit(dec, frames[2].bytes, picture, produced));
  EXPECT_TRUE(produced);
}

TEST(H264Decoder, DropsPicturesItCannotShowWithoutFailing) {
  struct Case {
    const char* name;
    Bytes unit;
    int width, height;
  };
  const std::string dir = std::string(VL_TEST_DATA_DIR) + "/h264/";
  std::vector<Case> cases = {
      {"4:4:4", test::readBytes(dir + "high444.h264"), 64, 48},
      {"4:2:2", test::readBytes(dir + "high422.h264"), 64, 48},
      {"10-bit 4:2:0", test::readBytes(dir + "high10.h264"), 64, 48},
  };
  // Here the format is fine, but the decoder is opened for 640 x 360 and the picture has only 320
  // x 180.
  const auto small = test::encodedStream(320, 180, 1);
  ASSERT_EQ(small.size(), 1u);
  cases.push_back({"smaller than the stream's size", small[0].bytes, 640, 360});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.unit.empty());
    H264Decoder dec;
    ASSERT_TRUE(dec.open(c.width, c.height));
    Picture picture;
    bool produced = false;
    EXPECT_TRUE(test::decodeUnit(dec, c.unit, picture, produced));
    EXPECT_FALSE(produced);
    EXPECT_TRUE(picture.bytes.empty());
  }
}

TEST(H264Decoder, DamagedOrOversizedStreamsFail) {
  auto frames = test::encodedStream(320, 180, 1);
  ASSERT_EQ(frames.size(), 1u);
  const Bytes damaged = test::damageIdr(frames[0].bytes);
  // Without a changed byte the damaged case would feed an intact frame.
  ASSERT_NE(damaged, frames[0].bytes);

  H264Encoder big;
  // 2592 is 162 macroblocks of 16 pixels, two more than the 160 that make up 2560.
  ASSERT_TRUE(test::openSoftware(big, 2592, 1440, 30, 5'000'000));
  std::vector<EncodedFrame> bigFrames;
  Nv12 gray;
  gray.width = 2592;
  gray.height = 1440;
  gray.bytes.assign(2592u * 1440 * 3 / 2, 128);
  ASSERT_TRUE(test::encodePicture(big, gray, true, bigFrames));
  ASSERT_EQ(bigFrames.size(), 1u);

  struct Case {
    const char* name;
    Bytes unit;
  };
  // The last unit is 300 bytes of 0x41, so the sequence 00 00 01 that begins a NAL unit occurs
  // nowhere in it.
  const Case cases[] = {{"damaged IDR slice", damaged}, {"picture above 2560 x 1440 pixels", bigFrames[0].bytes},
                        {"no start code at all", Bytes(300, 0x41)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H264Decoder dec;
    ASSERT_TRUE(dec.open(320, 180));
    Picture picture;
    bool produced = false;
    EXPECT_FALSE(test::decodeUnit(dec, c.unit, picture, produced));
    EXPECT_FALSE(produced);
  }
}

TEST(H264Decoder, RefusesToOpenForSizesNoStreamHas) {
  H264Decoder dec;
  EXPECT_FALSE(dec.open(0, 180));
  // 2562 is the next even width above the limit, while 2560 itself is accepted below. The same
  // object is reused, so a refused open must not block a later one.
  EXPECT_FALSE(dec.open(2562, 1440));
  EXPECT_FALSE(dec.isOpen());
  EXPECT_TRUE(dec.open(2560, 1440));
  EXPECT_TRUE(dec.isOpen());
  dec.close();
  EXPECT_FALSE(dec.isOpen());
}

} // namespace
} // namespace vl
