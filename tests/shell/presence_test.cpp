// The presence tick in a real house: A's window detects, B's session sees
// it in its replica. Over a fake desktop: the game, the music, the label,
// a manual label kept, away, the play-time bookings. Under Xvfb with the
// test as window manager: real processes named as games and players, and
// XTEST input against the idle time.

#include "shell/app_window.h"
#include "shell/win_watcher.h"
#include "tests/shell/fake_window.h"
#include "tests/shell/house_member.h"

#include "platform/desktop.h"
#include "platform/x11_display.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/x_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::chrono::milliseconds kDeadline{8000};

// A hosts its house with the given desktop; B joins it as a plain session.
struct House {
  explicit House(Desktop desktop, const std::string& rules) {
    fs::create_directories(dir / "config");
    test::writeFile(dir / "config" / "rules.json", rules);
    AppLaunchOptions o = test::ownHouseOptions(dir, "u-ana", "Ana", port);
    o.afkSeconds = 300;
    a.watcher.reset(new WinWatcher(std::move(desktop)));
    EXPECT_TRUE(a.create(o, fake.port()));
    EXPECT_TRUE(test::waitFor([&] { return a.session.hosting && a.session.connected; }, kDeadline));
    b.emplace(port);
    EXPECT_TRUE(test::waitFor([&] { return b->session.connected && seen().id == "u-ana"; }, kDeadline));
  }
  // Ana as B's replica has her.
  UserState seen() { return b->seen("u-ana"); }
  bool seenWith(const std::function<bool(const UserState&)>& ok) {
    return test::waitFor([&] { return ok(seen()); }, kDeadline);
  }
  // The host echoes Ana's own changes back, in order with its answers: once
  // this ping's answer is in, no older echo can still undo a newer change.
  bool settled() {
    const int64_t back = 1000 + ++pings;
    const std::string ping =
        R"({"type":"PING","ts":)" + std::to_string(clock.monotonicMs() - back) + "}";
    if (!a.session.client.sendText(ping)) return false;
    return test::waitFor([&] { return a.session.pingMs.load() == back; }, kDeadline);
  }
  int pings = 0;
  TempDir dir;
  uint16_t port = test::freeLoopbackPortRun(3);
  test::ManualClock clock;
  test::FakeWindow fake;
  AppWindow a{test::heldClock(clock), test::noSound()};
  std::optional<test::HouseMember> b;
};

DesktopWindow window(int32_t pid, const std::string& title) {
  DesktopWindow w;
  w.id = static_cast<uint64_t>(pid);
  w.pid = pid;
  w.title = title;
  return w;
}

TEST(PresenceTick, SendsGameMusicAndLabelWhenTheyChange) {
  test::FakeDesktop desk;
  desk.exes = {{10, "juego"}, {11, "spotify"}, {12, "editor"}};
  desk.windows = {window(11, "Artista - Tema - Spotify")};
  desk.activePid = 10;
  House h(desk.desktop(), R"({"rules": [{"process": "juego.exe", "game": "X"},
                                        {"process": "editor", "label": "Editando"}]})");
  h.a.onPresenceTick(false);
  EXPECT_TRUE(h.seenWith([](const UserState& u) {
    return u.game == "X" && u.label == "Jugando X" && u.nowPlaying == "Artista - Tema" && u.gameSince > 0;
  }));
  EXPECT_EQ(h.a.foregroundProgram, "juego");

  // A label set by hand stays; game and music still follow.
  h.a.session.sendPresence("Estudiando", true, false, false, false);
  ASSERT_TRUE(h.seenWith([](const UserState& u) { return u.manual && u.label == "Estudiando"; }));
  desk.activePid = 12;
  desk.exes.erase(10);
  desk.windows = {window(11, "Otro - Tema - Spotify")};
  h.a.onPresenceTick(false);
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.game.empty() && u.nowPlaying == "Otro - Tema"; }));
  EXPECT_EQ(h.seen().label, "Estudiando");

  // Auto mode hands the label back to the detection.
  h.a.resumeAutoMode();
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return !u.manual && u.label == "Editando"; }));

  // While away only the bookings run.
  h.a.away = true;
  desk.activePid = 0;
  desk.windows.clear();
  h.a.onPresenceTick(true);
  h.a.away = false;
  EXPECT_EQ(h.a.sentMusic, "Otro - Tema");
  h.a.onPresenceTick(false);
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.nowPlaying.empty() && u.label == "En casa"; }));
}

TEST(PresenceTick, DoNotDisturbMuteAndDeafen) {
  test::FakeDesktop desk;
  desk.exes = {{10, "juego"}};
  desk.activePid = 10;
  House h(desk.desktop(), R"({"rules": [{"process": "juego", "game": "X"}]})");
  h.a.onPresenceTick(false);
  ASSERT_TRUE(h.seenWith([](const UserState& u) { return u.label == "Jugando X"; }));
  auto toast = [&] {
    std::lock_guard<std::mutex> lock(h.a.toastMutex);
    return h.a.toast;
  };

  // From busy to do not disturb, and back to available, not busy.
  h.a.session.sendStatus(UserStatus::Busy);
  ASSERT_TRUE(h.settled());
  h.a.toggleDndStatus();
  EXPECT_EQ(toast(), "No molestar activado");
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.status == UserStatus::Dnd; }));
  ASSERT_TRUE(h.settled());
  h.a.toggleDndStatus();
  EXPECT_EQ(toast(), "Disponible");
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.status == UserStatus::Available; }));

  // Deafening goes out at once with the old label; the tick brings the
  // deafened label and clears the game.
  h.a.toggleDeaf();
  EXPECT_TRUE(h.a.voice.deafened);
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.deafened && u.label == "Jugando X"; }));
  h.a.onPresenceTick(false);
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.label == "Sin audio / Cocina" && u.game.empty(); }));
  h.a.toggleMute();
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.muted && u.deafened; }));
  h.a.toggleMute();
  h.a.toggleDeaf();
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return !u.muted && !u.deafened; }));
}

