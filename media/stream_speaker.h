#pragma once
// Plays the watched stream's sound: chunks of 20 ms of 48 kHz stereo are
// queued by the stream's receiving thread and played on a thread of the
// speaker's own, on the voice's output device.

#include "media/audio_device.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {

class StreamSpeaker {
public:
  static constexpr int32_t kSlots = 4;
  static constexpr size_t kChunkSamples = 1920;
  // Chunks held back before playing starts, and again after the device ran
  // dry: a sender that delivers 60 ms at a time never empties an 80 ms
  // reserve.
  static constexpr int32_t kStartChunks = 4;

  StreamSpeaker();
  explicit StreamSpeaker(AudioSystem audio);
  ~StreamSpeaker();
  StreamSpeaker(const StreamSpeaker&) = delete;
  StreamSpeaker& operator=(const StreamSpeaker&) = delete;

  // Stops, then plays on the named output device (empty: the system default).
  void start(const std::u16string& deviceName);
  // Queues one chunk; a backlog of more than 14 loses its 10 oldest first.
  void push(std::vector<int16_t> chunk);
  // Ends the thread and discards whatever is queued.
  void stop();
  // The playback thread's body.
  void play(std::u16string deviceName);

  // One pass over the four buffers: fills the free ones from the queue and
  // ends with one wait. `waiting` is the state that holds playback back
  // until kStartChunks are queued.
  void visit(AudioPlayback& device, bool& waiting);

  AudioSystem audio;
  std::atomic<bool> running{false};
  std::atomic<float> volume{1.0f};
  std::thread playThread;
  std::mutex queueMutex;
  std::deque<std::vector<int16_t>> queue; // queueMutex

private:
  void pause(AudioPlayback* device);
  static bool dry(AudioPlayback& device);
  std::array<std::vector<int16_t>, kSlots> buffers_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
};

} // namespace vl
