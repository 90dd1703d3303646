#pragma once
// Shared pieces of the media tests: tones, a Goertzel detector, WAV bytes
// and a fake sound system that records what the code under test does.

#include "media/audio_device.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vl::test {

// A sine of `amp` at `freq` Hz, `frames` long, the same in every channel.
inline std::vector<int16_t> tone(double freq, double rate, size_t frames, double amp,
                                 int channels = 1, double phase0 = 0) {
  std::vector<int16_t> out(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(amp * std::sin(phase0 + 2 * std::numbers::pi * freq * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
  }
  return out;
}

// The share of the signal's energy that lies at `freq` (about 1 for a pure
// tone of that pitch, about 0 for another pitch or noise), from every
// `stride`-th sample starting at `offset`.
inline double toneShare(const int16_t* s, size_t n, double freq, double rate, size_t stride = 1,
                        size_t offset = 0) {
  const double w = 2 * std::numbers::pi * freq / rate;
  const double coeff = 2 * std::cos(w);
  double q1 = 0, q2 = 0, energy = 0;
  size_t count = 0;
  for (size_t i = offset; i < n; i += stride) {
    const double x = s[i];
    energy += x * x;
    const double q0 = coeff * q1 - q2 + x;
    q2 = q1;
    q1 = q0;
    ++count;
  }
  if (energy <= 0 || count == 0) return 0;
  const double power = q1 * q1 + q2 * q2 - coeff * q1 * q2;
  return 2 * power / (static_cast<double>(count) * energy);
}

inline double toneShare(const std::vector<int16_t>& s, double freq, double rate) {
  return toneShare(s.data(), s.size(), freq, rate);
}

// Bytes of a RIFF/WAVE file: "fmt " (tag, channels, rate, bits) and "data"
// with the samples, after any extra chunks given as id and body.
struct WavChunk {
  std::string id;
  std::string body;
};

inline void putLe(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string wavBytes(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels,
                            const std::vector<WavChunk>& before = {}, uint16_t tag = 1,
                            uint16_t bits = 16) {
  std::string fmt;
  putLe(fmt, tag, 2);
  putLe(fmt, channels, 2);
  putLe(fmt, rate, 4);
  putLe(fmt, uint64_t{rate} * channels * bits / 8, 4);
  putLe(fmt, static_cast<uint64_t>(channels * bits / 8), 2);
  putLe(fmt, bits, 2);
  std::string body = "WAVE";
  auto chunk = [&](const std::string& id, const std::string& data) {
    body += id;
    putLe(body, data.size(), 4);
    body += data;
    if (data.size() % 2 != 0) body += '\0';
  };
  chunk("fmt ", fmt);
  for (const WavChunk& c : before) chunk(c.id, c.body);
  std::string data;
  if (bits == 16) {
    for (int16_t v : samples) putLe(data, static_cast<uint16_t>(v), 2);
  } else {
    for (int16_t v : samples) data += static_cast<char>((v >> 8) + 128);
  }
  chunk("data", data);
  std::string out = "RIFF";
  putLe(out, body.size(), 4);
  return out + body;
}

// A sound system that records opens, closes and writes. Its playback
// slots read as queued while the test puts them in `busy`.
class FakeAudio {
public:
  std::vector<std::u16string> inputs{u"Micrófono USB", u"Micrófono"};
  std::vector<std::u16string> outputs{u"Altavoces", u"Auriculares"};
  bool failCapture = false;
  bool failPlayback = false;

  struct Write {
    int32_t slot;
    std::vector<int16_t> samples;
  };

  AudioSystem system() {
    AudioSystem a;
    a.inputs = [this] { return inputs; };
    a.outputs = [this] { return outputs; };
    a.openCapture = [this](int32_t number, AudioFormat f, size_t bytes, CaptureCallback cb) -> AudioCapture {
      std::lock_guard<std::mutex> lock(mutex);
      captureNumbers.push_back(number);
      if (failCapture) return {};
      captureFormat = f;
      captureBytes = bytes;
      deliver = std::move(cb);
      return AudioCapture{[this] {
        std::lock_guard<std::mutex> l(mutex);
        ++captureCloses;
        deliver = nullptr;
      }};
    };
    a.openPlayback = [this](int32_t number, AudioFormat f, int32_t slots, int32_t slotSamples) -> AudioPlayback {
      std::lock_guard<std::mutex> lock(mutex);
      playbackNumbers.push_back(number);
      if (failPlayback) return {};
      playbackFormat = f;
      playbackSlots = slots;
      playbackSlotSamples = slotSamples;
      AudioPlayback p;
      p.queued = [this](int32_t slot) {
        std::lock_guard<std::mutex> l(mutex);
        return busy.count(slot) > 0;
      };
      p.write = [this, slotSamples](int32_t slot, const int16_t* s) {
        std::lock_guard<std::mutex> l(mutex);
        writes.push_back(Write{slot, std::vector<int16_t>(s, s + slotSamples)});
      };
      p.wait = [this](int32_t) {
        {
          std::lock_guard<std::mutex> l(mutex);
          ++waits;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // not a busy loop
      };
      p.close = [this] {
        std::lock_guard<std::mutex> l(mutex);
        ++playbackCloses;
      };
      return p;
    };
    return a;
  }

  // Hands one buffer to the open capture's callback, as the device would.
  bool capture(const std::vector<int16_t>& samples) {
    CaptureCallback cb;
    {
      std::lock_guard<std::mutex> lock(mutex);
      cb = deliver;
    }
    if (!cb) return false;
    cb(samples.data(), samples.size() * 2);
    return true;
  }

  size_t writeCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return writes.size();
  }

  std::mutex mutex;
  std::vector<int32_t> captureNumbers;
  std::vector<int32_t> playbackNumbers;
  int captureCloses = 0;
  int playbackCloses = 0;
  AudioFormat captureFormat;
  size_t captureBytes = 0;
  AudioFormat playbackFormat;
  int32_t playbackSlots = 0;
  int32_t playbackSlotSamples = 0;
  CaptureCallback deliver;
  std::set<int32_t> busy;
  std::vector<Write> writes;
  int waits = 0;
};

} // namespace vl::test