// Every PC books every playing member of its replica once a minute; the
// first tick only stamps.
TEST(PresenceTick, ThreeBookingsInADayMakeOneRow) {
  test::FakeDesktop desk;
  desk.exes = {{10, "juego"}};
  desk.activePid = 10;
  House h(desk.desktop(), R"({"rules": [{"process": "juego", "game": "X"}]})");
  ASSERT_GT(h.clock.monotonicMs(), 60'000);
  ASSERT_TRUE(h.a.session.history.isOpen());
  h.a.onPresenceTick(false); // stamps, and sends the game
  ASSERT_TRUE(test::waitFor([&] {
    std::lock_guard<std::mutex> lock(h.a.session.stateMutex);
    return h.a.session.replica.users["u-ana"].game == "X";
  }));
  ASSERT_TRUE(h.settled());
  for (int i = 0; i < 3; ++i) {
    h.clock.advance(60'000);
    h.a.onPresenceTick(false);
  }
  h.clock.advance(59'999);
  h.a.onPresenceTick(false); // not a minute yet
  const int64_t day = h.clock.unixMs() / 86'400'000;
  const auto rows = h.a.session.history.mostPlayed(day, 10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Ana");
  EXPECT_EQ(rows[0].game, "X");
  EXPECT_EQ(rows[0].minutes, 3);
}

TEST(AddGame, TheForegroundProgramBecomesAGame) {
  test::FakeDesktop desk;
  desk.exes = {{10, "juego"}};
  House h(desk.desktop(), R"({"rules": []})");
  h.a.addGame("Mi Juego");
  {
    std::lock_guard<std::mutex> lock(h.a.toastMutex);
    EXPECT_EQ(h.a.toast, "Abrí el juego, volvé acá y ponele nombre");
  }
  desk.activePid = 10;
  h.a.onPresenceTick(false);
  ASSERT_EQ(h.a.foregroundProgram, "juego");
  h.a.addGame("Mi Juego");
  {
    std::lock_guard<std::mutex> lock(h.a.toastMutex);
    EXPECT_EQ(h.a.toast, "Listo: juego ahora es Mi Juego");
  }
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.game == "Mi Juego"; }));
  EXPECT_TRUE(fs::exists(h.dir / "config" / "games.json"));

  // A games file that is no object stays; the game holds for this run.
  test::writeFile(h.dir / "config" / "games.json", "[]");
  h.a.addGame("Otro");
  {
    std::lock_guard<std::mutex> lock(h.a.toastMutex);
    EXPECT_EQ(h.a.toast, "games.json tiene un error: no se guardó el cambio");
  }
  EXPECT_EQ(test::readFile(h.dir / "config" / "games.json"), "[]");
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.game == "Otro"; }));
}

// A copy of sleep under a given name, so /proc names it so.
class NamedProcess {
public:
  NamedProcess(const fs::path& dir, const std::string& name) {
    const fs::path exe = dir / name;
    fs::copy_file("/usr/bin/sleep", exe);
    fs::permissions(exe, fs::perms::owner_all);
    const std::string path = exe.string();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("600"), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~NamedProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

private:
  pid_t pid_ = -1;
};

class PresenceOnX : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server = new test::XServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static inline test::XServer* server = nullptr;
};

TEST_F(PresenceOnX, RealProcessesWindowsAndInput) {
  ASSERT_TRUE(server->ok());
  TempDir bin;
  NamedProcess game(bin.path(), "juego");
  NamedProcess player(bin.path(), "spotify");
  ASSERT_GT(game.pid(), 0);
  ASSERT_GT(player.pid(), 0);
  test::XWindows wm(server->display());
  ASSERT_TRUE(wm.ok());
  const uint32_t gameWin = wm.create("x=0 y=0 w=200 h=100 title=Juego pid=" + std::to_string(game.pid()));
  const uint32_t music = wm.create("x=0 y=120 w=200 h=100 title=" +
                                   test::escapeValue("Artista - Tema - Spotify") +
                                   " pid=" + std::to_string(player.pid()));
  ASSERT_TRUE(gameWin && music);
  ASSERT_TRUE(wm.stack({music, gameWin}));
  ASSERT_EQ(wm.command("active " + std::to_string(gameWin)), "ok");

  auto display = x11::Display::open(server->display());
  ASSERT_NE(display, nullptr);
  House h(desktopOn(display), R"({"rules": [{"process": "juego.exe", "game": "X"}]})");
  h.a.onPresenceTick(false);
  EXPECT_TRUE(h.seenWith([](const UserState& u) {
    return u.label == "Jugando X" && u.game == "X" && u.nowPlaying == "Artista - Tema";
  }));

  // Idle for the AFK time, then any input counts again.
  h.a.options.afkSeconds = 1;
  ASSERT_TRUE(test::waitFor([&] { return display->presence().idleMs >= 1000; }, kDeadline));
  h.a.onPresenceTick(false);
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.label == "AFK en el sillón" && u.game.empty(); }));
  ASSERT_EQ(test::runOnDisplay(server->display(), {"xdotool", "mousemove", "30", "30"}), 0);
  ASSERT_EQ(test::runOnDisplay(server->display(), {"xdotool", "mousemove", "60", "60"}), 0);
  ASSERT_LT(display->presence().idleMs, 1000u);
  h.a.onPresenceTick(false);
  EXPECT_TRUE(h.seenWith([](const UserState& u) { return u.label == "Jugando X" && u.game == "X"; }));
}

} // namespace
} // namespace vl
