#pragma once
// Small pieces the three world view files share.

#include "drawing/world_view.h"

#include <cmath>
#include <cstdint>

namespace vl::world {

// Two rectangles share some area (touching edges do not count).
inline bool overlaps(const RectF& a, const RectF& b) {
  return a.x < b.x + b.w && a.x + a.w > b.x && a.y < b.y + b.h && a.y + a.h > b.y;
}

inline css::Color rgb(int r, int g, int b, float a = 1) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
          static_cast<float>(b) / 255.0f, a};
}

inline css::Color hexColor(uint32_t rgb24, float a = 1) {
  return rgb(static_cast<int>((rgb24 >> 16) & 0xff), static_cast<int>((rgb24 >> 8) & 0xff),
             static_cast<int>(rgb24 & 0xff), a);
}

inline css::Color withAlpha(css::Color c, float a) {
  c.a *= a;
  return c;
}

// A float truncated toward zero as an integer; values past the range (or
// not a number) are held at its ends instead of being undefined.
inline int64_t truncInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 9.0e18) return static_cast<int64_t>(9.0e18);
  if (v <= -9.0e18) return static_cast<int64_t>(-9.0e18);
  return static_cast<int64_t>(v);
}

// The remainder of a truncating division made non-negative.
inline int64_t wrap(int64_t n, int64_t m) { return ((n % m) + m) % m; }

} // namespace vl::world

