/*
 * Gives tests a private desktop: an X display, a session bus and, on request, a system bus with
 * mocked services. ChildProcess starts and reaps the daemons, and the helpers above it build their
 * environment and pipes. TestDesktop sets the process-wide variables once and points the system
 * bus at an address nobody serves; MockSystemBus replaces that address while it lives and puts it
 * back at its end.
 */
#include "tests/support/test_desktop.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vl::test {
namespace {

using Steady = std::chrono::steady_clock;

// A name with a value replaces the inherited entry, and a name with nullopt removes it. This
// process's own environment stays as it is.
std::vector<std::string> environmentWith(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (!changes.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) env.push_back(name + "=" + *value);
  return env;
}

// The pointers lead into the strings of v, so v must stay unchanged until the spawn has returned.
std::vector<char*> pointers(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (std::string& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Reads from fd until a newline, its end or the deadline.
std::string readUntil(int fd, Steady::time_point deadline, bool wholeStream) {
  std::string got;
  for (;;) {
    // The text may run on past the newline, since a read takes whatever is there; the caller cuts
    // it.
    if (!wholeStream && got.find('\n') != std::string::npos) break;
    // The time left is worked out anew each round, so interruptions and small reads cannot stretch
    // the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

using EnvChanges = std::map<std::string, std::optional<std::string>>;

// Starts argv with standard input from /dev/null; standard output to outFd
// (-1: /dev/null unless keepOutput), standard error likewise, and fd3 (when
// not -1) as the child's descriptor 3.
pid_t spawn(const std::vector<std::string>& argv, const EnvChanges& env, int outFd,
            bool keepOutput, int fd3) {
  std::vector<std::string> args = argv;
  std::vector<std::string> envText = environmentWith(env);
  auto a = pointers(args);
  auto e = pointers(envText);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0)
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  else if (!keepOutput)
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (!keepOutput) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // The pipes here are opened with O_CLOEXEC, so the child keeps just the end copied to descriptor
  // 1 or 3 and not the others.
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&fa, fd3, 3);
  pid_t pid = -1;
  // Unlike posix_spawn, this looks the program up on PATH, so bare names such as dbus-daemon work.
  const int rc = posix_spawnp(&pid, args[0].c_str(), &fa, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// What argv writes on standard output, and its exit code.
std::pair<int, std::string> capture(const std::vector<std::string>& argv, const EnvChanges& env) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {-1, ""};
  const pid_t pid = spawn(argv, env, fds[1], false, -1);
  // The parent's copy of the write end must go, or the stream would never end and each capture
  // would last the full 20 seconds.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {-1, ""};
  }
  const std::string out = readUntil(fds[0], Steady::now() + std::chrono::seconds(20), true);
  // Closed before the wait: a child still writing after the deadline then gets a broken pipe
  // instead of blocking on a full one.
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

} // namespace

bool ChildProcess::start(const std::vector<std::string>& argv, const EnvChanges& env,
                         std::string* line, bool keepOutput) {
  // One object holds one child, so an earlier one is ended before its pid is overwritten.
  stop();
  int fds[2] = {-1, -1};
  if (line && pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_ = spawn(argv, env, -1, keepOutput, line ? fds[1] : -1);
  // With this copy closed, a child that dies before writing its line ends the read early instead
  // of at the deadline.
  if (line) close(fds[1]);
  if (pid_ < 0) {
    if (line) close(fds[0]);
    return false;
  }
  if (line) {
    // The line doubles as the sign that the child is up: dbus-daemon prints its address on
    // descriptor 3, and start returns after that. Without a whole line the child is killed and the
    // caller's string stays untouched.
    const std::string got = readUntil(fds[0], Steady::now() + std::chrono::seconds(20), false);
    close(fds[0]);
    const size_t nl = got.find('\n');
    if (nl == std::string::npos) {
      stop(SIGKILL);
      return false;
    }
    *line = got.substr(0, nl);
  }
  return true;
}

// Returns the exit code, -1 when there is no child or it did not exit normally, and -2 on timeout.
// After -2 pid_ is kept, so the child can still be waited for or stopped. A timeout of zero checks
// once.
int ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = Steady::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) {
      pid_ = -1;
      return -1;
    }
    if (Steady::now() >= deadline) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProcess::stop(int sig, std::chrono::milliseconds timeout) {
  // Besides having nothing to stop, a pid of -1 given to kill would reach every process the user
  // may signal.
  if (pid_ <= 0) return -1;
  kill(pid_, sig);
  const int code = wait(timeout);
  if (code != -2) return code;
  kill(pid_, SIGKILL);
  (void)wait(std::chrono::seconds(5));
  // Still -2 after the kill, so the caller learns that the child ignored the first signal for the
  // whole timeout.
  return -2;
}

TestDesktop& TestDesktop::shared() {
  // Built at the first call and kept until the process ends. That call has to come before GTK
  // starts, because the constructor sets what GTK reads.
  static TestDesktop desktop;
  return desktop;
}

TestDesktop::TestDesktop() {
  if (!x_.ok()) return;
  std::string address;
  const std::string socket = "unix:path=" + (dir_.path() / "session-bus").string();
  if (!sessionBus_.start({"dbus-daemon", "--session", "--nofork", "--print-address=3",
                          "--address=" + socket},
                         {}, &address))
    return;
  // GTK takes these when it starts: a private display and session bus, no
  // accessibility bus, the pinned fonts, and no system bus unless a test
  // brings one.
  setenv("DISPLAY", x_.display().c_str(), 1);
  // Both addresses are known by now; had the display or the bus failed, the constructor would have
  // returned with the environment unchanged.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  // Only the pinned fonts, so text measures the same on every machine.
  setenv("FONTCONFIG_FILE", VL_PINNED_FONTS, 1);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", noSystemBus().c_str(), 1);
  // GTK would otherwise prefer a Wayland session to the private X display.
  unsetenv("WAYLAND_DISPLAY");
  ok_ = true;
}

TestDesktop::~TestDesktop() = default;

std::string TestDesktop::noSystemBus() const {
  // Nothing here listens on this path, so a connection fails instead of reaching the machine's
  // real system bus.
  return "unix:path=" + (dir_.path() / "no-system-bus").string();
}

MockSystemBus::MockSystemBus() {
  const std::string socket = "unix:path=" + (dir_.path() / "system-bus").string();
  std::string address;
  // The daemon uses the session configuration although it plays the system bus: the system one
  // denies owning names by default, and the mocks must own theirs.
  if (!bus_.start({"dbus-daemon", "--session", "--nofork", "--print-address=3", "--address=" + socket},
                  {}, &address))
    return;
  address_ = address;
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
  ok_ = true;
}

MockSystemBus::~MockSystemBus() {
  // The mocks go before the bus they are connected to, and the variable is restored last.
  mocks_.clear();
  bus_.stop();
  setenv("DBUS_SYSTEM_BUS_ADDRESS", TestDesktop::shared().noSystemBus().c_str(), 1);
}

bool MockSystemBus::add(const std::string& templ, const std::string& busName,
                        const std::string& params) {
  if (!ok_) return false;
  // The python3 first on PATH may lack dbusmock.
  std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", templ};
  if (!params.empty()) {
    argv.push_back("--parameters");
    argv.push_back(params);
  }
  auto mock = std::make_unique<ChildProcess>();
  if (!mock->start(argv, {{"DBUS_SYSTEM_BUS_ADDRESS", address_}})) return false;
  mocks_.push_back(std::move(mock));
  // A started process does not yet own its name, so the bus is asked until it does. gdbus prints
  // the reply as a tuple, hence the comparison with "(true,)". On a timeout the mock stays in
  // mocks_ until the destructor.
  return waitFor([&] {
    return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                {busName}) == "(true,)";
  }, std::chrono::seconds(15));
}

std::string MockSystemBus::call(const std::string& dest, const std::string& path,
                                const std::string& method, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"gdbus", "call", "--system", "--dest", dest, "--object-path", path,
                                "--method", method};
  argv.insert(argv.end(), args.begin(), args.end());
  auto [code, out] = capture(argv, {{"DBUS_SYSTEM_BUS_ADDRESS", address_}});
  // An empty string means failure; a method that returns nothing still prints "()", so the two can
  // be told apart.
  if (code != 0) return {};
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

} // namespace vl::test
