// How long the client session takes to be in its house: from start to
// hosting and connected for a lone PC, and the fail-over from the host's
// loss to the next PC hosting with a third one reconnected (after a clean
// stop with its hand-off, and after the host process is killed).

#include "session/host_manager.h"
#include "tests/support/test_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; the spawned host gets the bench's own environment
// through it.
extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

// Managers given the same port belong to the same house, while each keeps its own state file in
// its own directory. Discovery takes the next port: 40000 for the house means 40001 here.
vl::HostConfig config(const vl::test::TempDir& dir, uint16_t port, const std::string& id) {
  vl::HostConfig c;
  c.userId = id;
  c.name = id;
  c.port = port;
  c.discoveryPort = static_cast<uint16_t>(port + 1);
  c.discoveryAddress = "127.0.0.1"; // never broadcast onto the machine's network
  c.statePath = (dir.path() / "house_state.json").string();
  return c;
}

// Polls finely: the figure is the latency itself.
bool waitFine(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  // A steady clock keeps the limit right even if the system time is changed during the wait.
  const auto end = Steady::now() + limit;
  while (Steady::now() < end) {
    if (cond()) return true;
    // The pause bounds the error: a change is noticed about half a millisecond late at worst, plus
    // the time cond itself takes.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // One last look, for a condition that came true during the final pause.
  return cond();
}

double seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

// Directory, ports and manager are new on every pass, so no pass finds the state of an earlier
// one.
void BM_StartToHostingConnected(benchmark::State& state) {
  for (auto _ : state) {
    vl::test::TempDir dir;
    const uint16_t port = vl::test::freeLoopbackPortRun(3);
    vl::HostManager m;
    const auto t0 = Steady::now();
    m.start(config(dir, port, "solo"));
    // A lone PC is both the host and a client of its own house, so both flags must be up.
    if (!waitFine([&] { return m.hosting && m.connected; }, std::chrono::seconds(10))) {
      state.SkipWithError("never hosted");
      return;
    }
    // With manual time this is the only figure reported, so the stop below is not counted.
    state.SetIterationTime(seconds(Steady::now() - t0));
    m.stop();
  }
}
BENCHMARK(BM_StartToHostingConnected)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_FailoverAfterCleanStop(benchmark::State& state) {
  for (auto _ : state) {
    const uint16_t port = vl::test::freeLoopbackPortRun(3);
    vl::test::TempDir da, db, dc;
    // Declared after the directories, so the managers are destroyed before the directories that
    // hold their state files.
    vl::HostManager a, b, c;
    // The three start one after another, each waiting for the one before, so that a is already
    // hosting when b and c look for a house.
    a.start(config(da, port, "aaaa"));
    waitFine([&] { return a.hosting && a.connected; }, std::chrono::seconds(10));
    b.start(config(db, port, "bbbb"));
    waitFine([&] { return b.connected.load(); }, std::chrono::seconds(10));
    c.start(config(dc, port, "cccc"));
    waitFine([&] { return c.connected.load(); }, std::chrono::seconds(10));
    // The clock starts before the stop, so the time a spends on its hand-off is part of the
    // figure.
    const auto t0 = Steady::now();
    a.stop();
    // Either of the two may take over. The wait ends when exactly one hosts and both are
    // connected; while both claim to host, neither line holds and it goes on.
    const bool ok = waitFine([&] {
      const bool bHosts = b.hosting && b.connected && c.connected && !c.hosting;
      const bool cHosts = c.hosting && c.connected && b.connected && !b.hosting;
      return bHosts || cHosts;
    }, std::chrono::seconds(15));
    if (!ok) {
      state.SkipWithError("no new host");
      return;
    }
    state.SetIterationTime(seconds(Steady::now() - t0));
  }
}
BENCHMARK(BM_FailoverAfterCleanStop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Goes from the running binary two levels up and down into the tests: /b/bench/x gives
// /b/tests/session/vl_session_failover_host. readlink writes no terminator, hence the length n. On
// failure the path is empty, does not exist, and the benchmark is skipped.
std::string helperPath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  const std::filesystem::path self(std::string(buf, static_cast<size_t>(n)));
  return (self.parent_path().parent_path() / "tests" / "session" / "vl_session_failover_host").string();
}

// The first host is a process of its own, because SIGKILL would otherwise end the bench along with
// it.
void BM_FailoverAfterKill(benchmark::State& state) {
  const std::string path = helperPath();
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("build vl_session_failover_host first");
    return;
  }
  for (auto _ : state) {
    const uint16_t port = vl::test::freeLoopbackPortRun(3);
    vl::test::TempDir da, db, dc;
    const std::string portText = std::to_string(port);
    const std::string state0 = (da.path() / "house_state.json").string();
    std::string p = path;
    std::string id = "aaaa";
    // posix_spawn wants writable pointers and a null at the end, so the strings behind them are
    // locals that outlive the call.
    std::vector<char*> argv{p.data(), const_cast<char*>(portText.c_str()), id.data(), id.data(),
                            const_cast<char*>(state0.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, p.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("spawn failed");
      return;
    }
    // There are no flags to read in another process; that its port takes a connection tells that
    // it is listening.
    waitFine([&] { return vl::net::connectTcp("127.0.0.1", port, 100).valid(); }, std::chrono::seconds(10));
    vl::HostManager b, c;
    b.start(config(db, port, "bbbb"));
    waitFine([&] { return b.connected.load(); }, std::chrono::seconds(10));
    c.start(config(dc, port, "cccc"));
    waitFine([&] { return c.connected.load(); }, std::chrono::seconds(10));
    const auto t0 = Steady::now();
    kill(pid, SIGKILL);
    // Collects the killed child, so that none stays behind as a zombie from pass to pass. The
    // clock is already running.
    waitpid(pid, nullptr, 0);
    const bool ok = waitFine([&] {
      const bool bHosts = b.hosting && b.connected && c.connected && !c.hosting;
      const bool cHosts = c.hosting && c.connected && b.connected && !b.hosting;
      return bHosts || cHosts;
    }, std::chrono::seconds(15));
    if (!ok) {
      state.SkipWithError("no new host");
      return;
    }
    state.SetIterationTime(seconds(Steady::now() - t0));
  }
}
BENCHMARK(BM_FailoverAfterKill)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
