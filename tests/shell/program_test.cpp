// The built velmora program, run as a process: the smoke test, the
// screenshot dump, the interactive start without a display, and two windows
// of one house on the tests' own X server.

#include "model/json.h"
#include "model/text.h"
#include "session/host_manager.h"
#include "tests/support/test_desktop.h"
#include "tests/support/test_support.h"
#include "tests/shell/qa_dump_probes.h"
#include "tests/shell/x_look.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace vl {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

struct ProgramRun {
  int exitCode = -1; // -1: did not exit normally
  std::string out;
  std::string err;
  std::chrono::milliseconds took{0};
};

// Runs argv (argv[0] a path) in the folder cwd; env entries replace (or,
// with no value, remove) the inherited ones. DISPLAY and WAYLAND_DISPLAY are
// always removed: no batch mode may need a display.
ProgramRun runProcess(std::vector<std::string> argText, const fs::path& cwd,
                      const std::map<std::string, std::optional<std::string>>& env,
                      std::chrono::seconds limit) {
  std::map<std::string, std::optional<std::string>> changes = env;
  changes.emplace("DISPLAY", std::nullopt);
  changes.emplace("WAYLAND_DISPLAY", std::nullopt);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (!changes.count(name)) envText.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) envText.push_back(name + "=" + *value);

  std::vector<char*> argvP, envP;
  for (std::string& a : argText) argvP.push_back(a.data());
  argvP.push_back(nullptr);
  for (std::string& e : envText) envP.push_back(e.data());
  envP.push_back(nullptr);

  ProgramRun run;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  const auto t0 = Steady::now();
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argvP[0], &fa, nullptr, argvP.data(), envP.data());
  posix_spawn_file_actions_destroy(&fa);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    ADD_FAILURE() << "cannot start " << argvP[0] << ": " << std::strerror(rc);
    return run;
  }

  // Both pipes until they close, with a hard limit so a hung program fails
  // the test instead of the whole run.
  const auto deadline = t0 + limit;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t0);
  EXPECT_FALSE(killed) << "the program did not end within " << limit.count() << " s";
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// The built program with args, as runProcess runs it.
ProgramRun runVelmora(const std::vector<std::string>& args, const fs::path& cwd,
                      const std::map<std::string, std::optional<std::string>>& env = {},
                      std::chrono::seconds limit = std::chrono::seconds(30)) {
  std::vector<std::string> argv{VL_VELMORA_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(std::move(argv), cwd, env, limit);
}

class ProgramTest : public ::testing::Test {
protected:
  test::TempDir dir;
  // Every run gets its own configuration and cache folders.
  std::map<std::string, std::optional<std::string>> env{
      {"XDG_CONFIG_HOME", (dir.path() / "xdg-config").string()},
      {"XDG_CACHE_HOME", (dir.path() / "xdg-cache").string()},
  };
  const fs::path profile = dir.path() / "profile.json";

  std::string savedUserId() const { return savedUserIdIn(profile); }
  static std::string savedUserIdIn(const fs::path& file) {
    JsonValue v;
    if (!JsonValue::parse(test::readFile(file), v)) return {};
    return v.get("userId").str();
  }
};

// A listener of our own on the smoke test's TCP port, so the program cannot
// host there. Listening (not merely bound) is what stops a second listener.
class PortHolder {
public:
  explicit PortHolder(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The smoke test before this one leaves the port in TIME_WAIT; that
    // must not keep this holder from listening (the program's own listener
    // is still refused).
    const int one = 1;
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    held_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            listen(fd_, 16) == 0;
  }
  ~PortHolder() {
    if (fd_ >= 0) close(fd_);
  }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  bool held() const { return held_; }

private:
  int fd_ = -1;
  bool held_ = false;
};

TEST_F(ProgramTest, SmokeTestPassesWithoutADisplay) {
  const ProgramRun r = runVelmora({"--smoke-test"}, dir.path(), env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "SMOKE_TEST_OK\n");
  EXPECT_LT(r.took, std::chrono::milliseconds(5000));
  // No profile is read or written, and no house file is saved.
  EXPECT_FALSE(fs::exists(dir.path() / "config"));
  EXPECT_FALSE(fs::exists(fs::path(VL_VELMORA_EXE).parent_path() / "house_state.json"));
  EXPECT_FALSE(fs::exists(dir.path() / "house_state.json"));
}

TEST_F(ProgramTest, SmokeTestFailsWhenThePortIsTaken) {
  PortHolder holder(17799);
  ASSERT_TRUE(holder.held()) << "port 17799 is busy on this machine";
  const ProgramRun r = runVelmora({"--smoke-test"}, dir.path(), env);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "SMOKE_TEST_FAIL\n");
  // All 40 checks ran (39 pauses of 50 ms), and stopping does not hang.
  EXPECT_GE(r.took, std::chrono::milliseconds(1900));
  EXPECT_LT(r.took, std::chrono::milliseconds(10000));
}

