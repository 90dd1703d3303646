// The house's panels and dialogs through Renderer2D on the window's target
// (kept thumbnails and stream bitmap): the decor panel, the search box, a
// member's card, the share dialog with six 320 x 180 thumbnails and a docked
// stream, 1120 x 740 DIPs at 96 and 144 dpi. Each against a reference in raw
// cairo and pango that replays the same frame's recording: every box's fill
// and stroke, a fresh layout for every text, the icons' paths and a blit per
// bitmap (a 320 x 180 picture for the large ones). Then the stream picture
// alone: a new 1920 x 1080 frame each paint, and an unchanged one, against a
// plain cairo upload and scaled paint of the same bytes.
//   build/<dir>/bench/bench_house_panels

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
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vl;

constexpr int64_t kNowMs = 1'768'478'400'000; // midday, 15 January 2026 (UTC)
constexpr int64_t kMonoMs = 5'000'000;

// Starts from the real clock and replaces the monotonic and Unix times with constants, so anything
// a frame derives from these two is the same in the recorded paint and in every timed one.
Clock frozenClock() {
  Clock c = realClock();
  c.monotonicMs = [] { return kMonoMs; };
  c.unixMs = [] { return kNowMs; };
  return c;
}

// The third argument of qa::picture runs from 0 to 100 in steps of 20, so each tile is made with
// its own value and held in its own shared picture.
std::vector<RenderModel::Tile> sixTiles() {
  std::vector<RenderModel::Tile> tiles;
  for (int i = 0; i < 6; ++i)
    tiles.push_back({u"Ventana", u"1920x1080", std::make_shared<const Picture>(qa::picture(320, 180, 20 * i))});
  return tiles;
}

// The order matters: sceneArgs loops from Decorate to Stream and the benchmarks cast the argument
// back to Scene, so a new scene belongs between those two to be run.
enum Scene { Decorate, Search, Card, Share, Stream };

// Decorate differs in its base model, not in the switch, and so falls to the default branch. The
// other scenes start from the plain house and open one dialog or watch one member.
RenderModel sceneModel(Scene scene) {
  const Clock c = frozenClock();
  RenderModel m = scene == Decorate ? qa::decorModel(c) : qa::baseModel(c);
  switch (scene) {
  case Search: m.modal = ModalKind::Search; break;
  case Card:
    m.modal = ModalKind::Card;
    m.cardUserId = "u_6";
    break;
  case Share:
    m.modal = ModalKind::Share;
    m.shareTiles = sixTiles();
    m.shareSelected = 1;
    break;
  case Stream: m.watchedId = "u_6"; break;
  default: break;
  }
  return m;
}

// The reference is bound to what screen holds, so screen has to stay declared first: members are
// initialized in declaration order.
struct Setup {
  test::ScreenRenderer screen{frozenClock()};
  Renderer2D& renderer = *screen;
};

// Paints one extra frame with a recorder attached and returns its operations in paint order, which
// the replay depends on for overlaps and for pairing clips.
std::vector<DrawOp> record(Setup& s, const RenderModel& m, test::FakeWindow& window) {
  std::vector<DrawOp> ops;
  s.renderer.recorder = [&](const DrawOp& op) { ops.push_back(op); };
  UiHitAreas areas;
  window.paint(s.renderer, m, areas);
  // The callback holds a reference to the local ops, so it must be detached before returning; the
  // renderer lives on and may paint again.
  s.renderer.recorder = nullptr;
  return ops;
}

// The recorded frame without the canvas: each box as its fill and stroke,
// each text a new layout, each bitmap a blit.
struct Reference {
  bench::PangoSetup pango;
  PangoFontDescription* font = pango_font_description_from_string("Segoe UI");
  cairo_surface_t* atlas = nullptr;
  cairo_surface_t* picture = nullptr;
  std::map<std::string, cairo_path_t*> icons;
  std::vector<DrawOp> ops;

