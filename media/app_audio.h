#pragma once
// The sound of one program (or of every program but this one) for a screen
// share: captured per playing stream, summed into 20 ms chunks of 48 kHz
// stereo and coded into 984-byte payloads.

#include "media/adpcm.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace vl {

// Where a capture's sound goes. Samples arrive per stream, 48 kHz stereo
// interleaved, on the sound server's thread: the receiver only copies them.
struct AppSoundSink {
  std::function<void(uint32_t stream, const int16_t* samples, size_t frames)> samples;
  // The stream is gone (its program stopped playing or moved to another device).
  std::function<void(uint32_t stream)> ended;
  // The set of playing programs changed; the capture's update will follow it.
  std::function<void()> changed;
};

// A running capture; empty when no sound server answered.
struct AppSoundCapture {
  // Opens streams for the programs that started playing or moved and ends
  // those of the programs that stopped; run on the capturing thread.
  std::function<void()> update;
  std::function<void()> close;
  explicit operator bool() const { return static_cast<bool>(close); }
};

struct AppSoundSource {
  // Captures every playing stream whose process `wanted` accepts.
  std::function<AppSoundCapture(std::function<bool(int32_t pid)> wanted, AppSoundSink sink)> open;
};

// Program sound from the PulseAudio server (media/pulse_app_sound.cpp): the
// monitor of each matching sink input's sink, limited to that sink input.
AppSoundSource pulseAppSound();

class AppAudio {
public:
  using ChunkCallback = std::function<void(const uint8_t* payload, size_t length)>;

  AppAudio();
  explicit AppAudio(AppSoundSource source);
  AppAudio(const AppAudio&) = delete;
  AppAudio& operator=(const AppAudio&) = delete;

  // Captures until `running` is cleared: for a process id that process and
  // its descendants, for 0 every program but this process. Every chunk that
  // is not silent goes to onChunk on this thread. False when no sound server
  // answered within 5 s.
  bool listen(int32_t pid, const ChunkCallback& onChunk);
  // The audio thread's body: listen, and `failed` when it could not start
  // while still wanted.
  void run(int32_t pid, const ChunkCallback& onChunk);

  std::atomic<bool> running{false};
  std::atomic<bool> failed{false};
  AppSoundSource source;

private:
  void received(uint32_t stream, const int16_t* samples, size_t frames);
  void ended(uint32_t stream);
  void changed();
  bool fullLocked() const;
  // The sum of the first 960 frames of every stream, when one holds 960.
  bool takeChunk(int16_t* chunk);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<uint32_t, std::vector<int16_t>> fifos_; // mutex_
  bool changed_ = false;                           // mutex_
};

} // namespace vl
