// The capture path, one buffer at a time, with a fake device and a manual
// clock.

#include "media/voice_engine.h"
#include "tests/media/media_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vl {
namespace {

using Buffer = std::vector<int16_t>;

Buffer constant(int16_t v) { return Buffer(VoiceEngine::kFrame, v); }

class Capture : public ::testing::Test {
protected:
  Capture() : engine(clock.clock(), fake.system()) {
    engine.running = true; // the capture path alone: no devices, no mixer
    engine.noiseReduction = false;
    engine.onPacket = [this](const VoicePacket& p) { packets.push_back(p); };
  }
  ~Capture() override { engine.running = false; }

  // Feeds one buffer and tells whether it was sent.
  bool feed(const Buffer& b) {
    const size_t before = packets.size();
    engine.onWaveInData(b.data(), b.size() * 2);
    return packets.size() > before;
  }
  size_t loopedFrames() {
    std::lock_guard<std::mutex> lock(engine.peersMutex);
    auto it = engine.peerStreams.find(0);
    return it == engine.peerStreams.end() ? 0 : it->second.frames.size();
  }
  VoiceEngine::Frame lastLooped() {
    std::lock_guard<std::mutex> lock(engine.peersMutex);
    return engine.peerStreams.at(0).frames.back();
  }

  test::ManualClock clock;
  test::FakeAudio fake;
  VoiceEngine engine;
  std::vector<VoicePacket> packets;
};

TEST(VoiceLimiter, BendsPeaksAbove22000) {
  const std::pair<int16_t, int16_t> cases[] = {
      {0, 0},           {21999, 21999},   {22000, 22000},   {22001, 22000}, {-22001, -22000},
      {25000, 24307},   {-25000, -24307}, {32767, 27184},   {-32768, -27184},
  };
  for (auto [in, out] : cases) EXPECT_EQ(VoiceEngine::limiter(in), out) << in;
}

TEST_F(Capture, LoudFrameBecomesAPacketWithTheEngineFields) {
  engine.senderId = 0xA1B2C3D4;
  engine.room = 6;
  engine.megaphone = true;
  engine.seq = 65535;
  ASSERT_TRUE(feed(constant(25000)));
  engine.megaphone = false;
  ASSERT_TRUE(feed(constant(25000)));
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].seq, 65535);
  EXPECT_EQ(packets[1].seq, 0); // wraps
  EXPECT_EQ(packets[0].sender, 0xA1B2C3D4u);
  EXPECT_EQ(packets[0].room, 6);
  EXPECT_EQ(packets[0].flags, VoicePacket::kMegaphone);
  EXPECT_EQ(packets[1].flags, 0);
  EXPECT_TRUE(engine.speaking);
  // The frame carries the limited samples, coded from the engine's state:
  // the second frame's header continues the first.
  VoiceEngine::Frame d{};
  adpcm::decodeFrame(packets[1].frame.data(), d.data());
  EXPECT_NEAR(d.back(), 24307, 40);
  VoiceEngine::Frame first{};
  adpcm::decodeFrame(packets[0].frame.data(), first.data());
  EXPECT_EQ(static_cast<int16_t>(packets[1].frame[0] | packets[1].frame[1] << 8), first.back());
}

TEST_F(Capture, ShortBufferOrStoppedEngineDoesNothing) {
  const Buffer loud = constant(20000);
  engine.onWaveInData(loud.data(), 638);
  EXPECT_TRUE(packets.empty());
  EXPECT_EQ(engine.level, 0.0f);
  engine.running = false;
  engine.onWaveInData(loud.data(), 640);
  EXPECT_TRUE(packets.empty());
  EXPECT_EQ(engine.level, 0.0f);
}

