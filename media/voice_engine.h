#pragma once
// Live voice: the microphone becomes voice packets (capture, in
// voice_capture.cpp) and received packets, clips and the chat chime are
// mixed every 20 ms into the speakers (voice_mixer.cpp). Devices come from
// an AudioSystem, the time from a Clock; both default to the real ones.
//
// The settings are atomics the window thread writes at any time. Locks:
// sendMutex guards onPacket and keyState, peersMutex guards peerStreams,
// userVolumes and clips; neither is held while calling out.

#include "media/adpcm.h"
#include "media/audio_device.h"
#include "platform/clock.h"
#include "transport/voice_packet.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {

class VoiceEngine {
public:
  static constexpr size_t kFrame = 320;       // samples of one 20 ms buffer
  static constexpr size_t kBufferBytes = 640; // the same in bytes
  static constexpr int32_t kPlaySlots = 4;
  static constexpr int32_t kChimeSamples = 5333;
  static constexpr int32_t kDefaultPttKey = 0x56; // V

  using Frame = std::array<int16_t, kFrame>;

  // One sender's jitter queue: at most 8 decoded frames.
  struct PeerStream {
    std::deque<Frame> frames;
    int64_t lastPacketMs = 0;
  };

  // A sound clip or effect being played, 16 kHz mono.
  struct Clip {
    std::vector<int16_t> samples;
    size_t pos = 0;
  };

  explicit VoiceEngine(Clock clock = realClock());
  VoiceEngine(Clock clock, AudioSystem audio);
  ~VoiceEngine();
  VoiceEngine(const VoiceEngine&) = delete;
  VoiceEngine& operator=(const VoiceEngine&) = delete;

  // Device names by device number.
  std::vector<std::u16string> inputDevices();
  std::vector<std::u16string> outputDevices();
  // Whether the sound system has a server to open devices on.
  bool soundServer();
  // The first entry equal to name, or -1 (the system default) for an empty
  // name or one not in the list.
  static int32_t deviceNumber(const std::vector<std::u16string>& names, const std::u16string& name);

  // Stores both names; a running engine stops and starts again on them.
  void setDevices(const std::u16string& input, const std::u16string& output);
  // Opens the devices that are there and starts the mixer, which runs even
  // without any device.
  void start();
  // Joins the mixer and closes both devices; queues, clips and settings stay.
  void stop();

  // One captured buffer: gain, clean-up, meter, voice activity or
  // push-to-talk, limiter, coding and sending.
  void onWaveInData(const int16_t* samples, size_t bytes);

  // The soft limiter applied to every sent sample: up to 22000 unchanged,
  // above it bent toward 32000.
  static int16_t limiter(int16_t sample);

  // Queues a received packet's frame under its sender.
  void pushIncomingPacket(const VoicePacket& packet);
  // The mixer thread's body: one tick every 20 ms on an absolute schedule.
  void mixerLoop();
  // One tick: mixes into the next play buffer when it is free and something
  // contributed.
  void mixTick();
  // (Re)starts the chat chime.
  void startChime();

  // How push-to-talk reads a key: true while the virtual key is held. Unset,
  // no key counts as pressed.
  void setKeyState(std::function<bool(int32_t virtualKey)> pressed);

  // Members in declaration order.
  Clock clock;
  AudioSystem audio;
  std::atomic<bool> running{false};
  std::atomic<bool> capturing{false};
  std::atomic<bool> playing{false};
  std::atomic<bool> muted{false};
  std::atomic<bool> deafened{false};
  std::atomic<bool> pushToTalk{false};
  std::atomic<int32_t> pttKey{kDefaultPttKey};
  std::atomic<bool> typingInField{false};
  std::atomic<bool> megaphone{false};
  std::atomic<bool> speaking{false};
  std::atomic<float> level{0};
  std::atomic<int32_t> vadThreshold{900};
  std::atomic<uint32_t> senderId{0};
  std::atomic<uint8_t> room{3};
  std::atomic<bool> autoThreshold{true};
  std::atomic<bool> noiseReduction{true};
  std::atomic<bool> micTest{false};
  std::atomic<float> micGain{1.0f};
  std::atomic<float> outputVolume{1.0f};
  std::atomic<float> clipVolume{0.7f};
  std::u16string inputDevice;  // window thread
  std::u16string outputDevice; // window thread
  // Capture path state (the capture thread).
  float hpLastIn = 0;
  float hpLastOut = 0;
  float gateGain = 1.0f;
  std::atomic<int32_t> chimeLeft{0};
  std::atomic<int32_t> chimePos{0};
  AudioCapture waveIn;   // between start and stop
  AudioPlayback waveOut; // between start and stop
  std::array<Frame, kPlaySlots> playBuffers{};
  int32_t playIndex = 0; // the mixer's next play buffer
  adpcm::State encoder;
  uint16_t seq = 0;
  int64_t lastVoiceMs = 0;
  double noiseFloor = 260.0;
  std::mutex sendMutex;
  std::function<void(const VoicePacket&)> onPacket;  // sendMutex
  std::function<bool(int32_t)> keyState;              // sendMutex
  std::mutex peersMutex;
  std::map<uint32_t, PeerStream> peerStreams; // peersMutex
  std::map<uint32_t, float> userVolumes;      // peersMutex
  std::vector<Clip> clips;                    // peersMutex
  std::thread mixer;
  WakeSignal mixerWake; // stop ends the mixer's sleep with it

private:
  // Capture steps after the frame is processed.
  void send(const int16_t* processed);
  void loopBack(const int16_t* processed);
};

} // namespace vl
