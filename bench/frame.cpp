// One whole frame of the house view (the map with eleven members, the
// rail, the header and the dock) through Renderer2D, against a reference
// written here in raw cairo and pango that replays one recorded real frame:
// the same tile and sprite blits, ellipses, boxes, fills and a fresh text
// layout for every text, in the same places. 1120 x 740 DIPs at 96 and
// 144 dpi, pinned fonts, the generated art.
//   build/<dir>/bench/bench_frame

#include "bench/cairo_shapes.h"
#include "bench/pango_context.h"
#include "screens/renderer.h"
#include "tests/drawing/world_house.h"
#include "tests/support/screens/frame_seam.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vl;

constexpr int64_t kNowMs = 1'768'478'400'000; // midday, 15 January 2026 (UTC)
constexpr int64_t kMonoMs = 5'000'000;

Clock frozenClock() {
  Clock c = realClock();
  c.monotonicMs = [] { return kMonoMs; };
  c.unixMs = [] { return kNowMs; };
  return c;
}

// The screenshot dump's base house: the world view's fixture house with the
// other four friends of the dump, eleven members in all, some with pets,
// composed looks and emotes.
RenderModel houseModel() {
  RenderModel m = test::fixtureHouse(kNowMs, kMonoMs);
  m.nudges.clear();
  for (int k : {6, 8, 9, 10}) {
    UserState u = test::member("u_" + std::to_string(k), "Amigo " + std::to_string(k), 230.0f + 60 * (k - 5), 690);
    u.avatarIdx = k - 1;
    u.room = RoomId::Gaming;
    Look look;
    for (size_t i = 0; i < 10; ++i) look.slots[i] = (25 + 5 * (k - 5) + 3 * int(i)) % Look::kOptions()[i];
    u.look = look.toString();
    if (k == 6) {
      u.speaking = true;
      u.game = "VALORANT";
      u.gameSince = kNowMs - 540'000;
      u.pet = "dragon";
      u.stream = "Valorant";
    }
    if (k == 8) u.pet = "pinguino";
    if (k == 9) {
      u.emote = "rave";
      u.emoteStartMs = kMonoMs - 400;
    }
    m.house.users[u.id] = u;
  }
  m.hosting = m.connected = m.hasHouseKey = true;
  m.micLevel = 0.6f;
  m.lightMode = 1;
  m.unread = {0, 2, 0, 0};
  return m;
}

// A renderer as the tests set it up: the built-in sheet, the generated art,
// the frozen clock, no window.
struct Setup {
  test::ScreenRenderer screen{frozenClock()};
  Renderer2D& renderer = *screen;
};

// The operations of one real frame.
std::vector<DrawOp> recordFrame(Setup& s, float dpi) {
  std::vector<DrawOp> ops;
  s.renderer.recorder = [&](const DrawOp& op) { ops.push_back(op); };
  UiHitAreas areas;
  s.renderer.renderFrame(houseModel(), int(1120 * dpi / 96), int(740 * dpi / 96), dpi, areas);
  s.renderer.recorder = nullptr;
  return ops;
}

// The same frame without the canvas, the world view or the renderer: the
// recorded operations replayed with cairo and pango by hand, every text a
// new layout. The benchmark is no part of the program, so it may include
// cairo.
struct Reference {
  bench::PangoSetup pango;
  PangoFontDescription* font = pango_font_description_from_string("Segoe UI");
  cairo_surface_t* atlas = nullptr; // the tileset stands for every sprite
  std::map<std::string, cairo_path_t*> icons;
  std::vector<DrawOp> ops;

