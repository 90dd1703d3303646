#pragma once
// The sound server as the voice engine and the stream speaker see it: two
// lists of device names and two kinds of stream, each a bundle of callables
// so tests hand in a fake. The PulseAudio one is pulseAudioSystem()
// (media/pulse_device.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vl {

// Interleaved signed 16-bit samples.
struct AudioFormat {
  int32_t rate = 16000;
  int32_t channels = 1;
};

// An open capture stream; empty when the open failed. The buffer callback
// runs on a thread of the stream's own, never inside the sound server's
// callbacks, one buffer at a time.
struct AudioCapture {
  // Stops the stream; no buffer callback runs once it has returned.
  std::function<void()> close;
  explicit operator bool() const { return static_cast<bool>(close); }
};

// An open playback stream of `slots` buffers of `slotSamples` samples each,
// written in turn (0, 1, 2, ...) and played in the order written; empty when
// the open failed.
struct AudioPlayback {
  // True while the slot's last write has not finished playing.
  std::function<bool(int32_t slot)> queued;
  // Hands the slot's samples to the device.
  std::function<void(int32_t slot, const int16_t* samples)> write;
  // Waits until a written buffer finished playing or the time-out passed.
  std::function<void(int32_t timeoutMs)> wait;
  // Drops what is queued and closes the stream.
  std::function<void()> close;
  explicit operator bool() const { return static_cast<bool>(write); }
};

// Called with every captured buffer: the samples and the recorded byte count.
using CaptureCallback = std::function<void(const int16_t* samples, size_t bytes)>;

struct AudioSystem {
  // Names of the capture and playback devices, by device number from 0.
  std::function<std::vector<std::u16string>()> inputs;
  std::function<std::vector<std::u16string>()> outputs;
  // Opens capture device `number` (-1: the system default) in the format,
  // delivering buffers of exactly `bufferBytes` bytes.
  std::function<AudioCapture(int32_t number, AudioFormat format, size_t bufferBytes,
                             CaptureCallback onBuffer)>
      openCapture;
  // Opens playback device `number` (-1: the system default) with slots of
  // `slotSamples` interleaved samples.
  std::function<AudioPlayback(int32_t number, AudioFormat format, int32_t slots,
                              int32_t slotSamples)>
      openPlayback;
  // Whether a sound server answers now; unset counts as one that does.
  // Quick once a server is up; without one it may wait a short time-out.
  std::function<bool()> serverUp;
};

// The position of the first name equal to `name`; -1 (the system default)
// for an empty name or one not in the list.
int32_t deviceNumber(const std::vector<std::u16string>& names, const std::u16string& name);

} // namespace vl
