/*
 * Runs a child process over two pipes and reads its output line by line, with a deadline on every
 * wait. The constructor spawns the child and counts it as ready once its first line is "ready";
 * the destructor closes its input, waits for it to exit and reaps it. Text read past a line's end
 * stays buffered for the next call, so lines come out in order.
 */
#include "tests/media/painter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace vl::test {

namespace {

bool waitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    // waitpid gives 0 while the child still runs. An error such as ECHILD also ends the wait,
    // since no child is left to reap.
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

} // namespace

Painter::Painter(const std::string& display, const std::vector<std::string>& args) {
  int input[2], output[2];
  // Close-on-exec keeps the child from inheriting the write end of its own input, which would hide
  // the end of input from it. The dup2 copies at 0 and 1 stay open.
  if (pipe2(input, O_CLOEXEC) != 0) return;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  std::vector<std::string> argv = {VL_SCREEN_PAINTER};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = {"DISPLAY=" + display};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  // These pointers go into the strings above, so argv and env must not change before the spawn.
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  for (auto& s : env) e.push_back(s.data());
  a.push_back(nullptr);
  e.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  const int rc = posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  // While this copy stayed open, read could not report end of file after the child exits.
  close(output[1]);
  in_ = input[1];
  out_ = output[0];
  if (rc != 0) {
    pid_ = -1;
    return;
  }
  ready_ = nextLine(std::chrono::seconds(30)) == "ready";
}

Painter::~Painter() {
  if (in_ >= 0) close(in_);
  if (pid_ > 0 && !waitExit(pid_, std::chrono::seconds(3))) {
    kill(pid_, SIGKILL);
    waitExit(pid_, std::chrono::seconds(3));
  }
  if (out_ >= 0) close(out_);
}

std::string Painter::nextLine(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const size_t nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    // Recomputed on every pass, so output arriving in pieces does not extend the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (out_ < 0 || left.count() <= 0) return {};
    pollfd p{out_, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return {};
    char buf[1024];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

} // namespace vl::test
