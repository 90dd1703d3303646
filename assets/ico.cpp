#include "assets/art.h"

namespace vl::art {

namespace {

void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// BITMAPINFOHEADER with the doubled height, the BGRA rows bottom-up, then the
// 1-bit mask (set = clear pixel), its rows padded to 4 bytes.
std::string entryImage(const Canvas& c) {
  const uint32_t w = static_cast<uint32_t>(c.width()), h = static_cast<uint32_t>(c.height());
  const uint32_t maskRow = (w + 31) / 32 * 4;
  std::string s;
  put32(s, 40);
  put32(s, w);
  put32(s, h * 2);
  put16(s, 1);
  put16(s, 32);
  put32(s, 0); // BI_RGB
  put32(s, w * h * 4 + maskRow * h);
  put32(s, 0);
  put32(s, 0);
  put32(s, 0);
  put32(s, 0);
  for (int y = static_cast<int>(h) - 1; y >= 0; --y)
    for (int x = 0; x < static_cast<int>(w); ++x) {
      const uint32_t v = c.pixels()[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
      put32(s, v); // little-endian ARGB is B, G, R, A in memory
    }
  for (int y = static_cast<int>(h) - 1; y >= 0; --y) {
    std::string row(maskRow, '\0');
    for (int x = 0; x < static_cast<int>(w); ++x)
      if (!c.opaque(x, y)) row[static_cast<size_t>(x) / 8] |= static_cast<char>(0x80 >> (x % 8));
    s += row;
  }
  return s;
}

} // namespace

std::string icoBytes(const std::vector<const Canvas*>& sizes) {
  std::string head, body;
  put16(head, 0);
  put16(head, 1); // icon
  put16(head, static_cast<uint32_t>(sizes.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(sizes.size());
  for (const Canvas* c : sizes) {
    const std::string img = entryImage(*c);
    head.push_back(static_cast<char>(c->width() >= 256 ? 0 : c->width()));
    head.push_back(static_cast<char>(c->height() >= 256 ? 0 : c->height()));
    head.push_back(0); // no palette
    head.push_back(0);
    put16(head, 1);  // planes
    put16(head, 32); // bits per pixel
    put32(head, static_cast<uint32_t>(img.size()));
    put32(head, offset);
    offset += static_cast<uint32_t>(img.size());
    body += img;
  }
  return head + body;
}

} // namespace vl::art
