// Two PCs in network namespaces of their own, joined by a veth pair: A
// makes its house on the default ports and hands out its code, B joins
// with it as a guest. Each PC is a helper process with the window object,
// its own profile, config and cache folders and house file.

#include "model/json.h"
#include "model/text.h"
#include "tests/support/test_support.h"
#include "transport/invite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vl {
namespace {

using namespace std::chrono_literals;

int runCommand(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both namespaces, removed again whatever the test does.
class TwoPcs {
public:
  TwoPcs()
      : name_("vl2p" + std::to_string(getpid())),
        script_(std::string(VL_SOURCE_DIR) + "/tests/shell/two_pcs_netns.sh") {}
  ~TwoPcs() {
    if (up_) runCommand({"/bin/sh", script_, "down", name_, dir_.str()});
  }
  int up() {
    up_ = true;
    return runCommand({"/bin/sh", script_, "up", name_, dir_.str()});
  }
  std::string ns(char pc) const { return name_ + "-" + pc; }

private:
  std::string name_;
  std::string script_;
  test::TempDir dir_;
  bool up_ = false;
};

// A helper process in a namespace, one command line and one answer line.
class Pc {
public:
  Pc(const std::string& ns, const std::string& id, const std::string& name, const test::TempDir& home) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
    const std::string dir = home.str();
    std::vector<std::string> args = {"ip", "netns", "exec", ns, "env",
                                     "XDG_CONFIG_HOME=" + dir + "/xdg-config",
                                     "XDG_CACHE_HOME=" + dir + "/xdg-cache",
                                     "HOME=" + dir,
                                     VL_ROOM_PEER, id, name, dir + "/pc"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    if (posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
  }
  ~Pc() {
    if (in_ >= 0) close(in_); // the helper ends with its input
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(50ms);
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (out_ >= 0) close(out_);
  }
  std::string command(const std::string& line) {
    const std::string text = line + "\n";
    if (in_ < 0 || write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      const size_t nl = buffered_.find('\n');
      if (nl != std::string::npos) {
        std::string reply = buffered_.substr(0, nl);
        buffered_.erase(0, nl + 1);
        return reply;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return {};
      buffered_.append(buf, static_cast<size_t>(n));
    }
  }
  JsonValue profile() {
    JsonValue v;
    EXPECT_TRUE(JsonValue::parse(command("profile"), v));
    return v;
  }

private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffered_;
};

TEST(TwoPcs, AsCodeBringsBAsAGuest) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  if (access("/usr/sbin/ip", X_OK) != 0 && access("/usr/bin/ip", X_OK) != 0 && access("/sbin/ip", X_OK) != 0)
    GTEST_SKIP() << "ip is not installed (iproute2)";
  TwoPcs net;
  const int rc = net.up();
  if (rc == 77) GTEST_SKIP() << "this machine cannot create network namespaces";
  ASSERT_EQ(rc, 0);

  test::TempDir homeA, homeB;
  Pc a(net.ns('a'), "u-ana", "Ana", homeA);
  Pc b(net.ns('b'), "u-beto", "Beto", homeB);
  ASSERT_EQ(a.command("make"), "ok");
  ASSERT_EQ(a.command("has u-ana"), "ok");

  // A's code: A's address on the link, the default port, A's key.
  const std::string code = a.command("code");
  Invite invite;
  ASSERT_TRUE(Invite::decode(code, invite)) << code;
  EXPECT_EQ(invite.addresses, std::vector<std::string>{"192.168.78.1"});
  EXPECT_EQ(invite.port, 7744);
  const JsonValue pa = a.profile();
  EXPECT_EQ(pa.get("role").str(), "owner");
  EXPECT_EQ(pa.get("houseKey").str().rfind("dpapi:", 0), 0u);
  EXPECT_EQ(invite.key.size(), 24u);

  ASSERT_EQ(b.command("join " + code), "ok");
  EXPECT_EQ(b.command("has u-ana"), "ok");
  EXPECT_EQ(a.command("has u-beto"), "ok"); // B is in A's replica
  JsonValue pb = b.profile();
  const std::string sealed = pb.get("joinCode").str();
  EXPECT_EQ(sealed.rfind("dpapi:", 0), 0u) << sealed;
  EXPECT_EQ(pb.get("role").str(), "guest");
  EXPECT_FALSE(pb.has("peers"));
  EXPECT_EQ(b.command("code"), code); // a guest hands on the code it joined with

  // A peer B adds comes back inside a new code.
  ASSERT_EQ(b.command("addpeer 192.168.78.9"), "ok");
  pb = b.profile();
  EXPECT_NE(pb.get("joinCode").str(), sealed);
  EXPECT_FALSE(pb.has("peers"));
  Invite again;
  ASSERT_TRUE(Invite::decode(b.command("code"), again));
  EXPECT_EQ(again.addresses, (std::vector<std::string>{"192.168.78.1", "192.168.78.9"}));
  EXPECT_EQ(again.key, invite.key);
  EXPECT_EQ(b.command("has u-ana"), "ok"); // still in A's house after reconnecting
}

} // namespace
} // namespace vl
