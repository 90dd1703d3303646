#pragma once
// A rectangle in device-independent pixels: left, top, width, height.

namespace vl {

struct RectF {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  friend bool operator==(const RectF&, const RectF&) = default;
};

} // namespace vl