TEST_F(Capture, GainIsClampedAndTruncated) {
  engine.micTest = true; // the processed frame shows in the loop-back
  struct Case {
    float gain;
    int16_t in, out;
  };
  const Case cases[] = {{2.0f, 1000, 2000}, {2.0f, 20000, 32767}, {2.0f, -20000, -32767},
                        {0.5f, 3, 1},       {0.5f, -3, -1},       {3.0f, -32768, -32767}};
  for (const Case& c : cases) {
    engine.micGain = c.gain;
    clock.advance(20);
    engine.lastVoiceMs = clock.monotonicMs(); // inside the hang-over: always looped back
    feed(constant(c.in));
    EXPECT_EQ(lastLooped()[100], c.out) << c.gain << " " << c.in;
  }
  EXPECT_TRUE(packets.empty());
  EXPECT_FALSE(engine.speaking); // a microphone test is not speech to the others
}

TEST_F(Capture, MutedSendsNothingAndTheMeterFalls) {
  engine.level = 0.5f;
  engine.muted = true;
  for (float expected : {0.4f, 0.32f, 0.256f}) {
    EXPECT_FALSE(feed(constant(20000)));
    EXPECT_FLOAT_EQ(engine.level, expected);
    EXPECT_FALSE(engine.speaking);
  }
  engine.level = -1.0f;
  feed(constant(20000));
  EXPECT_EQ(engine.level, 0.0f);

  // Deafened counts as muted.
  engine.muted = false;
  engine.deafened = true;
  EXPECT_FALSE(feed(constant(20000)));

  // A microphone test still hears the own voice, muted or not.
  engine.micTest = true;
  EXPECT_FALSE(feed(constant(20000)));
  EXPECT_EQ(loopedFrames(), 1u);
  EXPECT_GT(engine.level, 0.9f);
}

TEST_F(Capture, LoopBackKeepsEightFrames) {
  engine.micTest = true;
  for (int i = 0; i < 12; ++i) {
    clock.advance(20);
    feed(constant(static_cast<int16_t>(1000 + i)));
  }
  EXPECT_EQ(loopedFrames(), 8u);
  EXPECT_EQ(lastLooped()[0], 1011);
  std::lock_guard<std::mutex> lock(engine.peersMutex);
  EXPECT_EQ(engine.peerStreams.at(0).frames.front()[0], 1004);
  EXPECT_EQ(engine.peerStreams.at(0).lastPacketMs, clock.monotonicMs());
}

TEST_F(Capture, MeterRisesAtOnceAndFallsSmoothly) {
  feed(constant(2250)); // rms 2250: target 0.5
  EXPECT_FLOAT_EQ(engine.level, 0.5f);
  feed(constant(0));
  EXPECT_FLOAT_EQ(engine.level, 0.4f);
  feed(constant(9000)); // above 4500: the meter is full
  EXPECT_FLOAT_EQ(engine.level, 1.0f);
}

// Hang-over: a quiet frame within 319 ms of the last loud one is still sent;
// later it is not, and only then does the noise floor learn from it.
TEST_F(Capture, HangOverEndsAfter319Milliseconds) {
  const struct {
    int64_t gapMs;
    bool sent;
  } cases[] = {{20, true}, {300, true}, {319, true}, {320, false}, {1000, false}};
  for (const auto& c : cases) {
    engine.noiseFloor = 260;
    ASSERT_TRUE(feed(constant(8000)));
    clock.advance(c.gapMs);
    EXPECT_EQ(feed(constant(100)), c.sent) << c.gapMs;
    EXPECT_EQ(engine.speaking, c.sent) << c.gapMs;
    EXPECT_DOUBLE_EQ(engine.noiseFloor, c.sent ? 260.0 : 0.06 * 100 + 0.94 * 260) << c.gapMs;
    clock.advance(1000);
  }
}

