#pragma once
// The art generator's drawing surface: 32-bit pixels that are either fully
// opaque or fully clear, so premultiplied and straight colours agree and the
// shapes have hard pixel edges. Shapes cover the pixels whose centres they
// hold (no antialiasing); the same calls always give the same pixels.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vl::art {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb hex(uint32_t v) {
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
// The colour scaled by num / 256, each channel limited to 255.
Rgb scale(Rgb c, int num);
Rgb mix(Rgb a, Rgb b, int bWeight256);

struct Pt {
  double x = 0;
  double y = 0;
};

class Canvas {
public:
  Canvas(int width, int height); // clear
  int width() const { return w_; }
  int height() const { return h_; }

  void rect(double x, double y, double w, double h, Rgb c);
  void ellipse(double cx, double cy, double rx, double ry, Rgb c);
  void polygon(const std::vector<Pt>& points, Rgb c);
  void line(double x0, double y0, double x1, double y1, Rgb c); // one pixel wide
  void clearRect(int x, int y, int w, int h);
  void px(int x, int y, Rgb c); // ignored outside
  void clearPx(int x, int y);

  bool opaque(int x, int y) const; // false outside
  Rgb at(int x, int y) const;      // black outside or where clear
  // Every clear pixel beside (4-neighbour) an opaque one becomes c.
  void outline(Rgb c);
  // Opaque pixels of src replace these at (dx, dy), mirrored left to right
  // when asked.
  void stamp(const Canvas& src, int dx, int dy, bool mirror = false);
  // Opaque pixels of colour `from` become `to`.
  void recolor(Rgb from, Rgb to);

  // ARGB words, row after row (the layout of a cairo ARGB32 surface).
  const std::vector<uint32_t>& pixels() const { return px_; }
  std::vector<uint32_t>& pixels() { return px_; }

  // The PNG bytes of the picture; empty on failure.
  std::string png() const;

private:
  int w_;
  int h_;
  std::vector<uint32_t> px_;
};

} // namespace vl::art
