// The settings dialog (pages 0, 1, 5 and 7) and the wizard's first step as
// whole frames through Renderer2D, each against a reference written here in
// raw cairo and pango that replays the recording of that same frame: the
// same numbers of fills, gradients, outlines, bitmaps, icons and texts (a
// fresh layout for every text) in the same places. The screenshot dump's
// models, 1120 x 740 DIPs at 96 and 144 dpi, pinned fonts, the generated art.
//   build/<dir>/bench/bench_settings

#include "bench/cairo_shapes.h"
#include "bench/pango_context.h"
#include "screens/renderer.h"
#include "shell/qa_fixture.h"
#include "tests/support/screens/frame_seam.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vl;

constexpr int64_t kNowMs = 1'768'478'400'000; // midday, 15 January 2026 (UTC)
// With both clocks standing still, whatever is drawn from the time comes out the same in the
// recording and in the timed frames.
constexpr int64_t kMonoMs = 5'000'000;

// Starts from the real clock and replaces just these two readings.
Clock frozenClock() {
  Clock c = realClock();
  c.monotonicMs = [] { return kMonoMs; };
  c.unixMs = [] { return kNowMs; };
  return c;
}

// Frame 0..3: settings pages 0, 1, 5 and 7 as the dump draws them; frame 4:
// the wizard's first step.
constexpr int32_t kPages[] = {0, 1, 5, 7};

// The timed frame and the recording both build their model here, so the counts and the reference
// belong to the picture that is measured. Frames 0 to 3 index kPages, so frame 2 shows page 5; any
// other number gives the wizard.
RenderModel frameModel(int64_t frame) {
  const Clock clock = frozenClock();
  RenderModel m;
  if (frame < 4) {
    m = qa::chatModel(clock);
    m.modal = ModalKind::Settings;
    m.settingsPage = kPages[frame];
    // No element is left highlighted as if the mouse were over it.
    m.hoverId.clear();
    m.themeNames = {"oscuro", "claro", "neon", "terminal", "mate"};
    m.theme = "oscuro";
    m.lastProgram = "mijuego.exe";
    m.autoSensitivity = false;
    // Needs a fixture house with at least one bot, as front() on an empty list is undefined.
    m.botDraft = m.house.bots.front();
    m.fields[Field::BotName].text = u"Portero";
    m.fields[Field::BotGreeting].text = u"Hola {nombre}, pasá que hay mate";
    if (m.settingsPage == 1) m.house.users["u_norte"].look = "2,2,9,2,12,0,11,3,3,6";
  } else {
    m = qa::baseModel(clock);
    m.wizard = true;
    m.wizardStep = 0;
    m.focus = Field::ProfileName;
  }
  // Set after the branch because both kinds of frame use the profile texts.
  m.fields[Field::ProfileName].text = u"Norte";
  m.fields[Field::ProfileBio].text = u"Main support, mate amargo";
  return m;
}

const char* frameName(int64_t frame) {
  static const char* const kNames[] = {"settings_0", "settings_1", "settings_5", "settings_7", "start_0"};
  return kNames[frame];
}

// The renderer is a reference into screen, so screen must stay declared first: members are built
// in that order.
struct Setup {
  test::ScreenRenderer screen{frozenClock()};
  Renderer2D& renderer = *screen;
};

// Draws one frame and keeps every operation the renderer reports, in drawing order, which is the
// order Reference::draw repeats.
std::vector<DrawOp> recordFrame(Setup& s, int64_t frame, float dpi) {
  std::vector<DrawOp> ops;
  s.renderer.recorder = [&](const DrawOp& op) { ops.push_back(op); };
  UiHitAreas areas;
  // Pixels from DIPs: at 144 dpi the frame is 1680 x 1110.
  s.renderer.renderFrame(frameModel(frame), int(1120 * dpi / 96), int(740 * dpi / 96), dpi, areas);
  // The recorder holds a reference to the local ops, so it must be gone before this function
  // returns and the renderer draws again.
  s.renderer.recorder = nullptr;
  return ops;
}

