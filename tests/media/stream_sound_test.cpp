// Stream sound: the payload format, and the speaker's queue and buffers
// against a fake device, one visit at a time.

#include "media/stream_audio.h"
#include "media/stream_speaker.h"
#include "tests/media/media_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <numeric>

namespace vl {
namespace {

using Samples = std::vector<int16_t>;

TEST(StreamAudio, PayloadHoldsThreeBlocksOfLeftThenRight) {
  // Frames coding constant values decode to them exactly: a predictor in
  // the header and codes that change nothing (code 0 at step 7 adds 0).
  uint8_t payload[stream_audio::kPayloadBytes] = {};
  auto frame = [&](size_t k, int16_t value) {
    uint8_t* f = payload + k * adpcm::kFrameBytes;
    f[0] = static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xFF);
    f[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
  };
  for (size_t b = 0; b < 3; ++b) {
    frame(2 * b, static_cast<int16_t>(1000 + b));
    frame(2 * b + 1, static_cast<int16_t>(-2000 - b));
  }
  Samples out{1, 2, 3};
  ASSERT_TRUE(stream_audio::unpack(payload, sizeof payload, out));
  ASSERT_EQ(out.size(), 1920u);
  for (size_t j = 0; j < 960; ++j) {
    ASSERT_EQ(out[2 * j], 1000 + static_cast<int>(j / 320)) << j;
    ASSERT_EQ(out[2 * j + 1], -2000 - static_cast<int>(j / 320)) << j;
  }
  // A payload cut short is refused rather than read past its end.
  Samples untouched{7};
  EXPECT_FALSE(stream_audio::unpack(payload, 983, untouched));
  EXPECT_EQ(untouched, Samples{7});
}

TEST(StreamAudio, PackAndUnpackCarryBothChannelsAcrossChunks) {
  const Samples left = test::tone(440, 48000, 4 * 960, 12000);
  const Samples right = test::tone(1000, 48000, 4 * 960, 8000);
  adpcm::State l, r;
  Samples heard;
  for (size_t c = 0; c < 4; ++c) {
    Samples chunk(1920);
    for (size_t j = 0; j < 960; ++j) {
      chunk[2 * j] = left[c * 960 + j];
      chunk[2 * j + 1] = right[c * 960 + j];
    }
    uint8_t payload[stream_audio::kPayloadBytes];
    stream_audio::pack(chunk.data(), payload, l, r);
    // Each channel continues its own coder: left frame 1's header is the
    // left coder's state after frame 0.
    Samples out;
    ASSERT_TRUE(stream_audio::unpack(payload, sizeof payload, out));
    EXPECT_EQ(static_cast<int16_t>(payload[2 * 164] | payload[2 * 164 + 1] << 8), out[2 * 319]);
    EXPECT_EQ(static_cast<int16_t>(payload[3 * 164] | payload[3 * 164 + 1] << 8), out[2 * 319 + 1]);
    heard.insert(heard.end(), out.begin(), out.end());
  }
  EXPECT_GT(test::toneShare(heard.data(), heard.size(), 440, 48000, 2, 0), 0.95);
  EXPECT_GT(test::toneShare(heard.data(), heard.size(), 1000, 48000, 2, 1), 0.95);
  EXPECT_LT(test::toneShare(heard.data(), heard.size(), 1000, 48000, 2, 0), 0.05);
}

Samples chunkOf(int16_t value, size_t n = 1920) { return Samples(n, value); }

class Speaker : public ::testing::Test {
protected:
  Speaker() : speaker(fake.system()), device(fake.system().openPlayback(-1, AudioFormat{48000, 2}, 4, 1920)) {}

  // Runs one visit; the slots it wrote.
  std::vector<int32_t> visit() {
    const size_t before = fake.writes.size();
    speaker.visit(device, waiting);
    std::vector<int32_t> slots;
    for (size_t i = before; i < fake.writes.size(); ++i) slots.push_back(fake.writes[i].slot);
    return slots;
  }
  size_t queued() {
    std::lock_guard<std::mutex> lock(speaker.queueMutex);
    return speaker.queue.size();
  }

