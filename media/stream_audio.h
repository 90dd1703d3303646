#pragma once
// The sound of a shared program as it travels: 20 ms of 48 kHz stereo
// (960 frames, 1920 interleaved samples) in a 984-byte payload of six ADPCM
// frames: left then right for frames 0-319, 320-639 and 640-959, each channel
// a coder stream of its own.

#include "media/adpcm.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl::stream_audio {

constexpr size_t kChunkFrames = 960;
constexpr size_t kChunkSamples = 2 * kChunkFrames;
constexpr size_t kPayloadBytes = 6 * adpcm::kFrameBytes;

// Codes one chunk of 1920 interleaved samples, carrying both coder states.
void pack(const int16_t* chunk, uint8_t* payload, adpcm::State& left, adpcm::State& right);

// Decodes a payload into exactly 1920 interleaved samples. False, with out
// untouched, when fewer than 984 bytes are given.
bool unpack(const uint8_t* payload, size_t length, std::vector<int16_t>& out);

} // namespace vl::stream_audio
