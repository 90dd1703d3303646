#pragma once
// Pixel conversion and scaling on a Crew: BGRA to NV12 and back with BT.709
// limited-range coefficients in 8-bit fixed point, scaling, and the rule that
// picks an encoded size inside a box.

#include "media/crew.h"
#include "media/picture.h"

#include <cstdint>
#include <vector>

namespace vl {

// Luma plane (width * height) followed by the interleaved Cb Cr plane
// (height / 2 rows of width bytes). Width and height are even.
struct Nv12 {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bytes;
};

struct PictureSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// An odd last column or row of the view is left out.
void toNv12(const PictureView& view, Nv12& nv12, Crew& crew);

// Luma rows stride bytes apart; the chroma plane starts rows * stride bytes
// after the first luma byte, its rows stride apart too. rows >= height.
void fromNv12(const uint8_t* data, int32_t stride, int32_t rows, int32_t width, int32_t height,
              Picture& picture, Crew& crew);

// The picture becomes exactly width x height: a copy, a bilinear step, or
// 2 x 2 reductions first when the view is at least twice as large. Nothing
// happens for an empty view or a size that is not positive.
void scaleTo(const PictureView& view, int32_t width, int32_t height, Picture& picture, Crew& crew);

// Half the width and height (rounded down), each pixel the rounded mean of
// a 2 x 2 block.
void halve(const PictureView& view, Picture& picture, Crew& crew);

// The even size of a picture fitted into the box, never enlarged, each side
// at least 16.
PictureSize fitInside(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight);

inline PictureView viewOf(const Picture& p) {
  return PictureView{p.bytes.empty() ? nullptr : p.bytes.data(), p.width, p.height, p.width * 4};
}

} // namespace vl
