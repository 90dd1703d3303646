/*
 * Checks the NAL unit scan, the encoder's bookkeeping and the software encoder's real output. The
 * H264Encoder tests run on an engine of lambdas that replays queued results, so the test picks
 * each reply, failure and event order. The H264Software tests push generated pictures through a
 * software encoder and judge the frames by key flags, NAL types, decoded quality or size. In both
 * groups frames gather in a vector that the encoder appends to.
 */
#include "media/h264_encoder.h"

#include "tests/media/video_fixtures.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace vl {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(H264KeyScan, FindsNalUnitsByTheirStartCodes) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool idr;
    bool sps;
  };
  // The NAL type is the low five bits of the byte after 0 0 1: 0x65, 0x25 and 0xe5 all give 5
  // (IDR), 0x67 gives 7 (SPS). A start code with no byte behind it must match nothing.
  const Case cases[] = {
      {"three-byte start code", {0, 0, 1, 0x65, 0x88}, true, false},
      {"four-byte start code", {0, 0, 0, 1, 0x65, 0x88}, true, false},
      {"SPS then IDR", {0, 0, 0, 1, 0x67, 0x4d, 0, 0, 1, 0x68, 0xee, 0, 0, 1, 0x25, 0xb8}, true, true},
      {"delta slice", {0, 0, 0, 1, 0x41, 0x9a, 0x02}, false, false},
      {"IDR type in the low five bits only", {0, 0, 1, 0xe5}, true, false},
      {"start code at the very end", {0x41, 0x9a, 0, 0, 1}, false, false},
      {"fewer than four bytes", {0, 0, 1}, false, false},
      {"no start code", {0, 1, 0x65, 0, 2, 0x67}, false, false},
      {"empty", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasNalUnit(c.bytes.data(), c.bytes.size(), 5), c.idr);
    EXPECT_EQ(hasNalUnit(c.bytes.data(), c.bytes.size(), 7), c.sps);
  }
}

// An engine that hands out queued outputs and events, and records what it was told.
struct Script {
  std::deque<std::pair<CodecResult, Bytes>> outputs;
  std::deque<EncoderEvent> events;
  Bytes header;
  int closes = 0;
};

// The lambdas share ownership of the script, so it lives as long as the engine and a test can
// refill its queues between calls.
EncoderEngine scripted(const std::shared_ptr<Script>& s) {
  EncoderEngine e;
  e.place = [](H264Encoder& enc, bool) {
    enc.transform = std::make_shared<int>(0);
    return true;
  };
  e.configure = [](H264Encoder&) { return true; };
  e.take = [s](H264Encoder&, Bytes& unit) {
    if (s->outputs.empty()) return CodecResult::NeedMoreInput;
    // Copies the pair, because pop_front destroys the queued one before its bytes reach `unit`.
    auto [r, bytes] = s->outputs.front();
    s->outputs.pop_front();
    unit = bytes;
    return r;
  };
  e.nextEvent = [s](H264Encoder&) {
    if (s->events.empty()) return EncoderEvent::NoEvents;
    EncoderEvent ev = s->events.front();
    s->events.pop_front();
    return ev;
  };
  e.sequenceHeader = [s](H264Encoder&) { return s->header; };
  e.close = [s](H264Encoder&) { ++s->closes; };
  return e;
}

// By NAL type kIdr holds 5 alone, kSpsIdr 7, 8 and 5, kDelta 1, and kHeader 7 and 8, so only kIdr
// is a key frame lacking its SPS.
const Bytes kIdr = {0, 0, 0, 1, 0x65, 0x88, 0x84};
const Bytes kSpsIdr = {0, 0, 0, 1, 0x67, 0x4d, 0x40, 0, 0, 1, 0x68, 0xee, 0, 0, 1, 0x65, 0x88};
const Bytes kDelta = {0, 0, 0, 1, 0x41, 0x9a};
const Bytes kHeader = {0, 0, 0, 1, 0x67, 0x4d, 0, 0, 0, 1, 0x68, 0xee};

