// The generator's only cairo code: hard-edged fills and the PNG writer.
#include "assets/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace vl::art {

namespace {

// Alpha is 255 in every word made here, so the premultiplied value cairo expects equals the plain
// colour.
uint32_t word(Rgb c) { return 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// A cairo context drawing straight into the canvas's words.
class Pen {
public:
  // Borrows the vector's storage without copying it, so px must not be resized while a Pen lives.
  explicit Pen(std::vector<uint32_t>& px, int w, int h)
      : surface_(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                     CAIRO_FORMAT_ARGB32, w, h, w * 4)),
        cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  }
  // The flush finishes any pending drawing into the canvas's words before the caller reads them
  // again.
  ~Pen() {
    cairo_destroy(cr_);
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
  }
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;

  cairo_t* operator->() const { return cr_; }
  cairo_t* cr() const { return cr_; }
  void fill(Rgb c) {
    cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    cairo_fill(cr_);
  }

private:
  // Declared before cr_ because members are initialised in this order and cr_ is created from
  // surface_.
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Cairo hands over the PNG in pieces; closure is the string that png() passes in.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

} // namespace

Rgb scale(Rgb c, int num) {
  // Multiplied as int, then capped before narrowing: 200 at num 310 gives 242, while 255 gives 308
  // and becomes 255.
  auto ch = [num](uint8_t v) { return static_cast<uint8_t>(std::min(255, v * num / 256)); };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

Rgb mix(Rgb a, Rgb b, int bw) {
  // bw runs from 0 (all a) to 256 (all b): 100 and 200 at 64 give 125.
  auto ch = [bw](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * (256 - bw) + y * bw) / 256); };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

Canvas::Canvas(int width, int height)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * static_cast<size_t>(height), 0u) {}

void Canvas::rect(double x, double y, double w, double h, Rgb c) {
  Pen pen(px_, w_, h_);
  cairo_rectangle(pen.cr(), x, y, w, h);
  pen.fill(c);
}

void Canvas::ellipse(double cx, double cy, double rx, double ry, Rgb c) {
  // A zero scale cannot be inverted and would put the cairo context into an error state.
  if (rx <= 0 || ry <= 0) return;
  Pen pen(px_, w_, h_);
  cairo_save(pen.cr());
  cairo_translate(pen.cr(), cx, cy);
  cairo_scale(pen.cr(), rx, ry);
  cairo_arc(pen.cr(), 0, 0, 1, 0, 6.283185307179586);
  // The path is already stored in device coordinates, so the unit circle stays an ellipse after
  // the restore.
  cairo_restore(pen.cr());
  pen.fill(c);
}

void Canvas::polygon(const std::vector<Pt>& points, Rgb c) {
  if (points.size() < 3) return;
  Pen pen(px_, w_, h_);
  cairo_move_to(pen.cr(), points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(pen.cr(), points[i].x, points[i].y);
  cairo_close_path(pen.cr());
  pen.fill(c);
}

void Canvas::line(double x0, double y0, double x1, double y1, Rgb c) {
  // Stepped by hand: a one-pixel cairo stroke without antialiasing drops
  // pixels on shallow slopes.
  const double dx = x1 - x0, dy = y1 - y0;
  // At least 1, and one more than the longer axis needs, so samples lie under a pixel apart and
  // leave no gaps. From (0, 0) to (3, 1) there are 4 steps, and pixel (2, 1) is simply set twice.
  const int steps = static_cast<int>(std::max(std::abs(dx), std::abs(dy))) + 1;
  for (int i = 0; i <= steps; ++i) {
    const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
    px(static_cast<int>(x0 + dx * t + 0.5), static_cast<int>(y0 + dy * t + 0.5), c);
  }
}

void Canvas::clearRect(int x, int y, int w, int h) {
  // The limits are clamped to the canvas, so a rectangle partly or wholly outside is cut, and a
  // negative size clears nothing.
  for (int j = std::max(0, y); j < std::min(h_, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(w_, x + w); ++i) px_[j * w_ + i] = 0;
}

void Canvas::px(int x, int y, Rgb c) {
  if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[y * w_ + x] = word(c);
}

void Canvas::clearPx(int x, int y) {
  if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[y * w_ + x] = 0;
}

bool Canvas::opaque(int x, int y) const {
  return x >= 0 && y >= 0 && x < w_ && y < h_ && (px_[y * w_ + x] >> 24) != 0;
}

Rgb Canvas::at(int x, int y) const {
  if (!opaque(x, y)) return {};
  const uint32_t v = px_[y * w_ + x];
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

void Canvas::outline(Rgb c) {
  // New pixels go into a copy while the tests read the old picture; otherwise each outline pixel
  // would count as opaque and the colour would spread on.
  std::vector<uint32_t> out = px_;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x)
      if (!opaque(x, y) && (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1)))
        out[y * w_ + x] = word(c);
  px_.swap(out);
}

void Canvas::stamp(const Canvas& src, int dx, int dy, bool mirror) {
  for (int y = 0; y < src.h_; ++y)
    for (int x = 0; x < src.w_; ++x) {
      // In a 20-pixel-wide source, mirrored column 0 reads column 19.
      const int sx = mirror ? src.w_ - 1 - x : x;
      if (src.opaque(sx, y)) {
        const int tx = dx + x, ty = dy + y;
        if (tx >= 0 && ty >= 0 && tx < w_ && ty < h_) px_[ty * w_ + tx] = src.px_[y * src.w_ + sx];
      }
    }
}

void Canvas::recolor(Rgb from, Rgb to) {
  // Both words carry full alpha, so clear pixels never match, not even when from is black.
  const uint32_t f = word(from), t = word(to);
  for (uint32_t& v : px_)
    if (v == f) v = t;
}

std::string Canvas::png() const {
  // Cairo wants a writable pointer but this method is const; the copy must outlive the surface.
  std::vector<uint32_t> copy = px_;
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy.data()),
                                                           CAIRO_FORMAT_ARGB32, w_, h_, w_ * 4);
  std::string bytes;
  // A failed write may leave part of a PNG behind, so it is dropped to keep empty meaning failure.
  if (cairo_surface_write_to_png_stream(s, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS) bytes.clear();
  cairo_surface_destroy(s);
  return bytes;
}

} // namespace vl::art
