#pragma once
// What the screen benchmarks share: the frozen clock and renderer they draw
// with, the recording of one real frame, and its replay in raw cairo and
// pango (a benchmark is no part of the program, so it may include cairo):
// paths, clips, icons, text as a fresh layout each, pictures as blits from
// the tileset, and the counting of the recorded operations. A screen sets
// the replay's style, hooks the kinds it draws differently on purpose, and
// names the counters it prints.

#include "bench/cairo_shapes.h"
#include "bench/pango_context.h"
#include "screens/renderer.h"
#include "tests/support/screens/frame_seam.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vl::bench {

constexpr int64_t kNowMs = 1'768'478'400'000; // midday, 15 January 2026 (UTC)
constexpr int64_t kMonoMs = 5'000'000;

inline Clock frozenClock() {
  Clock c = realClock();
  c.monotonicMs = [] { return kMonoMs; };
  c.unixMs = [] { return kNowMs; };
  return c;
}

// A renderer as the tests set it up: the built-in sheet, the generated art,
// the frozen clock, no window.
struct Setup {
  test::ScreenRenderer screen{frozenClock()};
  Renderer2D& renderer = *screen;
};

// The operations of one real frame of 1120 x 740 DIPs at dpi.
inline std::vector<DrawOp> recordFrame(Renderer2D& renderer, const RenderModel& model, float dpi) {
  std::vector<DrawOp> ops;
  renderer.recorder = [&](const DrawOp& op) { ops.push_back(op); };
  UiHitAreas areas;
  renderer.renderFrame(model, int(1120 * dpi / 96), int(740 * dpi / 96), dpi, areas);
  renderer.recorder = nullptr;
  return ops;
}

// How a recorded text is laid out again: on one line cut with an ellipsis,
// or wrapped; clipped to its rect or not; centred in it or from its top.
struct TextMode {
  bool wrap = false;
  bool clip = true;
  bool centre = true;
  float extraWidth = 0; // added to the rect's width for the layout
};

// What differs between the screens' replays by design.
struct ReplayStyle {
  const char* family = "Segoe UI";
  double fontSize = 12;
  double radius = 8;      // of every rounded rect
  double lineWidth = 1.2; // of lines
  double ringWidth = 1.8; // of stroked ellipses
  bool roundIcons = true; // icons stroked with round caps and joins
  TextMode text, paragraph, layout;
};

class Replay {
public:
  // A kind drawn by the screen's own hook instead of the shared way.
  using Hook = std::function<void(Replay&, cairo_t*, const DrawOp&)>;

  Replay(std::vector<DrawOp> recorded, ReplayStyle style) : ops(std::move(recorded)), style_(style) {
    atlas_ = cairo_image_surface_create_from_png((test::artHome() / "assets" / "tiles" / "tileset.png").c_str());
    const std::vector<cairo_path_t*> paths = iconPaths();
    for (size_t i = 0; i < paths.size(); ++i) icons_[std::string(kIcons[i].name)] = paths[i];
    font_ = pango_font_description_from_string(style.family);
    pango_font_description_set_absolute_size(font_, style.fontSize * PANGO_SCALE);
  }
  ~Replay() {
    for (auto& [name, path] : icons_) cairo_path_destroy(path);
    cairo_surface_destroy(atlas_);
    pango_font_description_free(font_);
  }
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  void hook(DrawKind kind, Hook h) { hooks_[kind] = std::move(h); }
  // Runs before every replayed frame (work the real frame does unseen).
  std::function<void()> beforeFrame;

