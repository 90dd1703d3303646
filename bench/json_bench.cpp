// JsonValue parse + compact dump of a house-sized document, against RapidJSON
// on the same bytes in the same run.

#include "model/json.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// The draws below index these tables with literal moduli, 8, 9 and 17, which must follow any
// change in the table lengths.
const char* const kNames[] = {"Lucía", "Mateo", "Sofía", "Hugo", "Martina", "Leo", "Valeria", "Pablo"};
const char* const kKinds[] = {"sofa", "lamp", "bed", "tv", "plant", "desk", "fridge", "rug", "poster"};
const char* const kWords[] = {"hola", "qué", "tal", "vamos", "a", "jugar", "fútbol", "esta", "noche",
                              "¿alguien", "quiere", "pizza?", "jaja", "ya", "llego", "en", "cinco"};

// Deterministic: a small xorshift, never the clock.
struct Rng {
  // The state must not be zero: xorshift maps 0 to 0 and would return it forever.
  uint32_t s = 2463534242u;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// Every draw advances the one generator, so adding, dropping or reordering calls to next() changes
// all later values and the document's size.
std::string houseDocument() {
  Rng rng;
  vl::JsonValue doc;
  doc["type"] = "SNAPSHOT";
  doc["stateVersion"] = 48213;
  // Milliseconds since the epoch exceed a 32-bit int, so times are given as doubles, which hold
  // integers of this size exactly.
  doc["savedAt"] = 1767225600123.0;
  vl::JsonValue& users = doc["users"];
  for (int i = 0; i < 40; ++i) {
    vl::JsonValue u;
    // The step of 7919 keeps the ids distinct: u100000, u107919, up to u408841 for i = 39.
    u["id"] = "u" + std::to_string(100000 + i * 7919);
    u["name"] = std::string(kNames[i % 8]) + " " + std::to_string(i);
    // Two decimals, 0 to 1999.99, so that fractional numbers are parsed and printed too; the prop
    // coordinates are whole numbers held as doubles.
    u["x"] = (rng.next() % 200000) / 100.0;
    u["y"] = (rng.next() % 150000) / 100.0;
    u["room"] = static_cast<int>(rng.next() % 16);
    u["color"] = "#3a7bd5";
    u["status"] = i % 3 == 0 ? "Jugando" : "Disponible";
    u["muted"] = i % 4 == 0;
    // Users are members of an object keyed by id, whereas props and chat are arrays filled with
    // push.
    users[u.get("id").str()] = std::move(u);
  }
  vl::JsonValue& props = doc["props"];
  for (int i = 0; i < 800; ++i) {
    vl::JsonValue p;
    p["id"] = static_cast<int>(5000 + i);
    p["kind"] = kKinds[rng.next() % 9];
    p["x"] = static_cast<double>(rng.next() % 2400) + 16.0;
    p["y"] = static_cast<double>(rng.next() % 1800) + 16.0;
    // Only the branch taken is evaluated, so a prop owned by "Casa" uses no draw here.
    p["owner"] = i % 5 == 0 ? std::string("Casa") : std::string(kNames[rng.next() % 8]);
    p["counter"] = static_cast<int>(rng.next() % 9);
    p["flip"] = i % 7 == 0;
    props.push(std::move(p));
  }
  vl::JsonValue& chat = doc["chat"];
  for (int i = 0; i < 1050; ++i) {
    vl::JsonValue m;
    m["id"] = static_cast<int>(1 + i);
    m["channel"] = i % 4 == 0 ? "memes" : "general";
    m["author"] = kNames[rng.next() % 8];
    // Same formula as the user ids, so each message points at a user that exists; the author name
    // is drawn separately and need not match it.
    m["authorId"] = "u" + std::to_string(100000 + (rng.next() % 40) * 7919);
    m["time"] = 1767225600000.0 + i * 6131.0;
    std::string text;
    // 6 to 19 words per message.
    const int words = 6 + static_cast<int>(rng.next() % 14);
    for (int w = 0; w < words; ++w) {
      if (w) text += ' ';
      text += kWords[rng.next() % 17];
    }
    // Every eleventh message carries a newline, quotes and a tab, which makes both the parser and
    // the writer handle escapes.
    if (i % 11 == 0) text += "\n\"citando\" a alguien\t:)";
    m["text"] = text;
    chat.push(std::move(m));
  }
  std::string out = doc.dump();
  return out;
}

// Built on the first call and then shared by reference. main makes that call to print the size, so
// building it falls in no measurement.
const std::string& document() {
  static const std::string d = houseDocument();
  return d;
}

// The value and the output string live and die within a pass, so allocation and teardown are
// timed, as they are in the RapidJSON counterpart. main looks both benchmarks up by function name.
void BM_JsonValueParseDump(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    vl::JsonValue v;
    if (!vl::JsonValue::parse(text, v)) state.SkipWithError("parse failed");
    std::string out = v.dump();
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput counts input bytes only, though each pass also writes the document out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_RapidJsonParseDump(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    if (d.HasParseError()) state.SkipWithError("parse failed");
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    // Accept walks the document and feeds the writer, which appends compact text to sb.
    d.Accept(w);
    benchmark::DoNotOptimize(sb.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonValueParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    vl::JsonValue v;
    benchmark::DoNotOptimize(vl::JsonValue::parse(text, v));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonValueDump(benchmark::State& state) {
  const std::string& text = document();
  vl::JsonValue v;
  // Parsed once before the loop, so only the dump is timed.
  vl::JsonValue::parse(text, v);
  for (auto _ : state) {
    std::string out = v.dump();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The repetitions are what produce the "median" aggregate that RatioReporter looks for; the two
// benchmarks without them do not get one by default.
BENCHMARK(BM_JsonValueParseDump)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_RapidJsonParseDump)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_JsonValueParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonValueDump)->Unit(benchmark::kMicrosecond);

// Collects the medians so the ratio can be printed after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Keeps the median under the bare function name, free of suffixes such as the repetition count,
  // then passes the runs on so the usual table still appears. The time is in the benchmark's own
  // unit, here microseconds.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.aggregate_name == "median") medians_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& medians() const { return medians_; }

private:
  std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows; whatever is left over ends the program with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("document: %zu bytes\n", document().size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& m = reporter.medians();
  const auto ours = m.find("BM_JsonValueParseDump");
  const auto theirs = m.find("BM_RapidJsonParseDump");
  // A filter on the command line can leave out either benchmark, and then no ratio is printed.
  // Medians of 300 and 150 us would print 2.00. The target is only text: the exit code stays 0
  // whatever the ratio.
  if (ours != m.end() && theirs != m.end() && theirs->second > 0) {
    std::printf("parse+dump median: JsonValue %.1f us, RapidJSON %.1f us, ratio %.2f (target <= 3)\n",
                ours->second, theirs->second, ours->second / theirs->second);
  }
  return 0;
}
