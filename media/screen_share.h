#pragma once
// The sending side of a screen or window share. While somebody watches, one
// capture thread grabs the source at the share's frame rate, fits it into
// the chosen box, converts it to NV12 on a crew and encodes it with H.264
// (a hardware encoder, else libx264, else JPEG pictures for the rest of the
// share), handing every result to the transport as a stream packet. Once a
// second a controller adapts the bit rate to the congestion the host
// reports; a hardware encoder that keeps the rate it was opened with is
// opened again at the new one, or gives way to libx264. With sound on, a second thread sends the shared program's sound.

#include "media/app_audio.h"
#include "media/crew.h"
#include "media/h264_encoder.h"
#include "media/picture.h"
#include "media/pixels.h"
#include "media/share_sources.h"
#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {

struct ShareOptions {
  // 720 picks a 1280 x 720 box, 1080 a 1920 x 1080 box, any other value 2560 x 1440.
  int32_t height = 1080;
  // Tick rate, encoder frame rate and a factor of the bit-rate ceiling.
  int32_t fps = 30;
  // Text mode: the full bit rate, with the frame rate lowered under congestion.
  bool text = false;
  // Also send the shared program's sound.
  bool audio = true;
  // Try a hardware H.264 encoder first.
  bool hardware = true;
};

// What the shell shows of a running share; all zero while nobody watches.
struct ShareStats {
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 0;           // pictures sent per second, rounded
  int32_t bitsPerSecond = 0; // payload bits sent per second
  bool hardware = false;     // the open encoder is a hardware one
  bool operator==(const ShareStats&) const = default;
};

// The output box of a height option.
PictureSize shareBox(int32_t heightOption);
// The bit-rate ceiling of a share of the size at the frame rate:
// 5,000,000 * (pixels / 2,073,600)^0.75 * (fps / 30)^0.6, within
// 600,000..20,000,000.
uint32_t shareMaxRate(int32_t width, int32_t height, int32_t fps);

// The state the capture loop keeps for the whole share.
struct ShareLoopState {
  int64_t nextTickUs = 0;
  int64_t windowStartUs = 0; // of the statistics window
  uint64_t packets = 0;      // sent in the window
  uint64_t bytes = 0;        // payload bytes sent in the window
  bool skipped = false;      // a tick found the transport full
  uint32_t curRate = 0;
  uint32_t maxRate = 0;
  bool textMode = false;
  int32_t encoderFps = 30;
  bool needKey = true;
  int32_t repeatBudget = 0;
  bool freshPicture = false;
  bool h264On = true;
  bool preferHardware = true;
  bool captureOpen = false;
  int64_t reopenedUs = -1;   // when a hardware encoder was last opened again for its rate; -1 never
  uint32_t lowestAsked = 0;  // the lowest fall asked while such a reopen waits; 0 none
  PictureSize outSize;
  PictureSize shownSize; // the size stats report
};

class ScreenShare {
public:
  struct Network {
    // At least one viewer watches; nothing is captured while false.
    std::function<bool()> watched;
    // The transport has room for another picture.
    std::function<bool()> canSend;
    // True once after a viewer asked for a key frame.
    std::function<bool()> keyRequested;
    // Congestion reported since the last call: 0 none, 1 some viewers, 2 most.
    std::function<int()> slowCount;
    // One stream packet; called from the capture and the audio thread at once.
    std::function<void(const std::vector<uint8_t>&)> send;
  };

  ScreenShare();
  ~ScreenShare();
  ScreenShare(const ScreenShare&) = delete;
  ScreenShare& operator=(const ScreenShare&) = delete;

  // Stops a running share, then shares the source. Every callback must be set.
  void start(const ShareSource& source, const ShareOptions& options, Network network,
             std::function<void()> onStopped);
  // Joins both threads and zeroes the statistics; onStopped is not called.
  void stop();
  ShareStats currentStats();

  // The per-second step of the rate controller and the statistics, at nowUs.
  void perSecond(ShareLoopState& state, H264Encoder& encoder, int64_t nowUs);
  // The tick rate: options.fps before the first configuration, then the
  // encoder's rate, lowered in text mode as the rate falls (never below 3).
  int32_t tickRate(const ShareLoopState& state) const;

  ShareSource source;
  ShareOptions options;
  Network network;
  // Called once from the capture thread when the shared window or monitor is
  // gone, or cannot be read.
  std::function<void()> onStopped;
  // Set before onStopped when the source's colour depth cannot be read: that depth.
  std::atomic<int32_t> unreadableDepth{0};
  std::atomic<bool> running{false};
  std::thread captureThread;
  AppAudio audio;
  std::thread audioThread;
  std::mutex statsMutex;
  ShareStats stats; // statsMutex

  // Set before start: the X display to capture (empty: $DISPLAY), the
  // clock that paces the ticks, and the library under the H.264 encoders.
  std::string display;
  Clock clock;
  EncoderEngine encoderEngine;

private:
  struct Work;
  void loop();
  void endShare();
  bool configureEncoder(ShareLoopState& s, H264Encoder& encoder);
  void changeRate(ShareLoopState& s, H264Encoder& encoder, uint32_t target, int64_t nowUs);
  bool encodeH264(ShareLoopState& s, H264Encoder& encoder, Work& w);
  void encoderFailed(ShareLoopState& s, H264Encoder& encoder, Work& w);
  void jpegStep(ShareLoopState& s, Work& w);
  void sendFrames(ShareLoopState& s, std::vector<EncodedFrame>& frames, PictureSize size);
  void zeroStats();
};

} // namespace vl
