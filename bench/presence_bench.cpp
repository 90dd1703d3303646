// One presence detection, as the window thread runs it every 2.5 s, beside
// a bare walk of /proc that reads every executable name. The detection's
// worst case: the program in front has no rule, so every process is looked
// at for a game and none is found; a private Xvfb lists a dozen windows
// (two of them music players) and an active one.
//
//   presence_bench

#include "platform/desktop.h"
#include "platform/proc.h"
#include "platform/x11_display.h"
#include "shell/win_watcher.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <csignal>
#include <filesystem>
#include <vector>

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

vl::test::XServer* server = nullptr;

// Every numeric entry of /proc and the target of its exe link.
size_t bareWalk() {
  size_t named = 0;
  DIR* d = opendir("/proc");
  if (d == nullptr) return 0;
  char path[300];
  char target[4096];
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    std::snprintf(path, sizeof path, "/proc/%s/exe", e->d_name);
    const ssize_t n = readlink(path, target, sizeof target);
    if (n > 0) {
      const char* slash = static_cast<const char*>(memrchr(target, '/', static_cast<size_t>(n)));
      named += slash != nullptr;
    }
  }
  closedir(d);
  return named;
}

void BM_BareProcWalk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bareWalk());
  state.counters["processes"] = static_cast<double>(vl::proc::processIds().size());
}
BENCHMARK(BM_BareProcWalk)->Unit(benchmark::kMicrosecond);

void BM_DetectPresence(benchmark::State& state) {
  vl::test::TempDir dir;
  vl::test::writeFile(dir / "rules.json", R"({"rules": [
      {"process": "juego1.exe", "game": "Uno"}, {"process": "juego2.exe", "game": "Dos"},
      {"process": "editor.exe", "label": "Editando"}, {"process": "chat", "room": "cocina"}]})");
  vl::WinWatcher watcher(vl::desktopOn(vl::x11::Display::open(server->display())));
  watcher.loadRules((dir / "rules.json").string());
  std::string foreground;
  const vl::PresenceSettings settings;
  for (auto _ : state) benchmark::DoNotOptimize(watcher.detect(settings, foreground));
  const vl::PresenceDetection d = watcher.detect(settings, foreground);
  if (!d.game.empty() || d.music.empty()) state.SkipWithError("unexpected detection");
  state.counters["processes"] = static_cast<double>(vl::proc::processIds().size());
}
BENCHMARK(BM_DetectPresence)->Unit(benchmark::kMicrosecond);

} // namespace

// A copy of sleep named spotify, so one window belongs to a music player.
pid_t startPlayer(const std::filesystem::path& dir) {
  const std::filesystem::path exe = dir / "spotify";
  std::filesystem::copy_file("/usr/bin/sleep", exe);
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  const std::string path = exe.string();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("600"), nullptr};
  pid_t pid = -1;
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

int main(int argc, char** argv) {
  vl::test::XServer xvfb;
  vl::test::TempDir dir;
  const pid_t player = startPlayer(dir.path());
  if (!xvfb.ok() || player <= 0) {
    std::fprintf(stderr, "Xvfb or the player did not start\n");
    return 1;
  }
  vl::test::XWindows windows(xvfb.display());
  const std::string self = std::to_string(getpid());
  // Bottom first: the player's window is the last one looked at.
  std::vector<uint32_t> ids;
  ids.push_back(windows.create("x=0 y=0 w=100 h=100 title=Artista%20-%20Tema%20-%20Spotify pid=" +
                               std::to_string(player)));
  for (int i = 0; i < 11; ++i)
    ids.push_back(windows.create("x=0 y=0 w=100 h=100 title=Ventana%20" + std::to_string(i) + " pid=" + self));
  windows.stack(ids);
  windows.command("active " + std::to_string(ids[3]));
  server = &xvfb;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kill(player, SIGTERM);
  waitpid(player, nullptr, 0);
  return 0;
}
