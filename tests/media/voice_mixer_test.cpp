// Receiving and mixing: jitter queues, clips, the chime and the mixer's
// schedule, one tick at a time against a fake device and a manual clock.

#include "media/voice_engine.h"
#include "tests/media/media_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <optional>

namespace vl {
namespace {

using Buffer = std::vector<int16_t>;
using Frame = VoiceEngine::Frame;

VoicePacket packetOf(uint32_t sender, const Buffer& samples) {
  VoicePacket p;
  p.sender = sender;
  adpcm::State fresh;
  adpcm::encodeFrame(samples.data(), p.frame.data(), fresh);
  return p;
}

Frame decoded(const VoicePacket& p) {
  Frame f{};
  adpcm::decodeFrame(p.frame.data(), f.data());
  return f;
}

Buffer ramp(int16_t from, int16_t step) {
  Buffer b(320);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<int16_t>(from + step * static_cast<int16_t>(i % 50));
  return b;
}

class Mixer : public ::testing::Test {
protected:
  Mixer() : engine(clock.clock(), fake.system()) {
    engine.running = true; // ticks driven by the test: no mixer thread
    engine.waveOut = fake.system().openPlayback(-1, AudioFormat{16000, 1}, 4, 320);
    engine.playing = true;
  }
  ~Mixer() override { engine.running = false; }

  // Runs one tick; the buffer it wrote, or nothing.
  std::optional<Buffer> tick() {
    const size_t before = fake.writes.size();
    engine.mixTick();
    if (fake.writes.size() == before) return std::nullopt;
    return fake.writes.back().samples;
  }
  size_t queued(uint32_t sender) {
    std::lock_guard<std::mutex> lock(engine.peersMutex);
    auto it = engine.peerStreams.find(sender);
    return it == engine.peerStreams.end() ? 0 : it->second.frames.size();
  }
  bool hasStream(uint32_t sender) {
    std::lock_guard<std::mutex> lock(engine.peersMutex);
    return engine.peerStreams.count(sender) > 0;
  }
  void addClip(Buffer samples) {
    std::lock_guard<std::mutex> lock(engine.peersMutex);
    engine.clips.push_back(VoiceEngine::Clip{std::move(samples), 0});
  }

  test::ManualClock clock;
  test::FakeAudio fake;
  VoiceEngine engine;
};

TEST_F(Mixer, NothingToPlayWritesNothing) {
  EXPECT_FALSE(tick());
  EXPECT_TRUE(fake.writes.empty());
}

TEST_F(Mixer, NinthFrameDropsTheOldestAndEachTickTakesOne) {
  std::vector<VoicePacket> sent;
  for (int i = 0; i < 9; ++i) {
    sent.push_back(packetOf(7, ramp(static_cast<int16_t>(100 * i), 3)));
    engine.pushIncomingPacket(sent.back());
    EXPECT_LE(queued(7), 8u);
  }
  EXPECT_EQ(queued(7), 8u);
  for (int i = 1; i < 9; ++i) {
    auto out = tick();
    ASSERT_TRUE(out) << i;
    const Frame want = decoded(sent[static_cast<size_t>(i)]);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out->begin())) << i;
  }
  EXPECT_FALSE(tick()); // dry: silent, nothing repeated
  // Slots are written in turn.
  ASSERT_EQ(fake.writes.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(fake.writes[i].slot, static_cast<int32_t>(i % 4));
}

TEST_F(Mixer, StreamIsErasedOnlyWhenEmptyAndSilentForMoreThan5000Ms) {
  engine.pushIncomingPacket(packetOf(3, ramp(50, 1)));
  ASSERT_TRUE(tick());
  EXPECT_TRUE(hasStream(3));
  clock.advance(5000);
  tick();
  EXPECT_TRUE(hasStream(3)); // exactly 5000 ms: kept
  clock.advance(1);
  tick();
  EXPECT_FALSE(hasStream(3));

  // One more packet before the limit keeps the stream.
  engine.pushIncomingPacket(packetOf(4, ramp(50, 1)));
  tick();
  clock.advance(4999);
  engine.pushIncomingPacket(packetOf(4, ramp(50, 1)));
  clock.advance(4000);
  tick();
  EXPECT_TRUE(hasStream(4));
  // A stream with frames is drained first, then judged.
  clock.advance(6000);
  engine.pushIncomingPacket(packetOf(5, ramp(50, 1)));
  engine.pushIncomingPacket(packetOf(5, ramp(50, 1)));
  {
    std::lock_guard<std::mutex> lock(engine.peersMutex);
    engine.peerStreams[5].lastPacketMs -= 6000;
  }
  tick();
  EXPECT_TRUE(hasStream(5));
  tick();
  EXPECT_FALSE(hasStream(5));
}

TEST_F(Mixer, LoudSendersAreClampedNeverWrapped) {
  Buffer up(320), down(320);
  for (size_t i = 0; i < 320; ++i) {
    up[i] = static_cast<int16_t>(i < 160 ? 30000 : -30000);
    down[i] = up[i];
  }
  const VoicePacket a = packetOf(1, up), b = packetOf(2, down);
  engine.pushIncomingPacket(a);
  engine.pushIncomingPacket(b);
  const auto out = tick();
  ASSERT_TRUE(out);
  const Frame fa = decoded(a), fb = decoded(b);
  int highs = 0, lows = 0;
  for (size_t k = 0; k < 320; ++k) {
    EXPECT_EQ((*out)[k], std::clamp(fa[k] + fb[k], -32767, 32767)) << k;
    highs += (*out)[k] == 32767;
    lows += (*out)[k] == -32767;
  }
  EXPECT_GT(highs, 50);
  EXPECT_GT(lows, 50);
}

TEST_F(Mixer, VolumesScaleVoicesBeforeClipsAreAdded) {
  const VoicePacket p = packetOf(9, ramp(1000, 37));
  const Frame v = decoded(p);
  const Buffer clip = ramp(-2000, 11);
  struct Case {
    float user, output, clips;
  };
  const Case cases[] = {{1.0f, 1.0f, 0.7f}, {0.5f, 1.0f, 1.0f}, {2.0f, 0.5f, 0.7f}, {1.0f, 0.0f, 1.5f}, {0.0f, 2.0f, 0.0f}};
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(engine.peersMutex);
      engine.userVolumes[9] = c.user;
    }
    engine.outputVolume = c.output;
    engine.clipVolume = c.clips;
    engine.pushIncomingPacket(p);
    addClip(clip);
    const auto out = tick();
    ASSERT_TRUE(out);
    for (size_t k = 0; k < 320; ++k) {
      const auto voice = static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(static_cast<float>(v[k]) * c.user)) * c.output);
      const auto sound = static_cast<int32_t>(static_cast<float>(clip[k]) * c.clips);
      ASSERT_EQ((*out)[k], std::clamp(voice + sound, -32767, 32767)) << c.user << " " << c.output << " " << k;
    }
    EXPECT_EQ(queued(9), 0u); // consumed also at volume 0
  }
}

