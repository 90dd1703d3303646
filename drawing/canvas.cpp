/*
 * Paints the interface with cairo: it builds targets and bitmaps, and draws shapes, images and
 * styled boxes on the current target. beginFrame saves the target's context and scales it to
 * 96-dpi units, the drawing calls work in those units, and endFrame unwinds what is still saved
 * and flushes. The target pointer and the clip depth are shared by the drawing methods, and
 * drawInto swaps both for a while. A cairo context that has once failed stays failed, which is why
 * the methods turn away bad numbers before cairo sees them.
 */
#include "drawing/canvas.h"

#include "model/text.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vl {
namespace {

// The increment comes before the return, so the first serial is 1, and the atomic keeps serials
// distinct across threads. drawBackgroundImage builds its cache key from this number.
uint64_t nextTargetSerial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}

// False for NaN as well as for both infinities.
bool finite(float v) { return std::isfinite(v); }
bool finiteRect(const RectF& r) { return finite(r.x) && finite(r.y) && finite(r.w) && finite(r.h); }

void setColor(cairo_t* cr, const css::Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Works on its own copy, so the style's colour is left alone. Alphas multiply: 0.5 under an
// opacity of 0.5 gives 0.25.
css::Color withOpacity(css::Color c, float opacity) {
  c.a *= opacity;
  return c;
}

// cairo calls this once for each chunk of encoded PNG data, so it has to append rather than
// assign. The closure must point to a std::string.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

} // namespace

namespace {
// A static inside a function is built on first use, so the counter also works for bitmaps made
// during static initialisation.
std::atomic<uint64_t>& bitmapCounter() {
  static std::atomic<uint64_t> made{0};
  return made;
}
} // namespace

uint64_t bitmapsMade() { return bitmapCounter().load(); }

// The size is taken on trust and must match the surface, since refillBitmap uses it to decide how
// many bytes to copy. The count only goes up; destroying a bitmap does not lower it.
Bitmap makeBitmap(Ref<cairo_surface_t> surface, int32_t width, int32_t height) {
  bitmapCounter().fetch_add(1);
  Bitmap b;
  b.surface_ = std::move(surface);
  b.width_ = width;
  b.height_ = height;
  return b;
}

