// The house map of one frame: drawWorld of the default-furnished house with
// the fixture members into {60, 0, 1060, 740} at zoom 2, by day and by night,
// at 96 and 144 dpi, against the shared replay (bench/screen_replay.h) of one
// recorded real drawing in raw cairo and pango: as many tile and sprite
// blits, shadows, fills and fresh text layouts, in the same places. Pinned
// fonts, the generated art.
//   build/<dir>/bench/world_view_bench
//   VL_BENCH_DUMP=DIR writes the real drawing and the replay (by night) as PNG.

#include "bench/screen_replay.h"
#include "tests/drawing/world_house.h"

#include <memory>

namespace {

using namespace vl;

constexpr RectF kViewport{60, 0, 1060, 740};

RenderModel worldModel() { return test::fixtureHouse(bench::kNowMs, bench::kMonoMs); }

// drawWorld alone, as the house view calls it.
bench::Drawing worldDrawing(Renderer2D& renderer, const RenderModel& model, bool night) {
  return [&renderer, &model, night](CanvasTarget& target, Renderer2D::SpritePack& pack, UiHitAreas& areas) {
    renderer.beginFrame(target);
    renderer.drawWorld(model, pack, kViewport, night, false, areas);
    renderer.endFrame();
  };
}

// Name tags and room titles on one line, centred and clipped; the speech
// bubbles wrap from their top, unclipped.
std::unique_ptr<bench::Replay> reference(bench::Setup& s, const RenderModel& model, float dpi, bool night) {
  bench::ReplayStyle style;
  style.fontSize = 11;
  style.paragraph = style.layout = bench::TextMode{true, false, false, 1};
  return std::make_unique<bench::Replay>(bench::recordDrawing(s.renderer, dpi, worldDrawing(s.renderer, model, night)),
                                         style);
}

const char* bucket(const DrawOp& op) {
  if (bench::isText(op.kind)) return "texts";
  switch (op.kind) {
  case DrawKind::Bitmap: return "sprites";
  case DrawKind::FillEllipse:
  case DrawKind::DrawEllipse: return "ellipses";
  case DrawKind::Box:
  case DrawKind::Clip:
  case DrawKind::Unclip:
  case DrawKind::Clear: return nullptr;
  default: return "shapes";
  }
}

void BM_World(benchmark::State& state) {
  const float dpi = float(state.range(0));
  const bool night = state.range(1) != 0;
  bench::Setup s;
  const RenderModel model = worldModel();
  bench::timeDrawing(state, s.renderer, dpi, worldDrawing(s.renderer, model, night));
  bench::countOps(state, bench::recordDrawing(s.renderer, dpi, worldDrawing(s.renderer, model, night)), bucket);
}

void BM_WorldReference(benchmark::State& state) {
  const float dpi = float(state.range(0));
  const bool night = state.range(1) != 0;
  bench::Setup s;
  const auto ref = reference(s, worldModel(), dpi, night);
  bench::timeReplay(state, *ref, dpi);
  bench::countOps(state, ref->ops, bucket);
}

BENCHMARK(BM_World)->ArgsProduct({{96, 144}, {0, 1}})->ArgNames({"dpi", "night"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldReference)
    ->ArgsProduct({{96, 144}, {0, 1}})
    ->ArgNames({"dpi", "night"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return bench::benchMain(argc, argv, [](const std::filesystem::path& dir) {
    bench::Setup s;
    const RenderModel model = worldModel();
    CanvasTarget t = makeImageTarget(1120, 740, 96);
    Renderer2D::SpritePack pack;
    s.renderer.loadSprites(pack);
    UiHitAreas areas;
    worldDrawing(s.renderer, model, true)(t, pack, areas);
    writePng(t, dir / "world.png");
    CanvasTarget u = makeImageTarget(1120, 740, 96);
    reference(s, model, 96, true)->draw(u.cr.get(), 96);
    writePng(u, dir / "world_reference.png");
  });
}
