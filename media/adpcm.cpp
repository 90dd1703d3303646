/*
 * Encoder and decoder run the same reconstruction arithmetic, so both walk through the same
 * predictor and step index from sample to sample. encodeFrame writes its starting state into the
 * header, codes each sample as its distance from the predictor, and leaves the end state in State
 * for the next frame. decodeFrame starts from the header alone, so a lost frame does not disturb
 * the ones after it.
 */
#include "media/adpcm.h"

#include <algorithm>

namespace vl::adpcm {

const std::array<int16_t, 89> kStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Codes with a small magnitude shrink the step by one entry, large ones grow it quickly. The
// second half repeats the first because bit 8 holds only the sign.
const std::array<int8_t, 16> kIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8,
                                            -1, -1, -1, -1, 2, 4, 6, 8};

namespace {

inline int32_t clampSample(int32_t v) { return std::clamp(v, -32768, 32767); }
inline int32_t clampIndex(int32_t v) { return std::clamp(v, 0, 88); }

} // namespace

void encodeFrame(const int16_t* samples, uint8_t* frame, State& state) {
  int32_t predictor = clampSample(state.predictor);
  int32_t index = clampIndex(state.stepIndex);
  const uint16_t header = static_cast<uint16_t>(static_cast<int16_t>(predictor));
  frame[0] = static_cast<uint8_t>(header & 0xFF);
  frame[1] = static_cast<uint8_t>(header >> 8);
  frame[2] = static_cast<uint8_t>(index);
  frame[3] = 0;
  uint8_t* codes = frame + 4;
  for (size_t i = 0; i < kFrameSamples; ++i) {
    const int32_t step = kStepTable[static_cast<size_t>(index)];
    int32_t diff = samples[i] - predictor;
    int32_t code = 0;
    if (diff < 0) {
      code = 8;
      diff = -diff;
    }
    // With step 7 and a difference of 10, delta starts at 0; 10 >= 7 sets bit 4 and leaves 3, 3 >=
    // 3 sets bit 2 and leaves 0, and 0 >= 1 fails. The code is 6, delta is 10 and the index rises
    // by 6.
    int32_t delta = step >> 3;
    if (diff >= step) {
      code |= 4;
      diff -= step;
      delta += step;
    }
    if (diff >= step >> 1) {
      code |= 2;
      diff -= step >> 1;
      delta += step >> 1;
    }
    if (diff >= step >> 2) {
      code |= 1;
      delta += step >> 2;
    }
    // The predictor follows the rounded delta, not the real sample, because the decoder can
    // rebuild nothing else.
    predictor = clampSample((code & 8) ? predictor - delta : predictor + delta);
    index = clampIndex(index + kIndexTable[static_cast<size_t>(code)]);
    // The even sample overwrites the whole byte, so frame needs no clearing beforehand; the odd
    // one then adds the high nibble.
    if ((i & 1) == 0)
      codes[i >> 1] = static_cast<uint8_t>(code);
    else
      codes[i >> 1] = static_cast<uint8_t>(codes[i >> 1] | (code << 4));
  }
  state.predictor = predictor;
  state.stepIndex = index;
}

void decodeFrame(const uint8_t* frame, int16_t* out) {
  // The int16_t cast brings back the sign: bytes FF FF give -1, not 65535.
  int32_t predictor = static_cast<int16_t>(static_cast<uint16_t>(frame[0] | (frame[1] << 8)));
  int32_t index = std::min<int32_t>(frame[2], 88);
  const uint8_t* codes = frame + 4;
  for (size_t i = 0; i < kFrameSamples; ++i) {
    const int32_t code = (i & 1) == 0 ? (codes[i >> 1] & 0x0F) : (codes[i >> 1] >> 4);
    const int32_t step = kStepTable[static_cast<size_t>(index)];
    int32_t delta = step >> 3;
    if (code & 4) delta += step;
    if (code & 2) delta += step >> 1;
    if (code & 1) delta += step >> 2;
    predictor = clampSample((code & 8) ? predictor - delta : predictor + delta);
    out[i] = static_cast<int16_t>(predictor);
    index = clampIndex(index + kIndexTable[static_cast<size_t>(code)]);
  }
}

} // namespace vl::adpcm
