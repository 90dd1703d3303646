// The canvas against the same frame drawn directly in cairo and pango, and
// the cache of text layouts on and off. 1120 x 740 DIPs, pinned fonts.
//   build/<dir>/bench/canvas_bench

#include "bench/cairo_shapes.h"
#include "bench/pango_context.h"
#include "drawing/canvas.h"
#include "model/text.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vl;

// Logical size in DIPs. Targets are created at this size times dpi / 96, so 144 dpi gives 1680 x
// 1110 pixels, while the scene's coordinates stay the same and drawing is scaled up.
constexpr int kW = 1120, kH = 740;

const char* kSheet = R"(
body { color: #e8e8f0; font-size: 13px; }
.card { background: rgba(40, 60, 120, 0.6); border: 1px solid rgba(255, 255, 255, 0.3); border-radius: 8px; }
.label { color: #e8e8f0; font-size: 13px; }
.icon { color: #ffffff; }
.cover { background-image: url(cover.png); background-size: cover; border-radius: 6px; }
)";

// One set of inputs for both ways of drawing. texts and texts8 hold the same strings in UTF-16 and
// UTF-8, index for index with textRects, and iconNames runs parallel to iconRects. A new entry has
// to go into each of the parallel vectors.
struct Scene {
  std::vector<RectF> boxes;
  std::vector<std::u16string> texts;
  std::vector<std::string> texts8;
  std::vector<RectF> textRects;
  std::vector<RectF> iconRects;
  std::vector<std::string> iconNames;
  RectF cover{700, 420, 380, 260};
};

Scene makeScene() {
  Scene s;
  for (int i = 0; i < 1000; ++i) {
    // Steps of 37 and 53 with a modulo scatter the boxes without a random source, so runs draw the
    // same frame. Box 30 lands at 1110 % 1060 = 50 and 1590 % 700 = 190, and is 52 x 24.
    const float x = float((i * 37) % 1060), y = float((i * 53) % 700);
    s.boxes.push_back({x, y, 40.0f + (i % 7) * 6, 24.0f + (i % 5) * 4});
  }
  const char* words[] = {"Cocina", "Living", "Jugador", "general", "Transmitir", "Hola ñandú", "Sala 3"};
  for (int i = 0; i < 200; ++i) {
    const std::string t = std::string(words[i % 7]) + " " + std::to_string(i);
    s.texts8.push_back(t);
    s.texts.push_back(utf8ToWide(t));
    // Ten columns, twenty rows: text 57 is "Living 57" at x 7 * 110 + 5 = 775 and y 5 * 36 + 4 =
    // 184.
    s.textRects.push_back({float((i % 10) * 110 + 5), float((i / 10) * 36 + 4), 104, 22});
  }
  for (int i = 0; i < 60; ++i) {
    s.iconRects.push_back({float((i % 20) * 54 + 10), float(650 + (i / 20) * 30), 28, 28});
    s.iconNames.push_back(std::string(kIcons[i % kIcons.size()].name));
  }
  return s;
}

// Draws the picture on the first call and hands back the same path afterwards, since the static is
// initialized once. The 16 stripes of 40 fill the 640 pixels of width. Raw::draw has 640 and 480
// written into its cover arithmetic, so a change of size here must be made there too.
std::filesystem::path coverFile() {
  static const std::filesystem::path path = [] {
    const auto p = std::filesystem::temp_directory_path() / "vl-bench-cover.png";
    CanvasTarget t = makeImageTarget(640, 480, 96);
    StyledCanvas c;
    c.beginFrame(t);
    for (int i = 0; i < 16; ++i)
      c.fillRect({float(i * 40), 0, 40, 480}, {i / 16.0f, 0.5f, 1 - i / 16.0f, 1});
    c.endFrame();
    writePng(t, p);
    return p;
  }();
  return path;
}

// The canvas keeps a pointer to the sheet beside it. A copied or moved setup would still point at
// the first one's sheet, so build it where it is used. The sheet is declared first and so outlives
// the canvas.
struct CanvasSetup {
  css::Sheet sheet;
  StyledCanvas canvas;
  CanvasSetup(bool cache) {
    sheet.add(kSheet, "bench.css");
    canvas.initText(std::filesystem::path(VL_SOURCE_DIR) / "config" / "fonts.conf");
    canvas.sheet = &sheet;
    // The name in the style is ignored: whatever url a rule gives resolves to the generated
    // picture.
    canvas.imageResolver = [](std::string_view) { return coverFile(); };
    canvas.setLayoutCache(cache);
  }
};

// The order boxes, texts, icons, cover must match Raw::draw, because the parts overlap: the icon
// row at y 680 crosses the text row at y 688, and the cover lies over both. With shapes false the
// clear is skipped too, leaving the text calls alone.
void drawWithCanvas(StyledCanvas& c, const Scene& s, bool shapes) {
  if (shapes) {
    c.clear({0.05f, 0.06f, 0.1f, 1});
    for (const RectF& r : s.boxes) c.box(r, ".card");
  }
  for (size_t i = 0; i < s.texts.size(); ++i) c.text(s.texts[i], s.textRects[i], ".label", Align::Left);
  if (shapes) {
    for (size_t i = 0; i < s.iconRects.size(); ++i) c.icon(s.iconNames[i], s.iconRects[i], ".icon", 20);
    c.box(s.cover, ".cover");
  }
}

// The same frame without the canvas: paths, layouts and patterns by hand.
// The benchmark is no part of the program, so it may include cairo.
struct Raw {
  bench::PangoSetup pango;
  // Borrowed from pango, so the destructor leaves it alone. It reads pango.ctx while the members
  // are initialized, so pango has to stay declared above it.
  PangoContext* ctx = pango.ctx;
  PangoFontDescription* font = nullptr;
  std::vector<cairo_path_t*> icons;
  cairo_surface_t* cover = nullptr;

  Raw() {
    font = pango_font_description_from_string("Segoe UI");
    // An absolute size is in Pango units per device unit and ignores the font resolution: 13 *
    // 1024 = 13312. The dpi enters once, through cairo_scale in draw.
    pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
    icons = bench::iconPaths();
    cover = cairo_image_surface_create_from_png(coverFile().c_str());
  }
  ~Raw() {
    for (cairo_path_t* p : icons) cairo_path_destroy(p);
    cairo_surface_destroy(cover);
    pango_font_description_free(font);
  }

  void draw(cairo_t* cr, const Scene& s, double dpi) {
    // The context is reused from frame to frame. Without this save and the last restore the scales
    // would multiply: at 144 dpi the second frame would be drawn at 2.25 instead of 1.5.
    cairo_save(cr);
    cairo_scale(cr, dpi / 96, dpi / 96);
    // SOURCE replaces what the last frame left, alpha included. OVER has to come back before the
    // boxes, whose colours are translucent.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0.05, 0.06, 0.1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const RectF& r : s.boxes) {
      bench::roundRectPath(cr, r.x, r.y, r.w, r.h, 8);
      cairo_set_source_rgba(cr, 40 / 255.0, 60 / 255.0, 120 / 255.0, 0.6);
      cairo_fill(cr);
      // A stroke lies half on each side of its path. Moving the path in by 0.5 keeps the 1 DIP
      // border inside the box. The path is built again because cairo_fill has consumed the first
      // one.
      bench::roundRectPath(cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1, 8);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    for (size_t i = 0; i < s.texts8.size(); ++i) {
      const RectF& r = s.textRects[i];
      // A new layout for each text in each frame, which is the work the canvas also does when its
      // cache is off.
      PangoLayout* l = pango_layout_new(ctx);
      pango_layout_set_text(l, s.texts8[i].data(), int(s.texts8[i].size()));
      pango_layout_set_font_description(l, font);
      pango_layout_set_width(l, int(r.w * PANGO_SCALE));
      // Ellipsizing takes effect only with a width set, here 104 * 1024 Pango units.
      pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
      PangoRectangle logical;
      pango_layout_get_extents(l, nullptr, &logical);
      // Clips can only shrink within a saved state. Without the restore after each text, the next
      // rectangle would be intersected with this one and nothing more would show.
      cairo_save(cr);
      cairo_rectangle(cr, r.x, r.y, r.w, r.h);
      cairo_clip(cr);
      cairo_move_to(cr, r.x, r.y + (r.h - logical.height / double(PANGO_SCALE)) / 2);
      cairo_set_source_rgba(cr, 0.91, 0.91, 0.94, 1);
      pango_cairo_show_layout(cr, l);
      cairo_restore(cr);
      g_object_unref(l);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (size_t i = 0; i < s.iconRects.size(); ++i) {
      const RectF& r = s.iconRects[i];
      cairo_save(cr);
      // Centres a 20 DIP icon in its 28 DIP rectangle: (28 - 20) / 2 = 4.
      cairo_translate(cr, r.x + 4, r.y + 4);
      cairo_scale(cr, 20 / 24.0, 20 / 24.0);
      // The path is not part of the saved state, so the point set by the last text's move_to is
      // still there and has to be dropped.
      cairo_new_path(cr);
      // Picks the icon that iconNames names only as long as iconPaths returns the paths in the
      // order and number of kIcons.
      cairo_append_path(cr, icons[i % icons.size()]);
      cairo_set_source_rgba(cr, 1, 1, 1, 1);
      // The pen is scaled with the icon: 1.8 units times 20 / 24 gives a line of 1.5 DIPs.
      cairo_set_line_width(cr, 1.5 * 24 / 20.0);
      cairo_stroke(cr);
      cairo_restore(cr);
    }
    const RectF& c = s.cover;
    // Covers the rectangle as background-size: cover does, by the larger ratio: 380 / 640 = 0.594
    // beats 260 / 480 = 0.542. The picture becomes 380 x 285, is shifted up by 12.5, and the clip
    // cuts off the 25 that stick out.
    const double sc = std::max(c.w / 640.0, c.h / 480.0);
    cairo_save(cr);
    bench::roundRectPath(cr, c.x, c.y, c.w, c.h, 6);
    cairo_clip(cr);
    cairo_translate(cr, c.x + (c.w - 640 * sc) / 2, c.y + (c.h - 480 * sc) / 2);
    cairo_scale(cr, sc, sc);
    cairo_set_source_surface(cr, cover, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_restore(cr);
  }
};

void BM_FrameCanvas(benchmark::State& state) {
  const float dpi = static_cast<float>(state.range(0));
  const Scene scene = makeScene();
  // The cache is off so that the texts are laid out in each frame, as Raw does. Scene, setup and
  // target are made before the loop and stay out of the time.
  CanvasSetup setup(false);
  CanvasTarget t = makeImageTarget(int(kW * dpi / 96), int(kH * dpi / 96), dpi);
  for (auto _ : state) {
    setup.canvas.beginFrame(t);
    drawWithCanvas(setup.canvas, scene, true);
    setup.canvas.endFrame();
  }
}
BENCHMARK(BM_FrameCanvas)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

void BM_FrameRaw(benchmark::State& state) {
  const double dpi = static_cast<double>(state.range(0));
  const Scene scene = makeScene();
  Raw raw;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kW * dpi / 96), int(kH * dpi / 96));
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    raw.draw(cr, scene, dpi);
    // Completes pending drawing on the surface, so that it counts within the iteration.
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_FrameRaw)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

// The 200 unchanged texts alone, with the layout cache off (0) and on (1).
void BM_Texts(benchmark::State& state) {
  const Scene scene = makeScene();
  // The texts do not change between iterations, so with the cache on the layouts of an earlier
  // frame can serve again.
  CanvasSetup setup(state.range(0) != 0);
  CanvasTarget t = makeImageTarget(kW, kH, 96);
  for (auto _ : state) {
    setup.canvas.beginFrame(t);
    drawWithCanvas(setup.canvas, scene, false);
    setup.canvas.endFrame();
  }
}
BENCHMARK(BM_Texts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// The font variable is set before anything touches fontconfig, which reads it when it loads its
// configuration; the BENCHMARK lines above only register functions. The 0 keeps a value the caller
// has set. A dump returns before the benchmark library starts, so it measures nothing.
int main(int argc, char** argv) {
  // Pinned fonts, as the tests use, unless the caller chose others.
  setenv("FONTCONFIG_FILE", VL_PINNED_FONTS, 0);
  // VL_BENCH_DUMP=DIR writes both frames as PNG, to see they match.
  if (const char* dump = getenv("VL_BENCH_DUMP")) {
    const Scene scene = makeScene();
    CanvasSetup setup(false);
    CanvasTarget t = makeImageTarget(kW, kH, 96);
    setup.canvas.beginFrame(t);
    drawWithCanvas(setup.canvas, scene, true);
    setup.canvas.endFrame();
    writePng(t, std::filesystem::path(dump) / "canvas.png");
    Raw raw;
    CanvasTarget u = makeImageTarget(kW, kH, 96);
    raw.draw(u.cr.get(), scene, 96);
    writePng(u, std::filesystem::path(dump) / "raw.png");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
