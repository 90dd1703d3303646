/*
 * Tests the ADPCM frame coder with table checks, codes worked out by hand, header bytes and a
 * bound on round-trip noise. Encoding reads and advances a State, so passing one State through
 * several encode calls codes one continuous stream, and its frames must be encoded in order.
 * Decoding is given no state: predictor and step index come from the four header bytes ahead of
 * the codes. Several tests use this link and compare the decoder's last sample with what the
 * encoder left in its State.
 */
#include "media/adpcm.h"
#include "tests/media/media_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace vl {
namespace {

using adpcm::kFrameBytes;
using adpcm::kFrameSamples;

using Samples = std::array<int16_t, kFrameSamples>;
using Bytes = std::array<uint8_t, kFrameBytes>;

Bytes encode(const Samples& s, adpcm::State& st) {
  Bytes f{};
  adpcm::encodeFrame(s.data(), f.data(), st);
  return f;
}

Samples decode(const Bytes& f) {
  Samples out{};
  adpcm::decodeFrame(f.data(), out.data());
  return out;
}

TEST(Adpcm, TablesAreTheStandardOnes) {
  EXPECT_EQ(adpcm::kStepTable.front(), 7);
  EXPECT_EQ(adpcm::kStepTable[1], 8);
  EXPECT_EQ(adpcm::kStepTable[44], 494);
  EXPECT_EQ(adpcm::kStepTable[87], 29794);
  EXPECT_EQ(adpcm::kStepTable.back(), 32767);
  for (size_t i = 1; i < adpcm::kStepTable.size(); ++i) EXPECT_GT(adpcm::kStepTable[i], adpcm::kStepTable[i - 1]);
  // The top bit of a code is only the sign of the difference, so codes 8 to 15 repeat the row for
  // 0 to 7: code 7 and code 15 both move the index by 8.
  const std::array<int8_t, 8> half{-1, -1, -1, -1, 2, 4, 6, 8};
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(adpcm::kIndexTable[i], half[i % 8]) << i;
}

// A zero difference at step 7 gives code 0, which adds 7 >> 3 = 0 to the predictor, and the index
// is held at 0 instead of falling to -1.
TEST(Adpcm, SilenceFromAFreshStateIsAllZero) {
  adpcm::State st;
  const Bytes f = encode(Samples{}, st);
  EXPECT_EQ(f, Bytes{});
  EXPECT_EQ(decode(f), Samples{});
  EXPECT_EQ(st.predictor, 0);
  EXPECT_EQ(st.stepIndex, 0);
}

// Worked by hand from the coding steps: 100 from predictor 0, index 0 (step
// 7) gives code 7 and predictor 11; then 100 again from index 8 (step 16)
// gives code 7, predictor 11 + 30 = 41, index 16.
TEST(Adpcm, FirstCodesMatchAHandWorkedExample) {
  Samples s{};
  s.fill(100);
  adpcm::State st;
  const Bytes f = encode(s, st);
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(f[2], 0);
  EXPECT_EQ(f[4], 0x77); // samples 0 and 1: low nibble first
  const Samples d = decode(f);
  EXPECT_EQ(d[0], 11);
  EXPECT_EQ(d[1], 41);
}

TEST(Adpcm, HeaderHoldsTheClampedStateBeforeTheFirstSample) {
  struct Case {
    int32_t predictor, stepIndex;
    int16_t headerPredictor;
    uint8_t headerIndex;
  };
  // The pairs go past both ends of each range: 40000 and 95 must be stored as 32767 and 88, -40000
  // and -3 as -32768 and 0.
  const Case cases[] = {
      {1234, 40, 1234, 40},       {-1234, 0, -1234, 0},     {40000, 95, 32767, 88},
      {-40000, -3, -32768, 0},    {32767, 88, 32767, 88},   {-32768, 89, -32768, 88},
  };
  const Samples s = [] {
    Samples v{};
    const auto t = test::tone(440, 16000, kFrameSamples, 9000);
    std::copy(t.begin(), t.end(), v.begin());
    return v;
  }();
  for (const Case& c : cases) {
    adpcm::State st{c.predictor, c.stepIndex};
    const Bytes f = encode(s, st);
    // The predictor is stored low byte first: -1234 is 0xFB2E, so f[0] is 0x2E and f[1] is 0xFB,
    // and the cast brings the sign back.
    EXPECT_EQ(static_cast<int16_t>(f[0] | f[1] << 8), c.headerPredictor) << c.predictor;
    EXPECT_EQ(f[2], c.headerIndex) << c.stepIndex;
    EXPECT_EQ(f[3], 0);
    EXPECT_GE(st.predictor, -32768);
    EXPECT_LE(st.predictor, 32767);
    EXPECT_GE(st.stepIndex, 0);
    EXPECT_LE(st.stepIndex, 88);
  }
}

TEST(Adpcm, StepIndexAbove88DecodesAs88) {
  Bytes f{};
  // The codes vary (byte 4 is 0x3B ^ 28 = 0x27), so starting from a different step would show in
  // the samples.
  for (size_t i = 4; i < kFrameBytes; ++i) f[i] = static_cast<uint8_t>(0x3B ^ (i * 7));
  f[0] = 0x10;
  f[2] = 88;
  const Samples at88 = decode(f);
  for (uint8_t index : {89, 120, 255}) {
    f[2] = index;
    EXPECT_EQ(decode(f), at88) << int(index);
  }
  f[3] = 0xAA; // reserved: ignored
  EXPECT_EQ(decode(f), at88);
}

// Frames decode alone: decoding each frame of a stream by itself gives what
// the encoder reconstructed, so the next header is the decoder's state.
TEST(Adpcm, FramesOfOneStreamDecodeAloneAsOneStream) {
  const auto sig = test::tone(523, 16000, 3 * kFrameSamples, 12000);
  adpcm::State st;
  std::vector<Bytes> frames;
  for (size_t k = 0; k < 3; ++k) {
    Samples s{};
    std::copy(sig.begin() + static_cast<std::ptrdiff_t>(k * kFrameSamples),
              sig.begin() + static_cast<std::ptrdiff_t>((k + 1) * kFrameSamples), s.begin());
    // Copied first because encode overwrites st, while the header must hold the state from before
    // the frame.
    const int32_t before = st.predictor;
    const int32_t beforeIndex = st.stepIndex;
    frames.push_back(encode(s, st));
    EXPECT_EQ(static_cast<int16_t>(frames.back()[0] | frames.back()[1] << 8), before);
    EXPECT_EQ(frames.back()[2], beforeIndex);
  }
  for (size_t k = 0; k + 1 < frames.size(); ++k) {
    const Samples d = decode(frames[k]);
    EXPECT_EQ(static_cast<int16_t>(frames[k + 1][0] | frames[k + 1][1] << 8), d.back());
  }
}

TEST(Adpcm, FullScaleInputStaysInRange) {
  Samples s{};
  // Neighbouring samples differ by 65535, the widest jump 16-bit samples allow, which no longer
  // fits in 16 bits itself.
  for (size_t i = 0; i < kFrameSamples; ++i) s[i] = (i % 2 == 0) ? int16_t{-32768} : int16_t{32767};
  adpcm::State st;
  for (int k = 0; k < 4; ++k) {
    const Samples d = decode(encode(s, st));
    // The encoder clamps its reconstruction exactly as the decoder does.
    EXPECT_EQ(d.back(), st.predictor);
    EXPECT_GE(st.predictor, -32768);
    EXPECT_LE(st.predictor, 32767);
  }
  // Codes pinned against the rails: the decoder clamps instead of wrapping.
  Bytes up{};
  up[0] = 0xFF;
  up[1] = 0x7F; // 32767
  up[2] = 88;
  // Each byte holds two codes 7, the largest move up. At step 32767 one adds 4095 + 32767 + 16383
  // + 8191 = 61436, so 32767 would become 94203 without the clamp.
  std::fill(up.begin() + 4, up.end(), uint8_t{0x77});
  for (int16_t v : decode(up)) EXPECT_EQ(v, 32767);
  Bytes down{};
  down[0] = 0x00;
  down[1] = 0x80; // -32768
  down[2] = 88;
  // Code 15 is the same move downwards, towards -94204.
  std::fill(down.begin() + 4, down.end(), uint8_t{0xFF});
  for (int16_t v : decode(down)) EXPECT_EQ(v, -32768);
}

TEST(Adpcm, ToneRoundTripKeepsTwentyDecibels) {
  const size_t frames = 50;
  const auto sig = test::tone(440, 16000, frames * kFrameSamples, 10000);
  adpcm::State st;
  double signal = 0, noise = 0;
  for (size_t k = 0; k < frames; ++k) {
    Samples s{};
    std::copy(sig.begin() + static_cast<std::ptrdiff_t>(k * kFrameSamples),
              sig.begin() + static_cast<std::ptrdiff_t>((k + 1) * kFrameSamples), s.begin());
    const Samples d = decode(encode(s, st));
    for (size_t i = 0; i < kFrameSamples; ++i) {
      signal += double(s[i]) * s[i];
      noise += (double(s[i]) - d[i]) * (double(s[i]) - d[i]);
    }
  }
  // Both sums are energies, hence the factor 10: 20 dB allows noise of one hundredth of the
  // signal, summed over all 50 frames.
  const double snr = 10 * std::log10(signal / noise);
  EXPECT_GE(snr, 20.0);
}

} // namespace
} // namespace vl