// Any failure returns a target without a context, which targetOk reports as false. Sizes outside 1
// to 32767 are refused before cairo is asked.
CanvasTarget makeImageTarget(int32_t width, int32_t height, float dpi) {
  CanvasTarget t;
  if (width < 1 || height < 1 || width > 32767 || height > 32767) return t;
  Ref<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // cairo hands back an error object rather than null when creation fails, so the status has to be
  // read instead of the pointer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return t;
  Ref<cairo_t> cr(cairo_create(surface.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return t;
  t.serial = nextTargetSerial();
  t.width = width;
  t.height = height;
  t.dpi = dpi;
  t.cr = std::move(cr);
  t.image = std::move(surface);
  return t;
}

// Wraps a context somebody else made. No image is set, so targetPixels returns an empty picture
// and writePng returns false for such a target. Each call takes a new serial, so background images
// cached for an earlier wrapping are not found again; keep the target while the context is in use.
CanvasTarget contextTarget(cairo_t* cr, int32_t width, int32_t height, float dpi) {
  CanvasTarget t;
  if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return t;
  t.serial = nextTargetSerial();
  t.width = width;
  t.height = height;
  t.dpi = dpi;
  t.cr = Ref<cairo_t>::borrow(cr);
  return t;
}

// Sets up size, dpi and serial only. There is no context yet, so targetOk stays false until one is
// put into cr. A size of 0 by -5 becomes 1 by 1, and a dpi that is zero, negative or not finite
// becomes 96.
CanvasTarget makeWindowTarget(int32_t width, int32_t height, float dpi) {
  CanvasTarget t;
  t.serial = nextTargetSerial();
  t.width = std::max(1, width);
  t.height = std::max(1, height);
  t.dpi = finite(dpi) && dpi > 0 ? dpi : 96.0f;
  return t;
}

// Checks the state of the context as well as its presence. Because cairo errors do not clear, a
// target that fails here has to be replaced.
bool targetOk(const CanvasTarget& target) {
  return target.cr && cairo_status(target.cr.get()) == CAIRO_STATUS_SUCCESS;
}

Picture targetPixels(const CanvasTarget& target) {
  Picture p;
  cairo_surface_t* s = target.image.get();
  if (!s) return p;
  // Drawing may still be pending inside cairo; the flush completes it before the bytes are read
  // directly.
  cairo_surface_flush(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  if (!data) return p;
  p.width = target.width;
  p.height = target.height;
  // The copy is packed without row padding: 3 by 2 pixels take 24 bytes and row 1 starts at byte
  // 12. The cast comes first because 32767 * 32767 * 4 does not fit in an int.
  p.bytes.resize(static_cast<size_t>(p.width) * p.height * 4);
  for (int y = 0; y < p.height; ++y)
    std::memcpy(&p.bytes[static_cast<size_t>(y) * p.width * 4], data + static_cast<size_t>(y) * stride,
                static_cast<size_t>(p.width) * 4);
  return p;
}

// Encodes the whole PNG in memory before touching the path, so a failed encoding leaves an
// existing file as it was. Needs a target with an image of its own.
bool writePng(const CanvasTarget& target, const std::filesystem::path& path) {
  cairo_surface_t* s = target.image.get();
  if (!s) return false;
  cairo_surface_flush(s);
  std::string bytes;
  if (cairo_surface_write_to_png_stream(s, appendToString, &bytes) != CAIRO_STATUS_SUCCESS)
    return false;
  return writeFileAtomic(path, bytes);
}

// Copies the rows, so the caller may free them afterwards. With BgraAlpha::Ignored the fourth byte
// of each pixel is unused; otherwise colours must already be multiplied by their alpha, as cairo's
// ARGB32 expects. The stride may be larger than width * 4 but not smaller.
Bitmap bitmapFromBgra(const uint8_t* data, int32_t width, int32_t height, int32_t stride,
                      BgraAlpha alpha) {
  if (!data || width < 1 || height < 1 || width > 32767 || height > 32767 || stride < width * 4)
    return {};
  const cairo_format_t format = alpha == BgraAlpha::Ignored ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  Ref<cairo_surface_t> surface(cairo_image_surface_create(format, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  Bitmap b = makeBitmap(std::move(surface), width, height);
  refillBitmap(b, data, stride);
  return b;
}

Bitmap bitmapFromPicture(const Picture& picture) {
  // The byte count is checked here because bitmapFromBgra gets a bare pointer and cannot tell how
  // much lies behind it.
  if (picture.bytes.size() < static_cast<size_t>(picture.width) * picture.height * 4) return {};
  return bitmapFromBgra(picture.bytes.data(), picture.width, picture.height, picture.width * 4,
                        BgraAlpha::Premultiplied);
}

namespace {

// An image surface over the caller's rows, for as long as they stay.
Ref<cairo_surface_t> wrapRows(const uint8_t* data, int32_t width, int32_t height, int32_t stride) {
  // cairo wants the rows of an image surface aligned to 4 bytes, hence the extra stride test that
  // the copying functions do not need.
  if (!data || width < 1 || height < 1 || width > 32767 || height > 32767 || stride < width * 4 ||
      stride % 4 != 0)
    return {};
  Ref<cairo_surface_t> s(cairo_image_surface_create_for_data(const_cast<unsigned char*>(data),
                                                             CAIRO_FORMAT_RGB24, width, height, stride));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return {};
  return s;
}

// Paints rows over the whole of a surface that is not an image (its pixels
// live elsewhere, a display server's for instance).
bool paintRows(cairo_surface_t* to, const uint8_t* data, int32_t width, int32_t height, int32_t stride) {
  Ref<cairo_surface_t> from = wrapRows(data, width, height, stride);
  if (!from) return false;
  Ref<cairo_t> cr(cairo_create(to));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  // SOURCE replaces the old pixels instead of blending over them.
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr.get(), from.get(), 0, 0);
  cairo_paint(cr.get());
  const bool ok = cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
  // The context is released first, so the flush that follows covers all it has drawn.
  cr = {};
  cairo_surface_flush(to);
  return ok;
}

} // namespace

Bitmap targetBitmap(const CanvasTarget& target, const uint8_t* data, int32_t width, int32_t height,
                    int32_t stride) {
  if (!target.cr || !data || width < 1 || height < 1 || width > 32767 || height > 32767 ||
      stride < width * 4)
    return {};
  // A similar surface has the kind of storage the target prefers. If that is an image,
  // refillBitmap copies bytes; otherwise it paints the rows, which also requires a stride
  // divisible by 4. Colour-only content means the alpha bytes are not used.
  Ref<cairo_surface_t> surface(
      cairo_surface_create_similar(cairo_get_target(target.cr.get()), CAIRO_CONTENT_COLOR, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  Bitmap b = makeBitmap(std::move(surface), width, height);
  if (!refillBitmap(b, data, stride)) return {};
  return b;
}

// Shares the caller's memory instead of copying it. The rows must outlive the bitmap and whatever
// still holds its surface, and refilling this bitmap writes into those same rows.
Bitmap wrapBgra(const uint8_t* data, int32_t width, int32_t height, int32_t stride) {
  Ref<cairo_surface_t> s = wrapRows(data, width, height, stride);
  if (!s) return {};
  return makeBitmap(std::move(s), width, height);
}

// Replaces the pixels and keeps the surface, so the size cannot change. The data must hold
// bitmap.height() rows of stride bytes; only the stride can be checked here.
bool refillBitmap(Bitmap& bitmap, const uint8_t* data, int32_t stride) {
  cairo_surface_t* s = bitmap.surface();
  if (!s || !data || stride < bitmap.width() * 4) return false;
  if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
    return paintRows(s, data, bitmap.width(), bitmap.height(), stride);
  // Direct access needs the flush before it and cairo_surface_mark_dirty after it. Without the
  // second, cairo may go on using content it cached before the copy.
  cairo_surface_flush(s);
  unsigned char* out = cairo_image_surface_get_data(s);
  if (!out) return false;
  const int outStride = cairo_image_surface_get_stride(s);
  const size_t row = static_cast<size_t>(bitmap.width()) * 4;
  for (int y = 0; y < bitmap.height(); ++y)
    std::memcpy(out + static_cast<size_t>(y) * outStride, data + static_cast<size_t>(y) * stride, row);
  cairo_surface_mark_dirty(s);
  return true;
}

StyledCanvas::StyledCanvas() = default;
StyledCanvas::~StyledCanvas() = default;

// The target is held by pointer and must stay alive until endFrame. An invalid one leaves the
// canvas with no target, and the drawing calls then do nothing.
void StyledCanvas::beginFrame(CanvasTarget& target) {
  // Closing a frame left open keeps its cairo_save paired with a restore.
  if (target_) endFrame();
  if (!target.valid()) return;
  target_ = &target;
  cairo_t* cr = target.cr.get();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  const float dpi = finite(target.dpi) && target.dpi > 0 ? target.dpi : 96.0f;
  // One unit is 1/96 inch: at 144 dpi the scale is 1.5, so 100 units cover 150 pixels.
  cairo_scale(cr, dpi / 96.0, dpi / 96.0);
  clipDepth_ = 0;
}

void StyledCanvas::endFrame() {
  if (!target_) return;
  cairo_t* cr = target_->cr.get();
  // Clips nobody popped are undone first, so that the restore after the loop matches the save made
  // in beginFrame.
  for (; clipDepth_ > 0; --clipDepth_) cairo_restore(cr);
  cairo_restore(cr);
  cairo_surface_flush(cairo_get_target(cr));
  target_ = nullptr;
  // Only what this frame drew stays cached.
  layoutsLast_ = std::move(layoutsNow_);
  // A moved-from container may still hold something, so it is emptied explicitly for the next
  // frame.
  layoutsNow_.clear();
}

// Redirects the canvas to another target while draw runs, then returns to the outer one with its
// clip depth intact, so calls can nest. When the other target is invalid, draw is not called at
// all. The callback must not begin or end a frame, because endFrame would clear the target and
// undo the save that this method restores itself.
void StyledCanvas::drawInto(CanvasTarget& other, const std::function<void()>& draw) {
  CanvasTarget* const outer = target_;
  const int outerDepth = clipDepth_;
  if (other.valid()) {
    target_ = &other;
    clipDepth_ = 0;
    cairo_t* cr = other.cr.get();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    const float dpi = finite(other.dpi) && other.dpi > 0 ? other.dpi : 96.0f;
    cairo_scale(cr, dpi / 96.0, dpi / 96.0);
    draw();
    for (; clipDepth_ > 0; --clipDepth_) cairo_restore(cr);
    cairo_restore(cr);
    cairo_surface_flush(cairo_get_target(cr));
  }
  target_ = outer;
  clipDepth_ = outerDepth;
}

namespace {
// One surface's pixels over another's at the same device pixels.
void copySurface(cairo_t* cr, cairo_surface_t* from) {
  // The identity matrix drops the dpi scale, so pixel (0, 0) lands on pixel (0, 0). The clip in
  // force on the context still applies, and inside it any area the source does not cover is
  // cleared.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}
} // namespace

void StyledCanvas::copyPixels(const CanvasTarget& from) {
  if (!drawable() || !from.image) return;
  copySurface(target_->cr.get(), from.image.get());
}

void StyledCanvas::copyPixelsInto(CanvasTarget& to) const {
  if (!drawable() || !to.valid()) return;
  cairo_surface_t* from = cairo_get_target(target_->cr.get());
  cairo_surface_flush(from);
  // A fresh context on the destination's surface carries none of the clips or transforms set on
  // to.cr, so the copy reaches the whole surface.
  Ref<cairo_t> cr(cairo_create(to.image ? to.image.get() : cairo_get_target(to.cr.get())));
  copySurface(cr.get(), from);
  cr = {};
  if (to.image) cairo_surface_flush(to.image.get());
}

// Tested at the start of nearly every drawing call; it also guards the use of target_, which is
// null between frames.
bool StyledCanvas::drawable() const {
  return target_ && cairo_status(target_->cr.get()) == CAIRO_STATUS_SUCCESS;
}

const css::Style& StyledCanvas::styleOf(std::string_view key) const {
  // Static, because the method returns a reference that has to outlive the call when no sheet is
  // set.
  static const css::Style kDefaults;
  return sheet ? sheet->style(key) : kDefaults;
}

void StyledCanvas::record(DrawKind kind, const RectF& rect, std::string_view key,
                          const css::Color& color, std::u16string_view text) {
  // Leaving here keeps normal drawing free of the string copies below.
  if (!recorder) return;
  DrawOp op;
  op.kind = kind;
  op.rect = rect;
  op.key = std::string(key);
  op.color = color;
  if (!text.empty()) op.text = wideToUtf8(text);
  recorder(op);
}

// Adds the outline to the current path; the caller must fill, stroke or clip it. The radius is cut
// to half the shorter side: 20 on a 100 by 30 rect becomes 15, giving round ends. A negative
// radius or side ends up as 0 and takes the plain rectangle.
void StyledCanvas::roundRectPath(const RectF& r, float radius) {
  cairo_t* cr = target_->cr.get();
  const double rad = std::max(0.0f, std::min({radius, r.w / 2, r.h / 2}));
  if (rad <= 0) {
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    return;
  }
  const double x = r.x, y = r.y, w = r.w, h = r.h;
  // Without a new sub-path, cairo would join the first arc to any earlier current point with a
  // line. The arcs then run clockwise from the top right, and cairo adds the straight sides
  // between them.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - rad, y + rad, rad, -M_PI / 2, 0);
  cairo_arc(cr, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
  cairo_arc(cr, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
  cairo_arc(cr, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void StyledCanvas::clear(const css::Color& color) {
  if (!drawable()) return;
  cairo_t* cr = target_->cr.get();
  cairo_save(cr);
  // A translucent colour replaces what was there instead of tinting it. Only the area inside the
  // current clip is affected.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  setColor(cr, color);
  cairo_paint(cr);
  cairo_restore(cr);
  record(DrawKind::Clear, {}, {}, color);
}

void StyledCanvas::fillRect(const RectF& rect, const css::Color& color) {
  if (!drawable() || !finiteRect(rect)) return;
  cairo_t* cr = target_->cr.get();
  cairo_rectangle(cr, rect.x, rect.y, rect.w, rect.h);
  setColor(cr, color);
  cairo_fill(cr);
  record(DrawKind::FillRect, rect, {}, color);
}

void StyledCanvas::fillRoundRect(const RectF& rect, float radius, const css::Color& color) {
  if (!drawable() || !finiteRect(rect) || !finite(radius)) return;
  cairo_t* cr = target_->cr.get();
  roundRectPath(rect, radius);
  setColor(cr, color);
  cairo_fill(cr);
  record(DrawKind::FillRoundRect, rect, {}, color);
}

// The stroke is centred on the outline, so half its width falls outside the rect; box insets its
// rect to allow for that.
void StyledCanvas::drawRoundRect(const RectF& rect, float radius, const css::Color& color,
                                 float strokeWidth) {
  if (!drawable() || !finiteRect(rect) || !finite(radius) || !finite(strokeWidth) || strokeWidth < 0)
    return;
  cairo_t* cr = target_->cr.get();
  roundRectPath(rect, radius);
  setColor(cr, color);
  cairo_set_line_width(cr, strokeWidth);
  // Cap and join persist on the context between calls, so they are set each time.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr);
  record(DrawKind::DrawRoundRect, rect, {}, color);
}

void StyledCanvas::line(float x1, float y1, float x2, float y2, const css::Color& color,
                        float strokeWidth) {
  if (!drawable() || !finite(x1) || !finite(y1) || !finite(x2) || !finite(y2) || !finite(strokeWidth) ||
      strokeWidth < 0)
    return;
  cairo_t* cr = target_->cr.get();
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  setColor(cr, color);
  cairo_set_line_width(cr, strokeWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_stroke(cr);
  // Width and height keep the line's direction: from (10, 5) to (4, 5) the recorded width is -6.
  record(DrawKind::Line, {x1, y1, x2 - x1, y2 - y1}, {}, color);
}

namespace {
// An ellipse as four Béziers, so no scale of the context is needed (a zero
// radius would put cairo into its error state).
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  // Distance of each control point from the end of its quarter, as a share of the radius: for a
  // radius of 10 it lies about 5.52 units along the tangent.
  const double k = 0.5522847498;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx + rx, cy);
  cairo_curve_to(cr, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
  cairo_curve_to(cr, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
  cairo_curve_to(cr, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
  cairo_curve_to(cr, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
  cairo_close_path(cr);
}
} // namespace

void StyledCanvas::fillEllipse(float cx, float cy, float rx, float ry, const css::Color& color) {
  if (!drawable() || !finite(cx) || !finite(cy) || !finite(rx) || !finite(ry) || rx <= 0 || ry <= 0)
    return;
  cairo_t* cr = target_->cr.get();
  ellipsePath(cr, cx, cy, rx, ry);
  setColor(cr, color);
  cairo_fill(cr);
  // Recorded as the bounding box: centre (50, 50) with radii 10 and 20 gives {40, 30, 20, 40}.
  record(DrawKind::FillEllipse, {cx - rx, cy - ry, 2 * rx, 2 * ry}, {}, color);
}

void StyledCanvas::drawEllipse(float cx, float cy, float rx, float ry, const css::Color& color,
                               float strokeWidth) {
  if (!drawable() || !finite(cx) || !finite(cy) || !finite(rx) || !finite(ry) || rx <= 0 || ry <= 0 ||
      !finite(strokeWidth) || strokeWidth < 0)
    return;
  cairo_t* cr = target_->cr.get();
  ellipsePath(cr, cx, cy, rx, ry);
  setColor(cr, color);
  cairo_set_line_width(cr, strokeWidth);
  cairo_stroke(cr);
  record(DrawKind::DrawEllipse, {cx - rx, cy - ry, 2 * rx, 2 * ry}, {}, color);
}

// The two gradient points use the same coordinates as the rect and may lie inside it; beyond them
// the end colours continue. Only the starting colour reaches the recorder.
void StyledCanvas::fillGradient(const RectF& rect, float radius, const css::Color& from,
                                const css::Color& to, float x0, float y0, float x1, float y1) {
  if (!drawable() || !finiteRect(rect) || !finite(radius) || !finite(x0) || !finite(y0) ||
      !finite(x1) || !finite(y1))
    return;
  cairo_t* cr = target_->cr.get();
  Ref<cairo_pattern_t> pattern(cairo_pattern_create_linear(x0, y0, x1, y1));
  if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_pattern_add_color_stop_rgba(pattern.get(), 0, from.r, from.g, from.b, from.a);
  cairo_pattern_add_color_stop_rgba(pattern.get(), 1, to.r, to.g, to.b, to.a);
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  roundRectPath(rect, radius);
  cairo_set_source(cr, pattern.get());
  cairo_fill(cr);
  record(DrawKind::Gradient, rect, {}, from);
}

// Stretches the source part, or the whole bitmap when source is null, over dest. A negative dest
// width or height is allowed and mirrors the picture.
void StyledCanvas::drawBitmap(const Bitmap& bitmap, const RectF& dest, float opacity, Filter filter,
                              const RectF* source) {
  if (!drawable() || bitmap.empty() || !finiteRect(dest) || !finite(opacity)) return;
  RectF src = source ? *source : RectF{0, 0, float(bitmap.width()), float(bitmap.height())};
  if (!finiteRect(src) || src.w <= 0 || src.h <= 0 || dest.w == 0 || dest.h == 0 || opacity <= 0)
    return;
  cairo_t* cr = target_->cr.get();
  // Linear sampling at the edge of a source cell would blend in the
  // neighbouring cell; a view of whole pixels pads with the cell's own edge.
  Ref<cairo_surface_t> view;
  cairo_surface_t* from = bitmap.surface();
  const bool whole = src.x == std::floor(src.x) && src.y == std::floor(src.y) &&
                     src.w == std::floor(src.w) && src.h == std::floor(src.h);
  if (source && filter == Filter::Linear && whole && src.x >= 0 && src.y >= 0 &&
      src.x + src.w <= bitmap.width() && src.y + src.h <= bitmap.height()) {
    // Once the view exists, its own corner is the origin, so src moves to (0, 0). If it cannot be
    // made, the full surface and the original src stay in use.
    view.reset(cairo_surface_create_for_rectangle(from, src.x, src.y, src.w, src.h));
    if (cairo_surface_status(view.get()) == CAIRO_STATUS_SUCCESS) {
      from = view.get();
      src.x = 0;
      src.y = 0;
    }
  }
  Ref<cairo_pattern_t> pattern(cairo_pattern_create_for_surface(from));
  if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return;
  // Pattern space is bitmap pixels: user point -> source pixel.
  cairo_matrix_t m;
  // The step written last acts first on a point. With src {32, 0, 16, 16}, dest {100, 50, 32, 32}
  // and the nearest filter, user point (116, 66) becomes (16, 16), then (8, 8), then (40, 8) in
  // the bitmap.
  cairo_matrix_init_translate(&m, src.x, src.y);
  cairo_matrix_scale(&m, src.w / dest.w, src.h / dest.h);
  cairo_matrix_translate(&m, -dest.x, -dest.y);
  cairo_pattern_set_matrix(pattern.get(), &m);
  // A matrix that cannot be inverted fails the pattern, and a failed
  // pattern would fail the whole context.
  if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_pattern_set_filter(pattern.get(),
                           filter == Filter::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern.get());
  if (opacity >= 1) {
    cairo_rectangle(cr, dest.x, dest.y, dest.w, dest.h);
    cairo_fill(cr);
  } else {
    // A plain fill takes no opacity, so the translucent case clips to dest and paints with alpha;
    // the restore removes that clip.
    cairo_save(cr);
    cairo_rectangle(cr, dest.x, dest.y, dest.w, dest.h);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
  }
  record(DrawKind::Bitmap, dest, {}, {1, 1, 1, opacity});
}

// Covers the rect without distorting the bitmap and cuts off what sticks out. False means that
// nothing was drawn.
bool StyledCanvas::fillRoundRectWithBitmap(const RectF& rect, float radius, const Bitmap& bitmap,
                                           float opacity) {
  if (!drawable() || bitmap.empty() || !finiteRect(rect) || !finite(radius) || !finite(opacity) ||
      rect.w <= 0 || rect.h <= 0 || opacity <= 0)
    return false;
  cairo_t* cr = target_->cr.get();
  // The larger ratio wins. A 200 by 100 bitmap in a 50 by 50 rect gets max(0.25, 0.5) = 0.5, is
  // drawn 100 by 50, and loses 25 units on the left and right.
  const double s = std::max(double(rect.w) / bitmap.width(), double(rect.h) / bitmap.height());
  const double dw = bitmap.width() * s, dh = bitmap.height() * s;
  const double ox = rect.x + (rect.w - dw) / 2, oy = rect.y + (rect.h - dh) / 2;
  Ref<cairo_pattern_t> pattern(cairo_pattern_create_for_surface(bitmap.surface()));
  if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_matrix_t m;
  // Pattern matrices run from user space to bitmap pixels, hence the inverse scale and the negated
  // offset.
  cairo_matrix_init_scale(&m, 1 / s, 1 / s);
  cairo_matrix_translate(&m, -ox, -oy);
  cairo_pattern_set_matrix(pattern.get(), &m);
  if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  cairo_save(cr);
  roundRectPath(rect, radius);
  cairo_clip(cr);
  cairo_set_source(cr, pattern.get());
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
  record(DrawKind::PictureRoundRect, rect, {}, {1, 1, 1, opacity});
  return true;
}

// The matrix includes the dpi scale of the frame, so it should be restored only on the target it
// was read from.
Transform StyledCanvas::saveTransform() const {
  Transform t;
  if (!target_) return t;
  cairo_matrix_t m;
  cairo_get_matrix(target_->cr.get(), &m);
  t = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  return t;
}

void StyledCanvas::restoreTransform(const Transform& saved) {
  if (!drawable()) return;
  cairo_matrix_t m;
  cairo_matrix_init(&m, saved.xx, saved.yx, saved.xy, saved.yy, saved.x0, saved.y0);
  // A singular matrix would put the context into its error state.
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
  // The inversion was only a test and overwrote m, so the matrix is built again.
  cairo_matrix_init(&m, saved.xx, saved.yx, saved.xy, saved.yy, saved.x0, saved.y0);
  cairo_set_matrix(target_->cr.get(), &m);
}

void StyledCanvas::translate(float dx, float dy) {
  if (!drawable() || !finite(dx) || !finite(dy)) return;
  cairo_translate(target_->cr.get(), dx, dy);
}

// A zero factor would make the matrix singular and fail the context; negative factors mirror.
void StyledCanvas::scale(float sx, float sy) {
  if (!drawable() || !finite(sx) || !finite(sy) || sx == 0 || sy == 0) return;
  cairo_scale(target_->cr.get(), sx, sy);
}

void StyledCanvas::scaleAbout(float sx, float sy, float px, float py) {
  if (!drawable() || !finite(sx) || !finite(sy) || !finite(px) || !finite(py) || sx == 0 || sy == 0)
    return;
  cairo_t* cr = target_->cr.get();
  // Moves the pivot to the origin, scales, and moves it back. Scaling by 2 about x = 10 takes 15
  // to 5, then 10, then 20.
  cairo_translate(cr, px, py);
  cairo_scale(cr, sx, sy);
  cairo_translate(cr, -px, -py);
}

void StyledCanvas::rotateAbout(float degrees, float px, float py) {
  if (!drawable() || !finite(degrees) || !finite(px) || !finite(py)) return;
  cairo_t* cr = target_->cr.get();
  cairo_translate(cr, px, py);
  // cairo takes radians, and since y grows downwards a positive angle turns clockwise on screen.
  cairo_rotate(cr, degrees * M_PI / 180.0);
  cairo_translate(cr, -px, -py);
}

// Maps x to 2 * axisX - x: with the axis at 50, 30 lands on 70. The vertical scale is 1, so the
// pivot's y does not matter.
void StyledCanvas::mirrorAbout(float axisX) { scaleAbout(-1, 1, axisX, 0); }

// Clips nest, each narrowing the one before. The save also covers the transform, so any translate
// or scale made after this call is undone by the matching popClip.
void StyledCanvas::pushClip(const RectF& rect) {
  if (!drawable()) return;
  cairo_t* cr = target_->cr.get();
  cairo_save(cr);
  ++clipDepth_;
  // A rect that is not finite clips everything away instead of returning early, so the caller's
  // popClip still has a save to undo.
  const RectF r = finiteRect(rect) ? rect : RectF{};
  // Clip edges fall on whole pixels without soft borders; the default is put back for the shapes
  // drawn inside.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_rectangle(cr, r.x, r.y, std::max(0.0f, r.w), std::max(0.0f, r.h));
  cairo_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  record(DrawKind::Clip, r, {}, {});
}

void StyledCanvas::popClip() {
  // Surplus pops are ignored, which protects the save made by beginFrame. The test is for a target
  // and not drawable(), so the depth still counts down after a cairo error.
  if (!target_ || clipDepth_ == 0) return;
  cairo_restore(target_->cr.get());
  --clipDepth_;
  record(DrawKind::Unclip, {}, {}, {});
}

// Layers the background, then the image, then the border, so the border ends up on top. The
// recorder gets the Box entry with its key first, followed by the entries of the shapes that make
// it up.
void StyledCanvas::box(const RectF& rect, std::string_view key) {
  if (!drawable() || !finiteRect(rect)) return;
  const css::Style& s = styleOf(key);
  if (s.hidden || rect.w <= 0 || rect.h <= 0) return;
  record(DrawKind::Box, rect, key, withOpacity(s.background, s.opacity));
  const float radius = std::min({s.radius, rect.w / 2, rect.h / 2});
  if (s.gradient) {
    fillGradient(rect, radius, withOpacity(s.background, s.opacity),
                 withOpacity(s.gradientEnd, s.opacity), rect.x, rect.y, rect.x, rect.y + rect.h);
  } else if (s.background.a > 0) {
    fillRoundRect(rect, radius, withOpacity(s.background, s.opacity));
  }
  if (!s.backgroundImage.empty()) drawBackgroundImage(rect, s);
  if (s.borderWidth > 0 && s.borderColor.a > 0) {
    // Insetting by half the width keeps the stroke inside the rect: with a border of 2 on a rect
    // from 0 to 100, the outline runs from 1 to 99 and the ink from 0 to 100.
    const float w = s.borderWidth;
    drawRoundRect({rect.x + w / 2, rect.y + w / 2, rect.w - w, rect.h - w}, radius,
                  withOpacity(s.borderColor, s.opacity), w);
  }
}

void StyledCanvas::drawBackgroundImage(const RectF& rect, const css::Style& style) {
  if (!drawable() || !finiteRect(rect) || rect.w <= 0 || rect.h <= 0) return;
  // Room enough for a 64-bit number, which has at most 20 digits. to_chars adds no terminator, so
  // the end pointer sets the length.
  char serial[24];
  const auto end = std::to_chars(serial, serial + sizeof serial, target_->serial).ptr;
  std::string key(serial, end);
  key += style.backgroundImage;
  auto it = backgroundBitmaps_.find(key);
  if (it == backgroundBitmaps_.end()) {
    const std::filesystem::path path =
        imageResolver ? imageResolver(style.backgroundImage) : std::filesystem::path();
    // Not available yet (a download in progress): ask again next frame.
    if (path.empty()) {
      // A missing resolver counts as a miss too. Nothing is cached on this path.
      ++imageMisses_;
      return;
    }
    Bitmap loaded;
    loadBitmap(path, loaded);
    // The entry is stored even if the bitmap is still empty after loading, so that file is not
    // tried again for this target; the empty() test below then skips it.
    it = backgroundBitmaps_.emplace(std::move(key), std::move(loaded)).first;
  }
  const Bitmap& bmp = it->second;
  if (bmp.empty()) return;
  const float bw = static_cast<float>(bmp.width()), bh = static_cast<float>(bmp.height());
  pushClip(rect);
  if (style.backgroundSize == "auto") {
    // The minimum step bounds the work for tiny images: a 1 by 1 image over 800 by 600 takes 7500
    // draws instead of 480000. Tiles start at the top left, and the clip cuts the last ones.
    const float stepX = std::max(bw, 8.0f), stepY = std::max(bh, 8.0f);
    for (float y = rect.y; y < rect.y + rect.h; y += stepY)
      for (float x = rect.x; x < rect.x + rect.w; x += stepX)
        drawBitmap(bmp, {x, y, bw, bh}, style.opacity, Filter::Linear);
  } else {
    const float sx = rect.w / bw, sy = rect.h / bh;
    // Any size other than "auto" or "contain" means cover. A 100 by 100 image in a 200 by 100 rect
    // has ratios 2 and 1: contain draws it 100 wide with 50 free on each side, while cover draws
    // it 200 by 200 and the clip removes 50 above and below.
    const float s = style.backgroundSize == "contain" ? std::min(sx, sy) : std::max(sx, sy);
    const float w = bw * s, h = bh * s;
    drawBitmap(bmp, {rect.x + (rect.w - w) / 2, rect.y + (rect.h - h) / 2, w, h}, style.opacity,
               Filter::Linear);
  }
  popClip();
}

} // namespace vl
