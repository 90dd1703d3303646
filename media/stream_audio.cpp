/*
 * Converts between interleaved stereo and the payload's ADPCM frames, with pack and unpack sharing
 * one index rule: block b of channel c is frame 2 * b + c. For b = 1 and c = 1, that is every
 * second sample from 641, in frame 3.
 */
#include "media/stream_audio.h"

namespace vl::stream_audio {

void pack(const int16_t* chunk, uint8_t* payload, adpcm::State& left, adpcm::State& right) {
  int16_t channel[adpcm::kFrameSamples];
  for (size_t b = 0; b < 3; ++b)
    for (size_t c = 0; c < 2; ++c) {
      for (size_t j = 0; j < adpcm::kFrameSamples; ++j) channel[j] = chunk[b * 640 + 2 * j + c];
      adpcm::encodeFrame(channel, payload + (2 * b + c) * adpcm::kFrameBytes, c == 0 ? left : right);
    }
}

bool unpack(const uint8_t* payload, size_t length, std::vector<int16_t>& out) {
  // Bytes beyond the payload size are ignored.
  if (length < kPayloadBytes) return false;
  out.assign(kChunkSamples, 0);
  int16_t channel[adpcm::kFrameSamples];
  for (size_t b = 0; b < 3; ++b)
    for (size_t c = 0; c < 2; ++c) {
      adpcm::decodeFrame(payload + (2 * b + c) * adpcm::kFrameBytes, channel);
      for (size_t j = 0; j < adpcm::kFrameSamples; ++j) out[b * 640 + 2 * j + c] = channel[j];
    }
  return true;
}

} // namespace vl::stream_audio
