#pragma once
// Small pieces the three world view files share.

#include "drawing/world_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

// The smallest rectangle holding both.
inline RectF unite(const RectF& a, const RectF& b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// A rectangle grown by d on every side.
inline RectF grow(const RectF& r, float d) { return {r.x - d, r.y - d, r.w + 2 * d, r.h + 2 * d}; }

// The remainder of a truncating division made non-negative.
inline int64_t wrap(int64_t n, int64_t m) { return ((n % m) + m) % m; }

} // namespace vl::world


namespace vl {

struct WorldView::Pass {
  bool still = true;       // paints the parts that stay
  bool moving = true;      // paints what moves
  RectF region;            // paints only what touches it, DIPs
  UiHitAreas* areas = nullptr;               // the frame's areas go here
  std::vector<RectF>* movingBounds = nullptr; // when set, gets what each moving thing covers

  // A little wider than the region: a shape is never left out by a rounding.
  bool touches(const RectF& r) const {
    return world::overlaps(r, world::grow(region, 2));
  }
  bool paintsStill(const RectF& r) const { return still && touches(r); }
  bool paintsMoving(const RectF& r) const { return moving && touches(r); }
  void noteMoving(const RectF& r) const {
    if (movingBounds) movingBounds->push_back(r);
  }
};

// A member's name tag and activity line as drawn over the map.
struct WorldView::Overlay {
  bool shown = false;
  std::string key;
  std::u16string name;
  bool showIcon = false;
  RectF tag;
  bool line = false; // the activity line is drawn
  std::string lineKey;
  std::u16string lineText;
  RectF pill;
  RectF bounds() const;
};

} // namespace vl
