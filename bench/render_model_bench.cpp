// The per-paint render model: the replica copied and moved in and the
// window's own state filled, against copying the bare house alone.

#include "drawing/render_model.h"
#include "bench/worst_case_house.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

const vl::HouseState& house() {
  static const vl::HouseState h = vl::bench::worstCaseHouse();
  return h;
}

// What the shell keeps between paints and copies in: its twenty fields, some
// with text, the match list and a few lists of names.
struct ShellState {
  std::array<vl::TextField, vl::Field::kCount> fields;
  std::vector<vl::Match> matches;
  std::vector<std::string> peers{"192.168.1.20", "192.168.1.21", "10.0.0.7"};
  std::vector<std::string> localIps{"192.168.1.10", "10.0.0.2"};
  std::vector<vl::NudgeEvent> nudges;
  ShellState() {
    const auto& limits = vl::kFieldMaxLengths();
    for (size_t i = 0; i < fields.size(); ++i) {
      fields[i].maxLength = limits[i];
      fields[i].set(std::u16string(limits[i] / 4, u'a'));
    }
    for (int i = 0; i < 5; ++i) {
      vl::Match m;
      m.id = i + 1;
      m.owner = vl::bench::hexId(static_cast<uint64_t>(i), 16);
      for (int p = 0; p < 8; ++p)
        m.players.push_back({vl::bench::hexId(static_cast<uint64_t>(p), 16), "Jugador"});
      matches.push_back(m);
    }
    nudges.push_back({"a", "b", "Norte", "mate", 1000});
  }
};

void BM_HouseCopy(benchmark::State& state) {
  for (auto _ : state) {
    vl::HouseState copy = house();
    benchmark::DoNotOptimize(copy);
  }
}

void BM_PaintModel(benchmark::State& state) {
  const ShellState shell;
  for (auto _ : state) {
    vl::RenderModel m;
    vl::HouseState copy = house();
    m.house = std::move(copy);
    m.myId = vl::bench::hexId(3, 16);
    m.connected = true;
    m.sessionStatus = "192.168.1.20:7744";
    m.peers = shell.peers;
    m.localIps = shell.localIps;
    m.matches = shell.matches;
    m.nudges = shell.nudges;
    m.fields = shell.fields;
    m.focus = vl::Field::Chat;
    m.unread = {0, 3, 1, 0};
    m.toast = "Bienvenido";
    m.pingMs = 12;
    benchmark::DoNotOptimize(m);
  }
}

BENCHMARK(BM_HouseCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintModel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
