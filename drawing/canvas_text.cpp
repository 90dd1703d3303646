// Text of the canvas: the font set-up, cached formats, layouts and their
// UTF-16 positions, single-line and wrapped text, measuring.

#include "drawing/canvas.h"

#include "model/text.h"
#include "platform/paths.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

namespace vl {

namespace fs = std::filesystem;

namespace {

constexpr float kMaxLayoutSide = 1.0e6f; // keeps pango's integer units in range

// Pango counts in 1/1024 of a pixel: 10.5 becomes 10752. At kMaxLayoutSide the result is
// 1024000000, which still fits an int.
int toPango(float dips) { return static_cast<int>(std::lround(double(dips) * PANGO_SCALE)); }
float fromPango(int units) { return static_cast<float>(units) / PANGO_SCALE; }

// Turns any size into one pango can lay out in. NaN and infinity become 1, and so do zero and
// negative sizes; a negative width would mean "no width set" to pango.
float layoutSide(float v) {
  if (!std::isfinite(v)) return 1;
  return std::clamp(v, 1.0f, kMaxLayoutSide);
}

std::mutex& fontMutex() {
  static std::mutex mutex;
  return mutex;
}

// Rules are added once per file and process: fontconfig keeps them for good.
bool addFontsConf(const fs::path& file) {
  // This set has no lock of its own, so the caller must hold fontMutex().
  static std::set<std::string> loaded;
  const std::string name = file.string();
  if (loaded.count(name)) return false;
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return false;
  // A file that fails to load is not recorded, so a later initText() with the same path tries it
  // again.
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(name.c_str()), FcFalse))
    return false;
  loaded.insert(name);
  return true;
}