// The recorded frame replayed with cairo and pango by hand. Boxes are
// skipped: their fills and outlines are recorded as operations of their own.
struct Reference {
  bench::PangoSetup pango;
  PangoFontDescription* font = pango_font_description_from_string("Segoe UI");
  cairo_surface_t* atlas = nullptr; // the tileset stands for every bitmap
  std::map<std::string, cairo_path_t*> icons;
  std::vector<DrawOp> ops;

  explicit Reference(std::vector<DrawOp> recorded) : ops(std::move(recorded)) {
    atlas = cairo_image_surface_create_from_png((test::artHome() / "assets" / "tiles" / "tileset.png").c_str());
    const std::vector<cairo_path_t*> paths = bench::iconPaths();
    // Names and paths are paired by position, so iconPaths() has to keep the order of kIcons. The
    // map then owns the paths until the destructor.
    for (size_t i = 0; i < paths.size(); ++i) icons[std::string(kIcons[i].name)] = paths[i];
    // An absolute size is in device units rather than points, so the font resolution does not
    // change it.
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  }
  ~Reference() {
    for (auto& [name, path] : icons) cairo_path_destroy(path);
    cairo_surface_destroy(atlas);
    pango_font_description_free(font);
  }
  // The cairo and pango objects are raw pointers freed in the destructor; a copy would free them
  // twice.
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  static void source(cairo_t* cr, const css::Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

  // Builds, measures, draws and drops a layout on every call, so shaping is part of the
  // reference's time.
  void text(cairo_t* cr, const DrawOp& op, bool wrap) {
    PangoLayout* l = pango_layout_new(pango.ctx);
    pango_layout_set_text(l, op.text.data(), int(op.text.size()));
    pango_layout_set_font_description(l, font);
    // The floor of 1 keeps a zero or negative width away from Pango, where -1 stands for no limit.
    pango_layout_set_width(l, int(std::max(1.0f, op.rect.w) * PANGO_SCALE));
    if (wrap)
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    else
      pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    cairo_save(cr);
    cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.w, op.rect.h);
    cairo_clip(cr);
    // Centres the text vertically: a text 16 high in a rectangle 30 high starts 7 below its top. A
    // taller text gets a negative offset, and the clip cuts it above and below. Pango measures in
    // 1/PANGO_SCALE units, hence the division.
    cairo_move_to(cr, op.rect.x, op.rect.y + (op.rect.h - logical.height / double(PANGO_SCALE)) / 2);
    source(cr, op.color);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
    g_object_unref(l);
  }

