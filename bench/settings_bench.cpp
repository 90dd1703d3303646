// The settings dialog (pages 0, 1, 5 and 7) and the wizard's first step as
// whole frames through Renderer2D, each against a reference written in raw
// cairo and pango that replays the recording of that same frame: the same
// numbers of fills, gradients, outlines, bitmaps, icons and texts (a fresh
// layout for every text) in the same places. The screenshot dump's models,
// 1120 x 740 DIPs at 96 and 144 dpi, pinned fonts, the generated art.
//   build/<dir>/bench/settings_bench

#include "bench/screen_replay.h"
#include "shell/qa_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vl;
using bench::frozenClock;

// Frame 0..3: settings pages 0, 1, 5 and 7 as the dump draws them; frame 4:
// the wizard's first step.
constexpr int32_t kPages[] = {0, 1, 5, 7};

RenderModel frameModel(int64_t frame) {
  const Clock clock = frozenClock();
  RenderModel m;
  if (frame < 4) {
    m = qa::chatModel(clock);
    m.modal = ModalKind::Settings;
    m.settingsPage = kPages[frame];
    m.hoverId.clear();
    m.themeNames = {"oscuro", "claro", "neon", "terminal", "mate"};
    m.theme = "oscuro";
    m.lastProgram = "mijuego.exe";
    m.autoSensitivity = false;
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
  m.fields[Field::ProfileName].text = u"Norte";
  m.fields[Field::ProfileBio].text = u"Main support, mate amargo";
  return m;
}

const char* frameName(int64_t frame) {
  static const char* const kNames[] = {"settings_0", "settings_1", "settings_5", "settings_7", "start_0"};
  return kNames[frame];
}

// Paragraphs wrap; a styled box's gradient runs top to bottom, a banner's
// corner to corner; ellipses are filled, rings too.
std::unique_ptr<bench::Replay> reference(bench::Setup& s, int64_t frame, float dpi) {
  bench::ReplayStyle style;
  style.paragraph.wrap = true;
  auto ref = std::make_unique<bench::Replay>(bench::recordFrame(s.renderer, frameModel(frame), dpi), style);
  ref->hook(DrawKind::Gradient, [](bench::Replay& r, cairo_t* cr, const DrawOp& op) {
    const RectF& b = op.rect;
    const bool boxed = &op != r.ops.data() && (&op - 1)->kind == DrawKind::Box && (&op - 1)->rect.x == b.x &&
                       (&op - 1)->rect.y == b.y && (&op - 1)->rect.w == b.w;
    cairo_pattern_t* p = cairo_pattern_create_linear(b.x, b.y, boxed ? b.x : b.x + b.w, b.y + b.h);
    cairo_pattern_add_color_stop_rgba(p, 0, op.color.r, op.color.g, op.color.b, op.color.a);
    cairo_pattern_add_color_stop_rgba(p, 1, op.color.b, op.color.g, op.color.r, op.color.a);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    bench::roundRectPath(cr, b.x, b.y, b.w, b.h, 9);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  });
  ref->hook(DrawKind::DrawEllipse, [](bench::Replay&, cairo_t* cr, const DrawOp& op) {
    bench::Replay::ellipsePath(cr, op.rect);
    bench::Replay::source(cr, op.color);
    cairo_fill(cr);
  });
  return ref;
}

const char* bucket(const DrawOp& op) {
  if (bench::isText(op.kind)) return "texts";
  switch (op.kind) {
  case DrawKind::Bitmap:
  case DrawKind::PictureRoundRect: return "bitmaps";
  case DrawKind::Box: return "boxes";
  case DrawKind::FillRect:
  case DrawKind::FillRoundRect:
  case DrawKind::DrawRoundRect:
  case DrawKind::FillEllipse:
  case DrawKind::DrawEllipse:
  case DrawKind::Gradient:
  case DrawKind::Line: return "fills";
  case DrawKind::Icon: return "icons";
  default: return nullptr;
  }
}

// Arguments: the frame (0..4) and the dpi.
void BM_SettingsFrame(benchmark::State& state) {
  const int64_t frame = state.range(0);
  const float dpi = float(state.range(1));
  state.SetLabel(frameName(frame));
  bench::Setup s;
  bench::timeFrames(state, s.renderer, frameModel(frame), dpi);
  bench::countOps(state, bench::recordFrame(s.renderer, frameModel(frame), dpi), bucket);
}

void BM_SettingsReference(benchmark::State& state) {
  const int64_t frame = state.range(0);
  const double dpi = double(state.range(1));
  state.SetLabel(frameName(frame));
  bench::Setup s;
  const auto ref = reference(s, frame, float(dpi));
  bench::timeReplay(state, *ref, dpi);
  bench::countOps(state, ref->ops, bucket);
}

void frames(benchmark::internal::Benchmark* b) {
  for (int64_t dpi : {96, 144})
    for (int64_t frame = 0; frame < 5; ++frame) b->Args({frame, dpi});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SettingsFrame)->Apply(frames);
BENCHMARK(BM_SettingsReference)->Apply(frames);

} // namespace

int main(int argc, char** argv) {
  // VL_BENCH_DUMP=DIR writes each real frame and its reference as PNG.
  return bench::benchMain(argc, argv, [](const std::filesystem::path& dir) {
    bench::Setup s;
    for (int64_t frame = 0; frame < 5; ++frame)
      bench::dumpPair(s.renderer, frameModel(frame), *reference(s, frame, 96), dir, frameName(frame));
  });
}
