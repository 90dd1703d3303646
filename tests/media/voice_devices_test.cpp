// Choosing, opening and reopening the voice devices, against a fake sound
// system that counts what is opened.

#include "media/voice_engine.h"
#include "tests/media/media_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

// The match is exact, so "altavoces" does not find "Altavoces", and of two devices with the same
// name the lower index wins: "Altavoces" at 0 and 2 gives 0. An empty name, an unknown name and an
// empty list give -1, the number playback is opened with when its named device is not present.
TEST(VoiceDevices, DeviceNumberIsTheFirstOfThatName) {
  const std::vector<std::u16string> names{u"Altavoces", u"Auriculares", u"Altavoces"};
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"", -1}, {u"Altavoces", 0}, {u"Auriculares", 1}, {u"altavoces", -1}, {u"HDMI", -1}};
  for (const auto& [name, number] : cases) EXPECT_EQ(VoiceEngine::deviceNumber(names, name), number);
  EXPECT_EQ(VoiceEngine::deviceNumber({}, u"Altavoces"), -1);
}

// The engine takes its sound system from the fake while it is being constructed, so the fake must
// stay declared first: members are built in that order and destroyed in reverse. The clock is the
// real one, so after start() the mixer thread really runs beside the test.
class Devices : public ::testing::Test {
protected:
  test::FakeAudio fake;
  VoiceEngine engine{realClock(), fake.system()};
};

TEST_F(Devices, StartOpensTheNamedDevicesInTheVoiceFormat) {
  // The microphone name is at index 1 of the fake's inputs, while the output name matches nothing
  // and so ends up as -1 further down.
  engine.setDevices(u"Micrófono", u"Nada como esto");
  EXPECT_TRUE(fake.captureNumbers.empty()); // stopped: only stored
  engine.start();
  EXPECT_TRUE(engine.running);
  EXPECT_TRUE(engine.capturing);
  EXPECT_TRUE(engine.playing);
  EXPECT_TRUE(engine.mixer.joinable());
  EXPECT_EQ(fake.captureNumbers, std::vector<int32_t>{1});
  EXPECT_EQ(fake.playbackNumbers, std::vector<int32_t>{-1}); // not present: the default
  EXPECT_EQ(fake.captureFormat.rate, 16000);
  EXPECT_EQ(fake.captureFormat.channels, 1);
  // 640 bytes are 320 samples of two bytes, which is 20 ms at 16000 Hz mono. A playback slot holds
  // the same 320 samples, so one captured frame fills one slot.
  EXPECT_EQ(fake.captureBytes, 640u);
  EXPECT_EQ(fake.playbackSlots, 4);
  EXPECT_EQ(fake.playbackSlotSamples, 320);
  engine.start(); // already running: nothing more
  EXPECT_EQ(fake.captureNumbers.size(), 1u);

  engine.stop();
  EXPECT_FALSE(engine.running);
  EXPECT_FALSE(engine.capturing);
  EXPECT_FALSE(engine.playing);
  EXPECT_FALSE(engine.mixer.joinable());
  EXPECT_EQ(fake.captureCloses, 1);
  EXPECT_EQ(fake.playbackCloses, 1);
  // Stopping twice must not close the device twice, so the count stays at 1.
  engine.stop();
  EXPECT_EQ(fake.captureCloses, 1);
}

TEST_F(Devices, CapturedBuffersReachTheSendCallback) {
  std::atomic<int> sent{0};
  engine.onPacket = [&](const VoicePacket&) { ++sent; };
  // The clean-up filters a steady offset away, and the buffers here are a constant 9000. Without
  // it they stay far above the voice threshold and count as speech.
  engine.noiseReduction = false;
  engine.start();
  ASSERT_TRUE(fake.capture(std::vector<int16_t>(320, 9000)));
  EXPECT_EQ(sent, 1);
  engine.stop();
  EXPECT_FALSE(fake.capture(std::vector<int16_t>(320, 9000))); // closed
  // A buffer that slips in during the stop is not processed.
  engine.onWaveInData(std::vector<int16_t>(320, 9000).data(), 640);
  EXPECT_EQ(sent, 1);
}

