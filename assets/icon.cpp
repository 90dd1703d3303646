// The window icon: a small house with a lit window under a purple roof, drawn
// at 16, 32 and 48 pixels.

#include "assets/art.h"

namespace vl::art {

namespace {

Canvas houseIcon(int size) {
  const double k = size / 48.0;
  auto P = [k](double x, double y) { return Pt{x * k, y * k}; };
  Canvas c(size, size);
  // Walls, roof, door and window on a 48-unit grid.
  c.rect(9 * k, 22 * k, 30 * k, 22 * k, hex(0xF2E6CC));
  c.rect(9 * k, 40 * k, 30 * k, 4 * k, hex(0xD8C8A8));
  c.polygon({P(3, 24), P(24, 4), P(45, 24), P(40, 26), P(24, 11), P(8, 26)}, hex(0x7C5CFF));
  c.polygon({P(8, 26), P(24, 11), P(40, 26)}, hex(0x5A3CC8));
  c.rect(30 * k, 8 * k, 5 * k, 10 * k, hex(0x5A3CC8));
  c.rect(13 * k, 29 * k, 10 * k, 15 * k, hex(0x8A5A34));
  c.rect(26 * k, 28 * k, 9 * k, 8 * k, hex(0xF7D154));
  if (size >= 32) {
    c.rect(30 * k, 28 * k, 1 * k, 8 * k, hex(0x8A5A34));
    c.rect(26 * k, 31.5 * k, 9 * k, 1 * k, hex(0x8A5A34));
    c.px(static_cast<int>(20 * k), static_cast<int>(37 * k), hex(0xE8B83A));
  }
  c.outline(kInk);
  return c;
}

} // namespace

void drawIcon(Files& out) {
  const Canvas s16 = houseIcon(16), s32 = houseIcon(32), s48 = houseIcon(48);
  out["icons/app_icon.ico"] = icoBytes({&s16, &s32, &s48});
}

} // namespace vl::art
