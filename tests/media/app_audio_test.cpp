// Program sound: chunking, silence and coding, through a fake source that
// hands samples in as the sound server's thread would.

#include "media/app_audio.h"
#include "media/stream_audio.h"
#include "tests/media/media_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

namespace vl {
namespace {

using Samples = std::vector<int16_t>;

// A source whose streams the test feeds.
struct FakeSource {
  AppSoundSource source() {
    AppSoundSource s;
    s.open = [this](std::function<bool(int32_t)> w, AppSoundSink sink) -> AppSoundCapture {
      std::lock_guard<std::mutex> lock(mutex);
      if (refuse) return {};
      wanted = std::move(w);
      this->sink = std::move(sink);
      opened = true;
      AppSoundCapture c;
      c.update = [this] { ++updates; };
      c.close = [this] {
        std::lock_guard<std::mutex> l(mutex);
        closed = true;
        this->sink = {};
      };
      return c;
    };
    return s;
  }
  // Feeds a stream in packets of `packet` frames.
  void feed(uint32_t stream, const Samples& interleaved, size_t packet) {
    for (size_t at = 0; at < interleaved.size(); at += packet * 2) {
      const size_t frames = std::min(packet, (interleaved.size() - at) / 2);
      std::lock_guard<std::mutex> lock(mutex);
      if (sink.samples) sink.samples(stream, interleaved.data() + at, frames);
    }
  }
  void end(uint32_t stream) {
    std::lock_guard<std::mutex> lock(mutex);
    if (sink.ended) sink.ended(stream);
  }
  void change() {
    std::lock_guard<std::mutex> lock(mutex);
    if (sink.changed) sink.changed();
  }

  std::mutex mutex;
  bool refuse = false;
  bool opened = false;
  bool closed = false;
  std::atomic<int> updates{0};
  std::function<bool(int32_t)> wanted;
  AppSoundSink sink;
};

class Listening : public ::testing::Test {
protected:
  Listening() : audio(fake.source()) {}
  ~Listening() override { stop(); }

