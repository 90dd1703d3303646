// What the paint adds for decor mode and the games view, frame by frame:
// the verdict under the mouse for the largest piece over the worst-case
// house's 800 placed pieces, and the open match drawn from the last two
// full states (4 against 4, smoothing), each beside the paint's own copy of
// the same house in the same run.

#include "bench/worst_case_house.h"
#include "shell/app_window.h"
#include "tests/shell/fake_window.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Bench {
  vl::test::ManualClock manual;
  vl::AppWindow app{vl::test::heldClock(manual), vl::test::noSound()};
  vl::HouseState house = vl::bench::worstCaseHouse();
  vl::Vec2 mouse;
  vl::Vec2 fits{-1, -1};

  Bench() {
    app.session.config.userId = vl::bench::hexId(3, 16);
    {
      std::lock_guard<std::mutex> lock(app.session.stateMutex);
      app.session.replica = house;
    }
    // The largest piece there is, selected, with the mouse over the block
    // of placed pieces.
    app.decorKind = "u4x4f:" + vl::bench::hexId(7, 32);
    const vl::FurnitureDef* largest = vl::findFurniture(app.decorKind);
    for (const vl::FurnitureDef& d : vl::kFurniture())
      if (d.w * d.h > largest->w * largest->h) {
        largest = &d;
        app.decorKind = std::string(d.kind);
      }
    app.decorMode = true;
    app.hits.worldOrigin = {-400, -200};
    app.hits.worldScale = 1.6f;
    mouse = {-400 + 1000 * 1.6f, -200 + 560 * 1.6f};
    // And the first tile where it fits, so every placed piece is looked at.
    for (int row = 0; row < vl::MapGrid::kRows && fits.x < 0; ++row)
      for (int col = 0; col < vl::MapGrid::kCols; ++col) {
        const vl::Vec2 w = vl::MapGrid::tileCenter(col, row);
        const vl::Vec2 p{-400 + w.x * 1.6f, -200 + w.y * 1.6f};
        if (app.placementErrorAt(house, p).empty()) {
          fits = p;
          break;
        }
      }

    // Four against four in balloons, two states 50 ms apart, 25 ms on.
    vl::Match m;
    m.id = 5;
    m.kind = vl::GameKind::Balloons;
    m.size = 4;
    m.phase = vl::Match::kPlaying;
    for (int i = 0; i < 8; ++i) {
      vl::Match::Player p;
      p.id = vl::bench::hexId(static_cast<uint64_t>(i), 16);
      p.name = "Jugador";
      p.team = i % 2;
      p.x = 100 + 70 * static_cast<float>(i);
      p.y = 200;
      m.players.push_back(p);
    }
    for (int i = 0; i < 12; ++i) m.shots.push_back({300, 200, 5, 0, 0, "x"});
    vl::Match before = m;
    for (vl::Match::Player& p : before.players) p.x -= 4;
    std::lock_guard<std::mutex> lock(app.session.matchesMutex);
    for (int i = 1; i <= 5; ++i) {
      vl::Match listed = m;
      listed.id = i;
      app.session.matches.push_back(listed);
    }
    app.session.currentMatch = m;
    app.session.previousMatch = before;
    app.session.currentMatchMs = manual.monotonicMs() - 25;
    app.session.previousMatchMs = manual.monotonicMs() - 75;
    app.openMatchId = 5;
  }
};

Bench& bench() {
  static const std::unique_ptr<Bench> b = std::make_unique<Bench>();
  return *b;
}

void BM_PaintStateCopy(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    vl::HouseState copy = b.app.session.getStateCopy();
    benchmark::DoNotOptimize(copy);
  }
}

void BM_PlacementErrorAt(benchmark::State& state) {
  Bench& b = bench();
  std::string verdict;
  const vl::Vec2 at = state.range(0) == 0 ? b.mouse : b.fits;
  for (auto _ : state) {
    verdict = b.app.placementErrorAt(b.house, at);
    benchmark::DoNotOptimize(verdict);
  }
  state.SetLabel(b.app.decorKind.substr(0, 12) + ": " + (verdict.empty() ? "fits" : verdict));
}

void BM_CurrentMatch(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    vl::Match m = b.app.currentMatch();
    benchmark::DoNotOptimize(m);
  }
}

BENCHMARK(BM_PaintStateCopy)->Unit(benchmark::kMicrosecond);
// 0: over the block of placed pieces; 1: where it fits.
BENCHMARK(BM_PlacementErrorAt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurrentMatch)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