TEST_F(ProgramTest, SmokeTestIgnoresTheOtherOptions) {
  // A broken profile and overrides change nothing in the smoke test.
  test::writeFile(profile, "{broken");
  const ProgramRun r = runVelmora({"--profile", profile.string(), "--port", "8000", "--name", "X",
                            "--smoke-test", "--unknown"},
                           dir.path(), env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "SMOKE_TEST_OK\n");
  EXPECT_EQ(test::readFile(profile), "{broken");
}

// The dump draws 49 frames: seconds in a release build, far more under the
// sanitizers.
constexpr std::chrono::seconds kDumpLimit{280};

// Every file and folder under dir, relative to it.
std::vector<std::string> treeOf(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(fs::relative(it->path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ProgramTest, QaDumpDrawsEveryScreenAndWritesNothingElse) {
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  const fs::path exeDir = fs::path(VL_VELMORA_EXE).parent_path();
  const fs::path houseFiles[] = {exeDir / "house_state.json", exeDir / "house.db", exeDir / "files",
                                 exeDir / "config" / "profile.json"};
  for (const fs::path& f : houseFiles) ASSERT_FALSE(fs::exists(f)) << f;
  const fs::path out = dir.path() / "shots";
  const ProgramRun r = runVelmora({"--qa-dump", out.string()}, work, env, kDumpLimit);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "QA_DUMP_OK\n");
  test::expectTheFortyNineFiles(out);
  test::expectPixelProbes(test::loadShots(out));

  // No profile, house file, history, shared files or image cache; only
  // fontconfig may keep its own cache.
  EXPECT_TRUE(treeOf(work).empty());
  EXPECT_FALSE(fs::exists(dir.path() / "xdg-config"));
  for (const std::string& entry : treeOf(dir.path() / "xdg-cache"))
    EXPECT_EQ(entry.rfind("fontconfig", 0), 0u) << entry;
  for (const fs::path& f : houseFiles) EXPECT_FALSE(fs::exists(f)) << f;
  std::vector<std::string> top;
  for (const auto& e : fs::directory_iterator(dir.path())) top.push_back(e.path().filename().string());
  std::sort(top.begin(), top.end());
  top.erase(std::remove(top.begin(), top.end(), "xdg-cache"), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"shots", "work"}));
}

TEST_F(ProgramTest, QaDumpWinsOverTheSmokeTest) {
  // Folders that do not exist yet are made; the one line shows no smoke
  // test ran.
  const fs::path out = dir.path() / "new" / "shots";
  const ProgramRun r = runVelmora({"--qa-dump", out.string(), "--smoke-test"}, dir.path(), env, kDumpLimit);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "QA_DUMP_OK\n");
  test::expectTheFortyNineFiles(out);
}

TEST_F(ProgramTest, QaDumpIntoAFolderUnderAFileFails) {
  test::writeFile(dir.path() / "plain", "x");
  const fs::path out = dir.path() / "plain" / "shots";
  const ProgramRun r = runVelmora({"--qa-dump", out.string()}, dir.path(), env, kDumpLimit);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "QA_DUMP_FAIL\n");
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(test::readFile(dir.path() / "plain"), "x");
}

TEST_F(ProgramTest, QaDumpFromTheSourceCheckoutUsesItsConfig) {
  // There config/ is the source's, whose "../assets/furniture/pileta.png"
  // does not exist: the background shot shows the theme without a picture.
  ASSERT_TRUE(fs::is_regular_file(fs::path(VL_SOURCE_DIR) / "config" / "rules.json"));
  const fs::path left[] = {fs::path(VL_SOURCE_DIR) / "config" / "profile.json",
                           fs::path(VL_SOURCE_DIR) / "house_state.json"};
  const bool before[] = {fs::exists(left[0]), fs::exists(left[1])};
  const fs::path out = dir.path() / "shots";
  const ProgramRun r = runVelmora({"--qa-dump", out.string()}, VL_SOURCE_DIR, env, kDumpLimit);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "QA_DUMP_OK\n");
  test::expectTheFortyNineFiles(out);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(fs::exists(left[i]), before[i]) << left[i];
}

