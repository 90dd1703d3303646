// The house map of one frame: drawWorld of the default-furnished house with
// the fixture members into {60, 0, 1060, 740} at zoom 2, by day and by night,
// at 96 and 144 dpi; against a frame drawn in bare cairo and pango in the
// same run with as many tile blits, item blits, avatars (shadow and sheet
// cell) and fresh text layouts as one recorded real frame.
//   build/<dir>/bench/world_view_bench
//   VL_BENCH_DUMP=DIR also writes both frames as PNG.

#include "bench/cairo_shapes.h"
#include "bench/pango_context.h"
#include "drawing/builtin_sheet.h"
#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "drawing/world_view.h"
#include "model/text.h"
#include "tests/drawing/world_house.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vl;

constexpr int kW = 1120, kH = 740;
constexpr RectF kViewport{60, 0, 1060, 740};
constexpr int64_t kUnixNow = 1'767'225'600'000, kSteadyNow = 1'000'000;

struct World {
  css::Sheet sheet;
  WorldView view;
  WorldView::SpritePack pack;
  RenderModel model = test::fixtureHouse(kUnixNow, kSteadyNow);

  World() {
    sheet.add(css::builtinSheet(), "interno");
    view.initText(std::filesystem::path(VL_SOURCE_DIR) / "config" / "fonts.conf");
    view.sheet = &sheet;
    view.assetHome = VL_ASSET_HOME;
    view.clock = Clock{[] { return kSteadyNow; }, [] { return kUnixNow; }, [](int64_t) { return LocalTime{}; }};
    view.loadSprites(pack);
  }

  void frame(CanvasTarget& t, bool night, UiHitAreas& areas) {
    view.beginFrame(t);
    view.drawWorld(model, pack, kViewport, night, false, areas);
    view.endFrame();
  }
};

// What the reference frame draws, taken from one real frame's recording.
struct Counts {
  std::vector<RectF> tiles;
  std::vector<std::pair<RectF, Bitmap>> items;
  std::vector<AvatarArea> avatars;
  struct Text {
    std::string text;
    RectF rect;
    css::Style style;
    bool wrap = false;
  };
  std::vector<Text> texts;
};

Counts record(World& w, float dpi, bool night) {
  Counts c;
  std::vector<DrawOp> ops;
  w.view.recorder = [&](const DrawOp& op) { ops.push_back(op); };
  CanvasTarget t = makeImageTarget(int(kW * dpi / 96), int(kH * dpi / 96), dpi);
  UiHitAreas areas;
  w.frame(t, night, areas);
  w.view.recorder = nullptr;
  const float tile = areas.worldScale * 20;
  for (const DrawOp& op : ops) {
    if (op.kind == DrawKind::Bitmap && op.rect.w == tile && op.rect.h == tile) c.tiles.push_back(op.rect);
    if (op.kind == DrawKind::Text) c.texts.push_back({op.text, op.rect, w.sheet.style(op.key), false});
    if (op.kind == DrawKind::Layout) c.texts.push_back({op.text, op.rect, w.sheet.style(".bubble"), true});
  }
  for (const PropArea& a : areas.props)
    for (const HouseProp& p : w.model.house.props)
      if (p.id == a.propId) c.items.push_back({a.rect, w.view.furnitureSprite(w.pack, p.kind, world::isOn(p, p.def()))});
  c.avatars = areas.avatars;
  return c;
}

void countersOf(benchmark::State& state, const Counts& c) {
  state.counters["tiles"] = double(c.tiles.size());
  state.counters["items"] = double(c.items.size());
  state.counters["avatars"] = double(c.avatars.size());
  state.counters["texts"] = double(c.texts.size());
}

// The same kinds of drawing straight on cairo and pango.
struct Raw {
  bench::PangoSetup pango;
  PangoContext* ctx = pango.ctx;