TEST(H264Encoder, TakeFlagsKeysAndPutsTheSequenceHeaderInFrontWhenMissing) {
  struct Case {
    const char* name;
    Bytes output;
    Bytes header;
    Bytes expected;
    bool key;
  };
  Bytes prefixed = kHeader;
  prefixed.insert(prefixed.end(), kIdr.begin(), kIdr.end());
  const Case cases[] = {
      {"key without SPS gets the header", kIdr, kHeader, prefixed, true},
      {"key with its SPS stays as it is", kSpsIdr, kHeader, kSpsIdr, true},
      {"key without SPS and no header goes out as it is", kIdr, {}, kIdr, true},
      {"delta is never prefixed", kDelta, kHeader, kDelta, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = std::make_shared<Script>();
    s->outputs.push_back({CodecResult::Ok, c.output});
    s->header = c.header;
    H264Encoder enc(scripted(s));
    ASSERT_TRUE(enc.place(false));
    // Starting at 3 tells clearing from counting down: a decrement would leave 2 where the check
    // wants 0.
    enc.pending = 3;
    std::vector<EncodedFrame> frames;
    EXPECT_EQ(enc.take(frames), CodecResult::Ok);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, c.expected);
    EXPECT_EQ(frames[0].key, c.key);
    EXPECT_EQ(enc.pending, 0);
  }
}

TEST(H264Encoder, EmptyOutputsAndFailuresAppendNothing) {
  auto s = std::make_shared<Script>();
  // An Ok with no bytes still clears `pending` but yields no frame; a failure leaves `pending`
  // alone, and so does the NeedMoreInput from the drained queue.
  s->outputs = {{CodecResult::Ok, {}}, {CodecResult::Failed, {}}};
  H264Encoder enc(scripted(s));
  ASSERT_TRUE(enc.place(false));
  std::vector<EncodedFrame> frames;
  enc.pending = 2;
  EXPECT_EQ(enc.take(frames), CodecResult::Ok);
  EXPECT_EQ(enc.pending, 0);
  enc.pending = 2;
  EXPECT_EQ(enc.take(frames), CodecResult::Failed);
  EXPECT_EQ(enc.take(frames), CodecResult::NeedMoreInput);
  EXPECT_EQ(enc.pending, 2);
  EXPECT_TRUE(frames.empty());
}

TEST(H264Encoder, PumpCountsInputRequestsAndTakesOutputs) {
  auto s = std::make_shared<Script>();
  // The pump runs until the script reports NoEvents: two NeedInput events make the count 2, Other
  // changes nothing, and HaveOutput takes the one queued frame.
  s->events = {EncoderEvent::NeedInput, EncoderEvent::Other, EncoderEvent::HaveOutput, EncoderEvent::NeedInput};
  s->outputs.push_back({CodecResult::Ok, kSpsIdr});
  H264Encoder enc(scripted(s));
  ASSERT_TRUE(enc.place(false));
  std::vector<EncodedFrame> frames;
  EXPECT_TRUE(enc.pump(frames));
  EXPECT_EQ(enc.inputRequests, 2);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].key);

  // An error event, or an output that cannot be taken, fails the pump.
  s->events = {EncoderEvent::NeedInput, EncoderEvent::Error, EncoderEvent::NeedInput};
  // The count carries over from the first pump: 2 plus the NeedInput ahead of the error is 3, and
  // the one behind the error is not counted.
  EXPECT_FALSE(enc.pump(frames));
  EXPECT_EQ(enc.inputRequests, 3);
  s->events = {EncoderEvent::HaveOutput};
  s->outputs = {{CodecResult::Failed, {}}};
  EXPECT_FALSE(enc.pump(frames));
}