TEST_F(ProgramTest, InteractiveStartWritesTheIdAndSaysTheDisplayIsMissing) {
  const ProgramRun first = runVelmora({"--profile", profile.string()}, dir.path(), env);
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_EQ(first.out, "");
  EXPECT_NE(first.err.find("no hay pantalla X"), std::string::npos) << first.err;
  EXPECT_EQ(std::count(first.err.begin(), first.err.end(), '\n'), 1) << first.err;
  const std::string id = savedUserId();
  EXPECT_EQ(id.size(), 16u) << test::readFile(profile);

  // Overrides never reach the profile; the stored id stays.
  const ProgramRun second =
      runVelmora({"--profile", profile.string(), "--name", "Ana", "--port", "8000"}, dir.path(), env);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.out, "");
  JsonValue want;
  want["userId"] = id;
  JsonValue got;
  ASSERT_TRUE(JsonValue::parse(test::readFile(profile), got));
  EXPECT_EQ(got, want);
}

TEST_F(ProgramTest, NoArgumentsUsesConfigProfileInTheCurrentFolder) {
  fs::create_directories(dir.path() / "config");
  const ProgramRun r = runVelmora({}, dir.path(), env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  JsonValue got;
  ASSERT_TRUE(JsonValue::parse(test::readFile(dir.path() / "config" / "profile.json"), got));
  EXPECT_EQ(got.get("userId").str().size(), 16u);

  // An empty folder after --qa-dump is no dump: the interactive start runs.
  const ProgramRun empty = runVelmora({"--qa-dump", ""}, dir.path(), env);
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.out, "");
}

// Two copies of the program in their own folders (the house file sits
// beside the executable), each with a profile of its own on one port and no
// discovery broadcast.
TEST_F(ProgramTest, TwoWindowsShareAHouseAndEndOnTerminate) {
  ASSERT_TRUE(test::TestDesktop::shared().ok());
  const uint16_t port = test::freeLoopbackPortRun(3);
  struct Copy {
    std::string name;
    fs::path folder;
    test::ChildProcess process;
  };
  Copy copies[2] = {{"Ana", dir.path() / "ana", {}}, {"Bea", dir.path() / "bea", {}}};
  for (Copy& c : copies) {
    fs::create_directories(c.folder / "config");
    fs::copy_file(VL_VELMORA_EXE, c.folder / "velmora");
    test::writeFile(c.folder / "config" / "profile.json",
                    "{\"port\": " + std::to_string(port) + ", \"discoveryPort\": 0}");
  }
  auto startCopy = [&](Copy& c) {
    return c.process.start({(c.folder / "velmora").string(), "--profile",
                            (c.folder / "config" / "profile.json").string(), "--name", c.name},
                           {{"XDG_CONFIG_HOME", (c.folder / "xdg-config").string()},
                            {"XDG_CACHE_HOME", (c.folder / "xdg-cache").string()}});
  };

  // A member of the house of our own, to look inside it.
  HostManager look;
  HostConfig cfg;
  cfg.userId = "observer";
  cfg.name = "Obs";
  cfg.port = port;
  cfg.discoveryPort = 0;
  cfg.autoHost = false;
  cfg.statePath = "";
  auto hostName = [&]() -> std::string {
    HouseState h = look.getStateCopy();
    for (const auto& [id, u] : h.users)
      if (u.isHost) return u.name;
    return "";
  };
  auto present = [&](const std::string& name) {
    HouseState h = look.getStateCopy();
    for (const auto& [id, u] : h.users)
      if (u.name == name) return true;
    return false;
  };

  ASSERT_TRUE(startCopy(copies[0]));
  look.start(cfg);
  ASSERT_TRUE(test::waitFor([&] { return hostName() == "Ana"; }, std::chrono::seconds(15)));
  ASSERT_TRUE(startCopy(copies[1]));
  ASSERT_TRUE(test::waitFor([&] { return present("Bea"); }, std::chrono::seconds(15)));
  EXPECT_EQ(hostName(), "Ana");
  EXPECT_TRUE(fs::exists(copies[0].folder / "house_state.json"));
  look.stop();

  EXPECT_EQ(copies[1].process.stop(SIGTERM, std::chrono::seconds(10)), 0);
  EXPECT_EQ(copies[0].process.stop(SIGTERM, std::chrono::seconds(10)), 0);
}

// A copy of the built program in a folder of its own, with the config/ and
// assets/ the build put beside it and none of a user's files.
fs::path copyProgram(const fs::path& folder) {
  const fs::path exeDir = fs::path(VL_VELMORA_EXE).parent_path();
  fs::create_directories(folder);
  fs::copy_file(VL_VELMORA_EXE, folder / "velmora");
  fs::copy(exeDir / "config", folder / "config", fs::copy_options::recursive);
  fs::copy(exeDir / "assets", folder / "assets", fs::copy_options::recursive);
  for (const char* own : {"profile.json", "theme.css", "games.json"}) fs::remove(folder / "config" / own);
  return folder / "velmora";
}

