// One whole frame of the house view (the map with eleven members, the
// rail, the header and the dock) through Renderer2D, against a reference
// written in raw cairo and pango that replays one recorded real frame:
// the same tile and sprite blits, ellipses, boxes, fills and a fresh text
// layout for every text, in the same places. 1120 x 740 DIPs at 96 and
// 144 dpi, pinned fonts, the generated art.
//   build/<dir>/bench/house_frame_bench

#include "bench/screen_replay.h"
#include "tests/drawing/world_house.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vl;
using bench::kMonoMs;
using bench::kNowMs;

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

// Every text on one line, centred and clipped: the shared replay as it is.
std::unique_ptr<bench::Replay> reference(bench::Setup& s, float dpi) {
  return std::make_unique<bench::Replay>(bench::recordFrame(s.renderer, houseModel(), dpi), bench::ReplayStyle{});
}

const char* bucket(const DrawOp& op) {
  if (bench::isText(op.kind)) return "texts";
  switch (op.kind) {
  case DrawKind::Bitmap: return op.rect.w == op.rect.h && op.rect.w == 32 ? "tiles" : "sprites";
  case DrawKind::FillEllipse:
  case DrawKind::DrawEllipse: return "ellipses";
  case DrawKind::Box: return "boxes";
  case DrawKind::FillRect:
  case DrawKind::FillRoundRect:
  case DrawKind::DrawRoundRect:
  case DrawKind::Gradient:
  case DrawKind::Line: return "fills";
  case DrawKind::Icon: return "icons";
  default: return nullptr;
  }
}

void BM_HouseFrame(benchmark::State& state) {
  const float dpi = float(state.range(0));
  bench::Setup s;
  bench::timeFrames(state, s.renderer, houseModel(), dpi);
  bench::countOps(state, bench::recordFrame(s.renderer, houseModel(), dpi), bucket);
}
BENCHMARK(BM_HouseFrame)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

void BM_HouseReference(benchmark::State& state) {
  const double dpi = double(state.range(0));
  bench::Setup s;
  const auto ref = reference(s, float(dpi));
  bench::timeReplay(state, *ref, dpi);
  bench::countOps(state, ref->ops, bucket);
}
BENCHMARK(BM_HouseReference)->Arg(96)->Arg(144)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // VL_BENCH_DUMP=DIR writes the real frame and the reference as PNG.
  return bench::benchMain(argc, argv, [](const std::filesystem::path& dir) {
    bench::Setup s;
    bench::dumpPair(s.renderer, houseModel(), *reference(s, 96), dir, "house");
  });
}
