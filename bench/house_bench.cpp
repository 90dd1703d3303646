// The costs of the house value: the per-frame copy, the save after every
// change, path finding and the default furnishing.

#include "bench/worst_case_house.h"
#include "model/house_state.h"
#include "model/text.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using vl::bench::worstCaseHouse;

// Measures copying, serialising, path finding and furnishing on houses made before the timed loop.
// The copy and save benchmarks take theirs from two builders in vl::bench, worstCaseHouse and
// largestLegalHouse. For the worst case, saving is timed with and without the file write, which
// separates disk cost from building the text. For the largest legal house, copying and building
// are timed apart, because they happen on different sides of the state lock.
void BM_CopyWorstCaseHouse(benchmark::State& state) {
  const vl::HouseState h = worstCaseHouse();
  for (auto _ : state) {
    vl::HouseState copy = h;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyWorstCaseHouse)->Unit(benchmark::kMicrosecond);

void BM_SaveWorstCaseHouse(benchmark::State& state) {
  const vl::HouseState h = worstCaseHouse();
  // Named after the process id, so parallel runs do not write to or delete the same directory.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vl-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / "house_state.json";
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = h.savedJson().dump(true, 0);
    bytes = text.size();
    benchmark::DoNotOptimize(vl::writeFileAtomic(file, text));
  }
  // The house never changes during the loop, so the size from the last iteration holds for all of
  // them.
  state.counters["bytes"] = static_cast<double>(bytes);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveWorstCaseHouse)->Unit(benchmark::kMillisecond);

void BM_SavedJsonAndDumpOnly(benchmark::State& state) {
  const vl::HouseState h = worstCaseHouse();
  for (auto _ : state) benchmark::DoNotOptimize(h.savedJson().dump(true, 0));
}
BENCHMARK(BM_SavedJsonAndDumpOnly)->Unit(benchmark::kMillisecond);

// What the save writer copies under the state lock, and builds and writes
// outside it, for the largest house the host keeps.
void BM_CopyLargestLegalHouse(benchmark::State& state) {
  const vl::HouseState h = vl::bench::largestLegalHouse();
  for (auto _ : state) {
    // Destroying the copy falls inside the iteration and is part of the measured time.
    vl::HouseState copy = h;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyLargestLegalHouse)->Unit(benchmark::kMicrosecond);

void BM_BuildLargestLegalHouseSave(benchmark::State& state) {
  const vl::HouseState h = vl::bench::largestLegalHouse();
  size_t bytes = 0;
  for (auto _ : state) {
    // No file is written here, so the time covers making the JSON value, dumping it and freeing
    // both.
    std::string text = h.savedJson().dump(true, 0);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildLargestLegalHouseSave)->Unit(benchmark::kMillisecond);

void BM_FindPathWorstCase(benchmark::State& state) {
  const vl::MapGrid& g = vl::MapGrid::instance();
  // Both ends inside walls (two nearest-tile scans) and opposite corners of the plan.
  for (auto _ : state) benchmark::DoNotOptimize(g.findPath({10, 10}, {1910, 1590}));
}
BENCHMARK(BM_FindPathWorstCase)->Unit(benchmark::kMicrosecond);

void BM_FindPathFurnishedHouse(benchmark::State& state) {
  vl::HouseState h;
  h.furnishDefault();
  // Uses the house's own grid, which is reached only after furnishDefault has run.
  for (auto _ : state) benchmark::DoNotOptimize(h.navGrid->findPath({90, 90}, {1830, 1190}));
}
BENCHMARK(BM_FindPathFurnishedHouse)->Unit(benchmark::kMicrosecond);

void BM_FurnishDefault(benchmark::State& state) {
  // Declared outside the loop, so from the second iteration on the call works on a house furnished
  // before.
  vl::HouseState h;
  for (auto _ : state) {
    h.furnishDefault();
    benchmark::DoNotOptimize(h.props.data());
  }
}
BENCHMARK(BM_FurnishDefault)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
