// Audio files to 16 kHz mono clips: the resampler, and a WAV reader that
// reads only the headers and the frames the 12 s output uses.

#include "media/sounds.h"

#include "media/sounds_import.h"
#include "model/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vl::sounds {

namespace {

// Output length and the frames it reads, from the source's frame count: the
// box of output i is frames [a, b) with a = trunc(i * ratio).
struct Plan {
  double ratio = 0;
  size_t length = 0;
  uint64_t framesUsed = 0;
};

Plan plan(uint64_t frames, int64_t rate) {
  Plan p;
  p.ratio = static_cast<double>(rate) / kRate;
  const double len = static_cast<double>(frames) / p.ratio;
  p.length = len >= static_cast<double>(kMaxSamples) ? kMaxSamples : static_cast<size_t>(len);
  if (p.length == 0) return p;
  const uint64_t a = static_cast<uint64_t>(static_cast<double>(p.length - 1) * p.ratio);
  const uint64_t b = std::max(static_cast<uint64_t>(static_cast<double>(p.length) * p.ratio), a + 1);
  p.framesUsed = std::min(b, frames);
  return p;
}

// Resamples the first `available` frames of a source that has `frames` in
// all; `available` covers the plan's framesUsed.
std::vector<int16_t> resampleFrames(const int16_t* samples, uint64_t frames, uint64_t available,
                                    int64_t rate, int32_t channels) {
  if (rate < 4000 || channels < 1) return {};
  const Plan p = plan(frames, rate);
  if (p.length == 0) return {};
  const uint64_t last = std::min(frames, available);
  std::vector<int16_t> out(p.length);
  int32_t peak = 1;
  for (size_t i = 0; i < p.length; ++i) {
    const uint64_t a = static_cast<uint64_t>(static_cast<double>(i) * p.ratio);
    uint64_t b = static_cast<uint64_t>(static_cast<double>(i + 1) * p.ratio);
    if (b < a + 1) b = a + 1;
    const uint64_t end = std::min(b, last);
    int64_t sum = 0;
    for (uint64_t f = a; f < end; ++f)
      for (int32_t c = 0; c < channels; ++c) sum += samples[f * static_cast<uint64_t>(channels) + static_cast<uint64_t>(c)];
    const int64_t v = sum / (static_cast<int64_t>(b - a) * channels);
    out[i] = static_cast<int16_t>(v);
    peak = std::max(peak, std::abs(static_cast<int32_t>(out[i])));
  }
  const float gain = std::min(15000.0f / static_cast<float>(peak), 4.0f);
  for (int16_t& s : out) s = static_cast<int16_t>(static_cast<float>(s) * gain);
  return out;
}

class File {
public:
  explicit File(const std::filesystem::path& path) {
    // Never waits on a pipe or a device in the sound's place.
    fd_ = openRegularFile(path);
    struct stat st {};
    if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
      size_ = static_cast<uint64_t>(st.st_size);
    else
      close();
  }
  ~File() { close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool ok() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  // Exactly n bytes at the offset, or false.
  bool read(uint64_t offset, void* into, size_t n) const {
    auto* p = static_cast<uint8_t*>(into);
    while (n > 0) {
      const ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(offset));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      p += r;
      n -= static_cast<size_t>(r);
      offset += static_cast<uint64_t>(r);
    }
    return true;
  }

private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  uint64_t size_ = 0;
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The samples of the first 16-bit PCM "data" chunk that gives a clip; empty
// when the file is no such WAV file (the import layer then tries it).
std::vector<int16_t> readWav(const File& f) {
  if (f.size() <= 43) return {};
  uint8_t head[12];
  if (!f.read(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return {};
  int32_t channels = 0;
  int64_t rate = 0;
  int32_t bits = 0;
  uint64_t pos = 12;
  while (pos + 8 <= f.size()) {
    uint8_t chunk[8];
    if (!f.read(pos, chunk, sizeof chunk)) return {};
    const uint32_t length = le32(chunk + 4);
    const uint64_t data = pos + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16 && data + 16 <= f.size()) {
      uint8_t fmt[16];
      if (!f.read(data, fmt, sizeof fmt)) return {};
      if (le16(fmt) != 1) return {};
      channels = le16(fmt + 2);
      rate = le32(fmt + 4);
      bits = le16(fmt + 14);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (channels < 1 || channels > 8 || bits != 16) return {};
      const uint64_t bytes = std::min<uint64_t>(length, f.size() - data);
      const uint64_t frames = bytes / 2 / static_cast<uint64_t>(channels);
      if (rate >= 4000) {
        const uint64_t used = plan(frames, rate).framesUsed;
        std::vector<int16_t> samples(used * static_cast<uint64_t>(channels));
        std::vector<uint8_t> raw(samples.size() * 2);
        if (!raw.empty() && !f.read(data, raw.data(), raw.size())) return {};
        for (size_t i = 0; i < samples.size(); ++i)
          samples[i] = static_cast<int16_t>(le16(raw.data() + 2 * i));
        std::vector<int16_t> out = resampleFrames(samples.data(), frames, used, rate, channels);
        if (!out.empty()) return out;
      }
    }
    pos = data + length + (length & 1u);
  }
  return {};
}

} // namespace

std::vector<int16_t> resample(const std::vector<int16_t>& samples, int64_t rate, int32_t channels) {
  if (rate < 4000 || channels < 1) return {};
  const uint64_t frames = samples.size() / static_cast<size_t>(channels);
  return resampleFrames(samples.data(), frames, frames, rate, channels);
}

std::vector<int16_t> readAudioFile(const std::filesystem::path& path) {
  {
    File f(path);
    if (!f.ok()) return {};
    std::vector<int16_t> wav = readWav(f);
    if (!wav.empty()) return wav;
  }
  DecodedAudio decoded;
  if (!decodeAudioFile(path, decoded)) return {};
  return resample(decoded.samples, decoded.rate, decoded.channels);
}

} // namespace vl::sounds