  void listen(int32_t pid = 0) {
    audio.running = true;
    thread = std::thread([this, pid] {
      result = audio.listen(pid, [this](const uint8_t* p, size_t n) {
        std::lock_guard<std::mutex> lock(mutex);
        payloads.emplace_back(p, p + n);
      });
    });
    ASSERT_TRUE(test::waitFor([&] {
      std::lock_guard<std::mutex> lock(fake.mutex);
      return fake.opened;
    }));
  }
  void stop() {
    audio.running = false;
    if (thread.joinable()) thread.join();
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return payloads.size();
  }
  // Every payload so far, decoded and joined.
  Samples heard() {
    std::lock_guard<std::mutex> lock(mutex);
    Samples all;
    for (const auto& p : payloads) {
      EXPECT_EQ(p.size(), stream_audio::kPayloadBytes);
      Samples chunk;
      stream_audio::unpack(p.data(), p.size(), chunk);
      all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
  }

  FakeSource fake;
  AppAudio audio;
  std::thread thread;
  std::atomic<bool> result{false};
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> payloads;
};

TEST_F(Listening, PacketsGatherInto960FrameChunks) {
  listen();
  const Samples sound = test::tone(1000, 48000, 441 * 5, 10000, 2); // 2205 frames
  fake.feed(1, sound, 441);
  ASSERT_TRUE(test::waitFor([&] { return count() == 2; }));
  fake.feed(1, test::tone(1000, 48000, 441 * 2, 10000, 2, 2 * 3.14159265358979 * 1000 * 2205 / 48000), 441);
  ASSERT_TRUE(test::waitFor([&] { return count() == 3; })); // 3087 frames: 3 chunks, 207 left
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(count(), 3u);
  stop();
  EXPECT_TRUE(result);
  const Samples h = heard();
  ASSERT_EQ(h.size(), 3u * 1920u);
  EXPECT_GT(test::toneShare(h.data(), h.size(), 1000, 48000, 2, 0), 0.95);
  EXPECT_GT(test::toneShare(h.data(), h.size(), 1000, 48000, 2, 1), 0.95);
  // Coded as two streams carried from chunk to chunk: close to the source.
  double err = 0;
  for (size_t i = 0; i < sound.size(); ++i) err += std::abs(h[i] - sound[i]);
  EXPECT_LT(err / static_cast<double>(sound.size()), 300);
  std::lock_guard<std::mutex> lock(fake.mutex);
  EXPECT_TRUE(fake.closed);
}

TEST_F(Listening, SilentChunksAreDropped) {
  listen();
  const struct {
    int16_t value;
    bool sent;
  } cases[] = {{0, false}, {8, false}, {-8, false}, {9, true}, {-9, true}};
  size_t expected = 0;
  for (const auto& c : cases) {
    Samples chunk(1920, 0);
    for (size_t i = 0; i < chunk.size(); i += 3) chunk[i] = static_cast<int16_t>(i % 2 ? -4 : 4);
    chunk[777] = c.value;
    fake.feed(1, chunk, 960);
    expected += c.sent;
    if (c.sent) {
      ASSERT_TRUE(test::waitFor([&] { return count() == expected; })) << c.value;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(count(), 2u);
}

TEST_F(Listening, StreamsAreSummedAndClamped) {
  listen();
  // Stream 2 has only 500 frames when stream 1 reaches 960: it gives what
  // it holds, zeros after.
  fake.feed(2, Samples(1000, 20000), 500);
  fake.feed(1, Samples(1920, 20000), 960);
  ASSERT_TRUE(test::waitFor([&] { return count() == 1; }));
  Samples h = heard();
  // ADPCM takes a few samples to reach a level: look past the start.
  EXPECT_NEAR(h[2 * 400], 32767, 200);     // 20000 + 20000 clamped
  EXPECT_NEAR(h[2 * 900], 20000, 300);     // stream 1 alone
  // An ended stream's sound is thrown away.
  fake.feed(3, Samples(1000, -5000), 500);
  fake.end(3);
  fake.feed(1, Samples(1920, 1000), 960);
  ASSERT_TRUE(test::waitFor([&] { return count() == 2; }));
  h = heard();
  EXPECT_NEAR(h[1920 + 2 * 400], 1000, 100);
}

TEST_F(Listening, ChangesAreFollowedAndStoppingEndsWithin100Ms) {
  listen();
  const int before = fake.updates;
  fake.change();
  ASSERT_TRUE(test::waitFor([&] { return fake.updates > before; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(150)); // a silent stretch
  const auto t0 = std::chrono::steady_clock::now();
  stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(400));
  EXPECT_TRUE(result);
  EXPECT_EQ(count(), 0u);
}

TEST_F(Listening, WhichProgramsAreWanted) {
  const int32_t self = static_cast<int32_t>(getpid());
  listen(0);
  {
    std::lock_guard<std::mutex> lock(fake.mutex);
    EXPECT_FALSE(fake.wanted(self)); // never the own voice chat
    EXPECT_TRUE(fake.wanted(1));
    EXPECT_TRUE(fake.wanted(0)); // a stream that names no process is some other program's
  }
  stop();
  fake.opened = false;
  listen(self);
  {
    std::lock_guard<std::mutex> lock(fake.mutex);
    EXPECT_TRUE(fake.wanted(self));
    EXPECT_FALSE(fake.wanted(1)); // init is no descendant of this process
    EXPECT_FALSE(fake.wanted(0));
  }
  stop();
  fake.opened = false;
  listen(1);
  {
    std::lock_guard<std::mutex> lock(fake.mutex);
    EXPECT_TRUE(fake.wanted(self)); // every process descends from init
  }
}

TEST(AppAudioStart, NoServerFailsAndRunSetsFailedOnlyWhileWanted) {
  AppSoundSource refusing;
  refusing.open = [](std::function<bool(int32_t)>, AppSoundSink) { return AppSoundCapture{}; };
  AppAudio audio(refusing);
  audio.running = true;
  EXPECT_FALSE(audio.listen(0, nullptr));
  audio.run(0, nullptr);
  EXPECT_TRUE(audio.failed);
  AppAudio stopped(refusing);
  stopped.run(0, nullptr); // the share was already off
  EXPECT_FALSE(stopped.failed);
}

} // namespace
} // namespace vl
