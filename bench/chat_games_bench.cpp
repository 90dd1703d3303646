// Whole frames of the chat view and two arenas through Renderer2D, each
// against a reference written in raw cairo and pango with the same
// counts: the recorded operations of one real frame replayed by hand (every
// text a fresh layout, wrapped where the frame wraps), and for the chat also
// a fresh wrapped layout of every message of the channel, as the list lays
// them all out every frame. 1120 x 740 DIPs at 96 and 144 dpi, pinned fonts,
// the generated art, a frozen clock.
//   scenes: 0 the chat with 200 messages in "general" (five authors, links,
//           mentions, a day change); 1 balloons 4v4 in play; 2 light cycles
//           with every cell a trail.
//   kept: the message list keeps the last frame's layouts (1) or not (0).
//   build/<dir>/bench/chat_games_bench

#include "bench/screen_replay.h"
#include "model/catalog.h"
#include "shell/qa_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vl;
using bench::frozenClock;
using bench::kMonoMs;
using bench::kNowMs;

RenderModel chatScene() {
  RenderModel m = qa::chatModel(frozenClock());
  m.house.chat.clear();
  static const char* const kAuthors[] = {"u_norte", "u_sur", "u_este", "u_oeste", "u_6"};
  static const char* const kTexts[] = {
      "Buenas, ¿sale algo hoy?",
      "@Norte mirá esta jugada https://clips.twitch.tv/MateAmargoAlUltimoMinuto",
      "Yo me sumo. Termino de compilar esto y entro, que hace una hora que estoy peleando con el linker y no "
      "quiero dejarlo por la mitad.",
      "@todos a las 22 en el server, https://ejemplo.com/reglas y no tilteen",
      "Dale, yo llevo el mate",
  };
  for (int i = 0; i < 200; ++i) {
    ChatMessage c;
    c.id = uint64_t(i + 1);
    c.channel = "general";
    c.authorId = kAuthors[(i / 2) % 5]; // pairs of one author share a header
    c.author = m.house.users.at(c.authorId).name;
    c.text = kTexts[i % 5];
    // The first hundred yesterday, the rest today, a minute apart.
    c.ts = kNowMs - int64_t(200 - i) * 60'000 - (i < 100 ? 86'400'000 : 0);
    m.house.chat.push_back(c);
  }
  return m;
}

RenderModel arenaScene(const Match& match) {
  RenderModel m = qa::gamesModel(frozenClock());
  m.openMatchId = match.id;
  m.match = match;
  return m;
}

RenderModel scene(int which) {
  if (which == 0) return chatScene();
  if (which == 1) return arenaScene(qa::match(GameKind::Balloons, 4, 12));
  Match cycles = qa::match(GameKind::Cycles, 2, 6);
  cycles.grid.assign(Match::kCycleCells, 'a');
  for (size_t i = 0; i < cycles.grid.size(); ++i) cycles.grid[i] = char('a' + i % cycles.players.size());
  return arenaScene(cycles);
}

// The chat's sizes: 13 px text, corners of 4, wider lines and rings, plain
// icon strokes; paragraphs and layouts wrap from their top, unclipped. For
// the chat, every message of the channel is laid out (not drawn) first.
std::unique_ptr<bench::Replay> reference(bench::Setup& s, const RenderModel& model, float dpi) {
  bench::ReplayStyle style;
  style.family = "Noto Sans";
  style.fontSize = 13;
  style.radius = 4;
  style.lineWidth = 1.5;
  style.ringWidth = 2;
  style.roundIcons = false;
  style.paragraph = style.layout = bench::TextMode{true, false, false, 1};
  auto ref = std::make_unique<bench::Replay>(bench::recordFrame(s.renderer, model, dpi), style);
  if (model.view == MainView::Chat) {
    std::vector<std::string> messages;
    for (const ChatMessage& c : model.house.chat) messages.push_back(c.text);
    const double wrapWidth = 1060 - 232 - 232 - 96;
    bench::Replay* r = ref.get();
    ref->beforeFrame = [r, messages, wrapWidth] {
      for (const std::string& t : messages) {
        PangoLayout* l = r->layout(t, wrapWidth, true);
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        benchmark::DoNotOptimize(logical.height);
        g_object_unref(l);
      }
    };
  }
  return ref;
}

const char* bucket(const DrawOp& op) {
  if (bench::isText(op.kind)) return "texts";
  switch (op.kind) {
  case DrawKind::Bitmap: return "sprites";
  case DrawKind::Box:
  case DrawKind::Clip:
  case DrawKind::Unclip:
  case DrawKind::Clear: return nullptr;
  default: return "shapes";
  }
}

void BM_Frame(benchmark::State& state) {
  const int which = int(state.range(0));
  const float dpi = float(state.range(1));
  bench::Setup s;
  // Scene 0 without the kept message layouts: every message laid out anew.
  s.renderer.cacheMessageLayouts = state.range(2) != 0;
  const RenderModel model = scene(which);
  bench::timeFrames(state, s.renderer, model, dpi);
  bench::countOps(state, bench::recordFrame(s.renderer, model, dpi), bucket);
  state.counters["laid_out"] = double(which == 0 ? model.house.chat.size() : 0);
}

void BM_Reference(benchmark::State& state) {
  const int which = int(state.range(0));
  const double dpi = double(state.range(1));
  bench::Setup s;
  const RenderModel model = scene(which);
  const auto ref = reference(s, model, float(dpi));
  bench::timeReplay(state, *ref, dpi);
  bench::countOps(state, ref->ops, bucket);
  state.counters["laid_out"] = double(model.view == MainView::Chat ? model.house.chat.size() : 0);
}

BENCHMARK(BM_Frame)
    ->ArgsProduct({{0, 1, 2}, {96, 144}, {1}})
    ->ArgsProduct({{0}, {96, 144}, {0}})
    ->ArgNames({"scene", "dpi", "kept"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference)
    ->ArgsProduct({{0, 1, 2}, {96, 144}})
    ->ArgNames({"scene", "dpi"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // VL_BENCH_DUMP=DIR writes each real frame and its reference as PNG.
  return bench::benchMain(argc, argv, [](const std::filesystem::path& dir) {
    bench::Setup s;
    for (int which = 0; which < 3; ++which) {
      const RenderModel model = scene(which);
      bench::dumpPair(s.renderer, model, *reference(s, model, 96), dir, "scene" + std::to_string(which));
    }
  });
}