  static void source(cairo_t* cr, const css::Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

  static void ellipsePath(cairo_t* cr, const RectF& r) {
    cairo_save(cr);
    cairo_translate(cr, r.x + r.w / 2, r.y + r.h / 2);
    cairo_scale(cr, std::max(0.01f, r.w / 2), std::max(0.01f, r.h / 2));
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  }

  void roundRect(cairo_t* cr, const RectF& r) const { roundRectPath(cr, r.x, r.y, r.w, r.h, style_.radius); }

  // The next sprite of the tileset stretched into r.
  void blitSprite(cairo_t* cr, const RectF& r) { blit(cr, atlas_, r, 16.0 * (cell_++ % 40), 0, 16, 16); }

  // A fresh layout of text in the replay's font; the caller unrefs it.
  PangoLayout* layout(const std::string& text, double width, bool wrap) {
    PangoLayout* l = pango_layout_new(pango_.ctx);
    pango_layout_set_text(l, text.data(), int(text.size()));
    pango_layout_set_font_description(l, font_);
    pango_layout_set_width(l, int(std::max(1.0, width) * PANGO_SCALE));
    if (wrap)
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    else
      pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    return l;
  }

  void text(cairo_t* cr, const DrawOp& op, const TextMode& mode) {
    PangoLayout* l = layout(op.text, op.rect.w + mode.extraWidth, mode.wrap);
    double top = 0;
    if (mode.centre) {
      PangoRectangle logical;
      pango_layout_get_extents(l, nullptr, &logical);
      top = (op.rect.h - logical.height / double(PANGO_SCALE)) / 2;
    }
    cairo_save(cr);
    if (mode.clip) {
      cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.w, op.rect.h);
      cairo_clip(cr);
    }
    cairo_move_to(cr, op.rect.x, op.rect.y + top);
    source(cr, op.color);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
    g_object_unref(l);
  }

  void draw(cairo_t* cr, double dpi) {
    if (beforeFrame) beforeFrame();
    cairo_save(cr);
    cairo_scale(cr, dpi / 96, dpi / 96);
    cell_ = 0;
    int depth = 0;
    for (const DrawOp& op : ops) {
      if (op.kind == DrawKind::Clip) {
        cairo_save(cr);
        ++depth;
        cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.w, op.rect.h);
        cairo_clip(cr);
      } else if (op.kind == DrawKind::Unclip) {
        if (depth > 0) {
          cairo_restore(cr);
          --depth;
        }
      } else if (const auto h = hooks_.find(op.kind); h != hooks_.end()) {
        h->second(*this, cr, op);
      } else {
        drawOp(cr, op);
      }
    }
    for (; depth > 0; --depth) cairo_restore(cr);
    cairo_restore(cr);
  }

  std::vector<DrawOp> ops;

private:
  void drawOp(cairo_t* cr, const DrawOp& op) {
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
      roundRect(cr, r);
      source(cr, op.color);
      cairo_fill(cr);
      break;
    case DrawKind::DrawRoundRect:
      roundRect(cr, r);
      source(cr, op.color);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    case DrawKind::Line:
      cairo_move_to(cr, r.x, r.y);
      cairo_line_to(cr, r.x + r.w, r.y + r.h);
      source(cr, op.color);
      cairo_set_line_width(cr, style_.lineWidth);
      cairo_stroke(cr);
      break;
    case DrawKind::FillEllipse:
      ellipsePath(cr, r);
      source(cr, op.color);
      cairo_fill(cr);
      break;
    case DrawKind::DrawEllipse:
      ellipsePath(cr, r);
      source(cr, op.color);
      cairo_set_line_width(cr, style_.ringWidth);
      cairo_stroke(cr);
      break;
    case DrawKind::Bitmap:
    case DrawKind::PictureRoundRect: blitSprite(cr, r); break;
    case DrawKind::Text: text(cr, op, style_.text); break;
    case DrawKind::Paragraph: text(cr, op, style_.paragraph); break;
    case DrawKind::Layout: text(cr, op, style_.layout); break;
    case DrawKind::Icon: {
      const auto icon = icons_.find(op.text);
      if (icon == icons_.end()) break;
      cairo_save(cr);
      cairo_translate(cr, r.x, r.y);
      cairo_scale(cr, r.w / 24, r.w / 24);
      cairo_new_path(cr);
      cairo_append_path(cr, icon->second);
      source(cr, op.color);
      if (style_.roundIcons) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      }
      cairo_set_line_width(cr, 1.5 * 24 / r.w);
      cairo_stroke(cr);
      cairo_restore(cr);
      break;
    }
    case DrawKind::Clip:
    case DrawKind::Unclip: break; // handled by draw
    }
  }

  PangoSetup pango_;
  PangoFontDescription* font_ = nullptr;
  cairo_surface_t* atlas_ = nullptr; // the tileset stands for every sprite
  std::map<std::string, cairo_path_t*> icons_;
  std::map<DrawKind, Hook> hooks_;
  ReplayStyle style_;
  int cell_ = 0;
};