  // Loads everything the replay needs up front, so that draw times only drawing and text layout,
  // not decoding the tileset or building icon paths.
  explicit Reference(std::vector<DrawOp> recorded) : ops(std::move(recorded)) {
    atlas = cairo_image_surface_create_from_png((test::artHome() / "assets" / "tiles" / "tileset.png").c_str());
    picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 180);
    const Picture p = qa::picture(320, 180, 40);
    // Cairo requires a flush before its pixels are written directly and a mark_dirty afterwards,
    // or it may work from stale content. One memcpy is enough because a row of 320 four-byte
    // pixels is 1280 bytes, with no padding between rows.
    cairo_surface_flush(picture);
    std::memcpy(cairo_image_surface_get_data(picture), p.bytes.data(), p.bytes.size());
    cairo_surface_mark_dirty(picture);
    const std::vector<cairo_path_t*> paths = bench::iconPaths();
    // Paths and names are paired by index, so bench::iconPaths must keep the order of kIcons. The
    // map takes over the paths, and the destructor frees them.
    for (size_t i = 0; i < paths.size(); ++i) icons[std::string(kIcons[i].name)] = paths[i];
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  }
  ~Reference() {
    for (auto& [name, path] : icons) cairo_path_destroy(path);
    cairo_surface_destroy(picture);
    cairo_surface_destroy(atlas);
    pango_font_description_free(font);
  }
  // The destructor frees raw cairo and pango handles, so a copy would free them twice.
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  static void source(cairo_t* cr, const css::Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

  void text(cairo_t* cr, const DrawOp& op) {
    PangoLayout* l = pango_layout_new(pango.ctx);
    pango_layout_set_text(l, op.text.data(), int(op.text.size()));
    pango_layout_set_font_description(l, font);
    // Pango takes widths in units of 1/PANGO_SCALE: 200 DIPs become 204800. The lower bound of 1
    // keeps an empty or negative rect from reaching pango as a negative width, which would mean no
    // limit and so no ellipsis.
    pango_layout_set_width(l, int(std::max(1.0f, op.rect.w) * PANGO_SCALE));
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    cairo_save(cr);
    cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.w, op.rect.h);
    cairo_clip(cr);
    cairo_move_to(cr, op.rect.x, op.rect.y);
    source(cr, op.color);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
    g_object_unref(l);
  }

  void draw(cairo_t* cr, double dpi) {
    cairo_save(cr);
    // Operations are recorded in DIPs, so the scale turns them into pixels: 144 dpi gives 1.5, and
    // a 1120 DIP wide frame covers 1680 pixels.
    cairo_scale(cr, dpi / 96, dpi / 96);
    // Both counters restart with each draw, so every iteration picks the same atlas cells and does
    // the same work.
    int cell = 0, depth = 0;
    for (const DrawOp& op : ops) {
      const RectF& r = op.rect;
      switch (op.kind) {
      case DrawKind::Clear:
        source(cr, op.color);
        cairo_paint(cr);
        break;
      case DrawKind::Box:
        bench::roundRectPath(cr, r.x, r.y, r.w, r.h, 8);
        source(cr, op.color);
        // The path is kept because the stroke below reuses it. The width of 1 set for that stroke
        // also stays in force for later outlines and lines, until a restore brings back an earlier
        // one.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
      case DrawKind::FillRect:
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::FillRoundRect:
      case DrawKind::Gradient:
      case DrawKind::DrawRoundRect:
        bench::roundRectPath(cr, r.x, r.y, r.w, r.h, 8);
        source(cr, op.color);
        if (op.kind == DrawKind::DrawRoundRect)
          cairo_stroke(cr);
        else
          cairo_fill(cr);
        break;
      case DrawKind::Line:
        cairo_move_to(cr, r.x, r.y);
        cairo_line_to(cr, r.x + r.w, r.y + r.h);
        source(cr, op.color);
        cairo_stroke(cr);
        break;
      case DrawKind::FillEllipse:
      case DrawKind::DrawEllipse:
        // Cairo's save and restore don't cover the current path, so a point left by an earlier
        // text could still be there; without a new sub-path the arc would be joined to it by a
        // line. The radius comes from the width alone: 36 DIPs wide gives 18.
        cairo_new_sub_path(cr);
        cairo_arc(cr, r.x + r.w / 2, r.y + r.h / 2, r.w / 2, 0, 2 * M_PI);
        source(cr, op.color);
        cairo_fill(cr);
        break;
      case DrawKind::Bitmap:
      case DrawKind::PictureRoundRect:
        // Width decides what stands in for the bitmap: from 100 DIPs up the 320 x 180 picture,
        // below that a 16 x 16 atlas cell. A rect of 420 x 236.25 scales the picture by 1.3125 on
        // both axes.
        if (r.w >= 100) {
          cairo_save(cr);
          cairo_rectangle(cr, r.x, r.y, r.w, r.h);
          cairo_clip(cr);
          cairo_translate(cr, r.x, r.y);
          cairo_scale(cr, r.w / 320, r.h / 180);
          cairo_set_source_surface(cr, picture, 0, 0);
          cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
          cairo_paint(cr);
          cairo_restore(cr);
        } else {
          // Successive small bitmaps step through the first 40 cells of the atlas's top row, x
          // from 0 to 624, then start over at 0.
          bench::blit(cr, atlas, r, 16.0 * (cell++ % 40), 0, 16, 16);
        }
        break;
      case DrawKind::Text:
      case DrawKind::Paragraph:
      case DrawKind::Layout: text(cr, op); break;
      case DrawKind::Icon: {
        // For an icon the operation's text is its name; a name not in the map draws nothing.
        const auto icon = icons.find(op.text);
        if (icon == icons.end()) break;
        cairo_save(cr);
        cairo_translate(cr, r.x, r.y);
        cairo_scale(cr, r.w / 24, r.w / 24);
        cairo_new_path(cr);
        cairo_append_path(cr, icon->second);
        source(cr, op.color);
        // The width is scaled along with the path, so it is divided by the same factor to stay at
        // 1.5 DIPs: for a 16 DIP icon the scale is 2/3 and the width set is 2.25.
        cairo_set_line_width(cr, 1.5 * 24 / r.w);
        cairo_stroke(cr);
        cairo_restore(cr);
        break;
      }
      case DrawKind::Clip:
        // This save stays open until the matching Unclip, since cairo can only widen a clip again
        // by restoring. depth counts the open ones.
        cairo_save(cr);
        ++depth;
        cairo_rectangle(cr, r.x, r.y, r.w, r.h);
        cairo_clip(cr);
        break;
      case DrawKind::Unclip:
        // An Unclip without a Clip is ignored; restoring here would undo the save at the top of
        // draw and lose the dpi scale.
        if (depth > 0) {
          cairo_restore(cr);
          --depth;
        }
        break;
      }
    }
    // Clips still open at the end are closed first, so the last restore matches the first save and
    // the next iteration starts from an unchanged context.
    for (; depth > 0; --depth) cairo_restore(cr);
    cairo_restore(cr);
  }
};

