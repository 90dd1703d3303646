#pragma once
// The styled canvas: every box, text, icon, shape and picture of the
// interface is drawn through it, by style key, onto a cairo context. It is
// the innermost layer of the one drawing object (the world view extends it,
// the renderer extends the world view). Window thread only.

#include "drawing/canvas_icons.h"
#include "drawing/canvas_ref.h"
#include "drawing/canvas_text.h"
#include "drawing/geometry.h"
#include "drawing/stylesheet.h"
#include "media/picture.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vl {

// One surface to draw a frame on: an image surface of its own, or a cairo
// context lent for one paint. The serial number is new for every target
// made, so caches keyed by it never mix two targets' bitmaps.
struct CanvasTarget {
  uint64_t serial = 0;
  int32_t width = 0;  // pixels
  int32_t height = 0; // pixels
  float dpi = 96;
  Ref<cairo_t> cr;
  Ref<cairo_surface_t> image; // set for image targets only

  bool valid() const { return static_cast<bool>(cr); }
};

// A transparent ARGB32 image target (premultiplied BGRA in memory); an
// invalid target when a side is not 1..32767 or the surface cannot be made.
CanvasTarget makeImageTarget(int32_t width, int32_t height, float dpi);
// A target over a context someone else made (a window's paint); the target
// keeps a reference to it.
CanvasTarget contextTarget(cairo_t* cr, int32_t width, int32_t height, float dpi);
// A window's target: a fresh serial, the window's size (each side at least
// 1) and DPI (96 when not positive), and no context until a paint lends it
// one (its cr), so every paint draws on one target with one serial.
CanvasTarget makeWindowTarget(int32_t width, int32_t height, float dpi);
// False when the target has no context or its context has failed (cairo's
// error state: the frame is lost and the target must be made again).
bool targetOk(const CanvasTarget& target);
// The image target's pixels, premultiplied BGRA; empty for other targets.
Picture targetPixels(const CanvasTarget& target);
// Writes the image target as PNG (straight alpha) through path + ".tmp",
// renamed over path. False for other targets or on any failure.
bool writePng(const CanvasTarget& target, const std::filesystem::path& path);

