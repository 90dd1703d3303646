/*
 * Carries a share from grabbed pixels to sent packets on one capture thread, with an optional
 * second thread for sound. A watched tick of loop() with room to send grabs, converts a changed
 * picture to NV12 and hands it to encodeH264() or jpegStep(); about once a second perSecond()
 * retunes the rate first. ShareLoopState and Work are locals of the capture thread and need no
 * lock, while the statistics are shared under statsMutex. The flag needKey ties the steps
 * together: a new encoder, a failure or a viewer's request sets it, and a sent key frame or a JPEG
 * step clears it.
 */
#include "media/screen_share.h"

#include "media/grabber.h"
#include "media/jpeg.h"
#include "media/stream_packet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vl {

namespace {

constexpr int64_t kUnwatchedPauseUs = 80'000;
constexpr int64_t kMaxBacklogUs = 20'000;
constexpr int64_t kJpegSpacingUs = 60'000;
constexpr int64_t kSecondUs = 1'000'000;
constexpr uint32_t kCongestedFloor = 400'000;
// A hardware encoder is opened again for a fall at most this often: each
// reopen costs a key frame, into a link that is already full.
constexpr int64_t kReopenGapUs = 3'000'000;
constexpr float kJpegQuality = 0.6f;
// Passes about 1 ms apart, so a tick waits some 50 ms at most for an async encoder to ask for
// input.
constexpr int kAsyncInputPasses = 50;

// The negated test also turns NaN into 0. The upper bound is checked before the cast because
// converting an out-of-range double to int32_t is undefined.
int32_t saturate32(double v) {
  if (!(v > 0)) return 0;
  return v >= static_cast<double>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                        : static_cast<int32_t>(v);
}

} // namespace

PictureSize shareBox(int32_t heightOption) {
  if (heightOption == 720) return {1280, 720};
  if (heightOption == 1080) return {1920, 1080};
  return {2560, 1440};
}

