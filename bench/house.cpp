// The costs of the house value: the per-frame copy, the save after every
// change, path finding and the default furnishing.

#include "model/house_state.h"
#include "model/text.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Times operations on a house value filled by fixed formulas, so every run measures the same data.
// worstCaseHouse assembles it, taking repeatable hex strings from hexId, which writes the low four
// bits of a number from the last digit to the first and steps the number after each. The
// benchmarks prepare their house or grid before the timed loop, so that setup is not counted. One
// save benchmark builds the text and writes it to disk and another only builds it; the gap between
// them is the cost of the file.
std::string hexId(uint64_t n, size_t len) {
  static const char* digits = "0123456789abcdef";
  std::string s(len, '0');
  for (size_t i = 0; i < len; ++i) {
    s[len - 1 - i] = digits[n & 15];
    n = n * 6364136223846793005ull + 1442695040888963407ull;
  }
  return s;
}

// The largest house the host's limits allow.
vl::HouseState worstCaseHouse() {
  vl::HouseState h;
  h.furnishDefault();
  // Counts the default furniture towards the 800, so the number of props added here depends on how
  // many furnishDefault placed.
  for (int i = 0; static_cast<int>(h.props.size()) < 800; ++i) {
    vl::HouseProp p;
    p.id = "p" + std::to_string(100000 + i);
    p.kind = (i % 4 == 0) ? "u2x2f:" + hexId(static_cast<uint64_t>(i), 32) : "silla_gamer_verde";
    // Lays the props out in rows of 90, 20 units apart: i = 91 gives x = 1 * 20 + 90 = 110 and y =
    // 1 * 20 + 470 = 490.
    p.x = static_cast<float>(i % 90) * 20 + 90;
    p.y = static_cast<float>(i / 90) * 20 + 470;
    p.owner = "Jugador con nombre largo";
    h.props.push_back(p);
  }
  const char* channels[] = {"general", "buscar-grupo", "clips", "memes"};
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 200; ++i) {
      vl::ChatMessage m;
      // The step of 1000 per channel exceeds the 200 messages in each, so ids never collide:
      // message 5 of channel 2 is 2005.
      m.id = static_cast<uint64_t>(c * 1000 + i);
      m.channel = channels[c];
      m.authorId = hexId(static_cast<uint64_t>(i % 70), 16);
      m.author = "Jugador " + std::to_string(i % 70);
      m.text = std::string(500, 'a' + static_cast<char>(i % 26));
      m.ts = 1767225600000 + i;
      h.addChat(std::move(m));
    }
  for (int i = 0; i < 360; ++i) {
    vl::SharedFile f;
    f.hash = hexId(static_cast<uint64_t>(1000 + i), 32);
    f.kind = i % 2 ? "sound" : "prop";
    f.name = "Archivo compartido número " + std::to_string(i);
    f.by = "Jugador " + std::to_string(i % 70);
    h.library.push_back(f);
  }
  for (int i = 0; i < 6; ++i) {
    vl::HouseBot b;
    b.id = "bot" + std::to_string(i);
    b.owner = hexId(static_cast<uint64_t>(i), 16);
    b.name = "Bot " + std::to_string(i);
    b.look = "1,2,3,4,5,6,7,8,0,1";
    b.greeting = std::string(200, 'g');
    // Twenty replies of 200 characters for each of six bots make 24,000 characters of reply text.
    for (int r = 0; r < 20; ++r) b.replies["!cmd" + std::to_string(r)] = std::string(200, 'r');
    h.bots.push_back(b);
  }
  for (int i = 0; i < 70; ++i) {
    vl::UserState u;
    u.id = hexId(static_cast<uint64_t>(i), 16);
    u.name = "Jugador " + std::to_string(i);
    u.label = "Jugando a algo con nombre largo";
    u.hostAddr = "192.168.100.200";
    u.bubbleText = std::string(140, 'b');
    u.nowPlaying = std::string(120, 'n');
    u.game = "Counter-Strike 2";
    u.look = "1,2,3,4,5,6,7,8,0,1";
    u.bio = std::string(300, 'o');
    u.banner = "#7c5cff,#2b1a66";
    u.x = 200;
    u.y = 600;
    u.path = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    h.users[u.id] = u;
    h.stats[u.id].name = u.name;
    h.stats[u.id].games["fulbo"] = {3, 4};
    h.hostOrder.push_back(u.id);
  }
  // The props above went straight into the list, so the rebuild waits until the last one is in.
  h.rebuildNav();
  return h;
}

void BM_CopyWorstCaseHouse(benchmark::State& state) {
  const vl::HouseState h = worstCaseHouse();
  for (auto _ : state) {
    // The copy dies at the end of each iteration, so the time includes freeing it as well as
    // making it.
    vl::HouseState copy = h;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyWorstCaseHouse)->Unit(benchmark::kMicrosecond);

void BM_SaveWorstCaseHouse(benchmark::State& state) {
  const vl::HouseState h = worstCaseHouse();
  // The process id keeps two runs at the same time out of each other's directory.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vl-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / "house_state.json";
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = h.savedJson().dump(true, 0);
    bytes = text.size();
    benchmark::DoNotOptimize(vl::writeFileAtomic(file, text));
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveWorstCaseHouse)->Unit(benchmark::kMillisecond);

void BM_SavedJsonAndDumpOnly(benchmark::State& state) {
  const vl::HouseState h = worstCaseHouse();
  for (auto _ : state) benchmark::DoNotOptimize(h.savedJson().dump(true, 0));
}
BENCHMARK(BM_SavedJsonAndDumpOnly)->Unit(benchmark::kMillisecond);

void BM_FindPathWorstCase(benchmark::State& state) {
  const vl::MapGrid& g = vl::MapGrid::instance();
  // Both ends inside walls (two nearest-tile scans) and opposite corners of the plan.
  for (auto _ : state) benchmark::DoNotOptimize(g.findPath({10, 10}, {1910, 1590}));
}
BENCHMARK(BM_FindPathWorstCase)->Unit(benchmark::kMicrosecond);

void BM_FindPathFurnishedHouse(benchmark::State& state) {
  // The search runs on the grid held by this house, after furnishing, not on the shared MapGrid
  // instance.
  vl::HouseState h;
  h.furnishDefault();
  for (auto _ : state) benchmark::DoNotOptimize(h.navGrid->findPath({90, 90}, {1830, 1190}));
}
BENCHMARK(BM_FindPathFurnishedHouse)->Unit(benchmark::kMicrosecond);

void BM_FurnishDefault(benchmark::State& state) {
  // One house serves all iterations, so only the first call starts from a newly constructed one;
  // the others furnish a house that is already furnished.
  vl::HouseState h;
  for (auto _ : state) {
    h.furnishDefault();
    benchmark::DoNotOptimize(h.props.data());
  }
}
BENCHMARK(BM_FurnishDefault)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