void countOps(benchmark::State& state, const std::vector<DrawOp>& ops) {
  int boxes = 0, texts = 0, bitmaps = 0;
  for (const DrawOp& op : ops) {
    boxes += op.kind == DrawKind::Box;
    texts += op.kind == DrawKind::Text || op.kind == DrawKind::Paragraph || op.kind == DrawKind::Layout;
    bitmaps += op.kind == DrawKind::Bitmap || op.kind == DrawKind::PictureRoundRect;
  }
  state.counters["boxes"] = boxes;
  state.counters["texts"] = texts;
  state.counters["bitmaps"] = bitmaps;
}

void prepareStream(Renderer2D& r) {
  const Picture p = qa::picture(1920, 1080, 30);
  r.setStreamFrame(p.width, p.height, p.bytes);
}

void BM_Scene(benchmark::State& state) {
  const Scene scene = Scene(state.range(0));
  const float dpi = float(state.range(1));
  Setup s;
  test::FakeWindow window(int(1120 * dpi / 96), int(740 * dpi / 96), dpi);
  s.renderer.init(window.window());
  if (scene == Stream) prepareStream(s.renderer);
  const RenderModel model = sceneModel(scene);
  UiHitAreas areas;
  window.paint(s.renderer, model, areas); // the first paint loads and uploads
  for (auto _ : state) {
    window.paint(s.renderer, model, areas);
    benchmark::DoNotOptimize(areas.actions.data());
  }
  // Recorded only after the loop, so the timed paints don't pay for the recorder's copies.
  countOps(state, record(s, model, window));
}

void BM_SceneReference(benchmark::State& state) {
  const Scene scene = Scene(state.range(0));
  const double dpi = double(state.range(1));
  Setup s;
  test::FakeWindow window(int(1120 * dpi / 96), int(740 * dpi / 96), float(dpi));
  s.renderer.init(window.window());
  if (scene == Stream) prepareStream(s.renderer);
  // The renderer is needed only for this one recorded paint; the loop below replays the operations
  // without it.
  Reference ref(record(s, sceneModel(scene), window));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(1120 * dpi / 96), int(740 * dpi / 96));
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    ref.draw(cr, dpi);
    // Flushing inside the loop makes any drawing cairo has put off count towards the iteration
    // that caused it.
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  countOps(state, ref.ops);
}