// Grows more slowly than the pixel count or the frame rate: 1920 x 1080 gives 5,000,000 at 30 fps
// and about 7,580,000 at 60, and 1280 x 720 at 30 about 2,720,000.
uint32_t shareMaxRate(int32_t width, int32_t height, int32_t fps) {
  const double pixels = static_cast<double>(width) * static_cast<double>(height);
  const double rate = 5'000'000.0 * std::pow(pixels / 2'073'600.0, 0.75) * std::pow(fps / 30.0, 0.6);
  // Negated so that NaN, which pow returns for a negative fps, also ends at the lower bound.
  if (!(rate >= 600'000.0)) return 600'000;
  if (rate > 20'000'000.0) return 20'000'000;
  return static_cast<uint32_t>(rate);
}

// What the capture thread reuses from tick to tick.
struct ScreenShare::Work {
  Work(const std::string& display, const Clock& clock) : grabber(display, clock) {}
  Crew crew;
  Grabber grabber;
  PictureView view;
  Nv12 nv12;
  Picture picture; // the scaled picture; empty when the view needed no scaling
  std::vector<EncodedFrame> frames;
};

ScreenShare::ScreenShare() : clock(realClock()), encoderEngine(libavcodecEncoder()) {}

ScreenShare::~ScreenShare() { stop(); }

void ScreenShare::zeroStats() {
  std::lock_guard<std::mutex> lock(statsMutex);
  stats = ShareStats{};
}

ShareStats ScreenShare::currentStats() {
  std::lock_guard<std::mutex> lock(statsMutex);
  return stats;
}

void ScreenShare::start(const ShareSource& src, const ShareOptions& opts, Network net,
                        std::function<void()> stopped) {
  // The old threads must be gone before the fields below are replaced, since they read source,
  // options and network without a lock.
  running.exchange(false);
  if (captureThread.joinable()) captureThread.join();
  audio.running = false;
  if (audioThread.joinable()) audioThread.join();
  zeroStats();
  unreadableDepth = 0;

  source = src;
  options = opts;
  network = std::move(net);
  onStopped = std::move(stopped);

  // Set before the thread exists, because loop() leaves at once when it finds running false.
  running = true;
  captureThread = std::thread(&ScreenShare::loop, this);

  // A monitor share sends every program's sound but this one's; a window
  // whose process is unknown sends none, since 0 would mean all of them.
  if (options.audio && !programUnknown(source)) {
    const int32_t pid = source.window != 0 ? static_cast<int32_t>(source.pid) : 0;
    audio.running = true;
    audio.failed = false;
    audioThread = std::thread([this, pid] {
      // Runs on the audio thread while the capture thread makes its own calls, so watched() must
      // bear concurrent use just as send() must. Sound recorded while nobody watches is dropped
      // here.
      audio.run(pid, [this](const uint8_t* payload, size_t length) {
        if (!network.watched()) return;
        network.send(makeStreamPacket(StreamKind::Audio, 0, 0, payload, length));
      });
    });
  }
}

// Still needed after a share has ended by itself, because the finished capture thread has to be
// joined. It must not be called from onStopped, which runs on the very thread joined here.
void ScreenShare::stop() {
  running.exchange(false);
  if (captureThread.joinable()) captureThread.join();
  audio.running = false;
  if (audioThread.joinable()) audioThread.join();
  zeroStats();
}

int32_t ScreenShare::tickRate(const ShareLoopState& s) const {
  if (s.curRate == 0) return std::max(1, options.fps);
  if (s.textMode) {
    const double top = s.maxRate == 0 ? 1.0 : static_cast<double>(s.maxRate);
    // At 30 fps and half the ceiling, 30 * 0.5 + 0.5 truncates to 15 ticks a second; at 5% of the
    // ceiling it would be 2, which the bound raises to 3.
    return std::max(3, static_cast<int32_t>(std::trunc(s.encoderFps * static_cast<double>(s.curRate) / top + 0.5)));
  }
  return std::max(1, s.encoderFps);
}

void ScreenShare::perSecond(ShareLoopState& s, H264Encoder& encoder, int64_t nowUs) {
  const double elapsed = static_cast<double>(nowUs - s.windowStartUs) / 1e6;
  const int slow = network.slowCount();
  const bool congested = slow > 0 || s.skipped;
  // A single slow level stops the fall at half the ceiling; a higher one, or a full transport,
  // lets it go on to 400,000. With a ceiling of 5,000,000 the mild case falls to 3,500,000, then
  // to 2,500,000 rather than 2,450,000, and stays there.
  uint32_t floor = slow > 1 || s.skipped ? kCongestedFloor : s.maxRate / 2;
  if (congested) {
    floor = std::min(floor, s.maxRate);
    // A rate already under the floor is left alone; without this test the max() below would raise
    // it in the middle of congestion.
    if (floor < s.curRate)
      s.curRate = std::max(floor, static_cast<uint32_t>(std::trunc(static_cast<double>(s.curRate) * 0.7)));
  } else {
    // Recovery is slower than the fall: 5% of the ceiling per calm step, so ten steps from half
    // back to full.
    s.curRate = std::min(s.maxRate, s.curRate + s.maxRate / 20);
  }

  // In text mode the encoder stays at the ceiling and curRate acts through tickRate() instead, as
  // fewer pictures.
  const uint32_t target = s.textMode ? s.maxRate : s.curRate;
  if (target != encoder.bitRate)
    changeRate(s, encoder, target, nowUs);
  else
    s.lowestAsked = 0;

  ShareStats next;
  next.width = s.shownSize.width;
  next.height = s.shownSize.height;
  if (elapsed > 0) {
    next.fps = saturate32(std::trunc(static_cast<double>(s.packets) / elapsed + 0.5));
    next.bitsPerSecond = saturate32(std::trunc(static_cast<double>(s.bytes) * 8 / elapsed));
  }
  // Read after changeRate(), which may have replaced a hardware encoder with the software one or
  // left none open.
  next.hardware = encoder.isOpen() && encoder.hardware();
  {
    std::lock_guard<std::mutex> lock(statsMutex);
    stats = next;
  }
  s.windowStartUs = nowUs;
  s.skipped = false;
  s.packets = 0;
  s.bytes = 0;
}

void ScreenShare::changeRate(ShareLoopState& s, H264Encoder& encoder, uint32_t target, int64_t nowUs) {
  if (!encoder.isOpen() || encoder.setRate(target) || !encoder.hardware()) {
    // A software encoder that cannot change its rate while running keeps
    // it until its next configuration.
    encoder.bitRate = target;
    s.lowestAsked = 0;
    return;
  }
  // A hardware encoder that keeps the rate it was opened with is opened
  // again at the new one, which costs a key frame: a fall at most once per
  // gap, at the lowest rate asked meanwhile; a rise only by steps worth one.
  if (target < encoder.bitRate) {
    // Falls are merged while the gap runs: opened at 3,500,000, then asked for 2,500,000 and
    // 2,750,000, the encoder is reopened at 2,500,000 by the first fall asked after the 3 s.
    s.lowestAsked = s.lowestAsked == 0 ? target : std::min(s.lowestAsked, target);
    if (s.reopenedUs >= 0 && nowUs - s.reopenedUs < kReopenGapUs) return;
    target = s.lowestAsked;
  } else {
    s.lowestAsked = 0;
    // From 2,500,000 a rise must reach 3,125,000, a quarter more, or the ceiling itself; the
    // ceiling counts however small the step, so the encoder can get back to the full rate.
    const bool worth =
        target >= s.maxRate || static_cast<uint64_t>(target) * 4 >= static_cast<uint64_t>(encoder.bitRate) * 5;
    if (!worth) return;
  }
  s.lowestAsked = 0;
  s.reopenedUs = nowUs;
  // Delta frames from a reopened encoder are useless to a viewer without its key frame, so
  // sendFrames() holds them back until that has gone out.
  s.needKey = true;
  encoder.close();
  encoder.bitRate = target;
  if (s.preferHardware && encoder.place(true) && encoder.configure()) return;
  // It cannot be: libx264 at the new rate for the rest of the share.
  encoder.close();
  s.preferHardware = false;
  if (!(encoder.place(false) && encoder.configure())) encoder.close();
}

void ScreenShare::endShare() {
  // A stop that got here first keeps its promise: no onStopped.
  if (running.exchange(false) && onStopped) onStopped();
}

void ScreenShare::loop() {
  Work w(display, clock);
  H264Encoder encoder(encoderEngine);
  ShareLoopState s;
  const int64_t begin = clock.steadyUs();
  s.nextTickUs = begin;
  s.windowStartUs = begin;
  s.preferHardware = options.hardware;

  while (running) {
    clock.sleepUntil(s.nextTickUs);
    const int64_t t = clock.steadyUs();
    const int32_t rate = tickRate(s);

    if (!network.watched()) {
      // Closes once, on the first unwatched pass; later passes only poll. The closed encoder makes
      // the next viewer's first picture go through configureEncoder(), which also puts curRate
      // back to the ceiling.
      if (s.captureOpen) {
        encoder.close();
        w.grabber.close();
        zeroStats();
        s.captureOpen = false;
      }
      s.nextTickUs = clock.steadyUs() + kUnwatchedPauseUs;
      continue;
    }
    if (!s.captureOpen) {
      w.grabber.open(source);
      s.needKey = true;
      // Forgets the view of the closed capture, so nothing is encoded until a grab has filled it
      // again.
      w.view = PictureView{};
      s.captureOpen = true;
    }

    if (clock.steadyUs() - s.windowStartUs > kSecondUs) perSecond(s, encoder, clock.steadyUs());

    const bool room = network.canSend();
    // Advanced before the early exits below, so skipped ticks are paced too. At 30 fps the step is
    // 33,333 us; after a long stall the schedule restarts 20 ms in the past, which avoids a burst
    // of catch-up ticks.
    s.nextTickUs = std::max(s.nextTickUs + kSecondUs / rate, t - kMaxBacklogUs);
    if (!room) {
      s.skipped = true;
      continue;
    }
    // The request reads true only once, so it is kept in needKey until a key frame is really sent.
    if (network.keyRequested()) s.needKey = true;

    const int grabbed = w.grabber.grab(w.view);
    if (grabbed == 3) unreadableDepth = w.grabber.unreadableDepth();
    if (grabbed == 2 || grabbed == 3) {
      endShare();
      break;
    }
    if (grabbed == 1) {
      s.freshPicture = true;
      s.repeatBudget = options.fps;
    }

    // An unchanged picture is sent again on at most options.fps ticks after
    // it last changed, or when a key frame is wanted.
    bool encode = false;
    if (w.view.data != nullptr && w.view.width >= 1 && w.view.height >= 1) {
      if (s.needKey) {
        encode = true;
      } else if (s.repeatBudget > 0) {
        encode = true;
        --s.repeatBudget;
      }
    }
    if (!encode) {
      // An async encoder may still owe output from earlier ticks; without this, the last pictures
      // before a still source would wait inside it. They carry the encoder's own size, as outSize
      // may belong to another picture.
      if (encoder.isOpen() && encoder.async) {
        w.frames.clear();
        if (encoder.pump(w.frames)) sendFrames(s, w.frames, PictureSize{encoder.width, encoder.height});
      }
      continue;
    }

    const PictureSize box = shareBox(options.height);
    s.outSize = fitInside(w.view.width, w.view.height, box.width, box.height);
    // A repeated picture skips the conversion and is encoded again from the NV12 data of the last
    // change.
    if (s.freshPicture) {
      s.shownSize = s.outSize;
      if (s.outSize.width == w.view.width && s.outSize.height == w.view.height) {
        toNv12(w.view, w.nv12, w.crew);
        // An empty picture tells jpegStep() that there is no scaled copy and that it has to
        // convert back from NV12.
        w.picture.width = 0;
        w.picture.height = 0;
        w.picture.bytes.clear();
      } else {
        scaleTo(w.view, s.outSize.width, s.outSize.height, w.picture, w.crew);
        toNv12(viewOf(w.picture), w.nv12, w.crew);
      }
    }

    if (!s.h264On) {
      jpegStep(s, w);
      continue;
    }
    if (!encoder.isOpen() || encoder.width != s.outSize.width || encoder.height != s.outSize.height) {
      // When neither encoder can be configured, jpegStep() clears h264On, so this is not tried
      // again on later ticks.
      if (!configureEncoder(s, encoder)) {
        jpegStep(s, w);
        continue;
      }
    }
    encodeH264(s, encoder, w);
  }
}

bool ScreenShare::configureEncoder(ShareLoopState& s, H264Encoder& encoder) {
  s.encoderFps = options.fps;
  s.textMode = options.text;
  s.maxRate = shareMaxRate(s.outSize.width, s.outSize.height, options.fps);
  encoder.close();
  encoder.width = s.outSize.width;
  encoder.height = s.outSize.height;
  encoder.fps = std::max(1, options.fps);
  encoder.bitRate = s.maxRate;

  bool ok = false;
  // A hardware encoder that fails here leaves preferHardware set, so the next configuration, after
  // a resize for instance, tries hardware again.
  if (s.preferHardware && encoder.place(true)) {
    ok = encoder.configure();
    if (!ok) encoder.close();
  }
  if (!ok) {
    encoder.close();
    ok = encoder.place(false) && encoder.configure();
  }
  s.curRate = s.maxRate;
  s.needKey = true;
  if (!ok) encoder.close();
  return ok;
}

void ScreenShare::encoderFailed(ShareLoopState& s, H264Encoder& encoder, Work& w) {
  // A failed hardware encoder leaves the software one; a failed software
  // encoder leaves JPEG for the rest of the share.
  s.h264On = encoder.hardware();
  s.preferHardware = false;
  encoder.close();
  // Makes the next tick encode even if the source is still, from the NV12 data already converted.
  s.needKey = true;
  s.freshPicture = false;
  w.frames.clear();
}

bool ScreenShare::encodeH264(ShareLoopState& s, H264Encoder& encoder, Work& w) {
  w.frames.clear();
  if (w.nv12.width != encoder.width || w.nv12.height != encoder.height) {
    encoderFailed(s, encoder, w);
    return false;
  }
  const int32_t fps = std::max(1, s.encoderFps);
  // In units of 100 ns: 333,333 at 30 fps, so the picture with index 3 gets time 999,999. A
  // dropped picture does not advance the index.
  const int64_t duration = 10'000'000 / fps;
  const int64_t time = encoder.frameIndex * duration;
  const uint8_t* bytes = w.nv12.bytes.data();
  const size_t size = w.nv12.bytes.size();
  auto pause = [this] { clock.sleepUntil(clock.steadyUs() + 1000); };
  auto drainOutputs = [&] {
    CodecResult r;
    while ((r = encoder.take(w.frames)) == CodecResult::Ok) {
    }
    // Running dry is the one good end; another result means the encoder has failed.
    return r == CodecResult::NeedMoreInput;
  };

  bool feed = true;
  if (encoder.async) {
    bool asked = false;
    for (int pass = 0; pass < kAsyncInputPasses && !asked; ++pass) {
      if (!encoder.pump(w.frames)) break;
      asked = encoder.inputRequests > 0;
      if (!asked) pause();
    }
    if (!asked) {
      // The picture is dropped; a stuck encoder soon counts as one.
      encoder.pending += 10;
      feed = false;
    }
  }

  if (feed) {
    // Asks for a key frame with each picture until sendFrames() has sent one and cleared needKey.
    CodecResult r = encoder.feed(bytes, size, time, duration, s.needKey);
    if (r == CodecResult::NotAccepting) {
      if (!drainOutputs()) {
        encoderFailed(s, encoder, w);
        return false;
      }
      // The same picture with the same time, tried once more now that the outputs are drained; a
      // second refusal counts as a failure.
      r = encoder.feed(bytes, size, time, duration, s.needKey);
    }
    if (r != CodecResult::Ok) {
      encoderFailed(s, encoder, w);
      return false;
    }
    ++encoder.frameIndex;
    ++encoder.pending;
    if (encoder.async) {
      --encoder.inputRequests;
      // Waits for about half a tick at most: 16 passes of 1 ms at 30 fps, 4 at 120.
      const int passes = 500 / fps;
      for (int pass = 0; pass < passes && encoder.pending > 0; ++pass) {
        if (!encoder.pump(w.frames)) {
          encoderFailed(s, encoder, w);
          return false;
        }
        if (encoder.pending > 0) pause();
      }
    } else if (!drainOutputs()) {
      encoderFailed(s, encoder, w);
      return false;
    }
  }

  // Pictures in flight before the encoder counts as stuck: 30 up to 61 fps, 60 at 120. With
  // nothing pending and no output, the fourth dropped picture in a row brings the count to 40 and
  // fails it.
  const int32_t stuckAfter = fps <= 61 ? 30 : fps / 2;
  if (encoder.pending > stuckAfter) {
    encoderFailed(s, encoder, w);
    return false;
  }
  sendFrames(s, w.frames, s.outSize);
  s.freshPicture = false;
  return true;
}

void ScreenShare::sendFrames(ShareLoopState& s, std::vector<EncodedFrame>& frames, PictureSize size) {
  for (EncodedFrame& f : frames) {
    // The transport drops larger packets without a word, so such a frame
    // never counts as sent: the stream waits for the next key frame instead.
    if (f.bytes.size() > kMaxStreamPacketSize - kStreamHeaderSize) {
      s.needKey = true;
      continue;
    }
    // A viewer could not decode a delta whose predecessor was withheld, so deltas are discarded
    // until a key frame passes.
    if (!f.key && s.needKey) continue;
    s.needKey = false;
    network.send(makeStreamPacket(f.key ? StreamKind::KeyFrame : StreamKind::DeltaFrame,
                                  static_cast<uint16_t>(size.width), static_cast<uint16_t>(size.height),
                                  f.bytes.data(), f.bytes.size()));
    ++s.packets;
    s.bytes += f.bytes.size();
  }
  frames.clear();
}

void ScreenShare::jpegStep(ShareLoopState& s, Work& w) {
  if (w.picture.bytes.empty())
    fromNv12(w.nv12.bytes.data(), w.nv12.width, w.nv12.height, w.nv12.width, w.nv12.height, w.picture, w.crew);
  const std::vector<uint8_t> file = jpeg::encode(w.picture, kJpegQuality);
  if (!file.empty()) {
    network.send(makeStreamPacket(StreamKind::Jpeg, static_cast<uint16_t>(s.outSize.width),
                                  static_cast<uint16_t>(s.outSize.height), file.data(), file.size()));
    s.bytes += file.size();
  }
  // Counted and paced like a sent picture even when nothing came out.
  ++s.packets;
  // Each JPEG stands alone, so it also answers a request for a key frame.
  s.needKey = false;
  // Holds JPEG to about 16 pictures a second, whatever the tick rate.
  s.nextTickUs = std::max(s.nextTickUs, clock.steadyUs() + kJpegSpacingUs);
  s.freshPicture = false;
  s.h264On = false;
}

} // namespace vl