// A picture made for drawing: an image surface with its pixel size.
class Bitmap {
public:
  Bitmap() = default;
  bool empty() const { return !surface_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  cairo_surface_t* surface() const { return surface_.get(); }

private:
  friend Bitmap makeBitmap(Ref<cairo_surface_t> surface, int32_t width, int32_t height);
  Ref<cairo_surface_t> surface_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// How a BGRA buffer's fourth byte is read.
enum class BgraAlpha {
  Premultiplied, // real alpha, colours already multiplied by it
  Ignored,       // opaque pixels (stream frames, thumbnails)
};

// A bitmap copied from BGRA rows (stride bytes apart, at least width * 4);
// empty when a side is not positive or the surface cannot be made.
Bitmap bitmapFromBgra(const uint8_t* data, int32_t width, int32_t height, int32_t stride,
                      BgraAlpha alpha);
Bitmap bitmapFromPicture(const Picture& picture);
// Copies new rows of the bitmap's own size into it (an image bitmap takes
// the bytes as they are, any other surface is painted from them); false when
// the bitmap is empty.
bool refillBitmap(Bitmap& bitmap, const uint8_t* data, int32_t stride);
// An opaque bitmap of the target's own kind (a surface similar to the one
// its context draws on, so it is uploaded once and drawn from there), filled
// from BGRA rows whose fourth byte is ignored; empty when the target has no
// context, a side is not 1..32767 or the surface cannot be made.
Bitmap targetBitmap(const CanvasTarget& target, const uint8_t* data, int32_t width, int32_t height,
                    int32_t stride);
// A bitmap over BGRA rows owned by the caller (fourth byte ignored), nothing
// copied: it must be dropped before the rows change or go away.
Bitmap wrapBgra(const uint8_t* data, int32_t width, int32_t height, int32_t stride);
// How many bitmaps this process has made so far, of any kind.
uint64_t bitmapsMade();

enum class Filter { Nearest, Linear };

// What the recorder is told of every drawing operation.
enum class DrawKind {
  Clear,
  Box,
  Text,
  Paragraph,
  Layout,
  Icon,
  FillRect,
  FillRoundRect,
  DrawRoundRect,
  Line,
  FillEllipse,
  DrawEllipse,
  Gradient,
  Bitmap,
  PictureRoundRect,
  Clip,
  Unclip,
};

struct DrawOp {
  DrawKind kind = DrawKind::Box;
  RectF rect;
  std::string key;  // style key or icon name
  css::Color color; // the colour used, opacity applied
  std::string text; // UTF-8
};

// A saved transform (cairo's affine matrix).
struct Transform {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
};

class StyledCanvas {
public:
  StyledCanvas();
  ~StyledCanvas();
  StyledCanvas(const StyledCanvas&) = delete;
  StyledCanvas& operator=(const StyledCanvas&) = delete;

  // Font set-up, called by the renderer's init: adds fontsConf (when it is
  // not empty) to the current fontconfig configuration, then makes the
  // canvas's own font map and context with fixed options (grey
  // antialiasing, no hinting, unhinted metrics). Layouts made during a frame
  // are shaped in the target's device pixels with whole-pixel advances, so
  // letters sit evenly at every dpi; in DIPs they measure the same at every
  // dpi but for that rounding. False when no context can be made.
  bool initText(const std::filesystem::path& fontsConf);
  // config/fonts.conf beside the executable, else in the working folder;
  // empty when neither exists.
  static std::filesystem::path fontsConfPath();
  static std::filesystem::path fontsConfPathIn(const std::filesystem::path& exeDir,
                                               const std::filesystem::path& workDir);

  // A frame: the target is drawn on in DIPs (scaled by dpi / 96) until
  // endFrame, which also drops every clip and transform left over.
  void beginFrame(CanvasTarget& target);
  void endFrame();
  const CanvasTarget* target() const { return target_; }

  // Borrowed; the theme store's sheet.
  const css::Sheet* sheet = nullptr;
  // Background-image text to a local file; an empty path while the picture
  // is not available. May be unset.
  std::function<std::filesystem::path(std::string_view)> imageResolver;
  // When set, told of every operation that draws.
  std::function<void(const DrawOp&)> recorder;

  // Styled drawing by key.
  void box(const RectF& rect, std::string_view key);
  void text(std::u16string_view text, const RectF& rect, std::string_view key, Align align);
  float paragraph(std::u16string_view text, const RectF& rect, std::string_view key, Align align);
  TextLayout layout(std::u16string_view text, const css::Style& style, float maxWidth,
                    float maxHeight, Align align, bool wrap, bool centre);
  // Draws a layout with its top-left corner at (x, y) in colour (ranges
  // coloured by the layout keep their own colour).
  void drawLayout(const TextLayout& layout, float x, float y, const css::Color& color);
  float textWidth(std::u16string_view text, std::string_view key);
  // The first installed family of a comma-separated list, else "Segoe UI".
  std::string installedFont(std::string_view familyList) const;
  // 'Segoe UI|12.000000|400|0m': family, size, weight, alignment, wrap, centre.
  static std::string formatKey(const css::Style& style, Align align, bool wrap, bool centre);
  size_t formatCount() const { return formats_.size(); }

  // Plain shapes in colours used unchanged.
  void clear(const css::Color& color);
  void fillRect(const RectF& rect, const css::Color& color);
  void fillRoundRect(const RectF& rect, float radius, const css::Color& color);
  void drawRoundRect(const RectF& rect, float radius, const css::Color& color, float strokeWidth);
  void line(float x1, float y1, float x2, float y2, const css::Color& color, float strokeWidth);
  void fillEllipse(float cx, float cy, float rx, float ry, const css::Color& color);
  void drawEllipse(float cx, float cy, float rx, float ry, const css::Color& color,
                   float strokeWidth);
  // A rounded rect filled with a two-stop gradient from (x0, y0) to (x1, y1).
  void fillGradient(const RectF& rect, float radius, const css::Color& from, const css::Color& to,
                    float x0, float y0, float x1, float y1);

  // Bitmaps: the whole bitmap, or its source rect in pixels, stretched into
  // dest.
  void drawBitmap(const Bitmap& bitmap, const RectF& dest, float opacity, Filter filter,
                  const RectF* source = nullptr);
  // A rounded rect covered by the bitmap (scaled to cover, centred, edges
  // padded, bilinear). False when nothing was painted (no brush could be
  // made), so a caller can paint something else instead.
  bool fillRoundRectWithBitmap(const RectF& rect, float radius, const Bitmap& bitmap,
                               float opacity);

  // Transforms: each new operation applies before the current transform.
  Transform saveTransform() const;
  void restoreTransform(const Transform& saved);
  void translate(float dx, float dy);
  void scale(float sx, float sy);
  void scaleAbout(float sx, float sy, float px, float py);
  void rotateAbout(float degrees, float px, float py);
  // A horizontal reflection about the vertical line x = axisX.
  void mirrorAbout(float axisX);

  // Aliased, axis-aligned clips, nested. popClip also brings back the
  // transform in force at the matching pushClip.
  void pushClip(const RectF& rect);
  void popClip();

  // Background pictures of boxes, per target; emptied on theme reload,
  // device loss and around offscreen renders (each time counted, so a
  // picture kept from what the sheet drew knows it may be stale).
  void drawBackgroundImage(const RectF& rect, const css::Style& style);
  void clearBackgroundBitmaps() {
    backgroundBitmaps_.clear();
    ++sheetGeneration_;
  }
  uint64_t sheetGeneration() const { return sheetGeneration_; }
  // How many times a picture was asked for that is not here yet (drawn
  // without it; a later frame asks again).
  uint64_t imageMisses() const { return imageMisses_; }

  // Inside a frame: runs draw with other as the target (in DIPs at its
  // dpi, no clip), then the frame's own target comes back as it was.
  void drawInto(CanvasTarget& other, const std::function<void()>& draw);
  // Copies an image target's pixels as they are onto the current target at
  // the same device pixels, inside the current clip.
  void copyPixels(const CanvasTarget& from);
  // Copies the current target's pixels as they are into an image target of
  // the same size.
  void copyPixelsInto(CanvasTarget& to) const;
  size_t backgroundBitmapCount() const { return backgroundBitmaps_.size(); }

  // Icons of kIcons, stroked 1.5 DIPs wide in the key's colour.
  void icon(std::string_view name, const RectF& rect, std::string_view key, float size);
  // The cached path of an icon; null for a name not in kIcons.
  cairo_path_t* iconGeometry(std::string_view name);
  // How many times kIcons was searched (each name once).
  size_t iconTableLookups() const { return iconLookups_; }

  // Pictures.
  static std::filesystem::path assetPath(std::string_view relative);
  static std::filesystem::path assetPathIn(std::string_view relative,
                                           const std::filesystem::path& exeDir,
                                           const std::filesystem::path& workDir);
  // Premultiplied BGRA whose longer side is at most maxSide; empty when the
  // file is missing, no picture, or outside 1..20000 a side. largestBuffer,
  // when given, grows to the largest buffer the decoder held.
  static Picture decode(const std::filesystem::path& path, int32_t maxSide,
                        size_t* largestBuffer = nullptr);
  // Replaces bitmap on success; leaves it as it was when decoding fails.
  void loadBitmap(const std::filesystem::path& path, Bitmap& bitmap);
  // PNG bytes of the picture fitted into maxWidth x maxHeight (never
  // enlarged); empty on any failure.
  static std::string toPng(const std::filesystem::path& path, int32_t maxWidth, int32_t maxHeight);

  // Keeps the layouts of the single-line texts the last frame drew, so an
  // unchanged text is not shaped again (on unless turned off).
  void setLayoutCache(bool on);
  size_t cachedLayoutCount() const { return layoutsNow_.size() + layoutsLast_.size(); }

protected:
  // The computed style of a key; the defaults when no sheet is set.
  const css::Style& styleOf(std::string_view key) const;

private:
  struct TextFormat {
    Ref<PangoFontDescription> font;
    // The font at the device scales layouts were made for (size times scale).
    mutable std::vector<std::pair<float, Ref<PangoFontDescription>>> scaled;
    Align align = Align::Left;
    bool wrap = false;
    bool centre = false;
    std::string key;
  };

  const TextFormat* format(const css::Style& style, Align align, bool wrap, bool centre);
  TextLayout makeLayout(std::u16string_view text, const TextFormat& f, float maxWidth,
                        float maxHeight);
  // Device pixels per DIP of the current frame's target; 1 outside a frame.
  float textScale() const;
  void showLayout(const TextLayout& layout, float x, float y);
  void record(DrawKind kind, const RectF& rect, std::string_view key, const css::Color& color,
              std::u16string_view text = {});
  void roundRectPath(const RectF& rect, float radius);
  bool drawable() const;

  CanvasTarget* target_ = nullptr;
  int clipDepth_ = 0;
  Ref<PangoFontMap> fontMap_;
  Ref<PangoContext> context_;
  std::unordered_map<std::string, std::unique_ptr<TextFormat>> formats_;
  std::unordered_map<std::string, Ref<cairo_path_t>> iconGeometries_;
  size_t iconLookups_ = 0;
  std::unordered_map<std::string, Bitmap> backgroundBitmaps_;
  uint64_t sheetGeneration_ = 0;

protected:
  uint64_t imageMisses_ = 0;

private:
  bool layoutCacheOn_ = true;
  std::unordered_map<std::string, TextLayout> layoutsNow_;
  std::unordered_map<std::string, TextLayout> layoutsLast_;
};

} // namespace vl