// Starts exe with the current folder cwd on the test desktop.
bool startIn(test::ChildProcess& p, const fs::path& cwd, const std::vector<std::string>& args,
             const std::map<std::string, std::optional<std::string>>& env) {
  std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", cwd.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return p.start(argv, env);
}

// What a window shows, read from outside.
struct Screen {
  int w = 0, h = 0;
  std::vector<uint8_t> px; // BGRX
  uint32_t at(float x, float y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return px[i + 2] << 16 | px[i + 1] << 8 | px[i];
  }
  // Pixels in the rectangle that pass the test.
  int count(float x, float y, float rw, float rh, const std::function<bool(int, int, int)>& test) const {
    int n = 0;
    for (int yy = static_cast<int>(y); yy < static_cast<int>(y + rh); ++yy)
      for (int xx = static_cast<int>(x); xx < static_cast<int>(x + rw); ++xx) {
        const uint32_t c = at(static_cast<float>(xx), static_cast<float>(yy));
        n += test(static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xff), static_cast<int>(c & 0xff));
      }
    return n;
  }
};

bool near(uint32_t a, uint32_t b, int tolerance = 6) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
      return false;
  return true;
}

// The wizard's first step at 1120 x 740: the content column at x 428, 620
// wide, the title at y 80, the buttons at y 600.
constexpr float kL = 428, kT = 80, kG = 620, kB = 600;
// The line under the profile page where a notice is written.
constexpr float kNoticeY = kT + 70 + 336;

bool warnColoured(int r, int g, int b) { return r > 150 && g > 90 && g < r - 40 && b < 120; }

