/*
 * Tests the sending side of a screen share at three depths. Pure calculations and the controller's
 * per-second step are called directly with invented times and scripted encoder engines, so they
 * need neither a screen nor a thread. The fixture tests run a real share against an Xvfb display:
 * its loop talks to a Probe, which plays the network and records each packet, while Faults bends
 * the libavcodec engine to provoke failures. The last tests start X servers of chosen colour
 * depths and compare grabbed and decoded pictures with what was painted. Results of the loop are
 * awaited with a generous limit, and engine counters without a lock are read only once the share
 * has been stopped.
 */
#include "media/screen_share.h"

#include "media/grabber.h"
#include "media/h264_decoder.h"
#include "media/stream_packet.h"
#include "platform/x11_display.h"
#include "tests/media/capture_fixture.h"
#include "tests/media/media_test_support.h"
#include "tests/media/painter.h"
#include "tests/media/video_fixtures.h"
#include "tests/support/pulse_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vl {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
// Under ThreadSanitizer on a busy machine the tick slows down a lot.
constexpr auto kWait = 30s;

// Monotonic time in microseconds. Only differences between two stamps mean anything; the JPEG test
// uses them to measure the gap between packets.
int64_t steadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The expected values grow from 5,000,000 at 1080p30 with the pixel count to the power 0.75 and
// the frame rate to the power 0.6. For 1280x720 at 30 the pixel ratio is 0.444, which gives a
// factor of 0.544 and so 2,721,655. 320x180 would come to about 340,000 and is lifted to 600,000;
// 2560x1440 at 240 would come to nearly 27 million and is cut to 20,000,000. A frame rate of 0
// ends at the lower clamp too.
TEST(ShareRates, CeilingFollowsSizeAndFrameRateWithinItsClamps) {
  struct Case {
    int32_t w, h, fps;
    uint32_t rate;
  };
  const Case cases[] = {{1280, 720, 30, 2'721'655}, {1920, 1080, 30, 5'000'000}, {2560, 1440, 60, 11'667'991},
                        {640, 360, 15, 634'848},    {320, 180, 30, 600'000},     {2560, 1440, 240, 20'000'000},
                        {1920, 1080, 0, 600'000}};
  for (const Case& c : cases) EXPECT_EQ(shareMaxRate(c.w, c.h, c.fps), c.rate) << c.w << "x" << c.h << "@" << c.fps;
}

// The picture keeps its shape and is only scaled down: 5000x1000 in a box 2560 wide shrinks by
// 0.512 to 2560x512, and 100x50 stays as it is. The one exception is the smallest size, where
// 10x10 comes out as 16x16. Option 1234 stands for a height that is none of the usual ones and
// still has to give a usable box.
TEST(ShareRates, TheBoxOfTheHeightOptionNeverEnlargesAPicture) {
  struct Case {
    int32_t option, w, h;
    PictureSize out;
  };
  const Case cases[] = {{720, 100, 50, {100, 50}},     {1080, 3840, 2160, {1920, 1080}}, {720, 10, 10, {16, 16}},
                        {720, 1920, 1080, {1280, 720}}, {1440, 3840, 2160, {2560, 1440}}, {1234, 5000, 1000, {2560, 512}}};
  for (const Case& c : cases) {
    const PictureSize box = shareBox(c.option);
    EXPECT_EQ(fitInside(c.w, c.h, box.width, box.height), c.out) << c.option << ": " << c.w << "x" << c.h;
  }
}

// An engine over a script: records what it was asked and never encodes.
EncoderEngine recordingEngine(std::vector<uint32_t>& rates, bool canChangeRate) {
  EncoderEngine e;
  e.place = [](H264Encoder& enc, bool hardware) {
    // Dummy objects are enough here: a set transform makes the encoder count as open, and a set
    // activation makes it count as hardware. Nothing behind them is ever used.
    enc.transform = std::make_shared<int>(0);
    if (hardware) enc.activation = std::make_shared<int>(1);
    return true;
  };
  e.configure = [](H264Encoder&) { return true; };
  // The request is recorded even when it is refused, so a test can tell "asked and refused" from
  // "never asked". The vector is held by reference and must outlive the engine and its copies.
  e.setRate = [&rates, canChangeRate](H264Encoder&, uint32_t r) {
    rates.push_back(r);
    return canChangeRate;
  };
  return e;
}

// One slow level per case: 1 cuts by 30 % but stops at half the ceiling, while 2 or a skipped tick
// cuts by 30 % down to 400,000. With a ceiling of 5,000,000, a rate of 3,000,000 at level 1 would
// fall to 2,100,000 and is held at 2,500,000. A clean second adds 250,000. In text mode the
// controller's rate falls as usual but the encoder stays at the ceiling, and a rate of 0 is left
// alone.
TEST(ShareController, EachSecondAdaptsTheRateToTheCongestion) {
  struct Case {
    const char* name;
    int slow;
    bool skipped;
    bool text;
    uint32_t cur, max;
    uint32_t nextCur;
    uint32_t target; // the encoder's rate after the step
  };
  const Case cases[] = {
      {"some viewers slow: -30 %", 1, false, false, 5'000'000, 5'000'000, 3'500'000, 3'500'000},
      {"some viewers slow: not below half the ceiling", 1, false, false, 3'000'000, 5'000'000, 2'500'000, 2'500'000},
      {"some viewers slow at the floor", 1, false, false, 2'500'000, 5'000'000, 2'500'000, 2'500'000},
      {"most viewers slow: down to 400,000", 2, false, false, 1'000'000, 5'000'000, 700'000, 700'000},
      {"most viewers slow: not below 400,000", 2, false, false, 500'000, 5'000'000, 400'000, 400'000},
      {"a tick found the transport full", 0, true, false, 5'000'000, 5'000'000, 3'500'000, 3'500'000},
      {"full transport and slow viewers", 1, true, false, 500'000, 5'000'000, 400'000, 400'000},
      {"a clean second: + ceiling / 20", 0, false, false, 3'500'000, 5'000'000, 3'750'000, 3'750'000},
      {"a clean second: up to the ceiling", 0, false, false, 4'900'000, 5'000'000, 5'000'000, 5'000'000},
      {"text mode keeps the ceiling", 1, false, true, 5'000'000, 5'000'000, 3'500'000, 5'000'000},
      {"before the first configuration", 2, true, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenShare share;
    // The count has to be taken exactly once per step, even when a skipped tick alone decides the
    // cut or nothing is configured yet. Probe's version clears the value on reading, so a second
    // call would see 0.
    int slowCalls = 0;
    share.network.slowCount = [&] {
      ++slowCalls;
      return c.slow;
    };
    std::vector<uint32_t> rates;
    H264Encoder enc(recordingEngine(rates, true));
    ASSERT_TRUE(enc.place(false));
    // The encoder starts at the ceiling whatever the controller's rate is. In the case at the
    // floor the controller stays at 2,500,000, yet a request is still expected because the encoder
    // runs at 5,000,000: the step compares with the encoder's rate, not with the controller's
    // previous one.
    enc.bitRate = c.max;
    ShareLoopState s;
    s.curRate = c.cur;
    s.maxRate = c.max;
    s.skipped = c.skipped;
    s.textMode = c.text;
    s.windowStartUs = 5'000'000;
    // The step is driven by hand with a window of exactly one second; no loop thread is running.
    share.perSecond(s, enc, 6'000'000);
    EXPECT_EQ(slowCalls, 1);
    EXPECT_EQ(s.curRate, c.nextCur);
    EXPECT_EQ(enc.bitRate, c.target);
    // No request may be made when the encoder already has the wanted rate, and exactly one
    // otherwise.
    EXPECT_EQ(rates, c.target == c.max ? std::vector<uint32_t>{} : std::vector<uint32_t>{c.target});
    EXPECT_FALSE(s.skipped);
    EXPECT_EQ(s.windowStartUs, 6'000'000);
  }
}

// What a rate change does to each kind of encoder: a hardware one that
// keeps the rate it was opened with is opened again at the new rate (a
// key frame follows), or, when it cannot be, libx264 takes the share over
// at that rate; a rise too small to be worth a key frame waits.
TEST(ShareController, AHardwareEncoderThatKeepsItsRateIsOpenedAgainOrReplaced) {
  struct Case {
    const char* name;
    bool hardware;    // the open encoder
    bool takesRate;   // its engine changes the rate while running
    int hardwareLeft; // hardware placements that still succeed
    bool softwareWorks;
    int slow;
    uint32_t cur, running;            // the controller's rate and the encoder's, before the second
    std::vector<uint32_t> configured; // rates encoders were configured with in the step
    uint32_t rateAfter;
    bool openAfter, hardwareAfter, keyAfter, preferAfter;
  };
  // Three rises show the threshold. From 3,500,000 the controller goes to 3,750,000, only 7 %
  // above the running encoder, so it waits. From 3,750,000 it goes to 4,000,000, exactly a quarter
  // above the running 3,200,000, so the encoder is reopened. From 4,900,000 it goes to 5,000,000,
  // a mere 2 %, but that is the ceiling, so it is reopened as well.
  const Case cases[] = {
      {"hardware reopened lower", true, false, 1, true, 1, 5'000'000, 5'000'000, {3'500'000}, 3'500'000, true, true,
       true, true},
      {"hardware that cannot reopen: libx264 at the lower rate", true, false, 0, true, 1, 5'000'000, 5'000'000,
       {3'500'000}, 3'500'000, true, false, true, false},
      {"and no libx264 either: closed, configured anew next tick", true, false, 0, false, 1, 5'000'000, 5'000'000,
       {}, 3'500'000, false, false, true, false},
      {"hardware that takes the rate", true, true, 1, true, 1, 5'000'000, 5'000'000, {}, 3'500'000, true, true,
       false, true},
      {"a small rise waits", true, false, 1, true, 0, 3'500'000, 3'500'000, {}, 3'500'000, true, true, false, true},
      {"a rise of a quarter reopens", true, false, 1, true, 0, 3'750'000, 3'200'000, {4'000'000}, 4'000'000, true,
       true, true, true},
      {"back to the ceiling reopens", true, false, 1, true, 0, 4'900'000, 4'900'000, {5'000'000}, 5'000'000, true,
       true, true, true},
      {"software that keeps its rate waits for its next configuration", false, false, 1, true, 1, 5'000'000,
       5'000'000, {}, 3'500'000, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenShare share;
    share.network.slowCount = [&] { return c.slow; };
    std::vector<uint32_t> asked, configured;
    // Counts the hardware placements still allowed within this case. The encoder that is open at
    // the start is set up by hand below and does not use one up.
    int hardwareLeft = c.hardwareLeft;
    EncoderEngine e;
    e.place = [&](H264Encoder& enc, bool hardware) {
      if (hardware && hardwareLeft-- <= 0) return false;
      if (!hardware && !c.softwareWorks) return false;
      enc.transform = std::make_shared<int>(0);
      if (hardware) enc.activation = std::make_shared<int>(1);
      return true;
    };
    // Records the rate the encoder carries at the moment it is configured, which shows that the
    // new rate is stored before configuring and not after.
    e.configure = [&](H264Encoder& enc) {
      configured.push_back(enc.bitRate);
      return true;
    };
    e.setRate = [&](H264Encoder&, uint32_t r) {
      asked.push_back(r);
      return c.takesRate;
    };
    H264Encoder enc(e);
    enc.transform = std::make_shared<int>(0);
    if (c.hardware) enc.activation = std::make_shared<int>(1);
    ShareLoopState s;
    s.maxRate = 5'000'000;
    s.curRate = c.cur;
    // Cleared so that a true afterwards can only come from the step, which asks for a key frame
    // when the encoder was replaced or closed.
    s.needKey = false;
    enc.bitRate = c.running;
    s.windowStartUs = 1'000'000;
    share.perSecond(s, enc, 2'000'000);
    EXPECT_EQ(configured, c.configured);
    // The new rate is kept even when no encoder could be opened, so the rate is there although the
    // list of configured rates is empty.
    EXPECT_EQ(enc.bitRate, c.rateAfter);
    EXPECT_EQ(enc.isOpen(), c.openAfter);
    EXPECT_EQ(enc.hardware(), c.hardwareAfter);
    EXPECT_EQ(s.needKey, c.keyAfter);
    // Turned off once a hardware placement has failed, so that the next configuration does not go
    // back to the hardware encoder.
    EXPECT_EQ(s.preferHardware, c.preferAfter);
    // The published flag needs an encoder that is both open and hardware; a closed one must not be
    // shown as hardware.
    EXPECT_EQ(share.currentStats().hardware, c.openAfter && c.hardwareAfter);
  }
}

// Under lasting congestion a hardware encoder that keeps its rate is opened
// again (a key frame each time) at most once per 3 s, at the lowest rate
// asked meanwhile, so what it sends trails the controller by under 3 s.
TEST(ShareController, FallsReopenAHardwareEncoderAtMostOncePerThreeSeconds) {
  ScreenShare share;
  // Level 2 in each second, so the controller falls without a pause: 3,500,000, 2,450,000,
  // 1,715,000, 1,200,500, about 840,000, 588,000 and 412,000, then the floor of 400,000.
  share.network.slowCount = [] { return 2; };
  std::vector<uint32_t> asked;
  int reopens = 0;
  EncoderEngine e = recordingEngine(asked, false);
  e.configure = [&](H264Encoder&) {
    ++reopens;
    return true;
  };
  H264Encoder enc(e);
  ASSERT_TRUE(enc.place(true));
  enc.bitRate = 5'000'000;
  ShareLoopState s;
  s.curRate = s.maxRate = 5'000'000;
  std::vector<uint32_t> wanted; // the controller's rate after each second
  int reopensBy7s = 0;
  for (int k = 0; k < 10; ++k) {
    s.windowStartUs = int64_t{k} * 1'000'000;
    share.perSecond(s, enc, int64_t{k + 1} * 1'000'000);
    wanted.push_back(s.curRate);
    if (k == 6) reopensBy7s = reopens;
    if (k >= 3) {
      // The bound on the lag: after the fourth second the encoder may run no higher than the
      // 3,500,000 wanted after the first, and so on for each later second.
      EXPECT_LE(enc.bitRate, wanted[static_cast<size_t>(k - 3)]) << "second " << k + 1;
    }
    EXPECT_TRUE(enc.isOpen());
    EXPECT_TRUE(enc.hardware());
  }
  EXPECT_LE(wanted[6], 420'000u); // down to about 0.4 Mbit/s in seven seconds
  // With at least 3 s between them, reopenings at seconds 1, 4 and 7 are the most that fit into
  // the first seven.
  EXPECT_LE(reopensBy7s, 3);
  // The controller reaches 400,000 in the eighth second, which leaves time for one more reopening
  // before the tenth. A fall that was held back must not be forgotten.
  EXPECT_EQ(enc.bitRate, 400'000u);
}

TEST(ShareController, StatisticsOfTheSecondAndAnEncoderThatKeepsItsRate) {
  ScreenShare share;
  share.network.slowCount = [] { return 1; };
  std::vector<uint32_t> rates;
  H264Encoder enc(recordingEngine(rates, false));
  ASSERT_TRUE(enc.place(true));
  enc.bitRate = 5'000'000;
  ShareLoopState s;
  s.curRate = s.maxRate = 5'000'000;
  s.shownSize = {1920, 1080};
  s.packets = 29;
  s.bytes = 781'250;
  s.windowStartUs = 1'000'000;
  // The window lasts 1.25 s, so the figures must be divided by the time that really passed: 29
  // packets give 23.2, shown as 23 fps, and 781,250 bytes are 6,250,000 bits, or 5,000,000 a
  // second. Dividing by a fixed second would show 29 fps.
  share.perSecond(s, enc, 2'250'000);
  // Asked once; refused, the hardware encoder is opened again at the new rate.
  EXPECT_EQ(rates, std::vector<uint32_t>{3'500'000});
  EXPECT_EQ(enc.bitRate, 3'500'000u);
  EXPECT_EQ(share.currentStats(), (ShareStats{1920, 1080, 23, 5'000'000, true}));
  // Both counters start again at zero for the next window; otherwise its figures would include
  // this one's.
  EXPECT_EQ(s.packets + s.bytes, 0u);
}

// In text mode the frame rate is scaled by current rate over ceiling: 15 fps at 70 % is 10.5,
// rounded to 11, and at 8 % it is 1.2, raised to 3. While the ceiling is 0 there is nothing to
// divide by, so the option's frame rate is used instead, and at least 1 so that the loop has a
// period.
TEST(ShareController, TheTickRateFallsWithTheRateOnlyInTextMode) {
  struct Case {
    const char* name;
    bool text;
    uint32_t cur, max;
    int32_t encoderFps, optionFps;
    int32_t rate;
  };
  const Case cases[] = {
      {"before the first configuration", false, 0, 0, 30, 24, 24},
      {"options of 0 fps still tick", false, 0, 0, 30, 0, 1},
      {"normal mode keeps the encoder's rate", false, 400'000, 5'000'000, 30, 30, 30},
      {"text mode at 70 %", true, 3'500'000, 5'000'000, 15, 15, 11},
      {"text mode never below 3", true, 400'000, 5'000'000, 15, 15, 3},
      {"text mode at the ceiling", true, 5'000'000, 5'000'000, 15, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenShare share;
    share.options.fps = c.optionFps;
    ShareLoopState s;
    s.textMode = c.text;
    s.curRate = c.cur;
    s.maxRate = c.max;
    s.encoderFps = c.encoderFps;
    EXPECT_EQ(share.tickRate(s), c.rate);
  }
}

// The sender's five callbacks, with what it sent.
struct Probe {
  // One packet as it was sent. The kinds seen in these tests are 0 for a JPEG picture, 1 for an
  // H.264 key frame, 2 for an H.264 frame that builds on earlier ones, and 3 for sound. The size
  // is that of the whole packet, header included.
  struct Sent {
    uint8_t kind;
    uint16_t width, height;
    size_t size;
    // Whether the payload holds an H.264 sequence parameter set (NAL unit type 7). A decoder that
    // starts at this packet needs one.
    bool sps;
    int64_t atUs;
  };
  // The switches and counters are atomic because a test changes or reads them while the share's
  // own thread calls the callbacks. The two lists are guarded by the mutex instead.
  std::atomic<bool> watched{true};
  std::atomic<bool> room{true};
  std::atomic<bool> keyRequest{false};
  std::atomic<int> slow{0};
  std::atomic<int> watchedCalls{0};
  std::atomic<int> canSendCalls{0};
  std::mutex mutex;
  std::vector<Sent> sent;
  std::vector<int64_t> watchedAt; // the share's clock, when one is given
  std::function<int64_t()> clock;

  // The callbacks keep a pointer to this Probe, so it has to outlive the share that uses them.
  ScreenShare::Network network() {
    ScreenShare::Network n;
    n.watched = [this] {
      ++watchedCalls;
      if (clock) {
        std::lock_guard<std::mutex> lock(mutex);
        // On a manual clock the loop does not really wait, so it could add entries at a great rate
        // until it is stopped; fifty are enough for the test.
        if (watchedAt.size() < 50) watchedAt.push_back(clock());
      }
      return watched.load();
    };
    n.canSend = [this] {
      ++canSendCalls;
      return room.load();
    };
    // Reading clears the request: setting the flag once gives one key frame, not one per tick.
    n.keyRequested = [this] { return keyRequest.exchange(false); };
    n.slowCount = [this] { return slow.exchange(0); };
    n.send = [this](const Bytes& b) {
      StreamPacket p;
      // ASSERT leaves the callback at once, so a packet that cannot be parsed fails the test and
      // is not recorded as sent.
      ASSERT_TRUE(readStreamPacket(b.data(), b.size(), p));
      EXPECT_EQ(p.owner, 0u);
      EXPECT_LE(b.size(), kMaxStreamPacketSize);
      std::lock_guard<std::mutex> lock(mutex);
      sent.push_back({p.kind, p.width, p.height, b.size(), hasNalUnit(p.payload, p.payloadSize, 7), steadyUs()});
    };
    return n;
  }
  // Hands out a copy taken under the lock, so a test can go through the list while the share goes
  // on sending.
  std::vector<Sent> packets() {
    std::lock_guard<std::mutex> lock(mutex);
    return sent;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return sent.size();
  }
  // Counts pictures of any kind, JPEG or H.264, and leaves out sound. count() includes both.
  size_t videoCount() {
    std::lock_guard<std::mutex> lock(mutex);
    size_t n = 0;
    for (const Sent& s : sent) n += s.kind != 3;
    return n;
  }
};

// Waits for a first packet, then until the count has not moved for `quiet`.
size_t settled(Probe& probe, std::chrono::milliseconds quiet) {
  // Returns 0 when no packet arrived at all, so callers can tell silence from a count that came to
  // rest.
  if (!test::waitFor([&] { return probe.count() > 0; }, kWait)) return 0;
  size_t last = probe.count();
  auto since = std::chrono::steady_clock::now();
  // An upper limit on the whole wait: a share that never goes quiet ends with its latest count
  // instead of hanging the test.
  const auto end = since + kWait;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(10ms);
    const size_t now = probe.count();
    if (now != last) {
      last = now;
      // Each change restarts the quiet period, so the result is the count after the last packet
      // and not after the first gap between checks.
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= quiet) {
      break;
    }
  }
  return last;
}

// Gives the first monitor of the display, or an empty source when there is none. The fixture turns
// an empty one into a test failure by checking for monitor 0.
ShareSource screenOf(const std::string& display) {
  const std::vector<ShareSource> monitors = Grabber::monitors(desktopOn(x11::Display::open(display)));
  return monitors.empty() ? ShareSource{} : monitors[0];
}

// Sound off and software encoding, so a test depends on neither a sound server nor the machine's
// graphics hardware unless it switches them on itself.
ShareOptions videoOnly(int32_t fps = 30) {
  ShareOptions o;
  o.fps = fps;
  o.audio = false;
  o.hardware = false;
  return o;
}

class ShareOnXvfb : public test::OnXvfb {
protected:
  // Also runs when a failed ASSERT leaves a test early. Tests that have already stopped the share
  // get a second stop, which must do nothing.
  void TearDown() override { share.stop(); }
  void startShare(const ShareSource& source, const ShareOptions& options) {
    share.display = display();
    share.start(source, options, probe.network(), [this] { ++stoppedCalls; });
  }
  ShareSource screen() {
    const ShareSource s = screenOf(display());
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_NE(s.monitor, 0u);
    return s;
  }
  // A new window of the helper, as a source.
  ShareSource window(test::XWindows& windows, const std::string& options) {
    ShareSource s;
    s.window = windows.create(options);
    EXPECT_NE(s.window, 0u);
    return s;
  }

  // Declared before the share on purpose: members are destroyed in reverse order, so the share
  // goes first and its callbacks never outlive the Probe and the counter they point to.
  Probe probe;
  std::atomic<int> stoppedCalls{0};
  ScreenShare share;
};

TEST_F(ShareOnXvfb, NothingOpensWhileNobodyWatches) {
  // On a clock of its own the loop runs at once through its pauses, which
  // lie exactly 80 ms apart.
  test::ManualClock manual;
  share.clock = manual.clock();
  probe.clock = [&] { return manual.monotonicUs(); };
  probe.watched = false;
  int placed = 0;
  EncoderEngine engine = libavcodecEncoder();
  engine.place = [&placed](H264Encoder&, bool) {
    ++placed;
    return false;
  };
  share.encoderEngine = engine;
  startShare(screen(), videoOnly());
  // Twenty calls are nineteen pauses, about 1.5 s on the share's clock but next to nothing in real
  // time.
  ASSERT_TRUE(test::waitFor([&] { return probe.watchedCalls >= 20; }, kWait));
  share.stop();
  // Whether anyone watches is asked before whether there is room, so an unwatched share never even
  // reaches this question.
  EXPECT_EQ(probe.canSendCalls, 0);
  EXPECT_EQ(probe.count(), 0u);
  // A plain int is enough: it is read only after stop, when the loop no longer calls the engine.
  EXPECT_EQ(placed, 0);
  EXPECT_EQ(share.currentStats(), ShareStats{});
  std::lock_guard<std::mutex> lock(probe.mutex);
  for (size_t i = 1; i < probe.watchedAt.size(); ++i) EXPECT_EQ(probe.watchedAt[i] - probe.watchedAt[i - 1], 80'000);
}

TEST_F(ShareOnXvfb, AnimatedScreenStartsWithAKeyFrameAndHoldsItsRate) {
  test::Painter painter(display(), {"animate"});
  ASSERT_TRUE(painter.ok());
  startShare(screen(), videoOnly());
  std::this_thread::sleep_for(5200ms);
  // Taken before the stop, which sets the figures back to zero.
  const ShareStats stats = share.currentStats();
  share.stop();
  EXPECT_EQ(share.currentStats(), ShareStats{}) << "a stop zeroes the statistics";

  const auto sent = probe.packets();
  ASSERT_GT(sent.size(), 10u);
  EXPECT_EQ(sent[0].kind, 1);
  EXPECT_TRUE(sent[0].sps);
  for (size_t i = 1; i < sent.size(); ++i) ASSERT_EQ(sent[i].kind, 2) << i;
  for (const auto& p : sent) ASSERT_TRUE(p.width == 1920 && p.height == 1080);

  EXPECT_EQ(stats.width, 1920);
  EXPECT_EQ(stats.height, 1080);
  EXPECT_FALSE(stats.hardware);
  ASSERT_GT(stats.fps, 0);
  // x264 gives each picture 1/fps of a second's budget whatever the tick
  // really manages, so the figure is per picture.
  const double perPicture = static_cast<double>(stats.bitsPerSecond) / stats.fps;
  // 5,000,000 bits over 30 pictures are about 166,667 bits each; the result may lie between some
  // 133,000 and 200,000.
  const double budget = 5'000'000.0 / 30;
  EXPECT_NEAR(perPicture, budget, budget * 0.2) << stats.bitsPerSecond << " bps at " << stats.fps << " fps";
}

TEST_F(ShareOnXvfb, AnUnchangedPictureIsRepeatedFpsTimesThenOnlyAsAKeyFrameWhenAsked) {
  // At 10 fps an unchanged picture gives 1 key frame and 10 repeats, so 11 packets. The quiet time
  // of 1.5 s spans fifteen ticks, long enough to notice a repeat too many.
  startShare(screen(), videoOnly(10));
  // A key frame, then the unchanged picture on the ten ticks of its budget.
  ASSERT_EQ(settled(probe, 1500ms), 11u);
  probe.keyRequest = true;
  ASSERT_TRUE(test::waitFor([&] { return probe.count() == 12; }, kWait));
  // The key frame asked for does not start a new round of ten repeats; the count stays at 12.
  EXPECT_EQ(settled(probe, 1500ms), 12u);
  const auto sent = probe.packets();
  EXPECT_EQ(sent[0].kind, 1);
  for (size_t i = 1; i < 11; ++i) EXPECT_EQ(sent[i].kind, 2) << i;
  EXPECT_EQ(sent[11].kind, 1);
  EXPECT_TRUE(sent[11].sps);
}

TEST_F(ShareOnXvfb, AFullTransportSkipsTheCapture) {
  test::Painter painter(display(), {"animate"});
  ASSERT_TRUE(painter.ok());
  probe.room = false;
  startShare(screen(), videoOnly());
  ASSERT_TRUE(test::waitFor([&] { return probe.canSendCalls >= 10; }, kWait));
  EXPECT_EQ(probe.count(), 0u);
  probe.room = true;
  ASSERT_TRUE(test::waitFor([&] { return probe.count() >= 3; }, kWait));
  // Nothing was sent while the transport was full, so the first packet to leave afterwards has to
  // be one a viewer can start from.
  EXPECT_EQ(probe.packets()[0].kind, 1);
}

TEST_F(ShareOnXvfb, AResizedWindowIsEncodedAnewAtItsNewSizeFromAKeyFrame) {
  test::XWindows windows(display());
  ASSERT_TRUE(windows.ok());
  const ShareSource source = window(windows, "x=100 y=100 w=640 h=360 pattern=2");
  startShare(source, videoOnly());
  ASSERT_TRUE(test::waitFor([&] { return probe.count() >= 3; }, kWait));
  // The helper's answer has to begin with "ok"; rfind with position 0 looks only at the start of
  // the text.
  ASSERT_EQ(windows.command("resize " + std::to_string(source.window) + " 800 450").rfind("ok", 0), 0u);
  ASSERT_TRUE(test::waitFor([&] {
    const auto sent = probe.packets();
    return !sent.empty() && sent.back().width == 800;
  }, kWait));
  const auto sent = probe.packets();
  size_t first = 0;
  // Ends inside the list, because the wait above made sure that the last packet has the new width.
  // The index it stops at is the first picture after the resize.
  while (sent[first].width == 640) {
    EXPECT_EQ(sent[first].height, 360);
    ++first;
  }
  EXPECT_EQ(sent[0].kind, 1);
  EXPECT_EQ(sent[first].kind, 1) << "the new size starts with a key frame";
  EXPECT_TRUE(sent[first].sps);
  EXPECT_EQ(sent[first].height, 450);
}

TEST_F(ShareOnXvfb, TheSourceGoingAwayCallsOnStoppedOnceAndAStopNever) {
  test::XWindows windows(display());
  ASSERT_TRUE(windows.ok());
  ShareSource source = window(windows, "x=0 y=0 w=320 h=200 pattern=1");
  startShare(source, videoOnly());
  ASSERT_TRUE(test::waitFor([&] { return probe.count() >= 1; }, kWait));
  ASSERT_EQ(windows.command("destroy " + std::to_string(source.window)).rfind("ok", 0), 0u);
  ASSERT_TRUE(test::waitFor([&] { return stoppedCalls == 1; }, kWait));
  // Already false when the callback has been seen, so the share marks itself as ended before it
  // reports that the source is gone.
  EXPECT_FALSE(share.running);
  share.stop();
  EXPECT_EQ(stoppedCalls, 1);

  // A share that is stopped never reports its source gone.
  source = window(windows, "x=0 y=0 w=320 h=200 pattern=3");
  startShare(source, videoOnly());
  ASSERT_TRUE(test::waitFor([&] { return probe.count() >= 2; }, kWait));
  share.stop();
  windows.command("destroy " + std::to_string(source.window));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(stoppedCalls, 1);
}

// libx264 underneath, with the faults of other encoders put on top.
struct Faults {
  bool pretendHardware = false; // the first encoder placed claims to be a hardware one
  bool noSoftware = false;      // no software encoder can be placed
  bool neverConfigures = false;
  // The default of -1 never matches, because the count of fed pictures starts at 0.
  int failFeedAt = -1;          // the feed of this picture (0-based, per encoder) fails
  bool neverOutputs = false;    // takes nothing out: a stuck encoder
  bool async = false;           // asynchronous, with input requests and output events
  bool neverAsks = false;       // asynchronous, but never asks for input
  std::vector<int> oversizeAt;  // outputs replaced by 1,100,000 bytes of the same kind

  // Guards the counters below, which the share's thread changes through the engine while the test
  // looks at them.
  std::mutex mutex;
  int placed = 0;
  int placedSoftware = 0;
  int fed = 0;   // pictures fed to the current encoder
  int outputs = 0;
  std::vector<bool> feedKeys;
  int owed = 0;       // output events not yet given
  bool asked = false; // an input request is out
};

// Each callback passes its work on to the real libavcodec engine unless a fault applies. They
// share ownership of the Faults, so copies of the engine kept by the share stay valid whatever the
// test does with its own pointer.
EncoderEngine faulty(const std::shared_ptr<Faults>& f) {
  const EncoderEngine real = libavcodecEncoder();
  EncoderEngine e = real;
  e.place = [f, real](H264Encoder& enc, bool hardware) {
    std::lock_guard<std::mutex> lock(f->mutex);
    if (hardware && !f->pretendHardware) return false;
    if (!hardware && f->noSoftware) return false;
    // A pretended hardware encoder is placed as a software one and only given an activation
    // afterwards, which is what makes it count as hardware.
    if (!real.place(enc, false)) return false;
    ++f->placed;
    if (!hardware) ++f->placedSoftware;
    if (hardware) enc.activation = std::make_shared<int>(1);
    // Pictures are counted anew for each encoder placed, so the index of the failing picture
    // applies to every one of them. The count of outputs is not reset and runs across encoders.
    f->fed = 0;
    return true;
  };
  e.configure = [f, real](H264Encoder& enc) {
    if (f->neverConfigures) return false;
    // libx264 must not see the pretended hardware device.
    auto device = std::move(enc.activation);
    const bool ok = real.configure(enc);
    enc.activation = std::move(device);
    // Set only after the real configuration, so libavcodec is set up in its ordinary way and just
    // the share sees an asynchronous encoder.
    if (f->async) enc.async = true;
    return ok;
  };
  e.feed = [f, real](H264Encoder& enc, const uint8_t* p, size_t n, int64_t t, int64_t d, bool key) {
    {
      std::lock_guard<std::mutex> lock(f->mutex);
      // Recorded before the failure is decided, so the list has an entry for each picture offered,
      // including one that was refused.
      f->feedKeys.push_back(key);
      if (f->fed++ == f->failFeedAt) {
        // A hardware encoder that failed must not be placed again: with the claim withdrawn, the
        // next hardware placement is refused and the share has to turn to software.
        if (enc.hardware()) f->pretendHardware = false;
        return CodecResult::Failed;
      }
    }
    const CodecResult r = real.feed(enc, p, n, t, d, key);
    std::lock_guard<std::mutex> lock(f->mutex);
    // An accepted picture answers the input request and promises one output event. A refused one
    // changes neither, so the request stays open.
    if (r == CodecResult::Ok && f->async) {
      f->asked = false;
      ++f->owed;
    }
    return r;
  };
  e.take = [f, real](H264Encoder& enc, Bytes& unit) {
    if (f->neverOutputs) return CodecResult::NeedMoreInput;
    const CodecResult r = real.take(enc, unit);
    if (r != CodecResult::Ok) return r;
    std::lock_guard<std::mutex> lock(f->mutex);
    const int index = f->outputs++;
    for (int at : f->oversizeAt) {
      if (at == index) {
        // Has to be read before the unit is overwritten. The new content then begins with a head
        // of the same kind, so the share still recognises a key frame or an ordinary one and
        // judges it by its size alone.
        const bool key = hasNalUnit(unit.data(), unit.size(), 5);
        unit.assign(1'100'000, 0xAB);
        const Bytes head = key ? Bytes{0, 0, 0, 1, 0x67, 0x4d, 0, 0, 1, 0x65} : Bytes{0, 0, 0, 1, 0x41};
        std::copy(head.begin(), head.end(), unit.begin());
      }
    }
    return r;
  };
  e.nextEvent = [f](H264Encoder&) {
    std::lock_guard<std::mutex> lock(f->mutex);
    // Outputs go before requests. The first call asks for input and further calls report nothing;
    // once a picture is fed, the next call gives its output and the one after that asks for the
    // next picture.
    if (f->owed > 0) {
      --f->owed;
      return EncoderEvent::HaveOutput;
    }
    // Ready for the next picture once the previous one came out.
    if (!f->neverAsks && !f->asked) {
      f->asked = true;
      return EncoderEvent::NeedInput;
    }
    return EncoderEvent::NoEvents;
  };
  return e;
}

TEST_F(ShareOnXvfb, AFailingHardwareEncoderGivesWayToSoftwareWithAKeyFrame) {
  test::Painter painter(display(), {"animate"});
  ASSERT_TRUE(painter.ok());
  auto f = std::make_shared<Faults>();
  f->pretendHardware = true;
  // At 30 fps the first 45 pictures last about 1.5 s, which leaves time for a statistics window to
  // show the hardware encoder before it fails.
  f->failFeedAt = 45;
  share.encoderEngine = faulty(f);
  ShareOptions options = videoOnly();
  options.hardware = true;
  startShare(screen(), options);
  ASSERT_TRUE(test::waitFor([&] { return share.currentStats().hardware; }, kWait));
  ASSERT_TRUE(test::waitFor([&] {
    std::lock_guard<std::mutex> lock(f->mutex);
    return f->placedSoftware == 1 && f->fed > 5;
  }, kWait));
  // Zeroed statistics also say "not hardware", so a frame rate above 0 is needed to prove that a
  // window was really measured with the software encoder.
  ASSERT_TRUE(test::waitFor([&] { return share.currentStats().fps > 0 && !share.currentStats().hardware; }, kWait));
  share.stop();
  const auto sent = probe.packets();
  // 45 pictures from the "hardware" encoder, then a key frame from libx264.
  ASSERT_GT(sent.size(), 50u);
  EXPECT_EQ(sent[0].kind, 1);
  for (size_t i = 1; i < 45; ++i) EXPECT_EQ(sent[i].kind, 2) << i;
  EXPECT_EQ(sent[45].kind, 1);
  EXPECT_TRUE(sent[45].sps);
  // One placement for the pretended hardware encoder and one for libx264: the failed one was not
  // tried a second time.
  EXPECT_EQ(f->placed, 2);
}

TEST_F(ShareOnXvfb, AFailingSoftwareEncoderGivesWayToJpegAtMostEvery60Ms) {
  struct Case {
    const char* name;
    std::function<void(Faults&)> set;
    // When the feed of picture 3 fails, pictures 0, 1 and 2 have gone out, so 3 packets come
    // before the first JPEG. The other faults let no H.264 packet through.
    size_t h264Packets; // sent before the JPEG pictures
  };
  const Case cases[] = {
      {"a feed fails", [](Faults& f) { f.failFeedAt = 3; }, 3},
      {"it never configures", [](Faults& f) { f.neverConfigures = true; }, 0},
      {"it is stuck", [](Faults& f) { f.neverOutputs = true; }, 0},
      {"asynchronous, never asking for input", [](Faults& f) { f.async = true; f.neverAsks = true; }, 0},
      {"no encoder at all", [](Faults& f) { f.noSoftware = true; }, 0},
  };
  test::Painter painter(display(), {"animate"});
  ASSERT_TRUE(painter.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe local;
    auto f = std::make_shared<Faults>();
    c.set(*f);
    share.encoderEngine = faulty(f);
    share.display = display();
    share.start(screen(), videoOnly(), local.network(), [] {});
    ASSERT_TRUE(test::waitFor([&] { return local.count() >= c.h264Packets + 8; }, kWait));
    share.stop();
    const auto sent = local.packets();
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].kind, i < c.h264Packets ? (i == 0 ? 1 : 2) : 0) << i;
      // Begins with the second JPEG picture: the spacing is promised between JPEG pictures, not
      // between the last H.264 packet and the first JPEG.
      if (i > c.h264Packets) {
        EXPECT_GE(sent[i].atUs - sent[i - 1].atUs, 60'000) << i;
      }
    }
    // At most one rather than exactly one, because the case without any encoder never gets as far
    // as placing it.
    EXPECT_LE(f->placedSoftware, 1) << "the encoder is never tried again";
  }
}

TEST_F(ShareOnXvfb, AnAsynchronousEncoderIsFedOnItsRequestsAndPumpedForItsOutput) {
  test::Painter painter(display(), {"animate"});
  ASSERT_TRUE(painter.ok());
  auto f = std::make_shared<Faults>();
  f->async = true;
  share.encoderEngine = faulty(f);
  startShare(screen(), videoOnly());
  ASSERT_TRUE(test::waitFor([&] { return probe.count() >= 20; }, kWait));
  share.stop();
  const auto sent = probe.packets();
  EXPECT_EQ(sent[0].kind, 1);
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].kind, 2) << i;
  // Exactly one placement: waiting for requests and events was never mistaken for a stuck encoder,
  // which would have led to JPEG pictures.
  EXPECT_EQ(f->placedSoftware, 1);
}

TEST_F(ShareOnXvfb, AFrameTooLargeForTheTransportIsNeverCountedAsSent) {
  test::Painter painter(display(), {"animate"});
  ASSERT_TRUE(painter.ok());
  auto f = std::make_shared<Faults>();
  f->oversizeAt = {0, 10};
  share.encoderEngine = faulty(f);
  startShare(screen(), videoOnly());
  ASSERT_TRUE(test::waitFor([&] { return probe.count() >= 15; }, kWait));
  share.stop();
  const auto sent = probe.packets();
  std::lock_guard<std::mutex> lock(f->mutex);
  // The oversize key frame left the key frame wanted: the next picture was
  // forced to one, which went out first. The oversize delta at output 10
  // broke the chain: the picture after it was a key frame too.
  ASSERT_GE(f->feedKeys.size(), 12u);
  EXPECT_TRUE(f->feedKeys[0]);
  EXPECT_TRUE(f->feedKeys[1]);
  EXPECT_FALSE(f->feedKeys[2]);
  EXPECT_TRUE(f->feedKeys[11]);
  EXPECT_FALSE(f->feedKeys[12]);
  // Dropped outputs shift the numbering. Output 0 was too large, so outputs 1 to 9 are sent[0] to
  // sent[8]; output 10 was dropped as well, so output 11, the forced key frame, is sent[9].
  EXPECT_EQ(sent[0].kind, 1);
  for (size_t i = 1; i < 9; ++i) EXPECT_EQ(sent[i].kind, 2) << i;
  EXPECT_EQ(sent[9].kind, 1);
  for (const auto& p : sent) EXPECT_LE(p.size, kMaxStreamPacketSize);
}

TEST_F(ShareOnXvfb, ProgramSoundIsSentOnlyWhileWatched) {
  test::PulseServer pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.error();
  test::TempDir dir;
  // Twenty seconds of tone, so the player is still sounding through the unwatched and the watched
  // part of the test.
  const auto samples = test::tone(440, 48000, 48000 * 20, 12000, 2);
  test::writeFile(dir / "tone.wav", test::wavBytes(samples, 48000, 2));
  probe.watched = false;
  ShareOptions options = videoOnly();
  options.audio = true;
  startShare(screen(), options);
  const pid_t player = pulse.launch({"/usr/bin/paplay", (dir / "tone.wav").string()});
  ASSERT_GT(player, 0);
  // The player is given time to be heard while nobody watches; without the pause, an empty list
  // would prove nothing.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(probe.count(), 0u);

  probe.watched = true;
  ASSERT_TRUE(test::waitFor([&] { return probe.count() - probe.videoCount() >= 10; }, kWait));
  probe.watched = false;
  // What was already under way may still arrive after the viewer has left, so the count is first
  // allowed to come to rest and then has to stay there.
  const size_t after = settled(probe, 800ms);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(probe.count(), after);
  share.stop();
  kill(player, SIGTERM);
  // Collects the ended player so that it does not remain as a zombie process.
  waitpid(player, nullptr, 0);

  // Rules out that the quiet spells came from a broken capture instead of from nobody watching.
  EXPECT_FALSE(share.audio.failed);
  for (const auto& p : probe.packets()) {
    if (p.kind != 3) continue;
    EXPECT_EQ(p.size, 994u);
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
  }
}

// A window that names no process sends no program sound at all: 0 would
// be every program but this one, the whole PC.
TEST_F(ShareOnXvfb, AWindowOfAnUnknownProgramIsSharedWithoutSound) {
  test::PulseServer pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.error();
  test::TempDir dir;
  test::writeFile(dir / "tone.wav", test::wavBytes(test::tone(440, 48000, 48000 * 20, 12000, 2), 48000, 2));
  const pid_t player = pulse.launch({"/usr/bin/paplay", (dir / "tone.wav").string()});
  ASSERT_GT(player, 0);
  test::XWindows windows(display());
  ASSERT_TRUE(windows.ok());
  ShareOptions options = videoOnly();
  options.audio = true;
  // No pid= among the options, unlike the window of the depth test below, so the window names no
  // process.
  const ShareSource shared = window(windows, "x=0 y=0 w=320 h=200 pattern=2");
  startShare(shared, options);
  ASSERT_TRUE(test::waitFor([&] { return probe.videoCount() >= 1; }, kWait));
  // Long enough for the player's sound to have reached a capture; the
  // share still sends a repaint after it, so it ran all along.
  std::this_thread::sleep_for(2500ms);
  // At 30 fps the repeats of the unchanged picture end after about a second, so by now the count
  // stands still and a further picture can only come from the repaint.
  const size_t pictures = probe.videoCount();
  ASSERT_EQ(windows.command("paint " + std::to_string(shared.window) + " 3"), "ok");
  EXPECT_TRUE(test::waitFor([&] { return probe.videoCount() > pictures; }, kWait));
  share.stop();
  kill(player, SIGTERM);
  waitpid(player, nullptr, 0);
  // Equal counts mean that no sound packet was sent at any time.
  EXPECT_EQ(probe.count(), probe.videoCount());
  EXPECT_FALSE(share.audio.failed);
}

// A 30-bit screen (10 bits a channel) is read as 8 bits a channel, pixel
// for pixel what was painted, and its share decodes back as well as a
// 24-bit one's.
TEST(ShareDepths, DeepColourIsSharedAsWellAsTrueColour) {
  const int depths[] = {24, 30};
  double quality[2] = {};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(depths[k]);
    // Each depth gets its own server. It is declared first in the loop body, so it is closed after
    // the helper, the grabbers and the share that use it.
    test::XServer x({"-screen", "0", "640x360x" + std::to_string(depths[k])});
    ASSERT_TRUE(x.ok());
    test::XWindows helper(x.display());
    ASSERT_TRUE(helper.ok());
    // Puts the pointer near the lower right corner, away from the window at 40 to 360 by 30 to
    // 270, so that it cannot cover any of the pattern that is compared.
    ASSERT_EQ(helper.command("warp 630 350"), "ok");
    const uint32_t id = helper.create("x=40 y=30 w=320 h=240 pattern=3 title=P");
    ASSERT_TRUE(id);
    ShareSource windowSource;
    windowSource.window = id;
    Grabber screen(x.display()), window(x.display());
    screen.open(screenOf(x.display()));
    window.open(windowSource);
    PictureView sv, wv;
    ASSERT_EQ(screen.grab(sv), 1);
    // On the screen the pattern starts at the window's position, 40 by 30; in the two window
    // pictures below it starts at 0 by 0.
    EXPECT_EQ(test::patternMisses(sv, 3, 40, 30, 320, 240), 0);
    ASSERT_EQ(window.grab(wv), 1);
    EXPECT_EQ(test::patternMisses(wv, 3, 0, 0, 320, 240), 0);
    Grabber plain(x.display()); // the picker's reads, without MIT-SHM
    PictureView pv;
    ASSERT_TRUE(plain.grabWindowPlain(id, pv));
    EXPECT_EQ(test::patternMisses(pv, 3, 0, 0, 320, 240), 0);
    Picture truth;
    truth.width = sv.width;
    truth.height = sv.height;
    // Copied row by row because the stride may be longer than the 640 x 4 bytes of a row; the copy
    // holds pixels only.
    for (int32_t y = 0; y < sv.height; ++y)
      truth.bytes.insert(truth.bytes.end(), sv.data + static_cast<ptrdiff_t>(y) * sv.stride,
                         sv.data + static_cast<ptrdiff_t>(y) * sv.stride + sv.width * 4);

    Probe probe;
    std::mutex m;
    Bytes key;
    ScreenShare::Network n = probe.network();
    // Wraps the Probe's own callback: the old one is taken into the capture before the new one
    // replaces it, so packets are still checked and counted.
    n.send = [&, counted = n.send](const Bytes& b) {
      counted(b);
      StreamPacket p;
      std::lock_guard<std::mutex> lock(m);
      // Keeps only the first key frame. It stands alone, so it can be decoded without any other
      // packet.
      if (readStreamPacket(b.data(), b.size(), p) && p.kind == 1 && key.empty())
        key.assign(p.payload, p.payload + p.payloadSize);
    };
    ScreenShare share;
    share.display = x.display();
    share.start(screenOf(x.display()), videoOnly(), n, [] {});
    ASSERT_TRUE(test::waitFor([&] {
      std::lock_guard<std::mutex> lock(m);
      return !key.empty();
    }, kWait));
    share.stop();
    H264Decoder decoder;
    ASSERT_TRUE(decoder.open(640, 360));
    decoder.show = true;
    Picture out;
    bool produced = false;
    ASSERT_TRUE(test::decodeUnit(decoder, key, out, produced));
    ASSERT_TRUE(produced);
    quality[k] = test::psnr(out, truth);
  }
  std::printf("first key frame: %.1f dB at depth 24, %.1f dB at depth 30\n", quality[0], quality[1]);
  // Each depth has to reach 30 dB on its own, and the two may differ by 0.5 dB at most. The second
  // condition catches a loss of colour at depth 30 that would still pass the first.
  EXPECT_GE(quality[0], 30.0);
  EXPECT_GE(quality[1], 30.0);
  EXPECT_NEAR(quality[1], quality[0], 0.5);
}

// A depth that still cannot be read ends the share at once with that
// depth for the sharer's toast: never a stream that stays empty.
TEST(ShareDepths, AScreenOfADepthThatCannotBeReadEndsTheShare) {
  test::XServer x({"-screen", "0", "640x360x16"});
  ASSERT_TRUE(x.ok());
  // The picker already knows: the screen and its windows carry the depth.
  EXPECT_EQ(screenOf(x.display()).unreadableDepth, 16);
  test::XWindows helper(x.display());
  ASSERT_TRUE(helper.ok());
  const uint32_t win = helper.create("x=0 y=0 w=200 h=100 title=Vieja pid=" + std::to_string(helper.pid()));
  ASSERT_TRUE(win && helper.stack({win}));
  const auto windows = Grabber::windows(desktopOn(x11::Display::open(x.display())));
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].unreadableDepth, 16);
  Grabber g(x.display());
  g.open(screenOf(x.display()));
  PictureView v;
  // The grab reports 3 here, where a picture that was read gives 1, and the grabber then names the
  // depth that stopped it.
  EXPECT_EQ(g.grab(v), 3);
  EXPECT_EQ(g.unreadableDepth(), 16);

  Probe probe;
  std::atomic<int> stopped{0};
  ScreenShare share;
  share.display = x.display();
  share.start(screenOf(x.display()), videoOnly(), probe.network(), [&] { ++stopped; });
  ASSERT_TRUE(test::waitFor([&] { return stopped == 1; }, kWait));
  EXPECT_FALSE(share.running);
  // Readable as soon as the callback has been seen, so whoever is told that the share ended can
  // look up why.
  EXPECT_EQ(share.unreadableDepth, 16);
  share.stop();
  EXPECT_EQ(probe.count(), 0u);
  // A new share starts without the old reason.
  probe.watched = false;
  // Nobody watches this time, so the share does not get as far as the capture, which would find
  // the unreadable depth again. The 0 therefore comes from the start itself.
  share.start(screenOf(x.display()), videoOnly(), probe.network(), [] {});
  EXPECT_EQ(share.unreadableDepth, 0);
  share.stop();
}

} // namespace
} // namespace vl