TEST_F(Mixer, ClipsPlayOutInOrderAndShortOnesGoInOneTick) {
  engine.clipVolume = 1.0f;
  addClip(Buffer(100, 1000)); // shorter than a tick
  addClip(Buffer(700, 10));
  auto first = tick();
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)[0], 1010);
  EXPECT_EQ((*first)[99], 1010);
  EXPECT_EQ((*first)[100], 10);
  {
    std::lock_guard<std::mutex> lock(engine.peersMutex);
    ASSERT_EQ(engine.clips.size(), 1u);
    EXPECT_EQ(engine.clips[0].pos, 320u);
  }
  EXPECT_EQ((*tick())[319], 10);
  auto last = tick();
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)[59], 10);
  EXPECT_EQ((*last)[60], 0);
  EXPECT_FALSE(tick());
}

TEST_F(Mixer, DeafenedDropsVoiceRunsClipsSilentlyAndStillChimes) {
  engine.pushIncomingPacket(packetOf(2, ramp(500, 5))); // before deafening
  engine.deafened = true;
  engine.pushIncomingPacket(packetOf(3, ramp(500, 5)));
  EXPECT_FALSE(hasStream(3));
  addClip(Buffer(400, 5000));
  auto out = tick();
  ASSERT_TRUE(out); // the clip contributes, in silence
  EXPECT_EQ(*out, Buffer(320, 0));
  EXPECT_EQ(queued(2), 1u); // voices are not mixed, nor streams erased
  ASSERT_TRUE(tick());
  EXPECT_FALSE(tick()); // clip over
  engine.startChime();
  out = tick();
  ASSERT_TRUE(out);
  EXPECT_NE(*out, Buffer(320, 0));
  clock.advance(10000);
  tick();
  EXPECT_TRUE(hasStream(2));
}

TEST_F(Mixer, ChimeLasts17TicksAndChangesPitchAtSample2240) {
  engine.outputVolume = 0.0f; // the chime ignores every volume
  engine.clipVolume = 0.0f;
  engine.startChime();
  EXPECT_EQ(engine.chimeLeft, 5333);
  Buffer all;
  int ticks = 0;
  while (auto out = tick()) {
    ++ticks;
    all.insert(all.end(), out->begin(), out->end());
    ASSERT_LE(ticks, 20);
  }
  EXPECT_EQ(ticks, 17);
  EXPECT_EQ(engine.chimeLeft, 0);
  EXPECT_EQ(engine.chimePos, 5333);
  ASSERT_EQ(all.size(), 17u * 320u);
  // The last tick holds 213 samples, then silence.
  for (size_t k = 5333; k < all.size(); ++k) ASSERT_EQ(all[k], 0) << k;
  EXPECT_NE(all[5332], 0);
  EXPECT_GT(test::toneShare(all.data(), 2240, 587.33, 16000), 0.8);
  EXPECT_LT(test::toneShare(all.data(), 2240, 880, 16000), 0.1);
  EXPECT_GT(test::toneShare(all.data() + 2240, 5333 - 2240, 880, 16000), 0.8);
  // A restart plays it from the beginning.
  engine.startChime();
  const auto again = tick();
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::equal(again->begin(), again->end(), all.begin()));
}

