// The cost of stepping matches at 60 Hz: one eight-bot match of each game,
// and six of them stepped together as the play loop does.

#include "host/match.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;

vl::Match eightBots(vl::GameKind kind, uint32_t seed) {
  vl::Match m;
  m.kind = kind;
  m.size = 4;
  m.start(seed);
  return m;
}

// A match that ends is started again, so the figure covers whole matches.
void stepOnce(vl::Match& m, uint32_t& seed) {
  if (m.step(kDt)) m.start(++seed);
}

void BM_StepOneMatch(benchmark::State& state) {
  const auto kind = static_cast<vl::GameKind>(state.range(0));
  uint32_t seed = 7;
  vl::Match m = eightBots(kind, seed);
  for (auto _ : state) {
    stepOnce(m, seed);
    benchmark::DoNotOptimize(m.rng);
  }
}
BENCHMARK(BM_StepOneMatch)->DenseRange(0, 4)->ArgName("kind");

void BM_SixMatchesOnePass(benchmark::State& state) {
  static constexpr vl::GameKind kKinds[6] = {vl::GameKind::Football, vl::GameKind::Balloons, vl::GameKind::Sumo,
                                             vl::GameKind::Cycles,   vl::GameKind::Four,     vl::GameKind::Balloons};
  std::vector<vl::Match> matches;
  uint32_t seed = 11;
  for (vl::GameKind k : kKinds) matches.push_back(eightBots(k, ++seed));
  for (auto _ : state) {
    for (vl::Match& m : matches) stepOnce(m, seed);
    benchmark::DoNotOptimize(matches.data());
  }
}
BENCHMARK(BM_SixMatchesOnePass);

// The watchers' MATCH text, built every third pass per match.
void BM_WireForm(benchmark::State& state) {
  const auto kind = static_cast<vl::GameKind>(state.range(0));
  uint32_t seed = 7;
  vl::Match m = eightBots(kind, seed);
  for (int i = 0; i < 600; ++i) stepOnce(m, seed);
  for (auto _ : state) benchmark::DoNotOptimize(m.toJson().dump());
}
BENCHMARK(BM_WireForm)->DenseRange(0, 4)->ArgName("kind");

} // namespace

BENCHMARK_MAIN();
