// Icons: the path language, the cairo path cache and the stroked icon.

#include "drawing/canvas.h"

#include <cairo.h>

#include <charconv>
#include <cmath>

namespace vl {
namespace {

// Turns the text of an icon into figures of lines and curves, turns those once into a cairo path,
// and strokes that path into a square centred in the caller's rect. Drawing asks the cache for the
// path by name; on a first request the table is searched, the text parsed and the figures replayed
// on a scratch context. Cached paths stay in 24 x 24 icon units, so one path serves every size and
// colour.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

class PathReader {
public:
  explicit PathReader(std::string_view text) : text_(text) {}

  // One pass per reader, since the result is moved out. A bad number stops the reading but keeps
  // the figures read so far, including the one still open.
  IconPath read() {
    while (true) {
      skipSpaces();
      if (at_ >= text_.size()) break;
      const char c = text_[at_++];
      bool ok = true;
      switch (c) {
      case 'M': ok = moveTo(); break;
      case 'L': ok = lineTo(); break;
      case 'C': ok = curveTo(); break;
      case 'O': ok = circle(); break;
      case 'Z': close(); break;
      default: break; // anything else is skipped
      }
      if (!ok) {
        out_.complete = false;
        break;
      }
    }
    endOpen();
    return std::move(out_);
  }

private:
  void skipSpaces() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
  }

  // The position moves only on success. Only white space separates numbers, so in "1,2" the second
  // read fails at the comma.
  bool number(float& v) {
    skipSpaces();
    if (at_ >= text_.size()) return false;
    const char* begin = text_.data() + at_;
    const auto r = std::from_chars(begin, text_.data() + text_.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    at_ += static_cast<size_t>(r.ptr - begin);
    return true;
  }

  template <size_t N>
  bool numbers(float (&v)[N]) {
    for (float& x : v)
      if (!number(x)) return false;
    return true;
  }

  // The reset matters: without it the next figure would inherit the closed flag.
  void endOpen() {
    if (open_) out_.figures.push_back(std::move(current_));
    open_ = false;
    current_ = {};
  }

  void begin(float x, float y) {
    endOpen();
    current_.startX = x;
    current_.startY = y;
    open_ = true;
  }

  bool moveTo() {
    float v[2];
    if (!numbers(v)) return false;
    begin(v[0], v[1]);
    return true;
  }

  bool lineTo() {
    float v[2];
    if (!numbers(v)) return false;
    // With no open figure, as after Z or O, the numbers are consumed but the segment is dropped.
    if (open_) current_.segments.push_back({false, 0, 0, 0, 0, v[0], v[1]});
    return true;
  }

  bool curveTo() {
    float v[6];
    if (!numbers(v)) return false;
    if (open_) current_.segments.push_back({true, v[0], v[1], v[2], v[3], v[4], v[5]});
    return true;
  }

  bool circle() {
    float v[3];
    if (!numbers(v)) return false;
    // 0.5523 of the radius places the control points so that four cubics approximate a circle. "O
    // 12 12 10" starts at (2, 12) with k = 5.523, and its first curve runs via (2, 6.477) and
    // (6.477, 2) to (12, 2).
    const float cx = v[0], cy = v[1], r = v[2], k = 0.5523f * r;
    begin(cx - r, cy);
    current_.segments = {
        {true, cx - r, cy - k, cx - k, cy - r, cx, cy - r},
        {true, cx + k, cy - r, cx + r, cy - k, cx + r, cy},
        {true, cx + r, cy + k, cx + k, cy + r, cx, cy + r},
        {true, cx - k, cy + r, cx - r, cy + k, cx - r, cy},
    };
    close();
    return true;
  }

  void close() {
    if (!open_) return;
    current_.closed = true;
    endOpen();
  }

  std::string_view text_;
  size_t at_ = 0;
  IconPath out_;
  IconFigure current_;
  bool open_ = false;
};

} // namespace

IconPath parseIconPath(std::string_view text) { return PathReader(text).read(); }

// The cache owns the returned path, so callers must not destroy it.
cairo_path_t* StyledCanvas::iconGeometry(std::string_view name) {
  auto it = iconGeometries_.find(std::string(name));
  if (it != iconGeometries_.end()) return it->second.get();
  // The slot is made before the search, so an unknown name leaves an empty one and later calls
  // return null without searching again.
  Ref<cairo_path_t>& slot = iconGeometries_[std::string(name)];
  ++iconLookups_;
  const IconDef* def = nullptr;
  for (const IconDef& d : kIcons)
    if (d.name == name) def = &d;
  if (!def) return nullptr;
  // Any context builds a path; a 1 x 1 surface is the cheapest.
  Ref<cairo_surface_t> scratch(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  Ref<cairo_t> cr(cairo_create(scratch.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  const IconPath path = parseIconPath(def->path);
  for (const IconFigure& f : path.figures) {
    cairo_move_to(cr.get(), f.startX, f.startY);
    for (const IconSegment& s : f.segments) {
      if (s.curve)
        cairo_curve_to(cr.get(), s.x1, s.y1, s.x2, s.y2, s.x, s.y);
      else
        cairo_line_to(cr.get(), s.x, s.y);
    }
    if (f.closed) cairo_close_path(cr.get());
  }
  cairo_path_t* copy = cairo_copy_path(cr.get());
  // cairo reports a failed copy as a path with an error status, which must not enter the cache.
  if (!copy || copy->status != CAIRO_STATUS_SUCCESS) {
    if (copy) cairo_path_destroy(copy);
    return nullptr;
  }
  slot.reset(copy);
  return copy;
}

void StyledCanvas::icon(std::string_view name, const RectF& rect, std::string_view key, float size) {
  if (!drawable()) return;
  const css::Style& s = styleOf(key);
  if (s.hidden) return;
  cairo_path_t* path = iconGeometry(name);
  // A zero or non-finite scale would put the cairo context into its lasting error state and lose
  // the rest of the frame.
  if (!path || !std::isfinite(size) || size <= 0 || !std::isfinite(rect.x) || !std::isfinite(rect.y) ||
      !std::isfinite(rect.w) || !std::isfinite(rect.h))
    return;
  const float scale = size / 24;
  const float x0 = rect.x + (rect.w - size) / 2, y0 = rect.y + (rect.h - size) / 2;
  css::Color color = s.color;
  color.a *= s.opacity;
  cairo_t* cr = target_->cr.get();
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  // Translating before scaling keeps the offset in DIPs. Size 48 in a rect at x = 10, 100 wide,
  // gives scale 2 and x0 = 36, so icon x = 12 lands at 60, the middle.
  cairo_translate(cr, x0, y0);
  cairo_scale(cr, scale, scale);
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(cr, 10);
  cairo_set_line_width(cr, 1.5 / scale); // icon units: 1.5 DIPs at any size
  cairo_stroke(cr);
  // Restored only after the stroke, because cairo applies the matrix in force then to the line
  // width. Colour, cap, join and width stay set on the context.
  cairo_set_matrix(cr, &saved);
  DrawOp op;
  if (recorder) {
    op.kind = DrawKind::Icon;
    // The recorder gets the centred square, not the caller's rect.
    op.rect = {x0, y0, size, size};
    op.key = std::string(key);
    op.color = color;
    op.text = std::string(name);
    recorder(op);
  }
}

} // namespace vl