  explicit Reference(std::vector<DrawOp> recorded) : ops(std::move(recorded)) {
    atlas = cairo_image_surface_create_from_png((test::artHome() / "assets" / "tiles" / "tileset.png").c_str());
    const std::vector<cairo_path_t*> paths = bench::iconPaths();
    for (size_t i = 0; i < paths.size(); ++i) icons[std::string(kIcons[i].name)] = paths[i];
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  }
  ~Reference() {
    for (auto& [name, path] : icons) cairo_path_destroy(path);
    cairo_surface_destroy(atlas);
    pango_font_description_free(font);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  static void roundRect(cairo_t* cr, const RectF& r, double rad) {
    bench::roundRectPath(cr, r.x, r.y, r.w, r.h, rad);
  }
  static void ellipse(cairo_t* cr, const RectF& r) {
    cairo_save(cr);
    cairo_translate(cr, r.x + r.w / 2, r.y + r.h / 2);
    cairo_scale(cr, r.w / 2, r.h / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  }
  static void source(cairo_t* cr, const css::Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

  void text(cairo_t* cr, const DrawOp& op) {
    PangoLayout* l = pango_layout_new(pango.ctx);
    pango_layout_set_text(l, op.text.data(), int(op.text.size()));
    pango_layout_set_font_description(l, font);
    pango_layout_set_width(l, int(std::max(1.0f, op.rect.w) * PANGO_SCALE));
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    cairo_save(cr);
    cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.w, op.rect.h);
    cairo_clip(cr);
    cairo_move_to(cr, op.rect.x, op.rect.y + (op.rect.h - logical.height / double(PANGO_SCALE)) / 2);
    source(cr, op.color);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
    g_object_unref(l);
  }

  void draw(cairo_t* cr, double dpi) {
    cairo_save(cr);
    cairo_scale(cr, dpi / 96, dpi / 96);
    int cell = 0, depth = 0;
    for (const DrawOp& op : ops) {
      const RectF& r = op.rect;
      switch (op.kind) {
      case DrawKind::Clear:
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        source(cr, op.color);
        cairo_paint(cr);
        cairo_restore(cr);
        break;
      case DrawKind::Box: break; // its fill and stroke follow as their own operations
      case DrawKind::FillRect:
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::FillRoundRect:
      case DrawKind::Gradient:
        roundRect(cr, r, 8);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::DrawRoundRect:
        roundRect(cr, r, 8);
        source(cr, op.color);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
      case DrawKind::Line:
        cairo_move_to(cr, r.x, r.y);
        cairo_line_to(cr, r.x + r.w, r.y + r.h);
        source(cr, op.color);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        break;
      case DrawKind::FillEllipse:
        ellipse(cr, r);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::DrawEllipse:
        ellipse(cr, r);
        source(cr, op.color);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        break;
      case DrawKind::Bitmap:
      case DrawKind::PictureRoundRect: bench::blit(cr, atlas, r, 16.0 * (cell++ % 40), 0, 16, 16); break;
      case DrawKind::Text:
      case DrawKind::Paragraph:
      case DrawKind::Layout: text(cr, op); break;
      case DrawKind::Icon: {
        const auto icon = icons.find(op.text);
        if (icon == icons.end()) break;
        cairo_save(cr);
        cairo_translate(cr, r.x, r.y);
        cairo_scale(cr, r.w / 24, r.w / 24);
        cairo_new_path(cr);
        cairo_append_path(cr, icon->second);
        source(cr, op.color);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 1.5 * 24 / r.w);
        cairo_stroke(cr);
        cairo_restore(cr);
        break;
      }
      case DrawKind::Clip:
        cairo_save(cr);
        ++depth;
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_clip(cr);
        break;
      case DrawKind::Unclip:
        if (depth > 0) {
          cairo_restore(cr);
          --depth;
        }
        break;
      }
    }
    for (; depth > 0; --depth) cairo_restore(cr);
    cairo_restore(cr);
  }
};

std::map<std::string, int> countOps(const std::vector<DrawOp>& ops) {
  std::map<std::string, int> n;
  for (const DrawOp& op : ops) {
    switch (op.kind) {
    case DrawKind::Bitmap: ++n[op.rect.w == op.rect.h && op.rect.w == 32 ? "tiles" : "sprites"]; break;
    case DrawKind::FillEllipse:
    case DrawKind::DrawEllipse: ++n["ellipses"]; break;
    case DrawKind::Box: ++n["boxes"]; break;
    case DrawKind::FillRect:
    case DrawKind::FillRoundRect:
    case DrawKind::DrawRoundRect:
    case DrawKind::Gradient:
    case DrawKind::Line: ++n["fills"]; break;
    case DrawKind::Text:
    case DrawKind::Paragraph:
    case DrawKind::Layout: ++n["texts"]; break;
    case DrawKind::Icon: ++n["icons"]; break;
    default: break;
    }
  }
  return n;
}

void BM_HouseFrame(benchmark::State& state) {
  const float dpi = float(state.range(0));
  Setup s;
  const RenderModel model = houseModel();
  CanvasTarget target = makeImageTarget(int(1120 * dpi / 96), int(740 * dpi / 96), dpi);
  Renderer2D::SpritePack pack;
  s.renderer.loadSprites(pack);
  for (auto _ : state) {
    UiHitAreas areas;
    s.renderer.drawScene(target, pack, model, 1120, 740, areas);
    benchmark::DoNotOptimize(areas.actions.data());
  }
  for (const auto& [name, n] : countOps(recordFrame(s, dpi))) state.counters[name] = n;
}
BENCHMARK(BM_HouseFrame)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

void BM_HouseReference(benchmark::State& state) {
  const double dpi = double(state.range(0));
  Setup s;
  Reference ref(recordFrame(s, float(dpi)));
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(1120 * dpi / 96), int(740 * dpi / 96));
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    ref.draw(cr, dpi);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  for (const auto& [name, n] : countOps(ref.ops)) state.counters[name] = n;
}
BENCHMARK(BM_HouseReference)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // Pinned fonts and UTC, as the tests use, unless the caller chose others.
  setenv("FONTCONFIG_FILE", VL_PINNED_FONTS, 0);
  setenv("TZ", "UTC", 0);
  // VL_BENCH_DUMP=DIR writes the real frame and the reference as PNG.
  if (const char* dump = getenv("VL_BENCH_DUMP")) {
    Setup s;
    s.renderer.renderToPng(houseModel(), 1120, 740, std::filesystem::path(dump) / "house.png", 96);
    Reference ref(recordFrame(s, 96));
    CanvasTarget t = makeImageTarget(1120, 740, 96);
    ref.draw(t.cr.get(), 96);
    writePng(t, std::filesystem::path(dump) / "house_reference.png");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
