// The window thread's share of typing in the search box over 100,000 stored
// messages (the keystroke hands the query to the search worker), beside the
// history search the worker then runs; and the decision whether a received
// chat message notifies, on a 480-unit text, beside findSpans alone.
//
//   input_bench

#include "drawing/text_spans.h"
#include "model/text.h"
#include "shell/app_window.h"
#include "tests/shell/fake_window.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vl;

// A window on the fake desktop whose session is only prepared, with the
// search dialog open over a history of 100,000 messages: "abc" in every
// thousandth.
struct SearchWindow {
  SearchWindow() : app(test::heldClock(clock), test::noSound()) {
    std::filesystem::create_directories(dir.path() / "config");
    AppLaunchOptions o = test::ownHouseOptions(dir, "me", "Ana", 7745);
    o.look = "x";
    o.showSetup = true; // nothing connects
    app.create(o, fake.port());
    app.wizardOn = false;
    app.session.history.open((dir.path() / "house.db").string());
    std::vector<ChatMessage> batch;
    for (int64_t i = 0; i < 100'000; ++i) {
      ChatMessage m;
      m.channel = "general";
      m.ts = 1'000'000 + i;
      m.authorId = "u" + std::to_string(i % 5);
      m.author = "Miembro";
      m.text = (i % 1000 == 0 ? "abc " : "charla n\xC3\xBAmero ") + std::to_string(i);
      batch.push_back(std::move(m));
      if (batch.size() == 10'000) {
        app.session.history.saveMessages(batch);
        batch.clear();
      }
    }
    app.openSearch();
    for (char16_t u : std::u16string(u"abc")) app.onChar(u);
  }

  test::TempDir dir;
  test::ManualClock clock;
  test::FakeWindow fake;
  AppWindow app;
};

std::unique_ptr<SearchWindow> window; // made on first use, joined before the exit

SearchWindow& searchWindow() {
  if (!window) window = std::make_unique<SearchWindow>();
  return *window;
}

// One keystroke, alternately "d" and Backspace, so every query is longer
// than two bytes and goes to the worker.
void BM_SearchKeystroke(benchmark::State& state) {
  SearchWindow& w = searchWindow();
  if (w.app.focus != Field::Search || w.app.fields[Field::Search].text != u"abc") {
    state.SkipWithError("the search box is not focused");
    return;
  }
  bool add = true;
  for (auto _ : state) {
    w.app.onChar(add ? u'd' : u'\b');
    add = !add;
  }
  if (!add) w.app.onChar(u'\b');
  // The worker's last answer, taken as the window takes it at its wake.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (w.app.searchResults.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    w.app.onWake();
  }
  state.counters["hits"] = static_cast<double>(w.app.searchResults.size());
}
BENCHMARK(BM_SearchKeystroke);

void BM_DatabaseSearch(benchmark::State& state) {
  SearchWindow& w = searchWindow();
  for (auto _ : state) benchmark::DoNotOptimize(w.app.session.history.search("abcd", 12));
}
BENCHMARK(BM_DatabaseSearch)->Unit(benchmark::kMillisecond);

// 480 units of chat with links and '@'s along it and the mention of the own
// name at the very end.
std::u16string longMessage() {
  std::u16string t;
  while (t.size() < 440) t += u"mir\u00e1 https://example.com/a?b=1 che @Bea y @Carla, ";
  t.resize(440);
  t += u" fijate vos tambi\u00e9n qu\u00e9 onda @ANA";
  t.resize(480, u'!');
  return t;
}

void BM_NotifyDecision(benchmark::State& state) {
  const std::u16string text = longMessage();
  const std::u16string name = u"Ana";
  for (auto _ : state) benchmark::DoNotOptimize(AppWindow::mentions(text, name));
}
BENCHMARK(BM_NotifyDecision);

void BM_FindSpans(benchmark::State& state) {
  const std::u16string text = longMessage();
  const std::vector<std::u16string> names{u"Ana"};
  for (auto _ : state) benchmark::DoNotOptimize(findSpans(text, names));
}
BENCHMARK(BM_FindSpans);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  window.reset();
  return 0;
}
