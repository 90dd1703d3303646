// History database: a search over 100,000 stored messages (LIKE with a
// leading '%' reads every row) and the rate at which messages are stored.
#include "model/database.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

vl::ChatMessage message(int64_t i, const std::string& channel) {
  vl::ChatMessage m;
  m.channel = channel;
  m.ts = 1'767'225'600'000 + i;
  m.authorId = "u" + std::to_string(i % 7);
  m.author = "Miembro " + std::to_string(i % 7);
  m.text = "mensaje número " + std::to_string(i) + " sobre la partida de esta noche en el patio";
  return m;
}

struct Filled {
  vl::test::TempDir dir;
  vl::Database db;
  Filled() {
    db.open((dir / "house.db").string());
    std::vector<vl::ChatMessage> batch;
    for (int64_t i = 0; i < 100'000; ++i) {
      batch.push_back(message(i, i % 2 ? "general" : "memes"));
      if (batch.size() == 1000) {
        db.saveMessages(batch);
        batch.clear();
      }
    }
  }
};

Filled& filled() {
  static auto* f = new Filled();
  return *f;
}

void BM_Search100k(benchmark::State& state) {
  auto& f = filled();
  // "99999" occurs in one message: the scan reads every row and returns one.
  const std::string query = state.range(0) ? "99999" : "partida";
  size_t found = 0;
  for (auto _ : state) {
    auto r = f.db.search(query, 50);
    found = r.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["rows"] = static_cast<double>(found);
}
BENCHMARK(BM_Search100k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Messages per second, stored n to a transaction.
void BM_Insert(benchmark::State& state) {
  vl::test::TempDir dir;
  vl::Database db;
  db.open((dir / "house.db").string());
  const int64_t n = state.range(0);
  int64_t next = 0;
  for (auto _ : state) {
    std::vector<vl::ChatMessage> batch;
    for (int64_t i = 0; i < n; ++i) batch.push_back(message(next++, "general"));
    db.saveMessages(batch);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Insert)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