  void draw(cairo_t* cr, const Counts& c, const World& w, double dpi) {
    cairo_save(cr);
    cairo_scale(cr, dpi / 96, dpi / 96);
    cairo_surface_t* tiles = w.pack.tileset.surface();
    for (size_t i = 0; i < c.tiles.size(); ++i)
      bench::blit(cr, tiles, c.tiles[i], 16.0 * double(i % 15), 0, 16, 16);
    for (const auto& [rect, bmp] : c.items)
      if (!bmp.empty()) bench::blit(cr, bmp.surface(), rect, 0, 0, bmp.width(), bmp.height());
    const float u = w.view.viewFor(kViewport, float(dpi / 96), 2, {0, 0}).unit;
    cairo_surface_t* sheet = w.pack.walkSheets[0].surface();
    for (const AvatarArea& a : c.avatars) {
      const double ay = a.y + 12 * u;
      cairo_save(cr);
      cairo_translate(cr, a.x, ay + u);
      cairo_scale(cr, 8 * u, 3 * u);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      cairo_set_source_rgba(cr, 2 / 255.0, 6 / 255.0, 23 / 255.0, 0.35);
      cairo_fill(cr);
      bench::blit(cr, sheet, {a.x - 10 * u, float(ay) - 25 * u, 20 * u, 28 * u}, 0, 0, 20, 28);
    }
    for (const Counts::Text& t : c.texts) {
      PangoFontDescription* font = pango_font_description_new();
      pango_font_description_set_family(font, "Segoe UI");
      pango_font_description_set_absolute_size(font, t.style.fontSize * PANGO_SCALE);
      pango_font_description_set_weight(font, PangoWeight(t.style.fontWeight));
      PangoLayout* l = pango_layout_new(ctx);
      pango_layout_set_text(l, t.text.data(), int(t.text.size()));
      pango_layout_set_font_description(l, font);
      pango_layout_set_width(l, int((t.wrap ? 250 : t.rect.w) * PANGO_SCALE));
      if (t.wrap) pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
      else pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
      cairo_move_to(cr, t.rect.x, t.rect.y);
      cairo_set_source_rgba(cr, t.style.color.r, t.style.color.g, t.style.color.b, t.style.color.a);
      pango_cairo_show_layout(cr, l);
      g_object_unref(l);
      pango_font_description_free(font);
    }
    cairo_restore(cr);
  }
};

// Both frames in turn, timed apart, so a busy machine slows both alike: the
// ratio is the figure to read.
void BM_Ratio(benchmark::State& state) {
  const float dpi = float(state.range(0));
  const bool night = state.range(1) != 0;
  World w;
  const Counts c = record(w, dpi, night);
  Raw raw;
  CanvasTarget t = makeImageTarget(int(kW * dpi / 96), int(kH * dpi / 96), dpi);
  CanvasTarget u = makeImageTarget(int(kW * dpi / 96), int(kH * dpi / 96), dpi);
  std::vector<double> world, bare;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    UiHitAreas areas;
    w.frame(t, night, areas);
    const auto t1 = std::chrono::steady_clock::now();
    raw.draw(u.cr.get(), c, w, dpi);
    cairo_surface_flush(u.image.get());
    const auto t2 = std::chrono::steady_clock::now();
    world.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    bare.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  // Medians, which a few slow turns do not move.
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double a = median(world), b = median(bare);
  countersOf(state, c);
  state.counters["world_ms"] = a;
  state.counters["raw_ms"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}
BENCHMARK(BM_Ratio)->ArgsProduct({{96, 144}, {0, 1}})->ArgNames({"dpi", "night"})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // Pinned fonts, as the tests use, unless the caller chose others.
  setenv("FONTCONFIG_FILE", VL_PINNED_FONTS, 0);
  if (const char* dump = getenv("VL_BENCH_DUMP")) {
    World w;
    const Counts c = record(w, 96, true);
    CanvasTarget t = makeImageTarget(kW, kH, 96);
    UiHitAreas areas;
    w.frame(t, true, areas);
    writePng(t, std::filesystem::path(dump) / "world.png");
    CanvasTarget u = makeImageTarget(kW, kH, 96);
    Raw raw;
    raw.draw(u.cr.get(), c, w, 96);
    writePng(u, std::filesystem::path(dump) / "world_raw.png");
    std::printf("tiles %zu, items %zu, avatars %zu, texts %zu\n", c.tiles.size(), c.items.size(), c.avatars.size(),
                c.texts.size());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
