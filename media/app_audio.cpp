/*
 * Sink callbacks append each stream's samples to its own fifo under mutex_ and wake the thread
 * inside listen. That thread mixes one chunk at a time from all fifos, drops silent chunks, packs
 * the others and hands them to the callback. It also runs the capture's update when the set of
 * playing programs changed.
 */
#include "media/app_audio.h"

#include "media/stream_audio.h"
#include "platform/proc.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace vl {

namespace {

// A stream nobody drains for two seconds loses its oldest sound.
constexpr size_t kFifoLimit = 2 * 48000 * 2;

// Allows up to 8 units either side of zero, so faint noise still counts as silence.
bool silent(const int16_t* chunk) {
  return std::all_of(chunk, chunk + stream_audio::kChunkSamples,
                     [](int16_t s) { return s >= -8 && s <= 8; });
}

} // namespace

AppAudio::AppAudio() : AppAudio(pulseAppSound()) {}

AppAudio::AppAudio(AppSoundSource s) : source(std::move(s)) {}

void AppAudio::received(uint32_t stream, const int16_t* samples, size_t frames) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int16_t>& f = fifos_[stream];
    // Null samples stand for a gap: zeros keep the stream's timing.
    if (samples != nullptr)
      f.insert(f.end(), samples, samples + frames * 2);
    else
      f.resize(f.size() + frames * 2, 0);
    // The limit is 192,000 samples, so a fifo of 200,000 loses its first 8,000. All sizes here are
    // even, which keeps left and right in place.
    if (f.size() > kFifoLimit) f.erase(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(f.size() - kFifoLimit));
    wake = f.size() >= stream_audio::kChunkSamples;
  }
  if (wake) wake_.notify_one();
}

void AppAudio::ended(uint32_t stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  fifos_.erase(stream);
}

void AppAudio::changed() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_ = true;
  }
  wake_.notify_one();
}

bool AppAudio::fullLocked() const {
  return std::any_of(fifos_.begin(), fifos_.end(),
                     [](const auto& f) { return f.second.size() >= stream_audio::kChunkSamples; });
}

bool AppAudio::takeChunk(int16_t* chunk) {
  int32_t sum[stream_audio::kChunkSamples] = {};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fullLocked()) return false;
    for (auto& [stream, f] : fifos_) {
      // A stream short of a full chunk gives what it has and adds nothing to the rest, so it
      // cannot hold back the mix.
      const size_t n = std::min(f.size(), stream_audio::kChunkSamples);
      for (size_t k = 0; k < n; ++k) sum[k] += f[k];
      f.erase(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }
  // Summing in 32 bits and clamping here makes loud mixes clip instead of wrapping round.
  for (size_t k = 0; k < stream_audio::kChunkSamples; ++k)
    chunk[k] = static_cast<int16_t>(std::clamp(sum[k], -32767, 32767));
  return true;
}

bool AppAudio::listen(int32_t pid, const ChunkCallback& onChunk) {
  {
    // Cleared before the capture opens, so that nothing its callbacks deliver is lost.
    std::lock_guard<std::mutex> lock(mutex_);
    fifos_.clear();
    changed_ = false;
  }
  // Exclude mode leaves out this process only, not its descendants: a
  // browser opened from a link is one of them and would go silent.
  const int32_t self = static_cast<int32_t>(getpid());
  std::function<bool(int32_t)> wanted;
  if (pid == 0)
    wanted = [self](int32_t p) { return p != self; };
  else
    wanted = [pid](int32_t p) { return p > 0 && proc::isSelfOrDescendant(p, pid); };
  AppSoundSink sink;
  sink.samples = [this](uint32_t s, const int16_t* samples, size_t frames) { received(s, samples, frames); };
  sink.ended = [this](uint32_t s) { ended(s); };
  sink.changed = [this] { changed(); };
  AppSoundCapture capture = source.open ? source.open(wanted, sink) : AppSoundCapture{};
  if (!capture) return false;

  adpcm::State left;
  adpcm::State right;
  int16_t chunk[stream_audio::kChunkSamples];
  uint8_t payload[stream_audio::kPayloadBytes];
  while (running) {
    bool update = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate catches changes signalled before the wait began. Clearing `running` does not
      // notify, so the time-out is what lets the loop see it.
      wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return changed_ || fullLocked(); });
      update = changed_;
      changed_ = false;
    }
    if (update && capture.update) capture.update();
    while (running && takeChunk(chunk)) {
      if (silent(chunk)) continue;
      stream_audio::pack(chunk, payload, left, right);
      if (onChunk) onChunk(payload, sizeof payload);
    }
  }
  // Called without mutex_ held, since the sink's callbacks take it too.
  capture.close();
  std::lock_guard<std::mutex> lock(mutex_);
  fifos_.clear();
  return true;
}

void AppAudio::run(int32_t pid, const ChunkCallback& onChunk) {
  // A failed start after `running` was cleared is an ordinary stop, not a failure.
  if (!listen(pid, onChunk) && running) failed = true;
}

} // namespace vl