// Folds only A to Z, so the result does not depend on the locale: "Arial" equals "ARIAL", while
// the bytes of a non-ASCII letter must match exactly.
bool asciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool familyInstalled(const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  bool found = false;
  for (int i = 0; set && i < set->nfont && !found; ++i) {
    FcChar8* name = nullptr;
    // One font can carry several family names, such as localised ones, so n runs until there is no
    // further value. The names belong to the font set and must be compared before it is destroyed.
    for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
      if (asciiEqualNoCase(reinterpret_cast<const char*>(name), family)) found = true;
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// Pango takes neither U+0000 nor lone surrogates; wideToUtf8 mends the
// surrogates, the NULs are replaced here. bytes[i] is the byte index of
// UTF-16 position i (the low half of a pair shares its character's start).
std::string pangoText(std::u16string_view text, std::vector<uint32_t>& bytes) {
  std::u16string clean(text);
  std::replace(clean.begin(), clean.end(), u'\0', u'\uFFFD');
  // One entry more than there are UTF-16 units, so the end of the text has a byte index too. For
  // "a", U+00E9 and one character beyond U+FFFF, the four units and the end map to 0, 1, 3, 3 and
  // 7.
  bytes.assign(clean.size() + 1, 0);
  uint32_t at = 0;
  for (size_t i = 0; i < clean.size(); ++i) {
    bytes[i] = at;
    const char16_t u = clean[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 &&
        clean[i + 1] <= 0xDFFF) {
      bytes[i + 1] = at;
      at += 4;
      ++i;
    } else {
      // A lone surrogate counts as three bytes, the length of U+FFFD in UTF-8. These counts must
      // agree with what wideToUtf8 writes, or every later position in the layout shifts.
      at += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
  }
  bytes[clean.size()] = at;
  return wideToUtf8(clean);
}

void setSource(cairo_t* cr, const css::Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Pango colours have 16 bits a channel: 0.5 gives 32768, values outside 0 to 1 are clamped first,
// and NaN or infinity gives 0.
uint16_t channel16(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
}

} // namespace

// The program's directory wins over the working directory. An empty result means that neither has
// the file, and initText() then adds no rules.
fs::path StyledCanvas::fontsConfPathIn(const fs::path& exeDir, const fs::path& workDir) {
  std::error_code ec;
  for (const fs::path& dir : {exeDir, workDir}) {
    // An empty directory would make the candidate a relative path, which the system resolves
    // against the working directory.
    if (dir.empty()) continue;
    const fs::path candidate = dir / "config" / "fonts.conf";
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

fs::path StyledCanvas::fontsConfPath() {
  const fs::path exe = executablePath();
  std::error_code ec;
  // With an error code, a working directory that cannot be read comes back as an empty path, which
  // the search skips, instead of an exception.
  return fontsConfPathIn(exe.empty() ? fs::path() : exe.parent_path(), fs::current_path(ec));
}

// Can be called again: everything made with the old font map is dropped first. That includes the
// formats, since their families were chosen from the fonts known at the time. On failure context_
// stays empty, and makeLayout() then returns empty layouts.
bool StyledCanvas::initText(const fs::path& fontsConf) {
  formats_.clear();
  layoutsNow_.clear();
  layoutsLast_.clear();
  context_.reset();
  if (!fontsConf.empty()) {
    std::lock_guard<std::mutex> lock(fontMutex());
    addFontsConf(fontsConf);
  }
  // The FreeType backend finds its fonts through fontconfig, which is what lets the rules added
  // above take effect. The result is null if pango was built without it.
  fontMap_.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
  if (!fontMap_) return false;
  context_.reset(pango_font_map_create_context(fontMap_.get()));
  if (!context_) return false;
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  // With hinting off, outlines and metrics scale evenly; rounding of advances is left to the glyph
  // position setting below.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  pango_cairo_context_set_font_options(context_.get(), options);
  // The context keeps its own copy of the options, so they are freed here.
  cairo_font_options_destroy(options);
  // Sizes are absolute: one pango pixel is one device pixel of the scale a
  // layout is shaped for (see makeLayout).
  pango_cairo_context_set_resolution(context_.get(), 96);
  // cairo's image backend puts every glyph at a whole device pixel of its
  // own; with fractional advances the gaps between letters then jitter by a
  // pixel. Whole-pixel advances keep them even.
  pango_context_set_round_glyph_positions(context_.get(), TRUE);
  return true;
}

// Returns the first family of a CSS-style list that can be used. For "Foo, 'Arial'" without Foo
// installed, the first pass reads up to the comma at 3, the second takes the rest and strips it to
// Arial. An empty list, or one with no match, gives the default family.
std::string StyledCanvas::installedFont(std::string_view familyList) const {
  size_t at = 0;
  while (at <= familyList.size()) {
    // Without a further comma the item ends at the end of the list; at then becomes size + 1,
    // which ends the loop.
    const size_t comma = std::min(familyList.find(',', at), familyList.size());
    std::string_view item = familyList.substr(at, comma - at);
    at = comma + 1;
    const auto strip = [](char c) { return c == ' ' || c == '"' || c == '\''; };
    while (!item.empty() && strip(item.front())) item.remove_prefix(1);
    while (!item.empty() && strip(item.back())) item.remove_suffix(1);
    if (item.empty()) continue;
    // The project's fonts.conf maps these two onto an installed family.
    if (item == "Segoe UI" || item == "Segoe UI Variable Text") return std::string(item);
    if (familyInstalled(std::string(item))) return std::string(item);
  }
  return "Segoe UI";
}

// Builds the key from the family list as written, not from the family found for it, so a cache hit
// needs no fontconfig search. Arial at size 14 and weight 400 starts as "Arial|14.000000|400|",
// followed by the alignment digit and the flags.
std::string StyledCanvas::formatKey(const css::Style& style, Align align, bool wrap, bool centre) {
  std::string key = style.fontFamily;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, style.fontSize, std::chars_format::fixed, 6);
  key += '|';
  if (r.ec == std::errc()) key.append(buf, r.ptr);
  key += '|';
  r = std::to_chars(buf, buf + sizeof buf, style.fontWeight);
  key.append(buf, r.ptr);
  key += '|';
  key += static_cast<char>('0' + static_cast<int>(align));
  if (wrap) key += 'w';
  if (centre) key += 'm';
  return key;
}

// The pointer belongs to formats_ and stays valid until initText() clears the map.
const StyledCanvas::TextFormat* StyledCanvas::format(const css::Style& style, Align align, bool wrap,
                                                     bool centre) {
  std::string key = formatKey(style, align, wrap, centre);
  auto it = formats_.find(key);
  if (it != formats_.end()) return it->second.get();
  // The slot goes into the map before anything can fail. Each early return below therefore leaves
  // a null entry, which the lookup above finds and returns on the next call.
  auto& slot = formats_[key];
  // A size pango cannot use fails like a format that cannot be made, for good.
  if (!std::isfinite(style.fontSize) || style.fontSize <= 0 || style.fontSize > 10000) return nullptr;
  auto f = std::make_unique<TextFormat>();
  f->font.reset(pango_font_description_new());
  if (!f->font) return nullptr;
  const std::string family = installedFont(style.fontFamily);
  pango_font_description_set_family(f->font.get(), family.c_str());
  // An absolute size is in pango units of a pixel, not in points, so the context's resolution does
  // not scale it again: 14 becomes 14336.
  pango_font_description_set_absolute_size(f->font.get(), double(style.fontSize) * PANGO_SCALE);
  pango_font_description_set_weight(f->font.get(),
                                    static_cast<PangoWeight>(std::clamp(style.fontWeight, 100, 1000)));
  pango_font_description_set_style(f->font.get(), PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(f->font.get(), PANGO_STRETCH_NORMAL);
  f->align = align;
  f->wrap = wrap;
  f->centre = centre;
  // The map holds its own copy of the key, so this one can be moved. text() uses it as the start
  // of its layout cache keys.
  f->key = std::move(key);
  slot = std::move(f);
  return slot.get();
}

// Device pixels per DIP: 144 dpi gives 1.5. Without a usable target it is 1, so text can be
// measured before there is anything to draw on. The limits correspond to 24 and 768 dpi.
float StyledCanvas::textScale() const {
  if (!target_ || !std::isfinite(target_->dpi) || target_->dpi <= 0) return 1;
  return std::clamp(target_->dpi / 96.0f, 0.25f, 8.0f);
}

TextLayout StyledCanvas::makeLayout(std::u16string_view text, const TextFormat& f, float maxWidth,
                                    float maxHeight) {
  TextLayout tl;
  if (!context_) return tl;
  tl.layout_.reset(pango_layout_new(context_.get()));
  PangoLayout* pl = tl.layout_.get();
  if (!pl) return tl;
  const std::string utf8 = pangoText(text, tl.bytes_);
  // Pango copies the text, so utf8 may end with this function; bytes_ stays with the layout to
  // translate positions later.
  pango_layout_set_text(pl, utf8.data(), static_cast<int>(utf8.size()));
  // Shaped in the device pixels it will be drawn in, so advances round to
  // whole device pixels; every measure divides the scale out again.
  tl.scale_ = textScale();
  const PangoFontDescription* font = f.font.get();
  // Each format keeps one enlarged font description per scale, made on first use. At scale 1.5 a
  // size of 14336 units becomes 21504.
  if (tl.scale_ != 1) {
    auto it = std::find_if(f.scaled.begin(), f.scaled.end(),
                           [&](const auto& e) { return e.first == tl.scale_; });
    if (it == f.scaled.end()) {
      Ref<PangoFontDescription> d(pango_font_description_copy(f.font.get()));
      if (d)
        pango_font_description_set_absolute_size(
            d.get(), pango_font_description_get_size(d.get()) * double(tl.scale_));
      // A failed copy is stored as well, as an empty Ref, so this scale keeps giving an empty
      // layout without another attempt.
      it = f.scaled.emplace(f.scaled.end(), tl.scale_, std::move(d));
    }
    if (!it->second) return {};
    font = it->second.get();
  }
  pango_layout_set_font_description(pl, font);
  // The limit is applied again after scaling, because a width within range in DIPs can leave it
  // when multiplied. 200 DIPs at scale 1.5 give 300 pixels, or 307200 units.
  pango_layout_set_width(pl, toPango(std::min(layoutSide(maxWidth) * tl.scale_, kMaxLayoutSide)));
  pango_layout_set_alignment(pl, f.align == Align::Center  ? PANGO_ALIGN_CENTER
                                 : f.align == Align::Right ? PANGO_ALIGN_RIGHT
                                                           : PANGO_ALIGN_LEFT);
  if (f.wrap) {
    // Breaks between words, and inside a word only where the word alone is wider than the line.
    pango_layout_set_wrap(pl, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(pl, PANGO_ELLIPSIZE_NONE);
  } else {
    pango_layout_set_ellipsize(pl, PANGO_ELLIPSIZE_END);
    // pango puts a right-to-left line against the other side of its box; a
    // label keeps the side the interface gave it (a name, in any script,
    // starts where the names of a list start).
    PangoLayoutLine* line = f.align == Align::Center ? nullptr : pango_layout_get_line_readonly(pl, 0);
    // For a right-to-left line pango swaps the meaning of left and right, so asking for the
    // opposite side puts it where f.align says. An Arabic name with Align::Left gets
    // PANGO_ALIGN_RIGHT and ends up on the left. Wrapped text does not come here and keeps pango's
    // own side.
    if (line && line->resolved_dir == PANGO_DIRECTION_RTL)
      pango_layout_set_alignment(pl, f.align == Align::Left ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
  }
  // The maximum height only centres; it never cuts lines.
  if (f.centre) tl.top_ = (layoutSide(maxHeight) - tl.height()) / 2;
  return tl;
}

// Shapes a new layout on each call and leaves the layout cache of text() alone, so the caller can
// colour or underline the result without changing cached text.
TextLayout StyledCanvas::layout(std::u16string_view text, const css::Style& style, float maxWidth,
                                float maxHeight, Align align, bool wrap, bool centre) {
  const TextFormat* f = format(style, align, wrap, centre);
  if (!f) return {};
  return makeLayout(text, *f, maxWidth, maxHeight);
}

// The layout's top-left corner at (x, y) in DIPs. Unless rotated or
// skewed, the corner goes to a whole device pixel, so every glyph of the
// layout lands on the pixel grid the same way.
void StyledCanvas::showLayout(const TextLayout& layout, float x, float y) {
  cairo_t* cr = target_->cr.get();
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Brings the layout's device pixels back to DIPs. Where the target's matrix enlarges by the same
  // scale, the two cancel and the glyphs are drawn at the size they were shaped for.
  cairo_scale(cr, 1.0 / layout.scale_, 1.0 / layout.scale_);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy == 0 && m.yx == 0) {
    // The matrix is read after the translation, so x0 and y0 are the corner's device position: x =
    // 10.5 at scale 1.5 lands on 15.75 and moves to 16.
    m.x0 = std::round(m.x0);
    m.y0 = std::round(m.y0);
    cairo_set_matrix(cr, &m);
  }
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout.pango());
  // cairo_restore() does not bring back the path, so the current point set above would otherwise
  // remain in the caller's next path.
  cairo_new_path(cr);
  cairo_restore(cr);
}

void StyledCanvas::drawLayout(const TextLayout& layout, float x, float y, const css::Color& color) {
  if (!drawable() || layout.empty() || !std::isfinite(x) || !std::isfinite(y)) return;
  setSource(target_->cr.get(), color);
  showLayout(layout, x, y + layout.top_);
  if (recorder) {
    DrawOp op;
    op.kind = DrawKind::Layout;
    // The recorded rectangle is that of the text, not of the box it was laid out in. Right-aligned
    // text 40 wide in a box of 100 has left() = 60, so with x = 10 it starts at 70.
    op.rect = {x + layout.left(), y + layout.top_, layout.width(), layout.height()};
    op.color = color;
    op.text = pango_layout_get_text(layout.pango());
    recorder(op);
  }
}

// Empties both generations even if the setting does not change.
void StyledCanvas::setLayoutCache(bool on) {
  layoutCacheOn_ = on;
  layoutsNow_.clear();
  layoutsLast_.clear();
}

void StyledCanvas::text(std::u16string_view text, const RectF& rect, std::string_view key,
                        Align align) {
  // Written as !(w > 0) so that a NaN width is turned away along with zero and negative ones.
  if (text.empty() || !(rect.w > 0) || !drawable() || !std::isfinite(rect.x) || !std::isfinite(rect.y) ||
      !std::isfinite(rect.h))
    return;
  const css::Style& s = styleOf(key);
  if (s.hidden) return;
  const TextFormat* f = format(s, align, false, true);
  if (!f) return;
  const TextLayout* tl = nullptr;
  TextLayout fresh;
  if (layoutCacheOn_) {
    // The key holds all that shapes the layout: format, scale, box size and text. Position and
    // colour are left out, since they are applied when drawing, so a label that moves or changes
    // colour reuses its layout. The text comes last because its length varies, while the numbers
    // before it have fixed sizes.
    std::string cacheKey = f->key;
    cacheKey += '\x1f';
    const float scale = textScale();
    cacheKey.append(reinterpret_cast<const char*>(&scale), sizeof scale);
    cacheKey.append(reinterpret_cast<const char*>(&rect.w), sizeof rect.w);
    cacheKey.append(reinterpret_cast<const char*>(&rect.h), sizeof rect.h);
    cacheKey.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    auto now = layoutsNow_.find(cacheKey);
    if (now == layoutsNow_.end()) {
      // A layout found only in the older map is moved to the current one rather than shaped again.
      auto last = layoutsLast_.find(cacheKey);
      TextLayout made = last != layoutsLast_.end() ? std::move(last->second)
                                                   : makeLayout(text, *f, rect.w, rect.h);
      now = layoutsNow_.emplace(std::move(cacheKey), std::move(made)).first;
    }
    tl = &now->second;
  } else {
    // Kept in a variable outside this block, because tl points at it until the drawing is done.
    fresh = makeLayout(text, *f, rect.w, rect.h);
    tl = &fresh;
  }
  if (tl->empty()) return;
  cairo_t* cr = target_->cr.get();
  css::Color color = s.color;
  color.a *= s.opacity;
  cairo_save(cr);
  // cairo_clip() takes the antialias mode in force when it is called. Without smoothing the clip
  // has hard pixel edges; the default is set again before the text is drawn.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // A negative height would make the rectangle extend upwards from rect.y; as zero it clips
  // everything away.
  cairo_rectangle(cr, rect.x, rect.y, rect.w, std::max(0.0f, rect.h));
  cairo_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  setSource(cr, color);
  showLayout(*tl, rect.x, rect.y + tl->top_);
  cairo_restore(cr);
  record(DrawKind::Text, rect, key, color, text);
}

// Draws wrapped text from the top of rect and returns its full height in DIPs. rect.h neither cuts
// nor centres the lines, so the result can be larger than it.
float StyledCanvas::paragraph(std::u16string_view text, const RectF& rect, std::string_view key,
                              Align align) {
  if (!drawable()) return 0;
  const css::Style& s = styleOf(key);
  const TextFormat* f = format(s, align, true, false);
  if (!f) return 0;
  const TextLayout tl = makeLayout(text, *f, rect.w, rect.h);
  if (tl.empty()) return 0;
  css::Color color = s.color;
  color.a *= s.opacity;
  cairo_t* cr = target_->cr.get();
  // A position that is not finite skips only the drawing; the height is still measured, recorded
  // and returned.
  if (std::isfinite(rect.x) && std::isfinite(rect.y)) {
    setSource(cr, color);
    showLayout(tl, rect.x, rect.y);
  }
  const float h = tl.height();
  record(DrawKind::Paragraph, {rect.x, rect.y, rect.w, h}, key, color, text);
  return h;
}

// Measures with the same format flags and scale as text() with left alignment, so the rounded
// advances match those drawn. If nothing can be shaped, it estimates 7 DIPs per UTF-16 unit: 70
// for ten.
float StyledCanvas::textWidth(std::u16string_view text, std::string_view key) {
  const float fallback = 7.0f * static_cast<float>(text.size());
  const TextFormat* f = format(styleOf(key), Align::Left, false, true);
  if (!f) return fallback;
  // The line is cut with an ellipsis at 4000 DIPs, so longer text does not report its full width.
  const TextLayout tl = makeLayout(text, *f, 4000, 100);
  if (tl.empty()) return fallback;
  return tl.width();
}

namespace {

// The layout's logical rectangle in DIPs; empty without a layout.
RectF logicalRect(PangoLayout* layout, float scale) {
  if (!layout) return {};
  PangoRectangle logical;
  // The logical rectangle follows advances and line height rather than the ink, so it does not
  // vary with the letters' shapes. At scale 1.5, 46080 units are 45 pixels, or 30 DIPs.
  pango_layout_get_extents(layout, nullptr, &logical);
  return {fromPango(logical.x) / scale, fromPango(logical.y) / scale, fromPango(logical.width) / scale,
          fromPango(logical.height) / scale};
}

} // namespace

float TextLayout::width() const { return logicalRect(layout_.get(), scale_).w; }

float TextLayout::height() const { return logicalRect(layout_.get(), scale_).h; }

float TextLayout::left() const { return logicalRect(layout_.get(), scale_).x; }

// The first line decides for the whole layout, as it does for the alignment in makeLayout().
bool TextLayout::rightToLeft() const {
  PangoLayoutLine* line = layout_ ? pango_layout_get_line_readonly(layout_.get(), 0) : nullptr;
  return line && line->resolved_dir == PANGO_DIRECTION_RTL;
}

int TextLayout::lineCount() const { return layout_ ? pango_layout_get_line_count(layout_.get()) : 0; }

// Positions past the end give the end of the text, which is the last entry of bytes_.
uint32_t TextLayout::byteIndex(size_t pos) const {
  if (bytes_.empty()) return 0;
  return bytes_[std::min(pos, bytes_.size() - 1)];
}

// Gives the leading edge of the character at pos, which for right-to-left text is its right edge.
// Both halves of a surrogate pair give the same place.
float TextLayout::caretX(size_t pos) const {
  if (!layout_) return 0;
  PangoRectangle r;
  pango_layout_index_to_pos(layout_.get(), static_cast<int>(byteIndex(pos)), &r);
  return fromPango(r.x) / scale_;
}

// Returns one or more rectangles for each line the range touches, in DIPs from the layout's origin
// and with top_ included.
std::vector<RectF> TextLayout::rangeRects(size_t start, size_t length) const {
  std::vector<RectF> out;
  if (!layout_ || length == 0) return out;
  const int from = static_cast<int>(byteIndex(start));
  // Limiting the length first keeps the sum from wrapping around when a caller passes a huge
  // length to mean "to the end".
  const int to = static_cast<int>(byteIndex(start + std::min(length, this->length())));
  // Also true for a range that covers only the first half of a surrogate pair, since both halves
  // share a byte index.
  if (to <= from) return out;
  PangoLayoutIter* iter = pango_layout_get_iter(layout_.get());
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    const int lineStart = line->start_index, lineEnd = line->start_index + line->length;
    const int a = std::max(from, lineStart), b = std::min(to, lineEnd);
    if (a >= b) continue;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    int* ranges = nullptr;
    int n = 0;
    // Mixed text directions can split one logical range into several visual ones. The x values are
    // relative to the layout, so the line's own offset must not be added; the array is ours to
    // free.
    pango_layout_line_get_x_ranges(line, a, b, &ranges, &n);
    for (int i = 0; i < n; ++i) {
      const float x0 = fromPango(ranges[2 * i]) / scale_, x1 = fromPango(ranges[2 * i + 1]) / scale_;
      out.push_back({x0, fromPango(logical.y) / scale_ + top_, x1 - x0, fromPango(logical.height) / scale_});
    }
    g_free(ranges);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return out;
}

// Colours a range over the colour given to drawLayout(). A later call replaces the colour where
// ranges overlap and leaves underlines in place, as both kinds share attributes_.
void TextLayout::setColor(size_t start, size_t length, const css::Color& color) {
  if (!layout_ || length == 0) return;
  if (!attributes_) attributes_.reset(pango_attr_list_new());
  const guint from = byteIndex(start), to = byteIndex(start + length);
  PangoAttribute* fg = pango_attr_foreground_new(channel16(color.r), channel16(color.g), channel16(color.b));
  fg->start_index = from;
  fg->end_index = to;
  // The list takes ownership of the attribute, so it is not freed here.
  pango_attr_list_change(attributes_.get(), fg);
  // pango reads an alpha of 0 as "not set"; 1 in 65535 is as invisible.
  PangoAttribute* alpha = pango_attr_foreground_alpha_new(std::max<uint16_t>(1, channel16(color.a)));
  alpha->start_index = from;
  alpha->end_index = to;
  pango_attr_list_change(attributes_.get(), alpha);
  // Setting the list again after each change makes the layout drop what it worked out with the old
  // attributes.
  pango_layout_set_attributes(layout_.get(), attributes_.get());
}

// Adds to the same list as setColor(), so the two can be called in any order on overlapping
// ranges.
void TextLayout::setUnderline(size_t start, size_t length) {
  if (!layout_ || length == 0) return;
  if (!attributes_) attributes_.reset(pango_attr_list_new());
  PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
  u->start_index = byteIndex(start);
  u->end_index = byteIndex(start + length);
  pango_attr_list_change(attributes_.get(), u);
  pango_layout_set_attributes(layout_.get(), attributes_.get());
}

} // namespace vl