  test::FakeAudio fake;
  StreamSpeaker speaker;
  AudioPlayback device;
  bool waiting = true;
};

TEST_F(Speaker, WaitsForFourChunksThenFillsEveryBufferInOneVisit) {
  for (int16_t i = 1; i <= 3; ++i) {
    speaker.push(chunkOf(i));
    EXPECT_TRUE(visit().empty());
    EXPECT_TRUE(waiting);
  }
  speaker.push(chunkOf(4));
  EXPECT_EQ(visit(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_FALSE(waiting);
  EXPECT_EQ(fake.writes[0].samples[0], 1);
  EXPECT_EQ(fake.writes[3].samples[1919], 4);
  EXPECT_EQ(fake.waits, 4); // every visit ends in one wait
  // Playing: a single chunk is played at once, on the next free buffer.
  fake.busy = {0, 1, 3};
  speaker.push(chunkOf(5));
  EXPECT_EQ(visit(), std::vector<int32_t>{2});
}

TEST_F(Speaker, ReturnsToWaitingOnlyWhenTheDeviceRunsDry) {
  for (int16_t i = 1; i <= 4; ++i) speaker.push(chunkOf(i));
  EXPECT_EQ(visit(), (std::vector<int32_t>{0, 1, 2, 3}));
  // Buffer 0 played, the others still play, nothing queued: still playing.
  fake.busy = {1, 2, 3};
  EXPECT_TRUE(visit().empty());
  EXPECT_FALSE(waiting);
  speaker.push(chunkOf(5));
  EXPECT_EQ(visit(), std::vector<int32_t>{0});
  // Every buffer played and nothing queued: back to waiting for four chunks.
  fake.busy.clear();
  EXPECT_TRUE(visit().empty());
  EXPECT_TRUE(waiting);
  for (int16_t i = 6; i <= 8; ++i) speaker.push(chunkOf(i));
  EXPECT_TRUE(visit().empty());
  speaker.push(chunkOf(9));
  EXPECT_EQ(visit().size(), 4u);
}

// A device that plays its buffers in the order written, 20 ms each, on a
// clock that only the speaker's waits move: 10 ms at a time.
struct TimedDevice {
  std::deque<int32_t> playing; // slots, oldest first
  int32_t playedMs = 0;        // of the oldest
  int32_t nowMs = 0;
  int32_t firstSoundMs = -1;
  std::vector<int32_t> silentMs; // 10 ms windows without sound after the first

  AudioPlayback playback() {
    AudioPlayback p;
    p.queued = [this](int32_t slot) { return std::find(playing.begin(), playing.end(), slot) != playing.end(); };
    p.write = [this](int32_t slot, const int16_t*) { playing.push_back(slot); };
    p.wait = [this](int32_t ms) {
      for (int32_t t = 0; t < ms; t += 10, nowMs += 10) {
        if (playing.empty()) {
          if (firstSoundMs >= 0) silentMs.push_back(nowMs);
          continue;
        }
        if (firstSoundMs < 0) firstSoundMs = nowMs;
        playedMs += 10;
        if (playedMs == 20) {
          playing.pop_front();
          playedMs = 0;
        }
      }
    };
    return p;
  }
};

// How the chunks of a share reach the watcher: steady, late by a part of a
// chunk, in bursts of a capture that delivers 60 ms at a time, or held up
// for a moment as when the program's output moves. Once playing, the
// speaker never goes silent while the stream keeps its pace.
TEST(SpeakerTiming, ChunksThatKeepTheirPaceNeverLeaveASilence) {
  struct Case {
    const char* name;
    std::function<int32_t(int32_t)> arrivalMs; // of chunk i
  };
  const Case cases[] = {
      {"steady", [](int32_t i) { return i * 20 + 5; }},
      {"late by 15 ms every third", [](int32_t i) { return i * 20 + (i % 3 == 0 ? 15 : 0); }},
      {"bursts of 60 ms", [](int32_t i) { return i / 3 * 60 + 55; }},
      {"bursts of 60 ms, 10 ms late every other",
       [](int32_t i) { return i / 3 * 60 + (i / 3 % 2 == 0 ? 10 : 0); }},
      {"held up 60 ms once", [](int32_t i) { return i * 20 + (i >= 50 && i < 53 ? (53 - i) * 20 : 0); }},
      {"up to 30 ms late, in order", [](int32_t i) {
         // A fixed pseudo-random lateness, never overtaking the chunk before.
         int32_t at = 0;
         for (int32_t k = 0, late = 0; k <= i; ++k) {
           late = static_cast<int32_t>((static_cast<uint32_t>(k) * 2654435761u >> 16) % 30);
           at = std::max(at, k * 20 + late);
         }
         return at;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeAudio fake;
    StreamSpeaker speaker(fake.system());
    TimedDevice device;
    AudioPlayback playback = device.playback();
    bool waiting = true;
    const int32_t chunks = 150; // 3 s
    int32_t next = 0;
    while (device.nowMs < c.arrivalMs(chunks - 1)) {
      while (next < chunks && c.arrivalMs(next) <= device.nowMs) {
        speaker.push(chunkOf(1));
        ++next;
      }
      speaker.visit(playback, waiting);
    }
    EXPECT_GE(device.firstSoundMs, 0);
    EXPECT_LE(device.firstSoundMs, c.arrivalMs(StreamSpeaker::kStartChunks - 1) + 10);
    EXPECT_EQ(device.silentMs, std::vector<int32_t>{});
  }
}

TEST_F(Speaker, BacklogLosesItsTenOldest) {
  for (int16_t i = 1; i <= 15; ++i) speaker.push(chunkOf(i));
  EXPECT_EQ(queued(), 15u);
  speaker.push(chunkOf(16));
  EXPECT_EQ(queued(), 6u);
  std::lock_guard<std::mutex> lock(speaker.queueMutex);
  EXPECT_EQ(speaker.queue.front()[0], 11);
  EXPECT_EQ(speaker.queue.back()[0], 16);
}

TEST_F(Speaker, VolumeClampsAndShortChunksArePadded) {
  speaker.volume = 2.0f;
  speaker.push(Samples{20000, -20000, 100, -100});
  for (int i = 0; i < 3; ++i) speaker.push(chunkOf(0));
  visit();
  const Samples& first = fake.writes.at(0).samples;
  EXPECT_EQ(first[0], 32767);
  EXPECT_EQ(first[1], -32767);
  EXPECT_EQ(first[2], 200);
  EXPECT_EQ(first[3], -200);
  EXPECT_TRUE(std::all_of(first.begin() + 4, first.end(), [](int16_t v) { return v == 0; }));
  // At volume 0 the queue still drains, in silence.
  speaker.volume = 0.0f;
  fake.busy.clear();
  for (int i = 0; i < 3; ++i) speaker.push(chunkOf(9000));
  fake.writes.clear();
  visit();
  ASSERT_EQ(fake.writes.size(), 3u);
  for (const auto& w : fake.writes) EXPECT_EQ(w.samples, Samples(1920, 0));
  EXPECT_EQ(queued(), 0u);
}

// The playback thread itself: start, play, stop and start again.
TEST(SpeakerThread, PlaysOnTheFirstDeviceOfItsNameAndStopDiscards) {
  test::FakeAudio fake;
  fake.outputs = {u"Altavoces", u"HDMI", u"HDMI"};
  StreamSpeaker speaker(fake.system());
  for (int16_t i = 1; i <= 5; ++i) speaker.push(chunkOf(i));
  speaker.start(u"HDMI"); // starting discards what was queued before
  ASSERT_TRUE(test::waitFor([&] {
    std::lock_guard<std::mutex> lock(fake.mutex);
    return !fake.playbackNumbers.empty();
  }));
  {
    std::lock_guard<std::mutex> lock(fake.mutex);
    EXPECT_EQ(fake.playbackNumbers.back(), 1); // the voice engine's rule: the first
    EXPECT_EQ(fake.playbackFormat.rate, 48000);
    EXPECT_EQ(fake.playbackFormat.channels, 2);
    EXPECT_EQ(fake.playbackSlotSamples, 1920);
  }
  for (int16_t i = 1; i <= 4; ++i) speaker.push(chunkOf(i));
  ASSERT_TRUE(test::waitFor([&] { return fake.writeCount() == 4; }));
  {
    std::lock_guard<std::mutex> lock(fake.mutex);
    EXPECT_EQ(fake.writes[0].samples[0], 1);
    EXPECT_EQ(fake.writes[3].samples[0], 4);
  }
  speaker.stop();
  EXPECT_EQ(fake.playbackCloses, 1);

  // Unknown name: the default device. Three chunks wait for a fourth; a
  // stop discards them, and the next start waits for four again.
  speaker.start(u"Bocinas");
  for (int i = 0; i < 3; ++i) speaker.push(chunkOf(7));
  auto waitsPassed = [&](int n) {
    return test::waitFor([&] {
      std::lock_guard<std::mutex> lock(fake.mutex);
      return fake.waits > n;
    });
  };
  int waits = 0;
  {
    std::lock_guard<std::mutex> lock(fake.mutex);
    waits = fake.waits;
  }
  ASSERT_TRUE(waitsPassed(waits + 2));
  EXPECT_EQ(fake.writeCount(), 4u);
  speaker.stop();
  {
    std::lock_guard<std::mutex> lock(speaker.queueMutex);
    EXPECT_TRUE(speaker.queue.empty());
  }
  speaker.start(u"Bocinas");
  speaker.push(chunkOf(8));
  {
    std::lock_guard<std::mutex> lock(fake.mutex);
    waits = fake.waits;
  }
  ASSERT_TRUE(waitsPassed(waits + 2));
  EXPECT_EQ(fake.writeCount(), 4u);
  speaker.stop();
  std::lock_guard<std::mutex> lock(fake.mutex);
  EXPECT_EQ(fake.playbackNumbers, (std::vector<int32_t>{1, -1, -1}));
}

TEST(SpeakerThread, WithoutADeviceItKeepsQueueingAndStopsPromptly) {
  test::FakeAudio fake;
  fake.failPlayback = true;
  StreamSpeaker speaker(fake.system());
  speaker.start(u"");
  for (int16_t i = 0; i < 40; ++i) speaker.push(chunkOf(i));
  {
    std::lock_guard<std::mutex> lock(speaker.queueMutex);
    EXPECT_LE(speaker.queue.size(), 15u);
  }
  const auto t0 = std::chrono::steady_clock::now();
  speaker.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

} // namespace
} // namespace vl