// The order of the arguments is that of state.range(0) and state.range(1) in both benchmarks. Five
// scenes at two resolutions give ten runs for each.
void sceneArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"scene", "dpi"});
  for (int dpi : {96, 144})
    for (int scene = Decorate; scene <= Stream; ++scene) b->Args({scene, dpi});
}
BENCHMARK(BM_Scene)->Apply(sceneArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneReference)->Apply(sceneArgs)->Unit(benchmark::kMillisecond);

// The docked picture's rectangle in a 1120 x 740 window.
constexpr RectF kDocked{686, 413.75f, 420, 236.25f};

// drawPicture alone on the window's target: range 1 marks the frame
// changed before every paint (a new picture), 0 leaves it unchanged.
void BM_DrawPicture(benchmark::State& state) {
  const bool fresh = state.range(0) != 0;
  Setup s;
  test::FakeWindow window(1120, 740, 96);
  s.renderer.init(window.window());
  s.renderer.ensureDeviceResources();
  CanvasTarget surface = makeImageTarget(1120, 740, 96);
  CanvasTarget& target = *s.renderer.windowTarget;
  // Points the window's target at an image's context, so drawPicture can be called without a whole
  // window paint and its result flushed through surface.
  target.cr = surface.cr;
  const RenderModel model = sceneModel(Stream);
  const Picture a = qa::picture(1920, 1080, 30), b = qa::picture(1920, 1080, 90);
  std::vector<uint8_t> other = b.bytes;
  s.renderer.setStreamFrame(a.width, a.height, a.bytes);
  s.renderer.beginFrame(target);
  // One draw before timing, so that the unchanged run doesn't include the first draw of the new
  // frame.
  s.renderer.drawPicture(model, kDocked);
  for (auto _ : state) {
    if (fresh) {
      // Swapping exchanges the two buffers without copying pixels, so each paint gets the other
      // picture at almost no cost of its own. Both are 1920 x 1080, so the size given to
      // setStreamFrame still holds. The swap bypasses that call, hence the dirty flag set by hand.
      s.renderer.framePixels.swap(other);
      s.renderer.frameDirty = true;
    }
    s.renderer.drawPicture(model, kDocked);
    cairo_surface_flush(surface.image.get());
  }
  s.renderer.endFrame();
  // surface is declared after s and so destroyed before it; the borrowed context is dropped here
  // so the renderer's target doesn't keep it beyond the image. endFrame comes first, while the
  // target still has its context.
  target.cr = {};
}
BENCHMARK(BM_DrawPicture)->ArgName("new")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same by hand: the bytes copied into an opaque image surface (a new
// picture only), then painted scaled with bilinear filtering.
void BM_DrawPictureReference(benchmark::State& state) {
  const bool fresh = state.range(0) != 0;
  const Picture a = qa::picture(1920, 1080, 30), b = qa::picture(1920, 1080, 90);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1120, 740);
  cairo_t* cr = cairo_create(out);
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  const int stride = cairo_image_surface_get_stride(frame);
  bool flip = false;
  auto upload = [&](const Picture& p) {
    cairo_surface_flush(frame);
    unsigned char* d = cairo_image_surface_get_data(frame);
    // Copied row by row because cairo chooses the stride, while the picture's rows are packed at
    // 1920 * 4 = 7680 bytes.
    for (int y = 0; y < 1080; ++y) std::memcpy(d + size_t(y) * stride, p.bytes.data() + size_t(y) * 1920 * 4, 1920 * 4);
    cairo_surface_mark_dirty(frame);
  };
  upload(a);
  for (auto _ : state) {
    // flip starts false, so the first iteration uploads b over the a already there, and every
    // later one alternates.
    if (fresh) upload((flip = !flip) ? b : a);
    cairo_save(cr);
    cairo_rectangle(cr, kDocked.x, kDocked.y, kDocked.w, kDocked.h);
    cairo_clip(cr);
    cairo_translate(cr, kDocked.x, kDocked.y);
    // 420 / 1920 and 236.25 / 1080 are both 0.21875, so the picture keeps its proportions. The
    // source is set after this because cairo fixes a pattern to the transformation in force at
    // that moment.
    cairo_scale(cr, kDocked.w / 1920, kDocked.h / 1080);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_flush(out);
  }
  cairo_surface_destroy(frame);
  cairo_destroy(cr);
  cairo_surface_destroy(out);
}
BENCHMARK(BM_DrawPictureReference)->ArgName("new")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // Pinned fonts and UTC, as the tests use, unless the caller chose others.
  setenv("FONTCONFIG_FILE", VL_PINNED_FONTS, 0);
  // Set before any benchmark runs, because fontconfig and the time functions read these variables
  // when first used.
  setenv("TZ", "UTC", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
