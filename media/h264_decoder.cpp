/*
 * Converts planar 4:2:0 pictures to opaque BGRA in integer arithmetic, with the rows shared out
 * over the crew; each row writes only its own stretch of the output.
 */
#include "media/h264_decoder.h"

#include <algorithm>

namespace vl {

namespace {

inline uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

void fromYuv420(const uint8_t* y, size_t yStride, const uint8_t* u, size_t uStride, const uint8_t* v,
                size_t vStride, int width, int height, Picture& picture, Crew& crew) {
  picture.width = width;
  picture.height = height;
  picture.bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // Taken after the resize, which may move the buffer.
  uint8_t* out = picture.bytes.data();
  crew.run(height, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const uint8_t* yr = y + static_cast<size_t>(i) * yStride;
      const uint8_t* ur = u + static_cast<size_t>(i / 2) * uStride;
      const uint8_t* vr = v + static_cast<size_t>(i / 2) * vStride;
      uint8_t* o = out + static_cast<size_t>(i) * static_cast<size_t>(width) * 4;
      for (int x = 0; x < width; ++x) {
        // 4640 is 298 * 16 - 128: the offset of 16 and the rounding for the shift in one step.
        // Luma 16 gives 128 >> 8 = 0, luma 235 gives 65390 >> 8 = 255.
        const int c = 298 * yr[x] - 4640;
        const int cb = ur[x / 2] - 128;
        const int cr = vr[x / 2] - 128;
        o[0] = clampByte((c + 541 * cb) >> 8);
        o[1] = clampByte((c - 55 * cb - 136 * cr) >> 8);
        o[2] = clampByte((c + 459 * cr) >> 8);
        o[3] = 255;
        o += 4;
      }
    }
  });
}

} // namespace vl
