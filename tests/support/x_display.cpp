/*
 * Starts child processes with posix_spawn and talks to them over pipes: a private X server, single
 * programs run against a display, and a long-lived window helper. XServer learns its display
 * number from the child, and that string is then passed to runOnDisplay or XWindows. XWindows
 * sends one command line at a time and waits for its one-line answer. Waits on children and pipes
 * have deadlines, so a hung child fails a test instead of blocking it.
 */
#include "tests/support/x_display.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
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

using Clock = std::chrono::steady_clock;

// The environment with DISPLAY replaced.
std::vector<std::string> environmentWith(const std::string& display) {
  std::vector<std::string> env;
  // Compares eight characters, '=' included, so variables whose names merely begin with DISPLAY
  // are kept.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  return env;
}

// The pointers borrow from v, which must stay alive and unchanged until the spawn call returns.
// The closing null is what ends argv and envp.
std::vector<char*> pointers(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Waits for the child to end until the deadline; true when it did.
bool reap(pid_t pid, Clock::time_point deadline, int* status = nullptr) {
  int st = 0;
  while (true) {
    const pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) {
      if (status) *status = st;
      return true;
    }
    // An error other than an interruption means there is no such child left to wait for, so it
    // counts as ended.
    if (r < 0 && errno != EINTR) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void stopChild(pid_t pid) {
  // kill with 0 or -1 would signal the whole process group or every process it may reach, so a pid
  // that was never set must stop here.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!reap(pid, Clock::now() + std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    reap(pid, Clock::now() + std::chrono::seconds(5));
  }
}

// Reads until a newline or the deadline; the line without it.
bool readLine(int fd, std::string& buffered, std::string& line, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    // Looks at buffered before reading, because one read may have brought several lines; what
    // follows the newline is kept for the next call.
    const size_t nl = buffered.find('\n');
    if (nl != std::string::npos) {
      line = buffered.substr(0, nl);
      buffered.erase(0, nl + 1);
      return true;
    }
    // Recomputed on each round, so interruptions and partial lines cannot stretch the total wait
    // beyond limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // At end of input an unfinished line is not returned.
    if (n <= 0) return false;
    buffered.append(buf, static_cast<size_t>(n));
  }
}

} // namespace

XServer::XServer(const std::vector<std::string>& extraArgs) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of other children. The dup2 below gives Xvfb its copy
  // as descriptor 3, without that flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // With -displayfd the server picks a free display itself and writes its number once it is ready.
  // -noreset keeps it from resetting when its last client leaves.
  std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24",
                                   "-nolisten", "tcp", "-noreset"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  auto argv = pointers(args);
  const int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // With the parent's write end closed, a server that dies early gives end of input at once
  // instead of the full 20 s wait.
  close(fds[1]);
  if (rc != 0) {
    pid_ = -1;
    close(fds[0]);
    return;
  }
  std::string buffered, line;
  // The server writes a bare number: "99" becomes ":99".
  if (readLine(fds[0], buffered, line, std::chrono::seconds(20)) && !line.empty())
    display_ = ":" + line;
  close(fds[0]);
  if (display_.empty()) {
    stopChild(pid_);
    pid_ = -1;
  }
}

XServer::~XServer() { stopChild(pid_); }

int runOnDisplay(const std::string& display, const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  // Copied because posix_spawnp takes pointers to non-const characters. Standard error is not
  // redirected, so a failing program's messages stay visible.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = environmentWith(display);
  auto a = pointers(args);
  auto e = pointers(env);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0].c_str(), &fa, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  if (!reap(pid, Clock::now() + std::chrono::seconds(20), &status)) {
    stopChild(pid);
    return -1;
  }
  // Death by a signal has no exit code and is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XWindows::XWindows(const std::string& display) {
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  std::vector<std::string> args = {VL_X_WINDOWS_HELPER};
  std::vector<std::string> env = environmentWith(display);
  auto a = pointers(args);
  auto e = pointers(env);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
  const int rc = posix_spawn(&pid_, args[0].c_str(), &fa, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent keeps only its own ends; an extra write end of fromChild would hide the helper's
  // exit from readLine.
  close(toChild[0]);
  close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
  // The first "sync" is a handshake: ok() holds only for a helper that has answered. in_ and out_
  // have to be set before it.
  if (rc != 0 || command("sync").rfind("ok", 0) != 0) {
    if (rc == 0) stopChild(pid_);
    pid_ = -1;
  }
}

XWindows::~XWindows() {
  if (in_ >= 0) close(in_); // the helper ends at the end of its input
  // The helper gets 3 s to leave by itself before it is signalled. out_ stays open until then, so
  // its last writes still have a reader.
  if (pid_ > 0 && !reap(pid_, Clock::now() + std::chrono::seconds(3))) stopChild(pid_);
  if (out_ >= 0) close(out_);
}

std::string XWindows::command(const std::string& line) {
  if (in_ < 0) return {};
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    // A pipe may take only part of the text, so the rest is sent from done onwards.
    const ssize_t n = write(in_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    done += static_cast<size_t>(n);
  }
  std::string reply;
  if (!readLine(out_, buffered_, reply, std::chrono::seconds(10))) return {};
  return reply;
}

uint32_t XWindows::create(const std::string& options) {
  const std::string reply = command("new " + options);
  if (reply.rfind("ok ", 0) != 0) return 0;
  // Base 0 accepts decimal and 0x forms: "ok 0x200001" gives 2097153.
  return static_cast<uint32_t>(std::strtoul(reply.c_str() + 3, nullptr, 0));
}

bool XWindows::stack(const std::vector<uint32_t>& bottomToTop) {
  std::string line = "stack";
  for (uint32_t id : bottomToTop) line += " " + std::to_string(id);
  return command(line).rfind("ok", 0) == 0;
}

std::string escapeValue(const std::string& text) {
  std::string out;
  for (char ch : text) {
    // A newline is escaped as well, since it would end the command early. "a b=1%" becomes
    // "a%20b%3D1%25".
    if (ch == ' ' || ch == '%' || ch == '=' || ch == '\n') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(ch));
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

} // namespace vl::test
