/*
 * Hashes names into 32-bit seeds with FNV-1a, and draws an outlined block in two tones.
 */
#include "assets/art.h"

namespace vl::art {

uint32_t seedOf(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
  return h;
}

void block(Canvas& c, int x, int y, int w, int top, int front, Rgb topColor, Rgb frontColor) {
  c.rect(x, y, w, top + front, kInk);
  if (top > 1) c.rect(x + 1, y + 1, w - 2, top - 1, topColor);
  // With top 0 the front starts at y + 1, keeping the upper ink row.
  const int fy = top > 0 ? y + top : y + 1;
  const int fh = y + top + front - 1 - fy;
  if (fh > 0) c.rect(x + 1, fy, w - 2, fh, frontColor);
}

} // namespace vl::art
