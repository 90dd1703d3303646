/*
 * Plays queued chunks of sound on a thread of its own. push hands chunks over through a
 * mutex-guarded queue; play opens the device and calls visit again and again, which scales each
 * chunk by the volume and writes it to a free slot. A flag local to play holds output back until a
 * reserve has built up, at the start and after the device ran dry.
 */
#include "media/stream_speaker.h"

#include "media/pulse_device.h"

#include <algorithm>
#include <chrono>

namespace vl {

namespace {
constexpr int32_t kWaitMs = 10;
}

// A device without a queued callback counts as dry; otherwise one slot still playing is enough for
// false.
bool StreamSpeaker::dry(AudioPlayback& device) {
  if (!device.queued) return true;
  for (int32_t b = 0; b < kSlots; ++b)
    if (device.queued(b)) return false;
  return true;
}

StreamSpeaker::StreamSpeaker() : StreamSpeaker(pulseAudioSystem()) {}

StreamSpeaker::StreamSpeaker(AudioSystem a) : audio(std::move(a)) {
  for (auto& b : buffers_) b.assign(kChunkSamples, 0);
}

StreamSpeaker::~StreamSpeaker() { stop(); }

void StreamSpeaker::start(const std::u16string& deviceName) {
  // Assigning to a std::thread that is still joinable ends the program, so the old one is joined
  // first.
  stop();
  running = true;
  playThread = std::thread([this, name = deviceName] { play(name); });
}

void StreamSpeaker::push(std::vector<int16_t> chunk) {
  std::lock_guard<std::mutex> lock(queueMutex);
  // With 15 chunks queued the 10 oldest go, 5 stay and the new one makes 6, so the lag drops from
  // 300 ms to 120 ms.
  if (queue.size() > 14) queue.erase(queue.begin(), queue.begin() + 10);
  queue.push_back(std::move(chunk));
}

void StreamSpeaker::stop() {
  {
    // Changing running under wakeMutex_ keeps the change from falling between pause's test and its
    // sleep, where the notification would be lost.
    std::lock_guard<std::mutex> lock(wakeMutex_);
    running = false;
  }
  wake_.notify_all();
  if (playThread.joinable()) playThread.join();
  std::lock_guard<std::mutex> lock(queueMutex);
  queue.clear();
}

// Waits on the device's event, or without a device on the speaker's own so
// that stop ends the wait at once.
void StreamSpeaker::pause(AudioPlayback* device) {
  if (device != nullptr && device->wait) {
    device->wait(kWaitMs);
    return;
  }
  std::unique_lock<std::mutex> lock(wakeMutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return !running; });
}

void StreamSpeaker::visit(AudioPlayback& device, bool& waiting) {
  for (int32_t b = 0; b < kSlots; ++b) {
    if (device.queued && device.queued(b)) continue;
    std::vector<int16_t> chunk;
    {
      std::unique_lock<std::mutex> lock(queueMutex);
      if (waiting && queue.size() < static_cast<size_t>(kStartChunks)) {
        // Released before the wait, or push would block for as long as the device sleeps.
        lock.unlock();
        pause(&device);
        return;
      }
      if (queue.empty()) {
        lock.unlock();
        // Only a device that ran dry waits for a new reserve; one buffer
        // free while others still play is the ordinary rhythm.
        if (dry(device)) waiting = true;
        pause(&device);
        return;
      }
      chunk = std::move(queue.front());
      queue.pop_front();
      waiting = false;
    }
    const float v = volume;
    std::vector<int16_t>& buffer = buffers_[static_cast<size_t>(b)];
    for (size_t j = 0; j < kChunkSamples; ++j) {
      // A short chunk is filled up with silence, and samples past kChunkSamples are ignored.
      const float s = j < chunk.size() ? static_cast<float>(chunk[j]) * v : 0.0f;
      buffer[j] = static_cast<int16_t>(std::clamp(s, -32767.0f, 32767.0f));
    }
    device.write(b, buffer.data());
  }
  pause(&device);
}

void StreamSpeaker::play(std::u16string deviceName) {
  // The voice engine's rule: the first device of that name, else the default.
  const std::vector<std::u16string> outputs =
      audio.outputs ? audio.outputs() : std::vector<std::u16string>{};
  const int32_t number = deviceNumber(outputs, deviceName);
  AudioPlayback device;
  if (audio.openPlayback)
    device = audio.openPlayback(number, AudioFormat{48000, 2}, kSlots, static_cast<int32_t>(kChunkSamples));
  bool waiting = true;
  while (running) {
    // Without a device the thread idles until stop; nothing takes chunks then, and push's trimming
    // bounds the queue.
    if (!device) {
      waiting = true;
      pause(nullptr);
      continue;
    }
    visit(device, waiting);
  }
  if (device && device.close) device.close();
}

} // namespace vl
