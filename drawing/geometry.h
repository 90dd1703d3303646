#pragma once
// Rectangles and text alignment in device-independent pixels (96 a inch).

#include <cstdint>

namespace vl {

// x, y of the top-left corner, then width and height.
struct RectF {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;

  float right() const { return x + w; }
  float bottom() const { return y + h; }
  bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  bool operator==(const RectF&) const = default;
};

// Horizontal alignment of text: 0 left, 1 centre, 2 right.
enum class Align : int32_t { Left = 0, Center = 1, Right = 2 };

} // namespace vl
