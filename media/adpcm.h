#pragma once
// IMA ADPCM in self-contained frames of 320 samples: 164 bytes, a header with
// the coder state before the first sample (predictor, step index, a zero
// byte) and 4-bit codes, low nibble first. Voice packets, sound clips and the
// stream sound all carry these frames.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vl::adpcm {

constexpr size_t kFrameSamples = 320;
constexpr size_t kFrameBytes = 164;

// The coder state carried from one frame to the next of one stream.
struct State {
  int32_t predictor = 0;
  int32_t stepIndex = 0;
};

extern const std::array<int16_t, 89> kStepTable;
extern const std::array<int8_t, 16> kIndexTable;

// Codes 320 samples into one frame. The state is clamped to the 16-bit
// range and the table before it goes into the header, and holds the state
// after the last sample on return.
void encodeFrame(const int16_t* samples, uint8_t* frame, State& state);

// Decodes one frame into 320 samples; a step index above 88 reads as 88.
void decodeFrame(const uint8_t* frame, int16_t* out);

} // namespace vl::adpcm