TEST_F(Devices, SetDevicesReopensOnlyARunningEngineAndKeepsItsState) {
  engine.setDevices(u"Micrófono USB", u"Altavoces");
  engine.setDevices(u"Micrófono USB", u"Altavoces");
  EXPECT_TRUE(fake.captureNumbers.empty());
  EXPECT_TRUE(fake.playbackNumbers.empty());

  engine.start();
  engine.micGain = 2.5f;
  engine.seq = 41;
  {
    // The mixer thread is already running and uses these containers too, so the test takes the
    // same mutex.
    std::lock_guard<std::mutex> lock(engine.peersMutex);
    engine.peerStreams[5].lastPacketMs = engine.clock.monotonicMs() + 60000; // never idle here
    // One minute of samples at 320 per tick lasts 3000 ticks, so the clip cannot play out before
    // the check at the end of the test.
    engine.clips.push_back(VoiceEngine::Clip{std::vector<int16_t>(16000 * 60, 0), 0});
  }
  engine.setDevices(u"Micrófono USB", u"Altavoces"); // same names: reopened all the same
  engine.setDevices(u"Micrófono", u"Auriculares");
  // start() opens input 0, the first change reopens 0 and the second opens 1. That makes three
  // opens but two closes, because the last device is still open here.
  EXPECT_EQ(fake.captureNumbers, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(fake.playbackNumbers, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(fake.captureCloses, 2);
  EXPECT_EQ(fake.playbackCloses, 2);
  EXPECT_TRUE(engine.running);
  EXPECT_TRUE(engine.capturing);
  EXPECT_EQ(engine.micGain, 2.5f);
  EXPECT_EQ(engine.seq, 41);
  std::lock_guard<std::mutex> lock(engine.peersMutex);
  EXPECT_EQ(engine.peerStreams.count(5), 1u);
  EXPECT_EQ(engine.clips.size(), 1u);
}

TEST_F(Devices, MissingOrFailingDevicesLeaveTheMixerRunning) {
  // A missing device shows as zero opens, because none is tried. A failing one shows as one open
  // with its flag left false. One direction failing must not take the other down.
  struct Case {
    const char* what;
    bool noInputs, noOutputs, failCapture, failPlayback;
    size_t captureOpens, playbackOpens;
    bool capturing, playing;
  };
  const Case cases[] = {
      {"no devices at all", true, true, false, false, 0, 0, false, false},
      {"no microphone", true, false, false, false, 0, 1, false, true},
      {"capture fails", false, false, true, false, 1, 1, false, true},
      {"playback fails", false, false, false, true, 1, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fake and engine for each row keep the open counts from adding up across rows. The
    // fake is declared before the engine so that it outlives it.
    test::FakeAudio f;
    if (c.noInputs) f.inputs.clear();
    if (c.noOutputs) f.outputs.clear();
    f.failCapture = c.failCapture;
    f.failPlayback = c.failPlayback;
    VoiceEngine e(realClock(), f.system());
    e.start();
    EXPECT_EQ(f.captureNumbers.size(), c.captureOpens);
    EXPECT_EQ(f.playbackNumbers.size(), c.playbackOpens);
    EXPECT_EQ(e.capturing, c.capturing);
    EXPECT_EQ(e.playing, c.playing);
    EXPECT_TRUE(e.running);
    EXPECT_TRUE(e.mixer.joinable());
    e.stop();
  }
}

// With a device the mixer thread plays what arrives, on its own.
TEST_F(Devices, MixerThreadPlaysTheChime) {
  engine.start();
  engine.startChime();
  // The chime has 5333 samples, and 5333 / 320 rounds up to 17 buffers. They are written by the
  // mixer thread in real time, so the test polls for the count instead of expecting it at once.
  EXPECT_TRUE(test::waitFor([&] { return fake.writeCount() >= 17; }));
  engine.stop();
}

} // namespace
} // namespace vl
