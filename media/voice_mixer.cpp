// The receiving side: jitter queues per sender and the 20 ms mixer that sums
// voices, clips and the chat chime into the next play buffer.

#include "media/voice_engine.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

constexpr int64_t kTickUs = 20'000;
// A wake this late starts the schedule again from now: ticks missed during a
// stall are not run back to back.
constexpr int64_t kResyncUs = 80'000;
constexpr int64_t kStreamIdleMs = 5000;

} // namespace

void VoiceEngine::pushIncomingPacket(const VoicePacket& packet) {
  if (deafened || !running) return;
  Frame f;
  adpcm::decodeFrame(packet.frame.data(), f.data());
  const int64_t now = clock.monotonicMs();
  std::lock_guard<std::mutex> lock(peersMutex);
  PeerStream& s = peerStreams[packet.sender];
  s.lastPacketMs = now;
  if (s.frames.size() > 7) s.frames.pop_front();
  s.frames.push_back(f);
}

void VoiceEngine::startChime() {
  chimeLeft = kChimeSamples;
  chimePos = 0;
}

// An absolute schedule: a relative sleep would run a little slower than the
// device every tick and leave it running dry again and again.
void VoiceEngine::mixerLoop() {
  int64_t deadline = clock.steadyUs();
  while (running) {
    deadline += kTickUs;
    if (!clock.sleepUntil(deadline, mixerWake)) break; // stopping
    const int64_t now = clock.steadyUs();
    if (now - deadline > kResyncUs) deadline = now;
    if (!running) break;
    mixTick();
  }
}

void VoiceEngine::mixTick() {
  if (!running || !playing || !waveOut || (waveOut.queued && waveOut.queued(playIndex))) return;

  int32_t acc[kFrame] = {};
  bool contributed = false;

  if (!deafened) {
    const int64_t now = clock.monotonicMs();
    std::lock_guard<std::mutex> lock(peersMutex);
    for (auto it = peerStreams.begin(); it != peerStreams.end();) {
      PeerStream& s = it->second;
      if (!s.frames.empty()) {
        auto v = userVolumes.find(it->first);
        const float volume = v != userVolumes.end() ? v->second : 1.0f;
        const Frame& f = s.frames.front();
        for (size_t k = 0; k < kFrame; ++k) acc[k] += static_cast<int32_t>(static_cast<float>(f[k]) * volume);
        s.frames.pop_front();
        contributed = true;
      }
      if (s.frames.empty() && now - s.lastPacketMs > kStreamIdleMs)
        it = peerStreams.erase(it);
      else
        ++it;
    }
  }

  const float out = outputVolume;
  for (int32_t& v : acc) v = static_cast<int32_t>(static_cast<float>(v) * out);

  {
    const float volume = deafened ? 0.0f : clipVolume.load();
    std::lock_guard<std::mutex> lock(peersMutex);
    if (!clips.empty()) contributed = true; // a deafened user's clips run on in silence
    for (Clip& c : clips) {
      const size_t n = std::min(kFrame, c.samples.size() - std::min(c.pos, c.samples.size()));
      for (size_t k = 0; k < n; ++k)
        acc[k] += static_cast<int32_t>(static_cast<float>(c.samples[c.pos + k]) * volume);
      c.pos += n;
    }
    clips.erase(std::remove_if(clips.begin(), clips.end(),
                               [](const Clip& c) { return c.pos >= c.samples.size(); }),
                clips.end());
  }

  const int32_t left = chimeLeft;
  if (left >= 1) {
    const int32_t pos = chimePos;
    const int32_t n = std::min<int32_t>(left, static_cast<int32_t>(kFrame));
    for (int32_t k = 0; k < n; ++k) {
      const double t = static_cast<double>(pos + k) / 16000.0;
      const double f = t < 0.14 ? 587.33 : 880.0;
      acc[k] += static_cast<int32_t>(std::exp(-9 * t) * 2800 * std::sin(f * 6.2831853 * t));
    }
    chimePos = pos + n;
    chimeLeft = left - n;
    contributed = true;
  }

  if (!contributed) return; // the device runs dry and is silent

  Frame& buffer = playBuffers[static_cast<size_t>(playIndex)];
  for (size_t k = 0; k < kFrame; ++k) buffer[k] = static_cast<int16_t>(std::clamp(acc[k], -32767, 32767));
  waveOut.write(playIndex, buffer.data());
  playIndex = (playIndex + 1) % kPlaySlots;
}

} // namespace vl
