// The house's panels and dialogs through Renderer2D on the window's target
// (kept thumbnails and stream bitmap): the decor panel, the search box, a
// member's card, the share dialog with six 320 x 180 thumbnails and a docked
// stream, 1120 x 740 DIPs at 96 and 144 dpi. Each against a reference in raw
// cairo and pango that replays the same frame's recording: every box's fill
// and stroke, a fresh layout for every text, the icons' paths and a blit per
// bitmap (a 320 x 180 picture for the large ones). Then the stream picture
// alone: a new 1920 x 1080 frame each paint, and an unchanged one, against a
// plain cairo upload and scaled paint of the same bytes.
//   build/<dir>/bench/house_panels_bench

#include "bench/screen_replay.h"
#include "shell/qa_fixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vl;
using bench::frozenClock;

// A w x h picture painted into r, scaled with bilinear filtering.
void paintScaled(cairo_t* cr, cairo_surface_t* picture, const RectF& r, double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_clip(cr);
  cairo_translate(cr, r.x, r.y);
  cairo_scale(cr, r.w / w, r.h / h);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

std::vector<RenderModel::Tile> sixTiles() {
  std::vector<RenderModel::Tile> tiles;
  for (int i = 0; i < 6; ++i)
    tiles.push_back({u"Ventana", u"1920x1080", std::make_shared<const Picture>(qa::picture(320, 180, 20 * i))});
  return tiles;
}

enum Scene { Decorate, Search, Card, Share, Stream };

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

std::vector<DrawOp> record(bench::Setup& s, const RenderModel& m, test::FakeWindow& window) {
  std::vector<DrawOp> ops;
  s.renderer.recorder = [&](const DrawOp& op) { ops.push_back(op); };
  UiHitAreas areas;
  window.paint(s.renderer, m, areas);
  s.renderer.recorder = nullptr;
  return ops;
}

// The panels' own replay: each box as its fill and stroke (no separate
// fill operations follow it), texts from the top of their rects, circles,
// strokes at the width in force, plain icon strokes, and a 320 x 180 picture for the large
// bitmaps (thumbnails and the stream).
struct Reference {
  bench::ReplayStyle style() {
    bench::ReplayStyle s;
    s.text = s.paragraph = s.layout = bench::TextMode{false, true, false, 0};
    s.roundIcons = false;
    return s;
  }

  explicit Reference(std::vector<DrawOp> recorded) : replay(std::move(recorded), style()) {
    picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 180);
    const Picture p = qa::picture(320, 180, 40);
    cairo_surface_flush(picture);
    std::memcpy(cairo_image_surface_get_data(picture), p.bytes.data(), p.bytes.size());
    cairo_surface_mark_dirty(picture);
    using bench::Replay;
    replay.hook(DrawKind::Clear, [](Replay&, cairo_t* cr, const DrawOp& op) {
      Replay::source(cr, op.color);
      cairo_paint(cr);
    });
    replay.hook(DrawKind::Box, [](Replay& r, cairo_t* cr, const DrawOp& op) {
      r.roundRect(cr, op.rect);
      Replay::source(cr, op.color);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    });
    replay.hook(DrawKind::DrawRoundRect, [](Replay& r, cairo_t* cr, const DrawOp& op) {
      r.roundRect(cr, op.rect);
      Replay::source(cr, op.color);
      cairo_stroke(cr);
    });
    replay.hook(DrawKind::Line, [](Replay&, cairo_t* cr, const DrawOp& op) {
      cairo_move_to(cr, op.rect.x, op.rect.y);
      cairo_line_to(cr, op.rect.x + op.rect.w, op.rect.y + op.rect.h);
      Replay::source(cr, op.color);
      cairo_stroke(cr);
    });
    const Replay::Hook circle = [](Replay&, cairo_t* cr, const DrawOp& op) {
      const RectF& r = op.rect;
      cairo_new_sub_path(cr);
      cairo_arc(cr, r.x + r.w / 2, r.y + r.h / 2, r.w / 2, 0, 2 * M_PI);
      Replay::source(cr, op.color);
      cairo_fill(cr);
    };
    replay.hook(DrawKind::FillEllipse, circle);
    replay.hook(DrawKind::DrawEllipse, circle);
    const Replay::Hook bitmap = [this](Replay& rp, cairo_t* cr, const DrawOp& op) {
      const RectF& r = op.rect;
      if (r.w < 100) {
        rp.blitSprite(cr, r);
        return;
      }
      paintScaled(cr, picture, r, 320, 180);
    };
    replay.hook(DrawKind::Bitmap, bitmap);
    replay.hook(DrawKind::PictureRoundRect, bitmap);
  }
  ~Reference() { cairo_surface_destroy(picture); }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  cairo_surface_t* picture = nullptr;
  bench::Replay replay;
};