// Waits for the window with the title and for the wizard's first step drawn
// in it; the picture then.
Screen wizardShown(const test::XLook& look, const std::string& title) {
  Screen s;
  const bool drawn = test::waitFor(
      [&] {
        const unsigned long w = look.find(title);
        s.px = look.pixels(w, s.w, s.h);
        if (s.w != 1120 || s.h != 740) return false;
        // The first step dot in the active button's colour, the second not.
        const uint32_t button = s.at(kL + kG - 140, kB + 20);
        return near(s.at(kL + 8, kB + 19), button) && !near(s.at(kL + 30, kB + 19), button);
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(drawn) << "window " << s.w << " x " << s.h;
  return s;
}

void expectTheFirstStep(const Screen& s) {
  // The title in light text; no "Atrás" on the first step: background there
  // as beside it on the same line.
  EXPECT_GT(s.count(kL, kT, 300, 32, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }), 100);
  EXPECT_TRUE(near(s.at(kL + kG - 215, kB + 20), s.at(kL + 200, kB + 20)));
  // The active "Siguiente" stands out of the background.
  EXPECT_FALSE(near(s.at(kL + kG - 140, kB + 20), s.at(kL + 200, kB + 20), 40));
}

TEST_F(ProgramTest, AFirstStartFromAnEmptyFolderShowsTheWizard) {
  ASSERT_TRUE(test::TestDesktop::shared().ok());
  const fs::path pc = dir.path() / "pc", here = dir.path() / "here";
  const fs::path exe = copyProgram(pc);
  fs::create_directories(here);
  test::XLook look;
  ASSERT_TRUE(look.ok());
  test::ChildProcess p;
  ASSERT_TRUE(startIn(p, here, {exe.string()}, env));
  const Screen s = wizardShown(look, "Velmora \xC2\xB7 Jugador");
  expectTheFirstStep(s);
  EXPECT_EQ(s.count(kL, kNoticeY, kG, 18, [](int r, int g, int b) { return warnColoured(r, g, b); }), 0);
  EXPECT_EQ(p.stop(SIGTERM, std::chrono::seconds(10)), 0);

  // The profile sits beside the program, holding the id only, so the next
  // start shows the wizard again; nothing lands where it was started.
  JsonValue saved;
  ASSERT_TRUE(JsonValue::parse(test::readFile(pc / "config" / "profile.json"), saved));
  ASSERT_TRUE(saved.isObject());
  EXPECT_EQ(saved.asObject().size(), 1u);
  EXPECT_EQ(saved.get("userId").str().size(), 16u);
  EXPECT_TRUE(treeOf(here).empty());
  EXPECT_FALSE(fs::exists(pc / "house_state.json")); // the wizard only prepares the session
}

TEST_F(ProgramTest, ADamagedProfileStartedTwiceKeepsOneRoomOwnerAndItsBytes) {
  ASSERT_TRUE(test::TestDesktop::shared().ok());
  const fs::path pc = dir.path() / "pc";
  const fs::path exe = copyProgram(pc);
  const std::string damaged = "{\"name\": \"Ana\", \"color\": \"#ff0000\",";
  test::writeFile(pc / "config" / "profile.json", damaged);
  const uint16_t port = test::freeLoopbackPortRun(3);
  test::XLook look;
  ASSERT_TRUE(look.ok());

  // The first start tells, on the wizard's first step.
  {
    test::ChildProcess p;
    ASSERT_TRUE(startIn(p, pc, {exe.string()}, env));
    const Screen s = wizardShown(look, "Velmora \xC2\xB7 Jugador");
    expectTheFirstStep(s);
    EXPECT_GT(s.count(kL, kNoticeY, kG, 18, [](int r, int g, int b) { return warnColoured(r, g, b); }), 40);
    EXPECT_EQ(p.stop(SIGTERM, std::chrono::seconds(10)), 0);
  }
  const std::string id = savedUserIdIn(pc / "config" / "profile.json");
  ASSERT_EQ(id.size(), 16u);

  // Two starts that host the house (a name skips the wizard): both are the
  // same member, so the house keeps one bedroom for Ana.
  HostConfig cfg;
  cfg.userId = "observer";
  cfg.name = "Obs";
  cfg.port = port;
  cfg.discoveryPort = 0;
  cfg.autoHost = false;
  cfg.statePath = "";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    test::ChildProcess p;
    ASSERT_TRUE(startIn(p, pc, {exe.string(), "--name", "Ana", "--port", std::to_string(port)}, env));
    HostManager observer;
    observer.start(cfg);
    EXPECT_TRUE(test::waitFor(
        [&] {
          const HouseState h = observer.getStateCopy();
          const auto u = h.users.find(id + "-Ana");
          return u != h.users.end() && u->second.isHost;
        },
        std::chrono::seconds(15)));
    observer.stop();
    EXPECT_EQ(p.stop(SIGTERM, std::chrono::seconds(10)), 0);
  }

  JsonValue doc;
  ASSERT_TRUE(JsonValue::parse(test::readFile(pc / "house_state.json"), doc));
  HouseState house;
  house.applyRoomOwnersJson(doc.get("roomOwners"));
  int ana = 0;
  for (const auto& [room, owner] : house.roomOwners) {
    if (owner.name != "Ana") continue;
    ++ana;
    EXPECT_EQ(owner.userId, id + "-Ana");
  }
  EXPECT_EQ(ana, 1);
  // The damaged bytes wait beside it, once; the profile keeps the id.
  EXPECT_EQ(test::readFile(pc / "config" / "profile.json.corrupt"), damaged);
  EXPECT_FALSE(fs::exists(pc / "config" / "profile.json.corrupt.1"));
  EXPECT_EQ(savedUserIdIn(pc / "config" / "profile.json"), id);
}

// The start of ./scripts/run, on a copy of the program: the profile beside
// the program, nothing where it was started but what a path given names.
TEST_F(ProgramTest, TheRunScriptStartsTheProgramFromItsOwnFolder) {
  const fs::path pc = dir.path() / "pc", here = dir.path() / "here";
  const fs::path exe = copyProgram(pc);
  fs::create_directories(here / "sub");
  auto runScript = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/bin/bash", "-c",
                                  "source \"" VL_SOURCE_DIR "/scripts/lib.sh\" && vl_exec_program \"$@\"",
                                  "run", exe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(std::move(argv), here, env, std::chrono::seconds(30));
  };

  // Without a display the start ends at once, after the id is written.
  ProgramRun r = runScript({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no hay pantalla X"), std::string::npos) << r.err;
  EXPECT_EQ(savedUserIdIn(pc / "config" / "profile.json").size(), 16u);
  EXPECT_EQ(treeOf(here), std::vector<std::string>{"sub"});

  // Paths given count from where the script was started; a value that looks
  // like an option is still a value, and names pass as they are.
  r = runScript({"--name", "--profile", "--profile", "sub/mine.json"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(savedUserIdIn(here / "sub" / "mine.json").size(), 16u);
  EXPECT_FALSE(fs::exists(pc / "sub"));
  r = runScript({"--profile", (dir.path() / "abs.json").string()});
  EXPECT_EQ(savedUserIdIn(dir.path() / "abs.json").size(), 16u);
  EXPECT_EQ(treeOf(here), (std::vector<std::string>{"sub", "sub/mine.json"}));
}

} // namespace
} // namespace vl