TEST(H264Encoder, CloseEndsTheStreamAndKeepsTheSettings) {
  auto s = std::make_shared<Script>();
  H264Encoder enc(scripted(s));
  enc.width = 640;
  enc.height = 360;
  enc.fps = 15;
  enc.bitRate = 634'848;
  ASSERT_TRUE(enc.place(true));
  enc.activation = std::make_shared<int>(1);
  enc.async = true;
  enc.inputRequests = 2;
  enc.pending = 4;
  enc.frameIndex = 9;
  EXPECT_TRUE(enc.hardware());
  enc.close();
  EXPECT_EQ(s->closes, 1);
  EXPECT_FALSE(enc.isOpen());
  EXPECT_FALSE(enc.hardware());
  EXPECT_FALSE(enc.async);
  EXPECT_EQ(enc.inputRequests + enc.pending + enc.frameIndex, 0);
  EXPECT_EQ(enc.width, 640);
  EXPECT_EQ(enc.height, 360);
  EXPECT_EQ(enc.fps, 15);
  EXPECT_EQ(enc.bitRate, 634'848u);
  // A second close finds nothing open and must not reach the engine again.
  enc.close();
  EXPECT_EQ(s->closes, 1);
}

// The bytes of an access unit after the first start code of the NAL type.
Bytes nalBody(const Bytes& unit, uint8_t type) {
  // Writing the bound as p + 3 keeps the type byte inside the unit and avoids the wrap that size()
  // - 3 would have on short input. The result runs to the end of the unit, later NAL units
  // included.
  for (size_t p = 0; p + 3 < unit.size(); ++p)
    if (unit[p] == 0 && unit[p + 1] == 0 && unit[p + 2] == 1 && (unit[p + 3] & 0x1F) == type)
      return Bytes(unit.begin() + static_cast<long>(p) + 4, unit.end());
  return {};
}

TEST(H264Software, SmoothPicturesGiveAnIdrWithItsSpsThenDeltasThatDecodeCleanly) {
  constexpr int kW = 1280, kH = 720, kFps = 30;
  H264Encoder enc;
  ASSERT_TRUE(test::openSoftware(enc, kW, kH, kFps, 2'721'655));
  EXPECT_FALSE(enc.hardware());
  EXPECT_FALSE(enc.async);
  EXPECT_TRUE(enc.engine.sequenceHeader(enc).empty()) << "SPS and PPS travel in band";

  H264Decoder dec;
  ASSERT_TRUE(dec.open(kW, kH));
  // The spare 240 x 60 pixels hold the pan: at t = 59 the crop starts at x = 236, y = 58. Offsets
  // stay even because NV12 shares one chroma pair among 2 x 2 pixels.
  const Nv12 canvas = test::nv12Of(test::smoothPicture(kW + 240, kH + 60, 0));
  double worst = 99;
  for (int t = 0; t < 60; ++t) {
    const Nv12 nv12 = test::cropNv12(canvas, 4 * t, 2 * (t / 2), kW, kH);
    std::vector<EncodedFrame> frames;
    ASSERT_TRUE(test::encodePicture(enc, nv12, t == 0, frames));
    ASSERT_EQ(frames.size(), 1u) << "one access unit per picture at " << t;
    const EncodedFrame& f = frames[0];
    EXPECT_EQ(f.key, t == 0) << t;
    if (t == 0) {
      const Bytes sps = nalBody(f.bytes, 7);
      ASSERT_FALSE(sps.empty());
      EXPECT_EQ(sps[0], 77) << "Main profile";
      EXPECT_FALSE(nalBody(f.bytes, 8).empty()) << "PPS";
    }
    // Every picture is decoded; every sixth is converted and compared.
    dec.show = t % 6 == 0 || t == 59;
    Picture out;
    bool produced = false;
    // Deltas build on earlier pictures, so units that are not shown must be decoded too; skipping
    // one would spoil those compared later.
    ASSERT_TRUE(test::decodeUnit(dec, f.bytes, out, produced)) << t;
    ASSERT_EQ(produced, dec.show) << "a packet in, its picture out, at " << t;
    // The reference is the NV12 crop turned back into BGRA, so colour lost on the way to NV12 does
    // not count against the codec.
    if (produced) worst = std::min(worst, test::psnr(out, test::bgraOf(nv12)));
  }
  EXPECT_GE(worst, 35.0);
}

TEST(H264Software, AForcedKeyFrameIsAnIdrWithItsSps) {
  H264Encoder enc;
  ASSERT_TRUE(test::openSoftware(enc, 320, 180, 30, 600'000));
  std::vector<EncodedFrame> frames;
  for (int t = 0; t < 8; ++t)
    ASSERT_TRUE(test::encodePicture(enc, test::nv12Of(test::smoothPicture(320, 180, t)), t == 5, frames));
  // Each call appends its frame, so the index is the picture number.
  ASSERT_EQ(frames.size(), 8u);
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(frames[t].key, t == 0 || t == 5) << t;
    EXPECT_EQ(hasNalUnit(frames[t].bytes.data(), frames[t].bytes.size(), 7), t == 0 || t == 5) << t;
  }
}

size_t bytesOf(const std::vector<EncodedFrame>& frames, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to && i < frames.size(); ++i) n += frames[i].bytes.size();
  return n;
}

TEST(H264Software, ARateChangeShowsInTheOutputRate) {
  constexpr int kW = 640, kH = 360, kFps = 30;
  constexpr uint32_t kHigh = 2'000'000, kLow = 500'000;
  H264Encoder enc;
  ASSERT_TRUE(test::openSoftware(enc, kW, kH, kFps, kHigh));
  // Crops of a noise field at random places: nothing to predict from the
  // previous picture, so the encoder spends what it is given.
  const Nv12 canvas = test::nv12Of(test::busyPicture(kW + 720, kH + 180, 0));
  std::vector<EncodedFrame> frames;
  uint32_t seed = 12345;
  for (int t = 0; t < 90; ++t) {
    if (t == 45) {
      EXPECT_TRUE(enc.setRate(kLow));
    }
    // A xorshift step from a fixed seed, so each run picks the same crops.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    // Doubling keeps the offsets even, and the largest, 718 and 178, stay inside the spare 720 and
    // 180.
    const int x = static_cast<int>(seed % 360) * 2, y = static_cast<int>((seed >> 9) % 90) * 2;
    ASSERT_TRUE(test::encodePicture(enc, test::cropNv12(canvas, x, y, kW, kH), t == 0, frames));
  }
  ASSERT_EQ(frames.size(), 90u);
  // One second after the first key frame, then one second once the new rate settled.
  const double high = bytesOf(frames, 10, 40) * 8.0;
  // Thirty frames are one second at 30 fps, so bytes times 8 is bits per second. The window opens
  // ten pictures after the change at 45.
  const double low = bytesOf(frames, 55, 85) * 8.0;
  EXPECT_NEAR(high, kHigh, kHigh * 0.3);
  EXPECT_NEAR(low, kLow, kLow * 0.3);
  // Stricter than the two tolerances together, which would allow 1,400,000 against 650,000, a
  // ratio of only about 2.15.
  EXPECT_LT(low * 2.5, high);
}

TEST(H264Software, KeyFramesStayWithinWhatTheTransportCarries) {
  // 1440p of pure noise at the highest rate a share asks for: the rate
  // buffer is capped at 6,000,000 bits, so even a forced key frame fits in
  // one packet.
  constexpr int kW = 2560, kH = 1440;
  H264Encoder enc;
  ASSERT_TRUE(test::openSoftware(enc, kW, kH, 60, 20'000'000));
  const Nv12 canvas = test::nv12Of(test::busyPicture(kW + 32, kH, 0));
  std::vector<EncodedFrame> frames;
  for (int t = 0; t < 4; ++t)
    ASSERT_TRUE(test::encodePicture(enc, test::cropNv12(canvas, 8 * t, 0, kW, kH), true, frames));
  ASSERT_EQ(frames.size(), 4u);
  for (const EncodedFrame& f : frames) {
    EXPECT_TRUE(f.key);
    // The limit is 750,000 bytes, against 5,529,600 for the raw NV12 picture. An average picture
    // gets about 333,333 bits, so a key frame may spend the share of 18.
    EXPECT_LE(f.bytes.size(), 6'000'000u / 8);
  }
}

} // namespace
} // namespace vl