const char* bucket(const DrawOp& op) {
  if (bench::isText(op.kind)) return "texts";
  switch (op.kind) {
  case DrawKind::Box: return "boxes";
  case DrawKind::Bitmap:
  case DrawKind::PictureRoundRect: return "bitmaps";
  default: return nullptr;
  }
}

void prepareStream(Renderer2D& r) {
  const Picture p = qa::picture(1920, 1080, 30);
  r.setStreamFrame(p.width, p.height, p.bytes);
}

void BM_Scene(benchmark::State& state) {
  const Scene scene = Scene(state.range(0));
  const float dpi = float(state.range(1));
  bench::Setup s;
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
  bench::countOps(state, record(s, model, window), bucket, {"boxes", "texts", "bitmaps"});
}

void BM_SceneReference(benchmark::State& state) {
  const Scene scene = Scene(state.range(0));
  const double dpi = double(state.range(1));
  bench::Setup s;
  test::FakeWindow window(int(1120 * dpi / 96), int(740 * dpi / 96), float(dpi));
  s.renderer.init(window.window());
  if (scene == Stream) prepareStream(s.renderer);
  Reference ref(record(s, sceneModel(scene), window));
  bench::timeReplay(state, ref.replay, dpi);
  bench::countOps(state, ref.replay.ops, bucket, {"boxes", "texts", "bitmaps"});
}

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
  bench::Setup s;
  test::FakeWindow window(1120, 740, 96);
  s.renderer.init(window.window());
  s.renderer.ensureDeviceResources();
  CanvasTarget surface = makeImageTarget(1120, 740, 96);
  CanvasTarget& target = *s.renderer.windowTarget;
  target.cr = surface.cr;
  const RenderModel model = sceneModel(Stream);
  const Picture a = qa::picture(1920, 1080, 30), b = qa::picture(1920, 1080, 90);
  std::vector<uint8_t> other = b.bytes;
  s.renderer.setStreamFrame(a.width, a.height, a.bytes);
  s.renderer.beginFrame(target);
  s.renderer.drawPicture(model, kDocked);
  for (auto _ : state) {
    if (fresh) {
      s.renderer.framePixels.swap(other);
      s.renderer.frameDirty = true;
    }
    s.renderer.drawPicture(model, kDocked);
    cairo_surface_flush(surface.image.get());
  }
  s.renderer.endFrame();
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
    for (int y = 0; y < 1080; ++y) std::memcpy(d + size_t(y) * stride, p.bytes.data() + size_t(y) * 1920 * 4, 1920 * 4);
    cairo_surface_mark_dirty(frame);
  };
  upload(a);
  for (auto _ : state) {
    if (fresh) upload((flip = !flip) ? b : a);
    paintScaled(cr, frame, kDocked, 1920, 1080);
    cairo_surface_flush(out);
  }
  cairo_surface_destroy(frame);
  cairo_destroy(cr);
  cairo_surface_destroy(out);
}
BENCHMARK(BM_DrawPictureReference)->ArgName("new")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv); }