inline bool isText(DrawKind k) { return k == DrawKind::Text || k == DrawKind::Paragraph || k == DrawKind::Layout; }

// The screen's counter an operation adds to; null for none.
using Bucket = std::function<const char*(const DrawOp&)>;

// Counters named in always are printed also when they stay 0.
inline void countOps(benchmark::State& state, const std::vector<DrawOp>& ops, const Bucket& bucket,
                     const std::vector<std::string>& always = {}) {
  std::map<std::string, int> n;
  for (const std::string& name : always) n[name] = 0;
  for (const DrawOp& op : ops)
    if (const char* name = bucket(op)) ++n[name];
  for (const auto& [name, k] : n) state.counters[name] = k;
}

// What a benchmark draws for real on a target of the frame's size: the
// whole frame, or the part of it a screen's benchmark is about.
using Drawing = std::function<void(CanvasTarget&, Renderer2D::SpritePack&, UiHitAreas&)>;

// The drawing's operations, recorded once on a fresh target at dpi.
inline std::vector<DrawOp> recordDrawing(Renderer2D& renderer, float dpi, const Drawing& draw) {
  CanvasTarget target = makeImageTarget(int(1120 * dpi / 96), int(740 * dpi / 96), dpi);
  Renderer2D::SpritePack pack;
  renderer.loadSprites(pack);
  std::vector<DrawOp> ops;
  renderer.recorder = [&](const DrawOp& op) { ops.push_back(op); };
  UiHitAreas areas;
  draw(target, pack, areas);
  renderer.recorder = nullptr;
  return ops;
}

// The drawing on an image target, as often as the benchmark asks.
inline void timeDrawing(benchmark::State& state, Renderer2D& renderer, float dpi, const Drawing& draw) {
  CanvasTarget target = makeImageTarget(int(1120 * dpi / 96), int(740 * dpi / 96), dpi);
  Renderer2D::SpritePack pack;
  renderer.loadSprites(pack);
  for (auto _ : state) {
    UiHitAreas areas;
    draw(target, pack, areas);
    benchmark::DoNotOptimize(areas.actions.data());
  }
}

// The real frame through Renderer2D.
inline void timeFrames(benchmark::State& state, Renderer2D& renderer, const RenderModel& model, float dpi) {
  timeDrawing(state, renderer, dpi, [&](CanvasTarget& target, Renderer2D::SpritePack& pack, UiHitAreas& areas) {
    renderer.drawScene(target, pack, model, 1120, 740, areas);
  });
}

// The replay on an image surface of the frame's size.
inline void timeReplay(benchmark::State& state, Replay& replay, double dpi) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(1120 * dpi / 96), int(740 * dpi / 96));
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    replay.draw(cr, dpi);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// The real frame and its replay as PNG files "<name>.png" and
// "<name>_reference.png" in dir, at 96 dpi, to compare them by eye.
inline void dumpPair(Renderer2D& renderer, const RenderModel& model, Replay& replay, const std::filesystem::path& dir,
                     const std::string& name) {
  renderer.renderToPng(model, 1120, 740, dir / (name + ".png"), 96);
  CanvasTarget t = makeImageTarget(1120, 740, 96);
  replay.draw(t.cr.get(), 96);
  writePng(t, dir / (name + "_reference.png"));
}

// Pinned fonts and UTC, as the tests use, unless the caller chose others;
// then the benchmarks, or with VL_BENCH_DUMP=DIR only dump(DIR) when given.
inline int benchMain(int argc, char** argv, const std::function<void(const std::filesystem::path&)>& dump = {}) {
  setenv("FONTCONFIG_FILE", VL_PINNED_FONTS, 0);
  setenv("TZ", "UTC", 0);
  if (const char* dir = getenv("VL_BENCH_DUMP"); dir && dump) {
    dump(dir);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace vl::bench
