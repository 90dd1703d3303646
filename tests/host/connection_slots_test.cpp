// Nobody can keep the 64 connection slots with sockets that never agree a
// key: a newcomer takes the place of the oldest unkeyed connection from the
// address that holds the most of them.

#include "host/ws_server.h"

#include "model/json.h"
#include "tests/host/raw_peer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

const std::string kKey = "K-ranuras";

// 64 idle TCP connections from 127.0.0.1, each renewed `delay` after the
// host drops it. One thread watches them all.
class Hoarders {
public:
  Hoarders(uint16_t port, std::chrono::milliseconds delay) : port_(port), delay_(delay) {
    for (int i = 0; i < 64; ++i) socks_.push_back(test::connectFrom("127.0.0.1", port_));
    due_.assign(socks_.size(), Steady::time_point::max());
    thread_ = std::thread([this] { run(); });
  }
  ~Hoarders() {
    stop_ = true;
    thread_.join();
  }
  int renewals() const { return renewals_; }

private:
  void run() {
    while (!stop_) {
      std::vector<pollfd> fds;
      for (const net::Socket& s : socks_) fds.push_back(pollfd{s.fd(), POLLIN, 0});
      (void)::poll(fds.data(), fds.size(), 2);
      const auto now = Steady::now();
      for (size_t i = 0; i < socks_.size(); ++i) {
        if (due_[i] != Steady::time_point::max()) {
          if (now < due_[i]) continue;
          socks_[i] = test::connectFrom("127.0.0.1", port_);
          due_[i] = Steady::time_point::max();
          ++renewals_;
          continue;
        }
        if (!socks_[i].valid() || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          char c[64];
          const ssize_t n = socks_[i].valid() ? ::recv(socks_[i].fd(), c, sizeof c, MSG_DONTWAIT) : 0;
          if (n > 0) continue;
          socks_[i] = net::Socket();
          due_[i] = now + delay_;
        }
      }
    }
  }

  uint16_t port_;
  std::chrono::milliseconds delay_;
  std::vector<net::Socket> socks_;
  std::vector<Steady::time_point> due_;
  std::atomic<bool> stop_{false};
  std::atomic<int> renewals_{0};
  std::thread thread_;
};

// An honest member from bindIp: upgrade, key agreement and "HELLO"; the
// time until its "WELCOME", or a negative duration when it never came.
std::chrono::milliseconds joinTime(uint16_t port, const std::string& bindIp, const std::string& id) {
  const auto start = Steady::now();
  test::RawPeer peer(port, bindIp);
  if (!peer.sock.valid() || !peer.upgrade("", 2000) || !peer.handshake(kKey, 2000))
    return -1ms;
  JsonValue hello;
  hello["type"] = "HELLO";
  hello["id"] = id;
  if (!peer.sendText(hello.dump())) return -1ms;
  for (std::string text; peer.readText(text, 2000);) {
    JsonValue v;
    if (JsonValue::parse(text, v) && v.get("type").str() == "WELCOME")
      return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start);
  }
  return -1ms;
}

size_t tableSize(WsServer& server) {
  std::lock_guard<std::mutex> l(server.clientsMutex);
  return server.clients.size();
}

TEST(ConnectionSlots, HoardersCannotKeepAMemberOut) {
  struct Round {
    const char* name;
    std::chrono::milliseconds renewAfter;
    const char* honestFrom;
  };
  const Round rounds[] = {
      {"hoarders renew at once, the member comes from another address", 0ms, "127.0.0.2"},
      {"everyone on one address, hoarders renew within 20 ms", 20ms, "127.0.0.1"},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    WsServer server;
    server.handlers.playStart = nullptr; // the house rules alone
    ASSERT_TRUE(server.start(0, 0, nullptr, "", 0, "", kKey));
    Hoarders hoarders(server.port, round.renewAfter);
    ASSERT_TRUE(test::waitFor([&] { return tableSize(server) == WsServer::kMaxConnections; }));
    for (int attempt = 0; attempt < 5; ++attempt) {
      const auto took = joinTime(server.port, round.honestFrom, "m" + std::to_string(attempt));
      std::printf("%s: attempt %d welcomed after %lld ms (%d renewals so far)\n", round.honestFrom,
                  attempt, static_cast<long long>(took.count()), hoarders.renewals());
      EXPECT_GE(took.count(), 0) << attempt;
      EXPECT_LE(took.count(), 1000) << attempt;
    }
    EXPECT_GT(hoarders.renewals(), 0);
    server.stop();
  }
}

} // namespace
} // namespace vl