TEST_F(Capture, NoiseFloorStaysWithinItsBoundsAndTheThresholdAbove500) {
  clock.advance(1000);
  for (int i = 0; i < 200; ++i) feed(constant(0));
  EXPECT_DOUBLE_EQ(engine.noiseFloor, 80.0);
  // With the floor at 80 the threshold is 500, not 1.65 x 80.
  EXPECT_FALSE(feed(constant(499)));
  EXPECT_TRUE(feed(constant(500)));
  clock.advance(1000);
  // Frames just under the threshold drag the floor up until it stops at 2200.
  for (int i = 0; i < 3000; ++i) {
    const double threshold = std::max(1.65 * engine.noiseFloor, 500.0);
    ASSERT_FALSE(feed(constant(static_cast<int16_t>(std::min(threshold - 1, 32000.0)))));
    ASSERT_LE(engine.noiseFloor, 2200.0);
  }
  EXPECT_DOUBLE_EQ(engine.noiseFloor, 2200.0);

  // A manual threshold is used as set.
  engine.autoThreshold = false;
  engine.vadThreshold = 900;
  EXPECT_FALSE(feed(constant(899)));
  EXPECT_TRUE(feed(constant(900)));
}

TEST_F(Capture, PushToTalk) {
  struct Case {
    const char* what;
    bool typing, held, installed, micTest, sent, speaking, looped;
  };
  const Case cases[] = {
      {"held", false, true, true, false, true, true, false},
      {"held while typing", true, true, true, false, false, false, false},
      {"released", false, false, true, false, false, false, false},
      {"no key reader", false, true, false, false, false, false, false},
      {"held in a microphone test", false, true, true, true, false, false, true},
  };
  engine.pushToTalk = true;
  engine.pttKey = 0x42;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    packets.clear();
    {
      std::lock_guard<std::mutex> lock(engine.peersMutex);
      engine.peerStreams.clear();
    }
    engine.typingInField = c.typing;
    engine.micTest = c.micTest;
    const bool held = c.held;
    if (c.installed)
      engine.setKeyState([held](int32_t key) { return held && key == 0x42; });
    else
      engine.setKeyState(nullptr);
    // Quiet on purpose: push-to-talk does not look at the level.
    EXPECT_EQ(feed(constant(50)), c.sent);
    EXPECT_EQ(engine.speaking, c.speaking);
    EXPECT_EQ(loopedFrames(), c.looped ? 1u : 0u);
  }
  // The key asked for is the configured one.
  engine.typingInField = false;
  engine.micTest = false;
  engine.setKeyState([](int32_t key) { return key == 0x42; });
  engine.pttKey = 0x56;
  EXPECT_FALSE(feed(constant(50)));
  // Push-to-talk leaves the noise floor alone.
  EXPECT_DOUBLE_EQ(engine.noiseFloor, 260.0);
}

// With clean-up on, a steady offset is filtered away and the gate glides
// across a frame from its old gain to the new one.
TEST_F(Capture, HighPassAndGate) {
  engine.noiseReduction = true;
  engine.micTest = true;
  for (int i = 0; i < 10; ++i) {
    engine.lastVoiceMs = clock.monotonicMs();
    feed(constant(8000));
  }
  double squares = 0;
  for (int16_t s : lastLooped()) squares += double(s) * s;
  EXPECT_LT(std::sqrt(squares / 320), 5.0);

  // Quiet frames close the gate to its floor of 0.08...
  for (int i = 0; i < 40; ++i) feed(test::tone(300, 16000, 320, 20));
  EXPECT_NEAR(engine.gateGain, 0.08f, 0.005f);
  // ...and a loud one opens it by 80% of the way, gliding over the frame.
  engine.lastVoiceMs = clock.monotonicMs();
  feed(test::tone(1000, 16000, 320, 10000));
  EXPECT_NEAR(engine.gateGain, 0.08f + 0.92f * 0.8f, 0.01f);
  const VoiceEngine::Frame f = lastLooped();
  int early = 0, late = 0;
  for (size_t i = 0; i < 48; ++i) early = std::max(early, std::abs(int(f[i])));
  for (size_t i = 272; i < 320; ++i) late = std::max(late, std::abs(int(f[i])));
  EXPECT_LT(early * 3, late);
  // Closing is slower: a quarter of the way.
  const float open = engine.gateGain;
  feed(test::tone(300, 16000, 320, 20));
  EXPECT_NEAR(engine.gateGain, open + (0.08f - open) * 0.25f, 0.01f);
}

} // namespace
} // namespace vl