  void draw(cairo_t* cr, double dpi) {
    cairo_save(cr);
    // The operations are in DIPs; at 144 dpi this scales them by 1.5 to the surface's pixels.
    cairo_scale(cr, dpi / 96, dpi / 96);
    // Both start at 0 on every call, so each pass picks the same tiles and opens its own clips.
    int cell = 0, depth = 0;
    for (const DrawOp& op : ops) {
      const RectF& r = op.rect;
      switch (op.kind) {
      case DrawKind::Clear:
        cairo_save(cr);
        // Replaces the pixels instead of blending over them, so nothing of the previous pass shows
        // through even when the colour is translucent.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        source(cr, op.color);
        cairo_paint(cr);
        cairo_restore(cr);
        break;
      case DrawKind::Box: break;
      case DrawKind::FillRect:
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::FillRoundRect:
        bench::roundRectPath(cr, r.x, r.y, r.w, r.h, 8);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      // The operation just before tells the two apart: a Box with the same x, y and width means a
      // styled box. The first operation has none before it, which the pointer test checks before
      // looking back.
      case DrawKind::Gradient: {
        // A styled box's gradient runs top to bottom, a banner's corner to
        // corner.
        const bool boxed = &op != ops.data() && (&op - 1)->kind == DrawKind::Box && (&op - 1)->rect.x == r.x &&
                           (&op - 1)->rect.y == r.y && (&op - 1)->rect.w == r.w;
        // For a rectangle at 10, 20 of 100 x 40, the boxed gradient runs from 10, 20 to 10, 60 and
        // the other one to 110, 60.
        cairo_pattern_t* p = cairo_pattern_create_linear(r.x, r.y, boxed ? r.x : r.x + r.w, r.y + r.h);
        cairo_pattern_add_color_stop_rgba(p, 0, op.color.r, op.color.g, op.color.b, op.color.a);
        // The far end is the same colour with red and blue exchanged, which gives cairo two stops
        // to blend from the one colour read here.
        cairo_pattern_add_color_stop_rgba(p, 1, op.color.b, op.color.g, op.color.r, op.color.a);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        bench::roundRectPath(cr, r.x, r.y, r.w, r.h, 9);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        // The context holds its own reference to the pattern, so this gives up only ours.
        cairo_pattern_destroy(p);
        break;
      }
      case DrawKind::DrawRoundRect:
        bench::roundRectPath(cr, r.x, r.y, r.w, r.h, 8);
        source(cr, op.color);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
      case DrawKind::Line:
        cairo_move_to(cr, r.x, r.y);
        // The width and height are the way from start to end, so negative ones draw to the left or
        // upwards.
        cairo_line_to(cr, r.x + r.w, r.y + r.h);
        source(cr, op.color);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        break;
      case DrawKind::FillEllipse:
      case DrawKind::DrawEllipse:
        cairo_save(cr);
        // A unit circle is stretched to the half axes. The path outlives the restore, since cairo
        // does not keep it in the saved state, and is filled under the normal scale.
        cairo_translate(cr, r.x + r.w / 2, r.y + r.h / 2);
        cairo_scale(cr, r.w / 2, r.h / 2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::Bitmap:
      // Each bitmap takes the next of 40 tiles along the top row, x from 0 to 624, and the 41st
      // starts over at 0.
      case DrawKind::PictureRoundRect: bench::blit(cr, atlas, r, 16.0 * (cell++ % 40), 0, 16, 16); break;
      case DrawKind::Text:
      case DrawKind::Layout: text(cr, op, false); break;
      case DrawKind::Paragraph: text(cr, op, true); break;
      case DrawKind::Icon: {
        const auto icon = icons.find(op.text);
        // A name without a path draws nothing.
        if (icon == icons.end()) break;
        cairo_save(cr);
        cairo_translate(cr, r.x, r.y);
        // The paths are on a grid of 24, and the width alone sets the scale, so icons keep their
        // proportions.
        cairo_scale(cr, r.w / 24, r.w / 24);
        cairo_new_path(cr);
        cairo_append_path(cr, icon->second);
        source(cr, op.color);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Undoes the scale above to keep the stroke 1.5 DIPs wide: for an icon 36 wide the width
        // is 1, scaled by 1.5.
        cairo_set_line_width(cr, 1.5 * 24 / r.w);
        cairo_stroke(cr);
        cairo_restore(cr);
        break;
      }
      case DrawKind::Clip:
        // This save stays open until the matching Unclip, so clips inside one another narrow the
        // area further.
        cairo_save(cr);
        ++depth;
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_clip(cr);
        break;
      case DrawKind::Unclip:
        // An Unclip with no clip open is passed over; a restore here would take back the scale set
        // at the top.
        if (depth > 0) {
          cairo_restore(cr);
          --depth;
        }
        break;
      }
    }
    // Closes clips the recording left open, so that the last restore meets the first save and the
    // next pass does not start scaled or clipped.
    for (; depth > 0; --depth) cairo_restore(cr);
    cairo_restore(cr);
  }
};

// Sums the operations into the counters of the report. Outlines, ellipses, gradients and lines all
// go under fills; clears and clips are left out, and a group that never occurs has no entry.
std::map<std::string, int> countOps(const std::vector<DrawOp>& ops) {
  std::map<std::string, int> n;
  for (const DrawOp& op : ops) {
    switch (op.kind) {
    case DrawKind::Bitmap:
    case DrawKind::PictureRoundRect: ++n["bitmaps"]; break;
    case DrawKind::Box: ++n["boxes"]; break;
    case DrawKind::FillRect:
    case DrawKind::FillRoundRect:
    case DrawKind::DrawRoundRect:
    case DrawKind::FillEllipse:
    case DrawKind::DrawEllipse:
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

// Arguments: the frame (0..4) and the dpi.
void BM_SettingsFrame(benchmark::State& state) {
  const int64_t frame = state.range(0);
  const float dpi = float(state.range(1));
  state.SetLabel(frameName(frame));
  Setup s;
  // Model, target and sprites are made once before the loop, so a pass times the drawing of the
  // scene alone.
  const RenderModel model = frameModel(frame);
  CanvasTarget target = makeImageTarget(int(1120 * dpi / 96), int(740 * dpi / 96), dpi);
  Renderer2D::SpritePack pack;
  s.renderer.loadSprites(pack);
  for (auto _ : state) {
    UiHitAreas areas;
    // The size is given in DIPs here, while the target was made in pixels.
    s.renderer.drawScene(target, pack, model, 1120, 740, areas);
    benchmark::DoNotOptimize(areas.actions.data());
  }
  // Recorded after the loop, so that no recorder is called while frames are timed.
  for (const auto& [name, n] : countOps(recordFrame(s, frame, dpi))) state.counters[name] = n;
}

void BM_SettingsReference(benchmark::State& state) {
  const int64_t frame = state.range(0);
  const double dpi = double(state.range(1));
  state.SetLabel(frameName(frame));
  Setup s;
  // The recording is made once, before timing; the loop only replays it.
  Reference ref(recordFrame(s, frame, float(dpi)));
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(1120 * dpi / 96), int(740 * dpi / 96));
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    ref.draw(cr, dpi);
    // Any drawing cairo still holds back is finished within the timed pass.
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  for (const auto& [name, n] : countOps(ref.ops)) state.counters[name] = n;
}

// Both benchmarks get the same ten pairs, five frames at two resolutions, so every frame has its
// reference under the same arguments.
void frames(benchmark::internal::Benchmark* b) {
  for (int64_t dpi : {96, 144})
    for (int64_t frame = 0; frame < 5; ++frame) b->Args({frame, dpi});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SettingsFrame)->Apply(frames);
BENCHMARK(BM_SettingsReference)->Apply(frames);

} // namespace

// Written out instead of BENCHMARK_MAIN because the environment must be set before any font or
// time zone is read.
int main(int argc, char** argv) {
  // Pinned fonts and UTC, as the tests use, unless the caller chose others.
  setenv("FONTCONFIG_FILE", VL_PINNED_FONTS, 0);
  // The last argument 0 leaves a value the caller has already set.
  setenv("TZ", "UTC", 0);
  // VL_BENCH_DUMP=DIR writes each real frame and its reference as PNG.
  if (const char* dump = getenv("VL_BENCH_DUMP")) {
    // Built only after the environment is set, since the renderer may load fonts. The dump is at
    // 96 dpi only and returns without running a benchmark.
    Setup s;
    for (int64_t frame = 0; frame < 5; ++frame) {
      const std::filesystem::path dir(dump);
      s.renderer.renderToPng(frameModel(frame), 1120, 740, dir / (std::string(frameName(frame)) + ".png"), 96);
      Reference ref(recordFrame(s, frame, 96));
      CanvasTarget t = makeImageTarget(1120, 740, 96);
      ref.draw(t.cr.get(), 96);
      writePng(t, dir / (std::string(frameName(frame)) + "_reference.png"));
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
