/*
 * Runs a PulseAudio daemon as a child process inside a temporary folder and directs sound clients
 * to its socket there. The constructor writes the configuration, spawns the daemon, polls it with
 * pactl until it answers, and only then changes this process's environment. pid_ carries the
 * state: it is positive while the daemon is ours to stop and -1 once it has been reaped or never
 * started. Client tools go through the same spawn helper with the same replaced environment.
 */
#include "tests/support/pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace vl::test {

namespace {

bool executable(const char* path) { return access(path, X_OK) == 0; }

// This process's environment with the server's runtime folder, home and
// address in place of the user's.
std::vector<std::string> environment(const std::string& runtime, const std::string& address) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v(*e);
    // These are dropped before the new values are added, so no name appears twice. The session bus
    // address gets no replacement, which keeps the children off the user's bus.
    if (v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("HOME=", 0) == 0 ||
        v.rfind("PULSE_SERVER=", 0) == 0 || v.rfind("PULSE_CLIENTCONFIG=", 0) == 0 || v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("XDG_RUNTIME_DIR=" + runtime);
  env.push_back("HOME=" + runtime);
  env.push_back("PULSE_SERVER=" + address);
  env.push_back("PULSE_CLIENTCONFIG=" + runtime + "/client.conf");
  return env;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& logPath) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = logPath.empty() ? "/dev/null" : logPath;
  // The actions run in this order in the child: descriptor 1 must be open before 2 is made a copy
  // of it. Appending lets both streams share one log.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] has to be a path to the program. It returns an
  // error number and does not set errno.
  const int r = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return r == 0 ? pid : -1;
}

} // namespace

std::string PulseServer::listenSource(const std::string& sink, const std::string& source,
                                      const std::string& description) {
  // The description lands inside double quotes within single quotes, so it must contain neither.
  // The closing newline lets several results be joined and passed as extra.
  return "load-module module-remap-source source_name=" + source + " master=" + sink +
         ".monitor source_properties='device.description=\"" + description + "\"'\n";
}

PulseServer::PulseServer(const std::string& extra) {
  if (!executable("/usr/bin/pulseaudio") || !executable("/usr/bin/pactl")) {
    error_ = "pulseaudio is not installed";
    return;
  }
  chmod(dir_.path().c_str(), 0700);
  // Lines run from top to bottom. The extra ones come after the standard sinks, so they can name
  // speakers.monitor as a master, and before the defaults, so they cannot change them. Extra text
  // must end in a newline.
  const std::string config =
      "load-module module-native-protocol-unix\n"
      "load-module module-null-sink sink_name=speakers rate=48000 channels=2 "
      "sink_properties=device.description=Altavoces\n"
      "load-module module-null-sink sink_name=micsink rate=16000 channels=1 "
      "sink_properties='device.description=\"Entrada del micrófono\"'\n"
      "load-module module-remap-source source_name=mic master=micsink.monitor "
      "source_properties='device.description=\"Micrófono\"'\n" +
      extra +
      "set-default-sink speakers\n"
      "set-default-source mic\n";
  writeFile(dir_ / "pa.pa", config);
  const std::string runtime = dir_.str();
  const std::vector<std::string> env = environment(runtime, address());
  pid_ = spawn({"/usr/bin/pulseaudio", "-n", "-F", runtime + "/pa.pa", "--daemonize=no",
                "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                "--log-target=stderr"},
               env, runtime + "/pulseaudio.log");
  if (pid_ <= 0) {
    error_ = "pulseaudio did not start";
    pid_ = -1;
    return;
  }
  const bool answered = waitFor(
      [&] {
        int status = 0;
        // A daemon that has already exited ends the wait at once instead of using up the ten
        // seconds. It is reaped here, so pid_ is cleared, and the check after the wait takes that
        // as failure despite the true result.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          return true;
        }
        return run({"/usr/bin/pactl", "info"}) == 0;
      },
      std::chrono::milliseconds(10000));
  if (pid_ <= 0 || !answered) {
    // The log is read into the message first; stop then ends a daemon that runs but never
    // answered, so ok() turns false.
    error_ = "pulseaudio did not answer: " + readFile(dir_ / "pulseaudio.log");
    stop();
    return;
  }
  // Clients of the tests talk over the socket only: libpulse's shared-memory
  // ring hands buffers between threads through atomics that ThreadSanitizer
  // cannot see into, and would read as races.
  writeFile(dir_ / "client.conf", "enable-shm = no\nenable-memfd = no\nautospawn = no\n");
  env_ = std::make_unique<ScopedEnv>("PULSE_SERVER", address());
  clientConfig_ = std::make_unique<ScopedEnv>("PULSE_CLIENTCONFIG", (dir_ / "client.conf").string());
}

PulseServer::~PulseServer() { stop(); }

std::string PulseServer::address() const { return "unix:" + dir_.str() + "/pulse/native"; }

int PulseServer::run(const std::vector<std::string>& argv) const {
  const pid_t pid = spawn(argv, environment(dir_.str(), address()), "");
  if (pid <= 0) return -1;
  int status = 0;
  pid_t r = 0;
  // A signal may interrupt the wait; without the retry the child would stay unreaped.
  while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t PulseServer::launch(const std::vector<std::string>& argv) const {
  return spawn(argv, environment(dir_.str(), address()), "");
}

void PulseServer::stop() {
  clientConfig_.reset();
  env_.reset();
  // This makes a second call harmless, and it matters for kill: a pid of -1 would signal every
  // process the user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // The polling wait reaps the daemon when it ends in time. If it does not, SIGKILL cannot be
  // ignored, so the blocking wait below comes to an end.
  const bool gone = waitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                            std::chrono::milliseconds(3000));
  if (!gone) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

} // namespace vl::test