TEST_F(Mixer, QueuedBufferOrNoDeviceSkipsTheTick) {
  engine.pushIncomingPacket(packetOf(1, ramp(10, 1)));
  fake.busy = {0};
  EXPECT_FALSE(tick());
  EXPECT_EQ(queued(1), 1u); // nothing consumed while waiting for the device
  fake.busy.clear();
  ASSERT_TRUE(tick());
  EXPECT_EQ(fake.writes.back().slot, 0);

  engine.pushIncomingPacket(packetOf(1, ramp(10, 1)));
  engine.playing = false;
  EXPECT_FALSE(tick());
  EXPECT_EQ(queued(1), 1u);
  engine.playing = true;
  engine.waveOut = {};
  EXPECT_FALSE(tick());
  EXPECT_EQ(queued(1), 1u);
}

TEST_F(Mixer, PacketsWhileStoppedAreDropped) {
  engine.running = false;
  engine.pushIncomingPacket(packetOf(8, ramp(10, 1)));
  EXPECT_FALSE(hasStream(8));
}

// The mixer sleeps to absolute deadlines 20 ms apart; a wake more than
// 80 ms late starts the schedule again from the moment it woke.
TEST(MixerSchedule, AbsoluteDeadlinesWithResyncAfterAStall) {
  struct Case {
    int64_t stallUs;
    std::vector<int64_t> deadlines; // after the start, in ms
  };
  const Case cases[] = {
      {0, {20, 40, 60, 80, 100, 120, 140, 160}},
      {60'000, {20, 40, 60, 80, 100, 120, 140, 160}},   // late but within 80 ms: catch up
      {80'000, {20, 40, 60, 80, 100, 120, 140, 160}},
      {80'001, {20, 40, 60, 80, 100, 200, 220, 240}},   // restarted from the wake
      {500'000, {20, 40, 60, 80, 100, 620, 640, 660}},
  };
  for (const Case& c : cases) {
    test::ManualClock manual;
    test::FakeAudio fake;
    const int64_t start = manual.monotonicUs();
    std::vector<int64_t> deadlines;
    std::vector<int64_t> wakes;
    Clock clock = manual.clock();
    VoiceEngine* running = nullptr;
    clock.sleepUntilUs = [&](int64_t d) {
      deadlines.push_back((d - start) / 1000);
      manual.sleepUntilUs(d);
      if (deadlines.size() == 5) manual.advanceUs(c.stallUs);
      wakes.push_back(manual.monotonicUs());
      if (deadlines.size() == c.deadlines.size()) running->running = false;
    };
    VoiceEngine engine(clock, fake.system());
    running = &engine;
    engine.waveOut = fake.system().openPlayback(-1, AudioFormat{16000, 1}, 4, 320);
    engine.playing = true;
    engine.clips.push_back(VoiceEngine::Clip{Buffer(16000, 100), 0});
    engine.running = true;
    engine.mixerLoop();
    EXPECT_EQ(deadlines, c.deadlines) << c.stallUs;
    // Every wake but the last (which found the engine stopping) mixed once.
    EXPECT_EQ(fake.writes.size(), c.deadlines.size() - 1) << c.stallUs;
  }
}

// Stopping must not wait out the mixer's sleep: the machine's own sleep ends
// when the signal is raised, however far off its deadline.
TEST(MixerSchedule, RaisedSignalEndsTheRealSleepAtOnce) {
  const Clock clock = realClock();
  WakeSignal wake;
  std::atomic<int> result{-1};
  std::thread sleeper([&] { result = clock.sleepUntil(clock.steadyUs() + 600'000'000, wake) ? 1 : 0; });
  wake.raise();
  EXPECT_TRUE(test::waitFor([&] { return result != -1; }, std::chrono::milliseconds(20000)));
  sleeper.join();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(clock.sleepUntil(clock.steadyUs() + 600'000'000, wake)); // still raised: at once
  wake.clear();
  EXPECT_TRUE(clock.sleepUntil(clock.steadyUs() + 1000, wake));
}

// A test's clock keeps its own sleep; the signal is looked at around it.
TEST(MixerSchedule, HandMadeClockSleepsAsItIsUnlessRaised) {
  for (const bool raised : {false, true}) {
    test::ManualClock manual;
    const int64_t start = manual.monotonicUs();
    WakeSignal wake;
    if (raised) wake.raise();
    EXPECT_EQ(manual.clock().sleepUntil(start + 20'000, wake), !raised);
    EXPECT_EQ(manual.monotonicUs(), raised ? start : start + 20'000);
  }
}

// The engine's stop wakes its mixer; a start after it ticks again.
TEST(MixerSchedule, StopAndStartAgainOnTheRealClock) {
  test::FakeAudio fake;
  VoiceEngine engine(realClock(), fake.system());
  for (int round = 0; round < 3; ++round) {
    engine.start();
    engine.startChime();
    const size_t before = fake.writeCount();
    EXPECT_TRUE(test::waitFor([&] { return fake.writeCount() > before; }, std::chrono::milliseconds(20000)));
    engine.stop();
    EXPECT_FALSE(engine.mixer.joinable());
  }
}

} // namespace
} // namespace vl
